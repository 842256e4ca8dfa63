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
#include "support/memory_settings_store.h"

namespace pellorin {

// Seeds the home state's clips and media and drives the preview drags.
struct PellorinHomeProbe {
    PellorinHome& home;

    void seed(QList<ClipItem> clips, int width, int height)
    {
        MediaStreamInfo::Fields video;
        video.codecType = QStringLiteral("video");
        video.width = width;
        video.height = height;
        MediaInfo::Fields info;
        info.path = QStringLiteral("/media/a.mp4");
        info.duration = std::chrono::seconds(60);
        info.streams << MediaStreamInfo(video);
        home.m_loadedMedia.probe = MediaInfo(info);
        home.m_inputPathController.setText(info.path);
        home.m_clipList.m_clips = std::move(clips);
        home.m_clipList.m_selectedClipIndex = 0;
    }
    QList<ClipItem>& clips() const { return home.m_clipList.m_clips; }
    std::optional<int>& selected() const { return home.m_clipList.m_selectedClipIndex; }
    std::chrono::microseconds& position() const { return home.m_position; }
    // The geometry of a 960 x 540 preview for the selected clip.
    CropOverlayGeometry geometry() const
    {
        const int i = home.m_clipList.m_selectedClipIndex.value_or(0);
        return *CropOverlayGeometry::from(QPointF(), QSizeF(960, 540), 1080, 1920, QSizeF(1920, 1080),
                                          home.m_clipList.m_clips[i].transform(), home.m_previewZoom,
                                          home.activeReframeXOf(home.m_clipList.m_clips[i]));
    }
    void begin(QPointF p) { home.beginCropDrag(home.m_clipList.m_selectedClipIndex.value_or(-1), geometry(), p); }
    void update(QPointF p) { home.updateCropDrag(home.m_clipList.m_selectedClipIndex.value_or(-1), geometry(), p); }
    void end() { home.endCropDrag(); }
    void updateAt(int index, QPointF p) { home.updateCropDrag(index, geometry(), p); }
    double activeX(const ClipItem& clip) const { return home.activeReframeXOf(clip); }
    bool dragging() const { return home.m_cropDragMode.has_value(); }
    bool snapshotKept() const { return home.m_cropDragStartSnapshot.has_value(); }
    void undo() { home.undoTimelineAction(); }
    bool canUndo() const { return home.canUndoTimeline(); }
    bool canRedo() const { return home.canRedoTimeline(); }
    void deleteAt(int index) { home.deleteClipAt(index); }
    ReframeStrip* strip() const { return home.m_reframeStrip; }
    void rebuild() { home.requestRebuild(); }
    int rebuildCount() const { return home.m_rebuildCount; }
    void menu(const QString& clipId, const QString& pointId) { home.showTimelineReframePointContextMenu(clipId, pointId, QPoint(10, 10)); }
    void reorder(int from, int to) { home.reorderClips(from, to); }
    // The reframe strip's x of a time, and mouse events sent to it.
    double stripX(qint64 ms) const
    {
        return double(ms) / double(home.timelineDurationMs()) * home.timelineContentWidth() -
               home.timelineScrollOffset();
    }
    void stripMouse(QEvent::Type type, double x, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        ReframeStrip* s = home.m_reframeStrip;
        const QPointF local(x, s->height() / 2.0);
        QMouseEvent event(type, local, s->mapToGlobal(local), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(s, &event);
    }
    bool timelineDragging() const { return home.m_timelineDragMode.has_value(); }
    bool sliderSeeking() const { return home.m_isSliderSeeking; }
    void selectClip(int index) { home.selectClipIndex(index); }
    qsizetype undoSteps() const { return home.m_clipList.history().undoStack().size(); }
    void record() { home.m_clipList.edit({.record = true}); }
    void deletePoint(int index, const QString& id) { home.deleteReframePoint(index, id); }
    std::optional<QString> selectedPoint() const { return home.m_clipList.m_selectedReframePointId; }
    QLabel* hoverOn(const QString& id)
    {
        home.m_reframeHoverPointId = id;
        home.refreshReframeHoverBubble();
        return home.m_reframeHoverBubble;
    }
};

}  // namespace pellorin

using namespace pellorin;
using namespace std::chrono_literals;

namespace {

ClipItem clipWith(const QString& id, const ClipTransformSettings::Patch& patch)
{
    return ClipItem({.id = id, .start = 0s, .end = 10s, .name = id,
                     .transform = ClipTransformSettings::defaults().copyWith(patch)});
}

ClipTransformSettings::Patch croppedBy(int v)
{
    return {.cropLeft = v, .cropRight = v, .cropTop = v, .cropBottom = v, .cropEnabled = true};
}

ClipTransformSettings::Patch portrait(QList<ReframePoint> points)
{
    return {.motionCropEnabled = true, .reframePoints = points};
}

ReframePoint point(const QString& id, std::chrono::microseconds time, double x, bool locked = false)
{
    return ReframePoint({.id = id, .time = time, .x = x, .easing = ReframeEasing::linear, .locked = locked});
}

struct Home {
    QTemporaryDir programDir;
    PellorinApp window;
    PellorinHome* home = nullptr;

