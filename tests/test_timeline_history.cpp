/*
 * Checks TimelineHistory's undo and redo stacks and the state signatures that decide when two
 * timeline states are the same. A TimelineHistoryEntry holds the clips, the selected clip index
 * and the selected reframe point, plus a SHA-256 digest built from their compact JSON signature
 * text, with a per-clip ClipSignatureCache that may supply each clip's part. sameStateAs compares
 * these digests, so the tests check that digests match exactly when the texts match, and that
 * export progress and sub-millisecond times do not count. The history tests then trace record,
 * push, undo, redo, recordFrom and clear through their effect on both stacks.
 */
#include <QtTest>

#include <QCryptographicHash>

#include "app/clips/timeline_history.h"

using namespace pellorin;
using namespace std::chrono_literals;

namespace {

// Uses the id as the name too, so the name appears in the signature.
ClipItem clip(const QString& id, std::chrono::microseconds start, std::chrono::microseconds end)
{
    return ClipItem(ClipItem::Fields{.id = id, .start = start, .end = end, .name = id});
}

// The digest rebuilt from the signature text: SHA-256 over the clip count
// and ":", each clip's SHA-256 (of its part of the text) and the text's end.
QByteArray digestOfText(const QByteArray& text, const QList<ClipItem>& clips)
{
    // The clip count and a colon come first, so lists whose clip texts join to the same bytes
    // still hash differently.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::number(clips.size()) + ':');
    // The clip texts begin after the 10-byte prefix {"clips":[.
    qsizetype at = QByteArray("{\"clips\":[").size();
    for (qsizetype i = 0; i < clips.size(); ++i) {
        // Each clip's slice length comes from its own compact JSON, which must equal its part of
        // the signature text.
        const qsizetype length = qsizetype(clips[i].toJson().dump().size());
        hash.addData(QCryptographicHash::hash(text.mid(at, length), QCryptographicHash::Sha256));
        at += length + 1;  // and the comma or the closing bracket
    }
    // Backs up one byte so the tail starts at the closing "]"; with no clips the offset already
    // points at it.
    hash.addData(text.mid(at - (clips.isEmpty() ? 0 : 1)));
    return hash.result();
}

TimelineHistoryEntry state(int n)
{
    // One clip from 0 to n + 1 seconds with clip 0 selected, so each n is a distinct state.
    return TimelineHistoryEntry::of({clip("a", 0s, std::chrono::seconds(n + 1))}, 0, std::nullopt);
}

}  // namespace

class TimelineHistoryTest : public QObject {
    Q_OBJECT
private slots:
    // The signature text is the compact JSON of the clips, the selected
    // index and the selected point; the digest is SHA-256 over the number
    // of clips, the SHA-256 of each clip's part of that text and the text's
    // end, so it is equal exactly when the texts are.
    void digestOfTheSignatureText()
    {
        // A reframe point nests inside the transform, so nested JSON is part of the text.
        const ReframePoint point(ReframePoint::Fields{.id = "p", .time = 1s, .x = 0.25});
        // The second clip's name holds markup and quotes, which the JSON must escape the same way
        // the digest rebuild reads them.
        const QList<ClipItem> clips{clip("1", 0s, 2s),
                                    clip("2", 1s, 5s)
                                        .copyWith({.name = "<b>intro</b> \"q\"",
                                                   .transform = ClipTransformSettings().copyWith(
                                                       {.motionCropEnabled = true,
                                                        .reframePoints = QList<ReframePoint>{point}})})};
        for (const auto& [index, pointId] : {std::pair{std::optional<int>(1), std::optional<QString>("p")},
                                             std::pair{std::optional<int>(), std::optional<QString>()}}) {
            const QByteArray text = TimelineHistoryEntry::signatureText(clips, index, pointId);
            QVERIFY(text.startsWith("{\"clips\":[{\"id\":\"1\""));
            QVERIFY(text.endsWith(index ? "\"selectedClipIndex\":1,\"selectedReframePointId\":\"p\"}"
                                        : "\"selectedClipIndex\":null,\"selectedReframePointId\":null}"));
            const TimelineHistoryEntry entry = TimelineHistoryEntry::of(clips, index, pointId);
            QCOMPARE(entry.signatureDigest, digestOfText(text, clips));
            // The same with the texts of clips seen before.
            ClipSignatureCache cache;
            // Two passes: the first fills the cache, the second reads from it; both must give the
            // uncached digest.
            for (int pass = 0; pass < 2; ++pass)
                QCOMPARE(TimelineHistoryEntry::of(clips, index, pointId, &cache).signatureDigest, entry.signatureDigest);
            // One cache entry per clip, with no duplicates from the second pass.
            QCOMPARE(cache.size(), clips.size());
            QList<ClipItem> edited = clips;
            edited[1] = edited[1].copyWith({.name = "other"});
            // After an edit the cached digest for the old clip must not be used for the changed
            // one.
            QCOMPARE(TimelineHistoryEntry::of(edited, index, pointId, &cache).signatureDigest,
                     TimelineHistoryEntry::of(edited, index, pointId).signatureDigest);
        }
        // With no clips and no selection both fields are written as null.
        const QByteArray empty = "{\"clips\":[],\"selectedClipIndex\":null,\"selectedReframePointId\":null}";
        QCOMPARE(TimelineHistoryEntry::signatureText({}, std::nullopt, std::nullopt), empty);
        QCOMPARE(TimelineHistoryEntry::of({}, std::nullopt, std::nullopt).signatureDigest, digestOfText(empty, {}));
    }

