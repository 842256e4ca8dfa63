#pragma once

#include <optional>
#include <string>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include "models/clip_item.h"

namespace pellorin {

// The digests of the JSON texts of clips seen before, so that a snapshot of
// a long list serialises and hashes only the clips that changed. Keyed by
// the whole clip value.
class ClipSignatureCache {
public:
    // SHA-256 of the clip's compact JSON text.
    static QByteArray digestOf(const ClipItem& clip);

    const QByteArray& digest(const ClipItem& clip);
    // Takes digests made elsewhere (digestOf on a worker) for these clips.
    void insert(const QList<ClipItem>& clips, const QList<QByteArray>& digests);
    qsizetype size() const { return m_digests.size(); }
    // Empties the cache once it holds far more clips than a list of
    // `listSize` needs, so old values do not pile up.
    void trim(qsizetype listSize);

private:
    struct Key {
        ClipItem clip;
        bool operator==(const Key& other) const { return clip == other.clip; }
    };
    friend size_t qHash(const Key& key, size_t seed);
    QHash<Key, QByteArray> m_digests;
};

// One undo or redo step: the clip list with its selection, and the digest
// of its signature, which tells equal states apart. The signature is the
// compact JSON text {"clips": [each clip's JSON form], "selectedClipIndex",
// "selectedReframePointId"}; the export state of the clips is not part of
// it. Only a digest is kept: SHA-256 over the number of clips and ":", the
// SHA-256 of each clip's JSON text, in order, and the text of the selection that ends the signature, so
// that digests are equal exactly when signatures are and an edit rehashes
// only the clips it changed.
struct TimelineHistoryEntry {
    QList<ClipItem> clips;
    std::optional<int> selectedClipIndex;
    std::optional<QString> selectedReframePointId;
    QByteArray signatureDigest;

    static TimelineHistoryEntry of(const QList<ClipItem>& clips, std::optional<int> selectedClipIndex,
                                   const std::optional<QString>& selectedReframePointId,
                                   ClipSignatureCache* cache = nullptr);

    // The signature text itself (the digest is made without building it).
    // Its end after the clips: "],\"selectedClipIndex\":…}".
    static QByteArray signatureText(const QList<ClipItem>& clips, std::optional<int> selectedClipIndex,
                                    const std::optional<QString>& selectedReframePointId);
    static QByteArray selectionText(std::optional<int> selectedClipIndex,
                                    const std::optional<QString>& selectedReframePointId);

    bool sameStateAs(const TimelineHistoryEntry& other) const { return signatureDigest == other.signatureDigest; }
};

// The undo and redo stacks, newest last. The undo stack holds at most
// `maxUndoSteps` entries; a state equal to the newest undo entry is not
// pushed again, and undo and redo skip entries equal to the current state.
class TimelineHistory {
public:
    static constexpr int maxUndoSteps = 80;

    const QList<TimelineHistoryEntry>& undoStack() const { return m_undo; }
    const QList<TimelineHistoryEntry>& redoStack() const { return m_redo; }
    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }

    // Onto the undo stack unless equal to its newest entry; the oldest
    // entry goes when the stack grows past the cap.
    void push(const TimelineHistoryEntry& entry);
    // The current state before an edit: pushed, and the redo stack emptied
    // (also when the push was skipped).
    void record(const TimelineHistoryEntry& current);
    // A state taken earlier (at the start of a drag): recorded as above when
    // it differs from `current`; nothing when the drag changed nothing.
    // Gives whether it was recorded.
    bool recordFrom(const TimelineHistoryEntry& earlier, const TimelineHistoryEntry& current);

    // The entry to restore, with `current` kept for the other direction;
    // nothing when every remaining entry equals `current` (they are dropped).
    std::optional<TimelineHistoryEntry> undo(const TimelineHistoryEntry& current);
    std::optional<TimelineHistoryEntry> redo(const TimelineHistoryEntry& current);

    void clear();

    // For snapshots of the state this history records.
    ClipSignatureCache& signatureCache() const { return m_cache; }

private:
    mutable ClipSignatureCache m_cache;
    QList<TimelineHistoryEntry> m_undo;
    QList<TimelineHistoryEntry> m_redo;
};

}  // namespace pellorin
