#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QString>

#include "app/clips/clip_list.h"
#include "app/clips/timeline_history.h"
#include "app/timeline/timeline_logic.h"

class QMouseEvent;
class QTimer;

namespace pellorin {

// The pointer on the timeline view: a press until it is a tap or a drag,
// the hover and its hit, a drag that scrolls the view, trims or moves a clip
// or moves a reframe point, the auto-scroll at the view's sides while a
// zoomed drag holds the pointer there, and the wheel's zoom steps.
//
// Owns: the press, the hit taken at the press, the hover, the drag's mode,
// the held clip (by id, its index re-found at each step) and point, the
// content width at the start, the undo snapshot taken at the start (a
// reframe point's drag keeps its own), the movement that rounding held
// back, the auto-scroll's speed and timer, and what is left of the wheel
// below one zoom step.
// May call: the clip list (edit, select, snapshot) and its Host, which the
// home state implements: the timeline's layout and scroll, the screen's
// focus, refreshes and cursor, taps, the menu, and the reframe point's move
// and end (which the reframe strip's drag owns).
class TimelinePointer {
public:
    class Host {
    public:
        struct Viewport {
            bool laidOut = false;  // a view that has a width
            double width = 0;
            double zoom = 1;
        };
        virtual double timelineContentWidth() const = 0;
        virtual double timelineScrollOffset() const = 0;
        virtual qint64 timelineDurationMs() const = 0;
        virtual timeline::Bands timelineBands() const = 0;
        virtual Viewport timelineViewport() const = 0;
        // A global position's x in the view.
        virtual double timelineViewX(QPointF globalPosition) const = 0;
        virtual std::optional<TimelineHit> hitTestTimeline(QPointF position, double contentWidth,
                                                           bool forceMove) const = 0;
        // Scrolls the view by dx within its limits; gives how far it went.
        virtual double scrollTimelineBy(double dx) = 0;
        // The cursor over the view when nothing is hovered or dragged.
        virtual Qt::CursorShape idleTimelineCursor() const = 0;
        virtual void setTimelineCursor(Qt::CursorShape shape) = 0;
        virtual void refreshTimelineHoverHint() = 0;
        virtual bool timelineDialogOpen() const = 0;
        virtual void requestEditorFocus() = 0;
        virtual void requestRebuild() = 0;
        virtual void cancelClipPreview() = 0;
        virtual void scrollSelectedClipIntoView() = 0;
        virtual void selectTimelineClipAt(QPointF position, double contentWidth) = 0;
        virtual void seekTimelineAt(QPointF position, double contentWidth) = 0;
        virtual void showTimelineClipContextMenu(QPointF position, QPoint globalPosition, double contentWidth) = 0;
        virtual void moveReframePointOnTimeline(int index, const QString& id, QPointF position, double contentWidth) = 0;
        // A drag ends (`record`: as end() was asked); a point drag's own
        // ending follows it.
        virtual void reframePointDragEnded(bool record) = 0;

    protected:
        ~Host() = default;
    };

    TimelinePointer(ClipList& clips, Host& host);
    ~TimelinePointer();

    // The view's mouse events.
    void press(QMouseEvent* event);
    void move(QMouseEvent* event);
    void release(QMouseEvent* event);

    // The hover at a view position; its hit is taken now.
    void hoverAt(QPointF position, Qt::KeyboardModifiers modifiers);
    void leave();
    // Ctrl went down or up under a still pointer: the hover hit is taken
    // again. True when the pointer is over the timeline.
    bool modifierChanged(bool controlHeld);
    // Whole zoom steps of a wheel turn; what is left below a step is kept
    // for the next turn.
    int wheelZoomSteps(QPoint angleDelta, bool altHeld);

    // A drag of a reframe point of the strip over clip `index` (its undo
    // step is the strip's drag's); a locked point (none) only clears what an
    // earlier drag held.
    void holdReframePoint(int index, std::optional<QString> pointId, double contentWidth);
    void update(QPointF localPosition, QPointF globalPosition, double dx, double contentWidth);
    // Ends the drag; the start snapshot is recorded unless `record` is false.
    void end(bool record = true);

    // An undo or redo put other clips back: the drag goes dead (its updates
    // find no mode) and keeps its start snapshot.
    void cancel();
    // The history was cleared: the start snapshot is no longer of use.
    void forgetSnapshot() { m_startSnapshot.reset(); }
    // A new media file: the hover position is forgotten.
    void forgetMedia() { m_hover.position.reset(); }
    // The screen ends: the auto-scroll stops.
    void shutDown() { stopAutoScroll(); }

    std::optional<TimelineDragMode> mode() const { return m_drag.mode; }
    const std::optional<QString>& reframePointId() const { return m_drag.reframePointId; }
    // The dragged clip's index, from its id; none when it is gone.
    std::optional<int> resolveClip();
    // Content coordinates.
    const std::optional<QPointF>& hoverPosition() const { return m_hover.position; }
    Qt::CursorShape cursor() const;

private:
    friend struct PellorinHomeProbe;  // tests read the drag through it

    // The button press it tracks until it becomes a tap or a drag.
    struct Press {
        bool down = false;
        bool dragging = false;
        QPointF position;  // viewport coordinates
        QPointF last;
        Qt::KeyboardModifiers modifiers;
    };

    void pointerDown(QPointF position, Qt::KeyboardModifiers modifiers);
    void clearPointerDown();
    void begin(QPointF position, double contentWidth, Qt::KeyboardModifiers modifiers);
    // Ends the drag when a dialog opening takes the focus (and the release).
    void watchFocus();
    double resizeClip(int index, double x, bool isStart, double contentWidth);
    double moveClip(int index, double dx, double contentWidth, bool carry);
    double autoScrollOverflow(QPointF globalPosition) const;
    void updateAutoScroll(double overflow, double contentWidth);
    void tickAutoScroll();
    void stopAutoScroll();
    void writeClip(int index, const ClipItem& clip);

    ClipList& m_clipList;
    Host& m_host;

    Press m_press;
    std::optional<TimelineHit> m_pointerDownHit;
    struct Hover {
        std::optional<QPointF> position;  // content coordinates
        double contentWidth = 0.0;
        std::optional<TimelineHit> hit;
    } m_hover;

    // The drag: its mode, the content width at its start (or the latest
    // auto-scroll's), the held clip (by id, its index resolved again at
    // every update and tick) and point.
    struct Drag {
        std::optional<TimelineDragMode> mode;
        double contentWidth = 0.0;
        std::optional<int> clipIndex;
        std::optional<QString> clipId;
        std::optional<QString> reframePointId;
    } m_drag;
    std::optional<TimelineHistoryEntry> m_startSnapshot;
    // Pointer movement, in milliseconds, that rounding or a limit held back.
    double m_remainderMs = 0;

    int m_wheelRemainder = 0;

    struct AutoScroll {
        double velocity = 0.0;
        std::unique_ptr<QTimer> timer;
    } m_autoScroll;
    // The focus watch of a drag (its context goes with this object).
    QObject m_focusContext;
    QMetaObject::Connection m_focusWatch;
};

}  // namespace pellorin
