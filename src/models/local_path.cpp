/*
 * Judges text as a local path by three checks in a fixed order: URL scheme, leading dash, then not
 * absolute. It reports the first check that fails. from builds a LocalPath only when none fails,
 * keeping the text unchanged.
 */
#include "models/local_path.h"

#include <QDir>
#include <QRegularExpression>

namespace pellorin {

namespace {

// "http:", "file:", "av:", "concat:", "x:name" … but not a drive letter
// ("C:\", "C:/", "C:").
bool namesScheme(const QString& text)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*:"));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:([\\\\/]|$)"));
    // Example: "C:\video.mp4" matches both patterns and so names no scheme, while "av:x" matches
    // only the first.
    return scheme.match(text).hasMatch() && !drive.match(text).hasMatch();
}

}  // namespace

std::optional<LocalPathFault> LocalPath::faultOf(const QString& text)
{
    if (namesScheme(text)) return LocalPathFault::namesScheme;
    if (text.startsWith(QLatin1Char('-'))) return LocalPathFault::startsWithDash;
    if (!QDir::isAbsolutePath(text)) return LocalPathFault::notAbsolute;
    return std::nullopt;
}

std::optional<LocalPath> LocalPath::from(const QString& text)
{
    if (faultOf(text)) return std::nullopt;
    return LocalPath(text);
}

}  // namespace pellorin
