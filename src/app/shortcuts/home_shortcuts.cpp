/*
 * Connects the home screen to the keyboard. It installs and removes the application-wide shortcut
 * filter, turns each resolved shortcut action into a call on the screen after checking that
 * action's own condition, moves the focus back to the editor area on request, and opens the
 * keyboard shortcuts dialog sized to the display. The filter only resolves keys. Everything it
 * needs from the screen goes through the four hooks given here. The filter is owned by the screen
 * and lives until removeShortcutFilter or the screen's destruction.
 */
#include <QWindow>

#include "app/home/pellorin_home.h"
#include "app/shortcuts/keyboard_shortcuts_dialog.h"
#include "app/shortcuts/shortcut_filter.h"
#include "app/shortcuts/shortcuts_logic.h"
#include "app/widgets/overlay_dialog.h"

namespace pellorin {

// The keyboard: the shortcut filter, the editor focus and the keyboard
// shortcuts dialog.

void PellorinHome::installShortcutFilter()
{
    // Assigning a new filter destroys any earlier one, and its destructor takes its event filter
    // off the application, so repeated installs leave a single filter. The hooks capture `this`,
    // which is sound only because the filter is owned here. The `handled` hook keeps the signature
    // and time stamp of the last key the filter used.
    m_shortcutFilter =
        std::make_unique<ShortcutFilter>(this, m_editorFocusNode.data(),
                                         ShortcutFilter::Hooks{
                                             .run = [this](ShortcutAction action) { runShortcutAction(action); },
                                             .requestEditorFocus = [this] { requestEditorFocus(); },
                                             .controlKey = [this](bool held) { handleTimelineModifierKey(held); },
                                             .handled =
                                                 [this](const QString& signature, std::chrono::microseconds timestamp) {
                                                     m_lastShortcutSignature = signature;
                                                     m_lastShortcutTimestamp = timestamp;
                                                 },
                                         });
}

void PellorinHome::removeShortcutFilter()
{
    // Destroying the filter removes it from the application, so keys stop reaching the shortcut
    // handling at once.
    m_shortcutFilter.reset();
}

// Ctrl switches the timeline's hover hit between trimming and moving at
// once, under a still pointer.
void PellorinHome::handleTimelineModifierKey(bool controlHeld)
{
    // `modifierChanged` reports whether the pointer is over the timeline. A crop drag that is
    // hovering also gets a rebuild, so either hover look updates without the pointer moving.
    const bool overTimeline = m_timelinePointer.modifierChanged(controlHeld);
    if (overTimeline || m_cropDrag.hover()) requestRebuild();
}

void PellorinHome::requestEditorFocus()
{
    // Focus is set only while the guarded editor pointer is still alive and the editor accepts
    // focus; otherwise the call does nothing.
    if (m_editorFocusNode && m_editorFocusNode->focusPolicy() != Qt::NoFocus)
        m_editorFocusNode->setFocus(Qt::OtherFocusReason);
}

std::optional<int> PellorinHome::validSelectedClipIndex() const
{
    // Nullopt when the selected index names no clip in the list, so the actions below never act on
    // an absent selection.
    return m_clipList.contains(m_selectedClipIndex) ? m_selectedClipIndex : std::nullopt;
}

void PellorinHome::runShortcutAction(ShortcutAction action)
{
    using namespace std::chrono_literals;
    using A = ShortcutAction;
    using Run = void (*)(PellorinHome&);
    // Captureless lambdas convert to plain function pointers, which lets the table below be a
    // static constexpr array built once for all calls.
    struct Entry {
        A action;
        Run run;
    };
    // Each action with the condition it needs; an action whose condition
    // fails still used its key.
    static constexpr Entry table[] = {
        {A::showKeyboardShortcuts, [](PellorinHome& h) { h.showKeyboardShortcuts(); }},
        {A::showClipSettings,
         [](PellorinHome& h) {
             // Opens the settings only for a selected clip that exists.
             if (const auto i = h.validSelectedClipIndex()) h.showClipSettingsDialog(*i);
         }},
        {A::exportEnabledClips,
         [](PellorinHome& h) {
             // A second export is not started while one is running.
             if (!h.m_exportRun.isExporting) h.exportEnabledClips();
         }},
        {A::undo, [](PellorinHome& h) { h.undoTimelineAction(); }},
        {A::redo, [](PellorinHome& h) { h.redoTimelineAction(); }},
        {A::zoomIn, [](PellorinHome& h) { h.changeTimelineZoom(0.5); }},
        {A::zoomOut, [](PellorinHome& h) { h.changeTimelineZoom(-0.5); }},
        {A::playOrPause, [](PellorinHome& h) { h.playOrPauseFromUser(); }},
        {A::previewSelectedClip, [](PellorinHome& h) { h.previewSelectedClip(); }},
        {A::toggleMute,
         [](PellorinHome& h) {
             // Muting needs loaded media, an available preview with its media opened, and a
             // player.
             if (h.loadedMedia().isLoaded() && h.m_previewState.available && h.m_previewState.mediaOpened && h.m_player)
                 h.togglePreviewMute();
         }},
        {A::seekToSelectedClipStart, [](PellorinHome& h) { h.seekToSelectedClipStartFromUser(); }},
        {A::seekToStart, [](PellorinHome& h) { h.seekToFromUser(0us); }},
        {A::seekToSelectedClipEnd, [](PellorinHome& h) { h.seekToSelectedClipEndFromUser(); }},
        {A::seekToEnd, [](PellorinHome& h) { h.seekToFromUser(h.effectiveDuration()); }},
        {A::selectPreviousClip, [](PellorinHome& h) { h.selectAdjacentClipOnTimeline(true); }},
        {A::selectNextClip, [](PellorinHome& h) { h.selectAdjacentClipOnTimeline(false); }},
        {A::confirmDeleteSelectedClip, [](PellorinHome& h) { h.confirmDeleteSelectedClip(); }},
        {A::deleteSelectedClip, [](PellorinHome& h) { h.deleteSelectedClip(); }},
        {A::addClip,
         [](PellorinHome& h) {
             if (h.loadedMedia().isLoaded()) h.addClip();
         }},
        {A::setSelectedClipStart, [](PellorinHome& h) { h.setSelectedClipStart(); }},
        {A::setSelectedClipEnd, [](PellorinHome& h) { h.setSelectedClipEnd(); }},
        {A::toggleMotionCrop,
         [](PellorinHome& h) {
             if (const auto i = h.validSelectedClipIndex()) h.toggleMotionCrop(*i);
         }},
        {A::toggleStaticCrop,
         [](PellorinHome& h) {
             if (const auto i = h.validSelectedClipIndex()) h.toggleStaticCropFrame(*i);
         }},
        {A::confirmResetCrop, [](PellorinHome& h) { h.confirmResetSelectedClipCrop(); }},
        {A::seekBack100ms, [](PellorinHome& h) { h.seekRelativeFromUser(-100ms); }},
        {A::seekForward100ms, [](PellorinHome& h) { h.seekRelativeFromUser(100ms); }},
        {A::previousFrame, [](PellorinHome& h) { h.seekFrame(false); }},
        {A::nextFrame, [](PellorinHome& h) { h.seekFrame(true); }},
        {A::previousKeyframe, [](PellorinHome& h) { h.seekKeyframe(false); }},
        {A::nextKeyframe, [](PellorinHome& h) { h.seekKeyframe(true); }},
        {A::seekBack1s, [](PellorinHome& h) { h.seekRelativeFromUser(-1s); }},
        {A::seekForward1s, [](PellorinHome& h) { h.seekRelativeFromUser(1s); }},
        {A::seekBack60s, [](PellorinHome& h) { h.seekRelativeFromUser(-60s); }},
        {A::seekForward60s, [](PellorinHome& h) { h.seekRelativeFromUser(60s); }},
    };
    // Linear search; the first entry with the action runs, and an action absent from the table
    // does nothing.
    for (const Entry& entry : table) {
        if (entry.action == action) return entry.run(*this);
    }
}

void PellorinHome::showKeyboardShortcuts()
{
    // The height basis: the window, else the visible area of its display.
    double visibleHeight = window()->height();
    try {
        // The window's frame geometry picks the display. With no display found, or none with a
        // known visible size, the window height stays the basis; an exception from the lookup is
        // treated the same way.
        if (const auto display = displayForRect(QRectF(window()->frameGeometry())))
            if (display->visibleSize) visibleHeight = display->visibleSize->height();
    } catch (const std::exception&) {
        // The window's height stays the basis.
    }
    // The wrapper parents itself to its overlay dialog and is deleted with it, so nothing here
    // owns it. For example, a basis of 1000 pixels gives a 640-pixel table, and 400 gives the 260
    // floor.
    auto* dialog = new KeyboardShortcutsDialog(this, keyboardShortcutsTableHeight(visibleHeight));
    m_keyboardShortcutsDialog = dialog->dialog();
}

}  // namespace pellorin
