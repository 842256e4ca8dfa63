/*
 * Draws modal dialogs inside a window rather than as separate top-level windows. Each
 * OverlayDialog becomes a child of its window's host widget, paints a scrim and shadow over it,
 * and positions a DialogCard holding a title row, content, action row and an optional resize grip.
 * A file-static registry lists dialogs in construction order. The application-wide Modality filter
 * reads that registry to drop input aimed at widgets outside the topmost shown dialog of their
 * window. Callers build a dialog, fill it and call open(); done() hides it, restores focus, emits
 * finished and schedules deletion.
 */
#include "app/widgets/overlay_dialog.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "app/theme/icons.h"
#include "app/theme/theme_style.h"
#include "app/widgets/dialog_geometry.h"
#include "app/widgets/dialog_host.h"

namespace pellorin {

namespace {

// Corner radius shared by the card's fill and the shadow rings in OverlayDialog::paintEvent.
constexpr int kCardRadius = 10;
// Gap kept between an auto-sized card and each host edge: a host 800 wide lets the card be at most
// 776 wide.
constexpr int kHostMargin = 12;
// Packed colour handed to argbColor to fill the whole overlay behind the card.
constexpr quint32 kScrim = 0x8A000000;
constexpr int kCardPadding = 24;  // the content's inset from the card's sides

// Dialogs in construction order, so walking it backwards finds the newest first. QPointer entries
// read as null once a dialog is destroyed; the destructor removes its own entry and any nulls.
QList<QPointer<OverlayDialog>>& registry()
{
    static QList<QPointer<OverlayDialog>> dialogs;
    return dialogs;
}

// True when `ancestor` is `widget` itself or one of its parents inside the same top-level window.
// The walk stops at the first window, so a widget in another top-level window never counts as
// inside.
bool isInside(const QWidget* widget, const QWidget* ancestor)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == ancestor) return true;
        if (w->isWindow()) break;
    }
    return false;
}

// Keeps the input of a window for its topmost dialog while any is open.
class Modality : public QObject {
public:
    // Created on first use and never deleted. Installed on qApp, it sees the events of every
    // object, and every OverlayDialog constructor calls this so the filter exists before any
    // dialog registers.
    static Modality& instance()
    {
        static auto* modality = [] {
            auto* m = new Modality;
            qApp->installEventFilter(m);
            return m;
        }();
        return *modality;
    }

    // Newest first, the first dialog of `window` that is unfinished and visible. A dialog that has
    // been built but not opened is hidden, so it blocks nothing yet. Returns null when none
    // qualifies.
    static OverlayDialog* topmostFor(const QWidget* window)
    {
        const auto& dialogs = registry();
        for (auto it = dialogs.crbegin(); it != dialogs.crend(); ++it) {
            OverlayDialog* d = *it;
            if (d && !d->isFinished() && d->isVisible() && d->window() == window) return d;
        }
        return nullptr;
    }

protected:
    // Returning true drops the event. Input events are judged by their target widget, and Shortcut
    // events by the shortcut's parent widget. FocusIn is never dropped, but focus that lands
    // behind the dialog is handed back to its card.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // With no dialogs in existence, every event passes straight through.
        if (registry().isEmpty()) return false;
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
                // Non-widget targets, such as a QWindow, are never blocked.
                if (watched->isWidgetType()) return isBlocked(static_cast<QWidget*>(watched));
                return false;
            case QEvent::Shortcut:
                // A QShortcut gets its activation as a Shortcut event on itself, so it is blocked
                // when the widget owning it lies behind the dialog.
                if (auto* shortcut = qobject_cast<QShortcut*>(watched)) {
                    if (auto* owner = qobject_cast<QWidget*>(shortcut->parent())) return isBlocked(owner);
                }
                return false;
            case QEvent::FocusIn:
                if (watched->isWidgetType()) {
                    auto* w = static_cast<QWidget*>(watched);
                    if (isBlocked(w)) {
                        // The refocus runs on a later event-loop turn, after the current focus
                        // change finishes. Using `top` as the timer's context drops the call if
                        // the dialog is destroyed first, and the isFinished check covers a dialog
                        // that has closed but is not yet deleted.
                        QPointer<OverlayDialog> top = topmostFor(w->window());
                        QTimer::singleShot(0, top, [top] {
                            if (top && !top->isFinished()) top->card()->setFocus(Qt::OtherFocusReason);
                        });
                    }
                }
                return false;
            default:
                return false;
        }
    }

