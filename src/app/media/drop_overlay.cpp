/*
 * Paints the drop overlay: a 12% tint of the theme's primary colour, a 3-pixel primary border and
 * a bold centred prompt. It passes mouse events through, so it only draws; its owner sizes, shows
 * and raises it.
 */
#include "app/media/drop_overlay.h"

#include <QPainter>

#include "app/theme/app_theme.h"
#include "app/theme/theme_style.h"

namespace pellorin {

DropOverlay::DropOverlay(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("dropOverlay"));
}

void DropOverlay::paintEvent(QPaintEvent*)
{
    const ThemeData& theme = ApplicationTheme::current();
    QPainter painter(this);
    painter.fillRect(rect(), withOpacity(theme.scheme.primary, 0.12));
    QPen pen(argbColor(theme.scheme.primary), 3);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    // The rect is inset by half the 3-pixel pen width so the whole border falls inside the widget.
    painter.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    painter.setFont(scaledFont(font(), 28, ApplicationTheme::currentTextScale(), QFont::Bold));
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Drop media to load"));
}

}  // namespace pellorin
