#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace pellorin {

// A busy indicator: a three-quarter arc that turns while shown. The pen is
// the widget's width / `penDivisor`, at least `minPen` pixels.
class Spinner : public QWidget {
public:
    Spinner(QWidget* parent, double minPen, double penDivisor, const QColor& color = Qt::gray);
    void setColor(const QColor& color) { m_color = color; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_timer;
    double m_minPen;
    double m_penDivisor;
    QColor m_color;
    int m_angle = 0;
};

}  // namespace pellorin
