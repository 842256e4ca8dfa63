/*
 * Turns a transform's four stored crop edges and the source picture's size into the values the
 * crop controls and the export use. It also holds the clip dialog's height, frame-rate and summary
 * helpers. Drag and field edits first bring the stored edges into the frame (edgesInFrame, through
 * crop::effectiveCrop) and move one or more edges. They then pass the result to
 * constrainStandardCropAspectRatio, which fits a real-valued rectangle with aspectLockedCropRect
 * and rounds it back to whole edges. Every function is free and keeps no state; withEdges returns
 * the given transform as is when no edge changed.
 */
#include "app/crop/crop_logic.h"

#include <algorithm>
#include <cmath>

#include "models/crop_geometry.h"

namespace pellorin {

namespace {

constexpr int kMin = crop::minimumSide;
// The limit of a crop field when the source size is unknown.
constexpr int kUnknownSizeCropLimit = 999999;

// Bounds that may cross: the lower bound wins.
int clampInto(int v, int low, int high)
{
    // Unlike std::clamp, crossed bounds are allowed here: clampInto(0, 5, 3) gives max(5, min(0,
    // 3)) = 5.
    return std::max(low, std::min(v, high));
}
double clampInto(double v, double low, double high)
{
    return std::max(low, std::min(v, high));
}

int roundToInt(double v)
{
    // Non-finite input gives 0, and the value is clamped to the int range before rounding, so the
    // cast cannot overflow; std::round takes halves away from zero.
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::round(std::clamp(v, -2147483648.0, 2147483647.0)));
}

// Corner modes count for both of their edges; move and motionCrop move no single edge, so all four
// tests are false for them.
bool movesLeft(CropDragMode m)
{
    return m == CropDragMode::left || m == CropDragMode::topLeft || m == CropDragMode::bottomLeft;
}
bool movesRight(CropDragMode m)
{
    return m == CropDragMode::right || m == CropDragMode::topRight || m == CropDragMode::bottomRight;
}
bool movesTop(CropDragMode m)
{
    return m == CropDragMode::top || m == CropDragMode::topLeft || m == CropDragMode::topRight;
}
bool movesBottom(CropDragMode m)
{
    return m == CropDragMode::bottom || m == CropDragMode::bottomLeft || m == CropDragMode::bottomRight;
}

// A side of a picture that can be cropped: known and above the minimum.
std::optional<int> croppableSide(std::optional<int> side)
{
    // A side of kMin or less is treated like an unknown one, so no crop arithmetic runs on a
    // picture too small to keep a minimum side.
    if (!side || *side <= kMin) return std::nullopt;
    return side;
}

struct Edges {
    int left, right, top, bottom;
};

Edges storedEdges(const ClipTransformSettings& t)
{
    return {t.cropLeft(), t.cropRight(), t.cropTop(), t.cropBottom()};
}

// The stored edges brought into the frame along each axis that is known.
Edges edgesInFrame(const ClipTransformSettings& t, std::optional<int> width, std::optional<int> height)
{
    Edges e = storedEdges(t);
    const auto w = croppableSide(width);
    const auto h = croppableSide(height);
    // An unknown axis is given kMin * 2 only so that the call can be made; its edges are then left
    // as stored, because only a known axis copies values back from r.
    const QRect r = crop::effectiveCrop(w.value_or(kMin * 2), h.value_or(kMin * 2), e.left, e.right, e.top, e.bottom);
    if (w) {
        e.left = r.x();
        // The right edge is what lies past the rectangle, e.g. w = 100, r.x() = 10, r.width() = 70
        // gives right = 20.
        e.right = *w - r.x() - r.width();
    }
    if (h) {
        e.top = r.y();
        e.bottom = *h - r.y() - r.height();
    }
    return e;
}

ClipTransformSettings withEdges(const ClipTransformSettings& t, const Edges& e)
{
    // With nothing changed, the same settings are returned without a copyWith.
    if (e.left == t.cropLeft() && e.right == t.cropRight() && e.top == t.cropTop() && e.bottom == t.cropBottom())
        return t;
    return t.copyWith({.cropLeft = e.left, .cropRight = e.right, .cropTop = e.top, .cropBottom = e.bottom});
}

}  // namespace

