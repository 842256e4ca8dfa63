#include "app/home/pellorin_home.h"

namespace pellorin {

// Reframe points and the portrait crop; not built yet.

void PellorinHome::setMotionCropEnabled(int, bool) {}

}  // namespace pellorin
