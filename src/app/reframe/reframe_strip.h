#pragma once

#include <functional>

#include <QColor>
#include <QList>
#include <QWidget>

#include "app/reframe/reframe_logic.h"

namespace pellorin {

struct ReframeStripModel {
    QList<ReframeStripMarker> markers;  // viewport x, culled to the view
    double clipStartX = 0;  // the clip's span, viewport x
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
};

// The selected clip's reframe points on the timeline's reframe band: a
// diamond per point, the selected one filled. A press beside every point
// goes on to the timeline below.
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
    void leaveEvent(QEvent* event) override;

private:
    ReframeStripActions m_actions;
    ReframeStripModel m_model;
    int m_paintCount = 0;
};

}  // namespace pellorin
