/*
 * Exercises the pure functions behind the settings dialog without building any widget. It covers
 * remembering dialog heights in AppSettings, validating the default clip duration, and deciding
 * when thumbnails must be regenerated. It also covers mapping slider positions to scales and
 * counts, sizing and resizing the dialog, and listing colour choices. Each slot calls these
 * functions directly with fixed inputs and compares exact results, so any change to a rounding
 * rule or a limit shows up here as a mismatched number.
 */
#include <QtTest>

#include "app/settings_dialog/settings_dialog_logic.h"
#include "app/widgets/dialog_geometry.h"
#include "models/timecode.h"

using namespace pellorin;
using namespace std::chrono;

// Registers std::optional<QString> with Qt's meta-type system; the data rows below carry plain
// QString and map the optional through value_or instead.
Q_DECLARE_METATYPE(std::optional<QString>)

class SettingsDialogLogicTest : public QObject {
    Q_OBJECT
private slots:
    // Only the heights that are given change; the others stay saved.
    void rememberedDialogHeights()
    {
        const AppSettings saved =
            AppSettings::defaults().copyWith({.settingsDialogHeight = 500.0, .clipSettingsDialogHeight = 420.0});
        // Only the encoding dialog's height is given, so the two heights already saved must come
        // through unchanged.
        const AppSettings next = withRememberedDialogHeights(saved, {.encodingSettings = 610.5});
        QCOMPARE(next.settingsDialogHeight(), std::optional<double>(500.0));
        QCOMPARE(next.encodingSettingsDialogHeight(), std::optional<double>(610.5));
        QCOMPARE(next.clipSettingsDialogHeight(), std::optional<double>(420.0));
        // Setting the one changed field to the same value on both sides and comparing whole
        // objects proves that nothing else in the settings moved.
        QVERIFY(next.copyWith({.encodingSettingsDialogHeight = 500.0}) ==
                saved.copyWith({.encodingSettingsDialogHeight = 500.0}));
    }