private:
    // Unblocked when the window has no shown dialog, or when `w` is inside the topmost one, which
    // includes the scrim itself. Widgets of older dialogs under the top one count as outside, so
    // they are blocked.
    static bool isBlocked(const QWidget* w)
    {
        const OverlayDialog* top = topmostFor(w->window());
        if (!top) return false;
        if (isInside(w, top)) return false;
        // The window's resize border stays usable above dialogs.
        if (auto* host = qobject_cast<const DialogHost*>(w->parentWidget()); host && host->staysAboveDialogs(w))
            return false;
        return true;
    }
};

// The card: its rounded background, and Tab kept inside it.
class DialogCard : public QWidget {
public:
    // Used by OverlayDialog::setLook; update() repaints with the new fill.
    void setFill(quint32 fill)
    {
        m_fill = fill;
        update();
    }

    DialogCard(quint32 fill, QWidget* parent) : QWidget(parent), m_fill(fill)
    {
        // Focus is given to it only by the dialog; clicks on its background
        // leave the focus where it is.
        setFocusPolicy(Qt::NoFocus);
        // Qt then does not clear the background first, so only the rounded rect is painted and the
        // overlay shows past the corners.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(argbColor(m_fill));
        p.drawRoundedRect(QRectF(rect()), kCardRadius, kCardRadius);
    }

    // Tab and Backtab cycle only among the card's focusable, visible, enabled descendants and wrap
    // at both ends. With 3 entries, Tab from index 2 gives (2+1)%3 = 0, and Backtab from 0 gives
    // (0+2)%3 = 2; adding size-1 keeps the index non-negative. Focus that is outside the list
    // starts at the first entry, or at the last for Backtab. An empty list still returns true, so
    // focus stays where it is.
    bool focusNextPrevChild(bool next) override
    {
        QList<QWidget*> chain;
        for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
            if (isInside(w, this) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled())
                chain.append(w);
        }
        if (chain.isEmpty()) return true;
        QWidget* current = QApplication::focusWidget();
        qsizetype i = chain.indexOf(current);
        if (i < 0) {
            i = next ? 0 : chain.size() - 1;
        } else {
            i = (i + (next ? 1 : chain.size() - 1)) % chain.size();
        }
        chain[i]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

private:
    quint32 m_fill;
};

}  // namespace

// Read from ApplicationTheme on every call; applyLook compares the dialog's look against it.
DialogLook currentDialogLook()
{
    return {ApplicationTheme::current(), ApplicationTheme::currentTextScale()};
}

DialogLook dialogLook(const ThemePalette& palette, double interfaceScale)
{
    // The same clamped scale both scales the theme and is stored, so the two always agree.
    const double s = clampInterfaceScale(interfaceScale);
    return {scaledTheme(themeDataFor(palette), s), s};
}

DialogLook dialogLook(AppThemeChoice choice, double interfaceScale)
{
    return dialogLook(themePalette(choice), interfaceScale);
}