    // Digests are equal exactly when signature texts are, made with the
    // cache, without it, or from digests made elsewhere.
    void digestsEqualWhenTextsAre()
    {
        const QList<ClipItem> a{clip("1", 0s, 2s), clip("2", 2s, 4s)};
        QList<ClipItem> swapped{a[1], a[0]};
        QList<ClipItem> renamed = a;
        renamed[0] = renamed[0].copyWith({.name = "1 "});
        // The same bytes split between two clips another way.
        const QList<ClipItem> one{clip("12", 0s, 2s)};
        // Nine states that differ in selection, order, a trailing space in a name, clip count or
        // emptiness; every pair is compared.
        const QList<std::tuple<QList<ClipItem>, std::optional<int>, std::optional<QString>>> states{
            {a, 0, std::nullopt},           {a, 1, std::nullopt},
            {a, 0, QString("p")},           {swapped, 0, std::nullopt},
            {renamed, 0, std::nullopt},     {{a[0]}, 0, std::nullopt},
            {one, 0, std::nullopt},         {{}, std::nullopt, std::nullopt},
            {a, std::nullopt, std::nullopt}};
        ClipSignatureCache warmed;
        // Warms the cache with digests computed directly by digestOf, so entries from another path
        // must agree with those made inside of.
        warmed.insert(a + swapped + renamed, [&] {
            QList<QByteArray> digests;
            for (const ClipItem& c : a + swapped + renamed) digests << ClipSignatureCache::digestOf(c);
            return digests;
        }());
        for (const auto& [clipsA, indexA, pointA] : states) {
            for (const auto& [clipsB, indexB, pointB] : states) {
                const bool sameText = TimelineHistoryEntry::signatureText(clipsA, indexA, pointA) ==
                                      TimelineHistoryEntry::signatureText(clipsB, indexB, pointB);
                const TimelineHistoryEntry x = TimelineHistoryEntry::of(clipsA, indexA, pointA);
                // One side is built with the warmed cache and the other without, so cached and
                // uncached digests are compared too.
                const TimelineHistoryEntry y = TimelineHistoryEntry::of(clipsB, indexB, pointB, &warmed);
                QCOMPARE(x.sameStateAs(y), sameText);
            }
        }
    }

    // The export state is not part of the state; the selection is.
    void whatMakesStatesDiffer()
    {
        const QList<ClipItem> clips{clip("1", 0s, 2s)};
        const TimelineHistoryEntry base = TimelineHistoryEntry::of(clips, 0, std::nullopt);
        // Status, progress, message and output path change only the export state.
        const QList<ClipItem> exported{clips[0].copyWith(
            {.status = ClipStatus::complete, .progress = 1, .message = "Done", .outputPath = "/o.mp4"})};
        QVERIFY(base.sameStateAs(TimelineHistoryEntry::of(exported, 0, std::nullopt)));
        QVERIFY(!base.sameStateAs(TimelineHistoryEntry::of(clips, std::nullopt, std::nullopt)));
        QVERIFY(!base.sameStateAs(TimelineHistoryEntry::of(clips, 0, "p")));
        QVERIFY(!base.sameStateAs(TimelineHistoryEntry::of({clips[0].copyWith({.end = 2001ms})}, 0, std::nullopt)));
        // Sub-millisecond changes are not saved, so they are no change.
        QVERIFY(base.sameStateAs(TimelineHistoryEntry::of({clips[0].copyWith({.end = 2000400us})}, 0, std::nullopt)));
    }

