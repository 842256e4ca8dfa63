#pragma once

// The one door of the screen tests into the home state's private parts: the
// home grants this probe friendship, and every test that reads or drives the
// home's inner state does it through the probe. The probe seeds state
// (media, clips, a selection), drives operations (press, drag, type, load,
// save) and reads back what a test checks.

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include "app/clips/clip_card.h"
#include "app/clips/clip_list_view.h"
#include "app/crop/clip_settings_dialog.h"
#include "app/crop/crop_overlay.h"
#include "app/crop/crop_overlay_logic.h"
#include "app/export/encoding_settings_dialog.h"
#include "app/export/export_footer.h"
#include "app/export/queue_bar.h"
#include "app/home/pellorin_home.h"
#include "app/preview/preview_area.h"
#include "app/preview/transport_row.h"
#include "app/preview/video_surface.h"
#include "app/reframe/reframe_logic.h"
#include "app/reframe/reframe_strip.h"
#include "app/shell/first_frame.h"
#include "app/timeline/timeline_logic.h"
#include "app/timeline/timeline_view.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/overlay_dialog.h"
#include "app/widgets/path_field.h"
#include "services/fast_copy_cut.h"
#include "models/json_util.h"
#include "services/settings_repository.h"
#include "support/fake_player.h"
#include "support/media_fixtures.h"

namespace pellorin {

struct PellorinHomeProbe {
    using Micros = std::chrono::microseconds;

    PellorinHome& home;

    // ------------------------------------------------------------ the shell
    const QString& statusText() const { return home.m_statusText; }
    void setStatus(const QString& text) { home.m_statusText = text; }
    QString logText() const { return home.m_logText.text(); }
    QString lastLogLine() const { return home.currentLastLogLine(); }
    void appendLog(const QString& line) { home.appendLog(line); }
    void showMessage(const QString& text) { home.showMessage(text); }
    bool previewAvailable() const { return home.m_previewState.available; }
    int ffmpegChecksStarted() const { return home.m_ffmpegCheckGeneration; }
    bool dropTargetActive() const { return home.m_isDropTargetActive; }
    bool nativeDialogOpen() const { return home.m_nativeDialogOpen; }
    void setNativeDialogOpen(bool open)
    {
        home.m_nativeDialogOpen = open;
        home.requestRebuild();
    }
    bool showSidePanel() const { return home.m_showSidePanel; }
    void toggleSidePanel() { home.toggleSidePanel(); }
    QWidget* editor() const { return home.m_editorFocusNode; }
    bool filterInstalled() const { return home.m_shortcutFilter != nullptr; }
    const std::optional<QPointF>& timelineHover() const { return home.m_timelinePointer.m_hover.position; }
    double interfaceScale() const { return home.m_interfaceScale; }

    // ------------------------------------------------------------ settings
    const AppSettings& appSettings() const { return home.m_appSettings; }
    // The settings mirror as an AppSettings value, and the dialog's part of it.
    AppSettings settingsFromMirror() const { return home.settingsFromMirror(); }
    UiSettingsValues values() const { return home.uiSettingsValues(); }
    void applySettingsMirror(const AppSettings& settings) { home.applySettingsMirror(settings); }
    std::optional<double> clipSettingsDialogHeight() const { return home.m_appSettings.clipSettingsDialogHeight(); }
    std::optional<double> encodingDialogHeight() const { return home.m_appSettings.encodingSettingsDialogHeight(); }
    QList<QString> recentOutputFolders() const { return home.m_appSettings.recentOutputFolders(); }
    const QList<QString>& recentMedia() const { return home.m_appSettings.recentMediaFiles(); }
    Micros defaultClipDuration() const { return home.m_defaultClipDuration; }

    // ------------------------------------------------------------ FFmpeg
    bool ffmpegOk() const { return home.m_ffmpegValidation.ffmpegOk() && home.m_ffmpegValidation.ffprobeOk(); }
    void check() { home.discoverAndValidateFfmpeg(); }
    void pickFfmpeg() { home.pickFfmpegExecutable(false); }
    void openDownloadPage() { home.openFfmpegDownloadPage(); }
    const TextController& ffmpegPath() const { return home.m_ffmpegPathController; }
    const TextController& ffprobePath() const { return home.m_ffprobePathController; }
    // The program fields as typed, not yet checked.
    void setFfmpegPath(const QString& text) { home.m_ffmpegPathController.setText(text); }
    void setFfprobePath(const QString& text) { home.m_ffprobePathController.setText(text); }
    // The test's FFmpeg, validated with H.264, AAC, MP4 and Matroska.
    void useFfmpeg()
    {
        use(fixtures::ffmpeg(), fixtures::ffprobe(),
            {.ffmpegOk = true,
             .ffprobeOk = true,
             .encoders = {"libx264", "aac"},
             .muxers = {"mp4", "matroska"},
             .message = "FFmpeg is ready."});
    }
    // The test's FFmpeg, validated with what the default settings use
    // (Debian's build holds it all).
    void useFullFfmpeg()
    {
        use(fixtures::ffmpeg(), fixtures::ffprobe(),
            {.ffmpegOk = true,
             .ffprobeOk = true,
             .subtitles = true,
             .encoders = {"libx264", "libx265", "aac", "libopus", "libmp3lame"},
             .muxers = {"mp4", "matroska", "mov"},
             .message = "FFmpeg is ready."});
    }
    // These programs, validated with no encoder list.
    void useFfmpeg(const QString& ffmpeg, const QString& ffprobe)
    {
        use(ffmpeg, ffprobe, {.ffmpegOk = true, .ffprobeOk = true, .message = "FFmpeg is ready."});
    }
    void ffmpegReady() { home.scheduleLoadedMediaProcessingAfterFfmpegReady(); }

