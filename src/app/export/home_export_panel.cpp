#include <QFileInfo>

#include "app/home/pellorin_home.h"

namespace pellorin {

// Output folder, burn-in subtitles and the encoding settings; not built yet.

void PellorinHome::pickOutputFolder() {}
void PellorinHome::selectRecentOutputFolder(const QString&) {}
void PellorinHome::clearRecentOutputFolders() {}
void PellorinHome::rememberManualOutputFolder(const QString&) {}
void PellorinHome::pickSubtitleFile() {}
void PellorinHome::showEncodingSettingsDialog() {}

// The folder outputs go to: the field's text, else the media's folder when
// the folder follows the media, else none.
QString PellorinHome::effectiveOutputFolder() const
{
    const QString typed = m_outputFolderController.trimmedText();
    if (!typed.isEmpty()) return typed;
    const QString input = m_inputPathController.trimmedText();
    if (m_autoOutputFolder && !input.isEmpty()) return QFileInfo(input).absolutePath();
    return QString();
}

// The settings are adapted to the found FFmpeg build here; until then they stay.
ExportSettings PellorinHome::withDetectedEncoder(const ExportSettings& settings, const FfmpegValidation&) const
{
    return settings;
}

}  // namespace pellorin
