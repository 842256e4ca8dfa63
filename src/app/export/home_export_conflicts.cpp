/*
 * Runs the clips of an export through the output-name conflict step and the joined-output
 * compatibility step, each ending in a callback that gets the clips to export or none when the
 * export stops. For separate clips, a shared walk carries the planned paths, the current index and
 * the clips passed so far across the asynchronous dialog answers, and resolveNextOutputConflict
 * re-enters itself from each answer. A joined export checks its one output path, named by the
 * first clip's override, and checks again after each rename. Renames and disabled join settings
 * are written back into the home's clip list, and the dialog answers do nothing once
 * *m_exportAlive is false.
 */
#include "app/home/pellorin_home.h"

#include <algorithm>
#include <cmath>

#include <QBoxLayout>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

#include "app/theme/icons.h"
#include "app/theme/theme_style.h"
#include "app/widgets/overlay_dialog.h"
#include "platform/file_checks.h"

namespace pellorin {

// The conflict step's walk over the clips of one separate-clips export.
struct OutputConflictWalk {
    // The clips in export order; a rename replaces the entry at the index with its renamed copy.
    QList<ClipItem> clips;
    // Entry i is clip i's path; the current entry is dropped before the rest go to the rename
    // check, so a new name cannot take a sibling's output.
    QStringList plannedPaths;  // of every clip, updated by each rename
    // Advanced only when a clip is taken (no file there, or Overwrite); after a rename the same
    // clip is checked again at its new path.
    qsizetype index = 0;
    QList<ClipItem> taken;
    // Gets the taken clips at the end, or nullopt when the user aborts or a file check throws.
    std::function<void(std::optional<QList<ClipItem>>)> done;
};

namespace {

// Plain text, so clip names and paths holding markup characters are shown as typed.
QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

// ---------------------------------------------------------------- Output-name conflicts

void PellorinHome::resolveOutputConflicts(QList<ClipItem> clips, ClipsAnswer done)
{
    // A joined export writes one file, so it has a single path to check.
    if (m_exportSettings.exportOutputType() == ExportOutputType::joined) {
        return resolveJoinedOutputConflict(std::move(clips), std::move(done));
    }
    // Shared because the dialog callback keeps the walk and continues it after this call returns.
    auto walk = std::make_shared<OutputConflictWalk>();
    // Read from clips before they are moved into the walk.
    walk->plannedPaths = plannedOutputPaths(clips, loadedMedia().path, effectiveOutputFolder(), m_exportSettings);
    walk->clips = std::move(clips);
    walk->done = std::move(done);
    resolveNextOutputConflict(walk);
}

void PellorinHome::resolveNextOutputConflict(std::shared_ptr<OutputConflictWalk> walk)
{
    const QString inputPath = loadedMedia().path;
    const QString folder = effectiveOutputFolder();
    // Clips whose paths are free pass in this loop without waiting; the first existing file stops
    // it, and the dialog answer resumes the walk.
    while (walk->index < walk->clips.size()) {
        const ClipItem clip = walk->clips[walk->index];
        // Rebuilt on each pass so a renamed clip's override is used.
        const QString path = m_commandBuilder.makeOutputPath(clip, inputPath, folder, m_exportSettings);
        bool exists = false;
        try {
            exists = regularFileExists(path);
        } catch (const FileCheckError& error) {
            // The export must not start over a file nobody could check.
            appendLog(QStringLiteral("Export failed: ") + error.message());
            m_statusText = QStringLiteral("Export failed.");
            requestRebuild();
            showMessage(error.message());
            return walk->done(std::nullopt);
        }
        if (!exists) {
            walk->taken.append(clip);
            ++walk->index;
            continue;
        }
        // The other clips' planned paths; for three clips at index 1 this keeps entries 0 and 2.
        QStringList others = walk->plannedPaths;
        others.removeAt(walk->index);
        showOutputConflictDialog(clip, path, others,
                                 [this, walk, alive = m_exportAlive](std::optional<OutputConflictResolution> answer) {
                                     // With *alive false the walk stops here and done is not
                                     // called.
                                     if (!*alive) return;
                                     if (!answer || answer->action == OutputConflictAction::abort)
                                         return walk->done(std::nullopt);
                                     // Read again from the walk, since the loop's copy is not
                                     // captured.
                                     ClipItem clip = walk->clips[walk->index];
                                     if (answer->action == OutputConflictAction::overwrite) {
                                         walk->taken.append(clip);
                                         ++walk->index;
                                     } else {
                                         // The clip is replaced but index is not advanced, so the
                                         // next pass checks the new path.
                                         clip = clip.copyWith({.outputFileNameOverride = answer->fileName});
                                         walk->clips[walk->index] = clip;
                                         walk->plannedPaths[walk->index] =
                                             m_commandBuilder.makeOutputPath(clip, loadedMedia().path,
                                                                             effectiveOutputFolder(), m_exportSettings);
                                         // The override is also written into the clip list so the
                                         // main list shows the new name.
                                         renameClipOutput(clip.id(), answer->fileName);
                                     }
                                     resolveNextOutputConflict(walk);
                                 });
        return;
    }
    // Reached only when every clip was taken.
    walk->done(walk->taken);
}

void PellorinHome::resolveJoinedOutputConflict(QList<ClipItem> clips, ClipsAnswer done)
{
    // An empty list has no output path to check and passes through as it is.
    if (clips.isEmpty()) return done(clips);
    // The joined file's name comes from the first clip's override, so a rename is stored on that
    // clip.
    const QString path = m_commandBuilder.makeJoinedOutputPath(loadedMedia().path, clips.first().outputFileNameOverride(),
                                                               effectiveOutputFolder(), m_exportSettings);
    bool exists = false;
    try {
        exists = regularFileExists(path);
    } catch (const FileCheckError& error) {
        appendLog(QStringLiteral("Export failed: ") + error.message());
        m_statusText = QStringLiteral("Export failed.");
        requestRebuild();
        showMessage(error.message());
        return done(std::nullopt);
    }
    if (!exists) return done(clips);
    // A copy used only for the dialog's text, so it names the joined file and not the first clip.
    const ClipItem shown = clips.first().copyWith({.name = QStringLiteral("Joined output")});
    // No sibling outputs: the joined export writes one file.
    showOutputConflictDialog(shown, path, {},
                             [this, clips, done,
                              alive = m_exportAlive](std::optional<OutputConflictResolution> answer) mutable {
                                 if (!*alive) return;
                                 if (!answer || answer->action == OutputConflictAction::abort)
                                     return done(std::nullopt);
                                 if (answer->action == OutputConflictAction::overwrite) return done(clips);
                                 clips.first() = clips.first().copyWith({.outputFileNameOverride = answer->fileName});
                                 renameClipOutput(clips.first().id(), answer->fileName);
                                 // Checks the renamed path again, which may open the dialog once
                                 // more.
                                 resolveJoinedOutputConflict(clips, done);
                             });
}

void PellorinHome::renameClipOutput(const QString& clipId, const QString& fileName)
{
    // Every clip with the id gets the override; this replace is made without .record, unlike the
    // compatibility change below.
    QList<ClipItem> clips = m_clips;
    for (ClipItem& clip : clips) {
        if (clip.id() == clipId) clip = clip.copyWith({.outputFileNameOverride = fileName});
    }
    m_clipList.replace({.clips = clips});
}

void PellorinHome::showOutputConflictDialog(const ClipItem& clip, const QString& path,
                                            const QStringList& otherOutputPaths,
                                            std::function<void(std::optional<OutputConflictResolution>)> done)
{
    auto* dialog = new OverlayDialog(this);
    dialog->setObjectName(QStringLiteral("outputConflictDialog"));
    dialog->setTitle(QStringLiteral("Output file already exists"));
    // Not dismissible, so one of the three buttons must close it.
    dialog->setDismissible(false);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(
        plainLabel(QStringLiteral("Clip \"") + clip.name() + QStringLiteral("\" would overwrite:"), content));
    column->addSpacing(8);
    QLabel* pathLabel = plainLabel(QDir::toNativeSeparators(path), content);
    pathLabel->setObjectName(QStringLiteral("conflictPath"));
    pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    pathLabel->setWordWrap(true);
    column->addWidget(pathLabel);
    column->addSpacing(14);
    column->addWidget(plainLabel(QStringLiteral("New output file name"), content));
    // Starts with the conflicting file name, selected below so typing replaces it.
    auto* field = new QLineEdit(QFileInfo(path).fileName(), content);
    field->setObjectName(QStringLiteral("conflictFileName"));
    field->setMinimumHeight(std::max(36, field->sizeHint().height()));
    column->addWidget(field);
    QLabel* error = plainLabel(QString(), content);
    error->setObjectName(QStringLiteral("conflictError"));
    error->setStyleSheet(
        QStringLiteral("color: %1;").arg(argbColor(ApplicationTheme::current().scheme.error).name(QColor::HexArgb)));
    // The error's line is kept free from the start: the dialog does not
    // grow when the error shows, so it would cover the field.
    error->setMinimumHeight(error->fontMetrics().lineSpacing());
    QSizePolicy keepSpace = error->sizePolicy();
    keepSpace.setRetainSizeWhenHidden(true);
    error->setSizePolicy(keepSpace);
    error->hide();
    column->addSpacing(6);
    column->addWidget(error);
    content->setMinimumWidth(480);
    dialog->setContent(content);

    // Stays empty unless Overwrite or a valid Rename sets it, so Abort reaches done as nullopt,
    // which the callers treat as abort.
    auto answer = std::make_shared<std::optional<OutputConflictResolution>>();
    dialog->addAction(QStringLiteral("Abort Export"), ButtonVariant::text, OverlayDialog::Rejected);
    QPushButton* overwrite = dialog->addButton(QStringLiteral("Overwrite"), ButtonVariant::outlined);
    QPushButton* rename = dialog->addButton(QStringLiteral("Rename"), ButtonVariant::filled);
    connect(overwrite, &QPushButton::clicked, dialog, [dialog, answer] {
        *answer = OutputConflictResolution{.action = OutputConflictAction::overwrite};
        dialog->accept();
    });
    // A failed file check becomes the inline error; an invalid name leaves the dialog open for
    // another try.
    const auto check = [dialog, answer, field, error, path, otherOutputPaths] {
        ConflictRename result;
        try {
            result = checkConflictRename(field->text(), path, otherOutputPaths, regularFileExists);
        } catch (const FileCheckError& failure) {
            result.error = failure.message();
        }
        if (!result.fileName) {
            error->setText(result.error);
            error->show();
            return;
        }
        *answer = OutputConflictResolution{.action = OutputConflictAction::rename, .fileName = *result.fileName};
        dialog->accept();
    };
    // The Rename button and Enter in the field run the same check.
    connect(rename, &QPushButton::clicked, dialog, check);
    connect(field, &QLineEdit::returnPressed, dialog, check);
    // finished fires for every way the dialog closes, so done gets the stored answer from each
    // button.
    connect(dialog, &OverlayDialog::finished, this, [answer, done](int) { done(*answer); });
    dialog->open();
    field->setFocus();
    field->selectAll();
}

// ---------------------------------------------------------------- Joined-output compatibility

void PellorinHome::resolveJoinedCompatibility(QList<ClipItem> clips, ClipsAnswer done)
{
    // Only joined exports of two or more clips can differ between segments.
    if (m_exportSettings.exportOutputType() != ExportOutputType::joined || clips.size() < 2) return done(clips);
    const QStringList codes = joinedTransformConflictCodes(clips, m_exportSettings);
    QStringList messages = joinedTransformConflictMessages(codes);
    // The container note is added even when no settings differ, so a Fast Copy join into MP4 still
    // opens the dialog.
    if (const auto note = joinedContainerNote(loadedMedia().path, m_exportSettings)) {
        messages << *note;
    }
    if (messages.isEmpty()) return done(clips);
    // Disabling is offered only when some setting codes differ; a note alone only lets the user
    // continue or cancel.
    showJoinedCompatibilityDialog(!codes.isEmpty(), messages,
                                  [this, clips, codes, done, alive = m_exportAlive](JoinedCompatibilityChoice choice) {
                                      if (!*alive) return;
                                      if (choice == JoinedCompatibilityChoice::cancel) return done(std::nullopt);
                                      if (choice == JoinedCompatibilityChoice::continueEncoding) return done(clips);
                                      // Turns off the differing settings on the exported clips
                                      // only.
                                      const QList<ClipItem> changed = disableJoinedTransformConflicts(clips, codes);
                                      QHash<QString, ClipItem> byId;
                                      for (const ClipItem& clip : changed) byId.insert(clip.id(), clip);
                                      // The changed transforms are merged into the full clip list
                                      // by id; other fields and clips outside the export stay as
                                      // they were.
                                      QList<ClipItem> all = m_clips;
                                      for (ClipItem& clip : all) {
                                          const auto found = byId.constFind(clip.id());
                                          if (found != byId.constEnd())
                                              clip = clip.copyWith({.transform = found->transform()});
                                      }
                                      // Set with .record, unlike the rename in renameClipOutput.
                                      m_clipList.replace({.clips = all, .record = true});
                                      // The export goes on with the changed clips, not the ones
                                      // first handed in.
                                      done(changed);
                                  });
}

void PellorinHome::showJoinedCompatibilityDialog(bool canDisable, const QStringList& messages,
                                                 std::function<void(JoinedCompatibilityChoice)> done)
{
    auto* dialog = new OverlayDialog(this);
    dialog->setObjectName(QStringLiteral("joinedCompatibilityDialog"));
    dialog->setTitle(QStringLiteral("Joined output compatibility"));
    dialog->setDismissible(false);

    auto* content = new QWidget;
    // 54 per message plus 44, capped at 320: three messages give 206, six would give 368 and get
    // 320, and the scroll area takes the rest.
    content->setFixedSize(560, std::min(320, 54 * int(messages.size()) + 44));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QLabel* intro = plainLabel(QStringLiteral("The following clip-specific settings can prevent the joined file from "
                                              "being encoded reliably:"),
                               content);
    intro->setWordWrap(true);
    column->addWidget(intro);
    auto* scroll = new QScrollArea(content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    const QColor errorColor = argbColor(ApplicationTheme::current().scheme.error);
    for (const QString& message : messages) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* icon = new QLabel(list);
        icon->setPixmap(glyphIcon(Glyph::warning, errorColor).pixmap(18, 18));
        icon->setAlignment(Qt::AlignTop);
        row->addWidget(icon);
        QLabel* text = plainLabel(message, list);
        text->setObjectName(QStringLiteral("compatibilityMessage"));
        text->setWordWrap(true);
        row->addWidget(text, 1);
        rows->addLayout(row);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    dialog->setContent(content);

    // Any result other than kProceed is read as cancel below.
    enum { kCancel = 0, kProceed = 1 };
    dialog->addAction(QStringLiteral("Cancel Encoding"), ButtonVariant::text, kCancel);
    // The proceed button's text follows what its answer will do.
    dialog->addAction(canDisable ? QStringLiteral("Disable inconsistent clip settings and Encode")
                                 : QStringLiteral("Continue Encoding"),
                      ButtonVariant::filled, kProceed);
    connect(dialog, &OverlayDialog::finished, this, [canDisable, done](int result) {
        // Covers Cancel Encoding and any other close that does not return kProceed.
        if (result != kProceed) return done(JoinedCompatibilityChoice::cancel);
        done(canDisable ? JoinedCompatibilityChoice::disableInconsistentSettings
                        : JoinedCompatibilityChoice::continueEncoding);
    });
    dialog->open();
}

// Asks whether a join-setting change goes to every clip; done gets true only for Apply to all
// clips.
void PellorinHome::confirmApplyJoinSettingsToAll(std::function<void(bool)> done)
{
    auto* dialog = new OverlayDialog(this);
    dialog->setObjectName(QStringLiteral("applyJoinSettingsDialog"));
    dialog->setTitle(QStringLiteral("Apply settings to all clips?"));
    QLabel* text = plainLabel(QStringLiteral("Joined output works most reliably when every clip uses the same "
                                             "transform settings. Reframe points remain specific to each clip."),
                              nullptr);
    text->setWordWrap(true);
    text->setMaximumWidth(520);
    dialog->setContent(text);
    dialog->addAction(QStringLiteral("Only this clip"), ButtonVariant::text, OverlayDialog::Rejected);
    dialog->addAction(QStringLiteral("Apply to all clips"), ButtonVariant::filled, OverlayDialog::Accepted);
    // Rejected, from Only this clip or any other close, gives false.
    connect(dialog, &OverlayDialog::finished, this, [done](int result) { done(result == OverlayDialog::Accepted); });
    dialog->open();
}

}  // namespace pellorin
