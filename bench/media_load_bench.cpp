// Opening media on the home screen, against the bare ffprobe run of the same
// file. Run through bench/media_load.sh, which makes the media.
//
//   media_load_bench --probe <file> [--runs N]     load to "Media loaded." vs ffprobe
//   media_load_bench --stall <file>                longest GUI stall while the file
//                                                  loads and its three jobs run
//   media_load_bench --first-load <file> [--player-ready]
//                                                  the run's first load with the
//                                                  preview: to "Media loaded.", to
//                                                  the file open in the player, to
//                                                  its first frame; the longest GUI
//                                                  stall meanwhile. --player-ready
//                                                  makes the player before the load. Of the
//                                                  longest stall: when it ended, and the GUI
//                                                  thread's time on a core and in the run
//                                                  queue during it.
//   media_load_bench --memory <file>               resident memory before the load and
//                                                  once its waveform is on the timeline
//                                                  (thumbnails off)
//
// The home screen uses the FFmpeg found on PATH; no preview player but in
// --first-load.

#include <algorithm>
#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include "app/home/pellorin_home.h"
#include "app/media/media_logic.h"
#include "app/shell/pellorin_app.h"
#include "bench_support.h"
#include "services/settings_repository.h"
#include "support/memory_settings_store.h"

namespace pellorin {

struct PellorinHomeProbe {
    PellorinHome& home;

    const QString& status() const { return home.m_statusText; }
    bool ffmpegReady() const { return home.ffmpegReady(); }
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
    void setWaveformOnly()
    {
        home.m_thumbnailPreviewEnabled = false;
        home.m_waveformPreviewEnabled = true;
    }
    // The picture the timeline paints.
    const QImage& timelineWaveform() const { return home.m_timelineState.waveform; }
    void load(const QString& path) { home.loadMedia(path); }
    bool previewOpened() const { return home.m_previewState.mediaOpened; }
    bool frameShown() const { return home.m_player && !home.m_player->currentFrame().isNull(); }
    bool hasPlayer() const { return home.m_player != nullptr; }
    // The player prepared and made with no load waiting for it.
    void preparePlayer() { home.preparePreviewPlayer(); }
    void report() const
    {
        std::printf("keyframes=%lld thumbnails=%lld waveform=%dx%d\n", qlonglong(home.m_loadedMedia.keyframes.size()),
                    qlonglong(home.m_loadedMedia.thumbnailFiles.size()), timelineWaveform().width(),
                    timelineWaveform().height());
    }
};

}  // namespace pellorin

using namespace pellorin;