    void durationRows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        // 50 ms is a well-formed timecode below the floor, so it gets the range message rather
        // than the parse message.
        QTest::newRow("below 100 ms") << "00:00:00.050"
                                      << "Enter a duration from 100 ms to 24 hours.";
        QTest::newRow("not a time") << "abc"
                                    << "Enter a valid duration.";
        // Empty text fails to parse and gets the same message as text that is not a time at all.
        QTest::newRow("empty") << ""
                               << "Enter a valid duration.";
        // Both limits are inclusive: exactly 24 hours and exactly 100 ms give no error, while one
        // millisecond more than 24 hours does.
        QTest::newRow("24 hours") << "24:00:00"
                                  << "";
        QTest::newRow("100 ms") << "00:00:00.100"
                                << "";
        QTest::newRow("just above 24 hours") << "24:00:00.001"
                                             << "Enter a duration from 100 ms to 24 hours.";
        // A bare number of seconds is not accepted as a timecode.
        QTest::newRow("seconds alone") << "90"
                                       << "Enter a valid duration.";
        QTest::newRow("ten seconds") << "00:00:10.000"
                                     << "";
    }

    void durationRows()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        // tryParse yields an optional timecode and the validator an optional message;
        // value_or(QString()) turns "no error" into the empty string that valid rows expect.
        QCOMPARE(defaultClipDurationValidationError(Timecode::tryParse(text)).value_or(QString()), error);
    }

    // Scale 1.0 to 1.2 at size 1.0 moves the generation height from 104 to
    // 125; a count changed and put back is no change.
    void thumbnailChangeRule()
    {
        // Default-constructed values; the saved thumbnail count, 12, is passed separately to
        // thumbnailsChanged.
        const UiSettingsValues saved;
        UiSettingsValues working = saved;
        QVERIFY(!thumbnailsChanged(saved, 12, working));
        working.interfaceScale = 1.2;
        // 1.0 × 1.0 gives 104 and 1.2 × 1.0 gives 125, so the scale change alters the height and
        // therefore counts as a change.
        QCOMPARE(thumbnailGenerationHeight(1.0, 1.0), 104);
        QCOMPARE(thumbnailGenerationHeight(1.2, 1.0), 125);
        QVERIFY(thumbnailsChanged(saved, 12, working));
        working = saved;
        working.thumbnailPreviewCount = 18;
        QVERIFY(thumbnailsChanged(saved, 12, working));
        working.thumbnailPreviewCount = 12;
        QVERIFY(!thumbnailsChanged(saved, 12, working));
        // Fields unrelated to thumbnails never count as a change.
        working.autoOutputFolder = false;
        working.loopClipPreview = false;
        QVERIFY(!thumbnailsChanged(saved, 12, working));
        // Same height by another road is no change.
        working = saved;
        // 1.25 × 0.8 is 1.0, the same product as the saved values, so the height stays 104 and no
        // change is reported: the rule compares heights, not the individual settings.
        working.interfaceScale = 1.25;
        working.thumbnailPreviewScale = 0.8;
        QVERIFY(!thumbnailsChanged(saved, 12, working));
        // 0.85 × 0.3 gives 32 and 4.0 × 3.0 gives 1080, while 1.6 × 3.0 gives 499 inside those
        // bounds, so the height is held between a floor and a ceiling.
        QCOMPARE(thumbnailGenerationHeight(0.85, 0.3), 32);
        QCOMPARE(thumbnailGenerationHeight(1.6, 3.0), 499);
        QCOMPARE(thumbnailGenerationHeight(4.0, 3.0), 1080);
    }

    void sliderMappings()
    {
        // Index 0 is 0.85, index 3 is 1.0 and index 6 is 1.15, which is 0.05 per step; index 15
        // gives 1.6, and 99 is held at the last step.
        QCOMPARE(interfaceScaleForSliderIndex(0), 0.85);
        QCOMPARE(interfaceScaleForSliderIndex(3), 1.0);
        QCOMPARE(interfaceScaleForSliderIndex(6), 1.15);
        // QCOMPARE on doubles is fuzzy, so this strict check also requires step 6 not to fall
        // below 1.15.
        QVERIFY(interfaceScaleForSliderIndex(6) >= 1.15);
        QCOMPARE(interfaceScaleForSliderIndex(15), 1.6);
        QCOMPARE(interfaceScaleForSliderIndex(99), 1.6);
        // Every index from 0 to kScaleSliderSteps must survive a round trip through the scale.
        for (int i = 0; i <= kScaleSliderSteps; ++i)
            QCOMPARE(sliderIndexForInterfaceScale(interfaceScaleForSliderIndex(i)), i);
        // 1.12 lies between step 5 (1.10) and step 6 (1.15) and maps to 5; 3.0 is above the range
        // and maps to the last step, 15.
        QCOMPARE(sliderIndexForInterfaceScale(1.12), 5);
        QCOMPARE(sliderIndexForInterfaceScale(3.0), 15);

        // Thumbnail scale runs from 0.5 at index 0 to 1.0 at 5 and 3.0 at 25, which is 0.1 per
        // step.
        QCOMPARE(thumbnailScaleForSliderIndex(0), 0.5);
        QCOMPARE(thumbnailScaleForSliderIndex(5), 1.0);
        QCOMPARE(thumbnailScaleForSliderIndex(25), 3.0);
        for (int i = 0; i <= kThumbnailScaleSliderSteps; ++i)
            QCOMPARE(sliderIndexForThumbnailScale(thumbnailScaleForSliderIndex(i)), i);

        // Counts come in steps of 6: 14.9 falls back to 12 and 15.0 reaches 18. Values above 96
        // are held at 96 and 0 is raised to 6. The index is count / 6 − 1, so 12 gives 1 and 96
        // gives 15.
        QCOMPARE(thumbnailCountForSliderValue(6), 6);
        QCOMPARE(thumbnailCountForSliderValue(14.9), 12);
        QCOMPARE(thumbnailCountForSliderValue(15.0), 18);
        QCOMPARE(thumbnailCountForSliderValue(96), 96);
        QCOMPARE(thumbnailCountForSliderValue(200), 96);
        QCOMPARE(thumbnailCountForSliderValue(0), 6);
        QCOMPARE(sliderIndexForThumbnailCount(12), 1);
        QCOMPARE(sliderIndexForThumbnailCount(96), 15);
        QCOMPARE(sliderIndexForThumbnailCount(6), 0);

        // The ratio is shown as a whole percent with a percent sign.
        QCOMPARE(percentText(1.15), QStringLiteral("115%"));
        QCOMPARE(percentText(0.85), QStringLiteral("85%"));
        QCOMPARE(percentText(2.5), QStringLiteral("250%"));
    }

    // On a window 800 high with no saved height, the dialog opens at 0.8 of
    // the display's visible height, limited to 776; the grip keeps it
    // within 360..776 and its top edge in place.
    void geometry()
    {
        // With no saved height, 0.8 of the 1040 visible display height gives 832.
        const double h = initialSettingsDialogHeight(std::nullopt, 1040);
        QCOMPARE(h, 832.0);
        // In a 1200 × 800 window the ceiling is 776 (24 below the window's height) and the floor
        // is 360, so the requested 832 is cut to 776.
        const auto g = settingsDialogGeometry(QSize(1200, 800), h);
        QCOMPARE(g.width, 680);
        QCOMPARE(g.maxHeight, 776.0);
        QCOMPARE(g.minHeight, 360.0);
        QCOMPARE(g.height, 776.0);
        // A saved height is used as it is.
        QCOMPARE(initialSettingsDialogHeight(512.5, 1040), 512.5);

        // In a 300 × 250 window the width is 320 and both height limits meet at 300, so the
        // requested 500 is cut to 300.
        const auto narrow = settingsDialogGeometry(QSize(300, 250), 500);
        QCOMPARE(narrow.width, 320);
        QCOMPARE(narrow.maxHeight, 300.0);
        QCOMPARE(narrow.minHeight, 300.0);
        QCOMPARE(narrow.height, 300.0);
        QCOMPARE(settingsDialogGeometry(QSize(600, 800), 400).width, 576);

        // The arguments are the current height, the current offset, the drag delta and the limits.
        // Dragging −40 from 500 gives 460 and moves the offset by −20, half of the height change.
        // From 400, −100 stops at the floor of 360, a change of −40, so the offset goes from 10 to
        // −10. From 770, +50 stops at 776, a change of 6, so the offset moves by 3.
        auto r = resizeByGrip(500, 0, -40, 360, 776);
        QCOMPARE(r.height, 460.0);
        QCOMPARE(r.offsetY, -20.0);
        r = resizeByGrip(400, 10, -100, 360, 776);
        QCOMPARE(r.height, 360.0);
        QCOMPARE(r.offsetY, -10.0);
        r = resizeByGrip(770, 0, 50, 360, 776);
        QCOMPARE(r.height, 776.0);
        QCOMPARE(r.offsetY, 3.0);
    }

    void colourEntries()
    {
        // A preset value gives the nine entries, with the preset named Blue first and the
        // Custom... entry, carrying kCustomColorMarker, last.
        const auto presets = colorDropdownEntries(0xFF80C7FF);
        QCOMPARE(presets.size(), 9);
        QCOMPARE(presets.first(), (ColorDropdownEntry{QStringLiteral("Blue"), 0xFF80C7FF}));
        QCOMPARE(presets.last(), (ColorDropdownEntry{QStringLiteral("Custom..."), kCustomColorMarker}));
        // The default playhead colour is no preset: one extra entry.
        const auto playhead = colorDropdownEntries(0xFFEF5350);
        QCOMPARE(playhead.size(), 10);
        QCOMPARE(playhead.at(8), (ColorDropdownEntry{QStringLiteral("#EF5350"), 0xFFEF5350}));
        QCOMPARE(cropFrameColorOptions().at(7).argb, 0xFFF2F6F8u);
    }
};

QTEST_GUILESS_MAIN(SettingsDialogLogicTest)
#include "test_settings_dialog_logic.moc"