    // ------------------------------------------------------------ the fields
    const TextController& inputPath() const { return home.m_inputPathController; }
    const TextController& outputFolder() const { return home.m_outputFolderController; }
    const TextController& subtitlePath() const { return home.m_subtitlePathController; }
    // The fields as typed, not submitted.
    void setInput(const QString& text) { home.m_inputPathController.setText(text); }
    void setOutputFolder(const QString& text) { home.m_outputFolderController.setText(text); }
    void setSubtitlePath(const QString& path) { home.m_subtitlePathController.setText(path); }
    QString crfText() const { return home.m_customCrfController.text(); }
    bool autoOutputFolder() const { return home.m_autoOutputFolder; }
    // Whether an empty output folder means the media's own folder, as the
    // settings set it.
    void setAutoOutputFolder(bool on) { home.m_autoOutputFolder = on; }
    QString effectiveOutputFolder() const { return home.effectiveOutputFolder(); }
    void pickOutputFolder() { home.pickOutputFolder(); }
    void selectRecentOutputFolder(const QString& folder) { home.selectRecentOutputFolder(folder); }
    void clearRecentOutputFolders() { home.clearRecentOutputFolders(); }
    void submitOutputFolder(const QString& folder) { home.submitOutputFolder(folder); }

    // ------------------------------------------------------------ widgets
    QWidget* dropOverlay() const { return home.m_pageUi.dropOverlay; }
    QWidget* sidePanel() const { return home.m_sidePanelUi.panel; }
    QWidget* sidePanelHeader() const { return home.m_sidePanelUi.header; }
    QWidget* previewWorkspace() const { return home.m_pageUi.previewWorkspace; }
    QToolButton* settingsButton() const { return home.m_topBarUi.settingsButton; }
    QToolButton* shortcutsButton() const { return home.m_topBarUi.shortcutsButton; }
    OverlayDialog* shortcutsDialog() const { return home.m_keyboardShortcutsDialog; }
    ElidedLabel* statusLabel() const { return home.m_topBarUi.statusLine; }
    PathField* inputField() const { return home.m_topBarUi.inputPath; }
    PathField* outputField() const { return home.m_topBarUi.outputFolder; }
    PathField* subtitleField() const { return home.m_topBarUi.subtitlePath; }
    QueueBar* queueBar() const { return home.m_exportUi.queueBar; }
    ExportFooter* footer() const { return home.m_exportUi.footer; }
    ClipListView* list() const { return home.m_clipListUi.view; }
    QWidget* addFirst() const { return home.m_clipListUi.addFirst; }
    ClipCard* card(const QString& id) const
    {
        return home.m_clipListUi.view ? home.m_clipListUi.view->cardFor(id) : nullptr;
    }
    const QHash<QString, QPointer<QWidget>>& cardKeys() const { return home.m_clipCardKeys; }

    // ------------------------------------------------------------ work still due, for QTRY_* waits
    int rebuildCount() const { return home.m_rebuildCount; }
    void rebuild() { home.requestRebuild(); }
    // A refresh of the screen is posted.
    bool rebuildPending() const { return home.m_rebuildPosted; }
    // Log lines wait for their batch.
    bool logFlushPending() const { return home.m_logFlushTimer && home.m_logFlushTimer->isActive(); }
    // Work waits for the window's first frame (the start-up FFmpeg check).
    bool firstFrameWorkPending() const
    {
        return home.findChild<QObject*>(QString::fromLatin1(kFirstFrameWatchName)) != nullptr;
    }
    // The window placement save is due, within `ms` from now.
    bool placementSaveDueWithin(int ms) const
    {
        const QTimer* timer = home.m_windowPlacementSaveTimer;
        return timer && timer->isActive() && timer->remainingTime() <= ms;
    }
    QTimer* placementSaveTimer() const { return home.m_windowPlacementSaveTimer; }
    // The start-up save is done, nothing waits to be saved and `store`
    // holds the settings the home state saved last.
    bool settingsSaved(SettingsStore& store) const
    {
        if (!home.m_initialSaveDone || home.m_placementSaveWaiting || home.m_windowPlacementSaveTimer) return false;
        const std::optional<QString> text = store.read(SettingsRepository::settingsKey);
        return text && json::parse(*text) == home.m_appSettings.toJson();
    }
    // Nothing is left to run: no work waits for the first frame, no
    // background work runs and the settings are saved.
    bool settled(SettingsStore& store) const
    {
        return !firstFrameWorkPending() && QThreadPool::globalInstance()->activeThreadCount() == 0 &&
               settingsSaved(store);
    }
    // Lets the posted refresh run.
    void settle()
    {
        const int before = rebuildCount();
        rebuild();
        QTRY_VERIFY(rebuildCount() > before);
    }

