/*
 * Exercises pointer work on the crop overlay and the reframe strip through the home probe:
 * dragging a static crop edge, dragging the portrait frame to add reframe points, and dragging or
 * deleting points on the strip. Drags start with beginDrag or a strip press, move step by step,
 * and end with endDrag or a release. The tests check which clip each drag writes to, how the
 * playhead follows, and how many undo steps a gesture leaves. Several tests interrupt a running
 * drag with a selection change, a deletion, a reorder or an undo to show that the drag tracks its
 * own clip and point by id.
 */
#include <QtTest>

#include <QTemporaryDir>

#include "app/crop/crop_overlay_logic.h"
#include "app/reframe/reframe_logic.h"
#include "app/reframe/reframe_strip.h"
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include "app/home/pellorin_home.h"
#include "app/shell/pellorin_app.h"
#include "support/enum_printing.h"
#include "support/home_fixture.h"
#include "support/home_probe.h"
#include "support/memory_settings_store.h"

using namespace pellorin;
using namespace std::chrono_literals;

namespace {

// Each clip runs 0 to 10 s with the default transform patched; the strip tests place their points
// inside that span.
ClipItem clipWith(const QString& id, const ClipTransformSettings::Patch& patch)
{
    return ClipItem(
        {.id = id, .start = 0s, .end = 10s, .name = id, .transform = ClipTransformSettings::defaults().copyWith(patch)});
}

// Crops every edge by v and switches the static crop on.
ClipTransformSettings::Patch croppedBy(int v)
{
    return {.cropLeft = v, .cropRight = v, .cropTop = v, .cropBottom = v, .cropEnabled = true};
}

// Switches on the motion crop with the given reframe points and leaves the static crop flag at its
// default.
ClipTransformSettings::Patch portrait(QList<ReframePoint> points)
{
    return {.motionCropEnabled = true, .reframePoints = points};
}

// Points use linear easing; locked marks a clip's fixed start point, which the strip tests show
// cannot be moved or deleted.
ReframePoint point(const QString& id, std::chrono::microseconds time, double x, bool locked = false)
{
    return ReframePoint({.id = id, .time = time, .x = x, .easing = ReframeEasing::linear, .locked = locked});
}

// The home in the window, with no display list: the platform's screens.
struct Home : fixtures::HomeFixture {
    Home() : HomeFixture({.visibleSize = std::nullopt}) {}
};

QList<int> edgesOf(const ClipItem& c)
{
    const auto& t = c.transform();
    return {t.cropLeft(), t.cropRight(), t.cropTop(), t.cropBottom()};
}

}  // namespace

class HomeCropOverlayTest : public QObject {
    Q_OBJECT
private slots:
    // The frame of crop 100 lies at (50, 50)-(910, 490) on the 960 x 540 preview.
    void edgeDragFollowsThePointer()
    {
        Home h;
        h.probe().seedSelected({clipWith("a", croppedBy(100))}, 1920, 1080);
        // x 47 is 3 preview pixels left of the frame's left side at 50, close enough to grab that
        // edge; the grab offset is kept, so only pointer travel counts.
        h.probe().beginDrag(QPointF(47, 200));
        h.probe().dragTo(QPointF(67, 200));
        h.probe().dragTo(QPointF(77, 200));
        // Travel from 47 to 77 is 30 preview pixels, 60 source pixels at the 960 / 1920 scale, so
        // left goes from 100 to 160.
        QCOMPARE(edgesOf(h.probe().clips()[0]), QList<int>({160, 100, 100, 100}));
        h.probe().endDrag();
        QVERIFY(!h.probe().cropDragging());
        // The test expects this edge drag to leave no undo step.
        QVERIFY(!h.probe().canUndo());
    }

