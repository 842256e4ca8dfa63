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

#include "models/timecode.h"
#include "services/ffmpeg_service.h"

using namespace pellorin;

namespace {

template <typename T>
Outcome<T> await(const std::function<void(Completion<T>)>& start)
{
    std::optional<Outcome<T>> result;
    QEventLoop loop;
    start([&](const Outcome<T>& r) {
        result = r;
        loop.quit();
    });
    if (!result) loop.exec();
    return *result;
}

// Runs a program to its end with its output thrown away; returns seconds.
double runBare(const QString& program, const QStringList& args)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        std::exit(1);
    }
    return timer.nsecsElapsed() / 1e9;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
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

    const auto info = await<MediaInfo>(
        [&](Completion<MediaInfo> done) { service.probeMedia(ffprobe, input, &context, done); });
    if (!info.ok()) {
        std::fprintf(stderr, "probe failed: %s\n", qPrintable(info.error()));
        return 1;
    }
    const auto duration = info.value().duration();
    std::printf("input: %s, %.1f s\n", qPrintable(input), duration.count() / 1e6);

    // Keyframe scan: the service (process, JSON decoding on a worker, the
    // list back on the event loop) against the bare command.
    QList<double> scan, bareScan;
    qsizetype keyframes = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const auto result = await<QList<std::chrono::microseconds>>(
            [&](Completion<QList<std::chrono::microseconds>> done) {
                service.probeKeyframes(ffprobe, input, &context, done);
            });
        scan.append(timer.nsecsElapsed() / 1e9);
        if (!result.ok()) {
            std::fprintf(stderr, "scan failed: %s\n", qPrintable(result.error()));
            return 1;
        }
        keyframes = result.value().size();
        bareScan.append(runBare(ffprobe, FfmpegService::keyframeScanArguments(input)));
    }
    std::printf("keyframe scan: %lld keyframes, service %.3f s, bare ffprobe %.3f s, ratio %.3f (target <= 1.2)\n",
                qlonglong(keyframes), median(scan), median(bareScan), median(scan) / median(bareScan));

    // Where the difference goes: the output read through a pipe, and the
    // decoding of that output alone.
    QList<double> piped, decoding;
    for (int i = 0; i < runs; ++i) {
        QProcess process;
        process.setStandardInputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        process.start(ffprobe, FfmpegService::keyframeScanArguments(input));
        process.waitForFinished(-1);
        const QByteArray output = process.readAllStandardOutput();
        piped.append(timer.nsecsElapsed() / 1e9);
        timer.restart();
        const auto times = FfmpegService::keyframeMilliseconds(output);
        decoding.append(timer.nsecsElapsed() / 1e9);
        if (i == 0) std::printf("  scan output %lld bytes\n", qlonglong(output.size()));
    }
    std::printf("  bare ffprobe read through a pipe %.3f s (ratio of the service to it %.3f), decoding %.3f s\n",
                median(piped), median(scan) / median(piped), median(decoding));

    if (parser.isSet("skip-thumbnails")) return 0;

    // Thumbnails: batched runs against one process per thumbnail, at the
    // same targets with the same filter.
    QList<double> batched, single;
    const QList<qint64> targets = FfmpegService::thumbnailTargets(duration, count);
    for (int i = 0; i < runs; ++i) {
        const QString folder = QDir(work).filePath(QStringLiteral("batched"));
        QElapsedTimer timer;
        timer.start();
        const auto result = await<QStringList>([&](Completion<QStringList> done) {
            service.generateThumbnails(folder, count, duration, ffmpeg, height, input, {}, &context, done);
        });
        batched.append(timer.nsecsElapsed() / 1e9);
        if (!result.ok() || result.value().size() != targets.size()) {
            std::fprintf(stderr, "thumbnails failed: %s\n", qPrintable(result.error()));
            return 1;
        }

        const QString singleFolder = QDir(work).filePath(QStringLiteral("single"));
        QDir(singleFolder).removeRecursively();
        QDir().mkpath(singleFolder);
        double total = 0;
        for (qsizetype t = 0; t < targets.size(); ++t) {
            total += runBare(ffmpeg, {"-v", "error", "-y", "-nostdin", "-ss",
                                      Timecode::format(std::chrono::milliseconds(targets[t])), "-i", input, "-vf",
                                      QStringLiteral("scale=-2:%1,format=yuvj420p,setsar=1").arg(height),
                                      "-frames:v", "1", "-q:v", "3",
                                      QDir(singleFolder).filePath(FfmpegService::thumbnailFileName(int(t)))});
        }
        single.append(total);
    }
    std::printf("thumbnails: %lld targets, batched %.3f s, one process each %.3f s, speed-up %.2f (target >= 3)\n",
                qlonglong(targets.size()), median(batched), median(single), median(single) / median(batched));
    return 0;
}
