#include <QtTest>

#include <QWidget>
#include <memory>

#include "app/shell/first_frame.h"

using namespace pellorin;

namespace {

// Notes the paint events of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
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
        QTest::qWait(50);
        QCOMPARE(runs, 0);  // not shown yet
        window.show();
        QTRY_COMPARE(runs, 1);
        QVERIFY(paintsAtRun >= 1);
        // Later frames do not run it again.
        window.update();
        QTest::qWait(50);
        QCOMPARE(runs, 1);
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
        QTest::qWait(20);
        QVERIFY(!ran);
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
        QTest::qWait(300);
        QVERIFY(!ran);
    }
};

QTEST_MAIN(FirstFrameTest)
#include "test_first_frame.moc"
