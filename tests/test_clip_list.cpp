/*
 * Qt Test suite that drives the home screen's clip list through a ClipHome fixture and checks the
 * list, the selection, the undo and redo stacks and the confirmation dialogs. Each test builds its
 * own ClipHome, makes calls through h.probe(), and reads results back from the same probe or from
 * the OverlayDialog objects in h.dialogs(). The `_data` slots fill named columns that the slot of
 * the same name reads with QFETCH, once per row. Dialog answers go through QTest::mouseClick or
 * reject(), so the dialog's own answer path runs rather than a direct call into the list.
 */
#include <QtTest>

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "support/clip_home.h"
#include "support/enum_printing.h"

// Registers std::optional<int> with Qt's meta-type system so it can be a QTest column type in
// selectionAfterDelete_data and be read back with QFETCH.
Q_DECLARE_METATYPE(std::optional<int>)

using namespace pellorin;
using namespace std::chrono_literals;
using fixtures::ClipHome;
using fixtures::makeClip;
using std::chrono::microseconds;

namespace {

// Keeps list order, so a QCOMPARE against an id list checks the order of the clips as well as
// which clips are present.
QList<QString> idsOf(const QList<ClipItem>& clips)
{
    QList<QString> ids;
    for (const ClipItem& clip : clips) ids.append(clip.id());
    return ids;
}

QList<QString> namesOf(const QList<ClipItem>& clips)
{
    QList<QString> names;
    for (const ClipItem& clip : clips) names.append(clip.name());
    return names;
}

// Matches the button's visible text exactly and returns nullptr when no action button carries that
// text.
QPushButton* dialogButton(OverlayDialog* dialog, const QString& text)
{
    for (QPushButton* button : dialog->actionButtons())
        if (button->text() == text) return button;
    return nullptr;
}

// qobject_cast yields nullptr when the dialog's content widget is not a QLabel.
QLabel* dialogText(OverlayDialog* dialog)
{
    return qobject_cast<QLabel*>(dialog->content());
}

}  // namespace

class ClipListTest : public QObject {
    Q_OBJECT
private slots:
    void addNeedsMedia()
    {
        ClipHome h(0s);
        // With no media loaded, addClip does nothing at all: no clip appears and no undo step is
        // recorded.
        h.probe().addClip();
        QVERIFY(h.probe().clips().isEmpty());
        QVERIFY(!h.probe().canUndo());
        // An input path without a probe: the clip is the default length.
        h.probe().loadedMedia("/media/unprobed.mp4");
        h.probe().setPosition(3s);
        h.probe().addClip();
        QCOMPARE(h.probe().clips().size(), 1);
        QCOMPARE(h.probe().clips()[0].start(), microseconds(3s));
        // The clip starts at the playhead and runs for the default length: 3 s + 10 s = 13 s.
        QCOMPARE(h.probe().clips()[0].end(), microseconds(13s));
    }

    void addAtThePlayhead_data()
    {
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<qint64>("playheadMs");
        QTest::addColumn<qint64>("startMs");
        QTest::addColumn<qint64>("endMs");
        // Rows trace how the 10 s window is fitted into the file: at 5 s it fits (5–15 s); at 58 s
        // the end is cut to the file end (58–60 s); at 60 s the window slides back to 50–60 s; in
        // a 4 s file the start stops at 0, giving 0–4 s.
        QTest::newRow("5 s of 60 s") << 60000LL << 5000LL << 5000LL << 15000LL;
        QTest::newRow("58 s of 60 s") << 60000LL << 58000LL << 58000LL << 60000LL;
        QTest::newRow("60 s of 60 s") << 60000LL << 60000LL << 50000LL << 60000LL;
        QTest::newRow("4 s file at its end") << 4000LL << 4000LL << 0LL << 4000LL;
    }
    void addAtThePlayhead()
    {
        QFETCH(qint64, durationMs);
        QFETCH(qint64, playheadMs);
        QFETCH(qint64, startMs);
        QFETCH(qint64, endMs);
        ClipHome h(std::chrono::milliseconds(durationMs), false);
        h.probe().seedClips({makeClip("old", 0s, 1s)});
        h.probe().setPosition(std::chrono::milliseconds(playheadMs));
        h.probe().addClip();
        QCOMPARE(h.probe().clips().size(), 2);
        const ClipItem& added = h.probe().clips().last();
        QCOMPARE(added.start(), microseconds(std::chrono::milliseconds(startMs)));
        QCOMPARE(added.end(), microseconds(std::chrono::milliseconds(endMs)));
        // One seeded clip plus the new one makes two clips, hence the suffix 2.
        QCOMPARE(added.name(), "clip_2");
        QVERIFY(added.enabled());
        QCOMPARE(added.status(), ClipStatus::idle);
        // The new clip is appended at index 1 and becomes the selection.
        QCOMPARE(h.probe().selected(), std::optional<int>(1));
        QVERIFY(h.probe().canUndo());
    }

