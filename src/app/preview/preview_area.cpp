/*
 * Shows a black preview area that stacks a video surface, a centred message label, a translucent
 * busy layer with a spinner, and a clip badge in the bottom-left corner. setModel decides from a
 * PreviewAreaModel which of these are visible and what they say, and placeLayers lays out every
 * child after each applied model change and on resize. Presses and wheel events go to the caller's
 * action callbacks. An event filter on the message makes the prompt text behave like a button,
 * firing promptClicked only after a left release inside it.
 */
#include "app/preview/preview_area.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include "app/theme/icons.h"
#include "app/theme/theme_style.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/spinner.h"

namespace pellorin {

namespace {

// Translucent black laid over the surface while loading.
constexpr QRgb busyLayerColor = 0x66000000;
constexpr QRgb badgeBackground = 0x9E000000;             // black at 62 %
constexpr QRgb badgeBorder = 0x1FFFFFFF;                 // white at 12 %
const QColor messageColor = QColor(255, 255, 255, 179);  // white at 70 %
constexpr int badgeInset = 12;
constexpr int spinnerSide = 36;

// A layer of one colour over the whole area.
class FillLayer : public QWidget {
public:
    // fromRgba keeps the alpha byte, so the layer blends over whatever is beneath it.
    FillLayer(QRgb color, QWidget* parent) : QWidget(parent), m_color(QColor::fromRgba(color)) {}

protected:
    // Only the damaged rectangle is filled, not the whole widget.
    void paintEvent(QPaintEvent* event) override { QPainter(this).fillRect(event->rect(), m_color); }

private:
    QColor m_color;
};

// The clip preview badge's rounded box.
class Badge : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(badgeBorder), 1));
        p.setBrush(QColor::fromRgba(badgeBackground));
        // Shrinking by half a pixel puts the 1 px border on pixel centres, so antialiasing does
        // not clip it at the widget edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
};

// An empty result for video and nothing is what makes setModel hide the label.
QString messageText(preview::PreviewContent content)
{
    switch (content) {
        case preview::PreviewContent::prompt:
            return QStringLiteral("Select or drop a media file");
        case preview::PreviewContent::previewDisabled:
            return QStringLiteral("Preview disabled, decoders not installed");
        case preview::PreviewContent::previewUnavailable:
            return QStringLiteral("Preview unavailable for this media");
        case preview::PreviewContent::video:
        case preview::PreviewContent::nothing:
            break;
    }
    return {};
}

}  // namespace

PreviewArea::PreviewArea(PreviewAreaActions actions, QWidget* parent) : QWidget(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("previewArea"));
    // paintEvent fills every exposed pixel black, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("previewMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    // Routes the label's mouse events through eventFilter, which gives the prompt its click
    // behaviour.
    m_message->installEventFilter(this);

    m_busy = new FillLayer(busyLayerColor, this);
    m_busy->setObjectName(QStringLiteral("previewBusyLayer"));
    // Presses and wheel events over the busy layer still reach the widgets beneath it.
    m_busy->setAttribute(Qt::WA_TransparentForMouseEvents);
    // As a child of the busy layer, the spinner hides and shows with it.
    m_spinner = new Spinner(m_busy, 2.0, 9.0, Qt::white);
    m_spinner->setObjectName(QStringLiteral("previewBusyIndicator"));
    m_busy->hide();

    m_badge = new Badge(this);
    m_badge->setObjectName(QStringLiteral("clipPreviewBadge"));
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badgeIcon = new QLabel(m_badge);
    m_badgeIcon->setPixmap(glyphIcon(Glyph::visibility, messageColor).pixmap(16, 16));
    m_badgeText = new ElidedLabel(QString(), m_badge);
    m_badgeText->setObjectName(QStringLiteral("clipPreviewBadgeText"));
    m_badgeText->setColor(Qt::white);
    m_badge->hide();

    // m_modelSet is still false here, so the equality check cannot skip this first call and every
    // child gets its initial state.
    setModel(PreviewAreaModel{});
}

void PreviewArea::setSurface(QWidget* surface)
{
    m_surface = surface;
    // Lowered beneath the message, busy layer and badge so those stay drawn on top of the video.
    surface->setParent(this);
    surface->lower();
    placeLayers();
}