    Home()
    {
        HomeEnvironment env;
        env.previewAvailable = [] { return false; };
        env.settingsStore = std::make_shared<fixtures::MemorySettingsStore>();
        env.programSearch =
            ProgramSearchEnvironment{.executableDirectory = programDir.path(), .path = QString(), .programFolders = {}};
        home = new PellorinHome(std::move(env));
        window.setHome(home);
        window.setGeometry(0, 0, 1280, 900);
        window.show();
    }
    PellorinHomeProbe probe() { return PellorinHomeProbe{*home}; }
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
        h.probe().seed({clipWith("a", croppedBy(100))}, 1920, 1080);
        h.probe().begin(QPointF(47, 200));
        h.probe().update(QPointF(67, 200));
        h.probe().update(QPointF(77, 200));
        QCOMPARE(edgesOf(h.probe().clips()[0]), QList<int>({160, 100, 100, 100}));
        h.probe().end();
        QVERIFY(!h.probe().dragging());
        QVERIFY(!h.probe().canUndo());
    }

    // The drag keeps writing to its own clip when the selection moves, and
    // ends when that clip is deleted.
    void dragHoldsItsClip()
    {
        Home h;
        h.probe().seed({clipWith("a", croppedBy(100)), clipWith("b", croppedBy(10))}, 1920, 1080);
        h.probe().begin(QPointF(47, 200));
        h.probe().selected() = 1;  // Page Down
        h.probe().updateAt(1, QPointF(67, 200));
        QCOMPARE(edgesOf(h.probe().clips()[0]), QList<int>({140, 100, 100, 100}));
        QCOMPARE(edgesOf(h.probe().clips()[1]), QList<int>({10, 10, 10, 10}));
        h.probe().deleteAt(0);
        h.probe().updateAt(0, QPointF(97, 200));
        QVERIFY(!h.probe().dragging());
        QCOMPARE(h.probe().clips().size(), 1);
        QCOMPARE(edgesOf(h.probe().clips()[0]), QList<int>({10, 10, 10, 10}));
    }

    // Portrait frame of a 1920 x 1080 clip at x 0.5: 303 wide from 328.5,
    // travel 657 preview pixels.
    void portraitDragAddsAPointAndIsOneStep()
    {
        Home h;
        h.probe().seed({clipWith("a", portrait({point("s", 0s, 0.5, true)}))}, 1920, 1080);
        h.probe().position() = 5s;
        const ClipItem before = h.probe().clips()[0];
        h.probe().begin(QPointF(480, 270));
        h.probe().update(QPointF(480 + 657.0 / 4, 270));
        const QList<ReframePoint> points = h.probe().clips()[0].transform().reframePoints();
        QCOMPARE(points.size(), 2);
        QCOMPARE(points[1].time(), std::chrono::microseconds(5s));
        QCOMPARE(points[1].x(), 0.75);
        QCOMPARE(points[0].x(), 0.5);
        h.probe().end();
        QVERIFY(h.probe().canUndo());
        h.probe().undo();
        QCOMPARE(h.probe().clips()[0], before);
    }

    void unmovedPortraitDragRecordsNothing()
    {
        Home h;
        h.probe().seed({clipWith("a", portrait({point("s", 0s, 0.2, true), point("e", 10s, 0.8)}))}, 1920, 1080);
        h.probe().position() = 5s;
        const ClipItem before = h.probe().clips()[0];
        const double x = h.probe().activeX(before);
        const double left = h.probe().geometry().portraitRect->center().x();
        // Vertical travel only: no point is added.
        h.probe().begin(QPointF(left, 270));
        h.probe().update(QPointF(left, 300));
        h.probe().end();
        QCOMPARE(h.probe().clips()[0], before);
        QVERIFY(!h.probe().canUndo());
        // Out and back: the added point is taken back.
        h.probe().begin(QPointF(left, 270));
        h.probe().update(QPointF(left + 40, 270));
        QCOMPARE(h.probe().clips()[0].transform().reframePoints().size(), 3);
        h.probe().update(QPointF(left, 270));
        h.probe().end();
        QCOMPARE(h.probe().clips()[0], before);
        QCOMPARE(h.probe().activeX(h.probe().clips()[0]), x);
        QVERIFY(!h.probe().canUndo());
    }

