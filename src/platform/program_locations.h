#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace pellorin {

// File names of FFmpeg's two programs on this platform; messages name them
// the same way.
QString ffmpegFileName();
QString ffprobeFileName();

// The name filters of the file dialog that picks one of FFmpeg's programs.
QStringList programFileFilters();

// The separator between the folders of the PATH variable.
QChar pathListSeparator();

// The places FFmpeg discovery looks in, read from the running program and its
// environment. Tests build their own.
struct ProgramSearchEnvironment {
    QString executableDirectory;  // folder of the running executable
    QString path;                 // the PATH variable, "" when unset
    QStringList programFolders;   // roots of the breadth-first walk, in order

    static ProgramSearchEnvironment system();

    bool operator==(const ProgramSearchEnvironment&) const = default;
};

}  // namespace pellorin
