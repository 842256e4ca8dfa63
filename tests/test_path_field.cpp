/*
 * Checks that PathField mirrors its TextController in both directions, reports Return through
 * onSubmitted, and enables its browse and history buttons only as setActionsEnabled and the
 * history allow. It also checks the history menu: one action per entry, then a separator and a
 * clear action only when onClearHistory is given. Each case builds a field from a
 * designated-initializer options struct, and the history button exists only when onHistorySelected
 * is set. buildHistoryMenu hands back a menu the caller owns, held here in a unique_ptr so it is
 * deleted at the end of the case.
 */
#include <QtTest>

#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

#include "app/widgets/path_field.h"
#include "app/widgets/text_controller.h"

using namespace pellorin;

class PathFieldTest : public QObject {
    Q_OBJECT
private slots:
    void followsItsController()
    {
        // The field starts with the controller's text, and later controller changes show in the
        // line edit.
        TextController controller(QStringLiteral("/media/a.mp4"));
        QStringList submitted;
        PathField field({.label = "Input media", .controller = &controller, .onSubmitted = [&](const QString& text) {
                             submitted << text;
                         }});
        QCOMPARE(field.lineEdit()->text(), "/media/a.mp4");

        controller.setText(QStringLiteral("/media/b.mp4"));
        QCOMPARE(field.lineEdit()->text(), "/media/b.mp4");

        field.lineEdit()->setFocus();
        // Typed characters flow back into the controller, appended to its current text.
        QTest::keyClicks(field.lineEdit(), "x");
        QCOMPARE(controller.text(), "/media/b.mp4x");
        // Return submits the whole current text exactly once.
        QTest::keyClick(field.lineEdit(), Qt::Key_Return);
        QCOMPARE(submitted, QStringList{"/media/b.mp4x"});
    }

    void actionsFollowTheNativeDialogMark()
    {
        TextController controller;
        int browsed = 0;
        PathField field({.label = "Input media",
                         .controller = &controller,
                         .onBrowse = [&] { ++browsed; },
                         .history = {"/a.mp4"},
                         .onHistorySelected = [](const QString&) {}});
        // Both buttons start enabled because onBrowse is given and the history has one entry.
        QVERIFY(field.browseButton()->isEnabled());
        QVERIFY(field.historyButton()->isEnabled());
        QCOMPARE(field.browseButton()->toolTip(), "Browse");
        // The history tooltip is built from the label.
        QCOMPARE(field.historyButton()->toolTip(), "Recent Input media");

        // One call switches both buttons together.
        field.setActionsEnabled(false);
        QVERIFY(!field.browseButton()->isEnabled());
        QVERIFY(!field.historyButton()->isEnabled());

        field.setActionsEnabled(true);
        // After re-enabling, a click runs onBrowse once.
        field.browseButton()->click();
        QCOMPARE(browsed, 1);
    }

    void emptyHistoryDisablesTheMenu()
    {
        TextController controller;
        // No history is given, so the menu button starts disabled, and its tooltip names the
        // label.
        PathField field({.label = "Input media", .controller = &controller, .onHistorySelected = [](const QString&) {}});
        QVERIFY(!field.historyButton()->isEnabled());
        QCOMPARE(field.historyButton()->toolTip(), "No recent Input media entries");
        // Setting a non-empty history later enables the button.
        field.setHistory({"/x.mp4"});
        QVERIFY(field.historyButton()->isEnabled());
    }

    void noHistoryCallbackMeansNoMenu()
    {
        TextController controller;
        // Without onHistorySelected no history button is made at all, so callers must null-check
        // it.
        PathField field({.label = "Subtitle SRT", .controller = &controller});
        QVERIFY(field.historyButton() == nullptr);
    }

    void menuEntriesAndClearHistory()
    {
        TextController controller;
        QStringList chosen;
        int cleared = 0;
        PathField field({.label = "Input media",
                         .controller = &controller,
                         .history = {"/m/one.mp4", "/m/two.mp4"},
                         .onHistorySelected = [&](const QString& entry) { chosen << entry; },
                         .onClearHistory = [&] { ++cleared; },
                         .showFileEntries = true});
        // With a null parent the menu is owned by the unique_ptr.
        std::unique_ptr<QMenu> menu(field.buildHistoryMenu(nullptr));
        const auto actions = menu->actions();
        // Entries keep the order of the history list, so actions[1] is "/m/two.mp4".
        QCOMPARE(actions.size(), 4);  // two entries, a divider, "Clear history"
        QVERIFY(actions[2]->isSeparator());
        QCOMPARE(actions[3]->text(), "Clear history");

        auto* entry = qobject_cast<QWidgetAction*>(actions[1]);
        QVERIFY(entry);
        // With showFileEntries each entry is a widget action whose widget holds a HistoryFileEntry
        // that splits the path into file name and folder.
        const auto* lines = entry->defaultWidget()->findChild<HistoryFileEntry*>();
        QVERIFY(lines);
        QCOMPARE(lines->nameText(), "two.mp4");
        QCOMPARE(lines->folderText(), "/m");
        // Each file entry has a fixed 384 by 48 size.
        QCOMPARE(entry->defaultWidget()->size(), QSize(384, 48));

        // Triggering an entry passes its full path, not the shown name.
        actions[1]->trigger();
        QCOMPARE(chosen, QStringList{"/m/two.mp4"});
        actions[3]->trigger();
        QCOMPARE(cleared, 1);
    }

    void noClearEntryWithoutItsCallback()
    {
        TextController controller;
        PathField field({.label = "Output folder",
                         .controller = &controller,
                         .history = {"/out"},
                         .onHistorySelected = [](const QString&) {}});
        std::unique_ptr<QMenu> menu(field.buildHistoryMenu(nullptr));
        // One entry and no onClearHistory give a single action with no separator.
        QCOMPARE(menu->actions().size(), 1);
    }
};

QTEST_MAIN(PathFieldTest)
#include "test_path_field.moc"
