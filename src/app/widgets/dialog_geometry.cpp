/*
 * Provides helpers for resizable dialogs: resizeByGrip clamps a grip-dragged height and shifts the
 * offset by half the change, and withRememberedDialogHeights copies new heights into the settings.
 */
#include "app/widgets/dialog_geometry.h"

#include <algorithm>

namespace pellorin {

GripResize resizeByGrip(double height, double offsetY, double dy, double minHeight, double maxHeight)
{
    // For example, height 400, dy 50 and max 420 give 420, and the offset moves by +10.
    const double next = std::clamp(height + dy, minHeight, maxHeight);
    return {next, offsetY + (next - height) / 2};
}

AppSettings withRememberedDialogHeights(const AppSettings& settings, const DialogHeights& heights)
{
    return settings.copyWith({
        .settingsDialogHeight = heights.settings,
        .encodingSettingsDialogHeight = heights.encodingSettings,
        .clipSettingsDialogHeight = heights.clipSettings,
    });
}

}  // namespace pellorin
