#include "app/crop/crop_overlay.h"

#include <QMouseEvent>
#include <QRegion>
#include <QPainter>
#include <QPainterPath>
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

// The rectangle's outline as four lines, each drawn only where it crosses
// `exposed` (a drag step repaints a narrow band; a long antialiased line
// clipped away still costs its whole length). Square caps close the corners.
void strokeRect(QPainter& painter, const QRectF& r, const QPen& pen, const QRectF& exposed)
{
    const double m = pen.widthF() + 1;
    const QRectF area = exposed.adjusted(-m, -m, m, m);
    painter.setPen(pen);
    const auto horizontal = [&](double y) {
        const double a = std::max(r.left(), area.left());
        const double b = std::min(r.right(), area.right());
        if (y >= area.top() && y <= area.bottom() && a <= b) painter.drawLine(QPointF(a, y), QPointF(b, y));
    };
    const auto vertical = [&](double x) {
        const double a = std::max(r.top(), area.top());
        const double b = std::min(r.bottom(), area.bottom());
        if (x >= area.left() && x <= area.right() && a <= b) painter.drawLine(QPointF(x, a), QPointF(x, b));
    };
    horizontal(r.top());
    horizontal(r.bottom());
    vertical(r.left());
    vertical(r.right());
}

void strokeFrame(QPainter& painter, const QRectF& rect, const QColor& color, double width, const QRectF& exposed)
{
    painter.setBrush(Qt::NoBrush);
    strokeRect(painter, rect, QPen(color, width, Qt::SolidLine, Qt::SquareCap), exposed);
    strokeRect(painter, rect.adjusted(2, 2, -2, -2), QPen(contrastStroke(color), 1.0, Qt::SolidLine, Qt::SquareCap),
               exposed);
}

// The value tooltip's box for `lines` at the geometry's tooltip position.
QRectF tooltipBox(const CropOverlayGeometry& g, const QStringList& lines, const QFont& font)
{
    if (lines.isEmpty()) return {};
    const QFontMetricsF metrics(font);
    const double lineHeight = metrics.height() * 1.18;
    double width = 0;
    for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
    return QRectF(cropOverlayTooltipPosition(g), QSizeF(width + 16, lineHeight * lines.size() + 10));
}

QFont tooltipFont(QFont font)
{
    font.setPixelSize(12);
    return font;
}

// Where the paint of a frame, and of the dimming around it, differs between
// rectangles a and b: a band along each edge that moved, from its old to its
// new place, across the rectangles' whole extent, the strokes' width and
// fringe included. Few rectangles, so the video under them is painted only
// there.
QRegion movedEdges(const QRectF& a, const QRectF& b)
{
    constexpr double m = 4;
    const double top = std::min(a.top(), b.top()) - m;
    const double bottom = std::max(a.bottom(), b.bottom()) + m;
    const double left = std::min(a.left(), b.left()) - m;
    const double right = std::max(a.right(), b.right()) + m;
    QRegion region;
    const auto vertical = [&](double x1, double x2) {
        if (x1 != x2)
            region += QRectF(QPointF(std::min(x1, x2) - m, top), QPointF(std::max(x1, x2) + m, bottom)).toAlignedRect();
    };
    const auto horizontal = [&](double y1, double y2) {
        if (y1 != y2)
            region += QRectF(QPointF(left, std::min(y1, y2) - m), QPointF(right, std::max(y1, y2) + m)).toAlignedRect();
    };
    vertical(a.left(), b.left());
    vertical(a.right(), b.right());
    horizontal(a.top(), b.top());
    horizontal(a.bottom(), b.bottom());
    return region;
}

// The pixels whose paint differs between two models of one layout and look
// (the same video rectangle, frames shown and colours).
QRegion changedRegion(const CropOverlayModel& a, const CropOverlayModel& b, const QFont& font)
{
    const CropOverlayGeometry& ga = *a.geometry;
    const CropOverlayGeometry& gb = *b.geometry;
    QRegion region = movedEdges(ga.cropRect, gb.cropRect);
    if (ga.portraitRect && gb.portraitRect) region += movedEdges(*ga.portraitRect, *gb.portraitRect);
    const QRectF boxA = tooltipBox(ga, a.tooltipLines, font);
    const QRectF boxB = tooltipBox(gb, b.tooltipLines, font);
    if (a.tooltipLines != b.tooltipLines || boxA != boxB) {
        region += boxA.adjusted(-1, -1, 1, 1).toAlignedRect();
        region += boxB.adjusted(-1, -1, 1, 1).toAlignedRect();
    }
    return region;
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
    const bool repaint =
        !sameGeometry(model.geometry, m_model.geometry) || model.showStaticFrame != m_model.showStaticFrame ||
        model.standardFrameColor != m_model.standardFrameColor ||
        model.portraitFrameColor != m_model.portraitFrameColor || model.tooltipLines != m_model.tooltipLines;
    if (model.cursor != m_model.cursor || cursor().shape() != model.cursor) setCursor(model.cursor);
    // Within one layout and look only what moved is painted again: the video
    // under it is the costly part.
    const bool partial =
        repaint && model.geometry && m_model.geometry && model.geometry->videoRect == m_model.geometry->videoRect &&
        model.geometry->canvasSize == m_model.geometry->canvasSize &&
        model.geometry->portraitRect.has_value() == m_model.geometry->portraitRect.has_value() &&
        model.showStaticFrame == m_model.showStaticFrame && model.standardFrameColor == m_model.standardFrameColor &&
        model.portraitFrameColor == m_model.portraitFrameColor;
    const QRegion changed = partial ? changedRegion(m_model, model, tooltipFont(font())) : QRegion();
    m_model = std::move(model);
    if (!repaint) return;
    if (partial) update(changed);
    else update();
}

void CropOverlay::paintEvent(QPaintEvent* event)
{
    ++m_paintCount;
    if (!m_model.geometry) return;
    const CropOverlayGeometry& g = *m_model.geometry;
    if (!m_model.showStaticFrame && !g.portraitRect) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Only the exposed part is filled and stroked (with a pixel's margin for
    // the antialiased edges).
    const QRectF exposed = QRectF(event->rect()).adjusted(-1, -1, 1, 1);
    const QRectF video = g.videoRect.intersected(exposed);
    const QRectF focus = g.portraitRect.value_or(g.cropRect).intersected(video);
    QPainterPath dim;
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(video);
    if (!focus.isEmpty()) dim.addRect(focus);
    if (!video.isEmpty()) painter.fillPath(dim, QColor::fromRgbF(0, 0, 0, 0.42f));
    if (m_model.showStaticFrame) strokeFrame(painter, g.cropRect, m_model.standardFrameColor, 2.0, exposed);
    if (g.portraitRect) strokeFrame(painter, *g.portraitRect, m_model.portraitFrameColor, 2.5, exposed);

    if (m_model.tooltipLines.isEmpty()) return;
    const QFont font = tooltipFont(painter.font());
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const double lineHeight = metrics.height() * 1.18;
    const QRectF box = tooltipBox(g, m_model.tooltipLines, font);
    const double width = box.width() - 16;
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
