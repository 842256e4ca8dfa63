#include <algorithm>

#include "app/home/pellorin_home.h"

namespace pellorin {

// Clip list operations; not built yet.

void PellorinHome::confirmClearAllClips() {}
void PellorinHome::addClip() {}
void PellorinHome::duplicateSelectedClip() {}

// Placeholders until the clip list lands: the clips sorted by start, end
// and list index, and the selection.
QList<std::pair<ClipItem, int>> PellorinHome::timelineOrderedClips() const
{
    QList<std::pair<ClipItem, int>> ordered;
    for (int i = 0; i < m_clips.size(); ++i) ordered.append({m_clips[i], i});
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        if (a.first.start() != b.first.start()) return a.first.start() < b.first.start();
        if (a.first.end() != b.first.end()) return a.first.end() < b.first.end();
        return a.second < b.second;
    });
    return ordered;
}

void PellorinHome::selectClipIndex(std::optional<int> index)
{
    m_selectedClipIndex = index;
    requestRebuild();
}

}  // namespace pellorin
