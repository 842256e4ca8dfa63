/*
 * Drives the clip cards of the home screen's side panel through ClipHome and its probe. It covers
 * how typed times and names reach the clips, which output file name each card shows, how a card
 * behaves while exporting, and how cards are dragged to reorder. The list view builds cards only
 * for rows near the view and keeps them by clip id. It moves a built card to its clip's row
 * instead of rebuilding it, and several tests check that the same card object survives a move.
 * Tests change clips through the probe, then call settle before reading what the cards show.
 */
#include <QtTest>

#include <limits>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include "app/widgets/elided_label.h"
#include "support/clip_home.h"
#include "support/enum_printing.h"

using namespace pellorin;
using namespace std::chrono_literals;
using fixtures::ClipHome;
using fixtures::makeClip;
using std::chrono::microseconds;

namespace {

// Clip i has the id "c" followed by i and runs from i to i + 1 seconds, so clips never overlap and
// the ids follow list order.
QList<ClipItem> manyClips(int count)
{
    QList<ClipItem> clips;
    for (int i = 0; i < count; ++i)
        clips.append(makeClip(QStringLiteral("c%1").arg(i), std::chrono::seconds(i), std::chrono::seconds(i + 1)));
    return clips;
}

// Ids in list order, so that a whole order can be compared in one check.
QList<QString> idsOf(const QList<ClipItem>& clips)
{
    QList<QString> ids;
    for (const ClipItem& clip : clips) ids.append(clip.id());
    return ids;
}

// Selecting all first makes the typed text replace the field's contents; Return then submits it.
void typeAndSubmit(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// A press on the card's status row and a drag by `dy`, in steps.
void dragCard(ClipCard* card, int dy)
{
    // The status text is the drag handle.
    QWidget* handle = card->statusText();
    const QPoint start = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    // Ten moves, each to dy × step / 10 with integer division: a dy of 400 moves 40, 80, … 400.
    // Each move reports the left button held, as a drag needs.
    for (int step = 1; step <= 10; ++step) {
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(0, dy * step / 10)),
                         handle->mapToGlobal(QPointF(start + QPoint(0, dy * step / 10))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
    }
    // The release lands at the full offset from the press point.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(0, dy));
}

}  // namespace

class ClipCardsTest : public QObject {
    Q_OBJECT
private slots:
    void addFirstClip()
    {
        // Built with 0s and then given media, the home shows neither the add-first panel nor the
        // list.
        ClipHome unprobed(0s);
        unprobed.probe().loadedMedia("/media/previewed.mp4");
        unprobed.settle();
        QVERIFY(!unprobed.probe().addFirst()->isVisible());
        QVERIFY(!unprobed.probe().list()->isVisible());

        ClipHome h;
        QVERIFY(h.probe().addFirst()->isVisible());
        auto* button = h.probe().addFirst()->findChild<QPushButton*>("addFirstClipButton");
        QCOMPARE(button->text(), "Add first clip");
        // The click adds one clip at once; the panel hides only after settle.
        button->click();
        QCOMPARE(h.probe().clips().size(), 1);
        h.settle();
        QVERIFY(!h.probe().addFirst()->isVisible());
        QVERIFY(h.probe().card(h.probe().clips()[0].id()));
    }

