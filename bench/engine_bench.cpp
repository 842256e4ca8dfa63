// Times the keyframe scan against the bare ffprobe command with the same
// arguments, and batched thumbnails against one ffmpeg process per
// thumbnail. Run through bench/engine_bench.sh.
#include <algorithm>
#include <cstdio>
#include <optional>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>

#include <sys/resource.h>

#include "bench_support.h"
#include "models/timecode.h"
#include "services/ffmpeg_service.h"

using namespace pellorin;

namespace {

using bench::median;

// Runs `start` and blocks in a local event loop until its completion arrives, then returns the
// outcome it delivered.
template <typename T>
Outcome<T> await(const std::function<void(Completion<T>)>& start)
{
    // Stays empty until the completion fires; the completion both fills it and stops the loop.
    std::optional<Outcome<T>> result;
    QEventLoop loop;
    start([&](const Outcome<T>& r) {
        result = r;
        loop.quit();
    });
    // Enters the loop only when the completion has not already run inside `start`; a completion
    // called synchronously would otherwise quit a loop not yet running, and `exec` would then
    // never return.
    if (!result) loop.exec();
    return *result;
}

// Runs a program to its end with its output thrown away.
void runBare(const QString& program, const QStringList& args)
{
    // Every stream goes to the null device, so only process start-up and the program's own work
    // are timed, with no pipe reading.
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, args);
    process.waitForFinished(-1);
    // Any crash or nonzero exit ends the whole benchmark with status 1, so no timing is ever
    // reported for a failed run.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        std::exit(1);
    }
}

// Processor time used so far by this program and by its ended children.
double cpuSeconds()
{
    // Adds user and system time, each as seconds plus microseconds, e.g. 1 s 500000 µs user and 0
    // s 250000 µs system give 1.75.
    auto seconds = [](const rusage& u) {
        return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
    };
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    // Covers only children that have ended and been waited for, so a step that waits for its
    // processes has their processor time counted.
    getrusage(RUSAGE_CHILDREN, &children);
    return seconds(self) + seconds(children);
}

// Wall and processor time of one measured step.
struct Timing {
    double wall = 0;
    double cpu = 0;
};

// Runs `step` once and returns its wall time and the growth in processor time of this program and
// its waited-for children, both in seconds.
template <typename F>
Timing timed(F step)
{
    const double cpu = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    step();
    // The processor delta is read after the step, so children that ended inside it are counted in
    // it.
    return {timer.nsecsElapsed() / 1e9, cpuSeconds() - cpu};
}

