#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QtGlobal>

namespace pellorin {

enum class Brightness { light, dark };

// Every colour role of a Material 3 colour scheme, in the order the scheme
// lists them.
#define PELLORIN_COLOR_ROLES(X) \
    X(primary)                  \
    X(onPrimary)                \
    X(primaryContainer)         \
    X(onPrimaryContainer)       \
    X(primaryFixed)             \
    X(primaryFixedDim)          \
    X(onPrimaryFixed)           \
    X(onPrimaryFixedVariant)    \
    X(secondary)                \
    X(onSecondary)              \
    X(secondaryContainer)       \
    X(onSecondaryContainer)     \
    X(secondaryFixed)           \
    X(secondaryFixedDim)        \
    X(onSecondaryFixed)         \
    X(onSecondaryFixedVariant)  \
    X(tertiary)                 \
    X(onTertiary)               \
    X(tertiaryContainer)        \
    X(onTertiaryContainer)      \
    X(tertiaryFixed)            \
    X(tertiaryFixedDim)         \
    X(onTertiaryFixed)          \
    X(onTertiaryFixedVariant)   \
    X(error)                    \
    X(onError)                  \
    X(errorContainer)           \
    X(onErrorContainer)         \
    X(surface)                  \
    X(onSurface)                \
    X(surfaceDim)               \
    X(surfaceBright)            \
    X(surfaceContainerLowest)   \
    X(surfaceContainerLow)      \
    X(surfaceContainer)         \
    X(surfaceContainerHigh)     \
    X(surfaceContainerHighest)  \
    X(onSurfaceVariant)         \
    X(outline)                  \
    X(outlineVariant)           \
    X(shadow)                   \
    X(scrim)                    \
    X(inverseSurface)           \
    X(inverseOnSurface)         \
    X(inversePrimary)           \
    X(surfaceTint)

// A Material 3 colour scheme: its brightness and every role as ARGB.
struct ColorScheme {
    Brightness brightness = Brightness::dark;
#define PELLORIN_DECLARE_ROLE(name) quint32 name = 0;
    PELLORIN_COLOR_ROLES(PELLORIN_DECLARE_ROLE)
#undef PELLORIN_DECLARE_ROLE

    bool operator==(const ColorScheme&) const = default;
};

// The names of the roles, in declared order.
QList<QString> colorRoleNames();

// The role called `name`, or nothing for an unknown name.
std::optional<quint32> colorRole(const ColorScheme& scheme, const QString& name);

// The Material 3 tonal-spot scheme (2021 colours, contrast 0) for a seed
// and brightness. The seeds of the application's themes and the reference
// seed 0xFF6750A4 are tabulated; any other seed gives nothing.
std::optional<ColorScheme> tonalSpotScheme(quint32 seed, Brightness brightness);

}  // namespace pellorin
