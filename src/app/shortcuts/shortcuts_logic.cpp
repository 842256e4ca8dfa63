/*
 * Holds the keyboard rules apart from any widget. A binding table turns a key, its modifiers and
 * whether it is an auto-repeat into a shortcut action. A separate rule picks the number-pad caret
 * moves for text fields. A display table lists the shortcuts for the dialog, alongside its text
 * filter and height rule. The signature function gives each used key a text form for the handled
 * hook, and the only state is the static display table.
 */
#include "app/shortcuts/shortcuts_logic.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pellorin {

namespace {

using A = ShortcutAction;

// Which modifiers a binding accepts (number-pad and group flags ignored).
enum class Mods {
    plain,         // none of Shift, Ctrl, Alt, Meta
    shiftAllowed,  // Ctrl, Alt and Meta up
    shiftHeld,     // as shiftAllowed, with Shift down
    ctrlOnly,      // Ctrl down; Shift, Alt and Meta up
    ctrlNoAlt,     // Ctrl down, Alt up
    alt,           // Alt down
};

// A key code, the modifier rule it needs and its action. When Shift is down, `withShift` replaces
// the action, which can happen only under rules that let Shift through.
struct Binding {
    int key;
    Mods mods;
    ShortcutAction action;
    // With Shift down, for bindings that act differently with it.
    std::optional<ShortcutAction> withShift = std::nullopt;
    // The key must come from the number pad.
    bool numberPad = false;
};

// Tried in this order; the first match is taken.
constexpr std::array kBindings{
    Binding{Qt::Key_F1, Mods::plain, A::showKeyboardShortcuts},
    Binding{Qt::Key_F2, Mods::plain, A::showClipSettings},
    Binding{Qt::Key_F5, Mods::plain, A::exportEnabledClips},
    Binding{Qt::Key_Z, Mods::ctrlOnly, A::undo},
    Binding{Qt::Key_Y, Mods::ctrlOnly, A::redo},
    Binding{Qt::Key_Plus, Mods::ctrlOnly, A::zoomIn, std::nullopt, true},
    Binding{Qt::Key_Minus, Mods::ctrlOnly, A::zoomOut, std::nullopt, true},
    Binding{Qt::Key_Space, Mods::shiftAllowed, A::playOrPause, A::previewSelectedClip},
    Binding{Qt::Key_M, Mods::plain, A::toggleMute},
    Binding{Qt::Key_Home, Mods::shiftAllowed, A::seekToSelectedClipStart, A::seekToStart},
    Binding{Qt::Key_End, Mods::shiftAllowed, A::seekToSelectedClipEnd, A::seekToEnd},
    Binding{Qt::Key_PageUp, Mods::plain, A::selectPreviousClip},
    Binding{Qt::Key_PageDown, Mods::plain, A::selectNextClip},
    Binding{Qt::Key_Delete, Mods::plain, A::confirmDeleteSelectedClip},
    Binding{Qt::Key_Insert, Mods::plain, A::addClip},
    Binding{Qt::Key_I, Mods::plain, A::setSelectedClipStart},
    Binding{Qt::Key_O, Mods::plain, A::setSelectedClipEnd},
    Binding{Qt::Key_P, Mods::plain, A::toggleMotionCrop},
    Binding{Qt::Key_C, Mods::plain, A::toggleStaticCrop},
    Binding{Qt::Key_C, Mods::shiftHeld, A::confirmResetCrop},
    Binding{Qt::Key_Left, Mods::ctrlOnly, A::seekBack100ms},
    Binding{Qt::Key_Right, Mods::ctrlOnly, A::seekForward100ms},
    Binding{Qt::Key_Left, Mods::shiftAllowed, A::previousFrame, A::previousKeyframe},
    Binding{Qt::Key_Right, Mods::shiftAllowed, A::nextFrame, A::nextKeyframe},
    Binding{Qt::Key_Up, Mods::shiftAllowed, A::seekForward1s, A::seekForward60s},
    Binding{Qt::Key_Down, Mods::shiftAllowed, A::seekBack1s, A::seekBack60s},
    Binding{Qt::Key_Space, Mods::ctrlNoAlt, A::playOrPause},
    Binding{Qt::Key_Delete, Mods::alt, A::deleteSelectedClip},
    Binding{Qt::Key_Left, Mods::alt, A::seekBack1s},
    Binding{Qt::Key_Right, Mods::alt, A::seekForward1s},
};

// The four modifiers the rules test; the number-pad flag is read separately.
struct Held {
    bool shift, ctrl, alt, meta;
};

Held held(Qt::KeyboardModifiers modifiers)
{
    return {modifiers.testFlag(Qt::ShiftModifier), modifiers.testFlag(Qt::ControlModifier),
            modifiers.testFlag(Qt::AltModifier), modifiers.testFlag(Qt::MetaModifier)};
}

bool matches(Mods mods, const Held& h)
{
    switch (mods) {
        case Mods::plain:
            return !h.shift && !h.ctrl && !h.alt && !h.meta;
        case Mods::shiftAllowed:
            return !h.ctrl && !h.alt && !h.meta;
        case Mods::shiftHeld:
            return h.shift && !h.ctrl && !h.alt && !h.meta;
        case Mods::ctrlOnly:
            return h.ctrl && !h.shift && !h.alt && !h.meta;
        case Mods::ctrlNoAlt:
            return h.ctrl && !h.alt;
        case Mods::alt:
            // Alt accepts any other modifier, so Alt+Shift+Left still resolves to seekBack1s,
            // because that entry has no Shift variant.
            return h.alt;
    }
    return false;
}

}  // namespace

