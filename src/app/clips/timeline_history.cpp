#include "app/clips/timeline_history.h"

#include <QCryptographicHash>

namespace pellorin {

namespace {

Json indexJson(std::optional<int> index) { return index ? Json(*index) : Json(nullptr); }

Json pointJson(const std::optional<QString>& id) { return id ? Json(id->toStdString()) : Json(nullptr); }

}  // namespace

size_t qHash(const ClipSignatureCache::Key& key, size_t seed)
{
    const ClipItem& clip = key.clip;
    return qHashMulti(seed, clip.id(), qint64(clip.start().count()), qint64(clip.end().count()), clip.name(),
                      clip.transform().reframePoints().size());
}

const std::string& ClipSignatureCache::textOf(const ClipItem& clip)
{
    const Key key{clip};
    const auto found = m_texts.constFind(key);
    if (found != m_texts.constEnd()) return *found;
    return *m_texts.insert(key, clip.toJson().dump());
}

void ClipSignatureCache::trim(qsizetype listSize)
{
    if (m_texts.size() > 3 * listSize + 1000) m_texts.clear();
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

TimelineHistoryEntry TimelineHistoryEntry::of(const QList<ClipItem>& clips, std::optional<int> selectedClipIndex,
                                              const std::optional<QString>& selectedReframePointId,
                                              ClipSignatureCache* cache)
{
    // The same text as signatureText, fed to the hash one clip at a time.
    if (cache) cache->trim(clips.size());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView("{\"clips\":["));
    std::string text;
    for (qsizetype i = 0; i < clips.size(); ++i) {
        if (i > 0) hash.addData(QByteArrayView(","));
        if (cache) {
            const std::string& cached = cache->textOf(clips[i]);
            hash.addData(QByteArrayView(cached.data(), qsizetype(cached.size())));
        } else {
            text = clips[i].toJson().dump();
            hash.addData(QByteArrayView(text.data(), qsizetype(text.size())));
        }
    }
    text = "],\"selectedClipIndex\":" + indexJson(selectedClipIndex).dump() +
           ",\"selectedReframePointId\":" + pointJson(selectedReframePointId).dump() + "}";
    hash.addData(QByteArrayView(text.data(), qsizetype(text.size())));
    return TimelineHistoryEntry{clips, selectedClipIndex, selectedReframePointId, hash.result()};
}

void TimelineHistory::push(const TimelineHistoryEntry& entry)
{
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
    if (earlier.sameStateAs(current)) return false;
    record(earlier);
    return true;
}

std::optional<TimelineHistoryEntry> TimelineHistory::undo(const TimelineHistoryEntry& current)
{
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
