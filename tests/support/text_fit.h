#pragma once

#include <QStringList>

class QScrollArea;
class QWidget;

namespace fixtures {

// The texts of `root`'s shown labels, buttons, check boxes and drop-downs
// that do not fit where they are laid out, each as "class 'text': why". A
// text fits when its widget is as large as the text needs and lies inside
// each of its parents; inside a scroll area the content may run past the
// viewport's top and bottom, not its sides. An elided label counts as cut
// unless its tooltip holds the whole text.
QStringList cutTexts(const QWidget* root);

// The shown widgets inside `scroll` whose rectangle cannot be brought wholly
// into its viewport by scrolling (one taller than the viewport: its top and
// its bottom in turn), and the viewport when it is not wholly inside
// `visibleIn` (the dialog's card), each as "class 'text'". Scrolls the area.
QStringList unreachableInScroll(QScrollArea* scroll, const QWidget* visibleIn);

}  // namespace fixtures
