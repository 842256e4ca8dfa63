#include <QTimer>

#include "app/clips/clips_logic.h"
#include "app/home/pellorin_home.h"
#include "services/background.h"

namespace pellorin {

// ---------------------------------------------------------------- Recording

void PellorinHome::clearTimelineHistory()
{
    m_clipList.clearHistory();
    m_timelinePointer.forgetSnapshot();
    m_cropDrag.forgetSnapshot();
    m_reframePointDrag.forgetSnapshot();
    requestRebuild();
    // A load clears the history before it applies its clips.
    QTimer::singleShot(0, this, &PellorinHome::warmTimelineHistorySignatures);
}

void PellorinHome::warmTimelineHistorySignatures()
{
    // Digests are a function of the clip value alone: made on a worker and
    // taken whenever they arrive, whatever changed meanwhile.
    const QList<ClipItem> clips = m_clips;
    if (clips.isEmpty()) return;
    runInBackground<QList<QByteArray>>(
        this,
        [clips] {
            QList<QByteArray> digests;
            digests.reserve(clips.size());
            for (const ClipItem& clip : clips) digests.append(ClipSignatureCache::digestOf(clip));
            return digests;
        },
        [this, clips](const Outcome<QList<QByteArray>>& made) {
            if (made.ok()) m_clipList.takeDigests(clips, made.value());
        });
}

bool PellorinHome::canUndoTimeline() const
{
    return m_clipList.canUndo();
}
bool PellorinHome::canRedoTimeline() const
{
    return m_clipList.canRedo();
}

// ---------------------------------------------------------------- Undo and redo

void PellorinHome::undoTimelineAction()
{
    if (!m_clipList.canUndo()) return;
    if (const std::optional<TimelineHistoryEntry> entry = m_clipList.undo()) applyTimelineHistory(*entry);
    requestRebuild();
}

void PellorinHome::redoTimelineAction()
{
    if (!m_clipList.canRedo()) return;
    if (const std::optional<TimelineHistoryEntry> entry = m_clipList.redo()) applyTimelineHistory(*entry);
    requestRebuild();
}

void PellorinHome::applyTimelineHistory(const TimelineHistoryEntry& entry)
{
    cancelClipPreview();
    // The clips come back with the export's news of now.
    m_clipList.restore(entry, m_exportRun.isExporting ? m_exportRun.exportingClipIds : QSet<QString>(),
                       m_exportRun.clipEnds);

    QSet<QString> ids;
    for (const ClipItem& clip : std::as_const(m_clips)) ids.insert(clip.id());
    for (auto it = m_clipCardKeys.begin(); it != m_clipCardKeys.end();) {
        if (ids.contains(it.key())) ++it;
        else it = m_clipCardKeys.erase(it);
    }

    // Each drag in progress goes dead.
    m_timelinePointer.cancel();
    m_cropDrag.cancel();
    m_reframePointDrag.cancel();
    requestRebuild();

    scrollSelectedClipIntoView();
}

}  // namespace pellorin
