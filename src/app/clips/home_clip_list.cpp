#include "app/home/pellorin_home.h"

namespace pellorin {

// Clip list operations; not built yet.

void PellorinHome::confirmClearAllClips() {}
void PellorinHome::addClip() {}
void PellorinHome::duplicateSelectedClip() {}
void PellorinHome::selectAdjacentClipOnTimeline(bool) {}
void PellorinHome::confirmDeleteSelectedClip() {}
void PellorinHome::deleteSelectedClip() {}
void PellorinHome::setSelectedClipStart() {}
void PellorinHome::setSelectedClipEnd() {}

// Placeholders until the clip operations land: the write path stores the
// clip and rebuilds; the selection only selects.
void PellorinHome::updateClip(int index, const ClipItem& clip, bool)
{
    if (index < 0 || index >= m_clips.size()) return;
    m_clips[index] = clip;
    requestRebuild();
}

void PellorinHome::selectClipIndex(int index, bool)
{
    if (index < 0 || index >= m_clips.size()) return;
    m_selectedClipIndex = index;
    requestRebuild();
}

}  // namespace pellorin