namespace {

using bench::median;
using bench::residentMb;
using bench::waitFor;

// This thread's time on a core and waiting in the run queue, from the
// scheduler's statistics; zero when unreadable.
struct SchedStat {
    qint64 ranNs = 0;
    qint64 waitedNs = 0;
};
SchedStat schedStat()
{
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> fields = file.readAll().split(' ');
    return {fields.value(0).toLongLong(), fields.value(1).toLongLong()};
}

double bareProbeMs(const QString& ffprobe, const QString& file)
{
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(ffprobe, FfmpegService::mediaProbeArguments(file));
    process.waitForFinished(-1);
    process.readAllStandardOutput();
    return clock.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype probeAt = args.indexOf("--probe");
    const qsizetype stallAt = args.indexOf("--stall");
    const qsizetype firstLoadAt = args.indexOf("--first-load");
    const qsizetype memoryAt = args.indexOf("--memory");
    const qsizetype runsAt = args.indexOf("--runs");
    const int runs = runsAt > 0 ? args.value(runsAt + 1).toInt() : 9;
    const QString named = probeAt > 0       ? args.value(probeAt + 1)
                          : firstLoadAt > 0 ? args.value(firstLoadAt + 1)
                          : memoryAt > 0    ? args.value(memoryAt + 1)
                                            : args.value(stallAt + 1);
    if (named.isEmpty()) {
        std::fprintf(stderr,
                     "usage: media_load_bench --probe <file> [--runs N] | --stall <file> | "
                     "--first-load <file> [--player-ready] | --memory <file>\n");
        return 2;
    }
    // The screen opens only full paths; one it refuses would never load.
    const QString file = QFileInfo(named).absoluteFilePath();
    if (const std::optional<QString> refusal = mediaPathRefusal(file))
        bench::fail(QStringLiteral("the screen refuses the media: ") + *refusal);

    HomeEnvironment environment = HomeEnvironment::system();
    if (firstLoadAt < 0) environment.previewAvailable = [] { return false; };
    environment.settingsStore = std::make_shared<fixtures::MemorySettingsStore>();
    PellorinApp window;
    auto* home = new PellorinHome(std::move(environment));
    window.setHome(home);
    window.resize(1280, 800);
    window.show();
    PellorinHomeProbe probe{*home};
    if (!waitFor([&] { return probe.ffmpegReady(); }, 60000))
        bench::fail(QStringLiteral("FFmpeg was not found: ") + probe.status());
    const QString ffprobe = QStandardPaths::findExecutable("ffprobe");

    if (firstLoadAt > 0) {
        probe.setJobs(false);
        if (args.contains("--player-ready")) {
            probe.preparePlayer();
            if (!waitFor([&] { return probe.hasPlayer(); }, 60000)) bench::fail(QStringLiteral("no player"));
        }
        const double rssBefore = residentMb();
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        // Of the longest gap: when it ended, and how much of it the GUI
        // thread ran and waited for a core (the rest it slept or blocked).
        qint64 longestAt = 0;
        SchedStat lastStat = schedStat();
        SchedStat longestStat;
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            const SchedStat stat = schedStat();
            if (last != 0 && now - last > longest) {
                longest = now - last;
                longestAt = now;
                longestStat = {stat.ranNs - lastStat.ranNs, stat.waitedNs - lastStat.waitedNs};
            }
            last = now;
            lastStat = stat;
        });
        clock.start();
        heartbeat.start(16);
        probe.load(file);
        double loaded = -1;
        double opened = -1;
        double framed = -1;
        const bool ended = waitFor(
            [&] {
                const double now = clock.nsecsElapsed() / 1e6;
                if (loaded < 0 && probe.status() == "Media loaded.") loaded = now;
                if (opened < 0 && probe.previewOpened()) opened = now;
                if (framed < 0 && probe.frameShown()) framed = now;
                return loaded >= 0 && opened >= 0 && framed >= 0;
            },
            60000);
        heartbeat.stop();
        if (!ended) bench::fail(QStringLiteral("first load did not end: ") + probe.status());
        std::printf(
            "loaded_ms=%.1f opened_ms=%.1f frame_ms=%.1f stall_ms=%.1f stall_at_ms=%.1f stall_ran_ms=%.1f "
            "stall_waited_ms=%.1f rss_before_mb=%.1f rss_after_mb=%.1f\n",
            loaded, opened, framed, std::max(0.0, longest / 1e6 - 16.0), longestAt / 1e6, longestStat.ranNs / 1e6,
            longestStat.waitedNs / 1e6, rssBefore, residentMb());
        return 0;
    }

    if (memoryAt > 0) {
        probe.setWaveformOnly();
        // The window's first paints and the style's caches come before the
        // first figure.
        bench::pause(500);
        const double rssBefore = residentMb();
        probe.load(file);
        if (!waitFor([&] { return probe.busy(); }, 60000)) bench::fail("the load did not start");
        if (!waitFor([&] { return !probe.busy() && !probe.timelineWaveform().isNull(); }, 600000))
            bench::fail("the waveform did not reach the timeline: " + probe.status());
        // The rebuild that hands the picture to the view, and a repaint.
        bench::pause(500);
        std::printf("waveform=%dx%d rss_before_mb=%.1f rss_after_mb=%.1f\n", probe.timelineWaveform().width(),
                    probe.timelineWaveform().height(), rssBefore, residentMb());
        return 0;
    }

    if (probeAt > 0) {
        probe.setJobs(false);
        QList<double> bare;
        QList<double> loads;
        QList<double> resets;
        // Alternating, so a slow spell of the machine falls on both.
        for (int i = 0; i < runs; ++i) {
            bare.append(bareProbeMs(ffprobe, file));
            QElapsedTimer clock;
            clock.start();
            probe.load(file);
            // The status reads "Loading media..." from the reset on.
            if (!waitFor([&] { return probe.status() == "Loading media..."; }, 60000))
                bench::fail(QStringLiteral("the load did not start: ") + probe.status());
            resets.append(clock.nsecsElapsed() / 1e6);
            if (!waitFor([&] { return probe.status() == "Media loaded."; }, 120000))
                bench::fail(QStringLiteral("load failed: ") + probe.status());
            loads.append(clock.nsecsElapsed() / 1e6);
            if (!waitFor([&] { return !probe.busy(); }, 120000)) bench::fail(QStringLiteral("the load did not end"));
        }
        const double b = median(bare);
        const double l = median(loads);
        std::printf(
            "bare ffprobe median %.1f ms, load to \"Media loaded.\" median %.1f ms (reset after %.1f ms), "
            "ratio %.2f (%d runs)\n",
            b, l, median(resets), l / b, runs);
        return 0;
    }

    // A heartbeat every 16 ms; the longest gap between two beats, less the
    // period, is the longest stall of the GUI thread.
    probe.setJobs(true);
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QList<double> gaps;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last != 0) {
            longest = std::max(longest, now - last);
            gaps.append((now - last) / 1e6);
        }
        last = now;
    });
    clock.start();
    heartbeat.start(16);
    probe.load(file);
    if (!waitFor([&] { return probe.busy(); }, 60000)) bench::fail(QStringLiteral("the load did not start"));
    if (!waitFor([&] { return !probe.busy(); }, 1800000)) bench::fail(QStringLiteral("jobs did not end"));
    heartbeat.stop();
    std::sort(gaps.begin(), gaps.end());
    std::printf("status \"%s\" after %.1f s; ", qPrintable(probe.status()), clock.nsecsElapsed() / 1e9);
    probe.report();
    std::printf("heartbeat 16 ms: longest gap %.1f ms (stall %.1f ms), p99 %.1f ms over %lld beats\n", longest / 1e6,
                std::max(0.0, longest / 1e6 - 16.0), gaps.value(gaps.size() * 99 / 100), qlonglong(gaps.size()));
    return 0;
}
