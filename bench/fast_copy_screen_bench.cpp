// 100 Fast Copy clips exported from the home screen against the same ffmpeg
// copy commands run bare, one after another. Run through
// bench/fast_copy_screen.sh, which makes the media and the recording
// wrappers.
//
//   fast_copy_screen_bench --media <file> --wrappers <dir> [--rounds N] [--clips N]
//
// The media is opened through the screen's own load (probe, keyframe scan,
// thumbnails and waveform finished), the clips are added, Fast Copy is set
// and the separate clips are exported by the screen's export action into a
// temporary folder. A first, untimed export runs with the wrappers in
// <dir> as ffmpeg and ffprobe: they record every process the export starts,
// with its arguments, which gives the count and the bare side's commands
// (the ffmpeg runs, exactly as the runner made them). The timed rounds then
// take turns, in the reverse order every other round: the screen's export
// with the real programs, from the action to the clips marked done and the
// export finished, and the recorded copies run bare at the same encoding
// priority. The home uses the FFmpeg found on PATH and no preview player.
//
// PELLORIN_BENCH_CENSUS=1 also prints which widgets receive layout requests
// while idle and during the first export; PELLORIN_BENCH_GRAB=<prefix>
// saves the screen as the export starts at 1280x820 and 1920x1080.

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include "app/home/pellorin_home.h"
#include "app/shell/pellorin_app.h"
#include "bench_support.h"
#include "platform/process_priority.h"
#include "services/export_runner.h"
#include "services/settings_repository.h"
#include "support/memory_settings_store.h"

using namespace std::chrono_literals;

namespace pellorin {

struct PellorinHomeProbe {
    PellorinHome& home;

    const QString& status() const { return home.m_statusText; }
    bool ffmpegReady() const { return home.ffmpegReady(); }
    bool loading() const
    {
        return home.m_isLoadingMedia || home.m_isScanningKeyframes || home.m_isGeneratingThumbnails ||
               home.m_isGeneratingWaveform;
    }
    bool exportBusy() const { return home.exportBusy(); }
    void load(const QString& path) { home.loadMedia(path); }
    qsizetype keyframes() const { return qsizetype(home.loadedMedia().keyframes.size()); }
    bool hasKeyframeIndex() const { return home.loadedMedia().keyframeIndex != nullptr; }
    void setClips(const QList<ClipItem>& clips) { home.m_clipList.replace({.clips = clips}); }
    const QList<ClipItem>& clips() const { return home.m_clips; }
    void setOutputFolder(const QString& folder) { home.m_outputFolderController.setText(folder); }
    void setFastCopy() { home.updateExportSettings({.mode = ProcessingMode::fastCopy}); }
    void setNormalPriority() { home.updateExportSettings({.encodingPriority = EncodingPriority::normal}); }
    EncodingPriority priority() const { return home.m_exportSettings.encodingPriority(); }
    void exportAction() { home.exportEnabledClips(); }
    FfmpegPaths paths() const { return home.m_ffmpegPaths; }
    void setPaths(const FfmpegPaths& paths) { home.m_ffmpegPaths = paths; }
    // The same export by a runner of its own, without the screen.
    ExportArguments runnerArguments(const QString& out) const
    {
        ExportArguments arguments;
        arguments.clips = home.m_clips;
        arguments.ffmpegPath = home.m_ffmpegPaths.ffmpegPath();
        arguments.ffprobePath = home.m_ffmpegPaths.ffprobePath();
        arguments.inputPath = home.loadedMedia().path;
        arguments.keyframeIndex = home.loadedMedia().keyframeIndex;
        arguments.outputFolder = out;
        arguments.settings = home.m_exportSettings;
        if (home.loadedMedia().probe) arguments.source = ExportSource::fromMediaInfo(*home.loadedMedia().probe);
        return arguments;
    }
};

}  // namespace pellorin

using namespace pellorin;

