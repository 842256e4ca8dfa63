/*
 * A mouse state machine for the timeline view. A left press stores the hit under the pointer and
 * waits: a release first is a click (Shift seeks, otherwise the clip is selected), and moving past
 * the drag-start distance begins a drag. The drag scrolls the view, moves or trims the hit clip
 * through the timeline logic, or moves a reframe point handed in by holdReframePoint. Every drag
 * step first re-finds the held clip by id and ends the drag if the clip is gone or a dialog has
 * opened. In a zoomed view, a pointer past the view's sides starts a timer that scrolls and edits
 * in step; end() records the undo snapshot taken at the start of a clip drag.
 */
#include "app/timeline/timeline_pointer.h"

#include <utility>

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include "app/widgets/drag_start.h"

namespace pellorin {

namespace tl = timeline;

TimelinePointer::TimelinePointer(ClipList& clips, Host& host) : m_clipList(clips), m_host(host) {}

TimelinePointer::~TimelinePointer() = default;

// ---------------------------------------------------------------- Pointer events

void TimelinePointer::press(QMouseEvent* event)
{
    const QPointF position = event->position();
    const double cw = m_host.timelineContentWidth();
    if (event->button() == Qt::RightButton) {
        // A right press ends a running drag; the menu opens on press.
        if (m_drag.mode || m_press.dragging) end();
        m_press = {};
        m_host.requestEditorFocus();
        clearPointerDown();
        m_host.showTimelineClipContextMenu(position, event->globalPosition().toPoint(), cw);
        return;
    }
    // Every non-right press reaches this line and takes a hit, but only a left press starts a
    // tracked press below.
    pointerDown(position, event->modifiers());
    if (event->button() == Qt::LeftButton) {
        // position stays fixed for the drag-start distance test; last moves with each step to give
        // incremental dx.
        m_press = {.down = true, .dragging = false, .position = position, .last = position, .modifiers = event->modifiers()};
    }
}

void TimelinePointer::move(QMouseEvent* event)
{
    const QPointF position = event->position();
    const double cw = m_host.timelineContentWidth();
    // The button state is read from the move itself because the release may have gone to another
    // receiver.
    const bool held = event->buttons() & Qt::LeftButton;
    if (m_press.dragging) {
        if (!held) {
            // The release went elsewhere: the drag ends here.
            end();
        } else {
            // The step is relative to the previous move: last x 100, now 103 gives dx 3, and a
            // zero step is skipped.
            const double dx = position.x() - m_press.last.x();
            m_press.last = position;
            if (dx != 0) update(position, event->globalPosition(), dx, cw);
            return;
        }
    } else if (m_press.down) {
        // The button came up unseen: the press is dropped without the click that release() would
        // have made.
        if (!held) {
            m_press = {};
            clearPointerDown();
        } else if (passedDragStartDistance(m_press.position, position)) {
            m_press.dragging = true;
            m_host.requestEditorFocus();
            // The drag begins at the press position, so its hit is where the button went down, and
            // the first step spans the whole distance: press at x 50, pointer at 58 gives dx 8.
            begin(m_press.position, cw, m_press.modifiers);
            const double dx = position.x() - m_press.position.x();
            m_press.last = position;
            update(position, event->globalPosition(), dx, cw);
            return;
        } else {
            // Below the threshold nothing else happens, and the hover is not updated while the
            // button is down.
            return;
        }
    }
    // Reached with no press, or after a drag whose release was lost has just ended.
    hoverAt(position, event->modifiers());
}

void TimelinePointer::release(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    // The copy lets m_press be cleared before end() and the host calls run.
    const Press press = m_press;
    m_press = {};
    if (press.dragging) {
        end();
        return;
    }
    // No tracked press, as after a right press cleared it: nothing is done.
    if (!press.down) return;
    // A click: focus to the editor, then Shift seeks, else the clip is selected.
    const double cw = m_host.timelineContentWidth();
    m_host.requestEditorFocus();
    if (press.modifiers & Qt::ShiftModifier) m_host.seekTimelineAt(press.position, cw);
    else m_host.selectTimelineClipAt(press.position, cw);
    clearPointerDown();
}

void TimelinePointer::pointerDown(QPointF position, Qt::KeyboardModifiers modifiers)
{
    // The hit is taken at the press itself: a hover hit may be stale after a
    // menu, an undo or a delete under a still pointer.
    const QPointF content(position.x() + m_host.timelineScrollOffset(), position.y());
    // Ctrl is passed as forceMove, and the x is turned into content coordinates by adding the
    // scroll offset.
    m_pointerDownHit =
        m_host.hitTestTimeline(content, m_host.timelineContentWidth(), modifiers.testFlag(Qt::ControlModifier));
    m_host.requestRebuild();
}

void TimelinePointer::clearPointerDown()
{
    // Nothing held means nothing to redraw, so no rebuild is asked for.
    if (!m_pointerDownHit) return;
    m_pointerDownHit.reset();
    m_host.requestRebuild();
}

// ---------------------------------------------------------------- Hover

void TimelinePointer::hoverAt(QPointF position, Qt::KeyboardModifiers modifiers)
{
    const double cw = m_host.timelineContentWidth();
    const QPointF content(position.x() + m_host.timelineScrollOffset(), position.y());
    // Position and width are kept so modifierChanged can take the hit again without a new event.
    m_hover.position = content;
    m_hover.contentWidth = cw;
    m_hover.hit = m_host.hitTestTimeline(content, cw, modifiers.testFlag(Qt::ControlModifier));
    // The hover takes the narrow path: bubble and cursor only.
    m_host.refreshTimelineHoverHint();
    m_host.setTimelineCursor(cursor());
}

void TimelinePointer::leave()
{
    // Already cleared: the hint is not refreshed a second time.
    if (!m_hover.position && m_hover.contentWidth == 0 && !m_hover.hit) return;
    m_hover.position.reset();
    m_hover.contentWidth = 0;
    m_hover.hit.reset();
    m_host.refreshTimelineHoverHint();
}

bool TimelinePointer::modifierChanged(bool controlHeld)
{
    if (m_hover.position && m_hover.contentWidth > 0) {
        m_hover.hit = m_host.hitTestTimeline(*m_hover.position, m_hover.contentWidth, controlHeld);
        m_host.setTimelineCursor(cursor());
    }
    // The result is whether a hover position exists, even when the width was 0 and no new hit was
    // taken.
    return m_hover.position.has_value();
}

int TimelinePointer::wheelZoomSteps(QPoint angleDelta, bool altHeld)
{
    const tl::WheelSteps steps = tl::wheelZoomSteps(angleDelta, m_wheelRemainder, altHeld);
    // The leftover below one step is carried into the next wheel turn.
    m_wheelRemainder = steps.remainder;
    return steps.steps;
}

Qt::CursorShape TimelinePointer::cursor() const
{
    const auto forMode = [](TimelineDragMode mode) {
        switch (mode) {
            case TimelineDragMode::resizeStart:
            case TimelineDragMode::resizeEnd:
                return Qt::SizeHorCursor;
            case TimelineDragMode::moveClip:
            case TimelineDragMode::moveReframePoint:
                return Qt::SizeAllCursor;
            case TimelineDragMode::scroll:
                return Qt::ClosedHandCursor;
        }
        // Reached only for a value outside the listed modes.
        return Qt::ArrowCursor;
    };
    // A running drag's mode decides first, then the hovered hit, then the host's idle cursor.
    if (m_drag.mode) return forMode(*m_drag.mode);
    if (m_hover.position && m_hover.contentWidth > 0 && m_hover.hit) return forMode(m_hover.hit->hitMode);
    return m_host.idleTimelineCursor();
}

// ---------------------------------------------------------------- Drags

void TimelinePointer::begin(QPointF position, double contentWidth, Qt::KeyboardModifiers modifiers)
{
    const QPointF content(position.x() + m_host.timelineScrollOffset(), position.y());
    const tl::Bands b = m_host.timelineBands();
    const QList<ClipItem>& clips = m_clipList.clips();
    m_remainderMs = 0;
    m_drag.clipId.reset();
    // A press in the reframe strip scrolls the view here; it holds no clip and takes no snapshot.
    if (b.inReframeStrip(content.y())) {
        m_drag.mode = TimelineDragMode::scroll;
        m_drag.clipIndex.reset();
        m_drag.reframePointId.reset();
        m_startSnapshot.reset();
        m_drag.contentWidth = contentWidth;
    } else {
        // The hit from the press is preferred; a new hit test is only a fallback.
        std::optional<TimelineHit> hit =
            m_pointerDownHit ? m_pointerDownHit
                             : m_host.hitTestTimeline(content, contentWidth, modifiers.testFlag(Qt::ControlModifier));
        // The list may have changed since the press (a key deleted a clip).
        if (hit && !m_clipList.contains(hit->clipIndex)) hit.reset();
        if (hit) m_host.cancelClipPreview();
        m_pointerDownHit.reset();
        // A press on empty space scrolls the view.
        m_drag.mode = hit ? hit->hitMode : TimelineDragMode::scroll;
        m_drag.clipIndex = hit ? std::optional<int>(hit->clipIndex) : std::nullopt;
        m_drag.reframePointId.reset();
        m_drag.contentWidth = contentWidth;
        m_startSnapshot.reset();
        if (hit) {
            // The id lets resolveClip find the clip again if its index shifts, and the snapshot is
            // taken before any edit, as the undo start.
            m_drag.clipId = clips[hit->clipIndex].id();
            m_startSnapshot = m_clipList.snapshot();
            // The clip is selected while the currently selected reframe point is kept.
            m_clipList.select({hit->clipIndex, m_clipList.selectedReframePointId()});
        }
        m_host.requestRebuild();
        if (hit) m_host.scrollSelectedClipIntoView();
    }
    watchFocus();
    m_host.setTimelineCursor(cursor());
}

void TimelinePointer::holdReframePoint(int index, std::optional<QString> pointId, double contentWidth)
{
    // Everything is cleared first, so a call without a point leaves no clip held; m_startSnapshot
    // stays empty, so end() records nothing for a point drag.
    m_pointerDownHit.reset();
    m_drag.clipIndex.reset();
    m_drag.clipId.reset();
    m_drag.reframePointId.reset();
    m_startSnapshot.reset();
    if (pointId && m_clipList.contains(index)) {
        m_drag.mode = TimelineDragMode::moveReframePoint;
        m_drag.clipIndex = index;
        m_drag.clipId = m_clipList.clips()[index].id();
        m_drag.reframePointId = pointId;
        watchFocus();
    }
    m_drag.contentWidth = contentWidth;
}

void TimelinePointer::watchFocus()
{
    // A dialog opening mid-drag takes the focus and swallows the release.
    QObject::disconnect(m_focusWatch);
    m_focusWatch = QObject::connect(qApp, &QApplication::focusChanged, &m_focusContext, [this] {
        if (m_drag.mode && m_host.timelineDialogOpen()) end();
    });
}

std::optional<int> TimelinePointer::resolveClip()
{
    if (!m_drag.clipIndex) return std::nullopt;
    const QList<ClipItem>& clips = m_clipList.clips();
    if (m_drag.clipId) {
        const int at = *m_drag.clipIndex;
        // Fast path: the stored index still holds the same clip.
        if (m_clipList.contains(at) && clips[at].id() == *m_drag.clipId) return at;
        // Otherwise the clip is searched by id and the new index cached: with the clip at 3, a
        // deletion before it gives 2.
        const std::optional<int> found = m_clipList.indexOf(*m_drag.clipId);
        if (found) m_drag.clipIndex = found;
        return found;
    }
    // Without an id, only the index's bounds are checked.
    return m_clipList.contains(m_drag.clipIndex) ? m_drag.clipIndex : std::nullopt;
}

void TimelinePointer::update(QPointF localPosition, QPointF globalPosition, double dx, double contentWidth)
{
    // A drag stopped by cancel() has no mode, so its updates do nothing.
    if (!m_drag.mode) return;
    if (m_host.timelineDialogOpen()) {
        end();
        return;
    }
    const TimelineDragMode mode = *m_drag.mode;
    if (mode == TimelineDragMode::scroll) {
        // The content follows the pointer: a drag of 10 px to the right scrolls the view 10 px
        // back, within the host's limits.
        m_host.scrollTimelineBy(-dx);
        return;
    }
    const std::optional<int> index = resolveClip();
    if (!index) {
        // The clip is gone (deleted meanwhile): nothing is left to drag.
        end(false);
        return;
    }
    const QList<ClipItem>& clips = m_clipList.clips();
    if (mode == TimelineDragMode::moveReframePoint) {
        // The drag holds its point by id; it ends when the point is gone.
        if (!m_drag.reframePointId || !findReframePoint(clips[*index], *m_drag.reframePointId)) {
            end(false);
            return;
        }
        // The point is placed at the pointer's content x, not moved by dx.
        m_host.moveReframePointOnTimeline(*index, *m_drag.reframePointId,
                                          QPointF(localPosition.x() + m_host.timelineScrollOffset(), localPosition.y()),
                                          contentWidth);
        return;
    }
    const qint64 duration = m_host.timelineDurationMs();
    const ClipItem& clip = clips[*index];
    const Host::Viewport view = m_host.timelineViewport();
    // The edge step gets the clip's current marker and dx, plus whether auto-scroll can run (laid
    // out and zoomed past 1).
    const tl::EdgeDrag step = tl::edgeDrag(tl::dragMarkerPosition(clip, mode, duration, contentWidth, dx), dx,
                                           view.laidOut && view.zoom > 1, view.width, m_host.timelineScrollOffset());
    const double overflow = autoScrollOverflow(globalPosition);
    // While the timer runs and the pointer is past a side, the tick makes the edit and this step
    // only steers the speed.
    const bool steering = m_autoScroll.timer && overflow != 0;
    if (!steering) {
        if (mode == TimelineDragMode::moveClip) {
            moveClip(*index, step.appliedDelta, contentWidth, true);
        } else if (duration > 0) {
            // Held-back milliseconds become pixels: 20 ms of 10000 ms over 1000 px adds 2 px.
            const double carried = m_remainderMs / double(duration) * contentWidth;
            resizeClip(*index, step.markerX + carried, mode == TimelineDragMode::resizeStart, contentWidth);
        }
    }
    updateAutoScroll(overflow, contentWidth);
}

void TimelinePointer::writeClip(int index, const ClipItem& clip)
{
    // Every edit of the clip list goes through this bounds check.
    if (!m_clipList.contains(index)) return;
    m_clipList.edit({.index = index, .clip = clip});
}

double TimelinePointer::resizeClip(int index, double x, bool isStart, double contentWidth)
{
    if (!m_clipList.contains(index)) return 0;
    const tl::ClipEdit edit =
        tl::resizeClip(m_clipList.clips()[index], x, isStart, m_host.timelineDurationMs(), contentWidth);
    // Unlike a move, a trim always replaces the remainder with the new one.
    m_remainderMs = edit.remainderMs;
    if (edit.clip) writeClip(index, *edit.clip);
    return edit.appliedPx;
}

double TimelinePointer::moveClip(int index, double dx, double contentWidth, bool carry)
{
    if (!m_clipList.contains(index)) return 0;
    // With carry false, as in an auto-scroll tick, the remainder is neither used nor changed.
    const tl::ClipEdit edit = tl::moveClip(m_clipList.clips()[index], dx, carry ? m_remainderMs : 0,
                                           m_host.timelineDurationMs(), contentWidth);
    if (carry) m_remainderMs = edit.remainderMs;
    if (edit.clip) writeClip(index, *edit.clip);
    // The pixels actually applied, which the tick compares with its scroll.
    return edit.appliedPx;
}

void TimelinePointer::end(bool record)
{
    // The watch is dropped first so it cannot call end() again while this one runs.
    QObject::disconnect(m_focusWatch);
    m_press = {};
    // The host is told on every call, even when no drag was running.
    m_host.reframePointDragEnded(record);
    // No drag: only the hit taken at the press is cleared.
    if (!m_drag.mode && !m_drag.clipIndex) {
        clearPointerDown();
    } else {
        // Recorded when the state differs from the drag's start, a changed
        // selection included.
        if (record && m_startSnapshot) m_clipList.edit({.dragStart = m_startSnapshot});
        m_drag.mode.reset();
        m_drag.clipIndex.reset();
        m_drag.reframePointId.reset();
        m_startSnapshot.reset();
        m_drag.contentWidth = 0;
        m_pointerDownHit.reset();
        m_host.requestRebuild();
    }
    m_drag.clipId.reset();
    m_remainderMs = 0;
    stopAutoScroll();
    m_host.setTimelineCursor(cursor());
}

void TimelinePointer::cancel()
{
    // cancel() keeps the snapshot, the clip id and the remainder, and its focus watch finds no
    // mode and does nothing.
    m_drag.mode.reset();
    m_drag.clipIndex.reset();
    m_drag.reframePointId.reset();
    stopAutoScroll();
}

// ---------------------------------------------------------------- Auto-scroll

double TimelinePointer::autoScrollOverflow(QPointF globalPosition) const
{
    const Host::Viewport view = m_host.timelineViewport();
    const bool active = view.laidOut && view.zoom > 1;
    // Outside a laid-out view zoomed past 1, there is no overflow and so no auto-scroll.
    if (!active) return 0;
    return tl::autoScrollOverflow(active, m_host.timelineViewX(globalPosition), view.width, m_autoScroll.velocity);
}

void TimelinePointer::updateAutoScroll(double overflow, double contentWidth)
{
    // A pointer back inside the view, or a zero width, stops the timer and clears the speed.
    if (overflow == 0 || contentWidth <= 0) {
        stopAutoScroll();
        return;
    }
    m_autoScroll.velocity = tl::autoScrollVelocity(overflow);
    m_drag.contentWidth = contentWidth;
    // The timer is made once per run; later updates only change the speed.
    if (!m_autoScroll.timer) {
        m_autoScroll.timer = std::make_unique<QTimer>();
        m_autoScroll.timer->setInterval(tl::kAutoScrollIntervalMs);
        // The timer is its own connection context, so resetting it also drops the connection.
        QObject::connect(m_autoScroll.timer.get(), &QTimer::timeout, m_autoScroll.timer.get(),
                         [this] { tickAutoScroll(); });
        m_autoScroll.timer->start();
    }
}

void TimelinePointer::tickAutoScroll()
{
    // A scroll drag holds no clip, so its timer is stopped on the first tick.
    if (!m_drag.mode || !m_drag.clipIndex || m_drag.contentWidth <= 0 || m_autoScroll.velocity == 0) {
        stopAutoScroll();
        return;
    }
    if (m_host.timelineDialogOpen()) {
        end();
        return;
    }
    const std::optional<int> index = resolveClip();
    if (!index) {
        end(false);
        return;
    }
    const double width = m_drag.contentWidth;
    // The speed is scaled by 0.016 per tick: 500 gives 8 px.
    const double step = m_autoScroll.velocity * 0.016;
    const TimelineDragMode mode = *m_drag.mode;
    if (mode == TimelineDragMode::moveClip) {
        const double scrolled = m_host.scrollTimelineBy(step);
        if (scrolled != 0) {
            const double moved = moveClip(*index, scrolled, width, false);
            // The view scrolls first and the clip follows by what really scrolled; if a limit
            // moved it less, say 5 of 8, the view goes back 3 so the clip stays under the pointer.
            if (moved != scrolled) m_host.scrollTimelineBy(moved - scrolled);
        }
    } else if (mode == TimelineDragMode::resizeStart || mode == TimelineDragMode::resizeEnd) {
        const double scrolled = m_host.scrollTimelineBy(step);
        if (scrolled != 0) {
            const double marker =
                tl::dragMarkerPosition(m_clipList.clips()[*index], mode, m_host.timelineDurationMs(), width);
            const double remainder = m_remainderMs;
            const double applied = resizeClip(*index, marker + scrolled, mode == TimelineDragMode::resizeStart, width);
            // The remainder is put back because the scroll correction below keeps the edge under
            // the pointer.
            m_remainderMs = remainder;  // the view's correction below keeps the edge in place
            if (applied != scrolled) m_host.scrollTimelineBy(applied - scrolled);
        }
    }
}

void TimelinePointer::stopAutoScroll()
{
    m_autoScroll.velocity = 0;
    // Clearing the timer destroys it, so no tick follows.
    m_autoScroll.timer.reset();
}

}  // namespace pellorin