    void stripShowsPointsAndItsMenuActsById()
    {
        Home h;
        h.probe().seed({clipWith("a", portrait({point("s", 0s, 0.5, true), point("m", 2s, 0.2), point("n", 4s, 0.9)})),
                        clipWith("b", portrait({point("s2", 0s, 0.5, true), point("m", 3s, 0.4)}))},
                       1920, 1080);
        const int before = h.probe().rebuildCount();
        h.probe().rebuild();
        QTRY_VERIFY(h.probe().rebuildCount() > before);
        QVERIFY(h.probe().strip());
        QTRY_VERIFY(h.probe().strip()->isVisible());
        QCOMPARE(h.probe().strip()->model().markers.size(), 3);
        QLabel* bubble = h.probe().hoverOn("s");
        QVERIFY(bubble->isVisible());
        QVERIFY(bubble->text().startsWith("a\nTime "));
        QVERIFY(bubble->text().endsWith("Easing Linear - fixed start point"));
        QVERIFY(!h.probe().hoverOn("gone")->isVisible());
        // The menu opened for clip a's point "m" still deletes it after the
        // clips were reordered.
        h.probe().menu("a", "m");
        auto* menu = h.probe().home.findChild<QMenu*>("reframePointMenu");
        QVERIFY(menu);
        QAction* remove = menu->actions().first();
        QCOMPARE(remove->text(), QStringLiteral("Delete reframe point"));
        h.probe().reorder(0, 2);
        QCOMPARE(h.probe().clips()[0].id(), QStringLiteral("b"));
        remove->trigger();
        QCOMPARE(h.probe().clips()[1].transform().reframePoints().size(), 2);
        QVERIFY(!findReframePoint(h.probe().clips()[1], "m"));
        QCOMPARE(h.probe().clips()[0].transform().reframePoints().size(), 2);
        menu->close();
        // The fixed point's entry is disabled.
        h.probe().menu("b", "s2");
        const auto menus = h.probe().home.findChildren<QMenu*>("reframePointMenu");
        QMenu* fixed = menus.last();
        QCOMPARE(fixed->actions().first()->text(), QStringLiteral("Delete reframe point (fixed)"));
        QVERIFY(!fixed->actions().first()->isEnabled());
        fixed->close();
    }

