#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QMouseEvent;

namespace pellorin {

// Control of the frameless main window: its state, the operations on it and
// the events it reports. One lives as a child of the window; widgets inside
// the window find it with `WindowControl::of`.
class WindowControl : public QObject {
    Q_OBJECT
public:
    explicit WindowControl(QWidget* window);

    // The control of the window that holds `widget`, or null.
    static WindowControl* of(const QWidget* widget);

    QWidget* window() const { return m_window; }

    bool isMaximized() const;
    bool isMinimized() const;
    void maximize();
    void unmaximize();
    void toggleMaximized();
    void minimize();
    // Brings a minimised window back to the state it had before.
    void restore();
    void close();
    // Raises and activates the window.
    void focus();
    void setTitle(const QString& title);
    QString title() const;
    // Outer bounds in global coordinates.
    QRect bounds() const;
    void setBounds(const QRect& bounds);

    // A move or resize drag, begun once the pointer has moved with the
    // button held. The system's own move or resize is used where the
    // platform grants it; otherwise the window follows `dragTo` by hand.
    void beginMove(const QPoint& globalPos);
    void beginResize(Qt::Edges edges, const QPoint& globalPos);
    void dragTo(const QPoint& globalPos);
    void endDrag();
    bool isDraggingByHand() const { return m_drag != Drag::none; }

    // Geometry of a resize by hand from `start` when the pointer has moved by
    // `delta` at `edges`, kept at least `minimum` large; the opposite edges
    // stay in place.
    static QRect resizedGeometry(const QRect& start, Qt::Edges edges, const QPoint& delta, const QSize& minimum);

signals:
    void moved();
    void resized();
    void maximized();
    void unmaximized();
    void minimized();
    void restored();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Drag { none, move, resize };

    QPointer<QWidget> m_window;
    Qt::WindowStates m_lastState = Qt::WindowNoState;
    Qt::WindowStates m_stateBeforeMinimize = Qt::WindowNoState;
    Drag m_drag = Drag::none;
    Qt::Edges m_dragEdges;
    QPoint m_dragStartPointer;
    QRect m_dragStartGeometry;
};

// One press-and-drag on a widget that moves the window (edges empty) or
// resizes it at `edges`: the move or resize begins once the left button held
// has passed the drag start distance.
class WindowDrag {
public:
    explicit WindowDrag(Qt::Edges edges = {}) : m_edges(edges) {}

    // Each returns whether it took the event.
    bool press(const QMouseEvent* event);
    bool move(const QWidget* widget, const QMouseEvent* event);
    bool release(const QWidget* widget, const QMouseEvent* event);
    void cancel() { m_pressed = m_started = false; }

private:
    Qt::Edges m_edges;
    bool m_pressed = false;
    bool m_started = false;
    QPoint m_pressPos;
};

}  // namespace pellorin
