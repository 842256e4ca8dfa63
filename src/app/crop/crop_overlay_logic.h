#pragma once

#include <optional>

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include "app/crop/crop_logic.h"
#include "app/widgets/drag_start.h"
#include "models/clip_item.h"

// Where the crop frames lie over the preview, which drag a press starts,
// and the overlay's cursor and tooltip. Crop values are whole stored pixels
// of the probed picture; the preview shows that picture at its displayed
// size (the sample aspect ratio applied), so the horizontal and vertical
// scales differ for non-square pixels.

namespace pellorin {

// "2:1" -> 2; 1 for none, malformed or non-positive terms.
double sampleAspectRatioValue(const std::optional<QString>& text);

// The size the picture is shown at, for a probed width x height (already in
// the displayed orientation) with sample aspect ratio `sar` of the coded
// frame: the ratio widens (> 1) or heightens (< 1) the coded frame, which a
// quarter turn shows sideways. Empty when a side is not positive.
QSizeF displayedPictureSize(int width, int height, double sar, bool quarterTurn);

struct CropOverlayGeometry {
    QSizeF canvasSize;
    QRectF videoRect;
    QRectF cropRect;
    std::optional<QRectF> portraitRect;
    double portraitTravel = 0;  // preview pixels
    int croppedWidth = 0;       // the exported frame, stored pixels
    int croppedHeight = 0;
    double scaleX = 0;  // preview pixels per stored pixel, zoom included
    double scaleY = 0;
    ClipTransformSettings clipTransform;
    int sourceWidth = 0;
    int sourceHeight = 0;

    // None when a source side or an area side is not positive. `displayed`
    // is the displayed picture size (an empty one counts as the stored size).
    static std::optional<CropOverlayGeometry> from(QPointF pan, QSizeF area, int sourceHeight, int sourceWidth,
                                                   QSizeF displayed, const ClipTransformSettings& transform,
                                                   double zoom, double reframeX);
};

// The handle tolerance: 8 x scale within 6..14.
double cropHandleTolerance(double interfaceScale);

bool isCropHandleMode(std::optional<CropDragMode> mode);

// The standard frame's zone under p: corners, then edges, then the inside
// without a band of the tolerance; none outside.
std::optional<CropDragMode> cropHitTest(const CropOverlayGeometry& geometry, std::optional<QPointF> p,
                                        double interfaceScale);

// Inside the portrait frame grown by 5 x scale.
bool motionCropHitTest(const CropOverlayGeometry& geometry, std::optional<QPointF> p, double interfaceScale);

// What a press starts.
struct CropPressInput {
    double zoom = 1;
    bool validClip = false;
    bool staticCropOn = false;  // the clip's standard crop
    bool ctrlHeld = false;
    double interfaceScale = 1;
};
enum class CropPressKind { none, pan, drag };
struct CropPress {
    CropPressKind kind = CropPressKind::none;
    std::optional<CropDragMode> mode;  // for drag
    bool operator==(const CropPress&) const = default;
};
CropPress cropPressAt(const CropOverlayGeometry& geometry, QPointF p, const CropPressInput& input);

// The cursor over the overlay.
struct CropCursorInput {
    bool panning = false;
    double zoom = 1;
    bool staticCropOn = false;  // a selected clip with its standard crop on
    bool ctrlHeld = false;
    std::optional<QPointF> hover;
    std::optional<CropDragMode> dragMode;
    double interfaceScale = 1;
};
Qt::CursorShape cropOverlayCursor(const CropOverlayGeometry& geometry, const CropCursorInput& input);

// The tooltip's lines: the static values (and "Move crop frame" when
// `moveHint`), the portrait position, then the exported size; empty when
// neither frame is shown.
QStringList cropOverlayTooltipLines(const CropOverlayGeometry& geometry, bool staticCropOn, bool moveHint,
                                    double activeReframeX);
// The tooltip box's top left: 8 right of and below the focus frame's top
// left, kept within the area (left <= width - 260, top <= height - 72, >= 0).
QPointF cropOverlayTooltipPosition(const CropOverlayGeometry& geometry);

// The inner line beside a frame colour: black at 68 % on light colours
// (relative luminance above 0.48), else white at 72 %.
QColor contrastStroke(const QColor& color);

// The transform after a standard-frame drag by `delta` preview pixels: each
// axis divided by its own scale and rounded half away from zero.
ClipTransformSettings cropDragTransform(const CropOverlayGeometry& geometry, const ClipTransformSettings& start,
                                        CropDragMode mode, QPointF delta);

// The portrait position after a sideways drag of dx preview pixels; none
// when the frame cannot travel.
std::optional<double> motionCropDragX(const CropOverlayGeometry& geometry, double startX, double dx);

}  // namespace pellorin
