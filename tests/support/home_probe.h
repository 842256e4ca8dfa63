#pragma once

#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include "app/home/pellorin_home.h"
#include "support/media_fixtures.h"
#include "app/shell/first_frame.h"
#include "models/json_util.h"
#include "services/settings_repository.h"

namespace pellorin {

// Reads and drives the home state's private parts, for the screen tests.
struct PellorinHomeProbe {
    PellorinHome& home;

    // -- state
    const QString& statusText() const { return home.m_statusText; }
    QString logText() const { return home.m_logText.text(); }
    bool previewAvailable() const { return home.m_previewAvailable; }
    PreviewPlayer* player() const { return home.m_player.get(); }
    double volume() const { return home.m_volume; }
    double lastAudibleVolume() const { return home.m_lastAudibleVolume; }
    int rebuildCount() const { return home.m_rebuildCount; }
    int ffmpegChecksStarted() const { return home.m_ffmpegCheckGeneration; }
    bool dropTargetActive() const { return home.m_isDropTargetActive; }
    bool nativeDialogOpen() const { return home.m_nativeDialogOpen; }
    bool showSidePanel() const { return home.m_showSidePanel; }
    const AppSettings& appSettings() const { return home.m_appSettings; }
    // The settings mirror as an AppSettings value, and the dialog's part of it.
    AppSettings settingsFromMirror() const { return home.settingsFromMirror(); }
    UiSettingsValues values() const { return home.uiSettingsValues(); }
    TextController& inputPath() const { return home.m_inputPathController; }
    TextController& ffmpegPath() const { return home.m_ffmpegPathController; }
    TextController& ffprobePath() const { return home.m_ffprobePathController; }
    QList<QString> thumbnails() const { return home.m_loadedMedia.thumbnailFiles; }
    QString lastLogLine() const { return home.currentLastLogLine(); }

    // -- widgets
    QWidget* dropOverlay() const { return home.m_pageUi.dropOverlay; }
    QWidget* sidePanel() const { return home.m_sidePanelUi.panel; }
    QWidget* previewWorkspace() const { return home.m_pageUi.previewWorkspace; }
    QToolButton* settingsButton() const { return home.m_topBarUi.settingsButton; }
    ElidedLabel* statusLabel() const { return home.m_topBarUi.statusLine; }
    PathField* inputField() const { return home.m_topBarUi.inputPath; }
    PathField* outputField() const { return home.m_topBarUi.outputFolder; }
    PathField* subtitleField() const { return home.m_topBarUi.subtitlePath; }

    // -- work still due, for QTRY_* waits
    // A refresh of the screen is posted.
    bool rebuildPending() const { return home.m_rebuildPosted; }
    // Log lines wait for their batch.
    bool logFlushPending() const { return home.m_logFlushTimer != nullptr; }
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

    // -- operations
    void applySettingsMirror(const AppSettings& settings) { home.applySettingsMirror(settings); }
    void appendLog(const QString& line) { home.appendLog(line); }
    void check() { home.discoverAndValidateFfmpeg(); }
    void pickFfmpeg() { home.pickFfmpegExecutable(false); }
    void openDownloadPage() { home.openFfmpegDownloadPage(); }
    void toggleSidePanel() { home.toggleSidePanel(); }
    void showMessage(const QString& text) { home.showMessage(text); }
    void setThumbnails(QList<QString> files, double progress)
    {
        home.m_loadedMedia.thumbnailFiles = std::move(files);
        home.m_thumbnailProgress = progress;
    }

    // -- the preview area
    PreviewArea* area() const { return home.m_previewUi.area; }
    VideoSurface* surface() const { return home.m_previewUi.surface; }
    TransportRow* transport() const { return home.m_previewUi.transport; }
    CropOverlay* overlay() const { return home.m_cropOverlay; }
    QWidget* timelinePanel() const { return home.m_timelineUi.panel; }
    double zoom() const { return home.m_previewZoom; }
    bool hasPlayer() const { return home.m_player != nullptr; }

