// The clip list on its own: edits, whole-list replacements, the undo steps
// they take and what they tell the screen to refresh.

#include <QtTest>

#include "app/clips/clip_list.h"

using namespace pellorin;
using namespace std::chrono_literals;

namespace {

ClipItem clip(const QString& id, std::chrono::microseconds start, std::chrono::microseconds end)
{
    return ClipItem(ClipItem::Fields{.id = id, .start = start, .end = end, .name = id});
}

// A portrait-crop clip with the given points.
ClipItem motionClip(const QString& id, const QStringList& pointIds)
{
    QList<ReframePoint> points;
    std::chrono::microseconds at = 0s;
    for (const QString& pointId : pointIds) {
        points.append(ReframePoint(ReframePoint::Fields{.id = pointId, .time = at, .x = 0.5}));
        at += 1s;
    }
    return clip(id, 0s, 10s)
        .copyWith({.transform = ClipTransformSettings().copyWith({.motionCropEnabled = true, .reframePoints = points})});
}

// A list with three clips, the middle one selected, and the changes it reports.
struct Fixture {
    ClipList list;
    QList<ClipListChange> changes;

    Fixture()
    {
        list.setChangeHandler([this](const ClipListChange& change) { changes.append(change); });
        list.replace({.clips = {clip("a", 0s, 1s), clip("b", 1s, 2s), clip("c", 2s, 3s)},
                      .select = ClipSelection{1, std::nullopt}});
        changes.clear();
    }

    qsizetype undoSteps() const { return list.history().undoStack().size(); }
    bool refreshed(ClipRefresh refresh) const
    {
        return std::any_of(changes.begin(), changes.end(),
                           [refresh](const ClipListChange& c) { return c.refresh == refresh; });
    }
};

}  // namespace

class ClipListEditsTest : public QObject {
    Q_OBJECT
private slots:
    // A recorded edit takes the state before it; undo puts back the clips
    // and the selection of that state, redo the edited ones.
    void recordedEditUndoesWithItsSelection()
    {
        Fixture f;
        QVERIFY(f.list.edit({.index = 2, .clip = clip("c", 2s, 9s), .record = true, .select = ClipSelection{2, {}}}));
        QCOMPARE(f.undoSteps(), 1);
        QVERIFY(f.refreshed(ClipRefresh::screen));

        const std::optional<TimelineHistoryEntry> back = f.list.undo();
        QVERIFY(back);
        f.list.restore(*back, {}, {});
        QCOMPARE(f.list.clips()[2].end(), 3s);
        QCOMPARE(f.list.selectedClipIndex(), std::optional<int>(1));
        QVERIFY(f.list.canRedo());

        const std::optional<TimelineHistoryEntry> again = f.list.redo();
        QVERIFY(again);
        f.list.restore(*again, {}, {});
        QCOMPARE(f.list.clips()[2].end(), 9s);
        QCOMPARE(f.list.selectedClipIndex(), std::optional<int>(2));
    }

    // Drag steps record nothing and ask for no refresh; the drag's end
    // records its start once, and only when the clips moved.
    void dragRecordsOnceAtItsEnd()
    {
        Fixture f;
        const TimelineHistoryEntry start = f.list.snapshot();
        for (int step = 1; step <= 5; ++step)
            QVERIFY(f.list.edit(
                {.index = 0, .clip = clip("a", 0s, std::chrono::seconds(1 + step)), .refresh = ClipRefresh::none}));
        QCOMPARE(f.undoSteps(), 0);
        QVERIFY(f.changes.isEmpty());

        f.list.edit({.dragStart = start});
        QCOMPARE(f.undoSteps(), 1);
        QVERIFY(f.refreshed(ClipRefresh::screen));
        QCOMPARE(f.list.history().undoStack().last().clips[0].end(), 1s);

        // A drag that ends where it began adds nothing.
        f.changes.clear();
        f.list.edit({.dragStart = f.list.snapshot()});
        QCOMPARE(f.undoSteps(), 1);
        QVERIFY(f.changes.isEmpty());
    }

    // An edit that ends a drag keeps the drag's own step before its own.
    void editEndingADragTakesBothSteps()
    {
        Fixture f;
        const TimelineHistoryEntry start = f.list.snapshot();
        f.list.edit({.index = 1, .clip = clip("b", 1s, 5s), .refresh = ClipRefresh::none});
        f.list.edit({.index = 1, .clip = clip("b", 1s, 6s), .record = true, .dragStart = start});
        QCOMPARE(f.undoSteps(), 2);
        QCOMPARE(f.list.history().undoStack()[0].clips[1].end(), 2s);
        QCOMPARE(f.list.history().undoStack()[1].clips[1].end(), 5s);
    }

