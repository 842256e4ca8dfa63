/*
 * Loads media files into the home screen and runs the background work that follows. loadMedia
 * refuses during an export or for a refused path, may try companion project files first, then
 * resets per-file state, opens the preview and probes with ffprobe. A matching probe that was
 * started ahead of time is reused. After a successful probe, keyframe scanning, thumbnails and the
 * waveform start. m_mediaRequestSerial, m_mediaLoadGeneration and the job serials in m_loadedMedia
 * let late callbacks see that something newer replaced them, and then apply nothing. Jobs that
 * write into the same media folder run one at a time through runInMediaFolder and
 * releaseMediaFolder.
 */
#include "app/home/pellorin_home.h"

#include <QFileInfo>
#include <QImageReader>
#include <QTimer>

#include "app/media/media_info_dialog.h"
#include "app/media/media_logic.h"
#include "app/shell/first_frame.h"
#include "app/timeline/timeline_logic.h"
#include "app/widgets/path_field_logic.h"
#include "platform/working_folder.h"
#include "services/background.h"
#include "services/media_folders.h"

namespace pellorin {

// Media loading, the background jobs that draw the timeline's pictures, the
// drop target and the media information dialog.

using std::chrono::microseconds;

namespace {

const QString kExportRunning = QStringLiteral("Wait for the export to finish before loading other media.");
const QString kFfprobeMissing = QStringLiteral("Press Settings to set up FFmpeg and ffprobe.");

// The waveform file read as the timeline paints it. Runs on a worker.
QImage readWaveformImage(const QString& file)
{
    // A null image means the read failed. The reader's error text is carried in the exception.
    QImageReader reader(file);
    QImage image = reader.read();
    if (image.isNull()) {
        throw std::runtime_error(QStringLiteral("Could not read %1: %2").arg(file, reader.errorString()).toStdString());
    }
    return timeline::paintedWaveform(std::move(image));
}

}  // namespace

void PellorinHome::refreshDropOverlay()
{
    // The overlay is a child placed by hand, so it is resized to the whole widget on every call.
    // Raising it keeps it above siblings.
    m_pageUi.dropOverlay->setGeometry(rect());
    m_pageUi.dropOverlay->setVisible(m_isDropTargetActive);
    if (m_isDropTargetActive) {
        m_pageUi.dropOverlay->raise();
        m_pageUi.dropOverlay->update();
    }
}

const LoadedMedia& PellorinHome::loadedMedia() const
{
    return m_loadedMedia;
}

void PellorinHome::discardThumbnails()
{
    // An empty list is what lets ensureThumbnails run again, since it returns early while files
    // are held.
    m_loadedMedia.thumbnailFiles.clear();
    m_thumbnailProgress = 0.0;
}

bool PellorinHome::isCurrentMedia(const QString& path) const
{
    // This compares with the path shown as the input, so a load counts as current as soon as
    // resetForMediaLoad has shown its path.
    return m_inputPathNamed == path;
}

// ---------------------------------------------------------------- Loading

void PellorinHome::loadMedia(const QString& path)
{
    // Replaces the clips, seeks a companion project and passes no completion.
    loadMedia(path, false, true, {});
}

void PellorinHome::loadMedia(const QString& path, bool keepClips, bool loadCompanionProject, std::function<void()> done)
{
    // Every exit of the load runs finish, so a caller's done is not left waiting. Some exits reach
    // it directly and others through proceed, end or persistSettings.
    const auto finish = [done] {
        if (done) done();
    };
    const QString p = path.trimmed();
    if (p.isEmpty()) return finish();
    // Nothing changes for a path that must not reach ffprobe or the player,
    // nor while an export reads the clip list.
    if (m_exportRun.isExporting) {
        // These refusals come before the serial increments, so a refused path does not supersede a
        // load already under way.
        showMessage(kExportRunning);
        return finish();
    }
    if (const std::optional<QString> refusal = mediaPathRefusal(p)) {
        showMessage(*refusal);
        return finish();
    }
    // The first load brings the player: its library loads beside the probe.
    preparePreviewPlayer();
    // Each accepted call, and each loadProjectFile, bumps the serial. proceed compares its own
    // number against it to tell whether a newer request took over.
    const int request = ++m_mediaRequestSerial;

    const auto proceed = [this, p, keepClips, request, finish](bool companionLoaded) {
        // A later request took over while the companion project was sought.
        if (companionLoaded || request != m_mediaRequestSerial) return finish();
        // The check is repeated because an export may have started while the companion search ran
        // in the background.
        if (m_exportRun.isExporting) {
            showMessage(kExportRunning);
            return finish();
        }
        // The undo history goes only when the clips themselves are replaced.
        if (!keepClips) clearTimelineHistory();
        // The generation counts only loads that reset state. end uses it to decide whether the
        // status, the busy flag and the focus are still its own.
        const int generation = ++m_mediaLoadGeneration;
        resetForMediaLoad(p, keepClips);
        openPreviewMedia(p, generation);

        const auto end = [this, p, generation, finish](const Outcome<void>& loaded) {
            // The status, the busy layer and the focus belong to the newest
            // load; a file that was opened joins the recent list either way.
            if (generation == m_mediaLoadGeneration) {
                // Only a failure writes the status here. Success sets "Media loaded." in
                // loadMediaMetadataAndStartProcessing.
                if (!loaded.ok()) m_statusText = QStringLiteral("Media loaded for preview. ") + loaded.error();
                m_isLoadingMedia = false;
            }
            if (QFileInfo::exists(p)) {
                const QList<QString> before = m_appSettings.recentMediaFiles();
                // Suppose the recent list starts with the newer load's path C, and this replaced
                // load is B. Pushing B would put it first, so C is pushed again to stay ahead of
                // it.
                rememberRecentMediaFile(p);
                // A replaced load stays behind the entry of the newer one.
                if (generation != m_mediaLoadGeneration && !before.isEmpty() && before.first() == m_loadedMedia.path)
                    rememberRecentMediaFile(m_loadedMedia.path);
            }
            requestRebuild();
            if (generation == m_mediaLoadGeneration) focusTimelineAfterMediaLoad(p);
            // end hands finish on to persistSettings, so the settings save is started before
            // finish.
            persistSettings(finish);
        };
        if (m_ffmpegValidation.ffprobeOk()) {
            loadMediaMetadataAndStartProcessing(p, !keepClips, end);
        } else {
            // Without ffprobe, the wish for a first clip is parked so that
            // resumeLoadedMediaMetadata can create the clip once ffprobe is ready.
            m_createClipWhenMetadataReady = !keepClips;
            end(Outcome<void>::failure(kFfprobeMissing));
        }
    };
    // Companion projects are sought only when the caller wants the clips replaced and asked for
    // the search.
    if (!keepClips && loadCompanionProject) {
        tryLoadCompanionProject(p, request, proceed);
    } else {
        proceed(false);
    }
}

void PellorinHome::tryLoadCompanionProject(const QString& path, int request, std::function<void(bool)> done)
{
    // The candidates' existence is checked off the GUI thread, and the results come back in the
    // same order.
    const QStringList candidates = companionProjectFiles(path);
    runInBackground<QList<bool>>(
        this,
        [candidates] {
            QList<bool> found;
            for (const QString& candidate : candidates) found.append(QFileInfo::exists(candidate));
            return found;
        },
        [this, path, request, candidates, done](const Outcome<QList<bool>>& found) {
            QStringList existing;
            for (qsizetype i = 0; i < candidates.size(); ++i)
                if (found.ok() && found.value().value(i)) existing.append(candidates[i]);
            tryCompanionProjects(path, request, existing, done);
        });
}

void PellorinHome::tryCompanionProjects(const QString& path, int request, QStringList candidates,
                                        std::function<void(bool)> done)
{
    // A stale request also ends with false. proceed then rejects the request by its serial anyway.
    if (candidates.isEmpty() || request != m_mediaRequestSerial) return done(false);
    // Candidates are tried in order, and the first that applies wins. The lambda captures the list
    // after takeFirst, so each retry holds one fewer.
    const QString candidate = candidates.takeFirst();
    applyProjectFile(candidate, path, request,
                     [this, path, request, candidate, candidates, done](const Outcome<bool>& loaded) {
                         // Any successful outcome stops the search, including success(false) from
                         // a read whose request went stale.
                         if (loaded.ok()) return done(true);
                         appendLog(QStringLiteral("Could not load companion project ") + candidate +
                                   QStringLiteral(": ") + loaded.error());
                         tryCompanionProjects(path, request, candidates, done);
                     });
}

void PellorinHome::resetForMediaLoad(const QString& path, bool keepClips)
{
    m_isLoadingMedia = true;
    m_statusText = QStringLiteral("Loading media...");
    showInputPath(path);
    // Everything learnt of the last file goes; its jobs still running apply
    // nothing more.
    m_loadedMedia.reset(path);
    // Each region forgets what it held of the last file.
    forgetPreviewMedia();
    m_isGeneratingThumbnails = false;
    m_isGeneratingWaveform = false;
    m_isScanningKeyframes = false;
    m_thumbnailProgress = 0.0;
    m_timelinePointer.forgetMedia();
    // The selected clip index is kept, and the second part of the selection is dropped.
    m_clipList.select({m_selectedClipIndex, std::nullopt}, ClipRefresh::none);
    m_cropDrag.forgetMedia();
    // With keepClips, the clips stay. A project load relies on this to keep the clips it just
    // applied.
    if (!keepClips) m_clipList.replace({.clips = {}, .select = ClipSelection{}});
    requestRebuild();
}

void PellorinHome::startProbeAhead(const QString& path)
{
    if (!m_ffmpegValidation.ffprobeOk()) return;
    // The shared record outlives m_probeAhead being taken or replaced, so the callback always has
    // somewhere to put its result.
    auto ahead = std::make_shared<ProbeAhead>(ProbeAhead{.path = path, .ffprobePath = m_ffmpegPaths.ffprobePath()});
    m_probeAhead = ahead;
    m_ffmpegService.probeMedia(ahead->ffprobePath, path, this, [ahead](const Outcome<MediaInfo>& probed) {
        // If a load is already waiting, the result goes straight to it. exchange clears the waiter
        // so it runs only once.
        if (ahead->waiting) return (*std::exchange(ahead->waiting, std::nullopt))(probed);
        ahead->result = probed;
    });
}

void PellorinHome::probeLoadedMedia(const QString& path, Completion<MediaInfo> done)
{
    // Taken once, by the load it was started for.
    const std::shared_ptr<ProbeAhead> ahead = std::exchange(m_probeAhead, nullptr);
    // The early result counts only for the same file probed with the same ffprobe. Otherwise a
    // fresh probe runs, and the early one's result is dropped.
    if (ahead && ahead->path == path && ahead->ffprobePath == m_ffmpegPaths.ffprobePath()) {
        if (ahead->result) return done(*ahead->result);
        // The probe is still running, so the completion is parked for the callback in
        // startProbeAhead.
        ahead->waiting = std::move(done);
        return;
    }
    m_ffmpegService.probeMedia(m_ffmpegPaths.ffprobePath(), path, this, std::move(done));
}

void PellorinHome::loadMediaMetadataAndStartProcessing(const QString& path, bool createFirstClip, Completion<void> done)
{
    probeLoadedMedia(path, [this, path, createFirstClip, done](const Outcome<MediaInfo>& probed) {
        if (!probed.ok()) return done(Outcome<void>::failure(probed.error()));
        // The file is no longer current, so nothing is applied, but this load still ends without
        // an error.
        if (!isCurrentMedia(path)) return done(Outcome<void>::success());
        const MediaInfo& info = probed.value();
        m_loadedMedia.probe = info;
        m_previewState.learnDuration(info.duration());
        m_subtitleSource = bestSubtitleSource(info);
        // The parked first-clip wish is used up once the metadata has arrived.
        m_createClipWhenMetadataReady = false;
        m_statusText = QStringLiteral("Media loaded.");
        if (m_autoOutputFolder) m_outputFolderController.setText(QFileInfo(path).absolutePath());
        // A first clip is made only if the caller asked, the setting allows it and no clips exist,
        // for example none from a project.
        if (createFirstClip && m_autoCreateClipOnMediaLoad && m_clips.isEmpty()) {
            const microseconds end = firstClipEnd(m_defaultClipDuration, info.duration());
            // If firstClipEnd is zero or less, for example for media with no duration, no clip is
            // created.
            if (end > microseconds::zero()) {
                m_clipList.replace({.clips = {makeFirstClip(end)}, .select = ClipSelection{0, std::nullopt}});
            }
        }
        requestRebuild();
        startTimelineMediaProcessing(path);
        done(Outcome<void>::success());
    });
}

void PellorinHome::scheduleLoadedMediaProcessingAfterFfmpegReady()
{
    const QString path = m_loadedMedia.path;
    // Nothing happens without ffprobe or without a loaded path. A file whose probe is missing gets
    // probed, and one already probed only starts its background jobs.
    if (!m_ffmpegValidation.ffprobeOk() || path.isEmpty()) return;
    if (!m_loadedMedia.probe) {
        resumeLoadedMediaMetadata(path);
    } else {
        startTimelineMediaProcessing(path);
    }
}

void PellorinHome::resumeLoadedMediaMetadata(const QString& path)
{
    if (!m_ffmpegValidation.ffprobeOk() || !isCurrentMedia(path)) return;
    m_statusText = QStringLiteral("Loading media metadata...");
    requestRebuild();
    // The wish parked when ffprobe was missing decides whether a first clip is now created.
    loadMediaMetadataAndStartProcessing(path, m_createClipWhenMetadataReady, [this, path](const Outcome<void>& loaded) {
        if (!loaded.ok() && isCurrentMedia(path)) {
            m_statusText = QStringLiteral("Media loaded for preview. ") + loaded.error();
            requestRebuild();
        }
        persistSettings();
    });
}

void PellorinHome::focusTimelineAfterMediaLoad(const QString& path)
{
    // Focus waits for the first frame, and a file loaded in the meantime cancels it.
    runAfterFirstFrame(this, this, [this, path] {
        if (isCurrentMedia(path)) requestEditorFocus();
    });
}

// ---------------------------------------------------------------- Background jobs

void PellorinHome::startTimelineMediaProcessing(const QString& path)
{
    syncPreviewSubtitleTrack();
    generateTimelineMetadata(path);
    if (m_thumbnailPreviewEnabled) ensureThumbnails();
    if (m_waveformPreviewEnabled) ensureWaveform();
}

void PellorinHome::generateTimelineMetadata(const QString& path)
{
    if (!m_ffmpegValidation.ffprobeOk()) return;
    // Bumping the serial makes the callback of any earlier scan return unused.
    const int serial = ++m_loadedMedia.keyframeJobSerial;
    if (isCurrentMedia(path)) {
        m_isScanningKeyframes = true;
        requestRebuild();
    }
    m_ffmpegService.scanKeyframes(m_ffmpegPaths.ffprobePath(), path, this,
                                  [this, path, serial](const Outcome<FfmpegService::KeyframeScan>& scanned) {
                                      // A stale scan leaves the busy flag alone, because it
                                      // belongs to the newer scan.
                                      if (serial != m_loadedMedia.keyframeJobSerial) return;
                                      if (!scanned.ok()) {
                                          appendLog(QStringLiteral("Keyframe scan failed: ") + scanned.error());
                                      } else if (isCurrentMedia(path)) {
                                          m_loadedMedia.keyframes = scanned.value().times;
                                          m_loadedMedia.keyframeIndex = scanned.value().cutListing;
                                          // Records which file the cut listing belongs to.
                                          m_loadedMedia.keyframeIndexPath = path;
                                      }
                                      // The flag clears on failure too, and also when the file
                                      // changed during the scan.
                                      m_isScanningKeyframes = false;
                                      requestRebuild();
                                  });
}

int PellorinHome::thumbnailGenerationHeight() const
{
    return pellorin::thumbnailGenerationHeight(m_interfaceScale, m_thumbnailPreviewScale);
}

void PellorinHome::ensureThumbnails()
{
    // Only for the loaded file, and only while its results would apply.
    const QString path = m_loadedMedia.path;
    const microseconds duration = effectiveDuration();
    // The job does nothing while thumbnails are held or a job is running. discardThumbnails
    // followed by ensureThumbnails therefore regenerates them.
    if (path.isEmpty() || !isCurrentMedia(path) || !m_ffmpegValidation.ffmpegOk() || duration <= microseconds::zero() ||
        !m_loadedMedia.thumbnailFiles.isEmpty() || m_isGeneratingThumbnails) {
        return;
    }
    // Count, height and the ffmpeg path are fixed when the job starts. The job's folder and the
    // wanted check both rely on these values.
    const int count = m_thumbnailPreviewCount;
    const int height = thumbnailGenerationHeight();
    const QString ffmpegPath = m_ffmpegPaths.ffmpegPath();
    const int serial = ++m_loadedMedia.thumbnailJobSerial;
    m_isGeneratingThumbnails = true;
    m_thumbnailProgress = 0.0;
    requestRebuild();

    // Whether this job's pictures are still the ones the timeline wants.
    const auto wanted = [this, path, count, height, serial] {
        return serial == m_loadedMedia.thumbnailJobSerial && isCurrentMedia(path) && count == m_thumbnailPreviewCount &&
               height == thumbnailGenerationHeight();
    };
    // Suppose the count changes from 10 to 20 mid-job. wanted fails, so the files are not stored.
    // Here the flag clears and the count differs, so a new job starts for 20.
    const auto finish = [this, path, count, height, serial](const std::optional<QString>& failure) {
        if (serial != m_loadedMedia.thumbnailJobSerial) return;
        if (failure) appendLog(QStringLiteral("Thumbnail generation failed: ") + *failure);
        m_isGeneratingThumbnails = false;
        requestRebuild();
        // The strip follows settings changed while the job ran.
        if (isCurrentMedia(path) && m_thumbnailPreviewEnabled &&
            (count != m_thumbnailPreviewCount || height != thumbnailGenerationHeight())) {
            ensureThumbnails();
        }
    };
    // The working-folder root is created off the GUI thread before the folder is chosen.
    runInBackground<QString>(
        this, [] { return ensureWorkingFolderRoot(); },
        [this, path, count, height, duration, ffmpegPath, serial, wanted, finish](const Outcome<QString>& root) {
            if (!root.ok()) return finish(root.error());
            // The folder depends on the media, the count and the height, so different settings
            // never share their pictures.
            const QString folder = thumbnailFolder(mediaFolder(root.value(), path), count, height);
            runInMediaFolder(folder, [=, this](std::function<void()> release) {
                // A later job replaced this one while it waited.
                if (serial != m_loadedMedia.thumbnailJobSerial) return release();
                const auto progress = [this, wanted](double fraction) {
                    if (!wanted()) return;
                    m_thumbnailProgress = fraction;
                    requestRebuild();
                };
                m_ffmpegService.generateThumbnails(folder, count, duration, ffmpegPath, height, path, progress, this,
                                                   [this, release, wanted, finish](const Outcome<QStringList>& made) {
                                                       // The folder is released before anything else. The
                                                       // next waiter starts only later from the event loop.
                                                       release();
                                                       if (!made.ok()) return finish(made.error());
                                                       if (wanted()) {
                                                           m_loadedMedia.thumbnailFiles = made.value();
                                                           m_thumbnailProgress = 1.0;
                                                       }
                                                       finish(std::nullopt);
                                                   });
            });
        });
}

void PellorinHome::ensureWaveform()
{
    const QString path = m_loadedMedia.path;
    const microseconds duration = effectiveDuration();
    if (path.isEmpty() || !isCurrentMedia(path) || !m_ffmpegValidation.ffmpegOk() || duration <= microseconds::zero() ||
        m_loadedMedia.waveformFile || m_isGeneratingWaveform) {
        return;
    }
    const QString ffmpegPath = m_ffmpegPaths.ffmpegPath();
    // The image width follows the media's duration.
    const int width = waveformWidth(duration);
    const int serial = ++m_loadedMedia.waveformJobSerial;
    m_isGeneratingWaveform = true;
    requestRebuild();

    // finish applies the file and image only for the newest job on the current file. Failures pass
    // an empty file and image, which clears both.
    const auto finish = [this, path, serial](const std::optional<QString>& file, const QImage& image) {
        if (serial != m_loadedMedia.waveformJobSerial) return;
        if (isCurrentMedia(path)) {
            m_loadedMedia.waveformFile = file;
            showTimelineWaveform(image);
        }
        m_isGeneratingWaveform = false;
        requestRebuild();
    };
    // Only the newest job logs. finish then discards stale results by the same serial.
    const auto fail = [this, serial, finish](const QString& error) {
        if (serial == m_loadedMedia.waveformJobSerial)
            appendLog(QStringLiteral("Waveform generation failed: ") + error);
        finish(std::nullopt, QImage());
    };
    runInBackground<QString>(
        this, [] { return ensureWorkingFolderRoot(); },
        [this, path, ffmpegPath, width, serial, finish, fail](const Outcome<QString>& root) {
            if (!root.ok()) return fail(root.error());
            const QString folder = waveformFolder(mediaFolder(root.value(), path));
            runInMediaFolder(folder, [=, this](std::function<void()> release) {
                if (serial != m_loadedMedia.waveformJobSerial) return release();
                m_ffmpegService.generateWaveform(folder, ffmpegPath, path, width, this,
                                                 [this, release, finish,
                                                  fail](const Outcome<std::optional<QString>>& drawn) {
                                                     if (!drawn.ok()) {
                                                         release();
                                                         return fail(drawn.error());
                                                     }
                                                     // An empty value means no waveform file was drawn.
                                                     // The job ends without an error and clears the
                                                     // waveform.
                                                     if (!drawn.value()) {
                                                         release();
                                                         return finish(std::nullopt, QImage());
                                                     }
                                                     // The file is read before another job may overwrite it.
                                                     const QString file = *drawn.value();
                                                     // The folder stays held until the image has been
                                                     // read, and release comes only after the read.
                                                     runInBackground<QImage>(
                                                         this, [file] { return readWaveformImage(file); },
                                                         [release, finish, fail, file](const Outcome<QImage>& image) {
                                                             release();
                                                             if (!image.ok()) return fail(image.error());
                                                             finish(file, image.value());
                                                         });
                                                 });
            });
        });
}

void PellorinHome::runInMediaFolder(const QString& folder, std::function<void(std::function<void()>)> job)
{
    // Each folder runs one job at a time. Jobs that arrive while it is busy queue in arrival
    // order.
    if (m_busyMediaFolders.contains(folder)) {
        m_mediaFolderWaiters[folder].append(std::move(job));
        return;
    }
    m_busyMediaFolders.insert(folder);
    // The job must call its release callback when it is done. The flag turns any later calls into
    // no-ops, so the folder is freed only once.
    auto released = std::make_shared<bool>(false);
    job([this, folder, released] {
        if (std::exchange(*released, true)) return;
        // Later, so a job that ends at once does not start the next inside it.
        QTimer::singleShot(0, this, [this, folder] { releaseMediaFolder(folder); });
    });
}

void PellorinHome::releaseMediaFolder(const QString& folder)
{
    m_busyMediaFolders.remove(folder);
    const auto waiting = m_mediaFolderWaiters.find(folder);
    if (waiting == m_mediaFolderWaiters.end()) return;
    // The oldest waiting job takes the folder over at once, before any other.
    std::function<void(std::function<void()>)> next = waiting->takeFirst();
    if (waiting->isEmpty()) m_mediaFolderWaiters.erase(waiting);
    runInMediaFolder(folder, std::move(next));
}

// ---------------------------------------------------------------- The four entries

void PellorinHome::pickInputFile()
{
    if (m_nativeDialogOpen) return;
    m_nativeDialogOpen = true;
    requestRebuild();
    prepareForNativeDialog();
    // The dialog can run its own event loop, and this widget may be destroyed meanwhile. self
    // guards every use afterwards.
    QPointer<PellorinHome> self(this);
    const std::optional<QString> file =
        m_environment.dialogs->openFile(window(), QString(),
                                        {QStringLiteral("Media files (*.mkv *.mp4 *.mov *.avi *.webm *.m4v)")});
    if (!self) return;
    const auto clearMark = [this] {
        m_nativeDialogOpen = false;
        requestRebuild();
    };
    // A cancelled dialog only clears the mark.
    if (!file) return clearMark();
    // The mark stays until the chosen file's load has ended.
    loadMedia(*file, false, true, clearMark);
}

void PellorinHome::selectRecentMediaFile(const QString& path)
{
    const QString p = path.trimmed();
    if (p.isEmpty()) return;
    if (QFileInfo::exists(p)) return loadMedia(p, false, true, {});
    // A missing file leaves the recent list. The message appears once the settings have been
    // saved.
    m_appSettings = m_appSettings.copyWith({.recentMediaFiles = removeRecent(m_appSettings.recentMediaFiles(), p)});
    requestRebuild();
    persistSettings([this, p] { showMessage(QStringLiteral("Media file was not found:\n") + p); });
}

void PellorinHome::clearRecentMediaFiles()
{
    if (m_appSettings.recentMediaFiles().isEmpty()) return;
    m_appSettings = m_appSettings.copyWith({.recentMediaFiles = QList<QString>()});
    requestRebuild();
    persistSettings();
}

void PellorinHome::rememberRecentMediaFile(const QString& path)
{
    m_appSettings = m_appSettings.copyWith({.recentMediaFiles = pushRecent(m_appSettings.recentMediaFiles(), path)});
}

// ---------------------------------------------------------------- Media information

void PellorinHome::showMediaInfo()
{
    if (!m_loadedMedia.probe) return;
    std::optional<qint64> fileSystemSize;
    // The file system size is looked up only when the probe gave no size, and only for a regular
    // file.
    if (!m_loadedMedia.probe->size()) {
        const QFileInfo file(m_loadedMedia.probe->path());
        if (file.isFile()) fileSystemSize = file.size();
    }
    openMediaInfoDialog(this, *m_loadedMedia.probe, fileSystemSize);
}

}  // namespace pellorin
