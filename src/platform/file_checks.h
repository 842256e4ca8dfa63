#pragma once

#include <stdexcept>

#include <QString>

namespace pellorin {

// The file system could not say whether a file exists (for example a folder
// on the way may not be searched).
class FileCheckError : public std::runtime_error {
public:
    explicit FileCheckError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// Whether a regular file, or a link to one, exists at `path`; a folder does
// not count. Throws FileCheckError when the file system cannot tell.
bool regularFileExists(const QString& path);

}  // namespace pellorin
