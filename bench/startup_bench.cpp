// Start-up to the first painted main window, and the idle window's resident
// memory. Run through bench/startup.sh, which passes the time the process
// was started at.
//
//   startup_bench --start-ns=<CLOCK_REALTIME ns>
//   startup_bare --start-ns=<CLOCK_REALTIME ns>
//
// startup_bare is this file built with STARTUP_BARE_WINDOW and linked to Qt
// Widgets alone: a bare QMainWindow of the same size, for comparison.
// With STARTUP_BENCH_STOP_AT_FLUSH set, either ends at its first flushed
// frame, for a profiler.

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <memory>

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWindow>

#include "bench_support.h"

#ifdef STARTUP_BARE_WINDOW
#include <QMainWindow>
#else
#include "app/home/pellorin_home.h"
#include "app/shell/pellorin_app.h"
#include "app/shell/resize_aware_frame.h"
#include "app/widgets/elided_label.h"
#endif

namespace {

// A clock's time in ns: the wall clock by default (the one bench/startup.sh
// passes the process start in), or a thread's or the process's CPU time,
// which is what the start-up cost apart from waiting for a busy machine.
qint64 clockNs(clockid_t clock = CLOCK_REALTIME)
{
    timespec now{};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Whether the playback library is mapped into the process.
bool libmpvMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libmpv");
}

// Notes when the first frame of the watched window has been painted and
// handed to the window system. An expose is painted and flushed before the
// event loop turns again, so the time is taken on the next turn, queued
// ahead of anything the application itself queues on that expose (this
// filter is the application's, so it sees the event first).
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window) : m_window(window) {}
    qint64 paintedNs = 0;
    qint64 exposedNs = 0;          // the first expose of the window arrived
    qint64 firstPaintEventNs = 0;  // its first widget paint began
    qint64 flushedNs = 0;          // the first turn after a painted expose, ahead of queued work
    qint64 paintedThreadCpuNs = 0;
    qint64 paintedProcessCpuNs = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (paintedNs != 0) return false;
        if (event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->window() == m_window) {
                if (!m_painted) firstPaintEventNs = clockNs();
                m_painted = true;
            }
        } else if (event->type() == QEvent::Expose && watched == static_cast<QObject*>(m_window->windowHandle())) {
            if (exposedNs == 0) exposedNs = clockNs();
            // Posted events run by priority: this one comes before any event
            // queued earlier, so it marks the expose's own paint and flush.
            if (flushedNs == 0) QCoreApplication::postEvent(this, new QEvent(kFlushedEvent), Qt::HighEventPriority);
            QTimer::singleShot(0, this, [this] {
                if (m_painted && paintedNs == 0) {
                    paintedNs = clockNs();
                    paintedThreadCpuNs = clockNs(CLOCK_THREAD_CPUTIME_ID);
                    paintedProcessCpuNs = clockNs(CLOCK_PROCESS_CPUTIME_ID);
                }
            });
        }
        return false;
    }

    void customEvent(QEvent* event) override
    {
        if (event->type() == kFlushedEvent && m_painted && flushedNs == 0) {
            flushedNs = clockNs();
            // Under a profiler: end here, without the work queued behind
            // the frame or the teardown.
            if (qEnvironmentVariableIsSet("STARTUP_BENCH_STOP_AT_FLUSH")) std::_Exit(0);
        }
    }

private:
    static constexpr QEvent::Type kFlushedEvent = QEvent::Type(QEvent::User + 1);
    QWidget* m_window;
    bool m_painted = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const qint64 appNs = clockNs();
    qint64 startNs = 0;
    for (const QString& argument : QCoreApplication::arguments()) {
        if (argument.startsWith(QStringLiteral("--start-ns="))) startNs = argument.mid(11).toLongLong();
    }

    qint64 rootNs = 0;  // the root window made
    qint64 homeNs = 0;  // the home screen built
#ifdef STARTUP_BARE_WINDOW
    auto window = std::make_unique<QMainWindow>();
    window->resize(1280, 820);
    const auto idle = [] { return true; };
#else
    // As main() builds it.
    auto window = std::make_unique<pellorin::PellorinApp>();
    rootNs = clockNs();
    auto* home = new pellorin::PellorinHome(window->frame());
    homeNs = clockNs();
    window->setHome(home);
    // Idle once the start-up check of FFmpeg has ended.
    const auto idle = [home] {
        const auto* status = home->findChild<pellorin::ElidedLabel*>(QStringLiteral("statusLine"));
        return status && status->text() != QStringLiteral("Checking FFmpeg...");
    };
#endif
    const qint64 builtNs = clockNs();
    FirstPaint firstPaint(window.get());
    app.installEventFilter(&firstPaint);
    window->show();
    const qint64 shownNs = clockNs();

    // Idle: painted, FFmpeg checked, and two quiet seconds after it.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (firstPaint.paintedNs <= 0 || !idle()) return;
        poll.stop();
        QTimer::singleShot(2000, &app, [&] {
            const auto since = [startNs](qint64 ns) { return startNs > 0 ? (ns - startNs) / 1e6 : -1.0; };
            std::printf("first_paint_ms=%.1f\n", since(firstPaint.paintedNs));
            // Where the time before it went: the application object, the
            // window built, show() returned.
            std::printf("app_ms=%.1f built_ms=%.1f shown_ms=%.1f\n", since(appNs), since(builtNs), since(shownNs));
            if (rootNs > 0) std::printf("root_ms=%.1f home_ms=%.1f\n", since(rootNs), since(homeNs));
            // The window system's first expose, and the first widget paint.
            std::printf("exposed_ms=%.1f paint_begun_ms=%.1f flushed_ms=%.1f\n", since(firstPaint.exposedNs),
                        since(firstPaint.firstPaintEventNs), since(firstPaint.flushedNs));
            // The CPU time spent up to the first paint: the interface thread's
            // and the whole process's.
            std::printf("paint_cpu_ms=%.1f paint_process_cpu_ms=%.1f\n", firstPaint.paintedThreadCpuNs / 1e6,
                        firstPaint.paintedProcessCpuNs / 1e6);
            std::printf("idle_rss_mb=%.1f libmpv_mapped=%d\n", bench::residentMb(), int(libmpvMapped()));
            std::fflush(stdout);
            app.quit();
        });
    });
    poll.start(20);
    QTimer::singleShot(60000, &app, [] { bench::fail(QStringLiteral("the window was not painted and idle in 60 s")); });
    return app.exec();
}
