/*
 * Pure functions behind the clip list's edits: they take ranges, indices and clip values and
 * return new ones, touching no widgets or shared state. The home screen calls them and passes
 * their results to its clip list. Ranges are in microseconds and use saturatingAdd, so adding a
 * length or one second near the type's limit does not wrap. Timeline order (start, end, then list
 * position) comes from timelineOrderedClips and drives adjacentClipTarget. withCurrentExportState
 * and withExportEnd merge export progress into the clips that an undo restores.
 */
#include "app/clips/clips_logic.h"

#include <algorithm>
#include <limits>

#include <QHash>

#include "models/time_arithmetic.h"

namespace pellorin::clips {

using std::chrono::microseconds;

namespace {

// The step that pushStart and pullEnd use when the playhead would otherwise leave the clip empty.
constexpr microseconds kOneSecond = std::chrono::seconds(1);

}  // namespace

std::optional<ClipRange> newClipRange(microseconds playhead, microseconds mediaDuration, microseconds defaultLength)
{
    // A negative duration is treated as zero, the unknown case, so the limiting branches below are
    // skipped.
    const microseconds d = std::max(mediaDuration, microseconds(0));
    microseconds start = playhead > microseconds(0) ? playhead : microseconds(0);
    // Example: playhead 90s, duration 60s, length 10s. The start is clamped to 60s, and the branch
    // below then gives the range 50s..60s.
    if (d > microseconds(0)) start = std::min(start, d);
    microseconds end = saturatingAdd(start, defaultLength);
    if (d > microseconds(0)) {
        if (start >= d) {
            // When the media is shorter than defaultLength the range starts at zero: duration 5s
            // and length 10s give 0..5s.
            start = d - std::min(d, defaultLength);
            end = d;
        } else if (end > d) {
            // Example: playhead 55s, duration 60s, length 10s. The end of 65s is cut to 60s,
            // giving 55s..60s.
            end = d;
        }
    }
    // A zero or negative defaultLength always ends here, whatever the duration, because every
    // branch then yields start >= end.
    if (!(start < end)) return std::nullopt;
    return ClipRange{start, end};
}

ClipRange pushStart(const ClipRange& clip, microseconds p)
{
    // Example: for a clip 10s..20s, p 12s gives 12s..20s and p 25s gives 25s..26s. The new start
    // is never clamped to the media.
    return ClipRange{p, p >= clip.end ? saturatingAdd(p, kOneSecond) : clip.end};
}

ClipRange pullEnd(const ClipRange& clip, microseconds p)
{
    if (clip.start < p) return ClipRange{clip.start, p};
    // Example: for a clip 10s..20s, p 5s gives 4s..5s and p 0.5s gives 0..0.5s, because the start
    // stops at zero.
    return ClipRange{std::max(saturatingAdd(p, -kOneSecond), microseconds(0)), p};
}

std::optional<int> reorderTarget(int oldIndex, int newIndex, int count)
{
    // newIndex may equal count (a drop after the last row), but oldIndex may not.
    if (oldIndex < 0 || oldIndex >= count || newIndex < 0 || newIndex > count) return std::nullopt;
    // Taking the clip out first shifts every later slot down by one. With count 4, moving 1 to 3
    // gives 2. Moving 1 to 2 gives 1, which equals oldIndex, so nothing is returned.
    if (oldIndex < newIndex) --newIndex;
    if (oldIndex == newIndex) return std::nullopt;
    return newIndex;
}

QList<ClipItem> moved(const QList<ClipItem>& clips, int from, int to)
{
    // The caller's list is copied and left as it was. A result of reorderTarget is always within
    // 0..count-1, as QList::move needs.
    QList<ClipItem> result = clips;
    result.move(from, to);
    return result;
}

QList<OrderedClip> timelineOrderedClips(const QList<ClipItem>& clips)
{
    QList<OrderedClip> pairs;
    pairs.reserve(clips.size());
    // Each clip keeps its list position, so a sorted entry maps back to an index into the caller's
    // list.
    for (int i = 0; i < clips.size(); ++i) pairs.append(OrderedClip{clips[i], i});
    std::sort(pairs.begin(), pairs.end(), [](const OrderedClip& a, const OrderedClip& b) {
        if (a.clip.start() != b.clip.start()) return a.clip.start() < b.clip.start();
        if (a.clip.end() != b.clip.end()) return a.clip.end() < b.clip.end();
        // The position tie-break makes the order total, so clips with equal ranges keep list order
        // even though std::sort is not stable.
        return a.index < b.index;
    });
    return pairs;
}

std::optional<int> adjacentClipTarget(const QList<ClipItem>& clips, std::optional<int> selectedIndex,
                                      microseconds playhead, bool previous)
{
    if (clips.isEmpty()) return std::nullopt;
    const QList<OrderedClip> pairs = timelineOrderedClips(clips);
    // A selection outside the list matches no pair.
    int k = -1;
    if (selectedIndex) {
        for (int i = 0; i < pairs.size(); ++i) {
            if (pairs[i].index == *selectedIndex) {
                k = i;
                break;
            }
        }
    }
    // With no selection, or one not found among the pairs, the playhead decides.
    if (k < 0) {
        if (previous) {
            // Scanning from the back finds the clip that is latest in timeline order among those
            // starting at or before the playhead.
            for (int i = int(pairs.size()) - 1; i >= 0; --i)
                if (pairs[i].clip.start() <= playhead) return pairs[i].index;
            return pairs.last().index;
        }
        for (const OrderedClip& pair : pairs)
            if (pair.clip.start() >= playhead) return pair.index;
        return pairs.first().index;
    }
    // The clamp means that previous on the first clip (k 0) returns that same clip again, not
    // nothing.
    const int target = std::clamp(previous ? k - 1 : k + 1, 0, int(pairs.size()) - 1);
    return pairs[target].index;
}

std::optional<QString> validReframePointId(const ClipItem& clip, const std::optional<QString>& selected)
{
    const ClipTransformSettings& transform = clip.transform();
    if (!transform.motionCropEnabled()) return std::nullopt;
    const QList<ReframePoint>& points = transform.reframePoints();
    // A stale id, such as a point deleted since, falls through to the first point.
    if (selected) {
        for (const ReframePoint& point : points)
            if (point.id() == *selected) return selected;
    }
    if (points.isEmpty()) return std::nullopt;
    return points.first().id();
}

ClipItem withExportEnd(const ClipItem& clip, const ClipProgress& end)
{
    // The output path is either taken from the event or cleared explicitly, so an earlier path
    // does not outlive an export end that reported none.
    ClipItem::Patch patch{.status = end.status(), .progress = end.progress(), .message = end.message()};
    if (end.outputPath()) patch.outputPath = *end.outputPath();
    else patch.clearOutputPath = true;
    return clip.copyWith(patch);
}

QList<ClipItem> withCurrentExportState(const QList<ClipItem>& restored, const QList<ClipItem>& current,
                                       const QSet<QString>& runningExportIds,
                                       const QHash<QString, ClipProgress>& exportEnds)
{
    // Maps each live clip's id to its position, so a restored clip is matched by id even when undo
    // has shifted its index.
    QHash<QString, int> currentById;
    currentById.reserve(current.size());
    for (int i = 0; i < current.size(); ++i) currentById.insert(current[i].id(), i);

    QList<ClipItem> result;
    result.reserve(restored.size());
    // The result keeps the restored list's order and membership. current only supplies export
    // fields.
    for (const ClipItem& clip : restored) {
        const auto found = currentById.constFind(clip.id());
        if (found != currentById.constEnd()) {
            const ClipItem& now = current[*found];
            // clearOutputPath mirrors a missing path in current, so a path held by the restored
            // snapshot is dropped.
            result.append(clip.copyWith({.status = now.status(),
                                         .progress = now.progress(),
                                         .message = now.message(),
                                         .outputPath = now.outputPath(),
                                         .clearOutputPath = !now.outputPath().has_value()}));
            continue;
        }
        const bool waiting = clip.status() == ClipStatus::queued || clip.status() == ClipStatus::running;
        // Only clips that the snapshot shows as queued or running look up an export end. Others
        // keep their own state even when an end was recorded.
        const auto end = waiting ? exportEnds.constFind(clip.id()) : exportEnds.constEnd();
        if (end != exportEnds.constEnd()) {
            result.append(withExportEnd(clip, *end));
        } else if (waiting && !runningExportIds.contains(clip.id())) {
            result.append(clip.copyWith({.status = ClipStatus::idle, .progress = 0.0, .message = QString()}));
        } else {
            result.append(clip);
        }
    }
    return result;
}

ClipItem withEnabled(const ClipItem& clip, bool enabled, bool queuedForExport)
{
    // Outside a running export that chose this clip, only the enabled flag changes.
    if (queuedForExport) {
        // Unchecking a running clip changes only its flag; just a queued one leaves the queue.
        if (!enabled && clip.status() == ClipStatus::queued) {
            return clip.copyWith({.enabled = false,
                                  .status = ClipStatus::idle,
                                  .progress = 0.0,
                                  .message = QStringLiteral("Removed from queue.")});
        }
        // Rejoining the queue clears any earlier output path as well as progress.
        if (enabled && (clip.status() == ClipStatus::idle || clip.status() == ClipStatus::skipped)) {
            return clip.copyWith({.enabled = true,
                                  .status = ClipStatus::queued,
                                  .progress = 0.0,
                                  .message = QStringLiteral("Queued"),
                                  .clearOutputPath = true});
        }
    }
    return clip.copyWith({.enabled = enabled});
}

ClipItem duplicateOf(const ClipItem& clip, const QString& newId)
{
    // Only id, name and export state are patched. Example: "intro" becomes "intro_copy".
    return clip.copyWith({.id = newId,
                          .name = clip.name() + QStringLiteral("_copy"),
                          .status = ClipStatus::idle,
                          .progress = 0.0,
                          .message = QString(),
                          .clearOutputPath = true});
}

bool sidePanelHeaderStacked(double headerWidth, double titleWidth, int buttonCount, double interfaceScale)
{
    // Example: header 475, seven buttons, scale 1. Then 475 − 280 = 195, so a title up to 183
    // pixels wide keeps one row, leaving the 12-pixel gap.
    const double available = headerWidth - buttonCount * 40.0 * interfaceScale;
    return available < titleWidth + 12.0;
}

}  // namespace pellorin::clips
