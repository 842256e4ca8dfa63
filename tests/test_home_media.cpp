/*
 * Qt Test suite for how the home screen loads media. Each test builds a Fixture: temporary program
 * and media folders, an in-memory settings store, scripted dialogs, and shell wrappers around
 * ffprobe and ffmpeg. It then opens a Window on that Fixture and drives loads through
 * PellorinHomeProbe, checking status text, clips, recent media, keyframes, thumbnails, waveform
 * and dialogs. The wrappers log every run and can be held or made to fail through files in a gates
 * folder. That lets a test fix the order in which overlapping loads and background jobs end, and
 * then see which result the screen keeps. Real FFmpeg does the actual work, so waits use QTRY
 * macros with a 60-second limit.
 */
#include <QtTest>

#include <QFontInfo>
#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/home/pellorin_home.h"
#include "app/shell/pellorin_app.h"
#include "app/widgets/overlay_dialog.h"
#include "services/settings_repository.h"
#include "support/fake_player.h"
#include "support/fake_programs.h"
#include "support/home_fixture.h"
#include "support/home_probe.h"
#include "support/media_fixtures.h"
#include "support/memory_settings_store.h"
#include "support/quiet_wait.h"
#include "support/scripted_dialogs.h"

using namespace pellorin;
using std::chrono::microseconds;

namespace {

// ffprobe and ffmpeg in front of the real ones: each run is written to a log,
// and waits while a hold file for its media (ffprobe) or its kind (ffmpeg:
// "thumbs", "wave") exists; a fail file holding a count makes that many runs
// of its kind fail. One keyframe scan can be held and then failed.
struct Programs {
    // Holds both wrapper scripts, the gates folder and the run log, so one test's wrappers never
    // see another's control files.
    QTemporaryDir dir;
    // Built from dir, which must stay declared first because members initialise in declaration
    // order. The scripts poll here every 0.02 s for hold-<name>, fail-<kind>, hold-scan and
    // release-scan.
    QString gates = dir.filePath("gates");
    // One line per start and end of a run, such as "probe-start movie.mp4", "probe-end movie.mp4
    // 0", "thumbs-end 1" or "probe-end movie.mp4 scan 1". Tests compare against these lines
    // exactly.
    QString log = dir.filePath("runs.log");
    // Paths of the wrapper scripts, filled in by the constructor and handed to the screen through
    // useFfmpeg.
    QString ffprobe;
    QString ffmpeg;

    Programs()
    {
        // The gates folder has to exist before hold() or failRuns() write into it.
        QDir().mkpath(gates);
        // The ffprobe wrapper takes its last argument as the media path and keys holds on that
        // file's base name. A keyframe scan (an argument list with -show_packets) that finds
        // hold-scan removes it, waits for release-scan, logs "scan 1" and exits 1 without calling
        // the real ffprobe. Every other run calls the real program (%3) with the same arguments
        // and logs its exit code. In the script, %1 is the log and %2 the gates folder.
        ffprobe = fixtures::writeScript(dir.path(), "ffprobe",
                                        QStringLiteral(R"(
for a in "$@"; do last="$a"; done
name=$(basename "$last")
echo "probe-start $name" >> "%1"
while [ -e "%2/hold-$name" ]; do sleep 0.02; done
case "$*" in *-show_packets*)
  # The first keyframe scan after "hold-scan" waits for "release-scan", then fails.
  if [ -e "%2/hold-scan" ]; then
    rm -f "%2/hold-scan"
    while [ ! -e "%2/release-scan" ]; do sleep 0.02; done
    echo "probe-end $name scan 1" >> "%1"
    exit 1
  fi;;
esac
"%3" "$@"
rc=$?
echo "probe-end $name $rc" >> "%1"
exit $rc)")
                                            .arg(log, gates, fixtures::ffprobe()));
        // The ffmpeg wrapper counts a run as "wave" when its arguments contain s16le and as
        // "thumbs" otherwise. A fail file counts down, one per failed run. With failRuns("wave",
        // 1), the first run reads 1, writes 0, prints "forced failure" to stderr and exits 1. The
        // next run reads 0 and calls the real ffmpeg.
        ffmpeg = fixtures::writeScript(dir.path(), "ffmpeg",
                                       QStringLiteral(R"(
kind=thumbs
case "$*" in *s16le*) kind=wave;; esac
echo "$kind-start" >> "%1"
while [ -e "%2/hold-$kind" ]; do sleep 0.02; done
if [ -e "%2/fail-$kind" ]; then
  n=$(cat "%2/fail-$kind")
  if [ "$n" -gt 0 ]; then
    echo $((n-1)) > "%2/fail-$kind"
    echo "$kind-end 1" >> "%1"
    echo "forced failure" >&2
    exit 1
  fi
fi
"%3" "$@"
rc=$?
echo "$kind-end $rc" >> "%1"
exit $rc)")
                                           .arg(log, gates, fixtures::ffmpeg()));
    }

    // The name is either a media base name (ffprobe) or a kind, "thumbs" or "wave" (ffmpeg). There
    // is one file per name, so holding twice is the same as holding once.
    void hold(const QString& name) { fixtures::writeFile(gates + "/hold-" + name); }
    // Removing the file lets every run waiting on that name go on within about 0.02 s.
    void release(const QString& name) { QFile::remove(gates + "/hold-" + name); }
    void failRuns(const QString& kind, int runs)
    {
        // Overwrites any count left from earlier, so the new count replaces the old one rather
        // than adding to it.
        fixtures::writeFile(gates + "/fail-" + kind, QByteArray::number(runs));
    }
    QStringList runs() const
    {
        QFile file(log);
        // With no log yet, no wrapper has started a run, so the list is empty.
        if (!file.open(QIODevice::ReadOnly)) return {};
        // SkipEmptyParts drops the empty piece after the final newline.
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // Counts whole-line matches only, so "probe-start a.mp4" never matches a line for b.mp4 or a
    // line with an exit code appended.
    qsizetype count(const QString& line) const { return runs().count(line); }
};

// Per-test state. Each test gets fresh folders, a fresh store, fresh dialogs and fresh wrappers,
// all removed when the Fixture goes out of scope.
struct Fixture {
    QTemporaryDir programDir;
    QTemporaryDir mediaDir;
    std::shared_ptr<fixtures::MemorySettingsStore> store = std::make_shared<fixtures::MemorySettingsStore>();
    std::shared_ptr<fixtures::ScriptedDialogs> dialogs = std::make_shared<fixtures::ScriptedDialogs>();
    Programs programs;

