/*
 * Draws the application's icons as vector glyphs at whatever size they are asked for. drawGlyph
 * paints one glyph on a 24 × 24 grid using the painter's current pen, strokeWidth gives its line
 * weight in grid units, and GlyphEngine scales the grid into the requested square, dims disabled
 * icons and renders pixmaps on demand. glyphIcon wraps an engine in a QIcon, and setButtonGlyph
 * installs one on a button only when glyph, colour or size changed since the last call.
 */
#include "app/theme/icons.h"

#include <cmath>
#include <numbers>

#include <QAbstractButton>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace pellorin {

namespace {

// A closed path, so it can be filled by the fill helper.
QPainterPath triangle(QPointF a, QPointF b, QPointF c)
{
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    return path;
}

QPainterPath rectPath(const QRectF& rect)
{
    QPainterPath path;
    path.addRect(rect);
    return path;
}

// Draws on a 24 × 24 grid with the painter's pen; filled parts take the
// pen's colour.
void drawGlyph(QPainter& p, Glyph glyph)
{
    // Read before any save/restore so every filled part uses the stroke colour even though the pen
    // is removed while filling.
    const QColor color = p.pen().color();
    // Save and restore bracket the fill so the pen and the empty brush are back for the strokes
    // that follow.
    const auto fill = [&](const QPainterPath& path) {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(path);
        p.restore();
    };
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
            // Qt's arc angles are in sixteenths of a degree: the ring starts at 100° and runs 290°
            // counter-clockwise, leaving a gap at the top where the open head sits.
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
            // Three rails at y = 6, 12 and 18 with knobs at x = 8, 15 and 8; the brush is set only
            // inside save/restore so later strokes stay unfilled.
            for (int i = 0; i < 3; ++i) {
                const double y = 6 + 6 * i;
                const double knob = i == 1 ? 15 : 8;
                p.drawLine(QPointF(3.5, y), QPointF(20.5, y));
                p.save();
                p.setBrush(p.pen().color());
                p.drawEllipse(QPointF(knob, y), 2.2, 2.2);
                p.restore();
            }
            break;
        case Glyph::arrowDropDown: {
            QPainterPath tri;
            tri.moveTo(7, 10);
            tri.lineTo(17, 10);
            tri.lineTo(12, 15);
            tri.closeSubpath();
            p.save();
            p.setBrush(p.pen().color());
            p.drawPath(tri);
            p.restore();
            break;
        }
        case Glyph::film: {
            p.drawRoundedRect(QRectF(4, 3, 16, 18), 1.5, 1.5);
            p.drawLine(QPointF(8, 3), QPointF(8, 21));
            p.drawLine(QPointF(16, 3), QPointF(16, 21));
            p.drawLine(QPointF(4, 12), QPointF(20, 12));
            break;
        }
        case Glyph::folder:
        // Both folders share the outline; the open one only adds a line across at y = 11.
        case Glyph::folderOpen: {
            QPainterPath path;
            path.moveTo(3, 6);
            path.lineTo(9, 6);
            path.lineTo(11, 8);
            path.lineTo(21, 8);
            path.lineTo(21, 19);
            path.lineTo(3, 19);
            path.closeSubpath();
            p.drawPath(path);
            if (glyph == Glyph::folderOpen) p.drawLine(QPointF(3, 11), QPointF(21, 11));
            break;
        }
        case Glyph::subtitles:
            p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
            p.drawLine(QPointF(6, 13), QPointF(11, 13));
            p.drawLine(QPointF(13, 13), QPointF(18, 13));
            p.drawLine(QPointF(6, 16), QPointF(15, 16));
            break;
        case Glyph::moreHorizontal: {
            QPainterPath path;
            // The three dots go into one path so a single fill draws them.
            for (double x : {6.0, 12.0, 18.0}) path.addEllipse(QPointF(x, 12), 2, 2);
            fill(path);
            break;
        }
        case Glyph::sweep:
            p.drawLine(QPointF(15, 3), QPointF(11, 12));
            p.drawRect(QRectF(6, 12, 10, 3));
            p.drawLine(QPointF(7, 15), QPointF(5, 21));
            p.drawLine(QPointF(11, 15), QPointF(10, 21));
            p.drawLine(QPointF(15, 15), QPointF(15, 21));
            p.drawLine(QPointF(18, 18), QPointF(21, 18));
            break;
        case Glyph::save:
            p.drawRoundedRect(QRectF(4, 4, 16, 16), 1.5, 1.5);
            p.drawRect(QRectF(8, 4, 8, 5));
            p.drawEllipse(QPointF(12, 15), 2.2, 2.2);
            break;
        case Glyph::info: {
            p.drawEllipse(QPointF(12, 12), 9, 9);
            p.drawLine(QPointF(12, 11), QPointF(12, 17));
            QPainterPath dot;
            dot.addEllipse(QPointF(12, 7.5), 1.3, 1.3);
            fill(dot);
            break;
        }
        case Glyph::add:
            p.drawLine(QPointF(12, 5), QPointF(12, 19));
            p.drawLine(QPointF(5, 12), QPointF(19, 12));
            break;
        case Glyph::copy:
            p.drawRoundedRect(QRectF(8, 7, 12, 14), 1.5, 1.5);
            // A rectangle behind, shown by an open polyline along its left and top edges.
            p.drawPolyline(QPolygonF({QPointF(5, 17), QPointF(5, 3), QPointF(16, 3)}));
            break;
        case Glyph::videoSettings: {
            p.drawRoundedRect(QRectF(3, 5, 18, 13), 1.5, 1.5);
            QPainterPath play;
            play.moveTo(10, 8.5);
            play.lineTo(15, 11.5);
            play.lineTo(10, 14.5);
            play.closeSubpath();
            fill(play);
            p.drawLine(QPointF(8, 21), QPointF(16, 21));
            break;
        }
        case Glyph::keyboard: {
            p.drawRoundedRect(QRectF(2.5, 6, 19, 12), 1.5, 1.5);
            QPainterPath keys;
            // Two rows of four 1.8-unit squares centred on the listed x positions.
            for (double x : {6.0, 9.5, 13.0, 16.5}) keys.addRect(QRectF(x - 0.9, 8.7, 1.8, 1.8));
            for (double x : {6.0, 9.5, 13.0, 16.5}) keys.addRect(QRectF(x - 0.9, 11.4, 1.8, 1.8));
            fill(keys);
            p.drawLine(QPointF(8, 15.5), QPointF(16, 15.5));
            break;
        }
        case Glyph::settings: {
            QPainterPath gear;
            const int teeth = 8;
            // Sixteen vertices every 22.5°, alternating between radius 9 and 7: i = 0 lies at (21,
            // 12), i = 1 at about (18.5, 14.7).
            for (int i = 0; i < teeth * 2; ++i) {
                const double angle = (i / double(teeth * 2)) * 2 * std::numbers::pi;
                const double r = (i % 2 == 0) ? 9.0 : 7.0;
                const QPointF pt(12 + r * std::cos(angle), 12 + r * std::sin(angle));
                if (i == 0) gear.moveTo(pt);
                else gear.lineTo(pt);
            }
            gear.closeSubpath();
            p.drawPath(gear);
            p.drawEllipse(QPointF(12, 12), 3, 3);
            break;
        }
        case Glyph::checkCircle:
            p.drawEllipse(QPointF(12, 12), 9, 9);
            p.drawPolyline(QPolygonF({QPointF(8, 12.5), QPointF(11, 15.5), QPointF(16.5, 9)}));
            break;
        case Glyph::errorOutline: {
            p.drawEllipse(QPointF(12, 12), 9, 9);
            p.drawLine(QPointF(12, 7), QPointF(12, 13));
            QPainterPath dot;
            dot.addEllipse(QPointF(12, 16.5), 1.3, 1.3);
            fill(dot);
            break;
        }
        case Glyph::terminal:
            p.drawRoundedRect(QRectF(3, 4, 18, 16), 1.5, 1.5);
            p.drawPolyline(QPolygonF({QPointF(7, 9), QPointF(10, 12), QPointF(7, 15)}));
            p.drawLine(QPointF(12, 15), QPointF(17, 15));
            break;
        case Glyph::search:
            p.drawEllipse(QPointF(10, 10), 6, 6);
            p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
            break;
        case Glyph::download:
            p.drawLine(QPointF(12, 4), QPointF(12, 15));
            p.drawPolyline(QPolygonF({QPointF(7, 10.5), QPointF(12, 15.5), QPointF(17, 10.5)}));
            p.drawLine(QPointF(5, 20), QPointF(19, 20));
            break;
        case Glyph::refresh: {
            // A 300° ring from 60°, with a filled head at the upper right.
            p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 300 * 16);
            QPainterPath head;
            head.moveTo(19.5, 3.5);
            head.lineTo(19.5, 9.5);
            head.lineTo(13.5, 9.5);
            head.closeSubpath();
            fill(head);
            break;
        }
        case Glyph::undo:
        case Glyph::redo: {
            // Redo is undo mirrored about x = 12: translate then scale maps x to 24 − x, so the
            // arrow tip at (4.5, 9.5) lands at (19.5, 9.5). save/restore keep the mirror from
            // leaking into the caller's painter.
            p.save();
            if (glyph == Glyph::redo) {
                p.translate(24, 0);
                p.scale(-1, 1);
            }
            QPainterPath path;
            path.moveTo(9, 14);
            path.lineTo(4.5, 9.5);
            path.lineTo(9, 5);
            p.drawPath(path);
            QPainterPath arc;
            arc.moveTo(4.5, 9.5);
            arc.lineTo(14, 9.5);
            arc.cubicTo(17.6, 9.5, 20, 12, 20, 14.5);
            arc.cubicTo(20, 17, 17.6, 19.5, 14, 19.5);
            arc.lineTo(10, 19.5);
            p.drawPath(arc);
            p.restore();
            break;
        }
        case Glyph::zoomIn:
        // Both draw the magnifier and minus bar; only zoomIn adds the vertical bar that makes a
        // plus.
        case Glyph::zoomOut:
            p.drawEllipse(QPointF(10, 10), 6, 6);
            p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
            p.drawLine(QPointF(7.5, 10), QPointF(12.5, 10));
            if (glyph == Glyph::zoomIn) p.drawLine(QPointF(10, 7.5), QPointF(10, 12.5));
            break;
        case Glyph::deleteOutline:
            p.drawLine(QPointF(4.5, 6.5), QPointF(19.5, 6.5));
            p.drawPolyline(QPolygonF({QPointF(9.5, 6.5), QPointF(9.5, 4), QPointF(14.5, 4), QPointF(14.5, 6.5)}));
            p.drawPolyline(QPolygonF({QPointF(6.5, 6.5), QPointF(7.5, 20), QPointF(16.5, 20), QPointF(17.5, 6.5)}));
            p.drawLine(QPointF(10.5, 10), QPointF(10.5, 16.5));
            p.drawLine(QPointF(13.5, 10), QPointF(13.5, 16.5));
            break;
        case Glyph::clipStart:
        case Glyph::clipEnd: {
            p.save();
            // Same mirror as undo/redo: clipEnd is clipStart with the bracket on the right and the
            // arrow pointing left.
            if (glyph == Glyph::clipEnd) {
                p.translate(24, 0);
                p.scale(-1, 1);
            }
            p.drawPolyline(QPolygonF({QPointF(9, 4), QPointF(5, 4), QPointF(5, 20), QPointF(9, 20)}));
            QPainterPath arrow;
            arrow.moveTo(10, 8);
            arrow.lineTo(18, 12);
            arrow.lineTo(10, 16);
            arrow.closeSubpath();
            fill(arrow);
            p.restore();
            break;
        }
        case Glyph::portraitCrop:
            p.drawRoundedRect(QRectF(7, 3.5, 10, 17), 1.5, 1.5);
            p.drawLine(QPointF(3, 8), QPointF(3, 16));
            p.drawLine(QPointF(21, 8), QPointF(21, 16));
            break;
        case Glyph::freeCrop:
            p.drawPolyline(QPolygonF({QPointF(3.5, 8), QPointF(3.5, 3.5), QPointF(8, 3.5)}));
            p.drawPolyline(QPolygonF({QPointF(16, 3.5), QPointF(20.5, 3.5), QPointF(20.5, 8)}));
            p.drawPolyline(QPolygonF({QPointF(20.5, 16), QPointF(20.5, 20.5), QPointF(16, 20.5)}));
            p.drawPolyline(QPolygonF({QPointF(8, 20.5), QPointF(3.5, 20.5), QPointF(3.5, 16)}));
            break;
        case Glyph::transform:
            p.drawRect(QRectF(6, 6, 12, 12));
            // Filled 4 × 4 handles centred on each corner of the frame.
            for (const QPointF& corner : {QPointF(6, 6), QPointF(18, 6), QPointF(18, 18), QPointF(6, 18)}) {
                QPainterPath knob;
                knob.addRect(QRectF(corner.x() - 2, corner.y() - 2, 4, 4));
                fill(knob);
            }
            break;
        case Glyph::crop:
            p.drawPolyline(QPolygonF({QPointF(7, 2.5), QPointF(7, 17), QPointF(21.5, 17)}));
            p.drawPolyline(QPolygonF({QPointF(2.5, 7), QPointF(17, 7), QPointF(17, 21.5)}));
            break;
        case Glyph::play:
            fill(triangle({7, 5}, {7, 19}, {19, 12}));
            break;
        case Glyph::pause:
            fill(rectPath(QRectF(6.5, 5, 4, 14)));
            fill(rectPath(QRectF(13.5, 5, 4, 14)));
            break;
        case Glyph::visibility: {
            QPainterPath eye;
            eye.moveTo(2.5, 12);
            eye.quadTo(12, 2.5, 21.5, 12);
            eye.quadTo(12, 21.5, 2.5, 12);
            p.drawPath(eye);
            p.drawEllipse(QPointF(12, 12), 3, 3);
            break;
        }
        case Glyph::volumeUp:
        case Glyph::volumeDown:
        case Glyph::volumeOff: {
            QPainterPath speaker;
            speaker.moveTo(3.5, 9);
            speaker.lineTo(7.5, 9);
            speaker.lineTo(12.5, 4.5);
            speaker.lineTo(12.5, 19.5);
            speaker.lineTo(7.5, 15);
            speaker.lineTo(3.5, 15);
            speaker.closeSubpath();
            fill(speaker);
            if (glyph == Glyph::volumeOff) {
                p.drawLine(QPointF(15.5, 9), QPointF(21, 15));
                p.drawLine(QPointF(21, 9), QPointF(15.5, 15));
            } else {
                // Sound waves from −60° to +60° on the right of the speaker: volumeDown draws the
                // inner one, volumeUp adds the outer.
                p.drawArc(QRectF(10, 8, 7, 8), -60 * 16, 120 * 16);
                if (glyph == Glyph::volumeUp) p.drawArc(QRectF(9, 4.5, 12, 15), -60 * 16, 120 * 16);
            }
            break;
        }
        case Glyph::fastRewind:
            // Two triangles pointing left, the second starting where the first ends at x = 11.5 to
            // 12.
            fill(triangle({11.5, 6}, {11.5, 18}, {3, 12}));
            fill(triangle({20.5, 6}, {20.5, 18}, {12, 12}));
            break;
        case Glyph::fastForward:
            fill(triangle({3.5, 6}, {3.5, 18}, {12, 12}));
            fill(triangle({12.5, 6}, {12.5, 18}, {21, 12}));
            break;
        case Glyph::stepBack:
            p.drawPolyline(QPolygonF({QPointF(15, 5), QPointF(8, 12), QPointF(15, 19)}));
            break;
        case Glyph::stepForward:
            p.drawPolyline(QPolygonF({QPointF(9, 5), QPointF(16, 12), QPointF(9, 19)}));
            break;
        case Glyph::frameBack:
            // An eject symbol turned a quarter left.
            fill(triangle({14, 5}, {14, 19}, {7, 12}));
            fill(rectPath(QRectF(16, 5, 2.5, 14)));
            break;
        case Glyph::frameForward:
            fill(triangle({10, 5}, {10, 19}, {17, 12}));
            fill(rectPath(QRectF(5.5, 5, 2.5, 14)));
            break;
        case Glyph::keyframeBack:
        case Glyph::keyframeForward: {
            // The diamond sits on the side away from the direction and a chevron marks the way:
            // back puts the diamond at x = 15 and the chevron's tip at x = 6 opening right,
            // forward at 9 and 18 with d negated.
            const bool back = glyph == Glyph::keyframeBack;
            const double cx = back ? 15 : 9;
            QPainterPath diamond;
            diamond.moveTo(cx, 6.5);
            diamond.lineTo(cx + 5.5, 12);
            diamond.lineTo(cx, 17.5);
            diamond.lineTo(cx - 5.5, 12);
            diamond.closeSubpath();
            fill(diamond);
            const double x = back ? 6 : 18;
            const double d = back ? 3 : -3;
            p.drawPolyline(QPolygonF({QPointF(x + d, 8.5), QPointF(x, 12), QPointF(x + d, 15.5)}));
            break;
        }
        case Glyph::scissors:
            p.drawEllipse(QPointF(6.5, 17.5), 2.8, 2.8);
            p.drawEllipse(QPointF(17.5, 17.5), 2.8, 2.8);
            p.drawLine(QPointF(8.5, 15.5), QPointF(17.5, 4));
            p.drawLine(QPointF(15.5, 15.5), QPointF(6.5, 4));
            break;
        case Glyph::chevronLeft:
            p.drawPolyline(QPolygonF({QPointF(14.5, 6), QPointF(8.5, 12), QPointF(14.5, 18)}));
            break;
        case Glyph::chevronRight:
            p.drawPolyline(QPolygonF({QPointF(9.5, 6), QPointF(15.5, 12), QPointF(9.5, 18)}));
            break;
        case Glyph::stop: {
            QPainterPath square;
            square.addRoundedRect(QRectF(6, 6, 12, 12), 2, 2);
            fill(square);
            break;
        }
        case Glyph::article:
            // A page with lines of text.
            p.drawRoundedRect(QRectF(4, 4, 16, 16), 1.5, 1.5);
            p.drawLine(QPointF(8, 8.5), QPointF(16, 8.5));
            p.drawLine(QPointF(8, 12), QPointF(16, 12));
            p.drawLine(QPointF(8, 15.5), QPointF(13, 15.5));
            break;
        case Glyph::warning: {
            QPainterPath sign;
            sign.moveTo(12, 3.5);
            sign.lineTo(21.5, 20);
            sign.lineTo(2.5, 20);
            sign.closeSubpath();
            p.drawPath(sign);
            p.drawLine(QPointF(12, 9.5), QPointF(12, 14));
            QPainterPath dot;
            dot.addEllipse(QPointF(12, 17), 1.2, 1.2);
            fill(dot);
            break;
        }
    }
}

