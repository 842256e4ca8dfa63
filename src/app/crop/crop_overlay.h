#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QPointF>
#include <QStringList>
#include <QWidget>

#include "app/crop/crop_overlay_logic.h"

class QWheelEvent;

namespace pellorin {

// What the crop overlay paints.
struct CropOverlayModel {
    std::optional<CropOverlayGeometry> geometry;
    bool showStaticFrame = false;
    QColor standardFrameColor;
    QColor portraitFrameColor;
    QStringList tooltipLines;
    Qt::CursorShape cursor = Qt::ArrowCursor;
};

// The pointer on the overlay. A drag starts once the pointer has left the
// press position by 2 px with the left button held; a plain click starts
// none.
struct CropOverlayActions {
    std::function<void(QPointF)> hover;
    std::function<void()> leave;
    std::function<void(QPointF)> pressed;
    std::function<void(QPointF)> dragStart;  // the press position
    std::function<void(QPointF)> dragUpdate;
    std::function<void()> dragEnd;
    std::function<void(QWheelEvent*)> wheel;
};

// The dimming, the standard and portrait frames and the value tooltip over
// the preview video, painted from a model.
class CropOverlay : public QWidget {
    Q_OBJECT
public:
    explicit CropOverlay(CropOverlayActions actions, QWidget* parent = nullptr);

    const CropOverlayModel& model() const { return m_model; }
    // Repaints only when something drawn changed.
    void setModel(CropOverlayModel model);
    bool dragging() const { return m_dragging; }
    int paintCount() const { return m_paintCount; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void finishDrag();

    CropOverlayActions m_actions;
    CropOverlayModel m_model;
    std::optional<QPointF> m_pressPosition;
    bool m_dragging = false;
    int m_paintCount = 0;
};

}  // namespace pellorin