// The variant is carried only by the dynamic property "variant", which style sheet selectors can
// match; no colours are set on the button here.
QPushButton* makeButton(const QString& text, ButtonVariant variant, const QIcon& icon, QWidget* parent)
{
    auto* button = new QPushButton(icon, text, parent);
    switch (variant) {
        case ButtonVariant::filled:
            button->setProperty("variant", QStringLiteral("filled"));
            break;
        case ButtonVariant::outlined:
            button->setProperty("variant", QStringLiteral("outlined"));
            break;
        case ButtonVariant::text:
            button->setProperty("variant", QStringLiteral("text"));
            break;
    }
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QFrame* dialogDivider(QWidget* parent)
{
    // Only the shape is set; the line's colour comes from the palette or style sheet in force.
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    return line;
}

namespace {

// The footer's leading part and its Cancel and Apply on one line when both
// fit at their preferred widths; else the leading part takes a line of its
// own above them.
class FooterRow : public QWidget {
public:
    // Height-for-width lets the parent layout give the row more height when it wraps to two lines.
    // The two parts are plain children positioned by place(); only their own layouts arrange their
    // buttons.
    explicit FooterRow(QWidget* parent) : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        leading = new QWidget(this);
        leadingLayout = new QHBoxLayout(leading);
        leadingLayout->setContentsMargins(0, 0, 0, 0);
        leadingLayout->setSpacing(kSpacing);
        trailing = new QWidget(this);
        trailingLayout = new QHBoxLayout(trailing);
        trailingLayout->setContentsMargins(0, 0, 0, 0);
        trailingLayout->setSpacing(kSpacing);
    }

    QWidget* leading = nullptr;
    QHBoxLayout* leadingLayout = nullptr;
    QWidget* trailing = nullptr;
    QHBoxLayout* trailingLayout = nullptr;

    QSize sizeHint() const override
    {
        // The one-line width. With leading 200 and trailing 180 it is 24+200+8+180+24 = 436. With
        // no leading part, leadingHint is an empty QSize and no spacing is added.
        const QSize a = leadingHint();
        const QSize b = trailing->sizeHint();
        const int between = a.isEmpty() ? 0 : kSpacing;
        return {kMargins.left() + a.width() + between + b.width() + kMargins.right(), lineHeight(true)};
    }
    QSize minimumSizeHint() const override
    {
        // The narrowest useful width is the two-line layout, so only the wider part counts.
        const int w = std::max(leading->minimumSizeHint().width(), trailing->minimumSizeHint().width());
        return {kMargins.left() + w + kMargins.right(), lineHeight(true)};
    }
    bool hasHeightForWidth() const override { return true; }
    // Example: leading 200 and trailing 180 at width 400 need 388, but only 400-48 = 352 is
    // available, so the row takes two lines. With both parts 36 tall that gives 12+36+8+36+12 =
    // 104, against 60 on one line.
    int heightForWidth(int width) const override { return lineHeight(oneLine(width)); }

protected:
    bool event(QEvent* event) override
    {
        // The parts' sizes change as they are styled and shown: the row asks
        // for its new size and lays them out again.
        switch (event->type()) {
            case QEvent::LayoutRequest:
            case QEvent::Show:
            case QEvent::StyleChange:
            case QEvent::FontChange:
                updateGeometry();
                place();
                break;
            default:
                break;
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    static constexpr int kSpacing = 8;
    static constexpr QMargins kMargins{24, 12, 24, 12};

    // The leading part exists only if the callback added at least one item; otherwise it is hidden
    // and takes no room.
    bool hasLeading() const { return leadingLayout->count() > 0; }
    QSize leadingHint() const { return hasLeading() ? leading->sizeHint() : QSize(); }
    bool oneLine(int width) const
    {
        if (!hasLeading()) return true;
        return leading->sizeHint().width() + kSpacing + trailing->sizeHint().width() <=
               width - kMargins.left() - kMargins.right();
    }
    // The height a part needs: that of its tallest control, as styled now.
    static int partHeight(const QWidget* part)
    {
        int h = part->sizeHint().height();
        for (const QWidget* w : part->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->isHidden()) h = std::max(h, w->sizeHint().height());
        return h;
    }
    int lineHeight(bool one) const
    {
        const int a = hasLeading() ? partHeight(leading) : 0;
        const int b = partHeight(trailing);
        // One line takes the taller part; two lines stack the parts with the spacing between them.
        const int lines = one ? std::max(a, b) : a + kSpacing + b;
        return kMargins.top() + lines + kMargins.bottom();
    }
    void place()
    {
        // The trailing part is always right-aligned and never wider than the area. right()+1 is
        // used because QRect::right() is left+width-1.
        const QRect area = rect().marginsRemoved(kMargins);
        const int tw = std::min(trailing->sizeHint().width(), area.width());
        leading->setVisible(hasLeading());
        if (oneLine(width())) {
            const int h = area.height();
            trailing->setGeometry(area.right() + 1 - tw, area.top(), tw, h);
            // On one line, the leading part gets whatever the trailing part leaves, less the
            // spacing, never below 0.
            leading->setGeometry(area.left(), area.top(), std::max(0, area.width() - tw - kSpacing), h);
        } else {
            const int ah = partHeight(leading);
            leading->setGeometry(area.left(), area.top(), area.width(), ah);
            // On two lines, the leading part spans the full width at its own height, and the
            // trailing part sits below it.
            trailing->setGeometry(area.right() + 1 - tw, area.top() + ah + kSpacing, tw,
                                  std::max(0, area.height() - ah - kSpacing));
        }
    }
};

}  // namespace

CancelApplyFooter buildCancelApplyFooter(const ColorScheme& scheme, QWidget* parent,
                                         const std::function<void(QHBoxLayout* layout, QWidget* row)>& leading)
{
    CancelApplyFooter footer;
    auto* row = new FooterRow(parent);
    footer.row = row;
    // The callback runs before the buttons exist and fills only the leading part.
    if (leading) leading(row->leadingLayout, row->leading);
    footer.cancel = makeButton(QStringLiteral("Cancel"), ButtonVariant::outlined,
                               glyphIcon(Glyph::close, argbColor(scheme.primary)), row->trailing);
    footer.apply = makeButton(QStringLiteral("Apply"), ButtonVariant::filled,
                              glyphIcon(Glyph::check, argbColor(scheme.onPrimary)), row->trailing);
    // Cancel comes before Apply. Neither button is connected here, so the caller wires both.
    row->trailingLayout->addWidget(footer.cancel);
    row->trailingLayout->addWidget(footer.apply);
    return footer;
}

VerticalResizeGrip::VerticalResizeGrip(const ThemeData& theme, QWidget* parent)
    : QWidget(parent), m_fill(theme.scheme.surfaceContainerHigh), m_grip(theme.scheme.outline)
{
    // Fixed height but expanding width, so the bar spans the card's bottom edge.
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::SizeVerCursor);
    setAccessibleName(QStringLiteral("Resize dialog vertically"));
    setToolTip(QString());
}

void VerticalResizeGrip::setTheme(const ThemeData& theme)
{
    m_fill = theme.scheme.surfaceContainerHigh;
    m_grip = theme.scheme.outline;
    update();
}

QSize VerticalResizeGrip::sizeHint() const
{
    // The width matches the 42-pixel handle drawn in paintEvent.
    return {42, kHeight};
}

void VerticalResizeGrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF r = rect();
    // Square top corners and rounded bottom ones. Their radius equals kCardRadius, so the bar
    // follows the card's bottom corners.
    const double rad = 10;
    QPainterPath bar;
    bar.moveTo(r.topLeft());
    bar.lineTo(r.topRight());
    bar.lineTo(r.right(), r.bottom() - rad);
    bar.arcTo(QRectF(r.right() - 2 * rad, r.bottom() - 2 * rad, 2 * rad, 2 * rad), 0, -90);
    bar.lineTo(r.left() + rad, r.bottom());
    bar.arcTo(QRectF(r.left(), r.bottom() - 2 * rad, 2 * rad, 2 * rad), 270, -90);
    bar.closeSubpath();
    p.setBrush(argbColor(m_fill));
    p.drawPath(bar);
    p.setBrush(argbColor(m_grip));
    // A 42×3 handle centred in the bar.
    p.drawRoundedRect(QRectF(r.center().x() - 21, r.center().y() - 1.5, 42, 3), 2, 2);
}

