#include "app/home/pellorin_home.h"

namespace pellorin {

// Undo and redo; not built yet.

void PellorinHome::recordTimelineHistory() {}
void PellorinHome::recordTimelineHistoryFrom(const TimelineHistoryEntry&) {}
void PellorinHome::clearTimelineHistory() {}
void PellorinHome::undoTimelineAction() {}
void PellorinHome::redoTimelineAction() {}

}  // namespace pellorin
