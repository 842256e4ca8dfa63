/*
 * Tests for the frameless application window: its caption bar, the resize border around it, moving
 * and resizing by hand, the window-state signals, and the in-window overlay dialog. Each test
 * builds its own window, usually through the `Window` fixture, which places a caption bar above a
 * button inside the home widget. The `drag` helper sends a press, then a series of moves, then a
 * release, so that the code under test sees a full pointer drag. Polling checks (`QTRY_*`) are
 * used wherever a state change arrives later through the event loop.
 */
#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/shell/caption_bar.h"
#include "app/shell/pellorin_app.h"
#include "app/shell/resize_aware_frame.h"
#include "app/shell/window_control.h"
#include "app/widgets/overlay_dialog.h"

using namespace pellorin;

namespace {

// Sends a left-button drag from `from` to `to` (widget coordinates) in
// `steps` moves.
void drag(QWidget* w, QPoint from, QPoint to, int steps = 4)
{
    // The pointer's global position does not follow the window as it moves.
    const QPoint origin = w->mapToGlobal(QPoint(0, 0));
    // Each intermediate point is built by hand as a move event rather than through
    // QTest::mouseMove, so its global position comes from the origin captured before the press.
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= steps; ++i) {
        // Linear steps from `from` to `to`; for example (200,16) to (260,56) in 4 steps gives
        // (215,26), (230,36), (245,46) and (260,56).
        const QPoint p = from + (to - from) * i / steps;
        // The changed button is NoButton, as in any move, while the held-buttons mask carries
        // LeftButton so the receiver treats the move as a drag.
        QMouseEvent move(QEvent::MouseMove, p, origin + p, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }
    // The release lands on the last move's point, so no extra motion is added after the drag.
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
}

// A shown 900x600 window at (100,100) with a caption bar on top and a button named "Below" under
// it, for the tests that need real child widgets.
struct Window {
    PellorinApp app;
    CaptionBar* caption = nullptr;
    QPushButton* below = nullptr;

    Window()
    {
        auto* home = new QWidget;
        auto* layout = new QVBoxLayout(home);
        // Zero margins put the caption at the home widget's top-left, so caption-relative points
        // such as (100,16) fall inside its 32-pixel height.
        layout->setContentsMargins(0, 0, 0, 0);
        caption = new CaptionBar(home);
        layout->addWidget(caption);
        below = new QPushButton(QStringLiteral("Below"), home);
        layout->addWidget(below);
        // The stretch takes the spare height, so the caption and button keep their natural sizes.
        layout->addStretch(1);
        app.setHome(home);
        // The 900x600 size is what the handle geometry in borderFollowsMaximisedState is worked
        // out from.
        app.setGeometry(100, 100, 900, 600);
        app.show();
    }
};

}  // namespace

