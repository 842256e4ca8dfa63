// What the preview surface shows as files follow one another on the home
// screen with the real libmpv and ffprobe: no picture of another file, and a
// rotated file upright from its first frame whatever was open before, also
// on a busy machine.

#include <QtTest>

#include <QLabel>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include "app/home/pellorin_home.h"
#include "support/home_probe.h"
#include "app/preview/preview_area.h"
#include "app/preview/video_surface.h"
#include "playback/preview_player.h"
#include "support/frame_compare.h"
#include "support/media_fixtures.h"
#include "support/quiet_wait.h"
#include "support/real_preview_home.h"

using namespace std::chrono_literals;

using namespace pellorin;

namespace {

struct MediaHome {
    QTemporaryDir programDir;
    std::unique_ptr<PellorinHome> home;

    MediaHome()
    {
        home = std::make_unique<PellorinHome>(fixtures::realPreviewEnvironment(programDir.path()));
        home->resize(1280, 820);
        home->show();
        // The player the first media load makes.
        PellorinHomeProbe{*home}.makePlayer();
    }
    PellorinHomeProbe probe() { return PellorinHomeProbe{*home}; }
};

QString videoFile()
{
    return fixtures::media("area-landscape.mp4", {"-f", "lavfi", "-i", "testsrc2=s=320x180:r=25:d=4", "-c:v", "libx264",
                                                  "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p"});
}

QString rotatedFile()
{
    return fixtures::media("area-rotated.mp4", {"-i", videoFile(), "-c", "copy", "-metadata:s:v:0", "rotate=90"});
}

QString audioFile()
{
    return fixtures::media("area-audio.m4a", {"-f", "lavfi", "-i", "sine=frequency=440:duration=4", "-c:a", "aac"});
}

// Notes the first frame the surface is given after `arm`.
struct FirstFrame {
    QImage frame;
    bool armed = false;
    void arm()
    {
        frame = QImage();
        armed = true;
    }
};

// Busy loops on this many threads until destroyed.
struct CpuBurner {
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    explicit CpuBurner(int count)
    {
        for (int i = 0; i < count; ++i)
            threads.emplace_back([this] {
                volatile double x = 1.0;
                while (!stop.load(std::memory_order_relaxed)) x = x * 1.0000001 + 0.5;
            });
    }
    ~CpuBurner()
    {
        stop = true;
        for (std::thread& t : threads) t.join();
    }
};

}  // namespace

class HomePreviewMediaTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(!videoFile().isEmpty());
        QVERIFY(!rotatedFile().isEmpty());
        QVERIFY(!audioFile().isEmpty());
    }

    // After a video, an audio file shows the surface without any picture.
    void anAudioFileAfterAVideoShowsNoPicture()
    {
        MediaHome h;
        auto p = h.probe();
        QVERIFY(p.player());
        p.useFfmpeg();
        bool ended = false;
        p.loadBare(videoFile(), ended);
        QTRY_VERIFY_WITH_TIMEOUT(ended && p.previewOpened(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!p.surface()->model().frame.isNull(), 20000);

        p.loadBare(audioFile(), ended);
        // The old picture goes as the new file starts to load.
        QVERIFY(p.surface()->model().frame.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(ended && p.previewOpened(), 20000);
        QTRY_VERIFY(p.surface()->isVisible());
        EXPECT_NOTHING_FOR(500, (!p.surface()->model().frame.isNull() || !p.player()->currentFrame().isNull()),
                           "an audio file has no picture to show");
        QVERIFY(!p.area()->messageLabel()->isVisible());
        // Nothing but black on the area.
        const QImage shot = p.area()->grab().toImage();
        for (int y = 0; y < shot.height(); y += 7)
            for (int x = 0; x < shot.width(); x += 7)
                QVERIFY2(shot.pixelColor(x, y) == QColor(Qt::black), qPrintable(QString("%1,%2").arg(x).arg(y)));
    }

    // A file the player cannot open says so once its load has ended.
    void aFileThePlayerCannotOpenSaysSo()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("noise.mp4");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray bytes(256 * 1024, 0);
        quint32 state = 2463534242u;
        for (char& byte : bytes) {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            byte = char(state & 0xff);
        }
        file.write(bytes);
        file.close();
        MediaHome h;
        auto p = h.probe();
        p.useFfmpeg();
        bool ended = false;
        p.loadBare(videoFile(), ended);
        QTRY_VERIFY_WITH_TIMEOUT(!p.surface()->model().frame.isNull(), 20000);
        p.loadBare(path, ended);
        QTRY_VERIFY_WITH_TIMEOUT(ended, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(p.area()->messageLabel()->isVisible(), 20000);
        QCOMPARE(p.area()->messageLabel()->text(), "Preview unavailable for this media");
        QVERIFY(!p.surface()->isVisible());
        QVERIFY(p.surface()->model().frame.isNull());
    }

    // The first frame of a rotated file is upright whatever was open before,
    // beside processes that keep every core busy.
    void aRotatedFileIsUprightFromItsFirstFrame()
    {
        // FFmpeg's autorotated picture stands 180 wide and 320 high; the
        // sideways one libmpv decodes is 320 x 180. Which way up it turns is
        // the player's own test below.
        QByteArray rgb;
        QCOMPARE(fixtures::run(fixtures::ffmpeg(),
                               {"-v", "error", "-i", rotatedFile(), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                                "gray", "-"},
                               &rgb),
                 0);
        QCOMPARE(rgb.size(), 180 * 320);
        const QSize upright(180, 320);
        MediaHome h;
        auto p = h.probe();
        p.useFfmpeg();
        FirstFrame first;
        QObject::connect(p.player(), &PreviewPlayer::frameReady, h.home.get(), [&] {
            const QImage frame = p.player()->currentFrame();
            if (first.armed && !frame.isNull()) {
                first.frame = frame.copy();
                first.armed = false;
            }
        });
        const int cores = std::max(2, int(std::thread::hardware_concurrency()) / 2);
        CpuBurner burner(cores);
        for (int round = 0; round < 10; ++round) {
            bool ended = false;
            p.loadBare(videoFile(), ended);
            QTRY_VERIFY_WITH_TIMEOUT(ended && p.previewOpened() && !p.surface()->model().frame.isNull(), 30000);
            QCOMPARE(p.surface()->model().frame.size(), QSize(320, 180));

            first.arm();
            p.loadBare(rotatedFile(), ended);
            QTRY_VERIFY_WITH_TIMEOUT(!first.frame.isNull(), 30000);
            QVERIFY2(first.frame.size() == upright, qPrintable(QString("round %1: first frame %2 x %3")
                                                                   .arg(round)
                                                                   .arg(first.frame.width())
                                                                   .arg(first.frame.height())));
            QTRY_VERIFY_WITH_TIMEOUT(ended && p.previewOpened(), 30000);
            // What the surface keeps is upright too.
            QTRY_COMPARE(p.surface()->model().frame.size(), upright);
        }
    }

    // The player turns a file upright by itself, before any rotation is given.
    void thePlayerTurnsAFileWithoutBeingTold()
    {
        auto player = fixtures::silentRealPlayer();
        QVERIFY(player);
        std::optional<PlayerResult> opened;
        player->open(rotatedFile(), [&](const PlayerResult& r) { opened = r; });
        QTRY_VERIFY_WITH_TIMEOUT(opened, 20000);
        QVERIFY(opened->ok);
        QTRY_VERIFY_WITH_TIMEOUT(!player->currentFrame().isNull(), 20000);
        QCOMPARE(player->currentFrame().size(), QSize(180, 320));
        const double toUpright =
            fixtures::psnr(fixtures::imageLuma(player->currentFrame()), fixtures::firstLuma(rotatedFile()));
        QVERIFY2(toUpright > 25, qPrintable(QString::number(toUpright)));
    }
};

QTEST_MAIN(HomePreviewMediaTest)
#include "test_home_preview_media.moc"
