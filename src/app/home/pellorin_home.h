#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include "app/clips/clip_card.h"
#include "app/clips/clip_list.h"
#include "app/clips/clips_logic.h"
#include "app/crop/crop_overlay_drag.h"
#include "app/crop/crop_overlay_logic.h"
#include "app/export/export_logic.h"
#include "app/export/export_run_state.h"
#include "app/export/export_run_types.h"
#include "app/ffmpeg_setup/ffmpeg_setup_logic.h"
#include "app/home/home_controllers.h"
#include "app/home/window_placement_logic.h"
#include "app/media/loaded_media.h"
#include "app/preview/preview_state.h"
#include "app/preview/slider_seek.h"
#include "app/reframe/reframe_point_drag.h"
#include "app/settings_dialog/settings_dialog_logic.h"
#include "app/shortcuts/shortcut_filter.h"
#include "app/shortcuts/shortcuts_logic.h"
#include "app/shell/native_dialogs.h"
#include "app/timeline/timeline_logic.h"
#include "app/timeline/timeline_pointer.h"
#include "app/timeline/timeline_state.h"
#include "app/theme/app_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/dialog_geometry.h"
#include "app/widgets/text_controller.h"
#include "models/app_settings.h"
#include "models/clip_item.h"
#include "models/clip_project.h"
#include "models/export_settings.h"
#include "models/media_info.h"
#include "playback/preview_player.h"
#include "services/clip_progress.h"
#include "services/export_runner.h"
#include "services/ffmpeg_command_builder.h"
#include "services/ffmpeg_service.h"
#include "services/settings_repository.h"

class QCheckBox;
class QFrame;
class QLabel;
class QMouseEvent;
class QSlider;
class QTimer;
class QToolButton;
class QWheelEvent;

namespace pellorin {

namespace timeline {
struct Bands;
}

class CaptionBar;
class ClipSettingsDialog;
class EncodingSettingsDialog;
class ClipListView;
class CropOverlay;
class ReframeStrip;
class DisplayWakeLock;
class PreviewArea;
class TransportRow;
class VideoSurface;
class ElidedLabel;
class ExportFooter;
class QueueBar;
class OverlayDialog;
class PathField;
class TimelineView;
struct TimelineViewModel;
class WindowControl;

// What the home screen takes from its surroundings; tests replace parts.
struct HomeEnvironment {
    // Whether the playback library is present (default: the runtime check).
    std::function<bool()> previewAvailable;
    // Initialises the playback layer and creates the player; throws on failure.
    // Without it no player is made.
    std::function<std::unique_ptr<PreviewPlayer>()> createPlayer;
    // Optional work on a worker thread that makes createPlayer quick (loading
    // the playback library); it shares no state, and its failures are left
    // for createPlayer to report.
    std::function<void()> preparePlayer;
    // Optional: makes the player as createPlayer does, but on a worker thread
    // at the first media load (after preparePlayer), so the interface does
    // not wait for it; throws on failure. It shares no state; the player is
    // handed to the GUI thread before anything else touches it.
    std::function<std::unique_ptr<PreviewPlayer>()> createPlayerOnWorker;
    std::shared_ptr<NativeDialogs> dialogs;
    // The displays, as the display enumeration reports them (default: QScreen).
    std::function<QList<DisplayInfo>()> displays;
    // The preference store (default: the user's).
    std::shared_ptr<SettingsStore> settingsStore;
    // Where FFmpeg discovery looks (default: the running program's environment).
    std::optional<ProgramSearchEnvironment> programSearch;
    // Opens a folder in the file manager; why not, or none (default: the platform's).
    std::function<std::optional<QString>(const QString& dir)> openFolder;

    // The real machine's.
    static HomeEnvironment system();
};

// The application's one screen and its whole working state, for as long as
// the main window exists. Its operations are defined in one file per region.
class PellorinHome : public QWidget, private TimelinePointer::Host {
    Q_OBJECT
public:
    explicit PellorinHome(QWidget* parent = nullptr);
    explicit PellorinHome(HomeEnvironment environment, QWidget* parent = nullptr);
    ~PellorinHome() override;

    // Marks the screen dirty; one refresh runs on the next turn of the event
    // loop, however often this is called before it.
    void requestRebuild() override;

signals:
    // After each refresh of the screen.
    void rebuilt();

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend struct PellorinHomeProbe;  // tests read the state through it

    // ---- lifecycle (home/pellorin_home.cpp)
    void start();
    void loadInitialState();
    void readInitialSettings();
    void applyLoadedSettings(const AppSettings& settings);
    // The settings mirror: the home state's fields that mirror AppSettings.
    // Sets them from `settings` (m_appSettings stays as it is); a path whose
    // value is unchanged keeps its text as typed, and an unchanged volume
    // keeps the last audible one.
    void applySettingsMirror(const AppSettings& settings);
    // m_appSettings with the mirror's values in place.
    AppSettings settingsFromMirror() const;
    void persistSettings(std::function<void()> done = {});
    void saveAppSettings(const AppSettings& settings, std::function<void()> done = {});
    void end();
    void rebuildNow();
    void refreshTheme();

