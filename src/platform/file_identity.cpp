/*
 * Decides whether two paths lead to one file by comparing the identity the file system itself
 * gives each file: volume serial and file index on Windows, device and inode elsewhere. A path
 * that cannot be opened or stat'ed makes the answer false.
 */
#include "platform/file_identity.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace pellorin {

#ifdef Q_OS_WIN

namespace {

bool fileIdOf(const QString& path, BY_HANDLE_FILE_INFORMATION* info)
{
    // Access 0 asks for attributes only, and FILE_FLAG_BACKUP_SEMANTICS lets folders be opened
    // too. All share modes are given, so a file held open elsewhere can still be checked.
    HANDLE handle =
        CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(handle, info);
    CloseHandle(handle);
    return ok;
}

}  // namespace

bool isSameFile(const QString& first, const QString& second)
{
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    if (!fileIdOf(first, &a) || !fileIdOf(second, &b)) return false;
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

#else

bool isSameFile(const QString& first, const QString& second)
{
    struct stat a {};
    struct stat b {};
    // Empty paths give false before any system call is made.
    if (first.isEmpty() || second.isEmpty()) return false;
    if (::stat(QFile::encodeName(first).constData(), &a) != 0) return false;
    if (::stat(QFile::encodeName(second).constData(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

#endif

}  // namespace pellorin
