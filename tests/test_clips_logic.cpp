#include <QtTest>

#include "app/clips/clips_logic.h"
#include "support/enum_printing.h"

// Registering these types lets QTest columns, QFETCH and QCOMPARE carry optional ints and clip
// statuses as QVariant values.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(pellorin::ClipStatus)
Q_DECLARE_METATYPE(std::optional<pellorin::ClipStatus>)

using namespace pellorin;
using namespace std::chrono_literals;
using std::chrono::microseconds;

namespace {

// Uses the id as the name too, so a test spells out only id, range and status; every other field
// keeps its Fields default.
ClipItem clip(const QString& id, microseconds start, microseconds end, ClipStatus status = ClipStatus::idle)
{
    return ClipItem(ClipItem::Fields{.id = id, .start = start, .end = end, .name = id, .status = status});
}

// Keeps only the list index of each ordered pair, so an ordering can be compared as a plain list
// of ints.
QList<int> indexesOf(const QList<clips::OrderedClip>& pairs)
{
    QList<int> result;
    for (const clips::OrderedClip& pair : pairs) result.append(pair.index);
    return result;
}

}  // namespace

class ClipsLogicTest : public QObject {
    Q_OBJECT
private slots:
    // Each row asks for a 10 s clip at the playhead, limited by the duration. Near the end the
    // window slides back instead of shrinking, so a playhead at 60 s of 60 s gives 50 s to 60 s. A
    // 4 s file cannot hold 10 s, so the range is the whole file, 0 to 4 s. A zero duration sets no
    // limit, so 90 s gives 90 s to 100 s.
    void newClipRange_data()
    {
        QTest::addColumn<qint64>("playheadMs");
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<qint64>("startMs");
        QTest::addColumn<qint64>("endMs");
        QTest::newRow("5 s of 60 s") << 5000LL << 60000LL << 5000LL << 15000LL;
        QTest::newRow("58 s of 60 s: cut at the end") << 58000LL << 60000LL << 58000LL << 60000LL;
        QTest::newRow("60 s of 60 s: the last 10 s") << 60000LL << 60000LL << 50000LL << 60000LL;
        QTest::newRow("past the end counts as the end") << 75000LL << 60000LL << 50000LL << 60000LL;
        QTest::newRow("4 s file at its end: all of it") << 4000LL << 4000LL << 0LL << 4000LL;
        QTest::newRow("negative playhead starts at zero") << -300LL << 60000LL << 0LL << 10000LL;
        QTest::newRow("unknown duration limits nothing") << 90000LL << 0LL << 90000LL << 100000LL;
    }
    void newClipRange()
    {
        QFETCH(qint64, playheadMs);
        QFETCH(qint64, durationMs);
        QFETCH(qint64, startMs);
        QFETCH(qint64, endMs);
        // The 10s argument is the wanted length; QVERIFY requires a range for every row, so none
        // of these inputs may give an empty result.
        const auto range =
            clips::newClipRange(std::chrono::milliseconds(playheadMs), std::chrono::milliseconds(durationMs), 10s);
        QVERIFY(range);
        QCOMPARE(range->start, microseconds(std::chrono::milliseconds(startMs)));
        QCOMPARE(range->end, microseconds(std::chrono::milliseconds(endMs)));
    }

    // I sets the start (pushing the end), O the end (pulling the start).
    void playheadEdges_data()
    {
        QTest::addColumn<bool>("setStart");
        QTest::addColumn<qint64>("playheadMs");
        QTest::addColumn<qint64>("startMs");
        QTest::addColumn<qint64>("endMs");
        // On a clip of 5 s to 10 s.
        QTest::newRow("I inside keeps the end") << true << 7000LL << 7000LL << 10000LL;
        QTest::newRow("I at 12 s pushes the end") << true << 12000LL << 12000LL << 13000LL;
        QTest::newRow("I at the end pushes it") << true << 10000LL << 10000LL << 11000LL;
        QTest::newRow("O inside keeps the start") << false << 8000LL << 5000LL << 8000LL;
        QTest::newRow("O at 3 s pulls the start") << false << 3000LL << 2000LL << 3000LL;
        QTest::newRow("O at 0.4 s stops at zero") << false << 400LL << 0LL << 400LL;
        QTest::newRow("O at zero gives 0 to 0") << false << 0LL << 0LL << 0LL;
    }
    void playheadEdges()
    {
        QFETCH(bool, setStart);
        QFETCH(qint64, playheadMs);
        QFETCH(qint64, startMs);
        QFETCH(qint64, endMs);
        const clips::ClipRange clip{5s, 10s};
        const microseconds p = std::chrono::milliseconds(playheadMs);
        const clips::ClipRange result = setStart ? clips::pushStart(clip, p) : clips::pullEnd(clip, p);
        QCOMPARE(result.start, microseconds(std::chrono::milliseconds(startMs)));
        QCOMPARE(result.end, microseconds(std::chrono::milliseconds(endMs)));
    }

