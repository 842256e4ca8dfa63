#include "app/reframe/reframe_point_drag.h"

#include <utility>

#include "app/preview/slider_seek.h"
#include "app/reframe/reframe_logic.h"
#include "app/timeline/timeline_pointer.h"
#include "models/time_arithmetic.h"

namespace pellorin {

void ReframePointDrag::press(int index, const QString& id)
{
    m_pressSnapshot = m_clipList.snapshot();
    m_hooks.selectPoint(index, id);
}

void ReframePointDrag::begin(int index, const QString& id, double contentWidth)
{
    const QList<ClipItem>& clips = m_clipList.clips();
    if (!m_clipList.contains(index)) return;
    const std::optional<ReframePoint> point = findReframePoint(clips[index], id);
    if (!point) return;
    if (m_timeline.mode()) m_timeline.end();
    m_hooks.cancelClipPreview();
    const std::optional<TimelineHistoryEntry> pressSnapshot = std::exchange(m_pressSnapshot, std::nullopt);
    m_timeline.holdReframePoint(index, point->locked() ? std::nullopt : std::optional<QString>(id), contentWidth);
    m_startSnapshot.reset();
    m_held = false;
    if (!point->locked()) {
        // The start snapshot comes before the selection changes. The press
        // selected the point already; the step starts before that, unless
        // the clips changed in between.
        const bool pressed = pressSnapshot && pressSnapshot->clips == clips;
        m_startSnapshot = pressed ? *pressSnapshot : m_clipList.snapshot();
        m_held = true;
        // The playhead follows the point as it follows the slider: at once,
        // with keyframe seeks meanwhile and an exact one at the end.
        m_seek.begin();
        m_seeking = true;
    }
    m_clipList.select({index, id});
    m_hooks.scrollSelectedClipIntoView();
    m_hooks.refreshHoverBubble();
}

void ReframePointDrag::update(int index, const QString& id, QPointF position, double contentWidth)
{
    const QList<ClipItem>& clips = m_clipList.clips();
    if (!m_clipList.contains(index)) return;
    const std::optional<ReframePointMove> move =
        reframePointMovedTo(clips[index], id, position.x(), m_hooks.durationMs(), contentWidth);
    if (!move) return;
    if (move->clip) m_hooks.writeClip(index, *move->clip);
    if (m_seeking) m_seek.update(std::chrono::milliseconds(move->timeMs));
}

void ReframePointDrag::end(bool record)
{
    if (m_seeking) {
        m_seeking = false;
        // To the point's time when the drag's point is still there, else
        // where the playhead stands.
        Micros target = m_hooks.playhead();
        const std::optional<QString>& pointId = m_timeline.reframePointId();
        if (m_timeline.mode() == TimelineDragMode::moveReframePoint && pointId) {
            if (const std::optional<int> index = m_timeline.resolveClip()) {
                const ClipItem& clip = m_clipList.clips()[*index];
                if (const auto point = findReframePoint(clip, *pointId))
                    target = saturatingAdd(clip.start(), point->time());
            }
        }
        m_seek.end(target);
    }
    if (!m_held) return;
    m_held = false;
    // Recorded when the state differs from the drag's start, a changed
    // selection included.
    if (record && m_startSnapshot) m_clipList.edit({.dragStart = m_startSnapshot});
    m_startSnapshot.reset();
}

void ReframePointDrag::hoverAt(std::optional<QString> id)
{
    m_hoverPointId = std::move(id);
    m_hooks.refreshHoverBubble();
}

}  // namespace pellorin