    // ---- page and top bar (top_bar/home_top_bar.cpp)
    void buildPage();
    QWidget* buildSetupBar();
    void refreshSetupBar();
    // The input field names `path` (a load of it starts).
    void showInputPath(const QString& path);
    void submitOutputFolder(const QString& text);
    void submitSubtitlePath(const QString& text);
    QString mediaSummaryText() const;

    // ---- side panel (clips/home_side_panel.cpp)
    QWidget* buildSidePanel();
    QWidget* buildSidePanelHeader();
    void refreshSidePanel();
    void refreshSidePanelHeader();
    void toggleSidePanel();

    // ---- FFmpeg setup (ffmpeg_setup/home_ffmpeg_setup.cpp)
    bool ffmpegReady() const;
    void discoverAndValidateFfmpeg(std::function<void()> done = {});
    QString currentFfmpegSetupStatus() const;
    void pickFfmpegExecutable(bool ffprobe);
    void openFfmpegDownloadPage();
    QWidget* buildFfmpegSettings(QWidget* parent);

    // ---- status line, log and messages (home/home_log.cpp)
    void appendLog(const QString& line);
    void flushPendingLogLines();
    QString currentLastLogLine() const;
    void showLog();
    // The log and the lines still waiting for it are emptied.
    void clearLog();
    void showMessage(const QString& message);

    // ---- settings dialog and remembered dialog heights (settings_dialog/home_settings_dialog.cpp)
    void showUiSettings();
    UiSettingsValues uiSettingsValues() const;
    // Sets the eleven fields the settings dialog edits, and rebuilds.
    void setUiSettingsValues(const UiSettingsValues& values);
    // Shows the working theme, scale, thumbnail size and colours at once.
    void previewUiSettings(const UiSettingsValues& working);
    void applyUiSettingsOutcome(bool applied, const UiSettingsValues& saved, const UiSettingsValues& working,
                                double height);
    void rememberDialogHeight(const DialogHeights& heights);
    void openHomePage();

    // ---- window placement and displays (home/home_window_placement.cpp)
    void connectWindowEvents();
    void disconnectWindowEvents();
    void scheduleWindowPlacementSave();
    void persistWindowPlacement();
    void restoreWindowPlacement(const WindowPlacement& placement);
    void updateWindowTitle();
    void prepareForNativeDialog();
    // Runs `dialog` between setting and clearing the native-dialog mark;
    // does nothing while another native dialog is open.
    void runNativeDialog(const std::function<void()>& dialog);
    QList<DisplayInfo> displays() const;
    std::optional<DisplayInfo> displayForRect(const QRectF& rect) const;

    // ---- timeline (timeline/home_timeline.cpp)
    QWidget* buildTimelinePanel();
    QWidget* buildTimelineHeader(QWidget* parent);
    QWidget* buildTimelineActionBar(QWidget* parent);
    void refreshTimeline();
    // The narrow path of the player's position: playhead strip, action bar
    // and slider, nothing else.
    void refreshTimelinePlayhead();
    void refreshTimelineHeader();
    void refreshTimelineActionBar();
    // Moves the action bar to the playhead; nothing else.
    void placeTimelineActionBar();
    void refreshTimelineHoverHint() override;
    // Shows a hover bubble at `inView` (timeline box coordinates), above the box if it must.
    void placeTimelineBubble(QWidget* bubble, QRect inView);
    void syncTimelineImages();
    // The waveform job's picture of the loaded file, decoded once, as the
    // band paints it.
    void showTimelineWaveform(const QImage& picture);
    TimelineViewModel timelineViewModel() const;
    qint64 timelineDurationMs() const override;
    double timelineContentWidth() const override;
    double timelineScrollOffset() const override;
    bool timelineKeyframeSwitchShown() const;
    bool timelineKeyframeMarkersShown() const;
    bool hasMotionCropMarkerStrip() const;
    double timelineClipInteractionTop() const;
    timeline::Bands timelineBands() const override;  // as the timeline is laid out now
    std::optional<TimelineHit> hitTestTimeline(QPointF position, double contentWidth,
                                               bool forceMove = false) const override;
    // What the timeline's pointer (m_timelinePointer) reads of the view and
    // does to it.
    Viewport timelineViewport() const override;
    double timelineViewX(QPointF globalPosition) const override;
    Qt::CursorShape idleTimelineCursor() const override;
    void setTimelineCursor(Qt::CursorShape shape) override;
    bool timelineDialogOpen() const override;
    double scrollTimelineBy(double dx) override;
    void changeTimelineZoom(double delta, std::optional<double> anchorRatio = std::nullopt);
    void centerTimelineOnRatio(double anchor, double zoom);
    double timelineZoomAnchorRatio() const;
    void handleTimelinePointerSignal(QWheelEvent* event);
    void selectTimelineClipAt(QPointF position, double contentWidth) override;
    void seekTimelineAt(QPointF position, double contentWidth) override;
    void showTimelineClipContextMenu(QPointF position, QPoint globalPosition, double contentWidth) override;
    void handleTimelineScrollChanged();
    void setThumbnailPreviewFromSwitch(bool on);
    void setWaveformPreviewFromSwitch(bool on);
    void setKeyframeMarkersFromSwitch(bool on);