    // A point dragged along the strip: clip a (0..10 s) holds s (fixed),
    // m (2 s) and n (4 s); clip b also holds a point "m".
    void pointDragAlongTheStrip_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QList<int>>("targetsMs");
        QTest::addColumn<bool>("wiggle");  // 1 px first
        QTest::addColumn<QString>("interrupt");  // after the first target
        QTest::addColumn<int>("timeMs");  // the point's time in clip a after the drag, -1 when gone
        QTest::addColumn<int>("undoSteps");
        QTest::addColumn<int>("playheadMs");
        QTest::newRow("one step for the drag") << "m" << QList<int>{2600, 3000, 4500} << false << "" << 4500 << 1
                                               << 4500;
        QTest::newRow("stops at the clip's end") << "m" << QList<int>{9000, 12000} << false << "" << 10000 << 1
                                                 << 10000;
        QTest::newRow("past its neighbour") << "m" << QList<int>{6000} << true << "" << 6000 << 1 << 6000;
        QTest::newRow("back where it began") << "m" << QList<int>{3000, 2000} << false << "" << 2000 << 0 << 2000;
        QTest::newRow("a click") << "m" << QList<int>{} << true << "" << 2000 << 0 << 2000;
        QTest::newRow("the fixed start point") << "s" << QList<int>{3000} << false << "" << 0 << 0 << 0;
        QTest::newRow("its clip deleted") << "m" << QList<int>{3000, 5000} << false << "deleteClip" << -1 << 1
                                          << 3000;
        QTest::newRow("its point deleted") << "m" << QList<int>{3000, 5000} << false << "deletePoint" << -1 << 1
                                           << 3000;
        QTest::newRow("undone") << "m" << QList<int>{3000, 5000} << false << "undo" << 2000 << 0 << 3000;
        QTest::newRow("the strip hidden") << "m" << QList<int>{3000, 5000} << false << "selectPlain" << 3000 << 1
                                          << 3000;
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
        Home h;
        auto p = h.probe();
        p.seed({clipWith("a", portrait({point("s", 0s, 0.5, true), point("m", 2s, 0.2), point("n", 4s, 0.9)})),
                clipWith("b", portrait({point("s2", 0s, 0.5, true), point("m", 3s, 0.4)})),
                clipWith("c", {})},
               1920, 1080);
        p.rebuild();
        QTRY_VERIFY(p.strip() && p.strip()->isVisible() && p.strip()->model().markers.size() == 3);
        const ClipItem seeded = p.clips()[0];
        const ClipItem other = p.clips()[1];
        if (interrupt == "undo") p.record();
        const qint64 startMs = findReframePoint(seeded, id)->time().count() / 1000;
        const double x0 = p.stripX(startMs);
        p.stripMouse(QEvent::MouseButtonPress, x0, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(p.selectedPoint(), std::optional<QString>(id));
        if (wiggle) p.stripMouse(QEvent::MouseMove, x0 + 1, Qt::NoButton, Qt::LeftButton);
        for (int i = 0; i < targetsMs.size(); ++i) {
            p.stripMouse(QEvent::MouseMove, p.stripX(targetsMs[i]), Qt::NoButton, Qt::LeftButton);
            if (i > 0 || interrupt.isEmpty()) continue;
            if (interrupt == "deleteClip") p.deleteAt(0);
            else if (interrupt == "deletePoint") p.deletePoint(0, id);
            else if (interrupt == "undo") p.undo();
            else if (interrupt == "selectPlain") {
                p.selectClip(2);  // no portrait crop: the strip goes
                QTRY_VERIFY(!p.strip()->isVisible());
            }
        }
        if (!interrupt.isEmpty()) QVERIFY(!p.timelineDragging());  // the drag ended with its point
        // The playhead follows a moving point at once, to the clip's end at most.
        if (interrupt.isEmpty() && id != "s" && !targetsMs.isEmpty())
            QCOMPARE(p.position(), std::chrono::microseconds(std::chrono::milliseconds(std::min(targetsMs.last(), 10000))));
        p.stripMouse(QEvent::MouseButtonRelease, p.stripX(targetsMs.value(targetsMs.size() - 1, int(startMs))),
                     Qt::LeftButton, Qt::NoButton);
        QVERIFY(!p.timelineDragging());
        QVERIFY(!p.sliderSeeking());  // the playhead follows the player again

        const auto a = std::find_if(p.clips().begin(), p.clips().end(), [](const ClipItem& c) { return c.id() == "a"; });
        const std::optional<ReframePoint> moved = a == p.clips().end() ? std::nullopt : findReframePoint(*a, id);
        QCOMPARE(moved ? int(moved->time().count() / 1000) : -1, timeMs);
        if (a != p.clips().end() && interrupt != "deletePoint") {
            QCOMPARE(findReframePoint(*a, "n")->time(), std::chrono::microseconds(4s));  // only the dragged point moves
        }
        const auto b = std::find_if(p.clips().begin(), p.clips().end(), [](const ClipItem& c) { return c.id() == "b"; });
        QVERIFY(b != p.clips().end());
        QCOMPARE(*b, other);
        QCOMPARE(p.undoSteps(), qsizetype(undoSteps));
        QCOMPARE(p.position(), std::chrono::microseconds(std::chrono::milliseconds(playheadMs)));
        if (interrupt.isEmpty() && undoSteps == 1) {
            p.undo();
            QCOMPARE(p.clips()[0], seeded);
        }
    }

    // An undo mid-drag, then a move of the standard frame: no stale step,
    // redo stays.
    void undoMidDragLeavesNoStaleSnapshot()
    {
        Home h;
        h.probe().seed({}, 1920, 1080);
        h.probe().clips() = {ClipItem()};
        h.probe().clips()[0] = clipWith("a", {.cropLeft = 100, .cropRight = 100, .cropTop = 100, .cropBottom = 100,
                                              .cropEnabled = true, .motionCropEnabled = true,
                                              .reframePoints = QList<ReframePoint>{point("s", 0s, 0.5, true)}});
        h.probe().position() = 5s;
        const double cx = h.probe().geometry().portraitRect->center().x();
        h.probe().begin(QPointF(cx, 270));
        h.probe().update(QPointF(cx + 30, 270));
        h.probe().end();
        QVERIFY(h.probe().canUndo());
        // Second drag, undone in the middle.
        h.probe().begin(QPointF(cx, 270));
        h.probe().update(QPointF(cx - 30, 270));
        h.probe().undo();
        QVERIFY(h.probe().canRedo());
        h.probe().update(QPointF(cx - 60, 270));
        h.probe().end();
        QVERIFY(!h.probe().snapshotKept());
        QVERIFY(h.probe().canRedo());
        // Move the standard frame from inside it, outside the portrait frame.
        h.probe().begin(QPointF(100, 270));
        h.probe().update(QPointF(120, 270));
        h.probe().end();
        QVERIFY(h.probe().canRedo());
    }
};

QTEST_MAIN(HomeCropOverlayTest)
#include "test_home_crop_overlay.moc"