bool isRepeatablePlayheadShortcut(int key, Qt::KeyboardModifiers modifiers)
{
    const Held h = held(modifiers);
    const bool leftRight = key == Qt::Key_Left || key == Qt::Key_Right;
    const bool playhead =
        leftRight || key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_Up || key == Qt::Key_Down;
    // Repeats are allowed only for playhead keys. The arrows, Home and End qualify with Ctrl, Alt
    // and Meta up. Left and Right also qualify with Ctrl alone, or with Alt down and Meta up.
    // Holding any other key acts once.
    if (playhead && matches(Mods::shiftAllowed, h)) return true;
    if (leftRight && matches(Mods::ctrlOnly, h)) return true;
    return leftRight && h.alt && !h.meta;
}

std::optional<ShortcutAction> resolveShortcut(KeyEventKind kind, int key, Qt::KeyboardModifiers modifiers)
{
    // For example, a held Space repeats but yields nothing, so playback does not toggle on every
    // repeat, while a held Right keeps stepping frames.
    if (kind == KeyEventKind::repeat && !isRepeatablePlayheadShortcut(key, modifiers)) return std::nullopt;
    const Held h = held(modifiers);
    // Only bindings marked numberPad, the Ctrl plus and minus zoom, need this flag; the rest
    // ignore it.
    const bool numberPad = modifiers.testFlag(Qt::KeypadModifier);
    // Order settles overlaps. Plain C fails with Shift down, so Shift+C reaches confirmResetCrop.
    // Ctrl+Left meets its ctrlOnly entry before the shiftAllowed one. Ctrl+Shift+Space fails
    // shiftAllowed and lands on ctrlNoAlt, giving playOrPause. Ctrl+Shift+Left matches no entry.
    for (const Binding& binding : kBindings) {
        if (binding.key != key || (binding.numberPad && !numberPad) || !matches(binding.mods, h)) continue;
        // Space, Home, End and the Shift-capable arrows switch to their variant, e.g. Shift+Up
        // seeks forward 60 s.
        if (h.shift && binding.withShift) return *binding.withShift;
        return binding.action;
    }
    return std::nullopt;
}

QString shortcutEventSignature(KeyEventKind kind, quint32 scanCode, int key, Qt::KeyboardModifiers modifiers)
{
    // The fields are the kind, the native scan code, the Qt key code and the Shift, Ctrl, Alt and
    // Meta flags, joined by '|'. Repeated use of the same physical key with the same modifiers
    // therefore gives the same text; the number-pad flag is not part of it.
    const Held h = held(modifiers);
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringList{kind == KeyEventKind::down ? QStringLiteral("down") : QStringLiteral("repeat"),
                       QString::number(scanCode),
                       QString::number(key),
                       flag(h.shift),
                       flag(h.ctrl),
                       flag(h.alt),
                       flag(h.meta)}
        .join(QLatin1Char('|'));
}

NumpadEditing numpadEditFor(int key, Qt::KeyboardModifiers modifiers, bool hasSelection)
{
    // Only number-pad keys qualify, and with Ctrl or Alt down they are left to other handling.
    if (!modifiers.testFlag(Qt::KeypadModifier)) return {};
    if (modifiers.testFlag(Qt::ControlModifier) || modifiers.testFlag(Qt::AltModifier)) return {};
    // Shift turns each caret move into a selection extension.
    const bool extend = modifiers.testFlag(Qt::ShiftModifier);
    switch (key) {
        case Qt::Key_Up:
            return {NumpadEdit::lineStart, extend};  // 8
        case Qt::Key_Down:
            return {NumpadEdit::lineEnd, extend};  // 2
        case Qt::Key_PageUp:
            return {NumpadEdit::textStart, extend};  // 9
        case Qt::Key_PageDown:
            return {NumpadEdit::textEnd, extend};  // 3
        case Qt::Key_Left:                         // 4
            // Left and Right only collapse an existing selection to its start or end. Without a
            // selection, or with Shift, the key is left to the line edit itself.
            return hasSelection && !extend ? NumpadEditing{NumpadEdit::selectionStart} : NumpadEditing{};
        case Qt::Key_Right:  // 6
            return hasSelection && !extend ? NumpadEditing{NumpadEdit::selectionEnd} : NumpadEditing{};
        default:
            return {};
    }
}

