/*
 * Checks for a regular file and tells a missing path apart from a check that failed.
 */
#include "platform/file_checks.h"

#include <QFileInfo>
#include <QtGlobal>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#endif

namespace pellorin {

bool regularFileExists(const QString& path)
{
#ifdef Q_OS_WIN
    return QFileInfo(path).isFile();
#else
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // stat follows symbolic links, so a link to a file counts, and a link whose target is gone
    // fails with ENOENT.
    if (::stat(native.constData(), &info) == 0) return S_ISREG(info.st_mode);
    const int error = errno;
    // Any other error, such as EACCES on a folder along the way, throws. The Windows branch never
    // throws.
    if (error == ENOENT || error == ENOTDIR) return false;
    throw FileCheckError(
        QStringLiteral("Cannot check existence of file: %1 (%2)").arg(path, QString::fromLocal8Bit(std::strerror(error))));
#endif
}

}  // namespace pellorin
