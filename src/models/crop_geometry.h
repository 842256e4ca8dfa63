#pragma once

#include <QRect>
#include <QRectF>
#include <QSize>

// Crop arithmetic shared by the export filters, the crop rules and the
// preview overlay, so that what is shown and what is exported agree. All
// sizes are whole pixels of the picture the filters receive (the probed,
// displayed orientation), before flips and rotation.

namespace pellorin {
class ClipTransformSettings;
enum class ClipRotation;
enum class VideoEncoder;
}  // namespace pellorin

namespace pellorin::crop {

// The smallest side of any crop rectangle and of the portrait window.
inline constexpr int minimumSide = 4;

// The floor of v, lowered by one when odd.
int evenFloor(double v);

// evenFloor(v), but never below minimumSide.
int evenFloorAtLeastMinimum(double v);

// The four crop edges as applied to a w x h picture: each side clamped so the
// rectangle stays inside the picture and keeps at least minimumSide pixels
// (left first, then right within what is left; top, then bottom). Pictures
// smaller than minimumSide are returned whole.
QRect effectiveCrop(int width, int height, int left, int right, int top, int bottom);

// effectiveCrop with its width and height floored to even (as a 4:2:0
// encoder needs them), at the same top-left corner. Pictures smaller than
// minimumSide are returned whole.
QRect encodableCrop(int width, int height, int left, int right, int top, int bottom);

// The portrait 9:16 window that fits in a cw x ch crop: even sides, each at
// least minimumSide and never larger than the crop side it fits in (unless the
// crop itself is smaller than minimumSide).
QSize portraitWindowSize(int croppedWidth, int croppedHeight);

// The portrait window inside `crop` at horizontal position x (0 puts it at the
// crop's left edge, 1 at its right edge; clamped), centred vertically.
QRectF portraitWindow(const QRect& crop, double x);

// Horizontal travel of the portrait window inside a crop of that width.
int portraitTravel(int croppedWidth, int croppedHeight);

// An output-size override side as it can be encoded: clamped to 16..8192,
// then floored to even (4:2:0 encoders refuse odd sides).
int encodableOutputSide(int side);

// Whether a clip's rotation is a quarter turn (it swaps width and height).
bool isQuarterTurn(ClipRotation rotation);

// The picture a clip's filters make from a width x height source before an
// output-size override: the encodable crop when the crop is on, the portrait
// window inside it when that is on, turned sideways by a quarter turn.
QSize transformedPictureSize(const ClipTransformSettings& transform, int width, int height);

// Whether the encoder refuses a picture with an odd side (the H.264, HEVC
// and VVC encoders and every hardware encoder take 4:2:0 pictures of even
// sides only); AV1 by libaom, FFV1, APNG and WebP take any size.
bool needsEvenSides(VideoEncoder encoder);

// The size with each odd side lowered by one.
QSize evenSize(QSize size);

// The picture the export writes: transformedPictureSize, or the encodable
// override size when the override is on with both sides set; with
// `evenSides`, made even as the export's last crop makes it.
QSize exportedPictureSize(const ClipTransformSettings& transform, int width, int height, bool evenSides = false);

}  // namespace pellorin::crop
