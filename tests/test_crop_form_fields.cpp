/*
 * Widget tests for the crop form controls: the frame rate validator, a synchronized integer field,
 * custom aspect ratio terms, output resolution with its aspect lock, and a compact checkbox. Each
 * test places controls in a shown, active Host window, types key by key so the real validators see
 * every step, and moves focus to a spare field to trigger what happens on leaving. The controls
 * report edits through callbacks; the tests store the new transform and pass it back with
 * setTransform, so the controls always show what an owner would hold.
 */
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/crop/crop_form_fields.h"
#include "support/enum_printing.h"

using namespace pellorin;

namespace {

// A shown, active window holding the controls, plus a spare field to move
// the focus to.
struct Host {
    // Members are built in declaration order, so window exists before the layout and spare field
    // are parented to it, and it deletes them when the Host goes.
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    QLineEdit* elsewhere = new QLineEdit(&window);

    Host() { layout->addWidget(elsewhere); }
    void show()
    {
        window.resize(480, 320);
        window.show();
        // Focus only reaches a field in the active window, so the tests wait for activation before
        // typing.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
};

// Types into a field as the user does (each key through the validator).
void type(QLineEdit* field, const QString& text)
{
    // QTRY_VERIFY retries until focus has arrived. Clearing with select-all and Backspace also
    // sends the empty text through the validator before the new keys.
    field->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(field->hasFocus());
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

void leave(Host& host)
{
    // Taking focus away is what makes the tested fields swap the typed text for the stored value.
    host.elsewhere->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(host.elsewhere->hasFocus());
}

}  // namespace

class CropFormFieldsTest : public QObject {
    Q_OBJECT
private slots:
    // The rows expect at most three digits before the separator and three after it, with a point
    // or a comma as separator and either side allowed empty. Signs, a second separator and letters
    // are refused, and the empty text counts as acceptable.
    void frameRateFilter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        for (const char* ok : {"", "29.97", "120", "25,5", "59.940", "25.", ".", ",5"})
            QTest::addRow("accepts '%s'", ok) << QString::fromLatin1(ok) << true;
        for (const char* refused : {"1000", "29.9701", "1.2.3", "1,2.3", "-30", "+30", "30fps", "a"})
            QTest::addRow("refuses '%s'", refused) << QString::fromLatin1(refused) << false;
    }
    void frameRateFilter()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        FrameRateValidator validator;
        // The cursor sits at the end, as after typing.
        int pos = int(text.size());
        QCOMPARE(validator.validate(text, pos) == QValidator::Acceptable, accepted);
    }

    void cropFieldKeepsTypedTextWhileFocused()
    {
        Host host;
        QStringList edits;
        // The field starts at 100 with a maximum of 1916, which the help label shows.
        auto* field = new SynchronizedIntegerTextFormField("Left", "px", 100, 1916, &host.window);
        host.layout->addWidget(field);
        connect(field, &SynchronizedIntegerTextFormField::edited, this, [&](const QString& t) { edits << t; });
        host.show();
        QCOMPARE(field->lineEdit()->text(), QStringLiteral("100"));
        QCOMPARE(field->helpLabel()->text(), QStringLiteral("Max 1916"));

        // Each key emits edited, so the last signal carries the whole typed text.
        type(field->lineEdit(), "1000");
        QCOMPARE(edits.last(), QStringLiteral("1000"));
        // The lock refitted the stored value; the field still shows what was typed.
        field->setValue(740);
        QCOMPARE(field->lineEdit()->text(), QStringLiteral("1000"));
        // Leaving the field shows the stored value at once.
        leave(host);
        QCOMPARE(field->lineEdit()->text(), QStringLiteral("740"));
        field->setValue(741);
        QCOMPARE(field->lineEdit()->text(), QStringLiteral("741"));

        // Over the maximum: the last key is refused.
        type(field->lineEdit(), "5000");
        QCOMPARE(field->lineEdit()->text(), QStringLiteral("500"));
        // The maximum follows the opposite edge.
        field->setMaximum(300);
        QCOMPARE(field->helpLabel()->text(), QStringLiteral("Max 300"));
        type(field->lineEdit(), "301");
        QCOMPARE(field->lineEdit()->text(), QStringLiteral("30"));
        // Without a maximum the help label hides, and digits of any length are kept.
        field->setMaximum(std::nullopt);
        QVERIFY(field->helpLabel()->isHidden());
        type(field->lineEdit(), "999999");
        QCOMPARE(field->lineEdit()->text(), QStringLiteral("999999"));
    }

