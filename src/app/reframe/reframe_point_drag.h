#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QPointF>
#include <QString>

#include "app/clips/clip_list.h"
#include "app/clips/timeline_history.h"
#include "models/clip_item.h"

namespace pellorin {

class SliderSeek;
class TimelinePointer;

// The pointer on the reframe strip: the point it hovers, a press that
// selects a point, and a drag of that point along the strip, which the
// playhead follows as it follows the slider.
//
// Owns: the hovered point, the clips as they were before the press selected
// its point, the undo snapshot taken at the drag's start, and whether the
// playhead follows the drag.
// May call: the clip list (select, snapshot, and an edit that records the
// snapshot), the timeline's pointer (which holds the drag on the timeline
// and ends it when its clip, its point or the focus goes), the slider seek,
// and the hooks it is built with. It never reads widgets.
class ReframePointDrag {
public:
    using Micros = std::chrono::microseconds;
    struct Hooks {
        // Selects the point and seeks to it, as a click on it does.
        std::function<void(int index, const QString& id)> selectPoint;
        std::function<void()> cancelClipPreview;
        std::function<void()> scrollSelectedClipIntoView;
        std::function<void()> refreshHoverBubble;
        std::function<qint64()> durationMs;
        // Writes a drag step's clip, unrecorded, the screen refreshed.
        std::function<void(int index, const ClipItem& clip)> writeClip;
        std::function<Micros()> playhead;
    };

    ReframePointDrag(ClipList& clips, TimelinePointer& timeline, SliderSeek& seek, Hooks hooks)
        : m_clipList(clips), m_timeline(timeline), m_seek(seek), m_hooks(std::move(hooks))
    {
    }

    // A press on point `id` of clip `index`: it is selected, and the state
    // before that is kept for a drag that may follow.
    void press(int index, const QString& id);
    // The press became a drag: the fixed start point is only selected;
    // another point is held on the timeline, and the playhead follows it.
    void begin(int index, const QString& id, double contentWidth);
    // The held point under `position` (content coordinates).
    void update(int index, const QString& id, QPointF position, double contentWidth);
    // The timeline's drag ended: the playhead's following ends with an exact
    // seek, and the start snapshot becomes an undo step when `record` is set
    // and the state changed.
    void end(bool record);

    // An undo or redo put other clips back: the drag goes dead and keeps its
    // start snapshot until it ends.
    void cancel() { m_held = false; }
    // The history was cleared: the start snapshot is no longer of use.
    void forgetSnapshot() { m_startSnapshot.reset(); }

    void hoverAt(std::optional<QString> id);
    const std::optional<QString>& hoverPointId() const { return m_hoverPointId; }

private:
    friend struct PellorinHomeProbe;  // tests hover points through it

    ClipList& m_clipList;
    TimelinePointer& m_timeline;
    SliderSeek& m_seek;
    Hooks m_hooks;

    std::optional<QString> m_hoverPointId;
    // The state before a press selected its point: the start of the drag
    // that may follow, so a drag that only selected its point records that too.
    std::optional<TimelineHistoryEntry> m_pressSnapshot;
    std::optional<TimelineHistoryEntry> m_startSnapshot;
    // A movable point is held (until the drag ends or an undo).
    bool m_held = false;
    // The playhead follows the held point.
    bool m_seeking = false;
};

}  // namespace pellorin
