/*
 * Tests the home screen's video preview by driving a PellorinHome through PellorinHomeProbe while
 * a FakePreviewPlayer records the commands it gets, such as seek lines, rotation, volume, play and
 * pause. Most tests build a PreviewHome, load a video through the probe, then feed player events
 * (positions, pauses, end of file). They compare the recorded commands and the state the probe
 * reports: position, pending seek target, clip preview end and selection. A few tests instead
 * check widgets directly: the transport row's buttons and labels, how VideoSurface paints, and how
 * the crop overlay is laid out.
 */
#include <QtTest>

#include <QLabel>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/crop/crop_overlay.h"
#include "app/home/pellorin_home.h"
#include "app/preview/preview_logic.h"
#include "app/preview/transport_row.h"
#include "app/preview/video_surface.h"
#include "support/fake_player.h"
#include "support/home_probe.h"
#include "support/memory_settings_store.h"
#include "support/real_preview_home.h"

using namespace std::chrono_literals;
using Micros = std::chrono::microseconds;

using namespace pellorin;

namespace {

// The home screen with a fake player, shown.
struct PreviewHome {
    // Temporary directory used as the program path of the preview environment; QTemporaryDir
    // deletes it when the fixture is destroyed.
    QTemporaryDir programDir;
    std::shared_ptr<fixtures::MemorySettingsStore> store;
    // Set by the factory lambda to the fake it just made, so it always points at the newest
    // player; the home owns that player, and the pointer stays null until the factory runs.
    FakePreviewPlayer* player = nullptr;
    std::unique_ptr<PellorinHome> home;

    // The optional settings document goes to the in-memory store, so a test can start the home
    // with saved settings.
    explicit PreviewHome(std::optional<QString> settings = std::nullopt)
        : store(std::make_shared<fixtures::MemorySettingsStore>(std::move(settings)))
    {
        // The factory captures this, so a PreviewHome must not be copied or moved once built, or
        // the lambda would write player into a dead object.
        home = std::make_unique<PellorinHome>(
            fixtures::previewEnvironment(programDir.path(), store, [this]() -> std::unique_ptr<PreviewPlayer> {
                auto fake = std::make_unique<FakePreviewPlayer>();
                player = fake.get();
                return fake;
            }));
        // A fixed size gives checks that depend on layout, like the crop overlay's, a known
        // starting area.
        home->resize(1280, 800);
        home->show();
        // The player the first media load makes.
        PellorinHomeProbe{*home}.makePlayer();
    }
    PellorinHomeProbe probe() { return PellorinHomeProbe{*home}; }
};

// Builds a settings JSON string equal to the defaults except for the volume, for starting a home
// with a saved volume.
QString savedVolumeDocument(double volume)
{
    return QString::fromStdString(AppSettings::defaults().copyWith({.volume = volume}).toJson().dump());
}

}  // namespace

