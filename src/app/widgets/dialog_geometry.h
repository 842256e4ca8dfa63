#pragma once

#include <optional>

#include "models/app_settings.h"

namespace pellorin {

// A resizable dialog's size in a window: its width, the range its grip moves
// the height in, and the height shown.
struct FormDialogGeometry {
    int width = 0;
    double minHeight = 0;
    double maxHeight = 0;
    double height = 0;
};

// A grip movement `dy`: the new height within the limits and the vertical
// offset moved by half the change, so the top edge stays put.
struct GripResize {
    double height;
    double offsetY;
};
GripResize resizeByGrip(double height, double offsetY, double dy, double minHeight, double maxHeight);

// The remembered heights of the three resizable dialogs; an absent height
// keeps the saved one.
struct DialogHeights {
    std::optional<double> settings;
    std::optional<double> encodingSettings;
    std::optional<double> clipSettings;
};

// `settings` with the given dialog heights replaced. The caller saves the
// result without waiting for the save.
AppSettings withRememberedDialogHeights(const AppSettings& settings, const DialogHeights& heights);

}  // namespace pellorin