std::optional<double> standardCropAspectRatio(const ClipTransformSettings& transform)
{
    const CropAspectRatioMode mode = transform.cropAspectRatioMode();
    if (mode == CropAspectRatioMode::unlocked) return std::nullopt;
    int w = transform.cropAspectRatioWidth();
    int h = transform.cropAspectRatioHeight();
    // Preset modes take their terms from the mode's info and ignore the stored custom terms; a
    // preset mode without both terms counts as unlocked.
    if (mode != CropAspectRatioMode::custom) {
        const auto info = CropAspectRatioModeInfo::of(mode);
        if (!info.presetWidth || !info.presetHeight) return std::nullopt;
        w = *info.presetWidth;
        h = *info.presetHeight;
    }
    if (w <= 0 || h <= 0) return std::nullopt;
    // For example, custom terms 16 and 9 give 1.777..., and a term of 0 gives none.
    return double(w) / double(h);
}

QRectF aspectLockedCropRect(const QRectF& rect, std::optional<CropDragMode> dragMode, int width, int height, double ratio)
{
    const double W = width;
    const double H = height;
    double w = clampInto(rect.width(), double(kMin), W);
    double h = clampInto(rect.height(), double(kMin), H);
    // Only pure edge drags land here; corners and no mode fall through to the ratio comparison
    // below.
    const bool horizontalEdge = dragMode == CropDragMode::left || dragMode == CropDragMode::right;
    const bool verticalEdge = dragMode == CropDragMode::top || dragMode == CropDragMode::bottom;
    if (horizontalEdge) {
        // The moved edge stays where it went; the height follows.
        h = std::max(double(kMin), w / ratio);
    } else if (verticalEdge) {
        w = std::max(double(kMin), h * ratio);
    } else if (w / h > ratio) {
        w = std::max(double(kMin), h * ratio);
    } else {
        h = std::max(double(kMin), w / ratio);
    }
    // These two checks keep the fitted size inside the frame, e.g. ratio 2, W = 1000, H = 300, w =
    // 1000 gives h = 500, then h = 300 and w = 600. So an edge can be pulled back when the frame
    // is too small.
    if (w > W) {
        w = W;
        h = std::max(double(kMin), w / ratio);
    }
    if (h > H) {
        h = H;
        w = std::max(double(kMin), ratio * h);
    }

    double x = rect.center().x() - w / 2;
    double y = rect.center().y() - h / 2;
    // The edge opposite the moved one stays put: a left-moving drag keeps rect.right(), a
    // right-moving one keeps rect.left(); without a mode the rectangle stays centred on the old
    // centre.
    if (dragMode && movesLeft(*dragMode)) x = rect.right() - w;
    else if (dragMode && movesRight(*dragMode)) x = rect.left();
    if (dragMode && movesTop(*dragMode)) y = rect.bottom() - h;
    else if (dragMode && movesBottom(*dragMode)) y = rect.top();
    x = clampInto(x, 0.0, W - w);
    y = clampInto(y, 0.0, H - h);
    return QRectF(x, y, w, h);
}