    // The arguments read as a source index, a gap index from 0 to the count, and the count. The
    // gap is counted before the row is removed, so moving row 0 to gap 3 lands it at index 2, and
    // gaps 0 and 1 around row 0 leave it in place and give nullopt. A source outside 0 to count
    // minus 1, or a gap past the count, also gives nullopt.
    void reorderTarget()
    {
        QCOMPARE(clips::reorderTarget(0, 3, 4), std::optional<int>(2));
        QCOMPARE(clips::reorderTarget(0, 1, 4), std::nullopt);  // the same place
        QCOMPARE(clips::reorderTarget(0, 0, 4), std::nullopt);
        QCOMPARE(clips::reorderTarget(3, 0, 4), std::optional<int>(0));
        QCOMPARE(clips::reorderTarget(1, 4, 4), std::optional<int>(3));
        QCOMPARE(clips::reorderTarget(1, 5, 4), std::nullopt);
        QCOMPARE(clips::reorderTarget(4, 0, 4), std::nullopt);
        QCOMPARE(clips::reorderTarget(-1, 0, 4), std::nullopt);

        // Moving a to index 2 shifts b and c up one place and leaves d last: b, c, a, d.
        const QList<ClipItem> list{clip("a", 0s, 1s), clip("b", 0s, 1s), clip("c", 0s, 1s), clip("d", 0s, 1s)};
        const QList<ClipItem> result = clips::moved(list, 0, 2);
        QCOMPARE(result[0].id(), "b");
        QCOMPARE(result[2].id(), "a");
        QCOMPARE(result[3].id(), "d");
    }

    void timelineOrder()
    {
        // Clips sort by start, then by end, then by list index. So b and d, with equal ranges,
        // keep list order 1 before 3, and c (5 to 7 s) comes before a (5 to 9 s) because it ends
        // sooner.
        const QList<ClipItem> list{clip("a", 5s, 9s), clip("b", 1s, 3s), clip("c", 5s, 7s), clip("d", 1s, 3s)};
        QCOMPARE(indexesOf(clips::timelineOrderedClips(list)), QList<int>({1, 3, 2, 0}));
    }

    // With no selection, or an index past the list, down picks the first clip in timeline order
    // that starts at or after the playhead, and up picks the last one that starts before it. When
    // none qualifies, down gives the first clip and up the last. At 12 s, down gives a (starts at
    // 20 s) and up gives c (starts at 10 s). With a selection, the step moves one place in
    // timeline order and stops at either end.
    void adjacentTarget_data()
    {
        QTest::addColumn<std::optional<int>>("selected");
        QTest::addColumn<qint64>("playheadMs");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<std::optional<int>>("target");
        // List order a(20 s), b(2 s), c(10 s); timeline order b, c, a.
        QTest::newRow("down, none, playhead inside the last")
            << std::optional<int>() << 25000LL << false << std::optional<int>(1);
        QTest::newRow("up, none, playhead before all") << std::optional<int>() << 0LL << true << std::optional<int>(0);
        QTest::newRow("up, none, playhead at 12 s") << std::optional<int>() << 12000LL << true << std::optional<int>(2);
        QTest::newRow("down, none, playhead at 12 s")
            << std::optional<int>() << 12000LL << false << std::optional<int>(0);
        QTest::newRow("down, none, playhead on a start")
            << std::optional<int>() << 10000LL << false << std::optional<int>(2);
        QTest::newRow("down from the last stays") << std::optional<int>(0) << 0LL << false << std::optional<int>(0);
        QTest::newRow("up from the first stays") << std::optional<int>(1) << 0LL << true << std::optional<int>(1);
        QTest::newRow("down from the first") << std::optional<int>(1) << 0LL << false << std::optional<int>(2);
        QTest::newRow("up from the last") << std::optional<int>(0) << 0LL << true << std::optional<int>(2);
        QTest::newRow("an index past the list counts as none")
            << std::optional<int>(7) << 0LL << true << std::optional<int>(0);
    }
    void adjacentTarget()
    {
        QFETCH(std::optional<int>, selected);
        QFETCH(qint64, playheadMs);
        QFETCH(bool, previous);
        QFETCH(std::optional<int>, target);
        const QList<ClipItem> list{clip("a", 20s, 30s), clip("b", 2s, 5s), clip("c", 10s, 15s)};
        QCOMPARE(clips::adjacentClipTarget(list, selected, std::chrono::milliseconds(playheadMs), previous), target);
        // Whatever the row, an empty list has no target.
        QCOMPARE(clips::adjacentClipTarget({}, selected, 0s, previous), std::nullopt);
    }

