/*
 * Drives ShortcutFilter with real key events on a shown window to check when a keystroke becomes a
 * ShortcutAction and when it is left to the focused widget. Screen builds a window whose home
 * widget holds a focusable editor area with a line edit, a slider, a combo box and a button. It
 * puts the filter over home and the editor and records every hook call: actions run, Control key
 * changes and keystrokes handled. Each test sets focus, sends keys through the window handle, then
 * compares the recorded actions, the widget state and where focus ended. Dialog tests open an
 * OverlayDialog over home, and the number-pad tests check the caret moves, selection and deletion
 * in a line edit.
 */
#include <QtTest>

#include <QComboBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "app/shortcuts/shortcut_filter.h"
#include "app/widgets/overlay_dialog.h"

using namespace pellorin;

namespace {

// A window shaped like the home screen: the editor area holding a text
// field and controls, and the filter over it, recording what it does.
struct Screen {
    QWidget window;
    // The widget the filter is created over; OverlayDialogs in the tests are opened on it too.
    QWidget* home = nullptr;
    QWidget* editor = nullptr;
    QLineEdit* field = nullptr;
    QSlider* slider = nullptr;
    QComboBox* combo = nullptr;
    QPushButton* button = nullptr;
    // Every action the filter runs, in order.
    QList<ShortcutAction> actions;
    // Counts calls to the handled hook.
    int handled = 0;
    // Counts calls to the controlKey hook; controlHeld records the state passed on each call.
    int controlKeys = 0;
    QList<bool> controlHeld;
    // Held by pointer so that a test can destroy the filter while the widgets live on.
    std::unique_ptr<ShortcutFilter> filter;

    Screen()
    {
        auto* outer = new QVBoxLayout(&window);
        home = new QWidget(&window);
        outer->addWidget(home);
        auto* homeLayout = new QVBoxLayout(home);
        editor = new QWidget(home);
        // StrongFocus lets the editor area itself hold focus, which the "editor" rows and the
        // Escape rows rely on.
        editor->setFocusPolicy(Qt::StrongFocus);
        homeLayout->addWidget(editor);
        auto* layout = new QVBoxLayout(editor);
        field = new QLineEdit(editor);
        slider = new QSlider(Qt::Horizontal, editor);
        slider->setRange(0, 100);
        slider->setValue(50);
        combo = new QComboBox(editor);
        combo->addItems({"a", "b", "c"});
        button = new QPushButton("Button", editor);
        for (QWidget* w : {static_cast<QWidget*>(field), static_cast<QWidget*>(slider), static_cast<QWidget*>(combo),
                           static_cast<QWidget*>(button)})
            layout->addWidget(w);
        window.resize(640, 480);
        // Created after the widgets exist so that it can be given the home and editor widgets.
        filter = std::make_unique<ShortcutFilter>(
            home, editor,
            ShortcutFilter::Hooks{
                .run = [this](ShortcutAction a) { actions.append(a); },
                .requestEditorFocus = [this] { editor->setFocus(Qt::OtherFocusReason); },
                .controlKey =
                    [this](bool held) {
                        ++controlKeys;
                        controlHeld.append(held);
                    },
                .handled = [this](const QString&, std::chrono::microseconds) { ++handled; },
            });
        // Keys reach widgets only in an active window, so each test waits through active() before
        // typing.
        window.show();
        window.activateWindow();
    }

    // Returns false if the window does not become active in time; every test checks it.
    bool active() { return QTest::qWaitForWindowActive(&window); }

