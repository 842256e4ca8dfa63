// The waveform of one file, drawn as the application draws it, or by the
// single ffmpeg picture filter it used before, for comparison:
//   waveform_bench --input <file> --width <pixels> --side app|filter [--out <png>]
// Prints the wall time, the peak resident memory of the ffmpeg it ran and
// of this process. Run through bench/waveform.sh.

#include <cstdio>
#include <optional>

#include <sys/resource.h>

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "bench_support.h"
#include "services/ffmpeg_service.h"

namespace {

// The largest peak resident memory of the children waited for, in MB.
double childrenPeakMb()
{
    // Linux reports ru_maxrss in kB, so dividing by 1,024 gives MB. It is the largest single
    // waited-for child, not a sum.
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// This process's peak resident memory in MB.
double ownPeakMb()
{
    // VmHWM is this process's peak resident size in kB. A line such as "VmHWM:   204800 kB"
    // becomes 204800 and then 200.0 MB. Returns -1 when the file or the line is missing.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption inputOption("input", "The media file.", "file");
    // Without --width, the picture is 64,000 pixels wide.
    const QCommandLineOption widthOption("width", "The picture's width.", "pixels", "64000");
    const QCommandLineOption sideOption("side", "app or filter.", "side", "app");
    const QCommandLineOption outOption("out", "Where the picture goes (default a temporary folder).", "png");
    parser.addOptions({inputOption, widthOption, sideOption, outOption});
    parser.process(app);
    // Resolved to an absolute path, so a relative input still works when passed to ffmpeg.
    const QString input = QFileInfo(parser.value(inputOption)).absoluteFilePath();
    const int width = parser.value(widthOption).toInt();
    const QString side = parser.value(sideOption);
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (!QFileInfo(input).isFile() || width <= 0 || ffmpeg.isEmpty())
        bench::fail(QStringLiteral("usage: waveform_bench --input <file> --width <pixels> --side app|filter"));
    QTemporaryDir temp;
    const QString folder = parser.isSet(outOption) ? QFileInfo(parser.value(outOption)).absolutePath() : temp.path();
    const QString target = parser.isSet(outOption) ? QFileInfo(parser.value(outOption)).absoluteFilePath()
                                                   : temp.filePath(QStringLiteral("waveform.png"));

    QElapsedTimer clock;
    // The clock covers only the drawing, either the ffmpeg run or the whole service call, not
    // argument parsing.
    clock.start();
    if (side == QLatin1String("filter")) {
        QProcess process;
        // stdin is the null device so ffmpeg cannot wait on input; its errors go straight to this
        // process's stderr.
        process.setStandardInputFile(QProcess::nullDevice());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The audio is mixed to mono and drawn as a single width × 360 picture with square-root
        // scaling; -frames:v 1 with -update 1 writes exactly one image to target.
        process.start(ffmpeg, {"-hide_banner", "-v", "error", "-y", "-i", input, "-filter_complex",
                               QStringLiteral("aformat=channel_layouts=mono,showwavespic=s=%1x360:colors=0x8ea0a8:"
                                              "scale=sqrt:draw=full")
                                   .arg(width),
                               "-frames:v", "1", "-update", "1", target});
        // No timeout; a crash, a nonzero exit or a wait failure counts as failure.
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            bench::fail(QStringLiteral("the picture filter failed"));
    } else if (side == QLatin1String("app")) {
        // The callback fills result. context is the receiver object and stays alive until the wait
        // ends.
        std::optional<pellorin::Outcome<std::optional<QString>>> result;
        QObject context;
        pellorin::FfmpegService().generateWaveform(folder, ffmpeg, input, width, &context,
                                                   [&](const pellorin::Outcome<std::optional<QString>>& drawn) {
                                                       result = drawn;
                                                   });
        // Waits up to six hours (6 × 3600 × 1000 ms) for the callback.
        if (!bench::waitFor([&] { return result.has_value(); }, 6 * 3600 * 1000))
            bench::fail(QStringLiteral("the waveform did not end"));
        if (!result->ok()) bench::fail(QStringLiteral("the waveform failed: %1").arg(result->error()));
        // The service can succeed yet return no path, which also fails here.
        if (!result->value() || *result->value() != target) bench::fail(QStringLiteral("no waveform was drawn"));
    } else {
        bench::fail(QStringLiteral("--side is app or filter"));
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const QImage picture(target);
    // Both sides must leave a picture of exactly width × 360 at target before the times are
    // printed.
    if (picture.size() != QSize(width, 360)) bench::fail(QStringLiteral("the picture is not %1x360").arg(width));
    std::printf("side=%s wall_s=%.2f ffmpeg_peak_mb=%.1f own_peak_mb=%.1f\n", qPrintable(side), seconds,
                childrenPeakMb(), ownPeakMb());
    return 0;
}
