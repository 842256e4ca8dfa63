#pragma once

#include <QWidget>

namespace pellorin {

class ResizeAwareFrame;
class WindowControl;

// The application root: the frameless main window. It fixes the title,
// the locale and the dark base theme, and shows its one screen, the home
// screen, inside the resize-aware frame; in-window dialogs open in the same
// frame above the screen.
class PellorinApp : public QWidget {
    Q_OBJECT
public:
    // Applies the application-wide settings of the root (names, locale, C
    // number parsing) and starts reading the system's fonts. Needs a running
    // QApplication; the constructor calls it. The base theme applies when
    // the root is first styled, unless a theme was applied before.
    static void prepareApplication();

    explicit PellorinApp(QWidget* parent = nullptr);
    ~PellorinApp() override;

    // Takes the home screen and shows it inside the frame (null: an empty
    // box).
    void setHome(QWidget* home);
    QWidget* home() const;

    ResizeAwareFrame* frame() const { return m_frame; }
    WindowControl* windowControl() const { return m_control; }

protected:
    bool event(QEvent* event) override;

private:
    WindowControl* m_control = nullptr;
    ResizeAwareFrame* m_frame = nullptr;
};

}  // namespace pellorin