class WindowFrameTest : public QObject {
    Q_OBJECT
private slots:
    void rootIsFramelessAndTitled()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.app));
        QVERIFY(w.app.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(w.app.windowTitle(), QStringLiteral("Pellorin"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Pellorin"));
        QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
        // WindowControl::of found from a deep child must be the root window's own control.
        QCOMPARE(WindowControl::of(w.below), w.app.windowControl());
        QCOMPARE(w.caption->height(), 32);
        QCOMPARE(w.caption->caption(), QStringLiteral("Pellorin"));
        // The frame's single child fills the frame exactly, with no margin.
        QCOMPARE(w.app.frame()->child()->geometry(), w.app.frame()->rect());
    }

    void frameWithoutChildIsEmptyBox()
    {
        PellorinApp app;
        // Even with no home set, the app has an empty home widget rather than a null one.
        QVERIFY(app.home() != nullptr);
        QCOMPARE(app.home()->children().size(), 0);
    }

    // The 8-pixel border shows only while the window is not maximised; a
    // maximise by any means (here the caption's double click) removes it.
    void borderFollowsMaximisedState()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.app));
        ResizeAwareFrame* frame = w.app.frame();
        QTRY_VERIFY(!frame->isMaximized());
        QVERIFY(frame->resizeBorderVisible());
        for (auto* h : frame->resizeHandles()) QVERIFY(h->isVisible());
        // Handle 3 is the right edge; on the 900x600 frame it sits at x = 900 - 8 = 892 and runs
        // from y 8 to 600 - 8, a height of 584, leaving the corners to the corner handles.
        QCOMPARE(frame->resizeHandles()[3]->geometry(), QRect(892, 8, 8, 584));

        // Point (100,16) is halfway down the 32-pixel caption.
        QTest::mouseDClick(w.caption, Qt::LeftButton, Qt::NoModifier, QPoint(100, 16));
        QTRY_VERIFY(w.app.isMaximized());
        QTRY_VERIFY(frame->isMaximized());
        for (auto* h : frame->resizeHandles()) QVERIFY(!h->isVisible());
        // While maximised, the maximise button acts as Restore, which the click below relies on.
        QCOMPARE(w.caption->maximizeButton()->toolTip(), QStringLiteral("Restore"));

        QTest::mouseClick(w.caption->maximizeButton(), Qt::LeftButton);
        QTRY_VERIFY(!w.app.isMaximized());
        QTRY_VERIFY(!frame->isMaximized());
        for (auto* h : frame->resizeHandles()) QVERIFY(h->isVisible());
    }

    void startedMaximisedGetsBorderBackOnRestore()
    {
        // The window starts maximised, so the border has never been shown before the first
        // restore.
        PellorinApp app;
        app.showMaximized();
        QTRY_VERIFY(app.frame()->isMaximized());
        app.windowControl()->unmaximize();
        QTRY_VERIFY(!app.frame()->isMaximized());
        QVERIFY(app.frame()->resizeBorderVisible());
    }

    void equalValueDoesNotRebuild()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.app));
        ResizeAwareFrame* frame = w.app.frame();
        // Lets pending rebuilds from showing run first, so the baseline count is stable.
        QTest::qWait(0);
        const int rebuilds = frame->rebuildCount();
        // The frame is not maximised, so false equals the current value and must not rebuild; the
        // first true changes it (+1), and a repeated true changes nothing.
        frame->setMaximized(false);
        QCOMPARE(frame->rebuildCount(), rebuilds);
        frame->setMaximized(true);
        QCOMPARE(frame->rebuildCount(), rebuilds + 1);
        frame->setMaximized(true);
        QCOMPARE(frame->rebuildCount(), rebuilds + 1);
    }

    // The offscreen platform refuses the system move and resize, so the
    // window follows the pointer by hand.
    void captionDragMovesWindow()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.app));
        const QPoint before = w.app.pos();
        // A drag of (60,40) on the caption must move the window by exactly the same amount.
        drag(w.caption, QPoint(200, 16), QPoint(260, 56));
        QTRY_COMPARE(w.app.pos(), before + QPoint(60, 40));
        // The hand-drag state ends on release.
        QVERIFY(!w.app.windowControl()->isDraggingByHand());
        // A press without a move moves nothing.
        QTest::mouseClick(w.caption, Qt::LeftButton, Qt::NoModifier, QPoint(200, 16));
        QCOMPARE(w.app.pos(), before + QPoint(60, 40));
    }

    void borderDragResizesWindow()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.app));
        const QRect before = w.app.geometry();
        ResizeHandle* right = w.app.frame()->resizeHandles()[3];
        // Handle 3 is confirmed to be the right-edge handle, matching the index used in the border
        // test.
        QCOMPARE(right->edges(), Qt::Edges(Qt::RightEdge));
        // A delta of (50,30) on a right-edge handle widens the window by 50; the vertical 30 is
        // ignored.
        drag(right, QPoint(4, 100), QPoint(54, 130));
        QTRY_COMPARE(w.app.geometry(), QRect(before.topLeft(), before.size() + QSize(50, 0)));
        // Handle 4 is the top-left corner; the drag from (4,4) to (-16,-6) is a delta of
        // (-20,-10), which moves the left and top edges out while the bottom-right corner stays
        // put.
        ResizeHandle* topLeft = w.app.frame()->resizeHandles()[4];
        const QRect mid = w.app.geometry();
        drag(topLeft, QPoint(4, 4), QPoint(-16, -6));
        QTRY_COMPARE(w.app.geometry(), mid.adjusted(-20, -10, 0, 0));
    }

    // Every row starts from QRect(100,100,600,400) with a minimum size of 300x200. For "top stops
    // at minimum", a dy of 390 would leave a height of 10, so the height is held at 200 and the
    // top becomes 500 - 200 = 300. For "left stops at minimum", the width is held at 300 and x
    // becomes 700 - 300 = 400. In "right grows", the dy of 99 has no effect.
    void resizedGeometry_data()
    {
        QTest::addColumn<int>("edges");
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<QRect>("expected");
        const int l = Qt::LeftEdge, r = Qt::RightEdge, t = Qt::TopEdge, b = Qt::BottomEdge;
        QTest::newRow("right grows") << r << QPoint(30, 99) << QRect(100, 100, 630, 400);
        QTest::newRow("left shrinks, right stays") << l << QPoint(50, 0) << QRect(150, 100, 550, 400);
        QTest::newRow("bottom-right") << (b | r) << QPoint(-10, 20) << QRect(100, 100, 590, 420);
        QTest::newRow("top stops at minimum") << t << QPoint(0, 390) << QRect(100, 300, 600, 200);
        QTest::newRow("left stops at minimum") << l << QPoint(900, 0) << QRect(400, 100, 300, 400);
    }

    void resizedGeometry()
    {
        // The edges column is an int, because Qt::Edges is stored as flags; it is turned back into
        // Qt::Edges for the call.
        QFETCH(int, edges);
        QFETCH(QPoint, delta);
        QFETCH(QRect, expected);
        QCOMPARE(WindowControl::resizedGeometry(QRect(100, 100, 600, 400), Qt::Edges(edges), delta, QSize(300, 200)),
                 expected);
    }

    void windowEventsAreReported()
    {
        PellorinApp app;
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        WindowControl* control = app.windowControl();
        QSignalSpy moved(control, &WindowControl::moved);
        QSignalSpy maximized(control, &WindowControl::maximized);
        QSignalSpy unmaximized(control, &WindowControl::unmaximized);
        QSignalSpy minimized(control, &WindowControl::minimized);
        QSignalSpy restored(control, &WindowControl::restored);
        app.move(app.pos() + QPoint(5, 5));
        // A move can be reported more than once, so only at least one report is required.
        QTRY_VERIFY(moved.count() >= 1);
        // Each of the remaining calls must emit its own signal exactly once.
        control->maximize();
        QTRY_COMPARE(maximized.count(), 1);
        control->unmaximize();
        QTRY_COMPARE(unmaximized.count(), 1);
        control->minimize();
        QTRY_COMPARE(minimized.count(), 1);
        control->restore();
        QTRY_COMPARE(restored.count(), 1);
        QVERIFY(!control->isMinimized());
    }

    // An in-window dialog is modal to the window: clicks, keys and
    // shortcuts below it do nothing while it is open; Escape closes it.
    void dialogIsModalToWindow()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.app));
        int clicks = 0;
        // Counters record whether the button and the shortcut below the dialog ever fire.
        connect(w.below, &QPushButton::clicked, [&clicks] { ++clicks; });
        int shortcuts = 0;
        // An F5 shortcut on the home widget, which must stay dead while the dialog is open.
        auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F5), w.app.home());
        connect(shortcut, &QShortcut::activated, [&shortcuts] { ++shortcuts; });

        // The dialog is created from a deep child, but it must end up parented to the window
        // frame, as checked below.
        auto* dialog = new OverlayDialog(w.below);
        dialog->setTitle(QStringLiteral("Question"));
        auto* field = new QLineEdit;
        dialog->setContent(field);
        dialog->addAction(QStringLiteral("OK"), ButtonVariant::filled, OverlayDialog::Accepted);
        QSignalSpy finished(dialog, &OverlayDialog::finished);
        dialog->open();
        QCOMPARE(dialog->parentWidget(), w.app.frame());
        QVERIFY(OverlayDialog::isDialogOpen(w.below));
        // Opening the dialog moves focus into its content.
        QTRY_VERIFY(field->hasFocus());
        // The resize border stays above the scrim.
        for (auto* h : w.app.frame()->resizeHandles()) QVERIFY(h->isVisible());

        // A click on the covered button is swallowed by the dialog.
        QTest::mouseClick(w.below, Qt::LeftButton);
        QCOMPARE(clicks, 0);
        // F5 pressed inside the dialog's field must not reach the window's shortcut.
        QTest::keyClick(field, Qt::Key_F5);
        QCOMPARE(shortcuts, 0);
        // Ordinary typing still works inside the dialog.
        QTest::keyClicks(field, QStringLiteral("abc"));
        QCOMPARE(field->text(), QStringLiteral("abc"));

        // Escape closes the dialog with Rejected, reported once through finished.
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(OverlayDialog::Rejected));
        QVERIFY(!OverlayDialog::isDialogOpen(w.below));
        // Once the dialog is closed, clicks reach the button again.
        QTest::mouseClick(w.below, Qt::LeftButton);
        QCOMPARE(clicks, 1);
    }

    void dialogClosesWithActionResultAndScrimDismisses()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.app));
        auto* dialog = new OverlayDialog(w.below);
        dialog->setContent(new QLineEdit);
        QPushButton* ok = dialog->addAction(QStringLiteral("OK"), ButtonVariant::filled, OverlayDialog::Accepted);
        QSignalSpy finished(dialog, &OverlayDialog::finished);
        dialog->open();
        // Clicking the action button closes the dialog with the result the button was given.
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(OverlayDialog::Accepted));

        auto* second = new OverlayDialog(w.below);
        second->setContent(new QLineEdit);
        QSignalSpy secondFinished(second, &OverlayDialog::finished);
        second->open();
        // The dialog covers the frame, so (3,300) lies on the scrim beside the card; a click there
        // closes the dialog as Rejected.
        QTest::mouseClick(second, Qt::LeftButton, Qt::NoModifier, QPoint(3, 300));
        QCOMPARE(secondFinished.count(), 1);
        QCOMPARE(secondFinished.at(0).at(0).toInt(), int(OverlayDialog::Rejected));
    }

    void dialogMovesByItsTitleAndKeepsTabInside()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.app));
        auto* dialog = new OverlayDialog(w.below);
        dialog->setTitle(QStringLiteral("Move me"));
        auto* body = new QWidget;
        auto* layout = new QVBoxLayout(body);
        auto* a = new QLineEdit(body);
        auto* b = new QLineEdit(body);
        layout->addWidget(a);
        layout->addWidget(b);
        dialog->setContent(body);
        // The 400x200 card opens centred in the dialog.
        dialog->setCardSize(400, 200);
        dialog->open();
        const QRect centred = dialog->cardGeometry();
        QCOMPARE(centred.center(), dialog->rect().center());
        QWidget* titleRow = dialog->titleLabel()->parentWidget();
        // Dragging the title row from (50,10) to (80,30) shifts the card by (30,20) from its
        // centred place.
        drag(titleRow, QPoint(50, 10), QPoint(80, 30));
        QCOMPARE(dialog->offset(), QPoint(30, 20));
        QCOMPARE(dialog->cardGeometry(), centred.translated(30, 20));

        QTRY_VERIFY(a->hasFocus());
        // Tab from the last field wraps to the first, so focus never leaves the dialog.
        QTest::keyClick(a, Qt::Key_Tab);
        QVERIFY(b->hasFocus());
        QTest::keyClick(b, Qt::Key_Tab);
        QVERIFY(a->hasFocus());
        // Closes the dialog before the window is destroyed.
        dialog->reject();
    }

    void gripReportsMovesAndEnd()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.app));
        auto* dialog = new OverlayDialog(w.below);
        dialog->setContent(new QWidget);
        VerticalResizeGrip* grip = dialog->addResizeGrip();
        QCOMPARE(grip->accessibleName(), QStringLiteral("Resize dialog vertically"));
        QCOMPARE(grip->cursor().shape(), Qt::SizeVerCursor);
        dialog->setCardSize(400, 300);
        dialog->open();
        // The grip is 12 pixels tall, so y 6 is its middle.
        QCOMPARE(grip->height(), 12);
        QList<double> moves;
        int ends = 0;
        connect(grip, &VerticalResizeGrip::moved, [&moves](double dy) { moves.append(dy); });
        connect(grip, &VerticalResizeGrip::finished, [&ends] { ++ends; });
        // A 40-pixel drag in 4 steps reports 10 per move, then finished once on release.
        drag(grip, QPoint(100, 6), QPoint(100, 46), 4);
        QCOMPARE(moves, (QList<double>{10, 10, 10, 10}));
        QCOMPARE(ends, 1);
        dialog->reject();
    }
};

// QTEST_MAIN creates a full QApplication, which these widget tests need.
QTEST_MAIN(WindowFrameTest)
#include "test_window_frame.moc"
