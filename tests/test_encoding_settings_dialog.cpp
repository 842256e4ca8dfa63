/*
 * Qt Test cases for the encoding settings dialog opened from the home window. The geometry rows
 * check the sizing function against a window size and an optional saved height. The other tests
 * build a home window over an in-memory settings store and an empty program directory, then wait
 * for the start-up save. They drive the dialog through the probe: changes reach the live export
 * settings at once but are not saved while it is open, cancel restores them and saves once, and
 * apply saves them. The screenshot tests run only when an output directory is set in the
 * environment.
 */
#include <QtTest>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/export/encoding_settings_dialog.h"
#include "app/home/pellorin_home.h"
#include "support/home_fixture.h"
#include "support/home_probe.h"
#include "support/memory_settings_store.h"

using namespace pellorin;

namespace {

using MemoryStore = fixtures::MemorySettingsStore;

// Test fixture. The members are declared in this order so the directory and the store are built
// before the home and are destroyed after it.
struct Home {
    QTemporaryDir programDir;  // no FFmpeg
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::unique_ptr<PellorinHome> home;

    explicit Home(QSize size = {1280, 800})
    {
        // The store is shared with the environment, so the test can count writes and read back
        // what the home saved.
        home = std::make_unique<PellorinHome>(fixtures::homeEnvironment(programDir.path(), store));
        home->resize(size);
        home->show();
    }
    // The probe holds the home by reference, so it must not outlive this fixture.
    PellorinHomeProbe probe() { return PellorinHomeProbe{*home}; }
    // The start-up check (no FFmpeg) has saved once.
    bool started() { return store->writes() >= 1; }
};

// Reads the export settings from the store's current document. If the document is not an object or
// has no "exportSettings" key, the defaults are used, so a comparison still makes sense when
// nothing was saved.
ExportSettings savedExportSettings(MemoryStore& store)
{
    const Json document = store.document();
    if (!document.is_object() || !document.contains("exportSettings")) return ExportSettings::defaults();
    return ExportSettings::fromJson(document["exportSettings"]);
}

}  // namespace

