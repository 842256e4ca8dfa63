#pragma once

#include <chrono>
#include <optional>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include "models/clip_item.h"
#include "services/clip_progress.h"

namespace pellorin {

// The rules of the clip list's operations, without widgets or the home state.
namespace clips {

struct ClipRange {
    std::chrono::microseconds start{0};
    std::chrono::microseconds end{0};
    bool operator==(const ClipRange&) const = default;
};

// The range of a clip added at the playhead: `defaultLength` from the
// playhead (limited to the media), moved back to cover the media's last
// `defaultLength` when the playhead is at or past the end, cut at the end
// otherwise. An unknown (zero) duration limits nothing. Nothing when the
// range would be empty.
std::optional<ClipRange> newClipRange(std::chrono::microseconds playhead, std::chrono::microseconds mediaDuration,
                                      std::chrono::microseconds defaultLength);

// The start set at the playhead `p`: the end stays, unless the start would
// reach it; then it moves one second past the playhead.
ClipRange pushStart(const ClipRange& clip, std::chrono::microseconds p);
// The end set at the playhead `p`: the start stays when it is before `p`,
// else it moves one second before it (not below zero).
ClipRange pullEnd(const ClipRange& clip, std::chrono::microseconds p);

// Where a clip moved from `oldIndex` to `newIndex` (counted before its
// removal, 0..count) ends up in the list; nothing when the move is out of
// range or leaves the list as it is.
std::optional<int> reorderTarget(int oldIndex, int newIndex, int count);
// The list with the clip at `from` moved to position `to` (both valid).
QList<ClipItem> moved(const QList<ClipItem>& clips, int from, int to);

struct OrderedClip {
    ClipItem clip;
    int index = 0;  // position in the clip list
};
// The clips by start, then end, then list position.
QList<OrderedClip> timelineOrderedClips(const QList<ClipItem>& clips);

// The list index Page Up (`previous`) or Page Down selects: the neighbour of
// the selected clip in timeline order, stopping at the ends; without a
// valid selection, by the playhead: previous takes the last clip starting at
// or before it (else the last of all), next the first starting at or after
// it (else the first of all). Nothing without clips.
std::optional<int> adjacentClipTarget(const QList<ClipItem>& clips, std::optional<int> selectedIndex,
                                      std::chrono::microseconds playhead, bool previous);

// The reframe point to keep selected on `clip`: nothing when its portrait
// crop is off; `selected` when the clip holds it; else its first point.
std::optional<QString> validReframePointId(const ClipItem& clip, const std::optional<QString>& selected);

// The clip list an undo or redo puts back, keeping the export's news: a
// clip still in `current` takes its status, progress, message and output
// path from there. A clip that only the restored list holds keeps its own,
// except that a queued or running one shows how the export ended it when
// `exportEnds` holds that (status, progress, message and output path), and
// otherwise becomes idle (progress 0, no message) unless its id is in
// `runningExportIds`.
QList<ClipItem> withCurrentExportState(const QList<ClipItem>& restored, const QList<ClipItem>& current,
                                       const QSet<QString>& runningExportIds,
                                       const QHash<QString, ClipProgress>& exportEnds = {});

// The clip showing the state an export left it in: the event's status,
// progress and message, and its output path or none.
ClipItem withExportEnd(const ClipItem& clip, const ClipProgress& end);

// The clip a checkbox change gives; during an export (`queuedForExport`:
// the export runs and chose this clip) a queued clip leaves the queue and an
// idle or skipped one joins it again.
ClipItem withEnabled(const ClipItem& clip, bool enabled, bool queuedForExport);

// The copy of a clip that duplicating makes, under `newId`.
ClipItem duplicateOf(const ClipItem& clip, const QString& newId);

// Whether the side panel header stacks its title over its buttons: each of
// its `buttonCount` buttons counts as 40 pixels at the interface scale.
bool sidePanelHeaderStacked(double headerWidth, double titleWidth, int buttonCount, double interfaceScale);

}  // namespace clips
}  // namespace pellorin
