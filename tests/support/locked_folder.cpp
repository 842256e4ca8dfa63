/*
 * Makes a folder unwritable while a LockedFolder lives and undoes it on destruction. As effective
 * root it sets the immutable inode flag, otherwise it chmods to 0555; locked() is true only if one
 * succeeded and a probe file then cannot be created, and the destructor reverts only the change
 * that succeeded.
 */
#include "locked_folder.h"

#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fixtures {

namespace {

bool setImmutable(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Flags are read first so only the immutable bit changes and all other flags survive.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

bool canCreateIn(const QString& path)
{
    QFile probe(path + QStringLiteral("/.write-probe"));
    if (!probe.open(QIODevice::WriteOnly)) return false;
    probe.close();
    probe.remove();
    return true;
}

}  // namespace

LockedFolder::LockedFolder(const QString& path) : m_path(path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::geteuid() == 0) {
        m_immutable = setImmutable(path, true);
    } else {
        m_chmod = ::chmod(native.constData(), 0555) == 0;
    }
    m_locked = (m_immutable || m_chmod) && !canCreateIn(path);
}

LockedFolder::~LockedFolder()
{
    if (m_immutable) setImmutable(m_path, false);
    if (m_chmod) ::chmod(QFile::encodeName(m_path).constData(), 0755);
}

}  // namespace fixtures
