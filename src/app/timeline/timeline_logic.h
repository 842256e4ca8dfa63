#pragma once

#include <chrono>
#include <optional>

#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QStringList>

#include "models/clip_item.h"

// The timeline's geometry, hit tests and drag arithmetic. Content
// coordinates are viewport x plus the scroll offset; times are whole
// milliseconds; every function returns without effect for a duration or a
// width of 0 or less.
namespace pellorin {

// The kind of a running timeline drag.
enum class TimelineDragMode { scroll, resizeStart, resizeEnd, moveClip, moveReframePoint };

// A clip under the pointer on the timeline and the drag a press there starts.
struct TimelineHit {
    int clipIndex = 0;
    TimelineDragMode hitMode = TimelineDragMode::moveClip;

    bool operator==(const TimelineHit&) const = default;
};

}  // namespace pellorin

namespace pellorin::timeline {

// A duration in whole milliseconds, truncated toward zero.
qint64 wholeMilliseconds(std::chrono::microseconds duration);

// ---------------------------------------------------------------- Bands

struct BandInputs {
    double scale = 1.0;
    bool thumbnailPreviewEnabled = false;
    double thumbnailPreviewScale = 1.0;
    bool mediaLoaded = false;
    bool reframeStripShown = false;  // the selected clip has its portrait crop on
};

// The heights of the six bands, top to bottom, already scaled.
struct Bands {
    double thumbnail = 0;
    double gap = 0;
    double actionBar = 0;
    double reframeStrip = 0;
    double spacer = 0;
    double clipTrack = 0;

    double total() const { return thumbnail + gap + actionBar + reframeStrip + spacer + clipTrack; }
    double actionBarTop() const { return thumbnail + gap; }
    double reframeStripTop() const { return thumbnail + gap + actionBar; }
    double spacerTop() const { return reframeStripTop() + reframeStrip; }
    // Whether content y lies on the reframe strip (it is shown).
    bool inReframeStrip(double y) const { return reframeStrip > 0 && y >= reframeStripTop() && y < spacerTop(); }
    // Clips are hit only at or below this y; it is also the clip track's top.
    double clipInteractionTop() const { return spacerTop() + spacer; }
    double clipTrackTop() const { return clipInteractionTop(); }

    bool operator==(const Bands&) const = default;
};

Bands bands(const BandInputs& inputs);

// Half the larger of the slider thumb's and overlay's preferred widths,
// clamped to 0..availableWidth / 2; the box is inset by it on both sides so
// its x matches the slider's track.
double sliderTrackHorizontalInset(double thumbRadius, double overlayRadius, double availableWidth);

// ---------------------------------------------------------------- Time and x

// clamp(t, 0, duration) / duration × contentWidth; 0 without a duration.
double xForTime(qint64 timeMs, qint64 durationMs, double contentWidth);
// round(clamp(x, 0, contentWidth) / contentWidth × duration), in 0..duration.
qint64 timeForX(double x, qint64 durationMs, double contentWidth);
// The playhead's x in the viewport, clamped to 0..viewportWidth.
double playheadViewportX(qint64 positionMs, qint64 durationMs, double contentWidth, double scrollOffset,
                         double viewportWidth);
// The largest scroll offset of a zoomed timeline.
double maxScrollOffset(double contentWidth, double viewportWidth);

// ---------------------------------------------------------------- Keyframe markers

inline constexpr int kUnzoomedKeyframeMarkers = 240;

// The x of every keyframe marker to paint, in list order: at zoom 1 at most
// 240 samples spread over the list (the first and the last included); when
// zoomed, every keyframe except one in the same pixel column as the one
// before it.
QList<double> keyframePixelsForPaint(const QList<std::chrono::microseconds>& keyframes, qint64 durationMs,
                                     double contentWidth, bool zoomed);

// The same markers restricted to content x in [left, right] and at most one
// per pixel column, for a list sorted ascending: each marker costs one binary
// search, so 100,000 keyframes cost no more than the columns shown.
QList<double> visibleKeyframePixels(const QList<std::chrono::microseconds>& sortedKeyframes, qint64 durationMs,
                                    double contentWidth, bool zoomed, double left, double right);

// The thumbnail band's text without pictures: "Generating thumbnails 42%"
// while the job runs, else "No thumbnails generated yet".
QString thumbnailBandText(bool generating, double progress);

// The waveform band's text: "No audio waveform available" when the band is
// on and there is no picture and none is being made (a file without audio,
// or audio that could not be decoded); none otherwise.
std::optional<QString> waveformBandText(bool enabled, bool hasPicture, bool generating);

// The waveform file's picture as the band paints it: at most 16,384 pixels
// wide (wider gains nothing at zoom 8 and costs memory), premultiplied ARGB.
QImage paintedWaveform(QImage decoded);

// ---------------------------------------------------------------- Action bar

// x = clamp(playheadX − barWidth / 2, 0, max(0, viewportWidth − barWidth)).
double actionBarX(double playheadX, double barWidth, double viewportWidth);
double actionBarY(double bandHeight, double barHeight);

// ---------------------------------------------------------------- Hover bubble

inline constexpr int kMaxHoverLines = 4;

// The clips whose span, widened to at least 6 pixels around its centre,
// holds x; in list order.
QList<int> clipIndexesAt(const QList<ClipItem>& clips, double x, qint64 durationMs, double contentWidth);

// One line per clip, "name: start - end (length)"; at most four, the fourth
// ending in an ellipsis when more clips lie under the pointer.
QStringList hoverLines(const QList<ClipItem>& clips, const QList<int>& indexes);

// The middle between the smallest start x and the largest end x.
double hoverCentreX(const QList<ClipItem>& clips, const QList<int>& indexes, qint64 durationMs, double contentWidth);
double hoverBubbleWidth(double textWidth, double scale, double viewportWidth);
double hoverBubbleCentreX(double contentCentreX, double scrollOffset, double bubbleWidth, double viewportWidth);

// ---------------------------------------------------------------- Hit test

inline constexpr double kEdgeHitDistance = 10.0;  // pixels, not scaled

// The clip under `position` (content coordinates), the later clip in the
// list first; the start edge wins a tie.
std::optional<TimelineHit> hitTest(const QList<ClipItem>& clips, QPointF position, qint64 durationMs,
                                   double contentWidth, double clipInteractionTop, bool forceMove);

// ---------------------------------------------------------------- Drags

inline constexpr qint64 kMinClipLengthMs = 100;

// One step of an edge or clip drag.
struct EdgeDrag {
    double appliedDelta = 0;   // applied inside the visible area
    double overflowDelta = 0;  // held back at the visible side
    double markerX = 0;        // the dragged edge's new content x