class TestHomePreview : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a frame rate with the frame step expected in microseconds: 1 s / 25 = 40000
    // µs, and 1001 / 30000 s = 33366.67 µs, rounded to 33367.
    void threeQuickRightsMoveThreeFrames_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<qint64>("stepUs");
        QTest::newRow("25 fps") << 25.0 << qint64(40000);
        QTest::newRow("29.97 fps") << 30000.0 / 1001 << qint64(33367);
    }
    void threeQuickRightsMoveThreeFrames()
    {
        QFETCH(double, fps);
        QFETCH(qint64, stepUs);
        PreviewHome h;
        auto p = h.probe();
        QVERIFY(h.player);
        p.loadVideo(fps, 10s);
        p.setPosition(1s);
        // With commands held, the seeks stay unanswered, so each frame step must build on the
        // previous target rather than on a reported position.
        h.player->holdCommands = true;  // the player answers late
        const Micros step(stepUs);
        // The seek lands a little past the frame start: half a step, capped at 4 ms. At 25 fps
        // that is min(20 ms, 4 ms) = 4 ms, and at 29.97 fps min(16.68 ms, 4 ms) = 4 ms.
        const Micros nudge = std::min(step / 2, Micros(4ms));
        for (int i = 0; i < 3; ++i) p.seekFrame(true);
        // Targets accumulate as 1 s plus one, two and three steps, each with the nudge added.
        QCOMPARE(h.player->callsStartingWith("seek"), QStringList({FakePreviewPlayer::seekLine(1s + step + nudge),
                                                                   FakePreviewPlayer::seekLine(1s + 2 * step + nudge),
                                                                   FakePreviewPlayer::seekLine(1s + 3 * step + nudge)}));
        // Positions from before the player took the seeks do not move the
        // playhead, neither while they settle nor once they have.
        h.player->emitPosition(1s);
        QCOMPARE(p.position(), Micros(1s));
        h.player->emitPosition(5s);
        h.player->completeHeld();
        // Waits until the held seeks finish and the pending target clears; the 5 s reported just
        // before must still be ignored.
        QTRY_VERIFY(!p.pendingSeekTarget());
        QCOMPARE(p.position(), Micros(1s));
        // What the player reports after it took them is where it landed.
        h.player->emitPosition(1s + 3 * step);
        QCOMPARE(p.position(), Micros(1s + 3 * step));
    }

    void probedRotationAndTransportStreamOffsetReachThePlayer()
    {
        PreviewHome h;
        auto p = h.probe();
        // Loads an mpegts file with keyframes at 0, 2 and 4 s and rotation -90; the player is
        // expected to get rotation 270 (-90 + 360) and a demuxer offset for high-precision seeks.
        p.loadVideo(25.0, 6s, {0s, 2s, 4s}, "mpegts", -90.0);
        QTRY_VERIFY(h.player->calls.contains("hr-seek-demuxer-offset 2.500"));
        QVERIFY(h.player->calls.contains("rotation 270"));
        const int calls = h.player->calls.size();
        // Reloading the same values triggers a rebuild, but the call count must not grow, so
        // unchanged properties are not sent again.
        p.loadVideo(25.0, 6s, {0s, 2s, 4s}, "mpegts", -90.0);
        QTRY_VERIFY(p.rebuildCount() > 0);
        QCoreApplication::processEvents();
        QCOMPARE(h.player->calls.size(), calls);  // set once per value
        // Other containers need no offset.
        PreviewHome other;
        auto q = other.probe();
        q.loadVideo(25.0, 6s, {0s, 2s, 4s});
        QTRY_VERIFY(other.player->calls.contains("rotation 0"));
        QVERIFY(other.player->callsStartingWith("hr-seek").isEmpty());
    }

    void seeksAreClamped()
    {
        PreviewHome h;
        auto p = h.probe();
        p.loadVideo(25.0, 10s);
        // From position 0, stepping back 5 s clamps to 0; seeking to 12 s in a 10 s video clamps
        // to the duration.
        p.seekRelative(-5s);
        p.seekTo(12s);
        QCOMPARE(h.player->callsStartingWith("seek"),
                 QStringList({FakePreviewPlayer::seekLine(0s), FakePreviewPlayer::seekLine(10s)}));
    }

    // Keyframes sit at 8, 10 and 12 s. A position up to 1 ms past a keyframe counts as on it, so
    // stepping back skips it (+1 ms goes to 8 s), while +2 ms is past it and goes back to 10 s. An
    // expected value of -1 means no seek, since 8.0005 s counts as on the first keyframe and
    // nothing is earlier.
    void keyframeSteps_data()
    {
        QTest::addColumn<qint64>("positionUs");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<qint64>("expectedUs");
        // On a keyframe at 10 s the next step skips it.
        QTest::newRow("forward from on it") << qint64(10'000'000) << true << qint64(12'000'000);
        QTest::newRow("back from +0 ms") << qint64(10'000'000) << false << qint64(8'000'000);
        QTest::newRow("back from +1 ms") << qint64(10'001'000) << false << qint64(8'000'000);
        QTest::newRow("back from +2 ms") << qint64(10'002'000) << false << qint64(10'000'000);
        QTest::newRow("forward from -2 ms") << qint64(9'998'000) << true << qint64(10'000'000);
        QTest::newRow("none before the first") << qint64(8'000'500) << false << qint64(-1);
    }
    void keyframeSteps()
    {
        QFETCH(qint64, positionUs);
        QFETCH(bool, forward);
        QFETCH(qint64, expectedUs);
        PreviewHome h;
        auto p = h.probe();
        p.loadVideo(25.0, 20s, {8s, 10s, 12s});
        p.setPosition(Micros(positionUs));
        p.seekKeyframe(forward);
        const QStringList seeks = h.player->callsStartingWith("seek");
        if (expectedUs < 0) QVERIFY(seeks.isEmpty());
        else QCOMPARE(seeks, QStringList{FakePreviewPlayer::seekLine(Micros(expectedUs))});
    }

    void keyframeStepsWaitForTheScan()
    {
        PreviewHome h;
        auto p = h.probe();
        // An empty keyframe list stands for markers still being scanned: the buttons show but stay
        // disabled, and the key press sends no seek.
        p.loadVideo(25.0, 20s, {});
        QTRY_VERIFY(p.transport()->previousKeyframeButton()->isVisibleTo(p.transport()));
        QVERIFY(!p.transport()->previousKeyframeButton()->isEnabled());
        QCOMPARE(p.transport()->nextKeyframeButton()->toolTip(), "Next keyframe unavailable while markers load");
        p.seekKeyframe(true);
        QVERIFY(h.player->callsStartingWith("seek").isEmpty());
    }

    void clipBoundariesWalkAndWrap()
    {
        PreviewHome h;
        auto p = h.probe();
        p.loadVideo(25.0, 60s);
        // List order differs from timeline order: clip 2 comes first in time.
        p.setClipRanges({{20s, 30s}, {5s, 10s}, {40s, 50s}}, 1);
        p.setPosition(5s);
        // Home on the first clip's start wraps to the last clip's end.
        p.clipStart();
        QCOMPARE(p.selected(), std::optional<int>(2));
        QCOMPARE(h.player->callsStartingWith("seek").last(), FakePreviewPlayer::seekLine(50s));
        // End on the last clip's end wraps to the first clip's start.
        p.setPosition(50s);
        p.clipEnd();
        QCOMPARE(p.selected(), std::optional<int>(1));
        QCOMPARE(h.player->callsStartingWith("seek").last(), FakePreviewPlayer::seekLine(5s));
        // Away from the boundary it only goes there.
        p.setPosition(25s);
        p.clipStart();
        // At 25 s, clip start seeks to the selected clip's start at 5 s and leaves the selection
        // as it is.
        QCOMPARE(p.selected(), std::optional<int>(1));
        QCOMPARE(h.player->callsStartingWith("seek").last(), FakePreviewPlayer::seekLine(5s));
    }

    void oneClipWalksToItself()
    {
        PreviewHome h;
        auto p = h.probe();
        p.loadVideo(25.0, 60s);
        p.setClipRanges({{5s, 10s}}, 0);
        // 20 ms is under the 40 ms frame step at 25 fps, so the playhead counts as on the clip
        // start, and with one clip the wrap goes to that clip's own end.
        p.setPosition(5s + 20ms);  // within one frame step
        p.clipStart();
        QCOMPARE(p.selected(), std::optional<int>(0));
        QCOMPARE(h.player->callsStartingWith("seek").last(), FakePreviewPlayer::seekLine(10s));
    }

    // Crosses looping with whether the clip's end meets the media's end, where the player reports
    // end of file and pauses instead of passing the clip end.
    void clipPreviewAtItsEnd_data()
    {
        QTest::addColumn<bool>("loop");
        QTest::addColumn<bool>("atMediaEnd");
        QTest::newRow("loops at the clip end") << true << false;
        QTest::newRow("stops at the clip end") << false << false;
        QTest::newRow("loops at the media end") << true << true;
        QTest::newRow("stops at the media end") << false << true;
    }
    void clipPreviewAtItsEnd()
    {
        QFETCH(bool, loop);
        QFETCH(bool, atMediaEnd);
        PreviewHome h;
        auto p = h.probe();
        p.loadVideo(25.0, 10s);
        p.setLoop(loop);
        // The second clip ends where the media ends.
        p.setClipRanges({{2s, 4s}, {8s, 10s}}, atMediaEnd ? 1 : 0);
        const Micros start = atMediaEnd ? 8s : 2s;
        p.previewClip();
        // The last command must be the seek to the clip start, which begins the preview.
        QCOMPARE(h.player->calls.mid(h.player->calls.size() - 1), QStringList{FakePreviewPlayer::seekLine(start)});
        // Waits for the start phase to end before checking that playback runs and a preview end is
        // set.
        QTRY_VERIFY(!p.isStartingClipPreview());
        QVERIFY(p.isPlaying());
        QVERIFY(p.clipPreviewEnd());
        // Cleared so the checks below see only the reaction to reaching the end.
        h.player->calls.clear();

        if (atMediaEnd) {
            // libmpv stops short of the duration and pauses there.
            h.player->emitPosition(9'977ms);
            h.player->emitEofReached(true);
            h.player->emitPaused(true);
        } else {
            // 10 ms past the clip's 4 s end is enough to trigger the end handling.
            h.player->emitPosition(4s + 10ms);
        }
        if (loop) {
            // Looping seeks back to the clip start, then plays again, and the preview stays
            // active.
            QTRY_COMPARE(h.player->calls, QStringList({FakePreviewPlayer::seekLine(start), "play"}));
            QTRY_VERIFY(!p.isLoopingClipPreview());
            QVERIFY(p.clipPreviewEnd());  // still previewing
            QVERIFY(p.isPlaying());
        } else {
            // Without looping the preview ends, nothing restarts playback, and the player stays
            // paused.
            QTRY_VERIFY(!p.clipPreviewEnd());
            QVERIFY(!h.player->calls.contains("play"));
            QVERIFY(!p.isPausingClipPreview());
            QVERIFY(!p.isPlaying());
        }
    }

    void aPauseFromOutsideEndsTheClipPreview()
    {
        PreviewHome h;
        auto p = h.probe();
        p.loadVideo(25.0, 10s);
        p.setClipRanges({{2s, 4s}}, 0);
        p.previewClip();
        QTRY_VERIFY(!p.isStartingClipPreview());
        // A pause the preview did not ask for ends the preview.
        h.player->emitPaused(true);
        QVERIFY(!p.clipPreviewEnd());
    }

    void previewingAgainWhilePlayingPauses()
    {
        PreviewHome h;
        auto p = h.probe();
        p.loadVideo(25.0, 10s);
        p.setClipRanges({{2s, 4s}}, 0);
        p.previewClip();
        QTRY_VERIFY(!p.isStartingClipPreview() && p.isPlaying());
        // A second preview request while playing pauses and ends the preview instead of restarting
        // it.
        p.previewClip();
        QCOMPARE(h.player->calls.last(), "pause");
        QTRY_VERIFY(!p.clipPreviewEnd());
        QVERIFY(!p.isPlaying());
    }

    void anInvalidClipIsNotPreviewed()
    {
        PreviewHome h;
        auto p = h.probe();
        p.loadVideo(25.0, 10s);
        // The end comes before the start, so neither a seek nor a preview happens.
        p.setClipRanges({{4s, 2s}}, 0);
        p.previewClip();
        QVERIFY(h.player->callsStartingWith("seek").isEmpty());
        QVERIFY(!p.clipPreviewEnd());
    }

    void aFailedSeekLetsThePlayheadFollowThePlayer()
    {
        PreviewHome h;
        auto p = h.probe();
        p.loadVideo(25.0, 10s);
        // Makes the fake fail seeks. The target stays pending until a position arrives, then the
        // playhead follows what the player reports.
        h.player->seekError = QStringLiteral("error running command");
        p.seekTo(5s);
        QVERIFY(p.pendingSeekTarget());
        h.player->emitPosition(1s);
        QTRY_VERIFY(!p.pendingSeekTarget());
        QCOMPARE(p.position(), Micros(1s));
        h.player->emitPosition(1'040ms);
        QCOMPARE(p.position(), Micros(1'040ms));
    }

    void positionsTakeTheNarrowPath()
    {
        PreviewHome h;
        auto p = h.probe();
        p.loadVideo(25.0, 10s);
        QTRY_VERIFY(p.transport()->playButton()->isEnabled());
        const int rebuilds = p.rebuildCount();
        // Fifty reports 40 ms apart reach 50 × 40 ms = 2 s. The position and label update, yet the
        // rebuild count must not change, even after processEvents flushes queued work.
        for (int i = 1; i <= 50; ++i) h.player->emitPosition(Micros(i * 40'000));
        QCOMPARE(p.position(), Micros(2s));
        QCOMPARE(p.transport()->positionLabel()->text(), "00:00:02.000 / 00:00:10.000");
        QCoreApplication::processEvents();
        QCOMPARE(p.rebuildCount(), rebuilds);
    }

    void sliderDragsSendThrottledKeyframeSeeksThenAnExactOne()
    {
        PreviewHome h;
        auto p = h.probe();
        p.loadVideo(25.0, 10s);
        // While dragging, the position follows the pointer at once. Throttling lets one keyframe
        // seek go out for the latest value, 500 ms, and player reports are ignored until the
        // release sends an exact seek.
        p.beginSlider();
        for (int i = 1; i <= 5; ++i) p.updateSlider(Micros(i * 100'000));
        QCOMPARE(p.position(), Micros(500ms));
        QTRY_COMPARE(h.player->callsStartingWith("seek"),
                     QStringList{FakePreviewPlayer::seekLine(500ms, SeekMode::keyframe)});
        h.player->emitPosition(100ms);  // the player lags behind the pointer
        QCOMPARE(p.position(), Micros(500ms));
        p.endSlider(600ms);
        QCOMPARE(h.player->callsStartingWith("seek").last(), FakePreviewPlayer::seekLine(600ms));
    }

    void muteAndUnmute()
    {
        PreviewHome h;
        auto p = h.probe();
        QTRY_VERIFY(h.player);
        p.sliderVolume(70, true);
        // Muting sends volume 0 and remembers 70, which unmuting restores.
        p.toggleMute();
        QCOMPARE(p.volume(), 0.0);
        QCOMPARE(h.player->calls.last(), "volume 0");
        p.toggleMute();
        QCOMPARE(p.volume(), 70.0);
        QCOMPARE(h.player->calls.last(), "volume 70");
        // Dragging to 0 and unmuting restores the last volume above 0.
        p.sliderVolume(40, false);
        p.sliderVolume(0, true);
        p.toggleMute();
        QCOMPARE(p.volume(), 40.0);
    }

    void savedVolumeZeroUnmutesToFull()
    {
        // With 0 saved there is no earlier volume above 0 to restore, so unmuting goes to full
        // volume, 100.
        PreviewHome h(savedVolumeDocument(0));
        auto p = h.probe();
        QTRY_COMPARE(h.player->calls.value(0), QString("volume 0"));
        QCOMPARE(p.volume(), 0.0);
        QTRY_COMPARE(p.transport()->muteButton()->toolTip(), "Unmute preview (M)");
        p.toggleMute();
        QCOMPARE(p.volume(), 100.0);
    }

    void volumeSliderClicksApplyAndSave()
    {
        PreviewHome h;
        auto p = h.probe();
        p.loadVideo(25.0, 10s);
        QSlider* slider = p.transport()->volumeSlider();
        QTRY_VERIFY(slider->isEnabled());
        const int writes = h.store->writes();
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_Left);  // no sliderMoved, no sliderReleased
        // One Left key step lowers the volume from 100 to 99 and applies it at once, though no
        // drag signal fires.
        QCOMPARE(p.volume(), 99.0);
        QCOMPARE(h.player->calls.last(), "volume 99");
        // The save may come later, so the test waits for the store's write count to grow.
        QTRY_VERIFY(h.store->writes() > writes);
    }

    void surfaceLetterboxesOnBlackWithTheCueOver()
    {
        VideoSurface surface;
        surface.resize(400, 400);
        QImage frame(200, 100, QImage::Format_ARGB32_Premultiplied);
        frame.fill(QColor(Qt::red));
        surface.setFrame(frame);
        // A 200×100 frame scaled into 400×400 keeps its aspect: 400×200, centred, so the top is at
        // (400 − 200) / 2 = 100.
        QCOMPARE(surface.pictureRect(), QRectF(0, 100, 400, 200));
        QImage shot = surface.grab().toImage();
        QCOMPARE(shot.pixelColor(200, 50), QColor(Qt::black));
        QCOMPARE(shot.pixelColor(200, 350), QColor(Qt::black));
        QCOMPARE(shot.pixelColor(200, 200), QColor(Qt::red));

        QImage white(400, 400, QImage::Format_ARGB32_Premultiplied);
        white.fill(QColor(Qt::white));
        surface.setFrame(white);
        surface.setSubtitleText("Hi");
        shot = surface.grab().toImage();
        // One line at line height 1.4 of 32 px, 24 px above the bottom, on
        // translucent black (white turns grey under it), only as wide as the text.
        const int lineTop = 400 - 24 - qRound(32 * 1.4);
        auto greys = [&](int y) {
            int n = 0;
            for (int x = 0; x < 400; ++x)
                if (qAbs(shot.pixelColor(x, y).red() - 85) <= 3) ++n;
            return n;
        };
        // Just inside the box some pixels are grey, but fewer than half the width, so the box is
        // as wide as the text only. Two rows above it and 20 px from the bottom, inside the 24 px
        // margin, there are none.
        QVERIFY2(greys(lineTop + 1) > 10 && greys(lineTop + 1) < 200, qPrintable(QString::number(greys(lineTop + 1))));
        QCOMPARE(greys(lineTop - 2), 0);
        QCOMPARE(greys(400 - 20), 0);
    }

    // The frames over the video are laid out for the area they cover, also
    // after a change of its size that nothing else in the state follows.
    void theCropOverlayFollowsTheAreasSize()
    {
        PreviewHome h;
        PellorinHomeProbe p = h.probe();
        p.loadVideo(25.0, 10s);
        // Laid out means the overlay exists, has a width, and has geometry whose canvas size
        // equals its own size.
        auto laidOut = [&] {
            CropOverlay* overlay = p.overlay();
            return overlay && overlay->width() > 0 && overlay->model().geometry &&
                   overlay->model().geometry->canvasSize == QSizeF(overlay->size());
        };
        QTRY_VERIFY(laidOut());
        const QSize before = p.overlay()->size();
        // Resizing the window changes only the overlay's area, which the geometry must still
        // follow.
        h.home->resize(1000, 640);
        QTRY_VERIFY(p.overlay()->size() != before);
        QVERIFY2(laidOut(), qPrintable(QString("painted for %1 x %2, the area is %3 x %4")
                                           .arg(p.overlay()->model().geometry->canvasSize.width())
                                           .arg(p.overlay()->model().geometry->canvasSize.height())
                                           .arg(p.overlay()->width())
                                           .arg(p.overlay()->height())));
    }

    void transportRowFollowsTheState()
    {
        PreviewHome h;
        auto p = h.probe();
        TransportRow* row = p.transport();
        // Before any video loads, play and seeks are disabled, and the keyframe and clip buttons
        // are hidden.
        QTRY_VERIFY(!row->playButton()->isEnabled());
        for (QToolButton* b : row->seekButtons()) QVERIFY(!b->isEnabled());
        QVERIFY(!row->previousKeyframeButton()->isVisibleTo(row));
        QVERIFY(!row->clipStartButton()->isVisibleTo(row));
        p.loadVideo(25.0, 10s, {0s, 2s});
        p.setClipRanges({{1s, 3s}}, 0);
        QTRY_VERIFY(row->playButton()->isEnabled());
        for (QToolButton* b : row->seekButtons()) QVERIFY(b->isEnabled());
        QVERIFY(row->nextKeyframeButton()->isEnabled());
        QCOMPARE(row->nextKeyframeButton()->toolTip(), "Next keyframe (Shift + Right Arrow)");
        QVERIFY(row->clipStartButton()->isVisibleTo(row));
        QVERIFY(row->selectionLabel()->isVisibleTo(row));
        // The selection label shows start, end and, in brackets, the length: 3 s − 1 s = 2 s.
        QCOMPARE(row->selectionLabel()->text(), "00:00:01.000 - 00:00:03.000 (00:00:02.000)");
        // An unpause from the player switches the play button's tooltip to Pause.
        h.player->emitPaused(false);
        QTRY_COMPARE(row->playButton()->toolTip(), "Pause (Space)");
        QVERIFY(p.surface()->isVisible());
    }
};

// QTEST_MAIN creates the application and runs every private slot as a test; the moc include is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestHomePreview)
#include "test_home_preview.moc"