    // ---- crop (crop/home_crop.cpp)
    // Flips the standard crop of one clip (C key, clip card, action bar).
    void toggleStaticCropFrame(int index);
    // The "Apply standard crop" box of the clip settings dialog.
    void setStaticCropEnabled(int index, bool on);
    // Zeroes the selected clip's crop values after a confirmation (Shift+C).
    void confirmResetSelectedClipCrop();
    // Writes a transform with the lock refitted, then calls `changed`.
    void updateStandardCropTransform(int index, const ClipTransformSettings& transform,
                                     const std::function<void()>& changed,
                                     std::optional<CropDragMode> dragMode = std::nullopt);
    // Whether two transforms differ at most in the crop sides and the ratio.
    static bool onlyCropValuesDiffer(const ClipTransformSettings& a, const ClipTransformSettings& b);
    // Writes such a change: only what shows crop values follows it.
    void writeCropValues(int index, const ClipTransformSettings& transform);
    void showClipSettingsDialog(int index);
    void toggleMotionCrop(int index);
    // The clip as an export that starts now reads it: while the clip settings
    // dialog edits it, with the transform it had when the dialog opened.
    ClipItem clipForExport(const ClipItem& clip) const;
    // Whether the open clip settings dialog edits the clip at `index`.
    bool clipSettingsDialogEdits(int index) const;

    // ---- crop overlay and preview zoom (crop/home_crop_overlay.cpp)
    // The displayed picture size of the probed video (empty without one).
    QSizeF previewDisplayedSize() const;
    QPointF effectivePreviewPan(QSizeF size) const;
    void changePreviewZoom(double step, std::optional<QSizeF> size = std::nullopt);
    void handlePreviewWheel(QWheelEvent* event);
    std::optional<CropOverlayGeometry> cropOverlayGeometry() const;
    // What the overlay's drag reaches of the screen.
    CropOverlayDrag::Hooks cropOverlayDragHooks();
    // A press on the overlay starts its drag (m_cropDrag) over clip `index`.
    void beginCropDrag(int index, const CropOverlayGeometry& geometry, QPointF p);
    bool isStaticCropFrameVisibleAt(int index) const;
    bool previewCropMoveModifier() const;
    // The overlay and the surface's zoom, without a rebuild.
    void refreshCropOverlay();
    void refreshPreviewZoomControls();
    double activeReframeXOf(const ClipItem& clip) const;

    // ---- reframe points (reframe/home_reframe.cpp)
    void deleteSelectedReframePoint(int clipIndex);
    void setMotionCropEnabled(int index, bool on);
    std::optional<QString> validSelectedReframePointId(const ClipItem& clip) const;
    void updateReframePointAt(int index, const ReframePoint& point, bool record);
    void deleteReframePoint(int index, const QString& id);
    void selectReframePoint(int index, const QString& id, bool seekToPoint = true);
    // The strip over the timeline's reframe band, its markers culled to the view.
    void refreshReframeStrip();
    void refreshReframeHoverBubble();
    void showTimelineReframePointContextMenu(const QString& clipId, const QString& pointId, QPoint globalPosition);
    // The selected clip's point under viewport x `x` of the timeline.
    std::optional<QString> reframePointAtTimelineX(double x) const;
    // What the strip's point drag (m_reframePointDrag) reaches of the screen.
    ReframePointDrag::Hooks reframePointDragHooks();
    void moveReframePointOnTimeline(int index, const QString& id, QPointF position, double contentWidth) override;
    void reframePointDragEnded(bool record) override;

    // ---- clips (clips/home_clip_list.cpp)
    void confirmClearAllClips();
    void addClip();
    void duplicateSelectedClip();
    // Refreshes what a change of the clip list names.
    void answerClipListChange(const ClipListChange& change);
    // One clip written through the clip list, unrecorded, the screen
    // refreshed; an index outside the list does nothing.
    void updateClip(int index, const ClipItem& clip, bool cancelPreview = true);
    void selectClipIndex(std::optional<int> index, bool reveal = true);
    // Scrolls the clip list to the selected card after the next refresh.
    void scrollSelectedClipIntoView() override;
    void addClipAtPlayhead();
    std::optional<int> ensureSelectedClip();
    void setSelectedClipStart();
    void setSelectedClipEnd();
    void duplicateClipAt(int index);
    void deleteSelectedClip();
    void deleteClipAt(int index);
    void confirmDeleteSelectedClip();
    void setClipEnabled(int index, bool enabled);
    void reorderClips(int oldIndex, int newIndex);
    QList<clips::OrderedClip> timelineOrderedClips() const;
    void selectAdjacentClipOnTimeline(bool previous);

