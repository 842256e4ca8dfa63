#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include "models/clip_item.h"
#include "services/clip_progress.h"

namespace pellorin {

// The export run's values: whether a run is being asked for or runs, the
// clips it was handed and as they were when it started, its progress not
// yet shown, and what each ended clip was left showing. The home state
// holds one, written only by the export's operations
// (export/home_export_run.cpp) and read everywhere else.
struct ExportRunState {
    // A request is between its checks and the runner's start (dialogs open).
    bool requestPending = false;
    bool isExporting = false;
    // A cancel is on its way to the runner; progress that still comes is dropped.
    bool ignoreProgress = false;
    bool cancelRequested = false;
    // The clips of the running export that are still queued or running.
    QSet<QString> exportingClipIds;
    // Each clip of the running export as it was when the run started (its
    // output name is read from here).
    QHash<QString, ClipItem> pinnedClips;
    // The ids of the clips handed to the running export, kept until the
    // runner returns (a cancel empties exportingClipIds before that).
    QSet<QString> runClipIds;
    // What the current or last run left each of its ended clips showing, for
    // a clip that an undo brings back.
    QHash<QString, ClipProgress> clipEnds;
    // Progress reports not yet shown, by clip id (shown in batches).
    QHash<QString, ClipProgress> pendingClipProgress;
};

}  // namespace pellorin
