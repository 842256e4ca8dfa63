#pragma once

#include <optional>

#include <QString>

namespace pellorin {

// Project files end in this.
inline const QString kProjectFileSuffix = QStringLiteral(".pellorin.json");

// The file a save writes for the path the save dialog returned: trimmed;
// kept when it ends in ".json" (any letter case), else ".pellorin.json" is
// appended.
QString normalizeProjectSavePath(const QString& chosenPath);

// The folder the save dialog opens in: the first of `outputFolder` and the
// folder of `inputPath` that is not empty and exists as a folder; nothing
// when neither does. Reads the file system.
std::optional<QString> projectSaveInitialDirectory(const QString& outputFolder, const QString& inputPath);

// The file name the save dialog suggests: the media file's name without its
// extension, made safe for a file name, followed by ".pellorin.json".
QString suggestedProjectFileName(const QString& inputPath);

}  // namespace pellorin
