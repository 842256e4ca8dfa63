#include "app/home/pellorin_home.h"

namespace pellorin {

// The keyboard shortcuts dialog; not built yet.

void PellorinHome::showKeyboardShortcuts() {}

}  // namespace pellorin
