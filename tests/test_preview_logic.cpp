/*
 * Checks the preview's pure helpers with fixed microsecond values: frame and keyframe stepping,
 * timeline clamping, clip wrapping, demuxer offsets, mute toggling and letterbox fitting. Each
 * slot compares exact results, so no player or window is needed.
 */
#include <QtTest>

#include "app/preview/preview_logic.h"

using namespace std::chrono_literals;
using namespace pellorin::preview;
using Micros = std::chrono::microseconds;

class TestPreviewLogic : public QObject {
    Q_OBJECT
private slots:
    void frameSteps_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<bool>("known");
        QTest::addColumn<qint64>("stepUs");
        QTest::addColumn<qint64>("nudgeUs");
        // One frame at 25 fps lasts 1/25 s, which is 40000 µs. At 29.97 fps it lasts 1001/30000 s,
        // about 33366.7 µs, rounded to 33367. At 240 fps the nudge is 2083 µs, half the 4167 µs
        // step, while the slower rates expect 4000 µs.
        QTest::newRow("25 fps") << 25.0 << true << qint64(40000) << qint64(4000);
        QTest::newRow("29.97 fps") << 30000.0 / 1001 << true << qint64(33367) << qint64(4000);
        QTest::newRow("240 fps") << 240.0 << true << qint64(4167) << qint64(2083);
        // A missing, zero or negative rate falls back to a 33000 µs step.
        QTest::newRow("unknown") << 0.0 << false << qint64(33000) << qint64(4000);
        QTest::newRow("zero") << 0.0 << true << qint64(33000) << qint64(4000);
        QTest::newRow("negative") << -5.0 << true << qint64(33000) << qint64(4000);
    }
    void frameSteps()
    {
        QFETCH(double, fps);
        QFETCH(bool, known);
        QFETCH(qint64, stepUs);
        QFETCH(qint64, nudgeUs);
        // Rows marked unknown pass nullopt instead of their fps value.
        const auto step = frameSeekStep(known ? std::optional<double>(fps) : std::nullopt);
        QCOMPARE(step.count(), stepUs);
        QCOMPARE(frameStepNudge(step).count(), nudgeUs);
    }

    void clamping()
    {
        QCOMPARE(clampTimelinePosition(-1s, 10s), Micros(0));
        QCOMPARE(clampTimelinePosition(11s, 10s), Micros(10s));
        QCOMPARE(clampTimelinePosition(99s, 0s), Micros(99s));  // unknown duration: only zero limits
        // A missing or zero duration yields the fallback, while a positive one wins.
        QCOMPARE(effectiveDuration(std::nullopt, 5s), Micros(5s));
        QCOMPARE(effectiveDuration(Micros(0), 5s), Micros(5s));
        QCOMPARE(effectiveDuration(Micros(7s), 5s), Micros(7s));
    }

    void keyframeMargins()
    {
        const QList<Micros> keys{8s, 10s, 12s};
        // Forward from exactly 10 s skips the key it sits on. Backward, 1 ms past a key still
        // counts as on it, but 2 ms does not.
        QCOMPARE(keyframeStepTarget(keys, 10s, true), std::optional<Micros>(12s));
        QCOMPARE(keyframeStepTarget(keys, 10'001ms, false), std::optional<Micros>(8s));
        QCOMPARE(keyframeStepTarget(keys, 10'002ms, false), std::optional<Micros>(10s));
        QCOMPARE(keyframeStepTarget(keys, 12s, true), std::nullopt);
        QCOMPARE(keyframeStepTarget({}, 1s, false), std::nullopt);
    }

    void clipWalk()
    {
        // Stepping past either end wraps around, and a single clip stays at index 0.
        QCOMPARE(clipWalkIndex(0, 3, false), 2);
        QCOMPARE(clipWalkIndex(2, 3, true), 0);
        QCOMPARE(clipWalkIndex(0, 1, false), 0);
        // The 40 ms tolerance is inclusive: 5.040 s matches 5 s, but 5.041 s does not.
        QVERIFY(isAtTimelinePosition(5'040ms, 5s, 40ms));
        QVERIFY(!isAtTimelinePosition(5'041ms, 5s, 40ms));
    }

    void demuxerOffset()
    {
        // The expected offsets equal the widest keyframe gap plus 500 ms: gaps of 2, 2 and 2 s
        // give 2.5 s, and gaps of 1, 4 and 1 s give 4.5 s.
        QCOMPARE(hrSeekDemuxerOffset({0s, 2s, 4s}, 6s), Micros(2'500ms));
        QCOMPARE(hrSeekDemuxerOffset({0s, 1s, 5s}, 6s), Micros(4'500ms));
        QCOMPARE(hrSeekDemuxerOffset({0s, 1s}, 9s), Micros(8'500ms));  // the tail counts
        QVERIFY(needsHrSeekDemuxerOffset("mpegts"));
        QVERIFY(!needsHrSeekDemuxerOffset("mov,mp4,m4a,3gp,3g2,mj2"));
    }

    void clipEnd()
    {
        QVERIFY(clipPreviewEndReached(4s, 4s, false));
        // Stopping 33 ms short of the end is not the end unless the third argument is set.
        QVERIFY(!clipPreviewEndReached(9'977ms, 10'010ms, false));
        QVERIFY(clipPreviewEndReached(9'977ms, 10'010ms, true));
    }

    void volume()
    {
        // Toggling at the remembered level mutes. From zero it restores the remembered level, but
        // at least 1 and at most 100.
        QCOMPARE(toggledMuteVolume(70, 70), 0.0);
        QCOMPARE(toggledMuteVolume(0, 70), 70.0);
        QCOMPARE(toggledMuteVolume(0, 0), 1.0);
        QCOMPARE(toggledMuteVolume(0, 300), 100.0);
        QCOMPARE(volumeLevel(49), VolumeLevel::low);
        QCOMPARE(volumeLevel(50), VolumeLevel::loud);
        QCOMPARE(volumeLevel(0), VolumeLevel::off);
    }

    void letterbox()
    {
        // A 1920x1080 frame in 960x720 scales by 0.5 to 960x540 and is centred 90 px down. A
        // 1080x1920 frame in 960x540 scales by 0.28125 to 303.75 wide, starting at x = (960 -
        // 303.75) / 2 = 328.125.
        QCOMPARE(letterboxRect(QSizeF(1920, 1080), QSizeF(960, 720)), QRectF(0, 90, 960, 540));
        QCOMPARE(letterboxRect(QSizeF(1080, 1920), QSizeF(960, 540)), QRectF(328.125, 0, 303.75, 540));
        QVERIFY(letterboxRect(QSizeF(), QSizeF(10, 10)).isEmpty());
    }
};

QTEST_MAIN(TestPreviewLogic)
#include "test_preview_logic.moc"
