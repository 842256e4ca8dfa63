/*
 * Tests the libmpv-backed preview player, both on its own and as the home screen uses it. The
 * helpers at the top make players with the nullAudio option, build media with ffmpeg fixtures,
 * pump the event loop until an asynchronous open reports back, and read ffprobe frame times to
 * compare against. QtTest runs the private slots in declaration order, and the first case relies
 * on no earlier case having mapped libmpv. Results arrive through callbacks that take a
 * PlayerResult. Each callback stores it into a std::optional, which is then polled with QTRY
 * macros or event-loop loops so that the GUI thread keeps delivering replies.
 */
#include <QtTest>

#include <QSet>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "app/home/pellorin_home.h"
#include "app/preview/video_surface.h"
#include "app/shell/pellorin_app.h"
#include "app/preview/preview_logic.h"
#include "support/home_fixture.h"
#include "support/home_probe.h"
#include "support/memory_settings_store.h"
#include "support/real_preview_home.h"
#include "playback/mpv_player.h"
#include "services/preview_runtime.h"
#include "support/frame_compare.h"
#include "support/media_fixtures.h"
#include "support/quiet_wait.h"

using namespace std::chrono_literals;
using pellorin::MpvPlayer;
using pellorin::PlayerResult;
using pellorin::SeekMode;
using Micros = std::chrono::microseconds;

