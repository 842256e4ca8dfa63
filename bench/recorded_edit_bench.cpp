// A long clip list on the home screen (release build, offscreen, the
// default window size), against its targets:
//   the C key (standard crop on or off, one recorded edit) with 1,000 clips
//   of five reframe points each, to its refresh and repaint     <= 16 ms
//   opening a project of those clips to a painted window        <= 500 ms
// (also with --clips 5000, a project of 5,000 such clips).
// Run through bench/recorded_edit.sh, which makes the media; the project is
// written next to it.
//
//   recorded_edit_bench --media <file> [--rounds N] [--clips N]

#include <algorithm>
#include <cstdio>
#include <optional>

#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include "app/home/pellorin_home.h"
#include "app/shell/pellorin_app.h"
#include "bench_support.h"
#include "models/clip_project.h"
#include "models/id_generator.h"
#include "services/ffmpeg_service.h"
#include "services/settings_repository.h"
#include "support/memory_settings_store.h"

namespace pellorin {

struct PellorinHomeProbe {
    PellorinHome& home;

    bool ffmpegReady() const { return home.ffmpegReady(); }
    const QString& status() const { return home.m_statusText; }
    bool busy() const
    {
        return home.m_isLoadingMedia || home.m_isScanningKeyframes || home.m_isGeneratingThumbnails ||
               home.m_isGeneratingWaveform;
    }
    void setJobs(bool on)
    {
        home.m_thumbnailPreviewEnabled = on;
        home.m_waveformPreviewEnabled = on;
    }
    int clipCount() const { return int(home.m_clipList.m_clips.size()); }
    bool probed() const { return home.m_loadedMedia.probe.has_value(); }
    void select(int index) { home.selectClipIndex(index, false); }
    void toggleCrop(int index) { home.toggleStaticCropFrame(index); }
    int undoSteps() const { return int(home.m_clipList.history().undoStack().size()); }
    void loadProject(const QString& file, std::function<void(bool)> done)
    {
        home.loadProjectFile(file, std::nullopt,
                             [done](const Outcome<bool>& loaded) { done(loaded.ok() && loaded.value()); });
    }
};

}  // namespace pellorin

using namespace pellorin;

namespace {

using bench::median;
using bench::waitFor;

// Everything posted so far, the queued refresh and the paint it asks for.
void settle()
{
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

double least(const QList<double>& values)
{
    return values.isEmpty() ? 0 : *std::min_element(values.begin(), values.end());
}

double worst(const QList<double>& values)
{
    return values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end());
}

// `count` clips of five seconds, each with five reframe points.
bool writeProject(const QString& path, const QString& media, int count)
{
    QList<ClipItem> clips;
    for (int i = 0; i < count; ++i) {
        QList<ReframePoint> points;
        for (int p = 0; p < 5; ++p)
            points.append(
                ReframePoint(ReframePoint::Fields{.id = nextId(), .time = std::chrono::seconds(p), .x = 0.1 * p}));
        clips.append(ClipItem(ClipItem::Fields{.id = nextId(),
                                               .start = std::chrono::milliseconds(i * 1000),
                                               .end = std::chrono::milliseconds(i * 1000 + 5000),
                                               .name = QStringLiteral("clip %1").arg(i + 1),
                                               .transform = ClipTransformSettings().copyWith(
                                                   {.motionCropEnabled = true, .reframePoints = points})}));
    }
    const ClipProject project(ClipProject::Fields{.inputPath = media, .clips = clips});
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(QByteArray::fromStdString(project.toJson().dump(2)));
    return file.commit();
}

double bareProbeMs(const QString& file)
{
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("ffprobe"), FfmpegService::mediaProbeArguments(file));
    process.waitForFinished(-1);
    process.readAllStandardOutput();
    return clock.nsecsElapsed() / 1e6;
}

