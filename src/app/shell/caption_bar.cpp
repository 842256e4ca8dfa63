/*
 * Draws a custom title bar with the caption text on the left and three painted window buttons on
 * the right, and turns clicks, drags and double clicks on it into calls on the WindowControl of
 * the bar's top-level window. Colours come from setColors once it is called, and otherwise from
 * the application theme each time they are read. The bar passes its brightness to the buttons in
 * updateButtons and again on every paint. The maximise glyph follows the window through
 * WindowControl signals, which are connected on the first show that finds a control. Dragging the
 * bar goes through a WindowDrag member.
 */
#include "app/shell/caption_bar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/shell/window_control.h"
#include "app/theme/theme_style.h"

namespace pellorin {

namespace {

// Width of each button; the bar keeps 3 * kButtonWidth (138 px) on its right, and both sizeHint
// and the caption's text rectangle are worked out from it.
constexpr int kButtonWidth = 46;
// Hover fill of the close button as an ARGB word for argbColor; paintEvent uses a darker word
// while the button is pressed.
constexpr quint32 kCloseHover = 0xFFC42B1C;

}  // namespace

CaptionButton::CaptionButton(Kind kind, QWidget* parent) : QAbstractButton(parent), m_kind(kind)
{
    // A click on a button leaves keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    switch (kind) {
        case Kind::minimize:
            setToolTip(QStringLiteral("Minimize"));
            setAccessibleName(QStringLiteral("Minimize"));
            break;
        case Kind::maximize:
            setToolTip(QStringLiteral("Maximize"));
            setAccessibleName(QStringLiteral("Maximize"));
            break;
        case Kind::close:
            setToolTip(QStringLiteral("Close"));
            setAccessibleName(QStringLiteral("Close"));
            break;
    }
}

void CaptionButton::setRestoreGlyph(bool restore)
{
    // updateButtons runs on every resize of the window, so an unchanged value returns here without
    // a repaint.
    if (restore == m_restoreGlyph) return;
    m_restoreGlyph = restore;
    // Only the maximise button swaps its tooltip and accessible name; paintEvent reads the flag
    // only for that kind.
    if (m_kind == Kind::maximize) {
        const QString text = restore ? QStringLiteral("Restore") : QStringLiteral("Maximize");
        setToolTip(text);
        setAccessibleName(text);
    }
    update();
}

void CaptionButton::setBrightness(Brightness brightness)
{
    // CaptionBar::paintEvent calls this on every paint, so an unchanged value must not schedule
    // another button repaint.
    if (brightness == m_brightness) return;
    m_brightness = brightness;
    update();
}

QSize CaptionButton::sizeHint() const
{
    return {kButtonWidth, CaptionBar::kHeight};
}

void CaptionButton::enterEvent(QEnterEvent* event)
{
    // The hover flag, together with isDown(), decides in paintEvent whether a background fill is
    // drawn.
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CaptionButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CaptionButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool dark = m_brightness == Brightness::dark;
    QColor glyph = dark ? QColor(255, 255, 255, 230) : QColor(0, 0, 0, 230);
    // A fill is drawn only while the button is hovered or pressed. Close gets a solid fill with a
    // white glyph, and the other buttons get a light overlay with alpha 40 when pressed and 24
    // when hovered.
    if (m_hovered || isDown()) {
        if (m_kind == Kind::close) {
            p.fillRect(rect(), argbColor(isDown() ? 0xFF941E14 : kCloseHover));
            glyph = Qt::white;
        } else {
            p.fillRect(rect(), dark ? QColor(255, 255, 255, isDown() ? 40 : 24) : QColor(0, 0, 0, isDown() ? 40 : 24));
        }
    }
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(glyph, 1.0);
    // A cosmetic pen stays one device pixel wide whatever the painter's transform is.
    pen.setCosmetic(true);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QPointF c = QRectF(rect()).center();
    // Every glyph fits a 10 x 10 box around the centre. For a 46 x 32 button the centre is (23,
    // 16).
    const double g = 5.0;  // half the glyph's size
    switch (m_kind) {
        case Kind::minimize:
            // The +0.5 centres the 1-px line on pixel row 16 instead of splitting it across rows
            // 15 and 16.
            p.drawLine(QPointF(c.x() - g, c.y() + 0.5), QPointF(c.x() + g, c.y() + 0.5));
            break;
        case Kind::maximize:
            if (m_restoreGlyph) {
                // The front square has side 2g - 2 = 8, from (18, 13) to (26, 21) for centre (23,
                // 16). The path behind it runs (20, 13) → (20, 11) → (28, 11) → (28, 19) → (26,
                // 19), so only the part of the back square outside the front one is drawn.
                p.drawRect(QRectF(c.x() - g, c.y() - g + 2, 2 * g - 2, 2 * g - 2));
                QPainterPath back;
                back.moveTo(c.x() - g + 2, c.y() - g + 2);
                back.lineTo(c.x() - g + 2, c.y() - g);
                back.lineTo(c.x() + g, c.y() - g);
                back.lineTo(c.x() + g, c.y() + g - 2);
                back.lineTo(c.x() + g - 2, c.y() + g - 2);
                p.drawPath(back);
            } else {
                p.drawRect(QRectF(c.x() - g, c.y() - g, 2 * g, 2 * g));
            }
            break;
        case Kind::close:
            p.drawLine(QPointF(c.x() - g, c.y() - g), QPointF(c.x() + g, c.y() + g));
            p.drawLine(QPointF(c.x() + g, c.y() - g), QPointF(c.x() - g, c.y() + g));
            break;
    }
}

