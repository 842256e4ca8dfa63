// The preview's costs: render plus paint of a 1080p frame into a 1280×720
// surface, the share of a 1080p60 file's frames shown while playing, a
// keyframe seek against a bare ffmpeg decode of the same frame, and the
// GUI time of one position update with 100 clips loaded.
//
// preview_bench <work folder>  (media are made there with ffmpeg)

#include <algorithm>
#include <chrono>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>

#include "app/home/pellorin_home.h"
#include "app/preview/video_surface.h"
#include "bench_support.h"
#include "playback/mpv_player.h"
#include "services/preview_runtime.h"
#include "support/fake_player.h"

using namespace std::chrono_literals;
using Micros = std::chrono::microseconds;

namespace pellorin {

// Puts the home screen straight into the state a loaded hour-long 1080p60 movie with clips would
// leave. It sets its members directly, so no file is probed and no media is opened.
struct PellorinHomeProbe {
    PellorinHome& home;
    void load(int clips)
    {
        home.createPreviewPlayer();  // as the first media load makes it
        MediaStreamInfo::Fields video;
        video.codecType = QStringLiteral("video");
        video.width = 1920;
        video.height = 1080;
        video.frameRate = 60.0;
        MediaInfo::Fields info;
        info.path = QStringLiteral("/media/movie.mp4");
        info.duration = 3600s;
        info.streams = {MediaStreamInfo(video)};
        home.m_loadedMedia.probe = MediaInfo(info);
        home.m_loadedMedia.path = info.path;
        home.m_inputPathController.setText(info.path);
        home.m_previewState.mediaOpened = true;
        QList<ClipItem> list;
        // Clip i spans i×30 s to i×30 s + 20 s, so the third clip (i = 2) runs from 60 s to 80 s.
        // The hundredth ends at 2990 s, inside the 3600 s duration.
        for (int i = 0; i < clips; ++i) {
            ClipItem::Fields fields;
            fields.id = QString::number(i + 1);
            fields.name = QStringLiteral("Clip %1").arg(i + 1);
            fields.start = Micros(i * 30'000'000LL);
            fields.end = Micros(i * 30'000'000LL + 20'000'000);
            list.append(ClipItem(fields));
        }
        // The clip list and the first-clip selection are set before requestRebuild, so the rebuild
        // it asks for sees the whole loaded state.
        home.m_clipList.m_clips = list;
        home.m_clipList.m_selectedClipIndex = 0;
        home.requestRebuild();
    }
};

}  // namespace pellorin

namespace {

using bench::median;

QTextStream out(stdout);

// Takes the list by value, so sorting leaves the caller's list unchanged. It picks index floor(p ×
// n), clamped to the last element: with 300 values and p = 0.9 it picks index 270, and with 10
// values it picks index 9, the largest. An empty list gives 0.
double percentile(QList<double> values, double p)
{
    if (values.isEmpty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min<qsizetype>(values.size() - 1, qsizetype(p * values.size()))];
}

// An existing file of that name is reused without checking how it was made, so changed arguments
// only take effect once the file is deleted. An empty string means ffmpeg exited with a nonzero
// code.
QString make(const QString& dir, const QString& name, const QStringList& args)
{
    const QString path = QDir(dir).filePath(name);
    if (QFileInfo::exists(path)) return path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args + QStringList{path});
    ffmpeg.waitForFinished(-1);
    return ffmpeg.exitCode() == 0 ? path : QString();
}

// Keeps the event loop turning for `ms` milliseconds, so timers, player signals and paints are
// delivered while waiting. Each turn waits at most 5 ms for an event.
void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// The condition is checked before every turn, so one that already holds returns true at once.
// False means more than `ms` milliseconds passed first, and [[nodiscard]] makes each caller handle
// that timeout.
template <typename Condition>
[[nodiscard]] bool waitFor(Condition condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 2);
    }
    return true;
}

