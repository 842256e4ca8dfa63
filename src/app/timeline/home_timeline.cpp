#include "app/home/pellorin_home.h"

namespace pellorin {

// The timeline panel; not built yet.

void PellorinHome::changeTimelineZoom(double, std::optional<double>) {}

}  // namespace pellorin
