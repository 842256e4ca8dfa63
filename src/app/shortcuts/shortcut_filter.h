#pragma once

#include <chrono>
#include <functional>

#include <QObject>
#include <QPointer>
#include <QString>

#include "app/shortcuts/shortcuts_logic.h"

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace pellorin {

// Marks an in-window dialog whose text fields take number-pad editing (the
// keyboard shortcuts, encoding settings and clip settings dialogs).
void allowNumpadEditing(QWidget* dialog);

// The text field of `focus` that number-pad editing works on: a line edit
// with the focus. Spin boxes and combo boxes keep their own arrow keys.
QLineEdit* editableLineEditOf(QWidget* focus);

// Applies the number-pad caret moves a line edit lacks, through the line
// edit's own operations. True when the event was used.
bool handleTextEditingNumpadKey(QLineEdit& edit, const QKeyEvent& event);

// The keyboard handler of the home screen: one application event filter,
// installed for as long as the object lives.
//
// A real key event reaches the filter several times (the window, the focus
// widget, its parents); only the delivery to the focus widget, or to the
// window when nothing has the focus, counts, so each keystroke acts once.
// Shortcuts act while the editor area or nothing holds the focus and no
// dialog, menu or popup is open; in a text field, and in the dialogs
// marked with allowNumpadEditing, only number-pad editing applies; Escape
// takes the focus from any control back to the editor.
class ShortcutFilter : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Runs a resolved shortcut; its own conditions are checked there.
        std::function<void(ShortcutAction)> run;
        std::function<void()> requestEditorFocus;
        // Ctrl went down or repeated (true), or up (false).
        std::function<void(bool held)> controlKey;
        // A key was used: its signature and time stamp.
        std::function<void(const QString&, std::chrono::microseconds)> handled;
    };

    // `home` is the screen whose window's keys are handled; `editor` the
    // editor area that holds the focus while shortcuts act.
    ShortcutFilter(QWidget* home, QWidget* editor, Hooks hooks, QObject* parent = nullptr);
    ~ShortcutFilter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleKeyPress(QWidget* focus, const QKeyEvent& event);
    void markHandled(const QKeyEvent& event);

    QPointer<QWidget> m_home;
    QPointer<QWidget> m_editor;
    Hooks m_hooks;
};

}  // namespace pellorin
