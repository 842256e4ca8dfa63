#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QHash>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include "app/home/home_controllers.h"
#include "app/home/home_state_types.h"
#include "app/home/window_placement_logic.h"
#include "app/settings_dialog/settings_dialog_logic.h"
#include "app/shortcuts/shortcut_filter.h"
#include "app/shortcuts/shortcuts_logic.h"
#include "app/shell/native_dialogs.h"
#include "app/theme/app_theme.h"
#include "app/theme/icons.h"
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

class QFrame;
class QLabel;
class QTimer;
class QToolButton;

namespace pellorin {

class CaptionBar;
class ClipSettingsDialog;
class ElidedLabel;
class OverlayDialog;
class PathField;
class WindowControl;

// What the home screen takes from its surroundings; tests replace parts.
struct HomeEnvironment {
    // Whether the playback library is present (default: the runtime check).
    std::function<bool()> previewAvailable;
    // Initialises the playback layer and creates the player; throws on failure.
    // Without it no player is made.
    std::function<std::unique_ptr<PreviewPlayer>()> createPlayer;
    std::shared_ptr<NativeDialogs> dialogs;
    // The displays, as the display enumeration reports them (default: QScreen).
    std::function<QList<DisplayInfo>()> displays;
    // The preference store (default: the user's).
    std::shared_ptr<SettingsStore> settingsStore;
    // Where FFmpeg discovery looks (default: the running program's environment).
    std::optional<ProgramSearchEnvironment> programSearch;

    // The real machine's.
    static HomeEnvironment system();
};

// The application's one screen and its whole working state, for as long as
// the main window exists. Its operations are defined in one file per region.
class PellorinHome : public QWidget {
    Q_OBJECT
public:
    explicit PellorinHome(QWidget* parent = nullptr);
    explicit PellorinHome(HomeEnvironment environment, QWidget* parent = nullptr);
    ~PellorinHome() override;

    // Marks the screen dirty; one refresh runs on the next turn of the event
    // loop, however often this is called before it.
    void requestRebuild();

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

    // ---- lifecycle (pellorin_home.cpp)
    void start();
    void loadInitialState();
    void readInitialSettings();
    void applyLoadedSettings(const AppSettings& settings);
    void persistSettings(std::function<void()> done = {});
    void saveAppSettings(const AppSettings& settings, std::function<void()> done = {});
    void end();
    void rebuildNow();
    void refreshTheme();

    // ---- page, top bar and side panel (home_top_bar.cpp)
    void buildPage();
    QWidget* buildSetupBar();
    QWidget* buildSidePanel();
    QWidget* buildSidePanelHeader();
    void refreshSetupBar();
    void refreshSidePanel();
    void refreshSidePanelHeader();
    void refreshDropOverlay();
    void toggleSidePanel();
    void submitOutputFolder(const QString& text);
    void submitSubtitlePath(const QString& text);
    // Filled in by the media, export and clip screens.
    void loadMedia(const QString& path);
    void pickInputFile();
    void selectRecentMediaFile(const QString& path);
    void clearRecentMediaFiles();
    void pickOutputFolder();
    void selectRecentOutputFolder(const QString& folder);
    void clearRecentOutputFolders();
    void rememberManualOutputFolder(const QString& folder);
    void pickSubtitleFile();
    void syncPreviewSubtitleTrack();
    void showKeyboardShortcuts();
    void confirmClearAllClips();
    void saveProject();
    void loadProject();
    void showMediaInfo();
    void addClip();
    void duplicateSelectedClip();
    void showEncodingSettingsDialog();
    void ensureThumbnails();
    QString mediaSummaryText() const;

    // ---- FFmpeg setup, status line, log and messages (home_ffmpeg_setup.cpp)
    bool ffmpegReady() const;
    void discoverAndValidateFfmpeg(std::function<void()> done = {});
    QString currentFfmpegSetupStatus() const;
    void pickFfmpegExecutable(bool ffprobe);
    void openFfmpegDownloadPage();
    QWidget* buildFfmpegSettings(QWidget* parent);
    void appendLog(const QString& line);
    void flushPendingLogLines();
    QString currentLastLogLine() const;
    void showLog();
    void showMessage(const QString& message);
    ExportSettings withDetectedEncoder(const ExportSettings& settings, const FfmpegValidation& validation) const;
    void scheduleLoadedMediaProcessingAfterFfmpegReady();

    // ---- settings dialog and remembered dialog heights (home_settings_dialog.cpp)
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

    // ---- window placement and displays (home_window_placement.cpp)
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
    void showClipSettingsDialog(int index);
    void toggleMotionCrop(int index);
    // The clip as an export that starts now reads it: while the clip settings
    // dialog edits it, with the transform it had when the dialog opened.
    ClipItem clipForExport(const ClipItem& clip) const;
    std::optional<int> clipIndexById(const QString& id) const;
    // Operations of other regions that the crop region calls (clip write
    // path and selection, undo, joined-export settings, portrait crop).
    void updateClip(int index, const ClipItem& clip, bool cancelPreview = true);  // clips/home_clip_list.cpp
    void selectClipIndex(int index, bool reveal = true);                        // clips/home_clip_list.cpp
    void recordTimelineHistory();                                               // clips/home_undo.cpp
    void recordTimelineHistoryFrom(const TimelineHistoryEntry& entry);          // clips/home_undo.cpp
    void applyJoinSettingsToAllFrom(int index, std::function<void()> done = {});  // export/home_export_panel.cpp
    QString joinSettingsSignature(const ClipTransformSettings& transform) const;  // export/home_export_panel.cpp
    void setMotionCropEnabled(int index, bool on);                              // reframe/home_reframe.cpp

