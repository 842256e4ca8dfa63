#pragma once

#include <chrono>
#include <optional>

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QRectF>

namespace pellorin::preview {

using Micros = std::chrono::microseconds;

// One frame at the probed average frame rate, to the nearest microsecond;
// 33 ms when the rate is unknown or not positive (audio files).
Micros frameSeekStep(std::optional<double> frameRate);

// What a frame step adds to the frame's own time when it is sent to the
// player: half a frame, at most 4 ms. Without it libmpv lands one frame
// early at high frame rates.
Micros frameStepNudge(Micros step);

// `position` limited to zero and, when it is positive, to `duration`.
Micros clampTimelinePosition(Micros position, Micros duration);

// The media's duration: the probed one when it is at least 1 µs, else the
// player's (zero when neither is known).
Micros effectiveDuration(std::optional<Micros> probed, Micros player);

// The keyframe a keyframe step goes to from `position`, with a margin of
// 1 ms so that a keyframe the playhead stands on is not found again.
// Forward: the first whose whole milliseconds exceed m + 1. Back: the last,
// in list order, before the first whose whole milliseconds are at least
// m - 1. None when there is no such keyframe.
std::optional<Micros> keyframeStepTarget(const QList<Micros>& keyframes, Micros position, bool forward);

// The clip a boundary jump selects when the playhead already stands on the
// selected clip's boundary: the previous clip in timeline order (Home) or
// the next (End), wrapping around. `index` is the clip's position among
// `count` clips.
int clipWalkIndex(int index, int count, bool forward);

// True when `position` is within one frame step of `target`.
bool isAtTimelinePosition(Micros position, Micros target, Micros step);

// How far before an exact seek's target libmpv starts demuxing: the
// largest gap between keyframes (the start and the end count as bounds)
// plus 0.5 s.
Micros hrSeekDemuxerOffset(const QList<Micros>& keyframes, Micros duration);

// True for containers on which exact seeks need the demuxer offset.
bool needsHrSeekDemuxerOffset(const QString& formatName);

// Whether a running clip preview has reached its end: the position is at
// or past the end, or the player reached the end of the media (its last
// position can stay short of the duration).
bool clipPreviewEndReached(Micros position, Micros clipEnd, bool eofReached);

// The volume that the mute button sets: 0 when sounding, else the last
// audible volume limited to 1..100.
double toggledMuteVolume(double volume, double lastAudibleVolume);

enum class VolumeLevel { off, low, loud };
// Loud at 50 and above, low above 0, off at 0.
VolumeLevel volumeLevel(double volume);

// The rectangle that a picture of `picture` size takes, fitted inside
// `area` without cropping and centred. Empty when either size is empty.
QRectF letterboxRect(QSizeF picture, QSizeF area);

// The pan of a zoomed preview limited so that the picture's edge can meet
// the area's edge and no further, along each axis on which the zoomed
// picture overflows the area. `picture` is the displayed picture size. Zero
// when the picture or the area is empty or the zoom is not above 1.
QPointF clampPreviewPan(QSizeF area, QPointF pan, double zoom, QSizeF picture);

// The preview zoom after a signed step, within 1..8.
double steppedPreviewZoom(double zoom, double step);

// Wheel steps from a vertical delta summed with what is left of earlier
// ones: one step per 120 units, positive zooms in. Returns the steps and
// leaves the rest in `remainder`.
int previewWheelSteps(int deltaY, int& remainder);

// The signed amount of a wheel event for previewWheelSteps: the vertical
// one; without it, a sideways scroll zooms out, except with Alt held (X11
// turns Alt + wheel into a sideways scroll), where it counts as vertical.
int previewWheelDelta(int deltaX, int deltaY, bool altHeld);

// What the preview area shows under its layers, by the state.
enum class PreviewContent { prompt, previewDisabled, previewUnavailable, video, nothing };
PreviewContent previewContent(bool hasMedia, bool hasPlayer, bool videoShown, bool loading);

}  // namespace pellorin::preview

#include <QString>

#include "models/clip_project.h"
#include "models/export_options.h"
#include "models/media_info.h"
#include "playback/preview_player.h"

namespace pellorin::preview {

// The preview's subtitle choice: switch subtitles off, add an external
// file, or select one of the player's tracks. Equal keys mean the same
// choice.
struct PreviewSubtitleSelection {
    enum class Kind { off, external, track };
    Kind kind = Kind::off;
    QString path;     // external: the file's absolute path
    QString title;    // external: the file's name
    int trackId = 0;  // track: the player's id
    QString key;
};

// The player's subtitle track for the probed stream `streamIndex`, among
// the player's own (not added) subtitle tracks: the one the demuxer numbers
// the same (its "ff-index"); else, with k the stream's place among the
// probed `subtitleStreams`, the k-th track; when the player lists fewer, the
// first whose language, title or codec equals the stream's (each only when
// the stream has one); else the first whose id is the index, then the index
// plus one. None without an index or a match.
std::optional<PlayerTrack> internalPreviewSubtitleTrack(std::optional<int> streamIndex,
                                                        const QList<MediaStreamInfo>& subtitleStreams,
                                                        const QList<PlayerTrack>& tracks);

// What the preview shows for this burn-in choice: nothing outside the
// subtitle mode, else the external file (when it exists) or the chosen
// internal stream's track.
PreviewSubtitleSelection previewSubtitleSelection(ProcessingMode mode, const SubtitleSource& source,
                                                  const QString& subtitlePathText,
                                                  const QList<MediaStreamInfo>& subtitleStreams,
                                                  const QList<PlayerTrack>& tracks);

}  // namespace pellorin::preview
