/*
 * Lays one child widget over the whole frame and puts eight ResizeHandle widgets on top: four edge
 * strips and four corners, each passing its drag through a WindowDrag to
 * WindowControl::beginResize. The frame tracks the window's maximised state from WindowControl
 * signals and hides the handles while the window is maximised. Each layout pass, child change and
 * added widget raises the handles again, so dialogs placed over the child stay below the border.
 */
#include "app/shell/resize_aware_frame.h"

#include <algorithm>

#include <QApplication>
#include <QChildEvent>
#include <QMouseEvent>
#include <QTimer>

#include "app/shell/window_control.h"

namespace pellorin {

namespace {

// A corner pair on one diagonal shares a diagonal cursor and left or right alone gets the
// horizontal one. Everything else, top or bottom alone included, gets the vertical cursor.
Qt::CursorShape cursorFor(Qt::Edges edges)
{
    const bool left = edges & Qt::LeftEdge;
    const bool right = edges & Qt::RightEdge;
    const bool top = edges & Qt::TopEdge;
    const bool bottom = edges & Qt::BottomEdge;
    if ((left && top) || (right && bottom)) return Qt::SizeFDiagCursor;
    if ((right && top) || (left && bottom)) return Qt::SizeBDiagCursor;
    if (left || right) return Qt::SizeHorCursor;
    return Qt::SizeVerCursor;
}

}  // namespace

// m_drag is given the edges, so a drag on the handle starts a resize instead of a move.
ResizeHandle::ResizeHandle(Qt::Edges edges, QWidget* parent) : QWidget(parent), m_edges(edges), m_drag(edges)
{
    setCursor(cursorFor(edges));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void ResizeHandle::mousePressEvent(QMouseEvent* event)
{
    if (!m_drag.press(event)) return QWidget::mousePressEvent(event);
    event->accept();
}

void ResizeHandle::mouseMoveEvent(QMouseEvent* event)
{
    m_drag.move(this, event);
}

void ResizeHandle::mouseReleaseEvent(QMouseEvent* event)
{
    m_drag.release(this, event);
}

ResizeAwareFrame::ResizeAwareFrame(WindowControl* control, QWidget* parent) : DialogHost(parent), m_control(control)
{
    const std::array<Qt::Edges, 8> edges{
        Qt::Edges(Qt::TopEdge),        Qt::Edges(Qt::BottomEdge),      Qt::Edges(Qt::LeftEdge),
        Qt::Edges(Qt::RightEdge),      Qt::TopEdge | Qt::LeftEdge,     Qt::TopEdge | Qt::RightEdge,
        Qt::BottomEdge | Qt::LeftEdge, Qt::BottomEdge | Qt::RightEdge,
    };
    // layoutChildren addresses handles by index: 0 top, 1 bottom, 2 left, 3 right, then the
    // top-left, top-right, bottom-left and bottom-right corners.
    for (size_t i = 0; i < edges.size(); ++i) m_handles[i] = new ResizeHandle(edges[i], this);
    // Installs an empty placeholder, so m_child is set from construction on.
    setChild(nullptr);
    if (m_control) {
        connect(m_control, &WindowControl::maximized, this, [this] { setMaximized(true); });
        connect(m_control, &WindowControl::unmaximized, this, [this] { setMaximized(false); });
        connect(m_control, &WindowControl::resized, this, &ResizeAwareFrame::refreshMaximized);
    }
    refreshMaximized();
}

void ResizeAwareFrame::setChild(QWidget* child)
{
    // A previous child is destroyed later, through the event loop. Passing the current child again
    // keeps it.
    if (m_child && m_child != child) m_child->deleteLater();
    if (!child) {
        child = new QWidget(this);
        child->setMinimumSize(0, 0);
    }
    child->setParent(this);
    m_child = child;
    // Lowered so dialogs and handles stay above it.
    m_child->lower();
    m_child->show();
    layoutChildren();
    raiseResizeBorder();
}

bool ResizeAwareFrame::resizeBorderVisible() const
{
    return !m_isMaximized;
}

void ResizeAwareFrame::raiseResizeBorder()
{
    for (auto* handle : m_handles) {
        handle->setVisible(!m_isMaximized);
        handle->raise();
    }
}

bool ResizeAwareFrame::staysAboveDialogs(const QWidget* child) const
{
    return std::find(m_handles.begin(), m_handles.end(), child) != m_handles.end();
}

void ResizeAwareFrame::setMaximized(bool maximized)
{
    // The early return makes rebuildCount count only real changes of the flag.
    if (maximized == m_isMaximized) return;
    m_isMaximized = maximized;
    ++m_rebuildCount;
    layoutChildren();
    raiseResizeBorder();
}

void ResizeAwareFrame::refreshMaximized()
{
    // The timer is bound to this frame, so it is dropped when the frame is gone; m_control is
    // still checked because the control may be gone too.
    QTimer::singleShot(0, this, [this] {
        if (m_control) setMaximized(m_control->isMaximized());
    });
}

void ResizeAwareFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void ResizeAwareFrame::childEvent(QChildEvent* event)
{
    QWidget::childEvent(event);
    // A widget added above the child (a dialog) must not cover the border.
    if (event->type() == QEvent::ChildAdded && event->child()->isWidgetType()) {
        // Deferred to the next event-loop turn, so a raise the new widget gets later in this turn
        // still ends below the handles.
        QTimer::singleShot(0, this, [this] { raiseResizeBorder(); });
    }
}

void ResizeAwareFrame::layoutChildren()
{
    if (m_child) m_child->setGeometry(rect());
    // For a 1280 x 800 frame the top strip is (8, 0, 1264, 8), the right strip (1272, 8, 8, 784)
    // and the bottom-right corner (1272, 792, 8, 8). Strip lengths clamp to 0 below 16 px.
    const int b = kBorderWidth;
    const int w = width();
    const int h = height();
    m_handles[0]->setGeometry(b, 0, std::max(0, w - 2 * b), b);
    m_handles[1]->setGeometry(b, h - b, std::max(0, w - 2 * b), b);
    m_handles[2]->setGeometry(0, b, b, std::max(0, h - 2 * b));
    m_handles[3]->setGeometry(w - b, b, b, std::max(0, h - 2 * b));
    m_handles[4]->setGeometry(0, 0, b, b);
    m_handles[5]->setGeometry(w - b, 0, b, b);
    m_handles[6]->setGeometry(0, h - b, b, b);
    m_handles[7]->setGeometry(w - b, h - b, b, b);
}

}  // namespace pellorin