    // ------------------------------------------------------------ the loaded media
    const std::optional<MediaInfo>& mediaInfo() const { return home.m_loadedMedia.probe; }
    // A probe result, as the only change.
    void seedMediaInfo(std::optional<MediaInfo> info) { home.m_loadedMedia.probe = std::move(info); }
    QString loadedPath() const { return home.loadedMedia().path; }
    bool loading() const { return home.m_isLoadingMedia; }
    void setLoading(bool loading)
    {
        home.m_isLoadingMedia = loading;
        home.requestRebuild();
    }
    bool previewOpened() const { return home.m_previewState.mediaOpened; }
    void setOpened(bool opened) { home.m_previewState.mediaOpened = opened; }
    int generation() const { return home.m_mediaLoadGeneration; }
    Micros playerDuration() const { return home.m_previewState.playerDuration; }
    // The length the player reports, as the only change.
    void setPlayerDuration(Micros duration) { home.m_previewState.playerDuration = duration; }
    Micros effectiveDuration() const { return home.effectiveDuration(); }
    const QList<Micros>& keyframes() const { return home.m_loadedMedia.keyframes; }
    bool scanning() const { return home.m_isScanningKeyframes; }
    // The scan as Fast Copy reads it, and the file it is of.
    const fastcopy::KeyframeListing* keyframeIndex() const { return home.m_loadedMedia.keyframeIndex.get(); }
    const QString& keyframeIndexPath() const { return home.m_loadedMedia.keyframeIndexPath; }
    const QList<QString>& thumbnails() const { return home.m_loadedMedia.thumbnailFiles; }
    double thumbnailProgress() const { return home.m_thumbnailProgress; }
    bool generatingThumbnails() const { return home.m_isGeneratingThumbnails; }
    const std::optional<QString>& waveformFile() const { return home.m_loadedMedia.waveformFile; }
    // The waveform's picture, the one the timeline paints.
    const QImage& waveformImage() const { return home.m_timelineState.waveform; }
    bool generatingWaveform() const { return home.m_isGeneratingWaveform; }
    bool waveformReady() const { return home.m_loadedMedia.waveformFile.has_value() && !home.m_isGeneratingWaveform; }
    // Jobs waiting for a working folder that an earlier job still uses.
    qsizetype waitingJobs() const
    {
        qsizetype n = 0;
        for (const auto& queue : home.m_mediaFolderWaiters) n += queue.size();
        return n;
    }

    // -- seeding media: state as a load leaves it, with no load run
    // As a media load that got past its checks leaves the path ("" for none).
    void loadedMedia(const QString& path) const
    {
        home.m_loadedMedia.path = path;
        home.m_inputPathController.setText(path);
    }
    // The same, the screen refreshed.
    void setMediaPath(const QString& path)
    {
        loadedMedia(path);
        home.requestRebuild();
    }
    // A probed 320x240 H.264 video at /media/movie.mp4, opened by the player
    // or not, with these keyframes.
    void seedVideo(std::optional<double> frameRate, Micros duration, QList<Micros> keyframes, bool opened,
                   QString formatName = QStringLiteral("mov,mp4,m4a,3gp,3g2,mj2"), std::optional<double> rotation = {})
    {
        MediaStreamInfo::Fields video;
        video.index = 0;
        video.codecType = QStringLiteral("video");
        video.codecName = QStringLiteral("h264");
        video.width = 320;
        video.height = 240;
        video.frameRate = frameRate;
        video.rotation = rotation;
        MediaInfo::Fields info;
        info.path = QStringLiteral("/media/movie.mp4");
        info.duration = duration;
        info.formatName = formatName;
        info.streams = {MediaStreamInfo(video)};
        home.m_loadedMedia.probe = MediaInfo(info);
        loadedMedia(info.path);
        home.m_loadedMedia.keyframes = std::move(keyframes);
        home.m_previewState.mediaOpened = opened;
        home.requestRebuild();
    }
    // A minute of 25 fps video with keyframes at 0, 2 and 4 s.
    void setVideo(bool opened)
    {
        using namespace std::chrono_literals;
        seedVideo(25.0, 60s, {0s, 2s, 4s}, opened);
    }
    // A loaded and opened file (see seedVideo).
    void loadVideo(std::optional<double> frameRate, Micros duration, QList<Micros> keyframes = {},
                   QString formatName = QStringLiteral("mov,mp4,m4a,3gp,3g2,mj2"), std::optional<double> rotation = {})
    {
        seedVideo(frameRate, duration, std::move(keyframes), true, std::move(formatName), rotation);
    }
    // A probe of one `width` x `height` 25 fps video stream at /media/a.mp4
    // (no duration, nothing in the input field) and these clips.
    void seed(QList<ClipItem> clips, int width, int height)
    {
        MediaStreamInfo::Fields video;
        video.codecType = QStringLiteral("video");
        video.width = width;
        video.height = height;
        video.frameRate = 25.0;
        MediaInfo::Fields info;
        info.path = QStringLiteral("/media/a.mp4");
        info.streams << MediaStreamInfo(video);
        home.m_loadedMedia.probe = MediaInfo(info);
        seedClips(std::move(clips));
    }
    // A minute of `width` x `height` video at /media/a.mp4 in the input
    // field, these clips and the first selected.
    void seedSelected(QList<ClipItem> clips, int width, int height)
    {
        MediaStreamInfo::Fields video;
        video.codecType = QStringLiteral("video");
        video.width = width;
        video.height = height;
        MediaInfo::Fields info;
        info.path = QStringLiteral("/media/a.mp4");
        info.duration = std::chrono::seconds(60);
        info.streams << MediaStreamInfo(video);
        home.m_loadedMedia.probe = MediaInfo(info);
        loadedMedia(info.path);
        home.m_clipList.replace({.clips = std::move(clips), .refresh = ClipRefresh::none, .select = selection(0)});
    }
    // The media at `path` opened in the preview, in Fast Copy mode (the
    // streams of the seeded probe kept).
    void openInPreview(const QString& path)
    {
        MediaInfo::Fields info;
        info.path = path;
        info.duration = std::chrono::seconds(60);
        info.streams = home.m_loadedMedia.probe->streams();
        home.m_loadedMedia.probe = MediaInfo(info);
        home.m_loadedMedia.path = path;
        home.m_inputPathController.setText(path);
        home.m_previewState.mediaOpened = true;
        home.m_exportSettings = home.m_exportSettings.copyWith({.mode = ProcessingMode::fastCopy});
        home.requestRebuild();
    }
    // A probe of `path` lasting `duration`, the path in the input field.
    void seedInput(const QString& path, Micros duration)
    {
        MediaInfo::Fields info;
        info.path = path;
        info.duration = duration;
        home.m_loadedMedia.probe = MediaInfo(info);
        loadedMedia(path);
    }
    // The file is open in the player.
    void openedInPlayer(const QString& path)
    {
        loadedMedia(path);
        home.m_previewState.mediaOpened = true;
        home.requestRebuild();
    }
    // A file of `duration` in the field, as the player reports it.
    void seedTimelineMedia(Micros duration)
    {
        loadedMedia(QStringLiteral("/media/one.mp4"));
        home.m_previewState.playerDuration = duration;
        home.requestRebuild();
    }
    // An hour of 1920x1080 video in Fast Copy mode, with these keyframes shown.
    void setVideoWithKeyframes(const QList<Micros>& keyframes)
    {
        home.m_loadedMedia.probe =
            MediaInfo({.path = QStringLiteral("/media/one.mp4"),
                       .duration = std::chrono::hours(1),
                       .streams = {MediaStreamInfo(
                           {.index = 0, .codecType = QStringLiteral("video"), .width = 1920, .height = 1080})}});
        home.m_exportSettings = home.m_exportSettings.copyWith({.mode = ProcessingMode::fastCopy});
        home.m_loadedMedia.keyframes = keyframes;
        home.m_showKeyframeMarkers = true;
        home.requestRebuild();
    }
    void setThumbnails(QList<QString> files, double progress)
    {
        home.m_loadedMedia.thumbnailFiles = std::move(files);
        home.m_thumbnailProgress = progress;
    }
    void setPictures(const QList<QString>& thumbnails, const QString& waveform)
    {
        home.m_thumbnailPreviewEnabled = true;
        home.m_loadedMedia.thumbnailFiles = thumbnails;
        home.m_waveformPreviewEnabled = true;
        home.m_loadedMedia.waveformFile = waveform;
        home.showTimelineWaveform(timeline::paintedWaveform(QImage(waveform)));
    }
    void setScanningKeyframes(bool running)
    {
        home.m_isScanningKeyframes = running;
        home.requestRebuild();
    }
    void setThumbnailBand(bool on)
    {
        home.m_thumbnailPreviewEnabled = on;
        home.requestRebuild();
    }
    void setWaveformJob(bool enabled, bool running)
    {
        home.m_waveformPreviewEnabled = enabled;
        home.m_isGeneratingWaveform = running;
        home.requestRebuild();
    }
    void setJobs(bool thumbnails, bool waveform)
    {
        home.m_thumbnailPreviewEnabled = thumbnails;
        home.m_waveformPreviewEnabled = waveform;
    }
    // Whether a load makes its first clip.
    void setFirstClip(bool on) { home.m_autoCreateClipOnMediaLoad = on; }
    // Loads make no pictures and no first clip.
    void quietLoad()
    {
        home.m_thumbnailPreviewEnabled = false;
        home.m_waveformPreviewEnabled = false;
        home.m_autoCreateClipOnMediaLoad = false;
    }

