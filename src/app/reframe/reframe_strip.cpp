/*
 * A widget that paints a clip's reframe points as diamonds on a centre line and turns the mouse
 * into callbacks. setModel supplies the markers, span and colours, and repaints only when they
 * change. Each diamond look is rendered once into a cached image and stamped at whole device
 * pixels. A left press on a hit point selects it. Moving past the drag distance starts a drag that
 * reports sideways steps. Release, losing the button, or hiding the widget all end the press
 * through endPress, which calls dragEnd only for a real drag.
 */
#include "app/reframe/reframe_strip.h"

#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/timeline/timeline_logic.h"
#include "app/widgets/drag_start.h"

namespace pellorin {

ReframeStrip::ReframeStrip(ReframeStripActions actions, QWidget* parent)
    : QWidget(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("reframeStrip"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Mouse tracking delivers moves without a button, for hover and cursor changes.
    setMouseTracking(true);
}

void ReframeStrip::setModel(const ReframeStripModel& model)
{
    // An unchanged model causes no repaint.
    if (model == m_model) return;
    m_model = model;
    update();
}

namespace {

QColor withAlpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

}  // namespace

// One point's diamond, painted once per look into an image at the device's
// pixel ratio; a strip of many points stamps it.
const QImage& ReframeStrip::diamond(bool locked, bool selected, double dpr)
{
    const double s = m_model.scale;
    // A change of scale, pixel ratio or outline colour clears all four cached stamps.
    if (m_stampScale != s || m_stampRatio != dpr || m_stampOnSurface != m_model.onSurface) {
        for (QImage& stamp : m_stamps) stamp = QImage();
        m_stampScale = s;
        m_stampRatio = dpr;
        m_stampOnSurface = m_model.onSurface;
    }
    // The index is 0 for movable, 1 for movable and selected, 2 for locked, and 3 for locked and
    // selected.
    QImage& stamp = m_stamps[(locked ? 2 : 0) + (selected ? 1 : 0)];
    if (!stamp.isNull()) return stamp;
    const double r = (selected ? 6.4 : 5.2) * s;
    // At scale 1 a selected diamond has r 6.4, so side is 2·ceil(8.4) = 18 logical px; at ratio 2
    // the image is 36×36.
    const double side = 2 * std::ceil(r + 2 * s);  // the outline fits
    stamp = QImage(QSize(int(std::ceil(side * dpr)), int(std::ceil(side * dpr))), QImage::Format_ARGB32_Premultiplied);
    stamp.setDevicePixelRatio(dpr);
    stamp.fill(Qt::transparent);
    QPainter painter(&stamp);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPointF c(side / 2, side / 2);
    QPainterPath path;
    path.moveTo(c.x(), c.y() - r);
    path.lineTo(c.x() + r, c.y());
    path.lineTo(c.x(), c.y() + r);
    path.lineTo(c.x() - r, c.y());
    path.closeSubpath();
    // The fill depends on locked and selected, and a selected diamond is more opaque.
    const quint32 fill = locked ? (selected ? 0xFFAA4A4A : 0xFF7E2424) : (selected ? 0xFFE0B64D : 0xFFFFC857);
    painter.setBrush(withAlpha(QColor::fromRgba(fill), selected ? 0.96 : 0.76));
    painter.setPen(selected ? QPen(withAlpha(m_model.onSurface, 0.72), 1.6 * s)
                            : QPen(QColor::fromRgbF(0, 0, 0, 0.58f), 1.0 * s));
    painter.drawPath(path);
    return stamp;
}

void ReframeStrip::paintEvent(QPaintEvent*)
{
    // The count rises even when the size is empty.
    ++m_paintCount;
    if (width() <= 0 || height() <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double s = m_model.scale;
    const double mid = height() / 2.0;
    painter.setPen(QPen(withAlpha(m_model.outlineVariant, 0.55), 1.0 * s));
    painter.drawLine(QPointF(0, mid), QPointF(width(), mid));
    // Without a span, neither the span nor any marker is drawn.
    if (!m_model.spanShown) return;
    QPen span(withAlpha(m_model.primary, 0.16), 3.0 * s);
    span.setCapStyle(Qt::RoundCap);
    painter.setPen(span);
    painter.drawLine(QPointF(m_model.clipStartX, mid), QPointF(m_model.clipEndX, mid));
    // Stamped at whole device pixels: the stamp's centre lies on a pixel
    // corner, as the centre of a diamond drawn at a whole x does.
    const double dpr = devicePixelRatioF();
    for (const ReframeStripMarker& marker : m_model.markers) {
        const QImage& stamp = diamond(marker.locked, marker.selected, dpr);
        const double half = stamp.width() / dpr / 2;
        // Worked example: marker x 100.3, half 9, ratio 2 gives 91.3·2 = 182.6, rounded to 183, so
        // the stamp goes at 91.5.
        const QPointF at(std::round((marker.x - half) * dpr) / dpr, std::round((mid - half) * dpr) / dpr);
        painter.drawImage(at, stamp);
    }
}

void ReframeStrip::mousePressEvent(QMouseEvent* event)
{
    // Without a hit action every press counts as a miss.
    const std::optional<QString> id = m_actions.hit ? m_actions.hit(event->position()) : std::nullopt;
    if (!id) {
        event->ignore();  // the timeline below scrolls
        return;
    }
    event->accept();
    if (event->button() == Qt::RightButton) {
        // A right press ends any press in progress, and its drag, before the menu opens.
        endPress();
        if (m_actions.menu) m_actions.menu(*id, event->globalPosition().toPoint());
    } else if (event->button() == Qt::LeftButton) {
        m_press = {.id = *id, .position = event->position(), .last = event->position(), .down = true};
        if (m_actions.select) m_actions.select(*id);
    }
}

void ReframeStrip::mouseMoveEvent(QMouseEvent* event)
{
    if (m_press.down) {
        event->accept();
        // The left button is no longer held.
        if (!(event->buttons() & Qt::LeftButton)) {
            endPress();  // the release went elsewhere
        } else if (m_press.dragging) {
            // The step is taken from the last reported position; zero steps are not sent.
            const double dx = event->position().x() - m_press.last.x();
            m_press.last = event->position();
            if (dx != 0 && m_actions.dragMove) m_actions.dragMove(event->position(), event->globalPosition(), dx);
            return;
        } else if (passedDragStartDistance(m_press.position, event->position())) {
            m_press.dragging = true;
            setCursor(Qt::SizeAllCursor);
            if (m_actions.dragStart) m_actions.dragStart(m_press.id);
            // The first step is measured from the press point, so the distance covered before the
            // drag started is also delivered.
            const double dx = event->position().x() - m_press.position.x();
            m_press.last = event->position();
            if (m_actions.dragMove) m_actions.dragMove(event->position(), event->globalPosition(), dx);
            return;
        } else {
            return;
        }
    }
    const std::optional<QString> id = m_actions.hit ? m_actions.hit(event->position()) : std::nullopt;
    // Over a point: move, or a click for the fixed start point; beside the
    // points the timeline's own cursor.
    bool locked = false;
    for (const ReframeStripMarker& marker : m_model.markers)
        if (id && marker.id == *id) locked = marker.locked;
    if (!id) unsetCursor();
    else setCursor(locked ? Qt::PointingHandCursor : Qt::SizeAllCursor);
    if (m_actions.hover) m_actions.hover(id);
    // Ignored so that the widget underneath also receives the move.
    event->ignore();
}

void ReframeStrip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_press.down) {
        event->ignore();
        return;
    }
    event->accept();
    endPress();
}

void ReframeStrip::endPress()
{
    const bool dragging = m_press.dragging;
    // The press is cleared before dragEnd runs.
    m_press = {};
    if (!dragging) return;
    unsetCursor();
    if (m_actions.dragEnd) m_actions.dragEnd();
}

void ReframeStrip::hideEvent(QHideEvent*)
{
    // A hidden strip gets no release: its drag ends here.
    endPress();
}

void ReframeStrip::leaveEvent(QEvent*)
{
    if (m_actions.hover) m_actions.hover(std::nullopt);
}

}  // namespace pellorin