namespace {

using bench::loadAverage;
using bench::median;

// Turns the event loop, sleeping in it as the application does, until
// `done` holds or `ms` pass. `done` is checked each time `home` has rebuilt
// its screen (when given) and every 20 ms: a fast poll would wake this
// process, at normal priority, a thousand times a second on the cores the
// export's ffmpeg runs on at a lower one, which the bare side does not.
[[nodiscard]] bool waitFor(const std::function<bool()>& done, int ms, PellorinHome* home = nullptr)
{
    if (done()) return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(20);
    QElapsedTimer clock;
    clock.start();
    const auto check = [&] {
        if (done() || clock.elapsed() > ms) loop.quit();
    };
    QObject::connect(&poll, &QTimer::timeout, &loop, check);
    if (home) QObject::connect(home, &PellorinHome::rebuilt, &loop, check);
    poll.start();
    loop.exec();
    return done();
}

// CPU time of this process itself (its children not counted), in seconds.
double ownCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void clearFolder(const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

struct Recorded {
    QString program;  // the wrapper's name: ffmpeg or ffprobe
    QStringList arguments;
};

// The wrappers write one file per process, named by the time it started:
// the program's name, then its arguments, each ended by a NUL byte.
QList<Recorded> readRecords(const QString& folder)
{
    QList<Recorded> records;
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString& name : names) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        QList<QByteArray> parts = file.readAll().split('\0');
        if (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();
        if (parts.isEmpty()) continue;
        Recorded record{QString::fromUtf8(parts.takeFirst()), {}};
        for (const QByteArray& part : parts) record.arguments << QString::fromUtf8(part);
        records << record;
    }
    return records;
}

// Counts the layout requests each widget receives while it is installed.
class LayoutCensus : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::LayoutRequest || type == QEvent::Show || type == QEvent::Hide || type == QEvent::Resize ||
            type == QEvent::Move) {
            QString path = QString::number(int(type)) + u' ';
            for (QObject* o = watched; o; o = o->parent())
                path.prepend(
                    QStringLiteral("/%1(%2)").arg(QString::fromLatin1(o->metaObject()->className()), o->objectName()));
            ++counts[path];
        }
        return false;
    }
    void print(const char* when)
    {
        QList<std::pair<int, QString>> sorted;
        for (auto it = counts.begin(); it != counts.end(); ++it) sorted.append({it.value(), it.key()});
        std::sort(sorted.begin(), sorted.end(), std::greater<>());
        std::printf("layout requests %s:\n", when);
        for (qsizetype i = 0; i < std::min<qsizetype>(8, sorted.size()); ++i)
            std::printf("  %6d %s\n", sorted[i].first, qPrintable(sorted[i].second));
        counts.clear();
    }
    QHash<QString, int> counts;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption mediaOption("media", "The media file.", "file");
    const QCommandLineOption wrappersOption("wrappers",
                                            "Folder of the recording ffmpeg and ffprobe wrappers (they write into "
                                            "$PELLORIN_BENCH_RECORD).",
                                            "dir");
    const QCommandLineOption roundsOption("rounds", "Timed rounds (default 7).", "n", "7");
    const QCommandLineOption clipsOption("clips", "Clips (default 100).", "n", "100");
    const QCommandLineOption normalOption("normal-priority",
                                          "Export at normal encoding priority instead of the default: under load "
                                          "from elsewhere a lower one makes both sides wait on it.");
    const QCommandLineOption runnerOption("runner", "Also time the same export by a runner alone, without the screen.");
    parser.addOptions({mediaOption, wrappersOption, roundsOption, clipsOption, normalOption, runnerOption});
    parser.process(app);
    const QString media = parser.value(mediaOption);
    const QString wrappers = parser.value(wrappersOption);
    const int rounds = std::max(1, parser.value(roundsOption).toInt());
    const int clipCount = std::max(1, parser.value(clipsOption).toInt());
    const QString record = qEnvironmentVariable("PELLORIN_BENCH_RECORD");
    if (media.isEmpty() || wrappers.isEmpty() || record.isEmpty()) {
        std::fprintf(stderr,
                     "usage: PELLORIN_BENCH_RECORD=<dir> fast_copy_screen_bench --media <file> --wrappers "
                     "<dir> [--rounds N] [--clips N]\n");
        return 2;
    }

    HomeEnvironment environment = HomeEnvironment::system();
    environment.previewAvailable = [] { return false; };
    environment.settingsStore = std::make_shared<fixtures::MemorySettingsStore>();
    PellorinApp window;
    auto* home = new PellorinHome(std::move(environment));
    window.setHome(home);
    window.resize(1280, 820);
    window.show();
    PellorinHomeProbe probe{*home};
    if (!waitFor([&] { return probe.ffmpegReady(); }, 60000)) {
        std::fprintf(stderr, "FFmpeg was not found: %s\n", qPrintable(probe.status()));
        return 1;
    }
    const FfmpegPaths real = probe.paths();

    // The screen's own load, to its jobs' end.
    QElapsedTimer loadClock;
    loadClock.start();
    probe.load(media);
    if (!waitFor([&] { return probe.status() == QStringLiteral("Media loaded."); }, 120000) ||
        !waitFor([&] { return !probe.loading(); }, 600000)) {
        std::fprintf(stderr, "load failed: %s\n", qPrintable(probe.status()));
        return 1;
    }
    std::printf("media loaded with its jobs in %.0f ms: %lld keyframes, keyframe index %s\n",
                loadClock.nsecsElapsed() / 1e6, qlonglong(probe.keyframes()),
                probe.hasKeyframeIndex() ? "present" : "absent");

    LayoutCensus census;
    const bool takeCensus = qEnvironmentVariableIsSet("PELLORIN_BENCH_CENSUS");
    if (takeCensus) {
        app.installEventFilter(&census);
        bench::pause(1000);
        census.print("in 1 s idle after the load");
    }

    // The clips: 1.5 s each, 1.75 s apart, none starting on a keyframe.
    QList<ClipItem> clips;
    for (int i = 0; i < clipCount; ++i) {
        const auto start = std::chrono::milliseconds(300 + i * 1750);
        clips << ClipItem({.id = QStringLiteral("c%1").arg(i),
                           .start = start,
                           .end = start + 1500ms,
                           .name = QStringLiteral("clip %1").arg(i, 3, 10, QLatin1Char('0'))});
    }
    probe.setClips(clips);
    probe.setFastCopy();
    if (parser.isSet(normalOption)) probe.setNormalPriority();
    const bool withRunner = parser.isSet(runnerOption);
    // The screen as the export starts, at the default size and at 1920x1080.
    if (const QString grab = qEnvironmentVariable("PELLORIN_BENCH_GRAB"); !grab.isEmpty()) {
        for (const QSize size : {QSize(1280, 820), QSize(1920, 1080)}) {
            window.resize(size);
            bench::pause(500);
            window.grab().save(QStringLiteral("%1-%2x%3.png").arg(grab).arg(size.width()).arg(size.height()));
        }
        window.resize(1280, 820);
        bench::pause(200);
    }
    QTemporaryDir temp;
    const QString out = temp.filePath(QStringLiteral("out"));
    probe.setOutputFolder(out);
    QCoreApplication::processEvents();

    const auto finishedOutputs = [&] {
        const QFileInfoList files = QDir(out).entryInfoList(QDir::Files);
        return std::count_if(files.begin(), files.end(),
                             [](const QFileInfo& info) { return !info.fileName().startsWith(u'.') && info.size() > 0; });
    };
    // The screen's export: from the action to every clip marked done, and
    // to the export's end ("Export finished.").
    struct ScreenRun {
        double done = 0, finished = 0, cpu = 0;
        bool ok = false;
    };
    const auto screenExport = [&]() -> ScreenRun {
        clearFolder(out);
        QCoreApplication::processEvents();
        const double cpuStart = ownCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        probe.exportAction();
        ScreenRun run;
        const auto allDone = [&] {
            return std::all_of(probe.clips().begin(), probe.clips().end(),
                               [](const ClipItem& clip) { return clip.status() == ClipStatus::complete; });
        };
        if (!waitFor(
                [&] {
                    if (run.done == 0 && allDone()) run.done = clock.nsecsElapsed() / 1e9;
                    return run.done > 0 || !probe.exportBusy();
                },
                600000, home) ||
            !waitFor([&] { return !probe.exportBusy(); }, 600000, home))
            bench::fail(QStringLiteral("the screen's export did not end in 10 minutes"));
        run.finished = clock.nsecsElapsed() / 1e9;
        run.cpu = ownCpuSeconds() - cpuStart;
        if (run.done == 0) run.done = run.finished;  // the cards went back to idle in the same turn
        run.ok = probe.status() == QStringLiteral("Export finished.") && finishedOutputs() == clipCount;
        if (!run.ok) {
            std::printf("  screen export ended \"%s\" with %lld of %d files\n", qPrintable(probe.status()),
                        qlonglong(finishedOutputs()), clipCount);
        }
        return run;
    };

    // The recording export.
    clearFolder(record);
    probe.setPaths(FfmpegPaths(QDir(wrappers).filePath(QStringLiteral("ffmpeg")),
                               QDir(wrappers).filePath(QStringLiteral("ffprobe"))));
    const ScreenRun recorded = screenExport();
    if (takeCensus) {
        census.print("during the recording export");
        bench::pause(1000);
        census.print("in 1 s idle after the export");
    }
    probe.setPaths(real);
    const QList<Recorded> records = readRecords(record);
    QList<QStringList> copies;
    int ffprobes = 0, others = 0;
    for (const Recorded& r : records) {
        if (r.program == QStringLiteral("ffmpeg")) copies << r.arguments;
        else if (r.program == QStringLiteral("ffprobe")) ++ffprobes;
        else ++others;
    }
    std::printf(
        "processes the screen started during the export of %d clips: %lld ffmpeg, %d ffprobe, %d other "
        "(recording run %.2f s, %s)\n",
        clipCount, qlonglong(copies.size()), ffprobes, others, recorded.finished,
        recorded.ok ? "all files written" : "FAILED");
    if (!recorded.ok || copies.size() != clipCount) return 1;

    const EncodingPriority priority = probe.priority();
    const std::shared_ptr<ProcessPrioritySetter> setter = systemProcessPrioritySetter();
    const auto bareRun = [&]() -> double {
        clearFolder(out);
        QElapsedTimer clock;
        clock.start();
        for (const QStringList& copy : copies) {
            QProcess process;
            process.setStandardInputFile(QProcess::nullDevice());
            setter->prepare(process, priority);
            process.start(real.ffmpegPath(), copy);
            if (process.waitForStarted(-1)) setter->apply(process, priority);
            process.waitForFinished(-1);
            if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
                bench::fail(QStringLiteral("a bare copy failed: %1")
                                .arg(QString::fromUtf8(process.readAllStandardError()).trimmed()));
        }
        return clock.nsecsElapsed() / 1e9;
    };

    // Where a runner's clip goes: from the previous clip's end to its ffmpeg
    // command logged, and from there to its completion.
    struct RunnerRun {
        double seconds = 0, before = 0, copy = 0, cpu = 0;
    };
    const auto runnerRun = [&]() -> RunnerRun {
        clearFolder(out);
        RunnerRun run;
        ExportRunner runner;
        ExportArguments arguments = probe.runnerArguments(out);
        QElapsedTimer clock;
        double lastEnd = 0, copyStart = 0;
        arguments.onLog = [&](const QString& line) {
            if (!line.contains(QLatin1String("-progress pipe:1"))) return;
            copyStart = clock.nsecsElapsed() / 1e6;
            run.before += copyStart - lastEnd;
        };
        arguments.onProgress = [&](const ClipProgress& event) {
            if (event.status() == ClipStatus::failed)
                bench::fail(QStringLiteral("the runner's clip failed: %1").arg(event.message()));
            if (event.status() != ClipStatus::complete) return;
            lastEnd = clock.nsecsElapsed() / 1e6;
            run.copy += lastEnd - copyStart;
        };
        QEventLoop loop;
        const double cpuStart = ownCpuSeconds();
        clock.start();
        bool endedOk = false;
        runner.exportClips(arguments, [&](const Outcome<ExportEnd>& end) {
            endedOk = end.ok() && !end.value().canceled;
            loop.quit();
        });
        loop.exec();
        if (!endedOk) bench::fail(QStringLiteral("the runner's export failed"));
        run.seconds = clock.nsecsElapsed() / 1e9;
        run.cpu = ownCpuSeconds() - cpuStart;
        return run;
    };

    std::printf("%d clips, Fast Copy, separate files, encoding priority %s; %d rounds, the sides alternating\n",
                clipCount, qPrintable(enumLabel(priority)), rounds);
    QList<double> screenDone, screenFinished, bare, ratios, finishedRatios, runner, runnerRatios;
    for (int round = 0; round < rounds; ++round) {
        const QString before = loadAverage();
        double b = 0;
        ScreenRun s;
        RunnerRun r;
        if (round % 2 == 0) {
            b = bareRun();
            if (withRunner) r = runnerRun();
            s = screenExport();
        } else {
            s = screenExport();
            if (withRunner) r = runnerRun();
            b = bareRun();
        }
        if (withRunner) {
            runner << r.seconds;
            runnerRatios << r.seconds / b;
        }
        if (!s.ok) bench::fail(QStringLiteral("the screen's export of round %1 failed").arg(round + 1));
        bare << b;
        screenDone << s.done;
        screenFinished << s.finished;
        ratios << s.done / b;
        finishedRatios << s.finished / b;
        std::printf(
            "  round %d: bare %.3f s, screen to the clips done %.3f s (to \"Export finished.\" %.3f s), "
            "ratio %.3f; load %s\n",
            round + 1, b, s.done, s.finished, s.done / b, qPrintable(before));
        if (withRunner)
            std::printf(
                "    screen's own CPU %.2f s; runner alone %.3f s (ratio %.3f, own CPU %.2f s; per clip %.1f ms "
                "before its ffmpeg, %.1f ms its ffmpeg)\n",
                s.cpu, r.seconds, r.seconds / b, r.cpu, r.before / clipCount, r.copy / clipCount);
        else std::printf("    screen's own CPU %.2f s\n", s.cpu);
        std::fflush(stdout);
    }
    std::printf(
        "medians: bare %.3f s, screen %.3f s (to \"Export finished.\" %.3f s); ratio of rounds %.3f "
        "(to the end %.3f; target <= 1.05); per clip %.1f ms over bare\n",
        median(bare), median(screenDone), median(screenFinished), median(ratios), median(finishedRatios),
        (median(screenDone) - median(bare)) * 1000.0 / clipCount);
    if (withRunner)
        std::printf("medians: runner alone %.3f s, ratio of rounds %.3f\n", median(runner), median(runnerRatios));
    return 0;
}
