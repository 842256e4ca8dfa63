/*
 * Renames one file over another with the platform's replacing move, and returns the system's error
 * text when the move fails.
 */
#include "platform/file_moves.h"

#include <QFile>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#endif

namespace pellorin {

std::optional<QString> replaceFile(const QString& from, const QString& to)
{
#ifdef Q_OS_WIN
    // The paths are copied with backslashes in place of forward slashes before the wide-character
    // call.
    const std::wstring source = QString(from).replace(u'/', u'\\').toStdWString();
    const std::wstring target = QString(to).replace(u'/', u'\\').toStdWString();
    if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return std::nullopt;
    return qt_error_string(int(::GetLastError()));
#else
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return std::nullopt;
    // errno is read straight after rename, before any other call can change it.
    return qt_error_string(errno);
#endif
}

}  // namespace pellorin