    // A keystroke as the platform delivers it: to the window, then the
    // focus widget and its parents.
    void click(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString())
    {
        // A Click sends a press and then a release, which is why one Control click gives two
        // controlKey calls.
        QTest::sendKeyEvent(QTest::Click, window.windowHandle(), key, text, mods);
    }
    void repeat(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // A single press flagged as auto-repeated, with no release, as when a key is held down.
        QTest::simulateEvent(window.windowHandle(), true, key, mods, QString(), true);
    }
    void focus(QWidget* widget)
    {
        // A null widget clears the current focus; this is how the "none" rows start.
        if (widget) {
            widget->setFocus(Qt::OtherFocusReason);
        } else if (QWidget* current = QApplication::focusWidget()) {
            current->clearFocus();
        }
    }
};

QWidget* pick(Screen& s, const QString& name)
{
    // The names match the data rows; any other name, such as "none", gives nullptr, which is also
    // what focusWidget returns when nothing has focus.
    if (name == "editor") return s.editor;
    if (name == "field") return s.field;
    if (name == "slider") return s.slider;
    if (name == "combo") return s.combo;
    if (name == "button") return s.button;
    return nullptr;
}

// The key event of a number-pad key: NumLock on gives the digit or the
// decimal point; NumLock off the navigation key without text. 10 is the
// decimal key.
struct PadKey {
    Qt::Key key;
    QString text;
};

PadKey padKey(int digit, bool numLock)
{
    if (numLock) {
        if (digit == 10) return {Qt::Key_Period, "."};
        return {Qt::Key(Qt::Key_0 + digit), QString::number(digit)};
    }
    // Indexed by digit: 0 is Insert, 1 End, 2 Down, 3 PageDown, 4 Left, 5 Clear, 6 Right, 7 Home,
    // 8 Up, 9 PageUp, and 10, the decimal key, is Delete.
    static const Qt::Key off[] = {Qt::Key_Insert, Qt::Key_End,    Qt::Key_Down,  Qt::Key_PageDown,
                                  Qt::Key_Left,   Qt::Key_Clear,  Qt::Key_Right, Qt::Key_Home,
                                  Qt::Key_Up,     Qt::Key_PageUp, Qt::Key_Delete};
    // digit must lie in 0..10; any other value reads past the table.
    return {off[digit], QString()};
}

}  // namespace

