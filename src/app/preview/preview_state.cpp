/*
 * Member functions of PreviewState: clearing the per-file values when another file loads, and
 * keeping zoom and pan consistent through the clamp in preview_logic.
 */
#include "app/preview/preview_state.h"

#include "app/preview/preview_logic.h"

namespace pellorin {

void PreviewState::forgetMedia()
{
    mediaOpened = false;
    // The new file's picture, not the last one's.
    openPending = false;
    appliedRotation.reset();
    pendingSeekTarget.reset();
    pendingSeekReportedPosition.reset();
    // Seeks tagged with the old generation no longer match the current one.
    ++seekGeneration;
    clipPreviewStart.reset();
    clipPreviewEnd.reset();
    clipPreviewName.reset();
    appliedSubtitleKey.reset();
    zoom = 1.0;
    pan = QPointF();
}

QPointF PreviewState::effectivePan(QSizeF size, QSizeF picture) const
{
    return preview::clampPreviewPan(size, pan, zoom, picture);
}

bool PreviewState::stepZoom(double step, std::optional<QSizeF> size, QSizeF picture)
{
    const double z = preview::steppedPreviewZoom(zoom, step);
    // steppedPreviewZoom returns the bound unchanged at 1 or 8, so equality means the step had no
    // effect.
    if (z == zoom) return false;
    if (!size) size = viewportSize;
    zoom = z;
    // At zoom 1, or with no size given and no viewport noted yet, the pan returns to the centre.
    pan = z > 1.0 && size ? preview::clampPreviewPan(*size, pan, z, picture) : QPointF();
    return true;
}

void PreviewState::panTo(QSizeF area, QPointF wanted, QSizeF picture)
{
    if (zoom > 1.0) pan = preview::clampPreviewPan(area, wanted, zoom, picture);
}

}  // namespace pellorin
