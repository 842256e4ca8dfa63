#pragma once

#include <chrono>
#include <optional>

#include <QPointF>
#include <QSizeF>
#include <QString>

namespace pellorin {

// The preview's values: the playhead and its seeks, the player's open of the
// loaded file, the clip preview, the zoom and pan of the picture, and what
// was last handed to the player. The home state holds one, written only by
// the preview's operations (preview/home_preview.cpp) and by its own
// functions, and read everywhere else.
struct PreviewState {
    using Micros = std::chrono::microseconds;

    // Whether the playback library is present (checked at the start).
    bool available = false;
    // The first attempt at a player has been made (it may have failed).
    bool playerCreationTried = false;
    // The playback library is loading on a worker; the player follows.
    bool playerPreparing = false;
    // The newest load's open, waiting for the player being prepared.
    struct Open {
        QString path;
        int generation = 0;
    };
    std::optional<Open> openWaiting;
    // The player has not yet answered the open of the loaded file.
    bool openPending = false;
    // The player has opened the loaded file.
    bool mediaOpened = false;

    // The playhead, the player's duration and whether it plays.
    Micros position{0};
    Micros playerDuration{0};
    bool isPlaying = false;
    // A user's seek not yet reached by the player, and the position the
    // player reported meanwhile. Each user seek raises the generation.
    std::optional<Micros> pendingSeekTarget;
    std::optional<Micros> pendingSeekReportedPosition;
    int seekGeneration = 0;

    // The clip preview: the range playing, the clip's name, and the steps
    // in flight.
    std::optional<Micros> clipPreviewStart;
    std::optional<Micros> clipPreviewEnd;
    std::optional<QString> clipPreviewName;
    bool isStartingClipPreview = false;
    bool isPausingClipPreview = false;
    bool isLoopingClipPreview = false;

    // The picture's zoom and pan, and the size of the area that shows it.
    double zoom = 1.0;
    QPointF pan;
    std::optional<QSizeF> viewportSize;

    // What was last given to the player, so each is set once per value.
    std::optional<Micros> appliedHrSeekDemuxerOffset;
    std::optional<int> appliedRotation;
    int subtitleGeneration = 0;
    std::optional<QString> appliedSubtitleKey;

    // Another file is loading: what the preview showed or sought of the last
    // one goes, and its seeks still on the way apply nothing more.
    void forgetMedia();
    // The probe's duration of the loaded file.
    void learnDuration(Micros duration) { playerDuration = duration; }

    // The pan as shown for an area of `size`, within its limits for a
    // picture of displayed size `picture`.
    QPointF effectivePan(QSizeF size, QSizeF picture) const;
    // Zooms by `step` (the pan kept within the new limits for an area of
    // `size`, or the last viewport's); false when the zoom stays.
    bool stepZoom(double step, std::optional<QSizeF> size, QSizeF picture);
    // Moves the pan of a zoomed picture towards `wanted`, within its limits;
    // nothing at zoom 1.
    void panTo(QSizeF area, QPointF wanted, QSizeF picture);
    // The area that shows the picture, once it has a size.
    void noteViewport(QSizeF size) { viewportSize = size; }
};

}  // namespace pellorin