    // -- loading media for real
    void load(const QString& path) { home.loadMedia(path); }
    // `ended` is set once that load has ended (its companion project read).
    void load(const QString& path, bool& ended)
    {
        ended = false;
        home.loadMedia(path, false, true, [&ended] { ended = true; });
    }
    // A load with no first clip and no companion project; `ended` once it has ended.
    void loadBare(const QString& path, bool& ended)
    {
        ended = false;
        home.m_autoCreateClipOnMediaLoad = false;
        home.loadMedia(path, false, false, [&ended] { ended = true; });
    }
    // Loads `path` as the input media (probe only).
    bool loadInput(const QString& path)
    {
        home.m_loadedMedia.path = path;
        home.m_inputPathController.setText(path);
        bool done = false;
        home.m_ffmpegService.probeMedia(home.m_ffmpegPaths.ffprobePath(), path, &home,
                                        [this, &done](const Outcome<MediaInfo>& info) {
                                            if (info.ok()) home.m_loadedMedia.probe = info.value();
                                            done = true;
                                        });
        if (!QTest::qWaitFor([&] { return done; }, 30000)) return false;
        home.requestRebuild();
        return home.m_loadedMedia.probe.has_value();
    }
    void pickInput() { home.pickInputFile(); }
    void selectRecent(const QString& path) { home.selectRecentMediaFile(path); }
    void showMediaInfo() { home.showMediaInfo(); }

    // ------------------------------------------------------------ projects
    void saveProject() { home.saveProject(); }
    void loadProject() { home.loadProject(); }
    void loadProjectFile(const QString& file, std::optional<QString> override, Completion<bool> done)
    {
        home.loadProjectFile(file, std::move(override), std::move(done));
    }
    // The project load's outcome, once it has ended.
    void loadProjectFile(const QString& file, std::optional<Outcome<bool>>& outcome)
    {
        outcome.reset();
        home.loadProjectFile(file, std::nullopt, [&outcome](const Outcome<bool>& o) { outcome = o; });
    }

