#pragma once

#include <functional>

#include <QColor>
#include <QImage>
#include <QList>
#include <QWidget>

#include "app/reframe/reframe_logic.h"

namespace pellorin {

struct ReframeStripModel {
    QList<ReframeStripMarker> markers;  // viewport x, culled to the view
    // The clip's span, viewport x: drawn while the clip has any point, in
    // view or not.
    bool spanShown = false;
    double clipStartX = 0;
    double clipEndX = 0;
    QColor primary;
    QColor outlineVariant;
    QColor onSurface;
    double scale = 1.0;
    bool operator==(const ReframeStripModel&) const = default;
};

struct ReframeStripActions {
    std::function<std::optional<QString>(QPointF)> hit;  // the point under a position
    std::function<void(const QString&)> select;          // a click on a point
    std::function<void(const QString&, QPoint global)> menu;
    std::function<void(std::optional<QString>)> hover;
    // A press on a point moved sideways past the drag distance: the drag
    // starts, follows the pointer (strip coordinates, the sideways step) and
    // ends at the release. A click runs none of these.
    std::function<void(const QString&)> dragStart;
    std::function<void(QPointF position, QPointF global, double dx)> dragMove;
    std::function<void()> dragEnd;
};

// The selected clip's reframe points on the timeline's reframe band: a
// diamond per point, the selected one filled. A press beside every point
// goes on to the timeline below; a press on one selects it and may become a
// drag along the strip.
class ReframeStrip : public QWidget {
    Q_OBJECT
public:
    explicit ReframeStrip(ReframeStripActions actions, QWidget* parent = nullptr);
    void setModel(const ReframeStripModel& model);
    const ReframeStripModel& model() const { return m_model; }
    int paintCount() const { return m_paintCount; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void endPress();
    const QImage& diamond(bool locked, bool selected, double dpr);

    struct Press {
        QString id;
        QPointF position;
        QPointF last;
        bool down = false;
        bool dragging = false;
    };
    ReframeStripActions m_actions;
    Press m_press;
    ReframeStripModel m_model;
    int m_paintCount = 0;
    // The four diamonds (movable or fixed, selected or not) and what they
    // were painted for.
    QImage m_stamps[4];
    double m_stampScale = 0;
    double m_stampRatio = 0;
    QColor m_stampOnSurface;
};

}  // namespace pellorin
