// The settings dialog as the home screen opens it and applies its outcome,
// and the remembered dialog heights.

#include <QUrl>

#include "app/home/pellorin_home.h"
#include "app/settings_dialog/ui_settings_dialog.h"
#include "app/shell/window_control.h"
#include "app/widgets/dialog_geometry.h"

namespace pellorin {

// Reads the eleven dialog values out of the settings that mirror the home state.
UiSettingsValues PellorinHome::uiSettingsValues() const
{
    return UiSettingsValues::of(settingsFromMirror());
}

// Only the eleven dialog fields are written over the current mirror settings, so every other
// setting stays as it is; the rebuild request follows so the window reflects the change.
void PellorinHome::setUiSettingsValues(const UiSettingsValues& values)
{
    applySettingsMirror(values.appliedTo(settingsFromMirror()));
    requestRebuild();
}

// Only the six visual values are taken from the working set and laid over the live ones. The
// default clip duration, the thumbnail count and the three switches therefore keep their live
// state until Apply.
void PellorinHome::previewUiSettings(const UiSettingsValues& working)
{
    UiSettingsValues shown = uiSettingsValues();
    shown.themeChoice = working.themeChoice;
    shown.interfaceScale = working.interfaceScale;
    shown.thumbnailPreviewScale = working.thumbnailPreviewScale;
    shown.playheadColor = working.playheadColor;
    shown.standardCropFrameColor = working.standardCropFrameColor;
    shown.portraitCropFrameColor = working.portraitCropFrameColor;
    setUiSettingsValues(shown);
}

// Opens the dialog on the live values and hands its result to applyUiSettingsOutcome when it
// finishes; the dialog opens itself from its constructor.
void PellorinHome::showUiSettings()
{
    // The opening height is 0.8 of the display's visible height, or of the
    // window's when no display is found.
    double visibleHeight = window()->height();
    if (m_windowControl) {
        if (const auto display = displayForRect(QRectF(m_windowControl->bounds())))
            visibleHeight = displayVisibleRect(*display).height();
    }
    // A saved height wins. With no saved height and a visible height of 1000, the dialog opens at
    // 800; limits are applied later by settingsDialogGeometry.
    const double height = initialSettingsDialogHeight(m_appSettings.settingsDialogHeight(), visibleHeight);

    UiSettingsDialogHooks hooks;
    hooks.preview = [this](const UiSettingsValues& working) { previewUiSettings(working); };
    hooks.buildFfmpegSettings = [this](QWidget* parent) { return buildFfmpegSettings(parent); };
    // Each height reported by the dialog is saved at once through rememberDialogHeight, separately
    // from the outcome.
    hooks.rememberHeight = [this](double h) { rememberDialogHeight({.settings = h}); };
    hooks.openHomePage = [this] { openHomePage(); };
    auto* settings = new UiSettingsDialog(this, uiSettingsValues(), height, std::move(hooks));
    // saved, working and height are read from the dialog only when finished fires, so they hold
    // the values at close.
    connect(settings, &UiSettingsDialog::finished, this, [this, settings](bool applied) {
        applyUiSettingsOutcome(applied, settings->saved(), settings->working(), settings->height());
    });
}

void PellorinHome::applyUiSettingsOutcome(bool applied, const UiSettingsValues& saved, const UiSettingsValues& working,
                                          double height)
{
    // The final height is kept whether the dialog was applied or cancelled.
    m_appSettings = m_appSettings.copyWith({.settingsDialogHeight = height});
    if (!applied) {
        // Puts back what the live preview changed; the automatic output
        // folder switch changes only on Apply.
        UiSettingsValues restored = saved;
        restored.autoOutputFolder = m_autoOutputFolder;
        setUiSettingsValues(restored);
        persistSettings();
        return;
    }
    // Compared before the working values go in, while the live thumbnail count still holds its
    // value from before Apply.
    const bool thumbnailsDiffer = thumbnailsChanged(saved, m_thumbnailPreviewCount, working);
    setUiSettingsValues(working);
    if (thumbnailsDiffer) {
        // The old thumbnails are dropped at once; new ones are made only from the callback below.
        discardThumbnails();
    }
    // Regeneration is deferred to the callback given to persistSettings, and happens only when
    // something changed, the band is on and media is loaded.
    persistSettings([this, thumbnailsDiffer] {
        // New thumbnails for the loaded media, when the band is on.
        const bool mediaLoaded = loadedMedia().isLoaded();
        if (thumbnailsDiffer && m_thumbnailPreviewEnabled && mediaLoaded) ensureThumbnails();
    });
}

// Merges the given heights into the app settings and saves those settings straight away.
void PellorinHome::rememberDialogHeight(const DialogHeights& heights)
{
    m_appSettings = withRememberedDialogHeights(m_appSettings, heights);
    saveAppSettings(m_appSettings);
}

// Opens the build-time home page address; if the platform refuses, a message shows the address so
// it can be copied by hand.
void PellorinHome::openHomePage()
{
    const QString address = makerHomePage();
    if (!m_environment.dialogs->openUrl(QUrl(address)))
        showMessage(QStringLiteral("Could not open the Tolvanex website:\n") + address);
}

}  // namespace pellorin