    // ------------------------------------------------------------ clips
    const QList<ClipItem>& clips() const { return home.m_clipList.clips(); }
    const std::optional<int>& selected() const { return home.m_clipList.selectedClipIndex(); }
    const std::optional<QString>& selectedPoint() const { return home.m_clipList.selectedReframePointId(); }
    ClipItem clip(const QString& id) const
    {
        for (const ClipItem& c : home.m_clipList.clips()) {
            if (c.id() == id) return c;
        }
        return {};
    }
    // These clips, the screen refreshed.
    void setClips(const QList<ClipItem>& clips) { home.m_clipList.replace({.clips = clips}); }
    // Clips "Clip 1", "Clip 2", ... over these ranges, and the selection.
    void setClipRanges(const QList<std::pair<Micros, Micros>>& ranges, std::optional<int> selected)
    {
        QList<ClipItem> clips;
        int n = 0;
        for (const auto& [start, end] : ranges) {
            ClipItem::Fields fields;
            fields.id = QString::number(++n);
            fields.name = QStringLiteral("Clip %1").arg(n);
            fields.start = start;
            fields.end = end;
            clips.append(ClipItem(fields));
        }
        home.m_clipList.replace({.clips = clips, .select = selection(selected)});
    }
    // One clip "1" named `name` over 10-12 s, selected.
    void selectClipNamed(const QString& name)
    {
        using namespace std::chrono_literals;
        ClipItem::Fields fields;
        fields.id = QStringLiteral("1");
        fields.name = name;
        fields.start = 10s;
        fields.end = 12s;
        home.m_clipList.replace({.clips = {ClipItem(fields)}, .select = selection(0)});
    }
    // The clips, or the selection, set as the only change (no seek, no refresh).
    void seedClips(QList<ClipItem> clips)
    {
        home.m_clipList.replace({.clips = std::move(clips), .refresh = ClipRefresh::none});
    }
    void setSelected(std::optional<int> index) { home.m_clipList.select(selection(index), ClipRefresh::none); }
    void select(std::optional<int> index) { home.selectClipIndex(index); }
    void addClip() { home.addClip(); }
    void duplicateSelected() { home.duplicateSelectedClip(); }
    void duplicateAt(int index) { home.duplicateClipAt(index); }
    void deleteAt(int index) { home.deleteClipAt(index); }
    void deleteClip(const QString& id)
    {
        for (int i = 0; i < home.m_clipList.clips().size(); ++i) {
            if (home.m_clipList.clips()[i].id() == id) return home.deleteClipAt(i);
        }
    }
    void deleteSelectedClip() { home.deleteSelectedClip(); }
    void confirmDelete() { home.confirmDeleteSelectedClip(); }
    void confirmClearAll() { home.confirmClearAllClips(); }
    void confirmResetCrop() { home.confirmResetSelectedClipCrop(); }
    void setEnabled(int index, bool enabled) { home.setClipEnabled(index, enabled); }
    void reorder(int from, int to) { home.reorderClips(from, to); }
    void setStart() { home.setSelectedClipStart(); }
    void setEnd() { home.setSelectedClipEnd(); }
    void adjacent(bool previous) { home.selectAdjacentClipOnTimeline(previous); }
    void updateClip(int index, const ClipItem& clip) { home.updateClip(index, clip); }
    void renameClip(const QString& id, const QString& name)
    {
        QList<ClipItem> clips = home.m_clipList.clips();
        for (ClipItem& c : clips) {
            if (c.id() == id) c = c.copyWith({.name = name});
        }
        home.m_clipList.replace({.clips = clips});
    }
    void openClipSettings(int index) { home.showClipSettingsDialog(index); }
    bool clipSettingsOpen() const { return !home.m_clipSettingsDialog.isNull(); }
    QToolButton* clipSettingsButton() const { return home.m_timelineUi.clipSettingsButton; }
    ClipItem forExport(const ClipItem& clip) const { return home.clipForExport(clip); }
    void applyJoinSettingsToAllFrom(int index) { home.applyJoinSettingsToAllFrom(index); }

    // -- history
    const TimelineHistory& history() const { return home.m_clipList.history(); }
    int undoCount() const { return int(home.m_clipList.history().undoStack().size()); }
    void record() { home.m_clipList.edit({.record = true}); }
    void undo() { home.undoTimelineAction(); }
    void redo() { home.redoTimelineAction(); }
    void apply(const TimelineHistoryEntry& entry) { home.applyTimelineHistory(entry); }
    TimelineHistoryEntry snapshot() const { return home.m_clipList.snapshot(); }
    void clearHistory() { home.clearTimelineHistory(); }
    bool canUndo() const { return home.canUndoTimeline(); }
    bool canRedo() const { return home.canRedoTimeline(); }

    // ------------------------------------------------------------ the preview
    PreviewPlayer* player() const { return home.m_player.get(); }
    // The player as the first media load makes it, for tests that seed the
    // media or open files in the player themselves.
    PreviewPlayer* makePlayer()
    {
        home.createPreviewPlayer();
        return home.m_player.get();
    }
    FakePreviewPlayer* fakePlayer() const { return static_cast<FakePreviewPlayer*>(home.m_player.get()); }
    bool hasPlayer() const { return home.m_player != nullptr; }
    bool previewReady() const { return home.isPreviewReady(); }
    PreviewArea* area() const { return home.m_previewUi.area; }
    VideoSurface* surface() const { return home.m_previewUi.surface; }
    TransportRow* transport() const { return home.m_previewUi.transport; }
    // The surface shows a frame.
    bool previewFrame() const { return home.m_previewUi.surface && !home.m_previewUi.surface->model().frame.isNull(); }
    double zoom() const { return home.m_previewState.zoom; }
    void zoomBy(double step) { home.changePreviewZoom(step); }
    QPointF panOffset() const { return home.m_previewState.pan; }
    void setPan(QPointF p)
    {
        home.m_previewState.pan = p;
        home.refreshCropOverlay();
    }
    // A pan drag on the overlay by `delta`.
    void pan(QPointF delta)
    {
        const CropOverlayGeometry g = *home.cropOverlayGeometry();
        const QPointF from(100, 100);
        home.m_cropDrag.beginPan(g, from);
        home.m_cropDrag.updatePan(g, from + delta);
        home.m_cropDrag.endPan();
    }
    double volume() const { return home.m_volume; }
    double lastAudibleVolume() const { return home.m_lastAudibleVolume; }
    bool isPlaying() const { return home.m_previewState.isPlaying; }