// Medians of the wall and processor times, and the second over the first.
void report(const char* what, const QList<Timing>& ours, const QList<Timing>& theirs, const char* them)
{
    QList<double> ourWall, ourCpu, theirWall, theirCpu;
    // The comma operator appends each sample's wall time and processor time in one statement.
    for (const Timing& t : ours) ourWall << t.wall, ourCpu << t.cpu;
    for (const Timing& t : theirs) theirWall << t.wall, theirCpu << t.cpu;
    // The ratios divide our medians by theirs, e.g. 1.20 s against 1.00 s prints 1.200, meaning
    // ours is 20% slower.
    std::printf("%s: ours %.3f s (cpu %.3f s), %s %.3f s (cpu %.3f s); ours/theirs wall %.3f, cpu %.3f\n", what,
                median(ourWall), median(ourCpu), them, median(theirWall), median(theirCpu),
                median(ourWall) / median(theirWall), median(ourCpu) / median(theirCpu));
    // Smallest and largest wall time of one side, to show how far rounds spread around the median.
    const auto range = [](const QList<double>& v) {
        return std::make_pair(*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
    };
    const auto [ourLow, ourHigh] = range(ourWall);
    const auto [theirLow, theirHigh] = range(theirWall);
    std::printf("  wall min-max over %lld rounds: ours %.3f-%.3f s, %s %.3f-%.3f s\n", qlonglong(ours.size()), ourLow,
                ourHigh, them, theirLow, theirHigh);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    // Only `--input` and `--work` have no default; the check below enforces them.
    parser.addOptions({{"skip-thumbnails", "only the keyframe scan"},
                       {"ffmpeg", "ffmpeg program", "path", "/usr/bin/ffmpeg"},
                       {"ffprobe", "ffprobe program", "path", "/usr/bin/ffprobe"},
                       {"input", "media file", "path"},
                       {"work", "folder for thumbnails", "path"},
                       {"runs", "repetitions", "n", "3"},
                       {"count", "thumbnail targets", "n", "60"},
                       {"height", "thumbnail height", "px", "72"}});
    parser.process(app);
    const QString ffmpeg = parser.value("ffmpeg");
    const QString ffprobe = parser.value("ffprobe");
    const QString input = parser.value("input");
    const QString work = parser.value("work");
    const int runs = parser.value("runs").toInt();
    const int count = parser.value("count").toInt();
    const int height = parser.value("height").toInt();
    if (input.isEmpty() || work.isEmpty()) {
        std::fprintf(stderr, "--input and --work are needed\n");
        return 2;
    }
    QObject context;
    FfmpegService service;

    // The media is probed first, both to fail early on a bad input and to learn the duration the
    // thumbnail targets are spread over.
    const auto info =
        await<MediaInfo>([&](Completion<MediaInfo> done) { service.probeMedia(ffprobe, input, &context, done); });
    if (!info.ok()) {
        std::fprintf(stderr, "probe failed: %s\n", qPrintable(info.error()));
        return 1;
    }
    const auto duration = info.value().duration();
    std::printf("input: %s, %.1f s\n", qPrintable(input), duration.count() / 1e6);

    // Keyframe scan: the service (process, JSON decoding on a worker, the
    // list back on the event loop) against the bare command, taken in turns.
    QList<Timing> scan, bare, piped;
    qsizetype keyframes = 0;
    QByteArray output;
    // The three scan variants run in turn inside each round, so a slow period on the machine
    // affects all of them.
    for (int i = 0; i < runs; ++i) {
        scan.append(timed([&] {
            const auto result =
                await<QList<std::chrono::microseconds>>([&](Completion<QList<std::chrono::microseconds>> done) {
                    service.probeKeyframes(ffprobe, input, &context, done);
                });
            if (!result.ok()) {
                std::fprintf(stderr, "scan failed: %s\n", qPrintable(result.error()));
                std::exit(1);
            }
            // Kept only to report how many keyframes the scan found.
            keyframes = result.value().size();
        }));
        // The same arguments the service passes, with output discarded, as the lower bound for the
        // process itself.
        bare.append(timed([&] { runBare(ffprobe, FfmpegService::keyframeScanArguments(input)); }));
        // The bare command with its output read through a pipe.
        piped.append(timed([&] {
            QProcess process;
            process.setStandardInputFile(QProcess::nullDevice());
            process.start(ffprobe, FfmpegService::keyframeScanArguments(input));
            if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
                bench::fail(QStringLiteral("the piped keyframe scan failed"));
            // Only the last round's output is kept; it is what the decoding timing below works on.
            output = process.readAllStandardOutput();
        }));
    }
    // Starts far above any real time so the first sample replaces it; the loop then keeps the
    // fastest of the 10 decodings.
    Timing decoding{1e9, 1e9};
    for (int i = 0; i < 10; ++i) {
        // Decodes the piped output directly, separating JSON decoding cost from the process and
        // the event-loop round trips the service adds.
        const Timing t = timed([&] { FfmpegService::keyframeMilliseconds(output); });
        if (t.wall < decoding.wall) decoding = t;
    }
    report("keyframe scan", scan, bare, "bare ffprobe");
    report("  against the output read through a pipe", scan, piped, "piped ffprobe");
    std::printf("  %lld keyframes, %lld bytes of output decoded in %.3f s (fastest of 10)\n", qlonglong(keyframes),
                qlonglong(output.size()), decoding.wall);
    if (parser.isSet("skip-thumbnails")) return 0;

    // Thumbnails: batched runs against one process per thumbnail, at the
    // same targets with the same filter.
    QList<Timing> batched, single;
    // The targets the service would use for this duration and count, so the per-thumbnail runs hit
    // the same positions.
    const QList<qint64> targets = FfmpegService::thumbnailTargets(duration, count);
    for (int i = 0; i < runs; ++i) {
        const QString folder = QDir(work).filePath(QStringLiteral("batched"));
        batched.append(timed([&] {
            const auto result = await<QStringList>([&](Completion<QStringList> done) {
                service.generateThumbnails(folder, count, duration, ffmpeg, height, input, {}, &context, done);
            });
            // A result whose file count differs from the target count is treated as a failure as
            // well.
            if (!result.ok() || result.value().size() != targets.size()) {
                std::fprintf(stderr, "thumbnails failed: %s\n", qPrintable(result.error()));
                std::exit(1);
            }
        }));
        const QString singleFolder = QDir(work).filePath(QStringLiteral("single"));
        // The folder is emptied and recreated before the timed step, so the removal is not
        // counted.
        QDir(singleFolder).removeRecursively();
        QDir().mkpath(singleFolder);
        single.append(timed([&] {
            for (qsizetype t = 0; t < targets.size(); ++t) {
                // One full ffmpeg run per target: seek with `-ss` before `-i`, scale to the
                // requested height with an even width, and write a single JPEG-quality frame.
                runBare(ffmpeg, {"-v", "error", "-y", "-nostdin", "-ss",
                                 Timecode::format(std::chrono::milliseconds(targets[t])), "-i", input, "-vf",
                                 QStringLiteral("scale=-2:%1,format=yuvj420p,setsar=1").arg(height), "-frames:v", "1",
                                 "-q:v", "3", QDir(singleFolder).filePath(FfmpegService::thumbnailFileName(int(t)))});
            }
        }));
    }
    std::printf("thumbnails: %lld targets\n", qlonglong(targets.size()));
    report("  batched against one process each", batched, single, "one process each");

    // For comparison: one process per thumbnail decoding on one thread too,
    // and the same batches run one after the other.
    QList<Timing> singleOneThread, sequential;
    // Built once outside the rounds; these are the same batches the service would run, here
    // replayed one after another instead of side by side.
    const auto batches =
        FfmpegService::thumbnailBatches(targets, QDir(work).filePath(QStringLiteral("sequential")), height, input);
    QDir().mkpath(QDir(work).filePath(QStringLiteral("sequential")));
    for (int i = 0; i < runs; ++i) {
        // The single-threaded runs write over the previous per-thumbnail files with `-y`, so this
        // folder is not cleared again.
        const QString singleFolder = QDir(work).filePath(QStringLiteral("single"));
        singleOneThread.append(timed([&] {
            for (qsizetype t = 0; t < targets.size(); ++t) {
                // Identical to the per-thumbnail command above except for `-threads 1`, to compare
                // against batches without multi-threaded decoding in each process.
                runBare(ffmpeg, {"-v", "error", "-y", "-nostdin", "-threads", "1", "-ss",
                                 Timecode::format(std::chrono::milliseconds(targets[t])), "-i", input, "-vf",
                                 QStringLiteral("scale=-2:%1,format=yuvj420p,setsar=1").arg(height), "-frames:v", "1",
                                 "-q:v", "3", QDir(singleFolder).filePath(FfmpegService::thumbnailFileName(int(t)))});
            }
        }));
        sequential.append(timed([&] {
            for (const auto& batch : batches) runBare(ffmpeg, batch.arguments);
        }));
    }
    // The batched result above depends on how many batches run side by side, so that count is
    // printed with it.
    std::printf("  %d batches side by side at most\n", FfmpegService::thumbnailRunsAtOnce());
    report("  batched against one single-threaded process each", batched, singleOneThread, "one process each");
    // Compared against the multi-threaded per-thumbnail runs, to show how much of the batching
    // gain comes from running batches at once.
    report("  batches one after the other", sequential, single, "one process each");
    return 0;
}
