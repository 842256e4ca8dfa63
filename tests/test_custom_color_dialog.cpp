/*
 * Exercises the custom RGB colour picker that pickCustomRgbColor opens over the app's home view.
 * Each test builds a Picker, drives the panel's channel fields, sliders and buttons with simulated
 * keys and clicks, and then checks the fields, the preview swatch, the error label and what
 * reached the callback. The picker hands back its choice through a callback, and the Picker
 * records that as a call count and a last result. The tests expect any chosen colour to come back
 * with FF in its top byte.
 */
#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "app/shell/pellorin_app.h"
#include "app/widgets/custom_color_dialog.h"

using namespace pellorin;

namespace {

// Shows the app window and opens the dialog in the constructor, so that every test starts with a
// visible, live picker.
struct Picker {
    PellorinApp app;
    OverlayDialog* dialog = nullptr;
    CustomColorPanel* panel = nullptr;
    // Counts callback invocations. A test can then tell "not yet answered" (0) apart from
    // "answered with nothing" (1 with an empty result).
    int calls = 0;
    std::optional<quint32> result;

    explicit Picker(quint32 current, const QString& label = QStringLiteral("Standard crop frame"))
    {
        app.resize(900, 700);
        app.show();
        dialog = pickCustomRgbColor(app.home(), current, label, &app, [this](std::optional<quint32> c) {
            ++calls;
            result = c;
        });
        // The panel is the dialog's content widget, so later checks reach the fields and sliders
        // through it.
        panel = qobject_cast<CustomColorPanel*>(dialog->content());
    }

    QLineEdit* field(CustomColorPanel::Channel c) const { return panel->field(c); }
    QPushButton* useButton() const { return dialog->findChild<QPushButton*>(QStringLiteral("useColorButton")); }
};

}  // namespace

class CustomColorDialogTest : public QObject {
    Q_OBJECT
private slots:
    void opensWithChannelsOfCurrentColour()
    {
        // 0xFF80C7FF splits into 0x80=128, 0xC7=199 and 0xFF=255, which are the expected field
        // texts.
        Picker p(0xFF80C7FF);
        QVERIFY(p.panel);
        QCOMPARE(p.dialog->title(), QStringLiteral("Custom Standard crop frame color"));
        QCOMPARE(p.field(CustomColorPanel::red)->text(), QStringLiteral("128"));
        QCOMPARE(p.field(CustomColorPanel::green)->text(), QStringLiteral("199"));
        QCOMPARE(p.field(CustomColorPanel::blue)->text(), QStringLiteral("255"));
        QCOMPARE(p.panel->slider(CustomColorPanel::green)->value(), 199);
        QCOMPARE(p.panel->preview()->text(), QStringLiteral("#80C7FF"));
        // A light swatch gets black text and a dark one such as #4F7FD8 gets white, so the hex
        // label stays readable.
        QCOMPARE(p.panel->preview()->textColor(), QColor(Qt::black));
        QCOMPARE(p.panel->preview()->height(), 72);
        QVERIFY(p.panel->errorText().isEmpty());
        QCOMPARE(p.useButton()->text(), QStringLiteral("Use color"));
    }

    void darkColourGetsWhiteText()
    {
        Picker p(0x804F7FD8);  // alpha is ignored
        QCOMPARE(p.panel->preview()->text(), QStringLiteral("#4F7FD8"));
        QCOMPARE(p.panel->preview()->textColor(), QColor(Qt::white));
    }

