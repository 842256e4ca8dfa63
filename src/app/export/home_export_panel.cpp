#include "app/home/pellorin_home.h"

#include "app/export/export_logic.h"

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

ExportSettings PellorinHome::withDetectedEncoder(const ExportSettings& settings,
                                                 const FfmpegValidation& validation) const
{
    return pellorin::withDetectedEncoder(settings, validation);
}

void PellorinHome::updateExportSettings(const ExportSettings& settings)
{
    m_exportSettings = withDetectedEncoder(settings, m_ffmpegValidation);
    requestRebuild();
    m_exportSettingsRevision.raise();
    // The open encoding settings dialog saves when it closes.
    if (!m_encodingSettingsDialogOpen) persistSettings();
    syncPreviewSubtitleTrack();
}

void PellorinHome::updateExportSettings(const ExportSettings::Patch& patch)
{
    updateExportSettings(m_exportSettings.copyWith(patch));
}

// Not built yet: applying one clip's join settings to all.
void PellorinHome::applyJoinSettingsToAllFrom(int, std::function<void()> done)
{
    if (done) done();
}

QString PellorinHome::joinSettingsSignature(const ClipTransformSettings& transform) const
{
    return pellorin::joinSettingsSignature(transform);
}

}  // namespace pellorin