void PreviewArea::setModel(const PreviewAreaModel& model)
{
    const double textScale = ApplicationTheme::currentTextScale();
    // Skips all work when neither the model nor the theme's text scale has changed.
    if (m_modelSet && model == m_model && textScale == m_textScale) return;
    m_modelSet = true;
    m_model = model;
    if (textScale != m_textScale) {
        m_textScale = textScale;
        applyFonts();
    }
    if (m_surface) m_surface->setVisible(model.content == preview::PreviewContent::video);
    const QString text = messageText(model.content);
    if (m_message->text() != text) m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
    const bool prompt = model.content == preview::PreviewContent::prompt;
    // Only the prompt text opens the dialog, and not while one is up.
    m_message->setCursor(prompt && !model.nativeDialogOpen ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QFont font = m_message->font();
    // The prompt is drawn larger than the other messages. At scale 1.25 the prompt is 36 × 1.25 =
    // 45 px, and the others are 18 × 1.25 = 22.5, rounded to 23 px. The size never drops below 1.
    const int pixels = std::max(1, int(std::lround((prompt ? 36 : 18) * m_textScale)));
    if (font.pixelSize() != pixels) {
        font.setPixelSize(pixels);
        m_message->setFont(font);
    }
    m_busy->setVisible(model.loading);
    // The text is set even when cleared, so a later badge never shows a stale name.
    m_badgeText->setText(model.clipPreviewName ? QStringLiteral("Previewing ") + *model.clipPreviewName : QString());
    m_badge->setVisible(model.clipPreviewName.has_value());
    placeLayers();
    // Raised in this order so the badge ends up above the busy layer, and both end up above the
    // message and surface.
    if (m_busy->isVisible()) m_busy->raise();
    if (m_badge->isVisible()) m_badge->raise();
}

void PreviewArea::applyFonts()
{
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::WindowText, messageColor);
    m_message->setPalette(palette);
    // The style sheet also sets the colour and keeps the label's background clear over the black
    // area.
    m_message->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 179); background: transparent;"));
    m_badgeText->setFont(scaledFont(font(), 14, m_textScale, QFont::DemiBold));
    // The spinner follows the text scale: at 1.5 it is 36 × 1.5 = 54 px square.
    const int spinner = int(std::lround(spinnerSide * m_textScale));
    m_spinner->setFixedSize(spinner, spinner);
}

void PreviewArea::placeLayers()
{
    const QRect all = rect();
    if (m_surface) m_surface->setGeometry(all);
    m_busy->setGeometry(all);
    // Centred in the busy layer, which has the same geometry as the area.
    m_spinner->move((all.width() - m_spinner->width()) / 2, (all.height() - m_spinner->height()) / 2);

    // The message as wide as its text, within the area, centred.
    const int room = std::max(1, all.width() - 2 * badgeInset);
    // The single-line advance of the text plus two spare pixels.
    const int lineWidth = m_message->fontMetrics().horizontalAdvance(m_message->text()) + 2;
    const int width = std::min(room, lineWidth);
    // In a 400 px wide area, room is 400 − 24 = 376. A 500 px line is narrowed to 376 and wraps,
    // taking whatever height heightForWidth gives, capped at the area's height.
    const int height = std::min(all.height(), m_message->heightForWidth(width));
    m_message->setGeometry((all.width() - width) / 2, (all.height() - height) / 2, width, std::max(height, 1));

    // The badge in the bottom-left corner, the name cut where it does not fit;
    // placed when shown, so its text is not measured while nothing is
    // previewed.
    if (m_badge->isHidden()) return;
    const int pad = 8, gap = 6;
    const int iconSide = 16;
    const int textHeight = m_badgeText->sizeHint().height();
    // The taller of the icon and the text, plus 6 px above and below.
    const int boxHeight = std::max(iconSide, textHeight) + 2 * 6;
    // In a 300 px wide area the text gets at most 300 − 24 − 16 − 16 − 6 = 238 px, and the
    // ElidedLabel cuts anything longer.
    const int maxText = std::max(0, all.width() - 2 * badgeInset - 2 * pad - iconSide - gap);
    const int textWidth = std::min(maxText, m_badgeText->sizeHint().width() + 1);
    const int boxWidth = 2 * pad + iconSide + gap + textWidth;
    m_badge->setGeometry(badgeInset, all.height() - badgeInset - boxHeight, boxWidth, boxHeight);
    m_badgeIcon->setGeometry(pad, (boxHeight - iconSide) / 2, iconSide, iconSide);
    m_badgeText->setGeometry(pad + iconSide + gap, (boxHeight - textHeight) / 2, textWidth, textHeight);
}

void PreviewArea::paintEvent(QPaintEvent* event)
{
    // Paints black wherever no child covers the area.
    QPainter(this).fillRect(event->rect(), Qt::black);
}

void PreviewArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeLayers();
}

void PreviewArea::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press keeps it from propagating to the parent.
    if (m_actions.pressed) m_actions.pressed();
    event->accept();
}

void PreviewArea::wheelEvent(QWheelEvent* event)
{
    if (m_actions.wheel) m_actions.wheel(event);
    event->accept();
}

bool PreviewArea::eventFilter(QObject* watched, QEvent* event)
{
    // The prompt takes the press, so that the release comes back to it.
    if (watched == m_message && event->type() == QEvent::MouseButtonPress &&
        m_model.content == preview::PreviewContent::prompt) {
        if (m_actions.pressed) m_actions.pressed();
        // Returning true keeps the press from reaching the label itself.
        return true;
    }
    if (watched == m_message && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A release outside the label, after dragging off it, does not count as a click.
        const bool inside = m_message->rect().contains(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && inside && m_model.content == preview::PreviewContent::prompt &&
            !m_model.nativeDialogOpen && m_actions.promptClicked) {
            // The dialog is a nested loop: it runs after this event.
            QTimer::singleShot(0, this, [this] {
                // The timer is bound to this widget, so the call is dropped if the area is
                // destroyed first. The callback is checked again at run time.
                if (m_actions.promptClicked) m_actions.promptClicked();
            });
        }
    }
    // Every other event goes on to the default handling.
    return QWidget::eventFilter(watched, event);
}

}  // namespace pellorin
