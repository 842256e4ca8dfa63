/*
 * Reports text widgets whose text is cut and scroll content that cannot be scrolled into view.
 * cutTexts first checks each widget's own size against what its text needs (tooSmall). Only if
 * that passes does it check whether the widget's rectangle leaves any ancestor on the way up to
 * the root (clippedBy). unreachableInScroll scrolls the area to each text widget in turn and
 * checks where it landed. Both use the same helpers to pick widgets, read their text and name
 * them, and both skip children of a combo box. unreachableInScroll moves the scroll position and
 * only puts the vertical bar back at the end.
 */
#include "support/text_fit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>

#include "app/widgets/elided_label.h"

namespace fixtures {

namespace {

// Builds the "class 'text'" prefix of each finding from the widget's runtime class name, so
// subclasses report their own class.
QString describe(const QWidget* w, const QString& text)
{
    return QStringLiteral("%1 '%2'").arg(QString::fromLatin1(w->metaObject()->className()), text);
}

// A widget of none of these kinds is named by its objectName instead.
QString textOf(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
    if (auto* combo = qobject_cast<const QComboBox*>(w)) return combo->currentText();
    if (auto* elided = qobject_cast<const pellorin::ElidedLabel*>(w)) return elided->text();
    return w->objectName();
}

// Null-safe on `w`. clippedBy uses this to let content run past the top and bottom of a scroll
// viewport, since that part is scrolled rather than cut.
bool isScrollViewport(const QWidget* w)
{
    auto* scroll = w ? qobject_cast<const QAbstractScrollArea*>(w->parentWidget()) : nullptr;
    return scroll && scroll->viewport() == w;
}

// Where `w` sticks out of a parent on its way up to `root`, or empty.
QString clippedBy(const QWidget* w, const QWidget* root)
{
    // Each child's geometry is in its parent's coordinates, so it is compared with the parent's
    // own rect. The walk stops at `root` or at a widget with no parent, and `root` itself is never
    // checked. For example, a child at x=-2 that is 50 wide inside a 100-wide frame reports "out
    // of QFrame (-2,0 50x20 in 100x30)".
    for (const QWidget* child = w; child != root && child->parentWidget(); child = child->parentWidget()) {
        const QWidget* parent = child->parentWidget();
        const QRect g = child->geometry();
        const QRect area = parent->rect();
        const bool sides = g.left() >= area.left() && g.right() <= area.right();
        const bool ends = isScrollViewport(parent) || (g.top() >= area.top() && g.bottom() <= area.bottom());
        if (!sides || !ends)
            return QStringLiteral("out of %1 (%2,%3 %4x%5 in %6x%7)")
                .arg(QString::fromLatin1(parent->metaObject()->className()))
                .arg(g.x())
                .arg(g.y())
                .arg(g.width())
                .arg(g.height())
                .arg(area.width())
                .arg(area.height());
    }
    return {};
}

// Why the text of `w` does not fit its own size, or empty.
QString tooSmall(const QWidget* w)
{
    // A wrapping label may grow in height only, so it is judged by the height it needs at its
    // current width. Any other label is judged by its minimumSizeHint in both directions.
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty()) return {};
        if (label->wordWrap()) {
            // For example, a label 120 wide whose text needs 48 at that width but which is 32 high
            // yields "32 high, needs 48".
            const int needed = label->heightForWidth(label->width());
            return label->height() < needed ? QStringLiteral("%1 high, needs %2").arg(label->height()).arg(needed)
                                            : QString();
        }
        const QSize needed = label->minimumSizeHint();
        if (label->width() < needed.width() || label->height() < needed.height())
            return QStringLiteral("%1x%2, needs %3x%4")
                .arg(label->width())
                .arg(label->height())
                .arg(needed.width())
                .arg(needed.height());
        return {};
    }
    if (auto* elided = qobject_cast<const pellorin::ElidedLabel*>(w)) {
        const int needed = elided->fontMetrics().horizontalAdvance(elided->text());
        // An elided label is cut only when it is narrower than its full text and its tooltip does
        // not hold that text. An empty text is never cut.
        if (elided->text().isEmpty() || elided->width() >= needed || elided->toolTip() == elided->text()) return {};
        return QStringLiteral("%1 wide, needs %2, no tooltip").arg(elided->width()).arg(needed);
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
        if (button->text().isEmpty()) return {};
        // An icon-only tool button draws no text, so its text size is not checked.
        if (auto* tool = qobject_cast<const QToolButton*>(w); tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return {};
        // A height the style caps is the style's, not a cut.
        const QSize needed = button->sizeHint().boundedTo(button->maximumSize());
        // For example, a sizeHint of 90x30 with a maximum height of 24 makes 90x24 the size that
        // must fit.
        if (button->width() < needed.width() || button->height() < needed.height())
            return QStringLiteral("%1x%2, needs %3x%4")
                .arg(button->width())
                .arg(button->height())
                .arg(needed.width())
                .arg(needed.height());
        return {};
    }
    if (auto* combo = qobject_cast<const QComboBox*>(w)) {
        if (combo->currentText().isEmpty()) return {};
        // The option is filled the way the combo fills it for painting, so the style returns the
        // edit field where the current text is drawn.
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.currentText = combo->currentText();
        option.currentIcon = combo->itemIcon(combo->currentIndex());
        option.iconSize = combo->iconSize();
        option.subControls = QStyle::SC_All;
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        int needed = combo->fontMetrics().horizontalAdvance(combo->currentText());
        // An icon in the field adds its width plus 4 pixels to the space the text needs.
        if (!option.currentIcon.isNull()) needed += option.iconSize.width() + 4;
        return field.width() < needed ? QStringLiteral("field %1 wide, needs %2").arg(field.width()).arg(needed)
                                      : QString();
    }
    return {};
}

// These four kinds are the only widgets that either check inspects.
bool isTextWidget(const QWidget* w)
{
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const pellorin::ElidedLabel*>(w);
}

}  // namespace