    bool operator==(const EdgeDrag&) const = default;
};

// The content x of the time a drag moves: the start for resizeStart, the end
// for resizeEnd, the leading edge for moveClip; clamped to the media.
double dragMarkerPosition(const ClipItem& clip, TimelineDragMode mode, qint64 durationMs, double contentWidth,
                          double horizontalDelta = 0);

// While zoomed, an edge inside the visible area stops at its side and the
// rest overflows; an edge already beyond the side in the direction of the
// movement takes the whole movement.
EdgeDrag edgeDrag(double marker, double dx, bool zoomedWithView, double viewportWidth, double scrollOffset);

// A clip changed by a drag step, the movement applied in pixels and the
// part of the pointer's movement, in milliseconds, that rounding or a limit
// held back; the next step adds it, so the edge stays under the pointer.
struct ClipEdit {
    std::optional<ClipItem> clip;  // none when nothing changed
    double appliedPx = 0;
    double remainderMs = 0;
};

// The edge moved to content x `targetX`: rounded to whole milliseconds, in
// the media and at least 100 ms from the other edge (unless the media is
// shorter).
ClipEdit resizeClip(const ClipItem& clip, double targetX, bool isStart, qint64 durationMs, double contentWidth);

// The clip shifted by dx pixels plus `carriedMs`, keeping its length; the
// shift lies in [min(0, −start), max(0, duration − end)], so a clip ending
// past the media's end can still move back and one longer than the media
// neither jumps nor breaks.
ClipEdit moveClip(const ClipItem& clip, double dx, double carriedMs, qint64 durationMs, double contentWidth);

// ---------------------------------------------------------------- Auto-scroll

inline constexpr double kAutoScrollEdgeZone = 64.0;  // pixels, not scaled
inline constexpr int kAutoScrollIntervalMs = 16;

// The signed depth that drives the auto-scroll, from the pointer alone:
// beyond the box's side its distance past it; while a scroll runs, its depth
// into the 64-pixel zone of that side; elsewhere 0. `active` is false at
// zoom 1 or without a laid-out view.
double autoScrollOverflow(bool active, double localX, double boxWidth, double velocity);

// Signed pixels per second: clamp(clamp(|overflow| × 4, 0, 260) × 3.2 + 80,
// 80, 900); 0 for no overflow.
double autoScrollVelocity(double overflow);

// ---------------------------------------------------------------- Zoom and wheel

inline constexpr double kMinZoom = 1.0;
inline constexpr double kMaxZoom = 8.0;
inline constexpr double kZoomStep = 0.5;
inline constexpr int kWheelStepUnits = 120;

double clampZoom(double zoom);
// The "1.0x" label.
QString zoomLabel(double zoom);

// The offset that puts `anchor` (0..1 of the content) in the middle.
double centreOffsetForRatio(double anchor, double zoom, double viewportWidth);

// The selected clip's middle, else the middle of the visible area.
double zoomAnchorRatio(const std::optional<ClipItem>& selected, qint64 durationMs, bool hasView, double viewportWidth,
                       double scrollOffset, double zoom);

// The time under the pointer, 0..1.
double wheelAnchor(double pointerX, double scrollOffset, double contentWidth);

// Whole zoom steps of a wheel movement: positive zooms in (away from the
// user), one per 120 units summed; a change of direction drops what was
// summed. X11 delivers Alt+wheel as horizontal, read back as vertical.
struct WheelSteps {
    int steps = 0;
    int remainder = 0;

    bool operator==(const WheelSteps&) const = default;
};
WheelSteps wheelZoomSteps(QPoint angleDelta, int accumulated, bool altHeld);

}  // namespace pellorin::timeline