// Opens with the nullAudio option. It waits up to 10 s for the open callback to report success,
// then up to 5 s for a first frame. On any failure it prints the reason and returns nullptr, which
// every caller treats as the end of the run.
std::unique_ptr<pellorin::MpvPlayer> openPlayer(const QString& path)
{
    QString error;
    auto player = pellorin::MpvPlayer::create(pellorin::PreviewRuntime::libraryPath(), {.nullAudio = true}, &error);
    if (!player) {
        out << "player: " << error << Qt::endl;
        return nullptr;
    }
    bool done = false, ok = false;
    player->open(path, [&](const pellorin::PlayerResult& r) {
        done = true;
        ok = r.ok;
    });
    if (!waitFor([&] { return done; }, 10000) || !ok) {
        out << "the player did not open " << path << Qt::endl;
        return nullptr;
    }
    if (!waitFor([&] { return !player->currentFrame().isNull(); }, 5000)) {
        out << "the player showed no frame of " << path << Qt::endl;
        return nullptr;
    }
    return player;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The screen opens only full paths.
    const QString dir = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath()).absolutePath();
    QDir().mkpath(dir);
    // Twelve seconds of a 1920×1080 test pattern at 60 fps. -g 600 allows a keyframe gap of up to
    // ten seconds.
    const QString hd60 = make(dir, "hd60.mp4",
                              {"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=60:d=12", "-c:v", "libx264", "-preset",
                               "veryfast", "-g", "600", "-pix_fmt", "yuv420p"});
    if (hd60.isEmpty()) return 1;

    // 0. Creating the player (start-up does it before the first frame).
    {
        QList<double> createMs;
        // Each player is destroyed at the end of its iteration, so all five are fresh creations.
        // The first is printed apart because it can also carry one-time loading costs.
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer timer;
            timer.start();
            QString error;
            auto player = pellorin::MpvPlayer::create(pellorin::PreviewRuntime::libraryPath(), {}, &error);
            createMs.append(double(timer.nsecsElapsed()) / 1e6);
        }
        out << "player creation: median " << median(createMs) << " ms (first " << createMs.first() << " ms)" << Qt::endl;
    }

    // 1. Render plus paint into a 1280×720 surface while playing.
    {
        auto player = openPlayer(hd60);
        if (!player) return 1;
        pellorin::VideoSurface surface;
        surface.resize(1280, 720);
        surface.show();
        QList<double> renderMs, paintMs, totalMs;
        // The surface is the connection's context, so the handler is dropped with it. The timer
        // covers only setFrame and the synchronous repaint. The render time comes from the
        // player's own measurement of its last render.
        QObject::connect(player.get(), &pellorin::PreviewPlayer::frameReady, &surface, [&] {
            QElapsedTimer timer;
            timer.start();
            surface.setFrame(player->currentFrame());
            surface.repaint();
            const double paint = double(timer.nsecsElapsed()) / 1e6;
            const double render = double(player->lastRenderNanoseconds()) / 1e6;
            renderMs.append(render);
            paintMs.append(paint);
            totalMs.append(render + paint);
        });
        // Playback is judged by how far the position moved, not by the 5 s of spinning, so a slow
        // start of play() is not counted as dropped frames.
        const qint64 framesBefore = player->renderedFrames();
        const Micros startPosition = player->observed().position.value_or(0us);
        player->play();
        spin(5000);
        player->pause();
        const Micros played = player->observed().position.value_or(0us) - startPosition;
        const qint64 shown = player->renderedFrames() - framesBefore;
        // Frames the source held in the played span: for example 5.0 s × 60 = 300. If 270 were
        // shown, that prints 90 %.
        const double source = double(played.count()) / 1e6 * 60.0;
        out << "render+paint 1080p -> 1280x720: median " << median(totalMs) << " ms (render " << median(renderMs)
            << ", paint " << median(paintMs) << "), p90 " << percentile(totalMs, 0.9) << " ms, " << totalMs.size()
            << " frames" << Qt::endl;
        out << "1080p60 playback: " << shown << " frames shown of " << qRound(source) << " in "
            << double(played.count()) / 1e6 << " s (" << (source > 0 ? 100.0 * double(shown) / source : 0) << " %)"
            << Qt::endl;
    }

    // 2. Keyframe seeks against ffmpeg decoding the same frame.
    {
        // Thirty frames per second with -g 60 keeps keyframes at most two seconds apart. Every
        // target below is a whole even second.
        const QString gop = make(dir, "hd-gop2.mp4",
                                 {"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30:d=20", "-c:v", "libx264", "-preset",
                                  "veryfast", "-g", "60", "-pix_fmt", "yuv420p"});
        auto player = openPlayer(gop);
        if (!player) return 1;
        QList<double> seekMs, ffmpegMs;
        // The targets jump back and forth, so seeks run in both directions rather than always
        // forward.
        for (int t : {4, 10, 16, 6, 12, 2, 18, 8}) {
            const Micros target = Micros(t * 1'000'000LL);
            const qint64 before = player->renderedFrames();
            QElapsedTimer timer;
            timer.start();
            player->seek(target, pellorin::SeekMode::keyframe);
            if (!waitFor(
                    [&] {
                        const auto p = player->observed().position;
                        // Settled means a frame newer than the seek was rendered and the position
                        // is within 20 ms (20000 µs) of the target. A frame left over from before
                        // the seek does not count.
                        return player->renderedFrames() > before && p && qAbs((*p - target).count()) < 20000;
                    },
                    10000)) {
                out << "the keyframe seek to " << t << " s did not settle" << Qt::endl;
                return 1;
            }
            seekMs.append(double(timer.nsecsElapsed()) / 1e6);
            QProcess ffmpeg;
            timer.restart();
            // This time includes starting the ffmpeg process. -f null decodes the frame and
            // discards it.
            ffmpeg.start("ffmpeg",
                         {"-v", "error", "-ss", QString::number(t), "-i", gop, "-frames:v", "1", "-f", "null", "-"});
            ffmpeg.waitForFinished(-1);
            ffmpegMs.append(double(timer.nsecsElapsed()) / 1e6);
        }
        out << "keyframe seek settles: median " << median(seekMs) << " ms; ffmpeg -ss … -frames:v 1: median "
            << median(ffmpegMs) << " ms; ratio " << median(seekMs) / median(ffmpegMs) << Qt::endl;
    }

    // 3. One position update with 100 clips, on the home screen.
    {
        // Set only when the screen calls createPlayer, which load() triggers through
        // createPreviewPlayer. It must be non-null before the loop below dereferences it.
        pellorin::FakePreviewPlayer* fake = nullptr;
        pellorin::HomeEnvironment env;
        env.previewAvailable = [] { return true; };
        env.createPlayer = [&]() -> std::unique_ptr<pellorin::PreviewPlayer> {
            auto p = std::make_unique<pellorin::FakePreviewPlayer>();
            fake = p.get();
            return p;
        };
        env.displays = [] {
            return QList<pellorin::DisplayInfo>{pellorin::DisplayInfo{.id = "main",
                                                                      .size = QSizeF(1920, 1080),
                                                                      .visiblePosition = QPointF(0, 0),
                                                                      .visibleSize = QSizeF(1920, 1080)}};
        };
        pellorin::PellorinHome home(env);
        home.resize(1280, 800);
        home.show();
        pellorin::PellorinHomeProbe{home}.load(100);
        // Lets the first rebuild and its paint finish, so they are not counted in the first
        // update.
        spin(300);
        QList<double> updateMs;
        for (int i = 1; i <= 300; ++i) {
            QElapsedTimer timer;
            timer.start();
            // Positions advance in 16,667 µs steps, one 60 fps frame each. The 60th update lands
            // at 1,000,020 µs, and all 300 cover five seconds of media.
            fake->emitPosition(Micros(i * 16'667LL));
            QCoreApplication::processEvents();  // the repaint it caused
            updateMs.append(double(timer.nsecsElapsed()) / 1e6);
        }
        out << "position update, 100 clips: median " << median(updateMs) << " ms, p90 " << percentile(updateMs, 0.9)
            << " ms" << Qt::endl;
    }
    return 0;
}
