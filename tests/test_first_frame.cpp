/*
 * Tests runAfterFirstFrame, which takes a window, a context object, the work and a fallback time
 * in milliseconds. The work waits for the window's first painted frame and runs once. It is posted
 * rather than called when the window is already shown, and it runs after the fallback time when no
 * frame comes. It is dropped when its context is destroyed first.
 */
#include <QtTest>

#include <QWidget>
#include <memory>

#include "app/shell/first_frame.h"
#include "support/quiet_wait.h"

using namespace pellorin;

namespace {

// Notes the paint events of a widget.
class PaintCounter : public QObject {
public:
    // Counts every Paint event seen on the watched widget; the work reads it to show that it ran
    // after a paint.
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        // Returning false lets the paint reach the widget, so the filter only watches.
        return false;
    }
};

}  // namespace

class FirstFrameTest : public QObject {
    Q_OBJECT
private slots:
    void runsOnceTheFirstFrameIsPainted()
    {
        QWidget window;
        window.resize(200, 100);
        PaintCounter counter;
        window.installEventFilter(&counter);
        // Creates the native window without showing it, so no frame can come until show().
        window.winId();
        int runs = 0;
        int paintsAtRun = -1;
        runAfterFirstFrame(
            &window, &window,
            [&] {
                ++runs;
                paintsAtRun = counter.paints;
            },
            60000);
        EXPECT_NOTHING_FOR(50, runs != 0, "the work waits for the window's first frame");
        window.show();
        QTRY_COMPARE(runs, 1);
        QVERIFY(paintsAtRun >= 1);
        // Later frames do not run it again.
        const int paints = counter.paints;
        window.update();
        QTRY_VERIFY(counter.paints > paints);
        EXPECT_NOTHING_FOR(50, runs != 1, "only the first frame runs the work");
    }

    void runsAtOnceForAWindowAlreadyShown()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bool ran = false;
        runAfterFirstFrame(&window, &window, [&] { ran = true; });
        QVERIFY(!ran);  // posted, not called inside
        QTRY_VERIFY(ran);
    }

    void fallsBackWhenNoFrameComes()
    {
        QWidget window;
        window.winId();  // made, never shown
        bool ran = false;
        runAfterFirstFrame(
            &window, &window, [&] { ran = true; }, 100);
        EXPECT_NOTHING_FOR(20, ran, "the fallback runs the work after 100 ms, not before");
        QTRY_VERIFY_WITH_TIMEOUT(ran, 2000);
    }

    void droppedWithItsContext()
    {
        QWidget window;
        window.resize(200, 100);
        window.winId();
        bool ran = false;
        {
            auto context = std::make_unique<QObject>();
            runAfterFirstFrame(
                &window, context.get(), [&] { ran = true; }, 100);
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        EXPECT_NOTHING_FOR(300, ran, "the work goes with its context");
    }
};

QTEST_MAIN(FirstFrameTest)
#include "test_first_frame.moc"