    void namesCountTheClipsPresent()
    {
        ClipHome h(60s, false);
        for (int i = 0; i < 3; ++i) h.probe().addClip();
        h.probe().deleteAt(0);
        h.probe().addClip();
        // Three additions give clip_1 to clip_3; deleting index 0 leaves two clips, and the next
        // addition makes three again, so its name repeats clip_3.
        QCOMPARE(namesOf(h.probe().clips()), QList<QString>({"clip_2", "clip_3", "clip_3"}));
    }

    // Back-to-back additions fall into the same microsecond; ids must not.
    void idsNeverRepeat()
    {
        ClipHome h(60s, false);
        for (int i = 0; i < 40; ++i) h.probe().addClip();
        h.probe().select(0);
        for (int i = 0; i < 20; ++i) h.probe().duplicateSelected();
        const QList<QString> ids = idsOf(h.probe().clips());
        QCOMPARE(ids.size(), 60);
        // 40 additions plus 20 duplicates make 60 clips; a set of the same 60 ids proves that no
        // two ids are equal.
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 60);
    }

    void duplicate()
    {
        ClipHome h(60s, false);
        h.probe().seedClips({makeClip("a", 1s, 2s, "intro")
                                 .copyWith({.status = ClipStatus::complete,
                                            .progress = 1.0,
                                            .message = "Done",
                                            .outputPath = "/out/intro.mp4",
                                            .outputFileNameOverride = "mine"}),
                             makeClip("b", 3s, 4s)});
        h.probe().select(0);
        h.probe().duplicateSelected();
        // The copy is inserted right after its original, and its name is the original's with
        // `_copy` appended.
        QCOMPARE(namesOf(h.probe().clips()), QList<QString>({"intro", "intro_copy", "b"}));
        const ClipItem& copy = h.probe().clips()[1];
        QVERIFY(copy.id() != "a" && !copy.id().isEmpty());
        // The copy starts idle and drops the output path, but it keeps the file name override.
        QCOMPARE(copy.status(), ClipStatus::idle);
        QCOMPARE(copy.outputFileNameOverride(), std::optional<QString>("mine"));
        QVERIFY(!copy.outputPath());
        QCOMPARE(h.probe().selected(), std::optional<int>(1));
        // Without a selection nothing is duplicated.
        h.probe().select(std::nullopt);
        h.probe().duplicateSelected();
        QCOMPARE(h.probe().clips().size(), 3);
    }

    void selectionAfterDelete_data()
    {
        QTest::addColumn<std::optional<int>>("selectedBefore");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<std::optional<int>>("selectedAfter");
        // Rows show that after a delete the selection lands on the index that was deleted,
        // whatever was selected before, and moves back to the new last index when the deleted clip
        // was last.
        QTest::newRow("another clip: the one now at its index") << std::optional<int>(0) << 2 << std::optional<int>(2);
        QTest::newRow("the last clip: the new last") << std::optional<int>(3) << 3 << std::optional<int>(2);
        QTest::newRow("no selection: the one at its index") << std::optional<int>() << 1 << std::optional<int>(1);
    }
    void selectionAfterDelete()
    {
        QFETCH(std::optional<int>, selectedBefore);
        QFETCH(int, deleted);
        QFETCH(std::optional<int>, selectedAfter);
        ClipHome h(60s, false);
        h.probe().seedClips({makeClip("a", 0s, 1s), makeClip("b", 1s, 2s), makeClip("c", 2s, 3s), makeClip("d", 3s, 4s)});
        h.probe().select(selectedBefore);
        h.probe().deleteAt(deleted);
        QCOMPARE(h.probe().clips().size(), 3);
        QCOMPARE(h.probe().selected(), selectedAfter);

        h.probe().seedClips({makeClip("z", 0s, 1s)});
        h.probe().deleteAt(0);
        // Deleting the only clip leaves an empty list, so there is nothing left to select.
        QCOMPARE(h.probe().selected(), std::nullopt);
    }

    void reorder()
    {
        ClipHome h(60s, false);
        h.probe().seedClips({makeClip("a", 0s, 1s), makeClip("b", 1s, 2s), makeClip("c", 2s, 3s), makeClip("d", 3s, 4s)});
        h.probe().select(0);
        h.probe().reorder(0, 3);
        // The target is a gap before the clip at that index in the original list. Removing a from
        // index 0 shifts the gap left, so 3 − 1 = 2 and a lands before d.
        QCOMPARE(idsOf(h.probe().clips()), QList<QString>({"b", "c", "a", "d"}));
        QCOMPARE(h.probe().selected(), std::optional<int>(2));  // the selection follows its clip
        QVERIFY(h.probe().canUndo());

        // The gap before index 1 is the slot a clip at index 0 already sits in, so after the same
        // shift the order does not change.
        h.probe().reorder(0, 1);  // the same place
        QCOMPARE(idsOf(h.probe().clips()), QList<QString>({"b", "c", "a", "d"}));

        h.probe().setExporting(true);
        h.probe().reorder(3, 0);
        // While an export runs, reorder is ignored.
        QCOMPARE(idsOf(h.probe().clips()), QList<QString>({"b", "c", "a", "d"}));
    }

    void setEdgesFromThePlayhead()
    {
        ClipHome h(60s, false);
        // An empty list: I adds a clip and then moves its start, two steps.
        h.probe().setPosition(12s);
        h.probe().setStart();
        QCOMPARE(h.probe().clips().size(), 1);
        QCOMPARE(h.probe().clips()[0].start(), microseconds(12s));
        QCOMPARE(h.probe().clips()[0].end(), microseconds(22s));
        // One undo step comes from the added 12–22 s clip and the other from the start edit.
        QCOMPARE(h.probe().history().undoStack().size(), 2);

        h.probe().seedClips({makeClip("a", 5s, 10s)});
        h.probe().select(0);
        h.probe().setPosition(12s);
        h.probe().setStart();
        QCOMPARE(h.probe().clips()[0].start(), microseconds(12s));
        // A start past the old end (12 s > 10 s) pushes the end to start + 1 s, so the clip keeps
        // a length of 1 s.
        QCOMPARE(h.probe().clips()[0].end(), microseconds(13s));
        h.probe().setPosition(3s);
        h.probe().setEnd();
        QCOMPARE(h.probe().clips()[0].start(), microseconds(2s));
        // Likewise, an end before the start (3 s < 12 s) pulls the start to end − 1 s = 2 s.
        QCOMPARE(h.probe().clips()[0].end(), microseconds(3s));

        // Clips but no selection: nothing.
        h.probe().select(std::nullopt);
        h.probe().setPosition(1s);
        h.probe().setEnd();
        QCOMPARE(h.probe().clips()[0].end(), microseconds(3s));
    }

    void enableDuringExport()
    {
        ClipHome h(60s, false);
        h.probe().seedClips({makeClip("a", 0s, 1s).copyWith({.status = ClipStatus::queued, .message = "Queued"}),
                             makeClip("b", 1s, 2s).copyWith({.status = ClipStatus::running, .progress = 0.3})});
        h.probe().setExporting(true);
        h.probe().setExportingIds({"a", "b"});
        h.probe().setEnabled(0, false);
        // Unticking a queued clip during an export takes it out of the queue and sets it to idle
        // with its own message.
        QCOMPARE(h.probe().clips()[0].status(), ClipStatus::idle);
        QCOMPARE(h.probe().clips()[0].message(), "Removed from queue.");
        h.probe().setEnabled(0, true);
        // Ticking it again while its id is still in the exporting set puts it back as queued.
        QCOMPARE(h.probe().clips()[0].status(), ClipStatus::queued);
        QCOMPARE(h.probe().clips()[0].message(), "Queued");
        h.probe().setEnabled(1, false);
        // A running clip keeps its running status; only its enabled flag changes.
        QCOMPARE(h.probe().clips()[1].status(), ClipStatus::running);
        QVERIFY(!h.probe().clips()[1].enabled());
        QVERIFY(!h.probe().canUndo());  // no undo step for the checkbox
    }

    void pageUpAndDown()
    {
        ClipHome h(60s, false);
        // List order a(20 s), b(2 s), c(10 s): timeline order b, c, a.
        h.probe().seedClips({makeClip("a", 20s, 30s), makeClip("b", 2s, 5s), makeClip("c", 10s, 15s)});
        h.probe().setPosition(25s);
        h.probe().adjacent(false);
        // With nothing selected, adjacent(false) picks b, the earliest clip in time, even though
        // the playhead at 25 s lies past it. Each further call moves one step later in time: b,
        // then c, then a.
        QCOMPARE(h.probe().selected(), std::optional<int>(1));
        h.probe().adjacent(false);
        QCOMPARE(h.probe().selected(), std::optional<int>(2));
        h.probe().adjacent(false);
        h.probe().adjacent(false);
        QCOMPARE(h.probe().selected(), std::optional<int>(0));  // stops at the last
        h.probe().select(std::nullopt);
        h.probe().setPosition(0s);
        h.probe().adjacent(true);
        // With nothing selected, adjacent(true) picks a, the latest clip, even though the playhead
        // is at 0 s.
        QCOMPARE(h.probe().selected(), std::optional<int>(0));  // the last of all
    }

    // The answer acts on the clip it asked about, wherever it is now.
    void deleteConfirmationFindsItsClip()
    {
        ClipHome h;
        h.probe().seedClips({makeClip("a", 0s, 1s), makeClip("b", 1s, 2s, "<b>intro</b>"), makeClip("c", 2s, 3s)});
        h.probe().select(1);
        h.probe().confirmDelete();
        QCOMPARE(h.dialogs().size(), 1);
        OverlayDialog* dialog = h.dialogs().first();
        QCOMPARE(dialog->title(), "Delete clip?");
        QLabel* text = dialogText(dialog);
        QCOMPARE(text->text(), "Delete \"<b>intro</b>\" from the clip list?");
        // Plain-text format stops the clip name from being read as rich text.
        QCOMPARE(text->textFormat(), Qt::PlainText);
        // Shown literally: the tags take room.
        QVERIFY(text->sizeHint().width() >= text->fontMetrics().horizontalAdvance("<b>intro</b>"));

        // Removing b from index 1 and inserting it at 3 − 1 = 2 puts b last.
        h.probe().reorder(1, 3);  // moved while the dialog is open
        QCOMPARE(idsOf(h.probe().clips()), QList<QString>({"a", "c", "b"}));
        QTest::mouseClick(dialogButton(dialog, "Delete"), Qt::LeftButton);
        // The Delete click removes b by identity. Deleting by the old index 1 would have removed c
        // instead.
        QCOMPARE(idsOf(h.probe().clips()), QList<QString>({"a", "c"}));
    }

    void deleteConfirmationOfAGoneClip()
    {
        ClipHome h;
        h.probe().seedClips({makeClip("a", 0s, 1s), makeClip("b", 1s, 2s), makeClip("c", 2s, 3s)});
        h.probe().select(1);
        h.probe().confirmDelete();
        OverlayDialog* dialog = h.dialogs().first();
        h.probe().deleteAt(1);  // deleted while the dialog is open
        QTest::mouseClick(dialogButton(dialog, "Delete"), Qt::LeftButton);
        // The dialog's clip is already gone, so the click removes nothing more.
        QCOMPARE(idsOf(h.probe().clips()), QList<QString>({"a", "c"}));

        h.probe().select(0);
        h.probe().confirmDelete();
        QTest::mouseClick(dialogButton(h.dialogs().first(), "Cancel"), Qt::LeftButton);
        QCOMPARE(h.probe().clips().size(), 2);
        h.probe().confirmDelete();
        // reject() is the same path that Escape or a click on the scrim takes.
        h.dialogs().first()->reject();  // Escape or the scrim
        QCOMPARE(h.probe().clips().size(), 2);
    }

    void clearAllConfirmation()
    {
        ClipHome h;
        h.probe().seedClips({makeClip("a", 0s, 1s), makeClip("b", 1s, 2s)});
        h.probe().select(1);
        h.probe().confirmClearAll();
        OverlayDialog* dialog = h.dialogs().first();
        QCOMPARE(dialog->title(), "Clear all clips?");
        // The count in the text is taken when the dialog opens.
        QCOMPARE(dialogText(dialog)->text(), "Remove all 2 clips from this project?");
        h.probe().addClip();  // the list as it stands at the answer is cleared
        QTest::mouseClick(dialogButton(dialog, "Clear all"), Qt::LeftButton);
        QVERIFY(h.probe().clips().isEmpty());
        QCOMPARE(h.probe().selected(), std::nullopt);
        QVERIFY(h.probe().cardKeys().isEmpty());
        h.probe().undo();
        // Clear all acted on the three clips present when the user answered, and one undo brings
        // all three back.
        QCOMPARE(h.probe().clips().size(), 3);

        ClipHome empty;
        empty.probe().confirmClearAll();
        // An empty list opens no confirmation dialog.
        QVERIFY(empty.dialogs().isEmpty());
    }

    void messagesArePlainText()
    {
        ClipHome h;
        h.probe().showMessage("Clip <b>intro</b> <img src=\"/etc/x.png\"> failed.");
        // Finds the label by its object name and verifies the markup is shown as literal text.
        auto* text = h.dialogs().first()->findChild<QLabel*>("messageText");
        QVERIFY(text);
        QCOMPARE(text->textFormat(), Qt::PlainText);
        QCOMPARE(text->text(), "Clip <b>intro</b> <img src=\"/etc/x.png\"> failed.");
    }

    // ---- undo and redo on the home state

    void undoDeleteAndAdd()
    {
        ClipHome h;
        h.probe().seedClips({makeClip("a", 0s, 1s), makeClip("b", 1s, 2s), makeClip("c", 2s, 3s)});
        h.probe().select(1);
        h.probe().deleteAt(1);
        // The selection moves to the deleted index, which now holds c.
        QCOMPARE(h.probe().selected(), std::optional<int>(1));
        h.probe().undo();
        QCOMPARE(idsOf(h.probe().clips()), QList<QString>({"a", "b", "c"}));
        // Undo restores the selection that was stored with the step, so b is selected again.
        QCOMPARE(h.probe().selected(), std::optional<int>(1));  // back selected
        QVERIFY(h.probe().canRedo());
        h.probe().redo();
        QCOMPARE(idsOf(h.probe().clips()), QList<QString>({"a", "c"}));

        h.probe().addClip();
        const QString added = h.probe().clips().last().id();
        h.settle();
        // QTRY_VERIFY keeps polling, with the event loop running, until the new clip's card key is
        // set.
        QTRY_VERIFY(h.probe().cardKeys().value(added));
        h.probe().undo();
        QCOMPARE(idsOf(h.probe().clips()), QList<QString>({"a", "c"}));
        // The key is gone right after undo. The card widget itself is checked only after a further
        // settle.
        QVERIFY(!h.probe().cardKeys().contains(added));
        h.settle();
        QVERIFY(!h.probe().card(added));
    }

    void restoreWithAnIndexPastTheList()
    {
        ClipHome h(60s, false);
        const QList<ClipItem> clips{makeClip("a", 0s, 1s), makeClip("b", 1s, 2s)};
        h.probe().apply(TimelineHistoryEntry::of(clips, 5, std::nullopt));
        // The stored index 5 is past a two-clip list, so it is clamped to the last index, 1.
        QCOMPARE(h.probe().selected(), std::optional<int>(1));
        h.probe().apply(TimelineHistoryEntry::of({}, 0, std::nullopt));
        // For an empty list, any stored index becomes no selection.
        QCOMPARE(h.probe().selected(), std::nullopt);
    }

    void undoEndsADragAndKeepsItsSnapshot()
    {
        ClipHome h(60s, false);
        h.probe().seedClips({makeClip("a", 0s, 1s)});
        // record() takes the 0–1 s list as the undo step; the 0–3 s list then stands in for an
        // edit in progress.
        h.probe().record();
        h.probe().seedClips({makeClip("a", 0s, 3s)});
        h.probe().startTimelineDrag(TimelineDragMode::resizeEnd);
        h.probe().undo();
        QCOMPARE(h.probe().clips()[0].end(), microseconds(1s));
        QVERIFY(!h.probe().timelineDragMode());
        // Undo ends the drag mode but keeps the drag's start snapshot. Only clearHistory drops it,
        // and it empties both stacks too.
        QVERIFY(h.probe().timelineDragStart());  // restoring keeps it; clearing forgets it
        h.probe().clearHistory();
        QVERIFY(!h.probe().timelineDragStart());
        QVERIFY(!h.probe().canUndo() && !h.probe().canRedo());
    }

    // Undo keeps what the export has done since the step was taken.
    void undoKeepsTheExportsNews()
    {
        ClipHome h(60s, false);
        h.probe().setExporting(true);
        h.probe().setExportingIds({"a", "b"});
        h.probe().seedClips({makeClip("a", 0s, 5s).copyWith({.status = ClipStatus::running, .progress = 0.5}),
                             makeClip("b", 5s, 9s).copyWith({.status = ClipStatus::queued, .message = "Queued"})});
        h.probe().select(1);
        // Selecting b and deleting it records a step that still shows a running and b queued.
        h.probe().deleteAt(1);  // the step holds a running and b queued
        h.probe().updateClip(0, h.probe().clips()[0].copyWith(
                                    {.status = ClipStatus::complete, .progress = 1.0, .outputPath = "/out/a.mp4"}));
        h.probe().setExporting(false);
        h.probe().setExportingIds({});
        h.probe().undo();
        QCOMPARE(h.probe().clips().size(), 2);
        // The undo step still holds a as running, but a's later completion and output path are
        // kept on restore.
        QCOMPARE(h.probe().clips()[0].status(), ClipStatus::complete);
        QCOMPARE(h.probe().clips()[0].outputPath(), std::optional<QString>("/out/a.mp4"));
        // Brought back after its export ended: no longer queued.
        QCOMPARE(h.probe().clips()[1].status(), ClipStatus::idle);
    }

    void historyButtonsFollowTheStacks()
    {
        ClipHome h;
        QToolButton* undo = h.probe().undoButton();
        QToolButton* redo = h.probe().redoButton();
        QVERIFY(undo && redo);
        QVERIFY(undo->isVisible() && redo->isVisible());
        QCOMPARE(undo->toolTip(), "Undo timeline action (Ctrl + Z)");
        QCOMPARE(redo->toolTip(), "Redo timeline action (Ctrl + Y)");
        // Both stacks start empty, so both buttons start disabled.
        QVERIFY(!undo->isEnabled() && !redo->isEnabled());
        h.probe().addClip();
        QTRY_VERIFY(undo->isEnabled());
        undo->click();
        QVERIFY(h.probe().clips().isEmpty());
        // After undo, the redo stack holds the step and the undo stack is empty; the assertion
        // polls until the button states catch up.
        QTRY_VERIFY(redo->isEnabled() && !undo->isEnabled());
        h.probe().clearHistory();
        // clearHistory empties the redo stack too, so the redo button turns off.
        QTRY_VERIFY(!redo->isEnabled());
    }
};

// QTEST_MAIN supplies main() and runs each private slot as a test; the moc include is needed
// because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ClipListTest)
#include "test_clip_list.moc"