CaptionBar::CaptionBar(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch pushes the buttons to the right edge, and paintEvent's text rectangle relies on
    // them filling the last 3 * kButtonWidth pixels.
    layout->addStretch(1);
    m_minimize = new CaptionButton(CaptionButton::Kind::minimize, this);
    m_maximize = new CaptionButton(CaptionButton::Kind::maximize, this);
    m_close = new CaptionButton(CaptionButton::Kind::close, this);
    for (auto* b : {m_minimize, m_maximize, m_close}) {
        b->setFixedSize(kButtonWidth, kHeight);
        layout->addWidget(b);
    }
    // The control is looked up at click time; with no WindowControl on the top-level window,
    // minimise and maximise do nothing.
    connect(m_minimize, &QAbstractButton::clicked, this, [this] {
        if (auto* control = WindowControl::of(this)) control->minimize();
    });
    connect(m_maximize, &QAbstractButton::clicked, this, [this] {
        if (auto* control = WindowControl::of(this)) control->toggleMaximized();
    });
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (auto* control = WindowControl::of(this)) {
            control->close();
        } else {
            // Without a control, close still works by closing the top-level window directly.
            window()->close();
        }
    });
}

void CaptionBar::setCaption(const QString& caption)
{
    if (caption == m_caption) return;
    m_caption = caption;
    update();
}

// From now on background() and brightness() return these values instead of the theme's.
void CaptionBar::setColors(quint32 background, Brightness brightness)
{
    m_background = background;
    m_brightness = brightness;
    updateButtons();
    update();
}

QSize CaptionBar::sizeHint() const
{
    // The three buttons plus 120 px for the caption: 3 * 46 + 120 = 258.
    return {3 * kButtonWidth + 120, kHeight};
}

quint32 CaptionBar::background() const
{
    // The theme is read on each call, so without setColors the next paint picks up a theme change.
    return m_background.value_or(ApplicationTheme::current().scheme.surface);
}

Brightness CaptionBar::brightness() const
{
    return m_brightness.value_or(ApplicationTheme::current().scheme.brightness);
}

void CaptionBar::updateButtons()
{
    const Brightness b = brightness();
    for (auto* button : {m_minimize, m_maximize, m_close}) button->setBrightness(b);
    // Without a control, the glyph keeps its last state.
    if (auto* control = WindowControl::of(this)) m_maximize->setRestoreGlyph(control->isMaximized());
}

void CaptionBar::connectWindow()
{
    // The flag keeps repeated shows from connecting the signals twice. It is set only once a
    // control is found, so a show without one lets a later show try again.
    if (m_windowConnected) return;
    auto* control = WindowControl::of(this);
    if (!control) return;
    m_windowConnected = true;
    connect(control, &WindowControl::maximized, this, &CaptionBar::updateButtons);
    connect(control, &WindowControl::unmaximized, this, &CaptionBar::updateButtons);
    connect(control, &WindowControl::resized, this, &CaptionBar::updateButtons);
}

void CaptionBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The signals report only later changes, so updateButtons syncs the glyph with the window's
    // current state.
    connectWindow();
    updateButtons();
}

void CaptionBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), argbColor(background()));
    // Buttons follow theme changes that arrive without a call.
    const Brightness b = brightness();
    for (auto* button : {m_minimize, m_maximize, m_close}) button->setBrightness(b);
    p.setPen(b == Brightness::dark ? QColor(255, 255, 255, 220) : QColor(0, 0, 0, 220));
    QFont f = font();
    f.setPixelSize(12);
    p.setFont(f);
    // The text starts at x = 12 and leaves the buttons plus 12 px free. For a 1280 px bar the
    // width is 1280 - 138 - 24 = 1118, clamped to 0 below 162 px.
    const QRect textRect(12, 0, std::max(0, width() - 3 * kButtonWidth - 24), height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(m_caption, Qt::ElideRight, textRect.width()));
}

void CaptionBar::mousePressEvent(QMouseEvent* event)
{
    // WindowDrag takes only the left button; other presses go to QWidget's handler. The accepted
    // press keeps the following moves coming to the bar.
    if (!m_drag.press(event)) return QWidget::mousePressEvent(event);
    event->accept();
}

void CaptionBar::mouseMoveEvent(QMouseEvent* event)
{
    m_drag.move(this, event);
}

void CaptionBar::mouseReleaseEvent(QMouseEvent* event)
{
    m_drag.release(this, event);
}

void CaptionBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    // cancel clears the drag state, so mouse moves after the double click do not begin a window
    // move.
    if (event->button() != Qt::LeftButton) return;
    m_drag.cancel();
    if (auto* control = WindowControl::of(this)) control->toggleMaximized();
}

}  // namespace pellorin
