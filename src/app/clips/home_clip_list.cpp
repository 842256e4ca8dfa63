#include "app/home/pellorin_home.h"

namespace pellorin {

// Clip list operations; not built yet.

void PellorinHome::confirmClearAllClips() {}
void PellorinHome::addClip() {}
void PellorinHome::duplicateSelectedClip() {}

}  // namespace pellorin
