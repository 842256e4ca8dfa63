/*
 * Derives the starting folder for the project save dialog, the file name it suggests, and the
 * final path a save writes. Each function trims its input first, and only
 * projectSaveInitialDirectory looks at the file system.
 */
#include "app/media/project_logic.h"

#include <QDir>
#include <QFileInfo>

#include "platform/file_names.h"
#include "services/ffmpeg_command_builder.h"

namespace pellorin {

QString normalizeProjectSavePath(const QString& chosenPath)
{
    const QString path = chosenPath.trimmed();
    // Any .json ending is kept as chosen, so "cut.JSON" stays as it is, while "cut" becomes
    // "cut.pellorin.json".
    if (path.toLower().endsWith(QStringLiteral(".json"))) return path;
    return path + kProjectFileSuffix;
}

std::optional<QString> projectSaveInitialDirectory(const QString& outputFolder, const QString& inputPath)
{
    const QString input = inputPath.trimmed();
    const QString mediaFolder = input.isEmpty() ? QString() : QFileInfo(input).absolutePath();
    // The output folder is tried before the media's folder. An empty input path gives no media
    // folder, so only the output folder can be chosen.
    for (const QString& folder : {outputFolder.trimmed(), mediaFolder}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
    }
    return std::nullopt;
}

QString suggestedProjectFileName(const QString& inputPath)
{
    return FfmpegCommandBuilder::sanitizeFileName(filenames::baseName(inputPath.trimmed())) + kProjectFileSuffix;
}

}  // namespace pellorin
