/*
 * Pure, stateless geometry and arithmetic for the timeline view: it lays out band heights, maps
 * whole-millisecond times to content x and back, picks keyframe marker positions, hit-tests clips,
 * sizes hover bubbles, turns pointer movement into clip edits, and computes auto-scroll speed and
 * zoom anchors. Every time is truncated to whole milliseconds by wholeMilliseconds before xForTime
 * maps it, so painting, hit tests and drags agree on the same x. A drag runs as hitTest choosing
 * the mode, dragMarkerPosition giving the moving edge's x, edgeDrag splitting the pointer delta
 * into applied and overflow parts, then resizeClip or moveClip producing the clip and a
 * remainderMs the caller passes back into the next step.
 */
#include "app/timeline/timeline_logic.h"

#include <algorithm>
#include <cmath>

#include "models/time_arithmetic.h"
#include "models/timecode.h"

namespace pellorin::timeline {

using std::chrono::microseconds;
using std::chrono::milliseconds;

qint64 wholeMilliseconds(microseconds duration)
{
    // Integer division truncates toward zero: 1999 µs gives 1 ms and −1500 µs gives −1 ms.
    return duration.count() / 1000;
}

namespace {

bool usable(qint64 durationMs, double contentWidth)
{
    return durationMs > 0 && contentWidth > 0;
}

qint64 clampMs(qint64 t, qint64 low, qint64 high)
{
    // std::clamp needs low ≤ high, so a high below low collapses the range onto low: clampMs(50,
    // 100, 20) returns 100.
    return std::clamp(t, low, std::max(low, high));
}

// Rounds half away from zero and saturates.
qint64 roundMs(double value)
{
    // NaN and infinities map to 0 instead of reaching llround.
    if (!std::isfinite(value)) return 0;
    // 9e18 lies just under the qint64 maximum, so the rounded value always fits.
    constexpr double limit = 9.0e18;
    return static_cast<qint64>(std::llround(std::clamp(value, -limit, limit)));
}

}  // namespace

// ---------------------------------------------------------------- Bands

Bands bands(const BandInputs& in)
{
    const double s = in.scale;
    Bands b;
    // 104 pixels times the preview scale times the UI scale: preview 1.0 at scale 1.5 gives 156.
    b.thumbnail = in.thumbnailPreviewEnabled ? 104.0 * in.thumbnailPreviewScale * s : 0.0;
    // The gap exists only between a visible thumbnail band and the action bar below it.
    b.gap = b.thumbnail > 0 && in.mediaLoaded ? 8.0 * s : 0.0;
    b.actionBar = in.mediaLoaded ? 38.0 * s : 0.0;
    b.reframeStrip = in.reframeStripShown ? 28.0 * s : 0.0;
    // The spacer shrinks from 10 to 2.5 when the reframe strip takes the space instead.
    b.spacer = (in.reframeStripShown ? 2.5 : 10.0) * s;
    b.clipTrack = 70.2 * s;
    return b;
}

double sliderTrackHorizontalInset(double thumbRadius, double overlayRadius, double availableWidth)
{
    // Equal to the larger radius; the upper bound keeps the inset at most half the width, and a
    // negative width yields 0.
    const double half = std::max(2 * thumbRadius, 2 * overlayRadius) / 2;
    return std::clamp(half, 0.0, std::max(0.0, availableWidth / 2));
}

// ---------------------------------------------------------------- Time and x

double xForTime(qint64 timeMs, qint64 durationMs, double contentWidth)
{
    if (!usable(durationMs, contentWidth)) return 0;
    // Time 2500 of 10000 ms over 800 pixels gives 200; times outside the media land on its ends.
    return double(std::clamp<qint64>(timeMs, 0, durationMs)) / double(durationMs) * contentWidth;
}

qint64 timeForX(double x, qint64 durationMs, double contentWidth)
{
    if (!usable(durationMs, contentWidth)) return 0;
    // The inverse of xForTime: x 201 on 800 pixels of 10000 ms is 2512.5 ms, rounded to 2513; the
    // outer clamp keeps rounding inside 0..duration.
    return clampMs(roundMs(std::clamp(x, 0.0, contentWidth) / contentWidth * double(durationMs)), 0, durationMs);
}

double playheadViewportX(qint64 positionMs, qint64 durationMs, double contentWidth, double scrollOffset,
                         double viewportWidth)
{
    if (durationMs <= 0) return 0;
    // A playhead scrolled out of view sticks to the nearer viewport edge.
    return std::clamp(xForTime(positionMs, durationMs, contentWidth) - scrollOffset, 0.0, std::max(0.0, viewportWidth));
}

double maxScrollOffset(double contentWidth, double viewportWidth)
{
    // Unzoomed, the content is no wider than the viewport, so the maximum is 0.
    return std::max(0.0, contentWidth - viewportWidth);
}

// ---------------------------------------------------------------- Keyframe markers

QList<double> keyframePixelsForPaint(const QList<microseconds>& keyframes, qint64 durationMs, double contentWidth,
                                     bool zoomed)
{
    QList<double> xs;
    if (durationMs < 1 || contentWidth <= 0) return xs;
    const auto x = [&](qsizetype i) { return xForTime(wholeMilliseconds(keyframes[i]), durationMs, contentWidth); };
    const qsizetype count = keyframes.size();
    if (zoomed) {
        double previousColumn = -1;
        bool first = true;
        for (qsizetype i = 0; i < count; ++i) {
            const double kx = x(i);
            const double column = std::floor(kx);
            // Only the column of the previously kept marker is compared, so duplicates are dropped
            // only when adjacent in list order.
            if (!first && column == previousColumn) continue;
            first = false;
            previousColumn = column;
            xs.append(kx);
        }
        return xs;
    }
    if (count > kUnzoomedKeyframeMarkers) {
        qsizetype previous = -1;
        for (int i = 0; i < kUnzoomedKeyframeMarkers; ++i) {
            // Spreads 240 samples over indexes 0..count−1: with 1000 keyframes, sample 1 is
            // round(999 / 239) = 4 and sample 239 is 999.
            const auto index = qsizetype(std::llround(double(count - 1) * i / (kUnzoomedKeyframeMarkers - 1)));
            // Skips an index that rounding repeats.
            if (index == previous) continue;
            previous = index;
            xs.append(x(index));
        }
        return xs;
    }
    // 240 or fewer keyframes at zoom 1 are all painted.
    for (qsizetype i = 0; i < count; ++i) xs.append(x(i));
    return xs;
}

QList<double> visibleKeyframePixels(const QList<microseconds>& sorted, qint64 durationMs, double contentWidth,
                                    bool zoomed, double left, double right)
{
    QList<double> xs;
    if (durationMs < 1 || contentWidth <= 0 || sorted.isEmpty()) return xs;
    const auto xOf = [&](microseconds t) { return xForTime(wholeMilliseconds(t), durationMs, contentWidth); };
    double lastColumn = -1;
    const auto take = [&](double kx) {
        // Keeps a marker only inside [left, right] and only when its column differs from the last
        // kept one.
        if (kx < left || kx > right) return;
        const double column = std::floor(kx);
        if (!xs.isEmpty() && column == lastColumn) return;
        lastColumn = column;
        xs.append(kx);
    };
    if (!zoomed && sorted.size() > kUnzoomedKeyframeMarkers) {
        // The sampled case reuses the painted samples and filters them, so zoom 1 shows the same
        // markers either way.
        for (double x : keyframePixelsForPaint(sorted, durationMs, contentWidth, false)) take(x);
        return xs;
    }
    // The first keyframe at or after a content x, by its whole-millisecond x.
    const auto firstAtOrAfter = [&](auto begin, double x) {
        // partition_point needs xOf to be non-decreasing over the range, which holds because the
        // list is sorted ascending and xForTime is monotone.
        return std::partition_point(begin, sorted.cend(), [&](microseconds t) { return xOf(t) < x; });
    };
    auto it = firstAtOrAfter(sorted.cbegin(), left);
    while (it != sorted.cend()) {
        const double kx = xOf(*it);
        if (kx > right) break;
        take(kx);
        // Jumps straight to the first keyframe reaching the next column, so all keyframes sharing
        // a column cost one search: a marker at 37.4 searches for x ≥ 38.
        it = firstAtOrAfter(it + 1, std::floor(kx) + 1);
    }
    return xs;
}

QString thumbnailBandText(bool generating, double progress)
{
    if (!generating) return QStringLiteral("No thumbnails generated yet");
    // NaN progress reads as 0; 0.425 becomes lround(42.5) = 43, shown as 43%.
    const double p = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    return QStringLiteral("Generating thumbnails ") + QString::number(std::lround(p * 100)) + QStringLiteral("%");
}

std::optional<QString> waveformBandText(bool enabled, bool hasPicture, bool generating)
{
    // No text while a picture exists, is being made, or the band is off.
    if (!enabled || hasPicture || generating) return std::nullopt;
    return QStringLiteral("No audio waveform available");
}

QImage paintedWaveform(QImage decoded)
{
    constexpr int kMaxWidth = 16384;
    // A null image is returned as it came.
    if (decoded.isNull()) return decoded;
    if (decoded.width() > kMaxWidth)
        decoded = decoded.scaled(kMaxWidth, decoded.height(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// ---------------------------------------------------------------- Action bar

double actionBarX(double playheadX, double barWidth, double viewportWidth)
{
    // Centres the bar on the playhead but keeps it inside the viewport: playhead 20, bar 100,
    // viewport 800 gives clamp(−30, 0, 700) = 0.
    return std::clamp(playheadX - barWidth / 2, 0.0, std::max(0.0, viewportWidth - barWidth));
}

double actionBarY(double bandHeight, double barHeight)
{
    // Centres the bar vertically in the band, 0 when the bar is taller.
    return std::max(0.0, (bandHeight - barHeight) / 2);
}

// ---------------------------------------------------------------- Hover bubble

QList<int> clipIndexesAt(const QList<ClipItem>& clips, double x, qint64 durationMs, double contentWidth)
{
    QList<int> result;
    if (!usable(durationMs, contentWidth)) return result;
    for (int i = 0; i < clips.size(); ++i) {
        const double sx = xForTime(wholeMilliseconds(clips[i].start()), durationMs, contentWidth);
        const double ex = xForTime(wholeMilliseconds(clips[i].end()), durationMs, contentWidth);
        const double centre = (sx + ex) / 2;
        // The span is widened to 3 pixels each side of its centre: a clip at 100..101 becomes
        // 97.5..103.5.
        const double left = std::min(sx, centre - 3);
        const double right = std::max(ex, centre + 3);
        if (left <= x && x <= right) result.append(i);
    }
    return result;
}

QStringList hoverLines(const QList<ClipItem>& clips, const QList<int>& indexes)
{
    QStringList lines;
    for (int index : indexes) {
        // The ellipsis is added only when a fifth clip is about to be listed; four clips exactly
        // leave the last line plain.
        if (lines.size() == kMaxHoverLines) {
            lines.last() += QChar(0x2026);
            break;
        }
        const ClipItem& clip = clips.at(index);
        const qint64 startMs = wholeMilliseconds(clip.start());
        const qint64 endMs = wholeMilliseconds(clip.end());
        lines.append(clip.name() + QStringLiteral(": ") + Timecode::format(milliseconds(startMs)) +
                     QStringLiteral(" - ") + Timecode::format(milliseconds(endMs)) + QStringLiteral(" (") +
                     Timecode::format(saturatingMicroseconds(endMs - startMs)) + QStringLiteral(")"));
    }
    return lines;
}

double hoverCentreX(const QList<ClipItem>& clips, const QList<int>& indexes, qint64 durationMs, double contentWidth)
{
    // Empty indexes give 0 rather than the middle of the sentinel extremes below.
    if (indexes.isEmpty()) return 0;
    double lowest = std::numeric_limits<double>::max();
    double highest = std::numeric_limits<double>::lowest();
    for (int index : indexes) {
        // Uses the unwidened spans, so the centre ignores clipIndexesAt's 6-pixel widening.
        lowest = std::min(lowest, xForTime(wholeMilliseconds(clips[index].start()), durationMs, contentWidth));
        highest = std::max(highest, xForTime(wholeMilliseconds(clips[index].end()), durationMs, contentWidth));
    }
    return (lowest + highest) / 2;
}

double hoverBubbleWidth(double textWidth, double scale, double viewportWidth)
{
    const double low = std::min(72 * scale, viewportWidth);
    // Text width rounded up plus 12 scaled pixels of padding per side, at least 72 scaled pixels,
    // at most the viewport: text 100.3 at scale 1 gives 125.
    return std::clamp(std::ceil(textWidth) + 24 * scale, low, std::max(low, viewportWidth));
}

double hoverBubbleCentreX(double contentCentreX, double scrollOffset, double bubbleWidth, double viewportWidth)
{
    const double low = bubbleWidth / 2;
    // Keeps the whole bubble inside the viewport; a bubble wider than the viewport is pinned at
    // half its width.
    return std::clamp(contentCentreX - scrollOffset, low, std::max(low, viewportWidth - bubbleWidth / 2));
}

// ---------------------------------------------------------------- Hit test

std::optional<TimelineHit> hitTest(const QList<ClipItem>& clips, QPointF position, qint64 durationMs,
                                   double contentWidth, double clipInteractionTop, bool forceMove)
{
    // Presses above the clip track never hit a clip.
    if (!usable(durationMs, contentWidth) || position.y() < clipInteractionTop) return std::nullopt;
    const double x = position.x();
    // Walks backwards so the later of overlapping clips wins.
    for (int i = int(clips.size()) - 1; i >= 0; --i) {
        const double sx = xForTime(wholeMilliseconds(clips[i].start()), durationMs, contentWidth);
        const double ex = xForTime(wholeMilliseconds(clips[i].end()), durationMs, contentWidth);
        if (x < sx - kEdgeHitDistance || x > ex + kEdgeHitDistance) continue;
        // With forceMove, any press within the edge-widened span starts a move.
        if (forceMove) return TimelineHit{i, TimelineDragMode::moveClip};
        const double ds = std::abs(x - sx);
        const double de = std::abs(x - ex);
        // The nearer edge within 10 pixels wins and the start wins a tie: on a clip spanning
        // 100..108, a press at 104 resizes the start, so short clips have no move area.
        if (ds <= kEdgeHitDistance && ds <= de) return TimelineHit{i, TimelineDragMode::resizeStart};
        if (de <= kEdgeHitDistance) return TimelineHit{i, TimelineDragMode::resizeEnd};
        if (sx <= x && x <= ex) return TimelineHit{i, TimelineDragMode::moveClip};
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- Drags

double dragMarkerPosition(const ClipItem& clip, TimelineDragMode mode, qint64 durationMs, double contentWidth,
                          double horizontalDelta)
{
    if (!usable(durationMs, contentWidth)) return 0;
    const qint64 startMs = wholeMilliseconds(clip.start());
    const qint64 endMs = wholeMilliseconds(clip.end());
    switch (mode) {
        case TimelineDragMode::resizeStart:
            return xForTime(startMs, durationMs, contentWidth);
        case TimelineDragMode::resizeEnd:
            return xForTime(endMs, durationMs, contentWidth);
        case TimelineDragMode::moveClip:
            // A move tracks its leading edge: the end while moving right or not at all, the start
            // while moving left.
            return xForTime(horizontalDelta >= 0 ? endMs : startMs, durationMs, contentWidth);
        default:
            // scroll and moveReframePoint have no clip marker.
            return 0;
    }
}

EdgeDrag edgeDrag(double marker, double dx, bool zoomedWithView, double viewportWidth, double scrollOffset)
{
    // Unzoomed, without a view, or without movement, the whole delta is applied.
    if (!zoomedWithView || viewportWidth <= 0 || dx == 0) return {dx, 0, marker + dx};
    double applied = dx;
    if (dx > 0) {
        const double room = viewportWidth + scrollOffset - marker;
        // Room to the right visible side; a marker inside it moves at most that far: viewport 800,
        // offset 400, marker 1150, dx 80 applies 50 and overflows 30. A marker already past the
        // side takes the whole dx.
        if (room >= 0) applied = std::clamp(room, 0.0, dx);
    } else {
        const double room = scrollOffset - marker;
        // Mirrors the right side: room is the negative distance to the left visible side.
        if (room <= 0) applied = std::clamp(room, dx, 0.0);
    }
    return {applied, dx - applied, marker + applied};
}

ClipEdit resizeClip(const ClipItem& clip, double targetX, bool isStart, qint64 durationMs, double contentWidth)
{
    ClipEdit edit;
    if (durationMs < 1 || contentWidth <= 0) return edit;
    // Left unclamped here so the remainder below includes any part that a limit stops.
    const double targetMs = targetX / contentWidth * double(durationMs);
    const qint64 t = clampMs(roundMs(targetMs), 0, durationMs);
    const qint64 startMs = wholeMilliseconds(clip.start());
    const qint64 endMs = wholeMilliseconds(clip.end());
    qint64 oldEdge = 0;
    qint64 newEdge = 0;
    if (isStart) {
        oldEdge = startMs;
        // The start stays at least 100 ms before the end: an end at 250 ms caps the start at 150.
        newEdge = clampMs(t, 0, std::clamp<qint64>(endMs - kMinClipLengthMs, 0, durationMs));
    } else {
        oldEdge = endMs;
        // When start + 100 exceeds the media, the bound becomes the duration and the end stays
        // pinned there.
        newEdge = clampMs(t, std::clamp<qint64>(startMs + kMinClipLengthMs, 0, durationMs), durationMs);
    }
    // Carries both the rounding fraction and the part beyond a limit, so the edge catches up once
    // the pointer returns.
    edit.remainderMs = targetMs - double(newEdge);
    // An unchanged edge leaves clip empty, meaning no change.
    if (newEdge != oldEdge) {
        edit.clip =
            isStart ? clip.copyWith({.start = milliseconds(newEdge)}) : clip.copyWith({.end = milliseconds(newEdge)});
    }
    edit.appliedPx = double(newEdge - oldEdge) / double(durationMs) * contentWidth;
    return edit;
}

ClipEdit moveClip(const ClipItem& clip, double dx, double carriedMs, qint64 durationMs, double contentWidth)
{
    ClipEdit edit;
    if (!usable(durationMs, contentWidth)) return edit;
    // The previous step's remainder joins this step's movement before rounding.
    const double wantedMs = dx / contentWidth * double(durationMs) + carriedMs;
    const qint64 startMs = wholeMilliseconds(clip.start());
    const qint64 endMs = wholeMilliseconds(clip.end());
    const qint64 low = std::min<qint64>(0, -startMs);
    // Both bounds include 0, so a clip already out of range is never forced to jump: start 200,
    // end 1200, duration 1000 gives low −200 and high 0, allowing only a move left.
    const qint64 high = std::max<qint64>(0, durationMs - endMs);
    const qint64 shift = std::clamp(roundMs(wantedMs), low, high);
    edit.remainderMs = wantedMs - double(shift);
    // A zero shift still returns the remainder, so small movements accumulate across steps.
    if (shift == 0) return edit;
    // Shifted in whole milliseconds, keeping what lies below one: exact
    // wherever the result fits, whatever the shift's size.
    const auto shifted = [shift](microseconds t) {
        const qint64 ms = wholeMilliseconds(t);
        // Shifts only the whole-millisecond part and adds back the sub-millisecond part: 1,234,567
        // µs shifted by 10 ms becomes 1,244,567 µs.
        return saturatingAdd(saturatingMicroseconds(ms + shift), t - microseconds(ms * 1000));
    };
    edit.clip = clip.copyWith({.start = shifted(clip.start()), .end = shifted(clip.end())});
    edit.appliedPx = double(shift) / double(durationMs) * contentWidth;
    return edit;
}

// ---------------------------------------------------------------- Auto-scroll

double autoScrollOverflow(bool active, double localX, double boxWidth, double velocity)
{
    if (!active || boxWidth <= 0) return 0;
    // Past the left side the overflow is the negative distance beyond it.
    if (localX < 0) return localX;
    if (localX > boxWidth) return localX - boxWidth;
    // Inside the box the edge zones only sustain a scroll already running that way: box 600, x
    // 570, velocity > 0 gives 570 − 536 = 34.
    if (velocity > 0 && localX >= boxWidth - kAutoScrollEdgeZone) return localX - (boxWidth - kAutoScrollEdgeZone);
    if (velocity < 0 && localX <= kAutoScrollEdgeZone) return localX - kAutoScrollEdgeZone;
    return 0;
}

double autoScrollVelocity(double overflow)
{
    if (overflow == 0 || !std::isfinite(overflow)) return 0;
    // Overflow 34 gives 136 × 3.2 + 80 = 515.2 pixels per second; from 65 pixels on, the inner cap
    // gives 912, limited to 900.
    const double speed = std::clamp(std::clamp(std::abs(overflow) * 4, 0.0, 260.0) * 3.2 + 80, 80.0, 900.0);
    return overflow > 0 ? speed : -speed;
}

// ---------------------------------------------------------------- Zoom and wheel

double clampZoom(double zoom)
{
    // NaN or infinite zoom falls back to the minimum.
    return std::isfinite(zoom) ? std::clamp(zoom, kMinZoom, kMaxZoom) : kMinZoom;
}

QString zoomLabel(double zoom)
{
    // One decimal: zoom 1.5 reads "1.5x".
    return QString::number(zoom, 'f', 1) + QLatin1Char('x');
}

double centreOffsetForRatio(double anchor, double zoom, double viewportWidth)
{
    if (viewportWidth <= 0) return 0;
    // The content is zoom × viewport wide: anchor 0.5 at zoom 2 in 800 pixels gives 800 − 400 =
    // 400, within 0..800.
    return std::clamp(anchor * zoom * viewportWidth - viewportWidth / 2, 0.0,
                      std::max(0.0, zoom * viewportWidth - viewportWidth));
}

double zoomAnchorRatio(const std::optional<ClipItem>& selected, qint64 durationMs, bool hasView, double viewportWidth,
                       double scrollOffset, double zoom)
{
    if (selected && durationMs > 0) {
        const double startMs = double(wholeMilliseconds(selected->start()));
        const double lengthMs = double(wholeMilliseconds(selected->end()) - wholeMilliseconds(selected->start()));
        // The selected clip's midpoint as a fraction of the media.
        return std::clamp((startMs + lengthMs / 2) / double(durationMs), 0.0, 1.0);
    }
    if (!hasView || viewportWidth <= 0) return 0.5;
    // The visible middle in content pixels divided by the content width.
    return std::clamp((scrollOffset + viewportWidth / 2) / (viewportWidth * zoom), 0.0, 1.0);
}

double wheelAnchor(double pointerX, double scrollOffset, double contentWidth)
{
    if (contentWidth <= 0) return 0;
    // Content x under the pointer as a fraction of the content width.
    return std::clamp((pointerX + scrollOffset) / contentWidth, 0.0, 1.0);
}

WheelSteps wheelZoomSteps(QPoint angleDelta, int accumulated, bool altHeld)
{
    int delta = angleDelta.y();
    // Alt+wheel arriving as horizontal movement is read as vertical.
    if (delta == 0 && altHeld) delta = angleDelta.x();
    if (delta == 0) return {0, accumulated};
    // Reversing direction drops what was summed, so a flick back acts at once.
    if ((delta > 0) != (accumulated > 0) && accumulated != 0) accumulated = 0;
    const int sum = accumulated + delta;
    // Division truncates toward zero, so the remainder keeps the sum's sign: 60 + 120 gives 1 step
    // and 60 left, −180 gives −1 and −60.
    const int steps = sum / kWheelStepUnits;
    return {steps, sum - steps * kWheelStepUnits};
}

}  // namespace pellorin::timeline