// Only the left button starts a drag. Global coordinates are used because the grip itself moves
// while the card is resized, which would skew local positions.
void VerticalResizeGrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_dragging = true;
    m_lastY = event->globalPosition().y();
    event->accept();
}

// Emits the change since the previous event: going from 300 to 304.5 emits moved(4.5). Moves of
// zero emit nothing.
void VerticalResizeGrip::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) return;
    const double y = event->globalPosition().y();
    const double dy = y - m_lastY;
    m_lastY = y;
    if (dy != 0) emit moved(dy);
}

void VerticalResizeGrip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) endDrag();
}

void VerticalResizeGrip::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Disabling the grip mid-drag ends the drag, so finished still fires.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) endDrag();
}

bool VerticalResizeGrip::event(QEvent* event)
{
    // A lost grab or a hidden grip cancels the drag.
    if (event->type() == QEvent::UngrabMouse || event->type() == QEvent::Hide) endDrag();
    return QWidget::event(event);
}

// The guard makes finished fire once per drag, even when release, hide and ungrab events all
// arrive.
void VerticalResizeGrip::endDrag()
{
    if (!m_dragging) return;
    m_dragging = false;
    emit finished();
}

// The dialog is a child widget of the host, not a window. With a null anchor it has no parent, and
// hostSize falls back to its own size. It starts hidden until open().
OverlayDialog::OverlayDialog(QWidget* anchor, const DialogLook& look)
    : QWidget(hostFor(anchor)), m_host(parentWidget()), m_look(look)
{
    // Ensures the global input filter is installed before this dialog registers.
    Modality::instance();
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();

    m_card = new DialogCard(look.theme.scheme.surfaceContainerHigh, this);
    m_cardLayout = new QVBoxLayout(m_card);
    m_cardLayout->setContentsMargins(0, 0, 0, 0);
    m_cardLayout->setSpacing(0);

    m_titleRow = new QWidget(m_card);
    auto* titleLayout = new QHBoxLayout(m_titleRow);
    titleLayout->setContentsMargins(24, 20, 24, 12);
    m_title = new QLabel(m_titleRow);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    m_title->setTextFormat(Qt::PlainText);
    titleLayout->addWidget(m_title, 1);
    m_titleRow->hide();
    // Card order is title, content (which takes the spare height), then actions; addResizeGrip
    // later appends the grip below these.
    m_cardLayout->addWidget(m_titleRow);
    addDragHandle(m_titleRow);

    m_contentHolder = new QWidget(m_card);
    m_contentLayout = new QVBoxLayout(m_contentHolder);
    m_contentLayout->setSpacing(0);
    setDefaultContentMargins();
    m_cardLayout->addWidget(m_contentHolder, 1);

    m_actionRow = new QWidget(m_card);
    m_actionLayout = new QHBoxLayout(m_actionRow);
    m_actionLayout->setContentsMargins(24, 16, 24, 20);
    m_actionLayout->setSpacing(8);
    // The leading stretch pushes every button added later to the right.
    m_actionLayout->addStretch(1);
    m_actionRow->hide();
    m_cardLayout->addWidget(m_actionRow);

    applyLook();
    if (m_host) {
        // Filtering the host's events lets the overlay track the host's size.
        m_host->installEventFilter(this);
        setGeometry(m_host->rect());
    }
    registry().append(this);
}

