/*
 * Runs exports of the clip list and mirrors their progress on the clip cards, the queue bar and
 * the footer. A request first checks validation warnings and sets requestPending so the UI reads
 * as busy. It then resolves joined compatibility and output name conflicts asynchronously.
 * runExport resets the run state, queues the clips, pins their output names and hands the
 * arguments to the runner. Runner callbacks check the shared m_exportAlive flag, progress events
 * are batched for up to 100 ms, and terminal events are flushed at once and kept in clipEnds.
 * finishExportRun or cancelExport settles the card states and clears the run fields, while
 * clipEnds keeps each clip's last end for clips that come back later.
 */
#include "app/home/pellorin_home.h"

#include <algorithm>

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QTimer>

#include "app/clips/clips_logic.h"
#include "app/export/export_footer.h"
#include "app/export/queue_bar.h"
#include "app/theme/theme_style.h"
#include "app/home/window_placement_logic.h"
#include "platform/file_manager_windows.h"

namespace pellorin {

namespace {

// Longest time, in ms, that a non-terminal progress event waits before it reaches the cards.
constexpr int kProgressFlushMs = 100;

// Card messages for a fresh run and for a retry of failed clips.
const QString kQueued = QStringLiteral("Queued");
const QString kRetryQueued = QStringLiteral("Retry queued");

// After one of these states the clip is done: the event is stored in clipEnds and the batch is
// flushed at once.
bool isTerminal(ClipStatus status)
{
    return status == ClipStatus::complete || status == ClipStatus::failed || status == ClipStatus::skipped;
}

QString queueBarStyleSheet()
{
    // Built from the current theme's surface colour, so refreshQueueBar can reapply it after a
    // theme change.
    return QStringLiteral("#queueBar { background: %1; }")
        .arg(argbColor(ApplicationTheme::current().scheme.surface).name(QColor::HexArgb));
}

}  // namespace

// ---------------------------------------------------------------- Checks

ExportCheckSnapshot PellorinHome::exportCheckSnapshot() const
{
    // Clips go through clipForExport, the same form the run uses, so the checks judge what would
    // actually be exported.
    QList<ClipItem> clips;
    clips.reserve(m_clips.size());
    for (const ClipItem& clip : m_clips) clips.append(clipForExport(clip));
    return {.validation = m_ffmpegValidation,
            .inputPath = loadedMedia().path,
            .subtitlePath = m_subtitlePathController.text(),
            .clips = clips,
            .mediaInfo = loadedMedia().probe,
            .settings = m_exportSettings,
            .subtitleSource = m_subtitleSource,
            .effectiveOutputFolder = effectiveOutputFolder()};
}

namespace {

// The checks' existence test; a path the file system cannot answer for
// counts as missing, so the check names it.
bool checkExists(const QString& path)
{
    // An exception from the file query is mapped to false rather than escaping into the checks.
    try {
        return QFileInfo::exists(path);
    } catch (...) {
        return false;
    }
}

}  // namespace

QStringList PellorinHome::currentValidationWarnings() const
{
    // These warnings block an export or retry.
    return validationWarnings(exportCheckSnapshot(), checkExists);
}

QStringList PellorinHome::currentVisibleWarnings() const
{
    // The footer's list also takes the ffmpeg setup status into account.
    return visibleWarnings(exportCheckSnapshot(), checkExists, currentFfmpegSetupStatus());
}

bool PellorinHome::exportBusy() const
{
    // Busy from the click until the run ends: requestPending covers the asynchronous steps before
    // isExporting is set.
    return m_exportRun.isExporting || m_exportRunner.isRunning() || m_exportRun.requestPending;
}

// ---------------------------------------------------------------- Requests

void PellorinHome::exportEnabledClips()
{
    // Ignored while busy, so a second click cannot start a second run.
    if (exportBusy()) return;
    const QStringList warnings = currentValidationWarnings();
    if (!warnings.isEmpty()) {
        showMessage(QStringLiteral("Fix these issues before exporting:\n\n") + warnings.join(QLatin1Char('\n')));
        return;
    }
    QList<ClipItem> enabled;
    for (const ClipItem& clip : std::as_const(m_clips)) {
        // Only enabled clips are sent; disabled clips keep their card states.
        if (clip.enabled()) enabled.append(clipForExport(clip));
    }
    // Set before the asynchronous resolve so the rebuilt UI shows busy and further clicks are
    // ignored.
    m_exportRun.requestPending = true;
    requestRebuild();
    // alive is a shared flag copied into the callback; when the page is gone it reads false and
    // nothing is touched.
    resolveJoinedCompatibility(enabled, [this, alive = m_exportAlive](std::optional<QList<ClipItem>> clips) {
        if (!*alive) return;
        // No value means the compatibility step ended the request, so only the busy state is
        // cleared.
        if (!clips) {
            m_exportRun.requestPending = false;
            requestRebuild();
            return;
        }
        runExport(*clips, kQueued);
    });
}

void PellorinHome::retryFailedClips()
{
    if (exportBusy()) return;
    const QStringList warnings = currentValidationWarnings();
    if (!warnings.isEmpty()) {
        showMessage(QStringLiteral("Fix these issues before retrying:\n\n") + warnings.join(QLatin1Char('\n')));
        return;
    }
    // Only enabled clips that failed; if there are none, runExport reports that nothing is
    // available.
    QList<ClipItem> failed;
    for (const ClipItem& clip : std::as_const(m_clips)) {
        if (clip.enabled() && clip.status() == ClipStatus::failed) failed.append(clipForExport(clip));
    }
    m_exportRun.requestPending = true;
    runExport(failed, kRetryQueued);
}

// ---------------------------------------------------------------- The run

void PellorinHome::runExport(QList<ClipItem> clips, const QString& queueMessage)
{
    // An empty list ends the request and clears the pending flag set by the caller.
    if (clips.isEmpty()) {
        m_exportRun.requestPending = false;
        requestRebuild();
        showMessage(QStringLiteral("No clips are available for this export action."));
        return;
    }
    // Stays set through the conflict resolution, until the callback below decides.
    m_exportRun.requestPending = true;
    resolveOutputConflicts(clips, [this, alive = m_exportAlive, queueMessage](std::optional<QList<ClipItem>> resolved) {
        if (!*alive) return;
        m_exportRun.requestPending = false;
        // A cancel, an empty result or a run already started meanwhile ends the request without
        // touching the clips.
        if (!resolved || resolved->isEmpty() || m_exportRun.isExporting || m_exportRunner.isRunning()) {
            requestRebuild();
            return;
        }
        const QList<ClipItem> toExport = *resolved;
        QSet<QString> exportSet;
        for (const ClipItem& clip : toExport) exportSet.insert(clip.id());

        // Nothing of an earlier run or of the log before it reaches this one.
        dropExportProgressBatch();
        clearLog();
        m_exportRun.pendingClipProgress.clear();
        m_exportRun.clipEnds.clear();

        m_exportRun.isExporting = true;
        m_exportRun.cancelRequested = false;
        m_exportRun.ignoreProgress = false;
        m_exportRun.exportingClipIds = exportSet;
        m_statusText = QStringLiteral("Export in progress.");
        // Only the run's clips are reset to queued, with progress 0 and no output path; other
        // clips keep their states.
        QList<ClipItem> next = m_clips;
        for (ClipItem& clip : next) {
            if (!exportSet.contains(clip.id())) continue;
            clip = clip.copyWith(
                {.status = ClipStatus::queued, .progress = 0.0, .message = queueMessage, .clearOutputPath = true});
        }
        setClipExportStates(next);

        // The names the outputs get are those of now.
        const QString inputPath = loadedMedia().path;
        const QString outputFolder = effectiveOutputFolder();
        const ExportSettings settings = m_exportSettings;
        const bool joined = settings.exportOutputType() == ExportOutputType::joined;
        // Each run clip is kept as resolved, including the conflict-free output name chosen above.
        m_exportRun.pinnedClips.clear();
        m_exportRun.runClipIds = exportSet;
        for (const ClipItem& clip : toExport) m_exportRun.pinnedClips.insert(clip.id(), clip);

        ExportArguments arguments;
        arguments.clips = toExport;
        // The runner can ask for the list during the run. A run clip returns its pinned copy with
        // the live fields laid over it, so a trim edited mid-run is seen but the pinned output
        // name stays.
        arguments.currentClips = [this, alive = m_exportAlive]() -> QList<ClipItem> {
            // Once the page is gone the runner gets an empty list.
            if (!*alive) return {};
            QList<ClipItem> current;
            current.reserve(m_clips.size());
            for (const ClipItem& clip : std::as_const(m_clips)) {
                const ClipItem now = clipForExport(clip);
                const auto pinned = m_exportRun.pinnedClips.constFind(clip.id());
                if (pinned == m_exportRun.pinnedClips.constEnd()) {
                    current.append(now);
                    continue;
                }
                // Everything but the output name as it is now.
                current.append(pinned->copyWith({.start = now.start(),
                                                 .end = now.end(),
                                                 .enabled = now.enabled(),
                                                 .status = now.status(),
                                                 .progress = now.progress(),
                                                 .message = now.message(),
                                                 .transform = now.transform()}));
            }
            return current;
        };
        arguments.ffmpegPath = m_ffmpegPaths.ffmpegPath();
        arguments.ffprobePath = m_ffmpegPaths.ffprobePath();
        arguments.inputPath = inputPath;
        // The keyframe index is passed only when it was built for this same input path.
        if (loadedMedia().keyframeIndex && loadedMedia().keyframeIndexPath == inputPath)
            arguments.keyframeIndex = loadedMedia().keyframeIndex;
        arguments.onLog = [this, alive = m_exportAlive](const QString& line) {
            if (*alive) appendLog(line);
        };
        arguments.onProgress = [this, alive = m_exportAlive](const ClipProgress& event) {
            if (*alive) handleExportProgress(event);
        };
        arguments.outputFolder = outputFolder;
        arguments.settings = settings;
        // Without a probe, the source stays at its default.
        if (loadedMedia().probe) arguments.source = ExportSource::fromMediaInfo(*loadedMedia().probe);
        arguments.subtitlePath = m_subtitlePathController.trimmedText();
        arguments.subtitleSource = m_subtitleSource;
        arguments.supportsRubberband = m_ffmpegValidation.rubberband();
        arguments.supportsZscale = m_ffmpegValidation.zscale();

        auto done = [this, alive = m_exportAlive](const Outcome<ExportEnd>& end) {
            if (*alive) finishExportRun(end);
        };
        // A joined run produces one combined output; otherwise each clip is exported separately.
        if (joined) {
            m_exportRunner.exportJoinedClips(std::move(arguments), std::move(done));
        } else {
            m_exportRunner.exportClips(std::move(arguments), std::move(done));
        }
    });
}

void PellorinHome::finishExportRun(const Outcome<ExportEnd>& end)
{
    // After a cancel, ignoreProgress is set and the batch is already dropped; otherwise the
    // remaining events are applied before settling.
    if (!m_exportRun.ignoreProgress) flushExportProgressUpdates();
    // The cards show the last events' states before they return to idle (a
    // joined run ends in the same turn as its clips complete).
    if (m_rebuildRequested) rebuildNow();
    if (end.ok()) {
        // Run clips still queued or running take their recorded end, or return to idle.
        settleReturnedRunClips();
        m_statusText =
            m_exportRun.cancelRequested ? QStringLiteral("Export canceled.") : QStringLiteral("Export finished.");
        const bool anyFailed = std::any_of(m_clips.begin(), m_clips.end(), [this](const ClipItem& clip) {
            return m_exportRun.exportingClipIds.contains(clip.id()) && clip.status() == ClipStatus::failed;
        });
        // Only a clean, uncanceled run resets the cards to idle; a failure leaves them showing so
        // the failed clips can be retried.
        if (!m_exportRun.cancelRequested && !anyFailed) {
            setClipExportStates(resetExportClipCards(m_exportRun.exportingClipIds));
            // A clip brought back later shows idle too.
            for (ClipProgress& ended : m_exportRun.clipEnds) {
                // Stored ends become idle but keep their output path.
                ended = ClipProgress({.id = ended.id(), .status = ClipStatus::idle, .outputPath = ended.outputPath()});
            }
        }
    } else {
        appendLog(QStringLiteral("Export failed: ") + end.error());
        m_statusText = QStringLiteral("Export failed.");
        // An error before any clip's end leaves the clips waiting: they failed
        // with it, so they can be retried.
        QList<ClipItem> next = m_clips;
        bool changed = false;
        for (ClipItem& clip : next) {
            if (!m_exportRun.exportingClipIds.contains(clip.id())) continue;
            if (clip.status() != ClipStatus::queued && clip.status() != ClipStatus::running) continue;
            clip = clip.copyWith({.status = ClipStatus::failed, .message = end.error()});
            // The failure is recorded too, so a clip brought back later shows it.
            m_exportRun.clipEnds.insert(clip.id(), ClipProgress({.id = clip.id(),
                                                                 .status = ClipStatus::failed,
                                                                 .progress = clip.progress(),
                                                                 .message = end.error()}));
            changed = true;
        }
        if (changed) setClipExportStates(next);
    }
    // Every run field is reset whatever the outcome, so after the rebuild exportBusy depends only
    // on the runner.
    m_exportRun.runClipIds.clear();
    m_exportRun.isExporting = false;
    m_exportRun.exportingClipIds.clear();
    m_exportRun.ignoreProgress = false;
    m_exportRun.cancelRequested = false;
    m_exportRun.pinnedClips.clear();
    requestRebuild();
}

void PellorinHome::settleReturnedRunClips()
{
    QList<ClipItem> next = m_clips;
    bool changed = false;
    for (ClipItem& clip : next) {
        // Uses runClipIds because cancelExport clears exportingClipIds but not this set, so a
        // canceled run's clips are still settled here.
        if (!m_exportRun.runClipIds.contains(clip.id())) continue;
        if (clip.status() != ClipStatus::queued && clip.status() != ClipStatus::running) continue;
        const auto end = m_exportRun.clipEnds.constFind(clip.id());
        // Example: a queued clip with a stored complete end takes that end; one without an entry
        // goes to idle with its output path cleared.
        clip = end != m_exportRun.clipEnds.constEnd()
                   ? clips::withExportEnd(clip, *end)
                   : clip.copyWith(
                         {.status = ClipStatus::idle, .progress = 0.0, .message = QString(), .clearOutputPath = true});
        changed = true;
    }
    if (changed) setClipExportStates(next);
}

void PellorinHome::setClipExportStates(QList<ClipItem> clips)
{
    m_clipList.replace({.clips = std::move(clips)});
}

ClipItem PellorinHome::clipWithProgress(const ClipItem& clip, const ClipProgress& progress)
{
    // The output path is overwritten only when the event carries one, so an earlier path survives
    // later events without it.
    ClipItem::Patch patch{.status = progress.status(), .progress = progress.progress(), .message = progress.message()};
    if (progress.outputPath()) patch.outputPath = *progress.outputPath();
    return clip.copyWith(patch);
}

QList<ClipItem> PellorinHome::resetExportClipCards(const QSet<QString>& exportSet) const
{
    // Output paths are kept here, unlike the cancel reset.
    QList<ClipItem> clips = m_clips;
    for (ClipItem& clip : clips) {
        if (!exportSet.contains(clip.id())) continue;
        clip = clip.copyWith({.status = ClipStatus::idle, .progress = 0.0, .message = QString()});
    }
    return clips;
}

// ---------------------------------------------------------------- Progress

void PellorinHome::handleExportProgress(const ClipProgress& event)
{
    // After a cancel, late events from the runner are dropped.
    if (m_exportRun.ignoreProgress) return;
    if (isTerminal(event.status())) m_exportRun.clipEnds.insert(event.id(), event);
    // A later event for the same clip replaces the earlier one, so only the latest per clip is
    // applied.
    m_exportRun.pendingClipProgress.insert(event.id(), event);
    // A terminal event flushes the whole batch, including other clips' pending events.
    if (isTerminal(event.status())) return flushExportProgressUpdates();
    // A running timer already covers this event.
    if (m_exportProgressFlushTimer) return;
    // A batch reaches the clips at most 100 ms after its first event.
    m_exportProgressFlushTimer = new QTimer(this);
    m_exportProgressFlushTimer->setSingleShot(true);
    connect(m_exportProgressFlushTimer, &QTimer::timeout, this, &PellorinHome::flushExportProgressUpdates);
    m_exportProgressFlushTimer->start(kProgressFlushMs);
}

void PellorinHome::dropExportProgressBatch()
{
    // Deleting the timer stops it; callers clear the pending events themselves.
    delete m_exportProgressFlushTimer;
    m_exportProgressFlushTimer = nullptr;
}

void PellorinHome::flushExportProgressUpdates()
{
    if (m_exportProgressFlushTimer) {
        m_exportProgressFlushTimer->stop();
        // deleteLater, because this slot may be running from the timer's own timeout.
        m_exportProgressFlushTimer->deleteLater();
        m_exportProgressFlushTimer = nullptr;
    }
    if (m_exportRun.pendingClipProgress.isEmpty()) return;
    // The batch is emptied before it is applied, so events arriving meanwhile start a new batch.
    const QHash<QString, ClipProgress> pending = std::exchange(m_exportRun.pendingClipProgress, {});
    QList<ClipItem> next = m_clips;
    bool changed = false;
    for (ClipItem& clip : next) {
        const auto entry = pending.constFind(clip.id());
        // Events for clips no longer in the list are skipped; terminal ones survive in clipEnds.
        if (entry == pending.constEnd()) continue;
        clip = clipWithProgress(clip, *entry);
        changed = true;
    }
    if (changed) setClipExportStates(next);
}

// ---------------------------------------------------------------- Cancel

void PellorinHome::cancelExport()
{
    // Only an active run can be canceled; a request still resolving is not affected.
    if (!m_exportRun.isExporting) return;
    m_exportRun.cancelRequested = true;
    // Set before the runner is told, so any events it still sends are ignored.
    m_exportRun.ignoreProgress = true;
    const QSet<QString> ids = m_exportRun.exportingClipIds;
    dropExportProgressBatch();
    m_exportRun.pendingClipProgress.clear();
    m_exportRunner.cancel();
    // Cleared at once, but exportBusy stays true while the runner is still running.
    m_exportRun.isExporting = false;
    m_exportRun.exportingClipIds.clear();
    m_statusText = QStringLiteral("Cancel requested.");
    QList<ClipItem> next = m_clips;
    for (ClipItem& clip : next) {
        if (!ids.contains(clip.id())) continue;
        clip =
            clip.copyWith({.status = ClipStatus::idle, .progress = 0.0, .message = QString(), .clearOutputPath = true});
    }
    // So does a clip of the run that an undo brings back.
    for (const QString& id : ids) m_exportRun.clipEnds.insert(id, ClipProgress({.id = id, .status = ClipStatus::idle}));
    setClipExportStates(next);
}

// ---------------------------------------------------------------- Queue bar and footer

void PellorinHome::buildQueueBar()
{
    // Styled while empty: a sheet set above built widgets restyles each.
    m_pageUi.queueBar->setStyleSheet(queueBarStyleSheet());
    // The layout has no margins, so the bar fills its host widget.
    auto* layout = new QVBoxLayout(m_pageUi.queueBar);
    layout->setContentsMargins(0, 0, 0, 0);
    m_exportUi.queueBar = new QueueBar(m_pageUi.queueBar);
    layout->addWidget(m_exportUi.queueBar);
    // The bar's buttons map onto the same actions the page offers elsewhere.
    connect(m_exportUi.queueBar, &QueueBar::cancelClicked, this, [this] { cancelExport(); });
    connect(m_exportUi.queueBar, &QueueBar::retryClicked, this, [this] { retryFailedClips(); });
    connect(m_exportUi.queueBar, &QueueBar::openOutputClicked, this, [this] { openOutputFolder(); });
    connect(m_exportUi.queueBar, &QueueBar::logClicked, this, [this] { showLog(); });
}

void PellorinHome::buildExportFooter()
{
    auto* layout = new QVBoxLayout(m_sidePanelUi.exportFooter);
    layout->setContentsMargins(0, 0, 0, 0);
    m_exportUi.footer = new ExportFooter(m_sidePanelUi.exportFooter);
    layout->addWidget(m_exportUi.footer);
    connect(m_exportUi.footer, &ExportFooter::exportClicked, this, [this] { exportEnabledClips(); });
    connect(m_exportUi.footer, &ExportFooter::streamModeChosen, this,
            [this](ExportStreamMode mode) { updateExportSettings({.exportStreamMode = mode}); });
    connect(m_exportUi.footer, &ExportFooter::outputTypeChosen, this,
            [this](ExportOutputType type) { updateExportSettings({.exportOutputType = type}); });
}

void PellorinHome::refreshQueueBar()
{
    // Does nothing before buildQueueBar has run.
    if (!m_exportUi.queueBar) return;
    // The sheet is reapplied only when it changed, which avoids restyling the whole bar.
    setStyleSheetIfChanged(m_pageUi.queueBar, queueBarStyleSheet());
    const bool anyFailed = std::any_of(m_clips.begin(), m_clips.end(),
                                       [](const ClipItem& clip) { return clip.status() == ClipStatus::failed; });
    // Decides between progress with the last log line and the idle summary.
    const bool showStatus = hasExportStatus(m_exportRun.isExporting, m_clips);
    m_exportUi.queueBar->setModel({.hasExportStatus = showStatus,
                                   .progress = overallProgress(m_clips),
                                   .lastLogLine = showStatus ? currentLastLogLine() : QString(),
                                   .summary = showStatus ? QString()
                                                         : queueSummary(loadedMedia().path, m_ffmpegValidation.ffmpegOk(),
                                                                        m_ffmpegValidation.ffprobeOk(), m_clips),
                                   .showCancel = m_exportRun.isExporting,
                                   .showRetry = !m_exportRun.isExporting && anyFailed,
                                   .retryEnabled = !exportBusy(),
                                   .logEnabled = !m_logText.isEmpty(),
                                   .scale = clampInterfaceScale(m_interfaceScale)});
}

void PellorinHome::refreshExportFooter()
{
    // A hidden side panel skips the work, including the warning checks.
    if (!m_exportUi.footer || !m_sidePanelUi.panel->isVisible()) return;
    const bool anyEnabled =
        std::any_of(m_clips.begin(), m_clips.end(), [](const ClipItem& clip) { return clip.enabled(); });
    // Only the first kShownWarnings warnings are shown.
    m_exportUi.footer->setModel({.warnings = currentVisibleWarnings().mid(0, ExportFooter::kShownWarnings),
                                 .exportEnabled = !exportBusy() && anyEnabled,
                                 .choicesEnabled = !m_exportRun.isExporting,
                                 .streamMode = m_exportSettings.exportStreamMode(),
                                 .outputType = m_exportSettings.exportOutputType(),
                                 .scale = clampInterfaceScale(m_interfaceScale)});
}

// ---------------------------------------------------------------- Open Output

void PellorinHome::openOutputFolder()
{
    const QString folder = effectiveOutputFolder();
    // An empty folder returns without a log line.
    if (folder.isEmpty()) return;
    const QString failed = QStringLiteral("Open output folder failed: ");
    // Only an existing local folder is handed on: the text may come from a
    // project file.
    const QFileInfo info(folder);
    if (!QDir::isAbsolutePath(folder)) {
        appendLog(failed + QStringLiteral("not an absolute folder path: ") + folder);
        return;
    }
    if (!info.exists()) {
        appendLog(failed + QStringLiteral("the folder does not exist: ") + QDir::toNativeSeparators(folder));
        return;
    }
    if (!info.isDir()) {
        appendLog(failed + QStringLiteral("not a folder: ") + QDir::toNativeSeparators(folder));
        return;
    }
    const QString dir = info.absoluteFilePath();
    QWidget* win = window();
    // The display is found before opening, so the new file manager window can be placed on the
    // same display as this window.
    const std::optional<DisplayInfo> display = displayForRect(QRectF(win->frameGeometry()));
    // The existing file manager windows are listed before opening, so the new one can be told
    // apart.
    const QList<NativeWindowHandle> handles = fileManagerWindowHandles();
    win->raise();
    win->activateWindow();
    if (const std::optional<QString> error = m_environment.openFolder(dir)) {
        appendLog(failed + *error);
        m_environment.openFolder(dir);
        return;
    }
    // If this window is on no known display, the file manager window stays where it opened.
    if (display) {
        moveNewFileManagerWindow(this, QSet<NativeWindowHandle>(handles.begin(), handles.end()),
                                 [place = *display](const std::optional<QRectF>& current) {
                                     return fileManagerWindowRect(current, place);
                                 });
    }
}

}  // namespace pellorin
