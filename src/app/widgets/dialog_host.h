#pragma once

#include <QWidget>

namespace pellorin {

// The widget that the in-window dialogs of its window cover in place of the
// whole window (the window's frame). Children it names keep their input
// above the dialogs, as a window's resize border does.
class DialogHost : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Whether `child`, a child of this host, stays usable while a dialog is open.
    virtual bool staysAboveDialogs(const QWidget* child) const
    {
        Q_UNUSED(child);
        return false;
    }
    // Raises the children that stay above dialogs over a dialog just shown.
    virtual void raiseAboveDialogs() {}
};

}  // namespace pellorin
