/*
 * Checks the pure keyboard-shortcut logic with Qt Test, without any widgets. It covers how a key
 * event resolves to an action, how keypad keys become text-field edits, the rows and filtering of
 * the shortcuts dialog, its table height, and the text signature of a key event. Most cases are
 * data-driven: each `*_data` slot fills a table of named rows, and the slot of the same name
 * fetches each row and compares the result. Actions and edits are compared as ints, so "no result"
 * can share the same column.
 */
#include <QtTest>

#include "app/shortcuts/shortcuts_logic.h"

using namespace pellorin;
using A = ShortcutAction;

namespace {

// Stands for an empty optional, so rows with no binding can use the same int "action" column as
// rows with one.
constexpr int kNone = -1;

// Turns the resolver's optional into an int that QCOMPARE can check against a row, with kNone for
// an empty optional.
int actionOf(std::optional<ShortcutAction> action)
{
    return action ? int(*action) : kNone;
}

const Qt::KeyboardModifiers kNoMods = Qt::NoModifier;
// With NumLock off, a keypad key arrives as a navigation key plus this modifier (keypad 0 as
// Insert, keypad 4 as Left); with NumLock on it arrives as a digit. Several rows below depend on
// that difference.
const Qt::KeyboardModifiers kPad = Qt::KeypadModifier;
const Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
const Qt::KeyboardModifiers kAlt = Qt::AltModifier;
const Qt::KeyboardModifiers kMeta = Qt::MetaModifier;

}  // namespace