    // ---- export (export/home_export_panel.cpp)
    // The one road by which the screen changes the export settings: adapted
    // to the found FFmpeg, saved unless the encoding settings dialog is open.
    void updateExportSettings(const ExportSettings& settings);
    void updateExportSettings(const ExportSettings::Patch& patch);

    // ---- projects and keyboard (media/home_project.cpp, shortcuts/home_shortcuts.cpp)
    // The media path a saved project names: the last one loaded, never an
    // unsubmitted edit of the input field.
    QString projectMediaPath() const;
    QString projectOutputFolder() const;
    void confirmReplaceProject(const QString& target, std::function<void()> replace);
    void writeProject(const QString& target, const QString& outputFolder);
    // Reads and applies a project, then loads its media with the clips kept.
    // Gives true once applied; fails, before anything changed, when the
    // project cannot be read, names a media or subtitle path that is not a
    // local absolute path, or an export runs.
    void loadProjectFile(const QString& file, std::optional<QString> inputPathOverride, Completion<bool> done);
    void installShortcutFilter();
    void removeShortcutFilter();
    void handleTimelineModifierKey();
    // Gives the keyboard focus back to the editor area, so the shortcuts act.
    void requestEditorFocus();
    std::optional<int> validSelectedClipIndex() const;
    void runShortcutAction(ShortcutAction action);
    // Operations of other regions called by projects and shortcuts.
    void loadMedia(const QString& path, bool keepClips, bool loadCompanionProject,
                   std::function<void()> done);                                          // media/home_media.cpp
    void clearTimelineHistory();                                                         // clips/home_undo.cpp
    void undoTimelineAction();                                                           // clips/home_undo.cpp
    void redoTimelineAction();                                                           // clips/home_undo.cpp
    void selectAdjacentClipOnTimeline(bool previous);                                    // clips/home_clip_list.cpp
    void confirmDeleteSelectedClip();                                                    // clips/home_clip_list.cpp
    void deleteSelectedClip();                                                           // clips/home_clip_list.cpp
    void setSelectedClipStart();                                                         // clips/home_clip_list.cpp
    void setSelectedClipEnd();                                                           // clips/home_clip_list.cpp
    void changeTimelineZoom(double delta, std::optional<double> anchorRatio = std::nullopt);  // timeline/home_timeline.cpp
    void playOrPauseFromUser();                                                          // preview/home_preview.cpp
    void previewSelectedClip();                                                          // preview/home_preview.cpp
    void togglePreviewMute();                                                            // preview/home_preview.cpp
    void seekToFromUser(std::chrono::microseconds target, bool updateImmediately = false);  // preview/home_preview.cpp
    void seekToSelectedClipStartFromUser();                                              // preview/home_preview.cpp
    void seekToSelectedClipEndFromUser();                                                // preview/home_preview.cpp
    void seekRelativeFromUser(std::chrono::microseconds delta);                          // preview/home_preview.cpp
    void seekFrame(bool forward);                                                        // preview/home_preview.cpp
    void seekKeyframe(bool forward);                                                     // preview/home_preview.cpp
    std::chrono::microseconds effectiveDuration() const;                                 // preview/home_preview.cpp
    void exportEnabledClips();                                                           // export/home_export_panel.cpp
    void syncAdvancedControllers();                                                      // export/home_export_panel.cpp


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
    TextController m_outputFolderController;
    TextController m_subtitlePathController;
    TextController m_ffmpegPathController;
    TextController m_ffprobePathController;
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
    QList<TimelineHistoryEntry> m_undoStack;
    QList<TimelineHistoryEntry> m_redoStack;

    // -- player
    std::unique_ptr<PreviewPlayer> m_player;
    QPointer<QWidget> m_videoController;
    QList<QMetaObject::Connection> m_playerSubscriptions;