    void setMediaPath(const QString& path)
    {
        home.m_inputPathController.setText(path);
        home.requestRebuild();
    }
    // A probed 320x240 video at this path, opened by the player or not.
    void setVideo(bool opened)
    {
        using namespace std::chrono_literals;
        MediaStreamInfo::Fields video;
        video.index = 0;
        video.codecType = QStringLiteral("video");
        video.codecName = QStringLiteral("h264");
        video.width = 320;
        video.height = 240;
        video.frameRate = 25.0;
        MediaInfo::Fields info;
        info.path = QStringLiteral("/media/movie.mp4");
        info.duration = 60s;
        info.formatName = QStringLiteral("mov,mp4,m4a,3gp,3g2,mj2");
        info.streams = {MediaStreamInfo(video)};
        home.m_loadedMedia.probe = MediaInfo(info);
        home.m_inputPathController.setText(info.path);
        home.m_previewMediaOpened = opened;
        home.m_loadedMedia.keyframes = {0s, 2s, 4s};
        home.requestRebuild();
    }
    void setLoading(bool loading)
    {
        home.m_isLoadingMedia = loading;
        home.requestRebuild();
    }
    void setNativeDialogOpen(bool open)
    {
        home.m_nativeDialogOpen = open;
        home.requestRebuild();
    }
    void selectClip(const QString& name)
    {
        using namespace std::chrono_literals;
        ClipItem::Fields fields;
        fields.id = QStringLiteral("1");
        fields.name = name;
        fields.start = 10s;
        fields.end = 12s;
        home.m_clipList.m_clips = {ClipItem(fields)};
        home.m_clipList.m_selectedClipIndex = 0;
        home.requestRebuild();
    }
    void previewClip() { home.previewSelectedClip(); }
    std::optional<QString> clipPreviewName() const { return home.m_clipPreviewName; }

    // -- loading real media
    bool opened() const { return home.m_previewMediaOpened; }
    void useFfmpeg()
    {
        home.m_ffmpegPaths = FfmpegPaths(fixtures::ffmpeg(), fixtures::ffprobe());
        home.m_ffmpegValidation = FfmpegValidation(FfmpegValidation::Fields{
            .ffmpegOk = true, .ffprobeOk = true, .encoders = {"libx264", "aac"}, .muxers = {"mp4", "matroska"},
            .message = "FFmpeg is ready."});
    }
    void load(const QString& path, bool& ended)
    {
        ended = false;
        home.m_autoCreateClipOnMediaLoad = false;
        home.loadMedia(path, false, false, [&ended] { ended = true; });
    }

    // -- places that show clip names
    QList<ClipItem>& clips() const { return home.m_clipList.m_clips; }
    std::optional<int>& selected() const { return home.m_clipList.m_selectedClipIndex; }
    std::optional<MediaInfo>& mediaInfo() const { return home.m_loadedMedia.probe; }
    std::chrono::microseconds& playerDuration() const { return home.m_playerDuration; }
    ExportFooter* footer() const { return home.m_exportUi.footer; }
    TimelineView* timeline() const { return home.m_timelineUi.view; }
    double contentWidth() const { return home.timelineContentWidth(); }
    double clipTrackTop() const { return home.timelineClipInteractionTop(); }

    void rebuild() { home.requestRebuild(); }
    void hoverTimeline(QPointF position) { home.updateTimelineHover(position, Qt::NoModifier); }
    void leaveTimeline() { home.clearTimelineHover(); }
    void hoverReframePoint(const std::optional<QString>& id)
    {
        home.m_reframeHoverPointId = id;
        home.refreshReframeHoverBubble();
    }
    void confirmDelete() { home.confirmDeleteSelectedClip(); }
    void confirmResetCrop() { home.confirmResetSelectedClipCrop(); }
    void clipSettings(int index) { home.showClipSettingsDialog(index); }
    void conflict(const ClipItem& clip, const QString& path)
    {
        home.showOutputConflictDialog(clip, path, {}, [](std::optional<OutputConflictResolution>) {});
    }
    void joinedCompatibility(const QStringList& messages)
    {
        home.showJoinedCompatibilityDialog(true, messages, [](JoinedCompatibilityChoice) {});
    }

};

}  // namespace pellorin
