/*
 * Checks how a clip project is written to its file text and read back from JSON. A sample project
 * with most settings away from their defaults is written and compared byte for byte with a stored
 * file, then read back and compared with the same project. Hand-written documents check defaults,
 * skipped clip entries, generated ids and the type errors that reading raises. Reading drops each
 * clip's export state, so withFreshExportState builds the project that a read is expected to give.
 */
#include <QtTest>

#include "models/clip_project.h"
#include "services/settings_repository.h"
#include "support/media_fixtures.h"

using namespace pellorin;
using namespace std::chrono_literals;

namespace {

// Fills the project so that writing and reading exercise most fields: the clip name's quotes and
// the input path's non-ASCII dash depend on string escaping, and the reframe points are listed out
// of time order, 2500 ms before 0 ms. readsBackEqual expects the 0 ms point to come first once
// read.
ClipProject sampleProject()
{
    const ClipTransformSettings portrait = ClipTransformSettings::defaults().copyWith({
        .rotation = ClipRotation::clockwise90,
        .frameRateMode = ClipFrameRateMode::custom,
        .customFrameRate = 59.94,
        .cropLeft = 10,
        .cropTop = 20,
        .cropEnabled = true,
        .cropAspectRatioMode = CropAspectRatioMode::ratio4x3,
        .motionCropEnabled = true,
        .reframePoints =
            QList<ReframePoint>{
                ReframePoint(
                    {.id = QStringLiteral("1700000000000100"), .time = 2500ms, .x = 0.8, .easing = ReframeEasing::easeIn}),
                ReframePoint({.id = QStringLiteral("reframe_0"), .time = 0ms, .x = 0.5, .locked = true}),
            },
        .outputResolutionOverrideEnabled = true,
        .outputWidth = 1080,
        .outputHeight = 1920,
    });
    // The intro carries a running export, progress, a message and an output path, which
    // readsBackEqual expects the read-back clip to lose.
    const ClipItem intro({
        .id = QStringLiteral("1700000000000001"),
        .start = 1500ms,
        .end = 12250ms,
        .name = QStringLiteral("Intro \"cold open\""),
        .status = ClipStatus::running,
        .progress = 0.4,
        .message = QStringLiteral("Encoding"),
        .outputPath = QStringLiteral("/tmp/old.mkv"),
        .transform = portrait,
    });
    // The outro is disabled and has a file name override; unlike its complete status, the override
    // is expected to survive the round trip.
    const ClipItem outro({
        .id = QStringLiteral("1700000000000002"),
        .start = 20s,
        .end = 25s,
        .name = QStringLiteral("Outro"),
        .enabled = false,
        .status = ClipStatus::complete,
        .progress = 1.0,
        .outputFileNameOverride = QStringLiteral("outro-final"),
    });
    // The internal subtitle stream and the export settings away from their defaults make both
    // nested objects appear in the written text.
    return ClipProject({
        .inputPath = QStringLiteral("/home/user/Videos/Trip – day 1.mkv"),
        .outputFolder = QStringLiteral("/home/user/Videos/clips"),
        .subtitlePath = QStringLiteral("/home/user/Videos/Trip.srt"),
        .subtitleSource = SubtitleSource::internalStream(2),
        .exportSettings = ExportSettings::defaults().copyWith({.container = OutputContainer::mkv,
                                                               .codec = VideoCodec::h265,
                                                               .customCrf = 20,
                                                               .audioFormat = AudioFormat::opus,
                                                               .audioBitrate = AudioBitrate::k128}),
        .clips = {intro, outro},
    });
}

// What a project holds once read back: the clips' export state starts fresh.
ClipProject withFreshExportState(const ClipProject& project)
{
    // Only status, progress, message and output path are reset here, so every other clip field
    // must come back from a read unchanged for readsBackEqual to pass.
    ClipProject::Fields f = project.fields();
    for (auto& clip : f.clips) {
        clip =
            clip.copyWith({.status = ClipStatus::idle, .progress = 0.0, .message = QString(), .clearOutputPath = true});
    }
    return ClipProject(f);
}

// Parse errors and model errors both propagate to the caller, and wrongTypesFail relies on that.
ClipProject read(const QByteArray& document)
{
    return ClipProject::fromJson(json::parse(document));
}

}  // namespace

