#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QList>
#include <QString>

#include "models/clip_item.h"
#include "models/id_generator.h"

// The reframe point operations on one clip, as pure functions over clip
// copies. Times are relative to the clip's start.

namespace pellorin {

using IdSource = std::function<QString()>;

// An id from `source` drawn again until the points do not hold it.
QString freshReframePointId(const QList<ReframePoint>& points, const IdSource& source = nextId);

// The settings with the portrait crop on and a fixed start point: the first
// point at time 0 is locked, else a new locked point (0.5, easeInOut) is put
// first.
ClipTransformSettings withRequiredStartReframePoint(const ClipTransformSettings& settings,
                                                    const IdSource& source = nextId);

// 0 when the playhead is at or before the clip's start, else
// min(playhead, end) - start.
std::chrono::microseconds clipRelativePosition(const ClipItem& clip, std::chrono::microseconds playhead);

// The bounded point nearest to `time` within 125 ms inclusive; the earlier of
// equally near ones.
std::optional<ReframePoint> reframePointAtClipPosition(const ClipItem& clip, std::chrono::microseconds time);

// The clip with a new point (easeInOut, not locked) appended and the portrait
// crop on.
ClipItem withAddedReframePoint(const ClipItem& clip, const QString& id, std::chrono::microseconds time, double x);

// The clip with the point of that id replaced (a locked one at time 0); none
// for an unknown id or a change that changes nothing.
std::optional<ClipItem> withUpdatedReframePoint(const ClipItem& clip, const ReframePoint& point);

// The clip without the point of that id; none for an unknown id or the fixed
// start point.
std::optional<ClipItem> withDeletedReframePoint(const ClipItem& clip, const QString& id);

// The clip without the point of that id, the fixed one included (a drag's
// own point taken back).
ClipItem withoutReframePoint(const ClipItem& clip, const QString& id);

// The position the preview's portrait frame shows: the dragged point's x
// while a portrait drag moves a point the clip holds, else the path at `time`.
double activeReframeX(const ClipItem& clip, const std::optional<QString>& draggedPointId, std::chrono::microseconds time);

// One step of a reframe point's drag along the timeline's strip, to content
// x `x`: the time there (whole milliseconds from the media's start, clamped to
// the clip's start..end in whole milliseconds), where the playhead goes, and
// the clip with the point at that time less the clip's start (none when that
// changes nothing). None without a duration or width, for an unknown id or
// the fixed start point.
struct ReframePointMove {
    qint64 timeMs = 0;
    std::optional<ClipItem> clip;
};
std::optional<ReframePointMove> reframePointMovedTo(const ClipItem& clip, const QString& id, double x,
                                                    qint64 durationMs, double contentWidth);

// ---- The reframe strip on the timeline.

struct ReframeStripMarker {
    QString id;
    double x = 0;  // viewport x
    bool selected = false;
    bool locked = false;
    ReframeEasing easing = ReframeEasing::easeInOut;
    bool operator==(const ReframeStripMarker&) const = default;
};

// The clip's bounded points that lie within its range, at their timeline x
// (whole milliseconds, clamped to the media) less the scroll offset; only
// those within `margin` of the viewport are kept.
QList<ReframeStripMarker> reframeStripMarkers(const ClipItem& clip, const std::optional<QString>& selectedId,
                                              qint64 durationMs, double contentWidth, double scrollOffset,
                                              double viewportWidth, double margin);

// The point nearest to content x `x` within 8 px; a later point wins only
// when strictly nearer. None without a duration or width.
std::optional<QString> hitTestReframePoint(const ClipItem& clip, double x, qint64 durationMs, double contentWidth);

}  // namespace pellorin