    void typedTimes()
    {
        ClipHome h;
        h.probe().seedClips({makeClip("a", 10s, 30s)});
        h.settle();
        ClipCard* card = h.probe().card("a");
        QCOMPARE(card->startField()->text(), "00:00:10.000");
        QCOMPARE(card->durationText()->text(), "00:00:20.000");

        // Seconds of 75 are not taken: the start stays at 10 s, and the field keeps the typed text
        // until the clip's time changes.
        typeAndSubmit(card->startField(), "00:00:75");
        h.settle();
        QCOMPARE(h.probe().clips()[0].start(), microseconds(10s));
        QCOMPARE(card->startField()->text(), "00:00:75");  // stays until the time changes

        // 1:05 is read as minutes and seconds, 65 s, even though the clip ends at 30 s; the length
        // then shows as zero, not negative.
        typeAndSubmit(card->startField(), "1:05");
        QCOMPARE(h.probe().clips()[0].start(), microseconds(65s));  // past the end, accepted
        h.settle();
        QCOMPARE(card->startField()->text(), "00:01:05.000");
        QCOMPARE(card->durationText()->text(), "00:00:00.000");
        // Typed time edits leave nothing to undo.
        QVERIFY(!h.probe().canUndo());

        // 2:00.5 gives 120.5 s, which is 120500 ms.
        typeAndSubmit(card->endField(), "2:00.5");
        QCOMPARE(h.probe().clips()[0].end(), microseconds(120500ms));

        // A time changed elsewhere replaces typed text.
        card->startField()->setText("12:");
        // The update comes from outside the card, so the unsubmitted "12:" gives way to the new
        // start.
        h.probe().updateClip(0, h.probe().clips()[0].copyWith({.start = 7s}));
        h.settle();
        QCOMPARE(card->startField()->text(), "00:00:07.000");
    }

    // A start read from a project far below zero and an end typed at the
    // top of the range: the length does not fit and shows as the longest.
    void lengthBeyondTheTimeRange()
    {
        ClipHome h;
        // The largest multiple of 1000 that fits in qint64: 9223372036854775000 µs is
        // 9223372036854.775 s, or 2562047788 h 0 min 54.775 s, the text checked below.
        constexpr qint64 limitUs = std::numeric_limits<qint64>::max() / 1000 * 1000;
        h.probe().seedClips({makeClip("a", microseconds(-limitUs), 0s)});
        h.settle();
        ClipCard* card = h.probe().card("a");
        // A start below zero shows as zero.
        QCOMPARE(card->startField()->text(), "00:00:00.000");
        // 0 − (−limitUs) is exactly limitUs, the longest length that can be shown.
        QCOMPARE(card->durationText()->text(), "2562047788:00:54.775");

        // With the start still at −limitUs, the true length would be twice limitUs, past qint64;
        // it shows as the same longest text.
        typeAndSubmit(card->endField(), "2562047788:00:54.775");
        QCOMPARE(h.probe().clips()[0].end(), microseconds(limitUs));
        h.settle();
        QCOMPARE(card->durationText()->text(), "2562047788:00:54.775");

        // And backwards: the highest start, the lowest end.
        h.probe().updateClip(0, h.probe().clips()[0].copyWith(
                                    {.start = microseconds(limitUs), .end = microseconds(-limitUs)}));
        h.settle();
        // A start above the end makes the length negative, which shows as zero.
        QCOMPARE(card->durationText()->text(), "00:00:00.000");
    }

    // A long name shows the output file name it will be written under, cut
    // to what the file system takes.
    void longNamesShowTheCutFileName()
    {
        ClipHome h;
        QString emoji;
        // Each emoji takes two UTF-16 units, so 62 of them are 124 units; the output name keeps 56
        // emoji, left(112), before ".mp4".
        for (int i = 0; i < 62; ++i) emoji += QStringLiteral("\U0001F600");
        h.probe().seedClips({makeClip("a", 0s, 5s, emoji), makeClip("b", 5s, 9s, QString(300, QLatin1Char('x'))),
                             makeClip("c", 9s, 12s, "short")});
        h.settle();
        QCOMPARE(h.probe().card("a")->outputNameText()->text(), "holiday_" + emoji.left(56 * 2) + ".mp4");
        // 300 x's are cut to 227, while 56 emoji survive, so the emoji cut falls on whole
        // characters.
        QCOMPARE(h.probe().card("b")->outputNameText()->text(), "holiday_" + QString(227, QLatin1Char('x')) + ".mp4");
        QCOMPARE(h.probe().card("c")->outputNameText()->text(), "holiday_short.mp4");
        const QString dir = qEnvironmentVariable("PELLORIN_SCREENSHOT_DIR");
        // The side panel is grabbed at two window sizes; each image must not be null, and it is
        // saved only when PELLORIN_SCREENSHOT_DIR is set.
        for (const QSize size : {QSize(1280, 820), QSize(1920, 1080)}) {
            h.home->resize(size);
            h.settle();
            const QImage shot = h.probe().sidePanel()->grab().toImage();
            QVERIFY(!shot.isNull());
            if (!dir.isEmpty())
                QVERIFY(shot.save(QDir(dir).filePath(QStringLiteral("clip_cards_long_names_%1.png").arg(size.width()))));
        }
    }

