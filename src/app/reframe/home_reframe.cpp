#include "app/home/pellorin_home.h"

#include "app/reframe/reframe_logic.h"
#include "models/reframe_path.h"

namespace pellorin {

namespace {

bool validIndexOf(int index, qsizetype count) { return index >= 0 && index < count; }

}  // namespace

void PellorinHome::setMotionCropEnabled(int index, bool on)
{
    if (!validIndexOf(index, m_clips.size())) return;
    const ClipItem& clip = m_clips[index];
    if (clip.transform().motionCropEnabled() == on) return;
    recordTimelineHistory();
    const ClipTransformSettings t = on ? withRequiredStartReframePoint(clip.transform())
                                       : clip.transform().copyWith({.motionCropEnabled = false});
    updateClip(index, clip.copyWith({.transform = t}), false);
}

void PellorinHome::deleteSelectedReframePoint(int index)
{
    if (!validIndexOf(index, m_clips.size())) return;
    const QList<ReframePoint> points = reframe::boundedPoints(m_clips[index]);
    if (points.isEmpty()) return;
    QString id = points.first().id();
    for (const ReframePoint& point : points)
        if (m_selectedReframePointId && point.id() == *m_selectedReframePointId) id = point.id();
    deleteReframePoint(index, id);
}

void PellorinHome::deleteReframePoint(int index, const QString& id)
{
    if (!validIndexOf(index, m_clips.size())) return;
    const std::optional<ClipItem> next = withDeletedReframePoint(m_clips[index], id);
    if (!next) return;
    recordTimelineHistory();
    updateClip(index, *next, false);
    const QList<ReframePoint>& rest = m_clips[index].transform().reframePoints();
    m_selectedReframePointId = rest.isEmpty() ? std::nullopt : std::optional<QString>(rest.first().id());
    requestRebuild();
}

std::optional<QString> PellorinHome::addReframePoint(int index, double x)
{
    if (!validIndexOf(index, m_clips.size())) return std::nullopt;
    const ClipItem& clip = m_clips[index];
    const QString id = freshReframePointId(clip.transform().reframePoints());
    updateClip(index, withAddedReframePoint(clip, id, clipRelativePosition(clip, m_position), x), false);
    m_selectedReframePointId = id;
    requestRebuild();
    return id;
}

void PellorinHome::updateReframePointAt(int index, const ReframePoint& point, bool record)
{
    if (!validIndexOf(index, m_clips.size())) return;
    const std::optional<ClipItem> next = withUpdatedReframePoint(m_clips[index], point);
    if (!next) return;
    if (record) recordTimelineHistory();
    updateClip(index, *next, false);
}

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
