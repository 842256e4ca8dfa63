#include "app/crop/crop_overlay_drag.h"

#include "app/preview/preview_logic.h"
#include "app/reframe/reframe_logic.h"
#include "models/reframe_path.h"

namespace pellorin {

namespace {

std::optional<int> indexOfHeldClip(const QList<ClipItem>& clips, const QString& id)
{
    for (int i = 0; i < clips.size(); ++i)
        if (clips[i].id() == id) return i;
    return std::nullopt;
}

}  // namespace

std::optional<QString> CropOverlayDrag::heldReframePointId() const
{
    return m_mode == CropDragMode::motionCrop ? m_reframePointId : std::nullopt;
}

// ---- hover and pan

void CropOverlayDrag::hoverAt(std::optional<QPointF> p)
{
    m_hover = p;
    if (!p && !m_mode) {
        m_startPosition.reset();
        m_startTransform.reset();
    }
    m_hooks.refreshOverlay();
}

int CropOverlayDrag::wheelZoomSteps(int delta)
{
    return preview::previewWheelSteps(delta, m_wheelRemainder);
}

void CropOverlayDrag::beginPan(const CropOverlayGeometry& geometry, QPointF p)
{
    m_panning = true;
    m_panStartPosition = p;
    m_panStartOffset = m_hooks.pan(geometry.canvasSize);
    m_hover = p;
    m_hooks.refreshOverlay();
}

void CropOverlayDrag::updatePan(const CropOverlayGeometry& geometry, QPointF p)
{
    if (m_panning && m_panStartPosition && m_panStartOffset)
        m_hooks.panTo(geometry.canvasSize, *m_panStartOffset + (p - *m_panStartPosition));
    m_hover = p;
    m_hooks.refreshOverlay();
}

void CropOverlayDrag::endPan()
{
    if (!m_panning) return;
    m_panning = false;
    m_panStartPosition.reset();
    m_panStartOffset.reset();
    m_hooks.refreshOverlay();
}

void CropOverlayDrag::forgetMedia()
{
    m_panning = false;
    m_panStartPosition.reset();
    m_panStartOffset.reset();
}

// ---- frame drags

void CropOverlayDrag::begin(int index, const CropOverlayGeometry& geometry, QPointF p, const Press& at)
{
    const QList<ClipItem>& clips = m_clipList.clips();
    const bool valid = index >= 0 && index < clips.size();
    const CropPress press = cropPressAt(geometry, p,
                                        {.zoom = at.zoom,
                                         .validClip = valid,
                                         .staticCropOn = valid && clips[index].transform().cropEnabled(),
                                         .ctrlHeld = at.ctrlHeld,
                                         .interfaceScale = at.interfaceScale});
    if (press.kind == CropPressKind::pan) {
        beginPan(geometry, p);
        return;
    }
    if (press.kind != CropPressKind::drag || !valid) return;

    const ClipItem& clip = clips[index];
    m_reframePointId.reset();
    m_startReframeX.reset();
    m_startSnapshot.reset();
    m_pendingReframeTime.reset();
    m_addedReframePoint = false;
    std::optional<QString> selectedPoint = m_clipList.selectedReframePointId();
    if (press.mode == CropDragMode::motionCrop) {
        m_startSnapshot = m_clipList.snapshot();
        const std::chrono::microseconds rel = clipRelativePosition(clip, at.playhead);
        if (const std::optional<ReframePoint> point = reframePointAtClipPosition(clip, rel)) {
            m_reframePointId = point->id();
            m_startReframeX = point->x();
            selectedPoint = point->id();
        } else {
            // Added on the first travel, so that a drag that goes nowhere adds nothing.
            m_pendingReframeTime = rel;
            m_startReframeX = reframe::interpolatedX(clip, rel);
        }
    }
    m_clipId = clip.id();
    m_mode = press.mode;
    m_startPosition = p;
    m_startTransform = clip.transform();
    m_clipList.select({index, selectedPoint}, ClipRefresh::none);
    m_hover = p;
    m_hooks.refreshOverlay();
    m_hooks.rebuild();
}

void CropOverlayDrag::update(int index, const CropOverlayGeometry& geometry, QPointF p)
{
    if (m_panning) {
        updatePan(geometry, p);
        return;
    }
    const QList<ClipItem>& clips = m_clipList.clips();
    // The drag's own clip, wherever it is now; the drag ends when it is gone.
    if (m_mode && m_clipId) {
        const std::optional<int> held = indexOfHeldClip(clips, *m_clipId);
        if (!held) {
            end();
            hoverAt(p);
            return;
        }
        index = *held;
    }
    if (!m_mode || !m_startPosition || index < 0 || index >= clips.size()) {
        hoverAt(p);
        return;
    }
    if (*m_mode == CropDragMode::motionCrop) {
        updateMotion(index, geometry, *m_startPosition, p);
        return;
    }
    if (!m_startTransform) {
        hoverAt(p);
        return;
    }
    const ClipTransformSettings t = cropDragTransform(geometry, *m_startTransform, *m_mode, p - *m_startPosition);
    if (!(t == clips[index].transform())) writeStep(index, clips[index].copyWith({.transform = t}));
    m_hover = p;
    m_hooks.refreshOverlay();
}

void CropOverlayDrag::updateMotion(int index, const CropOverlayGeometry& geometry, QPointF start, QPointF p)
{
    const QList<ClipItem>& clips = m_clipList.clips();
    m_hover = p;
    const std::optional<double> x =
        m_startReframeX ? motionCropDragX(geometry, *m_startReframeX, p.x() - start.x()) : std::nullopt;
    if (!x || index < 0 || index >= clips.size()) {
        m_hooks.refreshOverlay();
        return;
    }
    if (!m_reframePointId && m_pendingReframeTime) {
        if (*x == *m_startReframeX) {
            m_hooks.refreshOverlay();
            return;
        }
        const ClipItem& clip = clips[index];
        const QString id = freshReframePointId(clip.transform().reframePoints());
        m_clipList.edit({.index = index,
                         .clip = withAddedReframePoint(clip, id, *m_pendingReframeTime, *m_startReframeX),
                         .select = ClipSelection{m_clipList.selectedClipIndex(), id}});
        m_reframePointId = id;
        m_pendingReframeTime.reset();
        m_addedReframePoint = true;
    }
    if (!m_reframePointId) {
        m_hooks.refreshOverlay();
        return;
    }
    const std::optional<ReframePoint> point = findReframePoint(clips[index], *m_reframePointId);
    if (!point) {
        m_hooks.refreshOverlay();
        return;
    }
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
    if (m_panning) {
        endPan();
        return;
    }
    if (m_mode) {
        const QList<ClipItem>& clips = m_clipList.clips();
        // A point this drag added and left where it began is taken back.
        if (m_addedReframePoint && m_clipId && m_reframePointId && m_startReframeX) {
            if (const auto index = indexOfHeldClip(clips, *m_clipId)) {
                const auto point = findReframePoint(clips[*index], *m_reframePointId);
                if (point && point->x() == *m_startReframeX)
                    m_clipList.edit({.index = *index, .clip = withoutReframePoint(clips[*index], point->id())});
            }
        }
        // A drag that leaves the clips as they were records nothing, even
        // though it selected its point.
        if (m_startSnapshot && !(m_startSnapshot->clips == clips)) m_clipList.edit({.dragStart = m_startSnapshot});
    }
    m_mode.reset();
    m_startPosition.reset();
    m_startTransform.reset();
    m_reframePointId.reset();
    m_startReframeX.reset();
    m_startSnapshot.reset();
    m_clipId.reset();
    m_pendingReframeTime.reset();
    m_addedReframePoint = false;
    m_hooks.refreshOverlay();
    m_hooks.rebuild();
}

void CropOverlayDrag::cancel()
{
    m_mode.reset();
    m_startPosition.reset();
    m_startTransform.reset();
    m_reframePointId.reset();
    m_startReframeX.reset();
}

void CropOverlayDrag::abandon()
{
    m_mode.reset();
    m_startPosition.reset();
    m_startTransform.reset();
    m_startSnapshot.reset();
}

}  // namespace pellorin