ClipTransformSettings constrainStandardCropAspectRatio(const ClipTransformSettings& transform, std::optional<int> width,
                                                       std::optional<int> height, std::optional<CropDragMode> dragMode)
{
    const auto ratio = standardCropAspectRatio(transform);
    const auto W = croppableSide(width);
    const auto H = croppableSide(height);
    // A move keeps the size, so the ratio already holds and no refit is done.
    if (!ratio || !W || !H || dragMode == CropDragMode::move) return transform;

    const QRect e = crop::effectiveCrop(*W, *H, transform.cropLeft(), transform.cropRight(), transform.cropTop(),
                                        transform.cropBottom());
    // A degenerate effective crop is widened to kMin so the fit never divides a zero side.
    const QRectF r(e.x(), e.y(), std::max(kMin, e.width()), std::max(kMin, e.height()));
    const QRectF f = aspectLockedCropRect(r, dragMode, *W, *H, *ratio);

    // The size is rounded first and then placed from the edge that stays, so
    // the anchored edge never moves by a rounding step.
    const int w = clampInto(roundToInt(f.width()), kMin, *W);
    const int h = clampInto(roundToInt(f.height()), kMin, *H);
    int x = roundToInt(f.x() + f.width() / 2 - w / 2.0);
    int y = roundToInt(f.y() + f.height() / 2 - h / 2.0);
    // Example: f.x() = 10.4, f.width() = 99.6 with a left-moving drag gives the kept right edge
    // round(110.0) = 110 and w = 100, so x = 10.
    if (dragMode && movesLeft(*dragMode)) x = roundToInt(f.x() + f.width()) - w;
    else if (dragMode && movesRight(*dragMode)) x = roundToInt(f.x());
    if (dragMode && movesTop(*dragMode)) y = roundToInt(f.y() + f.height()) - h;
    else if (dragMode && movesBottom(*dragMode)) y = roundToInt(f.y());
    // Clamping after rounding keeps x + w within W, so the right and bottom edges computed below
    // are never negative.
    x = clampInto(x, 0, *W - w);
    y = clampInto(y, 0, *H - h);
    return withEdges(transform, {x, *W - x - w, y, *H - y - h});
}

ClipTransformSettings transformForCropDrag(const ClipTransformSettings& start, CropDragMode mode, int dx, int dy,
                                           int width, int height)
{
    if (dx == 0 && dy == 0) return start;
    Edges e = edgesInFrame(start, width, height);
    // A move keeps the total crop of each axis and shifts it: left 10, right 30, dx = 25 gives
    // left 35, right 5; dx = 40 stops at left 40, right 0.
    if (mode == CropDragMode::move) {
        const int horizontal = e.left + e.right;
        const int vertical = e.top + e.bottom;
        e.left = clampInto(e.left + dx, 0, horizontal);
        e.top = clampInto(e.top + dy, 0, vertical);
        e.right = horizontal - e.left;
        e.bottom = vertical - e.top;
        return withEdges(start, e);
    }
    // Each moved edge is limited so at least kMin pixels stay between it and the opposite edge:
    // width 100, right 20 allows left up to 76.
    if (movesLeft(mode)) e.left = clampInto(e.left + dx, 0, width - e.right - kMin);
    if (movesRight(mode)) e.right = clampInto(e.right - dx, 0, width - e.left - kMin);
    if (movesTop(mode)) e.top = clampInto(e.top + dy, 0, height - e.bottom - kMin);
    if (movesBottom(mode)) e.bottom = clampInto(e.bottom - dy, 0, height - e.top - kMin);
    // The drag mode tells the refit which edge to keep in place.
    return constrainStandardCropAspectRatio(withEdges(start, e), width, height, mode);
}

std::optional<int> maxCropValue(std::optional<int> size, int opposite)
{
    if (!croppableSide(size)) return std::nullopt;
    // Example: size 100, opposite 30 gives 66; an opposite above size - kMin gives 0.
    return clampInto(*size - opposite - kMin, 0, *size);
}

std::optional<int> maxCropValueFor(const ClipTransformSettings& transform, CropSide side, std::optional<int> width,
                                   std::optional<int> height)
{
    // The opposite edge is taken in frame, so a stored value larger than the picture does not
    // drive the maximum below 0 before the clamp.
    const Edges e = edgesInFrame(transform, width, height);
    switch (side) {
        case CropSide::left:
            return maxCropValue(width, e.right);
        case CropSide::right:
            return maxCropValue(width, e.left);
        case CropSide::top:
            return maxCropValue(height, e.bottom);
        case CropSide::bottom:
            return maxCropValue(height, e.top);
    }
    // Reached only for a value outside the four enumerators.
    return std::nullopt;
}

