/*
 * Builds a framed path field: an icon, a caption over a frameless line edit, a Browse button and,
 * only when a history callback is given, a button that opens a menu of recent entries. An optional
 * TextController shares the text both ways: user edits go to the controller, and controller
 * changes go back to the edit. The setters store new values, then rerun updateActions or
 * updateIcons, which work out button states and icon sizes from the stored options, scale and
 * colour. Each history menu is built fresh from the stored history when it opens, and it deletes
 * itself on close.
 */
#include "app/widgets/path_field.h"

#include <QBoxLayout>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWidgetAction>

#include "app/widgets/elided_label.h"
#include "app/widgets/path_field_logic.h"
#include "app/widgets/text_controller.h"

namespace pellorin {

namespace {

// One entry of the recent-entries menu: a 360 x 48 box that triggers its
// action when clicked and highlights under the pointer.
class HistoryMenuItem : public QWidget {
public:
    // The fixed width, 384, is the 360-pixel content plus the 12-pixel left and right margins set
    // below. Fixing the content at 360 makes it fill exactly the space between those margins.
    HistoryMenuItem(QWidgetAction* action, QWidget* content, QWidget* parent) : QWidget(parent), m_action(action)
    {
        setFixedSize(360 + 2 * 12, 48);
        setMouseTracking(true);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 0, 12, 0);
        layout->addWidget(content);
        content->setFixedWidth(360);
    }

protected:
    void enterEvent(QEnterEvent*) override
    {
        m_hover = true;
        update();
    }
    void leaveEvent(QEvent*) override
    {
        m_hover = false;
        update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Triggers only when the left button is released inside the item. A press dragged out of
        // the item and released elsewhere does nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_action->trigger();
    }
    void paintEvent(QPaintEvent*) override
    {
        // Paints nothing unless the pointer is over the item. The hover fill is the palette
        // highlight at 16% opacity.
        if (!m_hover) return;
        QPainter painter(this);
        QColor hover = palette().color(QPalette::Highlight);
        hover.setAlphaF(0.16);
        painter.fillRect(rect(), hover);
    }

private:
    // The action this item stands for. Triggering it makes the menu emit triggered, which the
    // handler in buildHistoryMenu receives.
    QWidgetAction* m_action;
    bool m_hover = false;
};

}  // namespace

PathField::PathField(PathFieldOptions options, QWidget* parent) : QFrame(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("pathField"));
    // Set as a dynamic property so that style rules can match tall fields.
    setProperty("tallLayout", m_options.tallLayout);
    setFrameShape(QFrame::StyledPanel);

    auto* row = new QHBoxLayout(this);
    if (m_options.tallLayout) row->setContentsMargins(12, 18, 8, 14);
    else row->setContentsMargins(10, 4, 4, 4);
    row->setSpacing(8);

    m_iconLabel = new QLabel(this);
    row->addWidget(m_iconLabel);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_caption = new QLabel(m_options.label, this);
    m_caption->setObjectName(QStringLiteral("pathFieldLabel"));
    column->addWidget(m_caption);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("pathFieldEdit"));
    m_edit->setFrame(false);
    m_edit->setAccessibleName(m_options.label);
    m_edit->setClearButtonEnabled(false);
    column->addWidget(m_edit);
    // Stretch factor 1 gives the caption-and-edit column all the spare width, so the icon and
    // buttons keep their own sizes.
    row->addLayout(column, 1);

    m_browse = new QToolButton(this);
    m_browse->setObjectName(QStringLiteral("pathFieldBrowse"));
    m_browse->setToolTip(QStringLiteral("Browse"));
    m_browse->setAutoRaise(true);
    row->addWidget(m_browse);
    // onBrowse is optional; without it, clicking Browse does nothing.
    connect(m_browse, &QToolButton::clicked, this, [this] {
        if (m_options.onBrowse) m_options.onBrowse();
    });

    // The history button exists only with onHistorySelected; otherwise m_historyButton stays null.
    // updateActions and updateIcons check for null, and showHistoryMenu is reached only through
    // this button.
    if (m_options.onHistorySelected) {
        m_historyButton = new QToolButton(this);
        m_historyButton->setObjectName(QStringLiteral("pathFieldHistory"));
        m_historyButton->setAutoRaise(true);
        row->addSpacing(8);
        row->addWidget(m_historyButton);
        row->addSpacing(8);
        connect(m_historyButton, &QToolButton::clicked, this, &PathField::showHistoryMenu);
    }

    if (m_options.controller) {
        // Starts from the controller's text. textEdited fires for user edits only, not for
        // setText, so the controller-to-edit update below does not echo back to the controller.
        m_edit->setText(m_options.controller->text());
        connect(m_edit, &QLineEdit::textEdited, m_options.controller, &TextController::setText);
        connect(m_options.controller, &TextController::textChanged, m_edit, [this](const QString& text) {
            // The comparison skips setText when the edit already shows the text, as after the
            // user's own edit, so the cursor is not moved to the end.
            if (m_edit->text() != text) m_edit->setText(text);
        });
    }
    // Submits the edit's raw text, untrimmed; onSubmitted is optional.
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        if (m_options.onSubmitted) m_options.onSubmitted(m_edit->text());
    });

    // The icon colour starts as the palette's window text until setIconColor replaces it.
    m_iconColor = palette().color(QPalette::WindowText);
    updateIcons();
    updateActions();
}

