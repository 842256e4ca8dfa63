#pragma once

#include <QPointF>

namespace pellorin {

// When a press becomes a drag, for every pointer interaction of the screen:
// once the pointer has left the press position by kDragStartDistance pixels,
// measured as a straight line in any direction. Until then the press is a
// tap in the making.
inline constexpr double kDragStartDistance = 2.0;

// Whether `p` is at least the drag start distance away from `press`.
constexpr bool passedDragStartDistance(QPointF press, QPointF p)
{
    const QPointF d = p - press;
    return d.x() * d.x() + d.y() * d.y() >= kDragStartDistance * kDragStartDistance;
}

}  // namespace pellorin
