/*
 * Draws the home-screen icons with QPainter on a 24-unit grid and turns them into a QIcon at the
 * requested pixel size. drawIcon holds every shape; homeIcon scales a painter to the size and
 * calls it twice, once with the given colour for the normal pixmap and once with a faded copy for
 * the disabled pixmap. Outlines use one round-capped 2-unit pen, and solid parts are painted
 * through a local helper that restores the pen afterwards.
 */
#include "app/home_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace pellorin {

namespace {

// Expects a painter already scaled so that 24 units span the icon; every HomeIcon enumerator has a
// case here, and most shapes are stroked, with only some parts filled.
void drawIcon(QPainter& p, HomeIcon icon, const QColor& color)
{
    // The width is in grid units, so it scales with the icon: 2 px at size 24, 4 px at size 48.
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // save/restore brings back the stroking pen and empty brush, so outlines drawn after a fill in
    // the same icon (the line under the video-settings frame) are still stroked and not filled.
    const auto fill = [&](const QPainterPath& path) {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(path);
        p.restore();
    };
    switch (icon) {
    case HomeIcon::film: {
        p.drawRoundedRect(QRectF(4, 3, 16, 18), 1.5, 1.5);
        p.drawLine(QPointF(8, 3), QPointF(8, 21));
        p.drawLine(QPointF(16, 3), QPointF(16, 21));
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        break;
    }
    case HomeIcon::folder:
    // Both folder icons share one outline; the open variant only adds a horizontal line across it
    // at y = 11.
    case HomeIcon::folderOpen: {
        QPainterPath path;
        path.moveTo(3, 6);
        path.lineTo(9, 6);
        path.lineTo(11, 8);
        path.lineTo(21, 8);
        path.lineTo(21, 19);
        path.lineTo(3, 19);
        path.closeSubpath();
        p.drawPath(path);
        if (icon == HomeIcon::folderOpen) p.drawLine(QPointF(3, 11), QPointF(21, 11));
        break;
    }
    case HomeIcon::subtitles:
        p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
        p.drawLine(QPointF(6, 13), QPointF(11, 13));
        p.drawLine(QPointF(13, 13), QPointF(18, 13));
        p.drawLine(QPointF(6, 16), QPointF(15, 16));
        break;
    case HomeIcon::moreHorizontal: {
        QPainterPath path;
        // The three dots of radius 2 go into one path so a single fill paints them all.
        for (double x : {6.0, 12.0, 18.0}) path.addEllipse(QPointF(x, 12), 2, 2);
        fill(path);
        break;
    }
    case HomeIcon::arrowDropDown: {
        QPainterPath path;
        path.moveTo(7, 10);
        path.lineTo(17, 10);
        path.lineTo(12, 15);
        path.closeSubpath();
        fill(path);
        break;
    }
    case HomeIcon::sweep:
        p.drawLine(QPointF(15, 3), QPointF(11, 12));
        p.drawRect(QRectF(6, 12, 10, 3));
        p.drawLine(QPointF(7, 15), QPointF(5, 21));
        p.drawLine(QPointF(11, 15), QPointF(10, 21));
        p.drawLine(QPointF(15, 15), QPointF(15, 21));
        p.drawLine(QPointF(18, 18), QPointF(21, 18));
        break;
    case HomeIcon::save:
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 1.5, 1.5);
        p.drawRect(QRectF(8, 4, 8, 5));
        p.drawEllipse(QPointF(12, 15), 2.2, 2.2);
        break;
    case HomeIcon::info: {
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 11), QPointF(12, 17));
        QPainterPath dot;
        dot.addEllipse(QPointF(12, 7.5), 1.3, 1.3);
        fill(dot);
        break;
    }
    case HomeIcon::add:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case HomeIcon::copy:
        p.drawRoundedRect(QRectF(8, 7, 12, 14), 1.5, 1.5);
        p.drawPolyline(QPolygonF({QPointF(5, 17), QPointF(5, 3), QPointF(16, 3)}));
        break;
    case HomeIcon::videoSettings: {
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
    case HomeIcon::keyboard: {
        p.drawRoundedRect(QRectF(2.5, 6, 19, 12), 1.5, 1.5);
        QPainterPath keys;
        // Each key is a 1.8-unit square centred on its x value (x - 0.9), in two rows of four.
        for (double x : {6.0, 9.5, 13.0, 16.5}) keys.addRect(QRectF(x - 0.9, 8.7, 1.8, 1.8));
        for (double x : {6.0, 9.5, 13.0, 16.5}) keys.addRect(QRectF(x - 0.9, 11.4, 1.8, 1.8));
        fill(keys);
        p.drawLine(QPointF(8, 15.5), QPointF(16, 15.5));
        break;
    }
    case HomeIcon::settings: {
        QPainterPath gear;
        // The outline alternates between radius 9 (tips) and 7 (gaps) over 16 points, one every
        // 22.5 degrees; i = 0 lies at angle 0, the point (21, 12).
        const int teeth = 8;
        for (int i = 0; i < teeth * 2; ++i) {
            const double angle = (i / double(teeth * 2)) * 2 * M_PI;
            const double r = (i % 2 == 0) ? 9.0 : 7.0;
            const QPointF pt(12 + r * std::cos(angle), 12 + r * std::sin(angle));
            if (i == 0) gear.moveTo(pt); else gear.lineTo(pt);
        }
        gear.closeSubpath();
        p.drawPath(gear);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        break;
    }
    case HomeIcon::checkCircle:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawPolyline(QPolygonF({QPointF(8, 12.5), QPointF(11, 15.5), QPointF(16.5, 9)}));
        break;
    case HomeIcon::errorOutline: {
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 7), QPointF(12, 13));
        QPainterPath dot;
        dot.addEllipse(QPointF(12, 16.5), 1.3, 1.3);
        fill(dot);
        break;
    }
    case HomeIcon::terminal:
        p.drawRoundedRect(QRectF(3, 4, 18, 16), 1.5, 1.5);
        p.drawPolyline(QPolygonF({QPointF(7, 9), QPointF(10, 12), QPointF(7, 15)}));
        p.drawLine(QPointF(12, 15), QPointF(17, 15));
        break;
    case HomeIcon::search:
        p.drawEllipse(QPointF(10, 10), 6, 6);
        p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
        break;
    case HomeIcon::download:
        p.drawLine(QPointF(12, 4), QPointF(12, 15));
        p.drawPolyline(QPolygonF({QPointF(7, 10.5), QPointF(12, 15.5), QPointF(17, 10.5)}));
        p.drawLine(QPointF(5, 20), QPointF(19, 20));
        break;
    case HomeIcon::refresh: {
        // QPainter arc angles are in sixteenths of a degree, so this draws 300 degrees starting at
        // 60 degrees, leaving a gap where the filled arrowhead sits.
        p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 300 * 16);
        QPainterPath head;
        head.moveTo(19.5, 3.5);
        head.lineTo(19.5, 9.5);
        head.lineTo(13.5, 9.5);
        head.closeSubpath();
        fill(head);
        break;
    }
    case HomeIcon::check:
        p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19.5, 7)}));
        break;
    }
}

}  // namespace

