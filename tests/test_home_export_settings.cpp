/*
 * Checks when the home writes its export settings to the settings store and how saved choices are
 * adapted when no usable FFmpeg is found. Each test builds a home on a temporary program folder
 * and an in-memory store, waits for the start-up check's single save, then updates settings
 * through the probe and reads the stored JSON back.
 */
#include <QtTest>

#include <QTemporaryDir>

#include "app/home/pellorin_home.h"
#include "support/home_fixture.h"
#include "support/home_probe.h"
#include "support/memory_settings_store.h"

using namespace pellorin;

namespace {

using MemoryStore = fixtures::MemorySettingsStore;

struct Fixture {
    QTemporaryDir programDir;  // holds no FFmpeg: the check finds none
    // Shared with the home, so the test reads the same document and write count the home produces.
    std::shared_ptr<MemoryStore> store;

    // An optional JSON document seeds the store as if it had been saved earlier.
    explicit Fixture(std::optional<QString> document = std::nullopt)
        : store(std::make_shared<MemoryStore>(std::move(document)))
    {
    }

    HomeEnvironment environment() { return fixtures::homeEnvironment(programDir.path(), store); }
};

ExportSettings savedExportSettings(MemoryStore& store)
{
    const Json document = store.document();
    // A store without an object or without the exportSettings key reads as the defaults.
    if (!document.is_object() || !document.contains("exportSettings")) return ExportSettings::defaults();
    return ExportSettings::fromJson(document["exportSettings"]);
}

}  // namespace

class TestHomeExportSettings : public QObject {
    Q_OBJECT

private slots:
    void changesAreSavedExceptWhileTheDialogIsOpen()
    {
        Fixture f;
        PellorinHome home(f.environment());
        PellorinHomeProbe probe{home};
        home.resize(1280, 800);
        home.show();
        // The check without FFmpeg saves once.
        QTRY_COMPARE_WITH_TIMEOUT(f.store->writes(), 1, 20000);
        // Each update below bumps the revision by one, whether it is saved or not.
        const int revision = probe.exportSettingsRevision();

        probe.updateExportSettings({.mode = ProcessingMode::fastCopy});
        QCOMPARE(probe.exportSettings().mode(), ProcessingMode::fastCopy);
        QCOMPARE(probe.exportSettingsRevision(), revision + 1);
        // The stored value is polled; it arrives as the second write.
        QTRY_COMPARE(savedExportSettings(*f.store).mode(), ProcessingMode::fastCopy);
        QCOMPARE(f.store->writes(), 2);

        // While the dialog is open, updates change the settings and the revision but write
        // nothing: the count is still 2 before the next save.
        probe.setEncodingDialogOpen(true);
        probe.updateExportSettings({.quality = QualityPreset::highQuality});
        probe.updateExportSettings({.encoderPreset = QStringLiteral("slow")});
        QCOMPARE(probe.exportSettingsRevision(), revision + 3);
        QCOMPARE(probe.exportSettings().quality(), QualityPreset::highQuality);

        // Saves run in order: once the next save has landed, any save the
        // open dialog had let through would have landed before it.
        probe.setEncodingDialogOpen(false);
        probe.updateExportSettings({.copyAudio = false});
        QTRY_VERIFY(!savedExportSettings(*f.store).copyAudio());
        QCOMPARE(f.store->writes(), 3);
        // The first save after closing also carries the edits made while the dialog was open, such
        // as the slow preset.
        QCOMPARE(savedExportSettings(*f.store).encoderPreset(), QStringLiteral("slow"));
    }

    void changesAreAdaptedToTheFoundFfmpeg()
    {
        // A saved H.266 choice stays while no FFmpeg is usable; audio choices
        // the format refuses do not.
        ExportSettings saved =
            ExportSettings::defaults().copyWith({.container = OutputContainer::mkv, .codec = VideoCodec::h266});
        Json document = Json::object();
        document["exportSettings"] = saved.toJson();
        Fixture f(QString::fromStdString(document.dump()));
        PellorinHome home(f.environment());
        PellorinHomeProbe probe{home};
        home.show();
        QTRY_COMPARE_WITH_TIMEOUT(f.store->writes(), 1, 20000);
        QCOMPARE(probe.exportSettings().codec(), VideoCodec::h266);

        probe.updateExportSettings({.audioFormat = AudioFormat::opus, .audioSampleRate = AudioSampleRate::hz44100});
        QCOMPARE(probe.exportSettings().codec(), VideoCodec::h266);
        // Opus is taken, but the 44100 Hz rate is put back to source while the codec stays H.266.
        QCOMPARE(probe.exportSettings().audioSampleRate(), AudioSampleRate::source);
        QTRY_COMPARE(savedExportSettings(*f.store).audioFormat(), AudioFormat::opus);
        QCOMPARE(savedExportSettings(*f.store).codec(), VideoCodec::h266);
    }
};

QTEST_MAIN(TestHomeExportSettings)
#include "test_home_export_settings.moc"
