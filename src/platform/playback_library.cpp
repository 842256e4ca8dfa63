/*
 * Names the playback library file for each platform and lists the Linux folders to search for it,
 * with the build architecture's multiarch folders first.
 */
#include "platform/playback_library.h"

#include <QtGlobal>

namespace pellorin {

QStringList playbackLibraryFileNames()
{
#ifdef Q_OS_WIN
    return {QStringLiteral("libmpv-2.dll")};
#else
    return {QStringLiteral("libmpv.so.2")};
#endif
}

QStringList systemLibraryFolders()
{
#ifdef Q_OS_WIN
    return {};
#else
    // The dynamic loader's usual folders on Debian and its relatives, with
    // the multiarch folder of the architecture this program was built for.
#if defined(__x86_64__)
    const QString arch = QStringLiteral("x86_64-linux-gnu");
#elif defined(__aarch64__)
    const QString arch = QStringLiteral("aarch64-linux-gnu");
#elif defined(__i386__)
    const QString arch = QStringLiteral("i386-linux-gnu");
#elif defined(__arm__)
    const QString arch = QStringLiteral("arm-linux-gnueabihf");
#elif defined(__riscv) && __riscv_xlen == 64
    const QString arch = QStringLiteral("riscv64-linux-gnu");
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
    const QString arch = QStringLiteral("powerpc64le-linux-gnu");
#else
    // On an architecture not listed, the empty name skips the multiarch folders and only the
    // generic folders are searched.
    const QString arch;
#endif
    QStringList folders;
    if (!arch.isEmpty()) {
        // /usr/local comes before /lib and /usr/lib within the multiarch folders, and again among
        // the generic ones.
        folders << QStringLiteral("/usr/local/lib/") + arch << QStringLiteral("/lib/") + arch
                << QStringLiteral("/usr/lib/") + arch;
    }
    folders << QStringLiteral("/usr/local/lib") << QStringLiteral("/lib64") << QStringLiteral("/usr/lib64")
            << QStringLiteral("/lib") << QStringLiteral("/usr/lib");
    return folders;
#endif
}

}  // namespace pellorin