    // An edit naming a clip outside the list changes, records and reports nothing.
    void editOutsideTheListDoesNothing()
    {
        Fixture f;
        QVERIFY(!f.list.edit({.index = 3, .clip = clip("d", 0s, 1s), .record = true}));
        QVERIFY(!f.list.edit({.index = -1, .clip = clip("d", 0s, 1s), .record = true}));
        QCOMPARE(f.undoSteps(), 0);
        QVERIFY(f.changes.isEmpty());
        QCOMPARE(f.list.clips().size(), 3);
    }

    // The list names the index of a clip id, and whether an index is one of
    // its clips, as it stands after each change.
    void indexOfAndContainsFollowTheList()
    {
        Fixture f;
        QCOMPARE(f.list.indexOf("c"), std::optional<int>(2));
        QCOMPARE(f.list.indexOf("x"), std::optional<int>());
        QVERIFY(f.list.contains(0) && f.list.contains(2));
        QVERIFY(!f.list.contains(3) && !f.list.contains(-1));
        QVERIFY(f.list.contains(std::optional<int>(1)) && !f.list.contains(std::optional<int>()));

        f.list.replace({.clips = {clip("c", 2s, 3s), clip("a", 0s, 1s)}});
        QCOMPARE(f.list.indexOf("c"), std::optional<int>(0));
        QCOMPARE(f.list.indexOf("b"), std::optional<int>());
        QVERIFY(!f.list.contains(2));
        QCOMPARE(ClipList::indexOf({clip("x", 0s, 1s), clip("y", 1s, 2s)}, "y"), std::optional<int>(1));
    }

    // A crop-values edit names its clip, so the screen can tell whose
    // values changed.
    void cropValuesEditNamesItsClip()
    {
        Fixture f;
        f.list.edit({.index = 2, .clip = clip("c", 2s, 3s), .refresh = ClipRefresh::cropValues});
        QCOMPARE(f.changes.size(), 1);
        QCOMPARE(f.changes[0].refresh, ClipRefresh::cropValues);
        QCOMPARE(f.changes[0].index, 2);
    }

    // Writing the selected clip keeps its selected point one it holds.
    void editKeepsTheSelectedPointValid()
    {
        Fixture f;
        f.list.replace({.clips = {motionClip("a", {"p", "q"})}, .select = ClipSelection{0, QString("q")}});
        f.list.edit({.index = 0, .clip = motionClip("a", {"p", "r"}), .refresh = ClipRefresh::none});
        QCOMPARE(f.list.selectedReframePointId(), std::optional<QString>("p"));
        f.list.edit({.index = 0, .clip = motionClip("a", {"p", "r"}).copyWith({.transform = ClipTransformSettings()})});
        QCOMPARE(f.list.selectedReframePointId(), std::nullopt);
    }

    // Undo during and after an export keeps the export's news: a clip that
    // still runs stays running, one whose run ended shows that end, and a
    // queued one the export no longer runs becomes idle.
    void undoKeepsTheExportNews()
    {
        Fixture f;
        const auto queued = [](const ClipItem& c) { return c.copyWith({.status = ClipStatus::queued}); };
        f.list.replace({.clips = {queued(clip("a", 0s, 1s)), queued(clip("b", 1s, 2s)), queued(clip("c", 2s, 3s))}});
        f.list.replace({.clips = {}, .record = true, .select = ClipSelection{}});

        const std::optional<TimelineHistoryEntry> back = f.list.undo();
        QVERIFY(back);
        const QHash<QString, ClipProgress> ends{
            {"b", ClipProgress({.id = "b", .status = ClipStatus::complete, .progress = 1.0, .outputPath = "/out/b.mp4"})}};
        f.list.restore(*back, {"a"}, ends);
        QCOMPARE(f.list.clips().size(), 3);
        QCOMPARE(f.list.clips()[0].status(), ClipStatus::queued);
        QCOMPARE(f.list.clips()[1].status(), ClipStatus::complete);
        QCOMPARE(f.list.clips()[1].outputPath(), std::optional<QString>("/out/b.mp4"));
        QCOMPARE(f.list.clips()[2].status(), ClipStatus::idle);
        QCOMPARE(f.list.selectedClipIndex(), std::optional<int>(1));
    }
};

QTEST_GUILESS_MAIN(ClipListEditsTest)
#include "test_clip_list_edits.moc"
