/*
 * Handles the export-side choices of the home page: the output folder, the subtitle file or stream
 * that is burned in, the encoding settings dialog, and copying one clip's join settings onto the
 * others. Most changes follow the same order. The new value is stored in the member state, a page
 * rebuild is requested, `m_exportSettingsRevision` is raised so listeners refresh, and then the
 * settings are persisted. While the encoding dialog is open, the persist step is skipped and the
 * dialog saves or rolls back when it closes. The dialog reads and writes the live members through
 * hooks. Its finish handler restores the snapshot taken at open when the dialog was not applied.
 */
#include <QFileInfo>

#include "app/home/pellorin_home.h"

#include <algorithm>

#include <QPointer>

#include "app/export/encoding_settings_dialog.h"
#include "app/export/export_logic.h"
#include "app/shortcuts/shortcut_filter.h"
#include "app/settings_dialog/settings_dialog_logic.h"
#include "app/widgets/path_field_logic.h"

namespace pellorin {

// The output folder, the burn-in source and the export settings.

QString PellorinHome::effectiveOutputFolder() const
{
    // The free function combines the typed text, the auto-folder flag and the loaded media path,
    // so the result can differ from what the field shows.
    return pellorin::effectiveOutputFolder(m_outputFolderController.text(), m_autoOutputFolder, loadedMedia().path);
}

void PellorinHome::pickOutputFolder()
{
    runNativeDialog([this] {
        // Taken before the native dialog runs, so that a page destroyed while the dialog is open
        // is noticed on return; a cancel (no value) also changes nothing.
        QPointer<PellorinHome> self(this);
        const std::optional<QString> chosen = m_environment.dialogs->pickFolder(window(), QString(), QString());
        if (!self || !chosen) return;
        m_outputFolderController.setText(*chosen);
        // The picked folder also goes into the recent list before the save, so the list and the
        // field are persisted together.
        rememberManualOutputFolder(*chosen);
        requestRebuild();
        persistSettings();
    });
}

void PellorinHome::selectRecentOutputFolder(const QString& folder)
{
    const QString trimmed = folder.trimmed();
    // Blank or whitespace-only entries are ignored rather than clearing the field.
    if (trimmed.isEmpty()) return;
    m_outputFolderController.setText(trimmed);
    rememberManualOutputFolder(trimmed);
    requestRebuild();
    persistSettings();
}

void PellorinHome::clearRecentOutputFolders()
{
    // An already empty list returns early, so no rebuild or save is triggered.
    if (m_appSettings.recentOutputFolders().isEmpty()) return;
    m_appSettings = m_appSettings.copyWith({.recentOutputFolders = QList<QString>{}});
    requestRebuild();
    persistSettings();
}

void PellorinHome::rememberManualOutputFolder(const QString& folder)
{
    // pushRecent decides order and duplicates; this only stores its result in a fresh copy of the
    // app settings.
    m_appSettings =
        m_appSettings.copyWith({.recentOutputFolders = pushRecent(m_appSettings.recentOutputFolders(), folder)});
}
void PellorinHome::pickSubtitleFile()
{
    runNativeDialog([this] {
        QPointer<PellorinHome> self(this);
        const std::optional<QString> file =
            m_environment.dialogs->openFile(window(), QString(), {QStringLiteral("SRT subtitles (*.srt)")});
        if (!self || !file || file->isEmpty()) return;
        m_subtitlePathController.setText(*file);
        // Choosing a file always switches the burn-in source to the external file.
        m_subtitleSource = SubtitleSource::externalSource();
        requestRebuild();
        m_exportSettingsRevision.raise();
        // The preview subtitle track is synced only after the save completes, and only if the page
        // still exists then.
        persistSettings([this, self] {
            if (self) syncPreviewSubtitleTrack();
        });
    });
}
void PellorinHome::showEncodingSettingsDialog()
{
    // At most one dialog at a time; a second call while it is open does nothing.
    if (m_encodingSettingsDialog) return;
    // These copies are what a cancel restores; later edits go straight into the live members.
    const ExportSettings snapshot = m_exportSettings;
    const SubtitleSource snapshotSource = m_subtitleSource;
    EncodingSettingsDialogHooks hooks;
    // Each hook reads the member at call time, so the dialog always sees the current values.
    hooks.settings = [this] { return m_exportSettings; };
    hooks.validation = [this] { return m_ffmpegValidation; };
    hooks.media = [this] { return loadedMedia().probe; };
    hooks.subtitleSource = [this] { return m_subtitleSource; };
    hooks.subtitlePath = [this] { return m_subtitlePathController.text(); };
    hooks.update = [this](const ExportSettings::Patch& patch) { updateExportSettings(patch); };
    hooks.chooseSubtitleSource = [this](const SubtitleSource& source) { chooseSubtitleSource(source); };
    hooks.rememberHeight = [this](double height) { rememberDialogHeight({.encodingSettings = height}); };
    EncodingSettingsFields fields{
        &m_customCrfController,        &m_videoBitrateController,           &m_encoderPresetController,
        &m_subtitleFontSizeController, &m_subtitleVerticalMarginController, &m_subtitleOutlineController,
        &m_subtitleShadowController};
    // Set before the dialog exists, so updates it makes skip persisting until it finishes.
    m_encodingSettingsDialogOpen = true;
    auto* dialog =
        new EncodingSettingsDialog(this, m_appSettings.encodingSettingsDialogHeight(), std::move(hooks), fields);
    m_encodingSettingsDialog = dialog;
    allowNumpadEditing(dialog->dialog());
    // The body follows every change of the settings, also from outside.
    connect(&m_exportSettingsRevision, &RevisionNotifier::valueChanged, dialog, &EncodingSettingsDialog::refresh);
    // A page rebuild also refreshes the body.
    connect(this, &PellorinHome::rebuilt, dialog, &EncodingSettingsDialog::refresh);
    // The snapshots are captured by value so they outlive this call.
    connect(dialog, &EncodingSettingsDialog::finished, this, [this, dialog, snapshot, snapshotSource](bool applied) {
        finishEncodingSettingsDialog(applied, dialog->height(), snapshot, snapshotSource);
    });
}

void PellorinHome::finishEncodingSettingsDialog(bool applied, std::optional<double> height,
                                                const ExportSettings& snapshot, const SubtitleSource& snapshotSource)
{
    // Cleared first so that later updates persist again.
    m_encodingSettingsDialogOpen = false;
    // The height is kept whether or not the dialog was applied.
    if (height) m_appSettings = m_appSettings.copyWith({.encodingSettingsDialogHeight = *height});
    // Applied: the live members already hold the dialog's edits, so saving them is all that is
    // left.
    if (applied) {
        persistSettings();
        return;
    }
    // Not applied: both snapshots come back, and the text controllers are refilled so the fields
    // drop the discarded values.
    m_exportSettings = snapshot;
    m_subtitleSource = snapshotSource;
    syncAdvancedControllers();
    requestRebuild();
    m_exportSettingsRevision.raise();
    QPointer<PellorinHome> self(this);
    persistSettings([this, self] {
        if (self) syncPreviewSubtitleTrack();
    });
}

void PellorinHome::chooseSubtitleSource(const SubtitleSource& source)
{
    m_subtitleSource = source;
    requestRebuild();
    m_exportSettingsRevision.raise();
    // Same persist rule as updateExportSettings while the dialog is open.
    if (!m_encodingSettingsDialogOpen) persistSettings();
    syncPreviewSubtitleTrack();
}

void PellorinHome::syncAdvancedControllers()
{
    const ExportSettings& s = m_exportSettings;
    // No custom CRF shows an empty field rather than a number.
    m_customCrfController.setText(s.customCrf() ? QString::number(*s.customCrf()) : QString());
    m_videoBitrateController.setText(s.videoBitrate().value_or(QString()));
    m_encoderPresetController.setText(s.encoderPreset());
    m_subtitleFontSizeController.setText(QString::number(s.subtitleFontSize()));
    m_subtitleVerticalMarginController.setText(QString::number(s.subtitleVerticalMargin()));
    m_subtitleOutlineController.setText(QString::number(s.subtitleOutline()));
    m_subtitleShadowController.setText(QString::number(s.subtitleShadow()));
}

// The burn-in source for newly probed media: an internal stream that the
// media has again stays; otherwise a named SRT file, else the first subtitle
// stream.
SubtitleSource PellorinHome::bestSubtitleSource(const MediaInfo& info) const
{
    // Example: the current source is internal stream 3 and the new media has streams 2 and 3, so
    // it stays 3; if the media has only stream 2 and no path is typed, the result is internal
    // stream 2.
    const QList<MediaStreamInfo> streams = info.subtitleStreams();
    if (m_subtitleSource.type() == SubtitleSourceType::internal && m_subtitleSource.streamIndex()) {
        for (const MediaStreamInfo& stream : streams)
            if (stream.index() == *m_subtitleSource.streamIndex()) return m_subtitleSource;
    }
    // A typed path wins over any stream; with no path and no streams the source also falls back to
    // external.
    if (!m_subtitlePathController.trimmedText().isEmpty() || streams.isEmpty()) return SubtitleSource::externalSource();
    return SubtitleSource::internalStream(streams.first().index());
}

ExportSettings PellorinHome::withDetectedEncoder(const ExportSettings& settings, const FfmpegValidation& validation) const
{
    return pellorin::withDetectedEncoder(settings, validation);
}

void PellorinHome::updateExportSettings(const ExportSettings& settings)
{
    // Every update passes through encoder detection against the current ffmpeg validation, so the
    // stored encoder can differ from the one asked for.
    m_exportSettings = withDetectedEncoder(settings, m_ffmpegValidation);
    requestRebuild();
    m_exportSettingsRevision.raise();
    // The open encoding settings dialog saves when it closes.
    if (!m_encodingSettingsDialogOpen) persistSettings();
    syncPreviewSubtitleTrack();
}

void PellorinHome::updateExportSettings(const ExportSettings::Patch& patch)
{
    // The patch is applied to the current settings, so fields it leaves unset keep their values.
    updateExportSettings(m_exportSettings.copyWith(patch));
}

void PellorinHome::applyJoinSettingsToAllFrom(int index, std::function<void()> done)
{
    // done runs once on every path, except when the page is gone before the confirmation answers.
    const auto finished = [done] {
        if (done) done();
    };
    // Only a joined export with at least two clips and a valid index has anything to copy.
    if (m_exportSettings.exportOutputType() != ExportOutputType::joined || m_clips.size() < 2 ||
        !m_clipList.contains(index)) {
        return finished();
    }
    // The id and transform are copied now because the list can change while the confirmation is
    // shown.
    const QString sourceId = m_clips[index].id();
    const ClipTransformSettings source = m_clips[index].transform();
    const QString signature = joinSettingsSignature(source);
    // The source clip counts as agreeing; with three clips whose signatures all match, no prompt
    // appears.
    const bool allAgree = std::all_of(m_clips.begin(), m_clips.end(), [&](const ClipItem& clip) {
        return clip.id() == sourceId || joinSettingsSignature(clip.transform()) == signature;
    });
    if (allAgree) return finished();
    QPointer<PellorinHome> self(this);
    confirmApplyJoinSettingsToAll([this, self, sourceId, source, finished](bool yes) {
        if (!self) return;
        // The source clip must still be in the list when the answer arrives.
        if (yes && m_clipList.indexOf(sourceId)) {
            QList<ClipItem> clips = m_clips;
            for (ClipItem& clip : clips) {
                if (clip.id() == sourceId) continue;
                clip = clip.copyWith({.transform = copyJoinSettingsToClip(source, clip.transform())});
            }
            // Unlike setClipExportStates, this replace sets record.
            m_clipList.replace({.clips = clips, .record = true});
        }
        finished();
    });
}

QString PellorinHome::joinSettingsSignature(const ClipTransformSettings& transform) const
{
    return pellorin::joinSettingsSignature(transform);
}

}  // namespace pellorin