    // The drag keeps writing to its own clip when the selection moves, and
    // ends when that clip is deleted.
    void dragHoldsItsClip()
    {
        Home h;
        h.probe().seedSelected({clipWith("a", croppedBy(100)), clipWith("b", croppedBy(10))}, 1920, 1080);
        // The press grabs clip a's left edge while clip a is selected.
        h.probe().beginDrag(QPointF(47, 200));
        h.probe().setSelected(1);  // Page Down
        h.probe().dragClipTo(1, QPointF(67, 200));
        // The move runs with clip 1 selected, yet its 20 preview pixels (40 source) land on clip
        // a: 100 + 40 = 140.
        QCOMPARE(edgesOf(h.probe().clips()[0]), QList<int>({140, 100, 100, 100}));
        QCOMPARE(edgesOf(h.probe().clips()[1]), QList<int>({10, 10, 10, 10}));
        h.probe().deleteAt(0);
        // With its clip gone, the next move ends the drag instead of writing to the clip now at
        // index 0.
        h.probe().dragClipTo(0, QPointF(97, 200));
        QVERIFY(!h.probe().cropDragging());
        QCOMPARE(h.probe().clips().size(), 1);
        QCOMPARE(edgesOf(h.probe().clips()[0]), QList<int>({10, 10, 10, 10}));
    }

    // Portrait frame of a 1920 x 1080 clip at x 0.5: 303 wide from 328.5,
    // travel 657 preview pixels.
    void portraitDragAddsAPointAndIsOneStep()
    {
        Home h;
        h.probe().seedSelected({clipWith("a", portrait({point("s", 0s, 0.5, true)}))}, 1920, 1080);
        h.probe().setPosition(5s);
        const ClipItem before = h.probe().clips()[0];
        // The press at the preview centre lands inside the portrait frame centred on x 0.5.
        h.probe().beginDrag(QPointF(480, 270));
        // A quarter of the 657 pixel travel moves the frame by 0.25 in x, from 0.5 to 0.75.
        h.probe().dragTo(QPointF(480 + 657.0 / 4, 270));
        const QList<ReframePoint> points = h.probe().clips()[0].transform().reframePoints();
        QCOMPARE(points.size(), 2);
        // The new point sits at the playhead, 5 s, and the locked start point keeps 0.5.
        QCOMPARE(points[1].time(), std::chrono::microseconds(5s));
        QCOMPARE(points[1].x(), 0.75);
        QCOMPARE(points[0].x(), 0.5);
        h.probe().endDrag();
        // The whole drag is one undo step, and undoing it restores the clip exactly.
        QVERIFY(h.probe().canUndo());
        h.probe().undo();
        QCOMPARE(h.probe().clips()[0], before);
    }

    void unmovedPortraitDragRecordsNothing()
    {
        Home h;
        h.probe().seedSelected({clipWith("a", portrait({point("s", 0s, 0.2, true), point("e", 10s, 0.8)}))}, 1920, 1080);
        h.probe().setPosition(5s);
        const ClipItem before = h.probe().clips()[0];
        // activeX is the frame position the points give at the playhead; it is compared again
        // after the out-and-back drag.
        const double x = h.probe().activeX(before);
        // Though named left, this holds the portrait frame's centre, so each press below lands
        // inside the frame.
        const double left = h.probe().geometry().portraitRect->center().x();
        // Vertical travel only: no point is added.
        h.probe().beginDrag(QPointF(left, 270));
        h.probe().dragTo(QPointF(left, 300));
        h.probe().endDrag();
        QCOMPARE(h.probe().clips()[0], before);
        QVERIFY(!h.probe().canUndo());
        // Out and back: the added point is taken back.
        h.probe().beginDrag(QPointF(left, 270));
        h.probe().dragTo(QPointF(left + 40, 270));
        // Moving 40 pixels sideways adds a point at 5 s, making three.
        QCOMPARE(h.probe().clips()[0].transform().reframePoints().size(), 3);
        h.probe().dragTo(QPointF(left, 270));
        h.probe().endDrag();
        // Back at the start x, the added point is dropped and the gesture leaves no undo step.
        QCOMPARE(h.probe().clips()[0], before);
        QCOMPARE(h.probe().activeX(h.probe().clips()[0]), x);
        QVERIFY(!h.probe().canUndo());
    }

