#pragma once

#include <stdexcept>

#include <QDir>
#include <QString>

namespace pellorin {

// The working folder root cannot be made or is not safe to use.
class WorkingFolderError : public std::runtime_error {
public:
    explicit WorkingFolderError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The root under which the application keeps its working files (thumbnails,
// the waveform, per-export folders): "<temp>/pellorin-<uid>" on Linux,
// "%TEMP%\pellorin" on Windows. Only computes the path.
QString workingFolderRoot(const QString& tempFolder = QDir::tempPath());

// Makes the root when it is missing and checks that it is private: on Linux
// a real folder (not a link) owned by the user, with its mode set to 0700.
// Returns its path; throws WorkingFolderError otherwise. Touches the file
// system: call it from background work.
QString ensureWorkingFolderRoot(const QString& tempFolder = QDir::tempPath());

}  // namespace pellorin
