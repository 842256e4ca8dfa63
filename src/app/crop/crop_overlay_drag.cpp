/*
 * Runs the pointer's life on the crop overlay. begin classifies a press through cropPressAt as a
 * pan of the zoomed preview, a frame drag, or nothing. update sends each move to the pan, to the
 * standard frame's transform, or to the portrait point, and end closes whichever is active. The
 * held clip is kept by id and looked up again on every update, so its index may change during a
 * drag. Drag steps go through writeStep without a screen refresh; begin and end rebuild the
 * screen. A portrait drag snapshots the clip list at begin, and end turns that snapshot into an
 * undo step only when the clips differ from it.
 */
#include "app/crop/crop_overlay_drag.h"

#include "app/preview/preview_logic.h"
#include "app/reframe/reframe_logic.h"
#include "models/reframe_path.h"

namespace pellorin {

std::optional<QString> CropOverlayDrag::heldReframePointId() const
{
    // Empty in every other mode and when no drag is held, even if a point id is still stored.
    return m_drag.mode == CropDragMode::motionCrop ? m_point.id : std::nullopt;
}

// ---- hover and pan

void CropOverlayDrag::hoverAt(std::optional<QPointF> p)
{
    m_hover = p;
    // Leaving with no drag drops the stale press data; during a drag it is kept so the drag
    // continues when the pointer comes back.
    if (!p && !m_drag.mode) {
        m_drag.startPosition.reset();
        m_drag.startTransform.reset();
    }
    m_hooks.refreshOverlay();
}

int CropOverlayDrag::wheelZoomSteps(int delta)
{
    // m_wheelRemainder carries the part of a turn below a whole step over to the next call.
    return preview::previewWheelSteps(delta, m_wheelRemainder);
}

void CropOverlayDrag::beginPan(const CropOverlayGeometry& geometry, QPointF p)
{
    m_pan.active = true;
    m_pan.startPosition = p;
    // Later moves are measured from the pan as it was shown at the press.
    m_pan.startOffset = m_hooks.pan(geometry.canvasSize);
    m_hover = p;
    m_hooks.refreshOverlay();
}

void CropOverlayDrag::updatePan(const CropOverlayGeometry& geometry, QPointF p)
{
    // The target is the start offset plus the travel since the press, for example start (10, 0),
    // press (100, 100), pointer (130, 90) gives (40, −10), which panTo keeps within limits.
    if (m_pan.active && m_pan.startPosition && m_pan.startOffset)
        m_hooks.panTo(geometry.canvasSize, *m_pan.startOffset + (p - *m_pan.startPosition));
    m_hover = p;
    m_hooks.refreshOverlay();
}

void CropOverlayDrag::endPan()
{
    // Ending when no pan is active does nothing, not even a repaint.
    if (!m_pan.active) return;
    m_pan.active = false;
    m_pan.startPosition.reset();
    m_pan.startOffset.reset();
    m_hooks.refreshOverlay();
}

void CropOverlayDrag::forgetMedia()
{
    // Drops the pan without repainting the overlay.
    m_pan = {};
}

// ---- frame drags

void CropOverlayDrag::begin(int index, const CropOverlayGeometry& geometry, QPointF p, const Press& at)
{
    const QList<ClipItem>& clips = m_clipList.clips();
    // The static-crop flag reads clips[index] only when the index is valid, so −1 is never used as
    // an index.
    const bool valid = m_clipList.contains(index);
    const CropPress press = cropPressAt(geometry, p,
                                        {.zoom = at.zoom,
                                         .validClip = valid,
                                         .staticCropOn = valid && clips[index].transform().cropEnabled(),
                                         .ctrlHeld = at.ctrlHeld,
                                         .interfaceScale = at.interfaceScale});
    // A pan is decided before the clip check, so a zoomed press pans even over no clip.
    if (press.kind == CropPressKind::pan) {
        beginPan(geometry, p);
        return;
    }
    if (press.kind != CropPressKind::drag || !valid) return;

    const ClipItem& clip = clips[index];
    // Clears the previous portrait state so a frame drag never carries an old point id.
    m_point.id.reset();
    m_point.startX.reset();
    m_startSnapshot.reset();
    m_point.pendingTime.reset();
    m_point.added = false;
    std::optional<QString> selectedPoint = m_clipList.selectedReframePointId();
    if (press.mode == CropDragMode::motionCrop) {
        // Only portrait drags take a snapshot, so only they can become an undo step in end.
        m_startSnapshot = m_clipList.snapshot();
        const std::chrono::microseconds rel = clipRelativePosition(clip, at.playhead);
        // An existing point at the playhead is moved and becomes the selected point.
        if (const std::optional<ReframePoint> point = reframePointAtClipPosition(clip, rel)) {
            m_point.id = point->id();
            m_point.startX = point->x();
            selectedPoint = point->id();
        } else {
            // Added on the first travel, so that a drag that goes nowhere adds nothing.
            m_point.pendingTime = rel;
            m_point.startX = reframe::interpolatedX(clip, rel);
        }
    }
    m_drag.clipId = clip.id();
    m_drag.mode = press.mode;
    m_drag.startPosition = p;
    m_drag.startTransform = clip.transform();
    // Selects the clip, and for a portrait drag its point, without a refresh; the rebuild below
    // updates the screen.
    m_clipList.select({index, selectedPoint}, ClipRefresh::none);
    m_hover = p;
    m_hooks.refreshOverlay();
    m_hooks.rebuild();
}

void CropOverlayDrag::update(int index, const CropOverlayGeometry& geometry, QPointF p)
{
    if (m_pan.active) {
        updatePan(geometry, p);
        return;
    }
    const QList<ClipItem>& clips = m_clipList.clips();
    // The drag's own clip, wherever it is now; the drag ends when it is gone.
    if (m_drag.mode && m_drag.clipId) {
        // The drag's clip was removed: the drag ends and this move counts as a hover.
        const std::optional<int> held = m_clipList.indexOf(*m_drag.clipId);
        if (!held) {
            end();
            hoverAt(p);
            return;
        }
        index = *held;
    }
    // With no drag held (none begun, cancelled or abandoned), moves only update the hover.
    if (!m_drag.mode || !m_drag.startPosition || !m_clipList.contains(index)) {
        hoverAt(p);
        return;
    }
    if (*m_drag.mode == CropDragMode::motionCrop) {
        updateMotion(index, geometry, *m_drag.startPosition, p);
        return;
    }
    if (!m_drag.startTransform) {
        hoverAt(p);
        return;
    }
    // The delta is always taken from the press position and applied to the start transform, so
    // each step replaces the last one and rounding never builds up.
    const ClipTransformSettings t =
        cropDragTransform(geometry, *m_drag.startTransform, *m_drag.mode, p - *m_drag.startPosition);
    // A step that changes nothing writes nothing.
    if (!(t == clips[index].transform())) writeStep(index, clips[index].copyWith({.transform = t}));
    m_hover = p;
    m_hooks.refreshOverlay();
}

void CropOverlayDrag::updateMotion(int index, const CropOverlayGeometry& geometry, QPointF start, QPointF p)
{
    const QList<ClipItem>& clips = m_clipList.clips();
    m_hover = p;
    // Only horizontal travel counts; with no start x the move only repaints.
    const std::optional<double> x =
        m_point.startX ? motionCropDragX(geometry, *m_point.startX, p.x() - start.x()) : std::nullopt;
    if (!x || !m_clipList.contains(index)) {
        m_hooks.refreshOverlay();
        return;
    }
    if (!m_point.id && m_point.pendingTime) {
        // The pending point is added only once x leaves its start. A move that leaves x equal,
        // such as vertical travel or a clamp at 0 or 1, adds nothing.
        if (*x == *m_point.startX) {
            m_hooks.refreshOverlay();
            return;
        }
        const ClipItem& clip = clips[index];
        const QString id = freshReframePointId(clip.transform().reframePoints());
        // The new point becomes selected and the selected clip index is kept.
        m_clipList.edit({.index = index,
                         .clip = withAddedReframePoint(clip, id, *m_point.pendingTime, *m_point.startX),
                         .select = ClipSelection{m_clipList.selectedClipIndex(), id}});
        m_point.id = id;
        m_point.pendingTime.reset();
        // Marks the point for removal in end if the drag ends with it back at its start.
        m_point.added = true;
    }
    if (!m_point.id) {
        m_hooks.refreshOverlay();
        return;
    }
    // The point is looked up again by id; if it is gone, the step only repaints.
    const std::optional<ReframePoint> point = findReframePoint(clips[index], *m_point.id);
    if (!point) {
        m_hooks.refreshOverlay();
        return;
    }
    // When withUpdatedReframePoint yields nothing, no step is written.
    if (const std::optional<ClipItem> next = withUpdatedReframePoint(clips[index], point->copyWith({.x = *x})))
        writeStep(index, *next);
    m_hooks.refreshOverlay();
}

void CropOverlayDrag::writeStep(int index, const ClipItem& clip)
{
    // Nothing else on the screen shows what a drag step changes (the frame's
    // edges, a point's position): the clip list takes it and the overlay
    // follows. The drag's end refreshes the screen.
    m_clipList.edit({.index = index, .clip = clip, .refresh = ClipRefresh::none});
}

void CropOverlayDrag::end()
{
    if (m_pan.active) {
        // A pan ends on its own path, without the rebuild below.
        endPan();
        return;
    }
    if (m_drag.mode) {
        const QList<ClipItem>& clips = m_clipList.clips();
        // A point this drag added and left where it began is taken back.
        if (m_point.added && m_drag.clipId && m_point.id && m_point.startX) {
            if (const auto index = m_clipList.indexOf(*m_drag.clipId)) {
                const auto point = findReframePoint(clips[*index], *m_point.id);
                if (point && point->x() == *m_point.startX)
                    m_clipList.edit({.index = *index, .clip = withoutReframePoint(clips[*index], point->id())});
            }
        }
        // A drag that leaves the clips as they were records nothing, even
        // though it selected its point.
        if (m_startSnapshot && !(m_startSnapshot->clips == clips)) m_clipList.edit({.dragStart = m_startSnapshot});
    }
    // All drag state is cleared here, including the clip id and snapshot that cancel leaves in
    // place.
    m_drag = {};
    m_point = {};
    m_startSnapshot.reset();
    m_hooks.refreshOverlay();
    m_hooks.rebuild();
}

void CropOverlayDrag::cancel()
{
    // With mode reset, update treats later moves as hover, and end skips both the point removal
    // and the undo step and only clears state. The snapshot stays readable through startSnapshot
    // until then.
    m_drag.mode.reset();
    m_drag.startPosition.reset();
    m_drag.startTransform.reset();
    m_point.id.reset();
    m_point.startX.reset();
}

void CropOverlayDrag::abandon()
{
    // The clip id and point data stay until end, which records nothing because mode is empty.
    m_drag.mode.reset();
    m_drag.startPosition.reset();
    m_drag.startTransform.reset();
    m_startSnapshot.reset();
}

}  // namespace pellorin
