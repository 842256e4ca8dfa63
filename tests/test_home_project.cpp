/*
 * Drives the home screen's project save and load through a probe and scripted file dialogs, then
 * checks what reaches disk, the status line and the overlay message dialogs. Each test builds a
 * Home fixture and waits for the start-up FFmpeg check to settle. It then seeds state through the
 * probe, sets the scripted dialog's answer, and triggers a save or a load. Refused loads must
 * leave clips, selection, paths, export settings and status untouched; saves are checked for
 * suffix handling, replace confirmation, folder creation and write failures. Round trips go
 * through SettingsRepository's file reader and writer.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/home/pellorin_home.h"
#include "app/shell/pellorin_app.h"
#include "app/widgets/overlay_dialog.h"
#include "support/home_fixture.h"
#include "support/home_probe.h"
#include "support/locked_folder.h"
#include "support/memory_settings_store.h"
#include "support/scripted_dialogs.h"

using namespace pellorin;
using namespace std::chrono_literals;

namespace {

// The home in the window, with no display list: the platform's screens.
struct Home : fixtures::HomeFixture {
    Home() : HomeFixture({.visibleSize = std::nullopt}) {}
    // Once the start-up FFmpeg check has set its status line.
    bool settled()
    {
        // Waits on the status text itself: until it stops starting with the checking prefix, the
        // check's result could still overwrite any status a test asserts. Returns false if
        // qWaitFor times out.
        return QTest::qWaitFor([&] { return !probe().statusText().startsWith(QLatin1String("Checking FFmpeg")); });
    }
    // Overlay dialogs currently open over the home; the helpers below treat the last entry as the
    // topmost one.
    QList<OverlayDialog*> dialogsOpen() { return OverlayDialog::openDialogs(home); }
    QString messageText()
    {
        const QList<OverlayDialog*> open = dialogsOpen();
        if (open.isEmpty()) return QString();
        // Reads only the topmost dialog's label. An empty string means no dialog is open or it has
        // no child named messageText, which tests use to assert that no error was shown.
        auto* label = open.back()->findChild<QLabel*>(QStringLiteral("messageText"));
        return label ? label->text() : QString();
    }
    void closeDialogs()
    {
        // Iterates the returned copy of the list, so rejecting a dialog cannot disturb the loop;
        // the wait covers dialogs that close later.
        for (OverlayDialog* d : dialogsOpen()) d->reject();
        QTRY_VERIFY(dialogsOpen().isEmpty());
    }
};

QByteArray contents(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so a missing file and an empty one
    // compare the same.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // True only when the file opened and every byte was written; a short write counts as failure.
    return file.write(data) == data.size();
}

// A project with every field away from its default.
ClipProject fullProject(const QString& media, const QString& folder)
{
    const ClipTransformSettings transform = ClipTransformSettings::defaults().copyWith({
        .flipHorizontal = true,
        .flipVertical = true,
        .rotation = ClipRotation::clockwise90,
        .frameRateMode = ClipFrameRateMode::custom,
        .customFrameRate = 59.94,
        .motionEstimationAlgorithm = ClipMotionEstimationAlgorithm::exhaustiveSearch,
        .cropLeft = 10,
        .cropRight = 12,
        .cropTop = 20,
        .cropBottom = 22,
        .cropEnabled = true,
        .cropAspectRatioMode = CropAspectRatioMode::ratio4x3,
        .motionCropEnabled = true,
        .reframePoints = QList<ReframePoint>{ReframePoint(
            {.id = QStringLiteral("p1"), .time = 2500ms, .x = 0.8, .easing = ReframeEasing::easeIn})},
        .outputResolutionOverrideEnabled = true,
        .outputResolutionAspectLocked = false,
        .outputWidth = 1080,
        .outputHeight = 1920,
    });
    // Only the first clip carries the changed transform, and its name contains markup text. The
    // second differs by being disabled and having an output name override, so a round trip covers
    // both kinds of per-clip field.
    const ClipItem intro({.id = QStringLiteral("c1"),
                          .start = 1500ms,
                          .end = 12250ms,
                          .name = QStringLiteral("Intro <b>cold</b>"),
                          .transform = transform});
    const ClipItem outro({.id = QStringLiteral("c2"),
                          .start = 20s,
                          .end = 25s,
                          .name = QStringLiteral("Outro"),
                          .enabled = false,
                          .outputFileNameOverride = QStringLiteral("outro-final")});
    return ClipProject({
        .inputPath = media,
        .outputFolder = folder,
        .subtitlePath = folder + QStringLiteral("/subs.srt"),
        .subtitleSource = SubtitleSource::internalStream(2),
        .exportSettings = ExportSettings::defaults().copyWith({.container = OutputContainer::mkv,
                                                               .codec = VideoCodec::h265,
                                                               .customCrf = 20,
                                                               .audioFormat = AudioFormat::opus,
                                                               .audioBitrate = AudioBitrate::k128,
                                                               .audioNormalization = true,
                                                               .subtitleFontSize = 40}),
        .clips = {intro, outro},
    });
}

}  // namespace

// Each slot creates its own Home and temporary directory, so no state carries from one test to the
// next.
class HomeProjectTest : public QObject {
    Q_OBJECT
private slots:
    void saveWritesTheLoadedMediaAndReportsIt()
    {
        QTemporaryDir dir;
        Home h;
        QVERIFY(h.settled());
        const QString media = dir.filePath("movie.final.mp4");
        // loadedMedia sets the media the home considers loaded; the later setInput only edits the
        // field's text.
        h.probe().loadedMedia(media);
        h.probe().seedClips(fullProject(media, dir.path()).clips());
        // With the auto output folder on and an empty folder field, the saved output folder is
        // expected to be the media's folder.
        h.probe().setAutoOutputFolder(true);
        h.probe().setOutputFolder(QString());
        // An edit of the field that was never submitted is not the media.
        h.probe().setInput(dir.filePath("typed-but-not-loaded.mp4"));
        // The answer has no extension; the save must append the project suffix, giving
        // clips.pellorin.json.
        h.dialogs->saveAnswer = dir.filePath("clips");

        h.probe().saveProject();
        const QString target = dir.filePath("clips.pellorin.json");
        QTRY_COMPARE(h.probe().statusText(), "Project saved to " + target);
        QCOMPARE(h.dialogs->saveTitle, "Save Pellorin project");
        // Only the last extension of movie.final.mp4 is replaced, so the inner dot survives in the
        // suggested name.
        QCOMPARE(h.dialogs->suggested, QDir(dir.path()).filePath("movie.final.pellorin.json"));
        QCOMPARE(h.dialogs->filters.size(), 1);
        QVERIFY(h.dialogs->filters.first().contains("*.json"));
        // The native-dialog flag must be cleared once the scripted dialog returns.
        QVERIFY(!h.probe().nativeDialogOpen());

        const ClipProject saved = SettingsRepository::readProjectFile(target);
        QCOMPARE(saved.inputPath(), media);
        QCOMPARE(saved.outputFolder(), dir.path());  // the media's folder
        QCOMPARE(saved.clips().size(), 2);
        // A successful save reports only through the status line, never through an overlay.
        QVERIFY(h.dialogsOpen().isEmpty());
    }

    void saveNamesTheLastLoadNotAnEdit()
    {
        QTemporaryDir dir;
        const QString media = dir.filePath("movie.mp4");
        QVERIFY(writeFile(media, "not really a movie"));
        Home h;
        QVERIFY(h.settled());
        // Unlike the first test, the media goes through a real load of an existing file, and the
        // test waits for the field to show it before editing.
        h.probe().load(media);
        QTRY_COMPARE(h.probe().inputPath().text(), media);
        h.probe().setInput(dir.filePath("half-typed"));
        // A name already ending in .json is kept as given, with no suffix appended.
        h.dialogs->saveAnswer = dir.filePath("saved.json");
        h.probe().saveProject();
        QTRY_COMPARE(h.probe().statusText(), "Project saved to " + dir.filePath("saved.json"));
        QCOMPARE(SettingsRepository::readProjectFile(dir.filePath("saved.json")).inputPath(), media);
    }

    void saveWithoutMediaAsksForIt()
    {
        Home h;
        QVERIFY(h.settled());
        // Only typed text is present and nothing is loaded, so the save must stop before the file
        // dialog is asked.
        h.probe().setInput("/typed/only.mp4");
        h.probe().saveProject();
        QCOMPARE(h.messageText(), "Select input media before saving a project.");
        QCOMPARE(h.dialogs->saveFileCalls, 0);
    }

    void cancelledSaveChangesNothing()
    {
        QTemporaryDir dir;
        Home h;
        QVERIFY(h.settled());
        h.probe().loadedMedia(dir.filePath("movie.mp4"));
        h.probe().setStatus("Before");
        // A nullopt answer and a whitespace-only answer both count as cancel: the dialog is asked
        // twice, yet no file appears and the status stays.
        h.dialogs->saveAnswer = std::nullopt;
        h.probe().saveProject();
        h.dialogs->saveAnswer = "   ";
        h.probe().saveProject();
        QCOMPARE(h.dialogs->saveFileCalls, 2);
        QCOMPARE(h.probe().statusText(), "Before");
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
        QVERIFY(!h.probe().nativeDialogOpen());
    }

    void addedSuffixAsksBeforeReplacing()
    {
        QTemporaryDir dir;
        Home h;
        QVERIFY(h.settled());
        h.probe().loadedMedia(dir.filePath("movie.mp4"));
        const QString existing = dir.filePath("clips.pellorin.json");
        QVERIFY(writeFile(existing, "old"));
        h.probe().setStatus("Before");
        // Appending the suffix yields a name the file dialog never confirmed, so an existing file
        // at it must raise the home's own replace question.
        h.dialogs->saveAnswer = dir.filePath("clips");

        h.probe().saveProject();
        QCOMPARE(h.dialogsOpen().size(), 1);
        OverlayDialog* question = h.dialogsOpen().back();
        QCOMPARE(question->objectName(), "replaceProjectDialog");
        QCOMPARE(question->actionButtons().size(), 2);
        QCOMPARE(question->actionButtons()[0]->text(), "Cancel");
        QCOMPARE(question->actionButtons()[1]->text(), "Replace");
        // Cancel is the first action button; it must leave the old bytes and the status as they
        // were.
        QTest::mouseClick(question->actionButtons()[0], Qt::LeftButton);
        QTRY_VERIFY(h.dialogsOpen().isEmpty());
        QCOMPARE(contents(existing), QByteArray("old"));
        QCOMPARE(h.probe().statusText(), "Before");

        h.probe().saveProject();
        QCOMPARE(h.dialogsOpen().size(), 1);
        // Second attempt: the second button, Replace, overwrites the file.
        QTest::mouseClick(h.dialogsOpen().back()->actionButtons()[1], Qt::LeftButton);
        QTRY_COMPARE(h.probe().statusText(), "Project saved to " + existing);
        QCOMPARE(SettingsRepository::readProjectFile(existing).inputPath(), dir.filePath("movie.mp4"));

        // The dialog itself confirmed a name it returned as it stands.
        QVERIFY(writeFile(existing, "old"));
        h.probe().setStatus("Before");
        h.dialogs->saveAnswer = existing;
        h.probe().saveProject();
        // No overlay question appears, and the old contents are overwritten.
        QVERIFY(h.dialogsOpen().isEmpty());
        QTRY_COMPARE(h.probe().statusText(), "Project saved to " + existing);
        QVERIFY(contents(existing) != "old");
    }

    void saveCreatesMissingFolders()
    {
        QTemporaryDir dir;
        Home h;
        QVERIFY(h.settled());
        h.probe().loadedMedia(dir.filePath("movie.mp4"));
        h.dialogs->saveAnswer = dir.filePath("new/deeper/clips.json");
        // Both missing intermediate folders must be created before the write.
        h.probe().saveProject();
        QTRY_COMPARE(h.probe().statusText(), "Project saved to " + dir.filePath("new/deeper/clips.json"));
        QVERIFY(QFileInfo::exists(dir.filePath("new/deeper/clips.json")));
    }

    void saveIntoALockedFolderReportsAndKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("locked");
        QVERIFY(QDir().mkpath(folder));
        const QString existing = folder + "/clips.pellorin.json";
        QVERIFY(writeFile(existing, "old"));
        fixtures::LockedFolder lock(folder);
        if (!lock.locked()) QSKIP("the folder cannot be locked here");
        Home h;
        QVERIFY(h.settled());
        h.probe().loadedMedia(dir.filePath("movie.mp4"));
        // A prior success message is put in the status so the test can see that a failed save
        // leaves it in place.
        h.probe().setStatus("Project saved to /earlier.pellorin.json");
        h.dialogs->saveAnswer = existing;

        h.probe().saveProject();
        QTRY_VERIFY(h.messageText().startsWith("Project could not be saved: "));
        // The message must carry a reason after the prefix, not the prefix alone.
        QVERIFY(h.messageText().size() > QString("Project could not be saved: ").size());
        QCOMPARE(contents(existing), QByteArray("old"));
        QCOMPARE(h.probe().statusText(), "Project saved to /earlier.pellorin.json");
        // And a folder that cannot be created.
        h.closeDialogs();
        // The sub folder would have to be created inside the locked folder, so the creation itself
        // fails and must produce the same error prefix.
        h.dialogs->saveAnswer = folder + "/sub/clips.json";
        h.probe().saveProject();
        QTRY_VERIFY(h.messageText().startsWith("Project could not be saved: "));
        QCOMPARE(h.probe().statusText(), "Project saved to /earlier.pellorin.json");
    }

    void refusedProjectsChangeNothing_data()
    {
        // Each row is a document the loader must refuse: malformed JSON, a wrong field type, a
        // media or subtitle path naming a protocol, a URL, a relative path, a path that starts
        // like a command-line option, or a clip whose span is too long.
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("not JSON") << QByteArray("{ broken");
        QTest::newRow("wrong type") << QByteArray("{\"version\":1,\"clips\":\"many\"}");
        QTest::newRow("av protocol") << QByteArray(
            "{\"version\":1,\"inputPath\":\"av://lavfi:sine\",\"clips\":[{\"id\":\"x\",\"start\":0,\"end\":1000}]}");
        QTest::newRow("URL") << QByteArray("{\"version\":1,\"inputPath\":\"http://example.com/a.mp4\"}");
        QTest::newRow("relative media") << QByteArray("{\"version\":1,\"inputPath\":\"movie.mp4\"}");
        QTest::newRow("option-like media") << QByteArray("{\"version\":1,\"inputPath\":\"-version\"}");
        // Each end alone loads, as timesAtTheEndsOfTheRangeLoad shows, but end minus start is 2 ×
        // 9223372036854775 ms, and 18446744073709550000 µs no longer fits in a signed 64-bit
        // value.
        QTest::newRow("clip longer than the time range") << QByteArray(
            "{\"version\":1,\"clips\":[{\"id\":\"x\",\"startMs\":-9223372036854775,"
            "\"endMs\":9223372036854775}]}");
        QTest::newRow("subtitle protocol")
            << QByteArray("{\"version\":1,\"inputPath\":\"/m/a.mp4\",\"subtitlePath\":\"av://lavfi:x\"}");
    }

    void refusedProjectsChangeNothing()
    {
        QFETCH(QByteArray, document);
        QTemporaryDir dir;
        const QString file = dir.filePath("bad.pellorin.json");
        QVERIFY(writeFile(file, document));
        Home h;
        QVERIFY(h.settled());
        // Every field a load could touch is seeded first, including a non-zero selection, so any
        // partial apply before the refusal would show in one of the comparisons below.
        const ClipProject before = fullProject(dir.filePath("movie.mp4"), dir.path());
        h.probe().loadedMedia(before.inputPath());
        h.probe().seedClips(before.clips());
        h.probe().setSelected(1);
        h.probe().setOutputFolder("/out");
        h.probe().setSubtitlePath("/subs.srt");
        h.probe().setExportSettings(before.exportSettings());
        h.probe().setStatus("Before");
        h.dialogs->openAnswer = file;

        h.probe().loadProject();
        QTRY_VERIFY(h.messageText().startsWith("Project could not be loaded: "));
        QVERIFY(!h.probe().nativeDialogOpen());
        QCOMPARE(h.probe().clips(), before.clips());
        QCOMPARE(h.probe().selected(), std::optional<int>(1));
        QCOMPARE(h.probe().inputPath().text(), before.inputPath());
        QCOMPARE(h.probe().outputFolder().text(), "/out");
        QCOMPARE(h.probe().subtitlePath().text(), "/subs.srt");
        QVERIFY(h.probe().exportSettings() == before.exportSettings());
        QCOMPARE(h.probe().statusText(), "Before");
    }

    // Times at both ends of the readable range load, and the screen built
    // from them (cards, timeline, checks) computes no length that overflows.
    void timesAtTheEndsOfTheRangeLoad()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("far.pellorin.json");
        // The clips are at the lowest start, the highest end, and reversed with the end before the
        // start. Each difference is 9223372036854775 ms, that is 9223372036854775000 µs, which
        // still fits in 64 bits.
        QVERIFY(writeFile(file,
                          "{\"version\":1,\"clips\":["
                          "{\"id\":\"low\",\"name\":\"low\",\"startMs\":-9223372036854775,\"endMs\":0},"
                          "{\"id\":\"high\",\"name\":\"high\",\"startMs\":0,\"endMs\":9223372036854775},"
                          "{\"id\":\"back\",\"name\":\"back\",\"startMs\":9223372036854775,\"endMs\":0}]}"));
        Home h;
        QVERIFY(h.settled());
        h.probe().loadedMedia("/media/loaded.mp4");
        h.dialogs->openAnswer = file;
        h.probe().loadProject();
        // The document has no inputPath, hence this status instead of a plain success.
        QTRY_COMPARE(h.probe().statusText(), "Project loaded without an input media file.");
        QCOMPARE(h.probe().clips().size(), 3);
        QCOMPARE(h.probe().clips()[0].duration(), std::chrono::microseconds(9223372036854775000));
        // The reversed clip keeps a negative duration; it is not clamped to zero.
        QCOMPARE(h.probe().clips()[2].duration(), std::chrono::microseconds(-9223372036854775000));
        // The screen built from them: the cards and a refresh after the load.
        QTRY_VERIFY(h.probe().card("low") && h.probe().card("high") && h.probe().card("back"));
        // After the deferred refresh has run, no message dialog may be open.
        h.settle();
        QVERIFY(h.messageText().isEmpty());
    }

    void roundTripKeepsEveryField()
    {
        QTemporaryDir dir;
        // The name contains spaces and a non-ASCII dash, so the path must survive writing and
        // reading the file unchanged.
        const QString media = dir.filePath("Trip – day 1.mkv");
        const ClipProject project = fullProject(media, dir.filePath("out"));
        const QString first = dir.filePath("first.pellorin.json");
        SettingsRepository::writeProjectFile(first, project);
        // Created after the project is written but before loading, since a load refuses a missing
        // media file.
        QVERIFY(writeFile(media, "not really a movie"));

        Home h;
        QVERIFY(h.settled());
        h.dialogs->openAnswer = first;
        h.probe().loadProject();
        QTRY_COMPARE(h.probe().clips().size(), 2);
        QTRY_VERIFY(!h.probe().nativeDialogOpen());
        // After a load the first clip is selected and no point is.
        QCOMPARE(h.probe().selected(), std::optional<int>(0));
        QCOMPARE(h.probe().selectedPoint(), std::nullopt);
        QCOMPARE(h.probe().inputPath().text(), media);
        QVERIFY(h.probe().subtitleSource() == SubtitleSource::internalStream(2));

        const QString second = dir.filePath("second.pellorin.json");
        h.dialogs->saveAnswer = second;
        h.probe().saveProject();
        QTRY_COMPARE(h.probe().statusText(), "Project saved to " + second);
        // The second file must equal the original project, so a load followed by a save loses no
        // field.
        QVERIFY(SettingsRepository::readProjectFile(second) == project);
    }

    void projectWithMissingMediaIsRefusedWhole()
    {
        QTemporaryDir dir;
        const QString gone = dir.filePath("moved-away.mp4");
        const QString file = dir.filePath("p.pellorin.json");
        SettingsRepository::writeProjectFile(file, fullProject(gone, dir.path()));
        Home h;
        QVERIFY(h.settled());
        h.probe().loadedMedia("/media/loaded.mp4");
        // Seeds only the second clip, so the current list differs from the project's and any
        // partial apply would show.
        const QList<ClipItem> open = fullProject(QString(), QString()).clips().mid(1);
        h.probe().seedClips(open);
        h.probe().setStatus("Before");
        const ExportSettings settings = h.probe().exportSettings();
        std::optional<Outcome<bool>> result;
        // Called directly with no companion media, so the outcome can be checked; the error puts
        // the missing path after a line break.
        h.probe().loadProjectFile(file, std::nullopt, [&](const Outcome<bool>& o) { result = o; });
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->ok());
        QCOMPARE(result->error(), "Media file was not found:\n" + gone);
        QCOMPARE(h.probe().clips(), open);
        QCOMPARE(h.probe().inputPath().text(), "/media/loaded.mp4");
        QVERIFY(h.probe().exportSettings() == settings);
        QCOMPARE(h.probe().statusText(), "Before");
    }

    void companionLoadOpensTheMediaBeingOpened()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("movie.pellorin.json");
        // The project's own inputPath names a file not created here; the companion path passed
        // below replaces it and must be the one loaded.
        SettingsRepository::writeProjectFile(file, fullProject("/somewhere/else/movie.mp4", dir.path()));
        QVERIFY(writeFile(dir.filePath("movie.mp4"), "not really a movie"));
        Home h;
        QVERIFY(h.settled());
        std::optional<Outcome<bool>> result;
        h.probe().loadProjectFile(file, dir.filePath("movie.mp4"), [&](const Outcome<bool>& o) { result = o; });
        QTRY_VERIFY(result.has_value());
        QVERIFY(result->ok());
        QCOMPARE(h.probe().inputPath().text(), dir.filePath("movie.mp4"));
        QCOMPARE(h.probe().clips().size(), 2);
    }

    void projectWithoutMediaKeepsTheLoadedOne()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("p.pellorin.json");
        // A project with an empty inputPath and no clips. Loading it keeps the loaded media, still
        // replaces the clips (which clears the selection), and shows no message.
        ClipProject::Fields fields = fullProject(QString(), dir.path()).fields();
        fields.clips.clear();
        SettingsRepository::writeProjectFile(file, ClipProject(fields));
        Home h;
        QVERIFY(h.settled());
        h.probe().loadedMedia("/media/loaded.mp4");
        h.probe().seedClips(fullProject(QString(), QString()).clips());
        h.probe().setSelected(1);
        h.dialogs->openAnswer = file;
        h.probe().loadProject();
        QTRY_COMPARE(h.probe().statusText(), "Project loaded without an input media file.");
        QCOMPARE(h.probe().inputPath().text(), "/media/loaded.mp4");
        QVERIFY(h.probe().clips().isEmpty());
        QCOMPARE(h.probe().selected(), std::nullopt);
        QVERIFY(h.messageText().isEmpty());
    }

    void projectLoadIsRefusedWhileExporting()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("p.pellorin.json");
        SettingsRepository::writeProjectFile(file, fullProject(dir.filePath("movie.mp4"), dir.path()));
        Home h;
        QVERIFY(h.settled());
        h.probe().setExporting(true);
        h.dialogs->openAnswer = file;
        h.probe().loadProject();
        // The export check happens before the open dialog is asked.
        QCOMPARE(h.dialogs->openFileCalls, 0);
        QCOMPARE(h.messageText(), "Wait for the export to finish before loading a project.");
        h.closeDialogs();

        // Also when the export starts while the file is read.
        h.probe().setExporting(false);
        std::optional<Outcome<bool>> result;
        h.probe().loadProjectFile(file, std::nullopt, [&](const Outcome<bool>& o) { result = o; });
        // Set after the call returns but before the read completes, so only a second check when
        // the read finishes can refuse the load.
        h.probe().setExporting(true);
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->ok());
        QVERIFY(h.probe().clips().isEmpty());
    }

    void cancelledOpenDialogChangesNothing()
    {
        Home h;
        QVERIFY(h.settled());
        h.probe().setStatus("Before");
        h.dialogs->openAnswer = std::nullopt;
        h.probe().loadProject();
        // The dialog is asked once; its nullopt answer must leave the status and overlays as they
        // were.
        QCOMPARE(h.dialogs->openFileCalls, 1);
        QVERIFY(!h.probe().nativeDialogOpen());
        QCOMPARE(h.probe().statusText(), "Before");
        QVERIFY(h.dialogsOpen().isEmpty());
    }
};

QTEST_MAIN(HomeProjectTest)
#include "test_home_project.moc"
