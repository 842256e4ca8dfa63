#include "app/home/pellorin_home.h"

namespace pellorin {

// Crops and the clip settings dialog; not built yet.

void PellorinHome::toggleMotionCrop(int) {}
void PellorinHome::toggleStaticCropFrame(int) {}
void PellorinHome::showClipSettingsDialog(int) {}

}  // namespace pellorin