class ShortcutFilterTest : public QObject {
    Q_OBJECT
private slots:
    void focusMatrix_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("mods");
        QTest::addColumn<bool>("acts");
        QTest::addColumn<QString>("focusAfter");
        // Each row gives the focus before the key, the key, its modifiers, whether exactly one
        // action runs, and the focus after.
        const auto row = [](const char* name, const char* focus, int key, Qt::KeyboardModifiers mods, bool acts,
                            const char* after) { QTest::newRow(name) << focus << key << mods << acts << after; };
        // Shortcuts act when nothing has focus or the editor area has it. A focused text field,
        // slider, combo box or button keeps every key, even function keys. Escape runs no action
        // but moves focus from a control back to the editor area.
        row("nothing focused: Space", "none", Qt::Key_Space, Qt::NoModifier, true, "none");
        row("editor: Space", "editor", Qt::Key_Space, Qt::NoModifier, true, "editor");
        row("editor: Right", "editor", Qt::Key_Right, Qt::NoModifier, true, "editor");
        row("editor: F1", "editor", Qt::Key_F1, Qt::NoModifier, true, "editor");
        row("editor: unbound key", "editor", Qt::Key_Q, Qt::NoModifier, false, "editor");
        row("editor: Escape", "editor", Qt::Key_Escape, Qt::NoModifier, false, "editor");
        row("text field: Space", "field", Qt::Key_Space, Qt::NoModifier, false, "field");
        row("text field: F1", "field", Qt::Key_F1, Qt::NoModifier, false, "field");
        // Ctrl with the keypad plus key is no shortcut while a text field has focus.
        row("text field: Ctrl+keypad plus", "field", Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, false,
            "field");
        row("text field: Escape", "field", Qt::Key_Escape, Qt::NoModifier, false, "editor");
        row("slider: Right", "slider", Qt::Key_Right, Qt::NoModifier, false, "slider");
        row("slider: Escape", "slider", Qt::Key_Escape, Qt::NoModifier, false, "editor");
        row("combo: Down", "combo", Qt::Key_Down, Qt::NoModifier, false, "combo");
        row("button: Space", "button", Qt::Key_Space, Qt::NoModifier, false, "button");
        row("button: F5", "button", Qt::Key_F5, Qt::NoModifier, false, "button");
    }

    void focusMatrix()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, mods);
        QFETCH(bool, acts);
        QFETCH(QString, focusAfter);
        Screen s;
        QVERIFY(s.active());
        s.focus(pick(s, focus));
        QCOMPARE(QApplication::focusWidget(), pick(s, focus));
        // The key is sent with no text.
        s.click(Qt::Key(key), mods);
        QCOMPARE(s.actions.size(), acts ? 1 : 0);
        QCOMPARE(QApplication::focusWidget(), pick(s, focusAfter));
    }

    void keysReachTheFocusedControl()
    {
        Screen s;
        QVERIFY(s.active());
        s.focus(s.field);
        // The field receives the space as text, and the slider takes Right, moving from 50 to 51.
        s.click(Qt::Key_Space, Qt::NoModifier, " ");
        QCOMPARE(s.field->text(), " ");
        s.focus(s.slider);
        s.click(Qt::Key_Right);
        QCOMPARE(s.slider->value(), 51);
        // Escape, then Space plays.
        s.click(Qt::Key_Escape);
        s.click(Qt::Key_Space, Qt::NoModifier, " ");
        QCOMPARE(s.actions, QList<ShortcutAction>{ShortcutAction::playOrPause});
        QCOMPARE(s.slider->value(), 51);
    }

    void identicalKeystrokesActTwice()
    {
        Screen s;
        QVERIFY(s.active());
        s.focus(s.editor);
        // Identical keystrokes are not merged: each one runs its action and counts as handled.
        s.click(Qt::Key_C);
        s.click(Qt::Key_C);
        QCOMPARE(s.actions, QList<ShortcutAction>({ShortcutAction::toggleStaticCrop, ShortcutAction::toggleStaticCrop}));
        QCOMPARE(s.handled, 2);
    }

    void heldKeysRepeatOnlyPlayheadMoves()
    {
        Screen s;
        QVERIFY(s.active());
        s.focus(s.editor);
        s.repeat(Qt::Key_Right);
        s.repeat(Qt::Key_Right);
        s.repeat(Qt::Key_I);
        s.repeat(Qt::Key_PageDown);
        QCOMPARE(s.actions, QList<ShortcutAction>({ShortcutAction::nextFrame, ShortcutAction::nextFrame}));
    }

    void ctrlIsTrackedOnPressAndRelease()
    {
        Screen s;
        QVERIFY(s.active());
        s.focus(s.field);
        // Control is reported on press and on release even while a text field has focus, and it
        // runs no action.
        s.click(Qt::Key_Control);
        QCOMPARE(s.controlKeys, 2);
        QCOMPARE(s.controlHeld, QList<bool>({true, false}));
        QVERIFY(s.actions.isEmpty());
    }

    void nothingActsUnderADialog()
    {
        Screen s;
        QVERIFY(s.active());
        s.focus(s.editor);
        // The line edit and the button are put into an OverlayDialog over home; the dialog does
        // not set allowNumpadEditing.
        auto* dialog = new OverlayDialog(s.home);
        auto* edit = new QLineEdit("12:34");
        dialog->setContent(edit);
        // A button that does not close the dialog when Space presses it.
        QPushButton* stay = dialog->addButton("Stay", ButtonVariant::text);
        dialog->open();
        QTRY_VERIFY(dialog->isVisible());
        // Every shortcut key is sent to both targets, and none of them acts.
        for (QWidget* target : {static_cast<QWidget*>(edit), static_cast<QWidget*>(stay)}) {
            s.focus(target);
            for (Qt::Key key : {Qt::Key_F1, Qt::Key_Space, Qt::Key_Right, Qt::Key_Left, Qt::Key_C}) s.click(key);
        }
        QVERIFY(s.actions.isEmpty());
        // Number-pad editing is not this dialog's.
        s.focus(edit);
        edit->setCursorPosition(2);
        // Keypad PageDown, which is 3 with NumLock off, leaves the caret at 2 and counts as
        // nothing handled.
        s.click(Qt::Key_PageDown, Qt::KeypadModifier);
        QCOMPARE(edit->cursorPosition(), 2);
        QCOMPARE(s.handled, 0);
        dialog->reject();
        // Once the dialog is closed, F1 in the editor area acts again.
        QTRY_VERIFY(!OverlayDialog::isDialogOpen(s.home));
        s.focus(s.editor);
        s.click(Qt::Key_F1);
        QCOMPARE(s.actions, QList<ShortcutAction>{ShortcutAction::showKeyboardShortcuts});
    }

    void markedDialogsTakeOnlyNumberPadEditing()
    {
        Screen s;
        QVERIFY(s.active());
        auto* dialog = new OverlayDialog(s.home);
        // Marks this dialog so that its line edits get number-pad editing.
        allowNumpadEditing(dialog);
        auto* edit = new QLineEdit("12:34");
        dialog->setContent(edit);
        dialog->addAction("OK", ButtonVariant::text, OverlayDialog::Accepted);
        dialog->open();
        QTRY_VERIFY(dialog->isVisible());
        s.focus(edit);
        edit->setCursorPosition(2);
        // Keypad PageDown (3) moves the caret to the end at 5, and keypad Up (8) moves it to the
        // start at 0.
        s.click(Qt::Key_PageDown, Qt::KeypadModifier);
        QCOMPARE(edit->cursorPosition(), 5);
        s.click(Qt::Key_Up, Qt::KeypadModifier);
        QCOMPARE(edit->cursorPosition(), 0);
        s.click(Qt::Key_F1);
        // F1 runs nothing, and Space is typed into the field rather than playing.
        s.click(Qt::Key_Space, Qt::NoModifier, " ");
        QVERIFY(s.actions.isEmpty());
        QCOMPARE(edit->text(), " 12:34");
        // A control of the dialog gets no number-pad editing and no shortcut.
        s.focus(dialog->actionButtons().first());
        s.click(Qt::Key_PageDown, Qt::KeypadModifier);
        QVERIFY(s.actions.isEmpty());
        dialog->reject();
    }

    void numpadEditing_data()
    {
        QTest::addColumn<bool>("numLock");
        QTest::addColumn<int>("digit");  // 10: the decimal key
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");  // selection's fixed end
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("textAfter");
        QTest::addColumn<int>("selectionStart");  // -1: none
        QTest::addColumn<int>("selectionLength");
        QTest::addColumn<int>("cursorAfter");
        const QString t = "12:34";
        const auto row = [](const char* name, bool numLock, int digit, bool shift, const QString& text, int anchor,
                            int cursor, const QString& after, int selStart, int selLength, int cursorAfter) {
            QTest::newRow(name) << numLock << digit << shift << text << anchor << cursor << after << selStart
                                << selLength << cursorAfter;
        };
        // NumLock on: digits and the decimal key type.
        row("on 5 mid-text", true, 5, false, t, 2, 2, "125:34", -1, 0, 3);
        row("on 0", true, 0, false, t, 0, 0, "012:34", -1, 0, 1);
        row("on 7 over a selection", true, 7, false, t, 1, 3, "1734", -1, 0, 2);
        row("on decimal", true, 10, false, t, 2, 2, "12.:34", -1, 0, 3);
        // Shift does not change what a digit types while NumLock is on.
        row("on Shift 5", true, 5, true, t, 2, 2, "125:34", -1, 0, 3);
        // NumLock off: caret moves and forward delete.
        row("off 4", false, 4, false, t, 2, 2, t, -1, 0, 1);
        row("off 4 at the start", false, 4, false, t, 0, 0, t, -1, 0, 0);
        row("off 6", false, 6, false, t, 2, 2, t, -1, 0, 3);
        row("off 6 at the end", false, 6, false, t, 5, 5, t, -1, 0, 5);
        row("off 4 with a selection", false, 4, false, t, 1, 3, t, -1, 0, 1);
        row("off 6 with a selection", false, 6, false, t, 3, 1, t, -1, 0, 3);
        row("off 7", false, 7, false, t, 3, 3, t, -1, 0, 0);
        row("off 1", false, 1, false, t, 1, 1, t, -1, 0, 5);
        row("off 8", false, 8, false, t, 3, 3, t, -1, 0, 0);
        row("off 2", false, 2, false, t, 1, 1, t, -1, 0, 5);
        row("off 9", false, 9, false, t, 3, 3, t, -1, 0, 0);
        row("off 3", false, 3, false, t, 1, 1, t, -1, 0, 5);
        row("off 3 with a selection", false, 3, false, t, 1, 3, t, -1, 0, 5);
        row("off decimal", false, 10, false, t, 2, 2, "1234", -1, 0, 2);
        row("off decimal at the end", false, 10, false, t, 5, 5, t, -1, 0, 5);
        row("off decimal with a selection", false, 10, false, t, 1, 3, "134", -1, 0, 1);
        row("off 5", false, 5, false, t, 2, 2, t, -1, 0, 2);
        row("off 0", false, 0, false, t, 2, 2, t, -1, 0, 2);
        // Shift extends from the selection's fixed end.
        row("off Shift 6", false, 6, true, t, 2, 2, t, 2, 1, 3);
        row("off Shift 4", false, 4, true, t, 2, 2, t, 1, 1, 1);
        row("off Shift 3", false, 3, true, t, 2, 2, t, 2, 3, 5);
        row("off Shift 2", false, 2, true, t, 2, 2, t, 2, 3, 5);
        row("off Shift 8", false, 8, true, t, 2, 2, t, 0, 2, 0);
        row("off Shift 9 from a selection", false, 9, true, t, 1, 3, t, 0, 1, 0);
        row("off Shift 7", false, 7, true, t, 3, 3, t, 0, 3, 0);
        row("off Shift 1", false, 1, true, t, 3, 3, t, 3, 2, 5);
        // An emoji stays whole.
        const QString e = QString("a") + QString::fromUtf8("\xF0\x9F\x98\x80") + "b";
        row("off decimal before an emoji", false, 10, false, e, 1, 1, "ab", -1, 0, 1);
        row("off 6 over an emoji", false, 6, false, e, 1, 1, e, -1, 0, 3);
        row("off 4 over an emoji", false, 4, false, e, 3, 3, e, -1, 0, 1);
        row("off Shift 4 over an emoji", false, 4, true, e, 3, 3, e, 1, 2, 1);
        // Typing after the emoji puts the digit at position 3 and the caret at 4.
        row("on 5 after an emoji", true, 5, false, e, 3, 3, QString("a") + QString::fromUtf8("\xF0\x9F\x98\x80") + "5b",
            -1, 0, 4);
    }

    void numpadEditing()
    {
        QFETCH(bool, numLock);
        QFETCH(int, digit);
        QFETCH(bool, shift);
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, cursor);
        QFETCH(QString, textAfter);
        QFETCH(int, selectionStart);
        QFETCH(int, selectionLength);
        QFETCH(int, cursorAfter);
        Screen s;
        QVERIFY(s.active());
        s.field->setText(text);
        s.focus(s.field);
        s.field->setCursorPosition(anchor);
        // cursorForward with mark set extends the selection from the anchor; a negative step
        // count, as in anchor 3 with caret 1, moves backwards.
        if (cursor != anchor) s.field->cursorForward(true, cursor - anchor);
        const PadKey k = padKey(digit, numLock);
        // Every key carries KeypadModifier; Shift is added for the Shift rows.
        s.click(k.key, Qt::KeypadModifier | (shift ? Qt::ShiftModifier : Qt::NoModifier), k.text);
        QCOMPARE(s.field->text(), textAfter);
        QCOMPARE(s.field->selectionStart(), selectionStart);
        QCOMPARE(s.field->selectedText().size(), selectionLength);
        QCOMPARE(s.field->cursorPosition(), cursorAfter);
        // No number-pad key ever runs a shortcut.
        QVERIFY(s.actions.isEmpty());
    }

    void validatorHolds()
    {
        Screen s;
        QVERIFY(s.active());
        s.field->setValidator(new QIntValidator(0, 99, s.field));
        s.field->setText("42");
        s.focus(s.field);
        s.field->setCursorPosition(2);
        // Typing 7 after "42" would give 427, which the validator rejects, so the text stays.
        s.click(Qt::Key_7, Qt::KeypadModifier, "7");
        QCOMPARE(s.field->text(), "42");
        // 9 with NumLock off moves the caret to the start; 5 typed there would give 542, which is
        // rejected as well.
        s.click(Qt::Key_PageUp, Qt::KeypadModifier);  // 9, NumLock off
        QCOMPARE(s.field->cursorPosition(), 0);
        s.click(Qt::Key_5, Qt::KeypadModifier, "5");
        QCOMPARE(s.field->text(), "42");
        // Shift+3 selects to the end, so typing 1 replaces the whole "42" with "1", an accepted
        // value.
        s.click(Qt::Key_PageDown, Qt::KeypadModifier | Qt::ShiftModifier);  // Shift+3
        QCOMPARE(s.field->selectedText(), "42");
        s.click(Qt::Key_1, Qt::KeypadModifier, "1");
        QCOMPARE(s.field->text(), "1");
        QCOMPARE(s.field->cursorPosition(), 1);
    }

    void otherKeysPassThroughToTheField()
    {
        Screen s;
        QVERIFY(s.active());
        int returns = 0;
        QObject::connect(s.field, &QLineEdit::returnPressed, [&] { ++returns; });
        s.field->setText("12:34");
        s.focus(s.field);
        s.field->setCursorPosition(2);
        // Ctrl or Alt with a number-pad key: the field gets it unchanged.
        s.click(Qt::Key_PageDown, Qt::KeypadModifier | Qt::ControlModifier);
        s.click(Qt::Key_Up, Qt::KeypadModifier | Qt::AltModifier);
        QCOMPARE(s.field->cursorPosition(), 2);
        QCOMPARE(s.handled, 0);
        // Plus, minus, multiply and divide type; Enter submits.
        s.field->setText("");
        // The keypad operator keys type their characters.
        s.click(Qt::Key_Plus, Qt::KeypadModifier, "+");
        s.click(Qt::Key_Minus, Qt::KeypadModifier, "-");
        s.click(Qt::Key_Asterisk, Qt::KeypadModifier, "*");
        s.click(Qt::Key_Slash, Qt::KeypadModifier, "/");
        QCOMPARE(s.field->text(), "+-*/");
        // Keypad Enter reaches the field and fires returnPressed once.
        s.click(Qt::Key_Enter, Qt::KeypadModifier, "\r");
        QCOMPARE(returns, 1);
        QCOMPARE(s.handled, 0);
        QVERIFY(s.actions.isEmpty());
    }

    void removedWithItsObject()
    {
        Screen s;
        QVERIFY(s.active());
        s.focus(s.editor);
        // Destroying the filter while its widgets live on means later keys run nothing.
        s.filter.reset();
        s.click(Qt::Key_Space);
        QVERIFY(s.actions.isEmpty());
    }
};

QTEST_MAIN(ShortcutFilterTest)
#include "test_shortcut_filter.moc"
