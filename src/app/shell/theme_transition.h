#pragma once

#include <functional>

#include <QPixmap>
#include <QWidget>

class QVariantAnimation;

namespace pellorin {

// A change of look shown as a cross-fade: a picture of the window as it
// looked before is laid over the window, already in its new look, and fades
// out. The change itself is not delayed; the picture takes no input and
// deletes itself when it has faded.
class ThemeTransition : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 200;

    // Runs `change`, which applies the new look, under a cross-fade of
    // `window` when the window is shown; gives the fading picture, or null
    // when none runs. A fade still running is replaced, from what it showed.
    static ThemeTransition* crossFade(QWidget* window, const std::function<void()>& change);

    int duration() const;
    double opacity() const { return m_opacity; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ThemeTransition(QWidget* window, QPixmap before);

    QPixmap m_before;
    double m_opacity = 1.0;
    QVariantAnimation* m_fade = nullptr;
};

}  // namespace pellorin
