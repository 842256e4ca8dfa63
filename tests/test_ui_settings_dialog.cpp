/*
 * Drives the settings dialog through a fixture that opens it over a shown application window and
 * records what each hook and the finished signal receive. Each test then works the dialog's
 * fields, sliders and buttons and checks three things apart: the working copy, the previews sent,
 * and the saved values, which stay the values the dialog opened with. The dialog reports through
 * its hooks at once but through finished only when it closes.
 */
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "app/settings_dialog/ui_settings_dialog.h"
#include "app/shell/pellorin_app.h"
#include "app/widgets/custom_color_dialog.h"
#include "app/widgets/overlay_dialog.h"

using namespace pellorin;
using namespace std::chrono;

namespace {

// Opens one dialog per test over the app's home view; the tests read the counters and lists below
// instead of the app's own state.
struct Fixture {
    PellorinApp app;
    UiSettingsDialog* settings = nullptr;
    // Every value set sent to the preview hook, in order, so a test can count previews as well as
    // read the last one.
    QList<UiSettingsValues> previews;
    QList<double> rememberedHeights;
    int homePageOpens = 0;
    int finishes = 0;
    // Empty until finished fires, then holds its argument; with finishes it tells "closed without
    // applying" apart from "never closed".
    std::optional<bool> applied;

    // The requested height can exceed what the window allows; the dialog clamps it (832 in an 800
    // px window opens at 776).
    explicit Fixture(const UiSettingsValues& live = {}, double height = 600, QSize window = QSize(1000, 800))
    {
        app.resize(window);
        app.show();
        UiSettingsDialogHooks hooks;
        hooks.preview = [this](const UiSettingsValues& v) { previews.append(v); };
        hooks.rememberHeight = [this](double h) { rememberedHeights.append(h); };
        hooks.openHomePage = [this] { ++homePageOpens; };
        settings = new UiSettingsDialog(app.home(), live, height, hooks);
        // The app is the receiver, so this connection goes when the app does.
        QObject::connect(settings, &UiSettingsDialog::finished, &app, [this](bool a) {
            ++finishes;
            applied = a;
        });
    }

    // Empties the field, then types key by key, so the dialog validates each partial text as a
    // user's typing would produce it.
    void typeDuration(const QString& text)
    {
        QLineEdit* f = settings->durationField();
        f->setFocus();
        f->selectAll();
        // Backspace on the selection clears the old text; without it the typed text would be
        // appended to the opening duration.
        QTest::keyClick(f, Qt::Key_Backspace);
        QTest::keyClicks(f, text);
    }
};

}  // namespace

class UiSettingsDialogTest : public QObject {
    Q_OBJECT
private slots:
    // The opening controls mirror the live values: a 90 s duration reads 00:01:30.000, a thumbnail
    // count of 24 sits at slider step 3.
    void opensWithLiveValues()
    {
        UiSettingsValues live;
        live.themeChoice = AppThemeChoice::plumDark;
        live.interfaceScale = 1.2;
        live.thumbnailPreviewCount = 24;
        live.thumbnailPreviewScale = 1.5;
        live.defaultClipDuration = seconds(90);
        live.loopClipPreview = false;
        Fixture f(live);
        QCOMPARE(f.settings->dialog()->title(), QStringLiteral("Settings"));
        QCOMPARE(f.settings->themeField()->currentText(), QStringLiteral("Plum dark"));
        QCOMPARE(f.settings->themeField()->count(), 8);
        QCOMPARE(f.settings->scaleSlider()->value(), 7);
        QCOMPARE(f.settings->thumbnailScaleSlider()->value(), 10);
        QCOMPARE(f.settings->thumbnailCountSlider()->value(), 3);
        QCOMPARE(f.settings->durationField()->text(), QStringLiteral("00:01:30.000"));
        QVERIFY(f.settings->switchBox(0)->isChecked());
        QVERIFY(!f.settings->switchBox(2)->isChecked());
        // The default playhead colour is no preset, so it has its own entry.
        QComboBox* playhead = f.settings->colorField(0);
        // Nine entries for a preset colour, ten here: the colour's own entry comes before the
        // closing "Custom..." entry.
        QCOMPARE(playhead->count(), 10);
        QCOMPARE(playhead->currentText(), QStringLiteral("#EF5350"));
        QCOMPARE(playhead->itemText(9), QStringLiteral("Custom..."));
        QCOMPARE(f.settings->colorField(1)->currentText(), QStringLiteral("Blue"));
        QCOMPARE(f.settings->homePageButton()->text(), QStringLiteral("https://tolvanex.example/"));
        QTest::mouseClick(f.settings->homePageButton(), Qt::LeftButton);
        QCOMPARE(f.homePageOpens, 1);
    }

