#include "app/reframe/reframe_logic.h"

#include <algorithm>

#include "models/reframe_path.h"

namespace pellorin {

using std::chrono::microseconds;

namespace {

bool holds(const QList<ReframePoint>& points, const QString& id)
{
    return std::any_of(points.begin(), points.end(), [&](const ReframePoint& p) { return p.id() == id; });
}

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
    QString id = source();
    while (id.isEmpty() || holds(points, id)) id = source();
    return id;
}

ClipTransformSettings withRequiredStartReframePoint(const ClipTransformSettings& settings, const IdSource& source)
{
    QList<ReframePoint> points = settings.reframePoints();
    bool found = false;
    for (ReframePoint& point : points) {
        if (point.time() == microseconds(0)) {
            point = point.copyWith({.locked = true});
            found = true;
            break;
        }
    }
    if (!found) {
        points.prepend(ReframePoint({.id = freshReframePointId(points, source),
                                     .time = microseconds(0),
                                     .x = 0.5,
                                     .easing = ReframeEasing::easeInOut,
                                     .locked = true}));
    }
    return settings.copyWith({.motionCropEnabled = true, .reframePoints = points});
}

microseconds clipRelativePosition(const ClipItem& clip, microseconds playhead)
{
    if (playhead <= clip.start()) return microseconds(0);
    return std::min(playhead, clip.end()) - clip.start();
}

std::optional<ReframePoint> findReframePoint(const ClipItem& clip, const QString& id)
{
    for (const ReframePoint& point : clip.transform().reframePoints())
        if (point.id() == id) return point;
    return std::nullopt;
}

std::optional<ReframePoint> reframePointAtClipPosition(const ClipItem& clip, microseconds time)
{
    std::optional<ReframePoint> best;
    microseconds bestDistance{0};
    for (const ReframePoint& point : reframe::boundedPoints(clip)) {
        const microseconds d = point.time() > time ? point.time() - time : time - point.time();
        if (d > microseconds(125000)) continue;
        if (!best || d < bestDistance) {
            best = point;
            bestDistance = d;
        }
    }
    if (!best) return std::nullopt;
    return findReframePoint(clip, best->id());
}

ClipItem withAddedReframePoint(const ClipItem& clip, const QString& id, microseconds time, double x)
{
    QList<ReframePoint> points = clip.transform().reframePoints();
    points.append(ReframePoint({.id = id, .time = std::max(time, microseconds(0)), .x = ReframePoint::normalizedX(x),
                                .easing = ReframeEasing::easeInOut, .locked = false}));
    return withPoints(clip, points, true);
}

std::optional<ClipItem> withUpdatedReframePoint(const ClipItem& clip, const ReframePoint& point)
{
    const std::optional<ReframePoint> stored = findReframePoint(clip, point.id());
    if (!stored) return std::nullopt;
    const ReframePoint next = point.locked() ? point.copyWith({.time = microseconds(0)}) : point;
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
    points.removeIf([&](const ReframePoint& p) { return p.id() == id; });
    return withPoints(clip, points, false);
}

double activeReframeX(const ClipItem& clip, const std::optional<QString>& draggedPointId, microseconds time)
{
    if (draggedPointId) {
        if (const auto point = findReframePoint(clip, *draggedPointId)) return point->x();
    }
    return reframe::interpolatedX(clip, time);
}

}  // namespace pellorin