ClipTransformSettings transformForCropSideEdit(const ClipTransformSettings& transform, CropSide side, int value,
                                               std::optional<int> width, std::optional<int> height)
{
    Edges e = edgesInFrame(transform, width, height);
    const ClipTransformSettings inFrame = withEdges(transform, e);
    // Without a known size the field is only held to 0..999999.
    const int limit = maxCropValueFor(inFrame, side, width, height).value_or(kUnknownSizeCropLimit);
    const int v = clampInto(value, 0, limit);
    // The edited side is treated as a single-edge drag, so the lock anchors the opposite edge and
    // the other axis follows, centred.
    CropDragMode mode = CropDragMode::left;
    switch (side) {
        case CropSide::left:
            e.left = v;
            mode = CropDragMode::left;
            break;
        case CropSide::right:
            e.right = v;
            mode = CropDragMode::right;
            break;
        case CropSide::top:
            e.top = v;
            mode = CropDragMode::top;
            break;
        case CropSide::bottom:
            e.bottom = v;
            mode = CropDragMode::bottom;
            break;
    }
    return constrainStandardCropAspectRatio(withEdges(transform, e), width, height, mode);
}

QSize croppedSourceSize(const ClipTransformSettings& transform, int width, int height)
{
    // With the crop off all four offsets count as 0, whatever is stored.
    const bool on = transform.cropEnabled();
    const int l = on ? transform.cropLeft() : 0;
    const int r = on ? transform.cropRight() : 0;
    const int t = on ? transform.cropTop() : 0;
    const int b = on ? transform.cropBottom() : 0;
    // Wide arithmetic: stored values have no upper bound.
    const auto side = [](int size, int a, int b) {
        const long long v = (long long)size - a - b;
        // Each side is kept within kMin..size: size 100 with 60 cut from both sides gives 4; a
        // size below kMin gives the size itself.
        return int(std::min<long long>(size, std::max<long long>(kMin, v)));
    };
    return {side(width, l, r), side(height, t, b)};
}

std::optional<QSize> defaultOutputResolutionSize(const ClipTransformSettings& transform, std::optional<int> width,
                                                 std::optional<int> height, double pixelAspect)
{
    if (!width || !height || *width <= 0 || *height <= 0) return std::nullopt;
    QSize size = croppedSourceSize(transform, *width, *height);
    // With the portrait crop on, the portrait window of the cropped size replaces it.
    if (transform.motionCropEnabled()) size = crop::portraitWindowSize(size.width(), size.height());
    // A pixel aspect above 1 widens, below 1 heightens, e.g. 720 x 480 at 1.185 gives width
    // round(853.2) = 853. The 1e9 cap keeps the rounded value within int.
    if (std::isfinite(pixelAspect) && pixelAspect > 1.0) {
        size.setWidth(int(std::lround(std::min(size.width() * pixelAspect, 1e9))));
    } else if (std::isfinite(pixelAspect) && pixelAspect > 0.0 && pixelAspect < 1.0) {
        size.setHeight(int(std::lround(std::min(size.height() / pixelAspect, 1e9))));
    }
    // A quarter turn swaps the sides after the pixel-aspect step.
    return crop::isQuarterTurn(transform.rotation()) ? size.transposed() : size;
}

QSize fallbackOutputResolutionSize(const ClipTransformSettings& transform, std::optional<int> width,
                                   std::optional<int> height, double pixelAspect)
{
    return defaultOutputResolutionSize(transform, width, height, pixelAspect).value_or(QSize(1920, 1080));
}

int boundedOutputResolutionDimension(double value)
{
    // NaN gives the minimum; infinities are clamped to ±1e9 first, so 8192.6 rounds to 8193 and
    // ends at 8192.
    if (std::isnan(value)) return ClipTransformSettings::minOutputSize;
    const double rounded = std::round(std::clamp(value, -1e9, 1e9));
    return int(std::clamp(rounded, double(ClipTransformSettings::minOutputSize),
                          double(ClipTransformSettings::maxOutputSize)));
}

double clipSettingsDialogHeight(const ClipTransformSettings& transform, bool sourceSizeKnown, double interfaceScale)
{
    // Every mode other than the default rate starts from 578, so motion interpolation gives 578 +
    // 142 = 720.
    double h = transform.frameRateMode() == ClipFrameRateMode::defaultRate ? 486 : 578;
    if (transform.frameRateMode() == ClipFrameRateMode::motionInterpolation) h += 142;
    if (sourceSizeKnown) h += 24;
    if (transform.cropAspectRatioMode() == CropAspectRatioMode::custom) h += 82;
    if (transform.outputResolutionOverrideEnabled()) h += 122;
    // A non-finite scale counts as 1.0; e.g. motion interpolation with a custom ratio at 1.0 gives
    // 802.
    const double scale = std::isfinite(interfaceScale) ? std::clamp(interfaceScale, 0.9, 1.35) : 1.0;
    return h * scale;
}