const QList<ShortcutRow>& keyboardShortcutRows()
{
    // Built once on first use. Its order is the display order, and the dialog's filtering pass
    // relies on every key text being distinct.
    static const QList<ShortcutRow> rows{
        {QStringLiteral("F1"), QStringLiteral("Show keyboard shortcuts")},
        {QStringLiteral("F2"), QStringLiteral("Open selected clip settings")},
        {QStringLiteral("F5"), QStringLiteral("Export enabled clips")},
        {QStringLiteral("Ctrl + Z"), QStringLiteral("Undo timeline action")},
        {QStringLiteral("Ctrl + Y"), QStringLiteral("Redo timeline action")},
        {QStringLiteral("Space"), QStringLiteral("Play or pause")},
        {QStringLiteral("Shift + Space"), QStringLiteral("Preview selected clip")},
        {QStringLiteral("M"), QStringLiteral("Mute or unmute preview audio")},
        {QStringLiteral("Home"), QStringLiteral("Seek to selected clip start")},
        {QStringLiteral("Shift + Home"), QStringLiteral("Go to video start")},
        {QStringLiteral("End"), QStringLiteral("Seek to selected clip end")},
        {QStringLiteral("Shift + End"), QStringLiteral("Go to video end")},
        {QStringLiteral("Page Up"), QStringLiteral("Select previous clip on the timeline")},
        {QStringLiteral("Page Down"), QStringLiteral("Select next clip on the timeline")},
        {QStringLiteral("Delete"), QStringLiteral("Delete selected clip")},
        {QStringLiteral("Insert"), QStringLiteral("Create new clip at playhead")},
        {QStringLiteral("I"), QStringLiteral("Set selected clip start at playhead")},
        {QStringLiteral("O"), QStringLiteral("Set selected clip end at playhead")},
        {QStringLiteral("P"), QStringLiteral("Enable or disable Portrait crop")},
        {QStringLiteral("C"), QStringLiteral("Enable or disable standard crop")},
        {QStringLiteral("Shift + C"), QStringLiteral("Reset selected clip crop values")},
        {QStringLiteral("Ctrl + Keypad +"), QStringLiteral("Zoom in on the timeline")},
        {QStringLiteral("Ctrl + Keypad -"), QStringLiteral("Zoom out on the timeline")},
        {QStringLiteral("Right Arrow"), QStringLiteral("Seek to next frame")},
        {QStringLiteral("Left Arrow"), QStringLiteral("Seek to previous frame (estimated)")},
        {QStringLiteral("Ctrl + Right Arrow"), QStringLiteral("Seek forward 100 ms")},
        {QStringLiteral("Ctrl + Left Arrow"), QStringLiteral("Seek backward 100 ms")},
        {QStringLiteral("Shift + Right Arrow"), QStringLiteral("Seek to next keyframe")},
        {QStringLiteral("Shift + Left Arrow"), QStringLiteral("Seek to previous keyframe")},
        {QStringLiteral("Up Arrow"), QStringLiteral("Seek forward 1 second")},
        {QStringLiteral("Down Arrow"), QStringLiteral("Seek backward 1 second")},
        {QStringLiteral("Shift + Up Arrow"), QStringLiteral("Seek forward 1 minute")},
        {QStringLiteral("Shift + Down Arrow"), QStringLiteral("Seek backward 1 minute")},
    };
    return rows;
}

QList<ShortcutRow> filterShortcutRows(const QList<ShortcutRow>& rows, const QString& filter)
{
    // A trimmed, case-insensitive substring match on either column. For example, "  HOME " matches
    // the Home and Shift + Home rows, and blank input returns every row unchanged.
    const QString q = filter.trimmed().toLower();
    if (q.isEmpty()) return rows;
    QList<ShortcutRow> shown;
    for (const ShortcutRow& row : rows) {
        if (row.keys.toLower().contains(q) || row.description.toLower().contains(q)) shown.append(row);
    }
    return shown;
}

int keyboardShortcutsTableHeight(double visibleHeight)
{
    // The height is 80% of the visible height less 160 pixels, never below 260, rounded to the
    // nearest pixel. A height of 1000 gives 640; 500 gives 260, since 240 is under the floor.
    return int(std::lround(std::max(0.8 * visibleHeight - 160.0, 260.0)));
}

}  // namespace pellorin