    void stripShowsPointsAndItsMenuActsById()
    {
        Home h;
        h.probe().seedSelected({clipWith("a",
                                         portrait({point("s", 0s, 0.5, true), point("m", 2s, 0.2), point("n", 4s, 0.9)})),
                                clipWith("b", portrait({point("s2", 0s, 0.5, true), point("m", 3s, 0.4)}))},
                               1920, 1080);
        const int before = h.probe().rebuildCount();
        // Force a rebuild and wait for it so the strip is laid out for the selected clip.
        h.probe().rebuild();
        QTRY_VERIFY(h.probe().rebuildCount() > before);
        QVERIFY(h.probe().reframeStrip());
        QTRY_VERIFY(h.probe().reframeStrip()->isVisible());
        // The strip shows the selected clip a's three points, not clip b's two.
        QCOMPARE(h.probe().reframeStrip()->model().markers.size(), 3);
        QLabel* bubble = h.probe().hoverOn("s");
        QVERIFY(bubble->isVisible());
        // The hover bubble starts with the clip's name and the time and ends with the easing and
        // the fixed-point note for s.
        QVERIFY(bubble->text().startsWith("a\nTime "));
        QVERIFY(bubble->text().endsWith("Easing Linear - fixed start point"));
        // Hovering an id that no point carries hides the bubble.
        QVERIFY(!h.probe().hoverOn("gone")->isVisible());
        // The menu opened for clip a's point "m" still deletes it after the
        // clips were reordered.
        h.probe().reframePointMenu("a", "m");
        auto* menu = h.probe().home.findChild<QMenu*>("reframePointMenu");
        QVERIFY(menu);
        QAction* remove = menu->actions().first();
        QCOMPARE(remove->text(), QStringLiteral("Delete reframe point"));
        // After the reorder clip a sits at index 1, yet the menu opened before still acts on it.
        h.probe().reorder(0, 2);
        QCOMPARE(h.probe().clips()[0].id(), QStringLiteral("b"));
        remove->trigger();
        // Only clip a loses its m; clip b's own point m is left, so the menu matched both the clip
        // and the point id.
        QCOMPARE(h.probe().clips()[1].transform().reframePoints().size(), 2);
        QVERIFY(!findReframePoint(h.probe().clips()[1], "m"));
        QCOMPARE(h.probe().clips()[0].transform().reframePoints().size(), 2);
        menu->close();
        // The fixed point's entry is disabled.
        h.probe().reframePointMenu("b", "s2");
        const auto menus = h.probe().home.findChildren<QMenu*>("reframePointMenu");
        QMenu* fixed = menus.last();
        QCOMPARE(fixed->actions().first()->text(), QStringLiteral("Delete reframe point (fixed)"));
        // The locked point's delete entry is shown but disabled.
        QVERIFY(!fixed->actions().first()->isEnabled());
        fixed->close();
    }

