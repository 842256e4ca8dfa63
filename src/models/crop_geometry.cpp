/*
 * Implements the crop arithmetic: clamping the four crop edges into the picture, flooring sides to
 * even, fitting a 9:16 portrait window inside the crop and placing it, and working out the size a
 * clip's transform and its encoder produce. transformedPictureSize chains encodableCrop,
 * portraitWindowSize and the quarter-turn swap. exportedPictureSize puts the output-size override
 * ahead of that chain and evenSize after it. Every function works only on its arguments.
 */
#include "models/crop_geometry.h"

#include "models/clip_item.h"
#include "models/export_options.h"

#include <algorithm>
#include <cmath>

namespace pellorin::crop {

namespace {

// Bounds that may cross (a picture narrower than the minimum): the lower
// bound wins.
int clampInto(int v, int low, int high)
{
    return std::max(low, std::min(v, high));
}

}  // namespace

int evenFloor(double v)
{
    // NaN and infinities give 0.
    if (!std::isfinite(v)) return 0;
    // Clamping to the int range first keeps the cast to long long and the later narrowing to int
    // defined.
    const double f = std::floor(std::clamp(v, -2147483648.0, 2147483647.0));
    auto n = static_cast<long long>(f);
    // The remainder keeps the sign, so -3 % 2 is -1 and -3 drops to -4; 7.9 floors to 7 and drops
    // to 6.
    if (n % 2 != 0) --n;
    return static_cast<int>(std::max<long long>(n, -2147483648LL));
}

int evenFloorAtLeastMinimum(double v)
{
    return std::max(evenFloor(v), minimumSide);
}

QRect effectiveCrop(int width, int height, int left, int right, int top, int bottom)
{
    // Left is capped first so at least minimumSide columns stay, then right gets only what is
    // left: width 100, left 30, right 80 gives l 30 and r 66, a width of 4.
    const int l = width < minimumSide ? 0 : clampInto(left, 0, width - minimumSide);
    const int r = width < minimumSide ? 0 : clampInto(right, 0, width - l - minimumSide);
    const int t = height < minimumSide ? 0 : clampInto(top, 0, height - minimumSide);
    const int b = height < minimumSide ? 0 : clampInto(bottom, 0, height - t - minimumSide);
    return QRect(l, t, std::max(width - l - r, 0), std::max(height - t - b, 0));
}

QRect encodableCrop(int width, int height, int left, int right, int top, int bottom)
{
    const QRect r = effectiveCrop(width, height, left, right, top, bottom);
    if (width < minimumSide || height < minimumSide) return r;
    // Width 101 with no crop gives 100; the top-left corner is kept, so the dropped column comes
    // off the right.
    return QRect(r.topLeft(), QSize(evenFloorAtLeastMinimum(r.width()), evenFloorAtLeastMinimum(r.height())));
}

QSize portraitWindowSize(int croppedWidth, int croppedHeight)
{
    const double cw = croppedWidth;
    const double ch = croppedHeight;
    // A 1920x1080 crop gives a width of min(1920, 607.5), floored to 606, and a height of
    // min(1080, 3413.3) = 1080.
    return QSize(evenFloorAtLeastMinimum(std::min(cw, ch * 9.0 / 16.0)),
                 evenFloorAtLeastMinimum(std::min(ch, cw * 16.0 / 9.0)));
}

int portraitTravel(int croppedWidth, int croppedHeight)
{
    // The 1920x1080 crop leaves 1920 - 606 = 1314 pixels of travel.
    return std::max(0, croppedWidth - portraitWindowSize(croppedWidth, croppedHeight).width());
}

QRectF portraitWindow(const QRect& crop, double x)
{
    const QSize size = portraitWindowSize(crop.width(), crop.height());
    // A non-finite x centres the window.
    const double position = std::isfinite(x) ? std::clamp(x, 0.0, 1.0) : 0.5;
    const double travel = std::max(0, crop.width() - size.width());
    // Non-zero only when the crop is taller than 9:16: a 100x400 crop gets a 100x176 window with
    // 112 pixels above it.
    const double top = std::max(0.0, (crop.height() - size.height()) / 2.0);
    return QRectF(crop.left() + position * travel, crop.top() + top, size.width(), size.height());
}

int encodableOutputSide(int side)
{
    // An in-range side such as 1081 comes back as 1080.
    return evenFloor(std::clamp(side, ClipTransformSettings::minOutputSize, ClipTransformSettings::maxOutputSize));
}

bool isQuarterTurn(ClipRotation rotation)
{
    return rotation == ClipRotation::clockwise90 || rotation == ClipRotation::counterClockwise90;
}

QSize transformedPictureSize(const ClipTransformSettings& t, int width, int height)
{
    QSize size(width, height);
    if (t.hasCrop()) {
        const QRect cropped = encodableCrop(width, height, t.cropLeft(), t.cropRight(), t.cropTop(), t.cropBottom());
        // The max raises a side smaller than minimumSide, which encodableCrop returns whole, up to
        // minimumSide.
        size = QSize(std::max(cropped.width(), minimumSide), std::max(cropped.height(), minimumSide));
    }
    if (t.motionCropEnabled()) size = portraitWindowSize(size.width(), size.height());
    // transposed swaps the sides, so 606x1080 becomes 1080x606.
    return isQuarterTurn(t.rotation()) ? size.transposed() : size;
}

bool needsEvenSides(VideoEncoder encoder)
{
    switch (encoder) {
        case VideoEncoder::libaomAv1:
        case VideoEncoder::ffv1:
        case VideoEncoder::apng:
        case VideoEncoder::libwebpAnim:
            return false;
        default:
            return true;
    }
}

QSize evenSize(QSize size)
{
    // &~1 clears the low bit, so 607 becomes 606; sides of 1 or less are left as they are.
    return QSize(size.width() > 1 ? size.width() & ~1 : size.width(),
                 size.height() > 1 ? size.height() & ~1 : size.height());
}

QSize exportedPictureSize(const ClipTransformSettings& t, int width, int height, bool evenSides)
{
    // The override applies only with both sides set; its sides are already even, so evenSides is
    // not applied to them.
    if (t.outputResolutionOverrideEnabled() && t.outputWidth() && t.outputHeight()) {
        return QSize(encodableOutputSide(*t.outputWidth()), encodableOutputSide(*t.outputHeight()));
    }
    const QSize size = transformedPictureSize(t, width, height);
    return evenSides ? evenSize(size) : size;
}

}  // namespace pellorin::crop
