/*
 * Drives the home screen through PellorinHomeProbe, with an in-memory settings store, scripted
 * dialogs and FakePlayer objects. The cases cover the FFmpeg check, reading and saving settings,
 * lazy creation of the preview player on or off a worker, drag and drop, log batching and saving
 * the window placement. Fixture builds each HomeEnvironment. Its previewAvailable, playerThrows
 * and onCreatePlayer are read each time the closures run, while findFfmpeg counts only when
 * environment() is called. Cases that set findFfmpeg run the real ffmpeg and ffprobe found on
 * PATH, so they wait up to kCheckTimeoutMs. Preparation and held() park a worker until the test
 * releases it, so a case can act while the player is being prepared.
 */
#include <QtTest>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QPushButton>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/home/pellorin_home.h"
#include "app/shell/pellorin_app.h"
#include "app/shell/window_control.h"
#include "app/theme/app_theme.h"
#include "app/theme/theme_style.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/overlay_dialog.h"
#include "app/widgets/path_field.h"
#include "support/fake_player.h"
#include "support/home_probe.h"
#include "support/media_fixtures.h"
#include "support/memory_settings_store.h"
#include "support/quiet_wait.h"
#include "support/scripted_dialogs.h"

using namespace pellorin;

namespace {

using MemoryStore = fixtures::MemorySettingsStore;

using fixtures::FakePlayer;
using fixtures::PlayerLog;
using fixtures::ScriptedDialogs;

// Builds a display whose full size equals its visible area, placed at the rectangle's top-left
// corner.
DisplayInfo display(const QString& id, QRectF visible)
{
    return DisplayInfo{.id = id,
                       .size = visible.size(),
                       .visiblePosition = visible.topLeft(),
                       .visibleSize = visible.size()};
}

// Holds the fakes shared with one home screen and the switches the cases flip before or after
// building its environment.
struct Fixture {
    QTemporaryDir programDir;  // the "executable's folder": holds no FFmpeg
    std::shared_ptr<MemoryStore> store;
    // Shared with every FakePlayer made from this fixture, so cases can count players and see the
    // volumes they were given.
    std::shared_ptr<PlayerLog> players = std::make_shared<PlayerLog>();
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    // Read at each call of the environment's previewAvailable closure, so a change after
    // environment() still counts.
    bool previewAvailable = false;
    bool playerThrows = false;
    // Called as the player is created.
    std::function<void()> onCreatePlayer;
    // Without it discovery finds no FFmpeg, and the check ends at once.
    bool findFfmpeg = false;

    // Without a document the store starts empty; with one, the store starts from that text, which
    // need not be valid settings.
    explicit Fixture(std::optional<QString> document = std::nullopt)
        : store(std::make_shared<MemoryStore>(std::move(document)))
    {
    }

    HomeEnvironment environment()
    {
        HomeEnvironment env;
        env.previewAvailable = [this] { return previewAvailable; };
        // onCreatePlayer runs before the throw, so failed attempts are counted too.
        env.createPlayer = [this]() -> std::unique_ptr<PreviewPlayer> {
            if (onCreatePlayer) onCreatePlayer();
            if (playerThrows) throw std::runtime_error("no decoders");
            return std::make_unique<FakePlayer>(players);
        };
        env.dialogs = dialogs;
        // A single 1920 by 1080 display named "main"; the placement cases rely on its size and id.
        env.displays = [] { return QList<DisplayInfo>{display("main", QRectF(0, 0, 1920, 1080))}; };
        env.settingsStore = store;
        // The executable folder is an empty temporary folder. PATH holds only the folder of the
        // real ffmpeg, and only when findFfmpeg is set at this call.
        env.programSearch =
            ProgramSearchEnvironment{.executableDirectory = programDir.path(),
                                     .path = findFfmpeg ? QFileInfo(fixtures::ffmpeg()).absolutePath() : QString(),
                                     .programFolders = {}};
        return env;
    }
};

// The main window as the application builds it: a window with its control
// and the home screen inside.
struct Window {
    // Builds the main window, takes its WindowControl, then puts a new home screen in it and gives
    // the window a 1280 by 800 size.
    PellorinApp window;
    WindowControl* control;
    PellorinHome* home;

    explicit Window(HomeEnvironment environment)
    {
        control = window.windowControl();
        home = new PellorinHome(std::move(environment));
        window.setHome(home);
        window.resize(1280, 800);
    }
};

// Notes that `widget` has been painted.
class PaintWatch : public QObject {
public:
    // Installs itself as an event filter on the widget; the referenced bool must outlive the
    // watch.
    PaintWatch(QWidget* widget, bool& painted) : m_painted(painted) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Any paint event sets the flag; returning false lets the paint go on as usual.
        if (event->type() == QEvent::Paint) m_painted = true;
        return false;
    }

private:
    bool& m_painted;
};

// A preparation of the player that holds its worker until released.
struct Preparation {
    // The worker releases started once it begins, then blocks on release until the test lets it
    // go.
    QSemaphore started;
    QSemaphore release;
};

// The closure copies the shared_ptr, so the semaphores outlive the test's own handle if a worker
// is still blocked.
std::function<void()> held(std::shared_ptr<Preparation> preparation)
{
    return [preparation] {
        preparation->started.release();
        preparation->release.acquire();
    };
}

// An empty file named `name` in `dir`: enough for a load with a fake player.
QString emptyFile(const QTemporaryDir& dir, const char* name)
{
    // The path is returned even if the file could not be created.
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.close();
    return path;
}

// Sixty seconds: long enough for a check that starts the real programs.
constexpr int kCheckTimeoutMs = 60000;
// The status shown once discovery finds no FFmpeg.
const QString kNotConfigured =
    QStringLiteral("Press Settings to set up FFmpeg. FFmpeg and ffprobe are not configured.");

