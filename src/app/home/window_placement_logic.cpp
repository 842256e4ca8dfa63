/*
 * Computes window geometry across several displays. It finds the display a rectangle belongs to,
 * derives default bounds inside that display's visible area, clamps rectangles to minimum sizes
 * and to display edges, and decides what placement to persist. The visible area falls back to the
 * origin and the full display size when the visible fields are unset. placementToSave chains
 * displayForRect, defaultBoundsForDisplay and clampRectToDisplay, while fileManagerWindowRect
 * centres, clamps and rounds to integer pixels; no state is shared between calls.
 */
#include "app/home/window_placement_logic.h"

#include <algorithm>

#include <QRect>

#include "models/json_util.h"

namespace pellorin {

namespace {

// Each extent is floored at zero, so disjoint rectangles give 0 rather than a negative product;
// for example, (0,0,10,10) and (5,5,10,10) overlap 5 by 5, giving 25.
double overlapArea(const QRectF& a, const QRectF& b)
{
    const double width = std::max(0.0, std::min(a.right(), b.right()) - std::max(a.left(), b.left()));
    const double height = std::max(0.0, std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()));
    return width * height;
}

// An empty id is reported as absent, just like a missing display.
std::optional<QString> displayId(const std::optional<DisplayInfo>& display)
{
    if (!display || display->id.isEmpty()) return std::nullopt;
    return display->id;
}

int roundToInt(double value)
{
    // An empty rounding result becomes 0.
    return int(roundHalfAwayFromZero(value).value_or(0));
}

}  // namespace

QRectF displayVisibleRect(const DisplayInfo& display)
{
    const QPointF origin = display.visiblePosition.value_or(QPointF(0, 0));
    const QSizeF size = display.visibleSize.value_or(display.size);
    return QRectF(origin, size);
}

std::optional<DisplayInfo> displayForRect(const QList<DisplayInfo>& displays, const QRectF& rect)
{
    if (displays.isEmpty()) return std::nullopt;
    std::optional<DisplayInfo> best;
    double bestArea = 0.0;
    for (const DisplayInfo& display : displays) {
        const double area = overlapArea(rect, displayVisibleRect(display));
        // Strict comparison means ties keep the earlier display, and zero overlap never selects
        // one.
        if (area > bestArea) {
            bestArea = area;
            best = display;
        }
    }
    if (best) return best;

    const QPointF centre = rect.center();
    double bestDistance = 0.0;
    // Reached only when nothing overlaps: the display whose visible centre is nearest by squared
    // distance wins, and the first display seeds best.
    for (const DisplayInfo& display : displays) {
        const QPointF delta = displayVisibleRect(display).center() - centre;
        const double distance = delta.x() * delta.x() + delta.y() * delta.y();
        if (!best || distance < bestDistance) {
            bestDistance = distance;
            best = display;
        }
    }
    return best;
}

std::optional<DisplayInfo> displayForPlacement(const QList<DisplayInfo>& displays, const std::optional<QString>& id,
                                               const std::optional<QRectF>& usableRect)
{
    if (displays.isEmpty()) return std::nullopt;
    // A matching id wins even when usableRect lies on another display.
    if (id) {
        for (const DisplayInfo& display : displays) {
            if (display.id == *id) return display;
        }
    }
    if (usableRect) return displayForRect(displays, *usableRect);
    return displays.first();
}

QRectF defaultBoundsForDisplay(const DisplayInfo& display)
{
    const QRectF visible = displayVisibleRect(display);
    const double vw = visible.width();
    const double vh = visible.height();
    // For a 1920x1080 area, 1574.4 clamps to 1280 and 885.6 clamps to 820, giving offsets 320 and
    // 130.
    double width = std::clamp(0.82 * vw, 800.0, 1280.0);
    double height = std::clamp(0.82 * vh, 600.0, 820.0);
    const double x = std::max(0.0, (vw - width) / 2.0);
    const double y = std::max(0.0, (vh - height) / 2.0);
    // A display smaller than the minimum, such as one 700 wide, gets offset 0 and width shrunk
    // back to 700.
    width = std::min(width, vw);
    height = std::min(height, vh);
    return QRectF(visible.left() + x, visible.top() + y, width, height);
}