class ClipProjectTest : public QObject {
    Q_OBJECT
private slots:
    // On a mismatch the written text is saved in the temp directory and its path is logged before
    // QCOMPARE fails, so the two files can be compared or the fixture replaced. The extra checks
    // pin the two-space indent, the version key coming first and the missing trailing newline.
    void writtenTextMatchesTheCheckedInFile()
    {
        const QByteArray text = SettingsRepository::projectFileText(sampleProject());
        QFile expected(fixtures::dataPath(QStringLiteral("projects/sample.pellorin.json")));
        QVERIFY(expected.open(QIODevice::ReadOnly));
        const QByteArray wanted = expected.readAll();
        if (text != wanted) {
            const QString actualPath = QDir::temp().filePath(QStringLiteral("actual.pellorin.json"));
            QFile actual(actualPath);
            if (actual.open(QIODevice::WriteOnly)) actual.write(text);
            qWarning("written text differs; it is in %s", qPrintable(actualPath));
        }
        QCOMPARE(text, wanted);
        QVERIFY(text.startsWith("{\n  \"version\": 1,\n  \"inputPath\": "));
        QVERIFY(!text.endsWith('\n'));
    }

    // Round trip through the writer: the clips must match the sample with fresh export state,
    // while the file name override and the point order survive.
    void readsBackEqual()
    {
        const ClipProject project = sampleProject();
        const ClipProject read = ClipProject::fromJson(json::parse(SettingsRepository::projectFileText(project)));
        QVERIFY(read == withFreshExportState(project));
        QCOMPARE(read.clips().size(), 2);
        QCOMPARE(read.clips()[0].status(), ClipStatus::idle);
        QVERIFY(!read.clips()[0].outputPath());
        QCOMPARE(read.clips()[0].transform().reframePoints().first().id(), QStringLiteral("reframe_0"));
        QCOMPARE(read.clips()[1].outputFileNameOverride().value(), QStringLiteral("outro-final"));
    }

    // A missing key, a null value and any version number all read as the default, so a document
    // holding only a version is the default project.
    void versionOnlyIsAnEmptyProject()
    {
        const ClipProject project = read(R"({"version": 1})");
        QVERIFY(project == ClipProject());
        QCOMPARE(project.subtitleSource(), SubtitleSource::externalSource());
        QVERIFY(project.exportSettings() == ExportSettings::defaults());
        QVERIFY(project.clips().isEmpty());
        // Any version, or none, reads the same.
        QVERIFY(read(R"({"version": 7, "inputPath": "/a.mkv"})") == read(R"({"inputPath": "/a.mkv"})"));
        QVERIFY(read(R"({"inputPath": null, "subtitleSource": null, "exportSettings": null, "clips": null})") ==
                ClipProject());
    }

