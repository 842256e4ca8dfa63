/*
 * Keeps the whole label in m_full and shows a right-elided copy as the push button's own text,
 * recomputed on resize, on a font or style change and on new text. The size hints measure the
 * whole text and a lone ellipsis, so layouts can shrink the button down to the ellipsis.
 */
#include "app/widgets/elided_button.h"

#include <algorithm>

#include <QEvent>
#include <QStyle>
#include <QStyleOptionButton>

namespace pellorin {

ElidedButton::ElidedButton(const QString& text, QWidget* parent) : QPushButton(text, parent), m_full(text)
{
    setToolTip(text);
    // The Preferred horizontal policy lets layouts shrink the button below its hint, down to
    // minimumSizeHint.
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
}

void ElidedButton::setFullText(const QString& text)
{
    m_full = text;
    setToolTip(text);
    updateGeometry();
    elide();
}

QSize ElidedButton::sizeFor(const QString& text) const
{
    // As a push button measures itself, for the given text.
    QStyleOptionButton option;
    initStyleOption(&option);
    int w = 0;
    int h = 0;
    if (!icon().isNull()) {
        // The 4 pixels are the gap between the icon and the text.
        w += option.iconSize.width() + 4;
        h = option.iconSize.height();
    }
    const QSize textSize = fontMetrics().size(Qt::TextShowMnemonic, text);
    w += textSize.width();
    h = std::max(h, textSize.height());
    option.rect.setSize(QSize(w, h));
    option.text = text;
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(w, h), this);
}

QSize ElidedButton::sizeHint() const
{
    return sizeFor(m_full);
}

QSize ElidedButton::minimumSizeHint() const
{
    // U+2026 is the ellipsis character, the smallest text the button shrinks to.
    return sizeFor(QString(QChar(0x2026)));
}

void ElidedButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    elide();
}

void ElidedButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        elide();
    }
}

void ElidedButton::elide()
{
    // The room for text is what the button has beyond its frame and icon.
    const int chrome = sizeHint().width() - fontMetrics().horizontalAdvance(m_full);
    const int room = std::max(0, width() - chrome);
    const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, room);
    // Goes straight to QPushButton::setText so m_full and the tooltip keep the whole text, and
    // only writes when the shown text changes.
    if (shown != text()) QPushButton::setText(shown);
}

}  // namespace pellorin
