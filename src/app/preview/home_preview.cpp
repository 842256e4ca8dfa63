#include "app/home/pellorin_home.h"

namespace pellorin {

// The preview's subtitle track; not built yet.

void PellorinHome::syncPreviewSubtitleTrack() {}

}  // namespace pellorin