    // ---- undo and redo (clips/home_undo.cpp)
    // Undo and redo.
    void undoTimelineAction();
    void redoTimelineAction();
    void applyTimelineHistory(const TimelineHistoryEntry& entry);
    void clearTimelineHistory();
    // Serialises the clips of a newly loaded list for the snapshots while
    // the loop is idle, so the first edit after a load records quickly.
    void warmTimelineHistorySignatures();
    bool canUndoTimeline() const;
    bool canRedoTimeline() const;

    // ---- clip cards (clips/home_clip_cards.cpp)
    // The clip cards in the side panel's clip list.
    void buildClipList();
    void refreshClipList();
    ClipCardModel clipCardModel(int index) const;
    void revealSelectedClipNow();

    // ---- preview (preview/home_preview.cpp)
    // Whether the playback library is there (at the start).
    void checkPlaybackLibrary();
    // The screen ends: the player goes, and none is made again.
    void endPreview();
    // A new media load: the preview forgets the last file's picture, seeks,
    // clip preview, zoom and pan.
    void forgetPreviewMedia();
    // Opens the load's file in the player, or has it wait for the player
    // being prepared (the newest load's waits).
    void openPreviewMedia(const QString& path, int generation);
    void openInPreviewPlayer(const QString& path, int generation);
    void syncPreviewSubtitleTrack();
    // At the first media load: makes the player on a worker, or prepares it
    // there and then creates it, when the surroundings can, else at once;
    // nothing before, nothing again.
    void preparePreviewPlayer();
    // Creates the player once, after start, on this thread; a failure
    // disables the preview.
    void createPreviewPlayer();
    // Takes the player made (none, with the failure's text when there is
    // one): subscribes to it, or disables the preview.
    void adoptPreviewPlayer(std::unique_ptr<PreviewPlayer> player, const std::optional<QString>& failure);
    // The worker is done: `adopt` takes its player (or creates it here) unless
    // one was made meanwhile, then the load that waited for it opens.
    void finishPreviewPlayerPreparation(const std::function<void()>& adopt);
    void initializePreviewPlayer();
    void buildPreviewWorkspace();
    void refreshPreview();
    // The narrow path of a new playhead position: readout and playhead only.
    void refreshPlayhead();
    bool isPreviewReady() const;
    std::chrono::microseconds effectiveDuration() const;
    std::chrono::microseconds clampTimelinePosition(std::chrono::microseconds position) const;
    void handlePlayerPosition(std::chrono::microseconds position);
    void handlePlayerPlaying(bool playing);
    void handlePlayerEndReached(bool eofReached);
    // Whether the clip being previewed ends where the media ends.
    bool clipEndsAtMediaEnd() const;
    void applyConfirmedPlayerPosition(std::chrono::microseconds position);
    void seekToFromUser(std::chrono::microseconds target, bool updateImmediately = false,
                        std::function<void()> done = {});
    void seekRelativeFromUser(std::chrono::microseconds delta, std::function<void()> done = {});
    // A user seek whose target goes to the player `nudge` later (frame steps).
    void startUserSeek(std::chrono::microseconds target, bool updateImmediately, std::chrono::microseconds nudge,
                       std::function<void()> done);
    std::chrono::microseconds frameSeekStep() const;
    void seekFrame(bool forward, std::function<void()> done = {});
    bool hasVideoKeyframes() const;
    bool canSeekKeyframes() const;
    void seekKeyframe(bool forward, std::function<void()> done = {});
    bool isAtTimelinePosition(std::chrono::microseconds position) const;
    void seekToSelectedClipStartFromUser(std::function<void()> done = {});
    void seekToSelectedClipEndFromUser(std::function<void()> done = {});
    void playOrPauseFromUser(std::function<void()> done = {});
    void previewSelectedClip(std::function<void()> done = {});
    void cancelClipPreview() override;
    void pauseAtClipPreviewEnd();
    void loopClipPreviewToStart();
    void togglePreviewMute();
    void setPreviewVolumeFromSlider(double volume, bool finished);
    // What a slider drag (m_sliderSeek) reaches of the preview.
    SliderSeek::Hooks sliderSeekHooks();
    // The probed rotation and, for containers that need it, the exact-seek
    // demuxer offset from the keyframe scan; called after a probe and after
    // a keyframe scan.
    void applyProbedPreviewSettings();
    // Seeks the paused preview to the playhead so the chosen track's cue shows.
    void refreshPausedSubtitlePreview(int generation);

