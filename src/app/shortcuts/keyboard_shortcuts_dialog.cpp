/*
 * Builds and runs the keyboard shortcuts dialog: an overlay dialog whose content is a filter field
 * above a scrolling two-column grid, with one row per entry of the shared shortcut table plus a
 * hidden no-match line. Typing in the field re-runs the shared filter over the table and shows the
 * rows it returns. The clear button appears only while the field has text. The wrapper object is a
 * child of its overlay dialog, and the two query methods report what the filter currently shows.
 */
#include "app/shortcuts/keyboard_shortcuts_dialog.h"

#include <algorithm>

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/shortcuts/shortcut_filter.h"
#include "app/shortcuts/shortcuts_logic.h"
#include "app/theme/icons.h"
#include "app/theme/theme_style.h"
#include "app/widgets/overlay_dialog.h"

namespace pellorin {

namespace {

// Both the preferred and the largest width of the table, in pixels.
constexpr int kTableWidth = 520;

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The table asks for its full size and takes what the card leaves of it
// in a smaller window, down to a line; its rows scroll.
class ShortcutTable : public QScrollArea {
public:
    ShortcutTable(int height, QWidget* parent) : QScrollArea(parent), m_height(height)
    {
        // The preferred size is also the maximum, so a large window never stretches the table
        // beyond it.
        setMaximumSize(kTableWidth, height);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override { return {kTableWidth, m_height}; }
    QSize minimumSizeHint() const override
    {
        // The table can shrink to 240 pixels wide and to two text lines high, or to its full
        // height if that is smaller. For example, with a 16-pixel line the height floor is 32.
        return {std::min(kTableWidth, 240), std::min(m_height, 2 * fontMetrics().height())};
    }

private:
    int m_height;
};

}  // namespace

KeyboardShortcutsDialog::KeyboardShortcutsDialog(QWidget* anchor, int tableHeight)
{
    m_dialog = new OverlayDialog(anchor);
    // Parenting to the overlay dialog ties this object's lifetime to the dialog's.
    setParent(m_dialog);
    m_dialog->setObjectName(QStringLiteral("keyboardShortcutsDialog"));
    m_dialog->setTitle(QStringLiteral("Keyboard shortcuts"));
    // Lets the shortcut filter apply number-pad caret moves to the filter field while this dialog
    // is on top.
    allowNumpadEditing(m_dialog);
    const ColorScheme& scheme = m_dialog->look().theme.scheme;

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    m_filter = new QLineEdit(content);
    m_filter->setObjectName(QStringLiteral("shortcutFilter"));
    m_filter->setAccessibleName(QStringLiteral("Shortcut filter"));
    m_filter->setPlaceholderText(QStringLiteral("Filter shortcuts"));
    m_filter->addAction(glyphIcon(Glyph::search, argbColor(scheme.onSurfaceVariant)), QLineEdit::LeadingPosition);
    m_clear =
        m_filter->addAction(glyphIcon(Glyph::close, argbColor(scheme.onSurfaceVariant)), QLineEdit::TrailingPosition);
    m_clear->setToolTip(QStringLiteral("Clear filter"));
    // Hidden until the field holds text; applyFilter keeps it in step.
    m_clear->setVisible(false);
    connect(m_clear, &QAction::triggered, this, [this] {
        m_filter->clear();
        applyFilter(QString());
        m_filter->setFocus(Qt::OtherFocusReason);
    });
    // Every change of the field's text refilters the rows.
    connect(m_filter, &QLineEdit::textChanged, this, &KeyboardShortcutsDialog::applyFilter);
    layout->addWidget(m_filter);

    auto* scroll = new ShortcutTable(tableHeight, content);
    scroll->setObjectName(QStringLiteral("shortcutTable"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* table = new QWidget;
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 8, 0);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    const QList<ShortcutRow>& rows = keyboardShortcutRows();
    // m_rows is filled in grid order, which is the order of the shared table; applyFilter's single
    // pass depends on that order.
    for (int i = 0; i < rows.size(); ++i) {
        QLabel* keys = plainLabel(rows[i].keys, table);
        QFont bold = keys->font();
        bold.setBold(true);
        keys->setFont(bold);
        // In a narrow window the keys wrap too, so no row is wider than the table.
        keys->setWordWrap(true);
        QLabel* description = plainLabel(rows[i].description, table);
        description->setWordWrap(true);
        grid->addWidget(keys, i, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(description, i, 1, Qt::AlignTop);
        m_rows.append(Row{keys, description});
    }
    m_noMatch = plainLabel(QStringLiteral("No matching shortcuts."), table);
    m_noMatch->setObjectName(QStringLiteral("noMatchingShortcuts"));
    m_noMatch->setAlignment(Qt::AlignCenter);
    m_noMatch->setVisible(false);
    // The no-match line spans both columns below the last shortcut row. The stretch on the row
    // after it keeps the visible rows packed at the top when only a few are shown.
    grid->addWidget(m_noMatch, int(rows.size()), 0, 1, 2);
    grid->setRowStretch(int(rows.size()) + 1, 1);
    scroll->setWidget(table);
    // The table lies on the card, without a background of its own.
    scroll->viewport()->setAutoFillBackground(false);
    table->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    layout->addWidget(scroll);

    m_dialog->setContent(content);
    m_dialog->addAction(QStringLiteral("OK"), ButtonVariant::text, OverlayDialog::Accepted,
                        glyphIcon(Glyph::check, argbColor(scheme.primary)));
    m_dialog->open();
    // Focus starts in the filter field, so typing filters at once.
    m_filter->setFocus(Qt::OtherFocusReason);
}

void KeyboardShortcutsDialog::applyFilter(const QString& text)
{
    m_clear->setVisible(!text.isEmpty());
    // Rows are matched by key text, which is distinct for every row. Because the filtered list
    // keeps the table's order, one pass with an index into it is enough. For example, "home"
    // returns Home and Shift + Home, and only those two grid rows stay visible.
    const QList<ShortcutRow> shown = filterShortcutRows(keyboardShortcutRows(), text);
    qsizetype next = 0;
    for (const Row& row : std::as_const(m_rows)) {
        // The shown rows keep the table's order.
        const bool visible = next < shown.size() && shown[next].keys == row.keys->text();
        if (visible) ++next;
        row.keys->setVisible(visible);
        row.description->setVisible(visible);
    }
    // Shown exactly when the filter left no rows.
    m_noMatch->setVisible(shown.isEmpty());
}

QList<QString> KeyboardShortcutsDialog::shownKeys() const
{
    QList<QString> keys;
    for (const Row& row : m_rows) {
        // isVisibleTo judges visibility relative to the dialog, so the answer holds even while the
        // dialog is not yet on screen.
        if (row.keys->isVisibleTo(m_dialog)) keys.append(row.keys->text());
    }
    return keys;
}

bool KeyboardShortcutsDialog::showsNoMatch() const
{
    return m_noMatch->isVisibleTo(m_dialog);
}

}  // namespace pellorin
