/*
 * Drives the clip settings dialog through the hooks that FakeHome supplies: each edit reaches the
 * stored clip through updateClip, and refresh() makes the dialog read the clip again through
 * findClip and the source facts. The tests cover the card height from the window size and a
 * remembered height, frame rate, crop and output override edits with the summary text, Cancel
 * restoring the transform while keeping export results written in the meantime, Apply offering
 * apply-to-all only after a change, and closing once the clip is gone. A theme is applied once
 * before any test runs.
 */
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "app/crop/clip_settings_dialog.h"
#include "app/theme/app_theme.h"
#include "app/theme/theme_style.h"
#include "support/enum_printing.h"

using namespace pellorin;
using std::chrono::microseconds;

namespace {

// The home screen as the dialog sees it: a window, a clip list and the
// media's facts.
struct FakeHome {
    // The dialog's parent; its height caps the card's height.
    QWidget window;
    QList<ClipItem> clips;
    // Width, height and frame rate of the media. Choosing a custom frame rate starts from this
    // rate, shown as "29.97". Setting it to {} makes the resolution unavailable.
    ClipSettingsSource source{1920, 1080, 30000.0 / 1001.0};
    bool fastCopy = false;
    // Counts offerApplyToAll calls.
    int offers = 0;
    // Every height the dialog asks to save, in order.
    QList<double> rememberedHeights;
    // The cancelPreview flag of each updateClip call, so a test can see which edits ask for the
    // preview to be cancelled.
    QList<bool> cancelPreviews;

    // One clip, "c1", from 0 to 5 s. The window is shown and made active so that focus and key
    // clicks reach the fields the tests type into.
    FakeHome(QSize size = {1200, 1000})
    {
        clips << ClipItem({.id = QStringLiteral("c1"),
                           .start = microseconds(0),
                           .end = microseconds(5'000'000),
                           .name = QStringLiteral("Intro")});
        window.resize(size);
        window.show();
        QApplication::setActiveWindow(&window);
    }

    // Tests write to this clip directly to mimic changes made outside the dialog, such as an
    // export's progress.
    ClipItem& clip() { return clips.front(); }

    // The lambdas capture this, so a FakeHome must outlive its dialogs. updateClip replaces by id
    // and changes nothing once the clip is gone. setStaticCropEnabled ignores the id and writes
    // the first clip.
    ClipSettingsDialogHooks hooks()
    {
        ClipSettingsDialogHooks h;
        h.findClip = [this](const QString& id) -> std::optional<ClipItem> {
            for (const ClipItem& c : clips)
                if (c.id() == id) return c;
            return std::nullopt;
        };
        h.updateClip = [this](const ClipItem& c, bool cancelPreview) {
            cancelPreviews << cancelPreview;
            for (ClipItem& stored : clips)
                if (stored.id() == c.id()) stored = c;
        };
        h.setStaticCropEnabled = [this](const QString&, bool on) {
            clip() = clip().copyWith({.transform = clip().transform().copyWith({.cropEnabled = on})});
        };
        h.source = [this] { return source; };
        h.fastCopy = [this] { return fastCopy; };
        h.offerApplyToAll = [this](const QString&) { ++offers; };
        h.rememberHeight = [this](double height) { rememberedHeights << height; };
        return h;
    }

