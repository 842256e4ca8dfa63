#include <QtTest>

#include <QTemporaryDir>

#include "app/crop/crop_overlay_logic.h"
#include "app/reframe/reframe_logic.h"
#include "app/reframe/reframe_strip.h"
#include <QLabel>
#include <QMenu>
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
        home.m_mediaInfo = MediaInfo(info);
        home.m_inputPathController.setText(info.path);
        home.m_clips = std::move(clips);
        home.m_selectedClipIndex = 0;
    }
    QList<ClipItem>& clips() const { return home.m_clips; }
    std::optional<int>& selected() const { return home.m_selectedClipIndex; }
    std::chrono::microseconds& position() const { return home.m_position; }
    // The geometry of a 960 x 540 preview for the selected clip.
    CropOverlayGeometry geometry() const
    {
        const int i = home.m_selectedClipIndex.value_or(0);
        return *CropOverlayGeometry::from(QPointF(), QSizeF(960, 540), 1080, 1920, QSizeF(1920, 1080),
                                          home.m_clips[i].transform(), home.m_previewZoom,
                                          home.activeReframeXOf(home.m_clips[i]));
    }
    void begin(QPointF p) { home.beginCropDrag(home.m_selectedClipIndex.value_or(-1), geometry(), p); }
    void update(QPointF p) { home.updateCropDrag(home.m_selectedClipIndex.value_or(-1), geometry(), p); }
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
