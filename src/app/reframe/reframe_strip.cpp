#include "app/reframe/reframe_strip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace pellorin {

ReframeStrip::ReframeStrip(ReframeStripActions actions, QWidget* parent) : QWidget(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("reframeStrip"));
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
}

void ReframeStrip::setModel(const ReframeStripModel& model)
{
    if (model == m_model) return;
    m_model = model;
    update();
}

void ReframeStrip::paintEvent(QPaintEvent*)
{
    ++m_paintCount;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double mid = height() / 2.0;
    painter.setPen(QPen(m_model.line, 1));
    painter.drawLine(QPointF(0, mid), QPointF(width(), mid));
    const double r = 6.0 * m_model.scale;
    for (const ReframeStripMarker& marker : m_model.markers) {
        QPainterPath diamond;
        diamond.moveTo(marker.x, mid - r);
        diamond.lineTo(marker.x + r, mid);
        diamond.lineTo(marker.x, mid + r);
        diamond.lineTo(marker.x - r, mid);
        diamond.closeSubpath();
        const QColor colour = marker.selected ? m_model.selected : m_model.marker;
        painter.setPen(QPen(colour, 1.5));
        painter.setBrush(marker.selected || marker.locked ? QBrush(colour) : QBrush(Qt::NoBrush));
        painter.drawPath(diamond);
    }
}

void ReframeStrip::mousePressEvent(QMouseEvent* event)
{
    const std::optional<QString> id = m_actions.hit ? m_actions.hit(event->position()) : std::nullopt;
    if (!id) {
        event->ignore();  // the timeline below scrolls
        return;
    }
    event->accept();
    if (event->button() == Qt::RightButton) {
        if (m_actions.menu) m_actions.menu(*id, event->globalPosition().toPoint());
    } else if (event->button() == Qt::LeftButton) {
        if (m_actions.select) m_actions.select(*id);
    }
}

void ReframeStrip::mouseMoveEvent(QMouseEvent* event)
{
    if (m_actions.hover) m_actions.hover(m_actions.hit ? m_actions.hit(event->position()) : std::nullopt);
    event->ignore();
}

void ReframeStrip::leaveEvent(QEvent*)
{
    if (m_actions.hover) m_actions.hover(std::nullopt);
}

}  // namespace pellorin