class ShortcutsLogicTest : public QObject {
    Q_OBJECT
private slots:
    void resolve_data()
    {
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("action");
        // The stream order must match the addColumn order above, because QFETCH reads the columns
        // by name and type.
        const auto row = [](const char* name, bool repeat, int key, Qt::KeyboardModifiers mods, int action) {
            QTest::newRow(name) << repeat << key << mods << action;
        };
        row("F1", false, Qt::Key_F1, kNoMods, int(A::showKeyboardShortcuts));
        row("Shift+F1 is no binding", false, Qt::Key_F1, kShift, kNone);
        row("F2", false, Qt::Key_F2, kNoMods, int(A::showClipSettings));
        row("F5", false, Qt::Key_F5, kNoMods, int(A::exportEnabledClips));
        row("Ctrl+Z", false, Qt::Key_Z, kCtrl, int(A::undo));
        // An extra Shift is not ignored here, yet Ctrl+Shift+Space below still plays, so the
        // accepted modifiers differ from binding to binding.
        row("Ctrl+Shift+Z is not undo", false, Qt::Key_Z, kCtrl | kShift, kNone);
        row("Z alone", false, Qt::Key_Z, kNoMods, kNone);
        row("Ctrl+Y", false, Qt::Key_Y, kCtrl, int(A::redo));
        row("Space", false, Qt::Key_Space, kNoMods, int(A::playOrPause));
        row("Shift+Space", false, Qt::Key_Space, kShift, int(A::previewSelectedClip));
        row("Ctrl+Space", false, Qt::Key_Space, kCtrl, int(A::playOrPause));
        row("Ctrl+Shift+Space plays", false, Qt::Key_Space, kCtrl | kShift, int(A::playOrPause));
        // Space accepts Ctrl and Ctrl+Shift, but Alt or Meta on top of it gives no action.
        row("Ctrl+Alt+Space", false, Qt::Key_Space, kCtrl | kAlt, kNone);
        row("Meta+Space", false, Qt::Key_Space, kMeta, kNone);
        row("M", false, Qt::Key_M, kNoMods, int(A::toggleMute));
        row("C", false, Qt::Key_C, kNoMods, int(A::toggleStaticCrop));
        row("Shift+C", false, Qt::Key_C, kShift, int(A::confirmResetCrop));
        row("Ctrl+C", false, Qt::Key_C, kCtrl, kNone);
        row("P", false, Qt::Key_P, kNoMods, int(A::toggleMotionCrop));
        row("I", false, Qt::Key_I, kNoMods, int(A::setSelectedClipStart));
        row("O", false, Qt::Key_O, kNoMods, int(A::setSelectedClipEnd));
        // Zoom comes only from the keypad plus and minus keys with Ctrl; the main-row keys with
        // the same codes give nothing, even with Shift, and the keypad keys give nothing without
        // Ctrl.
        row("Ctrl+main plus", false, Qt::Key_Plus, kCtrl, kNone);
        row("Ctrl+Shift+equals", false, Qt::Key_Plus, kCtrl | kShift, kNone);
        row("Ctrl+keypad plus", false, Qt::Key_Plus, kCtrl | kPad, int(A::zoomIn));
        row("Ctrl+keypad minus", false, Qt::Key_Minus, kCtrl | kPad, int(A::zoomOut));
        row("Ctrl+main minus", false, Qt::Key_Minus, kCtrl, kNone);
        row("keypad plus alone", false, Qt::Key_Plus, kPad, kNone);
        // Keypad 0 with NumLock off reaches addClip the same way Insert does, while the digit it
        // sends with NumLock on has no binding.
        row("keypad 0, NumLock off", false, Qt::Key_Insert, kPad, int(A::addClip));
        row("keypad 0, NumLock on", false, Qt::Key_0, kPad, kNone);
        row("Insert", false, Qt::Key_Insert, kNoMods, int(A::addClip));
        row("keypad 4, NumLock off", false, Qt::Key_Left, kPad, int(A::previousFrame));
        row("Ctrl+keypad 6, NumLock off", false, Qt::Key_Right, kCtrl | kPad, int(A::seekForward100ms));
        row("keypad 4, NumLock on", false, Qt::Key_4, kPad, kNone);
        // Keypad 3 and 9 with NumLock off act as Page Down and Page Up. Shift+Page Up is unbound,
        // though.
        row("keypad 3, NumLock off", false, Qt::Key_PageDown, kPad, int(A::selectNextClip));
        row("keypad 9, NumLock off", false, Qt::Key_PageUp, kPad, int(A::selectPreviousClip));
        row("keypad decimal, NumLock off", false, Qt::Key_Delete, kPad, int(A::confirmDeleteSelectedClip));
        row("keypad decimal, NumLock on", false, Qt::Key_Period, kPad, kNone);
        row("Delete", false, Qt::Key_Delete, kNoMods, int(A::confirmDeleteSelectedClip));
        // Alt skips the confirmation that plain Delete and the keypad decimal go through.
        row("Alt+Delete", false, Qt::Key_Delete, kAlt, int(A::deleteSelectedClip));
        row("Home", false, Qt::Key_Home, kNoMods, int(A::seekToSelectedClipStart));
        row("Shift+Home", false, Qt::Key_Home, kShift, int(A::seekToStart));
        row("End", false, Qt::Key_End, kNoMods, int(A::seekToSelectedClipEnd));
        row("Shift+End", false, Qt::Key_End, kShift, int(A::seekToEnd));
        row("Page Up", false, Qt::Key_PageUp, kNoMods, int(A::selectPreviousClip));
        row("Shift+Page Up", false, Qt::Key_PageUp, kShift, kNone);
        row("Left", false, Qt::Key_Left, kNoMods, int(A::previousFrame));
        row("Shift+Left", false, Qt::Key_Left, kShift, int(A::previousKeyframe));
        row("Shift+Right", false, Qt::Key_Right, kShift, int(A::nextKeyframe));
        row("Ctrl+Left", false, Qt::Key_Left, kCtrl, int(A::seekBack100ms));
        row("Ctrl+Shift+Left", false, Qt::Key_Left, kCtrl | kShift, kNone);
        row("Alt+Left", false, Qt::Key_Left, kAlt, int(A::seekBack1s));
        row("Alt+Right", false, Qt::Key_Right, kAlt, int(A::seekForward1s));
        row("Up", false, Qt::Key_Up, kNoMods, int(A::seekForward1s));
        row("Shift+Up", false, Qt::Key_Up, kShift, int(A::seekForward60s));
        row("Down", false, Qt::Key_Down, kNoMods, int(A::seekBack1s));
        row("Shift+Down", false, Qt::Key_Down, kShift, int(A::seekBack60s));
        row("Escape is no binding", false, Qt::Key_Escape, kNoMods, kNone);
        // Held keys: only the playhead moves repeat.
        row("Right held", true, Qt::Key_Right, kNoMods, int(A::nextFrame));
        // Repeats keep modifier-specific meanings: Shift+Left held still steps keyframes, not
        // frames.
        row("Shift+Left held", true, Qt::Key_Left, kShift, int(A::previousKeyframe));
        row("Home held", true, Qt::Key_Home, kNoMods, int(A::seekToSelectedClipStart));
        row("Shift+Down held", true, Qt::Key_Down, kShift, int(A::seekBack60s));
        row("Ctrl+Left held", true, Qt::Key_Left, kCtrl, int(A::seekBack100ms));
        row("Alt+Right held", true, Qt::Key_Right, kAlt, int(A::seekForward1s));
        // The same chord resolves on a first press but not on a repeat, so repeats are held to a
        // stricter modifier check than presses.
        row("Alt+Meta+Right held", true, Qt::Key_Right, kAlt | kMeta, kNone);
        row("Alt+Meta+Right", false, Qt::Key_Right, kAlt | kMeta, int(A::seekForward1s));
        // Keypad 6 with NumLock off repeats just like the main Right key.
        row("keypad 6 held, NumLock off", true, Qt::Key_Right, kPad, int(A::nextFrame));
        row("I held", true, Qt::Key_I, kNoMods, kNone);
        row("Page Down held", true, Qt::Key_PageDown, kNoMods, kNone);
        row("Space held", true, Qt::Key_Space, kNoMods, kNone);
        row("Insert held", true, Qt::Key_Insert, kNoMods, kNone);
        row("Ctrl+Up held", true, Qt::Key_Up, kCtrl, kNone);
    }

