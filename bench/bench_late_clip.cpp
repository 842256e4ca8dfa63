// Times the export of a 5 s clip with motion interpolation (epzs search,
// 25 to 50 fps, x264 veryfast) at 0 s and at
// 50 s of a 60 s 640x360 file, for an input that is seeked before it is
// opened (MP4) and one cut by a trim in the filter chain (MPEG-TS). The
// clip late in the file must take at most 1.5 times the clip at its start.

#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "models/export_settings.h"
#include "services/ffmpeg_command_builder.h"

using namespace pellorin;
using std::chrono::milliseconds;

namespace {

// Looks ffmpeg up on PATH on every call; when it is not found the program is empty, the process
// cannot start, and timedRun reports -1.
QString ffmpeg()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

// Seconds the run took, or a negative number when ffmpeg failed.
double timedRun(const QStringList& arguments)
{
    // Standard input comes from the null device, so ffmpeg cannot wait on the terminal. Standard
    // output is discarded, while standard error stays with the process so a failed run can print
    // it.
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    // The timer starts before start(), so the figure includes launching the process, not only the
    // encode.
    timer.start();
    process.start(ffmpeg(), arguments);
    // waitForFinished(-1) waits with no timeout, so a slow export is timed to its end; a process
    // that cannot start or finish counts as a failure.
    if (!process.waitForStarted() || !process.waitForFinished(-1)) return -1;
    // The elapsed milliseconds become seconds, for example 12345 ms as 12.345 s.
    const double seconds = double(timer.elapsed()) / 1000.0;
    // A crash or a nonzero exit prints what ffmpeg wrote to standard error and fails the run, even
    // though it finished.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s\n", process.readAllStandardError().constData());
        return -1;
    }
    return seconds;
}

// Reuses a file already at folder/name, so the media folder keeps the sources between runs.
// Otherwise it appends the output path after the given arguments, the order ffmpeg expects. It
// returns an empty string when generation fails, which main checks.
QString makeSource(const QString& folder, const QString& name, const QStringList& arguments)
{
    const QString path = folder + QLatin1Char('/') + name;
    if (QFileInfo::exists(path)) return path;
    QStringList full{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
    full << arguments << path;
    std::printf("making %s\n", qPrintable(path));
    return timedRun(full) >= 0 ? path : QString();
}

// A clip 5000 ms long from startMs, with its id and name taken from the start. For 50000 this
// gives "bench50000" and "at 50 s".
ClipItem interpolatedClip(qint64 startMs)
{
    return ClipItem({.id = QStringLiteral("bench%1").arg(startMs),
                     .start = milliseconds(startMs),
                     .end = milliseconds(startMs + 5000),
                     .name = QStringLiteral("at %1 s").arg(startMs / 1000),
                     .transform = ClipTransformSettings::defaults().copyWith(
                         {.frameRateMode = ClipFrameRateMode::motionInterpolation,
                          .customFrameRate = 50,
                          .motionEstimationAlgorithm = ClipMotionEstimationAlgorithm::epzs})});
}

}  // namespace

