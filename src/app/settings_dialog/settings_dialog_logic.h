#pragma once

#include <chrono>
#include <optional>

#include <QList>
#include <QSize>
#include <QString>

#include "app/widgets/dialog_geometry.h"
#include "models/app_settings.h"

namespace pellorin {

// The eleven values the settings dialog edits, mirrors of the home state's
// fields of the same names; by default those of AppSettings::defaults().
struct UiSettingsValues {
    AppThemeChoice themeChoice = AppSettings::defaults().themeChoice();
    quint32 playheadColor = AppSettings::defaults().playheadColor();
    quint32 standardCropFrameColor = AppSettings::defaults().standardCropFrameColor();
    quint32 portraitCropFrameColor = AppSettings::defaults().portraitCropFrameColor();
    double interfaceScale = AppSettings::defaults().interfaceScale();
    std::chrono::microseconds defaultClipDuration = AppSettings::defaults().defaultClipDuration();
    double thumbnailPreviewScale = AppSettings::defaults().thumbnailPreviewScale();
    int thumbnailPreviewCount = AppSettings::defaults().thumbnailPreviewCount();
    bool autoOutputFolder = AppSettings::defaults().autoOutputFolder();
    bool autoCreateClipOnMediaLoad = AppSettings::defaults().autoCreateClipOnMediaLoad();
    bool loopClipPreview = AppSettings::defaults().loopClipPreview();

    // The values held by `settings`.
    static UiSettingsValues of(const AppSettings& settings);
    // `settings` with these values in place.
    AppSettings appliedTo(const AppSettings& settings) const;

    bool operator==(const UiSettingsValues&) const = default;
};

// One preset of the frame colour drop-downs.
struct CropFrameColorOption {
    QString label;
    quint32 argb;
};

const QList<CropFrameColorOption>& cropFrameColorOptions();

// One entry of a colour drop-down: a preset, the current colour when it is
// no preset (labelled with its hexadecimal text), or "Custom...".
struct ColorDropdownEntry {
    QString label;
    // The colour, or -1 for "Custom...".
    qint64 value;
    bool operator==(const ColorDropdownEntry&) const = default;
};

inline constexpr qint64 kCustomColorMarker = -1;

// The entries of a colour drop-down whose current colour is `current`.
QList<ColorDropdownEntry> colorDropdownEntries(quint32 current);

// The error text for a default clip duration (none when it is readable and
// from 100 ms to 24 hours, both included).
std::optional<QString> defaultClipDurationValidationError(std::optional<std::chrono::microseconds> duration);

// The height thumbnails are generated at for an interface scale and a
// thumbnail size: round(scale × 104 × size), within 32..1080.
int thumbnailGenerationHeight(double interfaceScale, double thumbnailScale);

// Whether Apply must drop and regenerate the thumbnails: the count differs
// from the live one, or the generation height differs from the saved one.
bool thumbnailsChanged(const UiSettingsValues& saved, int liveCount, const UiSettingsValues& working);

// The sliders: element size 0.85..1.6 in 15 steps, thumbnail size 0.5..3.0
// in 25 steps, thumbnail count 6..96 in 15 steps of 6.
inline constexpr int kScaleSliderSteps = 15;
inline constexpr int kThumbnailScaleSliderSteps = 25;
inline constexpr int kThumbnailCountSliderSteps = 15;
double interfaceScaleForSliderIndex(int index);
int sliderIndexForInterfaceScale(double scale);
double thumbnailScaleForSliderIndex(int index);
int sliderIndexForThumbnailScale(double scale);
// The count a slider value gives: round(value / 6) × 6 within 6..96.
int thumbnailCountForSliderValue(double value);
int sliderIndexForThumbnailCount(int count);
// "<round(100 × value)>%".
QString percentText(double value);

// Width and height limits of the settings dialog in a window of `window`
// size, and a height kept within them.
using SettingsDialogGeometry = FormDialogGeometry;
SettingsDialogGeometry settingsDialogGeometry(QSize window, double height);

// The height the dialog opens with: the saved one, else 0.8 of the visible
// height of the display (or of the window when no display was found).
double initialSettingsDialogHeight(std::optional<double> saved, double visibleHeight);

}  // namespace pellorin
