#pragma once

#include <optional>

#include <QAbstractButton>
#include <QWidget>

#include "app/shell/window_control.h"
#include "app/theme/app_theme.h"

namespace pellorin {

// One of the caption bar's window buttons, painted in the caption's style.
class CaptionButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { minimize, maximize, close };

    CaptionButton(Kind kind, QWidget* parent);
    Kind kind() const { return m_kind; }
    // Draws the restore glyph in place of the maximise glyph.
    void setRestoreGlyph(bool restore);
    void setBrightness(Brightness brightness);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Kind m_kind;
    bool m_restoreGlyph = false;
    bool m_hovered = false;
    Brightness m_brightness = Brightness::dark;
};

// The 32-pixel bar that stands in for the system title bar: the caption
// text, and minimise, maximise/restore and close. Dragging it moves the
// window, a double click toggles the maximised state.
class CaptionBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 32;

    explicit CaptionBar(QWidget* parent = nullptr);

    void setCaption(const QString& caption);
    QString caption() const { return m_caption; }
    // Background colour and button brightness; without a call the bar
    // follows the application theme in force.
    void setColors(quint32 background, Brightness brightness);

    CaptionButton* minimizeButton() const { return m_minimize; }
    CaptionButton* maximizeButton() const { return m_maximize; }
    CaptionButton* closeButton() const { return m_close; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void connectWindow();
    void updateButtons();
    quint32 background() const;
    Brightness brightness() const;

    QString m_caption = QStringLiteral("Pellorin");
    std::optional<quint32> m_background;
    std::optional<Brightness> m_brightness;
    CaptionButton* m_minimize = nullptr;
    CaptionButton* m_maximize = nullptr;
    CaptionButton* m_close = nullptr;
    // A move needs 3 pixels of travel, so a double click does not start one.
    WindowDrag m_drag;
    bool m_windowConnected = false;
};

}  // namespace pellorin