    void resolve()
    {
        QFETCH(bool, repeat);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, action);
        // Each row's repeat flag selects the event kind, and the resolved optional is turned into
        // an int before comparing.
        QCOMPARE(actionOf(resolveShortcut(repeat ? KeyEventKind::repeat : KeyEventKind::down, key, modifiers)), action);
    }

    void numpadEdits_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("edit");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("extend");
        // The lambda takes extend before the defaulted selection flag, but it streams selection
        // first to match the column order, so argument order and column order differ.
        const auto row = [](const char* name, int key, Qt::KeyboardModifiers mods, NumpadEdit edit, bool extend,
                            bool selection = false) {
            QTest::newRow(name) << key << mods << int(edit) << selection << extend;
        };
        row("8", Qt::Key_Up, kPad, NumpadEdit::lineStart, false);
        row("2", Qt::Key_Down, kPad, NumpadEdit::lineEnd, false);
        row("9", Qt::Key_PageUp, kPad, NumpadEdit::textStart, false);
        row("3", Qt::Key_PageDown, kPad, NumpadEdit::textEnd, false);
        // Shift keeps the same edit and only sets extendSelection.
        row("Shift+8", Qt::Key_Up, kPad | kShift, NumpadEdit::lineStart, true);
        row("Shift+3", Qt::Key_PageDown, kPad | kShift, NumpadEdit::textEnd, true);
        // Ctrl or Alt on a keypad navigation key turns off the edit entirely.
        row("Ctrl+8", Qt::Key_Up, kPad | kCtrl, NumpadEdit::none, false);
        row("Alt+2", Qt::Key_Down, kPad | kAlt, NumpadEdit::none, false);
        // Only keypad-modified keys are remapped; the main arrow and page keys are left to the
        // field.
        row("main Up", Qt::Key_Up, kNoMods, NumpadEdit::none, false);
        row("main Page Down", Qt::Key_PageDown, kNoMods, NumpadEdit::none, false);
        // The field's own keys.
        row("4", Qt::Key_Left, kPad, NumpadEdit::none, false);
        // Keypad 4 and 6 map to an edge of the selection only while one exists; without one, or
        // with Shift, they stay the field's own movement.
        row("4 with a selection", Qt::Key_Left, kPad, NumpadEdit::selectionStart, false, true);
        row("6 with a selection", Qt::Key_Right, kPad, NumpadEdit::selectionEnd, false, true);
        row("Shift+6 with a selection", Qt::Key_Right, kPad | kShift, NumpadEdit::none, false, true);
        row("main Left with a selection", Qt::Key_Left, kNoMods, NumpadEdit::none, false, true);
        // A selection does not change what keypad 8 does.
        row("8 with a selection", Qt::Key_Up, kPad, NumpadEdit::lineStart, false, true);
        row("7", Qt::Key_Home, kPad, NumpadEdit::none, false);
        row("decimal", Qt::Key_Delete, kPad, NumpadEdit::none, false);
        row("digit 8", Qt::Key_8, kPad, NumpadEdit::none, false);
        row("plus", Qt::Key_Plus, kPad, NumpadEdit::none, false);
        row("Enter", Qt::Key_Enter, kPad, NumpadEdit::none, false);
    }

    void numpadEdits()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, edit);
        QFETCH(bool, selection);
        QFETCH(bool, extend);
        // The result carries two values, the edit and whether it extends the selection, and each
        // is checked separately.
        const NumpadEditing got = numpadEditFor(key, modifiers, selection);
        QCOMPARE(int(got.edit), edit);
        QCOMPARE(got.extendSelection, extend);
    }

    // The fixed row table has 33 entries. The filter trims blanks and ignores case, and a blank
    // query returns every row. A query with no match gives an empty list, and matches keep the
    // table's order.
    void dialogRowsAndFilter()
    {
        // The table is returned by const reference and not copied into the test.
        const QList<ShortcutRow>& rows = keyboardShortcutRows();
        QCOMPARE(rows.size(), 33);
        QCOMPARE(rows.first().keys, "F1");
        QCOMPARE(rows.last().description, "Seek backward 1 minute");
        QCOMPARE(filterShortcutRows(rows, QString()).size(), 33);
        QCOMPARE(filterShortcutRows(rows, "   ").size(), 33);
        QCOMPARE(filterShortcutRows(rows, "seek").size(), 12);
        const QList<ShortcutRow> ctrl = filterShortcutRows(rows, "  CTRL ");
        QCOMPARE(ctrl.size(), 6);
        for (const ShortcutRow& row : ctrl) QVERIFY(row.keys.startsWith("Ctrl + "));
        QVERIFY(filterShortcutRows(rows, "xyz").isEmpty());
        // The order stays the table's.
        const QList<ShortcutRow> space = filterShortcutRows(rows, "space");
        QCOMPARE(space.size(), 2);
        QCOMPARE(space[0].keys, "Space");
        QCOMPARE(space[1].keys, "Shift + Space");
    }

    void tableHeight()
    {
        // 1080 gives 704, and both 400 and 0 give the same 260, so small inputs, including zero,
        // all reach that lower value.
        QCOMPARE(keyboardShortcutsTableHeight(1080), 704);
        QCOMPARE(keyboardShortcutsTableHeight(400), 260);
        QCOMPARE(keyboardShortcutsTableHeight(0), 260);
    }

    // The signature joins the kind name, the second argument as given, the key code and four
    // modifier flags with '|'. With Shift and the keypad modifier, only the first flag is true, so
    // the keypad modifier has no field of its own.
    void signature()
    {
        QCOMPARE(shortcutEventSignature(KeyEventKind::down, 65, Qt::Key_Space, kShift | kPad),
                 QString("down|65|%1|true|false|false|false").arg(int(Qt::Key_Space)));
        QCOMPARE(shortcutEventSignature(KeyEventKind::repeat, 0, Qt::Key_A, kCtrl | kAlt | kMeta),
                 QString("repeat|0|%1|false|true|true|true").arg(int(Qt::Key_A)));
    }
};

// Runs under a core application with no GUI, since the code tested needs no widgets.
QTEST_GUILESS_MAIN(ShortcutsLogicTest)
#include "test_shortcuts_logic.moc"