    // ---- media (media/home_media.cpp)
    void refreshDropOverlay();
    void loadMedia(const QString& path);
    void pickInputFile();
    void selectRecentMediaFile(const QString& path);
    void clearRecentMediaFiles();
    void showMediaInfo();
    void ensureThumbnails();
    void scheduleLoadedMediaProcessingAfterFfmpegReady();
    void ensureWaveform();
    // Loads `path` (trimmed). A project load keeps its clips and skips the
    // companion look-up. `done` runs when the load has ended (probe
    // included, background jobs excluded), also when it was refused.
    void loadMedia(const QString& path, bool keepClips, bool loadCompanionProject, std::function<void()> done);
    // The media file that is loaded and what is known of it (its path is
    // what the export, the output names, the checks, the project save and
    // the background jobs read, never the input field).
    const LoadedMedia& loadedMedia() const;
    // The thumbnails go (their count or scale changed), to be made again.
    void discardThumbnails();
    // Whether a result that belongs to `path` may still be applied: the
    // input field still names that file.
    bool isCurrentMedia(const QString& path) const;
    void tryLoadCompanionProject(const QString& path, int request, std::function<void(bool)> done);
    // Loads the first of `candidates` that loads; true when one did.
    void tryCompanionProjects(const QString& path, int request, QStringList candidates, std::function<void(bool)> done);
    // A new load starts: each region forgets what it held of the last file.
    void resetForMediaLoad(const QString& path, bool keepClips);
    void loadMediaMetadataAndStartProcessing(const QString& path, bool createFirstClip, Completion<void> done);
    // Starts the probe of `path` ahead of its load (a project's media, while
    // its clips are applied); the load's probe of the same file with the
    // same ffprobe then takes its result instead of running another.
    void startProbeAhead(const QString& path);
    // The probe of `path`: the one started ahead when it matches, else a new one.
    void probeLoadedMedia(const QString& path, Completion<MediaInfo> done);
    void resumeLoadedMediaMetadata(const QString& path);
    void startTimelineMediaProcessing(const QString& path);
    void generateTimelineMetadata(const QString& path);
    int thumbnailGenerationHeight() const;
    void focusTimelineAfterMediaLoad(const QString& path);
    void rememberRecentMediaFile(const QString& path);
    // Runs `job` once no earlier job works in `folder`; the job calls the
    // function it is given when it no longer touches the folder.
    void runInMediaFolder(const QString& folder, std::function<void(std::function<void()>)> job);
    void releaseMediaFolder(const QString& folder);

    // ---- projects (media/home_project.cpp)
    void saveProject();
    void loadProject();
    // Reads and applies a project, then loads its media with the clips kept.
    // Gives true once applied, false when a later load superseded it before
    // anything changed; fails, before anything changed, when the project
    // cannot be read, its media path is refused or names no file, or an
    // export runs.
    void loadProjectFile(const QString& file, std::optional<QString> inputPathOverride, Completion<bool> done);
    // The same for the load request `request` (a companion project).
    void applyProjectFile(const QString& file, std::optional<QString> inputPathOverride, int request,
                          Completion<bool> done);
    QString projectOutputFolder() const;
    void confirmReplaceProject(const QString& target, std::function<void()> replace);
    void writeProject(const QString& target, const QString& outputFolder);

    // ---- keyboard (shortcuts/home_shortcuts.cpp)
    void showKeyboardShortcuts();
    void requestEditorFocus() override;
    void installShortcutFilter();
    void removeShortcutFilter();
    void handleTimelineModifierKey(bool controlHeld);
    std::optional<int> validSelectedClipIndex() const;
    void runShortcutAction(ShortcutAction action);

    // ---- export settings and panel (export/home_export_panel.cpp)
    void pickOutputFolder();
    void selectRecentOutputFolder(const QString& folder);
    void clearRecentOutputFolders();
    void rememberManualOutputFolder(const QString& folder);
    void pickSubtitleFile();
    void showEncodingSettingsDialog();
    ExportSettings withDetectedEncoder(const ExportSettings& settings, const FfmpegValidation& validation) const;
    void applyJoinSettingsToAllFrom(int index, std::function<void()> done = {});
    QString joinSettingsSignature(const ClipTransformSettings& transform) const;
    // The one road by which the screen changes the export settings: adapted
    // to the found FFmpeg, saved unless the encoding settings dialog is open.
    void updateExportSettings(const ExportSettings& settings);
    void updateExportSettings(const ExportSettings::Patch& patch);
    SubtitleSource bestSubtitleSource(const MediaInfo& info) const;
    QString effectiveOutputFolder() const;
    // Copies the settings into the advanced and subtitle style text fields.
    void syncAdvancedControllers();
    void chooseSubtitleSource(const SubtitleSource& source);
    void finishEncodingSettingsDialog(bool applied, std::optional<double> height, const ExportSettings& snapshot,
                                      const SubtitleSource& snapshotSource);

