/*
 * Pure helpers behind the settings dialog: conversion between UiSettingsValues and AppSettings,
 * the entries of the colour drop-downs, the check on the default clip duration, and two-way
 * mappings between slider indices and setting values. The dialog calls the slider mappings both
 * ways: value from index when a slider moves, and index from value when its controls are
 * refreshed. thumbnailsChanged and thumbnailGenerationHeight also serve the home screen when Apply
 * is chosen. settingsDialogGeometry and initialSettingsDialogHeight decide the dialog's size
 * limits and opening height.
 */
#include "app/settings_dialog/settings_dialog_logic.h"

#include <algorithm>
#include <cmath>

#include "app/theme/app_theme.h"

namespace pellorin {

using std::chrono::microseconds;

// Each of the eleven fields comes from the getter of the same name.
UiSettingsValues UiSettingsValues::of(const AppSettings& settings)
{
    return {
        .themeChoice = settings.themeChoice(),
        .playheadColor = settings.playheadColor(),
        .standardCropFrameColor = settings.standardCropFrameColor(),
        .portraitCropFrameColor = settings.portraitCropFrameColor(),
        .interfaceScale = settings.interfaceScale(),
        .defaultClipDuration = settings.defaultClipDuration(),
        .thumbnailPreviewScale = settings.thumbnailPreviewScale(),
        .thumbnailPreviewCount = settings.thumbnailPreviewCount(),
        .autoOutputFolder = settings.autoOutputFolder(),
        .autoCreateClipOnMediaLoad = settings.autoCreateClipOnMediaLoad(),
        .loopClipPreview = settings.loopClipPreview(),
    };
}

// copyWith replaces only the eleven named fields, so any other field of `settings` passes through
// unchanged.
AppSettings UiSettingsValues::appliedTo(const AppSettings& settings) const
{
    return settings.copyWith({
        .thumbnailPreviewCount = thumbnailPreviewCount,
        .thumbnailPreviewScale = thumbnailPreviewScale,
        .defaultClipDuration = defaultClipDuration,
        .playheadColor = playheadColor,
        .standardCropFrameColor = standardCropFrameColor,
        .portraitCropFrameColor = portraitCropFrameColor,
        .interfaceScale = interfaceScale,
        .themeChoice = themeChoice,
        .autoOutputFolder = autoOutputFolder,
        .autoCreateClipOnMediaLoad = autoCreateClipOnMediaLoad,
        .loopClipPreview = loopClipPreview,
    });
}

// Built once, on the first call, as a function-local static and returned by reference. The list
// order is the order of the presets in every colour drop-down.
const QList<CropFrameColorOption>& cropFrameColorOptions()
{
    static const QList<CropFrameColorOption> options{
        {QStringLiteral("Blue"), 0xFF80C7FF},   {QStringLiteral("Amber"), 0xFFFFC857},
        {QStringLiteral("Green"), 0xFF75D18F},  {QStringLiteral("Cyan"), 0xFF72D7E8},
        {QStringLiteral("Purple"), 0xFFC6A5FF}, {QStringLiteral("Magenta"), 0xFFFF8AC6},
        {QStringLiteral("Red"), 0xFFFF7D7D},    {QStringLiteral("White"), 0xFFF2F6F8},
    };
    return options;
}

// The entries are the presets in order. When `current` matches no preset, an extra entry labelled
// by formatColorValue follows them, and "Custom..." always comes last. A preset colour gives nine
// entries, any other colour ten. The value is qint64 so the -1 marker cannot equal any quint32
// colour.
QList<ColorDropdownEntry> colorDropdownEntries(quint32 current)
{
    QList<ColorDropdownEntry> entries;
    bool preset = false;
    for (const auto& option : cropFrameColorOptions()) {
        entries.append({option.label, qint64(option.argb)});
        preset = preset || option.argb == current;
    }
    // Adding the current colour as its own entry lets the combo select it by data even when it is
    // no preset.
    if (!preset) entries.append({formatColorValue(current), qint64(current)});
    entries.append({QStringLiteral("Custom..."), kCustomColorMarker});
    return entries;
}

std::optional<QString> defaultClipDurationValidationError(std::optional<microseconds> duration)
{
    // An empty optional means the text could not be read as a duration.
    if (!duration) return QStringLiteral("Enter a valid duration.");
    // Both bounds are included: exactly 100 ms and exactly 24 hours pass.
    if (*duration < std::chrono::milliseconds(100) || *duration > std::chrono::hours(24))
        return QStringLiteral("Enter a duration from 100 ms to 24 hours.");
    return std::nullopt;
}

int thumbnailGenerationHeight(double interfaceScale, double thumbnailScale)
{
    // Scale 1.0 with size 1.5 gives 156. Scale 0.85 with size 0.5 gives 88.4 × 0.5 = 44.2, rounded
    // to 44. A NaN would pass through std::clamp unchanged, so any non-finite result maps to the
    // minimum, 32.
    const double h = std::round(interfaceScale * 104 * thumbnailScale);
    if (!std::isfinite(h)) return 32;
    return int(std::clamp(h, 32.0, 1080.0));
}

// The count is compared with the live count, but the height is compared between the saved and
// working values. Two scale pairs that round to the same generation height therefore do not force
// regeneration.
bool thumbnailsChanged(const UiSettingsValues& saved, int liveCount, const UiSettingsValues& working)
{
    return liveCount != working.thumbnailPreviewCount ||
           thumbnailGenerationHeight(saved.interfaceScale, saved.thumbnailPreviewScale) !=
               thumbnailGenerationHeight(working.interfaceScale, working.thumbnailPreviewScale);
}

// The index is clamped to 0..15. Index 0 gives 0.85, index 6 gives 1.15 and index 15 gives 1.60.
double interfaceScaleForSliderIndex(int index)
{
    // Whole hundredths, so 1.15 is exactly the value the density switch
    // compares with.
    return (85 + 5 * std::clamp(index, 0, kScaleSliderSteps)) / 100.0;
}

int sliderIndexForInterfaceScale(double scale)
{
    return std::clamp(int(std::lround((clampInterfaceScale(scale) - 0.85) / 0.05)), 0, kScaleSliderSteps);
}

// Index 0 gives 0.5, index 5 gives 1.0 and index 25 gives 3.0, in steps of 0.1.
double thumbnailScaleForSliderIndex(int index)
{
    return (5 + std::clamp(index, 0, kThumbnailScaleSliderSteps)) / 10.0;
}

int sliderIndexForThumbnailScale(double scale)
{
    if (!std::isfinite(scale)) return 5;
    return std::clamp(int(std::lround((scale - 0.5) / 0.1)), 0, kThumbnailScaleSliderSteps);
}

// For example, 40 gives 6.67, which rounds to 7 and so to 42; 0 is raised to 6. A non-finite value
// gives 12. The dialog passes 6 + 6 × index, so index 0 gives 6 and index 15 gives 96.
int thumbnailCountForSliderValue(double value)
{
    if (!std::isfinite(value)) return 12;
    return std::clamp(int(std::lround(value / 6)) * 6, 6, 96);
}

// Counts off the grid of six snap to the nearest index; 42 gives index 6.
int sliderIndexForThumbnailCount(int count)
{
    return std::clamp(int(std::lround((count - 6) / 6.0)), 0, kThumbnailCountSliderSteps);
}

// 1.15 gives "115%". The value is rounded, so 0.855 shows as "86%".
QString percentText(double value)
{
    return QStringLiteral("%1%").arg(std::lround(100 * value));
}

// A window of 800 × 700 gives width 680 (776 clamped), maximum height 676 and minimum height 360.
// A window of 300 × 250 gives width 320, maximum height 300 (226 raised) and minimum height 300.
// Taking the minimum height from the maximum keeps the clamp bounds ordered. A non-finite height
// opens at the maximum.
SettingsDialogGeometry settingsDialogGeometry(QSize window, double height)
{
    SettingsDialogGeometry g;
    g.width = std::clamp(window.width() - 24, 320, 680);
    g.maxHeight = std::max(double(window.height() - 24), 300.0);
    g.minHeight = std::min(g.maxHeight, 360.0);
    g.height = std::isfinite(height) ? std::clamp(height, g.minHeight, g.maxHeight) : g.maxHeight;
    return g;
}

// A saved height is returned as it is; limits are applied only by settingsDialogGeometry.
double initialSettingsDialogHeight(std::optional<double> saved, double visibleHeight)
{
    return saved ? *saved : 0.8 * visibleHeight;
}

}  // namespace pellorin
