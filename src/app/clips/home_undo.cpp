#include "app/home/pellorin_home.h"

namespace pellorin {

// Undo and redo of timeline edits.

// Empties both stacks and forgets the snapshots of drags in progress.
void PellorinHome::clearTimelineHistory()
{
    m_undoStack.clear();
    m_redoStack.clear();
    m_timelineDragStartSnapshot.reset();
    m_cropDragStartSnapshot.reset();
}

}  // namespace pellorin
