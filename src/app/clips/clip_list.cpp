/*
 * Applies every change to the clip list, its selection and its undo history, and tells the owner's
 * change handler what to refresh. edit() and replace() first call record(), which snapshots the
 * state as it stands before the change, then write the new clips and selection, then notify.
 * undo() and redo() return the entry to restore and hand the history the current snapshot for the
 * other direction. restore() then writes that entry back, merged with the export's current state.
 * Snapshots use the history's signature cache, which takeDigests() can fill with digests made
 * elsewhere.
 */
#include "app/clips/clip_list.h"

#include "app/clips/clips_logic.h"

namespace pellorin {

std::optional<int> ClipList::indexOf(const QList<ClipItem>& clips, const QString& id)
{
    // A linear scan; with duplicate ids the first match wins.
    for (int i = 0; i < clips.size(); ++i)
        if (clips[i].id() == id) return i;
    return std::nullopt;
}

bool ClipList::edit(const ClipEdit& edit)
{
    // A bad index returns before anything is recorded. An edit without a clip skips the check, so
    // a record-only edit with index -1 is accepted.
    if (edit.clip && !contains(edit.index)) return false;
    record(edit.dragStart, edit.record);
    if (edit.clip) {
        m_clips[edit.index] = *edit.clip;
        // Only when the edited clip is the selected one is its reframe point checked again, so a
        // point the new value no longer holds is replaced.
        if (m_selectedClipIndex == edit.index) m_selectedReframePointId = validReframePointId(*edit.clip);
    }
    if (edit.select) {
        m_selectedClipIndex = edit.select->clipIndex;
        m_selectedReframePointId = edit.select->reframePointId;
    }
    // A record-only edit sends nothing from here; only record() may notify, and only with a screen
    // refresh.
    if (edit.clip || edit.select) notify(edit.refresh, edit.index);
    return true;
}

void ClipList::replace(const ClipListEdit& edit)
{
    record(std::nullopt, edit.record);
    m_clips = edit.clips;
    if (edit.select) {
        m_selectedClipIndex = edit.select->clipIndex;
        m_selectedReframePointId = edit.select->reframePointId;
    }
    // Index -1 tells the owner the whole list changed, not one clip.
    notify(edit.refresh, -1);
}

void ClipList::select(const ClipSelection& selection, ClipRefresh refresh)
{
    m_selectedClipIndex = selection.clipIndex;
    m_selectedReframePointId = selection.reframePointId;
    notify(refresh, -1);
}

std::optional<QString> ClipList::validReframePointId(const ClipItem& clip) const
{
    return clips::validReframePointId(clip, m_selectedReframePointId);
}

void ClipList::record(const std::optional<TimelineHistoryEntry>& dragStart, bool now)
{
    if (!dragStart && !now) return;
    // One snapshot serves both steps, taken before any field below changes.
    const TimelineHistoryEntry current = snapshot();
    bool recorded = false;
    // A drag's own step comes before the step of the edit that ends it.
    if (dragStart) recorded = m_history.recordFrom(*dragStart, current);
    if (now) {
        // Unlike recordFrom, this step always counts as recorded.
        m_history.record(current);
        recorded = true;
    }
    // The undo and redo buttons follow the history.
    if (recorded) notify(ClipRefresh::screen, -1);
}

void ClipList::notify(ClipRefresh refresh, int index)
{
    // A refresh of none is dropped here, as is any change made before a handler is set.
    if (refresh != ClipRefresh::none && m_changed) m_changed({refresh, index});
}

// ---------------------------------------------------------------- Undo and redo

TimelineHistoryEntry ClipList::snapshot() const
{
    return TimelineHistoryEntry::of(m_clips, m_selectedClipIndex, m_selectedReframePointId, &m_history.signatureCache());
}

std::optional<TimelineHistoryEntry> ClipList::undo()
{
    if (!m_history.canUndo()) return std::nullopt;
    // The current state goes in so that redo can come back to it.
    return m_history.undo(snapshot());
}

std::optional<TimelineHistoryEntry> ClipList::redo()
{
    if (!m_history.canRedo()) return std::nullopt;
    return m_history.redo(snapshot());
}

void ClipList::restore(const TimelineHistoryEntry& entry, const QSet<QString>& running,
                       const QHash<QString, ClipProgress>& ends)
{
    std::optional<int> selected;
    if (entry.selectedClipIndex && !entry.clips.isEmpty()) {
        // An out-of-range stored index falls back to the last clip: index 5 in a three-clip entry
        // selects index 2. An empty entry leaves no selection.
        selected = *entry.selectedClipIndex >= 0 && *entry.selectedClipIndex < entry.clips.size()
                       ? *entry.selectedClipIndex
                       : int(entry.clips.size()) - 1;
    }
    // An entry taken mid-export must not leave a clip running, nor bring
    // back a failure that a retry has since replaced.
    m_clips = clips::withCurrentExportState(entry.clips, m_clips, running, ends);
    m_selectedClipIndex = selected;
    // Needed although the next line overwrites it: validReframePointId reads
    // m_selectedReframePointId, so this makes it test the entry's point.
    m_selectedReframePointId = entry.selectedReframePointId;
    m_selectedReframePointId = selected ? validReframePointId(m_clips[*selected]) : std::nullopt;
    notify(ClipRefresh::screen, -1);
}

void ClipList::clearHistory()
{
    m_history.clear();
}

void ClipList::takeDigests(const QList<ClipItem>& clips, const QList<QByteArray>& digests)
{
    // These digests land in the cache that snapshot() passes to every history entry.
    m_history.signatureCache().insert(clips, digests);
}

}  // namespace pellorin
