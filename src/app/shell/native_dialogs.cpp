/*
 * Implements the dialog interface with QFileDialog's static functions and QDesktopServices,
 * turning an empty dialog result into an empty optional.
 */
#include "app/shell/native_dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>

namespace pellorin {

namespace {

// QFileDialog returns an empty string on cancel, so empty maps to nullopt and a returned path is
// never empty.
std::optional<QString> chosen(const QString& path)
{
    if (path.isEmpty()) return std::nullopt;
    return path;
}

}  // namespace

std::optional<QString> SystemNativeDialogs::openFile(QWidget* parent, const QString& title, const QStringList& nameFilters)
{
    // QFileDialog's filter string separates its entries with ";;".
    return chosen(QFileDialog::getOpenFileName(parent, title, QString(), nameFilters.join(QStringLiteral(";;"))));
}

std::optional<QString> SystemNativeDialogs::saveFile(QWidget* parent, const QString& title,
                                                     const QString& suggestedPath, const QStringList& nameFilters)
{
    return chosen(QFileDialog::getSaveFileName(parent, title, suggestedPath, nameFilters.join(QStringLiteral(";;"))));
}

std::optional<QString> SystemNativeDialogs::pickFolder(QWidget* parent, const QString& title, const QString& startFolder)
{
    return chosen(QFileDialog::getExistingDirectory(parent, title, startFolder));
}

bool SystemNativeDialogs::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

}  // namespace pellorin