QRectF clampRectToDisplay(const QRectF& rect, const std::optional<DisplayInfo>& display)
{
    if (!display) return rect;
    const QRectF visible = displayVisibleRect(*display);
    const double vw = visible.width();
    const double vh = visible.height();
    // std::clamp needs low <= high; a display narrower than the minimum makes both vw.
    const double width = std::clamp(rect.width(), std::min(800.0, vw), std::max(vw, std::min(800.0, vw)));
    const double height = std::clamp(rect.height(), std::min(600.0, vh), std::max(vh, std::min(600.0, vh)));
    // When the window is at least as wide or tall as the visible area, the max edge falls at or
    // before the visible left or top, so the window is pinned there. Otherwise, with 0..1920 and
    // width 1280, a left of 1000 becomes 640.
    const double maxLeft = visible.right() - width;
    const double maxTop = visible.bottom() - height;
    const double left = visible.left() < maxLeft ? std::clamp(rect.left(), visible.left(), maxLeft) : visible.left();
    const double top = visible.top() < maxTop ? std::clamp(rect.top(), visible.top(), maxTop) : visible.top();
    return QRectF(left, top, width, height);
}

std::optional<QRectF> usablePlacementRect(std::optional<double> left, std::optional<double> top,
                                          std::optional<double> width, std::optional<double> height)
{
    if (!left || !top || !width || !height) return std::nullopt;
    // The negated comparisons also reject NaN sizes.
    if (!(*width >= 800.0) || !(*height >= 600.0)) return std::nullopt;
    return QRectF(*left, *top, *width, *height);
}

PlacementToSave placementToSave(const QList<DisplayInfo>& displays, bool maximized, const QRectF& bounds,
                                const std::optional<QRectF>& savedRect, const std::optional<QString>& savedDisplayId)
{
    const std::optional<DisplayInfo> current = displayForRect(displays, bounds);
    PlacementToSave result;
    if (!maximized) {
        result.rect = clampRectToDisplay(bounds, current);
    } else {
        // When maximized, the saved restore rectangle is kept only if it maps to the same display
        // id as the current bounds. Two id-less results also compare equal. Otherwise default
        // bounds for the current display are used, or the raw bounds when there are no displays.
        const std::optional<DisplayInfo> savedDisplay = savedRect ? displayForRect(displays, *savedRect) : std::nullopt;
        QRectF rect;
        if (savedRect && displayId(savedDisplay) == displayId(current)) {
            rect = *savedRect;
        } else if (current) {
            rect = defaultBoundsForDisplay(*current);
        } else {
            rect = bounds;
        }
        result.rect = clampRectToDisplay(rect, current);
    }
    // This falls back to savedDisplayId when the current display is absent or has an empty id.
    result.displayId = displayId(current) ? displayId(current) : savedDisplayId;
    return result;
}

QRect fileManagerWindowRect(const std::optional<QRectF>& current, const DisplayInfo& display)
{
    const QRectF visible = displayVisibleRect(display);
    const double vw = visible.width();
    const double vh = visible.height();
    // With no current size, the window takes 72% of the visible area, capped at 1100x720.
    double width = current ? current->width() : std::min(0.72 * vw, 1100.0);
    width = std::clamp(width, std::min(800.0, vw), std::max(vw, std::min(800.0, vw)));
    double height = current ? current->height() : std::min(0.72 * vh, 720.0);
    height = std::clamp(height, std::min(560.0, vh), std::max(vh, std::min(560.0, vh)));
    const QRectF centred(visible.left() + std::max(0.0, (vw - width) / 2.0),
                         visible.top() + std::max(0.0, (vh - height) / 2.0), width, height);
    // The clamp here re-applies a 600 height minimum. For example, a 700 tall area gives 504,
    // which is raised to 560 and then to 600.
    const QRectF clamped = clampRectToDisplay(centred, display);
    return QRect(roundToInt(clamped.left()), roundToInt(clamped.top()), roundToInt(clamped.width()),
                 roundToInt(clamped.height()));
}

}  // namespace pellorin
