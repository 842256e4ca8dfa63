/*
 * Draws a three-quarter arc that turns while the widget is shown. A 50 ms timer, started on show
 * and stopped on hide, adds 30 degrees per tick and repaints, so one turn takes 12 ticks, or 600
 * ms.
 */
#include "app/widgets/spinner.h"

#include <algorithm>

#include <QPainter>

namespace pellorin {

Spinner::Spinner(QWidget* parent, double minPen, double penDivisor, const QColor& color)
    : QWidget(parent), m_minPen(minPen), m_penDivisor(penDivisor), m_color(color)
{
    m_timer.setInterval(50);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void Spinner::showEvent(QShowEvent*)
{
    m_timer.start();
}

void Spinner::hideEvent(QHideEvent*)
{
    m_timer.stop();
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = std::max(m_minPen, width() / m_penDivisor);
    p.setPen(QPen(m_color, w, Qt::SolidLine, Qt::RoundCap));
    // The arc's box is inset by the pen width so the stroke stays inside the widget. Angles are in
    // sixteenths of a degree.
    p.drawArc(QRectF(w, w, width() - 2 * w, height() - 2 * w), -m_angle * 16, 270 * 16);
}

}  // namespace pellorin
