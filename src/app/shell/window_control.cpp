/*
 * Wraps a top-level widget with window actions for show state, geometry and title, and reports its
 * moves, resizes and state changes as signals from an event filter. A move or resize first asks
 * the platform through startSystemMove or startSystemResize. When that fails, the control drives
 * the window itself: the begin call records pointer and geometry, dragTo applies the pointer delta
 * and endDrag stops. WindowDrag is the per-widget half that holds a press, waits for the
 * drag-start distance and then calls begin, dragTo and endDrag on the control found with of().
 */
#include "app/shell/window_control.h"

#include <algorithm>

#include <QEvent>
#include <QMouseEvent>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include "app/widgets/drag_start.h"

namespace pellorin {

// As a child of the window it is found by of(). m_lastState is seeded so that the first state
// change is compared with the real earlier state.
WindowControl::WindowControl(QWidget* window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
    m_lastState = window->windowState();
}

// Looks only among the direct children of the widget's top-level window, and gives null when there
// is no WindowControl there.
WindowControl* WindowControl::of(const QWidget* widget)
{
    if (!widget) return nullptr;
    const QWidget* top = widget->window();
    return top ? top->findChild<WindowControl*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool WindowControl::isMaximized() const
{
    return m_window && m_window->isMaximized();
}

bool WindowControl::isMinimized() const
{
    return m_window && m_window->isMinimized();
}

void WindowControl::maximize()
{
    if (m_window) m_window->showMaximized();
}

void WindowControl::unmaximize()
{
    if (m_window && m_window->isMaximized()) m_window->showNormal();
}

void WindowControl::toggleMaximized()
{
    if (isMaximized()) {
        unmaximize();
    } else {
        maximize();
    }
}

void WindowControl::minimize()
{
    if (m_window) m_window->showMinimized();
}

void WindowControl::restore()
{
    if (!m_window) return;
    if (m_window->isMinimized()) {
        // Returns to the state recorded on minimising, so a window minimised while maximised comes
        // back maximised.
        if (m_stateBeforeMinimize & Qt::WindowMaximized) {
            m_window->showMaximized();
        } else {
            m_window->showNormal();
        }
    } else if (!m_window->isVisible()) {
        m_window->show();
    }
}

void WindowControl::close()
{
    if (m_window) m_window->close();
}

void WindowControl::focus()
{
    if (!m_window) return;
    if (m_window->isMinimized()) restore();
    m_window->raise();
    m_window->activateWindow();
}

void WindowControl::setTitle(const QString& title)
{
    if (m_window) m_window->setWindowTitle(title);
}

QString WindowControl::title() const
{
    return m_window ? m_window->windowTitle() : QString();
}

QRect WindowControl::bounds() const
{
    return m_window ? m_window->frameGeometry() : QRect();
}

void WindowControl::setBounds(const QRect& bounds)
{
    if (m_window) m_window->setGeometry(bounds);
}

void WindowControl::beginMove(const QPoint& globalPos)
{
    if (!m_window) return;
    QWindow* handle = m_window->windowHandle();
    // After a platform move no drag state is set, so later dragTo calls return at once.
    if (handle && handle->startSystemMove()) return;
    if (m_window->isMaximized()) {
        // Leave the maximised state under the pointer, keeping the pointer
        // at the same share of the caption's width.
        const QRect maxGeometry = m_window->geometry();
        // Example: a maximised window at x = 0, 1920 px wide, pressed at x = 480 gives share 0.25.
        // With a 1280 px normal width, left = 480 - 320 = 160, so the pointer stays a quarter of
        // the way across. A zero width falls back to the middle.
        const double share =
            maxGeometry.width() > 0 ? double(globalPos.x() - maxGeometry.left()) / maxGeometry.width() : 0.5;
        m_window->showNormal();
        const QRect normal = m_window->geometry();
        const int left = globalPos.x() - int(share * normal.width());
        m_window->move(left, maxGeometry.top());
    }
    m_drag = Drag::move;
    m_dragStartPointer = globalPos;
    // The geometry is recorded after any unmaximise, so dragTo moves the normal-size window by the
    // pointer's total travel since globalPos.
    m_dragStartGeometry = m_window->geometry();
}

void WindowControl::beginResize(Qt::Edges edges, const QPoint& globalPos)
{
    // Without edges, or while the window is maximised, no resize starts.
    if (!m_window || !edges || m_window->isMaximized()) return;
    QWindow* handle = m_window->windowHandle();
    if (handle && handle->startSystemResize(edges)) return;
    m_drag = Drag::resize;
    m_dragEdges = edges;
    m_dragStartPointer = globalPos;
    m_dragStartGeometry = m_window->geometry();
}

void WindowControl::dragTo(const QPoint& globalPos)
{
    if (!m_window || m_drag == Drag::none) return;
    const QPoint delta = globalPos - m_dragStartPointer;
    if (m_drag == Drag::move) {
        m_window->move(m_dragStartGeometry.topLeft() + delta);
    } else {
        // The floor is the larger of the window's minimum size hint and its set minimum size.
        m_window->setGeometry(resizedGeometry(m_dragStartGeometry, m_dragEdges, delta,
                                              m_window->minimumSizeHint().expandedTo(m_window->minimumSize())));
    }
}

void WindowControl::endDrag()
{
    m_drag = Drag::none;
}

QRect WindowControl::resizedGeometry(const QRect& start, Qt::Edges edges, const QPoint& delta, const QSize& minimum)
{
    // A floor of at least 1 keeps the width and height positive.
    const int minWidth = std::max(1, minimum.width());
    const int minHeight = std::max(1, minimum.height());
    int left = start.left();
    int right = start.right();
    int top = start.top();
    int bottom = start.bottom();
    // QRect's right and bottom are inclusive, hence the ±1. Example: start (0,0)-(99,99), minimum
    // width 50, LeftEdge with delta.x 80 gives left = min(80, 99 - 50 + 1) = 50, a width of
    // exactly 50.
    if (edges & Qt::LeftEdge) left = std::min(left + delta.x(), right - minWidth + 1);
    if (edges & Qt::RightEdge) right = std::max(right + delta.x(), left + minWidth - 1);
    if (edges & Qt::TopEdge) top = std::min(top + delta.y(), bottom - minHeight + 1);
    if (edges & Qt::BottomEdge) bottom = std::max(bottom + delta.y(), top + minHeight - 1);
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

bool WindowControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
            case QEvent::Move:
                emit moved();
                break;
            case QEvent::Resize:
                emit resized();
                break;
            case QEvent::WindowStateChange: {
                const Qt::WindowStates now = m_window->windowState();
                const Qt::WindowStates before = m_lastState;
                m_lastState = now;
                const bool wasMin = before & Qt::WindowMinimized;
                const bool isMin = now & Qt::WindowMinimized;
                const bool wasMax = before & Qt::WindowMaximized;
                const bool isMax = now & Qt::WindowMaximized;
                if (isMin && !wasMin) {
                    // The state before minimising is kept for restore().
                    m_stateBeforeMinimize = before;
                    emit minimized();
                } else if (wasMin && !isMin) {
                    emit restored();
                }
                // While minimised, maximise changes are not reported. Minimising a maximised
                // window gives no unmaximized, and restoring from Min|Max to Max gives no
                // maximized.
                if (!isMin) {
                    if (isMax && !wasMax) emit maximized();
                    if (!isMax && wasMax) emit unmaximized();
                }
                break;
            }
            default:
                break;
        }
    }
    // The filter only watches; it never consumes an event.
    return QObject::eventFilter(watched, event);
}

bool WindowDrag::press(const QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return false;
    m_pressed = true;
    // Each press starts a fresh threshold check.
    m_started = false;
    m_pressPos = event->globalPosition().toPoint();
    return true;
}

bool WindowDrag::move(const QWidget* widget, const QMouseEvent* event)
{
    // Moves count only while a left press is held.
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)) return false;
    auto* control = WindowControl::of(widget);
    if (!control) return false;
    const QPoint pos = event->globalPosition().toPoint();
    if (!m_started) {
        // Below the drag-start distance the move is taken but nothing moves. The begin calls use
        // the press position, so the first dragTo already includes the travel that crossed the
        // threshold.
        if (!passedDragStartDistance(m_pressPos, pos)) return true;
        m_started = true;
        if (m_edges) {
            control->beginResize(m_edges, m_pressPos);
        } else {
            control->beginMove(m_pressPos);
        }
    }
    control->dragTo(pos);
    return true;
}

bool WindowDrag::release(const QWidget* widget, const QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return false;
    if (m_started) {
        if (auto* control = WindowControl::of(widget)) control->endDrag();
    }
    // Returns whether a press was held, and cancel resets the state for the next press.
    const bool taken = m_pressed;
    cancel();
    return taken;
}

}  // namespace pellorin
