// The export run from the home screen, against its targets:
//   click to the first ffmpeg started with 500 clips      <= 50 ms
//   100 short clips in stream copy vs the same commands run back to back <= 1.05x
//   cancel to idle                                         <= 0.5 s
//   one refresh with 500 clips                             <= 8 ms
//   a log flush, whatever the log's size                   <= 0.5 ms
// Run by hand: export_run_bench [--rounds N] [--sides bare,listings,asrun,screen,runner] [--normal-priority] (ffmpeg and
// ffprobe on PATH; offscreen), from a Release build.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include <sys/resource.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QEventLoop>

#include "app/home/pellorin_home.h"
#include "app/shell/pellorin_app.h"
#include "bench_support.h"
#include "platform/process_priority.h"
#include "services/fast_copy_cut.h"

using namespace std::chrono_literals;

namespace pellorin {
namespace {

// A clip with id `c<i>` and name `clip <i>` from `start` to `start + length`.
ClipItem clipAt(int i, std::chrono::milliseconds start, std::chrono::milliseconds length)
{
    return ClipItem({.id = QStringLiteral("c%1").arg(i),
                     .start = start,
                     .end = start + length,
                     .name = QStringLiteral("clip %1").arg(i)});
}

// Deletes the folder with its contents and recreates it empty.
void clearFolder(const QString& folder)
{
    QDir dir(folder);
    dir.removeRecursively();
    QDir().mkpath(folder);
}

}  // namespace
}  // namespace pellorin

namespace pellorin {

// Drives a `PellorinHome` through its members directly and measures its export, refresh and log
// paths.
struct PellorinHomeProbe {
    PellorinHome& home;

