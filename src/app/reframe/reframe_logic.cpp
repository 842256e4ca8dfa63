/*
 * Edits the reframe points of one clip as pure functions: each takes a clip or its transform
 * settings and returns a new copy, or none when the edit is refused or would change nothing. Point
 * times are relative to the clip's start. Every point-list edit goes through withPoints. A drag
 * step turns a content x into whole milliseconds and then into an update of the stored point. The
 * strip markers and the hit test share forEachPointX, so both place a point at the same x.
 */
#include "app/reframe/reframe_logic.h"
#include <QSet>

#include <algorithm>
#include <cmath>

#include "app/timeline/timeline_logic.h"
#include "models/reframe_path.h"
#include "models/time_arithmetic.h"

namespace pellorin {

using std::chrono::microseconds;

namespace {

bool holds(const QList<ReframePoint>& points, const QString& id)
{
    // A linear scan by id.
    return std::any_of(points.begin(), points.end(), [&](const ReframePoint& p) { return p.id() == id; });
}

// Replaces the whole point list. When motionCropOn is false the patch leaves the crop flag unset,
// so the clip keeps whatever it had; it is never switched off here.
ClipItem withPoints(const ClipItem& clip, const QList<ReframePoint>& points, bool motionCropOn)
{
    ClipTransformSettings::Patch patch;
    patch.reframePoints = points;
    if (motionCropOn) patch.motionCropEnabled = true;
    return clip.copyWith({.transform = clip.transform().copyWith(patch)});
}

}  // namespace

QString freshReframePointId(const QList<ReframePoint>& points, const IdSource& source)
{
    // Draws until the id is non-empty and unused, so the source must eventually give a new id.
    QString id = source();
    while (id.isEmpty() || holds(points, id)) id = source();
    return id;
}

ClipTransformSettings withRequiredStartReframePoint(const ClipTransformSettings& settings, const IdSource& source)
{
    QList<ReframePoint> points = settings.reframePoints();
    bool found = false;
    for (ReframePoint& point : points) {
        // Only the first point found at exactly time 0 is locked; any later ones at 0 stay as they
        // are.
        if (point.time() == microseconds(0)) {
            point = point.copyWith({.locked = true});
            found = true;
            break;
        }
    }
    if (!found) {
        // The new id is checked against the existing points, so it cannot clash with them.
        points.prepend(ReframePoint({.id = freshReframePointId(points, source),
                                     .time = microseconds(0),
                                     .x = 0.5,
                                     .easing = ReframeEasing::easeInOut,
                                     .locked = true}));
    }
    return settings.copyWith({.motionCropEnabled = true, .reframePoints = points});
}

// With a clip spanning 2 s to 5 s, a playhead at 1 s gives 0, one at 3.5 s gives 1.5 s, and one at
// 7 s gives 3 s.
microseconds clipRelativePosition(const ClipItem& clip, microseconds playhead)
{
    if (playhead <= clip.start()) return microseconds(0);
    return saturatingSub(std::min(playhead, clip.end()), clip.start());
}

std::optional<ReframePoint> reframePointAtClipPosition(const ClipItem& clip, microseconds time)
{
    std::optional<ReframePoint> best;
    microseconds bestDistance{0};
    for (const ReframePoint& point : reframe::boundedPoints(clip)) {
        // The distance is taken in both directions without abs, because the difference is a chrono
        // duration.
        const microseconds d = point.time() > time ? point.time() - time : time - point.time();
        if (d > microseconds(125000)) continue;
        // The strict comparison keeps the first point visited among equally near ones.
        if (!best || d < bestDistance) {
            best = point;
            bestDistance = d;
        }
    }
    if (!best) return std::nullopt;
    // Returns the clip's stored point for that id, not the copy produced by boundedPoints.
    return findReframePoint(clip, best->id());
}

ClipItem withAddedReframePoint(const ClipItem& clip, const QString& id, microseconds time, double x)
{
    QList<ReframePoint> points = clip.transform().reframePoints();
    // A negative time is raised to 0, and x passes through normalizedX.
    points.append(ReframePoint({.id = id,
                                .time = std::max(time, microseconds(0)),
                                .x = ReframePoint::normalizedX(x),
                                .easing = ReframeEasing::easeInOut,
                                .locked = false}));
    return withPoints(clip, points, true);
}

std::optional<ClipItem> withUpdatedReframePoint(const ClipItem& clip, const ReframePoint& point)
{
    const std::optional<ReframePoint> stored = findReframePoint(clip, point.id());
    if (!stored) return std::nullopt;
    // A locked point is always written at time 0, whatever time the caller passed.
    const ReframePoint next = point.locked() ? point.copyWith({.time = microseconds(0)}) : point;
    // Comparing the JSON forms detects an update that changes nothing, which returns none.
    if (next.toJson() == stored->toJson()) return std::nullopt;
    QList<ReframePoint> points = clip.transform().reframePoints();
    for (ReframePoint& p : points)
        if (p.id() == point.id()) p = next;
    return withPoints(clip, points, false);
}

std::optional<ClipItem> withDeletedReframePoint(const ClipItem& clip, const QString& id)
{
    const std::optional<ReframePoint> stored = findReframePoint(clip, id);
    if (!stored || stored->locked()) return std::nullopt;
    return withoutReframePoint(clip, id);
}

ClipItem withoutReframePoint(const ClipItem& clip, const QString& id)
{
    QList<ReframePoint> points = clip.transform().reframePoints();
    // Removes every point with that id, including a locked one.
    points.removeIf([&](const ReframePoint& p) { return p.id() == id; });
    return withPoints(clip, points, false);
}

double activeReframeX(const ClipItem& clip, const std::optional<QString>& draggedPointId, microseconds time)
{
    // If the dragged id is no longer on the clip, the path's interpolated x is used instead.
    if (draggedPointId) {
        if (const auto point = findReframePoint(clip, *draggedPointId)) return point->x();
    }
    return reframe::interpolatedX(clip, time);
}

std::optional<ReframePointMove> reframePointMovedTo(const ClipItem& clip, const QString& id, double x,
                                                    qint64 durationMs, double contentWidth)
{
    if (durationMs <= 0 || contentWidth <= 0 || !std::isfinite(x)) return std::nullopt;
    const std::optional<ReframePoint> point = findReframePoint(clip, id);
    if (!point || point->locked()) return std::nullopt;
    using std::chrono::milliseconds;
    const qint64 startMs = std::chrono::duration_cast<milliseconds>(clip.start()).count();
    const qint64 endMs = std::chrono::duration_cast<milliseconds>(clip.end()).count();
    // Worked example: x 300 on a 1200 px content width over 60000 ms gives 15000 ms. With a clip
    // from 10000 to 20000 ms the value stays at 15000 and is stored as 5000 ms relative to the
    // clip. The max keeps the clamp range valid when end is before start.
    const qint64 t =
        std::clamp<qint64>(std::llround(x / contentWidth * double(durationMs)), startMs, std::max(startMs, endMs));
    // timeMs is absolute, for the playhead. clip is none when the point already sits at that time.
    return ReframePointMove{.timeMs = t,
                            .clip = withUpdatedReframePoint(clip, point->copyWith(
                                                                      {.time = saturatingMicroseconds(t - startMs)}))};
}

namespace {

// The content x of each bounded point inside the clip's range. A point
// left beyond the end of a clip shortened later is not on the strip (the
// path holds it at the clip's end).
template <typename Visit>
void forEachPointX(const ClipItem& clip, qint64 durationMs, double contentWidth, Visit visit)
{
    // Collects unlocked points whose whole-millisecond time is past the clip's length, so they get
    // no marker.
    const auto lengthMs = std::chrono::duration_cast<std::chrono::milliseconds>(clip.duration());
    QSet<QString> beyond;
    for (const ReframePoint& point : clip.transform().reframePoints()) {
        if (!point.locked() && std::chrono::duration_cast<std::chrono::milliseconds>(point.time()) > lengthMs)
            beyond.insert(point.id());
    }
    for (const ReframePoint& point : reframe::boundedPoints(clip)) {
        if (beyond.contains(point.id())) continue;
        const microseconds absolute = saturatingAdd(clip.start(), point.time());
        // Skips points whose absolute time falls outside the clip's start..end.
        if (absolute < clip.start() || absolute > clip.end()) continue;
        const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(absolute).count();
        // Clamps to the media's duration before mapping to content x.
        visit(point, timeline::xForTime(std::clamp<qint64>(ms, 0, durationMs), durationMs, contentWidth));
    }
}

}  // namespace

QList<ReframeStripMarker> reframeStripMarkers(const ClipItem& clip, const std::optional<QString>& selectedId,
                                              qint64 durationMs, double contentWidth, double scrollOffset,
                                              double viewportWidth, double margin)
{
    QList<ReframeStripMarker> markers;
    if (durationMs <= 0 || contentWidth <= 0) return markers;
    forEachPointX(clip, durationMs, contentWidth, [&](const ReframePoint& point, double x) {
        // Converts content x to viewport x.
        const double vx = x - scrollOffset;
        // Points just outside the view, within margin, are kept so that partly visible diamonds
        // still draw.
        if (vx < -margin || vx > viewportWidth + margin) return;
        markers.append({point.id(), vx, selectedId && *selectedId == point.id(), point.locked(), point.easing()});
    });
    return markers;
}

std::optional<QString> hitTestReframePoint(const ClipItem& clip, double x, qint64 durationMs, double contentWidth)
{
    if (durationMs <= 0 || contentWidth <= 0) return std::nullopt;
    std::optional<QString> best;
    double bestDistance = 0;
    forEachPointX(clip, durationMs, contentWidth, [&](const ReframePoint& point, double px) {
        const double d = std::abs(x - px);
        // An 8 px tolerance. The strict comparison below lets the first point visited win a tie.
        if (d > 8.0) return;
        if (!best || d < bestDistance) {
            best = point.id();
            bestDistance = d;
        }
    });
    return best;
}

}  // namespace pellorin
