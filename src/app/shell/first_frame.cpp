#include "app/shell/first_frame.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace pellorin {

namespace {

// Watches a window for its first expose; the expose is painted before the
// event loop runs again, so the work is posted behind it.
class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QObject* context, std::function<void()> work) : QObject(context), m_work(std::move(work))
    {
        setObjectName(QString::fromLatin1(kFirstFrameWatchName));
    }

    // The watch stays until the work has run, so it tells that the work is due.
    void fire()
    {
        if (m_fired) return;
        m_fired = true;
        QTimer::singleShot(0, this, [this] {
            const std::function<void()> work = std::move(m_work);
            deleteLater();
            work();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose) {
            if (auto* window = qobject_cast<QWindow*>(watched); window && window->isExposed()) fire();
        }
        return false;
    }

private:
    std::function<void()> m_work;
    bool m_fired = false;
};

}  // namespace

void runAfterFirstFrame(QWidget* widget, QObject* context, std::function<void()> work, int fallbackMs)
{
    auto* watch = new FirstFrameWatch(context, std::move(work));
    QWindow* handle = widget->window()->windowHandle();
    if (!handle || handle->isExposed()) return watch->fire();
    handle->installEventFilter(watch);
    QTimer::singleShot(fallbackMs, watch, [watch] { watch->fire(); });
}

}  // namespace pellorin
