/*
 * Drives the home screen's export flow end to end with QtTest, running the real FFmpeg on
 * generated media. The Screen fixture builds a PellorinApp window around a PellorinHome that uses
 * an in-memory settings store, scripted dialogs and an open-folder hook that records each call.
 * Screen::start() then waits for FFmpeg, copies a sample video in and loads it. Each test acts
 * through PellorinHomeProbe and waits on status text, clip states, overlay dialogs found by object
 * name, and files in a temporary output folder. ExportFooter and QueueBar are also checked on
 * their own, and main runs ExportRunScreenshots instead of ExportRunTest when
 * PELLORIN_SCREENSHOT_DIR is set.
 */
#include <QtTest>

#include <QApplication>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/clips/clip_card.h"
#include "app/export/export_footer.h"
#include "app/export/queue_bar.h"
#include "app/home/pellorin_home.h"
#include "app/shell/pellorin_app.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/overlay_dialog.h"
#include "support/export_runs.h"
#include "support/fake_programs.h"
#include "support/home_fixture.h"
#include "support/home_probe.h"
#include "support/media_fixtures.h"
#include "support/memory_settings_store.h"
#include "support/quiet_wait.h"
#include "support/scripted_dialogs.h"

using namespace pellorin;
using namespace std::chrono_literals;

