#include "app/home/pellorin_home.h"

namespace pellorin {

// The keyboard shortcuts dialog; not built yet.

void PellorinHome::showKeyboardShortcuts() {}

// Gives the keyboard focus back to the editor area, so the shortcuts act.
void PellorinHome::requestEditorFocus()
{
    if (m_editorFocusNode && m_editorFocusNode->focusPolicy() != Qt::NoFocus)
        m_editorFocusNode->setFocus(Qt::OtherFocusReason);
}

}  // namespace pellorin