    void ratioModes_data()
    {
        // Every mode change resets all four crop edges to zero. Entering custom from a preset sets
        // the terms to 16 and 9, while staying in or leaving custom keeps the stored 5 and 4.
        QTest::addColumn<CropAspectRatioMode>("from");
        QTest::addColumn<CropAspectRatioMode>("to");
        QTest::addColumn<int>("termWidth");
        QTest::addColumn<int>("termHeight");
        QTest::newRow("into custom: 16 and 9") << CropAspectRatioMode::ratio4x3 << CropAspectRatioMode::custom << 16 << 9;
        QTest::newRow("custom again keeps the terms")
            << CropAspectRatioMode::custom << CropAspectRatioMode::custom << 5 << 4;
        QTest::newRow("out of custom keeps the terms")
            << CropAspectRatioMode::custom << CropAspectRatioMode::ratio1x1 << 5 << 4;
    }
    void ratioModes()
    {
        QFETCH(CropAspectRatioMode, from);
        QFETCH(CropAspectRatioMode, to);
        QFETCH(int, termWidth);
        QFETCH(int, termHeight);
        const auto t = ClipTransformSettings::defaults().copyWith({.cropLeft = 5,
                                                                   .cropRight = 6,
                                                                   .cropTop = 7,
                                                                   .cropBottom = 8,
                                                                   .cropAspectRatioMode = from,
                                                                   .cropAspectRatioWidth = 5,
                                                                   .cropAspectRatioHeight = 4});
        const auto next = withCropAspectRatioMode(t, to);
        QCOMPARE(next.cropAspectRatioMode(), to);
        QCOMPARE(next.cropAspectRatioWidth(), termWidth);
        QCOMPARE(next.cropAspectRatioHeight(), termHeight);
        QCOMPARE(QList<int>({next.cropLeft(), next.cropRight(), next.cropTop(), next.cropBottom()}),
                 QList<int>({0, 0, 0, 0}));
    }

    void ratioTermZeroShowsOneOnLeaving()
    {
        Host host;
        ClipTransformSettings stored = ClipTransformSettings::defaults().copyWith(
            {.cropLeft = 10, .cropAspectRatioMode = CropAspectRatioMode::custom});
        CropAspectRatioControls* controls = nullptr;
        // The callback stores the new transform and hands it back, as an owner would. It reads
        // controls through the reference capture, which holds the pointer once new returns and
        // before any edit can call back.
        controls = new CropAspectRatioControls(
            stored,
            [&](const ClipTransformSettings& next) {
                stored = next;
                controls->setTransform(stored);
            },
            &host.window);
        host.layout->addWidget(controls);
        host.show();
        QVERIFY(controls->customTerms()->isVisible());
        // The default custom terms show as 16 and 9.
        QCOMPARE(controls->widthField()->text(), QStringLiteral("16"));

        // A zero term is stored as 1 and the edit resets the crop edges. The focused field keeps
        // showing the typed 0 until focus leaves.
        type(controls->widthField(), "0");
        QCOMPARE(stored.cropAspectRatioWidth(), 1);
        QCOMPARE(stored.cropLeft(), 0);
        QCOMPARE(controls->widthField()->text(), QStringLiteral("0"));
        leave(host);
        QCOMPARE(controls->widthField()->text(), QStringLiteral("1"));

        // A cleared field changes nothing and shows the term again on leaving.
        type(controls->heightField(), "");
        QCOMPARE(stored.cropAspectRatioHeight(), 9);
        leave(host);
        QCOMPARE(controls->heightField()->text(), QStringLiteral("9"));

        // Choosing a preset hides the terms.
        controls->modeList()->setCurrentIndex(1);
        emit controls->modeList()->activated(1);
        QCOMPARE(stored.cropAspectRatioMode(), CropAspectRatioMode::ratio16x9);
        QVERIFY(controls->customTerms()->isHidden());
    }