OverlayDialog::~OverlayDialog()
{
    // Also clears entries left null by dialogs destroyed earlier.
    registry().removeAll(this);
    registry().removeAll(nullptr);
}

QWidget* OverlayDialog::hostFor(QWidget* anchor)
{
    if (!anchor) return nullptr;
    QWidget* window = anchor->window();
    // findChild searches recursively, and the first DialogHost found under the window is preferred
    // over the window itself.
    if (auto* frame = window->findChild<DialogHost*>()) return frame;
    return window;
}

// A dialog counts from construction until done(), whether it is shown or not. Results are oldest
// first, following registry order.
QList<OverlayDialog*> OverlayDialog::openDialogs(const QWidget* anchor)
{
    QList<OverlayDialog*> result;
    if (!anchor) return result;
    const QWidget* window = anchor->window();
    for (const auto& d : registry()) {
        if (d && !d->isFinished() && d->window() == window) result.append(d);
    }
    return result;
}

void OverlayDialog::setLook(const DialogLook& look)
{
    // An equal look is a no-op.
    if (look == m_look) return;
    m_look = look;
    static_cast<DialogCard*>(m_card)->setFill(look.theme.scheme.surfaceContainerHigh);
    if (m_grip) m_grip->setTheme(look.theme);
    applyLook();
    // The application may take on the same look on this turn of the event
    // loop; the dialog then drops its own copy of it.
    QTimer::singleShot(0, this, [this] { applyLook(); });
    update();
}

// Clearing to a default QPalette and QFont restores inheritance from the host. The style sheet is
// reset only when one is set. The title font and colour are rebuilt either way, and the card is
// resized because font changes alter the size hints.
void OverlayDialog::applyLook()
{
    // A look that differs from the application's is carried by the dialog
    // itself; the application's own look is inherited.
    if (m_look == currentDialogLook()) {
        if (!styleSheet().isEmpty()) setStyleSheet(QString());
        setPalette(QPalette());
        setFont(QFont());
    } else {
        setPalette(themePalette(m_look.theme));
        setFont(scaledBodyFont(m_look.textScale));
        setStyleSheet(themeStyleSheet(m_look.theme, m_look.textScale));
    }
    m_title->setFont(scaledFont(font(), 20, m_look.textScale, QFont::DemiBold));
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, argbColor(m_look.theme.scheme.onSurface));
    m_title->setPalette(titlePalette);
    updateCardGeometry();
}

void OverlayDialog::setTitle(const QString& title)
{
    m_title->setText(title);
    m_titleRow->setVisible(!title.isEmpty());
    // Recomputed because the default top margin depends on whether there is a title.
    setDefaultContentMargins();
}

