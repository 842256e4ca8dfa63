/*
 * Tests the reframe point operations on a clip. It covers drawing fresh ids, ensuring the locked
 * start point exists, finding a point near a playhead, updating, adding and deleting points, and
 * converting to clip-relative time. It also covers hit testing and culling markers on the timeline
 * strip, dragging a point along the strip, and reading points from JSON. Each test builds a clip
 * that runs from 10 s to 20 s with clipWith, using clip-relative point times. Ids come from
 * scripted sources, so every drawn id is known in advance.
 */
#include <QtTest>

#include "app/reframe/reframe_logic.h"
#include "models/json_util.h"

using namespace pellorin;
using namespace std::chrono_literals;

namespace {

// Every point made here eases in and out, so easing never decides an outcome in these tests.
ReframePoint point(const QString& id, std::chrono::microseconds time, double x, bool locked = false)
{
    return ReframePoint({.id = id, .time = time, .x = x, .easing = ReframeEasing::easeInOut, .locked = locked});
}

// The motion flag lets tests start with motion crop off and check which operations turn it on.
ClipItem clipWith(const QList<ReframePoint>& points, bool motion = true)
{
    return ClipItem({.id = "c1",
                     .start = 10s,
                     .end = 20s,
                     .transform = ClipTransformSettings({.motionCropEnabled = motion, .reframePoints = points})});
}

// Gives the listed ids in turn.
IdSource scripted(QStringList ids)
{
    // The list sits behind a shared_ptr so that every copy of the returned IdSource draws from the
    // same remaining ids.
    auto rest = std::make_shared<QStringList>(std::move(ids));
    // Once the script runs out, every further draw gives "last".
    return [rest] { return rest->isEmpty() ? QStringLiteral("last") : rest->takeFirst(); };
}

QStringList idsOf(const ClipItem& clip)
{
    QStringList ids;
    for (const ReframePoint& p : clip.transform().reframePoints()) ids << p.id();
    return ids;
}

}  // namespace

class ReframeLogicTest : public QObject {
    Q_OBJECT
private slots:
    void freshIdsAreDrawnUntilUnique()
    {
        const QList<ReframePoint> points{point("a", 0s, 0.5), point("b", 1s, 0.5)};
        // "a" and "b" are already taken and the empty id is refused, so the fourth draw, "c", is
        // the one returned.
        QCOMPARE(freshReframePointId(points, scripted({"a", "b", "", "c"})), QStringLiteral("c"));
        // There is already a point at 0 s ("a"), so it is kept as the locked start point. No id is
        // drawn, which is why "x" never appears.
        const ClipTransformSettings started =
            withRequiredStartReframePoint(clipWith(points, false).transform(), scripted({"x"}));
        QVERIFY(started.motionCropEnabled());
        QVERIFY(started.reframePoints().first().locked());
        QCOMPARE(started.reframePoints().first().id(), QStringLiteral("a"));

        // The only point sits at 1 s, so a new locked start point is inserted at 0 s with x 0.5.
        // Its id is drawn: "b" is refused as taken, so "n" is used.
        const ClipTransformSettings fresh =
            withRequiredStartReframePoint(clipWith({point("b", 1s, 0.2)}, false).transform(), scripted({"b", "n"}));
        QCOMPARE(fresh.reframePoints().size(), 2);
        QCOMPARE(fresh.reframePoints().first().id(), QStringLiteral("n"));
        QCOMPARE(fresh.reframePoints().first().time(), 0us);
        QCOMPARE(fresh.reframePoints().first().x(), 0.5);
        QVERIFY(fresh.reframePoints().first().locked());
    }

