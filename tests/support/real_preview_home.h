#pragma once

#include <QString>

#include "app/home/pellorin_home.h"

namespace fixtures {

// A home environment with the real libmpv preview (no audio output), a
// settings store in memory, one 1920x1080 display and the programs looked
// for in `programDir`.
pellorin::HomeEnvironment realPreviewEnvironment(const QString& programDir);

}  // namespace fixtures