void PathField::setActionsEnabled(bool enabled)
{
    // Each setter returns early on an unchanged value, so repeated calls do no refresh work.
    if (enabled == m_options.actionsEnabled) return;
    m_options.actionsEnabled = enabled;
    updateActions();
}

void PathField::setHistory(const QList<QString>& history)
{
    if (history == m_options.history) return;
    m_options.history = history;
    updateActions();
}

void PathField::setTextScale(double scale)
{
    if (scale == m_textScale) return;
    m_textScale = scale;
    updateIcons();
}

void PathField::setIconColor(const QColor& color)
{
    if (color == m_iconColor) return;
    m_iconColor = color;
    updateIcons();
}

void PathField::updateActions()
{
    m_browse->setEnabled(m_options.actionsEnabled);
    if (m_historyButton) {
        // History is usable only when actions are enabled and there is at least one entry. With
        // the label "Output", the tooltip reads "No recent Output entries" when the list is empty
        // and "Recent Output" otherwise.
        m_historyButton->setEnabled(m_options.actionsEnabled && !m_options.history.isEmpty());
        m_historyButton->setToolTip(historyMenuTooltip(m_options.label, m_options.history.isEmpty()));
    }
}

void PathField::updateIcons()
{
    // Icon sizes follow the text scale. At scale 1.25 the leading icon is qRound(22.5) = 23 pixels
    // and the trailing icons are qRound(30) = 30.
    const int leading = qRound(18 * m_textScale);
    m_iconLabel->setPixmap(glyphIcon(m_options.icon, m_iconColor).pixmap(leading, leading));
    // Fixing the label to the pixmap size keeps the row from shifting as the scale changes.
    m_iconLabel->setFixedSize(leading, leading);
    const int trailing = qRound(24 * m_textScale);
    m_browse->setIcon(glyphIcon(Glyph::moreHorizontal, m_iconColor));
    m_browse->setIconSize(QSize(trailing, trailing));
    if (m_historyButton) {
        m_historyButton->setIcon(glyphIcon(Glyph::arrowDropDown, m_iconColor));
        m_historyButton->setIconSize(QSize(trailing, trailing));
    }
}

QMenu* PathField::buildHistoryMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("pathFieldHistoryMenu"));
    // Each entry's data holds its text, and the triggered handler reads that data rather than
    // anything from the shown widget.
    for (const QString& entry : m_options.history) {
        auto* action = new QWidgetAction(menu);
        action->setData(entry);
        action->setText(entry);
        QWidget* content = nullptr;
        // File entries show the name over the folder; otherwise the entry is a single elided line.
        if (m_options.showFileEntries) {
            content = new HistoryFileEntry(entry);
        } else {
            content = new ElidedLabel(entry);
        }
        // The action takes ownership of the item widget as its default widget.
        action->setDefaultWidget(new HistoryMenuItem(action, content, menu));
        menu->addAction(action);
    }
    // "Clear history" appears only when there are entries and an onClearHistory callback. Its data
    // is the reserved kClearHistoryValue, which the handler tells apart from entries.
    if (!m_options.history.isEmpty() && m_options.onClearHistory) {
        menu->addSeparator();
        auto* clear = menu->addAction(glyphIcon(Glyph::sweep, m_iconColor), QStringLiteral("Clear history"));
        clear->setData(QString::fromLatin1(kClearHistoryValue));
    }
    // The value is copied and the menu closed before any callback runs. The popup is therefore
    // already going when a callback changes the history or the field.
    connect(menu, &QMenu::triggered, this, [this, menu](QAction* action) {
        const QString value = action->data().toString();
        menu->close();
        if (value == QLatin1String(kClearHistoryValue)) {
            if (m_options.onClearHistory) m_options.onClearHistory();
        } else if (m_options.onHistorySelected) {
            m_options.onHistorySelected(value);
        }
    });
    return menu;
}

void PathField::showHistoryMenu()
{
    // Does nothing in the same cases in which updateActions disables the button: actions off or no
    // entries.
    if (!m_options.actionsEnabled || m_options.history.isEmpty()) return;
    QMenu* menu = buildHistoryMenu(this);
    // The menu frees itself once closed, so each opening builds and then discards its own menu.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Pops up below the history button, at its bottom-left corner in global coordinates.
    menu->popup(m_historyButton->mapToGlobal(QPoint(0, m_historyButton->height())));
}

HistoryFileEntry::HistoryFileEntry(const QString& path, QWidget* parent) : QWidget(parent)
{
    // historyFileLines applies the platform's path rules to split the name from the folder.
    const HistoryFileLines lines = historyFileLines(path);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_name = new ElidedLabel(lines.name, this);
    auto* folder = m_folder = new ElidedLabel(lines.folder, this);
    folder->setObjectName(QStringLiteral("historyFolder"));
    QFont small = folder->font();
    // The folder line is 86% of the font size, so 10 pt becomes 8.6 pt, and it is coloured as
    // placeholder text.
    small.setPointSizeF(small.pointSizeF() * 0.86);
    folder->setFont(small);
    folder->setColor(palette().color(QPalette::PlaceholderText));
    // The stretches above and below centre the two lines vertically in the item.
    layout->addStretch(1);
    layout->addWidget(m_name);
    layout->addWidget(folder);
    layout->addStretch(1);
}

QString HistoryFileEntry::nameText() const
{
    return m_name->text();
}

QString HistoryFileEntry::folderText() const
{
    return m_folder->text();
}

}  // namespace pellorin
