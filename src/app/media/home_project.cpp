#include "app/home/pellorin_home.h"

#include "app/media/media_logic.h"

namespace pellorin {

// Project save and load. Save and the dialog load are not built yet.

void PellorinHome::saveProject() {}
void PellorinHome::loadProject() {}

void PellorinHome::loadProjectFile(const QString& file, std::optional<QString> inputPathOverride,
                                   Completion<bool> done)
{
    // Nothing pulls the clips from under a running export.
    if (m_isExporting) {
        const QString refusal = QStringLiteral("Wait for the export to finish before loading a project.");
        showMessage(refusal);
        return done(Outcome<bool>::failure(refusal));
    }
    // A project load is a request of its own: a media load started while the
    // project is read supersedes it.
    applyProjectFile(file, std::move(inputPathOverride), ++m_mediaRequestSerial, std::move(done));
}

void PellorinHome::applyProjectFile(const QString& file, std::optional<QString> inputPathOverride, int request,
                                    Completion<bool> done)
{
    m_settingsRepository.loadProject(
        file, this, [this, request, inputPathOverride, done](const Outcome<ClipProject>& read) {
            if (!read.ok()) return done(Outcome<bool>::failure(read.error()));
            if (request != m_mediaRequestSerial) return done(Outcome<bool>::success(false));
            if (m_isExporting) {
                return done(Outcome<bool>::failure(
                    QStringLiteral("Wait for the export to finish before loading a project.")));
            }
            const ClipProject& project = read.value();
            const QString media = inputPathOverride.value_or(project.inputPath()).trimmed();
            // Nothing of the project applies when its media may not be opened.
            if (!media.isEmpty()) {
                if (const std::optional<QString> refusal = mediaPathRefusal(media))
                    return done(Outcome<bool>::failure(*refusal));
            }
            clearTimelineHistory();
            m_outputFolderController.setText(project.outputFolder());
            m_subtitlePathController.setText(project.subtitlePath());
            m_subtitleSource = project.subtitleSource();
            m_exportSettings = project.exportSettings();
            syncAdvancedControllers();
            m_clips = project.clips();
            m_selectedClipIndex = m_clips.isEmpty() ? std::nullopt : std::optional<int>(0);
            m_selectedReframePointId.reset();
            requestRebuild();
            if (media.isEmpty()) {
                m_statusText = QStringLiteral("Project loaded without an input media file.");
                return done(Outcome<bool>::success(true));
            }
            loadMedia(media, true, false, [done] { done(Outcome<bool>::success(true)); });
        });
}

}  // namespace pellorin
