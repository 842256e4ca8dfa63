#include "app/home/pellorin_home.h"

namespace pellorin {

// The keyboard shortcuts dialog; not built yet.

void PellorinHome::showKeyboardShortcuts() {}

// Placeholder: the editor area takes the focus back.
void PellorinHome::requestEditorFocus()
{
    if (m_editorFocusNode && m_editorFocusNode->focusPolicy() != Qt::NoFocus)
        m_editorFocusNode->setFocus(Qt::MouseFocusReason);
}

}  // namespace pellorin
