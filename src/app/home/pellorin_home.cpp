/*
 * Builds the home screen from its environment and drives its lifecycle: the constructor reads the
 * settings and applies the theme before building the page, the first show runs start(), and the
 * destructor runs end(). start() connects window events and checks the playback library, then
 * loadInitialState applies the settings read earlier, restores the placement and defers the FFmpeg
 * check until after the first frame. Every state change funnels into requestRebuild, which
 * coalesces into one queued rebuildNow that refreshes each region in a fixed order and emits
 * rebuilt. The settings mirror copies between AppSettings and the widget's own fields both ways.
 */
#include "app/home/pellorin_home.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QTimer>

#include "app/shell/first_frame.h"
#include "app/shell/theme_transition.h"
#include "app/shell/window_control.h"
#include "app/theme/app_theme.h"
#include "app/theme/theme_style.h"
#include "playback/mpv_player.h"
#include "platform/open_folder.h"
#include "services/background.h"
#include "services/export_runner.h"
#include "services/preview_runtime.h"

namespace pellorin {

namespace {

std::shared_ptr<SettingsStore> storeOf(const HomeEnvironment& environment)
{
    // A missing store falls back to an INI store.
    return environment.settingsStore ? environment.settingsStore : std::make_shared<IniSettingsStore>();
}

FfmpegService ffmpegServiceOf(const HomeEnvironment& environment)
{
    return environment.programSearch ? FfmpegService(*environment.programSearch) : FfmpegService();
}

QList<DisplayInfo> screenDisplays()
{
    QList<DisplayInfo> result;
    // Each screen gives its full size and its available geometry, the part left after task bars
    // and docks.
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect available = screen->availableGeometry();
        result.append(DisplayInfo{.id = screen->name(),
                                  .size = QSizeF(screen->geometry().size()),
                                  .visiblePosition = QPointF(available.topLeft()),
                                  .visibleSize = QSizeF(available.size())});
    }
    return result;
}

}  // namespace

HomeEnvironment HomeEnvironment::system()
{
    HomeEnvironment environment;
    environment.previewAvailable = [] {
        try {
            return PreviewRuntime::isAvailable();
        } catch (const std::exception&) {
            return false;  // a file system that cannot answer counts as no library
        }
    };
    environment.createPlayer = []() -> std::unique_ptr<PreviewPlayer> {
        QString error;
        std::unique_ptr<MpvPlayer> player = MpvPlayer::create(PreviewRuntime::libraryPath(), {}, &error);
        // A null player turns the reported error text into the exception that createPlayer is
        // meant to throw.
        if (!player) throw std::runtime_error(error.toStdString());
        return player;
    };
    // The same factory serves the worker path, so the real machine makes its player off the GUI
    // thread at the first load; preparePlayer stays empty.
    environment.createPlayerOnWorker = environment.createPlayer;
    environment.dialogs = std::make_shared<SystemNativeDialogs>();
    environment.displays = screenDisplays;
    return environment;
}

PellorinHome::PellorinHome(QWidget* parent) : PellorinHome(HomeEnvironment::system(), parent) {}

// The initialisers read `environment` before m_environment moves it; this holds because
// m_settingsRepository and m_ffmpegService are declared before m_environment.
PellorinHome::PellorinHome(HomeEnvironment environment, QWidget* parent)
    : QWidget(parent),
      m_settingsRepository(storeOf(environment)),
      m_ffmpegService(ffmpegServiceOf(environment)),
      m_environment(std::move(environment))
{
    // A test environment may leave these empty; the defaults fill them so later code calls them
    // without checks.
    if (!m_environment.dialogs) m_environment.dialogs = std::make_shared<SystemNativeDialogs>();
    if (!m_environment.displays) m_environment.displays = screenDisplays;
    if (!m_environment.openFolder) m_environment.openFolder = openFolder;
    setObjectName(QStringLiteral("pellorinHome"));
    setAcceptDrops(true);
    // Every change of the clip list goes to answerClipListChange.
    m_clipList.setChangeHandler([this](const ClipListChange& change) { answerClipListChange(change); });
    // The saved theme is in force before the page is built, so its widgets
    // are styled once.
    readInitialSettings();
    buildPage();
}

