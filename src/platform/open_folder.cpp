#include "platform/open_folder.h"

#include <QDir>

#ifdef Q_OS_WIN
#include <QProcess>
#else
#include <QDesktopServices>
#include <QUrl>
#endif

namespace pellorin {

std::optional<QString> openFolder(const QString& dir)
{
#ifdef Q_OS_WIN
    // The folder is the one argument; explorer.exe takes no options from it.
    if (!QProcess::startDetached(QStringLiteral("explorer.exe"), {QDir::toNativeSeparators(dir)})) {
        return QStringLiteral("explorer.exe could not be started.");
    }
    return std::nullopt;
#else
    // fromLocalFile keeps every character of the name (a '#' or '?' is not
    // read as the start of a fragment or query).
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(dir))) {
        return QStringLiteral("No file manager could be started.");
    }
    return std::nullopt;
#endif
}

}  // namespace pellorin