    void recordingTwiceKeepsOneEntryAndEmptiesRedo()
    {
        TimelineHistory history;
        history.record(state(0));
        // Undo with current state(1) restores state(0) and puts state(1) on the redo stack.
        QVERIFY(history.undo(state(1)));
        QCOMPARE(history.redoStack().size(), 1);
        // A new record empties the redo stack.
        history.record(state(0));
        QCOMPARE(history.redoStack().size(), 0);
        // Recording the state already on top adds no second entry.
        history.record(state(0));
        QCOMPARE(history.undoStack().size(), 1);
        QVERIFY(!history.canRedo());
    }

    void keepsTheNewest80()
    {
        TimelineHistory history;
        // 81 records push out the oldest, state(0), leaving state(1) through state(80).
        for (int i = 0; i < 81; ++i) history.record(state(i));
        QCOMPARE(history.undoStack().size(), TimelineHistory::maxUndoSteps);
        QVERIFY(history.undoStack().first().sameStateAs(state(1)));
        QVERIFY(history.undoStack().last().sameStateAs(state(80)));
    }

    void undoSkipsEqualStates()
    {
        TimelineHistory history;
        history.push(state(1));
        history.push(state(2));
        history.push(state(3));  // equal to the current state
        // Pushed past the equality check, as redo appends.
        QCOMPARE(history.undoStack().size(), 3);
        // The top entry equals the current state(3), so it is dropped and state(2) is restored;
        // the current state goes to redo, leaving only state(1) on the undo stack.
        std::optional<TimelineHistoryEntry> restored = history.undo(state(3));
        QVERIFY(restored && restored->sameStateAs(state(2)));
        QCOMPARE(history.undoStack().size(), 1);
        QCOMPARE(history.redoStack().size(), 1);
        QVERIFY(history.redoStack().last().sameStateAs(state(3)));

        // All equal: the stack empties and nothing is restored.
        TimelineHistory equal;
        equal.push(state(5));
        // The only entry equals the current state, so it is dropped and nothing comes back.
        QVERIFY(!equal.undo(state(5)));
        QVERIFY(!equal.canUndo());
        QVERIFY(!equal.canRedo());
    }

    void redoMirrorsUndo()
    {
        TimelineHistory history;
        history.record(state(0));
        history.record(state(1));
        // Current state 2; undo twice, redo twice.
        auto first = history.undo(state(2));
        QVERIFY(first && first->sameStateAs(state(1)));
        auto second = history.undo(state(1));
        QVERIFY(second && second->sameStateAs(state(0)));
        QVERIFY(!history.canUndo());
        auto again = history.redo(state(0));
        QVERIFY(again && again->sameStateAs(state(1)));
        auto last = history.redo(state(1));
        QVERIFY(last && last->sameStateAs(state(2)));
        QVERIFY(!history.canRedo());
        // After two redos both recorded states are back on the undo stack.
        QCOMPARE(history.undoStack().size(), 2);
    }

    void recordFromOnlyWhenChanged()
    {
        TimelineHistory history;
        history.record(state(0));
        QVERIFY(history.undo(state(1)));
        // No change between before and after: nothing is recorded and the redo stack survives.
        QVERIFY(!history.recordFrom(state(0), state(0)));
        QCOMPARE(history.redoStack().size(), 1);  // a drag that changed nothing
        // A real change records the before state and empties the redo stack.
        QVERIFY(history.recordFrom(state(0), state(4)));
        QVERIFY(!history.canRedo());
        QCOMPARE(history.undoStack().size(), 1);
    }

    void clearEmptiesBoth()
    {
        TimelineHistory history;
        history.record(state(0));
        history.record(state(1));
        QVERIFY(history.undo(state(2)));
        // Clears the undo and redo stacks together.
        history.clear();
        QVERIFY(!history.canUndo());
        QVERIFY(!history.canRedo());
    }
};

// No Qt application object is needed; the history is plain data.
QTEST_APPLESS_MAIN(TimelineHistoryTest)
#include "test_timeline_history.moc"
