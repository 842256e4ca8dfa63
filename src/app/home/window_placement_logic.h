#pragma once

#include <optional>

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace pellorin {

// One display as the display enumeration reports it. Rectangles are in the
// window system's coordinates (QRectF: right() is left + width).
struct DisplayInfo {
    QString id;  // empty when the display has no identifier
    QSizeF size;
    std::optional<QPointF> visiblePosition;
    std::optional<QSizeF> visibleSize;

    bool operator==(const DisplayInfo&) const = default;
};

// The area not covered by task bars: the visible position (or the origin) with
// the visible size (or the full size).
QRectF displayVisibleRect(const DisplayInfo& display);

// The display whose visible area overlaps the rectangle most (the first wins
// ties, no overlap never wins); when none overlaps, the one whose centre is
// nearest. None for an empty list.
std::optional<DisplayInfo> displayForRect(const QList<DisplayInfo>& displays, const QRectF& rect);

// The display named by `displayId`, else the one under `usableRect`, else the
// first one.
std::optional<DisplayInfo> displayForPlacement(const QList<DisplayInfo>& displays,
                                               const std::optional<QString>& displayId,
                                               const std::optional<QRectF>& usableRect);

// 82 % of the visible area within 800..1280 x 600..820, centred, never larger
// than the visible area.
QRectF defaultBoundsForDisplay(const DisplayInfo& display);

// The rectangle sized and moved into the display's visible area; unchanged
// without a display.
QRectF clampRectToDisplay(const QRectF& rect, const std::optional<DisplayInfo>& display);

// The saved rectangle of a placement when all four numbers are present and it
// is at least 800 x 600.
std::optional<QRectF> usablePlacementRect(std::optional<double> left, std::optional<double> top,
                                          std::optional<double> width, std::optional<double> height);

// What a placement save records.
struct PlacementToSave {
    QRectF rect;
    std::optional<QString> displayId;
};

// The rectangle and display to save for a window with `bounds`, given the
// displays and the placement saved before. A maximised window keeps the
// rectangle it returns to when restored.
PlacementToSave placementToSave(const QList<DisplayInfo>& displays, bool maximized, const QRectF& bounds,
                                const std::optional<QRectF>& savedRect, const std::optional<QString>& savedDisplayId);

// Where a new file-manager window is put on a display: its own size (or a
// share of the display), centred and clamped, in whole pixels.
QRect fileManagerWindowRect(const std::optional<QRectF>& current, const DisplayInfo& display);

}  // namespace pellorin