    HomeEnvironment environment()
    {
        // The store and dialogs are shared pointers, so a test can set dialog answers and read
        // saved settings after the screen has been built.
        return fixtures::homeEnvironment(programDir.path(), store, {.preview = true, .dialogs = dialogs});
    }

    // A copy of a fixture under its own name in the media folder.
    QString media(const QString& name, const QString& source)
    {
        // A per-test name is what the wrappers' hold files and log lines key on, for example
        // hold("movie.mp4") after media("movie.mp4", ...).
        const QString target = mediaDir.filePath(name);
        QFile::copy(source, target);
        return target;
    }
};

// Generates a test clip of the given length: 160x90 video at 10 fps with -g 10, giving one
// keyframe per second, plus a 440 Hz tone. For 4.5 s the keyframes fall at 0, 1, 2, 3 and 4 s, the
// five the tests expect. For 3 s they fall at 0, 1 and 2 s, the three checked in the keyframe
// index.
QString clip(double seconds)
{
    return fixtures::media(QStringLiteral("clip_%1.mp4").arg(seconds),
                           {"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=160x90:rate=10:duration=%1").arg(seconds),
                            "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-c:v",
                            "libx264", "-preset", "ultrafast", "-g", "10", "-c:a", "aac", "-shortest"});
}

// The main window with the home screen, shown, once the start-up FFmpeg
// check (which finds nothing here) has ended; then the fake programs stand in.
struct Window {
    // Members initialise in declaration order: window first, then home, then probe, which is bound
    // to *home.
    PellorinApp window;
    PellorinHome* home;
    PellorinHomeProbe probe;

    // Passing ffmpeg as false leaves the screen without programs. The test that loads before
    // FFmpeg is set up relies on this.
    explicit Window(Fixture& f, bool ffmpeg = true) : home(new PellorinHome(f.environment())), probe{*home}
    {
        window.setHome(home);
        window.resize(1280, 800);
        window.show();
        // Waits up to 30 s for the status that marks the end of the start-up check. Only after
        // that are the wrappers put in place.
        QTRY_VERIFY_WITH_TIMEOUT(probe.statusText().startsWith("Press Settings"), 30000);
        if (ffmpeg) probe.useFfmpeg(f.programs.ffmpeg, f.programs.ffprobe);
        // Turns both background jobs off by default. The tests show the first flag controls
        // thumbnails and the second the waveform, and each test switches on what it needs.
        probe.setJobs(false, false);
    }

    // Collects the message text of each open overlay dialog on the home screen. Dialogs without a
    // "messageText" label are skipped.
    QStringList messages() const
    {
        QStringList texts;
        for (OverlayDialog* dialog : OverlayDialog::openDialogs(home))
            if (auto* label = dialog->findChild<QLabel*>("messageText")) texts << label->text();
        return texts;
    }
};

// Limit for waits that depend on real ffmpeg or ffprobe work.
constexpr int kTimeout = 60000;

}  // namespace

class HomeMediaTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_temp;

