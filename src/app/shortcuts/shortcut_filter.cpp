/*
 * Routes the home window's key events. One application event filter picks the single delivery of
 * each keystroke and reports Ctrl to a hook. For presses it then does one of four things: it
 * leaves the key to an open dialog or popup, applies number-pad caret moves in text fields,
 * returns the focus to the editor on Escape, or resolves a shortcut and runs it through the hooks.
 * Every key it uses is reported through markHandled before any action runs.
 */
#include "app/shortcuts/shortcut_filter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "app/widgets/overlay_dialog.h"

namespace pellorin {

namespace {

constexpr char kNumpadEditingProperty[] = "pellorinNumpadEditing";

// Walks the parent chain; a null widget is inside nothing.
bool isInside(const QWidget* widget, const QWidget* ancestor)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == ancestor) return true;
    }
    return false;
}

// An editable text field, or an element inside one, has the focus.
bool textEditingHasFocus(QWidget* focus)
{
    if (!focus) return false;
    // A line edit that has the focus decides at once.
    if (QLineEdit* edit = editableLineEditOf(focus)) return !edit->isReadOnly();
    // The focus may be a child inside a text edit, so the walk climbs through parents but stops at
    // the window boundary.
    for (QWidget* w = focus; w; w = w->parentWidget()) {
        if (auto* text = qobject_cast<QTextEdit*>(w)) return !text->isReadOnly();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return !plain->isReadOnly();
        if (w->isWindow()) break;
    }
    return false;
}

KeyEventKind kindOf(const QKeyEvent& event)
{
    // Key releases never reach this; only presses are classified.
    return event.isAutoRepeat() ? KeyEventKind::repeat : KeyEventKind::down;
}

}  // namespace

void allowNumpadEditing(QWidget* dialog)
{
    if (dialog) dialog->setProperty(kNumpadEditingProperty, true);
}

QLineEdit* editableLineEditOf(QWidget* focus)
{
    // Only a focus widget that is itself a line edit qualifies.
    return qobject_cast<QLineEdit*>(focus);
}

bool handleTextEditingNumpadKey(QLineEdit& edit, const QKeyEvent& event)
{
    if (edit.isReadOnly()) return false;
    // The selection state lets Left and Right collapse a selection instead of being ignored.
    const NumpadEditing editing = numpadEditFor(event.key(), event.modifiers(), edit.hasSelectedText());
    switch (editing.edit) {
        case NumpadEdit::none:
            return false;
        // One line: its edges are the text's.
        case NumpadEdit::lineStart:
        case NumpadEdit::textStart:
            edit.home(editing.extendSelection);
            return true;
        case NumpadEdit::lineEnd:
        case NumpadEdit::textEnd:
            edit.end(editing.extendSelection);
            return true;
        case NumpadEdit::selectionStart:
            edit.setCursorPosition(edit.selectionStart());
            return true;
        case NumpadEdit::selectionEnd:
            edit.setCursorPosition(edit.selectionEnd());
            return true;
    }
    return false;
}

ShortcutFilter::ShortcutFilter(QWidget* home, QWidget* editor, Hooks hooks, QObject* parent)
    : QObject(parent), m_home(home), m_editor(editor), m_hooks(std::move(hooks))
{
    // Installed on the application, it sees every key event before its target does, and it keeps
    // doing so until the destructor removes it.
    qApp->installEventFilter(this);
}

ShortcutFilter::~ShortcutFilter()
{
    // The application may already be gone at shutdown, so removal is skipped then.
    if (qApp) qApp->removeEventFilter(this);
}

bool ShortcutFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    if (!m_home || !watched->isWidgetType()) return false;
    auto* receiver = static_cast<QWidget*>(watched);
    // Keys meant for any other window, such as a separate top-level dialog, pass untouched.
    if (receiver->window() != m_home->window()) return false;
    QWidget* focus = QApplication::focusWidget();
    // One keystroke, one delivery that counts.
    if (focus ? receiver != focus : receiver != receiver->window()) return false;

    const auto& key = static_cast<const QKeyEvent&>(*event);
    // Ctrl is reported on press, auto-repeat and release, ahead of every dialog check, so the hook
    // also runs while a dialog is open.
    if (key.key() == Qt::Key_Control && m_hooks.controlKey) m_hooks.controlKey(type == QEvent::KeyPress);
    // Releases never trigger shortcuts and are always passed on.
    if (type != QEvent::KeyPress) return false;
    return handleKeyPress(focus, key);
}

bool ShortcutFilter::handleKeyPress(QWidget* focus, const QKeyEvent& event)
{
    // Keys go to what is open over the screen.
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) return false;
    // Only the topmost overlay dialog matters. Its keys are left alone unless it was marked for
    // number-pad editing, holds the focus and has an editable line edit focused.
    const QList<OverlayDialog*> dialogs = OverlayDialog::openDialogs(m_home);
    if (!dialogs.isEmpty()) {
        OverlayDialog* top = dialogs.last();
        if (!top->property(kNumpadEditingProperty).toBool() || !isInside(focus, top)) return false;
        if (!textEditingHasFocus(focus)) return false;
        QLineEdit* edit = editableLineEditOf(focus);
        if (!edit || !handleTextEditingNumpadKey(*edit, event)) return false;
        markHandled(event);
        return true;
    }

    // True when a widget other than the editor or one of its ancestors holds the focus. When
    // nothing has the focus, nothing owns the keyboard.
    const bool ownsKeyboard = focus && focus != m_editor && !focus->isAncestorOf(m_editor);
    // A held Escape does not fire again on auto-repeat.
    if (event.key() == Qt::Key_Escape && !event.isAutoRepeat() && ownsKeyboard) {
        if (m_hooks.requestEditorFocus) m_hooks.requestEditorFocus();
        markHandled(event);
        return true;
    }
    if (textEditingHasFocus(focus)) {
        QLineEdit* edit = editableLineEditOf(focus);
        if (!edit || !handleTextEditingNumpadKey(*edit, event)) return false;
        markHandled(event);
        return true;
    }
    // Any other key stays with the control that holds the focus.
    if (ownsKeyboard) return false;

    const std::optional<ShortcutAction> action = resolveShortcut(kindOf(event), event.key(), event.modifiers());
    if (!action) return false;
    // The key is marked before the action runs, so it is recorded even when the action's own
    // condition then does nothing.
    markHandled(event);
    if (m_hooks.run) m_hooks.run(*action);
    return true;
}

void ShortcutFilter::markHandled(const QKeyEvent& event)
{
    if (!m_hooks.handled) return;
    // The event's millisecond time stamp is converted to microseconds for the hook.
    m_hooks.handled(shortcutEventSignature(kindOf(event), event.nativeScanCode(), event.key(), event.modifiers()),
                    std::chrono::milliseconds(event.timestamp()));
}

}  // namespace pellorin
