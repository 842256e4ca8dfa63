#pragma once

#include <QString>
#include <QStringView>

// File-name rules of the platform: which characters separate folders, what a
// name's extension is, and how a folder and a name are joined.

namespace pellorin::filenames {

// '/' on Linux; '/' and '\' on Windows.
bool isSeparator(QChar c);

// Whether paths have drive letters and backslash separators (Windows).
bool windowsStylePaths();

// The last component of a path (the text after the last separator).
QString fileName(const QString& path);

// A file name's extension is its last suffix; a name that begins with a dot
// has none. baseName is the name without ".extension"; extension is the
// suffix without its dot, empty when there is none. Both take a path too and
// look only at its last component.
QString baseName(const QString& path);
QString extension(const QString& path);

// folder + separator + name; no separator is added when the folder already
// ends with one, and an empty folder gives the name alone.
QString join(const QString& folder, const QString& name);

// The longest file name (one path component) the file systems take: 255
// bytes of UTF-8 on Linux, 255 UTF-16 code units on Windows.
constexpr qsizetype maxFileNameLength = 255;

// The length of a name as the file system counts it against that limit. A
// lone surrogate counts as the replacement character it is written as.
qsizetype fileNameLength(QStringView name);

// The path as FFmpeg's filters expect to read it, before any escaping: on
// Windows with forward slashes, elsewhere unchanged.
QString forFilterArgument(const QString& path);

}  // namespace pellorin::filenames
