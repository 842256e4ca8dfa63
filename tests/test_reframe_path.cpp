/*
 * Tests how a clip's reframe points become a horizontal path over time. It covers bounding,
 * sorting and truncating the points to the clip, easing between neighbouring points, holding the
 * value before the first and after the last point, and handling points that share a millisecond or
 * lie past the clip's end. clipWith builds a motion-crop clip starting at 10 s; point times are
 * clip-relative milliseconds.
 */
#include <QtTest>

#include "models/reframe_path.h"

using namespace pellorin;
using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

ReframePoint point(const char* id, qint64 timeMs, double x, ReframeEasing easing = ReframeEasing::linear,
                   bool locked = false)
{
    return ReframePoint(
        {.id = QString::fromLatin1(id), .time = milliseconds(timeMs), .x = x, .easing = easing, .locked = locked});
}

ClipItem clipWith(const QList<ReframePoint>& points, microseconds length = microseconds(4'000'000))
{
    return ClipItem(
        {.id = QStringLiteral("c"),
         .start = microseconds(10'000'000),
         .end = microseconds(10'000'000) + length,
         .name = QStringLiteral("c"),
         .transform = ClipTransformSettings::defaults().copyWith({.motionCropEnabled = true, .reframePoints = points})});
}

}  // namespace

class ReframePathTest : public QObject {
    Q_OBJECT
private slots:
    void boundedPoints()
    {
        // Sorted by the clip's copy; bounding clamps, truncates to whole
        // milliseconds and puts the locked point at 0.
        QList<ReframePoint> points{point("a", 5000, 0.1), point("b", 1000, 0.2), point("locked", 2500, 0.3, {}, true)};
        points << ReframePoint({.id = "fraction", .time = microseconds(1'999'999), .x = 0.4});
        const auto bounded = reframe::boundedPoints(clipWith(points, microseconds(3'000'700)));
        QStringList ids;
        QList<qint64> times;
        for (const auto& p : bounded) {
            ids << p.id();
            times << p.time().count();
        }
        QCOMPARE(ids, (QStringList{"locked", "b", "fraction", "a"}));
        // "a" at 5 s is clamped to the 3'000'700 µs length and then truncated to 3'000'000. The
        // 1'999'999 µs point becomes 1'999'000.
        QCOMPARE(times, (QList<qint64>{0, 1'000'000, 1'999'000, 3'000'000}));
        // A clip of zero length leaves no points at all.
        QVERIFY(reframe::boundedPoints(clipWith(points, microseconds(0))).isEmpty());
    }

    void interpolation_data()
    {
        QTest::addColumn<int>("easing");
        QTest::addColumn<double>("halfway");
        QTest::newRow("linear") << int(ReframeEasing::linear) << 0.5;
        // The segment uses the easing of its first point, "a". Halfway, easeIn gives 0.2 + 0.6 ×
        // 0.25 = 0.35 and easeOut gives 0.2 + 0.6 × 0.75 = 0.65. The easeIn set on "b" plays no
        // part.
        QTest::newRow("ease in") << int(ReframeEasing::easeIn) << 0.35;
        QTest::newRow("ease out") << int(ReframeEasing::easeOut) << 0.65;
        QTest::newRow("ease in/out") << int(ReframeEasing::easeInOut) << 0.5;
    }
    void interpolation()
    {
        QFETCH(int, easing);
        QFETCH(double, halfway);
        const auto e = ReframeEasing(easing);
        const ClipItem clip = clipWith({point("a", 1000, 0.2, e), point("b", 3000, 0.8, ReframeEasing::easeIn)});
        // Before the first point, the path holds the first point's x. After the last point, it
        // holds the last point's x.
        QCOMPARE(reframe::interpolatedX(clip, microseconds(0)), 0.2);
        QCOMPARE(reframe::interpolatedX(clip, microseconds(1'000'000)), 0.2);
        QVERIFY(qAbs(reframe::interpolatedX(clip, microseconds(2'000'000)) - halfway) < 1e-12);
        QCOMPARE(reframe::interpolatedX(clip, microseconds(3'000'000)), 0.8);
        QCOMPARE(reframe::interpolatedX(clip, microseconds(3'900'000)), 0.8);
        // easeInOut's two halves meet: a quarter of the way is 2 * 0.25^2.
        if (e == ReframeEasing::easeInOut) {
            QVERIFY(qAbs(reframe::interpolatedX(clip, microseconds(1'500'000)) - (0.2 + 0.6 * 0.125)) < 1e-12);
            QVERIFY(qAbs(reframe::interpolatedX(clip, microseconds(2'500'000)) - (0.2 + 0.6 * 0.875)) < 1e-12);
        }
    }

    void fewPoints()
    {
        // With no points the path sits at 0.5. A single point holds its own x at every time.
        QCOMPARE(reframe::interpolatedX(clipWith({}), microseconds(1'000'000)), 0.5);
        QCOMPARE(reframe::interpolatedX(clipWith({point("a", 2000, 0.9)}), microseconds(0)), 0.9);
        QCOMPARE(reframe::interpolatedX(clipWith({point("a", 2000, 0.9)}), microseconds(3'000'000)), 0.9);
    }

    void pointsAtTheSameMillisecond()
    {
        const ClipItem clip =
            clipWith({point("a", 0, 0.0), point("b", 1000, 0.4), point("c", 1000, 1.0), point("d", 2000, 0.0)});
        const reframe::Path path = reframe::Path::of(clip);
        // Points b and c share 1000 ms, so no segment joins them. The path is a→b, then c→d.
        QCOMPARE(path.segments().size(), 2);
        // Halfway from 0.0 to 0.4 gives 0.2. Halfway from c's 1.0 to d's 0.0, at 1500 ms, gives
        // 0.5.
        QCOMPARE(path.at(microseconds(500'000)), 0.2);
        QCOMPARE(path.at(microseconds(1'000'000)), 0.4);  // the end of the way to b
        QCOMPARE(path.at(microseconds(1'500'000)), 0.5);  // on the way from c to d
    }

    void pointBeyondTheEndStandsAtTheEnd()
    {
        // Point b at 8 s is bounded to the clip's 2 s end. The ramp from 0 to 1 therefore finishes
        // at 2 s, and 1 s is halfway at 0.5.
        const ClipItem clip = clipWith({point("a", 0, 0.0), point("b", 8000, 1.0)}, microseconds(2'000'000));
        QCOMPARE(reframe::interpolatedX(clip, microseconds(1'000'000)), 0.5);
        QCOMPARE(reframe::interpolatedX(clip, microseconds(2'000'000)), 1.0);
    }
};

QTEST_GUILESS_MAIN(ReframePathTest)
#include "test_reframe_path.moc"