    // ---- export run (export/home_export_run.cpp)
    // The footer's button and F5; ignored while an export runs or returns.
    void exportEnabledClips();
    void retryFailedClips();
    void runExport(QList<ClipItem> clips, const QString& queueMessage);
    void handleExportProgress(const ClipProgress& event);
    void flushExportProgressUpdates();
    // Stops the timer that would show the waiting progress batch.
    void dropExportProgressBatch();
    void cancelExport();
    QList<ClipItem> resetExportClipCards(const QSet<QString>& exportSet) const;
    static ClipItem clipWithProgress(const ClipItem& clip, const ClipProgress& progress);
    // An export runs, a cancelled one has not returned yet, or a request is
    // between its checks and its start.
    bool exportBusy() const;
    // Replaces the clip list with one whose export states changed, and rebuilds.
    void setClipExportStates(QList<ClipItem> clips);
    ExportCheckSnapshot exportCheckSnapshot() const;
    QStringList currentValidationWarnings() const;
    QStringList currentVisibleWarnings() const;
    void finishExportRun(const Outcome<ExportEnd>& end);
    // Once the runner has returned, no clip of the run is queued or running:
    // one brought back by an undo shows what the run did with it, or idle.
    void settleReturnedRunClips();
    // Queue bar and export footer.
    void buildQueueBar();
    void buildExportFooter();
    void refreshQueueBar();
    void refreshExportFooter();
    void openOutputFolder();
    // Output-name conflicts; `done` gets the clips to export, or none.
    using ClipsAnswer = std::function<void(std::optional<QList<ClipItem>>)>;

    // ---- output conflicts and joined settings (export/home_export_conflicts.cpp)
    void resolveOutputConflicts(QList<ClipItem> clips, ClipsAnswer done);
    void resolveNextOutputConflict(std::shared_ptr<OutputConflictWalk> walk);
    void resolveJoinedOutputConflict(QList<ClipItem> clips, ClipsAnswer done);
    void showOutputConflictDialog(const ClipItem& clip, const QString& path, const QStringList& otherOutputPaths,
                                  std::function<void(std::optional<OutputConflictResolution>)> done);
    void renameClipOutput(const QString& clipId, const QString& fileName);
    // Joined-output compatibility.
    void resolveJoinedCompatibility(QList<ClipItem> clips, ClipsAnswer done);
    void showJoinedCompatibilityDialog(bool canDisable, const QStringList& messages,
                                       std::function<void(JoinedCompatibilityChoice)> done);
    void confirmApplyJoinSettingsToAll(std::function<void(bool)> done);

    // ================= The home state, in declaration order =================

    // -- services
    SettingsRepository m_settingsRepository;
    FfmpegService m_ffmpegService;
    FfmpegCommandBuilder m_commandBuilder;
    // Holds its own command builder and subtitle service; destroying it with
    // the screen kills a running ffmpeg.
    ExportRunner m_exportRunner;

    // -- text fields, scroll positions, focus and notifiers
    TextController m_inputPathController;
    // The input field's trimmed text, kept where the field is edited: a
    // result of a media file applies only while the field names that file.
    QString m_inputPathNamed;
    TextController m_outputFolderController{AppSettings::defaults().outputFolder()};
    TextController m_subtitlePathController;
    TextController m_ffmpegPathController{AppSettings::defaults().ffmpegPath()};
    TextController m_ffprobePathController{AppSettings::defaults().ffprobePath()};
    TextController m_customCrfController;
    TextController m_videoBitrateController;
    TextController m_encoderPresetController{QStringLiteral("medium")};
    TextController m_subtitleFontSizeController{QStringLiteral("28")};
    TextController m_subtitleVerticalMarginController{QStringLiteral("40")};
    TextController m_subtitleOutlineController{QStringLiteral("2")};
    TextController m_subtitleShadowController{QStringLiteral("0")};
    ScrollController m_timelineScrollController;
    ScrollController m_clipListScrollController;
    QPointer<QWidget> m_editorFocusNode;  // the editor area, "Pellorin shortcuts"
    RevisionNotifier m_exportSettingsRevision{0};
    QHash<QString, QPointer<QWidget>> m_clipCardKeys;
    QPointer<QWidget> m_timelineKey;
    std::optional<QString> m_lastShortcutSignature;
    std::optional<std::chrono::microseconds> m_lastShortcutTimestamp;
    // The clips, the selection and the undo and redo stacks; written only
    // through its edit() and replace().
    ClipList m_clipList;

    // -- player
    std::unique_ptr<PreviewPlayer> m_player;
    QPointer<QWidget> m_videoController;
    QList<QMetaObject::Connection> m_playerSubscriptions;
    // The preview's values: playhead, seeks, the player's open, clip
    // preview, zoom and pan (written by preview/).
    PreviewState m_previewState;

