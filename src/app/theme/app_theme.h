#pragma once

#include <array>
#include <optional>

#include <QString>
#include <QtGlobal>

#include "app/theme/material_scheme.h"
#include "models/app_settings.h"

namespace pellorin {

// The constant description of one colour theme: the seed of its generated
// scheme and the fourteen colours that replace or extend that scheme.
struct ThemePalette {
    Brightness brightness = Brightness::dark;
    quint32 seed = 0;
    quint32 primary = 0;
    quint32 onPrimary = 0;
    quint32 primaryContainer = 0;
    quint32 onPrimaryContainer = 0;
    quint32 secondary = 0;
    quint32 tertiary = 0;
    quint32 scaffoldBackground = 0;
    quint32 surface = 0;
    quint32 surfaceContainer = 0;
    quint32 surfaceContainerHigh = 0;
    quint32 surfaceContainerHighest = 0;
    quint32 fieldFill = 0;
    quint32 outline = 0;
    quint32 outlineVariant = 0;

    bool operator==(const ThemePalette&) const = default;
};

inline constexpr int kThemePaletteCount = 8;

// The eight palettes in the order of the theme choice enumeration
// (graphiteDark, oceanDark, forestDark, plumDark, amberDark, steelLight,
// sageLight, duskLight).
const std::array<ThemePalette, kThemePaletteCount>& themePalettes();

// The palette at `index` in that order; an index out of range gives the
// first palette.
const ThemePalette& themePalette(int index);

// The palette of a theme choice.
const ThemePalette& themePalette(AppThemeChoice choice);

enum class VisualDensity { compact, standard };

// Padding and sizes of a kind of button, in logical pixels.
struct ButtonMetrics {
    double paddingHorizontal = 0;
    double paddingVertical = 0;
    double minimumWidth = 0;
    double minimumHeight = 0;
    double iconSize = 0;

    bool operator==(const ButtonMetrics&) const = default;
};

struct SliderMetrics {
    double trackHeight = 4;
    double thumbRadius = 10;
    double overlayRadius = 20;
    double tickMarkRadius = 1;

    bool operator==(const SliderMetrics&) const = default;
};

// Filled text input fields.
struct InputMetrics {
    bool dense = true;
    quint32 fill = 0;
    double paddingHorizontal = 12;
    double paddingVertical = 14;
    quint32 enabledBorder = 0;
    double enabledBorderWidth = 1;
    quint32 focusedBorder = 0;
    double focusedBorderWidth = 1.5;
    double cornerRadius = 4;

    bool operator==(const InputMetrics&) const = default;
};

struct MenuMetrics {
    quint32 background = 0;
    quint32 edge = 0;
    double elevation = 10;
    double cornerRadius = 8;

    bool operator==(const MenuMetrics&) const = default;
};

// A complete look: the colour scheme and the control metrics the style
// sheet and the painted widgets are made from.
struct ThemeData {
    ColorScheme scheme;
    quint32 scaffoldBackground = 0;
    quint32 dividerColor = 0;
    quint32 cardColor = 0;
    double cardElevation = 0;
    MenuMetrics menu;
    MenuMetrics popupMenu;
    InputMetrics input;
    VisualDensity density = VisualDensity::compact;
    ButtonMetrics button{24, 0, 64, 40, 18};
    ButtonMetrics iconButton{8, 8, 40, 40, 24};
    double iconSize = 24;
    SliderMetrics slider;

    bool operator==(const ThemeData&) const = default;
};

inline constexpr double kMinInterfaceScale = 0.85;
inline constexpr double kMaxInterfaceScale = 1.6;

// The interface scale brought into 0.85..1.6; a value that is not finite
// counts as 1.0.
double clampInterfaceScale(double scale);

// The unscaled theme of a palette: its generated scheme with the palette's
// colours put in, filled dense fields, flat cards and edged menus.
ThemeData themeDataFor(const ThemePalette& palette);
ThemeData themeDataFor(AppThemeChoice choice);

// The root's base theme, shown until the home screen applies its own: the
// graphite palette with menus on a fixed 0xFF242B31.
ThemeData baseTheme();

// The theme with its control metrics scaled by `scale` (clamped first).
ThemeData scaledTheme(const ThemeData& theme, double scale);

// Background of drop-down menus.
quint32 dropdownMenuColor(const ThemeData& theme);

// 45 % of the way from primary to tertiary: ready and notice states.
quint32 notificationAccentColor(const ThemeData& theme);

// Channel-wise linear interpolation of two ARGB colours, halves rounded up.
quint32 lerpColor(quint32 from, quint32 to, double t);

// "#" and the lower 24 bits as six upper-case hexadecimal digits.
QString formatColorValue(quint32 argb);

// Relative luminance of the colour's RGB (sRGB, WCAG definition), 0..1.
double relativeLuminance(quint32 argb);

}  // namespace pellorin