    // An empty channel keeps the dialog open with the error; typing a
    // value clears it, and the colour then comes back opaque.
    void emptyChannelIsRefusedUntilFilled()
    {
        Picker p(0xFF80C7FF);
        QLineEdit* green = p.field(CustomColorPanel::green);
        green->setFocus();
        green->selectAll();
        QTest::keyClick(green, Qt::Key_Backspace);
        QCOMPARE(green->text(), QString());
        // An empty field leaves the channel as it was.
        QCOMPARE(p.panel->value(CustomColorPanel::green), 199);
        QTest::mouseClick(p.useButton(), Qt::LeftButton);
        QCOMPARE(p.panel->errorText(), QStringLiteral("Enter red, green, and blue values from 0 to 255."));
        QCOMPARE(p.calls, 0);
        QVERIFY(!p.dialog->isFinished());
        auto* error = p.dialog->findChild<QLabel*>(QStringLiteral("colorError"));
        QVERIFY(error && error->isVisible());

        // Typing a digit clears the error at once, before any further click on Use color.
        QTest::keyClicks(green, QStringLiteral("0"));
        QVERIFY(p.panel->errorText().isEmpty());
        QVERIFY(!error->isVisible());
        QCOMPARE(p.panel->slider(CustomColorPanel::green)->value(), 0);
        // Green 0 turns 0x80C7FF into 0x8000FF, and the returned value gains the FF top byte:
        // 0xFF8000FF.
        QCOMPARE(p.panel->preview()->text(), QStringLiteral("#8000FF"));
        QTest::mouseClick(p.useButton(), Qt::LeftButton);
        QCOMPARE(p.calls, 1);
        QCOMPARE(p.result, std::optional<quint32>(0xFF8000FFu));
    }

    void overlongOrTooLargeEditsAreRefused_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fourth digit") << "123"
                                      << "4"
                                      << "123";
        QTest::newRow("above 255") << "25"
                                   << "6"
                                   << "25";
        // "25" plus "5" makes 255, the largest accepted value; "25" plus "6" would make 256 and is
        // dropped.
        QTest::newRow("255 itself") << "25"
                                    << "5"
                                    << "255";
        QTest::newRow("letters dropped") << "1"
                                         << "a"
                                         << "1";
        QTest::newRow("leading zero kept") << ""
                                           << "07"
                                           << "07";
    }

    void overlongOrTooLargeEditsAreRefused()
    {
        QFETCH(QString, start);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        Picker p(0xFF000000);
        QLineEdit* red = p.field(CustomColorPanel::red);
        red->setText(start);
        red->setFocus();
        // Moves the cursor to the end without selecting, so the typed keys append to the start
        // text instead of replacing it.
        red->end(false);
        QTest::keyClicks(red, typed);
        QCOMPARE(red->text(), expected);
    }

    void sliderMoveUpdatesFieldAndPreview()
    {
        Picker p(0xFF000000);
        QSlider* blue = p.panel->slider(CustomColorPanel::blue);
        // Emptying the field first shows that a slider move rewrites the field even when it holds
        // no text.
        p.panel->field(CustomColorPanel::blue)->setText(QStringLiteral(""));
        blue->setValue(200);
        QCOMPARE(p.field(CustomColorPanel::blue)->text(), QStringLiteral("200"));
        // The cursor sits after the three digits of "200"; 200 is 0xC8, hence #0000C8.
        QCOMPARE(p.field(CustomColorPanel::blue)->cursorPosition(), 3);
        QCOMPARE(p.panel->preview()->text(), QStringLiteral("#0000C8"));
        QTest::mouseClick(p.useButton(), Qt::LeftButton);
        QCOMPARE(p.result, std::optional<quint32>(0xFF0000C8u));
    }

    void cancelAndEscapeGiveNothing()
    {
        {
            Picker p(0xFF80C7FF);
            // The first action button is Cancel. It answers once with an empty result rather than
            // leaving the callback uncalled.
            QPushButton* cancel = p.dialog->actionButtons().first();
            QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
            QTest::mouseClick(cancel, Qt::LeftButton);
            QCOMPARE(p.calls, 1);
            QVERIFY(!p.result);
        }
        {
            Picker p(0xFF80C7FF);
            // Escape sent to a channel field closes the dialog the same way Cancel does.
            QTest::keyClick(p.field(CustomColorPanel::red), Qt::Key_Escape);
            QCOMPARE(p.calls, 1);
            QVERIFY(!p.result);
        }
    }
};

// QTEST_MAIN creates a full application object, which the widgets built by each Picker need.
QTEST_MAIN(CustomColorDialogTest)
#include "test_custom_color_dialog.moc"