QIcon homeIcon(HomeIcon icon, const QColor& color, int size)
{
    // Falls back to a ratio of 1 when no QGuiApplication exists; at ratio 2 a size-24 icon gets a
    // 48 x 48 pixmap that reports 24 logical pixels.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new QPixmap has undefined contents, so it is cleared to transparent before drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 24-unit grid onto the logical size, e.g. a factor of 0.75 for size 18.
    p.scale(size / 24.0, size / 24.0);
    drawIcon(p, icon, color);
    // The painter is ended before the pixmap is handed to QIcon, so the drawing is complete when
    // it is used.
    p.end();

    QIcon result(pixmap);
    QColor disabled = color;
    // The disabled image keeps 38 % of the colour's alpha: an opaque colour becomes 0.38, a
    // half-transparent one 0.19.
    disabled.setAlphaF(color.alphaF() * 0.38);
    QPixmap faded(QSize(size, size) * ratio);
    faded.setDevicePixelRatio(ratio);
    faded.fill(Qt::transparent);
    QPainter q(&faded);
    q.setRenderHint(QPainter::Antialiasing);
    q.scale(size / 24.0, size / 24.0);
    drawIcon(q, icon, disabled);
    q.end();
    // The constructor's pixmap serves the normal mode; this one is used only when the icon is
    // shown disabled.
    result.addPixmap(faded, QIcon::Disabled);
    return result;
}

}  // namespace pellorin
