// Resident memory while playing a file: the preview's player and surface
// against a bare Qt + libmpv player (software render API, one image reused,
// painted scaled) of the same file.
//
//   playing_memory_bench bare|preview <file> [seconds]
//
// Prints the median and the largest resident size sampled while playing,
// after a warm-up second.
#include <algorithm>
#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <mpv/client.h>
#include <mpv/render.h>

#include "app/preview/video_surface.h"
#include "bench_support.h"
#include "playback/mpv_player.h"
#include "services/preview_runtime.h"

namespace {

// Owns an mpv handle and a software render context; mpv reports new frames through a callback, and
// the widget renders each one into one reused image that it paints scaled.
class BarePlayer : public QWidget {
public:
    explicit BarePlayer(const QByteArray& path)
    {
        m_handle = mpv_create();
        // With vo set to libmpv, frames come out only through the render API; keep-open holds the
        // player at the file's end instead of closing it.
        for (const auto& [name, value] :
             {std::pair{"vo", "libmpv"}, {"config", "no"}, {"ao", "null"}, {"keep-open", "yes"}, {"terminal", "no"}})
            mpv_set_option_string(m_handle, name, value);
        mpv_initialize(m_handle);
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        // The render context is made after mpv_initialize, with the software API, so frames land
        // in memory this widget owns.
        mpv_render_context_create(&m_render, m_handle, params);
        // libmpv may call this callback from its own threads and forbids rendering inside it, so
        // it only queues render() onto the widget's thread.
        mpv_render_context_set_update_callback(
            m_render,
            [](void* self) {
                QMetaObject::invokeMethod(
                    static_cast<BarePlayer*>(self), [self] { static_cast<BarePlayer*>(self)->render(); },
                    Qt::QueuedConnection);
            },
            this);
        // The file is loaded only once the render context and its callback are in place.
        const char* command[] = {"loadfile", path.constData(), nullptr};
        mpv_command(m_handle, command);
    }
    ~BarePlayer() override
    {
        // libmpv requires the render context to be freed before the core it belongs to is
        // destroyed.
        mpv_render_context_free(m_render);
        mpv_terminate_destroy(m_handle);
    }

    bool showedFrame() const { return !m_frame.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (m_frame.isNull()) return;
        // For example, a 640x480 frame in a 1280x720 widget fits to 960x720 and is drawn at x 160,
        // y 0.
        const QSize fitted = m_frame.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.drawImage(target, m_frame);
    }

private:
    void render()
    {
        // Nothing is rendered unless mpv reports a new frame, so repeated callbacks cost no copy.
        if (!(mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME)) return;
        int64_t w = 0, h = 0;
        // dwidth and dheight give the display size, with the aspect ratio already applied.
        mpv_get_property(m_handle, "dwidth", MPV_FORMAT_INT64, &w);
        mpv_get_property(m_handle, "dheight", MPV_FORMAT_INT64, &h);
        if (w <= 0 || h <= 0) return;
        // The image is reallocated only when the size changes, so every frame reuses one buffer;
        // on little-endian machines RGB32 has the byte layout of bgr0.
        if (m_frame.size() != QSize(int(w), int(h))) m_frame = QImage(int(w), int(h), QImage::Format_RGB32);
        int size[2] = {int(w), int(h)};
        // mpv writes rows at the image's own stride.
        size_t stride = size_t(m_frame.bytesPerLine());
        mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                     {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
                                     {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                     {MPV_RENDER_PARAM_SW_POINTER, m_frame.bits()},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context_render(m_render, params);
        update();
    }

    mpv_handle* m_handle = nullptr;
    mpv_render_context* m_render = nullptr;
    QImage m_frame;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: playing_memory_bench bare|preview <file> [seconds]\n");
        return 2;
    }
    const QByteArray mode = argv[1];
    const QString path = QString::fromLocal8Bit(argv[2]);
    // At least 2 seconds, so sampling continues after the one-second warm-up; the default of 10 at
    // 100 ms gives about 90 samples.
    const int seconds = argc > 3 ? std::max(2, atoi(argv[3])) : 10;

    std::unique_ptr<QWidget> window;
    std::unique_ptr<pellorin::MpvPlayer> player;
    BarePlayer* bare = nullptr;
    bool opened = false;
    if (mode == "bare") {
        // encodeName gives the path in the file system's encoding, which mpv expects.
        window = std::make_unique<BarePlayer>(QFile::encodeName(path));
        bare = static_cast<BarePlayer*>(window.get());
    } else {
        QString error;
        player = pellorin::MpvPlayer::create(pellorin::PreviewRuntime::libraryPath(), {.nullAudio = true}, &error);
        if (!player) {
            std::fprintf(stderr, "player: %s\n", qPrintable(error));
            return 1;
        }
        auto* surface = new pellorin::VideoSurface;
        window.reset(surface);
        // Each new frame of the player is handed to the surface to paint.
        QObject::connect(player.get(), &pellorin::MpvPlayer::frameReady, surface,
                         [&player, surface] { surface->setFrame(player->currentFrame()); });
        // A failed open ends the bench; playback starts only after a successful open.
        player->open(path, [&](const pellorin::PlayerResult& result) {
            if (!result.ok) bench::fail(QStringLiteral("open: %1").arg(result.error));
            opened = true;
            player->play();
        });
    }
    window->resize(1280, 720);
    window->show();

    QList<double> samples;
    QElapsedTimer clock;
    clock.start();
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        // The first second is warm-up and is not sampled.
        if (clock.elapsed() > 1000) samples.append(bench::residentMb());
        if (clock.elapsed() > seconds * 1000) app.quit();
    });
    sampler.start(100);
    app.exec();
    std::sort(samples.begin(), samples.end());
    // A mode that never got a frame on screen would measure an idle player, so the run fails.
    const bool played = bare ? bare->showedFrame() : opened && !player->currentFrame().isNull();
    if (!played) bench::fail(QStringLiteral("%1 showed no frame of %2").arg(QString::fromLatin1(mode), path));
    if (samples.isEmpty()) bench::fail(QStringLiteral("no memory sample was taken"));
    // With the samples sorted, the median is the middle entry (the upper middle for an even count)
    // and the largest is the last.
    std::printf("%s median %.1f MB, largest %.1f MB (%lld samples)\n", mode.constData(), samples[samples.size() / 2],
                samples.last(), qlonglong(samples.size()));
    // The player is destroyed before the surface its frames are connected to.
    player.reset();
    window.reset();
    return 0;
}
