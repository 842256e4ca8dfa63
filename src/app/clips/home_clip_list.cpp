#include "app/home/pellorin_home.h"

namespace pellorin {

// Clip list operations; not built yet.

void PellorinHome::confirmClearAllClips() {}
void PellorinHome::addClip() {}
void PellorinHome::duplicateSelectedClip() {}

// Placeholders of the clip list, history and crop operations the timeline
// calls; each does the least its callers rely on.

void PellorinHome::updateClip(int index, const ClipItem& clip, bool cancelPreview)
{
    if (index < 0 || index >= m_clips.size()) return;
    if (cancelPreview) cancelClipPreview();
    QList<ClipItem> clips = m_clips;
    clips[index] = clip;
    m_clips = clips;
    requestRebuild();
}

void PellorinHome::selectClipIndex(std::optional<int> index, bool reveal)
{
    m_selectedClipIndex = index;
    m_selectedReframePointId.reset();
    if (reveal) scrollSelectedClipIntoView();
    requestRebuild();
}

void PellorinHome::scrollSelectedClipIntoView() {}

void PellorinHome::deleteClipAt(int index)
{
    if (index < 0 || index >= m_clips.size()) return;
    cancelClipPreview();
    recordTimelineHistory();
    QList<ClipItem> clips = m_clips;
    clips.removeAt(index);
    m_clips = clips;
    if (m_selectedClipIndex) {
        if (*m_selectedClipIndex == index) m_selectedClipIndex.reset();
        else if (*m_selectedClipIndex > index) m_selectedClipIndex = *m_selectedClipIndex - 1;
    }
    requestRebuild();
}

void PellorinHome::deleteSelectedClip()
{
    if (m_selectedClipIndex) deleteClipAt(*m_selectedClipIndex);
}

void PellorinHome::duplicateClipAt(int) {}
void PellorinHome::addClipAtPlayhead() { addClip(); }
void PellorinHome::setSelectedClipStart() {}
void PellorinHome::setSelectedClipEnd() {}
void PellorinHome::toggleMotionCrop(int) {}
void PellorinHome::toggleStaticCropFrame(int) {}
void PellorinHome::deleteSelectedReframePoint(int) {}
void PellorinHome::showClipSettingsDialog(int) {}

TimelineHistoryEntry PellorinHome::timelineHistorySnapshot() const
{
    QString signature = QString::fromStdString(clipsToJson(m_clips).dump());
    signature += QLatin1Char('|') + (m_selectedClipIndex ? QString::number(*m_selectedClipIndex) : QString());
    signature += QLatin1Char('|') + m_selectedReframePointId.value_or(QString());
    return {m_clips, m_selectedClipIndex, m_selectedReframePointId, signature};
}

void PellorinHome::recordTimelineHistory()
{
    const TimelineHistoryEntry entry = timelineHistorySnapshot();
    if (m_undoStack.isEmpty() || m_undoStack.last().signature != entry.signature) m_undoStack.append(entry);
    while (m_undoStack.size() > 80) m_undoStack.removeFirst();
    m_redoStack.clear();
}

void PellorinHome::recordTimelineHistoryFrom(const TimelineHistoryEntry& entry)
{
    if (entry.signature == timelineHistorySnapshot().signature) return;
    if (m_undoStack.isEmpty() || m_undoStack.last().signature != entry.signature) m_undoStack.append(entry);
    while (m_undoStack.size() > 80) m_undoStack.removeFirst();
    m_redoStack.clear();
}

void PellorinHome::undoTimelineAction()
{
    while (!m_undoStack.isEmpty()) {
        const TimelineHistoryEntry current = timelineHistorySnapshot();
        const TimelineHistoryEntry entry = m_undoStack.takeLast();
        if (entry.signature == current.signature) continue;
        m_redoStack.append(current);
        m_clips = entry.clips;
        m_selectedClipIndex = entry.selectedClipIndex;
        m_selectedReframePointId = entry.selectedReframePointId;
        m_timelineDragMode.reset();
        m_timelineDragClipIndex.reset();
        m_timelineDragReframePointId.reset();
        stopTimelineAutoScroll();
        requestRebuild();
        return;
    }
}

void PellorinHome::redoTimelineAction()
{
    while (!m_redoStack.isEmpty()) {
        const TimelineHistoryEntry current = timelineHistorySnapshot();
        const TimelineHistoryEntry entry = m_redoStack.takeLast();
        if (entry.signature == current.signature) continue;
        m_undoStack.append(current);
        m_clips = entry.clips;
        m_selectedClipIndex = entry.selectedClipIndex;
        m_selectedReframePointId = entry.selectedReframePointId;
        m_timelineDragMode.reset();
        m_timelineDragClipIndex.reset();
        m_timelineDragReframePointId.reset();
        stopTimelineAutoScroll();
        requestRebuild();
        return;
    }
}

bool PellorinHome::canUndoTimeline() const { return !m_undoStack.isEmpty(); }
bool PellorinHome::canRedoTimeline() const { return !m_redoStack.isEmpty(); }

}  // namespace pellorin