class TestEncodingSettingsDialog : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a window size, an optional saved height, and the expected width, minimum,
    // maximum and shown height.
    void geometry_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<std::optional<double>>("height");
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("minHeight");
        QTest::addColumn<double>("maxHeight");
        QTest::addColumn<double>("shown");
        // With no saved height, the maximum is 676, which is 24 below the 700 window height, and
        // the shown height of 620 lies between 460 and 676.
        QTest::newRow("1000x700, first") << QSize(1000, 700) << std::optional<double>() << 720 << 460.0 << 676.0 << 620.0;
        // A 400-high window gives a maximum of 376, below the usual 460 minimum, so the minimum
        // and the shown height both drop to 376, and the width shrinks to the window's 500.
        QTest::newRow("500x400, first") << QSize(500, 400) << std::optional<double>() << 500 << 376.0 << 376.0 << 376.0;
        // The maximum here is 1376, but a first opening is expected to stop at 820.
        QTest::newRow("tall window, first at most 820")
            << QSize(1200, 1400) << std::optional<double>() << 720 << 460.0 << 1376.0 << 820.0;
        // A saved height of 200 is raised to the 460 minimum; the next row lowers 900 to the 676
        // maximum.
        QTest::newRow("small saved height")
            << QSize(1000, 700) << std::optional<double>(200) << 720 << 460.0 << 676.0 << 460.0;
        QTest::newRow("saved too tall") << QSize(1000, 700) << std::optional<double>(900) << 720 << 460.0 << 676.0
                                        << 676.0;
        // Here the expected 420 width and 320 heights are larger than the 300x200 window itself.
        QTest::newRow("tiny window") << QSize(300, 200) << std::optional<double>() << 420 << 320.0 << 320.0 << 320.0;
    }
    void geometry()
    {
        QFETCH(QSize, window);
        QFETCH(std::optional<double>, height);
        QFETCH(int, width);
        QFETCH(double, minHeight);
        QFETCH(double, maxHeight);
        QFETCH(double, shown);
        const EncodingSettingsGeometry g = encodingSettingsDialogGeometry(window, height);
        QCOMPARE(g.width, width);
        QCOMPARE(g.minHeight, minHeight);
        QCOMPARE(g.maxHeight, maxHeight);
        QCOMPARE(g.height, shown);
    }

    void cancelRestoresAndSavesOnce()
    {
        Home h;
        PellorinHomeProbe p = h.probe();
        // Waits up to 20 s for the start-up save, and the next line waits for rebuilds to finish,
        // so the write count taken below is a settled baseline.
        QTRY_VERIFY_WITH_TIMEOUT(h.started(), 20000);
        QTRY_VERIFY(!p.rebuildPending());
        const int writes = h.store->writes();
        const ExportSettings before = p.exportSettings();

        p.openEncodingSettings();
        QVERIFY(p.encodingDialogOpen());
        EncodingSettingsDialog* d = p.encodingDialog();
        QVERIFY(d);
        // A mode click changes the live export settings at once, as the next line checks.
        d->modeButton(ProcessingMode::burnSubtitles)->click();
        QCOMPARE(p.exportSettings().mode(), ProcessingMode::burnSubtitles);
        // The container choice appears only after the body rebuilds for the new mode.
        QTRY_VERIFY(d->containerChoice());
        QTRY_VERIFY(!p.rebuildPending());
        QCOMPARE(h.store->writes(), writes);  // nothing saved while open

        d->cancelButton()->click();
        QVERIFY(!p.encodingDialogOpen());
        QCOMPARE(p.exportSettings(), before);
        // Cancel brings back the earlier settings and causes exactly one write.
        QTRY_COMPARE(h.store->writes(), writes + 1);
        QTRY_VERIFY(!p.rebuildPending());
        // Processing events and then checking again makes sure no late second write follows.
        QCoreApplication::processEvents();
        QCOMPARE(h.store->writes(), writes + 1);
        QCOMPARE(savedExportSettings(*h.store), before);
        // The dialog height is remembered after the dialog closes.
        QVERIFY(p.encodingDialogHeight());
    }

    void applyKeepsTheChangesAndSaves()
    {
        Home h;
        PellorinHomeProbe p = h.probe();
        QTRY_VERIFY_WITH_TIMEOUT(h.started(), 20000);
        const int writes = h.store->writes();
        p.openEncodingSettings();
        p.encodingDialog()->modeButton(ProcessingMode::fastCopy)->click();
        QTRY_VERIFY(!p.rebuildPending());
        // The mode change alone writes nothing; only apply adds one write.
        QCOMPARE(h.store->writes(), writes);
        p.encodingDialog()->applyButton()->click();
        QTRY_COMPARE(h.store->writes(), writes + 1);
        QCOMPARE(savedExportSettings(*h.store).mode(), ProcessingMode::fastCopy);
    }

    void crfFieldKeepsFocusAndCaretWhileTyping()
    {
        Home h;
        PellorinHomeProbe p = h.probe();
        QTRY_VERIFY_WITH_TIMEOUT(h.started(), 20000);
        // Accurate encode with libx264 and advanced settings is set up so that the CRF field is
        // present and enabled.
        p.setExportSettings(ExportSettings::defaults().copyWith(
            {.mode = ProcessingMode::accurateEncode, .encoder = VideoEncoder::libx264, .useAdvancedSettings = true}));
        p.openEncodingSettings();
        EncodingSettingsDialog* d = p.encodingDialog();
        QLineEdit* crf = d->customCrfField();
        QVERIFY(crf);
        QVERIFY(crf->isEnabled());
        // The window must be active before the field can take keyboard focus.
        h.home->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.home.get()));
        crf->setFocus();
        QTRY_VERIFY(crf->hasFocus());
        // The body build count is recorded so the test can show that typing does not rebuild the
        // dialog body.
        const int builds = d->bodyBuilds();

        QTest::keyClicks(crf, QStringLiteral("2"));
        QTRY_VERIFY(!p.rebuildPending());
        QTest::keyClicks(crf, QStringLiteral("3"));
        QTRY_VERIFY(!p.rebuildPending());
        // Typing "2" and then "3" gives a custom CRF of 23.
        QCOMPARE(p.exportSettings().customCrf(), std::optional<qint64>(23));
        // It is the same widget, not a replacement, so focus and a caret at position 2 (after both
        // digits) survive.
        QCOMPARE(d->customCrfField(), crf);
        QVERIFY(crf->hasFocus());
        QCOMPARE(crf->text(), QStringLiteral("23"));
        QCOMPARE(crf->cursorPosition(), 2);
        QCOMPARE(d->bodyBuilds(), builds);

        // Letters are not taken.
        QTest::keyClicks(crf, QStringLiteral("x"));
        QCOMPARE(crf->text(), QStringLiteral("23"));

        // Cancel puts the text field back as well.
        d->cancelButton()->click();
        // After cancel, the home's CRF text is empty again and the custom CRF is unset.
        QCOMPARE(p.crfText(), QString());
        QCOMPARE(p.exportSettings().customCrf(), std::nullopt);
    }

    void subtitleSourceChoiceIsRestoredByCancel()
    {
        Home h;
        PellorinHomeProbe p = h.probe();
        QTRY_VERIFY_WITH_TIMEOUT(h.started(), 20000);
        p.setExportSettings(ExportSettings::defaults().copyWith({.mode = ProcessingMode::burnSubtitles}));
        p.setSubtitlePath(QStringLiteral("/subs/talk.srt"));
        p.openEncodingSettings();
        QComboBox* source = p.encodingDialog()->subtitleSourceChoice();
        QVERIFY(source);
        // The only entry comes from the external subtitle path and shows just its file name.
        QCOMPARE(source->count(), 1);
        QCOMPARE(source->itemText(0), QStringLiteral("External SRT: talk.srt"));
        p.encodingDialog()->modeButton(ProcessingMode::accurateEncode)->click();
        // After the rebuild for accurate encode, the subtitle source choice no longer exists.
        QTRY_COMPARE(p.encodingDialog()->subtitleSourceChoice(), nullptr);
        p.encodingDialog()->cancelButton()->click();
        // Cancel returns the mode to burnSubtitles, the mode set before the dialog opened.
        QCOMPARE(p.exportSettings().mode(), ProcessingMode::burnSubtitles);
    }

    void savedSettingsFillTheTextFieldsAtStartUp()
    {
        QTemporaryDir programDir;
        const AppSettings saved = AppSettings::defaults().copyWith(
            {.exportSettings = ExportSettings::defaults().copyWith(
                 {.customCrf = 21, .encoderPreset = QStringLiteral("slow"), .subtitleFontSize = 36})});
        // The store starts with the saved settings as JSON text, so the home reads them while it
        // starts up.
        PellorinHome home(
            fixtures::homeEnvironment(programDir.path(),
                                      std::make_shared<MemoryStore>(QString::fromStdString(saved.toJson().dump()))));
        home.resize(1280, 800);
        home.show();
        PellorinHomeProbe p{home};
        // The CRF text field is filled from the saved customCrf of 21.
        QTRY_COMPARE(p.crfText(), QStringLiteral("21"));
    }

    // With PELLORIN_SCREENSHOT_DIR set, the dialog is saved in each mode.
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("PELLORIN_SCREENSHOT_DIR");
        if (dir.isEmpty()) QSKIP("PELLORIN_SCREENSHOT_DIR is not set");
        Home h({1100, 1300});
        PellorinHomeProbe p = h.probe();
        QTRY_VERIFY_WITH_TIMEOUT(h.started(), 20000);
        p.setSubtitlePath(QStringLiteral("/subs/talk.srt"));
        // Each entry pairs the export settings to show with the file name of its screenshot.
        const struct {
            ExportSettings settings;
            const char* name;
        } shots[] = {
            {ExportSettings::defaults().copyWith({.mode = ProcessingMode::fastCopy}),
             "encoding-settings-fast-copy.png"},
            {ExportSettings::defaults().copyWith(
                 {.mode = ProcessingMode::accurateEncode, .useAdvancedSettings = true, .copyAudio = false}),
             "encoding-settings-accurate.png"},
            {ExportSettings::defaults().copyWith({.mode = ProcessingMode::burnSubtitles, .overrideSubtitleStyle = true}),
             "encoding-settings-subtitles.png"},
            {ExportSettings::defaults().copyWith(
                 {.mode = ProcessingMode::accurateEncode, .exportStreamMode = ExportStreamMode::audioOnly}),
             "encoding-settings-audio-only.png"},
        };
        for (const auto& shot : shots) {
            p.setExportSettings(shot.settings);
            p.openEncodingSettings();
            QTRY_VERIFY(!p.rebuildPending());
            QCoreApplication::processEvents();
            // Only the dialog's card is grabbed, not the whole window.
            QVERIFY(p.encodingDialog()->dialog()->card()->grab().save(QDir(dir).filePath(QString::fromLatin1(shot.name))));
            // Each dialog is cancelled and fully closed before the next one opens, so every
            // screenshot starts from a new dialog.
            p.encodingDialog()->cancelButton()->click();
            QTRY_VERIFY(!p.encodingDialog());
        }
    }

    // The default window with the audio copied and libx264: the audio
    // choices and the video bitrate are disabled, and look it.
    void screenshotOfDisabledChoices()
    {
        const QString dir = qEnvironmentVariable("PELLORIN_SCREENSHOT_DIR");
        if (dir.isEmpty()) QSKIP("PELLORIN_SCREENSHOT_DIR is not set");
        Home h({1280, 820});
        PellorinHomeProbe p = h.probe();
        QTRY_VERIFY_WITH_TIMEOUT(h.started(), 20000);
        p.setExportSettings(ExportSettings::defaults().copyWith(
            {.mode = ProcessingMode::accurateEncode, .useAdvancedSettings = true, .copyAudio = true}));
        p.openEncodingSettings();
        QTRY_VERIFY(!p.rebuildPending());
        QCoreApplication::processEvents();
        // Grabs the whole window, so the dialog appears together with the home behind it.
        QVERIFY(
            p.home.window()->grab().save(QDir(dir).filePath(QStringLiteral("encoding-settings-disabled-1280.png"))));
        p.encodingDialog()->cancelButton()->click();
        QTRY_VERIFY(!p.encodingDialog());
    }
};

// QTEST_MAIN provides main, which creates the application and runs every private slot as a test.
QTEST_MAIN(TestEncodingSettingsDialog)
#include "test_encoding_settings_dialog.moc"
