#pragma once

#include <optional>

#include <QRectF>
#include <QSize>
#include <QString>

#include "app/widgets/dialog_geometry.h"
#include "models/clip_item.h"

// The standard crop's rules over a transform and the source picture's size:
// the aspect lock, the drag arithmetic of the crop frame, the field maxima and
// the output-size defaults. Sizes are whole source pixels; an absent or too
// small size counts as unknown. Rounding is half away from zero.

namespace pellorin {

// The kind of a running crop drag on the preview.
enum class CropDragMode { move, motionCrop, left, right, top, bottom, topLeft, topRight, bottomLeft, bottomRight };

// One side of the standard crop, as the crop fields name it.
enum class CropSide { left, right, top, bottom };

// The locked width / height ratio of a transform, or none when unlocked (or a
// term is not above 0).
std::optional<double> standardCropAspectRatio(const ClipTransformSettings& transform);

// The transform with its four crop values fitted to the locked ratio, keeping
// the edge opposite `dragMode` in place (centred when there is no mode). A
// single edge keeps where it was moved to and the other axis follows, centred;
// it shrinks only when the frame is too small for it. Unchanged when
// unlocked, when the size is unknown or not above 4, or for a move.
ClipTransformSettings constrainStandardCropAspectRatio(const ClipTransformSettings& transform, std::optional<int> width,
                                                       std::optional<int> height,
                                                       std::optional<CropDragMode> dragMode = std::nullopt);

// `rect` fitted to `ratio` inside a width x height frame, anchored as
// constrainStandardCropAspectRatio describes; real-valued.
QRectF aspectLockedCropRect(const QRectF& rect, std::optional<CropDragMode> dragMode, int width, int height,
                            double ratio);

// The transform after a drag of the crop frame by dx, dy source pixels in
// total since the drag began from `start`. Values stored for a larger picture
// are first brought into the frame; a drag of zero returns `start` itself.
ClipTransformSettings transformForCropDrag(const ClipTransformSettings& start, CropDragMode mode, int dx, int dy,
                                           int width, int height);

// The transform with one side set from a crop field: the stored values are
// first brought into the frame (when the size is known), the value is kept
// within the side's maximum, then the lock is refitted with the opposite edge
// anchored.
ClipTransformSettings transformForCropSideEdit(const ClipTransformSettings& transform, CropSide side, int value,
                                               std::optional<int> width, std::optional<int> height);

// The largest value a crop field takes for one side: size - opposite - 4
// within 0..size; none when the size is unknown or not above 4.
std::optional<int> maxCropValue(std::optional<int> size, int opposite);

// The maximum of one side's field, from the stored values brought into the
// frame.
std::optional<int> maxCropValueFor(const ClipTransformSettings& transform, CropSide side, std::optional<int> width,
                                   std::optional<int> height);

// The cropped size of the summary and the defaults: each side within
// [4, size] (zeros when the crop is off).
QSize croppedSourceSize(const ClipTransformSettings& transform, int width, int height);

// The size the output-size override starts from: the cropped size, or the
// portrait size with the portrait crop on, in the shape it is shown (widened
// or heightened by `pixelAspect`, the shown width over the shown height of
// one source pixel) and turned sideways by a quarter turn; none when the size
// is unknown.
std::optional<QSize> defaultOutputResolutionSize(const ClipTransformSettings& transform, std::optional<int> width,
                                                 std::optional<int> height, double pixelAspect = 1.0);
// The default size, or 1920 x 1080.
QSize fallbackOutputResolutionSize(const ClipTransformSettings& transform, std::optional<int> width,
                                   std::optional<int> height, double pixelAspect = 1.0);
// Rounded, then kept within 16..8192.
int boundedOutputResolutionDimension(double value);

// ---- The clip settings dialog's arithmetic and texts.

// The height the dialog opens with for a clip when none is remembered:
// (486, or 578 with a custom rate; +142 for motion interpolation; +24 with a
// known source size; +82 for a custom ratio; +122 with the override) times
// the interface scale within 0.9..1.35.
double clipSettingsDialogHeight(const ClipTransformSettings& transform, bool sourceSizeKnown, double interfaceScale);

using ClipSettingsDialogGeometry = FormDialogGeometry;
// Width within 360..620 of the window; the height within
// [min(max, 360), max(300, window height - 24)], starting from `height` or,
// when none is set, from `defaultHeight` capped at 760.
ClipSettingsDialogGeometry clipSettingsDialogGeometry(QSize window, std::optional<double> height, double defaultHeight);

// The transform for a frame-rate mode: the default rate clears the custom
// rate; the other modes keep the stored rate, else take the source's, else 30.
ClipTransformSettings withFrameRateMode(const ClipTransformSettings& transform, ClipFrameRateMode mode,
                                        std::optional<double> sourceFrameRate);
// The rate field's text: three decimals without trailing zeros; empty for a
// value that is not finite or not above 0.
QString formatFrameRateInput(double value);
// The custom rate typed: "," read as "."; none when it is not a number.
std::optional<double> parseFrameRateInput(const QString& text);

// The one-line size summary of the cropping section; `evenSides` when the
// chosen encoder takes only even sides, which the export then cuts to.
QString buildCropResolutionSummary(const ClipTransformSettings& transform, std::optional<int> width,
                                   std::optional<int> height, bool evenSides = false);

}  // namespace pellorin
