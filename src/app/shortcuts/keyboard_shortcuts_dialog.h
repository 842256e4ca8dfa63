#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QLabel;
class QLineEdit;
class QWidget;

namespace pellorin {

class OverlayDialog;

// The "Keyboard shortcuts" dialog on the in-window frame: a filter field
// over a scrolling two-column table of the bindings, and "OK". It deletes
// itself with its dialog.
class KeyboardShortcutsDialog : public QObject {
    Q_OBJECT
public:
    // Opens over `anchor`'s window with a table `tableHeight` pixels high
    // and 520 wide, or as much of that as the dialog's card leaves.
    KeyboardShortcutsDialog(QWidget* anchor, int tableHeight);

    OverlayDialog* dialog() const { return m_dialog; }
    QLineEdit* filterField() const { return m_filter; }
    // The key texts of the rows shown, in order.
    QList<QString> shownKeys() const;
    bool showsNoMatch() const;

private:
    void applyFilter(const QString& text);

    QPointer<OverlayDialog> m_dialog;
    QLineEdit* m_filter = nullptr;
    QAction* m_clear = nullptr;
    QLabel* m_noMatch = nullptr;
    struct Row {
        QLabel* keys;
        QLabel* description;
    };
    QList<Row> m_rows;
};

}  // namespace pellorin
