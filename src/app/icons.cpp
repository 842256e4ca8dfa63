/*
 * Builds icons that draw vector glyphs in a chosen colour at whatever size Qt asks for, with no
 * image files. glyphIcon wraps a GlyphEngine that holds one glyph and one colour. Qt calls the
 * engine's paint directly, or pixmap and scaledPixmap, which make a transparent pixmap and paint
 * into it through paint. paint centres a square on the smaller side of the target, scales the
 * 24-unit grid onto it, sets a round-capped pen with no brush, and leaves the shapes to drawGlyph.
 * Disabled icons draw at 38% of the colour's alpha.
 */
#include "app/icons.h"

#include <cmath>
#include <numbers>

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace pellorin {

namespace {

// Draws on a 24 × 24 grid.
void drawGlyph(QPainter& p, Glyph glyph)
{
    // Each case draws in grid units with the pen the caller set. Cases that fill set a brush
    // inside save and restore, so the next glyph still starts with no brush.
    switch (glyph) {
    case Glyph::check: {
        QPainterPath path;
        path.moveTo(5, 12.5);
        path.lineTo(10, 17.5);
        path.lineTo(19.5, 7);
        p.drawPath(path);
        break;
    }
    case Glyph::close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case Glyph::restart: {
        // Qt arc angles are in sixteenths of a degree, counted counter-clockwise from three
        // o'clock. This arc starts at 100° and sweeps 290° to end at 30°, which leaves a gap at
        // the upper right. The arrowhead below sits near the start of the arc, at the top.
        p.drawArc(QRectF(5, 5, 14, 14), 100 * 16, 290 * 16);
        QPainterPath head;
        head.moveTo(8.5, 3.5);
        head.lineTo(11.5, 5.2);
        head.lineTo(9, 8);
        p.drawPath(head);
        break;
    }
    case Glyph::globe:
        p.drawEllipse(QRectF(3.5, 3.5, 17, 17));
        p.drawEllipse(QRectF(8, 3.5, 8, 17));
        p.drawLine(QPointF(3.5, 12), QPointF(20.5, 12));
        p.drawLine(QPointF(5, 7.5), QPointF(19, 7.5));
        p.drawLine(QPointF(5, 16.5), QPointF(19, 16.5));
        break;
    case Glyph::tune:
        for (int i = 0; i < 3; ++i) {
            // The three rails lie at y 6, 12 and 18. The middle knob sits at x 15 and the outer
            // two at x 8.
            const double y = 6 + 6 * i;
            const double knob = i == 1 ? 15 : 8;
            p.drawLine(QPointF(3.5, y), QPointF(20.5, y));
            // The brush is filled with the pen colour only for the knob. Without restore, the next
            // rail's line drawing would carry the brush with it.
            p.save();
            p.setBrush(p.pen().color());
            p.drawEllipse(QPointF(knob, y), 2.2, 2.2);
            p.restore();
        }
        break;
    case Glyph::settings: {
        QPainterPath gear;
        const int teeth = 8;
        // Sixteen points, each π/8 (22.5°) apart, alternate between radius 9.5 at even i and 7.2
        // at odd i. That gives eight outer tips joined by straight flanks.
        for (int i = 0; i < teeth * 2; ++i) {
            const double a = i * std::numbers::pi / teeth;
            const double r = (i % 2 == 0) ? 9.5 : 7.2;
            const QPointF pt(12 + r * std::cos(a), 12 + r * std::sin(a));
            if (i == 0) {
                gear.moveTo(pt);
            } else {
                gear.lineTo(pt);
            }
        }
        // Closing joins the last inner point back to the first tip, so the round join also applies
        // at the seam.
        gear.closeSubpath();
        p.drawPath(gear);
        // The hub is a radius-3 circle, stroked only, because the brush is still none.
        p.drawEllipse(QPointF(12, 12), 3, 3);
        break;
    }
    case Glyph::download:
        p.drawLine(QPointF(12, 4), QPointF(12, 15));
        p.drawLine(QPointF(7.5, 10.5), QPointF(12, 15));
        p.drawLine(QPointF(16.5, 10.5), QPointF(12, 15));
        p.drawLine(QPointF(5, 19.5), QPointF(19, 19.5));
        break;
    case Glyph::refresh: {
        // Starts at 40° and sweeps 300° to 340°, so the gap opens on the right. The arrowhead is
        // drawn at the top-right corner of the grid.
        p.drawArc(QRectF(5, 5, 14, 14), 40 * 16, 300 * 16);
        QPainterPath head;
        head.moveTo(19.5, 4.5);
        head.lineTo(19.5, 9.5);
        head.lineTo(14.5, 9.5);
        p.drawPath(head);
        break;
    }
    case Glyph::terminal:
        p.drawRoundedRect(QRectF(3, 4.5, 18, 15), 2, 2);
        p.drawLine(QPointF(7, 9), QPointF(10, 12));
        p.drawLine(QPointF(10, 12), QPointF(7, 15));
        p.drawLine(QPointF(12, 15.5), QPointF(17, 15.5));
        break;
    case Glyph::search:
        p.drawEllipse(QRectF(4, 4, 11, 11));
        p.drawLine(QPointF(13.5, 13.5), QPointF(20, 20));
        break;
    case Glyph::moreHorizontal:
        p.save();
        p.setBrush(p.pen().color());
        // With no pen, the dots are pure fills of radius 1.9 and are not widened by the 1.8
        // stroke.
        p.setPen(Qt::NoPen);
        for (double x : {6.0, 12.0, 18.0}) p.drawEllipse(QPointF(x, 12), 1.9, 1.9);
        p.restore();
        break;
    case Glyph::arrowDropDown: {
        QPainterPath tri;
        tri.moveTo(7, 10);
        tri.lineTo(17, 10);
        tri.lineTo(12, 15);
        tri.closeSubpath();
        p.save();
        p.setBrush(p.pen().color());
        // The triangle is both filled and stroked, so the round pen joins soften its corners.
        p.drawPath(tri);
        p.restore();
        break;
    }
    }
}

class GlyphEngine : public QIconEngine {
public:
    GlyphEngine(Glyph glyph, const QColor& color) : m_glyph(glyph), m_color(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor c = m_color;
        // Only the alpha is scaled. An opaque colour (alpha 1.0) becomes 0.38, and a colour
        // already at 0.5 becomes 0.19.
        if (mode == QIcon::Disabled) c.setAlphaF(c.alphaF() * 0.38f);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The glyph is drawn in a square of the smaller side, centred in the rect. For a 32 × 24
        // rect, side is 24, x shifts by 4, and the scale is 1.0.
        const double side = std::min(rect.width(), rect.height());
        painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / 24.0, side / 24.0);
        // The width is given in grid units, so after the scale it grows with the icon: 1.8 at 24
        // px and 3.6 at 48 px.
        QPen pen(c, 1.8);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        drawGlyph(*painter, m_glyph);
        // Restoring hands the caller's painter back with its transform, pen and hints as they
        // were.
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The pixmap holds size × scale device pixels, and the device pixel ratio makes it paint
        // at the logical size. That is why paint gets the unscaled rect.
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        // A new QPixmap's contents are undefined, so it is cleared before the glyph is drawn over
        // it.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QIconEngine* clone() const override { return new GlyphEngine(m_glyph, m_color); }

private:
    Glyph m_glyph;
    QColor m_color;
};

}  // namespace

// QIcon takes ownership of the engine, and copies made through clone carry the same glyph and
// colour.
QIcon glyphIcon(Glyph glyph, const QColor& color) { return QIcon(new GlyphEngine(glyph, color)); }

}  // namespace pellorin