private slots:
    void initTestCase()
    {
        // Every test needs the real programs behind the wrappers, so the run stops at once without
        // them.
        QVERIFY2(!fixtures::ffmpeg().isEmpty(), "ffmpeg must be on PATH");
        // Builds both generated clips before any test needs them. An empty path means generation
        // failed.
        QVERIFY(!clip(3).isEmpty());
        QVERIFY(!clip(4.5).isEmpty());
        // Working folders of this run stay apart from other test programs'.
        qputenv("TMPDIR", m_temp.path().toLocal8Bit());
    }

    // The load is given spaces around the path, and the field shows the path without them. The
    // media hold keeps "Loading media..." visible long enough to check it.
    void loadsProbesAndMakesTheFirstClip()
    {
        Fixture f;
        Window w(f);
        w.probe.setFirstClip(true);
        w.probe.setJobs(true, true);
        const QString path = f.media("movie.mp4", clip(4.5));
        f.programs.hold("movie.mp4");
        w.probe.load("  " + path + " ");
        // This status only shows while ffprobe is held, so holding first keeps this check from
        // racing the probe.
        QTRY_COMPARE_WITH_TIMEOUT(w.probe.statusText(), "Loading media...", kTimeout);
        QCOMPARE(w.probe.inputPath().text(), path);
        QVERIFY(w.probe.loading());
        f.programs.release("movie.mp4");
        QTRY_COMPARE_WITH_TIMEOUT(w.probe.statusText(), "Media loaded.", kTimeout);
        QTRY_VERIFY(!w.probe.loading());
        QCOMPARE(w.probe.mediaInfo()->path(), path);
        // With no folder set, the output folder becomes the folder the media is in.
        QCOMPARE(w.probe.outputFolder().text(), f.mediaDir.path());
        QCOMPARE(w.probe.clips().size(), 1);
        QCOMPARE(w.probe.clips().first().name(), "clip_1");
        QCOMPARE(w.probe.clips().first().start(), microseconds(0));
        QCOMPARE(w.probe.clips().first().end(), w.probe.mediaInfo()->duration());
        // The first clip spans the whole probed duration, which for a 4.5-second clip stays under
        // 5 s.
        QVERIFY(w.probe.clips().first().end() < std::chrono::seconds(5));
        QCOMPARE(w.probe.selected(), 0);
        QCOMPARE(w.probe.recentMedia(), QList<QString>{path});

        QTRY_VERIFY_WITH_TIMEOUT(!w.probe.scanning() && !w.probe.generatingThumbnails() && !w.probe.generatingWaveform(),
                                 kTimeout);
        // 4.5 s at 10 fps with a keyframe every 10 frames gives keyframes at 0, 1, 2, 3 and 4 s.
        QCOMPARE(w.probe.keyframes().size(), 5);  // one a second
        QCOMPARE(w.probe.thumbnails().size(), 12);
        QCOMPARE(w.probe.thumbnailProgress(), 1.0);
        for (const QString& file : w.probe.thumbnails()) QVERIFY(QFileInfo(file).isFile());
        QVERIFY(w.probe.thumbnails().first().contains("/thumbs_12_h104/"));
        // Thumbnails are written under the TMPDIR set in initTestCase.
        QVERIFY(w.probe.thumbnails().first().startsWith(m_temp.path()));
        QVERIFY(w.probe.waveformFile());
        QVERIFY(QFileInfo(*w.probe.waveformFile()).isFile());
        // The 24000-pixel file, kept as wide as the timeline paints it.
        QCOMPARE(QImageReader(*w.probe.waveformFile()).size(), QSize(24000, 360));
        // The image held in memory is narrower than the 24000-pixel file; this checks both sizes
        // as the screen keeps them.
        QCOMPARE(w.probe.waveformImage().size(), QSize(16384, 360));
        QCOMPARE(w.probe.waveformImage().format(), QImage::Format_ARGB32_Premultiplied);
        QVERIFY(!w.probe.logText().contains("failed"));
    }

    // What a load learns belongs to the loaded file, whatever the field shows
    // meanwhile: text typed but not submitted takes nothing away.
    void editingTheFieldDuringALoadDropsItsResults()
    {
        Fixture f;
        Window w(f);
        w.probe.setFirstClip(true);
        w.probe.setJobs(true, false);
        const QString path = f.media("typed.mp4", clip(3));
        f.programs.hold("typed.mp4");
        w.probe.load(path);
        QTRY_COMPARE_WITH_TIMEOUT(w.probe.statusText(), "Loading media...", kTimeout);
        // Changes the field text without submitting it, while the probe is still held.
        w.probe.setInput(path + "x");
        f.programs.release("typed.mp4");
        // The field no longer names the file: what the probe found is dropped.
        QTRY_COMPARE_WITH_TIMEOUT(f.programs.count("probe-end typed.mp4 0"), 1, kTimeout);
        // No child QProcess and no QFutureWatcher left means every job and every result hand-off
        // has ended before the state is checked.
        QTRY_VERIFY_WITH_TIMEOUT(w.home->findChildren<QProcess*>().isEmpty() &&
                                     w.home->findChildren<QFutureWatcherBase*>().isEmpty(),
                                 kTimeout);
        QVERIFY(!w.probe.mediaInfo());
        QVERIFY(w.probe.clips().isEmpty());
        QVERIFY(w.probe.thumbnails().isEmpty());
        QCOMPARE(w.probe.inputPath().text(), path + "x");
    }

    // "<folder>" and "<missing>" are placeholders, because the temporary media folder is only
    // known once the test runs.
    void refusedPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("http") << "http://x/a.mp4";
        QTest::newRow("file url") << "file:///home/u/a.mp4";
        QTest::newRow("av lavfi") << "av://lavfi:anullsrc";
        QTest::newRow("relative") << "a.mp4";
        QTest::newRow("option-like") << "-x.mp4";
        QTest::newRow("folder") << "<folder>";
        QTest::newRow("missing") << "<missing>";
    }
    void refusedPaths()
    {
        QFETCH(QString, path);
        Fixture f;
        if (path == "<folder>") path = f.mediaDir.path();
        if (path == "<missing>") path = f.mediaDir.filePath("missing.mp4");
        Window w(f);
        // Sets up an earlier loaded state, so the test can show that a refused path changes none
        // of it.
        w.probe.setInput("/m/earlier.mp4");
        w.probe.setStatus("Media loaded.");
        const ClipItem kept(ClipItem::Fields{.id = "1", .end = std::chrono::seconds(2), .name = "kept"});
        w.probe.setClips({kept});
        // The generation count rises with accepted loads (samePathTwiceQuickly sees 1, then 2). A
        // refused load must leave it unchanged.
        const int generation = w.probe.generation();

        w.probe.load(path);
        // Exactly one message, ending with a newline and the refused path itself.
        QCOMPARE(w.messages().size(), 1);
        QVERIFY2(w.messages().first().endsWith("\n" + path), qPrintable(w.messages().first()));
        QCOMPARE(w.probe.inputPath().text(), "/m/earlier.mp4");
        QCOMPARE(w.probe.statusText(), "Media loaded.");
        QCOMPARE(w.probe.clips(), QList<ClipItem>{kept});
        QCOMPARE(w.probe.generation(), generation);
        QVERIFY(!w.probe.loading());
        // An empty log shows that neither ffprobe nor ffmpeg was started for the refused path.
        QCOMPARE(f.programs.runs(), QStringList());
        QVERIFY(!w.probe.player());  // nothing opened: a refused load makes no player
    }

    void loadDuringExportIsRefused()
    {
        Fixture f;
        Window w(f);
        const QString path = f.media("movie.mp4", clip(3));
        const ClipItem queued(
            ClipItem::Fields{.id = "1", .end = std::chrono::seconds(2), .name = "queued", .status = ClipStatus::queued});
        w.probe.setClips({queued});
        // Puts the screen into an export with one queued clip, so the list that the refusal must
        // keep is not empty.
        w.probe.setExporting(true);
        w.probe.load(path);
        QCOMPARE(w.messages(), QStringList{"Wait for the export to finish before loading other media."});
        QCOMPARE(w.probe.clips(), QList<ClipItem>{queued});
        QCOMPARE(w.probe.inputPath().text(), "");
        QCOMPARE(f.programs.runs(), QStringList());

        // So is a project.
        const QString project = f.mediaDir.filePath("p.pellorin.json");
        QVERIFY(fixtures::writeFile(project, SettingsRepository::projectFileText(
                                                 ClipProject(ClipProject::Fields{.inputPath = path}))));
        std::optional<Outcome<bool>> outcome;
        // The outcome is filled in when the project load ends, which QTRY waits for.
        w.probe.loadProjectFile(project, outcome);
        QTRY_VERIFY(outcome);
        QVERIFY(!outcome->ok());
        QCOMPARE(w.messages().last(), "Wait for the export to finish before loading a project.");
        QCOMPARE(w.probe.clips(), QList<ClipItem>{queued});
        QCOMPARE(f.programs.runs(), QStringList());
        QVERIFY(!w.probe.player());
    }

    // A project's media probe starts before its clips are applied, and the
    // load takes that probe's result: ffprobe reads the file while the list
    // is built and drawn.
    void projectMediaProbeStartsBeforeItsClipsApply()
    {
        Fixture f;
        Window w(f);
        // Jobs stay off here, so the only ffprobe runs are the media probe and any keyframe scan.
        w.probe.setJobs(false, false);
        const QString path = f.media("movie.mp4", clip(3));
        const ClipItem first(ClipItem::Fields{.id = "1", .end = std::chrono::seconds(1), .name = "one"});
        const ClipItem second(
            ClipItem::Fields{.id = "2", .start = std::chrono::seconds(1), .end = std::chrono::seconds(2), .name = "two"});
        const QString project = f.mediaDir.filePath("p.pellorin.json");
        QVERIFY(fixtures::writeFile(project, SettingsRepository::projectFileText(ClipProject(
                                                 ClipProject::Fields{.inputPath = path, .clips = {first, second}}))));
        QCOMPARE(w.probe.clips().size(), 0);
        // Holding the probe keeps it running until both clips are listed, so the Watch sees the
        // clip count at the moment the probe process was created.
        f.programs.hold("movie.mp4");
        // Each child the screen makes, with the clip count at that moment.
        struct Watch : QObject {
            // Set after construction, because the local struct cannot capture the Window.
            PellorinHomeProbe* probe = nullptr;
            // QPointer turns to null once a child is deleted, and qobject_cast on null gives null,
            // so deleted children are skipped below.
            QList<std::pair<QPointer<QObject>, qsizetype>> added;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::ChildAdded)
                    added.append({static_cast<QChildEvent*>(event)->child(), probe->clips().size()});
                // Returning false lets every event reach the home screen unchanged.
                return false;
            }
        } watch;
        watch.probe = &w.probe;
        w.home->installEventFilter(&watch);
        std::optional<Outcome<bool>> outcome;
        w.probe.loadProjectFile(project, outcome);
        QTRY_COMPARE_WITH_TIMEOUT(w.probe.clips().size(), 2, kTimeout);
        // Stops recording, so children made after the clips apply are not counted.
        w.home->removeEventFilter(&watch);
        std::optional<qsizetype> clipsAtProbe;
        int probes = 0;
        for (const auto& [child, clips] : watch.added) {
            const auto* process = qobject_cast<QProcess*>(child.data());
            // Only the media probe passes -show_format. Keyframe scans and other children are
            // skipped.
            if (!process || !process->arguments().contains("-show_format")) continue;
            ++probes;
            clipsAtProbe = clips;
        }
        QCOMPARE(probes, 1);
        // Zero clips when the single probe process was added means the probe started before any
        // clip applied.
        QCOMPARE(clipsAtProbe, std::optional<qsizetype>(0));
        f.programs.release("movie.mp4");
        QTRY_VERIFY_WITH_TIMEOUT(outcome, kTimeout);
        QVERIFY2(outcome->ok(), qPrintable(outcome->error()));
        QCOMPARE(w.probe.statusText(), "Media loaded.");
        QVERIFY(w.probe.mediaInfo());
        QCOMPARE(w.probe.mediaInfo()->path(), path);
        QCOMPARE(w.probe.clips().size(), 2);
    }

    void projectWithARefusedMediaPathAppliesNothing_data()
    {
        QTest::addColumn<QString>("media");
        QTest::newRow("url") << "http://x/a.mp4";
        QTest::newRow("protocol") << "av://lavfi:anullsrc";
        QTest::newRow("relative") << "a.mp4";
    }
    void projectWithARefusedMediaPathAppliesNothing()
    {
        QFETCH(QString, media);
        Fixture f;
        Window w(f);
        const ClipItem kept(ClipItem::Fields{.id = "1", .end = std::chrono::seconds(2), .name = "kept"});
        w.probe.setClips({kept});
        const ClipItem other(ClipItem::Fields{.id = "2", .end = std::chrono::seconds(1), .name = "other"});
        const QString project = f.mediaDir.filePath("p.pellorin.json");
        // The project carries an output folder and a clip as well, so the test can show that
        // neither is taken when its media path is refused.
        QVERIFY(fixtures::writeFile(project, SettingsRepository::projectFileText(ClipProject(ClipProject::Fields{
                                                 .inputPath = media, .outputFolder = "/out", .clips = {other}}))));
        std::optional<Outcome<bool>> outcome;
        w.probe.loadProjectFile(project, outcome);
        QTRY_VERIFY(outcome);
        QVERIFY(!outcome->ok());
        // The error names the refused media path on its last line, like the message for a refused
        // direct load.
        QVERIFY2(outcome->error().endsWith("\n" + media), qPrintable(outcome->error()));
        QCOMPARE(w.probe.clips(), QList<ClipItem>{kept});
        QVERIFY(w.probe.outputFolder().text() != "/out");
        QCOMPARE(f.programs.runs(), QStringList());
        QVERIFY(!w.probe.player());  // nothing opened: a refused load makes no player
    }

    // Both jobs and the first clip are on, so any duplicated work would show as a second clip, a
    // second recent entry or a failure in the log.
    void samePathTwiceQuickly()
    {
        Fixture f;
        Window w(f);
        w.probe.setFirstClip(true);
        w.probe.setJobs(true, true);
        const QString path = f.media("twice.mp4", clip(3));
        f.programs.hold("twice.mp4");
        // Back to back: the later request supersedes the earlier one before
        // anything is reset.
        w.probe.load(path);
        // Two calls in one go start only one probe and leave the generation count at 1.
        w.probe.load(path);
        QTRY_COMPARE_WITH_TIMEOUT(f.programs.count("probe-start twice.mp4"), 1, kTimeout);
        QCOMPARE(w.probe.generation(), 1);
        // Again while the first probe runs: two loads overlap.
        w.probe.load(path);
        QTRY_COMPARE_WITH_TIMEOUT(f.programs.count("probe-start twice.mp4"), 2, kTimeout);
        QCOMPARE(w.probe.generation(), 2);
        QVERIFY(w.probe.loading());
        f.programs.release("twice.mp4");

        QTRY_VERIFY_WITH_TIMEOUT(!w.probe.loading(), kTimeout);
        QCOMPARE(w.probe.statusText(), "Media loaded.");
        QTRY_VERIFY_WITH_TIMEOUT(!w.probe.scanning() && !w.probe.generatingThumbnails() && !w.probe.generatingWaveform(),
                                 kTimeout);
        // Even after overlapping loads of the same file, only one first clip is made and only one
        // recent entry is kept.
        QCOMPARE(w.probe.clips().size(), 1);  // one first clip, not two
        QCOMPARE(w.probe.recentMedia(), QList<QString>{path});
        QCOMPARE(w.probe.thumbnails().size(), 12);
        for (const QString& file : w.probe.thumbnails()) QVERIFY(QFileInfo(file).isFile());
        QVERIFY(w.probe.waveformFile() && QFileInfo(*w.probe.waveformFile()).isFile());
        QVERIFY(!w.probe.waveformImage().isNull());
        QVERIFY(!w.probe.keyframes().isEmpty());
        QVERIFY(!w.probe.logText().contains("failed"));
    }

    void probesEndingInEitherOrder_data()
    {
        // laterFirst picks which held probe is released first: B's, the later load, or A's, the
        // earlier one.
        QTest::addColumn<bool>("laterFirst");
        QTest::newRow("B's probe ends first") << true;
        QTest::newRow("A's probe ends first") << false;
    }
    void probesEndingInEitherOrder()
    {
        QFETCH(bool, laterFirst);
        Fixture f;
        Window w(f);
        w.probe.setFirstClip(true);
        const QString a = f.media("a.mp4", clip(4.5));
        const QString b = f.media("b.mp4", clip(3));
        f.programs.hold("a.mp4");
        f.programs.hold("b.mp4");
        bool aEnded = false;
        bool bEnded = false;
        // The flag passed in is set when that load ends, which lets the test tell the two loads
        // apart.
        w.probe.load(a, aEnded);
        QTRY_COMPARE_WITH_TIMEOUT(f.programs.count("probe-start a.mp4"), 1, kTimeout);
        w.probe.load(b, bEnded);
        QTRY_COMPARE_WITH_TIMEOUT(f.programs.count("probe-start b.mp4"), 1, kTimeout);

        const QString first = laterFirst ? "b.mp4" : "a.mp4";
        const QString second = laterFirst ? "a.mp4" : "b.mp4";
        // Bound by reference, so the waits below see the flags as the loads set them.
        bool& firstEnded = laterFirst ? bEnded : aEnded;
        bool& secondEnded = laterFirst ? aEnded : bEnded;
        f.programs.release(first);
        QTRY_VERIFY_WITH_TIMEOUT(firstEnded, kTimeout);
        QVERIFY(!secondEnded);
        // When B, the later load, ends first, the screen shows B as loaded even while A's probe is
        // still held.
        if (laterFirst) {
            QCOMPARE(w.probe.statusText(), "Media loaded.");
            QVERIFY(!w.probe.loading());
        } else {
            // The earlier load's end leaves the later one loading.
            QCOMPARE(w.probe.statusText(), "Loading media...");
            QVERIFY(w.probe.loading());
            QVERIFY(!w.probe.mediaInfo());
            QVERIFY(w.probe.clips().isEmpty());
            // No keyframe index yet: A's result was not applied, and B's has not arrived.
            QVERIFY(!w.probe.keyframeIndex());
            // The file was opened, so it joins the recent list.
            QCOMPARE(w.probe.recentMedia(), QList<QString>{a});
        }
        f.programs.release(second);
        QTRY_VERIFY_WITH_TIMEOUT(secondEnded, kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(!w.probe.scanning(), kTimeout);
        // Exactly one A line with exit 0 is A's metadata probe. A keyframe scan of A would have
        // added a second line.
        QCOMPARE(f.programs.count("probe-end a.mp4 0"), 1);  // no keyframe scan for A

        QCOMPARE(w.probe.inputPath().text(), b);
        QCOMPARE(w.probe.statusText(), "Media loaded.");
        QVERIFY(!w.probe.loading());
        QCOMPARE(w.probe.mediaInfo()->path(), b);
        QCOMPARE(w.probe.clips().size(), 1);
        QCOMPARE(w.probe.clips().first().end(), w.probe.mediaInfo()->duration());
        QVERIFY(!w.probe.keyframes().isEmpty());  // B's, not A's five
        // What an export of B's clips answers its cuts from.
        QVERIFY(w.probe.keyframeIndex());
        QCOMPARE(w.probe.keyframeIndexPath(), b);
        // clip(3) has keyframes at 0, 1 and 2 s.
        QCOMPARE(w.probe.keyframeIndex()->keyframes.size(), std::size_t(3));
        // Both were opened; the loaded one comes first whichever ended last.
        QCOMPARE(w.probe.recentMedia(), (QList<QString>{b, a}));
    }

    void loadBeforeThePlayerExistsOpensInIt()
    {
        Fixture f;
        const QString path = f.media("movie.mp4", clip(3));
        PellorinApp window;
        auto* home = new PellorinHome(f.environment());
        PellorinHomeProbe probe{*home};
        window.setHome(home);
        window.resize(1280, 800);
        window.show();
        // The first frame and the work after it make no player: the first load does.
        QTRY_VERIFY(!home->findChild<QObject*>(kFirstFrameWatchName));
        EXPECT_NOTHING_FOR(50, probe.player(), "only the first load makes the player");
        probe.load(path);
        // The first load creates the fake player and asks it to open the file once.
        QTRY_VERIFY_WITH_TIMEOUT(probe.player() && probe.fakePlayer()->pendingOpens() == 1, kTimeout);
        QCOMPARE(probe.fakePlayer()->calls.filter("open"), QStringList{"open " + path});
        // Finishing the pending open is what marks the preview as opened.
        probe.fakePlayer()->completeOpen();
        QVERIFY(probe.previewOpened());
        EXPECT_NOTHING_FOR(50, probe.fakePlayer()->calls.filter("open") != QStringList{"open " + path},
                           "the load opens its file once");
    }

    void previewOpenBelongsToItsLoad()
    {
        Fixture f;
        Window w(f);
        const QString path = f.media("movie.mp4", clip(3));
        w.probe.load(path);
        // Each load sends its own open, so two loads leave two opens pending on the same path.
        QTRY_COMPARE_WITH_TIMEOUT(w.probe.fakePlayer()->pendingOpens(), 1, kTimeout);
        w.probe.load(path);
        QTRY_COMPARE_WITH_TIMEOUT(w.probe.fakePlayer()->pendingOpens(), 2, kTimeout);
        QCOMPARE(w.probe.fakePlayer()->calls.filter("open"), (QStringList{"open " + path, "open " + path}));
        w.probe.fakePlayer()->completeOpen();
        // The first completion belongs to the superseded load, so the preview stays not opened.
        QVERIFY(!w.probe.previewOpened());  // the earlier load's open
        w.probe.fakePlayer()->completeOpen();
        QVERIFY(w.probe.previewOpened());
        QTRY_COMPARE_WITH_TIMEOUT(w.probe.statusText(), "Media loaded.", kTimeout);

        // A failed open is logged; the probe and the jobs go on.
        const QString other = f.media("other.mp4", clip(3));
        w.probe.load(other);
        QTRY_COMPARE_WITH_TIMEOUT(w.probe.fakePlayer()->pendingOpens(), 1, kTimeout);
        QVERIFY(!w.probe.previewOpened());
        // A failed open is only logged. The probe goes on, the load still ends with "Media
        // loaded.", and the preview stays not opened.
        w.probe.fakePlayer()->completeOpen(PlayerResult::failure("loading failed"));
        QTRY_VERIFY(w.probe.logText().contains("Preview could not open media: loading failed"));
        QTRY_COMPARE_WITH_TIMEOUT(w.probe.statusText(), "Media loaded.", kTimeout);
        QCOMPARE(w.probe.mediaInfo()->path(), other);
        QVERIFY(!w.probe.previewOpened());
    }

    void companionProjectLoadsWithItsClips()
    {
        Fixture f;
        Window w(f);
        w.probe.setFirstClip(true);
        const QString path = f.media("movie.mp4", clip(3));
        const ClipItem one(ClipItem::Fields{.id = "11", .end = std::chrono::seconds(1), .name = "from project"});
        // The companion names another path, but it sits next to the loaded media as
        // "<media>.pellorin.json".
        const ClipProject project(ClipProject::Fields{.inputPath = "/elsewhere/movie.mp4", .clips = {one}});
        QVERIFY(fixtures::writeFile(path + ".pellorin.json", SettingsRepository::projectFileText(project)));
        w.probe.load(path);
        QTRY_COMPARE_WITH_TIMEOUT(w.probe.statusText(), "Media loaded.", kTimeout);
        QTRY_VERIFY(!w.probe.loading());
        QCOMPARE(w.probe.inputPath().text(), path);       // the media being opened, not the project's
        // The project's clips are taken as they are, and no first clip is added even though first
        // clips are on.
        QCOMPARE(w.probe.clips(), QList<ClipItem>{one});  // kept: no first clip
        QCOMPARE(w.probe.selected(), 0);
    }

    void brokenCompanionIsLoggedAndSkipped()
    {
        Fixture f;
        Window w(f);
        const QString path = f.media("movie.mp4", clip(3));
        // Uses the name with the extension replaced, where the test above appends to the full
        // name. Both are read as companions.
        QVERIFY(fixtures::writeFile(f.mediaDir.filePath("movie.pellorin.json"), "not json"));
        w.probe.load(path);
        QTRY_COMPARE_WITH_TIMEOUT(w.probe.statusText(), "Media loaded.", kTimeout);
        // The log takes its lines in batches.
        QTRY_VERIFY(w.probe.logText().contains("Could not load companion project " +
                                               f.mediaDir.filePath("movie.pellorin.json") + ": "));
    }

    void slowCompanionLookUpThenAnotherLoad()
    {
        Fixture f;
        Window w(f);
        const QString a = f.media("a.mp4", clip(4.5));
        const QString b = f.media("b.mp4", clip(3));
        // A companion that cannot be read until the test writes it.
        const QString companion = a + ".pellorin.json";
        // A FIFO blocks the reader until a writer opens it and closes it, which lets the test keep
        // the companion read waiting.
        QCOMPARE(::mkfifo(QFile::encodeName(companion).constData(), 0600), 0);
        bool aEnded = false;
        bool bEnded = false;
        w.probe.load(a, aEnded);
        // The project read has begun once the companion is open for reading.
        int writer = -1;
        const auto openWriter = [&] {
            // Under POSIX, a non-blocking write-only open of a FIFO fails until a reader has it
            // open, so success shows the project read has begun.
            if (writer < 0) writer = ::open(QFile::encodeName(companion).constData(), O_WRONLY | O_NONBLOCK);
            return writer >= 0;
        };
        // Whatever happens below, the reader gets its end of file.
        const auto closeWriter = qScopeGuard([&] {
            if (writer >= 0) ::close(writer);
        });
        QTRY_VERIFY_WITH_TIMEOUT(openWriter(), kTimeout);
        // B loads while A's companion read is still blocked on the FIFO.
        w.probe.load(b, bEnded);
        QTRY_COMPARE_WITH_TIMEOUT(w.probe.statusText(), "Media loaded.", kTimeout);
        // A has not ended, because its companion read is still waiting.
        QVERIFY(!aEnded);
        QCOMPARE(w.probe.mediaInfo()->path(), b);

        const ClipItem one(ClipItem::Fields{.id = "11", .end = std::chrono::seconds(1), .name = "from project"});
        // The project names A as its media, with its own clip and output folder, so any of them
        // being taken would show below.
        const ClipProject project(ClipProject::Fields{.inputPath = a, .outputFolder = "/projects/out", .clips = {one}});
        const QByteArray text = SettingsRepository::projectFileText(project);
        // The whole project text goes in one write.
        QCOMPARE(::write(writer, text.constData(), size_t(text.size())), ssize_t(text.size()));
        ::close(std::exchange(writer, -1));
        // The project read ends; the later load stands.
        QTRY_VERIFY_WITH_TIMEOUT(aEnded && bEnded, kTimeout);
        QVERIFY(!w.probe.loading());
        QCOMPARE(w.probe.inputPath().text(), b);
        QCOMPARE(w.probe.mediaInfo()->path(), b);
        QVERIFY(!w.probe.clips().contains(one));
        QVERIFY(w.probe.outputFolder().text() != "/projects/out");
        QCOMPARE(w.probe.statusText(), "Media loaded.");
        // A was never probed: its load stopped after the companion read, because B had superseded
        // it.
        QCOMPARE(f.programs.count("probe-start a.mp4"), 0);
    }

    void staleThumbnailJobFailsAfterTheNewerStarted()
    {
        Fixture f;
        Window w(f);
        w.probe.setJobs(true, false);
        const QString path = f.media("movie.mp4", clip(3));
        // The first thumbnail run is held, and will fail once it is released.
        f.programs.hold("thumbs");
        f.programs.failRuns("thumbs", 1);
        w.probe.load(path);
        QTRY_COMPARE_WITH_TIMEOUT(f.programs.count("thumbs-start"), 1, kTimeout);
        bool ended = false;
        w.probe.load(path, ended);
        QTRY_VERIFY_WITH_TIMEOUT(ended, kTimeout);
        QVERIFY(!w.probe.loading());
        QCOMPARE(w.probe.statusText(), "Media loaded.");
        // The newer job waits for the folder the earlier ffmpeg writes into.
        QVERIFY(w.probe.generatingThumbnails());
        // The newer job waits rather than running beside the held ffmpeg.
        QTRY_COMPARE_WITH_TIMEOUT(w.probe.waitingJobs(), 1, kTimeout);
        QCOMPARE(f.programs.count("thumbs-start"), 1);

        f.programs.release("thumbs");
        QTRY_VERIFY_WITH_TIMEOUT(!w.probe.generatingThumbnails(), kTimeout);
        QCOMPARE(w.probe.waitingJobs(), 0);
        // The earlier run fails (exit 1), then the newer one runs and succeeds, strictly one after
        // the other.
        QCOMPARE(f.programs.runs().filter("thumbs-"),
                 (QStringList{"thumbs-start", "thumbs-end 1", "thumbs-start", "thumbs-end 0"}));
        QCOMPARE(w.probe.thumbnails().size(), 12);
        for (const QString& file : w.probe.thumbnails()) QVERIFY(QFileInfo(file).isFile());
        QCOMPARE(w.probe.thumbnailProgress(), 1.0);
        // The stale failure is not logged, because its job was superseded.
        QVERIFY(!w.probe.logText().contains("Thumbnail generation failed"));
    }

    void staleKeyframeScanEndingLastChangesNothing()
    {
        Fixture f;
        Window w(f);
        const QString path = f.media("movie.mp4", clip(4.5));
        // The first keyframe scan to start will remove this file, wait for release-scan, and then
        // fail.
        fixtures::writeFile(f.programs.gates + "/hold-scan");
        w.probe.load(path);
        // The file disappears once the first load's scan has taken it and is waiting.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(f.programs.gates + "/hold-scan"), kTimeout);  // that scan waits
        bool ended = false;
        w.probe.load(path, ended);
        // The second load's scan runs past the now-absent hold file and applies five keyframes.
        QTRY_VERIFY_WITH_TIMEOUT(ended && !w.probe.scanning(), kTimeout);
        QCOMPARE(w.probe.keyframes().size(), 5);
        // The earlier scan fails (an empty list) after the newer one applied.
        fixtures::writeFile(f.programs.gates + "/release-scan");
        QTRY_COMPARE_WITH_TIMEOUT(f.programs.count("probe-end movie.mp4 scan 1"), 1, kTimeout);
        // Once no program runs and no result is on its way, that scan has ended.
        QTRY_VERIFY_WITH_TIMEOUT(w.home->findChildren<QProcess*>().isEmpty() &&
                                     w.home->findChildren<QFutureWatcherBase*>().isEmpty(),
                                 kTimeout);
        // The stale scan's failure, an empty list, leaves the newer five keyframes in place.
        QCOMPARE(w.probe.keyframes().size(), 5);
        QVERIFY(!w.probe.scanning());
    }

    void staleWaveformFailureKeepsTheNewerImage()
    {
        Fixture f;
        Window w(f);
        // Only the waveform job is on.
        w.probe.setJobs(false, true);
        const QString path = f.media("movie.mp4", clip(3));
        f.programs.hold("wave");
        // With the hold, this failure falls on the first load's job, which the second load
        // supersedes.
        f.programs.failRuns("wave", 1);  // the first job
        w.probe.load(path);
        QTRY_COMPARE_WITH_TIMEOUT(f.programs.count("wave-start"), 1, kTimeout);
        bool ended = false;
        w.probe.load(path, ended);
        QTRY_VERIFY_WITH_TIMEOUT(ended, kTimeout);
        QVERIFY(!w.probe.loading());
        QVERIFY(w.probe.generatingWaveform());
        // As with thumbnails, the newer waveform job waits for the held one.
        QTRY_COMPARE_WITH_TIMEOUT(w.probe.waitingJobs(), 1, kTimeout);
        QCOMPARE(f.programs.count("wave-start"), 1);
        f.programs.release("wave");
        QTRY_VERIFY_WITH_TIMEOUT(!w.probe.generatingWaveform(), kTimeout);
        // The stale run fails, then the newer one succeeds.
        QCOMPARE(f.programs.runs().filter("wave-"),
                 (QStringList{"wave-start", "wave-end 1", "wave-start", "wave-end 0"}));
        QVERIFY(w.probe.waveformFile());
        QVERIFY(QFileInfo(*w.probe.waveformFile()).isFile());
        QVERIFY(!w.probe.waveformImage().isNull());
        QVERIFY(!w.probe.logText().contains("Waveform generation failed"));
    }

    // Audio ffmpeg cannot decode: one log line with its reason, and the band
    // says there is no waveform, as for a file without audio.
    void undecodableAudioIsLoggedAndTheBandSaysSo()
    {
        Fixture f;
        Window w(f);
        w.probe.setJobs(false, true);
        const QString path = f.media("movie.mp4", clip(3));
        // No hold here, so the only waveform job fails at once with "forced failure" on stderr.
        f.programs.failRuns("wave", 1);
        bool ended = false;
        w.probe.load(path, ended);
        QTRY_VERIFY_WITH_TIMEOUT(ended && !w.probe.generatingWaveform(), kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(w.probe.logText().contains("Waveform generation failed"), kTimeout);
        QCOMPARE(w.probe.logText().count("Waveform generation failed"), 1);
        // The log line carries the program's stderr text as its reason.
        QVERIFY(w.probe.logText().contains("Waveform generation failed: forced failure"));
        QVERIFY(!w.probe.waveformFile());
        // Waits until the timeline model has been rebuilt before reading its waveform state.
        QTRY_VERIFY_WITH_TIMEOUT(!w.probe.rebuildPending(), kTimeout);
        const TimelineViewModel& band = w.probe.timeline()->model();
        QCOMPARE(timeline::waveformBandText(band.waveformEnabled, !band.waveform.isNull(), band.generatingWaveform),
                 std::optional<QString>("No audio waveform available"));
        // A file without audio says the same, and logs nothing.
        const QString silent =
            f.media("silent.mp4",
                    fixtures::media("video_only_2s.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=2",
                                                          "-c:v", "libx264", "-preset", "ultrafast"}));
        bool silentEnded = false;
        w.probe.load(silent, silentEnded);
        QTRY_VERIFY_WITH_TIMEOUT(silentEnded && !w.probe.generatingWaveform(), kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(!w.probe.rebuildPending(), kTimeout);
        // Still exactly one failure line, so a file without audio adds nothing to the log.
        QCOMPARE(w.probe.logText().count("Waveform generation failed"), 1);
        const TimelineViewModel& silentBand = w.probe.timeline()->model();
        QCOMPARE(timeline::waveformBandText(silentBand.waveformEnabled, !silentBand.waveform.isNull(),
                                            silentBand.generatingWaveform),
                 std::optional<QString>("No audio waveform available"));
    }

    void withoutFfprobeTheProbeWaitsForTheCheck()
    {
        Fixture f;
        // No programs are set, so the load can only open the preview.
        Window w(f, false);
        w.probe.setFirstClip(true);
        const QString path = f.media("movie.mp4", clip(4.5));
        bool ended = false;
        w.probe.load(path, ended);
        QTRY_VERIFY_WITH_TIMEOUT(ended, kTimeout);
        QVERIFY(!w.probe.loading());
        QCOMPARE(w.probe.statusText(), "Media loaded for preview. Press Settings to set up FFmpeg and ffprobe.");
        // Without ffprobe there is no duration, and no first clip is made.
        QVERIFY(w.probe.clips().isEmpty());
        QCOMPARE(w.probe.recentMedia(), QList<QString>{path});

        w.probe.useFfmpeg(f.programs.ffmpeg, f.programs.ffprobe);
        // Telling the screen that FFmpeg is ready starts the metadata load for the file already
        // opened, and the status changes at once.
        w.probe.ffmpegReady();
        QCOMPARE(w.probe.statusText(), "Loading media metadata...");
        QTRY_COMPARE_WITH_TIMEOUT(w.probe.statusText(), "Media loaded.", kTimeout);
        QCOMPARE(w.probe.clips().size(), 1);
        QCOMPARE(w.probe.clips().first().end(), w.probe.mediaInfo()->duration());
    }

    void pickedFileLoadsWithTheMarkHeld()
    {
        Fixture f;
        Window w(f);
        const QString path = f.media("movie.mp4", clip(3));
        // The scripted dialog answers the file pick with this path.
        f.dialogs->openAnswer = path;
        f.programs.hold("movie.mp4");
        w.probe.pickInput();
        QCOMPARE(f.dialogs->filters, QStringList{"Media files (*.mkv *.mp4 *.mov *.avi *.webm *.m4v)"});
        // The mark is set as soon as the pick starts, and it stays set while the probe is held.
        QVERIFY(w.probe.nativeDialogOpen());
        QTRY_COMPARE_WITH_TIMEOUT(f.programs.count("probe-start movie.mp4"), 1, kTimeout);
        QVERIFY(w.probe.nativeDialogOpen());
        f.programs.release("movie.mp4");
        // The mark is cleared only once the picked file has loaded.
        QTRY_VERIFY_WITH_TIMEOUT(!w.probe.nativeDialogOpen(), kTimeout);
        QCOMPARE(w.probe.statusText(), "Media loaded.");
    }

    void missingRecentEntryIsRemoved()
    {
        Fixture f;
        Window w(f);
        const QString path = f.media("movie.mp4", clip(3));
        w.probe.load(path);
        QTRY_VERIFY_WITH_TIMEOUT(w.probe.recentMedia() == QList<QString>{path}, kTimeout);
        QTRY_VERIFY(!w.probe.loading());
        const QString gone = f.mediaDir.filePath("gone.mp4");
        // An empty file: it exists, so it joins the recent list, but the probe refuses it.
        QVERIFY(fixtures::writeFile(gone));
        w.probe.load(gone);  // refused by the probe, but it joins the list as it exists
        QTRY_VERIFY_WITH_TIMEOUT(w.probe.recentMedia().size() == 2 && !w.probe.loading(), kTimeout);
        w.probe.load(path);
        QTRY_COMPARE_WITH_TIMEOUT(w.probe.statusText(), "Media loaded.", kTimeout);
        QTRY_VERIFY(!w.probe.loading());
        QFile::remove(gone);

        // The file is gone now, so choosing it gives a not-found message, drops it from the list
        // and leaves the field on the loaded path.
        w.probe.selectRecent(gone);
        QTRY_COMPARE_WITH_TIMEOUT(w.messages(), QStringList{"Media file was not found:\n" + gone}, kTimeout);
        QCOMPARE(w.probe.recentMedia(), QList<QString>{path});
        QCOMPARE(w.probe.inputPath().text(), path);
        // Saving may happen later, so the test waits for the stored recent list to lose the entry.
        QTRY_VERIFY(f.store->document()["recentMediaFiles"].dump().find("gone.mp4") == std::string::npos);
    }

    void mediaInformationShowsTagsLiterally()
    {
        Fixture f;
        Window w(f);
        // A clip whose tags include markup, to check that the tags are shown as written.
        const QString path = f.media("tagged.mkv", fixtures::media("tagged.mkv", fixtures::taggedClipArguments()));
        w.probe.load(path);
        QTRY_COMPARE_WITH_TIMEOUT(w.probe.statusText(), "Media loaded.", kTimeout);
        w.probe.showMediaInfo();
        const auto dialogs = OverlayDialog::openDialogs(w.home);
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.first()->title(), "Media information");
        QCOMPARE(dialogs.first()->actionButtons().size(), 1);
        QCOMPARE(dialogs.first()->actionButtons().first()->text(), "Close");
        auto* text = dialogs.first()->findChild<QPlainTextEdit*>("mediaInfoText");
        QVERIFY(text);
        QVERIFY(text->isReadOnly());
        // The text box has a fixed size.
        QCOMPARE(text->size(), QSize(820, 580));
        QVERIFY(text->toPlainText().startsWith("File\nPath              : " + path + "\n"));
        // The tag's markup is shown as literal text in the plain text box.
        QVERIFY(text->toPlainText().contains("\n  title: <b>x</b>\n"));
        QCOMPARE(text->font().styleHint(), QFont::TypeWriter);
        // Checks that a fixed-pitch font was actually chosen, not only the TypeWriter style hint.
        QVERIFY(QFontInfo(text->font()).fixedPitch());
        dialogs.first()->actionButtons().first()->click();
        QTRY_VERIFY(OverlayDialog::openDialogs(w.home).isEmpty());
    }
};

// Creates the Qt application object and runs each private slot, each _data row running its test
// once.
QTEST_MAIN(HomeMediaTest)
#include "test_home_media.moc"