// A screen that starts a load and closes while the held preparation runs;
// then the preparation goes on and every worker ends.
void closeDuringPreparation(HomeEnvironment env, Preparation& preparation)
{
    // The media folder outlives the window, so the file stays on disk while the worker is held.
    QTemporaryDir dir;
    {
        // The inner scope ends with the window destroyed while the worker is still blocked in the
        // preparation.
        Window w(std::move(env));
        PellorinHomeProbe probe{*w.home};
        w.window.show();
        bool ended = false;
        probe.loadBare(emptyFile(dir, "movie.mp4"), ended);
        // Waits until the worker has really entered the held preparation before closing.
        QTRY_COMPARE(preparation.started.available(), 1);
    }
    // Lets the worker go only after the screen is gone, so its end reaches no screen.
    preparation.release.release();
    // Waits for every pool thread to finish, so the caller can check what the late worker did or
    // did not make.
    QTRY_VERIFY(QThreadPool::globalInstance()->activeThreadCount() == 0);
}

}  // namespace

class PellorinHomeTest : public QObject {
    Q_OBJECT
private slots:
    // Every case that sets findFfmpeg needs the real programs.
    void initTestCase() { QVERIFY2(!fixtures::ffmpeg().isEmpty(), "ffmpeg must be on PATH"); }

    void startupChecksFfmpegAndSavesOnce()
    {
        Fixture f;
        f.findFfmpeg = true;
        PellorinHome home(f.environment());
        PellorinHomeProbe probe{home};
        // Before the first show no check has begun, and the idle status and the setup tooltip are
        // shown.
        QCOMPARE(probe.statusText(), "Select a media file to begin.");
        QCOMPARE(probe.settingsButton()->toolTip(), "Settings - FFmpeg setup required");

        home.resize(1280, 800);
        home.show();
        // Showing starts the check, and nothing is saved while it runs.
        QCOMPARE(probe.statusText(), "Checking FFmpeg...");
        QCOMPARE(f.store->writes(), 0);

        QTRY_COMPARE_WITH_TIMEOUT(probe.statusText(), QString("FFmpeg is ready."), kCheckTimeoutMs);
        // The finished check saves the discovered pair once.
        QTRY_COMPARE(f.store->writes(), 1);
        const Json saved = f.store->document();
        QCOMPARE(QString::fromStdString(saved["ffmpegPath"].get<std::string>()), fixtures::ffmpeg());
        QCOMPARE(QString::fromStdString(saved["ffprobePath"].get<std::string>()), fixtures::ffprobe());
        QCOMPARE(probe.ffmpegPath().text(), fixtures::ffmpeg());

        QTRY_COMPARE(probe.statusLabel()->text(), QString("FFmpeg is ready."));
        QCOMPARE(probe.settingsButton()->toolTip(), "Settings");
        // After things settle no second save follows.
        QTRY_VERIFY(probe.settled(*f.store));
        QCOMPARE(f.store->writes(), 1);
    }

