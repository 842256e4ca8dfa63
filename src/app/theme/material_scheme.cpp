/*
 * Looks up a complete, precomputed colour scheme for a seed colour and a brightness, and reads
 * colour roles out of a scheme by name. The lookup is a linear scan of a constant table of 18
 * entries: nine distinct seeds, each with a dark and a light scheme. No colour math runs at run
 * time, so a seed outside the table yields no scheme. The list of role names and the name-to-value
 * lookup both expand the same PELLORIN_COLOR_ROLES list, so every name colorRoleNames returns is
 * accepted by colorRole. The table is const and the functions keep no state, so calls need no
 * order.
 */
#include "app/theme/material_scheme.h"

#include <array>

namespace pellorin {

namespace {

// One table row pairs a seed with one full scheme. Each seed appears in two consecutive rows, dark
// first and then light. Rows are built with C++20 designated initializers, so every ColorScheme's
// designators must follow the order in which ColorScheme declares its members, or the table fails
// to compile. A member added to ColorScheme must be placed at the same position in all 18 rows. A
// row that leaves it out gets that member's default initializer, or value-initialization if it has
// none.
struct SchemeEntry {
    // The lookup key, compared with == against the caller's seed. All 32 bits must match; there is
    // no nearest-colour or tolerant match. The nine seeds in the table all differ, so exactly two
    // rows share any one seed, and brightness is what tells them apart.
    quint32 seed;
    // Stored whole and returned by value from tonalSpotScheme. The scheme's own brightness member
    // is the second half of the lookup key; SchemeEntry has no separate brightness field. A row's
    // scheme must therefore carry the brightness its label comment names, or a lookup for that
    // pair will miss it or find the wrong row.
    ColorScheme scheme;
};

// Tonal-spot schemes of the seeds in use, dark and light.
const std::array kSchemes{
    // baseline, dark
    SchemeEntry{0xFF6750A4, ColorScheme{
        .brightness = Brightness::dark,
        .primary = 0xFFCFBDFE, .onPrimary = 0xFF36275D, .primaryContainer = 0xFF4D3D75,
        .onPrimaryContainer = 0xFFE9DDFF, .primaryFixed = 0xFFE9DDFF, .primaryFixedDim = 0xFFCFBDFE,
        .onPrimaryFixed = 0xFF201047, .onPrimaryFixedVariant = 0xFF4D3D75, .secondary = 0xFFCBC2DB,
        .onSecondary = 0xFF332D41, .secondaryContainer = 0xFF4A4458, .onSecondaryContainer = 0xFFE8DEF8,
        .secondaryFixed = 0xFFE8DEF8, .secondaryFixedDim = 0xFFCBC2DB, .onSecondaryFixed = 0xFF1E192B,
        .onSecondaryFixedVariant = 0xFF4A4458, .tertiary = 0xFFEFB8C8, .onTertiary = 0xFF4A2532,
        .tertiaryContainer = 0xFF633B48, .onTertiaryContainer = 0xFFFFD9E3, .tertiaryFixed = 0xFFFFD9E3,
        .tertiaryFixedDim = 0xFFEFB8C8, .onTertiaryFixed = 0xFF31101D, .onTertiaryFixedVariant = 0xFF633B48,
        .error = 0xFFFFB4AB, .onError = 0xFF690005, .errorContainer = 0xFF93000A,
        .onErrorContainer = 0xFFFFDAD6, .surface = 0xFF141218, .onSurface = 0xFFE6E0E9,
        .surfaceDim = 0xFF141218, .surfaceBright = 0xFF3B383E, .surfaceContainerLowest = 0xFF0F0D13,
        .surfaceContainerLow = 0xFF1D1B20, .surfaceContainer = 0xFF211F24,
        .surfaceContainerHigh = 0xFF2B292F, .surfaceContainerHighest = 0xFF36343A,
        .onSurfaceVariant = 0xFFCAC4CF, .outline = 0xFF948F99, .outlineVariant = 0xFF49454E,
        .shadow = 0xFF000000, .scrim = 0xFF000000, .inverseSurface = 0xFFE6E0E9,
        .inverseOnSurface = 0xFF322F35, .inversePrimary = 0xFF65558F, .surfaceTint = 0xFFCFBDFE
    }},
    // baseline, light
    SchemeEntry{0xFF6750A4, ColorScheme{
        .brightness = Brightness::light,
        .primary = 0xFF65558F, .onPrimary = 0xFFFFFFFF, .primaryContainer = 0xFFE9DDFF,
        .onPrimaryContainer = 0xFF4D3D75, .primaryFixed = 0xFFE9DDFF, .primaryFixedDim = 0xFFCFBDFE,
        .onPrimaryFixed = 0xFF201047, .onPrimaryFixedVariant = 0xFF4D3D75, .secondary = 0xFF625B71,
        .onSecondary = 0xFFFFFFFF, .secondaryContainer = 0xFFE8DEF8, .onSecondaryContainer = 0xFF4A4458,
        .secondaryFixed = 0xFFE8DEF8, .secondaryFixedDim = 0xFFCBC2DB, .onSecondaryFixed = 0xFF1E192B,
        .onSecondaryFixedVariant = 0xFF4A4458, .tertiary = 0xFF7E5260, .onTertiary = 0xFFFFFFFF,
        .tertiaryContainer = 0xFFFFD9E3, .onTertiaryContainer = 0xFF633B48, .tertiaryFixed = 0xFFFFD9E3,
        .tertiaryFixedDim = 0xFFEFB8C8, .onTertiaryFixed = 0xFF31101D, .onTertiaryFixedVariant = 0xFF633B48,
        .error = 0xFFBA1A1A, .onError = 0xFFFFFFFF, .errorContainer = 0xFFFFDAD6,
        .onErrorContainer = 0xFF93000A, .surface = 0xFFFDF7FF, .onSurface = 0xFF1D1B20,
        .surfaceDim = 0xFFDED8E0, .surfaceBright = 0xFFFDF7FF, .surfaceContainerLowest = 0xFFFFFFFF,
        .surfaceContainerLow = 0xFFF8F2FA, .surfaceContainer = 0xFFF2ECF4,
        .surfaceContainerHigh = 0xFFECE6EE, .surfaceContainerHighest = 0xFFE6E0E9,
        .onSurfaceVariant = 0xFF49454E, .outline = 0xFF7A757F, .outlineVariant = 0xFFCAC4CF,
        .shadow = 0xFF000000, .scrim = 0xFF000000, .inverseSurface = 0xFF322F35,
        .inverseOnSurface = 0xFFF5EFF7, .inversePrimary = 0xFFCFBDFE, .surfaceTint = 0xFF65558F
    }},
    // graphiteDark, dark
    SchemeEntry{0xFF90A4AE, ColorScheme{
        .brightness = Brightness::dark,
        .primary = 0xFF8AD0EE, .onPrimary = 0xFF003545, .primaryContainer = 0xFF004D63,
        .onPrimaryContainer = 0xFFBBE9FF, .primaryFixed = 0xFFBBE9FF, .primaryFixedDim = 0xFF8AD0EE,
        .onPrimaryFixed = 0xFF001F29, .onPrimaryFixedVariant = 0xFF004D63, .secondary = 0xFFB4CAD5,
        .onSecondary = 0xFF1E333C, .secondaryContainer = 0xFF354A53, .onSecondaryContainer = 0xFFCFE6F2,
        .secondaryFixed = 0xFFCFE6F2, .secondaryFixedDim = 0xFFB4CAD5, .onSecondaryFixed = 0xFF081E26,
        .onSecondaryFixedVariant = 0xFF354A53, .tertiary = 0xFFC5C3EA, .onTertiary = 0xFF2E2D4D,
        .tertiaryContainer = 0xFF444364, .onTertiaryContainer = 0xFFE2DFFF, .tertiaryFixed = 0xFFE2DFFF,
        .tertiaryFixedDim = 0xFFC5C3EA, .onTertiaryFixed = 0xFF191837, .onTertiaryFixedVariant = 0xFF444364,
        .error = 0xFFFFB4AB, .onError = 0xFF690005, .errorContainer = 0xFF93000A,
        .onErrorContainer = 0xFFFFDAD6, .surface = 0xFF0F1417, .onSurface = 0xFFDEE3E6,
        .surfaceDim = 0xFF0F1417, .surfaceBright = 0xFF353A3D, .surfaceContainerLowest = 0xFF0A0F11,
        .surfaceContainerLow = 0xFF171C1F, .surfaceContainer = 0xFF1B2023,
        .surfaceContainerHigh = 0xFF262B2D, .surfaceContainerHighest = 0xFF303638,
        .onSurfaceVariant = 0xFFC0C8CC, .outline = 0xFF8A9296, .outlineVariant = 0xFF40484C,
        .shadow = 0xFF000000, .scrim = 0xFF000000, .inverseSurface = 0xFFDEE3E6,
        .inverseOnSurface = 0xFF2C3134, .inversePrimary = 0xFF0E6681, .surfaceTint = 0xFF8AD0EE
    }},
    // graphiteDark, light
    SchemeEntry{0xFF90A4AE, ColorScheme{
        .brightness = Brightness::light,
        .primary = 0xFF0E6681, .onPrimary = 0xFFFFFFFF, .primaryContainer = 0xFFBBE9FF,
        .onPrimaryContainer = 0xFF004D63, .primaryFixed = 0xFFBBE9FF, .primaryFixedDim = 0xFF8AD0EE,
        .onPrimaryFixed = 0xFF001F29, .onPrimaryFixedVariant = 0xFF004D63, .secondary = 0xFF4C616B,
        .onSecondary = 0xFFFFFFFF, .secondaryContainer = 0xFFCFE6F2, .onSecondaryContainer = 0xFF354A53,
        .secondaryFixed = 0xFFCFE6F2, .secondaryFixedDim = 0xFFB4CAD5, .onSecondaryFixed = 0xFF081E26,
        .onSecondaryFixedVariant = 0xFF354A53, .tertiary = 0xFF5C5B7D, .onTertiary = 0xFFFFFFFF,
        .tertiaryContainer = 0xFFE2DFFF, .onTertiaryContainer = 0xFF444364, .tertiaryFixed = 0xFFE2DFFF,
        .tertiaryFixedDim = 0xFFC5C3EA, .onTertiaryFixed = 0xFF191837, .onTertiaryFixedVariant = 0xFF444364,
        .error = 0xFFBA1A1A, .onError = 0xFFFFFFFF, .errorContainer = 0xFFFFDAD6,
        .onErrorContainer = 0xFF93000A, .surface = 0xFFF5FAFD, .onSurface = 0xFF171C1F,
        .surfaceDim = 0xFFD6DBDE, .surfaceBright = 0xFFF5FAFD, .surfaceContainerLowest = 0xFFFFFFFF,
        .surfaceContainerLow = 0xFFF0F4F8, .surfaceContainer = 0xFFEAEEF2,
        .surfaceContainerHigh = 0xFFE4E9EC, .surfaceContainerHighest = 0xFFDEE3E6,
        .onSurfaceVariant = 0xFF40484C, .outline = 0xFF70787D, .outlineVariant = 0xFFC0C8CC,
        .shadow = 0xFF000000, .scrim = 0xFF000000, .inverseSurface = 0xFF2C3134,
        .inverseOnSurface = 0xFFEDF1F5, .inversePrimary = 0xFF8AD0EE, .surfaceTint = 0xFF0E6681
    }},
    // oceanDark, dark
    SchemeEntry{0xFF5AA9C8, ColorScheme{
        .brightness = Brightness::dark,
        .primary = 0xFF8AD0EE, .onPrimary = 0xFF003545, .primaryContainer = 0xFF004D63,
        .onPrimaryContainer = 0xFFBBE9FF, .primaryFixed = 0xFFBBE9FF, .primaryFixedDim = 0xFF8AD0EE,
        .onPrimaryFixed = 0xFF001F29, .onPrimaryFixedVariant = 0xFF004D63, .secondary = 0xFFB4CAD5,
        .onSecondary = 0xFF1E333C, .secondaryContainer = 0xFF354A53, .onSecondaryContainer = 0xFFCFE6F2,
        .secondaryFixed = 0xFFCFE6F2, .secondaryFixedDim = 0xFFB4CAD5, .onSecondaryFixed = 0xFF081E26,
        .onSecondaryFixedVariant = 0xFF354A53, .tertiary = 0xFFC5C3EA, .onTertiary = 0xFF2E2D4D,
        .tertiaryContainer = 0xFF444464, .onTertiaryContainer = 0xFFE2DFFF, .tertiaryFixed = 0xFFE2DFFF,
        .tertiaryFixedDim = 0xFFC5C3EA, .onTertiaryFixed = 0xFF181837, .onTertiaryFixedVariant = 0xFF444464,
        .error = 0xFFFFB4AB, .onError = 0xFF690005, .errorContainer = 0xFF93000A,
        .onErrorContainer = 0xFFFFDAD6, .surface = 0xFF0F1417, .onSurface = 0xFFDEE3E6,
        .surfaceDim = 0xFF0F1417, .surfaceBright = 0xFF353A3D, .surfaceContainerLowest = 0xFF0A0F11,
        .surfaceContainerLow = 0xFF171C1F, .surfaceContainer = 0xFF1B2023,
        .surfaceContainerHigh = 0xFF262B2D, .surfaceContainerHighest = 0xFF303638,
        .onSurfaceVariant = 0xFFC0C8CC, .outline = 0xFF8A9296, .outlineVariant = 0xFF40484C,
        .shadow = 0xFF000000, .scrim = 0xFF000000, .inverseSurface = 0xFFDEE3E6,
        .inverseOnSurface = 0xFF2C3134, .inversePrimary = 0xFF0E6681, .surfaceTint = 0xFF8AD0EE
    }},
    // oceanDark, light
    SchemeEntry{0xFF5AA9C8, ColorScheme{
        .brightness = Brightness::light,
        .primary = 0xFF0E6681, .onPrimary = 0xFFFFFFFF, .primaryContainer = 0xFFBBE9FF,
        .onPrimaryContainer = 0xFF004D63, .primaryFixed = 0xFFBBE9FF, .primaryFixedDim = 0xFF8AD0EE,
        .onPrimaryFixed = 0xFF001F29, .onPrimaryFixedVariant = 0xFF004D63, .secondary = 0xFF4C616B,
        .onSecondary = 0xFFFFFFFF, .secondaryContainer = 0xFFCFE6F2, .onSecondaryContainer = 0xFF354A53,
        .secondaryFixed = 0xFFCFE6F2, .secondaryFixedDim = 0xFFB4CAD5, .onSecondaryFixed = 0xFF081E26,
        .onSecondaryFixedVariant = 0xFF354A53, .tertiary = 0xFF5C5B7D, .onTertiary = 0xFFFFFFFF,
        .tertiaryContainer = 0xFFE2DFFF, .onTertiaryContainer = 0xFF444464, .tertiaryFixed = 0xFFE2DFFF,
        .tertiaryFixedDim = 0xFFC5C3EA, .onTertiaryFixed = 0xFF181837, .onTertiaryFixedVariant = 0xFF444464,
        .error = 0xFFBA1A1A, .onError = 0xFFFFFFFF, .errorContainer = 0xFFFFDAD6,
        .onErrorContainer = 0xFF93000A, .surface = 0xFFF5FAFD, .onSurface = 0xFF171C1F,
        .surfaceDim = 0xFFD6DBDE, .surfaceBright = 0xFFF5FAFD, .surfaceContainerLowest = 0xFFFFFFFF,
        .surfaceContainerLow = 0xFFF0F4F8, .surfaceContainer = 0xFFEAEEF2,
        .surfaceContainerHigh = 0xFFE4E9EC, .surfaceContainerHighest = 0xFFDEE3E6,
        .onSurfaceVariant = 0xFF40484C, .outline = 0xFF70787D, .outlineVariant = 0xFFC0C8CC,
        .shadow = 0xFF000000, .scrim = 0xFF000000, .inverseSurface = 0xFF2C3134,
        .inverseOnSurface = 0xFFEDF1F5, .inversePrimary = 0xFF8AD0EE, .surfaceTint = 0xFF0E6681
    }},
    // forestDark, dark
    SchemeEntry{0xFF7AA889, ColorScheme{
        .brightness = Brightness::dark,
        .primary = 0xFF93D5AA, .onPrimary = 0xFF00391F, .primaryContainer = 0xFF0A5131,
        .onPrimaryContainer = 0xFFAEF2C5, .primaryFixed = 0xFFAEF2C5, .primaryFixedDim = 0xFF93D5AA,
        .onPrimaryFixed = 0xFF002110, .onPrimaryFixedVariant = 0xFF0A5131, .secondary = 0xFFB5CCBA,
        .onSecondary = 0xFF213528, .secondaryContainer = 0xFF374B3D, .onSecondaryContainer = 0xFFD1E8D5,
        .secondaryFixed = 0xFFD1E8D5, .secondaryFixedDim = 0xFFB5CCBA, .onSecondaryFixed = 0xFF0C1F14,
        .onSecondaryFixedVariant = 0xFF374B3D, .tertiary = 0xFFA3CDDB, .onTertiary = 0xFF033541,
        .tertiaryContainer = 0xFF224C58, .onTertiaryContainer = 0xFFBFE9F8, .tertiaryFixed = 0xFFBFE9F8,
        .tertiaryFixedDim = 0xFFA3CDDB, .onTertiaryFixed = 0xFF001F27, .onTertiaryFixedVariant = 0xFF224C58,
        .error = 0xFFFFB4AB, .onError = 0xFF690005, .errorContainer = 0xFF93000A,
        .onErrorContainer = 0xFFFFDAD6, .surface = 0xFF0F1511, .onSurface = 0xFFDFE4DD,
        .surfaceDim = 0xFF0F1511, .surfaceBright = 0xFF353B36, .surfaceContainerLowest = 0xFF0A0F0C,
        .surfaceContainerLow = 0xFF181D19, .surfaceContainer = 0xFF1C211D,
        .surfaceContainerHigh = 0xFF262B27, .surfaceContainerHighest = 0xFF313631,
        .onSurfaceVariant = 0xFFC0C9C0, .outline = 0xFF8A938B, .outlineVariant = 0xFF414942,
        .shadow = 0xFF000000, .scrim = 0xFF000000, .inverseSurface = 0xFFDFE4DD,
        .inverseOnSurface = 0xFF2C322D, .inversePrimary = 0xFF2A6A47, .surfaceTint = 0xFF93D5AA
    }},
    // forestDark, light
    SchemeEntry{0xFF7AA889, ColorScheme{
        .brightness = Brightness::light,
        .primary = 0xFF2A6A47, .onPrimary = 0xFFFFFFFF, .primaryContainer = 0xFFAEF2C5,
        .onPrimaryContainer = 0xFF0A5131, .primaryFixed = 0xFFAEF2C5, .primaryFixedDim = 0xFF93D5AA,
        .onPrimaryFixed = 0xFF002110, .onPrimaryFixedVariant = 0xFF0A5131, .secondary = 0xFF4E6354,
        .onSecondary = 0xFFFFFFFF, .secondaryContainer = 0xFFD1E8D5, .onSecondaryContainer = 0xFF374B3D,
        .secondaryFixed = 0xFFD1E8D5, .secondaryFixedDim = 0xFFB5CCBA, .onSecondaryFixed = 0xFF0C1F14,
        .onSecondaryFixedVariant = 0xFF374B3D, .tertiary = 0xFF3B6470, .onTertiary = 0xFFFFFFFF,
        .tertiaryContainer = 0xFFBFE9F8, .onTertiaryContainer = 0xFF224C58, .tertiaryFixed = 0xFFBFE9F8,
        .tertiaryFixedDim = 0xFFA3CDDB, .onTertiaryFixed = 0xFF001F27, .onTertiaryFixedVariant = 0xFF224C58,
        .error = 0xFFBA1A1A, .onError = 0xFFFFFFFF, .errorContainer = 0xFFFFDAD6,
        .onErrorContainer = 0xFF93000A, .surface = 0xFFF6FBF4, .onSurface = 0xFF181D19,
        .surfaceDim = 0xFFD6DBD5, .surfaceBright = 0xFFF6FBF4, .surfaceContainerLowest = 0xFFFFFFFF,
        .surfaceContainerLow = 0xFFF0F5EE, .surfaceContainer = 0xFFEAEFE8,
        .surfaceContainerHigh = 0xFFE4EAE3, .surfaceContainerHighest = 0xFFDFE4DD,
        .onSurfaceVariant = 0xFF414942, .outline = 0xFF717972, .outlineVariant = 0xFFC0C9C0,
        .shadow = 0xFF000000, .scrim = 0xFF000000, .inverseSurface = 0xFF2C322D,
        .inverseOnSurface = 0xFFEDF2EB, .inversePrimary = 0xFF93D5AA, .surfaceTint = 0xFF2A6A47
    }},
    // plumDark, dark
    SchemeEntry{0xFFA98AB4, ColorScheme{
        .brightness = Brightness::dark,
        .primary = 0xFFE3B7F3, .onPrimary = 0xFF442254, .primaryContainer = 0xFF5C396C,
        .onPrimaryContainer = 0xFFF7D8FF, .primaryFixed = 0xFFF7D8FF, .primaryFixedDim = 0xFFE3B7F3,
        .onPrimaryFixed = 0xFF2D0B3D, .onPrimaryFixedVariant = 0xFF5C396C, .secondary = 0xFFD4C0D7,
        .onSecondary = 0xFF392C3E, .secondaryContainer = 0xFF504255, .onSecondaryContainer = 0xFFF1DCF4,
        .secondaryFixed = 0xFFF1DCF4, .secondaryFixedDim = 0xFFD4C0D7, .onSecondaryFixed = 0xFF231728,
        .onSecondaryFixedVariant = 0xFF504255, .tertiary = 0xFFF5B7B6, .onTertiary = 0xFF4C2525,
        .tertiaryContainer = 0xFF663B3A, .onTertiaryContainer = 0xFFFFDAD8, .tertiaryFixed = 0xFFFFDAD8,
        .tertiaryFixedDim = 0xFFF5B7B6, .onTertiaryFixed = 0xFF331111, .onTertiaryFixedVariant = 0xFF663B3A,
        .error = 0xFFFFB4AB, .onError = 0xFF690005, .errorContainer = 0xFF93000A,
        .onErrorContainer = 0xFFFFDAD6, .surface = 0xFF161217, .onSurface = 0xFFE9E0E7,
        .surfaceDim = 0xFF161217, .surfaceBright = 0xFF3D373D, .surfaceContainerLowest = 0xFF110D12,
        .surfaceContainerLow = 0xFF1E1A1F, .surfaceContainer = 0xFF231E23,
        .surfaceContainerHigh = 0xFF2D282E, .surfaceContainerHighest = 0xFF383339,
        .onSurfaceVariant = 0xFFCEC3CD, .outline = 0xFF978E97, .outlineVariant = 0xFF4C444D,
        .shadow = 0xFF000000, .scrim = 0xFF000000, .inverseSurface = 0xFFE9E0E7,
        .inverseOnSurface = 0xFF342F34, .inversePrimary = 0xFF755085, .surfaceTint = 0xFFE3B7F3
    }},
    // plumDark, light
    SchemeEntry{0xFFA98AB4, ColorScheme{
        .brightness = Brightness::light,
        .primary = 0xFF755085, .onPrimary = 0xFFFFFFFF, .primaryContainer = 0xFFF7D8FF,
        .onPrimaryContainer = 0xFF5C396C, .primaryFixed = 0xFFF7D8FF, .primaryFixedDim = 0xFFE3B7F3,
        .onPrimaryFixed = 0xFF2D0B3D, .onPrimaryFixedVariant = 0xFF5C396C, .secondary = 0xFF69596D,
        .onSecondary = 0xFFFFFFFF, .secondaryContainer = 0xFFF1DCF4, .onSecondaryContainer = 0xFF504255,
        .secondaryFixed = 0xFFF1DCF4, .secondaryFixedDim = 0xFFD4C0D7, .onSecondaryFixed = 0xFF231728,
        .onSecondaryFixedVariant = 0xFF504255, .tertiary = 0xFF815251, .onTertiary = 0xFFFFFFFF,
        .tertiaryContainer = 0xFFFFDAD8, .onTertiaryContainer = 0xFF663B3A, .tertiaryFixed = 0xFFFFDAD8,
        .tertiaryFixedDim = 0xFFF5B7B6, .onTertiaryFixed = 0xFF331111, .onTertiaryFixedVariant = 0xFF663B3A,
        .error = 0xFFBA1A1A, .onError = 0xFFFFFFFF, .errorContainer = 0xFFFFDAD6,
        .onErrorContainer = 0xFF93000A, .surface = 0xFFFFF7FC, .onSurface = 0xFF1E1A1F,
        .surfaceDim = 0xFFE1D7DF, .surfaceBright = 0xFFFFF7FC, .surfaceContainerLowest = 0xFFFFFFFF,
        .surfaceContainerLow = 0xFFFBF1F8, .surfaceContainer = 0xFFF5EBF3,
        .surfaceContainerHigh = 0xFFEFE5ED, .surfaceContainerHighest = 0xFFE9E0E7,
        .onSurfaceVariant = 0xFF4C444D, .outline = 0xFF7D747E, .outlineVariant = 0xFFCEC3CD,
        .shadow = 0xFF000000, .scrim = 0xFF000000, .inverseSurface = 0xFF342F34,
        .inverseOnSurface = 0xFFF8EEF5, .inversePrimary = 0xFFE3B7F3, .surfaceTint = 0xFF755085
    }},
    // amberDark, dark
    SchemeEntry{0xFFC6A15F, ColorScheme{
        .brightness = Brightness::dark,
        .primary = 0xFFEEC06D, .onPrimary = 0xFF422D00, .primaryContainer = 0xFF5E4200,
        .onPrimaryContainer = 0xFFFFDEA8, .primaryFixed = 0xFFFFDEA8, .primaryFixedDim = 0xFFEEC06D,
        .onPrimaryFixed = 0xFF271900, .onPrimaryFixedVariant = 0xFF5E4200, .secondary = 0xFFDAC3A0,
        .onSecondary = 0xFF3C2E15, .secondaryContainer = 0xFF54442A, .onSecondaryContainer = 0xFFF7DFBB,
        .secondaryFixed = 0xFFF7DFBB, .secondaryFixedDim = 0xFFDAC3A0, .onSecondaryFixed = 0xFF251A04,
        .onSecondaryFixedVariant = 0xFF54442A, .tertiary = 0xFFB3CEA6, .onTertiary = 0xFF203619,
        .tertiaryContainer = 0xFF364D2E, .onTertiaryContainer = 0xFFCFEBC1, .tertiaryFixed = 0xFFCFEBC1,
        .tertiaryFixedDim = 0xFFB3CEA6, .onTertiaryFixed = 0xFF0B2006, .onTertiaryFixedVariant = 0xFF364D2E,
        .error = 0xFFFFB4AB, .onError = 0xFF690005, .errorContainer = 0xFF93000A,
        .onErrorContainer = 0xFFFFDAD6, .surface = 0xFF17130B, .onSurface = 0xFFECE1D4,
        .surfaceDim = 0xFF17130B, .surfaceBright = 0xFF3E382F, .surfaceContainerLowest = 0xFF120E07,
        .surfaceContainerLow = 0xFF201B13, .surfaceContainer = 0xFF241F17,
        .surfaceContainerHigh = 0xFF2F2921, .surfaceContainerHighest = 0xFF3A342B,
        .onSurfaceVariant = 0xFFD1C5B4, .outline = 0xFF9A8F80, .outlineVariant = 0xFF4E4639,
        .shadow = 0xFF000000, .scrim = 0xFF000000, .inverseSurface = 0xFFECE1D4,
        .inverseOnSurface = 0xFF353027, .inversePrimary = 0xFF7B580C, .surfaceTint = 0xFFEEC06D
    }},
    // amberDark, light
    SchemeEntry{0xFFC6A15F, ColorScheme{
        .brightness = Brightness::light,
        .primary = 0xFF7B580C, .onPrimary = 0xFFFFFFFF, .primaryContainer = 0xFFFFDEA8,
        .onPrimaryContainer = 0xFF5E4200, .primaryFixed = 0xFFFFDEA8, .primaryFixedDim = 0xFFEEC06D,
        .onPrimaryFixed = 0xFF271900, .onPrimaryFixedVariant = 0xFF5E4200, .secondary = 0xFF6D5C3F,
        .onSecondary = 0xFFFFFFFF, .secondaryContainer = 0xFFF7DFBB, .onSecondaryContainer = 0xFF54442A,
        .secondaryFixed = 0xFFF7DFBB, .secondaryFixedDim = 0xFFDAC3A0, .onSecondaryFixed = 0xFF251A04,
        .onSecondaryFixedVariant = 0xFF54442A, .tertiary = 0xFF4D6544, .onTertiary = 0xFFFFFFFF,
        .tertiaryContainer = 0xFFCFEBC1, .onTertiaryContainer = 0xFF364D2E, .tertiaryFixed = 0xFFCFEBC1,
        .tertiaryFixedDim = 0xFFB3CEA6, .onTertiaryFixed = 0xFF0B2006, .onTertiaryFixedVariant = 0xFF364D2E,
        .error = 0xFFBA1A1A, .onError = 0xFFFFFFFF, .errorContainer = 0xFFFFDAD6,
        .onErrorContainer = 0xFF93000A, .surface = 0xFFFFF8F3, .onSurface = 0xFF201B13,
        .surfaceDim = 0xFFE3D8CC, .surfaceBright = 0xFFFFF8F3, .surfaceContainerLowest = 0xFFFFFFFF,
        .surfaceContainerLow = 0xFFFDF2E5, .surfaceContainer = 0xFFF7ECDF,
        .surfaceContainerHigh = 0xFFF2E7D9, .surfaceContainerHighest = 0xFFECE1D4,
        .onSurfaceVariant = 0xFF4E4639, .outline = 0xFF807667, .outlineVariant = 0xFFD1C5B4,
        .shadow = 0xFF000000, .scrim = 0xFF000000, .inverseSurface = 0xFF353027,
        .inverseOnSurface = 0xFFFAEFE2, .inversePrimary = 0xFFEEC06D, .surfaceTint = 0xFF7B580C
    }},
    // steelLight, dark
    SchemeEntry{0xFF5F7F8F, ColorScheme{
        .brightness = Brightness::dark,
        .primary = 0xFF8BD0F0, .onPrimary = 0xFF003546, .primaryContainer = 0xFF004D65,
        .onPrimaryContainer = 0xFFBEE9FF, .primaryFixed = 0xFFBEE9FF, .primaryFixedDim = 0xFF8BD0F0,
        .onPrimaryFixed = 0xFF001F2A, .onPrimaryFixedVariant = 0xFF004D65, .secondary = 0xFFB4CAD6,
        .onSecondary = 0xFF1F333D, .secondaryContainer = 0xFF354A54, .onSecondaryContainer = 0xFFD0E6F2,
        .secondaryFixed = 0xFFD0E6F2, .secondaryFixedDim = 0xFFB4CAD6, .onSecondaryFixed = 0xFF081E27,
        .onSecondaryFixedVariant = 0xFF354A54, .tertiary = 0xFFC6C2EA, .onTertiary = 0xFF2F2D4C,
        .tertiaryContainer = 0xFF454364, .onTertiaryContainer = 0xFFE3DFFF, .tertiaryFixed = 0xFFE3DFFF,
        .tertiaryFixedDim = 0xFFC6C2EA, .onTertiaryFixed = 0xFF1A1836, .onTertiaryFixedVariant = 0xFF454364,
        .error = 0xFFFFB4AB, .onError = 0xFF690005, .errorContainer = 0xFF93000A,
        .onErrorContainer = 0xFFFFDAD6, .surface = 0xFF0F1417, .onSurface = 0xFFDFE3E7,
        .surfaceDim = 0xFF0F1417, .surfaceBright = 0xFF353A3D, .surfaceContainerLowest = 0xFF0A0F11,
        .surfaceContainerLow = 0xFF171C1F, .surfaceContainer = 0xFF1B2023,
        .surfaceContainerHigh = 0xFF262B2E, .surfaceContainerHighest = 0xFF303538,
        .onSurfaceVariant = 0xFFC0C8CD, .outline = 0xFF8A9297, .outlineVariant = 0xFF40484C,
        .shadow = 0xFF000000, .scrim = 0xFF000000, .inverseSurface = 0xFFDFE3E7,
        .inverseOnSurface = 0xFF2C3134, .inversePrimary = 0xFF136682, .surfaceTint = 0xFF8BD0F0
    }},
    // steelLight, light
    SchemeEntry{0xFF5F7F8F, ColorScheme{
        .brightness = Brightness::light,
        .primary = 0xFF136682, .onPrimary = 0xFFFFFFFF, .primaryContainer = 0xFFBEE9FF,
        .onPrimaryContainer = 0xFF004D65, .primaryFixed = 0xFFBEE9FF, .primaryFixedDim = 0xFF8BD0F0,
        .onPrimaryFixed = 0xFF001F2A, .onPrimaryFixedVariant = 0xFF004D65, .secondary = 0xFF4D616C,
        .onSecondary = 0xFFFFFFFF, .secondaryContainer = 0xFFD0E6F2, .onSecondaryContainer = 0xFF354A54,
        .secondaryFixed = 0xFFD0E6F2, .secondaryFixedDim = 0xFFB4CAD6, .onSecondaryFixed = 0xFF081E27,
        .onSecondaryFixedVariant = 0xFF354A54, .tertiary = 0xFF5D5B7D, .onTertiary = 0xFFFFFFFF,
        .tertiaryContainer = 0xFFE3DFFF, .onTertiaryContainer = 0xFF454364, .tertiaryFixed = 0xFFE3DFFF,
        .tertiaryFixedDim = 0xFFC6C2EA, .onTertiaryFixed = 0xFF1A1836, .onTertiaryFixedVariant = 0xFF454364,
        .error = 0xFFBA1A1A, .onError = 0xFFFFFFFF, .errorContainer = 0xFFFFDAD6,
        .onErrorContainer = 0xFF93000A, .surface = 0xFFF6FAFE, .onSurface = 0xFF171C1F,
        .surfaceDim = 0xFFD6DBDE, .surfaceBright = 0xFFF6FAFE, .surfaceContainerLowest = 0xFFFFFFFF,
        .surfaceContainerLow = 0xFFF0F4F8, .surfaceContainer = 0xFFEAEEF2,
        .surfaceContainerHigh = 0xFFE4E9EC, .surfaceContainerHighest = 0xFFDFE3E7,
        .onSurfaceVariant = 0xFF40484C, .outline = 0xFF70787D, .outlineVariant = 0xFFC0C8CD,
        .shadow = 0xFF000000, .scrim = 0xFF000000, .inverseSurface = 0xFF2C3134,
        .inverseOnSurface = 0xFFEDF1F5, .inversePrimary = 0xFF8BD0F0, .surfaceTint = 0xFF136682
    }},
    // sageLight, dark
    SchemeEntry{0xFF718C6D, ColorScheme{
        .brightness = Brightness::dark,
        .primary = 0xFFA0D49B, .onPrimary = 0xFF083910, .primaryContainer = 0xFF225025,
        .onPrimaryContainer = 0xFFBBF0B5, .primaryFixed = 0xFFBBF0B5, .primaryFixedDim = 0xFFA0D49B,
        .onPrimaryFixed = 0xFF002205, .onPrimaryFixedVariant = 0xFF225025, .secondary = 0xFFB9CCB4,
        .onSecondary = 0xFF253423, .secondaryContainer = 0xFF3B4B39, .onSecondaryContainer = 0xFFD5E8CF,
        .secondaryFixed = 0xFFD5E8CF, .secondaryFixedDim = 0xFFB9CCB4, .onSecondaryFixed = 0xFF101F10,
        .onSecondaryFixedVariant = 0xFF3B4B39, .tertiary = 0xFFA1CED5, .onTertiary = 0xFF00363B,
        .tertiaryContainer = 0xFF1F4D52, .onTertiaryContainer = 0xFFBCEBF1, .tertiaryFixed = 0xFFBCEBF1,
        .tertiaryFixedDim = 0xFFA1CED5, .onTertiaryFixed = 0xFF001F23, .onTertiaryFixedVariant = 0xFF1F4D52,
        .error = 0xFFFFB4AB, .onError = 0xFF690005, .errorContainer = 0xFF93000A,
        .onErrorContainer = 0xFFFFDAD6, .surface = 0xFF10140F, .onSurface = 0xFFE0E4DB,
        .surfaceDim = 0xFF10140F, .surfaceBright = 0xFF363A34, .surfaceContainerLowest = 0xFF0B0F0A,
        .surfaceContainerLow = 0xFF181D17, .surfaceContainer = 0xFF1C211B,
        .surfaceContainerHigh = 0xFF272B25, .surfaceContainerHighest = 0xFF323630,
        .onSurfaceVariant = 0xFFC2C9BD, .outline = 0xFF8C9388, .outlineVariant = 0xFF424940,
        .shadow = 0xFF000000, .scrim = 0xFF000000, .inverseSurface = 0xFFE0E4DB,
        .inverseOnSurface = 0xFF2D322C, .inversePrimary = 0xFF3A693A, .surfaceTint = 0xFFA0D49B
    }},
    // sageLight, light
    SchemeEntry{0xFF718C6D, ColorScheme{
        .brightness = Brightness::light,
        .primary = 0xFF3A693A, .onPrimary = 0xFFFFFFFF, .primaryContainer = 0xFFBBF0B5,
        .onPrimaryContainer = 0xFF225025, .primaryFixed = 0xFFBBF0B5, .primaryFixedDim = 0xFFA0D49B,
        .onPrimaryFixed = 0xFF002205, .onPrimaryFixedVariant = 0xFF225025, .secondary = 0xFF52634F,
        .onSecondary = 0xFFFFFFFF, .secondaryContainer = 0xFFD5E8CF, .onSecondaryContainer = 0xFF3B4B39,
        .secondaryFixed = 0xFFD5E8CF, .secondaryFixedDim = 0xFFB9CCB4, .onSecondaryFixed = 0xFF101F10,
        .onSecondaryFixedVariant = 0xFF3B4B39, .tertiary = 0xFF38656B, .onTertiary = 0xFFFFFFFF,
        .tertiaryContainer = 0xFFBCEBF1, .onTertiaryContainer = 0xFF1F4D52, .tertiaryFixed = 0xFFBCEBF1,
        .tertiaryFixedDim = 0xFFA1CED5, .onTertiaryFixed = 0xFF001F23, .onTertiaryFixedVariant = 0xFF1F4D52,
        .error = 0xFFBA1A1A, .onError = 0xFFFFFFFF, .errorContainer = 0xFFFFDAD6,
        .onErrorContainer = 0xFF93000A, .surface = 0xFFF7FBF1, .onSurface = 0xFF181D17,
        .surfaceDim = 0xFFD8DBD2, .surfaceBright = 0xFFF7FBF1, .surfaceContainerLowest = 0xFFFFFFFF,
        .surfaceContainerLow = 0xFFF1F5EC, .surfaceContainer = 0xFFECEFE6,
        .surfaceContainerHigh = 0xFFE6E9E0, .surfaceContainerHighest = 0xFFE0E4DB,
        .onSurfaceVariant = 0xFF424940, .outline = 0xFF72796F, .outlineVariant = 0xFFC2C9BD,
        .shadow = 0xFF000000, .scrim = 0xFF000000, .inverseSurface = 0xFF2D322C,
        .inverseOnSurface = 0xFFEEF2E9, .inversePrimary = 0xFFA0D49B, .surfaceTint = 0xFF3A693A
    }},
    // duskLight, dark
    SchemeEntry{0xFF807392, ColorScheme{
        .brightness = Brightness::dark,
        .primary = 0xFFD5BBFC, .onPrimary = 0xFF3A255B, .primaryContainer = 0xFF513C73,
        .onPrimaryContainer = 0xFFECDCFF, .primaryFixed = 0xFFECDCFF, .primaryFixedDim = 0xFFD5BBFC,
        .onPrimaryFixed = 0xFF240E45, .onPrimaryFixedVariant = 0xFF513C73, .secondary = 0xFFCEC2DB,
        .onSecondary = 0xFF352D40, .secondaryContainer = 0xFF4C4357, .onSecondaryContainer = 0xFFEADEF7,
        .secondaryFixed = 0xFFEADEF7, .secondaryFixedDim = 0xFFCEC2DB, .onSecondaryFixed = 0xFF1F182A,
        .onSecondaryFixedVariant = 0xFF4C4357, .tertiary = 0xFFF1B7C3, .onTertiary = 0xFF4B252E,
        .tertiaryContainer = 0xFF643B44, .onTertiaryContainer = 0xFFFFD9E0, .tertiaryFixed = 0xFFFFD9E0,
        .tertiaryFixedDim = 0xFFF1B7C3, .onTertiaryFixed = 0xFF32101A, .onTertiaryFixedVariant = 0xFF643B44,
        .error = 0xFFFFB4AB, .onError = 0xFF690005, .errorContainer = 0xFF93000A,
        .onErrorContainer = 0xFFFFDAD6, .surface = 0xFF151218, .onSurface = 0xFFE7E0E8,
        .surfaceDim = 0xFF151218, .surfaceBright = 0xFF3B383E, .surfaceContainerLowest = 0xFF0F0D12,
        .surfaceContainerLow = 0xFF1D1A20, .surfaceContainer = 0xFF211E24,
        .surfaceContainerHigh = 0xFF2C292F, .surfaceContainerHighest = 0xFF37333A,
        .onSurfaceVariant = 0xFFCBC4CF, .outline = 0xFF958E99, .outlineVariant = 0xFF49454E,
        .shadow = 0xFF000000, .scrim = 0xFF000000, .inverseSurface = 0xFFE7E0E8,
        .inverseOnSurface = 0xFF322F35, .inversePrimary = 0xFF6A548D, .surfaceTint = 0xFFD5BBFC
    }},
    // duskLight, light
    SchemeEntry{0xFF807392, ColorScheme{
        .brightness = Brightness::light,
        .primary = 0xFF6A548D, .onPrimary = 0xFFFFFFFF, .primaryContainer = 0xFFECDCFF,
        .onPrimaryContainer = 0xFF513C73, .primaryFixed = 0xFFECDCFF, .primaryFixedDim = 0xFFD5BBFC,
        .onPrimaryFixed = 0xFF240E45, .onPrimaryFixedVariant = 0xFF513C73, .secondary = 0xFF645A70,
        .onSecondary = 0xFFFFFFFF, .secondaryContainer = 0xFFEADEF7, .onSecondaryContainer = 0xFF4C4357,
        .secondaryFixed = 0xFFEADEF7, .secondaryFixedDim = 0xFFCEC2DB, .onSecondaryFixed = 0xFF1F182A,
        .onSecondaryFixedVariant = 0xFF4C4357, .tertiary = 0xFF7F525C, .onTertiary = 0xFFFFFFFF,
        .tertiaryContainer = 0xFFFFD9E0, .onTertiaryContainer = 0xFF643B44, .tertiaryFixed = 0xFFFFD9E0,
        .tertiaryFixedDim = 0xFFF1B7C3, .onTertiaryFixed = 0xFF32101A, .onTertiaryFixedVariant = 0xFF643B44,
        .error = 0xFFBA1A1A, .onError = 0xFFFFFFFF, .errorContainer = 0xFFFFDAD6,
        .onErrorContainer = 0xFF93000A, .surface = 0xFFFEF7FF, .onSurface = 0xFF1D1A20,
        .surfaceDim = 0xFFDFD8E0, .surfaceBright = 0xFFFEF7FF, .surfaceContainerLowest = 0xFFFFFFFF,
        .surfaceContainerLow = 0xFFF9F1F9, .surfaceContainer = 0xFFF3ECF4,
        .surfaceContainerHigh = 0xFFEDE6EE, .surfaceContainerHighest = 0xFFE7E0E8,
        .onSurfaceVariant = 0xFF49454E, .outline = 0xFF7B757F, .outlineVariant = 0xFFCBC4CF,
        .shadow = 0xFF000000, .scrim = 0xFF000000, .inverseSurface = 0xFF322F35,
        .inverseOnSurface = 0xFFF6EEF7, .inversePrimary = 0xFFD5BBFC, .surfaceTint = 0xFF6A548D
    }},
};

}  // namespace

// Builds a new list on every call, with nothing cached. It holds one string per role in
// PELLORIN_COLOR_ROLES, in that list's order. Each string is the role's identifier spelled exactly
// as the member name, so iterating over it and passing each entry to colorRole reaches every role
// the macro lists.
QList<QString> colorRoleNames()
{
    // Each expansion of the helper emits QStringLiteral(#name) followed by a comma. The last role
    // therefore leaves a trailing comma, which a braced initializer list accepts. The #
    // stringizing turns the member identifier into its literal text, so names and members cannot
    // drift apart. The #undef right after keeps the helper name out of the rest of the file, which
    // lets colorRole define its own helper the same way.
    return {
#define PELLORIN_ROLE_NAME(name) QStringLiteral(#name),
        PELLORIN_COLOR_ROLES(PELLORIN_ROLE_NAME)
#undef PELLORIN_ROLE_NAME
    };
}

// Returns the value of the scheme member whose identifier equals name, and std::nullopt for any
// other string. Because it expands the same role list as colorRoleNames, the two functions accept
// the same set of names. The QString-to-QLatin1String comparison is exact and case-sensitive, with
// no trimming, so a name that differs only in case or has surrounding spaces finds no role.
std::optional<quint32> colorRole(const ColorScheme& scheme, const QString& name)
{
// Each role becomes one if statement with an early return. The chain is tried in list order and
// stops at the first match. A name that matches no role goes through every comparison before
// reaching nullopt, so one call costs up to one string compare per role. Looking up all n names
// from colorRoleNames one by one costs about n·(n+1)/2 compares, for example 55 when there are 10
// roles.
#define PELLORIN_ROLE_VALUE(role) \
    if (name == QLatin1String(#role)) return scheme.role;
    // Every role in the list must be a member of ColorScheme whose value converts to quint32,
    // because each generated return wraps scheme.role in std::optional<quint32>. A role the struct
    // lacks stops compilation here rather than failing at run time.
    PELLORIN_COLOR_ROLES(PELLORIN_ROLE_VALUE)
#undef PELLORIN_ROLE_VALUE
    return std::nullopt;
}

// Finds a scheme only for a seed and brightness pair present in the table; it never derives one.
// Example: for seed 0xFF5AA9C8 with Brightness::light, the scan skips the first five rows and
// matches the sixth, returning a scheme whose primary is 0xFF0E6681. For a seed such as 0xFF123456
// no row matches and the result is std::nullopt, so callers must supply their own fallback.
std::optional<ColorScheme> tonalSpotScheme(quint32 seed, Brightness brightness)
{
    // Walks all 18 rows in table order, in constant time and with no allocation, since the table
    // is fixed at compile time. Its size is deduced from the initializer list, so adding a pair of
    // rows needs no other change here.
    for (const auto& entry : kSchemes) {
        // Both tests are needed. Matching the seed alone would always return the dark row, because
        // in every pair the dark row comes before the light one. Returning entry.scheme builds the
        // optional from a const reference, so the caller gets its own copy of the table row.
        if (entry.seed == seed && entry.scheme.brightness == brightness) return entry.scheme;
    }
    // Reached only when no row has both this seed and this brightness. The result does not fall
    // back to the first table entry or to any other scheme.
    return std::nullopt;
}

}  // namespace pellorin
