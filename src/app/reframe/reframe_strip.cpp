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
    if (width() <= 0 || height() <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double s = m_model.scale;
    const double mid = height() / 2.0;
    auto alpha = [](QColor c, double a) {
        c.setAlphaF(float(a));
        return c;
    };
    painter.setPen(QPen(alpha(m_model.outlineVariant, 0.55), 1.0 * s));
    painter.drawLine(QPointF(0, mid), QPointF(width(), mid));
    if (m_model.markers.isEmpty()) return;
    QPen span(alpha(m_model.primary, 0.16), 3.0 * s);
    span.setCapStyle(Qt::RoundCap);
    painter.setPen(span);
    painter.drawLine(QPointF(m_model.clipStartX, mid), QPointF(m_model.clipEndX, mid));
    for (const ReframeStripMarker& marker : m_model.markers) {
        const double r = (marker.selected ? 6.4 : 5.2) * s;
        QPainterPath diamond;
        diamond.moveTo(marker.x, mid - r);
        diamond.lineTo(marker.x + r, mid);
        diamond.lineTo(marker.x, mid + r);
        diamond.lineTo(marker.x - r, mid);
        diamond.closeSubpath();
        const quint32 fill = marker.locked ? (marker.selected ? 0xFFAA4A4A : 0xFF7E2424)
                                           : (marker.selected ? 0xFFE0B64D : 0xFFFFC857);
        painter.setBrush(alpha(QColor::fromRgba(fill), marker.selected ? 0.96 : 0.76));
        painter.setPen(marker.selected ? QPen(alpha(m_model.onSurface, 0.72), 1.6 * s)
                                       : QPen(QColor::fromRgbF(0, 0, 0, 0.58f), 1.0 * s));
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