PellorinHome::~PellorinHome()
{
    // end() runs here also for a screen never shown, whose timers are still null and whose
    // connection list is empty.
    end();
}

void PellorinHome::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show starts the screen; start() sets m_started at once.
    if (!m_started) start();
}

// ---------------------------------------------------------------- Start

void PellorinHome::start()
{
    m_started = true;
    connectWindowEvents();

    checkPlaybackLibrary();

    // The editor area holds the keyboard focus from the first show on.
    if (m_editorFocusNode) m_editorFocusNode->setFocus(Qt::OtherFocusReason);
    installShortcutFilter();
    loadInitialState();
    // Joined exports of earlier runs that crashed left their working folders.
    runAfterFirstFrame(this, this, [this] {
        // The cleanup runs on a background worker once the first frame is out; its result is
        // ignored.
        runInBackground<bool>(
            this,
            [] {
                ExportRunner::clearStaleWorkingFolders(QDir::tempPath());
                return true;
            },
            [](const Outcome<bool>&) {});
    });
}

void PellorinHome::readInitialSettings()
{
    // The outcome is kept whether or not it failed, for loadInitialState; only a successful one
    // sets theme and scale here.
    m_initialSettings = m_settingsRepository.loadSettings().result();
    if (m_initialSettings->ok()) {
        const AppSettings& settings = m_initialSettings->value();
        m_themeChoice = settings.themeChoice();
        m_interfaceScale = settings.interfaceScale();
    }
    // On a failed read refreshTheme still runs, with the default theme and scale.
    refreshTheme();
}

void PellorinHome::loadInitialState()
{
    // The settings were read before the page was built, so the saved theme
    // and placement show without a flash.
    const Outcome<AppSettings> loaded = std::exchange(m_initialSettings, std::nullopt).value();

    // std::exchange empties m_initialSettings, so value() on a second call would throw
    // std::bad_optional_access; start() runs only once.
    if (loaded.ok()) {
        applyLoadedSettings(loaded.value());
        updateWindowTitle();
        restoreWindowPlacement(loaded.value().windowPlacement());
    } else {
        // The document stays in the store under its own key; the defaults
        // apply and nothing is restored.
        m_unreadableSettingsError = loaded.error();
        appendLog(QStringLiteral("Settings could not be read: ") + loaded.error());
        updateWindowTitle();
        requestRebuild();
    }
    // The check starts programs; it waits for the first frame, which it
    // would otherwise slow down. A check started meanwhile supersedes it.
    m_statusText = QStringLiteral("Checking FFmpeg...");
    requestRebuild();
    const int generation = m_ffmpegCheckGeneration;
    runAfterFirstFrame(this, this, [this, generation] {
        if (generation == m_ffmpegCheckGeneration) discoverAndValidateFfmpeg();
    });
}

void PellorinHome::applyLoadedSettings(const AppSettings& settings)
{
    m_appSettings = settings;
    // The mirror is set first because syncAdvancedControllers and refreshTheme read its fields.
    applySettingsMirror(settings);
    syncAdvancedControllers();
    // The theme is in force before the first paint.
    refreshTheme();
    requestRebuild();
}

// ---------------------------------------------------------------- The settings mirror

