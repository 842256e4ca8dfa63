#include "app/home/pellorin_home.h"

namespace pellorin {

// Undo and redo; not built yet.

void PellorinHome::recordTimelineHistory() {}
void PellorinHome::recordTimelineHistoryFrom(const TimelineHistoryEntry&) {}

}  // namespace pellorin