    // -- values (the fields initialised from AppSettings::defaults() are the
    //    settings mirror: applySettingsMirror() and settingsFromMirror())
    AppSettings m_appSettings;
    FfmpegPaths m_ffmpegPaths;
    FfmpegValidation m_ffmpegValidation = FfmpegValidation::empty(QStringLiteral("FFmpeg has not been checked yet."));
    ExportSettings m_exportSettings = AppSettings::defaults().exportSettings();
    SubtitleSource m_subtitleSource = SubtitleSource::externalSource();
    const QList<ClipItem>& m_clips = m_clipList.clips();
    const std::optional<int>& m_selectedClipIndex = m_clipList.selectedClipIndex();
    // The position slider's drag.
    SliderSeek m_sliderSeek{sliderSeekHooks()};
    double m_volume = AppSettings::defaults().volume();
    double m_lastAudibleVolume = AppSettings::defaults().volume();
    bool m_thumbnailPreviewEnabled = AppSettings::defaults().thumbnailPreviewEnabled();
    bool m_isGeneratingThumbnails = false;
    bool m_waveformPreviewEnabled = AppSettings::defaults().waveformPreviewEnabled();
    bool m_isGeneratingWaveform = false;
    bool m_isScanningKeyframes = false;
    double m_thumbnailProgress = 0.0;
    int m_thumbnailPreviewCount = AppSettings::defaults().thumbnailPreviewCount();
    double m_thumbnailPreviewScale = AppSettings::defaults().thumbnailPreviewScale();
    std::chrono::microseconds m_defaultClipDuration = AppSettings::defaults().defaultClipDuration();
    quint32 m_playheadColor = AppSettings::defaults().playheadColor();
    quint32 m_standardCropFrameColor = AppSettings::defaults().standardCropFrameColor();
    quint32 m_portraitCropFrameColor = AppSettings::defaults().portraitCropFrameColor();
    bool m_isLoadingMedia = false;
    bool m_isDropTargetActive = false;
    bool m_nativeDialogOpen = false;
    bool m_showEncodingSettings = AppSettings::defaults().showEncodingSettings();
    bool m_showSidePanel = AppSettings::defaults().showSidePanel();
    bool m_encodingSettingsDialogOpen = false;
    bool m_showKeyframeMarkers = AppSettings::defaults().showKeyframeMarkers();
    bool m_autoOutputFolder = AppSettings::defaults().autoOutputFolder();
    bool m_autoCreateClipOnMediaLoad = AppSettings::defaults().autoCreateClipOnMediaLoad();
    bool m_loopClipPreview = AppSettings::defaults().loopClipPreview();
    bool m_createClipWhenMetadataReady = false;
    AppThemeChoice m_themeChoice = AppSettings::defaults().themeChoice();
    double m_interfaceScale = AppSettings::defaults().interfaceScale();
    bool m_windowPlacementReady = false;

    // -- the timeline's press, drags, auto-scroll and hover
    TimelinePointer m_timelinePointer{m_clipList, *this};

    // -- crop overlay
    const std::optional<QString>& m_selectedReframePointId = m_clipList.selectedReframePointId();
    // The pointer over the crop overlay: hover, frame drags, pan.
    CropOverlayDrag m_cropDrag{m_clipList, cropOverlayDragHooks()};

    // -- media loads: only the latest load's player open applies
    int m_mediaLoadGeneration = 0;

    // -- timers and batches
    QTimer* m_windowPlacementSaveTimer = nullptr;
    QTimer* m_exportProgressFlushTimer = nullptr;
    QTimer* m_logFlushTimer = nullptr;
    QList<QString> m_pendingLogLines;
    QString m_statusText = QStringLiteral("Select a media file to begin.");
    LogText m_logText;

    // ================= Bookkeeping of the screen itself =================

    HomeEnvironment m_environment;
    QPointer<WindowControl> m_windowControl;
    QList<QMetaObject::Connection> m_windowConnections;
    bool m_started = false;
    bool m_rebuildRequested = false;
    bool m_rebuildPosted = false;
    int m_rebuildCount = 0;
    // Only the most recently started FFmpeg check applies its result.
    int m_ffmpegCheckGeneration = 0;
    // Nothing is saved before the start-up FFmpeg check has saved once; a
    // placement save that falls due earlier waits for it.
    bool m_initialSaveDone = false;
    bool m_placementSaveWaiting = false;
    // A settings document that could not be read, kept aside.
    std::optional<QString> m_unreadableSettingsError;
    // The settings read when the page was built, for Start.
    std::optional<Outcome<AppSettings>> m_initialSettings;
    std::optional<AppThemeChoice> m_appliedThemeChoice;
    double m_appliedInterfaceScale = 0.0;

    // Regions built once and refreshed in place, one struct per region.
    struct PageWidgets {
        QWidget* workingArea = nullptr;
        QFrame* previewWorkspace = nullptr;
        QFrame* queueBar = nullptr;
        QWidget* dropOverlay = nullptr;
    } m_pageUi;
    struct TopBarWidgets {
        CaptionBar* captionBar = nullptr;
        QWidget* bar = nullptr;
        QLabel* title = nullptr;
        PathField* inputPath = nullptr;
        PathField* outputFolder = nullptr;
        PathField* subtitlePath = nullptr;
        QToolButton* shortcutsButton = nullptr;
        QToolButton* settingsButton = nullptr;
        QLabel* statusIcon = nullptr;
        ElidedLabel* statusLine = nullptr;
        ElidedLabel* mediaSummary = nullptr;
        QWidget* mediaSummarySpacer = nullptr;
    } m_topBarUi;
    struct SidePanelWidgets {
        // One header button: its glyph and when it is enabled.
        struct Button {
            QToolButton* button = nullptr;
            Glyph glyph;
            std::function<bool()> enabled;
        };
        QWidget* panel = nullptr;
        QFrame* box = nullptr;
        QWidget* header = nullptr;
        ElidedLabel* title = nullptr;
        QList<Button> buttons;
        QFrame* clipList = nullptr;
        QFrame* exportFooter = nullptr;
    } m_sidePanelUi;

