/*
 * Drives the full home screen against the real FFmpeg to show that only a loaded file is ever cut,
 * probed, saved or offered to the media controls. Screen builds the window in a temporary folder,
 * copies two generated videos of different frame sizes into it and loads the smaller; its helpers
 * refresh the screen, read card names and footer warnings, export and save, each waiting on the
 * status text. OpenWork snapshots everything a refused load must leave alone, and compareWork
 * checks two snapshots field by field. The slots load projects, submit bad typed paths and leave a
 * typed file unsubmitted, then check what gets exported; the last slot uses the fake-player
 * HomeFixture to check which controls and keys are enabled.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/home/pellorin_home.h"
#include "app/preview/preview_logic.h"
#include "app/shell/pellorin_app.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/overlay_dialog.h"
#include "app/widgets/path_field.h"
#include "support/home_fixture.h"
#include "support/home_probe.h"
#include "support/media_fixtures.h"
#include "support/memory_settings_store.h"
#include "support/scripted_dialogs.h"

using namespace pellorin;
using namespace std::chrono_literals;

namespace {

// Four seconds of 160x120 picture with sound, generated by FFmpeg; its frame size is what sets it
// apart from largerMedia in the export checks.
QString smallMedia()
{
    return fixtures::media("loaded_media_small.mp4",
                           {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-f", "lavfi", "-i",
                            "sine=frequency=440:sample_rate=48000", "-t", "4", "-c:v", "libx264", "-preset",
                            "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

// Same length as smallMedia but 320x240, so videoSize of an exported file tells which of the two
// it was cut from.
QString largerMedia()
{
    return fixtures::media("loaded_media_larger.mp4",
                           {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-f", "lavfi", "-i",
                            "sine=frequency=880:sample_rate=48000", "-t", "4", "-c:v", "libx264", "-preset",
                            "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

// "width,height" of a file's first video stream.
QString videoSize(const QString& path)
{
    QByteArray out;
    // With csv=p=0 ffprobe prints the size as "width,height" without a header; a failing run gives
    // an empty string, which any expected size then mismatches.
    if (fixtures::run(fixtures::ffprobe(),
                      {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height", "-of",
                       "csv=p=0", path},
                      &out) != 0) {
        return QString();
    }
    return QString::fromUtf8(out).trimmed();
}

// The home screen with the real FFmpeg, "talk.mp4" (160x120) loaded through
// the ordinary load, and "other.mp4" (320x240) beside it, not loaded.
struct Screen {
    // QTemporaryDir removes the folder with the Screen, so each test row starts on fresh copies.
    QTemporaryDir folder;
    // Shared with the home's environment, so setting openAnswer or saveAnswer here decides what
    // the next file dialog returns.
    std::shared_ptr<fixtures::ScriptedDialogs> dialogs = std::make_shared<fixtures::ScriptedDialogs>();
    PellorinApp window;
    PellorinHome* home = nullptr;
    std::unique_ptr<PellorinHomeProbe> probe;
    QString input;
    QString other;
    QString output;

    Screen()
    {
        // The program folder is that of the ffmpeg found on PATH, so the home runs the real tools.
        home = new PellorinHome(
            fixtures::homeEnvironment(folder.path(), std::make_shared<fixtures::MemorySettingsStore>(),
                                      {.dialogs = dialogs, .programPath = QFileInfo(fixtures::ffmpeg()).absolutePath()}));
        window.setHome(home);
        window.resize(1400, 860);
        probe = std::make_unique<PellorinHomeProbe>(PellorinHomeProbe{*home});
        // The copies are named talk.mp4 and other.mp4, which is why planned output names start
        // with talk or other.
        input = QDir(folder.path()).filePath("talk.mp4");
        other = QDir(folder.path()).filePath("other.mp4");
        output = QDir(folder.path()).filePath("out");
    }

    bool start()
    {
        window.show();
        // Waits up to a minute for the FFmpeg check to pass before any file is copied or loaded.
        if (!QTest::qWaitFor([&] { return probe->ffmpegOk(); }, 60000)) return false;
        if (smallMedia().isEmpty() || largerMedia().isEmpty()) return false;
        if (!QFile::copy(smallMedia(), input) || !QFile::copy(largerMedia(), other)) return false;
        if (!QDir().mkpath(output)) return false;
        if (!load(input)) return false;
        probe->setOutputFolder(output);
        // Seeded after the load has finished, so every test starts with one clip, intro over the
        // first second, selected.
        probe->seedClips({ClipItem({.id = "a", .start = 0ms, .end = 1000ms, .name = "intro"})});
        probe->setSelected(0);
        home->requestRebuild();
        return true;
    }

    bool load(const QString& path)
    {
        probe->load(path);
        // Both must hold: the status says the media is loaded and no load is still running.
        return QTest::qWaitFor([&] { return probe->statusText() == "Media loaded." && !probe->loading(); }, 60000);
    }

    QStringList messages() const
    {
        QStringList texts;
        // Only dialogs with a label named messageText contribute, so other overlays add no text.
        for (OverlayDialog* dialog : OverlayDialog::openDialogs(home))
            if (auto* label = dialog->findChild<QLabel*>("messageText")) texts << label->text();
        return texts;
    }
    void closeDialogs()
    {
        // Rejects every open overlay so later refreshes and checks start with none open.
        for (OverlayDialog* dialog : OverlayDialog::openDialogs(home)) dialog->reject();
    }
    // Brings one refresh and waits for it; a refresh that never comes fails the test.
    bool refreshed()
    {
        home->requestRebuild();
        // qWaitFor's default timeout applies; qFail records the failure, but the caller still gets
        // false and must return a value of its own.
        if (QTest::qWaitFor([&] { return !probe->rebuildPending(); })) return true;
        QTest::qFail("the screen did not refresh", __FILE__, __LINE__);
        return false;
    }
    // What the screen shows after its next refresh (any change brings one).
    QStringList cardOutputNames()
    {
        // The sentinel entry makes the comparison that follows fail with a readable value.
        if (!refreshed()) return {QStringLiteral("(no refresh)")};
        QStringList names;
        for (ElidedLabel* label : home->findChildren<ElidedLabel*>("clipOutputName")) names << label->text();
        return names;
    }
    QStringList footerWarnings()
    {
        if (!refreshed()) return {QStringLiteral("(no refresh)")};
        QStringList texts;
        for (ElidedLabel* label : home->findChildren<ElidedLabel*>("exportWarning"))
            if (label->parentWidget()->isVisibleTo(home)) texts << label->text();
        return texts;
    }

    // Exports the enabled clips and gives the files made in the output folder.
    QStringList exportAll()
    {
        probe->exportEnabledClips();
        const auto ended = [&] {
            // An open message dialog also ends the wait, so a refused export returns at once
            // instead of running into the two-minute timeout.
            return (probe->statusText() == "Export finished." && !probe->busy()) || !messages().isEmpty();
        };
        if (!QTest::qWaitFor(ended, 120000))
            return {QStringLiteral("<export did not finish: %1>").arg(probe->statusText())};
        // Failures come back as one bracketed entry, which QCOMPARE prints beside the expected
        // file names.
        if (!messages().isEmpty()) return {QStringLiteral("<refused: %1>").arg(messages().join('|'))};
        // File names only, sorted by name, so the result compares directly with expected lists.
        return QDir(output).entryList(QDir::Files, QDir::Name);
    }

    // Saves a project and gives the media path it names.
    QString saveAgain(const QString& name)
    {
        const QString target = QDir(folder.path()).filePath(name);
        // Set before saveProject so the scripted save dialog answers with this path.
        dialogs->saveAnswer = target;
        probe->saveProject();
        if (!QTest::qWaitFor([&] { return probe->statusText() == "Project saved to " + target; }, 30000))
            return QStringLiteral("<not saved>");
        // Reading the written file back shows which input path the project really names.
        return SettingsRepository::readProjectFile(target).inputPath();
    }
};

// Everything of the open work that a refused load must leave as it was.
struct OpenWork {
    QString input;
    QString loaded;
    QString output;
    QString subtitle;
    QString status;
    QList<ClipItem> clips;
    std::optional<int> selected;
    bool canUndo = false;
    ExportSettings settings;
    SubtitleSource source;
    // Path from the probed media information, empty when there is none.
    QString probed;
    // Filled through cardOutputNames, so taking a snapshot brings a screen refresh.
    QStringList cardNames;

    static OpenWork of(Screen& s)
    {
        const PellorinHomeProbe& p = *s.probe;
        // Designated initializers run in order, so cardNames, the last, refreshes the screen only
        // after every other field has been read.
        return {.input = p.inputPath().text(),
                .loaded = p.loadedPath(),
                .output = p.outputFolder().text(),
                .subtitle = p.subtitlePath().text(),
                .status = p.statusText(),
                .clips = p.clips(),
                .selected = p.selected(),
                .canUndo = p.canUndo(),
                .settings = p.exportSettings(),
                .source = p.subtitleSource(),
                .probed = p.mediaInfo() ? p.mediaInfo()->path() : QString(),
                .cardNames = s.cardOutputNames()};
    }
};

// Arguments go after-first so QCOMPARE reports the new state as actual and the old as expected;
// settings and source are compared with operator== under QVERIFY.
void compareWork(const OpenWork& after, const OpenWork& before)
{
    QCOMPARE(after.input, before.input);
    QCOMPARE(after.loaded, before.loaded);
    QCOMPARE(after.output, before.output);
    QCOMPARE(after.subtitle, before.subtitle);
    QCOMPARE(after.status, before.status);
    QCOMPARE(after.clips, before.clips);
    QCOMPARE(after.selected, before.selected);
    QCOMPARE(after.canUndo, before.canUndo);
    QVERIFY(after.settings == before.settings);
    QVERIFY(after.source == before.source);
    QCOMPARE(after.probed, before.probed);
    QCOMPARE(after.cardNames, before.cardNames);
}

// Sixty seconds, used by the fake-player test.
constexpr int kTimeout = 60000;

// What the input field holds when the controls are looked at.
enum class Field { empty, loadedPath, refusedPath, otherFileTyped };

// Finds a header button by its tooltip text; null when none matches, which the caller verifies.
QToolButton* sidePanelButton(PellorinHomeProbe& p, const QString& tooltip)
{
    for (QToolButton* b : p.sidePanelHeader()->findChildren<QToolButton*>())
        if (b->toolTip() == tooltip) return b;
    return nullptr;
}

}  // namespace

// Registers Field so it can serve as a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(Field)

class LoadedMediaTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_temp;

private slots:
    void initTestCase()
    {
        QVERIFY2(!fixtures::ffmpeg().isEmpty(), "ffmpeg must be on PATH");
        QVERIFY(!smallMedia().isEmpty());
        QVERIFY(!largerMedia().isEmpty());
        // Working folders of this run stay apart from other test programs'.
        qputenv("TMPDIR", m_temp.path().toLocal8Bit());
    }

    // A project names its media; "<other>" is the existing file that is not
    // loaded, "<gone>" one that is not there.
    void projectLoads_data()
    {
        // The placeholders <other>, <gone> and <folder> are swapped for real paths in
        // projectLoads, since the folder exists only once a Screen is built.
        QTest::addColumn<QString>("media");
        QTest::addColumn<QString>("subtitles");
        QTest::addColumn<int>("cropSides");
        QTest::addColumn<QString>("refusal");  // empty when the project loads

        QTest::newRow("media present") << "<other>" << QString() << 0 << QString();
        QTest::newRow("media missing") << "<gone>" << QString() << 0 << "Media file was not found:\n<gone>";
        QTest::newRow("subtitle file missing") << "<other>"
                                               << "<folder>/missing.srt" << 0 << QString();
        QTest::newRow("relative media") << "other.mp4" << QString() << 0
                                        << "Enter the full path of the media file, starting at its drive or root "
                                           "folder:\nother.mp4";
        QTest::newRow("av protocol media")
            << "av://lavfi:testsrc" << QString() << 0
            << "Only local media files can be opened; this path names a URL or protocol:\nav://lavfi:testsrc";
        // Made on a 1920x1080 file: 200 px a side is past the 320x240 frame.
        QTest::newRow("larger video, crop beyond the frame") << "<other>" << QString() << 200 << QString();
    }

    void projectLoads()
    {
        QFETCH(QString, media);
        QFETCH(QString, subtitles);
        QFETCH(int, cropSides);
        QFETCH(QString, refusal);
        Screen s;
        QVERIFY(s.start());
        PellorinHomeProbe& p = *s.probe;
        const QString gone = QDir(s.folder.path()).filePath("gone.mp4");
        // text is taken by value, so the replace chain edits a copy that the caller then assigns
        // back.
        const auto place = [&](QString text) {
            return text.replace("<other>", s.other).replace("<gone>", gone).replace("<folder>", s.folder.path());
        };
        media = place(media);
        subtitles = place(subtitles);
        refusal = place(refusal);

        // Open work with an undo step, a selection and settings of its own.
        p.addClip();
        // addClip gives a second clip and an undo step; with a selection, a subtitle path and a
        // 320 kbit/s audio bitrate, the open work differs from both the start state and the
        // project.
        QVERIFY(p.canUndo());
        p.setSelected(1);
        p.setSubtitlePath(QDir(s.folder.path()).filePath("open.srt"));
        p.setExportSettings(p.exportSettings().copyWith({.audioBitrate = AudioBitrate::k320}));
        s.home->requestRebuild();
        const OpenWork before = OpenWork::of(s);
        // Two cards, the first named after talk.mp4, the file loaded so far.
        QCOMPARE(before.cardNames.size(), 2);
        QVERIFY2(before.cardNames.first().startsWith("talk"), qPrintable(before.cardNames.first()));

        // Crop rows set all four sides and turn cropping on; other rows keep the default
        // transform.
        ClipTransformSettings transform = ClipTransformSettings::defaults();
        if (cropSides > 0) {
            transform = transform.copyWith({.cropLeft = cropSides,
                                            .cropRight = cropSides,
                                            .cropTop = cropSides,
                                            .cropBottom = cropSides,
                                            .cropEnabled = true});
        }
        const ClipItem first({.id = "p1", .start = 500ms, .end = 1500ms, .name = "from project", .transform = transform});
        const ClipItem second({.id = "p2", .start = 2s, .end = 3s, .name = "second"});
        // The project names its own media, folder, subtitles, clips and an mkv container, so a
        // load must replace every part of the open work.
        const ClipProject project(
            {.inputPath = media,
             .outputFolder = s.output,
             .subtitlePath = subtitles,
             .exportSettings = ExportSettings::defaults().copyWith({.container = OutputContainer::mkv}),
             .clips = {first, second}});
        const QString file = QDir(s.folder.path()).filePath("project.pellorin.json");
        SettingsRepository::writeProjectFile(file, project);
        s.dialogs->openAnswer = file;
        p.loadProject();
        // The scripted dialog answers at once; results are read only after it has closed.
        QTRY_VERIFY_WITH_TIMEOUT(!p.nativeDialogOpen(), 60000);

        if (!refusal.isEmpty()) {
            // A refusal is one message with this prefix, and the snapshot taken before must match
            // exactly, undo step and bitrate included.
            QCOMPARE(s.messages(), QStringList{"Project could not be loaded: " + refusal});
            s.closeDialogs();
            compareWork(OpenWork::of(s), before);
            QCOMPARE(s.footerWarnings(), QStringList());
            // The open work still saves as the work on its own file.
            QCOMPARE(s.saveAgain("again.pellorin.json"), s.input);
            return;
        }

        QTRY_VERIFY_WITH_TIMEOUT(p.statusText() == "Media loaded." && !p.loading(), 60000);
        QCOMPARE(s.messages(), QStringList());
        QCOMPARE(p.loadedPath(), media);
        QCOMPARE(p.inputPath().text(), media);
        QCOMPARE(p.mediaInfo()->path(), media);
        QCOMPARE(p.clips(), (QList<ClipItem>{first, second}));
        // A loaded project selects its first clip and starts with no undo history, though the open
        // work had one.
        QCOMPARE(p.selected(), std::optional<int>(0));
        QVERIFY(!p.canUndo());
        QCOMPARE(p.subtitlePath().text(), subtitles);
        QCOMPARE(p.exportSettings().container(), OutputContainer::mkv);
        const QStringList names = s.cardOutputNames();
        QCOMPARE(names.size(), 2);
        // Card names follow the new media and the container: each starts with other and ends with
        // .mkv.
        for (const QString& name : names) QVERIFY2(name.startsWith("other") && name.endsWith(".mkv"), qPrintable(name));
        const QStringList warnings = s.footerWarnings();
        // With 200 on each side, left plus right is 400 against a width of 320 and top plus bottom
        // 400 against a height of 240, so both warnings appear under the clip's name.
        if (cropSides > 0) {
            QVERIFY2(warnings.contains("from project: horizontal crop exceeds video width."),
                     qPrintable(warnings.join('|')));
            QVERIFY(warnings.contains("from project: vertical crop exceeds video height."));
        } else {
            QCOMPARE(warnings, QStringList());
        }

        // Saved again, the project keeps its own media and its clips as read.
        QCOMPARE(s.saveAgain("again.pellorin.json"), media);
        const ClipProject again =
            SettingsRepository::readProjectFile(QDir(s.folder.path()).filePath("again.pellorin.json"));
        QCOMPARE(again.clips(), (QList<ClipItem>{first, second}));
        QCOMPARE(again.subtitlePath(), subtitles);
    }

    // Typed into the input field and submitted with Enter, each is refused;
    // the field keeps the text for correcting, and nothing follows it.
    void refusedTypedPaths_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("http URL") << "http://x/y.mp4";
        QTest::newRow("av protocol") << "av://lavfi:testsrc";
        QTest::newRow("relative name") << "y.mp4";
        QTest::newRow("file URL") << "file:///tmp/y.mp4";
        QTest::newRow("leading dash") << "-y.mp4";
        QTest::newRow("folder") << "<folder>";
        QTest::newRow("missing file") << "<folder>/y.mp4";
    }

    void refusedTypedPaths()
    {
        QFETCH(QString, typed);
        Screen s;
        QVERIFY(s.start());
        PellorinHomeProbe& p = *s.probe;
        typed.replace("<folder>", s.folder.path());
        const ClipItem clip = p.clips().first();
        // The plan and card names are taken before typing so they can be compared after the
        // refusal.
        const QString planned = p.plannedPath(clip, s.input);
        const QStringList names = s.cardOutputNames();
        QCOMPARE(names, QStringList{QFileInfo(planned).fileName()});
        QCOMPARE(s.footerWarnings(), QStringList());

        p.inputField()->lineEdit()->setFocus();
        // Selecting all first makes the typing replace the loaded path instead of adding to it.
        p.inputField()->lineEdit()->selectAll();
        QTest::keyClicks(p.inputField()->lineEdit(), typed);
        QTest::keyClick(p.inputField()->lineEdit(), Qt::Key_Return);
        QCOMPARE(s.messages().size(), 1);
        // Each refusal message ends with the typed text on its own line.
        QVERIFY2(s.messages().first().endsWith("\n" + typed), qPrintable(s.messages().first()));
        s.closeDialogs();
        // The field keeps the typed text for correcting, while the loaded file and status stay on
        // talk.mp4.
        QCOMPARE(p.inputPath().text(), typed);
        QCOMPARE(p.loadedPath(), s.input);
        QCOMPARE(p.statusText(), "Media loaded.");

        QCOMPARE(s.cardOutputNames(), names);
        QCOMPARE(s.footerWarnings(), QStringList());
        // The export is cut from talk.mp4: one file with the planned name and the 160x120 size.
        QCOMPARE(s.exportAll(), QStringList{QFileInfo(planned).fileName()});
        QCOMPARE(videoSize(planned), "160,120");
        QCOMPARE(s.saveAgain("typed.pellorin.json"), s.input);
    }

    // Another existing file typed without Enter is not an input: the cards,
    // the checks, the export and the project stay on the loaded one.
    void anUnsubmittedFileIsNotCut()
    {
        Screen s;
        QVERIFY(s.start());
        PellorinHomeProbe& p = *s.probe;
        const ClipItem clip = p.clips().first();
        const QString planned = p.plannedPath(clip, s.input);
        p.inputField()->lineEdit()->setFocus();
        p.inputField()->lineEdit()->selectAll();
        QTest::keyClicks(p.inputField()->lineEdit(), s.other);
        // Typed without Return, the field now differs from the loaded path.
        QCOMPARE(p.inputPath().text(), s.other);
        QCOMPARE(p.loadedPath(), s.input);

        QCOMPARE(s.cardOutputNames(), QStringList{QFileInfo(planned).fileName()});
        QCOMPARE(s.footerWarnings(), QStringList());
        // Export, frame size and saved project all follow the loaded talk.mp4, not the typed file.
        QCOMPARE(s.exportAll(), QStringList{QFileInfo(planned).fileName()});
        QVERIFY2(QFileInfo(planned).fileName().startsWith("talk"), qPrintable(planned));
        QCOMPARE(videoSize(planned), "160,120");
        QCOMPARE(s.saveAgain("unsubmitted.pellorin.json"), s.input);

        // Once submitted it loads, and from then on it is the one cut.
        QTest::keyClick(p.inputField()->lineEdit(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(p.loadedPath() == s.other && p.statusText() == "Media loaded." && !p.loading(), 60000);
        // Output folder and clip are set again and the screen refreshed, so the plan for other.mp4
        // comes from the same clip.
        p.setOutputFolder(s.output);
        p.seedClips({clip});
        s.home->requestRebuild();
        const QString next = p.plannedPath(clip, s.other);
        QCOMPARE(s.cardOutputNames(), QStringList{QFileInfo(next).fileName()});
        // Checked with contains, not equality: the earlier talk export is still in the output
        // folder.
        QVERIFY(s.exportAll().contains(QFileInfo(next).fileName()));
        QCOMPARE(videoSize(next), "320,240");
    }

    void enablingFollowsTheLoadedMedia_data()
    {
        QTest::addColumn<bool>("load");
        QTest::addColumn<Field>("field");
        QTest::newRow("nothing loaded, field empty") << false << Field::empty;
        QTest::newRow("nothing loaded, refused path") << false << Field::refusedPath;
        QTest::newRow("nothing loaded, other file typed") << false << Field::otherFileTyped;
        QTest::newRow("loaded, field shows it") << true << Field::loadedPath;
        QTest::newRow("loaded, field emptied") << true << Field::empty;
        QTest::newRow("loaded, refused path") << true << Field::refusedPath;
        QTest::newRow("loaded, other file typed") << true << Field::otherFileTyped;
    }

    // The controls and keys that need media are offered exactly while a
    // file is loaded, and then act on that file.
    void enablingFollowsTheLoadedMedia()
    {
        QFETCH(bool, load);
        QFETCH(Field, field);
        // The fixture's player is fake, so an open only finishes when completeOpen is called.
        fixtures::HomeFixture h({.preview = true}, QSize(1280, 820));
        PellorinHomeProbe p = h.probe();
        // The start-up check ends with a prompt to open Settings; the FFmpeg is chosen only after
        // that.
        QTRY_VERIFY_WITH_TIMEOUT(p.statusText().startsWith(QLatin1String("Press Settings")), kTimeout);
        p.useFfmpeg();
        // With this set a load makes one first clip, which the wait below expects.
        p.setFirstClip(true);
        const QString loaded = smallMedia();
        if (load) {
            bool ended = false;
            p.load(loaded, ended);
            // Exactly one open must be pending before the fake player is told to finish it.
            QTRY_VERIFY_WITH_TIMEOUT(h.player && h.player->pendingOpens() == 1, kTimeout);
            h.player->completeOpen();
            QTRY_VERIFY_WITH_TIMEOUT(ended && p.previewOpened() && !p.scanning() && p.clips().size() == 1, kTimeout);
        }

        // The user edits the field.
        QLineEdit* edit = p.inputField()->lineEdit();
        edit->setFocus(Qt::MouseFocusReason);
        edit->selectAll();
        // Select all then Backspace empties the field in every row before the row's text is typed.
        QTest::keyClick(edit, Qt::Key_Backspace);
        switch (field) {
            case Field::empty:
                break;
            case Field::loadedPath:
                QTest::keyClicks(edit, loaded);
                break;
            case Field::refusedPath: {
                const QString missing = m_temp.filePath(QStringLiteral("missing.mp4"));
                QTest::keyClicks(edit, missing);
                // The missing file is submitted, refused with one dialog that is answered OK, and
                // the field still holds its path.
                QTest::keyClick(edit, Qt::Key_Return);
                QTRY_COMPARE(h.openDialogs().size(), 1);
                QVERIFY(h.answer(QStringLiteral("OK")));
                QTRY_VERIFY(h.openDialogs().isEmpty());
                QCOMPARE(p.inputPath().text(), missing);
                break;
            }
            case Field::otherFileTyped:
                // Another existing file is only typed, never submitted.
                QTest::keyClicks(edit, largerMedia());
                break;
        }
        h.settle();
        // Whatever the field holds, it does not change what is loaded.
        QCOMPARE(p.loadedPath(), load ? loaded : QString());

        TransportRow* transport = p.transport();
        // Every media control is enabled exactly when load is true, whatever the field holds.
        for (QToolButton* seek : transport->seekButtons()) QCOMPARE(seek->isEnabled(), load);
        for (QWidget* control :
             {static_cast<QWidget*>(transport->playButton()), static_cast<QWidget*>(transport->clipPreviewButton()),
              static_cast<QWidget*>(transport->muteButton()), static_cast<QWidget*>(transport->volumeSlider())})
            QCOMPARE(control->isEnabled(), load);
        QCOMPARE(p.previewReady(), load);
        // Without media the preview area shows its prompt content.
        QCOMPARE(p.area()->model().content == preview::PreviewContent::prompt, !load);
        QCOMPARE(p.slider()->isEnabled(), load);
        // The action bar with its "New Clip" button is there only for media.
        QCOMPARE(p.actionBar()->isVisible(), load);
        QCOMPARE(p.newClipButton()->isVisible() && p.newClipButton()->isEnabled(), load);
        QToolButton* addClip = sidePanelButton(p, QStringLiteral("Add clip"));
        QVERIFY(addClip);
        QCOMPARE(addClip->isEnabled(), load);
        if (load) {
            QCOMPARE(transport->clipStartButton()->isEnabled(), true);
            QCOMPARE(transport->clipEndButton()->isEnabled(), true);
        }

        // The keys: Insert adds a clip of the loaded file, M mutes its preview.
        QVERIFY(h.focusEditor());
        const qsizetype clips = p.clips().size();
        // Insert adds a clip only with media loaded; with none the count stays the same.
        h.press(Qt::Key_Insert);
        h.settle();
        QCOMPARE(p.clips().size(), clips + (load ? 1 : 0));
        const double volume = p.volume();
        h.press(Qt::Key_M);
        h.settle();
        // M changes the volume only with media loaded.
        QCOMPARE(p.volume() != volume, load);
        // The timeline's button adds one too.
        if (load) {
            p.newClipButton()->click();
            h.settle();
            QCOMPARE(p.clips().size(), clips + 2);
        }
        // The keys and the button leave the loaded file as it was.
        QCOMPARE(p.loadedPath(), load ? loaded : QString());
    }
};

QTEST_MAIN(LoadedMediaTest)
#include "test_loaded_media.moc"
