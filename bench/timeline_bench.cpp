// Timeline painting: the clip track of a one-hour file at 1,600 × 70 with
// 1,000 (or 100) clips and 100,000 keyframes, painted into an image as the
// timeline box paints its exposed rect; cold (layer rebuilt) and warm
// (layer cached) at zoom 1 and 8 and pixel ratio 1 and 2, a playhead move,
// and one refresh of a drag (a clip changed, the layer rebuilt).
//
//   timeline_bench [runs] [clips|keyframes]
//
// The second argument paints only the clips or only the keyframes, to see
// which part costs. QT_QPA_PLATFORM=offscreen is set here. Build with
// -DPELLORIN_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <QMouseEvent>
#include <QTemporaryDir>

#include "app/home/pellorin_home.h"
#include "app/timeline/timeline_view.h"
#include "bench_support.h"

using namespace pellorin;
using std::chrono::milliseconds;

namespace pellorin {

// Sets up the home screen's timeline for the drag measurement.
struct PellorinHomeProbe {
    // Holds a reference, so the home must outlive the probe.
    PellorinHome& home;
    // Writes the media path, a one-hour duration and the clip list straight into the home's state,
    // then asks for a rebuild. main pumps events afterwards so the timeline reflects these values.
    void setMediaAndClips(const QList<ClipItem>& clips)
    {
        home.m_loadedMedia.path = QStringLiteral("/media/one.mp4");
        home.m_inputPathController.setText(home.m_loadedMedia.path);
        home.m_previewState.playerDuration = std::chrono::hours(1);
        home.m_clipList.m_clips = clips;
        home.requestRebuild();
    }
    TimelineView* view() const { return home.m_timelineUi.view; }
    double trackTop() const { return home.timelineClipInteractionTop(); }
    double contentWidth() const { return home.timelineContentWidth(); }
    bool dragging() const
    {
        // True only when the pointer has a mode and that mode is not scroll, meaning the press
        // grabbed something on the track.
        return home.m_timelinePointer.mode() && home.m_timelinePointer.mode() != TimelineDragMode::scroll;
    }
};

}  // namespace pellorin

