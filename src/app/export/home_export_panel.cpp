#include <QFileInfo>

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

// The burn-in source for newly probed media: an internal stream that the
// media has again stays; otherwise a named SRT file, else the first subtitle
// stream.
SubtitleSource PellorinHome::bestSubtitleSource(const MediaInfo& info) const
{
    const QList<MediaStreamInfo> streams = info.subtitleStreams();
    if (m_subtitleSource.type() == SubtitleSourceType::internal && m_subtitleSource.streamIndex()) {
        for (const MediaStreamInfo& stream : streams)
            if (stream.index() == *m_subtitleSource.streamIndex()) return m_subtitleSource;
    }
    if (!m_subtitlePathController.trimmedText().isEmpty() || streams.isEmpty()) return SubtitleSource::externalSource();
    return SubtitleSource::internalStream(streams.first().index());
}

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
