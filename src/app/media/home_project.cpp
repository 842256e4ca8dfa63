#include "app/home/pellorin_home.h"

namespace pellorin {

// Project save and load; not built yet.

void PellorinHome::saveProject() {}
void PellorinHome::loadProject() {}

}  // namespace pellorin