    // -- crop
    QPointer<ClipSettingsDialog> m_clipSettingsDialog;
    // ---- clips: the clip list region and the history buttons
    struct ClipListWidgets {
        ClipListView* view = nullptr;
        QWidget* addFirst = nullptr;  // "Add first clip"
    } m_clipListUi;
    // The selected card is revealed at the end of the next refresh.
    bool m_revealSelectedClipPending = false;
    // ---- timeline
    struct TimelineWidgets {
        QFrame* panel = nullptr;
        QWidget* header = nullptr;
        QLabel* title = nullptr;
        QCheckBox* thumbnailSwitch = nullptr;
        QCheckBox* waveformSwitch = nullptr;
        QCheckBox* keyframeSwitch = nullptr;
        QWidget* keyframeSpace = nullptr;
        QToolButton* undoButton = nullptr;
        QToolButton* redoButton = nullptr;
        QWidget* statusSpace = nullptr;
        QWidget* statusPill = nullptr;
        QWidget* statusSpinner = nullptr;
        ElidedLabel* statusText = nullptr;
        QToolButton* zoomOutButton = nullptr;
        QLabel* zoomLabel = nullptr;
        QToolButton* zoomInButton = nullptr;
        QWidget* box = nullptr;
        TimelineView* view = nullptr;
        QSlider* slider = nullptr;
        QWidget* actionBar = nullptr;
        QToolButton* setStartButton = nullptr;
        QToolButton* setEndButton = nullptr;
        QToolButton* portraitCropButton = nullptr;
        QToolButton* standardCropButton = nullptr;
        QToolButton* deletePointButton = nullptr;
        QToolButton* clipSettingsButton = nullptr;
        QToolButton* deleteClipButton = nullptr;
        QWidget* newClipSpace = nullptr;
        QToolButton* newClipButton = nullptr;
        QLabel* hoverBubble = nullptr;
    } m_timelineUi;
    // The timeline's zoom, view width and pictures (written by timeline/).
    TimelineState m_timelineState;
    // ---- preview
    struct PreviewWidgets {
        PreviewArea* area = nullptr;
        VideoSurface* surface = nullptr;
        TransportRow* transport = nullptr;
    } m_previewUi;
    // Keeps the display awake while the preview plays.
    DisplayWakeLock* m_displayWakeLock = nullptr;

    // ---- media
    // Raised by every media or project load when it starts: a load acts
    // only while it is the latest request.
    int m_mediaRequestSerial = 0;
    // The loaded media: its path, probe, keyframes, pictures and the serials
    // of their jobs (read through loadedMedia()).
    LoadedMedia m_loadedMedia;
    // A probe started ahead of its load: its file, its ffprobe, its result
    // once there and whoever waits for it.
    struct ProbeAhead {
        QString path;
        QString ffprobePath;
        std::optional<Outcome<MediaInfo>> result;
        std::optional<Completion<MediaInfo>> waiting;
    };
    std::shared_ptr<ProbeAhead> m_probeAhead;
    // Working folders an ffmpeg job writes into, and the jobs waiting for them.
    QSet<QString> m_busyMediaFolders;
    QHash<QString, QList<std::function<void(std::function<void()>)>>> m_mediaFolderWaiters;

    // -- export run
    // Whether a run is asked for or runs, its clips, progress and clip ends
    // (written by export/).
    ExportRunState m_exportRun;
    // False once the screen ends: the runner's late callbacks then do nothing.
    std::shared_ptr<bool> m_exportAlive = std::make_shared<bool>(true);
    struct ExportWidgets {
        QueueBar* queueBar = nullptr;
        ExportFooter* footer = nullptr;
    } m_exportUi;

    // -- projects and keyboard
    std::unique_ptr<ShortcutFilter> m_shortcutFilter;
    QPointer<OverlayDialog> m_keyboardShortcutsDialog;
    // ---- crop overlay, preview zoom and reframe points
    CropOverlay* m_cropOverlay = nullptr;
    ReframeStrip* m_reframeStrip = nullptr;
    QLabel* m_reframeHoverBubble = nullptr;
    // The pointer on the strip: hover, press and point drag.
    ReframePointDrag m_reframePointDrag{m_clipList, m_timelinePointer, m_sliderSeek, reframePointDragHooks()};
    struct PreviewZoomWidgets {
        QToolButton* zoomOut = nullptr;
        QLabel* readout = nullptr;
        QToolButton* zoomIn = nullptr;
        QColor iconColor;  // of the buttons' icons
    } m_previewZoomUi;
    // -- export settings
    QPointer<EncodingSettingsDialog> m_encodingSettingsDialog;
};

}  // namespace pellorin
