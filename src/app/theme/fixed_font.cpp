/*
 * Picks, once per process, a font family that really renders fixed-pitch and applies it to the
 * system fixed font. The replacement is searched only when the system's own choice does not
 * resolve to a fixed-pitch face.
 */
#include "app/theme/fixed_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace pellorin {

namespace {

QFont systemFixedFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

// The family to put in the system font's place, or empty to keep it.
QString replacementFamily()
{
    const QFont system = systemFixedFont();
    if (QFontInfo(system).fixedPitch()) return QString();
    QStringList candidates{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Mono"),
                           QStringLiteral("Noto Sans Mono"),   QStringLiteral("Liberation Mono"),
                           QStringLiteral("Cousine"),          QStringLiteral("Courier New")};
    // Installed fixed-pitch families are appended after the named ones, in the database's order,
    // skipping duplicates.
    const QStringList installed = QFontDatabase::families(QFontDatabase::Latin);
    for (const QString& family : installed)
        if (QFontDatabase::isFixedPitch(family) && !candidates.contains(family)) candidates << family;
    for (const QString& family : candidates) {
        if (!installed.contains(family)) continue;
        QFont font = system;
        font.setFamilies({family});
        // Checked on the resolved font because the database may match a requested family to
        // another face.
        if (QFontInfo(font).fixedPitch()) return family;
    }
    return QString();
}

}  // namespace

QFont fixedPitchFont()
{
    // Computed on the first call only; fonts installed later are not seen. Size and style still
    // come from the system font on each call.
    static const QString family = replacementFamily();
    QFont font = systemFixedFont();
    if (!family.isEmpty()) font.setFamilies({family});
    return font;
}

}  // namespace pellorin
