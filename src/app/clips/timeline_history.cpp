/*
 * Builds undo and redo entries whose equality rests on one SHA-256 digest, and keeps the two
 * stacks of them. TimelineHistoryEntry::of hashes the clip count, a digest per clip and the
 * selection text. The per-clip digests come from ClipSignatureCache when one is passed, filled
 * lazily by digest or in bulk by insert. TimelineHistory compares entries only through
 * sameStateAs, so it can skip a duplicate push and drop stale entries during undo and redo.
 */
#include "app/clips/timeline_history.h"

#include <QCryptographicHash>

namespace pellorin {

namespace {

Json indexJson(std::optional<int> index)
{
    return index ? Json(*index) : Json(nullptr);
}

Json pointJson(const std::optional<QString>& id)
{
    return id ? Json(id->toStdString()) : Json(nullptr);
}

}  // namespace

// Mixes only the id, start, end, name and reframe point count. Clips that differ only elsewhere
// land in the same bucket and are told apart by Key's operator==, which compares the whole clip.
size_t qHash(const ClipSignatureCache::Key& key, size_t seed)
{
    const ClipItem& clip = key.clip;
    return qHashMulti(seed, clip.id(), qint64(clip.start().count()), qint64(clip.end().count()), clip.name(),
                      clip.transform().reframePoints().size());
}

QByteArray ClipSignatureCache::digestOf(const ClipItem& clip)
{
    const std::string text = clip.toJson().dump();
    return QCryptographicHash::hash(QByteArrayView(text.data(), qsizetype(text.size())), QCryptographicHash::Sha256);
}

// A lookup by whole clip value; a miss computes digestOf once and stores it. The returned
// reference points into the hash, so of() feeds it to the hash at once, before any later insert or
// trim can change the table.
const QByteArray& ClipSignatureCache::digest(const ClipItem& clip)
{
    const Key key{clip};
    const auto found = m_digests.constFind(key);
    if (found != m_digests.constEnd()) return *found;
    return *m_digests.insert(key, digestOf(clip));
}

// Trims against the new list size first. Clips and digests are paired by index, and any extra
// items in the longer list are ignored. A key already present gets the given digest.
void ClipSignatureCache::insert(const QList<ClipItem>& clips, const QList<QByteArray>& digests)
{
    trim(clips.size());
    for (qsizetype i = 0; i < clips.size() && i < digests.size(); ++i) m_digests.insert(Key{clips[i]}, digests[i]);
}

// Clears everything rather than evicting the oldest. With listSize 10, the cache is cleared only
// once it holds more than 1030 entries. Later digest calls then recompute the digests from
// scratch.
void ClipSignatureCache::trim(qsizetype listSize)
{
    if (m_digests.size() > 3 * listSize + 1000) m_digests.clear();
}

QByteArray TimelineHistoryEntry::signatureText(const QList<ClipItem>& clips, std::optional<int> selectedClipIndex,
                                               const std::optional<QString>& selectedReframePointId)
{
    Json object = Json::object();
    object["clips"] = clipsToJson(clips);
    object["selectedClipIndex"] = indexJson(selectedClipIndex);
    object["selectedReframePointId"] = pointJson(selectedReframePointId);
    return QByteArray::fromStdString(object.dump());
}

// With index 3 and no point this gives `],"selectedClipIndex":3,"selectedReframePointId":null}`.
// This is the same tail that signatureText ends with.
QByteArray TimelineHistoryEntry::selectionText(std::optional<int> selectedClipIndex,
                                               const std::optional<QString>& selectedReframePointId)
{
    return QByteArray::fromStdString("],\"selectedClipIndex\":" + indexJson(selectedClipIndex).dump() +
                                     ",\"selectedReframePointId\":" + pointJson(selectedReframePointId).dump() + "}");
}

TimelineHistoryEntry TimelineHistoryEntry::of(const QList<ClipItem>& clips, std::optional<int> selectedClipIndex,
                                              const std::optional<QString>& selectedReframePointId,
                                              ClipSignatureCache* cache)
{
    // Trims before hashing, so each snapshot of a list that keeps changing cannot grow the cache
    // without bound.
    if (cache) cache->trim(clips.size());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The count prefix keeps lists of different lengths apart before any clip digest is read.
    hash.addData(QByteArray::number(clips.size()) + ':');
    for (const ClipItem& clip : clips) {
        if (cache) hash.addData(cache->digest(clip));
        else hash.addData(ClipSignatureCache::digestOf(clip));
    }
    hash.addData(selectionText(selectedClipIndex, selectedReframePointId));
    return TimelineHistoryEntry{clips, selectedClipIndex, selectedReframePointId, hash.result()};
}

void TimelineHistory::push(const TimelineHistoryEntry& entry)
{
    // Deduplicates only against the newest entry, so equal states further down the stack stay.
    if (!m_undo.isEmpty() && m_undo.last().sameStateAs(entry)) return;
    m_undo.append(entry);
    while (m_undo.size() > maxUndoSteps) m_undo.removeFirst();
}

void TimelineHistory::record(const TimelineHistoryEntry& current)
{
    push(current);
    m_redo.clear();
}

bool TimelineHistory::recordFrom(const TimelineHistoryEntry& earlier, const TimelineHistoryEntry& current)
{
    // A drag that ended where it began leaves both stacks untouched, and the redo stack keeps its
    // entries.
    if (earlier.sameStateAs(current)) return false;
    record(earlier);
    return true;
}

std::optional<TimelineHistoryEntry> TimelineHistory::undo(const TimelineHistoryEntry& current)
{
    // Entries equal to current are discarded rather than restored, so one undo never looks like a
    // no-op. Current moves to the other stack only when an entry is returned.
    while (!m_undo.isEmpty()) {
        TimelineHistoryEntry entry = m_undo.takeLast();
        if (entry.sameStateAs(current)) continue;
        m_redo.append(current);
        return entry;
    }
    return std::nullopt;
}

std::optional<TimelineHistoryEntry> TimelineHistory::redo(const TimelineHistoryEntry& current)
{
    while (!m_redo.isEmpty()) {
        TimelineHistoryEntry entry = m_redo.takeLast();
        if (entry.sameStateAs(current)) continue;
        m_undo.append(current);
        return entry;
    }
    return std::nullopt;
}

void TimelineHistory::clear()
{
    m_undo.clear();
    m_redo.clear();
}

}  // namespace pellorin
