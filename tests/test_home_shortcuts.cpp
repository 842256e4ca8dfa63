/*
 * Checks how the home screen handles the keyboard, working through the shown window. It covers a
 * key filter that exists only while the screen is shown, single-key clip actions such as C
 * toggling crop on the selected clip, and text fields and open dialogs taking keys first. It also
 * covers Ctrl over the timeline scheduling a rebuild, and the F1 shortcuts dialog with its filter,
 * sizes and scrolling. Each test builds a fresh fixture, focuses the editor, drives it with key
 * presses and reads state back through the probe. QTRY waits let queued rebuilds and layout settle
 * before anything is measured.
 */
#include <QtTest>

#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/home/pellorin_home.h"
#include "app/shell/pellorin_app.h"
#include "app/shortcuts/keyboard_shortcuts_dialog.h"
#include "app/widgets/overlay_dialog.h"
#include "app/widgets/path_field.h"
#include "support/home_fixture.h"
#include "support/home_probe.h"
#include "support/memory_settings_store.h"
#include "support/text_fit.h"

using namespace pellorin;
using namespace std::chrono_literals;

namespace {

// The home in the window on a display whose task bar takes 40 px.
struct Home : fixtures::HomeFixture {
    // A visible height of 1040 gives the shortcut table 0.8 x 1040 - 160 = 672 px, the height
    // keyboardShortcutsDialog expects; the window is activated so key presses and focus checks see
    // it as the active window.
    Home() : HomeFixture({.visibleSize = QSizeF(1920, 1040)}) { window.activateWindow(); }
    // Returns the shortcuts content inside the open overlay, or null when no shortcuts dialog is
    // open.
    KeyboardShortcutsDialog* shortcuts()
    {
        OverlayDialog* d = probe().shortcutsDialog();
        return d ? d->findChild<KeyboardShortcutsDialog*>() : nullptr;
    }
};

// A 4 s clip named by its id with default transform settings except the left crop; a nonzero
// cropLeft gives Shift+C something to reset.
ClipItem clip(const QString& id, int cropLeft = 0)
{
    return ClipItem({.id = id,
                     .start = 0us,
                     .end = 4s,
                     .name = id,
                     .transform = ClipTransformSettings::defaults().copyWith({.cropLeft = cropLeft})});
}

}  // namespace

class HomeShortcutsTest : public QObject {
    Q_OBJECT
private slots:
    // The screen installs its key filter only once shown, and deleting the screen must leave other
    // widgets unaffected: F1 and A then reach an unrelated field, and A still types a.
    void filterLivesWithTheShownScreen()
    {
        auto* home = new PellorinHome;
        PellorinHomeProbe probe{*home};
        QVERIFY(!probe.filterInstalled());
        home->show();
        QVERIFY(probe.filterInstalled());
        delete home;
        // Keys after the screen is gone reach nothing of it.
        QLineEdit other;
        other.show();
        QTest::keyClick(&other, Qt::Key_F1);
        QTest::keyClick(&other, Qt::Key_A);
        QCOMPARE(other.text(), "a");
    }

    // Two equal presses of C are not folded into one: the first turns crop on for the selected
    // second clip, the second turns it off, and the first clip is never touched.
    void identicalKeystrokesActTwice()
    {
        Home h;
        QVERIFY(h.focusEditor());
        h.probe().seedClips({clip("a"), clip("b")});
        h.probe().setSelected(1);
        h.press(Qt::Key_C);
        QVERIFY(h.probe().clips()[1].transform().cropEnabled());
        h.press(Qt::Key_C);
        QVERIFY(!h.probe().clips()[1].transform().cropEnabled());
        QVERIFY(!h.probe().clips()[0].transform().cropEnabled());
        // Without a selected clip the key does nothing, and still goes nowhere else.
        h.probe().setSelected(std::nullopt);
        h.press(Qt::Key_C);
        QVERIFY(!h.probe().clips()[1].transform().cropEnabled());
        QCOMPARE(QApplication::focusWidget(), h.probe().editor());
    }