void OverlayDialog::setDefaultContentMargins()
{
    // Once setContentMargins has been called, the defaults are never reapplied.
    if (m_ownContentMargins) return;
    // Without a title the content keeps the card's side padding at its top too.
    const int top = m_title->text().isEmpty() ? kCardPadding : 0;
    m_contentLayout->setContentsMargins(kCardPadding, top, kCardPadding, 0);
}

QString OverlayDialog::title() const
{
    return m_title->text();
}

void OverlayDialog::setContent(QWidget* content)
{
    // The old content is deleted on a later event-loop turn, not immediately. Passing null clears
    // the content.
    if (m_content && m_content != content) m_content->deleteLater();
    m_content = content;
    if (content) m_contentLayout->addWidget(content);
    updateCardGeometry();
}

void OverlayDialog::setContentMargins(int left, int top, int right, int bottom)
{
    // The flag stops setTitle from overwriting these margins later.
    m_ownContentMargins = true;
    m_contentLayout->setContentsMargins(left, top, right, bottom);
}

QPushButton* OverlayDialog::addButton(const QString& text, ButtonVariant variant, const QIcon& icon)
{
    auto* button = makeButton(text, variant, icon, m_actionRow);
    // Buttons sit after the stretch, in the order they were added. The action row appears with the
    // first button.
    m_actionLayout->addWidget(button);
    m_actions.append(button);
    m_actionRow->show();
    return button;
}

QPushButton* OverlayDialog::addAction(const QString& text, ButtonVariant variant, int result, const QIcon& icon)
{
    auto* button = addButton(text, variant, icon);
    // `result` is captured by value. After the first click, done() ignores further clicks.
    connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    return button;
}

VerticalResizeGrip* OverlayDialog::addResizeGrip()
{
    // The grip is created once; later calls return the same one. Its moved signal is not connected
    // here.
    if (!m_grip) {
        m_grip = new VerticalResizeGrip(m_look.theme, m_card);
        m_cardLayout->addWidget(m_grip);
    }
    return m_grip;
}

void OverlayDialog::addDragHandle(QWidget* handle)
{
    if (!handle) return;
    // eventFilter takes over this widget's left-button drags.
    handle->installEventFilter(this);
    m_dragHandles.append(handle);
}

void OverlayDialog::setCardSize(int width, int height)
{
    // Use -1 for the card's own size on that axis.
    m_cardSize = QSize(width, height);
    updateCardGeometry();
}

QSize OverlayDialog::hostSize() const
{
    // Without a host the dialog measures itself.
    return m_host ? m_host->size() : size();
}

QRect OverlayDialog::cardGeometry() const
{
    // Given in dialog coordinates, which equal the host's because the dialog covers the host from
    // (0,0).
    return m_card->geometry();
}

void OverlayDialog::setOffset(const QPoint& offset)
{
    m_offset = offset;
    updateCardGeometry();
}

double OverlayDialog::resizeByGripMove(double height, double& offsetY, double dy, double minHeight, double maxHeight)
{
    // offsetY is the caller's fractional copy of the offset. If it no longer rounds to the current
    // offset, for example after a title drag, it restarts from the integer offset. A value of 10.5
    // rounds to 11 and is kept while the offset is 11.
    if (std::lround(offsetY) != m_offset.y()) offsetY = m_offset.y();
    const GripResize r = resizeByGrip(height, offsetY, dy, minHeight, maxHeight);
    offsetY = r.offsetY;
    setOffset(QPoint(m_offset.x(), int(std::lround(offsetY))));
    return r.height;
}

// A fixed side is used as given, only raised to at least 1. A negative side takes the card's hint,
// capped to the host less kHostMargin on each side. Example: a host of 800×600 and a hint of
// 500×700 give a card of 500×576 at (150, 12).
void OverlayDialog::updateCardGeometry()
{
    const QSize host = hostSize();
    const QSize hint = m_card->sizeHint().expandedTo(m_card->minimumSizeHint());
    const int maxW = std::max(1, host.width() - 2 * kHostMargin);
    const int maxH = std::max(1, host.height() - 2 * kHostMargin);
    int w = m_cardSize.width() >= 0 ? m_cardSize.width() : std::min(hint.width(), maxW);
    int h = m_cardSize.height() >= 0 ? m_cardSize.height() : std::min(hint.height(), maxH);
    w = std::max(1, w);
    h = std::max(1, h);
    int x = (host.width() - w) / 2 + m_offset.x();
    int y = (host.height() - h) / 2 + m_offset.y();
    // Keep the title within reach: the top inside the host and at least
    // 48 pixels of the card across.
    x = std::clamp(x, 48 - w, std::max(48 - w, host.width() - 48));
    // The top stays at or below the host's top and at least 40 pixels above its bottom; a host
    // under 40 tall pins the top at 0.
    y = std::clamp(y, 0, std::max(0, host.height() - 40));
    m_card->setGeometry(x, y, w, h);
    update();
}