    // -- the playhead
    Micros position() const { return home.m_previewState.position; }
    qint64 positionMs() const { return timeline::wholeMilliseconds(home.m_previewState.position); }
    void setPosition(Micros position) { home.m_previewState.position = position; }
    // The playhead moved and drawn there.
    void movePlayhead(Micros position)
    {
        home.m_previewState.position = position;
        home.refreshTimelinePlayhead();
    }
    std::optional<Micros> pendingSeekTarget() const { return home.m_previewState.pendingSeekTarget; }
    bool seekPending() const { return home.m_previewState.pendingSeekTarget.has_value(); }
    // No seek waits and the playhead is within 2 ms of `target`.
    bool settledAt(Micros target) const
    {
        return !home.m_previewState.pendingSeekTarget &&
               std::chrono::abs(home.m_previewState.position - target) < std::chrono::milliseconds(2);
    }
    void seekTo(Micros target) { home.seekToFromUser(target); }
    // Seeks as the user does; `done` once the playhead has settled.
    void seekTo(Micros target, bool& done)
    {
        done = false;
        home.seekToFromUser(target, false, [&done] { done = true; });
    }
    void seekRelative(Micros delta) { home.seekRelativeFromUser(delta); }
    void seekFrame(bool forward) { home.seekFrame(forward); }
    void seekKeyframe(bool forward) { home.seekKeyframe(forward); }
    void clipStart() { home.seekToSelectedClipStartFromUser(); }
    void clipEnd() { home.seekToSelectedClipEndFromUser(); }
    void toggleMute() { home.togglePreviewMute(); }
    void sliderVolume(double v, bool finished) { home.setPreviewVolumeFromSlider(v, finished); }
    void beginSlider() { home.m_sliderSeek.begin(); }
    void updateSlider(Micros t) { home.m_sliderSeek.update(t); }
    void endSlider(Micros t) { home.m_sliderSeek.end(t); }
    bool sliderSeeking() const { return home.m_sliderSeek.seeking(); }

    // -- clip preview
    std::optional<Micros> clipPreviewEnd() const { return home.m_previewState.clipPreviewEnd; }
    bool isStartingClipPreview() const { return home.m_previewState.isStartingClipPreview; }
    bool isLoopingClipPreview() const { return home.m_previewState.isLoopingClipPreview; }
    bool isPausingClipPreview() const { return home.m_previewState.isPausingClipPreview; }
    std::optional<QString> clipPreviewName() const { return home.m_previewState.clipPreviewName; }
    void setLoop(bool loop) { home.m_loopClipPreview = loop; }
    void previewClip() { home.previewSelectedClip(); }
    // One clip "Last" over start-end, selected and previewed in a loop.
    void previewLoopingClip(Micros start, Micros end)
    {
        ClipItem::Fields fields;
        fields.id = QStringLiteral("1");
        fields.name = QStringLiteral("Last");
        fields.start = start;
        fields.end = end;
        home.m_clipList.replace({.clips = {ClipItem(fields)}, .refresh = ClipRefresh::none, .select = selection(0)});
        home.m_loopClipPreview = true;
        home.previewSelectedClip();
    }

    // -- subtitles
    const SubtitleSource& subtitleSource() const { return home.m_subtitleSource; }
    void setSubtitleSource(const SubtitleSource& source) { home.m_subtitleSource = source; }
    std::optional<QString> appliedKey() const { return home.m_previewState.appliedSubtitleKey; }
    void setMode(ProcessingMode mode) { home.m_exportSettings = home.m_exportSettings.copyWith({.mode = mode}); }
    void sync() { home.syncPreviewSubtitleTrack(); }
    void pickSubtitle() { home.pickSubtitleFile(); }
    SubtitleSource bestSubtitleSource(const MediaInfo& info) const { return home.bestSubtitleSource(info); }
    // /media/movie.mkv in the field, opened, in the burn-in mode.
    void openInSubtitleMode()
    {
        loadedMedia(QStringLiteral("/media/movie.mkv"));
        home.m_exportSettings = home.m_exportSettings.copyWith({.mode = ProcessingMode::burnSubtitles});
        home.m_previewState.mediaOpened = true;
    }
    // The file is open in the player at 1 s; the burn-in mode with `source`.
    void openedWithSubtitles(const QString& path, const SubtitleSource& source, const QString& subtitlePath = {})
    {
        loadedMedia(path);
        home.m_exportSettings = home.m_exportSettings.copyWith({.mode = ProcessingMode::burnSubtitles});
        home.m_subtitleSource = source;
        home.m_subtitlePathController.setText(subtitlePath);
        home.m_previewState.position = std::chrono::seconds(1);
        home.m_previewState.mediaOpened = true;
        home.syncPreviewSubtitleTrack();
    }
    // The preview shows subtitles only in the burn-in mode: that mode with
    // `srt` as its external file.
    void showSubtitleFile(const QString& srt)
    {
        home.m_exportSettings = home.m_exportSettings.copyWith({.mode = ProcessingMode::burnSubtitles});
        home.m_subtitleSource = SubtitleSource::externalSource();
        home.m_subtitlePathController.setText(srt);
        home.syncPreviewSubtitleTrack();
    }

