#include "app/shell/theme_transition.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QVariantAnimation>

namespace pellorin {

ThemeTransition* ThemeTransition::crossFade(QWidget* window, const std::function<void()>& change)
{
    if (!window || !window->isVisible() || window->size().isEmpty()) {
        change();
        return nullptr;
    }
    // What the window shows now, a fade still running included: the
    // window's last frame as the platform holds it, which costs no repaint;
    // the widgets painted again where the platform gives none.
    QPixmap before;
    if (QScreen* screen = window->screen()) before = screen->grabWindow(window->winId());
    if (before.size() != window->size() * window->devicePixelRatio()) before = window->grab();
    for (ThemeTransition* running : window->findChildren<ThemeTransition*>(Qt::FindDirectChildrenOnly)) delete running;
    change();
    return new ThemeTransition(window, std::move(before));
}

ThemeTransition::ThemeTransition(QWidget* window, QPixmap before) : QWidget(window), m_before(std::move(before))
{
    setObjectName(QStringLiteral("themeTransition"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    window->installEventFilter(this);
    m_fade = new QVariantAnimation(this);
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    m_fade->setDuration(kDurationMs);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toDouble();
        update();
    });
    connect(m_fade, &QVariantAnimation::finished, this, &QObject::deleteLater);
    show();
    raise();
    m_fade->start();
}

int ThemeTransition::duration() const
{
    return m_fade->duration();
}

void ThemeTransition::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.drawPixmap(event->rect(), m_before,
                       QRectF(event->rect().topLeft() * m_before.devicePixelRatio(),
                              event->rect().size() * m_before.devicePixelRatio()));
}

bool ThemeTransition::eventFilter(QObject* watched, QEvent* event)
{
    // The window took another size: the old picture no longer lies over it.
    if (watched == parentWidget() && event->type() == QEvent::Resize) deleteLater();
    return QWidget::eventFilter(watched, event);
}

}  // namespace pellorin