    void durationRowsGateApply_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::addColumn<qint64>("workingMs");
        QTest::newRow("too short") << "00:00:00.050"
                                   << "Enter a duration from 100 ms to 24 hours." << qint64(10000);
        QTest::newRow("unreadable") << "abc"
                                    << "Enter a valid duration." << qint64(10000);
        QTest::newRow("lower limit") << "00:00:00.100"
                                     << "" << qint64(100);
        QTest::newRow("upper limit") << "24:00:00"
                                     << "" << qint64(86400000);
        // Typed key by key, the text reads 24:00:00 on the way: the last
        // valid duration stays in the working copy.
        QTest::newRow("past upper limit") << "24:00:00.001"
                                          << "Enter a duration from 100 ms to 24 hours." << qint64(86400000);
    }

    // Each row types one duration; the working copy keeps the last valid value, which for the
    // invalid rows is the 10 s default.
    void durationRowsGateApply()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QFETCH(qint64, workingMs);
        Fixture f;
        f.typeDuration(text);
        QCOMPARE(f.settings->durationError(), error);
        QCOMPARE(f.settings->applyButton()->isEnabled(), error.isEmpty());
        // For "past upper limit" the text passes through 24:00:00 before the final digit, so
        // 86400000 ms stays while the error shows.
        QCOMPARE(duration_cast<milliseconds>(f.settings->working().defaultClipDuration).count(), workingMs);
        // Apply does nothing while the error shows.
        QTest::mouseClick(f.settings->applyButton(), Qt::LeftButton);
        // Apply closes the dialog only when the duration is valid, so finishes counts 1 or 0.
        QCOMPARE(f.finishes, error.isEmpty() ? 1 : 0);
    }

    // Theme, scale, thumbnail size and colours preview at once; the count
    // and the switches only change the working copy.
    void previewsTheLookOnly()
    {
        Fixture f;
        f.settings->themeField()->setCurrentIndex(6);
        // setCurrentIndex does not emit activated, the signal a user's pick sends, so the test
        // emits it itself.
        emit f.settings->themeField()->activated(6);
        QCOMPARE(f.previews.size(), 1);
        QCOMPARE(f.previews.last().themeChoice, AppThemeChoice::sageLight);
        QCOMPARE(f.settings->dialog()->look().theme.scheme.brightness, Brightness::light);
        f.settings->scaleSlider()->setValue(4);
        QCOMPARE(f.previews.size(), 2);
        QCOMPARE(f.previews.last().interfaceScale, 1.05);
        QCOMPARE(f.settings->dialog()->look().textScale, 1.05);
        f.settings->thumbnailScaleSlider()->setValue(7);
        QCOMPARE(f.previews.last().thumbnailPreviewScale, 1.2);
        // Only activated is emitted, yet the field then shows Green: the dialog sets its own
        // current entry on a pick.
        emit f.settings->colorField(2)->activated(2);
        QCOMPARE(f.previews.size(), 4);
        QCOMPARE(f.previews.last().portraitCropFrameColor, 0xFF75D18Fu);
        QCOMPARE(f.settings->colorField(2)->currentText(), QStringLiteral("Green"));

        // Step 2 gives a working thumbnail count of 18.
        f.settings->thumbnailCountSlider()->setValue(2);
        f.settings->switchBox(1)->click();
        // Still four previews (theme, scale, thumbnail size, colour): neither the count nor a
        // switch sends a preview.
        QCOMPARE(f.previews.size(), 4);
        QCOMPARE(f.settings->working().thumbnailPreviewCount, 18);
        QVERIFY(f.settings->working().autoCreateClipOnMediaLoad);
        // Previews never touch the saved values; the fixture opened with defaults.
        QCOMPARE(f.settings->saved(), UiSettingsValues{});
    }

    void defaultRestoresTableDefaults()
    {
        UiSettingsValues live;
        live.themeChoice = AppThemeChoice::duskLight;
        live.standardCropFrameColor = 0xFF123456;
        live.autoOutputFolder = false;
        live.defaultClipDuration = seconds(3);
        Fixture f(live);
        QCOMPARE(f.settings->colorField(1)->currentText(), QStringLiteral("#123456"));
        f.typeDuration("xyz");
        QVERIFY(!f.settings->applyButton()->isEnabled());
        QTest::mouseClick(f.settings->defaultButton(), Qt::LeftButton);
        // Default also replaces the unreadable typed duration, so the error clears and Apply comes
        // back.
        QCOMPARE(f.settings->working(), UiSettingsValues{});
        QCOMPARE(f.settings->durationField()->text(), QStringLiteral("00:00:10.000"));
        QVERIFY(f.settings->durationError().isEmpty());
        QVERIFY(f.settings->applyButton()->isEnabled());
        QCOMPARE(f.previews.last(), UiSettingsValues{});
        // With a preset colour again, the standard field loses its own entry and returns to nine.
        QCOMPARE(f.settings->colorField(1)->count(), 9);
        // Default changes only the working copy; saved still holds the values the dialog opened
        // with.
        QCOMPARE(f.settings->saved(), live);
        QTest::mouseClick(f.settings->cancelButton(), Qt::LeftButton);
        QCOMPARE(f.finishes, 1);
        QCOMPARE(f.applied, std::optional<bool>(false));
    }

    void customColourBecomesSelectedEntry()
    {
        Fixture f;
        QComboBox* standard = f.settings->colorField(1);
        // The last entry is "Custom...", which opens the colour panel as a second overlay dialog.
        emit standard->activated(standard->count() - 1);
        const auto open = OverlayDialog::openDialogs(f.app.home());
        QCOMPARE(open.size(), 2);
        auto* panel = qobject_cast<CustomColorPanel*>(open.last()->content());
        QVERIFY(panel);
        QCOMPARE(open.last()->title(), QStringLiteral("Custom Standard crop frame color"));
        // The panel opens on the field's current colour, and the field keeps showing Blue until a
        // colour is used.
        QCOMPARE(panel->field(CustomColorPanel::red)->text(), QStringLiteral("128"));
        QCOMPARE(standard->currentText(), QStringLiteral("Blue"));
        panel->slider(CustomColorPanel::red)->setValue(16);
        QTest::mouseClick(open.last()->findChild<QPushButton*>(QStringLiteral("useColorButton")), Qt::LeftButton);
        // Red set to 16, hex 10, becomes the byte after the alpha; the colour is stored, previewed
        // and shown as its own entry.
        QCOMPARE(f.settings->working().standardCropFrameColor, 0xFF10C7FFu);
        QCOMPARE(standard->currentText(), QStringLiteral("#10C7FF"));
        QCOMPARE(f.previews.last().standardCropFrameColor, 0xFF10C7FFu);
        // Using the colour closes the panel and leaves the settings dialog open.
        QCOMPARE(OverlayDialog::openDialogs(f.app.home()).size(), 1);
    }

    // The height opens within the window's limits, follows the grip with
    // the top edge in place, is remembered at the end of each drag, and is
    // what the dialog reports when it closes.
    void gripKeepsHeight()
    {
        Fixture f({}, 832, QSize(1000, 800));
        OverlayDialog* d = f.settings->dialog();
        // 832 was asked for, but 776 is the most this window allows.
        QCOMPARE(f.settings->height(), 776.0);
        QCOMPARE(d->cardGeometry().size(), QSize(680, 776));
        const int top = d->cardGeometry().top();
        // Two steps add up: 776 - 100 - 51 = 625, with the top edge held within a pixel.
        f.settings->resizeBy(-100);
        f.settings->resizeBy(-51);
        QCOMPARE(f.settings->height(), 625.0);
        QVERIFY(qAbs(d->cardGeometry().top() - top) <= 1);
        f.settings->endResize();
        // Only endResize remembers a height, so the two steps store one value.
        QCOMPARE(f.rememberedHeights, (QList<double>{625.0}));
        f.settings->resizeBy(-1000);
        // 360 is the least height and 776 the most; neither clamped step is remembered without an
        // endResize.
        QCOMPARE(f.settings->height(), 360.0);
        f.settings->resizeBy(2000);
        QCOMPARE(f.settings->height(), 776.0);

        // The real grip drives the same path.
        VerticalResizeGrip* grip = d->resizeGrip();
        QVERIFY(grip);
        const QPoint origin = grip->mapToGlobal(QPoint(0, 0));
        // Pressed at y 6 and moved to y -94, the grip is dragged 100 px up: from 776 the height
        // becomes 676, remembered on release.
        QTest::mousePress(grip, Qt::LeftButton, Qt::NoModifier, QPoint(50, 6));
        QMouseEvent move(QEvent::MouseMove, QPoint(50, -94), origin + QPoint(50, -94), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(grip, &move);
        QTest::mouseRelease(grip, Qt::LeftButton, Qt::NoModifier, QPoint(50, -94));
        QCOMPARE(f.settings->height(), 676.0);
        QCOMPARE(f.rememberedHeights.last(), 676.0);

        QTest::mouseClick(f.settings->cancelButton(), Qt::LeftButton);
        QCOMPARE(f.applied, std::optional<bool>(false));
    }

    void escapeCountsAsNo()
    {
        Fixture f;
        // Escape in a field closes the dialog as a cancel: one finish, not applied.
        QTest::keyClick(f.settings->durationField(), Qt::Key_Escape);
        QCOMPARE(f.finishes, 1);
        QCOMPARE(f.applied, std::optional<bool>(false));
    }
};

QTEST_MAIN(UiSettingsDialogTest)
#include "test_ui_settings_dialog.moc"