    // ------------------------------------------------------------ crop and reframe
    CropOverlay* overlay() const { return home.m_cropOverlay; }
    ReframeStrip* reframeStrip() const { return home.m_reframeStrip; }
    QLabel* reframeHoverBubble() const { return home.m_reframeHoverBubble; }
    QColor standardColor() const { return QColor::fromRgba(home.m_standardCropFrameColor); }
    QColor portraitColor() const { return QColor::fromRgba(home.m_portraitCropFrameColor); }
    double activeX(const ClipItem& clip) const { return home.activeReframeXOf(clip); }
    // The first clip's transform, that clip selected with its valid point.
    void setTransform(const ClipTransformSettings& t)
    {
        home.updateClip(0, home.m_clipList.clips()[0].copyWith({.transform = t}), false);
        home.m_clipList.select({0, home.validSelectedReframePointId(home.m_clipList.clips()[0])});
    }
    void selectPoint(const std::optional<QString>& id)
    {
        home.m_clipList.select({home.m_clipList.selectedClipIndex(), id});
    }
    void setCrop(int index, const ClipTransformSettings& transform)
    {
        home.updateStandardCropTransform(index, transform, [] {});
    }
    void setPortrait(int index) { home.setMotionCropEnabled(index, true); }
    void toggleStaticCropFrame(int index) { home.toggleStaticCropFrame(index); }
    // Adds a point at the playhead through the clip list, as a motion-crop
    // drag does.
    std::optional<QString> addPoint(int index, double x)
    {
        if (index < 0 || index >= home.m_clips.size()) return std::nullopt;
        const ClipItem& clip = home.m_clips[index];
        const QString id = freshReframePointId(clip.transform().reframePoints());
        home.m_clipList.edit(
            {.index = index,
             .clip = withAddedReframePoint(clip, id, clipRelativePosition(clip, home.m_previewState.position), x),
             .select = ClipSelection{home.m_selectedClipIndex, id}});
        return id;
    }
    void updatePoint(int index, const ReframePoint& point) { home.updateReframePointAt(index, point, true); }
    void deletePoint(int index, const QString& id) { home.deleteReframePoint(index, id); }
    void hoverReframePoint(const std::optional<QString>& id)
    {
        home.m_reframePointDrag.m_hoverPointId = id;
        home.refreshReframeHoverBubble();
    }
    // Hovers the point and hands back the bubble that names it.
    QLabel* hoverOn(const QString& id)
    {
        hoverReframePoint(id);
        return home.m_reframeHoverBubble;
    }
    void reframePointMenu(const QString& clipId, const QString& pointId)
    {
        home.showTimelineReframePointContextMenu(clipId, pointId, QPoint(10, 10));
    }

    // -- crop drags on the overlay
    // The geometry of a 960 x 540 preview for the selected clip.
    CropOverlayGeometry geometry() const
    {
        const int i = home.m_clipList.selectedClipIndex().value_or(0);
        return *CropOverlayGeometry::from(QPointF(), QSizeF(960, 540), 1080, 1920, QSizeF(1920, 1080),
                                          home.m_clipList.clips()[i].transform(), home.m_previewState.zoom,
                                          home.activeReframeXOf(home.m_clipList.clips()[i]));
    }
    void beginDrag(QPointF p) { home.beginCropDrag(home.m_clipList.selectedClipIndex().value_or(-1), geometry(), p); }
    void dragTo(QPointF p) { home.m_cropDrag.update(home.m_clipList.selectedClipIndex().value_or(-1), geometry(), p); }
    void dragClipTo(int index, QPointF p) { home.m_cropDrag.update(index, geometry(), p); }
    void endDrag() { home.m_cropDrag.end(); }
    bool cropDragging() const { return home.m_cropDrag.m_drag.mode.has_value(); }
    bool snapshotKept() const { return home.m_cropDrag.m_startSnapshot.has_value(); }
    // A crop drag of the first clip, as its press leaves it.
    void startCropDrag(CropDragMode mode)
    {
        CropOverlayDrag& drag = home.m_cropDrag;
        drag.m_drag.mode = mode;
        drag.m_drag.startPosition = QPointF(10, 10);
        drag.m_drag.startTransform = home.m_clipList.clips().front().transform();
        drag.m_startSnapshot = TimelineHistoryEntry{};
    }
    // Any part of a crop drag is still held.
    bool cropDragRunning() const
    {
        const CropOverlayDrag& drag = home.m_cropDrag;
        return drag.m_drag.mode || drag.m_drag.startPosition || drag.m_drag.startTransform || drag.m_startSnapshot;
    }

