#pragma once

#include <functional>
#include <optional>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include "app/clips/timeline_history.h"
#include "models/clip_item.h"
#include "services/clip_progress.h"

namespace pellorin {

// What the screen shows of a change to the clip list, and so refreshes.
enum class ClipRefresh {
    none,        // a drag step: the drag refreshes what it shows itself
    cropValues,  // crop values only: the crop frame and the export checks
    screen,      // the whole screen (one queued rebuild)
};

// The selected clip and its selected reframe point.
struct ClipSelection {
    std::optional<int> clipIndex;
    std::optional<QString> reframePointId;
};

// One edit of one clip. Undo steps are taken here, before the change: the
// state a drag started from (when it differs from the state now), then the
// state now. An edit without a clip only records.
struct ClipEdit {
    int index = -1;                // the clip edited
    std::optional<ClipItem> clip;  // its new value
    bool record = false;           // the state before the edit becomes an undo step
    std::optional<TimelineHistoryEntry> dragStart;
    ClipRefresh refresh = ClipRefresh::screen;
    std::optional<ClipSelection> select;  // set after the change
};

// A replacement of the whole list (adding, deleting, reordering, loading,
// export news).
struct ClipListEdit {
    QList<ClipItem> clips;
    bool record = false;  // as ClipEdit::record
    ClipRefresh refresh = ClipRefresh::screen;
    std::optional<ClipSelection> select;  // none: the selection stays
};

// What the list tells its owner after a change.
struct ClipListChange {
    ClipRefresh refresh = ClipRefresh::screen;
    int index = -1;  // the clip a single-clip edit changed
};

// The clip list: the clips, the selection and the undo history. Every
// change goes through edit() or replace(), which record the undo step when
// asked and report what to refresh.
class ClipList {
public:
    using ChangeHandler = std::function<void(const ClipListChange&)>;

    const QList<ClipItem>& clips() const { return m_clips; }
    const std::optional<int>& selectedClipIndex() const { return m_selectedClipIndex; }
    const std::optional<QString>& selectedReframePointId() const { return m_selectedReframePointId; }
    const TimelineHistory& history() const { return m_history; }

    // The index of the clip with `id`, or nothing. The static form asks a
    // list about to replace this one.
    std::optional<int> indexOf(const QString& id) const { return indexOf(m_clips, id); }
    static std::optional<int> indexOf(const QList<ClipItem>& clips, const QString& id);
    // Whether `index` names a clip of the list; false for none.
    bool contains(int index) const { return index >= 0 && index < m_clips.size(); }
    bool contains(const std::optional<int>& index) const { return index && contains(*index); }

    void setChangeHandler(ChangeHandler handler) { m_changed = std::move(handler); }

    // False, and nothing happens, when the edit names a clip outside the list.
    bool edit(const ClipEdit& edit);
    void replace(const ClipListEdit& edit);
    // Moves the selection; never an undo step.
    void select(const ClipSelection& selection, ClipRefresh refresh = ClipRefresh::screen);

    // The selected point when `clip` (a motion crop) holds it, else its
    // first point; none without a motion crop.
    std::optional<QString> validReframePointId(const ClipItem& clip) const;

    // ---- undo and redo
    TimelineHistoryEntry snapshot() const;
    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }
    // The entry to restore, the state now kept for the other direction.
    std::optional<TimelineHistoryEntry> undo();
    std::optional<TimelineHistoryEntry> redo();
    // Puts an entry's clips and selection back. The clips come back with the
    // export's news of now: those in `running` as they are now, the others
    // with what the last run left them (`ends`) or idle.
    void restore(const TimelineHistoryEntry& entry, const QSet<QString>& running,
                 const QHash<QString, ClipProgress>& ends);
    void clearHistory();
    // Takes digests made elsewhere for these clips.
    void takeDigests(const QList<ClipItem>& clips, const QList<QByteArray>& digests);

private:
    friend struct PellorinHomeProbe;  // tests seed the list through it

    void record(const std::optional<TimelineHistoryEntry>& dragStart, bool now);
    void notify(ClipRefresh refresh, int index);

    QList<ClipItem> m_clips;
    std::optional<int> m_selectedClipIndex;
    std::optional<QString> m_selectedReframePointId;
    TimelineHistory m_history;
    ChangeHandler m_changed;
};

}  // namespace pellorin
