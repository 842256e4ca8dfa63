#pragma once

#include <QList>
#include <QWidget>

namespace pellorin {

// Items side by side in columns of equal width, as many to a line as fit at
// their minimum widths; the rest wrap onto further lines.
class WrapGrid : public QWidget {
public:
    WrapGrid(int horizontalSpacing, int verticalSpacing, QWidget* parent = nullptr);

    // Takes `item` as the next one.
    void addItem(QWidget* item);
    // How many items stand on one line at `width`.
    int columnsFor(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int widestMinimum() const;
    int lineHeight(int from, int count) const;
    void place();

    int m_hSpacing;
    int m_vSpacing;
    QList<QWidget*> m_items;
};

}  // namespace pellorin
