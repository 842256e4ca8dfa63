/*
 * Pure helpers for the preview, each returning a value from its arguments: frame and keyframe
 * timing on microsecond durations, volume and mute values, letterbox, zoom and pan arithmetic,
 * wheel handling, the choice of what the area shows, and the mapping of a burn-in subtitle choice
 * onto one of the player's tracks. Only previewWheelSteps carries anything between calls, and it
 * does so through the caller's remainder reference. previewSubtitleSelection relies on
 * internalPreviewSubtitleTrack, and both filter through subtitleTracks, so the key returned
 * records which match was found or why none was.
 */
#include "app/preview/preview_logic.h"

#include <algorithm>
#include <cmath>

#include <QString>

namespace pellorin::preview {

using namespace std::chrono_literals;

Micros frameSeekStep(std::optional<double> frameRate)
{
    // isfinite rejects NaN and infinity, so every unusable rate falls back to 33 ms.
    if (!frameRate || !std::isfinite(*frameRate) || *frameRate <= 0) return 33ms;
    // Example: 29.97 fps gives 1e6 / 29.97 ≈ 33366.7, rounded to 33367 µs.
    const double micros = std::round(1e6 / *frameRate);
    // Rates above 2,000,000 fps round to 0, which would give a step that never moves, so 1 µs is
    // the floor.
    if (micros < 1) return 1us;
    // A tiny positive rate gives a value too large for qint64, so the result is capped at 3.6e9
    // µs, which is one hour.
    return Micros(qint64(std::min(micros, 3.6e9)));
}

Micros frameStepNudge(Micros step)
{
    // Example: 60 fps has a step of 16667 µs, half of which is 8333 µs, so the nudge is capped at
    // 4000 µs. At 240 fps the step is 4167 µs and the nudge is 2083 µs.
    return std::min(step / 2, Micros(4ms));
}

Micros clampTimelinePosition(Micros position, Micros duration)
{
    if (position < 0us) return 0us;
    if (duration > 0us && position > duration) return duration;
    return position;
}

Micros effectiveDuration(std::optional<Micros> probed, Micros player)
{
    if (probed && *probed >= 1us) return *probed;
    return std::max(player, Micros(0));
}

std::optional<Micros> keyframeStepTarget(const QList<Micros>& keyframes, Micros position, bool forward)
{
    // duration_cast truncates toward zero, so positions are compared in whole milliseconds and
    // differences below a millisecond make no difference.
    const qint64 m = std::chrono::duration_cast<std::chrono::milliseconds>(position).count();
    auto millis = [](Micros value) { return std::chrono::duration_cast<std::chrono::milliseconds>(value).count(); };
    if (forward) {
        // Takes the first match in list order, which is the nearest one only if the list is
        // ascending. Example: at 10.0004 s, m is 10000, so a keyframe at 10001 ms is skipped and
        // one at 10002 ms is returned.
        for (const Micros keyframe : keyframes)
            if (millis(keyframe) > m + 1) return keyframe;
        return std::nullopt;
    }
    std::optional<Micros> previous;
    for (const Micros keyframe : keyframes) {
        // With keyframes at 4000 and 9999 ms and m = 10000, the keyframe at 9999 ms meets 9999 ≥
        // 9999 and stops the loop, so 4000 ms is returned.
        if (millis(keyframe) >= m - 1) break;
        previous = keyframe;
    }
    return previous;
}

int clipWalkIndex(int index, int count, bool forward)
{
    // With no clips the result is 0, which also avoids a modulo by zero.
    if (count <= 0) return 0;
    // Adding count before the modulo keeps the backward step non-negative. With 5 clips, index 0
    // goes back to 4 and index 4 goes forward to 0.
    return forward ? (index + 1) % count : (index - 1 + count) % count;
}

bool isAtTimelinePosition(Micros position, Micros target, Micros step)
{
    // The comparison below is inclusive, so a position exactly one step away still counts as being
    // there.
    const Micros distance = position > target ? position - target : target - position;
    return distance <= step;
}

Micros hrSeekDemuxerOffset(const QList<Micros>& keyframes, Micros duration)
{
    // previous starts at 0, so the gap from the start of the media to the first keyframe is
    // counted.
    Micros largest{0};
    Micros previous{0};
    for (const Micros keyframe : keyframes) {
        // previous keeps the furthest keyframe seen, so an out-of-order keyframe gives a negative
        // gap that max ignores. Example: keyframes at 2 s and 7 s with a 10 s duration give gaps
        // of 2 s, 5 s and a tail of 3 s, so the result is 5.5 s.
        largest = std::max(largest, keyframe - previous);
        previous = std::max(previous, keyframe);
    }
    // The tail gap counts only when the duration lies past the last keyframe. A zero duration
    // skips it.
    if (duration > previous) largest = std::max(largest, duration - previous);
    return largest + 500ms;
}

bool needsHrSeekDemuxerOffset(const QString& formatName)
{
    // The name is split on commas and "mpegts" must equal a whole entry, so a name such as
    // "mpegtsraw" does not match.
    return formatName.split(QLatin1Char(',')).contains(QStringLiteral("mpegts"));
}

bool clipPreviewEndReached(Micros position, Micros clipEnd, bool eofReached)
{
    return eofReached || position >= clipEnd;
}

double toggledMuteVolume(double volume, double lastAudibleVolume)
{
    // Any positive volume mutes. At 0 the clamp restores at least 1, so a stored 0 still gives an
    // audible unmute.
    if (volume > 0) return 0.0;
    return std::clamp(lastAudibleVolume, 1.0, 100.0);
}

VolumeLevel volumeLevel(double volume)
{
    if (volume >= 50) return VolumeLevel::loud;
    if (volume > 0) return VolumeLevel::low;
    return VolumeLevel::off;
}

QRectF letterboxRect(QSizeF picture, QSizeF area)
{
    if (picture.isEmpty() || area.isEmpty()) return {};
    // The picture is scaled by the tighter axis. Example: a 1920×1080 picture in an 800×800 area
    // gives fit = min(0.4167, 0.7407), so the rectangle is 800×450 at (0, 175).
    const double fit = std::min(area.width() / picture.width(), area.height() / picture.height());
    const QSizeF size(picture.width() * fit, picture.height() * fit);
    return QRectF(QPointF((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size);
}

QPointF clampPreviewPan(QSizeF area, QPointF pan, double zoom, QSizeF picture)
{
    // The checks are written as !(x > 0) so that NaN sizes also give a zero pan.
    if (!(picture.width() > 0) || !(picture.height() > 0)) return {};
    if (!(area.width() > 0) || !(area.height() > 0) || !(zoom > 1.0)) return {};
    const double fit = std::min(area.width() / picture.width(), area.height() / picture.height());
    // The limit is half of the zoomed picture's overflow. Example: 1920×1080 in 800×450 at zoom 2
    // gives fit 0.4167 and a zoomed size of 1600×900, so maxX is 400 and maxY is 225.
    const double maxX = std::max(0.0, (picture.width() * fit * zoom - area.width()) / 2);
    const double maxY = std::max(0.0, (picture.height() * fit * zoom - area.height()) / 2);
    // A non-finite pan is treated as centred before clamping.
    const double x = std::isfinite(pan.x()) ? pan.x() : 0.0;
    const double y = std::isfinite(pan.y()) ? pan.y() : 0.0;
    return {std::clamp(x, -maxX, maxX), std::clamp(y, -maxY, maxY)};
}

double steppedPreviewZoom(double zoom, double step)
{
    // At either bound the bound itself is returned, so a caller can compare the result with the
    // old zoom to see whether anything changed.
    return std::clamp(zoom + step, 1.0, 8.0);
}

int previewWheelSteps(int deltaY, int& remainder)
{
    if (deltaY == 0) return 0;
    // Example: deltas of 60 and then 90 give 0 steps and then 1 step (150 / 120), leaving 30.
    // Division truncates toward zero, so a sum of -150 gives -1 step and a remainder of -30.
    remainder += deltaY;
    const int steps = remainder / 120;
    remainder -= steps * 120;
    return steps;
}

int previewWheelDelta(int deltaX, int deltaY, bool altHeld)
{
    if (deltaY != 0) return deltaY;
    if (altHeld) return deltaX;
    // Without Alt the value is negated, so a sideways scroll zooms out in either direction.
    return -std::abs(deltaX);
}

PreviewContent previewContent(bool hasMedia, bool hasPlayer, bool videoShown, bool loading)
{
    // The checks run in order: having no media outranks having no player, which outranks shown
    // video. While a load runs without video yet, nothing is drawn instead of the unavailable
    // text.
    if (!hasMedia) return PreviewContent::prompt;
    if (!hasPlayer) return PreviewContent::previewDisabled;
    if (videoShown) return PreviewContent::video;
    return loading ? PreviewContent::nothing : PreviewContent::previewUnavailable;
}

}  // namespace pellorin::preview

#include <QDir>
#include <QFileInfo>

namespace pellorin::preview {

namespace {

QList<PlayerTrack> subtitleTracks(const QList<PlayerTrack>& tracks)
{
    QList<PlayerTrack> subs;
    for (const PlayerTrack& track : tracks)
        if (track.type == QLatin1String("sub")) subs.append(track);
    return subs;
}

}  // namespace

std::optional<PlayerTrack> internalPreviewSubtitleTrack(std::optional<int> streamIndex,
                                                        const QList<MediaStreamInfo>& subtitleStreams,
                                                        const QList<PlayerTrack>& tracks)
{
    if (!streamIndex) return std::nullopt;
    const int s = *streamIndex;
    // A file added as a track is never one of the media's own streams.
    QList<PlayerTrack> own;
    for (const PlayerTrack& track : subtitleTracks(tracks))
        if (!track.external) own.append(track);
    // The first pass matches on the demuxer's own stream numbering.
    for (const PlayerTrack& track : std::as_const(own))
        if (track.ffIndex == s) return track;

    // k is the stream's place among the probed subtitle streams, and -1 when the index is not
    // among them.
    qsizetype k = -1;
    for (qsizetype i = 0; i < subtitleStreams.size(); ++i) {
        if (subtitleStreams[i].index() == s) {
            k = i;
            break;
        }
    }
    // The positional match assumes the player lists its own subtitle tracks in the same order as
    // the probe.
    if (k >= 0 && k < own.size()) return own[k];
    if (k >= 0) {
        const MediaStreamInfo& stream = subtitleStreams[k];
        const QString language = stream.language().value_or(QString());
        const QString title = stream.title().value_or(QString());
        const QString& codec = stream.codecName();
        for (const PlayerTrack& track : std::as_const(own)) {
            // Fields that are empty on the stream never match, so a stream without a language does
            // not select a track that also lacks one.
            if ((!language.isEmpty() && track.language == language) || (!title.isEmpty() && track.title == title) ||
                (!codec.isEmpty() && track.codec == codec))
                return track;
        }
    }
    // This is the last resort. Example: stream index 2 tries track id 2 and then id 3.
    for (const qint64 id : {qint64(s), qint64(s) + 1}) {
        for (const PlayerTrack& track : std::as_const(own))
            if (track.id == id) return track;
    }
    return std::nullopt;
}

PreviewSubtitleSelection previewSubtitleSelection(ProcessingMode mode, const SubtitleSource& source,
                                                  const QString& subtitlePathText,
                                                  const QList<MediaStreamInfo>& subtitleStreams,
                                                  const QList<PlayerTrack>& tracks)
{
    using Kind = PreviewSubtitleSelection::Kind;
    if (mode != ProcessingMode::burnSubtitles)
        return {.kind = Kind::off, .key = QStringLiteral("preview-subtitles-off")};
    if (source.type() == SubtitleSourceType::external) {
        // The path is trimmed so that surrounding spaces neither make a missing file nor change
        // the key.
        const QString typed = subtitlePathText.trimmed();
        const QFileInfo file(typed);
        if (!typed.isEmpty() && file.isFile()) {
            // The path is cleaned and made absolute, so the same file typed two ways gives one
            // key.
            const QString path = QDir::cleanPath(file.absoluteFilePath());
            return {.kind = Kind::external,
                    .path = path,
                    .title = file.fileName(),
                    .key = QStringLiteral("external-subtitle:") + path};
        }
        // The typed text stays in the key, so editing the path gives a new key even while
        // subtitles stay off.
        return {.kind = Kind::off, .key = QStringLiteral("external-subtitle-missing:") + typed};
    }
    // The text is empty when the source has no stream index.
    const QString stream = source.streamIndex() ? QString::number(*source.streamIndex()) : QString();
    if (const std::optional<PlayerTrack> track =
            internalPreviewSubtitleTrack(source.streamIndex(), subtitleStreams, tracks)) {
        return {.kind = Kind::track,
                .trackId = track->id,
                .key = QStringLiteral("internal-subtitle:%1:%2").arg(stream).arg(track->id)};
    }
    // The count of subtitle tracks is part of the key, so the key changes when the player's
    // subtitle list grows.
    return {.kind = Kind::off,
            .key = QStringLiteral("internal-subtitle-missing:%1:%2").arg(stream).arg(subtitleTracks(tracks).size())};
}

}  // namespace pellorin::preview