    // Destroying the screen in the middle of the check must leave the store untouched.
    void closingBeforeTheCheckEndsSavesNothing()
    {
        Fixture f;
        f.findFfmpeg = true;
        {
            auto home = std::make_unique<PellorinHome>(f.environment());
            home->show();
            QCOMPARE(PellorinHomeProbe{*home}.statusText(), "Checking FFmpeg...");
        }
        // Whatever of the check had started has ended.
        QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, kCheckTimeoutMs);
        QCOMPARE(f.store->writes(), 0);
    }

    void theFfmpegCheckWaitsForTheFirstFrame()
    {
        // The check starts programs, which would hold up the first frame.
        Fixture f;
        f.findFfmpeg = true;
        PellorinHome home(f.environment());
        PellorinHomeProbe probe{home};
        int checksAtFirstPaint = -1;
        // Runs seen on the first paint only: std::exchange clears it before the call, so later
        // paints do nothing.
        struct FirstPaint : QObject {
            std::function<void()> seen;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Paint && seen) std::exchange(seen, nullptr)();
                return false;
            }
        } firstPaint;
        firstPaint.seen = [&] { checksAtFirstPaint = probe.ffmpegChecksStarted(); };
        home.installEventFilter(&firstPaint);
        home.resize(1280, 800);
        home.show();
        QCOMPARE(probe.statusText(), "Checking FFmpeg...");
        // Right after show the status already reads checking, yet no check has started.
        QCOMPARE(probe.ffmpegChecksStarted(), 0);
        QTRY_COMPARE(probe.ffmpegChecksStarted(), 1);
        // No check had started when the first frame was painted.
        QCOMPARE(checksAtFirstPaint, 0);
        QTRY_COMPARE_WITH_TIMEOUT(probe.statusText(), QString("FFmpeg is ready."), kCheckTimeoutMs);
        QTRY_COMPARE(f.store->writes(), 1);
    }

    // A check asked for right after show counts as the only one; the deferred start-up check then
    // does not run a second time.
    void aCheckStartedBeforeTheFirstFrameReplacesTheStartupCheck()
    {
        Fixture f;
        f.findFfmpeg = true;
        PellorinHome home(f.environment());
        PellorinHomeProbe probe{home};
        home.show();
        probe.check();
        QCOMPARE(probe.ffmpegChecksStarted(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(probe.statusText(), QString("FFmpeg is ready."), kCheckTimeoutMs);
        QTRY_VERIFY(probe.settled(*f.store));  // past the start-up check's turn
        QCOMPARE(probe.ffmpegChecksStarted(), 1);
        // Only one save follows the single check.
        QCOMPARE(f.store->writes(), 1);
    }

    void theSavedThemeStylesThePageOnce()
    {
        // The saved theme applies while the page is built; the show applies
        // nothing more, so no widget is styled twice.
        Fixture f(QStringLiteral(R"({"themeChoice": "duskLight", "interfaceScale": 1.25})"));
        Window w(f.environment());
        // The expected theme is built the way the settings describe it: the dusk light palette's
        // theme data scaled by 1.25.
        const ThemeData dusk = scaledTheme(themeDataFor(themePalette(enumIndex(AppThemeChoice::duskLight))), 1.25);
        QCOMPARE(ApplicationTheme::current(), dusk);
        QCOMPARE(ApplicationTheme::currentTextScale(), 1.25);
        // Snapshot of the apply count; showing the window must not raise it.
        const int applied = ApplicationTheme::applyCount();
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QCOMPARE(ApplicationTheme::applyCount(), applied);
        QCOMPARE(ApplicationTheme::current(), dusk);
    }

    // A saved volume of zero starts muted and is passed to the player as zero.
    void savedVolumeZeroStartsMuted()
    {
        Fixture f(QStringLiteral(R"({"volume": 0})"));
        f.previewAvailable = true;
        PellorinHome home(f.environment());
        home.show();
        PellorinHomeProbe probe{home};
        QVERIFY(probe.previewAvailable());
        QTRY_COMPARE(probe.volume(), 0.0);
        QTemporaryDir dir;
        bool ended = false;
        probe.loadBare(emptyFile(dir, "movie.mp4"), ended);
        QTRY_VERIFY(probe.player());
        QCOMPARE(f.players->volumes, QList<double>{0.0});
        QCOMPARE(probe.volume(), 0.0);
        // The remembered audible volume is 100 here, so unmuting has a level to go back to.
        QCOMPARE(probe.lastAudibleVolume(), 100.0);
    }

    // The player made at the first load starts at the saved volume, or at
    // the one the controls set before it.
    void thePlayerStartsAtTheVolumeSet_data()
    {
        // Each row gives the saved settings, an optional control action before the first load, and
        // the volume the new player must start at.
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("control");
        QTest::addColumn<double>("volume");
        QTest::newRow("saved") << R"({"volume": 35.5})"
                               << "" << 35.5;
        QTest::newRow("muted before the load") << R"({"volume": 35.5})"
                                               << "mute" << 0.0;
        QTest::newRow("slider before the load") << R"({"volume": 35.5})"
                                                << "slider" << 60.0;
    }
    void thePlayerStartsAtTheVolumeSet()
    {
        QFETCH(QString, settings);
        QFETCH(QString, control);
        QFETCH(double, volume);
        Fixture f(settings);
        f.previewAvailable = true;
        HomeEnvironment env = f.environment();
        // An empty preparePlayer still sends creation through the preparation step.
        env.preparePlayer = [] {};
        PellorinHome home(std::move(env));
        home.show();
        PellorinHomeProbe probe{home};
        // Waits for the saved 35.5 to reach the controls before touching them.
        QTRY_COMPARE(probe.volume(), 35.5);
        if (control == "mute") probe.toggleMute();
        if (control == "slider") probe.sliderVolume(60.0, true);
        QCOMPARE(probe.volume(), volume);
        QTemporaryDir dir;
        bool ended = false;
        probe.loadBare(emptyFile(dir, "movie.mp4"), ended);
        QTRY_VERIFY(probe.player());
        QCOMPARE(f.players->volumes, QList<double>{volume});
        // The player gets exactly one volume call, with the number formatted by QString::number.
        QCOMPARE(probe.fakePlayer()->calls.filter("volume"), QStringList{"volume " + QString::number(volume)});
    }

    // Start-up only looks for the playback library: the first frame and
    // later ones load nothing; the first media load prepares the player
    // (on a worker), creates it and opens the file in it.
    void playerIsCreatedByTheFirstLoad()
    {
        Fixture f;
        f.previewAvailable = true;
        HomeEnvironment env = f.environment();
        QThread* gui = QThread::currentThread();
        auto prepared = std::make_shared<std::atomic<int>>(0);
        auto offTheGuiThread = std::make_shared<std::atomic<bool>>(false);
        // Records whether preparation ran off the GUI thread and how often.
        env.preparePlayer = [prepared, offTheGuiThread, gui] {
            *offTheGuiThread = QThread::currentThread() != gui;
            ++*prepared;
        };
        std::optional<int> preparedAtCreation;
        // Captures the preparation count at creation, to show that preparation ended before the
        // player was made.
        f.onCreatePlayer = [&] { preparedAtCreation = prepared->load(); };
        Window w(std::move(env));
        PellorinHomeProbe probe{*w.home};
        bool painted = false;
        PaintWatch watch(w.home, painted);
        w.window.show();
        QVERIFY(probe.previewAvailable());
        QTRY_VERIFY(painted);
        // Every piece of work that waited for the first frame has run.
        QTRY_VERIFY(!w.home->findChild<QObject*>(kFirstFrameWatchName));
        w.window.resize(1400, 900);
        w.home->repaint();
        // For 100 ms after a resize and a repaint, nothing prepares or creates a player.
        EXPECT_NOTHING_FOR(100, (probe.player() || prepared->load() != 0 || f.players->created != 0),
                           "only a media load prepares and makes the player");
        QVERIFY(probe.previewAvailable());
        // A file loaded before it gets the notice of a file not opened, not
        // the one of a missing library.
        probe.setMediaPath(QStringLiteral("/media/typed.mp4"));
        probe.settle();
        QCOMPARE(probe.area()->model().content, preview::PreviewContent::previewUnavailable);
        QVERIFY(!probe.player());

        QTemporaryDir dir;
        const QString path = emptyFile(dir, "movie.mp4");
        bool ended = false;
        probe.loadBare(path, ended);
        QTRY_VERIFY(probe.player());
        // Exactly one preparation had finished when createPlayer ran.
        QCOMPARE(preparedAtCreation, std::optional<int>(1));
        QVERIFY(offTheGuiThread->load());
        QCOMPARE(f.players->created, 1);
        QCOMPARE(probe.fakePlayer()->calls.filter("open"), QStringList{"open " + path});
        QTRY_VERIFY(ended);

        // Later loads use that player.
        const QString other = emptyFile(dir, "other.mp4");
        // A second load reuses the player: no new creation or preparation, just a second open.
        probe.loadBare(other, ended);
        QTRY_VERIFY(ended);
        QCOMPARE(f.players->created, 1);
        QCOMPARE(prepared->load(), 1);
        QCOMPARE(probe.fakePlayer()->calls.filter("open"), (QStringList{"open " + path, "open " + other}));
    }

    // Loads that come while the player is prepared, or made, on a worker wait
    // for it: one player, showing the newest load's file; the preview shows
    // no notice meanwhile.
    void loadsDuringThePreparationWaitForOnePlayer_data()
    {
        // false holds the worker in preparePlayer; true holds it inside createPlayerOnWorker
        // before the player is made.
        QTest::addColumn<bool>("madeOnWorker");
        QTest::newRow("prepared on a worker") << false;
        QTest::newRow("made on a worker") << true;
    }
    void loadsDuringThePreparationWaitForOnePlayer()
    {
        QFETCH(bool, madeOnWorker);
        auto preparation = std::make_shared<Preparation>();
        // Releasing on scope exit means a failing check never leaves the worker blocked forever.
        const auto letGo = qScopeGuard([preparation] { preparation->release.release(); });
        Fixture f;
        f.previewAvailable = true;
        HomeEnvironment env = f.environment();
        if (madeOnWorker) {
            // Wraps the fixture's createPlayer so the worker waits before making the player.
            env.createPlayerOnWorker = [wait = held(preparation), make = env.createPlayer] {
                wait();
                return make();
            };
        } else {
            env.preparePlayer = held(preparation);
        }
        QTemporaryDir dir;
        const QString first = emptyFile(dir, "first.mp4");
        const QString second = emptyFile(dir, "second.mp4");

        Window w(std::move(env));
        PellorinHomeProbe probe{*w.home};
        w.window.show();
        QTRY_VERIFY(!w.home->findChild<QObject*>(kFirstFrameWatchName));
        // Nothing is prepared before the first load.
        QCOMPARE(preparation->started.available(), 0);

        bool firstEnded = false;
        probe.loadBare(first, firstEnded);
        QTRY_COMPARE(preparation->started.available(), 1);
        QVERIFY(!probe.player());
        QVERIFY(probe.previewAvailable());
        // Without FFmpeg the load itself ends; its open waits for the player.
        QTRY_VERIFY(firstEnded);
        probe.settle();
        // While waiting for the player, the preview shows no notice at all.
        QCOMPARE(probe.area()->model().content, preview::PreviewContent::nothing);

        bool secondEnded = false;
        probe.loadBare(second, secondEnded);
        QTRY_VERIFY(secondEnded);
        QVERIFY(!probe.player());
        // The second load starts no second preparation.
        QCOMPARE(preparation->started.available(), 1);

        preparation->release.release();
        QTRY_VERIFY(probe.player());
        QCOMPARE(f.players->created, 1);
        // Only the newest load's file is opened in the one player.
        QCOMPARE(probe.fakePlayer()->calls.filter("open"), QStringList{"open " + second});
        // completeOpen plays the player's report that the open finished; the screen then shows the
        // preview as opened.
        probe.fakePlayer()->completeOpen();
        QVERIFY(probe.previewOpened());
        QTRY_VERIFY(QThreadPool::globalInstance()->activeThreadCount() == 0);
        // For 50 ms after the workers end, the counts of players and preparations stay at one.
        EXPECT_NOTHING_FOR(50, (f.players->created != 1 || preparation->started.available() != 1),
                           "one preparation and one player serve both loads");
        QVERIFY(probe.previewAvailable());
    }

    // A screen that goes while the player is prepared makes nothing: the
    // worker's end reaches no one.
    void aHomeEndingDuringThePreparationCreatesNothing()
    {
        auto preparation = std::make_shared<Preparation>();
        const auto letGo = qScopeGuard([preparation] { preparation->release.release(); });
        Fixture f;
        f.previewAvailable = true;
        HomeEnvironment env = f.environment();
        env.preparePlayer = held(preparation);
        closeDuringPreparation(std::move(env), *preparation);
        // QTRY macros inside the helper return only from the helper, so a failure there must be
        // checked here.
        if (QTest::currentTestFailed()) return;
        EXPECT_NOTHING_FOR(50, f.players->created != 0, "a preparation that ends after its screen makes no player");
    }

    // The player made on a worker lives on the GUI thread when the screen
    // gets it; createPlayer is not asked, and the first load's open goes to it.
    void thePlayerMadeOnAWorkerIsHandedToTheGuiThread()
    {
        Fixture f;
        f.previewAvailable = true;
        HomeEnvironment env = f.environment();
        QThread* gui = QThread::currentThread();
        auto madeOn = std::make_shared<std::atomic<QThread*>>(nullptr);
        auto livesOn = std::make_shared<std::atomic<QThread*>>(nullptr);
        // Records the thread that makes the player and the thread the new player belongs to at
        // that moment.
        env.createPlayerOnWorker = [make = env.createPlayer, madeOn, livesOn] {
            *madeOn = QThread::currentThread();
            std::unique_ptr<PreviewPlayer> player = make();
            *livesOn = player->thread();
            return player;
        };
        int createdHere = 0;
        // Replaced after the worker closure captured the original, so any call here would mean the
        // screen itself asked for a player.
        env.createPlayer = [&createdHere]() -> std::unique_ptr<PreviewPlayer> {
            ++createdHere;
            return nullptr;
        };
        Window w(std::move(env));
        PellorinHomeProbe probe{*w.home};
        w.window.show();
        QTRY_VERIFY(!w.home->findChild<QObject*>(kFirstFrameWatchName));
        QTemporaryDir dir;
        const QString path = emptyFile(dir, "movie.mp4");
        bool ended = false;
        probe.loadBare(path, ended);
        QTRY_VERIFY(probe.player());
        // The player was made off the GUI thread.
        QVERIFY(madeOn->load() && madeOn->load() != gui);
        QCOMPARE(livesOn->load(), madeOn->load());
        // By the time the screen has it, the player belongs to the GUI thread.
        QCOMPARE(probe.player()->thread(), gui);
        QCOMPARE(createdHere, 0);
        QCOMPARE(f.players->created, 1);
        // Exactly one volume was given, as at any first creation.
        QCOMPARE(f.players->volumes.size(), 1);
        QCOMPARE(probe.fakePlayer()->calls.filter("open"), QStringList{"open " + path});
        // Its completions reach the screen on the GUI thread.
        probe.fakePlayer()->completeOpen();
        QVERIFY(probe.previewOpened());
        QTRY_VERIFY(ended);
    }

    // A screen that goes while its player is made on a worker never gets it;
    // the player is deleted on the GUI thread, where it was handed.
    void aHomeEndingWhileThePlayerIsMadeOnAWorkerDeletesIt()
    {
        auto preparation = std::make_shared<Preparation>();
        const auto letGo = qScopeGuard([preparation] { preparation->release.release(); });
        Fixture f;
        f.previewAvailable = true;
        HomeEnvironment env = f.environment();
        auto deletedOn = std::make_shared<std::atomic<QThread*>>(nullptr);
        env.createPlayerOnWorker = [wait = held(preparation), make = env.createPlayer, deletedOn] {
            wait();
            std::unique_ptr<PreviewPlayer> player = make();
            // Records the thread on which the player is destroyed.
            QObject::connect(player.get(), &QObject::destroyed, [deletedOn] { *deletedOn = QThread::currentThread(); });
            return player;
        };
        closeDuringPreparation(std::move(env), *preparation);
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY(deletedOn->load());
        // The unclaimed player is deleted on the GUI thread.
        QCOMPARE(deletedOn->load(), QThread::currentThread());
        // The worker still made exactly one player even though the screen was gone.
        QCOMPARE(f.players->created, 1);
    }

    // Without the playback library no load prepares or makes a player, and the preview shows the
    // decoder notice.
    void noPlaybackLibraryMeansNoPlayer()
    {
        Fixture f;
        f.findFfmpeg = true;
        f.previewAvailable = false;
        HomeEnvironment env = f.environment();
        auto prepared = std::make_shared<std::atomic<bool>>(false);
        env.preparePlayer = [prepared] { *prepared = true; };
        PellorinHome home(std::move(env));
        home.show();
        PellorinHomeProbe probe{home};
        QVERIFY(!probe.previewAvailable());
        QVERIFY(!probe.player());
        QTRY_COMPARE_WITH_TIMEOUT(probe.statusText(), QString("FFmpeg is ready."), kCheckTimeoutMs);
        QTemporaryDir dir;
        bool ended = false;
        probe.loadBare(emptyFile(dir, "movie.mp4"), ended);
        QTRY_VERIFY_WITH_TIMEOUT(ended, kCheckTimeoutMs);
        QVERIFY(!probe.player());
        QVERIFY(!prepared->load());
        QCOMPARE(f.players->created, 0);
        QVERIFY(f.players->volumes.isEmpty());
        QCOMPARE(probe.area()->messageLabel()->text(), QString("Preview disabled, decoders not installed"));
    }

    // A player that cannot be made at the first load disables the preview
    // for the run, with one log line; the load itself goes on to the end,
    // and later loads try nothing more.
    void playerFailureAtTheFirstLoadDisablesThePreview_data()
    {
        // Rows place the failing createPlayer at the load itself, after an empty preparation, or
        // on a worker through createPlayerOnWorker.
        QTest::addColumn<QString>("where");
        QTest::newRow("made at once") << "at once";
        QTest::newRow("prepared on a worker") << "prepared";
        QTest::newRow("made on a worker") << "worker";
    }
    void playerFailureAtTheFirstLoadDisablesThePreview()
    {
        QFETCH(QString, where);
        Fixture f(QStringLiteral(R"({"autoCreateClipOnMediaLoad": true})"));
        f.previewAvailable = true;
        f.playerThrows = true;
        f.findFfmpeg = true;
        int attempts = 0;
        f.onCreatePlayer = [&] { ++attempts; };
        HomeEnvironment env = f.environment();
        if (where == "prepared") env.preparePlayer = [] {};
        if (where == "worker") env.createPlayerOnWorker = env.createPlayer;
        PellorinHome home(std::move(env));
        home.resize(1280, 820);
        home.show();
        PellorinHomeProbe probe{home};
        QTRY_COMPARE_WITH_TIMEOUT(probe.statusText(), QString("FFmpeg is ready."), kCheckTimeoutMs);
        QVERIFY(probe.previewAvailable());
        // Start-up and the check make no attempt and log nothing.
        QCOMPARE(attempts, 0);
        QVERIFY(probe.logText().isEmpty());

        // Made with ffmpeg as a short real clip, so the load reads real media information.
        const QString path = fixtures::media("first_load.mp4", {"-f", "lavfi", "-i", "testsrc2=s=160x120:r=25:d=2",
                                                                "-c:v", "libx264", "-pix_fmt", "yuv420p"});
        bool ended = false;
        probe.loadBare(path, ended);
        QTRY_VERIFY_WITH_TIMEOUT(ended, kCheckTimeoutMs);
        QVERIFY(!probe.previewAvailable());
        QVERIFY(!probe.player());
        QCOMPARE(attempts, 1);
        // One log line carries the exception's message.
        QCOMPARE(probe.logText(), "Preview decoders could not be initialized: no decoders");
        // The failed player does not stop the load: media info is read and the load status is
        // shown.
        QCOMPARE(probe.statusText(), QString("Media loaded."));
        QVERIFY(probe.mediaInfo());
        QCOMPARE(probe.mediaInfo()->path(), path);
        probe.settle();
        QCOMPARE(probe.area()->model().content, preview::PreviewContent::previewDisabled);
        QCOMPARE(probe.area()->messageLabel()->text(), QString("Preview disabled, decoders not installed"));

        // Nothing retries.
        probe.loadBare(path, ended);
        QTRY_VERIFY_WITH_TIMEOUT(ended, kCheckTimeoutMs);
        QCOMPARE(attempts, 1);
        QCOMPARE(probe.logText(), "Preview decoders could not be initialized: no decoders");
        QCOMPARE(f.players->created, 0);
    }

    void unreadableSettingsStartWithDefaults()
    {
        // A JSON array instead of an object cannot be read as settings.
        Fixture f(QStringLiteral("[]"));
        PellorinHome home(f.environment());
        home.show();
        PellorinHomeProbe probe{home};
        // Defaults are used, a log line reports the problem, and one save follows.
        QCOMPARE(probe.appSettings(), AppSettings::defaults());
        QTRY_COMPARE_WITH_TIMEOUT(probe.statusText(), kNotConfigured, kCheckTimeoutMs);
        QTRY_VERIFY2(probe.logText().startsWith("Settings could not be read: "), qPrintable(probe.logText()));
        QTRY_COMPARE(f.store->writes(), 1);
        // The unreadable text is kept under its own key instead of being thrown away.
        QCOMPARE(f.store->read(SettingsRepository::unreadableSettingsKey), std::optional<QString>("[]"));
    }

    void savedSettingsShowAtOnce()
    {
        Fixture f(QStringLiteral(R"({"showSidePanel": false, "recentMediaFiles": ["/m/a.mp4"]})"));
        PellorinHome home(f.environment());
        home.resize(1280, 800);
        home.show();
        PellorinHomeProbe probe{home};
        QTRY_VERIFY(!probe.sidePanel()->isVisible());
        // The saved recent files fill the input field's history.
        QCOMPARE(probe.inputField()->history(), QList<QString>{"/m/a.mp4"});
        // With the side panel hidden the preview workspace takes the whole
        // width, inside the column's insets of 14 on the left and 7 on the right.
        QTRY_COMPARE(probe.previewWorkspace()->width(), home.width() - 14 - 7);
    }

    // Every field of the settings mirror goes in and comes back out; the
    // rest of the settings stay as saved. A path typed with spaces keeps
    // its text while its value is unchanged.
    void theSettingsMirrorCopiesEveryField()
    {
        Fixture f(QStringLiteral(R"({"clipSettingsDialogHeight": 420, "recentMediaFiles": ["/m/a.mp4"]})"));
        PellorinHome home(f.environment());
        PellorinHomeProbe probe{home};
        home.show();
        const AppSettings saved = probe.appSettings();
        // Copying the saved settings into the mirror and back gives them unchanged.
        QCOMPARE(probe.settingsFromMirror(), saved);

        const AppSettings changed = saved.copyWith({
            .ffmpegPath = QStringLiteral("/opt/ff/ffmpeg"),
            .ffprobePath = QStringLiteral("/opt/ff/ffprobe"),
            .outputFolder = QStringLiteral("/out"),
            .exportSettings = ExportSettings::defaults().copyWith({.container = OutputContainer::mkv}),
            .showEncodingSettings = false,
            .showSidePanel = false,
            .thumbnailPreviewEnabled = true,
            .waveformPreviewEnabled = true,
            .showKeyframeMarkers = false,
            .thumbnailPreviewCount = 30,
            .thumbnailPreviewScale = 1.5,
            .defaultClipDuration = std::chrono::seconds(25),
            .playheadColor = 0xFF75D18F,
            .standardCropFrameColor = 0xFFC6A5FF,
            .portraitCropFrameColor = 0xFF123456,
            .interfaceScale = 1.1,
            .themeChoice = AppThemeChoice::oceanDark,
            .autoOutputFolder = false,
            .autoCreateClipOnMediaLoad = true,
            .loopClipPreview = false,
            .volume = 35.5,
        });
        // Makes sure the new values really differ, so the round trip proves something.
        QVERIFY(probe.settingsFromMirror() != changed);
        probe.applySettingsMirror(changed);
        QCOMPARE(probe.settingsFromMirror(), changed);
        // Applying the mirror changes only the mirror, not the settings the screen holds.
        QCOMPARE(probe.appSettings(), saved);
        // A non-zero volume in the mirror becomes the remembered audible volume.
        QCOMPARE(probe.lastAudibleVolume(), 35.5);

        // The text has padding around the same path; applying an equal value leaves the typed text
        // as it is.
        probe.setFfmpegPath(QStringLiteral("  /opt/ff/ffmpeg "));
        probe.applySettingsMirror(changed);
        QCOMPARE(probe.ffmpegPath().text(), QStringLiteral("  /opt/ff/ffmpeg "));
        QCOMPARE(probe.settingsFromMirror(), changed);
    }

    void sidePanelToggleSaves()
    {
        Fixture f;
        PellorinHome home(f.environment());
        home.resize(1280, 800);
        home.show();
        PellorinHomeProbe probe{home};
        // The start-up save comes first; the toggle adds exactly one more.
        QTRY_COMPARE(f.store->writes(), 1);
        QVERIFY(probe.sidePanel()->isVisible());
        probe.toggleSidePanel();
        QTRY_VERIFY(!probe.sidePanel()->isVisible());
        QTRY_COMPARE(f.store->writes(), 2);
        QCOMPARE(f.store->document()["showSidePanel"].get<bool>(), false);
    }

    void theLatestCheckWins()
    {
        // A second pair of programs in a folder of its own.
        QTemporaryDir other;
        // Links in another folder give the same programs under different paths.
        QVERIFY(QFile::link(fixtures::ffmpeg(), other.filePath("ffmpeg")));
        QVERIFY(QFile::link(fixtures::ffprobe(), other.filePath("ffprobe")));

        Fixture f;
        f.findFfmpeg = true;
        PellorinHome home(f.environment());
        home.show();
        PellorinHomeProbe probe{home};
        // The user names other programs while the start-up check still runs.
        probe.setFfmpegPath(other.filePath("ffmpeg"));
        probe.setFfprobePath(other.filePath("ffprobe"));
        probe.check();

        QTRY_COMPARE_WITH_TIMEOUT(probe.statusText(), QString("FFmpeg is ready."), kCheckTimeoutMs);
        // Only the later check's result is saved, once, with the paths the user named.
        QTRY_COMPARE(f.store->writes(), 1);
        QTRY_VERIFY(probe.settled(*f.store));
        QCOMPARE(f.store->writes(), 1);
        QCOMPARE(probe.ffmpegPath().text(), other.filePath("ffmpeg"));
        QCOMPARE(QString::fromStdString(f.store->document()["ffmpegPath"].get<std::string>()),
                 other.filePath("ffmpeg"));
    }

    void dropLoadsOnlyTheFirstFile()
    {
        Fixture f;
        PellorinHome home(f.environment());
        home.resize(1280, 800);
        home.show();
        PellorinHomeProbe probe{home};

        // Loading checks that the file exists.
        QTemporaryDir media;
        const QString first = media.filePath("first.mp4");
        // Each QFile creates an empty file and closes it when it goes out of scope.
        for (const QString name : {"first.mp4", "second.mp4", "third.mp4"}) {
            QFile file(media.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(media.filePath("second.mp4")),
                      QUrl::fromLocalFile(media.filePath("third.mp4"))});
        // Entering with file URLs marks the screen as a drop target and shows the overlay.
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&home, &enter);
        QVERIFY(probe.dropTargetActive());
        QTRY_VERIFY(probe.dropOverlay()->isVisible());

        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&home, &drop);
        // The drop clears the target state and the overlay before the load.
        QVERIFY(!probe.dropTargetActive());
        QTRY_VERIFY(!probe.dropOverlay()->isVisible());
        // Of the three dropped files only the first becomes the input path.
        QTRY_COMPARE(probe.inputPath().text(), first);
    }

    void dropWithoutAPathOnlyHidesTheOverlay()
    {
        Fixture f;
        PellorinHome home(f.environment());
        home.show();
        PellorinHomeProbe probe{home};
        QMimeData data;
        // Text without URLs gives the drop no path.
        data.setText("not a file");
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&home, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&home, &drop);
        QVERIFY(!probe.dropTargetActive());
        // The drop only hides the overlay; the input stays empty.
        QCOMPARE(probe.inputPath().text(), QString());
    }

    void logLinesArriveInOneBatch()
    {
        Fixture f;
        PellorinHome home(f.environment());
        home.show();
        PellorinHomeProbe probe{home};
        QTRY_COMPARE_WITH_TIMEOUT(probe.statusText(), kNotConfigured, kCheckTimeoutMs);
        // Starts from an idle screen so the batch below is the only pending work.
        QTRY_VERIFY(!probe.logFlushPending() && !probe.rebuildPending());
        const QString before = probe.logText();
        const int rebuilds = probe.rebuildCount();

        probe.appendLog("first");
        // A line of only spaces is dropped; the next one keeps its inner padding.
        probe.appendLog("   ");
        probe.appendLog("  second  ");
        probe.appendLog("third");
        // Appended lines wait for their batch, so the shown text is still the old one.
        QTRY_VERIFY(probe.logFlushPending());  // the lines wait for their batch
        QCOMPARE(probe.logText(), before);
        QTRY_VERIFY(probe.logText() != before);
        QTRY_VERIFY(!probe.rebuildPending());
        // The batch joins the kept lines with newlines after any earlier text.
        const QString expected = (before.isEmpty() ? QString() : before + "\n") + "first\n  second  \nthird";
        QCOMPARE(probe.logText(), expected);
        // All four appends cause a single rebuild.
        QCOMPARE(probe.rebuildCount(), rebuilds + 1);
        QCOMPARE(probe.lastLogLine(), "third");
    }

    void lastLogLineFallsBackToTheStatus()
    {
        Fixture f;
        PellorinHome home(f.environment());
        PellorinHomeProbe probe{home};
        // With no log yet, the last line is the status text.
        QCOMPARE(probe.lastLogLine(), "Select a media file to begin.");
    }

    void aBurstOfMovesSavesThePlacementOnce()
    {
        Fixture f;
        Window w(f.environment());
        w.window.show();
        PellorinHomeProbe probe{*w.home};
        QTRY_COMPARE_WITH_TIMEOUT(probe.statusText(), kNotConfigured, kCheckTimeoutMs);
        QTRY_VERIFY(f.store->writes() >= 1);
        // Waits until the start-up saves have settled, so the count below covers only the moves.
        QTRY_VERIFY_WITH_TIMEOUT(probe.settled(*f.store), kCheckTimeoutMs);
        const int before = f.store->writes();

        // Until the save is due within `ms` (or is no longer due).
        const auto dueWithin = [&](int ms) { return probe.placementSaveDueWithin(ms) || !probe.placementSaveTimer(); };
        w.control->setBounds(QRect(100, 120, 1000, 700));
        // Each move restarts the 500 ms delay; each wait lets about 50 ms pass before the next
        // move.
        for (int i = 0; i < 5; ++i) {
            emit w.control->moved();
            QTRY_VERIFY(dueWithin(450));  // 50 ms on
        }
        QTRY_VERIFY(dueWithin(150));          // 300 ms on
        QCOMPARE(f.store->writes(), before);  // still within 500 ms of the last move
        // The single save comes only after the last move's delay runs out.
        QTRY_COMPARE(f.store->writes(), before + 1);
        QTRY_VERIFY(probe.settled(*f.store));
        QCOMPARE(f.store->writes(), before + 1);

        // The saved placement matches the window's bounds and the one display.
        const Json placement = f.store->document()["windowPlacement"];
        const QRect bounds = w.control->bounds();
        QCOMPARE(placement["left"].get<double>(), double(bounds.left()));
        QCOMPARE(placement["width"].get<double>(), double(bounds.width()));
        QCOMPARE(QString::fromStdString(placement["displayId"].get<std::string>()), "main");
        QCOMPARE(placement["maximized"].get<bool>(), false);
    }

    void aMoveRightBeforeClosingIsNotSaved()
    {
        Fixture f;
        // QPointer becomes null once the save timer is destroyed.
        QPointer<QTimer> dueSave;
        {
            Window w(f.environment());
            w.window.show();
            PellorinHomeProbe probe{*w.home};
            QTRY_COMPARE_WITH_TIMEOUT(probe.statusText(), kNotConfigured, kCheckTimeoutMs);
            QTRY_VERIFY(f.store->writes() >= 1);
            QTRY_VERIFY_WITH_TIMEOUT(probe.settled(*f.store), kCheckTimeoutMs);
            w.control->setBounds(QRect(50, 60, 900, 650));
            emit w.control->moved();
            dueSave = probe.placementSaveTimer();
        }
        const int writes = f.store->writes();
        QTRY_VERIFY(!dueSave);  // the due save went with the window
        QCOMPARE(f.store->writes(), writes);
        // The closing screen's pending placement, with left at 50, was never written.
        QVERIFY(!f.store->document()["windowPlacement"]["left"].is_number() ||
                f.store->document()["windowPlacement"]["left"].get<double>() != 50.0);
    }

    void savedPlacementIsRestoredBeforeTheWindowShows()
    {
        Fixture f(QStringLiteral(
            R"({"windowPlacement": {"left": 200, "top": 150, "width": 1000, "height": 700, "displayId": "main"}})"));
        Window w(f.environment());
        w.window.show();
        // The saved bounds are used exactly as saved, already at the first show.
        QCOMPARE(w.control->bounds(), QRect(200, 150, 1000, 700));
        QCOMPARE(w.window.windowTitle(), "Pellorin");
    }

    void unusablePlacementOpensAtTheDefaultBounds()
    {
        // The screen rejects this saved placement and opens at the default bounds instead.
        Fixture f(QStringLiteral(R"({"windowPlacement": {"left": 0, "top": 0, "width": 799, "height": 900}})"));
        Window w(f.environment());
        w.window.show();
        // 82 % of 1920 x 1080 within 1280 x 820, centred.
        QCOMPARE(w.control->bounds(), QRect(320, 130, 1280, 820));
    }

    void browseWhileADialogIsOpenDoesNothing()
    {
        Fixture f;
        PellorinHome home(f.environment());
        home.show();
        PellorinHomeProbe probe{home};
        QTRY_COMPARE_WITH_TIMEOUT(probe.statusText(), kNotConfigured, kCheckTimeoutMs);
        const QString path = probe.ffmpegPath().text();

        bool disabledWhileOpen = false;
        // Plays a dialog that runs events, checks that the fields' buttons are disabled, tries a
        // second browse and then cancels.
        f.dialogs->onOpenFile = [&]() -> std::optional<QString> {
            QCoreApplication::processEvents();  // the dialog's own event loop
            disabledWhileOpen = !probe.inputField()->browseButton()->isEnabled() &&
                                !probe.outputField()->historyButton()->isEnabled() &&
                                !probe.subtitleField()->browseButton()->isEnabled();
            probe.pickFfmpeg();   // a second Browse meanwhile
            return std::nullopt;  // cancelled
        };
        probe.pickFfmpeg();
        // The second Browse opened no dialog of its own.
        QCOMPARE(f.dialogs->openFileCalls, 1);
        QVERIFY(disabledWhileOpen);
        QVERIFY(!probe.nativeDialogOpen());
        QCOMPARE(probe.ffmpegPath().text(), path);
        // A cancelled dialog leaves the path and status as they were.
        QCOMPARE(probe.statusText(), kNotConfigured);  // no check ran
        // The buttons come back once the dialog is gone.
        QTRY_VERIFY(probe.inputField()->browseButton()->isEnabled());
    }

    void browsingAProgramChecksIt()
    {
        Fixture f;
        f.findFfmpeg = true;
        PellorinHome home(f.environment());
        home.show();
        PellorinHomeProbe probe{home};
        QTRY_COMPARE_WITH_TIMEOUT(probe.statusText(), QString("FFmpeg is ready."), kCheckTimeoutMs);
        // The dialog returns a path that does not exist.
        f.dialogs->onOpenFile = [] { return std::optional<QString>("/nonexistent/ffmpeg"); };
        probe.pickFfmpeg();
        // The dialog mark stays set until the check it started ends.
        QVERIFY(probe.nativeDialogOpen());  // until the check ends
        QCOMPARE(probe.statusText(), "Checking FFmpeg...");
        QTRY_VERIFY_WITH_TIMEOUT(!probe.nativeDialogOpen(), kCheckTimeoutMs);
        // The named file does not exist, so discovery finds the pair on PATH again.
        QCOMPARE(probe.ffmpegPath().text(), fixtures::ffmpeg());
    }

    void downloadPageRefusalIsReported()
    {
        Fixture f;
        // Makes the scripted dialogs report that the browser could not be opened.
        f.dialogs->browserRefuses = true;
        Window w(f.environment());
        w.window.show();
        PellorinHomeProbe probe{*w.home};
        probe.openDownloadPage();
        // Exactly one attempt to open the download page.
        QCOMPARE(f.dialogs->opened, QList<QUrl>{QUrl("https://ffmpeg.org/download.html")});
        const auto dialogs = OverlayDialog::openDialogs(w.home);
        QCOMPARE(dialogs.size(), 1);
        const auto* text = dialogs.first()->findChild<QLabel*>("messageText");
        QVERIFY(text);
        QCOMPARE(text->text(), "Could not open the FFmpeg download page:\nhttps://ffmpeg.org/download.html");
        // The error dialog offers a single OK button.
        QCOMPARE(dialogs.first()->actionButtons().size(), 1);
        QCOMPARE(dialogs.first()->actionButtons().first()->text(), "OK");
    }
};

QTEST_MAIN(PellorinHomeTest)
#include "test_pellorin_home.moc"