    // Undo and redo keep the export's news of the clips still present.
    void exportStateMerge_data()
    {
        // Each row restores the entry's clip x against a current list. While x is still present,
        // its current status, progress, message and output path win. Once it is gone, running or
        // queued falls back to idle with progress and message cleared, unless the export still
        // runs for it, which keeps it queued. Failed and complete come back as the entry had them.
        QTest::addColumn<ClipStatus>("entryStatus");
        QTest::addColumn<std::optional<ClipStatus>>("currentStatus");  // none: the clip is gone now
        QTest::addColumn<bool>("exportRunsForIt");
        QTest::addColumn<ClipStatus>("restored");
        QTest::newRow("running in the entry, complete now")
            << ClipStatus::running << std::optional<ClipStatus>(ClipStatus::complete) << false << ClipStatus::complete;
        QTest::newRow("failed in the entry, complete after a retry")
            << ClipStatus::failed << std::optional<ClipStatus>(ClipStatus::complete) << false << ClipStatus::complete;
        QTest::newRow("idle in the entry, queued now")
            << ClipStatus::idle << std::optional<ClipStatus>(ClipStatus::queued) << true << ClipStatus::queued;
        QTest::newRow("brought back running, export over")
            << ClipStatus::running << std::optional<ClipStatus>() << false << ClipStatus::idle;
        QTest::newRow("brought back queued, export over")
            << ClipStatus::queued << std::optional<ClipStatus>() << false << ClipStatus::idle;
        QTest::newRow("brought back queued, export still runs for it")
            << ClipStatus::queued << std::optional<ClipStatus>() << true << ClipStatus::queued;
        QTest::newRow("brought back failed keeps it")
            << ClipStatus::failed << std::optional<ClipStatus>() << false << ClipStatus::failed;
        QTest::newRow("brought back complete keeps it")
            << ClipStatus::complete << std::optional<ClipStatus>() << false << ClipStatus::complete;
    }
    void exportStateMerge()
    {
        QFETCH(ClipStatus, entryStatus);
        QFETCH(std::optional<ClipStatus>, currentStatus);
        QFETCH(bool, exportRunsForIt);
        QFETCH(ClipStatus, restored);
        // The entry holds x at 1 to 4 s with progress 0.4 and message then; the current x has 2 to
        // 9 s, 1.0 and now, so each assertion shows which side a field came from.
        const ClipItem old = clip("x", 1s, 4s, entryStatus).copyWith({.progress = 0.4, .message = "then"});
        // The other clip exists only in the current list, and the single result shows that the
        // entry's list decides which clips come back.
        QList<ClipItem> current{clip("other", 0s, 1s)};
        if (currentStatus) {
            current.append(clip("x", 2s, 9s, *currentStatus)
                               .copyWith({.progress = 1.0, .message = "now", .outputPath = "/out/x.mp4"}));
        }
        const QSet<QString> running = exportRunsForIt ? QSet<QString>{"x"} : QSet<QString>{};
        const QList<ClipItem> result = clips::withCurrentExportState({old}, current, running);
        QCOMPARE(result.size(), 1);
        QCOMPARE(result[0].status(), restored);
        // The edits come from the entry either way.
        QCOMPARE(result[0].start(), microseconds(1s));
        QCOMPARE(result[0].end(), microseconds(4s));
        if (currentStatus) {
            QCOMPARE(result[0].progress(), 1.0);
            QCOMPARE(result[0].message(), "now");
            QCOMPARE(result[0].outputPath(), std::optional<QString>("/out/x.mp4"));
        } else if (restored == ClipStatus::idle) {
            QCOMPARE(result[0].progress(), 0.0);
            QCOMPARE(result[0].message(), QString());
        } else {
            QCOMPARE(result[0].progress(), 0.4);
            QCOMPARE(result[0].message(), "then");
        }
    }