namespace {

// 30 s of video, long enough for a slow export to be cut short.
QString longMedia()
{
    // Made by fixtures::media from an FFmpeg lavfi test pattern: 640x360 at 30 frames per second
    // for 30 seconds, video only. That leaves tests that cancel or act mid-run time before the
    // export ends.
    return fixtures::media("export_run_long.mp4", {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30", "-t", "30",
                                                   "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

// Builds a ClipItem from only an id, a name and a start and end time, and every other field keeps
// ClipItem's default. Tests address clips by id through the probe, and by name in dialog text and
// file names.
ClipItem clip(const QString& id, const QString& name, std::chrono::milliseconds start, std::chrono::milliseconds end)
{
    return ClipItem({.id = id, .start = start, .end = end, .name = name});
}

// Returns the first dialog under anchor with the given object name that has not finished, or
// nullptr. Because finished dialogs are skipped, polling this with QTRY_VERIFY waits for a fresh
// dialog instead of matching one already answered.
OverlayDialog* openDialog(QWidget* anchor, const QString& name)
{
    for (OverlayDialog* dialog : OverlayDialog::openDialogs(anchor)) {
        if (dialog->objectName() == name && !dialog->isFinished()) return dialog;
    }
    return nullptr;
}

// Finds a push button in the dialog by its exact visible text, or returns nullptr when none
// matches. A null result lets a test prove that a choice is not offered, as with Continue
// Encoding.
QPushButton* dialogButton(OverlayDialog* dialog, const QString& text)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

// Collects the texts of every label below root with the given object name. An empty name matches
// labels of any name in Qt, which lets a test search all of a dialog's text.
QStringList labelTexts(QWidget* root, const QString& name)
{
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>(name)) texts << label->text();
    return texts;
}

// The home screen in a main window with FFmpeg found, media loaded and an
// output folder.
struct Screen {
    // Holds the settings, the output folder and the copied input. Members are destroyed in reverse
    // order, so declaring it first removes it only after the probe and window are gone.
    QTemporaryDir folder;
    std::shared_ptr<fixtures::MemorySettingsStore> store = std::make_shared<fixtures::MemorySettingsStore>();
    std::shared_ptr<fixtures::ScriptedDialogs> dialogs = std::make_shared<fixtures::ScriptedDialogs>();
    // Every folder the open-folder hook was asked to open, in call order, including calls that
    // reported an error.
    QStringList openedFolders;
    // Returned by the open-folder hook on each call: empty means the folder opened, and a string
    // is the failure text that appears in the log.
    std::optional<QString> openFolderError;
    PellorinApp window;
    PellorinHome* home = nullptr;
    std::unique_ptr<PellorinHomeProbe> probe;
    QString input;
    QString output;

    // With findFfmpeg false the program path is empty, so FFmpeg is never found. Such tests show
    // the window themselves and skip start(), which would wait for FFmpeg.
    explicit Screen(bool findFfmpeg = true)
    {
        HomeEnvironment env = fixtures::homeEnvironment(
            folder.path(), store,
            {.dialogs = dialogs, .programPath = findFfmpeg ? QFileInfo(fixtures::ffmpeg()).absolutePath() : QString()});
        // Replaces the environment's folder opener with a recorder. It captures this, so every
        // call lands in this Screen's openedFolders and answers with its current openFolderError.
        env.openFolder = [this](const QString& dir) -> std::optional<QString> {
            openedFolders << dir;
            return openFolderError;
        };
        home = new PellorinHome(std::move(env));
        window.setHome(home);
        window.resize(1400, 860);
        probe = std::make_unique<PellorinHomeProbe>(PellorinHomeProbe{*home});
        // The out folder is created up front, so tests can point the screen at an existing
        // absolute folder.
        output = QDir(folder.path()).filePath("out");
        QDir().mkpath(output);
    }

    // Shows the window and waits up to 60 s for FFmpeg to be reported found. It then copies media,
    // or a generated 4 s 160x120 video with a 440 Hz tone, to talk.mp4 in the temporary folder,
    // sets the output folder and loads the copy. It returns false at the first failing step, so
    // callers wrap it in QVERIFY.
    bool start(const QString& media = {})
    {
        window.show();
        if (!QTest::qWaitFor([&] { return probe->ffmpegOk(); }, 60000)) return false;
        input = QDir(folder.path()).filePath("talk.mp4");
        const QString source =
            media.isEmpty() ? fixtures::media("export_run_talk.mp4",
                                              {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-f", "lavfi",
                                               "-i", "sine=frequency=440:sample_rate=48000", "-t", "4", "-c:v",
                                               "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"})
                            : media;
        // QFile::copy does not overwrite, so start() succeeds once per Screen. Loading a copy lets
        // a test rewrite the input, as anOlderFileIsKeptAfterAFailure does, without touching the
        // source media.
        if (source.isEmpty() || !QFile::copy(source, input)) return false;
        probe->setOutputFolder(output);
        return probe->loadInput(input);
    }
};

// Two minutes is the bound for every wait on a real FFmpeg run, far longer than the five-second
// default of the QTRY macros.
constexpr int kExportTimeoutMs = 120000;

}  // namespace

class ExportRunTest : public QObject {
    Q_OBJECT
private slots:
    // Stops the whole suite at once when no FFmpeg is found, since most tests run it for real.
    void initTestCase() { QVERIFY2(!fixtures::ffmpeg().isEmpty(), "ffmpeg must be on PATH"); }

    // Runs without FFmpeg and feeds progress events straight to the probe. It checks that running
    // updates are held back and reach the clip together, not one rebuild per event.
    void progressIsBatchedAndATerminalEventFlushesAll()
    {
        Screen s(false);
        s.window.show();
        PellorinHomeProbe& p = *s.probe;
        p.setClips({clip("a", "A", 0ms, 1000ms), clip("b", "B", 1000ms, 2000ms)});
        p.progress(ClipProgress::running("a", "Exporting", 0.2));
        p.progress(ClipProgress::running("a", "Exporting", 0.4));
        // Neither reached the clip yet; the later one does, once.
        QCOMPARE(p.clip("a").progress(), 0.0);
        // changes counts each distinct progress value seen after a rebuild. The handler is
        // connected after both updates were sent, so a count of 1 means the 0.2 update was never
        // shown on its own.
        int changes = 0;
        double seen = 0.0;
        QObject::connect(s.home, &PellorinHome::rebuilt, s.home, [&] {
            if (p.clip("a").progress() != seen) {
                seen = p.clip("a").progress();
                ++changes;
            }
        });
        QTRY_COMPARE(p.clip("a").progress(), 0.4);
        QTRY_COMPARE(changes, 1);
        QCOMPARE(p.clip("a").status(), ClipStatus::running);

        // A running event of one clip waits; a complete event of another
        // applies both at once.
        p.progress(ClipProgress::running("b", "Exporting", 0.3));
        QCOMPARE(p.clip("b").progress(), 0.0);
        // A complete event for a is applied with no wait and brings b's held 0.3 along with it.
        // a's output path is stored on the clip.
        p.progress(ClipProgress({.id = "a",
                                 .status = ClipStatus::complete,
                                 .progress = 1.0,
                                 .message = "Complete",
                                 .outputPath = QString("/x/a.mp4")}));
        QCOMPARE(p.clip("b").progress(), 0.3);
        QCOMPARE(p.clip("a").status(), ClipStatus::complete);
        QCOMPARE(p.clip("a").outputPath(), QString("/x/a.mp4"));
        // An event of a clip that is gone is dropped.
        p.progress(ClipProgress({.id = "gone", .status = ClipStatus::failed, .message = "x"}));
        // Still two clips: the unknown id added nothing and removed nothing.
        QCOMPARE(p.clips().size(), 2);
    }

    // The output folder cannot be created, so the run errors before any clip starts. Every queued
    // clip must end failed with a reason, the log must quote the first clip's reason, and Retry
    // must be shown and enabled.
    void aRunnerErrorBeforeTheFirstClipFailsTheQueuedClips()
    {
        Screen s;
        QVERIFY(s.start());
        PellorinHomeProbe& p = *s.probe;
        // A file where the output folder would be made.
        QFile blocker(QDir(s.folder.path()).filePath("blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        p.setOutputFolder(QDir(s.folder.path()).filePath("blocked/out"));
        p.setClips({clip("a", "intro", 0ms, 1000ms), clip("b", "outro", 1000ms, 2000ms)});
        // The blocked path passes the screen's own checks and raises no warning, so the failure
        // comes from the run itself.
        QVERIFY2(p.warnings().isEmpty(), qPrintable(p.warnings().join('\n')));
        p.exportEnabledClips();
        QTRY_COMPARE_WITH_TIMEOUT(p.statusText(), QString("Export failed."), kExportTimeoutMs);
        QTRY_VERIFY(!p.busy());
        for (const QString id : {"a", "b"}) {
            QCOMPARE(p.clip(id).status(), ClipStatus::failed);
            QVERIFY2(!p.clip(id).message().isEmpty(), qPrintable(p.clip(id).message()));
        }
        QTRY_VERIFY(p.logText().contains("Export failed: " + p.clip("a").message()));
        QTRY_VERIFY(p.queueBar()->retryButton()->isVisible());
        QVERIFY(p.queueBar()->retryButton()->isEnabled());
    }

    // Cancels a slow single-clip export part way through. Cancel resets the card at once, but
    // until the runner returns the screen stays busy and ignores Export and Retry. Only after that
    // does the status become final, with the partial file removed.
    void aCancelLeavesNoFileAndIgnoresRequestsUntilTheRunnerReturns()
    {
        Screen s;
        const QString longer = longMedia();
        QVERIFY(s.start(longer));
        PellorinHomeProbe& p = *s.probe;
        // The veryslow preset keeps the 30 s clip encoding long enough for the cancel to land
        // mid-run.
        p.updateExportSettings({.encoderPreset = QString("veryslow")});
        p.setClips({clip("a", "long", 0ms, 30000ms)});
        const QString out = p.plannedPath(p.clips().first());
        p.exportEnabledClips();
        // ffmpeg writes under a temporary name beside the output.
        const auto written = [&] { return QDir(s.output).entryList(QDir::Files | QDir::Hidden); };
        // Waits for exactly one file, hidden ones included, and more than 5% progress, so the
        // cancel arrives while FFmpeg is writing.
        QTRY_VERIFY_WITH_TIMEOUT(written().size() == 1 && p.clip("a").progress() > 0.05, kExportTimeoutMs);
        // The planned name is still absent, so the one file seen is the temporary one.
        QVERIFY(!QFileInfo::exists(out));
        QVERIFY(p.queueBar()->cancelButton()->isVisible());
        QVERIFY(!p.queueBar()->retryButton()->isVisible());
        QVERIFY(!p.footer()->exportButton()->isEnabled());
        QVERIFY(!p.footer()->streamModeChoice()->isEnabled());

        p.cancelExport();
        // These hold synchronously after cancelExport: the clip is already idle with no output
        // path, although FFmpeg has not stopped yet.
        QCOMPARE(p.statusText(), QString("Cancel requested."));
        QVERIFY(!p.exporting());
        QCOMPARE(p.clip("a").status(), ClipStatus::idle);
        QVERIFY(!p.clip("a").outputPath());
        // The runner has not returned: F5 and Retry do nothing.
        QVERIFY(p.runnerRunning());
        QVERIFY(p.busy());
        // The log is captured before both requests, so an unchanged log proves that neither
        // request started anything.
        const QString log = p.logText();
        p.exportEnabledClips();
        p.retryFailedClips();
        QCOMPARE(p.logText(), log);
        QCOMPARE(p.clip("a").status(), ClipStatus::idle);
        QCOMPARE(p.statusText(), QString("Cancel requested."));
        QTRY_VERIFY(!p.footer()->exportButton()->isEnabled());

        // Only once the runner returns does the status move on and busy clear.
        QTRY_COMPARE_WITH_TIMEOUT(p.statusText(), QString("Export canceled."), kExportTimeoutMs);
        QVERIFY(!p.busy());
        QVERIFY2(written().isEmpty(), "the cancelled run's partial output is removed");
        QCOMPARE(p.clip("a").status(), ClipStatus::idle);
        QTRY_VERIFY(p.footer()->exportButton()->isEnabled());
    }

    // A failed export must not replace an older file at the planned path, even after the user
    // chose Overwrite. The run still ends as Export finished., and only the clip is marked failed.
    void anOlderFileIsKeptAfterAFailure()
    {
        Screen s;
        QVERIFY(s.start());
        PellorinHomeProbe& p = *s.probe;
        p.setClips({clip("a", "intro", 0ms, 1000ms)});
        const QString out = p.plannedPath(p.clips().first());
        QFile older(out);
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("older");
        older.close();
        // The input is unreadable by the time ffmpeg runs.
        QFile input(s.input);
        QVERIFY(input.open(QIODevice::WriteOnly | QIODevice::Truncate));
        input.write("not media");
        input.close();

        p.exportEnabledClips();
        // The existing file raises the conflict dialog, and choosing Overwrite lets the run go
        // ahead on the broken input.
        QTRY_VERIFY(openDialog(s.home, "outputConflictDialog"));
        dialogButton(openDialog(s.home, "outputConflictDialog"), "Overwrite")->click();
        QTRY_COMPARE_WITH_TIMEOUT(p.statusText(), QString("Export finished."), kExportTimeoutMs);
        QTRY_VERIFY(!p.busy());
        QCOMPARE(p.clip("a").status(), ClipStatus::failed);
        // The older file and its five bytes survive the failure.
        QVERIFY(QFileInfo::exists(out));
        QVERIFY(older.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), QByteArray("older"));
    }

    // A running clip deleted, its ffmpeg ending meanwhile, then brought back
    // by undo: once the run is over it is not left running.
    void aRunningClipBroughtBackShowsWhatTheRunDid_data()
    {
        // Two cases: a is restored by undo while b is still exporting, or after the whole run has
        // ended.
        QTest::addColumn<bool>("undoDuringTheRun");
        QTest::newRow("undo during the run") << true;
        QTest::newRow("undo after the run") << false;
    }
    // a is deleted while running, and by the time b runs, a's FFmpeg has ended. If undone during
    // the run, a comes back complete with its planned path. In both cases, once the run ends, both
    // clips are idle and have non-empty files.
    void aRunningClipBroughtBackShowsWhatTheRunDid()
    {
        QFETCH(bool, undoDuringTheRun);
        Screen s;
        QVERIFY(s.start(longMedia()));
        PellorinHomeProbe& p = *s.probe;
        p.updateExportSettings({.encoderPreset = QString("veryslow")});
        p.setClips({clip("a", "first", 0ms, 2000ms), clip("b", "second", 2000ms, 6000ms)});
        const QString out = p.plannedPath(p.clips().first());
        p.exportEnabledClips();
        QTRY_COMPARE_WITH_TIMEOUT(p.clip("a").status(), ClipStatus::running, kExportTimeoutMs);
        // Deleting leaves only b in the list, while a's FFmpeg keeps going.
        p.deleteClip("a");
        QCOMPARE(p.clips().size(), 1);
        // b running means a's export is over, so undo can show its result.
        QTRY_COMPARE_WITH_TIMEOUT(p.clip("b").status(), ClipStatus::running, kExportTimeoutMs);
        if (undoDuringTheRun) {
            p.undo();
            QCOMPARE(p.clip("a").status(), ClipStatus::complete);
            QCOMPARE(p.clip("a").outputPath(), std::optional<QString>(out));
        }
        QTRY_COMPARE_WITH_TIMEOUT(p.statusText(), QString("Export finished."), kExportTimeoutMs);
        QTRY_VERIFY(!p.busy());
        if (!undoDuringTheRun) p.undo();
        QCOMPARE(p.clips().size(), 2);
        // A run without failures returns its cards to idle, with their files.
        for (const QString id : {"a", "b"}) {
            QCOMPARE(p.clip(id).status(), ClipStatus::idle);
            QVERIFY(p.clip(id).outputPath());
            QVERIFY(QFileInfo(*p.clip(id).outputPath()).size() > 0);
        }
        // a keeps the path planned before it was deleted.
        QCOMPARE(p.clip("a").outputPath(), std::optional<QString>(out));
        // Nothing failed, so no Retry is offered.
        QVERIFY(!p.queueBar()->retryButton()->isVisible());
    }

    // Three clips, two of whose outputs already exist, raise one conflict dialog per clip in
    // order. The rename field refuses blank text and any name another clip will write, compared
    // without case. That includes names not yet on disk and names given by an earlier rename.
    // Abort leaves every clip unstarted.
    void renameRefusesANameAnotherClipWillWrite()
    {
        Screen s;
        QVERIFY(s.start());
        PellorinHomeProbe& p = *s.probe;
        p.setClips(
            {clip("a", "intro", 0ms, 1000ms), clip("b", "outro", 1000ms, 2000ms), clip("c", "end", 2000ms, 3000ms)});
        // intro's and end's outputs exist; outro's does not yet.
        for (const QString id : {"a", "c"}) {
            QFile f(p.plannedPath(p.clip(id)));
            // Opening for writing creates an empty file, and the QFile closes when the loop body
            // ends.
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // outro's planned base name, which exists only as a plan since no file was created for it.
        const QString outroName = QFileInfo(p.plannedPath(p.clip("b"))).completeBaseName();
        p.exportEnabledClips();
        QTRY_VERIFY(openDialog(s.home, "outputConflictDialog"));
        OverlayDialog* dialog = openDialog(s.home, "outputConflictDialog");
        QVERIFY(labelTexts(dialog, QString()).contains("Clip \"intro\" would overwrite:"));
        auto* field = dialog->findChild<QLineEdit*>("conflictFileName");
        auto* error = dialog->findChild<QLabel*>("conflictError");
        // The field starts with intro's planned file name.
        QCOMPARE(field->text(), QFileInfo(p.plannedPath(p.clip("a"))).fileName());
        // No second request while the first waits for an answer.
        QVERIFY(p.busy());
        QTRY_VERIFY(!p.footer()->exportButton()->isEnabled());

        // Whitespace alone counts as an empty name.
        field->setText("   ");
        dialogButton(dialog, "Rename")->click();
        QCOMPARE(error->text(), QString("Enter a file name."));
        // The name the outro will write, in another case.
        field->setText(outroName.toUpper());
        dialogButton(dialog, "Rename")->click();
        QCOMPARE(error->text(), QString("A file with that name already exists."));
        QVERIFY(!dialog->isFinished());
        field->setText("same");
        // Return accepts just as Rename does, and the override gains the extension: same becomes
        // same.mp4.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(p.clip("a").outputFileNameOverride(), QString("same.mp4"));

        // The third clip's conflict: the name given to the first is taken.
        QTRY_VERIFY(openDialog(s.home, "outputConflictDialog") && openDialog(s.home, "outputConflictDialog") != dialog);
        dialog = openDialog(s.home, "outputConflictDialog");
        QVERIFY(labelTexts(dialog, QString()).contains("Clip \"end\" would overwrite:"));
        field = dialog->findChild<QLineEdit*>("conflictFileName");
        field->setText("same");
        dialogButton(dialog, "Rename")->click();
        QCOMPARE(dialog->findChild<QLabel*>("conflictError")->text(), QString("A file with that name already exists."));
        const QString log = p.logText();
        // Aborting at the third conflict ends the request before any FFmpeg run, so the log stays
        // as captured.
        dialogButton(dialog, "Abort Export")->click();
        QTRY_VERIFY(!p.busy());
        // Nothing started; the rename stays.
        QCOMPARE(p.clip("b").status(), ClipStatus::idle);
        QCOMPARE(p.logText(), log);
        QCOMPARE(p.clip("a").outputFileNameOverride(), QString("same.mp4"));
        QVERIFY(!p.clip("c").outputFileNameOverride());
    }

    // A symbolic link to itself makes the existence check fail. The export stops with a message
    // dialog and a log line, and the clip never starts.
    void aFailedExistenceTestStopsTheExportWithAMessage()
    {
        Screen s;
        QVERIFY(s.start());
        PellorinHomeProbe& p = *s.probe;
        p.setClips({clip("a", "intro", 0ms, 1000ms)});
        const QString out = p.plannedPath(p.clips().first());
        QVERIFY(QFile::link(out, out));  // a link to itself cannot be followed
        p.exportEnabledClips();
        QTRY_VERIFY(openDialog(s.home, "messageDialog"));
        QTRY_VERIFY(p.logText().contains("Export failed: Cannot check existence of file"));
        QCOMPARE(p.statusText(), QString("Export failed."));
        QVERIFY(!p.busy());
        QCOMPARE(p.clip("a").status(), ClipStatus::idle);
    }

    // Each row gives a folder, whether the opener should be called, and what the log should begin
    // with. An empty logged value means nothing is logged.
    void openOutputOpensOnlyAnExistingAbsoluteFolder_data()
    {
        QTest::addColumn<QString>("folder");  // relative to the temporary folder, or as typed when absolute
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("logged");
        // A # in the path must reach the opener unchanged.
        QTest::newRow("hash in the name") << "My#Folder" << true << "";
        QTest::newRow("a file") << "file.txt" << false << "Open output folder failed: not a folder: ";
        QTest::newRow("missing") << "missing" << false << "Open output folder failed: the folder does not exist: ";
        // A leading ~ is kept as typed, and the test expects it to be refused as a relative path.
        QTest::newRow("relative") << "~relative/x" << false << "Open output folder failed: not an absolute folder path: ";
    }

    // Only an existing absolute directory is handed to the opener. Every other row logs a reason
    // and opens nothing.
    void openOutputOpensOnlyAnExistingAbsoluteFolder()
    {
        QFETCH(QString, folder);
        QFETCH(bool, opened);
        QFETCH(QString, logged);
        Screen s(false);
        s.window.show();
        PellorinHomeProbe& p = *s.probe;
        QDir(s.folder.path()).mkpath("My#Folder");
        QFile file(QDir(s.folder.path()).filePath("file.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Rows beginning with ~ are typed as they stand. The others become absolute paths in the
        // temporary folder, so My#Folder becomes <temp>/My#Folder.
        const QString typed = folder.startsWith('~') ? folder : QDir(s.folder.path()).filePath(folder);
        p.setOutputFolder(typed);
        p.openOutputFolder();
        // The opener receives the typed path exactly as given.
        QCOMPARE(s.openedFolders, opened ? QStringList{typed} : QStringList{});
        if (logged.isEmpty()) {
            EXPECT_NOTHING_FOR(150, !p.logText().isEmpty(), "an opened folder logs nothing");
        } else {
            QTRY_VERIFY(p.logText().startsWith(logged));
        }
    }

    // With no folder typed and no input, the opener is not called. When it reports an error, it is
    // called a second time with the same folder, and the error is logged once.
    void openOutputWithoutAFolderDoesNothingAndAFailureTriesOnceMore()
    {
        Screen s(false);
        s.window.show();
        PellorinHomeProbe& p = *s.probe;
        p.openOutputFolder();  // no folder typed, no input
        QVERIFY(s.openedFolders.isEmpty());
        p.setOutputFolder(s.output);
        s.openFolderError = QString("no file manager");
        p.openOutputFolder();
        // Two entries for one request: the failure caused a second try.
        QCOMPARE(s.openedFolders, (QStringList{s.output, s.output}));
        // The whole log equals a single failure line, so the second attempt logs nothing more.
        QTRY_COMPARE(p.logText(), QString("Open output folder failed: no file manager"));
    }

    // Joined export of clips that differ. A flip difference is shown with no Continue button:
    // Cancel keeps the flip, and Disable clears it and encodes. Fast Copy into MP4 shows only a
    // note that allows continuing. A difference the stream mode ignores, or a single clip, raises
    // no dialog.
    void theCompatibilityDialogOffersToDisableOrContinue()
    {
        Screen s;
        QVERIFY(s.start());
        PellorinHomeProbe& p = *s.probe;
        p.updateExportSettings({.exportOutputType = ExportOutputType::joined});
        ClipItem flipped = clip("b", "outro", 1000ms, 2000ms);
        // Only b is flipped horizontally.
        flipped = flipped.copyWith({.transform = flipped.transform().copyWith({.flipHorizontal = true})});
        p.setClips({clip("a", "intro", 0ms, 1000ms), flipped});

        p.exportEnabledClips();
        QTRY_VERIFY(openDialog(s.home, "joinedCompatibilityDialog"));
        OverlayDialog* dialog = openDialog(s.home, "joinedCompatibilityDialog");
        QCOMPARE(labelTexts(dialog, "compatibilityMessage"),
                 QStringList{"Horizontal or vertical flip settings differ between enabled clips."});
        // This difference offers no way to continue unchanged.
        QVERIFY(!dialogButton(dialog, "Continue Encoding"));
        dialogButton(dialog, "Cancel Encoding")->click();
        QTRY_VERIFY(!p.busy());
        QVERIFY(p.clip("b").transform().flipHorizontal());
        QCOMPARE(p.clip("a").status(), ClipStatus::idle);

        p.exportEnabledClips();
        QTRY_VERIFY(openDialog(s.home, "joinedCompatibilityDialog"));
        dialogButton(openDialog(s.home, "joinedCompatibilityDialog"), "Disable inconsistent clip settings and Encode")
            ->click();
        // The flip is cleared synchronously on the click, before the run ends.
        QVERIFY(!p.clip("b").transform().flipHorizontal());
        QTRY_COMPARE_WITH_TIMEOUT(p.statusText(), QString("Export finished."), kExportTimeoutMs);
        QVERIFY(QFileInfo::exists(p.joinedPath()));

        // Fast Copy into MP4: only the note, and the export may go on.
        p.updateExportSettings({.mode = ProcessingMode::fastCopy});
        // Removing the previous joined file keeps the existing-file conflict dialog out of this
        // run.
        QFile::remove(p.joinedPath());
        p.exportEnabledClips();
        QTRY_VERIFY(openDialog(s.home, "joinedCompatibilityDialog"));
        dialog = openDialog(s.home, "joinedCompatibilityDialog");
        QCOMPARE(labelTexts(dialog, "compatibilityMessage").size(), 1);
        QVERIFY(labelTexts(dialog, "compatibilityMessage").first().startsWith("Fast Copy joined MP4 output"));
        dialogButton(dialog, "Continue Encoding")->click();
        QTRY_COMPARE_WITH_TIMEOUT(p.statusText(), QString("Export finished."), kExportTimeoutMs);
        QTRY_VERIFY(!p.busy());

        // A difference that no segment uses asks nothing: audio only
        // ignores the flip.
        p.updateExportSettings({.mode = ProcessingMode::accurateEncode, .exportStreamMode = ExportStreamMode::audioOnly});
        p.setClips({clip("a", "intro", 0ms, 1000ms), flipped});
        QFile::remove(p.joinedPath());
        p.exportEnabledClips();
        QTRY_COMPARE_WITH_TIMEOUT(p.statusText(), QString("Export finished."), kExportTimeoutMs);
        QVERIFY(!openDialog(s.home, "joinedCompatibilityDialog"));
        QTRY_VERIFY(!p.busy());
        QVERIFY(p.clip("b").transform().flipHorizontal());
        p.updateExportSettings({.exportStreamMode = ExportStreamMode::full});

        // One clip only: no dialog.
        p.setClips({clip("a", "intro", 0ms, 1000ms)});
        QFile::remove(p.joinedPath());
        p.exportEnabledClips();
        // A one-second clip may already be finished, so either state shows that the request
        // started.
        QTRY_VERIFY(p.exporting() || p.statusText() == "Export finished.");
        QVERIFY(!openDialog(s.home, "joinedCompatibilityDialog"));
        QTRY_VERIFY_WITH_TIMEOUT(!p.busy(), kExportTimeoutMs);
    }

    // Applying join settings from one clip first asks whether others that differ should change.
    // Only this clip changes nothing else. Apply to all copies the rotation to every other clip,
    // disabled ones included, without enabling them. When nothing differs, no question is asked.
    void applyJoinSettingsToAllAsksAndCopies()
    {
        Screen s(false);
        s.window.show();
        PellorinHomeProbe& p = *s.probe;
        p.updateExportSettings({.exportOutputType = ExportOutputType::joined});
        ClipItem source = clip("a", "A", 0ms, 1000ms);
        source = source.copyWith({.transform = source.transform().copyWith({.rotation = ClipRotation::rotate180})});
        ClipItem disabled = clip("c", "C", 2000ms, 3000ms).copyWith({.enabled = false});
        p.setClips({source, clip("b", "B", 1000ms, 2000ms), disabled});

        // Index 0 is source, the clip rotated 180 degrees.
        p.applyJoinSettingsToAllFrom(0);
        QTRY_VERIFY(openDialog(s.home, "applyJoinSettingsDialog"));
        dialogButton(openDialog(s.home, "applyJoinSettingsDialog"), "Only this clip")->click();
        QCOMPARE(p.clip("b").transform().rotation(), ClipRotation::none);

        p.applyJoinSettingsToAllFrom(0);
        QTRY_VERIFY(openDialog(s.home, "applyJoinSettingsDialog"));
        dialogButton(openDialog(s.home, "applyJoinSettingsDialog"), "Apply to all clips")->click();
        QCOMPARE(p.clip("b").transform().rotation(), ClipRotation::rotate180);
        QCOMPARE(p.clip("c").transform().rotation(), ClipRotation::rotate180);
        QVERIFY(!p.clip("c").enabled());

        // All agree now: nothing is asked.
        p.applyJoinSettingsToAllFrom(1);
        EXPECT_NOTHING_FOR(50, openDialog(s.home, "applyJoinSettingsDialog"), "clips that agree need no question");
    }

    // A clip's output path is fixed when the export starts. b, renamed while a encodes, still
    // writes its old name, and nothing is written at the new one.
    void aRenameDuringTheRunDoesNotMoveTheOutput()
    {
        Screen s;
        const QString longer = longMedia();
        QVERIFY(s.start(longer));
        PellorinHomeProbe& p = *s.probe;
        p.updateExportSettings({.encoderPreset = QString("veryslow")});
        // a needs 4 s of veryslow encoding, which leaves time to rename b before b begins.
        p.setClips({clip("a", "first", 0ms, 4000ms), clip("b", "second", 4000ms, 4500ms)});
        const QString pinned = p.plannedPath(p.clip("b"));
        p.exportEnabledClips();
        QTRY_VERIFY_WITH_TIMEOUT(p.clip("a").status() == ClipStatus::running, kExportTimeoutMs);
        p.renameClip("b", "renamed");
        const QString renamed = p.plannedPath(p.clip("b"));
        QVERIFY(renamed != pinned);
        QTRY_COMPARE_WITH_TIMEOUT(p.statusText(), QString("Export finished."), kExportTimeoutMs);
        QTRY_VERIFY(!p.busy());
        QVERIFY(QFileInfo(pinned).isFile());
        QVERIFY(!QFileInfo::exists(renamed));
        QCOMPARE(p.clip("b").outputPath(), pinned);
    }

    // Picking, submitting and selecting folders fill a recent list, newest first. A selection is
    // trimmed, matched to an existing entry without regard to case, and replaces that entry's
    // spelling. A blank selection changes nothing, and clearing empties the list.
    void theOutputFolderFieldRemembersFolders()
    {
        Screen s(false);
        s.window.show();
        PellorinHomeProbe& p = *s.probe;
        // The scripted dialog answers the next folder pick with the out folder.
        s.dialogs->folderAnswer = s.output;
        p.pickOutputFolder();
        QCOMPARE(p.outputFolder().text(), s.output);
        QCOMPARE(p.recentOutputFolders(), QList<QString>{s.output});
        p.submitOutputFolder("/media/other");
        // Selects out again with spaces around it and in upper case. Once trimmed it moves to the
        // front in its new spelling, and no second entry appears.
        p.selectRecentOutputFolder("  " + s.output.toUpper() + " ");
        QCOMPARE(p.outputFolder().text(), s.output.toUpper());
        QCOMPARE(p.recentOutputFolders(), (QList<QString>{s.output.toUpper(), "/media/other"}));
        p.selectRecentOutputFolder("   ");
        QCOMPARE(p.outputFolder().text(), s.output.toUpper());
        p.clearRecentOutputFolders();
        QVERIFY(p.recentOutputFolders().isEmpty());
    }

    // Export button heights per scale: 45 at 1.0 and 45 × 1.6 = 72. A scale of 0.85 also gives 45,
    // so scales below 1 do not shrink the button.
    void theFooterShowsThreeWarningsAndScalesItsButton_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("height");
        QTest::newRow("1.0") << 1.0 << 45;
        QTest::newRow("1.6") << 1.6 << 72;
        QTest::newRow("0.85") << 0.85 << 45;
    }

    // The footer shows only the first three warnings, in order. The export button's height follows
    // the scale and its enabled state follows the model. A model refresh sets the output-type
    // choice without emitting outputTypeChosen.
    void theFooterShowsThreeWarningsAndScalesItsButton()
    {
        QFETCH(double, scale);
        QFETCH(int, height);
        ExportFooter footer;
        footer.setModel({.warnings = {"one", "two", "three", "four"}, .exportEnabled = false, .scale = scale});
        footer.show();
        QCOMPARE(footer.shownWarnings(), (QStringList{"one", "two", "three"}));
        QTRY_COMPARE(footer.exportButton()->height(), height);
        QVERIFY(!footer.exportButton()->isEnabled());
        QSignalSpy chosen(&footer, &ExportFooter::outputTypeChosen);
        footer.setModel({.warnings = {}, .exportEnabled = true, .outputType = ExportOutputType::joined, .scale = scale});
        QVERIFY(footer.shownWarnings().isEmpty());
        QCOMPARE(footer.outputTypeChoice()->currentText(), QString("Joined"));
        QCOMPARE(chosen.count(), 0);  // a refresh is not a choice
    }

    // The percent label rounds, so 0.335 shows as 34%, and a value past 1 shows 100%. With no
    // export status, the summary is shown and the progress bar and Cancel are hidden.
    void theQueueBarShowsTheRoundedPercent()
    {
        QueueBar bar;
        bar.setModel({.hasExportStatus = true, .progress = 0.335, .lastLogLine = "line", .showCancel = true});
        bar.show();
        QCOMPARE(bar.percentLabel()->text(), QString("34%"));
        QVERIFY(bar.cancelButton()->isVisible());
        QVERIFY(!bar.summaryLabel()->isVisible());
        // 1.7 would be 170%; the label stops at 100%.
        bar.setProgress(1.7, "last");
        QCOMPARE(bar.percentLabel()->text(), QString("100%"));
        QCOMPARE(bar.lastLineLabel()->text(), QString("last"));
        bar.setModel({.hasExportStatus = false, .summary = "No enabled clips."});
        QVERIFY(bar.summaryLabel()->isVisible());
        QVERIFY(!bar.progressBar()->isVisible());
        QVERIFY(!bar.cancelButton()->isVisible());
    }

    // Names past the file system's limit are cut, and every clip exports
    // beside the short one; the joined file named by a long override too.
    void longClipNamesExport()
    {
        Screen s;
        QVERIFY(s.start());
        PellorinHomeProbe& p = *s.probe;
        // 62 copies of U+1F600 at four UTF-8 bytes each make 248 bytes, over the 239 checked
        // below.
        QString emoji;
        for (int i = 0; i < 62; ++i) emoji += QStringLiteral("\U0001F600");
        // e followed by a combining acute accent takes three UTF-8 bytes per pair: 300 bytes in
        // 200 code units.
        QString accented;
        for (int i = 0; i < 100; ++i) accented += QStringLiteral("e\u0301");
        // 300 ASCII x characters make 300 bytes, while d's short name needs no cutting.
        p.setClips({clip("a", QString(300, QLatin1Char('x')), 0ms, 1000ms), clip("b", emoji, 1000ms, 2000ms),
                    clip("c", accented, 2000ms, 3000ms), clip("d", "short", 3000ms, 3500ms)});
        // All four clips count as ready, with no warning despite their names.
        QTRY_COMPARE(p.queueBar()->summaryLabel()->text(), QString("4 enabled clips ready to export."));
        QVERIFY(p.warnings().isEmpty());

        p.exportEnabledClips();
        QTRY_COMPARE_WITH_TIMEOUT(p.statusText(), QString("Export finished."), kExportTimeoutMs);
        QTRY_VERIFY(!p.busy());
        QSet<QString> names;
        for (const QString id : {"a", "b", "c", "d"}) {
            const std::optional<QString> written = p.clip(id).outputPath();
            QVERIFY2(written, qPrintable(id));
            QCOMPARE(*written, p.plannedPath(p.clip(id)));
            QVERIFY(QFileInfo(*written).size() > 0);
            const QString name = QFileInfo(*written).fileName();
            // The limit is checked in UTF-8 bytes, not characters.
            QVERIFY2(name.toUtf8().size() <= 239, qPrintable(name));
            names.insert(name);
        }
        // Four different names show that cutting never made two clips collide.
        QCOMPARE(names.size(), 4);
        // The short name is the input's base name, an underscore and the clip name.
        QCOMPARE(QFileInfo(*p.clip("d").outputPath()).fileName(), QString("talk_short.mp4"));

        p.updateExportSettings({.exportOutputType = ExportOutputType::joined});
        QList<ClipItem> clips = p.clips();
        // An override of 124 emoji, 496 bytes, names the joined file and must be cut to the same
        // bound.
        clips.first() = clips.first().copyWith({.outputFileNameOverride = emoji + emoji});
        p.setClips(clips);
        const QString joined = p.joinedPath();
        QVERIFY(QFileInfo(joined).fileName().toUtf8().size() <= 239);
        p.exportEnabledClips();
        QTRY_COMPARE_WITH_TIMEOUT(p.statusText(), QString("Export finished."), kExportTimeoutMs);
        QTRY_VERIFY(!p.busy());
        QVERIFY(QFileInfo(joined).size() > 0);
        // In joined mode, a clip's output path is the joined file.
        QCOMPARE(p.clip("a").outputPath(), joined);
    }

    // A clip whose file falls short of it fails, and its card says what
    // FFmpeg wrote.
    void theCardSaysWhatWasWritten()
    {
        Screen s;
        QVERIFY(s.start(fixtures::backwardAudioOgg()));
        PellorinHomeProbe& p = *s.probe;
        // 1000 to 3090 ms is the 2.09 s that the message must quote.
        p.setClips({clip("a", "jump", 1000ms, 3090ms)});
        p.exportEnabledClips();
        QTRY_COMPARE_WITH_TIMEOUT(p.statusText(), QString("Export finished."), kExportTimeoutMs);
        QTRY_VERIFY(!p.busy());
        QCOMPARE(p.clip("a").status(), ClipStatus::failed);
        QTRY_VERIFY(p.card("a") != nullptr);
        const QString shown = p.card("a")->messageText()->text();
        // The message gives the written length with two decimals and the clip length, for example
        // FFmpeg wrote 1.50 s of video for a 2.09 s clip.
        QVERIFY2(
            QRegularExpression("^FFmpeg wrote \\d+\\.\\d\\d s of video for a 2\\.09 s clip\\.$").match(shown).hasMatch(),
            qPrintable(shown));
        QCOMPARE(p.card("a")->statusText()->text(), QString("Failed"));
        // The failed clip leaves no file in the output folder.
        QVERIFY(QDir(s.output).isEmpty());
    }

    // A Fast Copy whose FFmpeg writes no video frame fails with a card that
    // names Accurate as the way to export the clip.
    void aCopyWithoutVideoNamesAccurate()
    {
        Screen s;
        QVERIFY(s.start());
        PellorinHomeProbe& p = *s.probe;
        // The real FFmpeg, told to write no video frame.
        const QString ffmpeg = fixtures::writeScript(s.folder.filePath("bin"), "ffmpeg",
                                                     QStringLiteral("n=$#; i=0\nfor a do\n  shift; i=$((i + 1))\n"
                                                                    "  [ $i -eq $n ] && set -- \"$@\" -frames:v 0\n"
                                                                    "  set -- \"$@\" \"$a\"\ndone\nexec %1 \"$@\"")
                                                         .arg(fixtures::ffmpeg()));
        // The wrapper just written walks its arguments and inserts -frames:v 0 just before the
        // last one. It then hands the whole list to the real ffmpeg through exec.
        QVERIFY(!ffmpeg.isEmpty());
        // From here on the screen runs the wrapper as FFmpeg, alongside the real ffprobe.
        p.useFfmpeg(ffmpeg, fixtures::ffprobe());
        p.updateExportSettings({.mode = ProcessingMode::fastCopy});
        p.setClips({clip("a", "intro", 0ms, 1000ms)});
        p.exportEnabledClips();
        QTRY_COMPARE_WITH_TIMEOUT(p.statusText(), QString("Export finished."), kExportTimeoutMs);
        QTRY_VERIFY(!p.busy());
        QCOMPARE(p.clip("a").status(), ClipStatus::failed);
        QTRY_VERIFY(p.card("a") != nullptr);
        QCOMPARE(p.card("a")->messageText()->text(),
                 QString("FFmpeg wrote no video frame: the output would have no video. "
                         "Accurate mode can export this clip."));
        QVERIFY(QDir(s.output).isEmpty());
    }

    // Full run from the screen: three separate clips, then one joined file with a chapter per
    // clip, then a run where one clip cannot be written, followed by a retry of that clip alone.
    void aRealExportFromTheScreen()
    {
        Screen s;
        QVERIFY(s.start());
        PellorinHomeProbe& p = *s.probe;
        QCOMPARE(p.queueBar()->summaryLabel()->text(), QString("No enabled clips."));
        p.setClips(
            {clip("a", "intro", 0ms, 1000ms), clip("b", "middle", 1000ms, 2000ms), clip("c", "outro", 2000ms, 3500ms)});
        QTRY_COMPARE(p.queueBar()->summaryLabel()->text(), QString("3 enabled clips ready to export."));

        // Every state a card was given, as the screen showed it.
        QHash<QString, QList<ClipStatus>> seen;
        QHash<QString, QString> completedPath;
        // Records a status only when it differs from the last one recorded, and records the output
        // path whenever a clip is complete. This way, complete states that last a single rebuild
        // are still caught.
        QObject::connect(s.home, &PellorinHome::rebuilt, s.home, [&] {
            for (const ClipItem& c : p.clips()) {
                if (seen[c.id()].isEmpty() || seen[c.id()].last() != c.status()) seen[c.id()] << c.status();
                if (c.status() == ClipStatus::complete && c.outputPath()) completedPath[c.id()] = *c.outputPath();
            }
        });

        // Separate clips.
        p.exportEnabledClips();
        // Both hold right after the call, before any wait: the run has begun and a is shown as
        // Queued.
        QCOMPARE(p.statusText(), QString("Export in progress."));
        QCOMPARE(p.clip("a").message(), QString("Queued"));
        QTRY_COMPARE_WITH_TIMEOUT(p.statusText(), QString("Export finished."), kExportTimeoutMs);
        QTRY_VERIFY(!p.busy());
        for (const QString id : {"a", "b", "c"}) {
            QVERIFY2(seen[id].contains(ClipStatus::complete), qPrintable(id));
            QCOMPARE(completedPath[id], p.plannedPath(p.clip(id)));
            QVERIFY(QFileInfo(completedPath[id]).size() > 0);
            // Idle again, keeping the path.
            QCOMPARE(p.clip(id).status(), ClipStatus::idle);
            QCOMPARE(p.clip(id).message(), QString());
            QCOMPARE(p.clip(id).outputPath(), completedPath[id]);
        }
        QTRY_VERIFY(p.queueBar()->summaryLabel()->isVisible());

        // Joined, with a chapter per clip.
        seen.clear();
        completedPath.clear();
        p.updateExportSettings({.exportOutputType = ExportOutputType::joined});
        const QString joined = p.joinedPath();
        p.exportEnabledClips();
        QTRY_COMPARE_WITH_TIMEOUT(p.statusText(), QString("Export finished."), kExportTimeoutMs);
        QTRY_VERIFY(!p.busy());
        for (const QString id : {"a", "b", "c"}) {
            QVERIFY2(seen[id].contains(ClipStatus::complete), qPrintable(id));
            QCOMPARE(completedPath[id], joined);
            QCOMPARE(p.clip(id).status(), ClipStatus::idle);
        }
        QByteArray chapters;
        // ffprobe prints one CSV line per chapter, each beginning with chapter,, so three clips
        // give three.
        QCOMPARE(fixtures::run(fixtures::ffprobe(), {"-v", "error", "-show_chapters", "-of", "csv", joined}, &chapters),
                 0);
        QCOMPARE(chapters.count("chapter,"), 3);

        // Separate again, one clip cannot be written: it fails, then a retry
        // exports it alone.
        p.updateExportSettings({.exportOutputType = ExportOutputType::clips});
        // Earlier outputs are removed so that no existing-file conflict interrupts the run.
        for (const QString id : {"a", "b", "c"}) QFile::remove(p.plannedPath(p.clip(id)));
        const QString blocked = p.plannedPath(p.clip("b"));
        // A directory at b's planned path makes writing b fail.
        QVERIFY(QDir().mkpath(blocked));
        seen.clear();
        p.exportEnabledClips();
        QTRY_COMPARE_WITH_TIMEOUT(p.statusText(), QString("Export finished."), kExportTimeoutMs);
        QTRY_VERIFY(!p.busy());
        // After a run with a failure, cards keep their complete and failed states instead of
        // returning to idle.
        QCOMPARE(p.clip("a").status(), ClipStatus::complete);
        QCOMPARE(p.clip("b").status(), ClipStatus::failed);
        QCOMPARE(p.clip("c").status(), ClipStatus::complete);
        QTRY_VERIFY(p.queueBar()->retryButton()->isVisible());
        QVERIFY(p.queueBar()->progressBar()->isVisible());
        // Removing the directory lets the retry succeed.
        QVERIFY(QDir().rmdir(blocked));

        seen.clear();
        p.retryFailedClips();
        // These hold synchronously after the retry request: b is queued again with its old path
        // cleared, and a is left as it was.
        QCOMPARE(p.clip("b").message(), QString("Retry queued"));
        QVERIFY(!p.clip("b").outputPath());
        QCOMPARE(p.clip("a").status(), ClipStatus::complete);  // not part of the retry
        QTRY_COMPARE_WITH_TIMEOUT(p.statusText(), QString("Export finished."), kExportTimeoutMs);
        QTRY_VERIFY(!p.busy());
        QVERIFY(seen["b"].contains(ClipStatus::complete));
        QCOMPARE(p.clip("b").status(), ClipStatus::idle);
        // b's file now stands where the directory was.
        QVERIFY(QFileInfo(blocked).isFile());
    }
};

// Pictures of the queue bar and the conflict dialog, written to the folder
// PELLORIN_SCREENSHOT_DIR names; run only when it is set.
class ExportRunScreenshots : public QObject {
    Q_OBJECT
private slots:
    // Captures the conflict dialog showing its name error, the queue bar mid-run and the whole
    // window. It then captures the queue bar after a run in which the second clip's path is a
    // directory. Each picture is saved in the directory named by PELLORIN_SCREENSHOT_DIR.
    void queueBarAndConflictDialog()
    {
        const QString dir = qEnvironmentVariable("PELLORIN_SCREENSHOT_DIR");
        QDir().mkpath(dir);
        Screen s;
        const QString longer = longMedia();
        QVERIFY(s.start(longer));
        PellorinHomeProbe& p = *s.probe;
        p.updateExportSettings({.encoderPreset = QString("veryslow")});
        p.setClips({clip("a", "intro", 0ms, 20000ms), clip("b", "outro", 20000ms, 30000ms)});
        QFile older(p.plannedPath(p.clip("a")));
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.close();
        QTRY_COMPARE(p.queueBar()->summaryLabel()->text(), QString("2 enabled clips ready to export."));

        p.exportEnabledClips();
        QTRY_VERIFY(openDialog(s.home, "outputConflictDialog"));
        OverlayDialog* dialog = openDialog(s.home, "outputConflictDialog");
        // Typing outro's planned name is refused, so the error label shows in the picture.
        dialog->findChild<QLineEdit*>("conflictFileName")->setText(QFileInfo(p.plannedPath(p.clip("b"))).fileName());
        dialogButton(dialog, "Rename")->click();
        QTRY_VERIFY(dialog->findChild<QLabel*>("conflictError")->isVisible());
        QVERIFY(s.window.grab().save(QDir(dir).filePath("export-conflict-dialog.png")));
        dialogButton(dialog, "Overwrite")->click();

        // Waits until both the card and the bar show progress, so the running pictures do not show
        // an empty bar.
        QTRY_VERIFY_WITH_TIMEOUT(p.clip("a").progress() > 0.1 && p.queueBar()->progressBar()->value() > 50,
                                 kExportTimeoutMs);
        QTRY_VERIFY(p.queueBar()->percentLabel()->text() != "0%");
        QVERIFY(s.home->findChild<QFrame*>("queueBar")->grab().save(QDir(dir).filePath("queue-bar-running.png")));
        QVERIFY(s.window.grab().save(QDir(dir).filePath("home-export-running.png")));
        p.cancelExport();
        QTRY_VERIFY_WITH_TIMEOUT(!p.busy(), kExportTimeoutMs);

        // A run in which the second clip cannot be written.
        p.setClips({clip("a", "intro", 0ms, 1000ms), clip("b", "outro", 1000ms, 2000ms)});
        QFile::remove(p.plannedPath(p.clip("a")));
        // A directory at outro's planned path makes its write fail, and the last log line then
        // reports the error.
        QVERIFY(QDir().mkpath(p.plannedPath(p.clip("b"))));
        p.exportEnabledClips();
        QTRY_COMPARE_WITH_TIMEOUT(p.statusText(), QString("Export finished."), kExportTimeoutMs);
        QTRY_VERIFY(p.queueBar()->retryButton()->isVisible());
        QTRY_VERIFY(p.queueBar()->lastLineLabel()->text().contains("Is a directory"));
        QVERIFY(s.home->findChild<QFrame*>("queueBar")->grab().save(QDir(dir).filePath("queue-bar-after-failure.png")));
    }

    // Captures the joined compatibility dialog for a flipped clip and cancels it. It then sets a
    // relative output folder so the footer shows its warning, and captures the footer.
    void footerWarningsAndCompatibilityDialog()
    {
        const QString dir = qEnvironmentVariable("PELLORIN_SCREENSHOT_DIR");
        QDir().mkpath(dir);
        Screen s;
        QVERIFY(s.start());
        PellorinHomeProbe& p = *s.probe;
        p.updateExportSettings({.exportOutputType = ExportOutputType::joined});
        ClipItem flipped = clip("b", "outro", 1000ms, 2000ms);
        flipped = flipped.copyWith({.transform = flipped.transform().copyWith({.flipHorizontal = true})});
        p.setClips({clip("a", "intro", 0ms, 1000ms), flipped});
        QTRY_COMPARE(p.queueBar()->summaryLabel()->text(), QString("2 enabled clips ready to export."));
        p.exportEnabledClips();
        QTRY_VERIFY(openDialog(s.home, "joinedCompatibilityDialog"));
        QVERIFY(s.window.grab().save(QDir(dir).filePath("joined-compatibility-dialog.png")));
        dialogButton(openDialog(s.home, "joinedCompatibilityDialog"), "Cancel Encoding")->click();
        QTRY_VERIFY(!p.busy());

        p.setOutputFolder("relative/out");
        QTRY_VERIFY(p.footer()->shownWarnings().contains("Output folder must be an absolute folder path."));
        QVERIFY(p.footer()->grab().save(QDir(dir).filePath("export-footer-warnings.png")));
    }
};

// When PELLORIN_SCREENSHOT_DIR is set and not empty, only the screenshot class runs; otherwise
// only the tests run. Both run under the one QApplication that their widgets need.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (!qEnvironmentVariableIsEmpty("PELLORIN_SCREENSHOT_DIR")) {
        ExportRunScreenshots shots;
        return QTest::qExec(&shots, argc, argv);
    }
    ExportRunTest run;
    return QTest::qExec(&run, argc, argv);
}

#include "test_export_run.moc"
