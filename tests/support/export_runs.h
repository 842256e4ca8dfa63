#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "services/export_runner.h"

// Helpers for tests that run exports: media made at test time, clips, and a
// record of everything an export reports.
namespace fixtures {

// 4 s of 320x180 video at 25 fps with 44.1 kHz AAC audio.
QString avMedia();
// 20 s of the same video, no audio: for runs still going when a test acts.
QString longMedia();
// 6 s of video with the cues of tests/data/subtitles/cues.srt as stream 1.
QString subtitledMedia();
// 4 s of Theora and Vorbis in Ogg whose audio timestamps jump back 1.2 s at
// 1.5 s, as in damaged or badly joined Ogg files: FFmpeg then moves every
// later timestamp of the file on, and a clip from 1 s gets short video.
QString backwardAudioOgg();
// What a probe of those files gives the command builder.
pellorin::ExportSource sourceOf320x180();

pellorin::ClipItem clip(const QString& id, qint64 startMs, qint64 endMs, const QString& name = {});
// The clip played at `fps` instead of the source's rate.
pellorin::ClipItem retimed(const pellorin::ClipItem& clip, double fps);
// Default settings with the quickest x264 preset and normal priority.
pellorin::ExportSettings quickSettings(const pellorin::ExportSettings::Patch& patch = {});

// Everything one export reports.
struct ExportRecording {
    QList<pellorin::ClipProgress> events;
    QStringList log;
    std::optional<pellorin::Outcome<pellorin::ExportEnd>> end;

    QList<pellorin::ClipProgress> of(const QString& id) const;
    // The clip ids of the events with this status, in event order.
    QStringList ids(pellorin::ClipStatus status) const;
    bool logHas(const QString& text) const;

    // Arguments whose callbacks fill this record.
    pellorin::ExportArguments arguments(const QList<pellorin::ClipItem>& clips, const QString& inputPath,
                                        const QString& outputFolder, const pellorin::ExportSettings& settings);
    pellorin::Completion<pellorin::ExportEnd> completion();
    // Runs the event loop until the export ended; false on time-out.
    bool waitForEnd(int timeoutMs = 120000) const;
};

// Pids of this process's child processes named ffmpeg that still run.
QList<qint64> ffmpegChildren();
// The nice value of every thread of a process.
QList<int> threadNiceValues(qint64 pid);
// A path is gone from /proc: the process has ended and been reaped.
bool processGone(qint64 pid);

}  // namespace fixtures