    // The dialog is parented to the window, and the tests never delete it themselves.
    ClipSettingsDialog* open(std::optional<double> remembered = std::nullopt, double scale = 1.0)
    {
        auto* d = new ClipSettingsDialog(&window, clip(), remembered, scale, hooks());
        return d;
    }
};

// setCurrentIndex alone does not emit activated, which QComboBox sends only for user choices, so
// it is emitted here to run the dialog's handlers.
void choose(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Select-all plus Backspace empties the field, then the text is typed one key at a time so each
// keystroke passes the field's input rules; typing "5000" into the left crop field leaves "500".
void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

}  // namespace

class ClipSettingsDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ApplicationTheme::apply(themeDataFor(AppThemeChoice::graphiteDark), 1.0); }

    // The expected heights in the last two rows are 24 px below the window height: 340 gives 316,
    // and a remembered 900 in a 700 px window gives 676.
    void heights_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<double>("remembered");  // 0: none
        QTest::addColumn<int>("height");
        QTest::newRow("default rate, known size, 1000 px window") << QSize(1200, 1000) << 0.0 << 510;
        QTest::newRow("340 px window") << QSize(1200, 340) << 0.0 << 316;
        QTest::newRow("remembered 900 in a 700 px window") << QSize(1200, 700) << 900.0 << 676;
    }
    // The dialog's reported height, the card's height and the fixed 620 px card width must agree.
    // Rejecting the dialog saves the height once.
    void heights()
    {
        QFETCH(QSize, window);
        QFETCH(double, remembered);
        QFETCH(int, height);
        FakeHome home(window);
        ClipSettingsDialog* d = home.open(remembered > 0 ? std::optional<double>(remembered) : std::nullopt);
        QCOMPARE(d->height(), std::optional<double>(height));
        QCOMPARE(d->dialog()->cardGeometry().height(), height);
        QCOMPARE(d->dialog()->cardGeometry().width(), 620);
        // The height is saved when the dialog closes.
        d->dialog()->reject();
        QCOMPARE(home.rememberedHeights, QList<double>({double(height)}));
    }

    // Opening with motion interpolation, a custom aspect ratio and an output override adds
    // sections to the default height.
    void growsWithItsSectionsAndTheHost()
    {
        FakeHome home;
        home.clip() = home.clip().copyWith({.transform = ClipTransformSettings::defaults().copyWith(
                                                {.frameRateMode = ClipFrameRateMode::motionInterpolation,
                                                 .cropAspectRatioMode = CropAspectRatioMode::custom,
                                                 .outputResolutionOverrideEnabled = true})});
        ClipSettingsDialog* d = home.open(std::nullopt, 1.0);
        // 578 + 142 + 24 + 82 + 122, kept at 760.
        QCOMPARE(d->height(), std::optional<double>(760));
        home.window.resize(1200, 600);
        // The card follows the window only after layout events, so QTRY waits; 600 - 24 = 576.
        QTRY_COMPARE(d->dialog()->cardGeometry().height(), 576);
        // The grip keeps the top edge where it was.
        const int top = d->dialog()->cardGeometry().top();
        // 576 - 100 = 476.
        d->resizeBy(-100);
        QCOMPARE(d->dialog()->cardGeometry().height(), 476);
        QVERIFY(qAbs(d->dialog()->cardGeometry().top() - top) <= 1);
        // Only the end of the grip drag saves a height, so the list holds just 476.
        d->endResize();
        QCOMPARE(home.rememberedHeights, QList<double>({476.0}));
        d->dialog()->reject();
    }

    // An export that finishes the clip while the dialog is open keeps its
    // outcome through Cancel; only the transform is put back.
    void cancelDuringARunKeepsItsOutcome()
    {
        FakeHome home;
        const ClipTransformSettings before = home.clip().transform();
        ClipSettingsDialog* d = home.open();
        // Each edit reaches the stored clip at once through updateClip, before Apply or Cancel.
        choose(d->rotationList(), 1);
        typeInto(d->cropField(0)->lineEdit(), "89");
        d->standardCropBox()->click();
        QCOMPARE(home.clip().transform().rotation(), ClipRotation::clockwise90);
        QCOMPARE(home.clip().transform().cropLeft(), 89);
        QVERIFY(home.clip().transform().cropEnabled());

        // The run: queued, running with progress, complete with its file.
        int step = 0;
        // Every 5 ms one export step: step 0 queues the clip, steps 1 to 4 run at step / 5, step 5
        // completes it with a file, and the timer then stops.
        QTimer run;
        run.setInterval(5);
        connect(&run, &QTimer::timeout, &run, [&] {
            ClipItem::Patch patch;
            if (step == 0) patch = {.status = ClipStatus::queued};
            else if (step < 5) patch = {.status = ClipStatus::running, .progress = step / 5.0};
            else
                patch = {.status = ClipStatus::complete,
                         .progress = 1.0,
                         .message = QStringLiteral("Done"),
                         .outputPath = QStringLiteral("/out/Intro.mp4")};
            home.clip() = home.clip().copyWith(patch);
            // The dialog learns about the new status only through refresh.
            d->refresh();
            if (++step > 5) run.stop();
        });
        run.start();
        QTRY_COMPARE(home.clip().status(), ClipStatus::complete);

        // Cancel puts back the transform from before the edits, keeps the export fields written by
        // the timer and makes no apply-to-all offer.
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        QCOMPARE(home.clip().transform(), before);
        QCOMPARE(home.clip().status(), ClipStatus::complete);
        QCOMPARE(enumLabel(home.clip().status()), QStringLiteral("Complete"));
        QCOMPARE(home.clip().outputPath(), std::optional<QString>("/out/Intro.mp4"));
        QCOMPARE(home.clip().progress(), 1.0);
        QCOMPARE(home.clip().message(), QStringLiteral("Done"));
        QCOMPARE(home.offers, 0);
    }

    // Typing the same 29.97 again counts as no change, so Apply makes no offer. Ticking horizontal
    // flip in a new dialog does change a setting, so Apply offers once.
    void applyOffersOnlyChangedSettings()
    {
        FakeHome home;
        home.clip() = home.clip().copyWith({.transform = ClipTransformSettings::defaults().copyWith(
                                                {.frameRateMode = ClipFrameRateMode::custom, .customFrameRate = 29.97})});
        ClipSettingsDialog* d = home.open();
        QCOMPARE(d->customFrameRateField()->lineEdit()->text(), QStringLiteral("29.97"));
        typeInto(d->customFrameRateField()->lineEdit(), "29.97");
        QTest::mouseClick(d->applyButton(), Qt::LeftButton);
        QCOMPARE(home.offers, 0);
        QCOMPARE(home.clip().transform().customFrameRate(), std::optional<double>(29.97));

        ClipSettingsDialog* again = home.open();
        again->flipHorizontalBox()->box()->click();
        QTest::mouseClick(again->applyButton(), Qt::LeftButton);
        QCOMPARE(home.offers, 1);
        QVERIFY(home.clip().transform().flipHorizontal());
    }

    // Choosing custom (index 1) fills the rate from the source, shows it with two decimals and
    // asks for the preview to be cancelled. Typing "25,5" reads the comma as a decimal point and
    // does not cancel the preview. "." leaves no rate but keeps custom mode.
    void frameRate()
    {
        FakeHome home;
        ClipSettingsDialog* d = home.open();
        QVERIFY(d->customFrameRateField()->isHidden());
        choose(d->frameRateModeList(), 1);
        QCOMPARE(home.clip().transform().frameRateMode(), ClipFrameRateMode::custom);
        QCOMPARE(home.clip().transform().customFrameRate(), std::optional<double>(30000.0 / 1001.0));
        QCOMPARE(d->customFrameRateField()->lineEdit()->text(), QStringLiteral("29.97"));
        QVERIFY(d->customFrameRateField()->isVisible());
        QVERIFY(home.cancelPreviews.last());

        typeInto(d->customFrameRateField()->lineEdit(), "25,5");
        QCOMPARE(home.clip().transform().customFrameRate(), std::optional<double>(25.5));
        QVERIFY(!home.cancelPreviews.last());
        typeInto(d->customFrameRateField()->lineEdit(), ".");
        QCOMPARE(home.clip().transform().customFrameRate(), std::nullopt);
        QCOMPARE(home.clip().transform().frameRateMode(), ClipFrameRateMode::custom);

        // Motion interpolation (index 2) shows the algorithm list, and the more-info overlay opens
        // on top of the dialog, titled after the chosen algorithm.
        choose(d->frameRateModeList(), 2);
        QVERIFY(d->motionAlgorithmList()->isVisible());
        QCOMPARE(d->customFrameRateField()->helpLabel()->text(),
                 QStringLiteral("Preserves duration and synthesizes in-between frames."));
        choose(d->motionAlgorithmList(), 2);
        QCOMPARE(home.clip().transform().motionEstimationAlgorithm(), ClipMotionEstimationAlgorithm::epzs);
        QTest::mouseClick(d->moreInfoButton(), Qt::LeftButton);
        const auto dialogs = OverlayDialog::openDialogs(&home.window);
        QCOMPARE(dialogs.size(), 2);
        QCOMPARE(dialogs.back()->title(), QStringLiteral("EPZS"));
        dialogs.back()->reject();
        d->dialog()->reject();
    }

    // Left's maximum with nothing else cropped is 1916, which is 1920 - 4. With right at 20 it
    // becomes 1920 - 20 - 4 = 1896, and "5000" stops at "500". Once crop is on, the output width
    // is 1920 - 500 - 20 = 1400 and "Crop disabled" leaves the summary.
    void cropFieldsAndSummary()
    {
        FakeHome home;
        ClipSettingsDialog* d = home.open();
        QCOMPARE(d->summaryLabel()->text(),
                 QStringLiteral("Original 1920x1080  ->  Crop disabled  ->  Output 1920x1080"));
        QCOMPARE(d->cropField(0)->helpLabel()->text(), QStringLiteral("Max 1916"));
        typeInto(d->cropField(1)->lineEdit(), "20");
        // Left's maximum follows the right edge.
        QCOMPARE(d->cropField(0)->helpLabel()->text(), QStringLiteral("Max 1896"));
        typeInto(d->cropField(0)->lineEdit(), "5000");
        QCOMPARE(d->cropField(0)->lineEdit()->text(), QStringLiteral("500"));
        d->standardCropBox()->click();
        QCOMPARE(d->summaryLabel()->text(), QStringLiteral("Original 1920x1080  ->  Output 1400x1080"));

        // With an empty source the summary says the resolution is unavailable, and the maximum
        // hints are hidden.
        home.source = {};
        d->refresh();
        QCOMPARE(d->summaryLabel()->text(), QStringLiteral("Source resolution is unavailable."));
        QVERIFY(d->cropField(0)->helpLabel()->isHidden());
        d->dialog()->reject();
    }

    // The resolution editor exists only while the override is on and starts at the source size.
    // With the aspect locked, a width of 1281 gives a height of 721, since 1281 * 1080 / 1920 =
    // 720.56, while the summary shows 1280x720.
    void outputOverride()
    {
        FakeHome home;
        home.fastCopy = true;
        ClipSettingsDialog* d = home.open();
        QVERIFY(d->fastCopyNote()->isVisible());
        QVERIFY(!d->outputResolution());
        d->overrideBox()->box()->click();
        QVERIFY(d->outputResolution());
        QCOMPARE(home.clip().transform().outputWidth(), std::optional<int>(1920));
        typeInto(d->outputResolution()->widthField(), "1281");
        QCOMPARE(home.clip().transform().outputHeight(), std::optional<int>(721));
        QCOMPARE(d->summaryLabel()->text(),
                 QStringLiteral("Original 1920x1080  ->  Crop disabled  ->  Output 1920x1080  ->  Override 1280x720"));
        // Off and on again: the defaults and the lock come back.
        d->outputResolution()->setAspectLocked(false);
        d->overrideBox()->box()->click();
        QVERIFY(!d->outputResolution());
        d->overrideBox()->box()->click();
        QCOMPARE(home.clip().transform().outputWidth(), std::optional<int>(1920));
        QCOMPARE(home.clip().transform().outputHeight(), std::optional<int>(1080));
        QVERIFY(home.clip().transform().outputResolutionAspectLocked());
        d->dialog()->reject();
    }

    // A refresh whose findClip finds nothing closes the dialog. QPointer guards the pointer, and
    // QTRY waits for finished. The clip list stays empty, so closing writes nothing back.
    void closesWhenTheClipIsGone()
    {
        FakeHome home;
        QPointer<ClipSettingsDialog> d = home.open();
        bool finished = false;
        connect(d, &ClipSettingsDialog::finished, this, [&] { finished = true; });
        home.clips.clear();
        d->refresh();
        QTRY_VERIFY(finished);
        QVERIFY(home.clips.isEmpty());
    }

    // With PELLORIN_SCREENSHOT_DIR set, the dialog is saved with each of its
    // sections shown.
    void screenshots()
    {
        // processEvents lets the layout settle before each grab.
        const QString dir = qEnvironmentVariable("PELLORIN_SCREENSHOT_DIR");
        if (dir.isEmpty()) QSKIP("PELLORIN_SCREENSHOT_DIR is not set");
        FakeHome home({1200, 1500});
        home.clip() = home.clip().copyWith({.name = QStringLiteral("Harbour at dawn"),
                                            .transform = ClipTransformSettings::defaults().copyWith(
                                                {.frameRateMode = ClipFrameRateMode::motionInterpolation,
                                                 .customFrameRate = 59.94,
                                                 .cropLeft = 160,
                                                 .cropRight = 160,
                                                 .cropTop = 90,
                                                 .cropBottom = 90,
                                                 .cropEnabled = true,
                                                 .cropAspectRatioMode = CropAspectRatioMode::custom,
                                                 .outputResolutionOverrideEnabled = true,
                                                 .outputWidth = 1280,
                                                 .outputHeight = 720})});
        home.fastCopy = true;
        ClipSettingsDialog* d = home.open(1420.0);
        const auto save = [&](const QString& name) {
            QCoreApplication::processEvents();
            QVERIFY(d->dialog()->card()->grab().save(QDir(dir).filePath(name)));
        };
        save(QStringLiteral("clip-settings-all-sections.png"));
        d->dialog()->reject();

        FakeHome plain;
        ClipSettingsDialog* simple = plain.open();
        // save grabs through d, so pointing d at the second dialog makes the next shots of that
        // one.
        d = simple;
        save(QStringLiteral("clip-settings-default.png"));
        choose(simple->frameRateModeList(), 1);
        simple->scrollArea()->verticalScrollBar()->setValue(simple->scrollArea()->verticalScrollBar()->maximum());
        save(QStringLiteral("clip-settings-custom-rate-scrolled.png"));
        choose(simple->frameRateModeList(), 2);
        simple->scrollArea()->verticalScrollBar()->setValue(0);
        QTest::mouseClick(simple->moreInfoButton(), Qt::LeftButton);
        // The more-info overlay is the dialog opened last, so it is at the back of the list.
        OverlayDialog* info = OverlayDialog::openDialogs(&plain.window).back();
        QCoreApplication::processEvents();
        QVERIFY(info->card()->grab().save(QDir(dir).filePath(QStringLiteral("clip-settings-more-info.png"))));
        info->reject();
        simple->dialog()->reject();
    }
};

QTEST_MAIN(ClipSettingsDialogTest)
#include "test_clip_settings_dialog.moc"