    // Runs the event loop (sleeping in it, as the application does) until
    // `done` holds; false when the time-out passes first.
    [[nodiscard]] bool waitFor(const std::function<bool()>& done, int timeoutMs = 120000)
    {
        // Returns at once when the condition already holds, without entering a loop.
        if (done()) return true;
        QEventLoop loop;
        QTimer poll;
        // Checks every millisecond, which bounds how late a condition is noticed.
        poll.setInterval(1);
        QElapsedTimer timer;
        timer.start();
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done() || timer.elapsed() > timeoutMs) loop.quit();
        });
        poll.start();
        loop.exec();
        // The condition is checked once more, so one that becomes true right as the time-out
        // passes still counts as met.
        return done();
    }
    // Both the ffmpeg and the ffprobe check must have passed before media can be loaded.
    bool ready() const { return home.m_ffmpegValidation.ffmpegOk() && home.m_ffmpegValidation.ffprobeOk(); }
    bool busy() const { return home.exportBusy(); }
    // Loads the media the way the screen does (probe, first clip, keyframe
    // scan), without the thumbnail strip and the waveform.
    void load(const QString& path)
    {
        // Both previews are turned off before loading, so their work does not take time from the
        // export being measured.
        home.m_thumbnailPreviewEnabled = false;
        home.m_waveformPreviewEnabled = false;
        bool done = false;
        home.loadMedia(path, false, false, [&done] { done = true; });
        if (!waitFor([&] { return done; }) || home.m_statusText != QStringLiteral("Media loaded."))
            bench::fail(QStringLiteral("the media did not load: \"%1\"").arg(home.m_statusText));
        // The load callback can come before the keyframe scan ends, so a second wait follows for
        // the scan and checks it found keyframes.
        if (!waitFor([&] { return !home.m_isScanningKeyframes; }) || home.m_loadedMedia.keyframes.isEmpty())
            bench::fail(QStringLiteral("the keyframe scan of the media found no keyframe"));
        std::printf("keyframe scan of the media: %lld keyframes\n", qlonglong(home.m_loadedMedia.keyframes.size()));
    }
    void setClips(const QList<ClipItem>& clips)
    {
        // Replaces the list directly, then lets the pending rebuild run through the event loop.
        home.m_clipList.m_clips = clips;
        home.requestRebuild();
        QCoreApplication::processEvents();
    }
    int measure(const QString& ffmpeg, const QString& ffprobe, const QString& out, int rounds, const QStringList& sides,
                bool normalPriority)
    {
        home.m_outputFolderController.setText(out);

        // One refresh with 500 clips.
        QList<ClipItem> many;
        // 500 back-to-back clips of 200 ms, e.g. clip 499 spans 99.8 s to 100 s, inside the 120 s
        // source.
        for (int i = 0; i < 500; ++i) many << clipAt(i, std::chrono::milliseconds(i * 200), 200ms);
        setClips(many);
        {
            double worst = 0, total = 0;
            for (int i = 0; i < 20; ++i) {
                QElapsedTimer t;
                t.start();
                // Each round marks a rebuild as needed and runs it at once, so the timing is one
                // full refresh with 500 clips.
                home.requestRebuild();
                home.rebuildNow();
                const double ms = double(t.nsecsElapsed()) / 1e6;
                worst = std::max(worst, ms);
                total += ms;
            }
            std::printf("refresh with 500 clips: mean %.2f ms, worst %.2f ms (target <= 8 ms)\n", total / 20, worst);
        }

        // Click to the first ffmpeg, 500 clips.
        home.updateExportSettings({.mode = ProcessingMode::fastCopy});
        // Applied after the mode, only when `--normal-priority` was given.
        if (normalPriority) home.updateExportSettings({.encodingPriority = EncodingPriority::normal});
        {
            const double ms = msFromClickToFirstFfmpeg();
            std::printf("click to first ffmpeg started, 500 clips: %.2f ms (target <= 50 ms)\n", ms);
            // Cancel to idle.
            if (!waitFor([&] {
                    return std::any_of(home.m_clipList.m_clips.begin(), home.m_clipList.m_clips.end(),
                                       [](const ClipItem& c) { return c.status() == ClipStatus::running; });
                }))
                bench::fail(QStringLiteral("no clip of the export started running"));
            QElapsedTimer t;
            t.start();
            home.cancelExport();
            if (!waitFor([&] { return !busy(); })) bench::fail(QStringLiteral("the canceled export did not end"));
            std::printf("cancel to idle: %.1f ms (target <= 500 ms)\n", double(t.nsecsElapsed()) / 1e6);
        }

        // The stream-copy comparison runs only when some side was chosen; `--sides none` leaves
        // the list empty.
        if (!sides.isEmpty()) streamCopyRounds(ffmpeg, ffprobe, out, rounds, sides);
        logFlush();
        return 0;
    }

    // 100 short clips in stream copy from the screen against the same ffmpeg
    // commands run back to back. The sides take turns, in the reverse order
    // every other round, so load from elsewhere on the machine falls on all.
    void streamCopyRounds(const QString& ffmpeg, const QString& ffprobe, const QString& out, int rounds,
                          const QStringList& sides)
    {
        QList<ClipItem> hundred;
        // 100 back-to-back clips of 1 s, from 0 s to 100 s, so with a keyframe every second each
        // clip starts on or near one.
        for (int i = 0; i < 100; ++i) hundred << clipAt(i, std::chrono::milliseconds(i * 1000), 1000ms);
        setClips(hundred);
        // The copies use the input path and source description the screen itself holds, so their
        // commands match the screen's.
        const QString input = home.m_inputPathController.trimmedText();
        const ExportSource source = ExportSource::fromMediaInfo(*home.m_loadedMedia.probe);

        // The commands: each copy with the keyframe a listing made for its
        // clip finds, and the listings the runner makes, which answer the
        // clips after them where they can (none where no listing was needed).
        QList<QStringList> listings;
        QList<QStringList> listingsRun;
        QList<QStringList> copies;
        std::vector<fastcopy::KeyframeListing> made;
        // Runs one ffprobe listing to its end and returns its standard output; any failure ends
        // the benchmark.
        const auto list = [&](const QStringList& arguments) {
            QProcess probe;
            probe.setStandardInputFile(QProcess::nullDevice());
            probe.start(ffprobe, arguments);
            if (!probe.waitForFinished(-1) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
                bench::fail(QStringLiteral("ffprobe %1 failed").arg(arguments.join(u' ')));
            return probe.readAllStandardOutput();
        };
        for (const ClipItem& clip : hundred) {
            const bool fromBeginning = fastcopy::listsFromBeginning(clip.start());
            listings << fastcopy::keyframeListingArguments(input, clip.start(), fromBeginning);
            const QByteArray listed = list(listings.last());
            // Each copy is built with the keyframe found in its own listing, whether or not the
            // runner would make that listing.
            const auto keyframe = fastcopy::keyframeAtOrBefore(listed, clip.start());
            copies << home.m_commandBuilder
                          .build(clip, input, out, home.m_exportSettings, {.source = source, .cutKeyframe = keyframe})
                          .arguments();
            // A clip whose start an earlier listing already covers gets an empty entry, meaning no
            // ffprobe before its copy on the as-run side.
            const bool answered = std::any_of(made.begin(), made.end(), [&](const fastcopy::KeyframeListing& listing) {
                return fastcopy::listingAnswers(listing, clip.start());
            });
            if (answered) {
                listingsRun << QStringList();
                continue;
            }
            listingsRun << listings.last();
            made.push_back(fastcopy::readKeyframeListing(listed, fromBeginning));
            // A listing that finds no keyframe at or before the start, and did not list from the
            // beginning, would be followed by a second listing from the beginning; that second
            // listing is not reproduced here.
            if (!fastcopy::keyframeAtOrBefore(made.back(), clip.start()) && !fromBeginning) {
                std::printf("  clip %s lists again from the beginning: not run here\n", qPrintable(clip.id()));
            }
        }
        // Counts the non-empty entries, i.e. the listings the as-run side will actually run.
        const auto listingsMade = std::count_if(listingsRun.begin(), listingsRun.end(),
                                                [](const QStringList& arguments) { return !arguments.isEmpty(); });
        std::printf("keyframe listings the runner makes for the 100 clips: %d\n", int(listingsMade));
        // The copies run at the export's encoding priority, as the runner's do
        // (below normal by default: under load elsewhere they get less time).
        const EncodingPriority priority = home.m_exportSettings.encodingPriority();
        const std::shared_ptr<ProcessPrioritySetter> prioritySetter = systemProcessPrioritySetter();
        // Runs one process to its end and fails on any error with its standard error; at export
        // priority the priority is prepared before start and applied once the process has started.
        const auto runOne = [&](const QString& program, const QStringList& arguments, bool atExportPriority) {
            QProcess process;
            process.setStandardInputFile(QProcess::nullDevice());
            if (atExportPriority) prioritySetter->prepare(process, priority);
            process.start(program, arguments);
            if (atExportPriority && process.waitForStarted(-1)) prioritySetter->apply(process, priority);
            if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
                bench::fail(QStringLiteral("%1 %2 failed: %3")
                                .arg(program, arguments.join(u' '),
                                     QString::fromUtf8(process.readAllStandardError()).trimmed()));
        };
        std::printf("100 stream-copy clips at encoding priority %s\n", qPrintable(enumLabel(priority)));
        // `sideCount` is not a side; it sizes the arrays indexed by side.
        enum Side { bare, bareWithListings, bareAsRun, screen, runnerAlone, sideCount };
        const char* names[sideCount] = {"bare ffmpeg", "bare ffprobe+ffmpeg", "bare as run", "screen", "runner alone"};
        const char* keys[sideCount] = {"bare", "listings", "asrun", "screen", "runner"};
        QList<Side> order;
        // The order follows the enum, not the order given on the command line.
        for (int side = 0; side < sideCount; ++side) {
            if (sides.contains(QString::fromLatin1(keys[side]))) order << Side(side);
        }
        // Where the time of a clip goes: from the previous clip's end to its
        // ffmpeg's start (the keyframe listing and the steps around it), and
        // its ffmpeg's run.
        struct Phases {
            // Millisecond sums over the clips counted in `clips`, used for per-clip means.
            double before = 0, copy = 0;
            int clips = 0;
        };
        Phases phases[sideCount];
        const auto runSide = [&](Side side) -> double {
            // The output folder is emptied before the timer starts, so each side writes into an
            // empty folder and the removal is not counted.
            clearFolder(out);
            QElapsedTimer t;
            t.start();
            Phases& phase = phases[side];
            switch (side) {
                case bare:
                    // Copies only, with no listing: the lower bound for the stream-copy work.
                    for (const QStringList& copy : copies) runOne(ffmpeg, copy, true);
                    break;
                case bareWithListings:
                    for (qsizetype i = 0; i < copies.size(); ++i) {
                        const double start = double(t.nsecsElapsed()) / 1e6;
                        // The listing runs at normal priority, as only the copies are run at
                        // export priority.
                        runOne(ffprobe, listings[i], false);
                        const double copyStart = double(t.nsecsElapsed()) / 1e6;
                        runOne(ffmpeg, copies[i], true);
                        phase.before += copyStart - start;
                        phase.copy += double(t.nsecsElapsed()) / 1e6 - copyStart;
                        ++phase.clips;
                    }
                    break;
                case bareAsRun:
                    for (qsizetype i = 0; i < copies.size(); ++i) {
                        const double start = double(t.nsecsElapsed()) / 1e6;
                        // Only the listings the runner would make are run, so this side reproduces
                        // the processes the screen runs.
                        if (!listingsRun[i].isEmpty()) runOne(ffprobe, listingsRun[i], false);
                        const double copyStart = double(t.nsecsElapsed()) / 1e6;
                        runOne(ffmpeg, copies[i], true);
                        phase.before += copyStart - start;
                        phase.copy += double(t.nsecsElapsed()) / 1e6 - copyStart;
                        ++phase.clips;
                    }
                    break;
                case screen:
                    home.exportEnabledClips();
                    // Polls up to 10 minutes for the export to end, then requires the finished
                    // status and every clip complete.
                    if (!waitFor([&] { return !busy(); }, 600000))
                        bench::fail(QStringLiteral("the screen's export did not end in 10 minutes"));
                    if (home.m_statusText != QStringLiteral("Export finished.") ||
                        std::any_of(home.m_clipList.clips().begin(), home.m_clipList.clips().end(),
                                    [](const ClipItem& clip) { return clip.status() != ClipStatus::complete; }))
                        bench::fail(QStringLiteral("the screen's export ended \"%1\"").arg(home.m_statusText));
                    break;
                case runnerAlone: {
                    ExportRunner runner;
                    bool ended = false;
                    ExportArguments arguments;
                    arguments.clips = hundred;
                    arguments.ffmpegPath = ffmpeg;
                    arguments.ffprobePath = ffprobe;
                    arguments.inputPath = input;
                    arguments.outputFolder = out;
                    arguments.settings = home.m_exportSettings;
                    arguments.source = source;
                    // Neither is reset between clips: `lastEnd` starts at 0, so the first clip's
                    // time before its copy counts from the timer's start.
                    double lastEnd = 0, copyStart = 0;
                    arguments.onLog = [&](const QString& line) {
                        // The ffmpeg command line is recognised by `-progress pipe:1`; its logging
                        // marks where the copy starts.
                        if (!line.contains(QLatin1String("-progress pipe:1"))) return;
                        copyStart = double(t.nsecsElapsed()) / 1e6;
                        phase.before += copyStart - lastEnd;
                    };
                    int failed = 0;
                    arguments.onProgress = [&](const ClipProgress& event) {
                        if (event.status() == ClipStatus::failed) ++failed;
                        // Only completed clips end a copy phase; a failed clip is counted and
                        // fails the side below.
                        if (event.status() != ClipStatus::complete) return;
                        lastEnd = double(t.nsecsElapsed()) / 1e6;
                        phase.copy += lastEnd - copyStart;
                        ++phase.clips;
                    };
                    bool endedOk = false;
                    runner.exportClips(arguments, [&](const Outcome<ExportEnd>& end) {
                        ended = true;
                        // A canceled end counts as a failure, like an error outcome.
                        endedOk = end.ok() && !end.value().canceled;
                    });
                    if (!waitFor([&] { return ended; }, 600000))
                        bench::fail(QStringLiteral("the runner's export did not end in 10 minutes"));
                    if (!endedOk || failed > 0 || phase.clips == 0)
                        bench::fail(QStringLiteral("the runner's export failed (%1 clips failed)").arg(failed));
                    break;
                }
                case sideCount:
                    break;
            }
            return double(t.nsecsElapsed()) / 1e9;
        };

        // Sums of each side's seconds over all rounds.
        double totals[sideCount] = {};
        QList<double> ratios;         // screen against bare ffmpeg, per round
        QList<double> listingRatios;  // screen against bare ffprobe and ffmpeg, per round
        QList<double> asRunRatios;    // screen against the processes it runs, per round
        for (int round = 0; round < rounds; ++round) {
            double seconds[sideCount] = {};
            for (qsizetype k = 0; k < order.size(); ++k) {
                // Even rounds run the sides in order, odd rounds in reverse, e.g. bare then
                // screen, then screen then bare.
                const Side side = order[round % 2 == 0 ? k : order.size() - 1 - k];
                seconds[side] = runSide(side);
                totals[side] += seconds[side];
            }
            std::printf("100 stream-copy clips, round %d:", round + 1);
            for (Side side : order) std::printf(" %s %.2f s;", names[side], seconds[side]);
            // Each ratio needs both sides in this round; a side not chosen keeps its 0 and is left
            // out.
            if (seconds[screen] > 0 && seconds[bare] > 0) ratios << seconds[screen] / seconds[bare];
            if (seconds[screen] > 0 && seconds[bareWithListings] > 0)
                listingRatios << seconds[screen] / seconds[bareWithListings];
            if (seconds[screen] > 0 && seconds[bareAsRun] > 0) asRunRatios << seconds[screen] / seconds[bareAsRun];
            std::printf("\n");
            std::fflush(stdout);
        }
        std::printf("100 stream-copy clips, mean of %d rounds:", rounds);
        // Means divide by the round count, which `main` keeps at 1 or more.
        for (Side side : order) std::printf(" %s %.2f s;", names[side], totals[side] / rounds);
        std::printf("\n");
        const auto ratio = [&](Side a, Side b, const char* what, const QList<double>& perRound) {
            // Prints nothing when either side was not run.
            if (totals[a] <= 0 || totals[b] <= 0) return;
            std::printf("  %s / %s: %.3f of the totals", names[a], names[b], totals[a] / totals[b]);
            if (!perRound.isEmpty()) std::printf(", median of rounds %.3f", bench::median(perRound));
            std::printf("%s\n", what);
        };
        ratio(screen, bare, " (target <= 1.05)", ratios);
        ratio(screen, bareWithListings, " (a listing for every clip)", listingRatios);
        ratio(screen, bareAsRun, " (the same processes the screen runs; target <= 1.05)", asRunRatios);
        ratio(runnerAlone, bareAsRun, "", {});
        ratio(screen, runnerAlone, "", {});
        // Only these three sides record time per phase.
        for (Side side : {bareWithListings, bareAsRun, runnerAlone}) {
            const Phases& phase = phases[side];
            if (phase.clips == 0) continue;
            std::printf("  %s per clip: before the copy %.1f ms, the copy %.1f ms\n", names[side],
                        phase.before / phase.clips, phase.copy / phase.clips);
        }
    }

    // Log flushes of ten progress lines each while the log grows from empty
    // to past 4 M characters: the flush and the last line the queue bar shows.
    void logFlush()
    {
        // Pending lines are flushed before the log is cleared, so the measured flushes start from
        // an empty log with nothing pending.
        flushPendingLogLines();
        home.m_logText.clear();
        const QString line = QStringLiteral(
            "frame=  158 fps= 56 q=29.0 size=       0kB time=00:00:02.50 bitrate=   0.2kbits/s speed=1.1x");
        struct Band {
            qsizetype below;
            QList<double> ms;
        };
        // Each flush is filed under the first limit above the log's size before it: under 1 M, 1-2
        // M, 2-3 M or 3-4.3 M characters.
        QList<Band> bands = {{1'000'000, {}}, {2'000'000, {}}, {3'000'000, {}}, {4'300'000, {}}};
        QList<double> all;
        QList<double> cpu;  // the thread's own time: what is left when other work on the machine is not counted
        // Flushes the thread ran through without being switched out, and the
        // page faults of the flushes.
        QList<double> unswitched;
        long faults = 0;
        long mostFaults = 0;
        int switchedOut = 0;
        // Each pass adds ten lines, then times the flush together with reading the last line, as
        // the queue bar does.
        while (home.m_logText.size() < 4'200'000) {
            for (int j = 0; j < 10; ++j) home.appendLog(line);
            const qsizetype before = home.m_logText.size();
            const ThreadCounts countsStart = threadCounts();
            const double cpuStart = threadCpuMs();
            QElapsedTimer t;
            t.start();
            home.flushPendingLogLines();
            const QString last = home.currentLastLogLine();
            const double ms = double(t.nsecsElapsed()) / 1e6;
            cpu << threadCpuMs() - cpuStart;
            const ThreadCounts countsEnd = threadCounts();
            const long flushFaults = countsEnd.minorFaults - countsStart.minorFaults;
            faults += flushFaults;
            mostFaults = std::max(mostFaults, flushFaults);
            // An unchanged count of involuntary switches means no other work interrupted the
            // flush, so these times exclude scheduling delays.
            if (countsEnd.switchedOut == countsStart.switchedOut) unswitched << ms;
            else ++switchedOut;
            // The last line is read only to be timed.
            Q_UNUSED(last);
            all << ms;
            for (Band& band : bands) {
                if (before < band.below) {
                    band.ms << ms;
                    break;
                }
            }
        }
        std::printf("log flush of 10 lines, log from 0 to %lld characters (%lld flushes):\n",
                    qlonglong(home.m_logText.size()), qlonglong(all.size()));
        qsizetype from = 0;
        for (Band& band : bands) {
            // The band limits are printed in millions, e.g. 0.0-1.0 M.
            std::printf("  log %4.1f-%3.1f M characters: %s\n", from / 1e6, band.below / 1e6, qPrintable(stats(band.ms)));
            from = band.below;
        }
        std::printf("  all: %s (target worst <= 0.5 ms)\n", qPrintable(stats(all)));
        std::printf("  all, thread CPU time: %s\n", qPrintable(stats(cpu)));
        std::printf("  the %lld flushes the thread was not switched out in: %s (%d were switched out)\n",
                    qlonglong(unswitched.size()), qPrintable(stats(unswitched)), switchedOut);
        std::printf("  page faults in flushes: %ld in all, at most %ld in one\n", faults, mostFaults);
        {
            // The same lines into one growing string, for comparison.
            QString single;
            QList<double> ms;
            const QList<QString> lines(10, line);
            // Same lines and same growth as above, into one string with nothing pending, as a
            // baseline for the flush.
            while (single.size() < 4'200'000) {
                QElapsedTimer t;
                t.start();
                appendLogLinesInPlace(single, lines);
                const QString last = lastLogLine(single, QString());
                ms << double(t.nsecsElapsed()) / 1e6;
                Q_UNUSED(last);
            }
            std::printf("  for comparison, one growing string: %s\n", qPrintable(stats(ms)));
        }
        // Lets the screen take in the full log before the join below is timed.
        home.requestRebuild();
        QCoreApplication::processEvents();
        {
            QElapsedTimer t;
            t.start();
            const QString whole = home.m_logText.text();
            std::printf("  the whole text joined for the log dialog: %.2f ms\n", double(t.nsecsElapsed()) / 1e6);
        }
    }

    void flushPendingLogLines() { home.flushPendingLogLines(); }

    // This thread's minor page faults and involuntary switches so far.
    struct ThreadCounts {
        long minorFaults = 0;
        long switchedOut = 0;
    };
    static ThreadCounts threadCounts()
    {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        // Minor faults and involuntary context switches of this thread only, by `RUSAGE_THREAD`.
        return {usage.ru_minflt, usage.ru_nivcsw};
    }

    static double threadCpuMs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        // This thread's processor time in milliseconds, which excludes time while another task
        // holds the processor.
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }

    // Takes the list by value and sorts that copy; an empty list gives "none".
    static QString stats(QList<double> ms)
    {
        if (ms.isEmpty()) return QStringLiteral("none");
        std::sort(ms.begin(), ms.end());
        double total = 0;
        for (double v : ms) total += v;
        // The p99 index is ceil(n * 0.99) - 1, capped at n - 1, e.g. 1000 samples give 989 and 50
        // samples give 49, the worst.
        const qsizetype p99 = std::min(ms.size() - 1, qsizetype(std::ceil(ms.size() * 0.99)) - 1);
        return QStringLiteral("mean %1 ms, p99 %2 ms, worst %3 ms")
            .arg(total / ms.size(), 0, 'f', 4)
            .arg(ms[p99], 0, 'f', 4)
            .arg(ms.last(), 0, 'f', 4);
    }

    // The first ffmpeg command of the export is logged (after its keyframe
    // listing in Fast Copy).
    bool ffmpegLogged() const
    {
        const auto isCommand = [](const QString& line) { return line.contains(QLatin1String("-progress pipe:1")); };
        // The command line may still be pending or already flushed, so both places are searched.
        return std::any_of(home.m_pendingLogLines.begin(), home.m_pendingLogLines.end(), isCommand) ||
               home.m_logText.text().contains(QLatin1String("-progress pipe:1"));
    }

    double msFromClickToFirstFfmpeg()
    {
        QElapsedTimer timer;
        timer.start();
        home.exportEnabledClips();
        // The time to the runner's start is printed as an extra step on the way to the first
        // ffmpeg.
        if (!waitFor([&] { return home.m_exportRunner.isRunning(); }))
            bench::fail(QStringLiteral("the export did not start: \"%1\"").arg(home.m_statusText));
        std::printf("click to the runner started, 500 clips: %.2f ms\n", double(timer.nsecsElapsed()) / 1e6);
        if (!waitFor([&] { return ffmpegLogged(); }))
            bench::fail(QStringLiteral("the export started no ffmpeg: \"%1\"").arg(home.m_statusText));
        // Measured from the click until the first ffmpeg command shows in the log, so it includes
        // a Fast Copy keyframe listing before it and up to a millisecond of polling.
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        return ms;
    }
};

}  // namespace pellorin