ClipSettingsDialogGeometry clipSettingsDialogGeometry(QSize window, std::optional<double> height, double defaultHeight)
{
    ClipSettingsDialogGeometry g;
    // Example window 1280 x 700: width 620, max height 676, min height 360; a default of 802 then
    // opens at 676.
    g.width = std::clamp(window.width(), 360, 620);
    g.maxHeight = std::max(300.0, window.height() - 24.0);
    // On a short window the minimum drops to the maximum: height 250 gives max 300 and min 300.
    g.minHeight = std::min(g.maxHeight, 360.0);
    // A remembered height that is not finite is ignored like a missing one; a finite one is still
    // clamped below.
    double h = height && std::isfinite(*height) ? *height
                                                : std::clamp(defaultHeight, g.minHeight, std::min(g.maxHeight, 760.0));
    g.height = std::clamp(h, g.minHeight, g.maxHeight);
    return g;
}

ClipTransformSettings withFrameRateMode(const ClipTransformSettings& transform, ClipFrameRateMode mode,
                                        std::optional<double> sourceFrameRate)
{
    // The default rate drops any custom rate, so a later switch back to a custom mode looks for
    // the source rate or 30 again.
    if (mode == ClipFrameRateMode::defaultRate)
        return transform.copyWith({.frameRateMode = mode, .clearCustomFrameRate = true});
    double rate = 30;
    if (transform.customFrameRate()) rate = *transform.customFrameRate();
    else if (sourceFrameRate && std::isfinite(*sourceFrameRate) && *sourceFrameRate > 0) rate = *sourceFrameRate;
    return transform.copyWith({.frameRateMode = mode, .customFrameRate = rate});
}

QString formatFrameRateInput(double value)
{
    if (!std::isfinite(value) || value <= 0) return {};
    // Three decimals, then trailing zeros and a bare point go: 29.970 gives "29.97", 30.000 gives
    // "30".
    QString text = QString::number(value, 'f', 3);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

std::optional<double> parseFrameRateInput(const QString& text)
{
    QString t = text;
    // A comma is read as the decimal point, matching what FrameRateValidator lets the field hold.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

QString buildCropResolutionSummary(const ClipTransformSettings& transform, std::optional<int> width,
                                   std::optional<int> height, bool evenSides)
{
    // Any unknown or non-positive side gives this fixed text instead of a size chain.
    if (!width || !height || *width <= 0 || *height <= 0) return QStringLiteral("Source resolution is unavailable.");
    const QString arrow = QStringLiteral("  ->  ");
    const auto size = [](QSize s) { return QString::number(s.width()) + QLatin1Char('x') + QString::number(s.height()); };
    // The sizes the export writes: the crop with even sides, then the
    // portrait window and the rotation.
    QSize exported = crop::transformedPictureSize(transform, *width, *height);
    if (evenSides) exported = crop::evenSize(exported);
    QString text = QStringLiteral("Original ") + size(QSize(*width, *height)) + arrow;
    if (!transform.cropEnabled()) text += QStringLiteral("Crop disabled") + arrow;
    // The static size is taken with no rotation and the portrait crop off, so it shows the crop
    // alone before the portrait window.
    if (transform.motionCropEnabled()) {
        const QSize cropped =
            crop::transformedPictureSize(transform.copyWith({.rotation = ClipRotation::none, .motionCropEnabled = false}),
                                         *width, *height);
        text += QStringLiteral("Static ") + size(cropped) + arrow + QStringLiteral("Portrait 9:16 ") + size(exported);
    } else {
        text += QStringLiteral("Output ") + size(exported);
    }
    // The override step is shown only when the override is on and both stored sizes are set.
    if (transform.outputResolutionOverrideEnabled() && transform.outputWidth() && transform.outputHeight()) {
        // The sizes the export writes.
        text += arrow + QStringLiteral("Override ") + size(crop::exportedPictureSize(transform, *width, *height));
    }
    return text;
}

}  // namespace pellorin