    // While a text field has focus, C types into it instead of toggling crop; Escape hands focus
    // back to the editor, after which the same key acts on the selected clip and the field keeps
    // its single c.
    void textFieldTypesUntilEscape()
    {
        Home h;
        QVERIFY(h.focusEditor());
        h.probe().seedClips({clip("a")});
        h.probe().setSelected(0);
        QLineEdit* field = h.probe().inputField()->lineEdit();
        field->setFocus(Qt::OtherFocusReason);
        h.press(Qt::Key_C, Qt::NoModifier, "c");
        QCOMPARE(field->text(), "c");
        QVERIFY(!h.probe().clips()[0].transform().cropEnabled());
        h.press(Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), h.probe().editor());
        h.press(Qt::Key_C, Qt::NoModifier, "c");
        QVERIFY(h.probe().clips()[0].transform().cropEnabled());
        QCOMPARE(field->text(), "c");
    }

    // Ctrl alone schedules a timeline rebuild only while the pointer is over the timeline, and
    // both the press and the release schedule one.
    void ctrlRebuildsWhileTheTimelineIsHovered()
    {
        Home h;
        QVERIFY(h.focusEditor());
        const auto ctrl = [&](QEvent::Type type) {
            QKeyEvent event(type, Qt::Key_Control, type == QEvent::KeyPress ? Qt::ControlModifier : Qt::NoModifier);
            QCoreApplication::sendEvent(QApplication::focusWidget(), &event);
        };
        // Waits out the start-up rebuild so the next check sees only what the key caused.
        QTRY_VERIFY(!h.probe().rebuildPending());
        ctrl(QEvent::KeyPress);
        QVERIFY(!h.probe().rebuildPending());
        h.probe().hoverTimeline(QPointF(40, 10));
        // Hovering may itself queue a rebuild, so it is waited out before Ctrl is pressed again.
        QTRY_VERIFY(!h.probe().rebuildPending());
        ctrl(QEvent::KeyPress);
        QVERIFY(h.probe().rebuildPending());
        QTRY_VERIFY(!h.probe().rebuildPending());
        ctrl(QEvent::KeyRelease);
        QVERIFY(h.probe().rebuildPending());
    }

    // Shift+C on a cropped clip opens a confirmation instead of resetting; while it is open, F1,
    // C, Right and Insert must neither open the shortcuts dialog nor change the crop, which stays
    // disabled with its left value at 40.
    void nothingActsUnderADialog()
    {
        Home h;
        QVERIFY(h.focusEditor());
        h.probe().seedClips({clip("a", 40)});
        h.probe().setSelected(0);
        h.press(Qt::Key_C, Qt::ShiftModifier, "C");  // asks before resetting
        QCOMPARE(h.openDialogs().size(), 1);
        QCOMPARE(h.openDialogs().back()->title(), "Reset crop values?");
        // Space would press the dialog's focused button: keys go to what is open.
        for (Qt::Key key : {Qt::Key_F1, Qt::Key_C, Qt::Key_Right, Qt::Key_Insert}) h.press(key);
        QCOMPARE(h.openDialogs().size(), 1);
        QVERIFY(h.probe().shortcutsDialog() == nullptr);
        QVERIFY(!h.probe().clips()[0].transform().cropEnabled());
        QCOMPARE(h.probe().clips()[0].transform().cropLeft(), 40);
        h.openDialogs().back()->reject();
        QTRY_VERIFY(h.openDialogs().isEmpty());
    }

    // In a 1000 px tall window the whole table fits: F1 opens one dialog listing all 33 rows with
    // focus in the filter, and the table height comes from the 1040 px visible height, not from
    // the window.
    void keyboardShortcutsDialog()
    {
        Home h;
        QVERIFY(h.focusEditor());
        h.settle();
        // A window with room for the whole table.
        h.window.resize(1280, 1000);
        QTRY_COMPARE(h.window.height(), 1000);
        QCOMPARE(h.probe().shortcutsButton()->toolTip(), "Keyboard shortcuts (F1)");
        h.press(Qt::Key_F1);
        QCOMPARE(h.openDialogs().size(), 1);
        KeyboardShortcutsDialog* d = h.shortcuts();
        QVERIFY(d);
        QCOMPARE(d->dialog()->title(), "Keyboard shortcuts");
        QCOMPARE(d->shownKeys().size(), 33);
        QCOMPARE(QApplication::focusWidget(), d->filterField());
        // The table's height follows the display's visible height.
        QCOMPARE(d->dialog()->findChild<QWidget*>("shortcutTable")->height(), 672);

        // Typing seek narrows the 33 rows to 12, and the no-match note stays hidden.
        h.type("seek");
        QCOMPARE(d->filterField()->text(), "seek");
        QCOMPARE(d->shownKeys().size(), 12);
        QVERIFY(!d->showsNoMatch());
        // Number-pad editing in the filter: 9 with NumLock off, then a digit.
        h.press(Qt::Key_PageUp, Qt::KeypadModifier);
        // The keypad PageUp moves the filter's cursor to the start of its text instead of reaching
        // the screen.
        QCOMPARE(d->filterField()->cursorPosition(), 0);
        // F1 while the dialog is open does not stack a second one.
        h.press(Qt::Key_F1);
        QCOMPARE(h.openDialogs().size(), 1);

        // Surrounding spaces are dropped and case is ignored, leaving the six Ctrl rows in table
        // order.
        d->filterField()->setText("  CTRL ");
        QCOMPARE(d->shownKeys(), QList<QString>({"Ctrl + Z", "Ctrl + Y", "Ctrl + Keypad +", "Ctrl + Keypad -",
                                                 "Ctrl + Right Arrow", "Ctrl + Left Arrow"}));
        d->filterField()->setText("xyz");
        QVERIFY(d->shownKeys().isEmpty());
        QVERIFY(d->showsNoMatch());
        // The clear action is found by its tooltip among the field's actions; it shows only while
        // there is text, and triggering it brings back all 33 rows.
        const QList<QAction*> actions = d->filterField()->actions();
        QAction* clear = nullptr;
        for (QAction* a : actions) {
            if (a->toolTip() == "Clear filter") clear = a;
        }
        QVERIFY(clear);
        QVERIFY(clear->isVisible());
        clear->trigger();
        QCOMPARE(d->filterField()->text(), QString());
        QVERIFY(!clear->isVisible());
        QCOMPARE(d->shownKeys().size(), 33);

        // The dialog offers OK as its single button, and clicking it closes the dialog.
        const QList<QPushButton*> buttons = d->dialog()->actionButtons();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons.first()->text(), "OK");
        QTest::mouseClick(buttons.first(), Qt::LeftButton);
        QTRY_VERIFY(h.openDialogs().isEmpty());
    }

    // On a 1920x1080 display the table asks for 0.8 x 1080 - 160 = 704
    // pixels; it gets what the card leaves, down to the smallest window,
    // and every row scrolls into view there.
    void everyRowScrollsIntoView_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("whole");  // the table has its full height
        // whole is true only for the 1000 px tall window, the one row where the full 704 px fits
        // on the card.
        QTest::newRow("1280x820") << QSize(1280, 820) << 1.0 << false;
        QTest::newRow("1280x820 at 160%") << QSize(1280, 820) << 1.6 << false;
        QTest::newRow("1280x1000") << QSize(1280, 1000) << 1.0 << true;
        QTest::newRow("800x600") << QSize(800, 600) << 1.0 << false;
        QTest::newRow("smallest window") << QSize(480, 320) << 1.0 << false;
        QTest::newRow("smallest window at 160%") << QSize(480, 320) << 1.6 << false;
    }
    void everyRowScrollsIntoView()
    {
        QFETCH(QSize, window);
        QFETCH(double, scale);
        QFETCH(bool, whole);
        // The interface scale comes in through the settings, so the 160% rows lay out larger text
        // in the same window size.
        fixtures::HomeFixture h({.settings = AppSettings::defaults().copyWith({.interfaceScale = scale})}, window);
        QVERIFY(h.focusEditor());
        h.settle();
        // After the start-up placement.
        h.window.resize(window);
        QTRY_COMPARE(h.window.size(), window);
        // The dialog opens only after pending rebuilds finish, so its sizes come from the final
        // layout.
        QTRY_VERIFY(!h.probe().rebuildPending());
        h.press(Qt::Key_F1);
        OverlayDialog* dialog = h.probe().shortcutsDialog();
        QVERIFY(dialog);
        // Lets the dialog lay out before the table's size is read.
        QCoreApplication::processEvents();
        auto* table = dialog->findChild<QScrollArea*>("shortcutTable");
        QVERIFY(table);
        // The table is never wider than 520 px, and it takes that full width once the window is at
        // least 1280 wide.
        QVERIFY(table->width() <= 520);
        if (window.width() >= 1280) QCOMPARE(table->width(), 520);
        QVERIFY(table->height() <= 704);
        if (whole) QCOMPARE(table->height(), 704);
        // Lists any rows the table cannot scroll into view inside the card; the failure message
        // names them along with the table's size.
        const QStringList unreachable = fixtures::unreachableInScroll(table, dialog->card());
        QVERIFY2(unreachable.isEmpty(),
                 qPrintable(QStringLiteral("table %1x%2: ").arg(table->width()).arg(table->height()) +
                            unreachable.join(QStringLiteral(", "))));
        // The filter and OK stay on the card too.
        const QStringList cut = fixtures::cutTexts(dialog->card());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n"))));
        // Only the 1280x820 row at 100% scrolls the table to its end, and it saves a picture only
        // when the screenshot folder is set.
        if (window == QSize(1280, 820) && scale == 1.0) {
            const QString dir = qEnvironmentVariable("PELLORIN_SCREENSHOT_DIR");
            table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
            if (!dir.isEmpty())
                QVERIFY(h.window.grab().save(QDir(dir).filePath("keyboard-shortcuts-1280x820-scrolled-to-end.png")));
        }
        dialog->reject();
    }

    // With PELLORIN_SCREENSHOT_DIR set, the dialog is saved as it opens and
    // filtered.
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("PELLORIN_SCREENSHOT_DIR");
        if (dir.isEmpty()) QSKIP("PELLORIN_SCREENSHOT_DIR is not set");
        Home h;
        QVERIFY(h.focusEditor());
        // Waits until the status line stops reporting the FFmpeg check, so the picture shows the
        // settled screen.
        QTRY_VERIFY(!h.probe().statusText().startsWith("Checking FFmpeg"));
        h.press(Qt::Key_F1);
        KeyboardShortcutsDialog* d = h.shortcuts();
        QVERIFY(d);
        QCoreApplication::processEvents();
        QVERIFY(h.window.grab().save(QDir(dir).filePath("keyboard-shortcuts-dialog.png")));
        d->filterField()->setText("ctrl");
        QScrollArea* table = d->dialog()->findChild<QScrollArea*>("shortcutTable");
        // With ctrl the six rows fit, so the card is saved once the scroll bar has gone.
        QTRY_VERIFY(!table->verticalScrollBar()->isVisible());
        QVERIFY(d->dialog()->card()->grab().save(QDir(dir).filePath("keyboard-shortcuts-filtered.png")));
        d->dialog()->reject();
    }
};

QTEST_MAIN(HomeShortcutsTest)
#include "test_home_shortcuts.moc"
