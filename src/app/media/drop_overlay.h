#pragma once

#include <QWidget>

namespace pellorin {

// The overlay shown while files are dragged over the window.
class DropOverlay : public QWidget {
public:
    explicit DropOverlay(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace pellorin