namespace {

// Creates a player from the runtime's library path with the nullAudio option set. On failure it
// logs the error text and returns the empty pointer, which every caller checks with QVERIFY.
std::unique_ptr<MpvPlayer> makePlayer()
{
    QString error;
    auto player = MpvPlayer::create(pellorin::PreviewRuntime::libraryPath(), {.nullAudio = true}, &error);
    if (!player) qWarning("player: %s", qPrintable(error));
    return player;
}

// Opens `path` and waits for the open to complete.
std::optional<PlayerResult> openAndWait(MpvPlayer& player, const QString& path, int timeoutMs = 10000)
{
    std::optional<PlayerResult> result;
    player.open(path, [&](const PlayerResult& r) { result = r; });
    // Processes events in slices of at most 50 ms until the callback has fired or timeoutMs has
    // passed. An empty optional therefore means a timeout, not a failed open.
    QElapsedTimer timer;
    timer.start();
    while (!result && timer.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return result;
}

// ffprobe's video frame times, on the player's clock (rebased on the
// format's start time).
QList<Micros> frameTimes(const QString& path)
{
    QByteArray out;
    // Asks ffprobe for the container start time alone, printed as a bare number.
    fixtures::run(fixtures::ffprobe(), {"-v", "error", "-show_entries", "format=start_time", "-of", "csv=p=0", path},
                  &out);
    const double start = QString::fromLatin1(out).trimmed().toDouble();
    out.clear();
    // Prints one pts_time line per frame of the first video stream.
    fixtures::run(fixtures::ffprobe(),
                  {"-v", "error", "-select_streams", "v:0", "-show_entries", "frame=pts_time", "-of", "csv=p=0", path},
                  &out);
    QList<Micros> times;
    // Lines that do not parse as numbers, such as the empty one after the last newline, are
    // skipped.
    for (const QByteArray& line : out.split('\n')) {
        bool ok = false;
        const double t = QString::fromLatin1(line).trimmed().toDouble(&ok);
        // Rebases each time on the start time and rounds to microseconds: a 10.0 s start and a
        // 10.04 s frame give 40000 us.
        if (ok) times.append(Micros(qRound64((t - start) * 1e6)));
    }
    // Sorting makes the list ascending, which the std::lower_bound lookup in
    // frameStepsLandOnConsecutiveFrames needs.
    std::sort(times.begin(), times.end());
    return times;
}

// A picture whose left half is red and right half blue.
QString halvesMp4()
{
    // Two 80x120 colour sources stacked side by side give a 160x120 picture at 25 fps lasting 1 s.
    // Tests sample near x=20 for red and near x=140 for blue.
    return fixtures::media("halves.mp4", {"-f", "lavfi", "-i",
                                          "color=c=red:s=80x120:r=25:d=1 [l]; color=c=blue:s=80x120:r=25:d=1 [r]; "
                                          "[l][r] hstack [out0]",
                                          "-c:v", "libx264", "-pix_fmt", "yuv420p"});
}

// Whether libmpv is mapped into this process.
bool libmpvMapped()
{
    // Reads the process's memory map. If it cannot be opened, the answer is "not mapped". Any
    // mapped path containing "libmpv" counts.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    return maps.readAll().contains("libmpv");
}

// A short clip with picture and sound.
QString shortClip()
{
    // Two seconds of a 160x120 test pattern with a 440 Hz tone. -shortest ends the file with the
    // shorter stream.
    return fixtures::media("first-load.mp4", {"-f", "lavfi", "-i", "testsrc2=s=160x120:r=25:d=2", "-f", "lavfi", "-i",
                                              "sine=frequency=440:duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                              "-c:a", "aac", "-shortest"});
}

// The library path of a failing case: "missing" a file not there in `dir`,
// "other" a real library without the player's functions (empty when it
// cannot be loaded), any other text itself.
QString failingLibraryPath(const QString& kind, const QTemporaryDir& dir)
{
    // The temporary directory is fresh and empty, so this file never exists.
    if (kind == "missing") return dir.filePath("libmpv.so.2");
    if (kind == "other") {
        // zlib, major version 1, is loaded through QLibrary as a real shared library. The test row
        // expects mpv_create to be missing from it.
        QLibrary z("z", 1);
        return z.load() ? z.fileName() : QString();
    }
    // Any other kind is returned as the path itself, including the empty text of the "none found"
    // row.
    return kind;
}

// The home screen's surroundings with the real player.
pellorin::HomeEnvironment homeEnvironment(const QString& programDir)
{
    // Settings are kept in memory, and the preview's factory is makePlayer, so home-screen cases
    // run the real libmpv player.
    return fixtures::homeEnvironment(programDir, std::make_shared<fixtures::MemorySettingsStore>(),
                                     {.preview = true, .createPlayer = []() -> std::unique_ptr<pellorin::PreviewPlayer> {
                                          return makePlayer();
                                      }});
}

// Thresholds rather than exact values, since the pixels come through lossy libx264 encoding and
// yuv420p conversion.
bool reddish(QRgb pixel)
{
    return qRed(pixel) > 150 && qBlue(pixel) < 100;
}
bool bluish(QRgb pixel)
{
    return qBlue(pixel) > 150 && qRed(pixel) < 100;
}

}  // namespace

// Each slot is one case. The *_data slots add the rows that the slot of the same name fetches with
// QFETCH.
class TestMpvPlayer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Fails the whole run here, so later cases can assume a library path exists.
        if (pellorin::PreviewRuntime::libraryPath().isEmpty()) QFAIL("libmpv is not installed");
    }

    // Start-up maps no libmpv: only the first media load loads it (on a
    // worker, beside the probe), creates the player and opens the file.
    // First of the cases: nothing has loaded the library yet.
    void libmpvIsLoadedByTheFirstMediaLoad()
    {
        // Checked before this case touches the player in any way. A preload or a player left by an
        // earlier slot would make it fail.
        QVERIFY2(!libmpvMapped(), "libmpv is mapped before any case ran");
        const QString path = shortClip();
        QTemporaryDir programDir;
        pellorin::PellorinApp window;
        pellorin::HomeEnvironment env = fixtures::realPreviewEnvironment(programDir.path());
        // The player is made on a worker; nothing makes one on the GUI thread.
        auto madeOn = std::make_shared<std::atomic<QThread*>>(nullptr);
        // Wraps the environment's worker factory so that it records the thread it runs on, then
        // defers to the wrapped factory.
        env.createPlayerOnWorker = [make = env.createPlayerOnWorker, madeOn] {
            *madeOn = QThread::currentThread();
            return make();
        };
        // Counts calls of the GUI-thread factory. The case requires this count to still be 0 at
        // the end.
        auto createdHere = std::make_shared<int>(0);
        env.createPlayer = [createdHere]() -> std::unique_ptr<pellorin::PreviewPlayer> {
            ++*createdHere;
            return fixtures::silentRealPlayer();
        };
        auto* home = new pellorin::PellorinHome(std::move(env));
        window.setHome(home);
        window.resize(1280, 820);
        window.show();
        pellorin::PellorinHomeProbe probe{*home};
        QVERIFY(probe.previewAvailable());
        // Waits until the home has no child named kFirstFrameWatchName, then for the idle status.
        // Only after that does it assert that nothing has loaded yet.
        QTRY_VERIFY_WITH_TIMEOUT(!home->findChild<QObject*>(pellorin::kFirstFrameWatchName), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(probe.statusText().startsWith("Press Settings"), 30000);
        // For 100 ms, neither a player exists nor is libmpv mapped, so showing the screen alone
        // does not load the library.
        EXPECT_NOTHING_FOR(100, probe.player() || libmpvMapped(), "only a media load makes the player and maps libmpv");

        probe.useFfmpeg();
        probe.quietLoad();
        bool ended = false;
        // ended is set through the probe when the load finishes. The status is checked before the
        // player, which can come later.
        probe.load(path, ended);
        QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
        QCOMPARE(probe.statusText(), QStringLiteral("Media loaded."));
        // Player creation and the preview's open may lag behind the media load, so they get their
        // own, longer wait.
        QTRY_VERIFY_WITH_TIMEOUT(probe.player() && probe.previewOpened(), 20000);
        QVERIFY(libmpvMapped());
        QVERIFY(probe.previewAvailable());
        QVERIFY(probe.logText().isEmpty());
        auto* player = dynamic_cast<MpvPlayer*>(probe.player());
        QVERIFY(player);
        // The player was made on some thread other than the GUI thread, and the GUI-thread factory
        // never ran.
        QVERIFY(madeOn->load() && madeOn->load() != QThread::currentThread());
        QCOMPARE(*createdHere, 0);
        // The object nevertheless lives on the GUI thread afterwards, so its signals and callbacks
        // are delivered there.
        QCOMPARE(player->thread(), QThread::currentThread());
        QTRY_VERIFY_WITH_TIMEOUT(!player->currentFrame().isNull(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(probe.previewFrame(), 20000);
    }

    // A screen closed while the first load's player is made leaves nothing
    // behind: the player it never got is deleted on the GUI thread.
    void aHomeClosedDuringTheFirstLoadIsSafe()
    {
        const QString path = shortClip();
        QTemporaryDir programDir;
        pellorin::HomeEnvironment env = fixtures::realPreviewEnvironment(programDir.path());
        auto deletedOn = std::make_shared<std::atomic<QThread*>>(nullptr);
        // Wraps the factory so that the player's destroyed signal records the thread that deletes
        // it.
        env.createPlayerOnWorker = [make = env.createPlayerOnWorker, deletedOn] {
            std::unique_ptr<pellorin::PreviewPlayer> player = make();
            if (player)
                QObject::connect(player.get(), &QObject::destroyed,
                                 [deletedOn] { *deletedOn = QThread::currentThread(); });
            return player;
        };
        {
            // The home and its probe are destroyed at the closing brace, while the load and the
            // worker's player creation may still be running.
            pellorin::PellorinHome home(std::move(env));
            home.resize(1280, 820);
            home.show();
            pellorin::PellorinHomeProbe probe{home};
            probe.useFfmpeg();
            probe.quietLoad();
            probe.load(path);
        }
        // First waits for every worker of the global pool to finish.
        QTRY_VERIFY_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount() == 0, 20000);
        // Then checks that for 100 ms no new pool work starts, for example a second creation
        // kicked off by the finished one.
        EXPECT_NOTHING_FOR(100, QThreadPool::globalInstance()->activeThreadCount() != 0,
                           "the end of a closed screen's load starts no further work");
        QTRY_VERIFY_WITH_TIMEOUT(deletedOn->load(), 10000);
        // The orphaned player was deleted on the GUI thread, not on the worker that made it.
        QCOMPARE(deletedOn->load(), QThread::currentThread());
    }

    // A library that fails at the first load disables the preview with the
    // one log line; the load itself ends as without a preview.
    void aLibraryFailingAtTheFirstLoadDisablesThePreview_data() { failedLibraryLoadGivesTheError_data(); }
    void aLibraryFailingAtTheFirstLoadDisablesThePreview()
    {
        QFETCH(QString, library);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = failingLibraryPath(library, dir);
        // The "other" row needs zlib to load. An empty path there means its library could not be
        // provided.
        QVERIFY(library != "other" || !path.isEmpty());
        const QString media = shortClip();
        pellorin::HomeEnvironment env =
            fixtures::homeEnvironment(dir.path(), std::make_shared<fixtures::MemorySettingsStore>(),
                                      {.preview = true,
                                       .createPlayer = [path]() -> std::unique_ptr<pellorin::PreviewPlayer> {
                                           QString text;
                                           auto player = MpvPlayer::create(path, {.nullAudio = true}, &text);
                                           // The error text is thrown as a std::runtime_error. The
                                           // log line checked below must begin with the row's
                                           // expected message, which comes from this text.
                                           if (!player) throw std::runtime_error(text.toStdString());
                                           return player;
                                       }});
        // Made on a worker, as the application makes it.
        env.createPlayerOnWorker = env.createPlayer;
        pellorin::PellorinHome home(std::move(env));
        home.resize(1280, 820);
        home.show();
        pellorin::PellorinHomeProbe probe{home};
        QTRY_VERIFY_WITH_TIMEOUT(probe.statusText().startsWith("Press Settings"), 30000);
        // Before any load the preview still counts as available, because the library has not been
        // tried yet.
        QVERIFY(probe.previewAvailable());
        probe.useFfmpeg();
        probe.quietLoad();
        bool ended = false;
        probe.load(media, ended);
        QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
        // Retried, since the preview may be disabled only after the load's end has been reported.
        QTRY_VERIFY(!probe.previewAvailable());
        QVERIFY(!probe.player());
        const QString line = probe.logText();
        // The log holds the prefix followed by the row's error. Because it may go on past that,
        // the check uses startsWith.
        QVERIFY2(line.startsWith("Preview decoders could not be initialized: " + error), qPrintable(line));
        // The failure is told in exactly one line.
        QVERIFY2(!line.contains('\n'), qPrintable(line));
        QCOMPARE(probe.statusText(), QStringLiteral("Media loaded."));
        // The media itself was still read: its info exists and its duration exceeds the 1 s mark
        // of the 2 s clip.
        QVERIFY(probe.mediaInfo() && probe.mediaInfo()->duration() > 1s);
        probe.settle();
        QCOMPARE(probe.area()->messageLabel()->text(), QStringLiteral("Preview disabled, decoders not installed"));
        QVERIFY(probe.area()->messageLabel()->isVisible());
    }

    // Each row pairs a library kind for failingLibraryPath with the start of the error text. The
    // "missing" row's text continues with the loader's own message.
    void failedLibraryLoadGivesTheError_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing") << "missing"
                                 << "The playback library could not be loaded: ";
        QTest::newRow("another library") << "other"
                                         << "The playback library lacks the function mpv_create";
        QTest::newRow("none found") << ""
                                    << "The playback library was not found";
    }
    void failedLibraryLoadGivesTheError()
    {
        QFETCH(QString, library);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = failingLibraryPath(library, dir);
        // As in the case above, an empty path for the "other" row means zlib could not be loaded.
        QVERIFY(library != "other" || !path.isEmpty());
        // A preload on a worker fails quietly and leaves the failure for
        // create to tell.
        QtConcurrent::run([path] { MpvPlayer::preloadLibrary(path); }).waitForFinished();
        QString text;
        // Empty options. create must report the failure that the preload left behind.
        auto player = MpvPlayer::create(path, {}, &text);
        QVERIFY(!player);
        // startsWith, because some rows append the loader's text after the expected prefix.
        QVERIFY2(text.startsWith(error), qPrintable(text));
    }

    void theSystemEnvironmentCreatesTheLibmpvPlayer()
    {
        // Uses the system environment's GUI-thread factory, not the worker one.
        auto player = pellorin::HomeEnvironment::system().createPlayer();
        QVERIFY(dynamic_cast<MpvPlayer*>(player.get()));
    }

    // The player made on a worker and handed to the GUI thread opens, reports
    // and renders there.
    void theSystemEnvironmentMakesThePlayerOnAWorker()
    {
        const pellorin::HomeEnvironment env = pellorin::HomeEnvironment::system();
        QVERIFY(env.createPlayerOnWorker);
        QThread* gui = QThread::currentThread();
        QThread* madeOn = nullptr;
        QFuture<std::unique_ptr<pellorin::PreviewPlayer>> making =
            QtConcurrent::run([make = env.createPlayerOnWorker, gui, &madeOn] {
                madeOn = QThread::currentThread();
                std::unique_ptr<pellorin::PreviewPlayer> player = make();
                // moveToThread must be called from the object's current thread, so the worker
                // hands the player to the GUI thread before returning it.
                player->moveToThread(gui);
                return player;
            });
        // Waited for without blocking: a blocking wait may run a task not
        // yet started on the waiting thread itself.
        QTRY_VERIFY_WITH_TIMEOUT(making.isFinished(), 20000);
        // takeResult moves the move-only unique_ptr out of the future.
        std::unique_ptr<pellorin::PreviewPlayer> made = making.takeResult();
        QVERIFY(madeOn && madeOn != gui);
        auto* player = dynamic_cast<MpvPlayer*>(made.get());
        QVERIFY(player);
        QCOMPARE(player->thread(), gui);
        const QString path = halvesMp4();
        QVERIFY(!path.isEmpty());
        const auto result = openAndWait(*player, path);
        QVERIFY(result && result->ok);
        QTRY_VERIFY_WITH_TIMEOUT(!player->currentFrame().isNull(), 10000);
        const QImage frame = player->currentFrame();
        // 160x120, as halvesMp4 builds the picture.
        QCOMPARE(frame.size(), QSize(160, 120));
        // x=20 lies in the red left half and x=140 in the blue right half.
        QVERIFY(reddish(frame.pixel(20, 60)));
        QVERIFY(bluish(frame.pixel(140, 60)));
        // The clip is 1 s long. More than 900 ms leaves room for rounding of the reported
        // duration.
        QTRY_VERIFY(player->observed().duration && *player->observed().duration > 900ms);
    }

    // A file of another picture size gets frames of its own size in new
    // buffers (made off the GUI thread), never the last file's.
    void aNewPictureSizeGetsItsOwnFrames()
    {
        const QString small = halvesMp4();
        // Colours swapped to blue on the left and red on the right. Stacking two 320x480 sources
        // gives 640x480.
        const QString large =
            fixtures::media("large_halves.mp4", {"-f", "lavfi", "-i",
                                                 "color=c=blue:s=320x480:r=25:d=1 [l]; "
                                                 "color=c=red:s=320x480:r=25:d=1 [r]; [l][r] hstack [out0]",
                                                 "-c:v", "libx264", "-pix_fmt", "yuv420p"});
        QVERIFY(!small.isEmpty() && !large.isEmpty());
        auto player = makePlayer();
        QVERIFY(player);
        // Small, large, then small again, so a return to the first size is checked as well as a
        // change away from it.
        for (const auto& [path, size, leftRed] :
             {std::tuple{small, QSize(160, 120), true}, std::tuple{large, QSize(640, 480), false},
              std::tuple{small, QSize(160, 120), true}}) {
            const auto result = openAndWait(*player, path);
            QVERIFY(result && result->ok);
            // Waits for a frame of the new size. A frame left over from the previous file would
            // have the old size.
            QTRY_VERIFY_WITH_TIMEOUT(player->currentFrame().size() == size, 10000);
            const QImage frame = player->currentFrame();
            // Each new buffer starts on a 64-byte boundary.
            QCOMPARE(quintptr(frame.constBits()) % 64, quintptr(0));
            const QRgb left = frame.pixel(size.width() / 8, size.height() / 2);
            const QRgb right = frame.pixel(size.width() * 7 / 8, size.height() / 2);
            // The side of each colour tells the two files apart, so a stale picture of the same
            // size would fail here.
            QVERIFY(leftRed ? reddish(left) && bluish(right) : bluish(left) && reddish(right));
            QVERIFY(player->frameBuffersHeld() <= MpvPlayer::frameBufferCount);
        }
    }

    void clipAtTheMediaEndLoops()
    {
        // A 2 s clip, so a clip near its end starts around 1.6 s.
        const QString path = fixtures::media("end.mp4", {"-f", "lavfi", "-i", "testsrc2=s=160x120:r=25:d=2", "-c:v",
                                                         "libx264", "-pix_fmt", "yuv420p"});
        QTemporaryDir programDir;
        pellorin::PellorinHome home(homeEnvironment(programDir.path()));
        home.resize(1000, 700);
        home.show();
        pellorin::PellorinHomeProbe probe{home};
        // The home's factory is makePlayer, so the player it makes is an MpvPlayer and static_cast
        // is enough.
        auto* player = static_cast<MpvPlayer*>(probe.makePlayer());
        QVERIFY(player);
        const auto result = openAndWait(*player, path);
        QVERIFY(result && result->ok);
        // Tells the home that the player now has path open, which it needs before previewing a
        // clip.
        probe.openedInPlayer(path);
        // The effective duration is known only once the player has observed it, hence the retry.
        QTRY_VERIFY(probe.effectiveDuration() > 1s);
        const Micros duration = probe.effectiveDuration();

        // The clip ends where the media ends; the last position stays short
        // of it, and libmpv pauses there.
        QList<Micros> positions;
        // Every reported position is recorded in order, so looped can look for a jump back.
        connect(player, &pellorin::PreviewPlayer::positionChanged, this, [&](Micros p) { positions.append(p); });
        // Plays a looping clip from 400 ms before the end to the end itself.
        probe.previewLoopingClip(duration - 400ms, duration);
        // True once a position within 150 ms of the end is followed by one more than 300 ms before
        // it. With a 2 s duration, 1.90 s followed by 1.62 s counts as a loop.
        auto looped = [&] {
            bool nearEnd = false;
            for (const Micros p : positions) {
                if (p >= duration - 150ms) nearEnd = true;
                else if (nearEnd && p < duration - 300ms) return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(looped(), 10000);
        QVERIFY(probe.clipPreviewEnd());
        QVERIFY(!player->observed().paused || probe.clipPreviewEnd());
    }

    // Three kinds of input that cannot be opened as media.
    void openFailsWithErrorText_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing file") << "missing";
        QTest::newRow("random bytes") << "random";
        QTest::newRow("folder") << "folder";
    }
    void openFailsWithErrorText()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        // By default the path is a file that was never created in the empty directory.
        QString path = dir.filePath("nothing.mp4");
        if (kind == "random") {
            QFile file(dir.filePath("noise.mp4"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A fixed seed makes the 64 KiB of noise the same on every run.
            QRandomGenerator generator(7);
            QByteArray bytes(64 * 1024, Qt::Uninitialized);
            for (char& c : bytes) c = char(generator.bounded(256));
            file.write(bytes);
            path = file.fileName();
        } else if (kind == "folder") {
            // A playable file inside the folder must not be opened in its place.
            QVERIFY(QFile::copy(halvesMp4(), dir.filePath("inside.mp4")));
            // The folder itself is opened, with a playable file inside it.
            path = dir.path();
        }
        auto player = makePlayer();
        QVERIFY(player);
        const auto result = openAndWait(*player, path);
        QVERIFY(result);
        QVERIFY(!result->ok);
        QVERIFY2(!result->error.isEmpty(), qPrintable(kind));
        // The error text is printed to the test log for each kind.
        qInfo("%s: %s", qPrintable(kind), qPrintable(result->error));
        // Seeks after a failed open fail too.
        std::optional<PlayerResult> seek;
        // An exact seek to 1 s with nothing open must report failure rather than never answer.
        player->seek(1s, SeekMode::exact, [&](const PlayerResult& r) { seek = r; });
        QTRY_VERIFY(seek);
        QVERIFY(!seek->ok);
        if (kind == "folder") {
            // Nothing inside it was opened.
            QVERIFY(!player->observed().duration);
        }
    }

    void opensPausedAndRendersOpaqueFrame()
    {
        auto player = makePlayer();
        QVERIFY(player);
        const auto result = openAndWait(*player, halvesMp4());
        QVERIFY(result && result->ok);
        QTRY_VERIFY(!player->currentFrame().isNull());
        const QImage frame = player->currentFrame();
        QCOMPARE(frame.size(), QSize(160, 120));
        // Frames come as premultiplied ARGB32.
        QCOMPARE(frame.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(quintptr(frame.constBits()) % 64, quintptr(0));
        // The row stride is a multiple of 64 as well, so every row starts aligned, not only the
        // first.
        QCOMPARE(frame.bytesPerLine() % 64, 0);
        // Fully opaque alpha.
        QCOMPARE(qAlpha(frame.pixel(10, 60)), 255);
        QVERIFY(reddish(frame.pixel(10, 60)));
        QVERIFY(bluish(frame.pixel(150, 60)));
        // Opening leaves the player paused without a call to pause.
        QVERIFY(player->observed().paused);
        QTRY_VERIFY(player->observed().duration.has_value());
    }

    // Playing renders into a few reused buffers: a frame somebody still holds
    // is never written to, the number of buffers stays bounded, and a frame
    // after many is still the decoder's frame at its time.
    void framesStayRightWhileBuffersAreReused()
    {
        // An 8 s, 25 fps, 320x240 pattern with a keyframe every 25 frames, one per second.
        const QString path = fixtures::media("moving.mp4", {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=8", "-c:v",
                                                            "libx264", "-g", "25", "-pix_fmt", "yuv420p"});
        QVERIFY(!path.isEmpty());
        auto player = makePlayer();
        QVERIFY(player);
        // As the surface does: the latest frame is kept until the next one.
        QImage shown;
        // One frame kept much longer, as a slow painter or a grab would.
        QImage held, heldCopy;
        // The distinct buffer addresses seen in frames. Their count bounds how many buffers were
        // used.
        QSet<const uchar*> buffers;
        int mostBuffers = 0;
        // A buffer copied on write instead of reused loses the alignment.
        int unaligned = 0;
        // Runs for each ready frame, replacing shown and so releasing the previous frame, as the
        // surface does.
        connect(player.get(), &MpvPlayer::frameReady, this, [&] {
            shown = player->currentFrame();
            if (shown.isNull()) return;
            buffers.insert(shown.constBits());
            // Counts frames whose data start is not on a 64-byte boundary.
            if (quintptr(shown.constBits()) % 64 != 0) ++unaligned;
            mostBuffers = std::max(mostBuffers, player->frameBuffersHeld());
            // After 5 rendered frames, one frame is kept along with a deep copy. If its buffer
            // were reused, held would no longer equal heldCopy.
            if (held.isNull() && player->renderedFrames() >= 5) {
                held = shown;
                heldCopy = shown.copy();
            }
        });
        const auto result = openAndWait(*player, path);
        QVERIFY(result && result->ok);
        player->play();
        QTRY_VERIFY_WITH_TIMEOUT(player->renderedFrames() > 60, 15000);
        player->pause();
        QTRY_VERIFY(player->observed().paused);
        QVERIFY(!held.isNull());
        // The held frame's pixels are unchanged after more than 60 further frames.
        QVERIFY(held == heldCopy);
        QCOMPARE(unaligned, 0);
        QVERIFY2(mostBuffers <= MpvPlayer::frameBufferCount, qPrintable(QString::number(mostBuffers)));
        // The pool, and one buffer given a new one while the held frame kept its own.
        QVERIFY2(buffers.size() <= MpvPlayer::frameBufferCount + 1, qPrintable(QString::number(buffers.size())));

        // A frame rendered into a reused buffer is the decoder's frame.
        const int index = 175;
        // ffmpeg's luma planes of frame 175 and of frame 174, to compare the shown frame against.
        const QByteArray decoded = fixtures::lumaFrame(path, index);
        const QByteArray decodedBefore = fixtures::lumaFrame(path, index - 1);
        // Returns the PSNR of the current frame's luma against the target frame and against the
        // frame before it.
        const auto psnrs = [&] {
            const QByteArray shown = fixtures::imageLuma(player->currentFrame());
            return std::pair(fixtures::psnr(shown, decoded), fixtures::psnr(shown, decodedBefore));
        };
        const auto psnrText = [&] {
            const auto [match, neighbour] = psnrs();
            return QString("%1 dB, the frame before %2 dB").arg(match).arg(neighbour);
        };
        const qint64 before = player->renderedFrames();
        std::optional<PlayerResult> seek;
        // An exact seek to 7,000,000 us, the time of frame 175.
        player->seek(Micros(index * 40000), SeekMode::exact, [&](const PlayerResult& r) { seek = r; });
        QTRY_VERIFY(seek && seek->ok);
        // Waits for a frame rendered after the seek and for a position within 1 ms of the target.
        QTRY_VERIFY(player->renderedFrames() > before && player->observed().position &&
                    qAbs((*player->observed().position - Micros(index * 40000)).count()) < 1000);
        // The frame shown there has reached the surface's handler.
        QTRY_VERIFY(buffers.contains(player->currentFrame().constBits()));
        // The match must exceed 25 dB and beat the neighbouring frame by 3 dB, so landing one
        // frame early fails.
        QTRY_VERIFY2(psnrs().first > 25 && psnrs().first > psnrs().second + 3, qPrintable(psnrText()));
        QVERIFY(player->frameBuffersHeld() <= MpvPlayer::frameBufferCount);
        // The held frame is still untouched after the seek.
        QVERIFY(held == heldCopy);
    }

    void seekBeforeOpenWaitsForIt()
    {
        auto player = makePlayer();
        QVERIFY(player);
        std::optional<PlayerResult> opened, first, second;
        // The open and two seeks are issued back to back, before the open has completed.
        player->open(halvesMp4(), [&](const PlayerResult& r) { opened = r; });
        player->seek(200ms, SeekMode::exact, [&](const PlayerResult& r) { first = r; });
        player->seek(600ms, SeekMode::exact, [&](const PlayerResult& r) { second = r; });
        QTRY_VERIFY(opened && second);
        QVERIFY(opened->ok);
        QVERIFY2(second->ok, qPrintable(second->error));
        QVERIFY(first && !first->ok);  // superseded by the later one
        // The position ends near 600 ms, the target of the later seek.
        QTRY_VERIFY(player->observed().position && qAbs((*player->observed().position - 600ms).count()) < 1000);
    }

    // Relative paths, URLs, lavfi sources, option-like text and network-share paths are all to be
    // refused.
    void onlyLocalFilesAreOpened_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("relative") << "movie.mp4";
        QTest::newRow("url") << "http://127.0.0.1:9/movie.mp4";
        QTest::newRow("lavfi") << "av://lavfi:testsrc";
        QTest::newRow("option-like") << "-version";
        QTest::newRow("network share") << "//127.0.0.1/share/movie.mp4";
    }
    void onlyLocalFilesAreOpened()
    {
        QFETCH(QString, path);
        auto player = makePlayer();
        QVERIFY(player);
        const auto open = openAndWait(*player, path);
        QVERIFY(open && !open->ok);
        // Refused with the "Not an absolute local path: " prefix rather than passed on to the
        // player.
        QVERIFY2(open->error.startsWith("Not an absolute local path: "), qPrintable(open->error));
        // A refused path leaves the player usable for a real file.
        QVERIFY(openAndWait(*player, halvesMp4())->ok);
        std::optional<PlayerResult> added;
        // addSubtitle applies the same check to its path.
        player->addSubtitle(path, "x", "auto", [&](const PlayerResult& r) { added = r; });
        QTRY_VERIFY(added);
        QVERIFY(!added->ok);
        QVERIFY(added->error.startsWith("Not an absolute local path: "));
    }

    // A subtitle may also be named by its file URI, which names a local file.
    void subtitleNamedByFileUri()
    {
        QTemporaryDir dir;
        // The name has a space and a '#', which the file URI form percent-encodes.
        QFile srt(dir.filePath("cue #1.srt"));
        QVERIFY(srt.open(QIODevice::WriteOnly));
        // A single cue shown from 0 to 5 s.
        srt.write("1\n00:00:00,000 --> 00:00:05,000\nCue\n");
        srt.close();
        auto player = makePlayer();
        QVERIFY(player);
        QVERIFY(openAndWait(*player, halvesMp4())->ok);
        std::optional<PlayerResult> added;
        player->addSubtitle(QUrl::fromLocalFile(srt.fileName()).toString(), "x", "auto",
                            [&](const PlayerResult& r) { added = r; });
        QTRY_VERIFY(added);
        QVERIFY2(added->ok, qPrintable(added->error));
    }

    void quarterTurnedVideoRendersUpright_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("rotation");
        QTest::newRow("90") << "90" << 90;
        QTest::newRow("270") << "270" << 270;
    }
    void quarterTurnedVideoRendersUpright()
    {
        QFETCH(QString, tag);
        QFETCH(int, rotation);
        // The stream is copied unchanged, and only a rotation tag is added to its metadata.
        const QString path =
            fixtures::media("rot" + tag + ".mp4", {"-i", halvesMp4(), "-c", "copy", "-metadata:s:v:0", "rotate=" + tag});
        QVERIFY(!path.isEmpty());
        // FFmpeg's own upright picture: which colour is on top.
        QByteArray rgb;
        // ffmpeg decodes the first frame to raw rgb24, rotated upright, as the reference.
        fixtures::run(fixtures::ffmpeg(),
                      {"-v", "error", "-i", path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"}, &rgb);
        // Upright, the picture is 120 wide by 160 tall with 3 bytes per pixel.
        QCOMPARE(rgb.size(), 120 * 160 * 3);
        // Reads the red byte of the pixel at row 5, column 60.
        const bool redOnTop = uchar(rgb[(5 * 120 + 60) * 3]) > 150;

        auto player = makePlayer();
        QVERIFY(player);
        // The rotation is set before opening so that the first frame already comes upright.
        player->setVideoRotation(rotation);
        const auto result = openAndWait(*player, path);
        QVERIFY(result && result->ok);
        // Waits until frames come in the turned 120x160 size.
        QTRY_VERIFY(player->currentFrame().size() == QSize(120, 160));
        const QImage frame = player->currentFrame();
        // Top row 5 and bottom row 154 must match ffmpeg's upright picture.
        QCOMPARE(reddish(frame.pixel(60, 5)), redOnTop);
        QCOMPARE(bluish(frame.pixel(60, 5)), !redOnTop);
        QCOMPARE(reddish(frame.pixel(60, 154)), !redOnTop);
    }

    // The playing preview with a subtitle cue; with PELLORIN_SCREENSHOT_DIR
    // set the window is saved.
    void playingPreviewOnTheHomeScreen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rotation");
        QTest::newRow("landscape") << "preview-landscape.png" << 0;
        QTest::newRow("rotated") << "preview-rotated.png" << 90;
    }
    void playingPreviewOnTheHomeScreen()
    {
        QFETCH(QString, name);
        QFETCH(int, rotation);
        // A 20 s, 1280x720, 30 fps clip. The rotated row reuses it with a rotation tag.
        const QString landscape =
            fixtures::media("shot.mp4", {"-f", "lavfi", "-i", "testsrc2=s=1280x720:r=30:d=20", "-c:v", "libx264",
                                         "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
        const QString path =
            rotation == 0
                ? landscape
                : fixtures::media("shot-rot90.mp4", {"-i", landscape, "-c", "copy", "-metadata:s:v:0", "rotate=90"});
        QTemporaryDir dir;
        QFile srt(dir.filePath("cues.srt"));
        QVERIFY(srt.open(QIODevice::WriteOnly));
        // A two-line cue covering the whole clip, so it shows wherever playback is.
        srt.write("1\n00:00:00,000 --> 00:00:20,000\nThe preview draws this cue\nover the picture\n");
        srt.close();

        pellorin::PellorinApp window;
        auto* home = new pellorin::PellorinHome(homeEnvironment(dir.path()));
        window.setHome(home);
        window.resize(1280, 800);
        window.show();
        pellorin::PellorinHomeProbe probe{*home};
        auto* player = static_cast<MpvPlayer*>(probe.makePlayer());
        QVERIFY(player);
        player->setVideoRotation(rotation);
        const auto result = openAndWait(*player, path);
        QVERIFY(result && result->ok);
        probe.openedInPlayer(path);
        probe.showSubtitleFile(srt.fileName());
        // Seeks to 2 s without a callback, then plays.
        player->seek(2s);
        player->play();
        QTRY_VERIFY(!player->observed().paused);
        QTRY_VERIFY_WITH_TIMEOUT(player->renderedFrames() > 10, 10000);
        // The cue text reaches the surface's model while playing.
        QTRY_COMPARE(probe.surface()->model().subtitleText, QString("The preview draws this cue\nover the picture"));
        QVERIFY(probe.surface()->isVisible());
        // A 90-degree turn swaps the frame to 720x1280.
        QCOMPARE(probe.surface()->model().frame.size(), rotation ? QSize(720, 1280) : QSize(1280, 720));
        player->pause();
        QTRY_VERIFY(player->observed().paused);
        QTRY_VERIFY(probe.surface()->model().frame.size().isValid());
        // Grabs the whole window as it is painted.
        const QImage shot = window.grab().toImage();
        const QRectF picture = probe.surface()->pictureRect();
        const QPoint centre = probe.surface()->mapTo(&window, picture.center().toPoint());
        // The picture's centre, mapped to window coordinates, is not black, so a frame was painted
        // there.
        QVERIFY(shot.pixelColor(centre) != QColor(Qt::black));
        const QString shots = qEnvironmentVariable("PELLORIN_SCREENSHOT_DIR");
        // The screenshot is saved only when PELLORIN_SCREENSHOT_DIR is set.
        if (!shots.isEmpty()) QVERIFY(shot.save(QDir(shots).filePath(name)));
    }

    void frameStepsLandOnConsecutiveFrames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<double>("fps");
        QTest::addColumn<int>("startMs");
        QTest::addColumn<bool>("transportStream");
        // MPEG-TS at 25 fps, shifted 10 s by -output_ts_offset. A keyframe every 100 frames means
        // one every 4 s.
        QTest::newRow("mpeg-ts with a start offset")
            << fixtures::media("steps.ts", {"-f", "lavfi", "-i", "testsrc2=s=640x360:r=25:d=8", "-c:v", "libx264", "-g",
                                            "100", "-pix_fmt", "yuv420p", "-output_ts_offset", "10"})
            << 25.0 << 3000 << true;
        // 240 fps with a keyframe every 240 frames, one per second.
        QTest::newRow("240 fps") << fixtures::media("steps240.mp4",
                                                    {"-f", "lavfi", "-i", "testsrc2=s=160x120:r=240:d=2", "-c:v",
                                                     "libx264", "-g", "240", "-pix_fmt", "yuv420p"})
                                 << 240.0 << 1000 << false;
    }
    void frameStepsLandOnConsecutiveFrames()
    {
        QFETCH(QString, path);
        QFETCH(double, fps);
        QFETCH(int, startMs);
        QFETCH(bool, transportStream);
        QVERIFY(!path.isEmpty());
        const QList<Micros> frames = frameTimes(path);
        QVERIFY(frames.size() > 20);
        // Index of the first frame at or after startMs on the rebased clock.
        const auto startFrame = std::lower_bound(frames.begin(), frames.end(), Micros(startMs * 1000)) - frames.begin();
        // Ten steps need eleven frames from the start frame onwards.
        QVERIFY(startFrame + 11 < frames.size());

        auto player = makePlayer();
        QVERIFY(player);
        const auto result = openAndWait(*player, path);
        QVERIFY(result && result->ok);
        if (transportStream) {
            // Keyframes every 4 s.
            player->setHrSeekDemuxerOffset(pellorin::preview::hrSeekDemuxerOffset({0s, 4s}, 8s));
        }
        const Micros step = pellorin::preview::frameSeekStep(fps);
        const Micros nudge = pellorin::preview::frameStepNudge(step);
        // Seeks exactly to target plus nudge. It succeeds once the seek has answered and the
        // position is within 0.5 ms of expected, and gives up after 5 s with a warning of both
        // times.
        auto landsOn = [&](Micros target, Micros expected) {
            std::optional<PlayerResult> seek;
            player->seek(target + nudge, SeekMode::exact, [&](const PlayerResult& r) { seek = r; });
            QElapsedTimer timer;
            timer.start();
            while (timer.elapsed() < 5000) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
                const auto position = player->observed().position;
                if (seek && position && qAbs((*position - expected).count()) < 500) return true;
            }
            qWarning("target %lld us: position %lld us, expected %lld us", qlonglong(target.count()),
                     qlonglong(player->observed().position.value_or(-1us).count()), qlonglong(expected.count()));
            return false;
        };
        QVERIFY(landsOn(frames[startFrame], frames[startFrame]));
        // base advances by step rather than jumping to ffprobe's times, so each seek builds on the
        // previous target as frame stepping does.
        Micros base = frames[startFrame];
        for (int i = 1; i <= 10; ++i) {
            const Micros target = base + step;
            QVERIFY2(landsOn(target, frames[startFrame + i]), qPrintable(QString("step %1").arg(i)));
            base = target;
        }
    }
};

QTEST_MAIN(TestMpvPlayer)
#include "test_mpv_player.moc"