using namespace pellorin;

int main(int argc, char** argv)
{
    // Set before the application is created, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir temp;
    // Points the configuration folder at the temporary folder, so settings read and written here
    // stay out of the user's own.
    qputenv("XDG_CONFIG_HOME", temp.filePath("config").toUtf8());
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption roundsOption("rounds", "Rounds of the stream-copy comparison (default 4).", "n", "4");
    const QCommandLineOption sidesOption("sides",
                                         "The sides of the stream-copy comparison, of bare, listings, asrun, screen, "
                                         "runner (default all); none: left out.",
                                         "list", "bare,listings,asrun,screen,runner");
    const QCommandLineOption normalPriorityOption("normal-priority",
                                                  "Export at normal encoding priority instead of the default.");
    parser.addOptions({roundsOption, sidesOption, normalPriorityOption});
    parser.process(app);
    // At least one round, also keeping the means from dividing by zero.
    const int rounds = std::max(1, parser.value(roundsOption).toInt());
    QStringList sides = parser.value(sidesOption).split(',', Qt::SkipEmptyParts);
    // "none" is dropped, so `--sides none` gives an empty list and skips the comparison.
    sides.removeAll("none");
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
    const QString media = temp.filePath("source.mp4");
    // Makes a 120 s 320x240 test video at 25 fps with a sine tone; `-g 25` puts a keyframe every
    // 25 frames, i.e. every second.
    if (QProcess::execute(ffmpeg, {"-v",
                                   "error",
                                   "-y",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "testsrc2=size=320x240:rate=25",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "sine=sample_rate=48000",
                                   "-t",
                                   "120",
                                   "-c:v",
                                   "libx264",
                                   "-preset",
                                   "ultrafast",
                                   "-g",
                                   "25",
                                   "-pix_fmt",
                                   "yuv420p",
                                   "-c:a",
                                   "aac",
                                   "-shortest",
                                   media}) != 0) {
        std::fprintf(stderr, "could not make the source\n");
        return 1;
    }
    const QString out = temp.filePath("out");
    QDir().mkpath(out);

    PellorinApp window;
    // No preview: the export is what is measured.
    HomeEnvironment environment = HomeEnvironment::system();
    environment.previewAvailable = [] { return false; };
    auto* home = new PellorinHome(std::move(environment));
    window.setHome(home);
    window.resize(1400, 860);
    window.show();
    PellorinHomeProbe p{*home};
    // Waits for the screen's ffmpeg and ffprobe check before loading anything.
    if (!p.waitFor([&] { return p.ready(); })) bench::fail(QStringLiteral("FFmpeg was not found"));
    p.load(media);
    // The measurement's result becomes the exit status.
    return p.measure(ffmpeg, ffprobe, out, rounds, sides, parser.isSet(normalPriorityOption));
}