    // A point dragged along the strip: clip a (0..10 s) holds s (fixed),
    // m (2 s) and n (4 s); clip b also holds a point "m".
    void pointDragAlongTheStrip_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QList<int>>("targetsMs");
        QTest::addColumn<bool>("wiggle");        // 1 px first
        QTest::addColumn<QString>("interrupt");  // after the first target
        QTest::addColumn<int>("timeMs");         // the point's time in clip a after the drag, -1 when gone
        QTest::addColumn<int>("undoSteps");
        QTest::addColumn<int>("playheadMs");
        QTest::addColumn<QString>("before");  // the point selected before the press
        // Each row presses on the point, may move 1 px, moves through targetsMs and may interrupt
        // after the first target; m ends at 4.5 s, past n at 4 s, and three moves still record one
        // step.
        QTest::newRow("one step for the drag")
            << "m" << QList<int>{2600, 3000, 4500} << false << "" << 4500 << 1 << 4500 << "n";
        // 12 s lies past the clip's 10 s end, so the point and the playhead stop at 10 s.
        QTest::newRow("stops at the clip's end")
            << "m" << QList<int>{9000, 12000} << false << "" << 10000 << 1 << 10000 << "n";
        // A 1 px wiggle first, then one move straight past n to 6 s.
        QTest::newRow("past its neighbour") << "m" << QList<int>{6000} << true << "" << 6000 << 1 << 6000 << "n";
        // The drag selected its point: that is its step.
        QTest::newRow("back where it began") << "m" << QList<int>{3000, 2000} << false << "" << 2000 << 1 << 2000 << "n";
        QTest::newRow("back where it began, its point selected")
            << "m" << QList<int>{3000, 2000} << false << "" << 2000 << 0 << 2000 << "m";
        // Press, 1 px wiggle and release: the point stays at 2 s, and the press selecting it
        // records no step.
        QTest::newRow("a click") << "m" << QList<int>{} << true << "" << 2000 << 0 << 2000 << "n";
        // The locked start point does not move, and neither does the playhead from 0.
        QTest::newRow("the fixed start point") << "s" << QList<int>{3000} << false << "" << 0 << 0 << 0 << "n";
        // Deleting clip a ends the drag; the later move to 5 s has no effect, one step is left and
        // the playhead stays at 3 s.
        QTest::newRow("its clip deleted")
            << "m" << QList<int>{3000, 5000} << false << "deleteClip" << -1 << 1 << 3000 << "n";
        QTest::newRow("its point deleted")
            << "m" << QList<int>{3000, 5000} << false << "deletePoint" << -1 << 1 << 3000 << "n";
        // The undo mid-drag restores the state record() saved, so m is back at 2 s with no step
        // left, while the playhead stays at 3 s.
        QTest::newRow("undone") << "m" << QList<int>{3000, 5000} << false << "undo" << 2000 << 0 << 3000 << "n";
        // Selecting clip c, which has no portrait crop, hides the strip and ends the drag with m
        // where the first move left it, at 3 s.
        QTest::newRow("the strip hidden")
            << "m" << QList<int>{3000, 5000} << false << "selectPlain" << 3000 << 1 << 3000 << "n";
    }
    void pointDragAlongTheStrip()
    {
        QFETCH(QString, id);
        QFETCH(QList<int>, targetsMs);
        QFETCH(bool, wiggle);
        QFETCH(QString, interrupt);
        QFETCH(int, timeMs);
        QFETCH(int, undoSteps);
        QFETCH(int, playheadMs);
        QFETCH(QString, before);
        Home h;
        auto p = h.probe();
        p.seedSelected({clipWith("a", portrait({point("s", 0s, 0.5, true), point("m", 2s, 0.2), point("n", 4s, 0.9)})),
                        clipWith("b", portrait({point("s2", 0s, 0.5, true), point("m", 3s, 0.4)})), clipWith("c", {})},
                       1920, 1080);
        p.rebuild();
        // Wait until the strip is visible with clip a's three markers before pressing on it.
        QTRY_VERIFY(p.reframeStrip() && p.reframeStrip()->isVisible() && p.reframeStrip()->model().markers.size() == 3);
        // Set the selection the row starts from; whether the press changes it decides whether a
        // step is recorded.
        p.selectPoint(before);
        const ClipItem seeded = p.clips()[0];
        const ClipItem other = p.clips()[1];
        // For the undo row, record a step first so the mid-drag undo has something to take back.
        if (interrupt == "undo") p.record();
        // Point times are held in microseconds; the strip is addressed in milliseconds.
        const qint64 startMs = findReframePoint(seeded, id)->time().count() / 1000;
        const double x0 = p.stripX(startMs);
        // The press selects the point under it before any move.
        p.stripMouse(QEvent::MouseButtonPress, x0, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(p.selectedPoint(), std::optional<QString>(id));
        if (wiggle) p.stripMouse(QEvent::MouseMove, x0 + 1, Qt::NoButton, Qt::LeftButton);
        for (int i = 0; i < targetsMs.size(); ++i) {
            p.stripMouse(QEvent::MouseMove, p.stripX(targetsMs[i]), Qt::NoButton, Qt::LeftButton);
            // Interrupts run once, right after the first target.
            if (i > 0 || interrupt.isEmpty()) continue;
            if (interrupt == "deleteClip") p.deleteAt(0);
            else if (interrupt == "deletePoint") p.deletePoint(0, id);
            else if (interrupt == "undo") p.undo();
            else if (interrupt == "selectPlain") {
                p.select(2);  // no portrait crop: the strip goes
                QTRY_VERIFY(!p.reframeStrip()->isVisible());
            }
        }
        if (!interrupt.isEmpty()) QVERIFY(!p.timelineDragging());  // the drag ended with its point
        // The playhead follows a moving point at once, to the clip's end at most.
        if (interrupt.isEmpty() && id != "s" && !targetsMs.isEmpty())
            QCOMPARE(p.position(),
                     std::chrono::microseconds(std::chrono::milliseconds(std::min(targetsMs.last(), 10000))));
        // Release at the last target, or at the start when the row has none: value() returns
        // startMs for index -1.
        p.stripMouse(QEvent::MouseButtonRelease, p.stripX(targetsMs.value(targetsMs.size() - 1, int(startMs))),
                     Qt::LeftButton, Qt::NoButton);
        QVERIFY(!p.timelineDragging());
        QVERIFY(!p.sliderSeeking());  // the playhead follows the player again

        // Clip a is looked up by id because the interrupts may remove it.
        const auto a = std::find_if(p.clips().begin(), p.clips().end(), [](const ClipItem& c) { return c.id() == "a"; });
        const std::optional<ReframePoint> moved = a == p.clips().end() ? std::nullopt : findReframePoint(*a, id);
        QCOMPARE(moved ? int(moved->time().count() / 1000) : -1, timeMs);
        if (a != p.clips().end() && interrupt != "deletePoint") {
            QCOMPARE(findReframePoint(*a, "n")->time(), std::chrono::microseconds(4s));  // only the dragged point moves
        }
        const auto b = std::find_if(p.clips().begin(), p.clips().end(), [](const ClipItem& c) { return c.id() == "b"; });
        QVERIFY(b != p.clips().end());
        // Clip b carries its own point m and must come out unchanged from every row.
        QCOMPARE(*b, other);
        QCOMPARE(p.undoCount(), undoSteps);
        QCOMPARE(p.position(), std::chrono::microseconds(std::chrono::milliseconds(playheadMs)));
        // For an uninterrupted one-step drag, undo restores the seeded clip and the selection from
        // before the press.
        if (interrupt.isEmpty() && undoSteps == 1) {
            p.undo();
            QCOMPARE(p.clips()[0], seeded);
            QCOMPARE(p.selectedPoint(), std::optional<QString>(before));
        }
    }

    // An undo mid-drag, then a move of the standard frame: no stale step,
    // redo stays.
    void undoMidDragLeavesNoStaleSnapshot()
    {
        Home h;
        // Start with no clips, then add the clip with a 100 crop and a motion crop through
        // seedClips.
        h.probe().seedSelected({}, 1920, 1080);
        h.probe().seedClips({clipWith("a", {.cropLeft = 100,
                                            .cropRight = 100,
                                            .cropTop = 100,
                                            .cropBottom = 100,
                                            .cropEnabled = true,
                                            .motionCropEnabled = true,
                                            .reframePoints = QList<ReframePoint>{point("s", 0s, 0.5, true)}})});
        h.probe().setPosition(5s);
        const double cx = h.probe().geometry().portraitRect->center().x();
        h.probe().beginDrag(QPointF(cx, 270));
        h.probe().dragTo(QPointF(cx + 30, 270));
        h.probe().endDrag();
        // The first drag of 30 pixels leaves one undo step.
        QVERIFY(h.probe().canUndo());
        // Second drag, undone in the middle.
        h.probe().beginDrag(QPointF(cx, 270));
        h.probe().dragTo(QPointF(cx - 30, 270));
        // Undo while the second drag is still running: the first drag's step becomes redoable.
        h.probe().undo();
        QVERIFY(h.probe().canRedo());
        h.probe().dragTo(QPointF(cx - 60, 270));
        h.probe().endDrag();
        // The moves after the undo keep no snapshot, so ending the drag records nothing and the
        // redo step survives.
        QVERIFY(!h.probe().snapshotKept());
        QVERIFY(h.probe().canRedo());
        // Move the standard frame from inside it, outside the portrait frame.
        h.probe().beginDrag(QPointF(100, 270));
        h.probe().dragTo(QPointF(120, 270));
        h.probe().endDrag();
        QVERIFY(h.probe().canRedo());
    }
};

QTEST_MAIN(HomeCropOverlayTest)
#include "test_home_crop_overlay.moc"
