#include "app/home/pellorin_home.h"

namespace pellorin {

// Reframe points and the portrait crop; not built yet.

void PellorinHome::setMotionCropEnabled(int, bool) {}
void PellorinHome::deleteSelectedReframePoint(int) {}

std::optional<QString> PellorinHome::validSelectedReframePointId(const ClipItem& clip) const
{
    if (!clip.transform().motionCropEnabled()) return std::nullopt;
    const QList<ReframePoint>& points = clip.transform().reframePoints();
    if (m_selectedReframePointId) {
        for (const ReframePoint& point : points)
            if (point.id() == *m_selectedReframePointId) return m_selectedReframePointId;
    }
    if (points.isEmpty()) return std::nullopt;
    return points.first().id();
}

}  // namespace pellorin