// CPU time of the calling thread, which leaves out time the thread waited
// for a core.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Counts the window's paints, so a measure ends on a painted frame.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&](const char* name) {
        const qsizetype at = args.indexOf(QString::fromLatin1(name));
        return at > 0 ? args.value(at + 1) : QString();
    };
    // The project names the media by its full path, as the screen writes it.
    const QString media = option("--media").isEmpty() ? QString() : QFileInfo(option("--media")).absoluteFilePath();
    const int rounds = option("--rounds").isEmpty() ? 7 : option("--rounds").toInt();
    const int clipCount = option("--clips").isEmpty() ? 1000 : option("--clips").toInt();
    if (media.isEmpty()) {
        std::fprintf(stderr, "usage: recorded_edit_bench --media <file> [--rounds N] [--clips N]\n");
        return 2;
    }
    QTemporaryDir work;
    const QString project = work.filePath(QStringLiteral("clips.pellorin.json"));
    if (!writeProject(project, media, clipCount)) bench::fail(QStringLiteral("the project could not be written"));

    QList<double> loads;
    QList<double> applied;
    QList<double> clipsPainted;
    QList<double> probed;
    QList<double> probePainted;
    QList<double> endings;
    QList<double> bare;
    QList<double> keys;
    QList<double> firstKeys;
    QList<double> firstKeysCpu;
    QList<double> keysCpu;
    for (int round = 0; round < rounds; ++round) {
        HomeEnvironment environment = HomeEnvironment::system();
        environment.previewAvailable = [] { return false; };
        environment.settingsStore = std::make_shared<fixtures::MemorySettingsStore>();
        PellorinApp window;
        auto* home = new PellorinHome(std::move(environment));
        window.setHome(home);
        window.resize(1280, 820);
        window.show();
        PellorinHomeProbe probe{*home};
        if (!waitFor([&] { return probe.ffmpegReady(); }, 60000))
            bench::fail(QStringLiteral("FFmpeg was not found: ") + probe.status());
        probe.setJobs(false);
        bench::pause(200);

        bare.append(bareProbeMs(media));
        // The project (and its media) to the first frame painted after it,
        // with the moments between: the clips applied (the project read and
        // checked), their first paint (the probe runs meanwhile), the probe
        // applied, the load ended.
        PaintCounter counter;
        app.installEventFilter(&counter);
        QElapsedTimer clock;
        clock.start();
        bool loaded = false;
        bool ended = false;
        probe.loadProject(project, [&](bool ok) {
            loaded = ok;
            ended = true;
        });
        std::optional<double> appliedAt, clipsPaintedAt, probedAt, probePaintedAt, endedAt;
        int paintsAtClips = 0;
        int paintsAtProbe = 0;
        // Done at the first paint after the probe was applied (what shows
        // the loaded media) once the load has also ended.
        const bool finished = waitFor(
            [&] {
                const double now = clock.nsecsElapsed() / 1e6;
                if (!appliedAt && probe.clipCount() >= clipCount) {
                    appliedAt = now;
                    paintsAtClips = counter.paints;
                } else if (appliedAt && !clipsPaintedAt && counter.paints > paintsAtClips) {
                    clipsPaintedAt = now;
                }
                if (!probedAt && probe.probed()) {
                    probedAt = now;
                    paintsAtProbe = counter.paints;
                } else if (probedAt && !probePaintedAt && counter.paints > paintsAtProbe) {
                    probePaintedAt = now;
                }
                if (!endedAt && ended) endedAt = now;
                return (endedAt && !loaded) || (endedAt && probePaintedAt);
            },
            60000);
        if (!finished || !loaded || !appliedAt || !probedAt || !probePaintedAt)
            bench::fail(QStringLiteral("project did not load: ") + probe.status());
        loads.append(std::max(*endedAt, *probePaintedAt));
        applied.append(*appliedAt);
        clipsPainted.append(clipsPaintedAt.value_or(loads.last()));
        probed.append(*probedAt);
        probePainted.append(*probePaintedAt);
        endings.append(*endedAt);
        app.removeEventFilter(&counter);
        if (!waitFor([&] { return !probe.busy(); }, 120000)) bench::fail(QStringLiteral("the load's jobs did not end"));
        bench::pause(300);
        if (probe.clipCount() < clipCount) bench::fail(QStringLiteral("only %1 clips").arg(probe.clipCount()));

        // The C key on clips across the list, each to its repaint.
        for (int step = 0; step < 24; ++step) {
            const int index = (step * 389 + 7) % probe.clipCount();
            probe.select(index);
            settle();
            const double cpuStart = threadCpuMs();
            clock.restart();
            probe.toggleCrop(index);
            settle();
            const double ms = clock.nsecsElapsed() / 1e6;
            (step == 0 ? firstKeys : keys).append(ms);
            (step == 0 ? firstKeysCpu : keysCpu).append(threadCpuMs() - cpuStart);
        }
        std::fprintf(stderr,
                     "round %d: load %.1f ms, first C %.2f ms (thread CPU %.2f), later C median %.2f ms (thread CPU "
                     "%.2f), %d undo steps\n",
                     round + 1, loads.last(), firstKeys.last(), firstKeysCpu.last(), median(keys), median(keysCpu),
                     probe.undoSteps());
    }
    std::printf(
        "project_load_to_paint_ms %d clips median=%.1f min=%.1f max=%.1f (target <= 500, %d rounds); bare ffprobe "
        "of the media median=%.1f\n",
        clipCount, median(loads), least(loads), worst(loads), rounds, median(bare));
    std::printf(
        "  medians from the start: clips applied %.1f, their first paint %.1f, media probed %.1f, painted %.1f, "
        "load ended %.1f\n",
        median(applied), median(clipsPainted), median(probed), median(probePainted), median(endings));
    std::printf(
        "c_key_%dx5_ms median=%.2f max=%.2f first_after_load median=%.2f max=%.2f (target <= 16); thread CPU "
        "later median=%.2f first median=%.2f max=%.2f\n",
        clipCount, median(keys), worst(keys), median(firstKeys), worst(firstKeys), median(keysCpu),
        median(firstKeysCpu), worst(firstKeysCpu));
    return 0;
}