    void pointAtClipPosition_data()
    {
        QTest::addColumn<qint64>("relMs");
        QTest::addColumn<QString>("expected");  // "" for none
        // The clip has points at 0, 2, 3 and 3.1 s. Being 100 or 125 ms after p2 still finds it,
        // while 200 ms after does not.
        QTest::newRow("100 ms after a point") << qint64(2100) << "p2";
        QTest::newRow("125 ms is still near") << qint64(2125) << "p2";
        QTest::newRow("200 ms after a point") << qint64(2200) << "";
        // At 2.5 s both p2 and p3 are 500 ms away, which is out of reach for either, so nothing is
        // found. The tie within reach is tested in equalDistanceTakesEarlier.
        QTest::newRow("equally near takes the earlier") << qint64(2500) << "";
        // At 2.95 s, p3 is 50 ms away and p4 is 150 ms away, so the nearer p3 wins.
        QTest::newRow("between two near points") << qint64(2950) << "p3";
        QTest::newRow("at the start") << qint64(0) << "p0";
    }
    void pointAtClipPosition()
    {
        QFETCH(qint64, relMs);
        QFETCH(QString, expected);
        const ClipItem clip =
            clipWith({point("p0", 0s, 0.5, true), point("p2", 2s, 0.1), point("p3", 3s, 0.9), point("p4", 3100ms, 0.3)});
        const auto found = reframePointAtClipPosition(clip, std::chrono::milliseconds(relMs));
        QCOMPARE(found ? found->id() : QString(), expected);
    }

    void equalDistanceTakesEarlier()
    {
        const ClipItem clip = clipWith({point("a", 1000ms, 0.1), point("b", 1200ms, 0.9)});
        // At 1.1 s both points are exactly 100 ms away, and the earlier one, "a", is returned.
        QCOMPARE(reframePointAtClipPosition(clip, 1100ms)->id(), QStringLiteral("a"));
    }

    void updateAndDelete()
    {
        const ClipItem clip = clipWith({point("s", 0s, 0.5, true), point("m", 2s, 0.2)});
        // An update that changes nothing, or that names an unknown id, returns no clip. Callers
        // can therefore tell whether there was a real edit.
        QVERIFY(!withUpdatedReframePoint(clip, point("m", 2s, 0.2)));  // nothing changes
        QVERIFY(!withUpdatedReframePoint(clip, point("zz", 2s, 0.2)));
        // The locked start point accepts a new x (0.8) but keeps its time at 0, even though 3 s
        // was asked for.
        const auto moved = withUpdatedReframePoint(clip, point("s", 3s, 0.8, true));
        QVERIFY(moved);
        QCOMPARE(findReframePoint(*moved, "s")->time(), 0us);
        QCOMPARE(findReframePoint(*moved, "s")->x(), 0.8);
        // Deleting the locked start point, or an unknown id, is refused.
        QVERIFY(!withDeletedReframePoint(clip, "s"));
        QVERIFY(!withDeletedReframePoint(clip, "zz"));
        QCOMPARE(idsOf(*withDeletedReframePoint(clip, "m")), QStringList({"s"}));

        // Adding a point also turns motion crop on. The new point is placed after "s" in time
        // order.
        const ClipItem added = withAddedReframePoint(clipWith({point("s", 0s, 0.5, true)}, false), "n", 1500ms, 0.3);
        QVERIFY(added.transform().motionCropEnabled());
        QCOMPARE(idsOf(added), QStringList({"s", "n"}));
        // Unlike withDeletedReframePoint, withoutReframePoint returns the clip itself rather than
        // an optional.
        QCOMPARE(idsOf(withoutReframePoint(added, "n")), QStringList({"s"}));
        QCOMPARE(activeReframeX(added, QString("n"), 0s), 0.3);
        // An unknown id falls back to a value that, at 0 s, equals the start point's 0.5.
        QCOMPARE(activeReframeX(added, QString("gone"), 0s), 0.5);
    }

    void clipRelative()
    {
        const ClipItem clip = clipWith({});
        // Positions are clamped to the clip. 5 s lies before the start at 10 s and gives 0. 30 s
        // lies after the end at 20 s and gives the full 10 s length.
        QCOMPARE(clipRelativePosition(clip, 5s), 0us);
        QCOMPARE(clipRelativePosition(clip, 12s), std::chrono::microseconds(2s));
        QCOMPARE(clipRelativePosition(clip, 30s), std::chrono::microseconds(10s));
    }

