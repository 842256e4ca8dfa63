#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include "app/theme/app_theme.h"

class QWidget;

namespace pellorin {

inline QColor argbColor(quint32 argb)
{
    return QColor::fromRgba(argb);
}

// `argb` with its alpha replaced by `opacity` (0..1) of full.
QColor withOpacity(quint32 argb, double opacity);

// Widget palette of a theme (active, inactive and disabled groups).
QPalette themePalette(const ThemeData& theme);

// The one style sheet of the application for a theme; `textScale` scales
// the type of the controls it sizes.
QString themeStyleSheet(const ThemeData& theme, double textScale);

// The body font at a text scale (14 logical pixels at 1.0).
QFont scaledBodyFont(double textScale);

// `font` with its pixel size set to `pixels` × `textScale` and the weight.
QFont scaledFont(const QFont& font, double pixels, double textScale, int weight = QFont::Normal);

// Sets a widget's own style sheet unless it already has that text: setting
// one restyles the widget and all its children, even with the same text.
void setStyleSheetIfChanged(QWidget* widget, const QString& styleSheet);

// The theme in force for the whole application: palette, style sheet and
// font. Applying the look already in force does nothing, so the style sheet
// is rebuilt only when the theme or the scale changes.
class ApplicationTheme {
public:
    // Applies `theme` at `textScale`; false when that look was in force.
    static bool apply(const ThemeData& theme, double textScale);

    // The look last applied (the base theme at 1.0 before any).
    static const ThemeData& current();
    static double currentTextScale();

    // How many times a look was actually applied. A widget that drew with
    // the look's colours keeps the count it drew at, to draw again when the
    // look changes.
    static int applyCount();
};

}  // namespace pellorin