namespace {

using bench::median;

constexpr qint64 kHourMs = 3'600'000;
constexpr int kWidth = 1600;
constexpr int kHeight = 70;

QList<ClipItem> makeClips(int count)
{
    // A fixed seed, so every run times the same clip layout.
    std::mt19937 random(7);
    QList<ClipItem> clips;
    // Clips get equal slots. With 1,000 clips a slot is 3,600 ms, a start falls 0–899 ms into it
    // and a length is 1,800–5,399 ms, so many clips reach into the next slot. The slot must be at
    // least 4 ms or the modulo divides by zero.
    const qint64 slot = kHourMs / count;
    for (int i = 0; i < count; ++i) {
        const qint64 start = i * slot + qint64(random() % (slot / 4));
        const qint64 length = slot / 2 + qint64(random() % slot);  // some overlap the next
        clips.append(ClipItem({.id = QString::number(i),
                               .start = milliseconds(start),
                               .end = milliseconds(std::min(kHourMs, start + length)),
                               .name = QStringLiteral("clip_%1").arg(i)}));
    }
    return clips;
}

QList<std::chrono::microseconds> makeKeyframes(int count)
{
    QList<std::chrono::microseconds> keyframes;
    keyframes.reserve(count);
    // Evenly spaced over the hour in microseconds; with 100,000 keyframes the step is 36,000 µs.
    // The product reaches about 3.6e14, so it is done in 64 bits. A count of 0 gives an empty
    // list.
    for (int i = 0; i < count; ++i) keyframes.append(std::chrono::microseconds(qint64(i) * kHourMs * 1000 / count));
    return keyframes;
}

TimelineViewModel model(const QList<ClipItem>& clips, const QList<std::chrono::microseconds>& keyframes, double zoom)
{
    TimelineViewModel m;
    m.bands.clipTrack = kHeight;
    m.viewportWidth = kWidth;
    // Zoom widens the content, and the scroll offset centres the viewport. At zoom 8 the content
    // is 12,800 px and the offset is 5,600; at zoom 1 both give no scroll.
    m.contentWidth = kWidth * zoom;
    m.scrollOffset = (m.contentWidth - kWidth) / 2;
    m.durationMs = kHourMs;
    // The playhead at the half hour sits mid-content, inside the visible window at either zoom.
    m.positionMs = kHourMs / 2;
    m.mediaLoaded = true;
    m.clips = clips;
    // The middle clip is selected, so selection drawing is part of the cost; with no clips the
    // index is 0.
    m.selectedIndex = int(clips.size() / 2);
    m.keyframes = keyframes;
    m.zoomed = zoom > 1;
    m.primary = 0xFF9ECAFF;
    m.tertiary = 0xFFD6BEE4;
    m.playhead = 0xFFEF5350;
    m.mediaBackground = 0xFF0B0E11;
    m.border = 0xFF42474E;
    m.text = 0xFFC2C7CF;
    return m;
}

struct Result {
    double cold;
    double warm;
    // The first run's cold time, kept apart from the medians because it alone pays for first-use
    // setup.
    double firstCold;
};

// Each run drops the cached layer and then paints twice: the first paint rebuilds the layer (cold)
// and the second reuses it (warm). Each QPainter closes inside its timed block, so ending the
// paint is counted. The image has device pixels while the rect stays 1,600×70 logical.
Result measure(TimelineView& view, double dpr, int runs)
{
    QImage image(int(kWidth * dpr), int(kHeight * dpr), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    const QRect all(0, 0, kWidth, kHeight);
    QList<double> cold, warm;
    double firstCold = 0;
    for (int i = 0; i < runs; ++i) {
        view.invalidateLayer();
        QElapsedTimer t;
        t.start();
        {
            QPainter p(&image);
            view.paintBox(p, all);
        }
        const double ms = t.nsecsElapsed() / 1e6;
        if (i == 0) firstCold = ms;
        cold.append(ms);
        t.restart();
        {
            QPainter p(&image);
            view.paintBox(p, all);
        }
        warm.append(t.nsecsElapsed() / 1e6);
    }
    return {median(cold), median(warm), firstCold};
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // At least 3 runs; a non-numeric argument parses as 0 and becomes 3. The default is 31.
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 31;
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    // "clips" drops the keyframes and "keyframes" drops the clips, so each part can be timed
    // alone.
    const QList<std::chrono::microseconds> keyframes = makeKeyframes(only == "clips" ? 0 : 100'000);

    std::printf("timeline paint, %d x %d, one hour, 100,000 keyframes, median of %d runs (ms)\n", kWidth, kHeight, runs);
    std::printf("%-7s %-5s %-4s %10s %10s %12s\n", "clips", "zoom", "dpr", "cold", "warm", "first cold");
    // Eight rows: two clip counts, two zooms and two pixel ratios. Each row builds a fresh view,
    // so no cache carries between rows.
    for (const int count : {1000, 100}) {
        const QList<ClipItem> clips = only == "keyframes" ? QList<ClipItem>() : makeClips(count);
        for (const double zoom : {1.0, 8.0}) {
            for (const double dpr : {1.0, 2.0}) {
                TimelineView view;
                view.setModel(model(clips, keyframes, zoom));
                const Result r = measure(view, dpr, runs);
                std::printf("%-7d %-5.0f %-4.0f %10.3f %10.3f %12.3f\n", count, zoom, dpr, r.cold, r.warm, r.firstCold);
            }
        }
    }

    // A playhead move: the two strips repainted from the cached layer.
    for (const double dpr : {1.0, 2.0}) {
        TimelineView view;
        view.setModel(model(makeClips(1000), keyframes, 8));
        QImage image(int(kWidth * dpr), int(kHeight * dpr), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        {
            QPainter p(&image);
            // One untimed full paint builds the layer, so the timed moves measure only strip
            // repaints.
            view.paintBox(p, QRect(0, 0, kWidth, kHeight));
        }
        QList<double> moves;
        qint64 position = kHourMs / 2;
        // Each step advances the playhead 40 ms and repaints the union of its old and new strips.
        // Ten times the runs, because each step is short.
        for (int i = 0; i < runs * 10; ++i) {
            QElapsedTimer t;
            t.start();
            const QRect before = view.playheadStrip(position);
            position += 40;  // one frame at 25 fps
            view.setPosition(position);
            const QRect exposed = before.united(view.playheadStrip(position));
            {
                QPainter p(&image);
                view.paintBox(p, exposed);
            }
            moves.append(t.nsecsElapsed() / 1e6);
        }
        std::printf("playhead move, 1000 clips, zoom 8, dpr %.0f: %.4f ms\n", dpr, median(moves));
    }

    // One refresh during a drag: a clip changes, the layer is painted again.
    for (const double zoom : {1.0, 8.0}) {
        // Clip 50's start and end move 100 ms later on each run. The shift accumulates because m
        // keeps the changed list, so after 31 runs the clip has moved 3.1 s. Each sample covers
        // the list copy, setModel and a full paint.
        QList<ClipItem> clips = makeClips(100);
        TimelineView view;
        TimelineViewModel m = model(clips, keyframes, zoom);
        view.setModel(m);
        QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        QList<double> refreshes;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            QList<ClipItem> next = m.clips;
            const ClipItem& c = next[50];
            next[50] = c.copyWith({.start = c.start() + milliseconds(100), .end = c.end() + milliseconds(100)});
            m.clips = next;
            view.setModel(m);
            {
                QPainter p(&image);
                view.paintBox(p, QRect(0, 0, kWidth, kHeight));
            }
            refreshes.append(t.nsecsElapsed() / 1e6);
        }
        std::printf("drag refresh, 100 clips, zoom %.0f, dpr 1: %.3f ms\n", zoom, median(refreshes));
    }

    // One screen refresh during a drag on the home screen: a mouse move, the
    // rebuild it posts and the timeline's repaint.
    {
        QTemporaryDir config;
        // Set before the home is constructed, so any settings it reads or writes under the XDG
        // config location land in the temporary folder.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        HomeEnvironment env;
        env.previewAvailable = [] { return false; };
        env.programSearch =
            ProgramSearchEnvironment{.executableDirectory = config.path(), .path = QString(), .programFolders = {}};
        PellorinHome home(env);
        PellorinHomeProbe probe{home};
        home.resize(1900, 900);
        home.show();
        const QList<ClipItem> clips = makeClips(100);
        probe.setMediaAndClips(clips);
        // Fifty event rounds let the show and the posted rebuild finish before the press.
        for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
        TimelineView* view = probe.view();
        // The press point is 30 px below the clip track's top, at clip 50's midpoint. The µs sum
        // over 2,000 gives the average in ms, which maps to x as a fraction of the hour times the
        // content width.
        const double y = probe.trackTop() + 30;
        const double middle = (clips[50].start().count() + clips[50].end().count()) / 2000.0;
        const double x = middle / kHourMs * probe.contentWidth();
        // Events go synchronously to the view, with a matching global position.
        const auto send = [&](QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, pos, view->mapToGlobal(pos), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(view, &event);
        };
        send(QEvent::MouseButtonPress, QPointF(x, y), Qt::LeftButton, Qt::LeftButton);
        QList<double> steps;
        // Each step moves 1 px right, delivers the rebuild the move posted, and repaints at once,
        // so all three are timed together.
        for (int i = 1; i <= runs * 4; ++i) {
            QElapsedTimer t;
            t.start();
            send(QEvent::MouseMove, QPointF(x + i, y), Qt::NoButton, Qt::LeftButton);
            QCoreApplication::sendPostedEvents();
            view->repaint();
            steps.append(t.nsecsElapsed() / 1e6);
        }
        // Reports whether the press actually took a clip; if it did not, the time is not a drag's.
        std::printf("home screen drag step (move, rebuild, repaint), 100 clips, zoom 1, view %d px, drag %s: %.3f ms\n",
                    view->width(), probe.dragging() ? "on a clip" : "NOT ON A CLIP", median(steps));
        // The release ends the drag at the last move's x.
        send(QEvent::MouseButtonRelease, QPointF(x + runs * 4, y), Qt::LeftButton, Qt::NoButton);
    }
    return 0;
}
