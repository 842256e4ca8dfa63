#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <Qt>

namespace pellorin {

// ---- Shortcuts

// Key down, or the repeats of a held key.
enum class KeyEventKind { down, repeat };

// What a shortcut does; several keys may share one.
enum class ShortcutAction {
    showKeyboardShortcuts,
    showClipSettings,
    exportEnabledClips,
    undo,
    redo,
    zoomIn,
    zoomOut,
    playOrPause,
    previewSelectedClip,
    toggleMute,
    seekToSelectedClipStart,
    seekToStart,
    seekToSelectedClipEnd,
    seekToEnd,
    selectPreviousClip,
    selectNextClip,
    confirmDeleteSelectedClip,
    deleteSelectedClip,
    addClip,
    setSelectedClipStart,
    setSelectedClipEnd,
    toggleMotionCrop,
    toggleStaticCrop,
    confirmResetCrop,
    seekBack100ms,
    seekForward100ms,
    previousFrame,
    nextFrame,
    previousKeyframe,
    nextKeyframe,
    seekBack1s,
    seekForward1s,
    seekBack60s,
    seekForward60s,
};

// The action bound to a key event of the editor, or nothing when the key
// is not a shortcut (the event then goes on as usual). `key` is the event's
// Qt key code and `modifiers` its modifiers: number-pad keys carry
// Qt::KeypadModifier in both NumLock states (NumLock off, number pad 0
// arrives as Insert), which counts as no modifier except for the two zoom
// keys, which are the number pad's plus and minus only. Of a held key only
// the playhead moves repeat.
std::optional<ShortcutAction> resolveShortcut(KeyEventKind kind, int key, Qt::KeyboardModifiers modifiers);

// Home, End and the arrows with at most Shift; Left and Right with Ctrl
// alone, or with Alt and without Meta.
bool isRepeatablePlayheadShortcut(int key, Qt::KeyboardModifiers modifiers);

// The text kept of the last handled event: its kind, scan code, key and the
// four modifiers, joined by "|".
QString shortcutEventSignature(KeyEventKind kind, quint32 scanCode, int key, Qt::KeyboardModifiers modifiers);

// ---- Number-pad editing in a single-line text field

// The caret moves a line edit does not make itself for a number-pad key:
// NumLock off, 8 and 2 go to the start and end of the line, 9 and 3 to the
// start and end of the text (one line: the same places), and 4 and 6
// without Shift take a selection's left and right edge (the line edit
// would step from the caret). Digits, 7, 1, the decimal key and 4 and 6
// without a selection are the field's own.
enum class NumpadEdit { none, lineStart, lineEnd, textStart, textEnd, selectionStart, selectionEnd };

struct NumpadEditing {
    NumpadEdit edit = NumpadEdit::none;
    bool extendSelection = false;  // Shift held

    bool operator==(const NumpadEditing&) const = default;
};

// Nothing for keys off the number pad, with Ctrl or Alt held, and for the
// keys the field handles itself.
NumpadEditing numpadEditFor(int key, Qt::KeyboardModifiers modifiers, bool hasSelection);

// ---- The keyboard shortcuts dialog

struct ShortcutRow {
    QString keys;
    QString description;
};

// The listed bindings, in the dialog's order.
const QList<ShortcutRow>& keyboardShortcutRows();

// The rows whose keys or description contain the filter text, trimmed,
// ignoring letter case; all rows for an empty filter.
QList<ShortcutRow> filterShortcutRows(const QList<ShortcutRow>& rows, const QString& filter);

// Height of the dialog's table: 80 % of the visible height less 160, at
// least 260.
int keyboardShortcutsTableHeight(double visibleHeight);

}  // namespace pellorin
