#pragma once

#include <QString>
#include <QStringList>

namespace pellorin {

// Tells, without loading it, whether the playback library is present, and
// where: beside the running executable first, then in the platform's library
// folders. The loader opens the path found here. Every call is immediate;
// when the file system cannot answer, FileCheckError is thrown.
class PreviewRuntime {
public:
    struct Locations {
        QString installDirectory;
        QStringList libraryFolders;

        // The running executable's folder and the platform's library folders.
        static Locations system();
    };

    // The folder of the running executable.
    static QString installDirectory();

    // The library files needed, in order.
    static QStringList requiredFiles();

    // Names of the required files found nowhere, in order.
    static QStringList missingFiles(const Locations& locations = Locations::system());
    static bool isAvailable(const Locations& locations = Locations::system());

    // Path of the playback library to open, "" when it is missing.
    static QString libraryPath(const Locations& locations = Locations::system());

private:
    static QString locate(const QString& fileName, const Locations& locations);
};

}  // namespace pellorin
