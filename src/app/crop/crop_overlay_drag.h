#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QPointF>
#include <QSizeF>
#include <QString>

#include "app/clips/clip_list.h"
#include "app/clips/timeline_history.h"
#include "app/crop/crop_overlay_logic.h"
#include "models/clip_item.h"

namespace pellorin {

// The pointer over the preview's crop overlay: its hover, a drag of the
// standard frame's edges or of the whole frame, a sideways drag of the
// portrait frame (which moves or adds the reframe point at the playhead),
// a pan of the zoomed preview, and the wheel that zooms it.
//
// Owns: the hover position, the wheel's remainder, the held clip (by id), the drag's mode, its
// press position, the start transform, the held point and its start
// position, the undo snapshot taken at the start, and the pan's start.
// May call: the clip list (edit, select, snapshot), and the hooks it is
// built with, for the overlay's repaint, a screen rebuild and the preview's
// pan. It never reads widgets.
class CropOverlayDrag {
public:
    struct Hooks {
        std::function<void()> refreshOverlay;
        std::function<void()> rebuild;
        // The preview's pan for an overlay of that size, as it is shown.
        std::function<QPointF(QSizeF)> pan;
        // Moves the pan of a zoomed preview towards `wanted`, kept within
        // its limits; does nothing at zoom 1.
        std::function<void(QSizeF, QPointF)> panTo;
    };
    // What a press reads of the screen around it.
    struct Press {
        double zoom = 1.0;
        double interfaceScale = 1.0;
        bool ctrlHeld = false;
        std::chrono::microseconds playhead{0};
    };

    CropOverlayDrag(ClipList& clips, Hooks hooks) : m_clipList(clips), m_hooks(std::move(hooks)) {}

    // The drag's start at `p`, over clip `index` (or −1): a pan, a frame
    // drag, or nothing.
    void begin(int index, const CropOverlayGeometry& geometry, QPointF p, const Press& press);
    void update(int index, const CropOverlayGeometry& geometry, QPointF p);
    // The release: a point the drag added and left unmoved goes, and the
    // start snapshot becomes an undo step when the clips changed.
    void end();

    // The pointer over the overlay, or none once it has left.
    void hoverAt(std::optional<QPointF> p);
    // Whole zoom steps of a wheel turn of `delta`; what is left below a step
    // is kept for the next turn.
    int wheelZoomSteps(int delta);

    // An undo or redo put other clips back: the drag goes dead (later
    // updates find no drag) and keeps its start snapshot until it ends.
    void cancel();
    // The standard crop went off under the drag: the drag ends where it is,
    // its snapshot dropped (a caller that records it reads it first).
    void abandon();
    // The history was cleared: the start snapshot is no longer of use.
    void forgetSnapshot() { m_startSnapshot.reset(); }
    // A new media file: a pan in progress is dropped.
    void forgetMedia();

    std::optional<CropDragMode> mode() const { return m_drag.mode; }
    const std::optional<TimelineHistoryEntry>& startSnapshot() const { return m_startSnapshot; }
    bool panning() const { return m_pan.active; }
    const std::optional<QPointF>& hover() const { return m_hover; }
    void clearHover() { m_hover.reset(); }
    // The point a portrait drag holds, whose position the frame shows.
    std::optional<QString> heldReframePointId() const;

private:
    friend struct PellorinHomeProbe;  // tests read and seed the drag through it

    void beginPan(const CropOverlayGeometry& geometry, QPointF p);
    void updatePan(const CropOverlayGeometry& geometry, QPointF p);
    void endPan();
    void updateMotion(int index, const CropOverlayGeometry& geometry, QPointF start, QPointF p);
    // A drag step's clip written without refreshing the screen.
    void writeStep(int index, const ClipItem& clip);

    ClipList& m_clipList;
    Hooks m_hooks;

    std::optional<QPointF> m_hover;
    int m_wheelRemainder = 0;

    // The drag: its mode, the clip it holds (by id, re-found at each
    // update) and where it started.
    struct Held {
        std::optional<CropDragMode> mode;
        std::optional<QString> clipId;
        std::optional<QPointF> startPosition;
        std::optional<ClipTransformSettings> startTransform;
    } m_drag;
    // The clips as they were at the start of a portrait drag.
    std::optional<TimelineHistoryEntry> m_startSnapshot;
    // A portrait drag's point and where it started. A drag that found no
    // point near the playhead adds one at `pendingTime` (clip time) on its
    // first travel, and takes it back if it ends unmoved.
    struct PortraitPoint {
        std::optional<QString> id;
        std::optional<double> startX;
        std::optional<std::chrono::microseconds> pendingTime;
        bool added = false;
    } m_point;
    // The pan of the zoomed preview.
    struct Pan {
        bool active = false;
        std::optional<QPointF> startPosition;
        std::optional<QPointF> startOffset;
    } m_pan;
};

}  // namespace pellorin
