/*
 * Paints one line of text elided at the right to the widget's current width, while m_text keeps
 * the whole text for the size hint.
 */
#include "app/widgets/elided_label.h"

#include <QPainter>

namespace pellorin {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QWidget(parent), m_text(text)
{
    // The Ignored horizontal policy lets layouts give the label any width, even less than its text
    // needs, so the hint only suggests.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setText(const QString& text)
{
    // Unchanged text skips the relayout and repaint.
    if (text == m_text) return;
    m_text = text;
    updateGeometry();
    update();
}

void ElidedLabel::setColor(const QColor& color)
{
    if (color == m_color) return;
    m_color = color;
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(m_text), metrics.height());
}

QSize ElidedLabel::minimumSizeHint() const
{
    // The label can shrink to no width but keeps one line's height.
    return QSize(0, QFontMetrics(font()).height());
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // An invalid colour, the default, falls back to the palette's window text.
    painter.setPen(m_color.isValid() ? m_color : palette().color(QPalette::WindowText));
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, width());
    painter.drawText(rect(), int(m_alignment) | Qt::TextSingleLine, shown);
}

}  // namespace pellorin
