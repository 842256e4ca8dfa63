#pragma once

#include <array>

#include <QPointer>
#include <QWidget>

#include "app/shell/window_control.h"
#include "app/widgets/dialog_host.h"

namespace pellorin {

// One strip or corner of the resize border: a drag on it resizes the window
// at its edges.
class ResizeHandle : public QWidget {
    Q_OBJECT
public:
    ResizeHandle(Qt::Edges edges, QWidget* parent);
    Qt::Edges edges() const { return m_edges; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Qt::Edges m_edges;
    WindowDrag m_drag;
};

// The frame around everything the window shows: the child fills it, and
// while the window is not maximised an 8-pixel border along its four edges
// starts a resize of the window. In-window dialogs live between the child
// and that border.
class ResizeAwareFrame : public DialogHost {
    Q_OBJECT
public:
    static constexpr int kBorderWidth = 8;

    explicit ResizeAwareFrame(WindowControl* control, QWidget* parent = nullptr);

    // Takes `child` (null: an empty box) and shows it filling the frame; a
    // previous child is deleted.
    void setChild(QWidget* child);
    QWidget* child() const { return m_child; }

    bool isMaximized() const { return m_isMaximized; }
    bool resizeBorderVisible() const;
    // How often the frame rebuilt itself for a change of the maximised flag.
    int rebuildCount() const { return m_rebuildCount; }
    const std::array<ResizeHandle*, 8>& resizeHandles() const { return m_handles; }

    // Keeps the border above dialogs added later.
    void raiseResizeBorder();

    // The resize border stays usable and on top while dialogs are open.
    bool staysAboveDialogs(const QWidget* child) const override;
    void raiseAboveDialogs() override { raiseResizeBorder(); }

    void setMaximized(bool maximized);
    // Asks the window again; the answer arrives on the next event-loop turn
    // and is dropped when the frame is gone.
    void refreshMaximized();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    void layoutChildren();

    QPointer<WindowControl> m_control;
    QPointer<QWidget> m_child;
    std::array<ResizeHandle*, 8> m_handles{};
    bool m_isMaximized = false;
    int m_rebuildCount = 0;
};

}  // namespace pellorin
