#include "app/crop/crop_overlay.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QWheelEvent>

namespace pellorin {

namespace {

bool sameGeometry(const std::optional<CropOverlayGeometry>& a, const std::optional<CropOverlayGeometry>& b)
{
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    return a->videoRect == b->videoRect && a->cropRect == b->cropRect && a->portraitRect == b->portraitRect &&
           a->canvasSize == b->canvasSize;
}

void strokeFrame(QPainter& painter, const QRectF& rect, const QColor& color, double width)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, width));
    painter.drawRect(rect);
    painter.setPen(QPen(contrastStroke(color), 1.0));
    painter.drawRect(rect.adjusted(2, 2, -2, -2));
}

// The pixels a move of the frames alone changes: both frames' edges and the
// dimming between the old and the new focus.
QRegion framesChange(const CropOverlayGeometry& a, const CropOverlayGeometry& b)
{
    const auto edges = [](const QRectF& r) {
        return QRegion(r.adjusted(-4, -4, 4, 4).toAlignedRect()) - QRegion(r.adjusted(5, 5, -5, -5).toAlignedRect());
    };
    QRegion region = edges(a.cropRect) + edges(b.cropRect);
    if (a.portraitRect) region += edges(*a.portraitRect);
    if (b.portraitRect) region += edges(*b.portraitRect);
    return region + (QRegion(a.portraitRect.value_or(a.cropRect).toAlignedRect()) ^
                     QRegion(b.portraitRect.value_or(b.cropRect).toAlignedRect()));
}

}  // namespace

CropOverlay::CropOverlay(CropOverlayActions actions, QWidget* parent) : QWidget(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("cropOverlay"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
}

void CropOverlay::setModel(CropOverlayModel model)
{
    const bool repaint = !sameGeometry(model.geometry, m_model.geometry) ||
                         model.showStaticFrame != m_model.showStaticFrame ||
                         model.standardFrameColor != m_model.standardFrameColor ||
                         model.portraitFrameColor != m_model.portraitFrameColor ||
                         model.tooltipLines != m_model.tooltipLines;
    const bool framesOnly = repaint && model.geometry && m_model.geometry &&
                            model.geometry->videoRect == m_model.geometry->videoRect &&
                            model.geometry->portraitRect.has_value() == m_model.geometry->portraitRect.has_value() &&
                            model.showStaticFrame == m_model.showStaticFrame &&
                            model.standardFrameColor == m_model.standardFrameColor &&
                            model.portraitFrameColor == m_model.portraitFrameColor && model.tooltipLines.isEmpty() &&
                            m_model.tooltipLines.isEmpty();
    const QRegion changed = framesOnly ? framesChange(*m_model.geometry, *model.geometry) : QRegion(rect());
    if (model.cursor != m_model.cursor || cursor().shape() != model.cursor) setCursor(model.cursor);
    m_model = std::move(model);
    if (repaint) update(changed);
}

void CropOverlay::paintEvent(QPaintEvent*)
{
    ++m_paintCount;
    if (!m_model.geometry) return;
    const CropOverlayGeometry& g = *m_model.geometry;
    if (!m_model.showStaticFrame && !g.portraitRect) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF focus = g.portraitRect.value_or(g.cropRect);
    QPainterPath dim;
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(g.videoRect);
    dim.addRect(focus.intersected(g.videoRect));
    painter.fillPath(dim, QColor::fromRgbF(0, 0, 0, 0.42f));
    if (m_model.showStaticFrame) strokeFrame(painter, g.cropRect, m_model.standardFrameColor, 2.0);
    if (g.portraitRect) strokeFrame(painter, *g.portraitRect, m_model.portraitFrameColor, 2.5);

    if (m_model.tooltipLines.isEmpty()) return;
    const QPointF at = cropOverlayTooltipPosition(g);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const double lineHeight = metrics.height() * 1.18;
    double width = 0;
    for (const QString& line : m_model.tooltipLines) width = std::max(width, metrics.horizontalAdvance(line));
    const QRectF box(at, QSizeF(width + 16, lineHeight * m_model.tooltipLines.size() + 10));
    QColor border = palette().color(QPalette::Highlight);
    border.setAlphaF(0.55f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.72f));
    painter.drawRoundedRect(box, 5, 5);
    painter.setPen(Qt::white);
    double y = box.top() + 5;
    for (const QString& line : m_model.tooltipLines) {
        painter.drawText(QRectF(box.left() + 8, y, width + 2, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

void CropOverlay::mousePressEvent(QMouseEvent* event)
{
    if (m_actions.pressed) m_actions.pressed(event->position());
    if (event->button() == Qt::LeftButton) m_pressPosition = event->position();
    event->accept();
}

void CropOverlay::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    if (m_pressPosition && (event->buttons() & Qt::LeftButton)) {
        if (!m_dragging && passedDragStartDistance(*m_pressPosition, p)) {
            m_dragging = true;
            if (m_actions.dragStart) m_actions.dragStart(*m_pressPosition);
        }
        if (m_dragging) {
            if (m_actions.dragUpdate) m_actions.dragUpdate(p);
            return;
        }
    }
    if (m_actions.hover) m_actions.hover(p);
}

void CropOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) finishDrag();
}

void CropOverlay::finishDrag()
{
    m_pressPosition.reset();
    if (!m_dragging) return;
    m_dragging = false;
    if (m_actions.dragEnd) m_actions.dragEnd();
}

void CropOverlay::leaveEvent(QEvent*)
{
    if (m_actions.leave) m_actions.leave();
}

void CropOverlay::wheelEvent(QWheelEvent* event)
{
    if (m_actions.wheel) m_actions.wheel(event);
    event->accept();
}

void CropOverlay::hideEvent(QHideEvent*)
{
    // A drag cut short by the overlay going away ends like a release.
    finishDrag();
}

}  // namespace pellorin