void PellorinHome::applySettingsMirror(const AppSettings& settings)
{
    m_exportSettings = settings.exportSettings();
    m_showEncodingSettings = settings.showEncodingSettings();
    m_showSidePanel = settings.showSidePanel();
    m_thumbnailPreviewEnabled = settings.thumbnailPreviewEnabled();
    m_waveformPreviewEnabled = settings.waveformPreviewEnabled();
    m_showKeyframeMarkers = settings.showKeyframeMarkers();
    m_thumbnailPreviewCount = settings.thumbnailPreviewCount();
    m_thumbnailPreviewScale = settings.thumbnailPreviewScale();
    m_defaultClipDuration = settings.defaultClipDuration();
    m_playheadColor = settings.playheadColor();
    m_standardCropFrameColor = settings.standardCropFrameColor();
    m_portraitCropFrameColor = settings.portraitCropFrameColor();
    m_interfaceScale = settings.interfaceScale();
    m_themeChoice = settings.themeChoice();
    m_autoOutputFolder = settings.autoOutputFolder();
    m_autoCreateClipOnMediaLoad = settings.autoCreateClipOnMediaLoad();
    m_loopClipPreview = settings.loopClipPreview();
    // An unchanged volume keeps the last audible one; an unchanged path
    // keeps the text as typed.
    if (settings.volume() != m_volume) {
        m_volume = settings.volume();
        // A volume of 0 leaves m_lastAudibleVolume as it was: 0.6 followed by 0 keeps 0.6 for
        // unmuting.
        if (m_volume > 0) m_lastAudibleVolume = m_volume;
    }
    for (const auto& [controller, path] : {std::pair{&m_outputFolderController, &settings.outputFolder()},
                                           std::pair{&m_ffmpegPathController, &settings.ffmpegPath()},
                                           std::pair{&m_ffprobePathController, &settings.ffprobePath()}}) {
        // Comparing the trimmed text keeps a field reading " /out " as typed while the stored path
        // is "/out".
        if (controller->trimmedText() != *path) controller->setText(*path);
    }
}

AppSettings PellorinHome::settingsFromMirror() const
{
    // The path fields are trimmed when read back, so surrounding spaces never reach the store;
    // values outside the mirror, such as the window placement, stay as m_appSettings has them.
    return m_appSettings.copyWith({
        .ffmpegPath = m_ffmpegPathController.trimmedText(),
        .ffprobePath = m_ffprobePathController.trimmedText(),
        .outputFolder = m_outputFolderController.trimmedText(),
        .exportSettings = m_exportSettings,
        .showEncodingSettings = m_showEncodingSettings,
        .showSidePanel = m_showSidePanel,
        .thumbnailPreviewEnabled = m_thumbnailPreviewEnabled,
        .waveformPreviewEnabled = m_waveformPreviewEnabled,
        .showKeyframeMarkers = m_showKeyframeMarkers,
        .thumbnailPreviewCount = m_thumbnailPreviewCount,
        .thumbnailPreviewScale = m_thumbnailPreviewScale,
        .defaultClipDuration = m_defaultClipDuration,
        .playheadColor = m_playheadColor,
        .standardCropFrameColor = m_standardCropFrameColor,
        .portraitCropFrameColor = m_portraitCropFrameColor,
        .interfaceScale = m_interfaceScale,
        .themeChoice = m_themeChoice,
        .autoOutputFolder = m_autoOutputFolder,
        .autoCreateClipOnMediaLoad = m_autoCreateClipOnMediaLoad,
        .loopClipPreview = m_loopClipPreview,
        .volume = m_volume,
    });
}

// ---------------------------------------------------------------- Saving

void PellorinHome::persistSettings(std::function<void()> done)
{
    // m_appSettings takes the mirror first, so a later window-placement save builds on these
    // values.
    m_appSettings = settingsFromMirror();
    saveAppSettings(m_appSettings, std::move(done));
}

void PellorinHome::saveAppSettings(const AppSettings& settings, std::function<void()> done)
{
    // `done` runs whether or not the save succeeded.
    m_settingsRepository.saveSettings(settings, this, [this, done = std::move(done)](const Outcome<void>& outcome) {
        if (!outcome.ok()) appendLog(QStringLiteral("Settings could not be saved: ") + outcome.error());
        if (done) done();
    });
}

