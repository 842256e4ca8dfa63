// Fast Copy: the runner's export of separate clips (keyframe listing, the
// copy, the video-frame check) against bare ffmpeg commands: the copy the
// runner builds, and the old cut after the input. Run through
// bench/fast_copy.sh.
#include <algorithm>
#include <cstdio>
#include <optional>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>

#include "bench_support.h"
#include "models/media_info.h"
#include "models/timecode.h"
#include "services/export_runner.h"
#include "services/fast_copy_cut.h"
#include "services/ffmpeg_service.h"

using namespace pellorin;
using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

using bench::median;

template <typename T>
Outcome<T> await(const std::function<void(Completion<T>)>& start)
{
    std::optional<Outcome<T>> result;
    QEventLoop loop;
    start([&](const Outcome<T>& r) {
        result = r;
        loop.quit();
    });
    // The completion may already have run inside `start`; the loop is entered only when it has
    // not, so an early completion cannot leave `exec` waiting for a quit that already happened.
    if (!result) loop.exec();
    return *result;
}

// Runs a program to its end with no input and stderr discarded, and returns its stdout. Any
// abnormal exit or nonzero code ends the whole benchmark with status 1, so no timing ever includes
// a failed run.
QByteArray runBare(const QString& program, const QStringList& args)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, args);
    // A timeout of -1 waits without a limit.
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        std::exit(1);
    }
    return process.readAllStandardOutput();
}

// Wall time of a single call of `step`, in seconds, taken from the timer's nanosecond count.
template <typename F>
double seconds(F step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return timer.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"ffmpeg", "ffmpeg program", "path", "/usr/bin/ffmpeg"},
                       {"ffprobe", "ffprobe program", "path", "/usr/bin/ffprobe"},
                       {"input", "media file", "path"},
                       {"work", "output folder", "path"},
                       {"runs", "repetitions", "n", "5"},
                       {"length", "clip length in seconds", "s", "10"}});
    parser.process(app);
    const QString ffmpeg = parser.value("ffmpeg");
    const QString ffprobe = parser.value("ffprobe");
    const QString input = parser.value("input");
    const QString work = parser.value("work");
    const int runs = parser.value("runs").toInt();
    // The clip length is given in whole seconds and kept in milliseconds, so the default 10
    // becomes 10000.
    const qint64 lengthMs = parser.value("length").toLongLong() * 1000;
    QObject context;
    const auto info =
        await<MediaInfo>([&](Completion<MediaInfo> done) { FfmpegService().probeMedia(ffprobe, input, &context, done); });
    // A failed probe ends the benchmark with status 1 before any timing.
    if (!info.ok()) return 1;
    // Dividing the duration's count by 1000 gives milliseconds; for example, a count of 600000000
    // gives 600000 ms.
    const qint64 durationMs = info.value().duration().count() / 1000;

    // Clips spread over the file, none at its very start.
    QList<ClipItem> clips;
    for (int i = 1; i <= 5; ++i) {
        // Clip i starts at i/7 of the file plus 437 ms, using integer arithmetic. For a 600000 ms
        // file, clip 1 starts at 85714 + 437 = 86151 ms and clip 5 at 428571 + 437 = 429008 ms.
        const qint64 start = durationMs * i / 7 + 437;
        clips << ClipItem({.id = QString::number(i),
                           .start = milliseconds(start),
                           .end = milliseconds(start + lengthMs),
                           .name = QStringLiteral("c%1").arg(i)});
    }
    const ExportSettings settings =
        ExportSettings().copyWith({.mode = ProcessingMode::fastCopy, .encodingPriority = EncodingPriority::normal});
    const ExportSource source = ExportSource::fromMediaInfo(info.value());
    const QStringList prefix{"-hide_banner", "-y", "-nostdin", "-progress", "pipe:1"};

    // Each list gets one per-clip mean per run; only their medians are printed.
    QList<double> runner, listing, copy, oldForm;
    for (int run = 0; run < runs; ++run) {
        // The runner: listing, copy and check, all clips.
        ExportRunner exportRunner;
        exportRunner.setTemporaryFolder(work);
        ExportArguments a;
        a.clips = clips;
        // Captures the clip list by value, so every call returns the same fixed list.
        a.currentClips = [clips] { return clips; };
        a.ffmpegPath = ffmpeg;
        a.ffprobePath = ffprobe;
        a.inputPath = input;
        a.outputFolder = QDir(work).filePath("runner");
        a.settings = settings;
        a.source = source;
        // The runner's whole export is timed and divided by the clip count to give its per-clip
        // time. A failed export exits with status 1.
        runner << seconds([&] {
                      const auto end =
                          await<ExportEnd>([&](Completion<ExportEnd> done) { exportRunner.exportClips(a, done); });
                      if (!end.ok()) std::exit(1);
                  }) / clips.size();

        // The same work as bare commands, and the old command.
        double list = 0, cut = 0, old = 0;
        for (const ClipItem& clip : clips) {
            QByteArray out;
            // The listing's output is kept in `out`, because the next step picks the cut keyframe
            // from it.
            list +=
                seconds([&] { out = runBare(ffprobe, fastcopy::keyframeListingArguments(input, clip.start(), false)); });
            FfmpegCommandBuilder::BuildOptions options{.source = source,
                                                       .outputPathOverride = QDir(work).filePath("bare.mp4")};
            // The cut keyframe is taken at or before the clip's start from that listing, so the
            // built command is the one the runner would make.
            options.cutKeyframe = fastcopy::keyframeAtOrBefore(out, clip.start());
            // Every clip's copy writes to the same bare.mp4 in the work folder, replacing the
            // previous clip's file.
            const ExportCommand command = FfmpegCommandBuilder().build(clip, input, work, settings, options);
            cut += seconds([&] { runBare(ffmpeg, command.arguments()); });
            // The old form puts -ss and -t after -i. This makes them output options, so ffmpeg
            // reads the input from its beginning up to the clip's start instead of seeking there.
            const QStringList oldArgs = prefix + QStringList{"-i",        input,
                                                             "-ss",       Timecode::format(clip.start()),
                                                             "-t",        Timecode::format(clip.duration()),
                                                             "-map",      "0:v:0",
                                                             "-map",      "0:a?",
                                                             "-sn",       "-map_chapters",
                                                             "-1",        "-c",
                                                             "copy",      "-avoid_negative_ts",
                                                             "make_zero", QDir(work).filePath("old.mp4")};
            old += seconds([&] { runBare(ffmpeg, oldArgs); });
        }
        // Each run's sums are divided by the clip count, giving per-clip means in the same unit as
        // the runner's figure.
        listing << list / clips.size();
        copy << cut / clips.size();
        oldForm << old / clips.size();
    }
    // The duration is printed in seconds, and the clip length is converted back to whole seconds.
    std::printf("input %s, %.0f s; %lld s clips, medians per clip of %d runs:\n", qPrintable(input), durationMs / 1e3,
                lengthMs / 1000, runs);
    std::printf("  runner (listing + copy + frame check): %.3f s\n", median(runner));
    std::printf("  bare keyframe listing (ffprobe):        %.3f s\n", median(listing));
    std::printf("  bare copy as built:                     %.3f s\n", median(copy));
    // The runner's overhead beyond listing and copy is a difference of medians, so it can come out
    // negative; the sign is always printed.
    std::printf("  runner - (listing + copy):              %+.3f s\n", median(runner) - median(listing) - median(copy));
    std::printf("  old cut after the input (bare):         %.3f s\n", median(oldForm));
    return 0;
}
