/*
 * Lays out its items by hand rather than through a layout. columnsFor picks how many items fit at
 * the widest minimum width, place sets each item into equal cells, and heightForWidth reports the
 * height that placement will take. Placement reruns on resize and on layout requests; layout
 * requests also refresh the geometry the parent sees.
 */
#include "app/widgets/wrap_grid.h"

#include <algorithm>

#include <QEvent>

namespace pellorin {

WrapGrid::WrapGrid(int horizontalSpacing, int verticalSpacing, QWidget* parent)
    : QWidget(parent), m_hSpacing(horizontalSpacing), m_vSpacing(verticalSpacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrapGrid::addItem(QWidget* item)
{
    item->setParent(this);
    m_items.append(item);
    updateGeometry();
}

int WrapGrid::widestMinimum() const
{
    int widest = 0;
    for (const QWidget* item : m_items) widest = std::max(widest, item->minimumSizeHint().width());
    return widest;
}

int WrapGrid::columnsFor(int width) const
{
    const int widest = widestMinimum();
    int columns = int(m_items.size());
    while (columns > 1 && columns * widest + (columns - 1) * m_hSpacing > width) --columns;
    return std::max(1, columns);
}

int WrapGrid::lineHeight(int from, int count) const
{
    int h = 0;
    for (int i = from; i < std::min<int>(from + count, int(m_items.size())); ++i)
        h = std::max(h, m_items[i]->sizeHint().height());
    return h;
}

int WrapGrid::heightForWidth(int width) const
{
    const int columns = columnsFor(width);
    int h = 0;
    for (int from = 0; from < m_items.size(); from += columns) {
        if (from > 0) h += m_vSpacing;
        h += lineHeight(from, columns);
    }
    return h;
}

QSize WrapGrid::sizeHint() const
{
    int w = 0;
    for (const QWidget* item : m_items) w += item->sizeHint().width();
    // The preferred size puts every item on one line.
    w += std::max(0, int(m_items.size()) - 1) * m_hSpacing;
    return {w, lineHeight(0, int(m_items.size()))};
}

QSize WrapGrid::minimumSizeHint() const
{
    return {widestMinimum(), lineHeight(0, int(m_items.size()))};
}

bool WrapGrid::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // Item sizes may have changed. updateGeometry lets the parent ask heightForWidth again,
        // and place repositions the items now.
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void WrapGrid::resizeEvent(QResizeEvent*)
{
    place();
}

void WrapGrid::place()
{
    const int columns = columnsFor(width());
    // The cells share the width left after spacing: width 250 with 2 columns gives (250 - 10) / 2
    // = 120 each. Each line is as tall as its tallest item's sizeHint.
    const int cell = std::max(0, (width() - (columns - 1) * m_hSpacing) / columns);
    int y = 0;
    for (int from = 0; from < m_items.size(); from += columns) {
        const int h = lineHeight(from, columns);
        for (int i = from; i < std::min<int>(from + columns, int(m_items.size())); ++i)
            m_items[i]->setGeometry((i - from) * (cell + m_hSpacing), y, cell, h);
        y += h + m_vSpacing;
    }
}

}  // namespace pellorin