// ---------------------------------------------------------------- End

void PellorinHome::end()
{
    *m_exportAlive = false;
    removeShortcutFilter();
    endPreview();
    // The timers are deleted, not just stopped, so no pending timeout fires into a screen being
    // destroyed; the nulled pointers keep a second end() harmless.
    for (QTimer** timer : {&m_windowPlacementSaveTimer, &m_logFlushTimer}) {
        delete *timer;
        *timer = nullptr;
    }
    dropExportProgressBatch();
    m_timelinePointer.shutDown();
    m_sliderSeek.shutDown();
    disconnectWindowEvents();
}

// ---------------------------------------------------------------- Rebuild

void PellorinHome::requestRebuild()
{
    m_rebuildRequested = true;
    // Calls made before the queued rebuildNow runs post nothing more; m_rebuildRequested alone
    // records that there is work.
    if (m_rebuildPosted) return;
    m_rebuildPosted = true;
    QMetaObject::invokeMethod(this, &PellorinHome::rebuildNow, Qt::QueuedConnection);
}

void PellorinHome::rebuildNow()
{
    // The posted flag clears before the refresh, so a requestRebuild made during a refresh posts a
    // fresh rebuild instead of being lost.
    m_rebuildPosted = false;
    if (!m_rebuildRequested) return;
    m_rebuildRequested = false;
    ++m_rebuildCount;
    // The regions refresh in this fixed order, with the theme first so every region refreshes
    // under the theme in force.
    refreshTheme();
    refreshSetupBar();
    refreshSidePanel();
    refreshTimeline();
    refreshExportFooter();
    refreshQueueBar();
    refreshDropOverlay();
    refreshPreview();
    emit rebuilt();
}

void PellorinHome::refreshTheme()
{
    // Nothing happens unless the theme choice or scale changed since they were last applied.
    if (m_appliedThemeChoice == m_themeChoice && m_appliedInterfaceScale == m_interfaceScale) return;
    // The look the screen starts in shows at once; a later change fades in.
    const bool first = !m_appliedThemeChoice;
    m_appliedThemeChoice = m_themeChoice;
    m_appliedInterfaceScale = m_interfaceScale;
    const double scale = clampInterfaceScale(m_interfaceScale);
    const ThemeData theme = scaledTheme(themeDataFor(themePalette(enumIndex(m_themeChoice))), scale);
    const auto apply = [&theme, scale] { ApplicationTheme::apply(theme, scale); };
    // When the new theme and scale equal those already in force, a fade would show no change, so
    // they apply at once.
    const bool same = theme == ApplicationTheme::current() && scale == ApplicationTheme::currentTextScale();
    if (first || same) apply();
    else ThemeTransition::crossFade(window(), apply);
}

// ---------------------------------------------------------------- Drops

void PellorinHome::dragEnterEvent(QDragEnterEvent* event)
{
    // Every drag is accepted, whatever it carries; the drop decides whether it holds a file.
    event->acceptProposedAction();
    m_isDropTargetActive = true;
    requestRebuild();
}

void PellorinHome::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
    m_isDropTargetActive = false;
    requestRebuild();
}

void PellorinHome::dropEvent(QDropEvent* event)
{
    event->acceptProposedAction();
    m_isDropTargetActive = false;
    requestRebuild();
    // Only the first dropped file loads; the others are ignored.
    const QList<QUrl> urls = event->mimeData() ? event->mimeData()->urls() : QList<QUrl>();
    if (urls.isEmpty()) return;
    // toLocalFile gives an empty string for a non-file URL, which then loads nothing.
    const QString path = urls.first().toLocalFile();
    if (path.isEmpty()) return;
    loadMedia(path);
}

void PellorinHome::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The drop overlay covers the whole widget, so it follows each resize.
    if (m_pageUi.dropOverlay) m_pageUi.dropOverlay->setGeometry(rect());
    refreshSidePanelHeader();
}

}  // namespace pellorin