    // -- values
    AppSettings m_appSettings;
    FfmpegPaths m_ffmpegPaths;
    FfmpegValidation m_ffmpegValidation = FfmpegValidation::empty(QStringLiteral("FFmpeg has not been checked yet."));
    std::optional<MediaInfo> m_mediaInfo;
    ExportSettings m_exportSettings;
    SubtitleSource m_subtitleSource = SubtitleSource::externalSource();
    QList<ClipItem> m_clips;
    QList<QString> m_thumbnailFiles;
    QList<std::chrono::microseconds> m_keyframes;
    QSet<QString> m_exportingClipIds;
    std::optional<QString> m_waveformFile;
    std::optional<int> m_selectedClipIndex;
    std::chrono::microseconds m_position{0};
    std::optional<std::chrono::microseconds> m_pendingSeekTarget;
    std::optional<std::chrono::microseconds> m_pendingSeekReportedPosition;
    int m_seekGeneration = 0;
    bool m_isSliderSeeking = false;
    QTimer* m_sliderSeekTimer = nullptr;
    std::optional<std::chrono::microseconds> m_sliderSeekTarget;
    std::chrono::microseconds m_playerDuration{0};
    double m_timelineZoom = 1.0;
    double m_timelineViewportWidth = 0.0;
    double m_volume = 100.0;
    double m_lastAudibleVolume = 100.0;
    bool m_thumbnailPreviewEnabled = false;
    bool m_isGeneratingThumbnails = false;
    bool m_waveformPreviewEnabled = false;
    bool m_previewAvailable = false;
    bool m_isGeneratingWaveform = false;
    bool m_isScanningKeyframes = false;
    bool m_previewMediaOpened = false;
    double m_thumbnailProgress = 0.0;
    int m_thumbnailPreviewCount = 12;
    double m_thumbnailPreviewScale = 1.0;
    std::chrono::microseconds m_defaultClipDuration = std::chrono::seconds(10);
    quint32 m_playheadColor = 0xFFEF5350;
    quint32 m_standardCropFrameColor = 0xFF80C7FF;
    quint32 m_portraitCropFrameColor = 0xFFFFC857;
    bool m_isPlaying = false;
    bool m_isLoadingMedia = false;
    bool m_isDropTargetActive = false;
    bool m_isExporting = false;
    bool m_ignoreExportProgress = false;
    bool m_exportCancelRequested = false;
    bool m_nativeDialogOpen = false;
    bool m_showEncodingSettings = true;
    bool m_showSidePanel = true;
    bool m_encodingSettingsDialogOpen = false;
    bool m_showKeyframeMarkers = true;
    bool m_autoOutputFolder = true;
    bool m_autoCreateClipOnMediaLoad = false;
    bool m_loopClipPreview = true;
    bool m_createClipWhenMetadataReady = false;
    AppThemeChoice m_themeChoice = AppThemeChoice::graphiteDark;
    double m_interfaceScale = 1.0;
    bool m_windowPlacementReady = false;

    // -- timeline drags and hover
    std::optional<TimelineDragMode> m_timelineDragMode;
    std::optional<int> m_timelineDragClipIndex;
    std::optional<QString> m_timelineDragReframePointId;
    double m_timelineDragContentWidth = 0.0;
    std::optional<TimelineHistoryEntry> m_timelineDragStartSnapshot;
    double m_timelineAutoScrollVelocity = 0.0;
    std::optional<QPointF> m_timelineHoverPosition;
    double m_timelineHoverContentWidth = 0.0;
    std::optional<TimelineHit> m_timelineHoverHit;
    std::optional<TimelineHit> m_timelinePointerDownHit;

    // -- preview crop, zoom and pan
    std::optional<QPointF> m_previewHoverPosition;
    std::optional<CropDragMode> m_cropDragMode;
    std::optional<QPointF> m_cropDragStartPosition;
    std::optional<ClipTransformSettings> m_cropDragStartTransform;
    double m_previewZoom = 1.0;
    QPointF m_previewPan;
    std::optional<QSizeF> m_previewViewportSize;
    bool m_isPreviewPanning = false;
    std::optional<QPointF> m_previewPanStartPosition;
    std::optional<QPointF> m_previewPanStartOffset;
    std::optional<QString> m_selectedReframePointId;
    std::optional<QString> m_cropDragReframePointId;
    std::optional<double> m_cropDragStartReframeX;
    std::optional<TimelineHistoryEntry> m_cropDragStartSnapshot;

    // -- clip preview and generations
    std::optional<std::chrono::microseconds> m_clipPreviewStart;
    std::optional<std::chrono::microseconds> m_clipPreviewEnd;
    std::optional<QString> m_clipPreviewName;
    bool m_isStartingClipPreview = false;
    bool m_isPausingClipPreview = false;
    bool m_isLoopingClipPreview = false;
    int m_mediaLoadGeneration = 0;
    int m_previewSubtitleGeneration = 0;
    std::optional<QString> m_appliedPreviewSubtitleKey;

    // -- timers and batches
    QTimer* m_windowPlacementSaveTimer = nullptr;
    QTimer* m_timelineAutoScrollTimer = nullptr;
    QTimer* m_exportProgressFlushTimer = nullptr;
    QTimer* m_logFlushTimer = nullptr;
    QHash<QString, ClipProgress> m_pendingClipProgress;  // by clip id
    QList<QString> m_pendingLogLines;
    QString m_statusText = QStringLiteral("Select a media file to begin.");
    QString m_logText;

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

    // -- projects and keyboard
    // The path of the last media load.
    QString m_loadedInputPath;
    std::unique_ptr<ShortcutFilter> m_shortcutFilter;
    QPointer<OverlayDialog> m_keyboardShortcutsDialog;
};

}  // namespace pellorin