QStringList cutTexts(const QWidget* root)
{
    QStringList cut;
    // findChildren searches recursively, so nested widgets are included. Hidden widgets and
    // non-text widgets are skipped.
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible() || !isTextWidget(w)) continue;
        // A combo's own line edit or list is part of it.
        if (qobject_cast<const QComboBox*>(w->parentWidget())) continue;
        QString why = tooSmall(w);
        // Clipping is checked only when the size passes and there is text, so each widget gives at
        // most one reason.
        if (why.isEmpty() && !textOf(w).isEmpty()) why = clippedBy(w, root);
        if (!why.isEmpty()) cut.append(describe(w, textOf(w)) + QStringLiteral(": ") + why);
    }
    return cut;
}

QStringList unreachableInScroll(QScrollArea* scroll, const QWidget* visibleIn)
{
    QStringList unreachable;
    QWidget* viewport = scroll->viewport();
    // The viewport's rectangle, mapped into `visibleIn` coordinates, must lie inside `visibleIn`.
    const QRect shown(viewport->mapTo(visibleIn, QPoint(0, 0)), viewport->size());
    if (!visibleIn->rect().contains(shown))
        unreachable.append(QStringLiteral("viewport %1,%2 %3x%4 out of %5x%6")
                               .arg(shown.x())
                               .arg(shown.y())
                               .arg(shown.width())
                               .arg(shown.height())
                               .arg(visibleIn->width())
                               .arg(visibleIn->height()));
    // Also reports when `visibleIn` itself sticks out of its own parent.
    if (const QWidget* parent = visibleIn->parentWidget(); parent && !parent->rect().contains(visibleIn->geometry()))
        unreachable.append(QStringLiteral("card out of its host"));
    if (!scroll->widget()) return unreachable;
    for (QWidget* w : scroll->widget()->findChildren<QWidget*>()) {
        if (!w->isVisible() || !isTextWidget(w) || textOf(w).isEmpty()) continue;
        if (qobject_cast<const QComboBox*>(w->parentWidget())) continue;
        // A widget that fits in the viewport is scrolled to with zero margins, and then its whole
        // rectangle must lie inside the viewport.
        if (w->height() <= viewport->height()) {
            scroll->ensureWidgetVisible(w, 0, 0);
            const QRect at(w->mapTo(viewport, QPoint(0, 0)), w->size());
            if (!viewport->rect().contains(at)) unreachable.append(describe(w, textOf(w)));
            continue;
        }
        // Taller than the view: its top and its bottom each scroll into it.
        for (const int y : {0, w->height() - 1}) {
            const QPoint inContent = w->mapTo(scroll->widget(), QPoint(0, y));
            scroll->ensureVisible(inContent.x(), inContent.y(), 0, 1);
            if (!viewport->rect().contains(w->mapTo(viewport, QPoint(0, y)))) {
                unreachable.append(describe(w, textOf(w)));
                break;
            }
        }
    }
    // Only the vertical position is reset; a horizontal scroll made by the checks stays.
    scroll->verticalScrollBar()->setValue(0);
    return unreachable;
}

}  // namespace fixtures
