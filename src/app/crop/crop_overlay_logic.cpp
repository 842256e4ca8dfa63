/*
 * Maps between source pixels and the overlay's preview coordinates and decides what the pointer
 * means there. CropOverlayGeometry::from fits the displayed picture into the area, applies zoom
 * and pan, and places the standard crop and, when motion crop is on, the portrait window in
 * preview coordinates. The hit tests, press classification, cursor and tooltip all read that
 * geometry. Press and cursor follow one priority: on a zoomed preview the pointer pans unless it
 * is on a crop handle or Ctrl with the static crop on moves the frame. The drag functions turn
 * preview deltas back into source pixels through scaleX/scaleY, or into a 0–1 position through
 * portraitTravel.
 */
#include "app/crop/crop_overlay_logic.h"

#include <algorithm>
#include <cmath>

#include "app/crop/crop_logic.h"
#include "models/crop_geometry.h"

namespace pellorin {

// Parses "n:d", for example "4:3" gives 1.333. No text, another number of terms, an unparsable
// term, or a non-finite or non-positive value gives 1.0.
double sampleAspectRatioValue(const std::optional<QString>& text)
{
    if (!text) return 1.0;
    const QStringList terms = text->split(QLatin1Char(':'));
    if (terms.size() != 2) return 1.0;
    bool okN = false;
    bool okD = false;
    const double n = terms[0].trimmed().toDouble(&okN);
    const double d = terms[1].trimmed().toDouble(&okD);
    if (!okN || !okD || !std::isfinite(n) || !std::isfinite(d) || n <= 0 || d <= 0) return 1.0;
    return n / d;
}

QSizeF displayedPictureSize(int width, int height, double sar, bool quarterTurn)
{
    // A non-positive dimension gives an empty size.
    if (width <= 0 || height <= 0) return {};
    if (!std::isfinite(sar) || sar <= 0) sar = 1.0;
    // The coded frame, before the turn.
    double codedW = quarterTurn ? height : width;
    double codedH = quarterTurn ? width : height;
    if (sar > 1.0) codedW *= sar;
    else if (sar < 1.0) codedH /= sar;
    return quarterTurn ? QSizeF(codedH, codedW) : QSizeF(codedW, codedH);
}

std::optional<CropOverlayGeometry> CropOverlayGeometry::from(QPointF pan, QSizeF area, int sourceHeight, int sourceWidth,
                                                             QSizeF displayed, const ClipTransformSettings& transform,
                                                             double zoom, double reframeX)
{
    // No geometry without a source size and a positive area; the negated comparisons also reject
    // NaN.
    if (sourceWidth <= 0 || sourceHeight <= 0 || !(area.width() > 0) || !(area.height() > 0)) return std::nullopt;
    if (!(displayed.width() > 0) || !(displayed.height() > 0)) displayed = QSizeF(sourceWidth, sourceHeight);
    // For example an 800×600 area and 1920×1080 picture give min(0.417, 0.556), so the picture is
    // 800×450 at zoom 1.
    const double fit = std::min(area.width() / displayed.width(), area.height() / displayed.height());
    // Zoom is held to 1–8; a non-finite zoom counts as 1.
    const double z = std::isfinite(zoom) ? std::clamp(zoom, 1.0, 8.0) : 1.0;
    const double scale = fit * z;
    const QPointF c(area.width() / 2 + pan.x(), area.height() / 2 + pan.y());

    CropOverlayGeometry g;
    g.canvasSize = area;
    g.videoRect = QRectF(c.x() - displayed.width() * scale / 2, c.y() - displayed.height() * scale / 2,
                         displayed.width() * scale, displayed.height() * scale);
    // Preview pixels per source pixel; these differ when the displayed size includes a sample
    // aspect ratio.
    g.scaleX = g.videoRect.width() / sourceWidth;
    g.scaleY = g.videoRect.height() / sourceHeight;
    g.clipTransform = transform;
    g.sourceWidth = sourceWidth;
    g.sourceHeight = sourceHeight;

    const bool on = transform.cropEnabled();
    // With the crop off, effectiveCrop gets zero edges.
    const QRect crop =
        crop::effectiveCrop(sourceWidth, sourceHeight, on ? transform.cropLeft() : 0, on ? transform.cropRight() : 0,
                            on ? transform.cropTop() : 0, on ? transform.cropBottom() : 0);
    auto toPreview = [&g](const QRectF& r) {
        return QRectF(g.videoRect.left() + r.left() * g.scaleX, g.videoRect.top() + r.top() * g.scaleY,
                      r.width() * g.scaleX, r.height() * g.scaleY);
    };
    g.cropRect = toPreview(QRectF(crop));
    // Both sides are at least crop::minimumSide even when the crop is smaller.
    const int cw = std::max(crop.width(), crop::minimumSide);
    const int ch = std::max(crop.height(), crop::minimumSide);
    if (transform.motionCropEnabled()) {
        // The export cuts the portrait window from the standard crop as it
        // encodes it, with even sides.
        const QRect cut = transform.hasCrop()
                              ? crop::encodableCrop(sourceWidth, sourceHeight, transform.cropLeft(),
                                                    transform.cropRight(), transform.cropTop(), transform.cropBottom())
                              : crop;
        const int cutWidth = std::max(cut.width(), crop::minimumSide);
        const int cutHeight = std::max(cut.height(), crop::minimumSide);
        const QRectF window = crop::portraitWindow(QRect(cut.topLeft(), QSize(cutWidth, cutHeight)), reframeX);
        g.portraitRect = toPreview(window);
        // Source-pixel travel converted to preview pixels, the unit motionCropDragX divides by.
        g.portraitTravel = crop::portraitTravel(cutWidth, cutHeight) * g.scaleX;
        // Truncated toward zero for the size shown in the tooltip.
        g.croppedWidth = static_cast<int>(window.width());
        g.croppedHeight = static_cast<int>(window.height());
    } else {
        g.croppedWidth = cw;
        g.croppedHeight = ch;
    }
    return g;
}

double cropHandleTolerance(double interfaceScale)
{
    // For example scale 2 gives 16, held to 14, and scale 0.5 gives 4, raised to 6.
    return std::clamp(8.0 * interfaceScale, 6.0, 14.0);
}

bool isCropHandleMode(std::optional<CropDragMode> mode)
{
    // True for the four edges and four corners only.
    return mode && *mode != CropDragMode::move && *mode != CropDragMode::motionCrop;
}

std::optional<CropDragMode> cropHitTest(const CropOverlayGeometry& geometry, std::optional<QPointF> p,
                                        double interfaceScale)
{
    if (!p) return std::nullopt;
    const QRectF& r = geometry.cropRect;
    const double tol = cropHandleTolerance(interfaceScale);
    const double x = p->x();
    const double y = p->y();
    const bool nearLeft = std::abs(x - r.left()) <= tol;
    const bool nearRight = std::abs(x - r.right()) <= tol;
    const bool nearTop = std::abs(y - r.top()) <= tol;
    const bool nearBottom = std::abs(y - r.bottom()) <= tol;
    const bool withinX = r.left() - tol <= x && x <= r.right() + tol;
    const bool withinY = r.top() - tol <= y && y <= r.bottom() + tol;
    // Corners come before edges. With tolerance 8, left 100 and top 50, the point (104, 55) gives
    // topLeft.
    if (nearLeft && nearTop) return CropDragMode::topLeft;
    if (nearRight && nearTop) return CropDragMode::topRight;
    if (nearLeft && nearBottom) return CropDragMode::bottomLeft;
    if (nearRight && nearBottom) return CropDragMode::bottomRight;
    if (nearLeft && withinY) return CropDragMode::left;
    if (nearRight && withinY) return CropDragMode::right;
    if (nearTop && withinX) return CropDragMode::top;
    if (nearBottom && withinX) return CropDragMode::bottom;
    // Move needs the point inside the frame shrunk by the tolerance, so a frame at most 2×tol wide
    // or high has no move area.
    const QRectF inner = r.adjusted(tol, tol, -tol, -tol);
    if (inner.width() > 0 && inner.height() > 0 && inner.contains(*p)) return CropDragMode::move;
    return std::nullopt;
}

bool motionCropHitTest(const CropOverlayGeometry& geometry, std::optional<QPointF> p, double interfaceScale)
{
    if (!p || !geometry.portraitRect) return false;
    // The portrait frame's hit area extends 5 px, times the interface scale, beyond each side.
    const double grow = 5.0 * interfaceScale;
    return geometry.portraitRect->adjusted(-grow, -grow, grow, grow).contains(*p);
}

CropPress cropPressAt(const CropOverlayGeometry& geometry, QPointF p, const CropPressInput& input)
{
    const bool zoomed = input.zoom > 1.0;
    // Zoomed with Ctrl and the static crop on, a press anywhere moves the frame, even outside it.
    if (zoomed && input.validClip && input.ctrlHeld && input.staticCropOn)
        return {CropPressKind::drag, CropDragMode::move};
    const std::optional<CropDragMode> hit =
        input.validClip && input.staticCropOn ? cropHitTest(geometry, p, input.interfaceScale) : std::nullopt;
    const bool handle = isCropHandleMode(hit);
    // When zoomed, a press inside the frame that is not on a handle also pans.
    if (zoomed && !handle) return {CropPressKind::pan, std::nullopt};
    if (!input.validClip) return {};
    std::optional<CropDragMode> mode = hit;
    // Unzoomed, the portrait frame takes precedence over the static frame's move area, but not
    // over its handles.
    if (!zoomed && !handle && motionCropHitTest(geometry, p, input.interfaceScale)) mode = CropDragMode::motionCrop;
    if (!mode) return {};
    return {CropPressKind::drag, mode};
}

Qt::CursorShape cropOverlayCursor(const CropOverlayGeometry& geometry, const CropCursorInput& input)
{
    const bool zoomed = input.zoom > 1.0;
    // Mirrors cropPressAt's priority so the cursor matches what a press would do.
    if (input.panning) return Qt::ClosedHandCursor;
    if (zoomed && input.staticCropOn && input.ctrlHeld) return Qt::SizeAllCursor;
    const std::optional<CropDragMode> hover =
        input.staticCropOn ? cropHitTest(geometry, input.hover, input.interfaceScale) : std::nullopt;
    // The pointing hand marks where a press would pan; during a drag the drag's mode decides
    // instead.
    if (zoomed && !isCropHandleMode(hover) && !input.dragMode) return Qt::PointingHandCursor;
    std::optional<CropDragMode> m = input.dragMode;
    // During a drag the hover is ignored for the shape.
    if (!input.dragMode) {
        m = hover;
        if (!isCropHandleMode(hover) && !zoomed && motionCropHitTest(geometry, input.hover, input.interfaceScale))
            m = CropDragMode::motionCrop;
    }
    if (!m) return Qt::ArrowCursor;
    switch (*m) {
        case CropDragMode::motionCrop:
        case CropDragMode::move:
            return Qt::SizeAllCursor;
        case CropDragMode::left:
        case CropDragMode::right:
            return Qt::SizeHorCursor;
        case CropDragMode::top:
        case CropDragMode::bottom:
            return Qt::SizeVerCursor;
        case CropDragMode::topLeft:
        case CropDragMode::bottomRight:
            return Qt::SizeFDiagCursor;
        case CropDragMode::topRight:
        case CropDragMode::bottomLeft:
            return Qt::SizeBDiagCursor;
    }
    return Qt::ArrowCursor;
}

QStringList cropOverlayTooltipLines(const CropOverlayGeometry& geometry, bool staticCropOn, bool moveHint,
                                    double activeReframeX)
{
    QStringList lines;
    const ClipTransformSettings& t = geometry.clipTransform;
    if (staticCropOn) {
        lines << QStringLiteral("Static L %1  T %2  R %3  B %4")
                     .arg(t.cropLeft())
                     .arg(t.cropTop())
                     .arg(t.cropRight())
                     .arg(t.cropBottom());
        if (moveHint) lines << QStringLiteral("Move crop frame");
    }
    if (t.motionCropEnabled()) {
        // A non-finite x is shown as 50%; for example 0.437 shows as 44%.
        const double x = std::isfinite(activeReframeX) ? activeReframeX : 0.5;
        lines << QStringLiteral("Portrait 9:16 reframe %1%").arg(std::lround(x * 100.0));
    }
    // The size line only follows another line, so with neither crop on the list is empty.
    if (lines.isEmpty()) return lines;
    lines << QStringLiteral("%1 x %2").arg(geometry.croppedWidth).arg(geometry.croppedHeight);
    return lines;
}

QPointF cropOverlayTooltipPosition(const CropOverlayGeometry& geometry)
{
    const QRectF focus = geometry.portraitRect.value_or(geometry.cropRect);
    // Keeps the tooltip inside the canvas with 260×72 px of room; when the canvas is smaller it
    // sits at 0.
    const double left = std::max(0.0, std::min(focus.left() + 8, geometry.canvasSize.width() - 260));
    const double top = std::max(0.0, std::min(focus.top() + 8, geometry.canvasSize.height() - 72));
    return {left, top};
}

QColor contrastStroke(const QColor& color)
{
    // sRGB decoding with Rec. 709 weights; relative luminance above 0.48 gets a dark stroke,
    // anything else a light one.
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double luminance =
        0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
    if (luminance > 0.48) return QColor::fromRgbF(0, 0, 0, 0.68f);
    return QColor::fromRgbF(1, 1, 1, 0.72f);
}

ClipTransformSettings cropDragTransform(const CropOverlayGeometry& geometry, const ClipTransformSettings& start,
                                        CropDragMode mode, QPointF delta)
{
    // A non-positive or NaN scale leaves the transform unchanged.
    if (!(geometry.scaleX > 0) || !(geometry.scaleY > 0)) return start;
    const double dx = delta.x() / geometry.scaleX;
    const double dy = delta.y() / geometry.scaleY;
    // Rounds to whole source pixels, clamped to the int range before the cast.
    auto rounded = [](double v) {
        return static_cast<int>(std::clamp<double>(std::round(v), -2147483647.0, 2147483647.0));
    };
    return transformForCropDrag(start, mode, rounded(dx), rounded(dy), geometry.sourceWidth, geometry.sourceHeight);
}

std::optional<double> motionCropDragX(const CropOverlayGeometry& geometry, double startX, double dx)
{
    // No travel gives no position. For example travel 200, start 0.5 and dx 50 give 0.75, and the
    // result is held to 0–1.
    if (!(geometry.portraitTravel > 0)) return std::nullopt;
    return std::clamp(startX + dx / geometry.portraitTravel, 0.0, 1.0);
}

}  // namespace pellorin
