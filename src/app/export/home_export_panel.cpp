#include "app/home/pellorin_home.h"

namespace pellorin {

// Output folder, burn-in subtitles and the encoding settings; not built yet.

void PellorinHome::pickOutputFolder() {}
void PellorinHome::selectRecentOutputFolder(const QString&) {}
void PellorinHome::clearRecentOutputFolders() {}
void PellorinHome::rememberManualOutputFolder(const QString&) {}
void PellorinHome::pickSubtitleFile() {}
void PellorinHome::showEncodingSettingsDialog() {}
void PellorinHome::exportEnabledClips() {}
// Writes the export settings into the encoding fields.
void PellorinHome::syncAdvancedControllers() {}

// The settings are adapted to the found FFmpeg build here; until then they stay.
ExportSettings PellorinHome::withDetectedEncoder(const ExportSettings& settings, const FfmpegValidation&) const
{
    return settings;
}

// Placeholders until the joined-export settings land.
void PellorinHome::applyJoinSettingsToAllFrom(int, std::function<void()> done)
{
    if (done) done();
}

QString PellorinHome::joinSettingsSignature(const ClipTransformSettings& transform) const
{
    return QString::fromStdString(transform.toJson().dump());
}

}  // namespace pellorin