    // Only the exact lowercase "internal" with an integer streamIndex gives an internal source. A
    // missing or null index, the external type, or a type in any other letter case all read as
    // external with no index.
    void subtitleSource_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<bool>("internal");
        QTest::addColumn<int>("index");
        QTest::newRow("empty") << QByteArray("{}") << false << 0;
        QTest::newRow("internal with index") << QByteArray(R"({"type": "internal", "streamIndex": 3})") << true << 3;
        QTest::newRow("internal without index") << QByteArray(R"({"type": "internal"})") << false << 0;
        QTest::newRow("internal null index") << QByteArray(R"({"type": "internal", "streamIndex": null})") << false << 0;
        QTest::newRow("external keeps no index") << QByteArray(R"({"type": "external", "streamIndex": 2})") << false << 0;
        QTest::newRow("letter case") << QByteArray(R"({"type": "External"})") << false << 0;
        QTest::newRow("Internal is not internal")
            << QByteArray(R"({"type": "Internal", "streamIndex": 1})") << false << 0;
    }
    // Also checks that writing a source and reading it again gives the same source.
    void subtitleSource()
    {
        QFETCH(QByteArray, source);
        QFETCH(bool, internal);
        QFETCH(int, index);
        const SubtitleSource read = SubtitleSource::fromJson(json::parse(source));
        QCOMPARE(read, internal ? SubtitleSource::internalStream(index) : SubtitleSource::externalSource());
        QCOMPARE(SubtitleSource::fromJson(read.toJson()), read);
    }

    // An external source still writes streamIndex, as an explicit null, after the type key.
    void subtitleSourceWriter()
    {
        QCOMPARE(json::dumpCompact(SubtitleSource::externalSource().toJson()),
                 QStringLiteral(R"({"type":"external","streamIndex":null})"));
        QCOMPARE(json::dumpCompact(SubtitleSource::internalStream(4).toJson()),
                 QStringLiteral(R"({"type":"internal","streamIndex":4})"));
    }

    // The number entry 42 is skipped, so four entries give three clips. The clip without an id and
    // the clip repeating id "1" both get new ids that differ from every other id, while their
    // other fields, such as start 2000 ms, are kept.
    void clipsSkipNonObjectsAndGetIds()
    {
        const ClipProject project = read(R"({"clips": [
            {"id": "1", "name": "a", "startMs": 0, "endMs": 1000},
            42,
            {"name": "no id", "startMs": 1000, "endMs": 2000},
            {"id": "1", "name": "repeated id", "startMs": 2000, "endMs": 3000}]})");
        QCOMPARE(project.clips().size(), 3);
        QCOMPARE(project.clips()[0].id(), QStringLiteral("1"));
        QCOMPARE(project.clips()[1].name(), QStringLiteral("no id"));
        QVERIFY(!project.clips()[1].id().isEmpty());
        QVERIFY(project.clips()[2].id() != QLatin1String("1"));
        QVERIFY(project.clips()[1].id() != project.clips()[2].id());
        QCOMPARE(project.clips()[2].start(), 2000ms);
    }

    // Each row puts a value of the wrong JSON type at one level, from the top object down to a
    // clip's transform. A fractional streamIndex or startMs fails as well, so integer fields need
    // whole numbers. Nulls read as defaults, but wrong types fail.
    void wrongTypesFail_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("top level array") << QByteArray("[]");
        QTest::newRow("inputPath number") << QByteArray(R"({"inputPath": 5})");
        QTest::newRow("outputFolder bool") << QByteArray(R"({"outputFolder": true})");
        QTest::newRow("subtitlePath array") << QByteArray(R"({"subtitlePath": []})");
        QTest::newRow("subtitleSource text") << QByteArray(R"({"subtitleSource": "external"})");
        QTest::newRow("type number") << QByteArray(R"({"subtitleSource": {"type": 1}})");
        QTest::newRow("streamIndex text")
            << QByteArray(R"({"subtitleSource": {"type": "internal", "streamIndex": "3"}})");
        QTest::newRow("streamIndex fraction")
            << QByteArray(R"({"subtitleSource": {"type": "internal", "streamIndex": 3.5}})");
        QTest::newRow("exportSettings array") << QByteArray(R"({"exportSettings": []})");
        QTest::newRow("export settings inner type") << QByteArray(R"({"exportSettings": {"copyAudio": "yes"}})");
        QTest::newRow("clips object") << QByteArray(R"({"clips": {}})");
        QTest::newRow("clip inner type") << QByteArray(R"({"clips": [{"startMs": 1.5}]})");
        QTest::newRow("clip transform inner type") << QByteArray(R"({"clips": [{"transform": {"cropLeft": "4"}}]})");
    }
    // Reading must throw ModelError rather than return a partial project.
    void wrongTypesFail()
    {
        QFETCH(QByteArray, document);
        QVERIFY_THROWS_EXCEPTION(ModelError, read(document));
    }
};

QTEST_GUILESS_MAIN(ClipProjectTest)
#include "test_clip_project.moc"
