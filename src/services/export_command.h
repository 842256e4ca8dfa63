#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "models/export_options.h"

namespace pellorin {

// One built ffmpeg run: the file it writes, its arguments (handed to the
// process as a list, the output path last) and the process priority.
//
// A command may also name files that its arguments read and that must be
// written before it starts (a long filter chain goes to ffmpeg as a filter
// script file): writeInputFiles() writes them.
class ExportCommand {
public:
    struct InputFile {
        QString path;
        QByteArray contents;
        bool operator==(const InputFile&) const = default;
    };
    struct Fields {
        QString outputPath;
        QStringList arguments;
        EncodingPriority priority = EncodingPriority::belowNormal;
        QList<InputFile> inputFiles;
        // The run writes a video stream: it fails when ffmpeg reports that
        // it wrote no video frame.
        bool writesVideo = false;
        // The run maps the input's audio (when it has some).
        bool writesAudio = false;
        bool operator==(const Fields&) const = default;
    };

    ExportCommand() = default;
    explicit ExportCommand(Fields fields) : m(std::move(fields)) {}

    const QString& outputPath() const { return m.outputPath; }
    const QStringList& arguments() const { return m.arguments; }
    EncodingPriority priority() const { return m.priority; }
    const QList<InputFile>& inputFiles() const { return m.inputFiles; }
    bool writesVideo() const { return m.writesVideo; }
    bool writesAudio() const { return m.writesAudio; }

    // The line shown in the log: the executable and each argument, each one
    // that contains a space in double quotes with its own double quotes
    // escaped by a backslash, joined by single spaces. Only shown, never run.
    QString asDisplayCommand(const QString& executablePath) const;

    // Writes every input file (creating its folder), each replaced whole or
    // not at all. Gives the first failure's text, or nullopt when all were
    // written.
    std::optional<QString> writeInputFiles() const;

    bool operator==(const ExportCommand&) const = default;

private:
    Fields m;
};

}  // namespace pellorin