    // The name the user is typing is never overwritten, also after the
    // window lost its focus; names show as typed.
    void nameField()
    {
        ClipHome h;
        // Markup in a name stays literal text.
        h.probe().seedClips({makeClip("a", 0s, 1s, "<b>intro</b>")});
        h.settle();
        ClipCard* card = h.probe().card("a");
        QCOMPARE(card->nameField()->text(), "<b>intro</b>");
        // In per-clip output this field's label is "Clip name"; joined output changes it, as
        // joinedOutputNames checks.
        QCOMPARE(card->nameLabel()->text(), "Clip name");

        card->nameField()->setFocus();
        QTest::keyClick(card->nameField(), Qt::Key_End);
        // Each keystroke writes the name to the clip at once.
        QTest::keyClicks(card->nameField(), "X");
        QCOMPARE(h.probe().clips()[0].name(), "<b>intro</b>X");
        QTest::keyClick(card->nameField(), Qt::Key_Backspace);
        QTest::keyClicks(card->nameField(), " 2");
        const QString typed = card->nameField()->text();
        QCOMPARE(typed, "<b>intro</b> 2");

        // Progress arrives while the window is in the background.
        QWidget other;
        other.show();
        other.activateWindow();
        // Activating another window takes keyboard focus from the field while the field stays the
        // home window's focus widget; it must still count as being edited.
        QApplication::setActiveWindow(&other);
        QTRY_VERIFY(!card->nameField()->hasFocus());
        QCOMPARE(h.home->window()->focusWidget(), card->nameField());
        // The update brings a new name and progress, and the name field keeps what was typed.
        h.probe().updateClip(0, h.probe().clips()[0].copyWith({.name = "from elsewhere", .progress = 0.5}));
        h.settle();
        QCOMPARE(card->nameField()->text(), typed);

        // Once the focus is elsewhere, the name follows the clip.
        card->startField()->setFocus();
        // With the focus on another field of the card, the name follows the clip again.
        h.probe().updateClip(0, h.probe().clips()[0].copyWith({.name = "renamed"}));
        h.settle();
        QCOMPARE(card->nameField()->text(), "renamed");
    }

    void joinedOutputNames()
    {
        ClipHome h;
        h.probe().setOutputFolder("/exports");
        // Clip a is disabled with an override, b is enabled with the override "Final cut", and c
        // is enabled with none.
        h.probe().seedClips({makeClip("a", 0s, 1s, "one").copyWith({.enabled = false, .outputFileNameOverride = "skip"}),
                             makeClip("b", 1s, 2s, "two").copyWith({.outputFileNameOverride = "Final cut"}),
                             makeClip("c", 2s, 3s, "three")});
        h.settle();
        // In per-clip output a card shows its own override even while disabled, and c shows its
        // name after the holiday_ prefix.
        QCOMPARE(h.probe().card("a")->outputNameText()->text(), "skip.mp4");
        QCOMPARE(h.probe().card("c")->outputNameText()->text(), "holiday_three.mp4");

        // In joined output every card shows one joined name, here b's override, and the label
        // becomes "Chapter name".
        h.probe().setExportSettings(h.probe().exportSettings().copyWith({.exportOutputType = ExportOutputType::joined}));
        h.settle();
        for (const QString id : {"a", "b", "c"}) {
            QCOMPARE(h.probe().card(id)->outputNameText()->text(), "Final cut.mp4");
            QCOMPARE(h.probe().card(id)->nameLabel()->text(), "Chapter name");
        }
        // No clip enabled: each card's own override.
        for (int i = 0; i < 3; ++i) h.probe().updateClip(i, h.probe().clips()[i].copyWith({.enabled = false}));
        h.settle();
        QCOMPARE(h.probe().card("a")->outputNameText()->text(), "skip.mp4");
        QCOMPARE(h.probe().card("c")->outputNameText()->text(), "holiday_Vesked.mp4");

        // No media: no preview.
        h.probe().loadedMedia("");
        h.settle();
        QCOMPARE(h.probe().card("c")->outputNameText()->text(), QString());
    }

