/*
 * Searches for each required playback library file in the install directory and then in the given
 * library folders, taking the first regular file found. missingFiles, isAvailable and libraryPath
 * all go through locate, so they agree on which folders are searched and in what order.
 */
#include "services/preview_runtime.h"

#include <QCoreApplication>
#include <QDir>

#include "platform/file_checks.h"
#include "platform/playback_library.h"

namespace pellorin {

PreviewRuntime::Locations PreviewRuntime::Locations::system()
{
    return {.installDirectory = PreviewRuntime::installDirectory(), .libraryFolders = systemLibraryFolders()};
}

QString PreviewRuntime::installDirectory()
{
    // Without an application object the folder is empty, and locate skips it.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

QStringList PreviewRuntime::requiredFiles()
{
    return playbackLibraryFileNames();
}

QString PreviewRuntime::locate(const QString& fileName, const Locations& locations)
{
    QStringList folders;
    if (!locations.installDirectory.isEmpty()) folders.append(locations.installDirectory);
    folders += locations.libraryFolders;
    for (const QString& folder : folders) {
        // An empty entry would make the path relative to the current working folder, so it is
        // passed over.
        if (folder.isEmpty()) continue;
        const QString path = QDir(folder).filePath(fileName);
        if (regularFileExists(path)) return QDir::cleanPath(path);
    }
    return {};
}

QStringList PreviewRuntime::missingFiles(const Locations& locations)
{
    QStringList missing;
    for (const QString& name : requiredFiles()) {
        if (locate(name, locations).isEmpty()) missing.append(name);
    }
    return missing;
}

bool PreviewRuntime::isAvailable(const Locations& locations)
{
    return missingFiles(locations).isEmpty();
}

QString PreviewRuntime::libraryPath(const Locations& locations)
{
    // Only the first required file decides the path; missingFiles checks the rest.
    return locate(requiredFiles().first(), locations);
}

}  // namespace pellorin
