/*
 * Builds the flat, auto-raised icon button with a tooltip, which takes focus from Tab only.
 */
#include "app/widgets/panel_widgets.h"

#include <QToolButton>

namespace pellorin {

QToolButton* iconButton(const QString& tooltip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

}  // namespace pellorin
