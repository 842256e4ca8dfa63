/*
 * Computes and prepares the per-user root folder for working files. workingFolderRoot only builds
 * the path. ensureWorkingFolderRoot creates the folder. Outside Windows it also refuses a root
 * that is a link, is not a folder or belongs to another user, and it narrows the mode to 0700.
 * Each refusal is thrown as a WorkingFolderError that names the root and the reason.
 */
#include "platform/working_folder.h"

#include <QtGlobal>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pellorin {

QString workingFolderRoot(const QString& tempFolder)
{
#ifdef Q_OS_WIN
    return QDir(tempFolder).filePath(QStringLiteral("pellorin"));
#else
    // The user id in the name keeps users who share one temp folder apart; uid 1000 gives
    // "<temp>/pellorin-1000".
    return QDir(tempFolder).filePath(QStringLiteral("pellorin-%1").arg(::getuid()));
#endif
}

#ifdef Q_OS_WIN

QString ensureWorkingFolderRoot(const QString& tempFolder)
{
    const QString root = workingFolderRoot(tempFolder);
    // mkpath also succeeds when the folder already exists, so repeated calls are fine.
    if (!QDir().mkpath(root)) {
        throw WorkingFolderError(
            QStringLiteral("Could not create the working folder %1.").arg(QDir::toNativeSeparators(root)));
    }
    return root;
}

#else

namespace {

[[noreturn]] void refuse(const QString& root, const QString& reason)
{
    throw WorkingFolderError(QStringLiteral("The working folder %1 cannot be used: %2.").arg(root, reason));
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

QString ensureWorkingFolderRoot(const QString& tempFolder)
{
    const QString root = workingFolderRoot(tempFolder);
    const QByteArray native = QFile::encodeName(root);
    // EEXIST is accepted so that an existing root is checked below rather than refused; the 0700
    // mode only applies to a folder made here.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) refuse(root, systemError(errno));

    struct stat link {};
    // lstat does not follow links, so a link at the root is seen as a link rather than as its
    // target.
    if (::lstat(native.constData(), &link) != 0) refuse(root, systemError(errno));
    if (S_ISLNK(link.st_mode)) refuse(root, QStringLiteral("it is a link"));
    if (!S_ISDIR(link.st_mode)) refuse(root, QStringLiteral("it is not a folder"));

    // Opened without following a link, so the checks and the mode change
    // apply to the folder itself even if it was swapped in the meantime.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) refuse(root, systemError(errno));
    struct stat info {};
    QString problem;
    if (::fstat(fd, &info) != 0) {
        problem = systemError(errno);
    } else if (info.st_uid != ::getuid()) {
        problem = QStringLiteral("it belongs to another user");
    } else if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        problem = systemError(errno);
    }
    ::close(fd);
    if (!problem.isEmpty()) refuse(root, problem);
    return root;
}

#endif

}  // namespace pellorin
