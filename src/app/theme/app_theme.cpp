/*
 * Turns the constant palette table into full ThemeData values and supplies the colour arithmetic
 * the themes use. A palette is found by index or theme choice, themeDataFor lays its colours over
 * a generated tonal-spot scheme and fixes the unscaled control look, and scaledTheme then
 * multiplies the control metrics by a clamped interface scale. baseTheme is the first palette with
 * a fixed menu background. The helpers after it read ARGB values channel by channel, with a zero
 * colour counted as unset.
 */
#include "app/theme/app_theme.h"

#include <algorithm>
#include <cmath>

namespace pellorin {

namespace {

// Each entry fills ThemePalette's fields in declaration order, brightness first and outlineVariant
// last; themePalette(choice) indexes this array by the choice's enumIndex, so the entries must
// stay in that enumeration's order.
constexpr std::array<ThemePalette, kThemePaletteCount> kPalettes{{
    // graphiteDark
    {Brightness::dark, 0xFF90A4AE, 0xFFA8BDC5, 0xFF11191D, 0xFF334047, 0xFFD5E1E6, 0xFFB2BCC2, 0xFF9AA6AB, 0xFF0B0E10,
     0xFF111416, 0xFF15191D, 0xFF1B2024, 0xFF22282D, 0xFF151A1F, 0xFF545E65, 0xFF343C42},
    // oceanDark
    {Brightness::dark, 0xFF5AA9C8, 0xFF9EC6D4, 0xFF0B1B22, 0xFF244653, 0xFFD7EDF4, 0xFFA7BBC3, 0xFF8DB3AA, 0xFF081014,
     0xFF0F171B, 0xFF141D22, 0xFF1B272D, 0xFF243137, 0xFF121C22, 0xFF52656E, 0xFF324249},
    // forestDark
    {Brightness::dark, 0xFF7AA889, 0xFFA8C6AE, 0xFF102018, 0xFF304A38, 0xFFD6EAD9, 0xFFB0BCAE, 0xFFA9B79A, 0xFF0C120E,
     0xFF121813, 0xFF171F19, 0xFF1F2821, 0xFF28322A, 0xFF151D17, 0xFF59645B, 0xFF384238},
    // plumDark
    {Brightness::dark, 0xFFA98AB4, 0xFFC8B2CE, 0xFF211523, 0xFF4A3850, 0xFFEDDAF0, 0xFFC1B7C3, 0xFFBDA7B0, 0xFF120E13,
     0xFF181419, 0xFF1F1921, 0xFF29212B, 0xFF332A35, 0xFF1D1720, 0xFF665867, 0xFF433846},
    // amberDark
    {Brightness::dark, 0xFFC6A15F, 0xFFD8C089, 0xFF241B0B, 0xFF504326, 0xFFF3E4BD, 0xFFC7BDAB, 0xFFB9B38F, 0xFF12100C,
     0xFF18150F, 0xFF201B13, 0xFF292319, 0xFF332C20, 0xFF1D1811, 0xFF696052, 0xFF443D32},
    // steelLight
    {Brightness::light, 0xFF5F7F8F, 0xFF3F6475, 0xFFFFFFFF, 0xFFD5E5EC, 0xFF16313D, 0xFF56666D, 0xFF627078, 0xFFEEF2F4,
     0xFFF7F9FA, 0xFFEEF3F5, 0xFFE5ECEF, 0xFFDCE5E9, 0xFFFFFFFF, 0xFF738087, 0xFFC6D0D5},
    // sageLight
    {Brightness::light, 0xFF718C6D, 0xFF4D704B, 0xFFFFFFFF, 0xFFDCEAD8, 0xFF21351F, 0xFF5F6F5C, 0xFF747553, 0xFFF0F4ED,
     0xFFF8FAF6, 0xFFEFF4EB, 0xFFE7EEE2, 0xFFDEE7D9, 0xFFFFFFFF, 0xFF778373, 0xFFCBD5C5},
    // duskLight
    {Brightness::light, 0xFF807392, 0xFF66577A, 0xFFFFFFFF, 0xFFE6DDF0, 0xFF31263E, 0xFF6C6175, 0xFF7C6269, 0xFFF2F0F5,
     0xFFFBF8FD, 0xFFF1EDF5, 0xFFE9E3EF, 0xFFE0D9E7, 0xFFFFFFFF, 0xFF817787, 0xFFD1C8D8},
}};

constexpr quint32 kBaseMenuBackground = 0xFF242B31;

// Shift 24 reads alpha, 16 red, 8 green and 0 blue, each as 0..255.
int channel(quint32 argb, int shift)
{
    return int((argb >> shift) & 0xFFu);
}

double linearChannel(int value)
{
    const double c = value / 255.0;
    // The sRGB transfer curve: low values are linear, the rest follow the 2.4 power.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

const std::array<ThemePalette, kThemePaletteCount>& themePalettes()
{
    return kPalettes;
}

const ThemePalette& themePalette(int index)
{
    // The range check comes before the size_t cast, so a negative index never wraps to a large
    // one.
    if (index < 0 || index >= kThemePaletteCount) return kPalettes[0];
    return kPalettes[size_t(index)];
}

const ThemePalette& themePalette(AppThemeChoice choice)
{
    return themePalette(enumIndex(choice));
}

double clampInterfaceScale(double scale)
{
    // NaN and infinities are caught here because std::clamp cannot order NaN.
    if (!std::isfinite(scale)) return 1.0;
    return std::clamp(scale, kMinInterfaceScale, kMaxInterfaceScale);
}

ThemeData themeDataFor(const ThemePalette& palette)
{
    ThemeData theme;
    // Every seed of the palettes is tabulated, so the scheme is always found.
    theme.scheme = tonalSpotScheme(palette.seed, palette.brightness).value_or(ColorScheme{});
    // Set after the lookup so even the default scheme of the fallback carries the palette's
    // brightness.
    theme.scheme.brightness = palette.brightness;
    auto& s = theme.scheme;
    // Twelve scheme colours are replaced; any other scheme field keeps the generated value.
    s.primary = palette.primary;
    s.onPrimary = palette.onPrimary;
    s.primaryContainer = palette.primaryContainer;
    s.onPrimaryContainer = palette.onPrimaryContainer;
    s.secondary = palette.secondary;
    s.tertiary = palette.tertiary;
    s.surface = palette.surface;
    s.surfaceContainer = palette.surfaceContainer;
    s.surfaceContainerHigh = palette.surfaceContainerHigh;
    s.surfaceContainerHighest = palette.surfaceContainerHighest;
    s.outline = palette.outline;
    s.outlineVariant = palette.outlineVariant;

    theme.scaffoldBackground = palette.scaffoldBackground;
    // These reads of s come after the overwrites above, so dividers, borders and menus use the
    // palette's own colours.
    theme.dividerColor = s.outlineVariant;
    theme.cardColor = palette.fieldFill;
    theme.cardElevation = 0;
    theme.input.dense = true;
    theme.input.fill = palette.fieldFill;
    theme.input.paddingHorizontal = 12;
    theme.input.paddingVertical = 14;
    theme.input.enabledBorder = s.outlineVariant;
    theme.input.focusedBorder = s.primary;
    theme.input.focusedBorderWidth = 1.5;
    theme.menu = MenuMetrics{s.surfaceContainerHighest, s.outline, 10, 8};
    theme.popupMenu = theme.menu;
    theme.density = VisualDensity::compact;
    return theme;
}

ThemeData themeDataFor(AppThemeChoice choice)
{
    return themeDataFor(themePalette(choice));
}

ThemeData baseTheme()
{
    ThemeData theme = themeDataFor(kPalettes[0]);
    // Only the backgrounds change; the menu edges keep the graphite outline.
    theme.menu.background = kBaseMenuBackground;
    theme.popupMenu.background = kBaseMenuBackground;
    return theme;
}

ThemeData scaledTheme(const ThemeData& theme, double scale)
{
    const double s = clampInterfaceScale(scale);
    ThemeData scaled = theme;
    // The density switches at 1.15: 1.1 stays compact, 1.2 is standard.
    scaled.density = s >= 1.15 ? VisualDensity::standard : VisualDensity::compact;
    // Replaces the theme's button metrics outright rather than scaling them; at s = 1.2 the button
    // gets padding 16.8 by 9.6 and a minimum of 43.2 by 40.8. Borders, corner radii and menus are
    // not scaled.
    scaled.button = ButtonMetrics{14 * s, 8 * s, 36 * s, 34 * s, 22 * s};
    scaled.iconButton = ButtonMetrics{8 * s, 8 * s, 38 * s, 38 * s, 24 * s};
    scaled.iconSize = 24 * s;
    scaled.slider = SliderMetrics{3 * s, 7 * s, 16 * s, 1.5 * s};
    scaled.input.paddingHorizontal = 12 * s;
    scaled.input.paddingVertical = 14 * s;
    return scaled;
}

quint32 dropdownMenuColor(const ThemeData& theme)
{
    // A zero colour counts as unset and falls back to surface.
    return theme.scheme.surfaceContainerHighest != 0 ? theme.scheme.surfaceContainerHighest : theme.scheme.surface;
}

quint32 notificationAccentColor(const ThemeData& theme)
{
    const quint32 tertiary = theme.scheme.tertiary != 0 ? theme.scheme.tertiary : theme.scheme.secondary;
    return lerpColor(theme.scheme.primary, tertiary, 0.45);
}

quint32 lerpColor(quint32 from, quint32 to, double t)
{
    quint32 result = 0;
    // Alpha is interpolated too; t outside 0..1 extrapolates and the clamp keeps each channel in
    // range, e.g. 100 to 200 at t = 2 gives 300, stored as 255.
    for (int shift : {24, 16, 8, 0}) {
        const double a = channel(from, shift);
        const double b = channel(to, shift);
        // lround rounds halves away from zero, so 0 to 255 at t = 0.45 gives 114.75, stored as
        // 115.
        const int v = std::clamp(int(std::lround(a + (b - a) * t)), 0, 255);
        result |= quint32(v) << shift;
    }
    return result;
}

QString formatColorValue(quint32 argb)
{
    // Alpha is dropped: 0x80123ABC formats as "#123ABC".
    return QStringLiteral("#%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

double relativeLuminance(quint32 argb)
{
    // Alpha plays no part in the result.
    return 0.2126 * linearChannel(channel(argb, 16)) + 0.7152 * linearChannel(channel(argb, 8)) +
           0.0722 * linearChannel(channel(argb, 0));
}

}  // namespace pellorin
