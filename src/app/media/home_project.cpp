#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>

#include "app/home/pellorin_home.h"
#include "app/media/media_logic.h"
#include "app/media/project_logic.h"
#include "models/local_path.h"
#include "app/widgets/overlay_dialog.h"

namespace pellorin {

// Project save and load.

namespace {

const QString kSaveTitle = QStringLiteral("Save Pellorin project");
const QStringList kProjectFilters = {QStringLiteral("Pellorin project (*.json)")};
const QString kProjectExportRunning = QStringLiteral("Wait for the export to finish before loading a project.");

}  // namespace

QString PellorinHome::projectOutputFolder() const
{
    const QString typed = m_outputFolderController.trimmedText();
    if (!typed.isEmpty()) return typed;
    const QString media = loadedMedia().path;
    if (m_autoOutputFolder && !media.isEmpty()) return QFileInfo(media).absolutePath();
    return QString();
}

void PellorinHome::saveProject()
{
    if (m_nativeDialogOpen) return;
    const QString media = loadedMedia().path;
    if (media.isEmpty()) {
        showMessage(QStringLiteral("Select input media before saving a project."));
        return;
    }
    const QString folder = projectOutputFolder();
    const std::optional<QString> initial = projectSaveInitialDirectory(folder, media);
    const QString name = suggestedProjectFileName(media);
    const QString suggested = initial ? QDir(*initial).filePath(name) : name;

    std::optional<QString> chosen;
    QPointer<PellorinHome> self(this);
    runNativeDialog([&] { chosen = m_environment.dialogs->saveFile(window(), kSaveTitle, suggested, kProjectFilters); });
    if (!self || !chosen || chosen->trimmed().isEmpty()) return;

    const QString target = normalizeProjectSavePath(*chosen);
    // The dialog confirmed the name it returned; a file under the name with
    // the suffix added has not been asked about.
    if (target != *chosen && QFileInfo::exists(target)) {
        confirmReplaceProject(target, [this, target, folder] { writeProject(target, folder); });
        return;
    }
    writeProject(target, folder);
}

void PellorinHome::confirmReplaceProject(const QString& target, std::function<void()> replace)
{
    auto* dialog = new OverlayDialog(this);
    dialog->setObjectName(QStringLiteral("replaceProjectDialog"));
    dialog->setTitle(QStringLiteral("Replace project?"));
    auto* text = new QLabel(QStringLiteral("A project file with this name already exists:\n") + target +
                            QStringLiteral("\nReplace it?"));
    text->setObjectName(QStringLiteral("replaceProjectText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setMaximumWidth(560);
    dialog->setContent(text);
    dialog->addAction(QStringLiteral("Cancel"), ButtonVariant::text, OverlayDialog::Rejected);
    dialog->addAction(QStringLiteral("Replace"), ButtonVariant::filled, OverlayDialog::Accepted);
    connect(dialog, &OverlayDialog::finished, this, [replace = std::move(replace)](int result) {
        if (result == OverlayDialog::Accepted) replace();
    });
    dialog->open();
}

void PellorinHome::writeProject(const QString& target, const QString& outputFolder)
{
    const ClipProject project(ClipProject::Fields{
        .inputPath = loadedMedia().path,
        .outputFolder = outputFolder,
        .subtitlePath = m_subtitlePathController.trimmedText(),
        .subtitleSource = m_subtitleSource,
        .exportSettings = m_exportSettings,
        .clips = m_clips,
    });
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder)) {
        showMessage(QStringLiteral("Project could not be saved: ") +
                    QStringLiteral("The folder could not be created: ") + folder);
        return;
    }
    m_settingsRepository.saveProject(target, project, this, [this, target](const Outcome<void>& saved) {
        // A failed save leaves the old file and the status line as they were.
        if (!saved.ok()) {
            showMessage(QStringLiteral("Project could not be saved: ") + saved.error());
            return;
        }
        m_statusText = QStringLiteral("Project saved to ") + target;
        requestRebuild();
    });
}

void PellorinHome::loadProject()
{
    if (m_nativeDialogOpen) return;
    if (m_exportRun.isExporting) {
        showMessage(kProjectExportRunning);
        return;
    }
    // The mark stays set until the project and its media have loaded.
    m_nativeDialogOpen = true;
    requestRebuild();
    prepareForNativeDialog();
    QPointer<PellorinHome> self(this);
    const auto clearMark = [self] {
        if (!self) return;
        self->m_nativeDialogOpen = false;
        self->requestRebuild();
    };
    std::optional<QString> chosen;
    try {
        chosen = m_environment.dialogs->openFile(window(), QString(), kProjectFilters);
    } catch (...) {
        clearMark();
        throw;
    }
    if (!self) return;
    if (!chosen) return clearMark();
    loadProjectFile(*chosen, std::nullopt, [this, clearMark](const Outcome<bool>& loaded) {
        clearMark();
        if (!loaded.ok()) showMessage(QStringLiteral("Project could not be loaded: ") + loaded.error());
    });
}

void PellorinHome::loadProjectFile(const QString& file, std::optional<QString> inputPathOverride, Completion<bool> done)
{
    // Nothing pulls the clips from under a running export.
    if (m_exportRun.isExporting) {
        showMessage(kProjectExportRunning);
        return done(Outcome<bool>::failure(kProjectExportRunning));
    }
    // A project load is a request of its own: a media load started while the
    // project is read supersedes it.
    applyProjectFile(file, std::move(inputPathOverride), ++m_mediaRequestSerial, std::move(done));
}

void PellorinHome::applyProjectFile(const QString& file, std::optional<QString> inputPathOverride, int request,
                                    Completion<bool> done)
{
    m_settingsRepository.loadProject(
        file, this, [this, request, inputPathOverride, done = std::move(done)](const Outcome<ClipProject>& read) {
            if (!read.ok()) return done(Outcome<bool>::failure(read.error()));
            if (request != m_mediaRequestSerial) return done(Outcome<bool>::success(false));
            if (m_exportRun.isExporting) return done(Outcome<bool>::failure(kProjectExportRunning));
            const ClipProject& project = read.value();
            const QString media = inputPathOverride.value_or(project.inputPath()).trimmed();
            const QString subtitles = project.subtitlePath().trimmed();
            // Paths that would reach ffprobe, ffmpeg or the player are checked
            // before anything changes, and so is the media file itself: the
            // clips never stand on a file other than their own.
            if (!media.isEmpty()) {
                if (const std::optional<QString> refusal = mediaPathTextRefusal(media))
                    return done(Outcome<bool>::failure(*refusal));
            }
            if (!subtitles.isEmpty() && !LocalPath::from(subtitles)) {
                return done(
                    Outcome<bool>::failure(QStringLiteral("The subtitle path is not a local file path: ") + subtitles));
            }
            if (!media.isEmpty()) {
                if (const std::optional<QString> refusal = mediaPathRefusal(media))
                    return done(Outcome<bool>::failure(*refusal));
            }

            // The media's probe runs while the clips are applied and drawn.
            if (!media.isEmpty()) startProbeAhead(media);
            clearTimelineHistory();
            m_outputFolderController.setText(project.outputFolder());
            m_subtitlePathController.setText(project.subtitlePath());
            m_subtitleSource = project.subtitleSource();
            m_clipList.replace({.clips = project.clips(),
                                .select = ClipSelection{project.clips().isEmpty() ? std::nullopt : std::optional<int>(0),
                                                        std::nullopt}});
            // Adapted to the found FFmpeg, as every change of the export settings.
            updateExportSettings(project.exportSettings());
            syncAdvancedControllers();
            requestRebuild();

            if (media.isEmpty()) {
                // The media loaded before stays, under the project's clips.
                m_statusText = QStringLiteral("Project loaded without an input media file.");
                requestRebuild();
                return done(Outcome<bool>::success(true));
            }
            // A file that is there but does not play still loads for preview;
            // the load reports what it could not read.
            loadMedia(media, true, false, [done] { done(Outcome<bool>::success(true)); });
        });
}

}  // namespace pellorin