int main(int argc, char** argv)
{
    // Unbuffered standard output makes "making ..." and each result appear at once, before the
    // next long ffmpeg run.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("media"), QStringLiteral("Folder for the generated media."),
                      QStringLiteral("folder"), QDir::tempPath() + QStringLiteral("/pellorin-bench")});
    parser.addOption({QStringLiteral("reference"),
                      QStringLiteral("Also time the late clip cut after the input (every earlier frame filtered).")});
    parser.process(app);

    const QString folder = parser.value(QStringLiteral("media"));
    QDir().mkpath(folder);
    // At 25 fps, -g 50 puts a keyframe every 2 s, so 50 s falls on one. -shortest ends the file
    // with the shorter of the two 60 s streams.
    const QString mp4 = makeSource(folder, QStringLiteral("late_clip_source.mp4"),
                                   {"-f", "lavfi", "-i", "testsrc2=s=640x360:r=25:d=60", "-f", "lavfi", "-i",
                                    "sine=f=440:r=48000:d=60", "-c:v", "libx264", "-preset", "veryfast", "-g", "50",
                                    "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
    // Copies the MP4's streams without re-encoding, so both sources hold the same frames and only
    // the container differs.
    const QString ts = makeSource(folder, QStringLiteral("late_clip_source.ts"), {"-i", mp4, "-c", "copy"});
    // Exit 2 marks a failed setup or ffmpeg run; exit 1 is kept for a ratio over the target.
    if (mp4.isEmpty() || ts.isEmpty()) return 2;

    const FfmpegCommandBuilder builder;
    const ExportSettings settings = ExportSettings::defaults().copyWith({.encoderPreset = QStringLiteral("veryfast")});
    bool withinTarget = true;
    for (const QString& source : {mp4, ts}) {
        const QString kind = QFileInfo(source).suffix();
        FfmpegCommandBuilder::BuildOptions options;
        // These values describe what the generated sources hold; formatName is the only field that
        // differs between the two containers.
        options.source = {.frameRate = 25,
                          .width = 640,
                          .height = 360,
                          .audioSampleRate = 48000,
                          .formatName = kind == QLatin1String("ts") ? QStringLiteral("mpegts")
                                                                    : QStringLiteral("mov,mp4,m4a,3gp,3g2,mj2")};
        double seconds[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            // i 0 takes the clip at 0 ms; i 1 takes the clip at 50000 ms, which ends at 55 s,
            // inside the 60 s source.
            const ClipItem clip = interpolatedClip(i == 0 ? 0 : 50000);
            // Each container and position writes its own file, for example out_ts_1.mp4 for the
            // late MPEG-TS clip.
            options.outputPathOverride = folder + QStringLiteral("/out_%1_%2.mp4").arg(kind).arg(i);
            seconds[i] = timedRun(builder.build(clip, source, folder, settings, options).arguments());
            if (seconds[i] < 0) return 2;
        }
        // For example 9.0 s over 7.5 s is 1.20 and passes; 12.0 s over 7.5 s is 1.60 and fails.
        const double ratio = seconds[1] / seconds[0];
        std::printf("%-4s clip at 0 s: %6.2f s   clip at 50 s: %6.2f s   ratio %.2f\n", qPrintable(kind), seconds[0],
                    seconds[1], ratio);
        // The result carries over both containers, so one container over the target fails the
        // bench.
        withinTarget = withinTarget && ratio <= 1.5;
    }

    // The arguments are written out here rather than built. The figure is only printed and does
    // not affect withinTarget or the exit code.
    if (parser.isSet(QStringLiteral("reference"))) {
        // The clip at 50 s cut after the input: every earlier frame is
        // decoded and interpolated before the cut drops it.
        const QStringList reference{"-v",
                                    "error",
                                    "-y",
                                    "-i",
                                    mp4,
                                    "-ss",
                                    "00:00:50.000",
                                    "-t",
                                    "00:00:05.000",
                                    "-map",
                                    "0:v:0",
                                    "-map",
                                    "0:a?",
                                    "-sn",
                                    "-map_chapters",
                                    "-1",
                                    "-vf",
                                    "minterpolate=fps=50:mi_mode=mci:mc_mode=aobmc:me_mode=bidir:me=epzs",
                                    "-c:v",
                                    "libx264",
                                    "-crf",
                                    "23",
                                    "-preset",
                                    "veryfast",
                                    "-pix_fmt",
                                    "yuv420p",
                                    "-r",
                                    "50",
                                    "-c:a",
                                    "copy",
                                    "-shortest",
                                    "-movflags",
                                    "+faststart",
                                    folder + QStringLiteral("/out_reference.mp4")};
        const double seconds = timedRun(reference);
        // A failed reference run also exits with 2.
        if (seconds < 0) return 2;
        std::printf("mp4  clip at 50 s cut after the input: %6.2f s\n", seconds);
    }
    std::printf(withinTarget ? "within the 1.5x target\n" : "OVER the 1.5x target\n");
    // Exit 0 within the target, 1 over it.
    return withinTarget ? 0 : 1;
}