void OverlayDialog::open()
{
    // A dialog that is already finished cannot reopen.
    if (m_finished) return;
    // Recorded before showing so that done() can return focus to it.
    m_previousFocus = QApplication::focusWidget();
    if (m_host) setGeometry(m_host->rect());
    show();
    // Sized once shown: a content widget that had no parent before counts
    // in the layout only from its first show.
    updateCardGeometry();
    raise();
    if (auto* frame = qobject_cast<DialogHost*>(m_host.data())) frame->raiseAboveDialogs();
    // Focus the first control that takes Tab focus, else the card.
    QWidget* first = nullptr;
    // Uses the same filter as the card's Tab cycling.
    for (QWidget* w = m_card->nextInFocusChain(); w && w != m_card; w = w->nextInFocusChain()) {
        if (isInside(w, m_card) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(m_card) && w->isEnabled()) {
            first = w;
            break;
        }
    }
    (first ? first : m_card)->setFocus(Qt::OtherFocusReason);
}

void OverlayDialog::done(int result)
{
    // Later calls are no-ops, so the result and finished are set only once.
    if (m_finished) return;
    m_finished = true;
    m_result = result;
    hide();
    // Focus is restored only when no other dialog covers that widget's window; this dialog is
    // already finished, so it no longer counts.
    if (m_previousFocus && !isDialogOpen(m_previousFocus)) m_previousFocus->setFocus(Qt::OtherFocusReason);
    emit finished(result);
    // Deletion is deferred, so slots connected to finished can still read result().
    deleteLater();
}

bool OverlayDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Follows the host's size and recentres the card. Returning false lets the host still handle
    // its own resize.
    if (watched == m_host && event->type() == QEvent::Resize) {
        setGeometry(m_host->rect());
        emit hostResized(m_host->size());
        updateCardGeometry();
        return false;
    }
    for (const auto& handle : m_dragHandles) {
        if (watched != handle) continue;
        const auto type = event->type();
        // Non-mouse events on a handle pass on to the base class.
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) break;
        auto* me = static_cast<QMouseEvent*>(event);
        switch (type) {
            case QEvent::MouseButtonPress:
                if (me->button() == Qt::LeftButton) {
                    m_draggingTitle = true;
                    m_dragLast = me->globalPosition().toPoint();
                    return true;
                }
                break;
            case QEvent::MouseMove:
                if (m_draggingTitle) {
                    const QPoint pos = me->globalPosition().toPoint();
                    // The offset moves by the global cursor delta, since the handle moves with the
                    // card. Consuming the events keeps the handle from acting on them itself.
                    setOffset(m_offset + (pos - m_dragLast));
                    m_dragLast = pos;
                    return true;
                }
                break;
            case QEvent::MouseButtonRelease:
                if (m_draggingTitle && me->button() == Qt::LeftButton) {
                    m_draggingTitle = false;
                    return true;
                }
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OverlayDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The scrim covers the whole host; the card then paints over it as a child widget.
    p.fillRect(rect(), argbColor(kScrim));
    // A soft shadow under the card.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF card = m_card->geometry();
    // Six rings, each growing by 1 pixel and shifted 2 pixels down, all at alpha 14. Their
    // overlaps darken toward the card's edge.
    for (int i = 1; i <= 6; ++i) {
        p.setBrush(QColor(0, 0, 0, 14));
        p.drawRoundedRect(card.adjusted(-i, -i + 2, i, i + 2), kCardRadius + i, kCardRadius + i);
    }
}

// Only presses on the scrim arrive here, because the card's children get their own. Accepting the
// event keeps it from propagating to the host.
void OverlayDialog::mousePressEvent(QMouseEvent* event)
{
    if (m_dismissible && event->button() == Qt::LeftButton && !m_card->geometry().contains(event->pos())) {
        reject();
        return;
    }
    event->accept();
}

void OverlayDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape arrives here when the focused control ignores it and it propagates up through the
    // card.
    if (m_dismissible && event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace pellorin
