#include "app/home/pellorin_home.h"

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

// The settings are adapted to the found FFmpeg build here; until then they stay.
ExportSettings PellorinHome::withDetectedEncoder(const ExportSettings& settings, const FfmpegValidation&) const
{
    return settings;
}

}  // namespace pellorin