    // Unticking a queued clip that belongs to the running export gives idle with Removed from
    // queue. Ticking an idle or skipped clip gives queued with Queued and no output path. A
    // running clip changes only its enabled flag, and a clip outside the export keeps its status
    // and message.
    void enabledDuringExport_data()
    {
        QTest::addColumn<ClipStatus>("status");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("queuedForExport");
        QTest::addColumn<ClipStatus>("resultStatus");
        QTest::addColumn<QString>("message");
        QTest::newRow("dequeued") << ClipStatus::queued << false << true << ClipStatus::idle << "Removed from queue.";
        QTest::newRow("queued again") << ClipStatus::idle << true << true << ClipStatus::queued << "Queued";
        QTest::newRow("skipped queued again") << ClipStatus::skipped << true << true << ClipStatus::queued << "Queued";
        QTest::newRow("running only unticks") << ClipStatus::running << false << true << ClipStatus::running << "";
        QTest::newRow("not in this export") << ClipStatus::queued << false << false << ClipStatus::queued << "";
    }
    void enabledDuringExport()
    {
        QFETCH(ClipStatus, status);
        QFETCH(bool, enabled);
        QFETCH(bool, queuedForExport);
        QFETCH(ClipStatus, resultStatus);
        QFETCH(QString, message);
        // Starting from the opposite flag makes each row a real toggle, and the stored output path
        // shows whether requeueing clears it.
        const ClipItem before = clip("x", 0s, 1s, status).copyWith({.enabled = !enabled, .outputPath = "/o.mp4"});
        const ClipItem after = clips::withEnabled(before, enabled, queuedForExport);
        QCOMPARE(after.enabled(), enabled);
        QCOMPARE(after.status(), resultStatus);
        QCOMPARE(after.message(), message);
        // Only a clip that became queued in this call must lose its old output path.
        if (resultStatus == ClipStatus::queued && status != ClipStatus::queued) QVERIFY(!after.outputPath());
    }

    void duplicateKeepsTheEdits()
    {
        // The copy gets the new id, the name with _copy appended, and a fresh export state: idle,
        // zero progress, no message, no output path. The user's choices carry over: the file name
        // override, the disabled flag and the whole transform with its reframe point.
        const ReframePoint point(ReframePoint::Fields{.id = "p1", .time = 0s, .x = 0.2});
        const ClipItem source =
            clip("a", 1s, 2s, ClipStatus::failed)
                .copyWith({.name = "intro",
                           .enabled = false,
                           .progress = 0.5,
                           .message = "Failed: x",
                           .outputPath = "/o.mp4",
                           .outputFileNameOverride = "chosen",
                           .transform = ClipTransformSettings().copyWith(
                               {.motionCropEnabled = true, .reframePoints = QList<ReframePoint>{point}})});
        const ClipItem copy = clips::duplicateOf(source, "b");
        QCOMPARE(copy.id(), "b");
        QCOMPARE(copy.name(), "intro_copy");
        QCOMPARE(copy.status(), ClipStatus::idle);
        QCOMPARE(copy.progress(), 0.0);
        QCOMPARE(copy.message(), QString());
        QVERIFY(!copy.outputPath());
        QCOMPARE(copy.outputFileNameOverride(), std::optional<QString>("chosen"));
        QCOMPARE(copy.enabled(), false);
        QCOMPARE(copy.transform(), source.transform());
    }

    void validReframePoint()
    {
        // The calls expect the asked id when that point exists and the first point when it does
        // not. They expect nullopt when there are no points, or when motion crop is off even
        // though the point is listed.
        const ReframePoint p1(ReframePoint::Fields{.id = "p1", .time = 0s});
        const ReframePoint p2(ReframePoint::Fields{.id = "p2", .time = 1s});
        const auto withPoints = [&](bool on, QList<ReframePoint> points) {
            return clip("a", 0s, 5s)
                .copyWith({.transform =
                               ClipTransformSettings().copyWith({.motionCropEnabled = on, .reframePoints = points})});
        };
        QCOMPARE(clips::validReframePointId(withPoints(true, {p1, p2}), "p2"), std::optional<QString>("p2"));
        QCOMPARE(clips::validReframePointId(withPoints(true, {p1, p2}), "gone"), std::optional<QString>("p1"));
        QCOMPARE(clips::validReframePointId(withPoints(true, {}), "p1"), std::nullopt);
        QCOMPARE(clips::validReframePointId(withPoints(false, {p1}), "p1"), std::nullopt);
    }
};

// No widgets are built, so the test runs without a QApplication object.
QTEST_APPLESS_MAIN(ClipsLogicTest)
#include "test_clips_logic.moc"