// The line weight on the grid: the dialog glyphs are drawn a little lighter.
double strokeWidth(Glyph glyph)
{
    // The width is in grid units and scales with the icon: at 48 pixels a width of 2.0 is 4
    // pixels.
    switch (glyph) {
        case Glyph::check:
        case Glyph::close:
        case Glyph::restart:
        case Glyph::globe:
        case Glyph::tune:
        case Glyph::arrowDropDown:
            return 1.8;
        default:
            return 2.0;
    }
}

// Holds only the glyph and colour; every size and mode is drawn fresh from them.
class GlyphEngine : public QIconEngine {
public:
    GlyphEngine(Glyph glyph, const QColor& color) : m_glyph(glyph), m_color(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor c = m_color;
        // Only the Disabled mode changes the look, to 38 % of the colour's alpha; the icon state
        // is ignored.
        if (mode == QIcon::Disabled) c.setAlphaF(c.alphaF() * 0.38f);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The glyph is kept square and centred: in a 40 × 24 rect the side is 24 and the grid
        // starts 8 pixels in.
        const double side = std::min(rect.width(), rect.height());
        painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / 24.0, side / 24.0);
        // The pen goes on after the scale, so its width is in grid units too.
        QPen pen(c, strokeWidth(m_glyph));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        drawGlyph(*painter, m_glyph);
        painter->restore();
    }

    // Renders at a device pixel ratio of 1.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The buffer has size × scale device pixels and the ratio lets painting stay in logical
        // coordinates: 24 logical at scale 2 is 48 device pixels filled edge to edge.
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        // A new pixmap's contents are undefined, so it is cleared before the glyph is drawn.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    // QIcon calls this when it needs its own copy of the engine.
    QIconEngine* clone() const override { return new GlyphEngine(m_glyph, m_color); }

private:
    Glyph m_glyph;
    QColor m_color;
};

}  // namespace

// The QIcon takes ownership of the engine.
QIcon glyphIcon(Glyph glyph, const QColor& color)
{
    return QIcon(new GlyphEngine(glyph, color));
}

void setButtonGlyph(QAbstractButton* button, Glyph glyph, const QColor& color, int size)
{
    // The colour enters with its alpha, so two colours differing only in transparency give
    // different keys. The button must not be null.
    const QString key = QStringLiteral("%1:%2:%3").arg(int(glyph)).arg(color.rgba()).arg(size);
    // An unchanged key skips the work, so callers can run this on every theme or state update
    // without replacing the icon.
    if (button->property("glyphKey").toString() == key) return;
    button->setProperty("glyphKey", key);
    button->setIcon(glyphIcon(glyph, color));
    button->setIconSize(QSize(size, size));
}

}  // namespace pellorin