    void exportingCard()
    {
        ClipHome h;
        h.probe().seedClips({makeClip("a", 0s, 1s).copyWith({.status = ClipStatus::queued, .message = "Queued"}),
                             makeClip("b", 1s, 2s).copyWith({.status = ClipStatus::running, .progress = 0.25}),
                             makeClip("c", 2s, 3s)});
        // Export runs with a and b in the exporting set.
        h.probe().setExporting(true);
        h.probe().setExportingIds({"a", "b"});
        h.settle();
        ClipCard* a = h.probe().card("a");
        // During export the card shows the arrow cursor instead of the move cursor, and dragging
        // it does nothing.
        QCOMPARE(a->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(h.probe().card("b")->statusText()->text(), "Running");
        QCOMPARE(h.probe().card("b")->progressBar()->progress(), 0.25);
        QCOMPARE(a->messageText()->text(), "Queued");

        dragCard(a, 400);
        h.settle();
        QCOMPARE(h.probe().clips()[0].id(), "a");  // nothing moves

        QTest::mouseClick(a->enabledBox(), Qt::LeftButton);
        // Unchecking a queued clip during export takes it out of the queue: the status becomes
        // idle with its own message, and checking it again puts it back as queued.
        QCOMPARE(h.probe().clips()[0].status(), ClipStatus::idle);
        h.settle();
        QCOMPARE(a->messageText()->text(), "Removed from queue.");
        QCOMPARE(a->statusText()->text(), "Idle");
        QVERIFY(!a->enabledBox()->isChecked());
        QTest::mouseClick(a->enabledBox(), Qt::LeftButton);
        QCOMPARE(h.probe().clips()[0].status(), ClipStatus::queued);
        h.settle();
        QCOMPARE(a->messageText()->text(), "Queued");

        h.probe().setExporting(false);
        h.settle();
        // Once the export ends, the move cursor is back.
        QCOMPARE(a->cursor().shape(), Qt::SizeAllCursor);
    }

    void reorderByDragging()
    {
        ClipHome h;
        h.probe().seedClips(manyClips(4));
        h.probe().select(0);
        h.settle();
        ClipCard* second = h.probe().card("c1");
        // The row pitch is the distance between two row tops.
        const int step = h.probe().list()->rowTop(1) - h.probe().list()->rowTop(0);
        // Drag the second card below the third: another card's drag selects it.
        dragCard(second, step + step / 2 + 4);
        // 1.5 steps plus 4 pixels puts the card past the third card's middle; with a step of 100
        // the drag is 154 pixels. The card moves to index 2 and becomes the selection, though card
        // 0 was selected before.
        QCOMPARE(h.probe().clips()[2].id(), "c1");
        QCOMPARE(h.probe().selected(), std::optional<int>(2));
        h.settle();
        // The same card, moved to its clip's place.
        QCOMPARE(h.probe().card("c1"), second);
        QCOMPARE(second->y(), h.probe().list()->rowTop(2));
        QVERIFY(second->model().selected);

        // A drag whose clip is deleted under it ends without a move.
        ClipCard* last = h.probe().card("c3");
        QWidget* handle = last->statusText();
        const QPoint start = handle->rect().center();
        // A single move 30 pixels up starts a drag, with no release.
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        QMouseEvent move(QEvent::MouseMove, QPointF(start - QPoint(0, 30)),
                         handle->mapToGlobal(QPointF(start - QPoint(0, 30))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QVERIFY(h.probe().list()->isDragging());
        // Deleting the dragged clip's index ends the drag; the order left is the earlier one
        // without c3.
        h.probe().deleteAt(3);
        h.settle();
        QVERIFY(!h.probe().list()->isDragging());
        QCOMPARE(idsOf(h.probe().clips()), QList<QString>({"c0", "c2", "c1"}));

        // A tap selects without moving anything.
        QTest::mouseClick(h.probe().card("c0")->statusText(), Qt::LeftButton);
        QCOMPARE(h.probe().selected(), std::optional<int>(0));
        QCOMPARE(idsOf(h.probe().clips()), QList<QString>({"c0", "c2", "c1"}));
    }

    void cardButtons()
    {
        ClipHome h;
        h.probe().seedClips({makeClip("a", 0s, 1s), makeClip("b", 1s, 2s)});
        h.settle();
        ClipCard* a = h.probe().card("a");
        // Each tooltip names the action the button would take and its shortcut key, so it flips
        // with the crop state.
        QCOMPARE(a->motionCropButton()->toolTip(), "Enable Portrait crop (P)");
        QCOMPARE(a->staticCropButton()->toolTip(), "Enable standard crop (C)");
        QCOMPARE(a->settingsButton()->toolTip(), "Clip settings (F2)");
        QCOMPARE(a->deleteButton()->toolTip(), "Delete this clip (Delete)");
        h.probe().updateClip(0, h.probe().clips()[0].copyWith({.transform = ClipTransformSettings().copyWith(
                                                                   {.cropEnabled = true, .motionCropEnabled = true})}));
        h.settle();
        QCOMPARE(a->motionCropButton()->toolTip(), "Disable Portrait crop (P)");
        QCOMPARE(a->staticCropButton()->toolTip(), "Disable standard crop (C)");
        // Delete on the card deletes at once.
        a->deleteButton()->click();
        QCOMPARE(h.probe().clips().size(), 1);
        QVERIFY(h.dialogs().isEmpty());
        h.settle();
        QVERIFY(!h.probe().card("a"));
    }

    void narrowLayout_data()
    {
        // Narrow rows are 320 at 1.0 and 400 at 1.25, which is 320 × 1.25. Wide rows are 360 at
        // 1.0 and 430 at 1.25, which is 344 per unit of scale.
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("narrow");
        QTest::newRow("wide at 1.0") << 360 << 1.0 << false;
        QTest::newRow("below 320 at 1.0") << 320 << 1.0 << true;
        QTest::newRow("below 320 x 1.25") << 400 << 1.25 << true;
        QTest::newRow("wide at 1.25") << 430 << 1.25 << false;
    }
    void narrowLayout()
    {
        QFETCH(int, width);
        QFETCH(double, scale);
        QFETCH(bool, narrow);
        // A lone card with its own actions, outside any list.
        ClipCardActions actions;
        ClipCard card(&actions);
        card.resize(width, 200);
        ClipCardModel model{.clipId = "a", .name = "a", .start = 1s, .end = 3s, .scale = scale};
        card.setModel(model);
        card.show();
        QTRY_VERIFY(card.isVisible());
        // A second resize, after showing, gives the card its preferred height at the test width.
        card.resize(width, card.sizeHint().height());
        // QTRY_COMPARE polls the narrow flag until it matches.
        QTRY_COMPARE(card.isNarrow(), narrow);
        QApplication::processEvents();
        auto* duration = card.findChild<QWidget*>("clipDuration");
        // The start and end fields are measured by their parent containers, which must share a
        // top.
        const QRect start = card.startField()->parentWidget()->geometry();
        const QRect end = card.endField()->parentWidget()->geometry();
        QCOMPARE(start.top(), end.top());
        // When narrow, the duration drops below the time fields and is wider than the end one.
        // When wide, it sits right of the end field within the same height, 112 × scale pixels
        // wide, 140 at 1.25.
        if (narrow) {
            QVERIFY(duration->geometry().top() >= start.bottom());
            QVERIFY(duration->geometry().width() > end.width());
        } else {
            QVERIFY(duration->geometry().left() >= end.right());
            QVERIFY(duration->geometry().bottom() <= start.bottom() + 1);
            QCOMPARE(duration->width(), qRound(112 * scale));
        }
    }

    // A thousand clips build a handful of cards; scrolling builds the ones
    // that come into view and lets far ones go; cards are kept by id.
    void lazyCards()
    {
        ClipHome h;
        h.probe().seedClips(manyClips(1000));
        h.settle();
        ClipListView* list = h.probe().list();
        // Of 1000 clips, fewer than 40 get a built card.
        QVERIFY(list->builtCards().size() < 40);
        QVERIFY(h.probe().card("c0"));
        QVERIFY(!h.probe().card("c999"));
        ClipCard* first = h.probe().card("c0");
        // The cards stay clear of the scroll bar.
        QTRY_VERIFY(list->verticalScrollBar()->isVisible());
        // Cards end left of the viewport's right edge, clear of the scroll bar.
        QTRY_VERIFY(first->geometry().right() < list->viewport()->width());

        // Scrolling to the end builds c999 at its row top and releases c0, with the built count
        // still below 40.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QTRY_VERIFY(h.probe().card("c999"));
        QVERIFY(!h.probe().card("c0"));
        QVERIFY(list->builtCards().size() < 40);
        QCOMPARE(h.probe().card("c999")->y(), list->rowTop(999));

        list->verticalScrollBar()->setValue(0);
        QTRY_VERIFY(h.probe().card("c1"));
        ClipCard* second = h.probe().card("c1");
        Q_UNUSED(first);
        // Reordering reuses the cards.
        h.probe().reorder(1, 0);
        h.settle();
        // Moving c1 to index 0 kept the same card object, now at y 0.
        QCOMPARE(h.probe().card("c1"), second);
        QCOMPARE(second->y(), 0);
    }

    void newCardIsRevealed()
    {
        ClipHome h;
        h.probe().seedClips(manyClips(40));
        // The list starts at the top; adding a clip must scroll it to the very bottom so the new
        // card shows.
        h.probe().setPosition(50s);
        h.settle();
        QCOMPARE(h.probe().list()->verticalScrollBar()->value(), 0);
        h.probe().addClip();
        QTRY_VERIFY(h.probe().card(h.probe().clips().last().id()));
        ClipListView* list = h.probe().list();
        QTRY_COMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
    }

    // While a card is dragged the others make room where it would land, and
    // go back when it is dropped elsewhere or let go.
    void othersMakeRoomWhileDragging()
    {
        ClipHome h;
        h.home->resize(1280, 820);
        h.probe().seedClips(manyClips(4));
        h.settle();
        ClipListView* list = h.probe().list();
        ClipCard* first = h.probe().card("c0");
        ClipCard* second = h.probe().card("c1");
        ClipCard* third = h.probe().card("c2");
        const int step = list->rowTop(1) - list->rowTop(0);
        QWidget* handle = first->statusText();
        const QPoint start = handle->rect().center();
        // The pointer in screen terms: the card moves under it.
        const QPoint pressedAt = handle->mapToGlobal(start);
        // Moves are given in screen coordinates and mapped into the handle each time, because the
        // handle moves with the card during the drag.
        const auto moveBy = [&](int dy) {
            const QPoint global = pressedAt + QPoint(0, dy);
            QMouseEvent move(QEvent::MouseMove, QPointF(handle->mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(handle, &move);
        };
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        // 4-pixel moves up to a third of a step start the drag without crossing the second card's
        // middle.
        for (int dy = 4; dy <= step / 3; dy += 4) moveBy(dy);
        QVERIFY(list->isDragging());
        // Not yet past the second card's middle: everything stays.
        QCOMPARE(second->y(), list->rowTop(1));
        // Past it: the second card moves up into the first one's place, the
        // third stays, and the dragged card hides neither.
        for (int dy = step / 3; dy <= step + step / 3; dy += 8) moveBy(dy);
        QCOMPARE(second->y(), list->rowTop(0));
        QCOMPARE(third->y(), list->rowTop(2));
        QVERIFY(!first->geometry().intersects(second->geometry()));
        const QImage shot = h.probe().sidePanel()->grab().toImage();
        const QString dir = qEnvironmentVariable("PELLORIN_SCREENSHOT_DIR");
        if (!dir.isEmpty()) QVERIFY(shot.save(QDir(dir).filePath("clip-cards-reorder-drag-1280.png")));
        // Back over its own place: the others go back too.
        moveBy(0);
        QCOMPARE(second->y(), list->rowTop(1));
        // Releasing over the second row drops the card there: c0 and c1 swap, and after settle
        // their cards sit at each other's former rows.
        moveBy(step + step / 3);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(pressedAt + QPoint(0, step + step / 3)));
        QCOMPARE(idsOf(h.probe().clips()), QList<QString>({"c1", "c0", "c2", "c3"}));
        h.settle();
        QCOMPARE(h.probe().card("c0")->y(), list->rowTop(1));
        QCOMPARE(h.probe().card("c1")->y(), list->rowTop(0));
    }

    // The side panel with cards in every state; saved when
    // PELLORIN_SCREENSHOT_DIR is set.
    void screenshot()
    {
        ClipHome h;
        // A 3400-pixel-tall window fits all twenty cards on screen.
        h.home->resize(1280, 3400);
        QList<ClipItem> clips;
        // Statuses repeat every six clips, so each state appears several times.
        const QList<ClipStatus> statuses{ClipStatus::idle,     ClipStatus::queued, ClipStatus::running,
                                         ClipStatus::complete, ClipStatus::failed, ClipStatus::skipped};
        // Clip i runs from 3i to 3i + 2.25 seconds.
        for (int i = 0; i < 20; ++i) {
            const ClipStatus status = statuses[i % statuses.size()];
            ClipItem clip = makeClip(QStringLiteral("s%1").arg(i), std::chrono::seconds(i * 3),
                                     std::chrono::seconds(i * 3 + 2) + 250ms, QStringLiteral("clip_%1").arg(i + 1));
            QString message;
            double progress = 0;
            switch (status) {
                case ClipStatus::queued:
                    message = "Queued";
                    break;
                case ClipStatus::running:
                    progress = 0.4;
                    message = "Encoding 40%";
                    break;
                case ClipStatus::complete:
                    progress = 1;
                    message = "Saved holiday_clip.mp4";
                    break;
                case ClipStatus::failed:
                    message = "ffmpeg exited with code 1: Invalid argument";
                    break;
                case ClipStatus::skipped:
                    message = "Skipped: the clip ends before it starts.";
                    break;
                default:
                    break;
            }
            // Clips 6 and 13 (i % 7 == 6) are disabled; i % 4 gives a standard crop at 1 and a
            // Portrait crop at 2.
            clip = clip.copyWith({.enabled = i % 7 != 6, .status = status, .progress = progress, .message = message});
            if (i % 4 == 1)
                clip = clip.copyWith({.transform = ClipTransformSettings().copyWith({.cropEnabled = true})});
            if (i % 4 == 2)
                clip = clip.copyWith({.transform = ClipTransformSettings().copyWith({.motionCropEnabled = true})});
            // Clip 3 carries markup in its name, which shows as literal text.
            if (i == 3) clip = clip.copyWith({.name = "<b>intro</b>"});
            clips.append(clip);
        }
        h.probe().seedClips(clips);
        h.probe().select(2);
        h.settle();
        QTRY_VERIFY(h.probe().card("s12"));
        // Every card on the screen, the panel's header over them.
        QTRY_VERIFY(h.probe().card("s19") && h.probe().card("s19")->isVisible());
        auto* header = h.probe().sidePanel()->findChild<QWidget*>("sidePanelHeader");
        // The header must be laid out with real height above the cards.
        QVERIFY(header->height() > 20);
        const QImage shot = h.probe().sidePanel()->grab().toImage();
        QVERIFY(!shot.isNull());
        const QString dir = qEnvironmentVariable("PELLORIN_SCREENSHOT_DIR");
        if (!dir.isEmpty()) QVERIFY(shot.save(QDir(dir).filePath("clip_cards.png")));
    }
};

// QTEST_MAIN supplies main and the application object; the moc include builds the meta-object for
// the test class declared in this file.
QTEST_MAIN(ClipCardsTest)
#include "test_clip_cards.moc"