    // -- the reframe strip: x of a time, and mouse events sent to it
    double stripX(qint64 ms) const
    {
        return double(ms) / double(home.timelineDurationMs()) * home.timelineContentWidth() - home.timelineScrollOffset();
    }
    void stripMouse(QEvent::Type type, double x, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        ReframeStrip* s = home.m_reframeStrip;
        const QPointF local(x, s->height() / 2.0);
        QMouseEvent event(type, local, s->mapToGlobal(local), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(s, &event);
    }

    // ------------------------------------------------------------ the timeline
    TimelineView* timeline() const { return home.m_timelineUi.view; }
    QWidget* timelinePanel() const { return home.m_timelineUi.panel; }
    double contentWidth() const { return home.timelineContentWidth(); }
    double clipTrackTop() const { return home.timelineClipInteractionTop(); }
    const std::optional<TimelineDragMode>& timelineDragMode() const { return home.m_timelinePointer.m_drag.mode; }
    const std::optional<TimelineHistoryEntry>& timelineDragStart() const
    {
        return home.m_timelinePointer.m_startSnapshot;
    }
    // A timeline drag, as its press leaves it: the mode and the clip list
    // it started from.
    void startTimelineDrag(TimelineDragMode mode)
    {
        home.m_timelinePointer.m_drag.mode = mode;
        home.m_timelinePointer.m_startSnapshot = home.m_clipList.snapshot();
    }
    bool timelineDragging() const { return home.m_timelinePointer.m_drag.mode.has_value(); }
    bool autoScrolling() const { return home.m_timelinePointer.m_autoScroll.timer != nullptr; }
    double autoScrollVelocity() const { return home.m_timelinePointer.m_autoScroll.velocity; }
    double timelineZoom() const { return home.m_timelineState.zoom; }
    double timelineOffset() const { return home.m_timelineScrollController.offset(); }
    double viewportWidth() const { return home.m_timelineState.viewportWidth; }
    QLabel* zoomLabel() const { return home.m_timelineUi.zoomLabel; }
    QToolButton* undoButton() const { return home.m_timelineUi.undoButton; }
    QToolButton* redoButton() const { return home.m_timelineUi.redoButton; }
    QWidget* timelineHeader() const { return home.m_timelineUi.header; }
    QToolButton* zoomIn() const { return home.m_timelineUi.zoomInButton; }
    QToolButton* zoomOut() const { return home.m_timelineUi.zoomOutButton; }
    QWidget* statusPill() const { return home.m_timelineUi.statusPill; }
    ElidedLabel* timelineStatusLabel() const { return home.m_timelineUi.statusText; }
    QString timelineStatusText() const { return home.m_timelineUi.statusText->text(); }
    QWidget* actionBar() const { return home.m_timelineUi.actionBar; }
    QToolButton* deleteClipButton() const { return home.m_timelineUi.deleteClipButton; }
    QToolButton* portraitCropButton() const { return home.m_timelineUi.portraitCropButton; }
    QToolButton* newClipButton() const { return home.m_timelineUi.newClipButton; }
    QLabel* hoverBubble() const { return home.m_timelineUi.hoverBubble; }
    QSlider* slider() const { return home.m_timelineUi.slider; }
    QCheckBox* thumbnailSwitch() const { return home.m_timelineUi.thumbnailSwitch; }
    QCheckBox* waveformSwitch() const { return home.m_timelineUi.waveformSwitch; }
    QCheckBox* keyframeSwitch() const { return home.m_timelineUi.keyframeSwitch; }
    QList<QCheckBox*> switches() const
    {
        return {home.m_timelineUi.thumbnailSwitch, home.m_timelineUi.waveformSwitch, home.m_timelineUi.keyframeSwitch};
    }
    std::optional<TimelineHit> hoverHit() const { return home.m_timelinePointer.m_hover.hit; }
    bool waveformLoaded() const { return !home.m_timelineState.waveform.isNull(); }
    // The timeline draws the thumbnails and the waveform it has read.
    bool timelineImages() const
    {
        return !home.m_timelineState.thumbnails.isEmpty() && !home.m_timelineState.waveform.isNull();
    }
    void hoverTimeline(QPointF position) { home.m_timelinePointer.hoverAt(position, Qt::NoModifier); }
    void leaveTimeline() { home.m_timelinePointer.leave(); }
    void changeTimelineZoom(double delta) { home.changeTimelineZoom(delta); }
    // Scrolls the timeline, as the wheel does, until its offset is \a offset.
    void setTimelineOffset(double offset) { home.scrollTimelineBy(offset - home.m_timelineScrollController.offset()); }
    void refreshTimeline() { home.refreshTimeline(); }

    // ------------------------------------------------------------ export
    const ExportSettings& exportSettings() const { return home.m_exportSettings; }
    void setExportSettings(const ExportSettings& settings) { home.m_exportSettings = settings; }
    void updateExportSettings(const ExportSettings::Patch& patch) { home.updateExportSettings(patch); }
    void updateExportSettings(const ExportSettings& settings) { home.updateExportSettings(settings); }
    int exportSettingsRevision() const { return home.m_exportSettingsRevision.value(); }
    bool encodingDialogOpen() const { return home.m_encodingSettingsDialogOpen; }
    void setEncodingDialogOpen(bool open) { home.m_encodingSettingsDialogOpen = open; }
    EncodingSettingsDialog* encodingDialog() const { return home.m_encodingSettingsDialog; }
    void openEncodingSettings() { home.showEncodingSettingsDialog(); }
    bool exporting() const { return home.m_exportRun.isExporting; }
    void setExporting(bool on) { home.m_exportRun.isExporting = on; }
    const QSet<QString>& exportingIds() const { return home.m_exportRun.exportingClipIds; }
    // The clips the running export holds, as the only change.
    void setExportingIds(const QSet<QString>& ids) { home.m_exportRun.exportingClipIds = ids; }
    bool busy() const { return home.exportBusy(); }
    bool runnerRunning() const { return home.m_exportRunner.isRunning(); }
    QStringList warnings() const { return home.currentValidationWarnings(); }
    // Where the clip goes, named after the loaded media or after `media`.
    QString plannedPath(const ClipItem& clip) const { return plannedPath(clip, home.loadedMedia().path); }
    QString plannedPath(const ClipItem& clip, const QString& media) const
    {
        return home.m_commandBuilder.makeOutputPath(clip, media, home.effectiveOutputFolder(), home.m_exportSettings);
    }
    // Where the joined file goes, named after the loaded media or after `media`.
    QString joinedPath() const { return joinedPath(home.loadedMedia().path); }
    QString joinedPath(const QString& media) const
    {
        return home.m_commandBuilder.makeJoinedOutputPath(media, home.m_clipList.clips().first().outputFileNameOverride(),
                                                          home.effectiveOutputFolder(), home.m_exportSettings);
    }
    void exportEnabledClips() { home.exportEnabledClips(); }
    void retryFailedClips() { home.retryFailedClips(); }
    void cancelExport() { home.cancelExport(); }
    void openOutputFolder() { home.openOutputFolder(); }
    void progress(const ClipProgress& event) { home.handleExportProgress(event); }

    // ------------------------------------------------------------ dialogs the home opens
    void conflict(const ClipItem& clip, const QString& path)
    {
        home.showOutputConflictDialog(clip, path, {}, [](std::optional<OutputConflictResolution>) {});
    }
    void joinedCompatibility(const QStringList& messages)
    {
        home.showJoinedCompatibilityDialog(true, messages, [](JoinedCompatibilityChoice) {});
    }

private:
    // A selection of this clip that keeps the selected point.
    ClipSelection selection(std::optional<int> index) const
    {
        return {index, home.m_clipList.selectedReframePointId()};
    }
    void use(const QString& ffmpeg, const QString& ffprobe, const FfmpegValidation::Fields& validation)
    {
        home.m_ffmpegPaths = FfmpegPaths(ffmpeg, ffprobe);
        home.m_ffmpegValidation = FfmpegValidation(validation);
    }
};

}  // namespace pellorin
