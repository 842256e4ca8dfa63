/*
 * Helpers for tests that run exports. Media files are generated with ffmpeg through media(), and
 * clips and quick settings are built from patches. An ExportRecording's callbacks collect progress
 * events, log lines and the final outcome, and /proc readers find ffmpeg child processes and the
 * nice values of their threads. A test builds arguments from a recording and starts an export with
 * them and with completion(). It then calls waitForEnd before reading events or the log. The
 * recording must outlive the export, because its callbacks capture this.
 */
#include "export_runs.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

#include "media_fixtures.h"

namespace fixtures {

using namespace pellorin;

QString avMedia()
{
    // Both inputs last 4 s; -shortest ends the output with whichever encoded stream is shorter.
    return media(QStringLiteral("runner_av.mp4"),
                 {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=4", "-f", "lavfi", "-i",
                  "sine=frequency=440:duration=4:sample_rate=44100", "-c:v", "libx264", "-preset", "ultrafast", "-g",
                  "25", "-c:a", "aac", "-shortest"});
}

QString backwardAudioOgg()
{
    // The asetpts expression subtracts 1.2 s from every audio timestamp from 1.5 s on, so the
    // audio timestamps step backward at that point.
    return media(QStringLiteral("backward_audio.ogg"),
                 {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=4", "-f", "lavfi", "-i",
                  "sine=duration=4:sample_rate=44100,asetpts='if(gte(T,1.5),PTS-1.2/TB,PTS)'", "-c:v", "libtheora",
                  "-q:v", "5", "-c:a", "libvorbis"});
}

QString longMedia()
{
    // A keyframe every 50 frames, which is every 2 s at 25 fps.
    return media(QStringLiteral("runner_long.mp4"), {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=20",
                                                     "-c:v", "libx264", "-preset", "ultrafast", "-g", "50"});
}

QString subtitledMedia()
{
    // Both inputs are mapped whole, so the subtitle file follows the video as stream 1, encoded as
    // SRT.
    return media(QStringLiteral("runner_subtitled.mkv"),
                 {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=6", "-i", dataPath("subtitles/cues.srt"),
                  "-map", "0", "-map", "1", "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-c:s", "srt"});
}

ExportSource sourceOf320x180()
{
    // The format name is the demuxer list FFmpeg reports for MP4-family files.
    return {.frameRate = 25.0,
            .width = 320,
            .height = 180,
            .audioSampleRate = 44100,
            .formatName = QStringLiteral("mov,mp4,m4a,3gp,3g2,mj2")};
}

ClipItem clip(const QString& id, qint64 startMs, qint64 endMs, const QString& name)
{
    // An empty name falls back to the id.
    return ClipItem({.id = id,
                     .start = std::chrono::milliseconds(startMs),
                     .end = std::chrono::milliseconds(endMs),
                     .name = name.isEmpty() ? id : name});
}

ClipItem retimed(const ClipItem& clip, double fps)
{
    // Only the transform changes, to custom frame-rate mode at fps; its other fields stay as in
    // the clip.
    return clip.copyWith(
        {.transform = clip.transform().copyWith({.frameRateMode = ClipFrameRateMode::custom, .customFrameRate = fps})});
}

ExportSettings quickSettings(const ExportSettings::Patch& patch)
{
    ExportSettings::Patch p = patch;
    // Fields the patch sets are kept; only an unset preset or priority gets a default.
    if (!p.encoderPreset) p.encoderPreset = QStringLiteral("ultrafast");
    // Below normal would leave ffmpeg waiting behind a busy machine.
    if (!p.encodingPriority) p.encodingPriority = EncodingPriority::normal;
    return ExportSettings().copyWith(p);
}

QList<ClipProgress> ExportRecording::of(const QString& id) const
{
    QList<ClipProgress> out;
    for (const auto& e : events) {
        // Keeps the event order, so a clip's status changes read as they happened.
        if (e.id() == id) out.append(e);
    }
    return out;
}

QStringList ExportRecording::ids(ClipStatus status) const
{
    QStringList out;
    for (const auto& e : events) {
        if (e.status() == status) out.append(e.id());
    }
    return out;
}

bool ExportRecording::logHas(const QString& text) const
{
    // A substring of any one line counts, not only a whole line.
    return std::any_of(log.begin(), log.end(), [&](const QString& line) { return line.contains(text); });
}

ExportArguments ExportRecording::arguments(const QList<ClipItem>& clips, const QString& inputPath,
                                           const QString& outputFolder, const ExportSettings& settings)
{
    ExportArguments args;
    args.clips = clips;
    // currentClips returns the list copied at this call, not any later change to the caller's
    // list.
    args.currentClips = [clips] { return clips; };
    args.ffmpegPath = ffmpeg();
    args.ffprobePath = ffprobe();
    args.inputPath = inputPath;
    // Both callbacks append to this recording, so it must stay alive until the export has ended.
    args.onLog = [this](const QString& line) { log.append(line); };
    args.onProgress = [this](const ClipProgress& event) { events.append(event); };
    args.outputFolder = outputFolder;
    args.settings = settings;
    args.source = sourceOf320x180();
    return args;
}

Completion<ExportEnd> ExportRecording::completion()
{
    // Only stores the outcome; waitForEnd polls for it.
    return [this](const Outcome<ExportEnd>& outcome) { end = outcome; };
}

bool ExportRecording::waitForEnd(int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (!end && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // True whenever the outcome has arrived, even if the deadline expired at the same time.
    return end.has_value();
}

QList<qint64> ffmpegChildren()
{
    QList<qint64> pids;
    // The own pid as text, to compare with the parent field of each stat line.
    const QByteArray self = QByteArray::number(qint64(::getpid()));
    // Only numeric entries are processes; the others fail the number parse and are skipped.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // The name lies between the first '(' and the last ')', so a name that itself holds
        // parentheses or spaces does not shift the later fields.
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        const QByteArray name = line.mid(open + 1, close - open - 1);
        // After ") " come the state and then the parent pid, so field 0 is the state and field 1
        // the parent.
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');  // state, parent, ...
        // A zombie (state Z) has exited but is not yet reaped, so it is not counted as running.
        if (name == "ffmpeg" && rest.value(1) == self && rest.value(0) != "Z") pids.append(pid);
    }
    return pids;
}

QList<int> threadNiceValues(qint64 pid)
{
    QList<int> values;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    // Each thread of the process is a directory under task, named by its thread id.
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // Fields after the name in parentheses; nice is the 19th field.
        values.append(line.mid(line.lastIndexOf(')') + 2).split(' ').value(16).toInt());
    }
    return values;
}

bool processGone(qint64 pid)
{
    return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

}  // namespace fixtures
