#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "models/clip_item.h"

namespace pellorin {

// The kind of a running timeline drag.
enum class TimelineDragMode { scroll, resizeStart, resizeEnd, moveClip, moveReframePoint };

// A clip under the pointer on the timeline and the drag a press there starts.
struct TimelineHit {
    int clipIndex = 0;
    TimelineDragMode hitMode = TimelineDragMode::moveClip;

    bool operator==(const TimelineHit&) const = default;
};

// The kind of a running crop drag on the preview.
enum class CropDragMode { move, motionCrop, left, right, top, bottom, topLeft, topRight, bottomLeft, bottomRight };

// One undo or redo step: the clip list with its selection, and the signature
// that tells equal states apart.
struct TimelineHistoryEntry {
    QList<ClipItem> clips;
    std::optional<int> selectedClipIndex;
    std::optional<QString> selectedReframePointId;
    QString signature;
};

}  // namespace pellorin