    void stripHitAndCulling_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("expected");
        QTest::newRow("on the fixed point") << 100.0 << "p0";
        // p3 lies at 130 px and p4 at 131 px. At 130.6, p4 is 0.4 px away against p3's 0.6, so p4
        // wins.
        QTest::newRow("the later when strictly nearer") << 130.6 << "p4";
        QTest::newRow("the earlier when equally near") << 130.5 << "p3";
        // p2 lies at 120 px, and 8 px away is still within reach. At 140, the nearest point (p4 at
        // 131) is 9 px away and is missed.
        QTest::newRow("8 px is still a hit") << 112.0 << "p2";
        QTest::newRow("beyond 8 px") << 140.0 << "";
    }
    void stripHitAndCulling()
    {
        QFETCH(double, x);
        QFETCH(QString, expected);
        // 10 px a second; the clip starts at 10 s.
        const ClipItem clip = clipWith({point("p0", 0s, 0.5, true), point("p2", 2s, 0.1), point("p3", 3s, 0.9),
                                        point("p4", 3100ms, 0.3), point("late", 30s, 0.3)});
        QCOMPARE(hitTestReframePoint(clip, x, 100000, 1000).value_or(QString()), expected);
        // Only p2 passes the culling, drawn 5 px from the 115 px offset (120 − 115) and marked as
        // selected because it is the named id.
        const QList<ReframeStripMarker> visible = reframeStripMarkers(clip, QString("p2"), 100000, 1000, 115, 10, 2);
        QCOMPARE(visible.size(), 1);
        QCOMPARE(visible[0].id, QStringLiteral("p2"));
        QCOMPARE(visible[0].x, 5.0);
        QVERIFY(visible[0].selected);
        // "late" lies beyond the clip's end: neither drawn nor hit there.
        QCOMPARE(reframeStripMarkers(clip, {}, 100000, 1000, 0, 1000, 0).size(), 4);
        // At 200 px, the clip's end at 20 s, nothing is hit: "late" is not pulled back to the end
        // for hit testing.
        QVERIFY(!hitTestReframePoint(clip, 200, 100000, 1000));
    }

    // A drag step along the strip. 10 ms a pixel; the clip lies at 10..20 s
    // with points s (fixed, 0 s), a (2 s) and b (5 s).
    void pointMovedOnTimeline_data()
    {
        // A 60000 ms timeline across 6000 px gives 10 ms a pixel. So x 1400 is timeline 14000 ms,
        // which is 4000 ms into a clip starting at 10 s.
        QTest::addColumn<QString>("id");
        QTest::addColumn<double>("x");
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<qint64>("clipStartUs");
        QTest::addColumn<bool>("moves");  // a step at all
        QTest::addColumn<qint64>("playheadMs");
        QTest::addColumn<qint64>("timeMs");  // the point's new time, -1 when the clip is unchanged
        QTest::addColumn<QStringList>("order");
        const QStringList kept{"s", "a", "b"};
        QTest::newRow("inside the clip") << "a" << 1400.0 << qint64(60000) << qint64(10'000'000) << true
                                         << qint64(14000) << qint64(4000) << kept;
        // 1400.06 px is 14000.6 ms, which rounds to 14001 ms on the timeline and 4001 ms in the
        // clip.
        QTest::newRow("rounded to the millisecond")
            << "a" << 1400.06 << qint64(60000) << qint64(10'000'000) << true << qint64(14001) << qint64(4001) << kept;
        // Moving "a" to 8000 ms takes it past "b" at 5000 ms, and the points are re-sorted into s,
        // b, a.
        QTest::newRow("past its neighbour") << "a" << 1800.0 << qint64(60000) << qint64(10'000'000) << true
                                            << qint64(18000) << qint64(8000) << QStringList{"s", "b", "a"};
        QTest::newRow("past the clip's end stops there")
            << "b" << 4000.0 << qint64(60000) << qint64(10'000'000) << true << qint64(20000) << qint64(10000) << kept;
        // 300 px is 3000 ms, which is clamped to the clip start. "b" lands at 0 and is placed
        // after the locked "s".
        QTest::newRow("before the clip's start stops there")
            << "b" << 300.0 << qint64(60000) << qint64(10'000'000) << true << qint64(10000) << qint64(0)
            << QStringList{"s", "b", "a"};
        // 1200 px lands "a" exactly on its own 2000 ms. The playhead still moves, but no changed
        // clip is returned.
        QTest::newRow("no travel changes no clip")
            << "a" << 1200.0 << qint64(60000) << qint64(10'000'000) << true << qint64(12000) << qint64(-1) << kept;
        // The start at 10000.4 ms clamps the drag there. The playhead is reported as 10000 ms and
        // the point time as 0.
        QTest::newRow("a start between milliseconds") << "a" << 1000.0 << qint64(60000) << qint64(10'000'400) << true
                                                      << qint64(10000) << qint64(0) << QStringList{"s", "a", "b"};
        QTest::newRow("the fixed start point")
            << "s" << 1400.0 << qint64(60000) << qint64(10'000'000) << false << qint64(0) << qint64(-1) << kept;
        QTest::newRow("an unknown point")
            << "zz" << 1400.0 << qint64(60000) << qint64(10'000'000) << false << qint64(0) << qint64(-1) << kept;
        QTest::newRow("no duration") << "a" << 1400.0 << qint64(0) << qint64(10'000'000) << false << qint64(0)
                                     << qint64(-1) << kept;
    }
    void pointMovedOnTimeline()
    {
        QFETCH(QString, id);
        QFETCH(double, x);
        QFETCH(qint64, durationMs);
        QFETCH(qint64, clipStartUs);
        QFETCH(bool, moves);
        QFETCH(qint64, playheadMs);
        QFETCH(qint64, timeMs);
        QFETCH(QStringList, order);
        const ClipItem clip = clipWith({point("s", 0s, 0.5, true), point("a", 2s, 0.2), point("b", 5s, 0.8)})
                                  .copyWith({.start = std::chrono::microseconds(clipStartUs)});
        // The last argument is the strip width in pixels, which sets the milliseconds per pixel.
        const auto move = reframePointMovedTo(clip, id, x, durationMs, 6000.0);
        QCOMPARE(move.has_value(), moves);
        if (!move) return;
        QCOMPARE(move->timeMs, playheadMs);
        QCOMPARE(move->clip.has_value(), timeMs >= 0);
        if (!move->clip) return;
        QCOMPARE(findReframePoint(*move->clip, id)->time(), std::chrono::microseconds(std::chrono::milliseconds(timeMs)));
        QCOMPARE(idsOf(*move->clip), order);
        // Only the time changes.
        QCOMPARE(findReframePoint(*move->clip, id)->x(), findReframePoint(clip, id)->x());
        // A width of zero gives no move at all.
        QCOMPARE(reframePointMovedTo(clip, id, x, durationMs, 0.0).has_value(), false);
    }

    // Two id-less points at 1000 ms used to be read with the same id, and a
    // delete then removed both.
    void repeatedIdsAreReadApart()
    {
        const Json json = Json::parse(R"({"motionCropEnabled": true, "reframePoints": [
            {"timeMs": 0, "x": 0.5, "locked": true},
            {"timeMs": 1000, "x": 0.2}, {"timeMs": 1000, "x": 0.8},
            {"id": "dup", "timeMs": 2000, "x": 0.1}, {"id": "dup", "timeMs": 3000, "x": 0.9}]})");
        // Reading gives each id-less point, and each repeat of "dup", an id of its own, so all
        // five ids differ and deleting one removes exactly one.
        const ClipTransformSettings t = ClipTransformSettings::fromJson(json);
        QCOMPARE(t.reframePoints().size(), 5);
        QSet<QString> ids;
        for (const ReframePoint& p : t.reframePoints()) ids.insert(p.id());
        QCOMPARE(ids.size(), 5);
        const ClipItem clip = ClipItem({.id = "c", .start = 0s, .end = 10s, .transform = t});
        const QString second = t.reframePoints()[1].id();
        const auto deleted = withDeletedReframePoint(clip, second);
        QVERIFY(deleted);
        QCOMPARE(deleted->transform().reframePoints().size(), 4);
        // One of the two "dup" points keeps its id from the JSON.
        QVERIFY(ids.contains("dup"));
    }
};

QTEST_GUILESS_MAIN(ReframeLogicTest)
#include "test_reframe_logic.moc"