    // steps: "width:T" / "height:T" types T into the field, "lock:on|off"
    // clicks the lock row.
    void outputResolution_data()
    {
        // With the lock on and a 1920 by 1080 default, widths map through 1080/1920, so 3840 gives
        // 2160. Neither side goes below 16, so a width of 1 raises the height to 16 and the width
        // to 16 × 1920 / 1080 ≈ 28. For a 606 by 1080 portrait at width 8192, the height stops at
        // 8192 and the width follows the ratio. Unlocked, the width stores at least 16, and the
        // filter refuses a fifth digit, leaving 2000.
        QTest::addColumn<QSizeF>("defaultSize");
        QTest::addColumn<QSize>("stored");  // invalid: none stored
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<QString>("typedFieldText");  // while focused
        QTest::addColumn<QString>("widthShown");      // after leaving
        QTest::addColumn<QString>("heightShown");
        const QSizeF hd(1920, 1080);
        QTest::newRow("locked: 3840 wide") << hd << QSize() << true << "width:3840" << QSize(3840, 2160) << "3840"
                                           << "3840"
                                           << "2160";
        QTest::newRow("locked: 1 wide gives 28 x 16") << hd << QSize() << true << "width:1" << QSize(28, 16) << "1"
                                                      << "28"
                                                      << "16";
        QTest::newRow("locked height") << hd << QSize() << true << "height:720" << QSize(1280, 720) << "720"
                                       << "1280"
                                       << "720";
        QTest::newRow("portrait default, 8192 wide: the height is capped")
            << QSizeF(606, 1080) << QSize() << true << "width:8192" << QSize(4597, 8192) << "8192"
            << "4596"
            << "8192";
        QTest::newRow("unlocked: 10 stores 16, height stays")
            << hd << QSize(1920, 1080) << false << "width:10" << QSize(16, 1080) << "10"
            << "16"
            << "1080";
        QTest::newRow("unlocked: 20000 refused by the filter")
            << hd << QSize(1920, 1080) << false << "width:20000" << QSize(2000, 1080) << "2000"
            << "2000"
            << "1080";
        // Turning the lock on refits the height from the width and the default ratio, so 1920
        // gives 1080; turning it off keeps the stored size.
        QTest::newRow("turning the lock on refits the height")
            << hd << QSize(1920, 1920) << false << "lock:on" << QSize(1920, 1080) << ""
            << "1920"
            << "1080";
        QTest::newRow("turning the lock off keeps the size")
            << hd << QSize(1000, 1000) << true << "lock:off" << QSize(1000, 1000) << ""
            << "1000"
            << "1000";
        // The whole lock row toggles, its "Max 8192 px" end too.
        QTest::newRow("a click on Max 8192 px turns the lock on")
            << hd << QSize(1920, 1920) << false << "max:on" << QSize(1920, 1080) << ""
            << "1920"
            << "1080";
        QTest::newRow("a click on Max 8192 px turns the lock off")
            << hd << QSize(1000, 1000) << true << "max:off" << QSize(1000, 1000) << ""
            << "1000"
            << "1000";
        QTest::newRow("a click between the box and Max 8192 px toggles")
            << hd << QSize(1920, 1920) << false << "row:on" << QSize(1920, 1080) << ""
            << "1920"
            << "1080";
    }
    void outputResolution()
    {
        QFETCH(QSizeF, defaultSize);
        QFETCH(QSize, stored);
        QFETCH(bool, locked);
        QFETCH(QString, step);
        QFETCH(QSize, expected);
        QFETCH(QString, typedFieldText);
        QFETCH(QString, widthShown);
        QFETCH(QString, heightShown);

        Host host;
        ClipTransformSettings t = ClipTransformSettings::defaults().copyWith(
            {.outputResolutionOverrideEnabled = true, .outputResolutionAspectLocked = locked});
        // An invalid size leaves the width and height unset.
        if (stored.isValid()) t = t.copyWith({.outputWidth = stored.width(), .outputHeight = stored.height()});
        OutputResolutionControls* controls = nullptr;
        // As with the ratio controls, the callback stores the transform and passes it back with
        // the same default size.
        controls = new OutputResolutionControls(
            t, defaultSize,
            [&](const ClipTransformSettings& next) {
                t = next;
                controls->setTransform(t, defaultSize);
            },
            &host.window);
        host.layout->addWidget(controls);
        host.show();

        const QStringList parts = step.split(':');
        QLineEdit* typed = nullptr;
        if (parts[0] == "lock") {
            // The click lands inside the box, 2 px in from its bottom-right corner.
            QTest::mouseClick(controls->lockBox(), Qt::LeftButton, {},
                              controls->lockBox()->rect().bottomRight() - QPoint(2, 2));
            QCOMPARE(t.outputResolutionAspectLocked(), parts[1] == "on");
        } else if (parts[0] == "max" || parts[0] == "row") {
            QWidget* row = controls->lockRow();
            const QRect max = controls->maxLabel()->geometry();
            if (parts[0] == "max") QTest::mouseClick(controls->maxLabel(), Qt::LeftButton);
            else QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(max.left() - 3, max.center().y()));
            QCOMPARE(t.outputResolutionAspectLocked(), parts[1] == "on");
            QCOMPARE(controls->lockBox()->isChecked(), parts[1] == "on");
        } else {
            typed = parts[0] == "width" ? controls->widthField() : controls->heightField();
            type(typed, parts[1]);
            QCOMPARE(typed->text(), typedFieldText);
        }
        // An unset width or height shows as -1.
        QCOMPARE(QSize(t.outputWidth().value_or(-1), t.outputHeight().value_or(-1)), expected);
        leave(host);
        QCOMPARE(controls->widthField()->text(), widthShown);
        QCOMPARE(controls->heightField()->text(), heightShown);
    }

    void compactCheckbox()
    {
        // A click on the label asks for the opposite of the shown state without ticking the box
        // itself, which is why the next click on the box still asks for true. After
        // setChecked(true), the label asks for false. The Maximum horizontal policy keeps the
        // control from stretching across the layout.
        Host host;
        QList<bool> asked;
        auto* box = buildCompactCheckbox(
            "Flip horizontally", [&](bool on) { asked << on; }, false, &host.window);
        host.layout->addWidget(box);
        host.show();
        // On the label: the opposite of the shown state.
        QTest::mouseClick(box, Qt::LeftButton, {}, box->label()->geometry().center());
        QCOMPARE(asked, QList<bool>({true}));
        // On the box: its new state.
        box->box()->click();
        QCOMPARE(asked, QList<bool>({true, true}));
        box->setChecked(true);
        QTest::mouseClick(box, Qt::LeftButton, {}, box->label()->geometry().center());
        QCOMPARE(asked, QList<bool>({true, true, false}));
        QVERIFY(box->sizePolicy().horizontalPolicy() == QSizePolicy::Maximum);
    }
};

// QTEST_MAIN creates the QApplication that the widgets need.
QTEST_MAIN(CropFormFieldsTest)
#include "test_crop_form_fields.moc"
