// The crop overlay's costs on the home screen (1600×1000, 100 clips, a 1080p
// frame in the preview): one crop drag update, from the pointer event to the
// preview painted again, against a bare repaint of the video; the paints of
// the timeline and the reframe strip during 200 drag moves of each kind; a
// hover over the preview and over the strip; the strip's paint with 1,000
// points. Targets: a drag update at most 4 ms and at most 2× the bare
// repaint, no timeline or strip paint, a hover at most 1 ms, the strip at
// most 4 ms.
//
//   crop_overlay_bench [--moves 200] [--paints]

#include <algorithm>
#include <chrono>
#include <functional>

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QMap>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>

#include "app/crop/crop_overlay.h"
#include "app/home/pellorin_home.h"
#include "app/preview/video_surface.h"
#include "app/reframe/reframe_strip.h"
#include "app/shell/pellorin_app.h"
#include "app/timeline/timeline_view.h"
#include "support/fake_player.h"

using namespace std::chrono_literals;
using Micros = std::chrono::microseconds;

namespace pellorin {

// Sets the home screen's state directly through its members instead of loading media. Each setter
// ends with requestRebuild, so the next settle or spin delivers the refresh that follows from it.
struct PellorinHomeProbe {
    PellorinHome& home;

    // The media is 600 s long. Clip i runs from i·6 s to i·6 s + 5 s, so clip 1 runs from 6 s to
    // 11 s and clip 99 ends at 599 s.
    void load(int clips)
    {
        home.createPreviewPlayer();  // as the first media load makes it
        MediaStreamInfo::Fields video;
        video.codecType = QStringLiteral("video");
        video.width = 1920;
        video.height = 1080;
        video.frameRate = 25.0;
        MediaInfo::Fields info;
        info.path = QStringLiteral("/media/movie.mp4");
        info.duration = 600s;
        info.streams = {MediaStreamInfo(video)};
        home.m_loadedMedia.probe = MediaInfo(info);
        home.m_loadedMedia.path = info.path;
        home.m_inputPathController.setText(info.path);
        home.m_previewState.mediaOpened = true;
        QList<ClipItem> list;
        for (int i = 0; i < clips; ++i) {
            ClipItem::Fields fields;
            fields.id = QString::number(i + 1);
            fields.name = QStringLiteral("Clip %1").arg(i + 1);
            fields.start = Micros(i * 6'000'000LL);
            fields.end = Micros(i * 6'000'000LL + 5'000'000);
            // Cropping 160 px from each side and 90 px from top and bottom keeps a 1600×900 frame
            // out of 1920×1080, still 16:9.
            fields.transform = ClipTransformSettings::defaults().copyWith(
                {.cropLeft = 160, .cropRight = 160, .cropTop = 90, .cropBottom = 90, .cropEnabled = true});
            list.append(ClipItem(fields));
        }
        // The second clip reframes: portrait crop on, with a few points.
        list[1] = list[1].copyWith(
            {.transform = list[1].transform().copyWith(
                 {.cropEnabled = false,
                  .motionCropEnabled = true,
                  .reframePoints = QList<ReframePoint>{ReframePoint({.id = "s", .time = 0s, .x = 0.5, .locked = true}),
                                                       ReframePoint({.id = "a", .time = 2s, .x = 0.2}),
                                                       ReframePoint({.id = "b", .time = 4s, .x = 0.8})}})});
        home.m_clipList.m_clips = list;
        // The first clip, which does not reframe, becomes current for the standard crop drag.
        select(0);
    }
    // Sets the index, then takes the reframe point id that validSelectedReframePointId gives for
    // the new clip, so the point selection follows the clip. The index is not range-checked and
    // must name an existing clip.
    void select(int index)
    {
        home.m_clipList.m_selectedClipIndex = index;
        home.m_clipList.m_selectedReframePointId = home.validSelectedReframePointId(home.m_clipList.m_clips[index]);
        home.requestRebuild();
    }
    // A position in microseconds. For example 8 s lies 2 s into clip 1, at its point "a".
    void setPosition(Micros p)
    {
        home.m_previewState.position = p;
        home.requestRebuild();
    }
    // Only the reframe points change, and the end too when it is given; the clip's crop settings
    // are kept by copyWith.
    void setPoints(int index, const QList<ReframePoint>& points, std::optional<Micros> end = std::nullopt)
    {
        ClipItem::Patch patch;
        patch.transform = home.m_clipList.m_clips[index].transform().copyWith({.reframePoints = points});
        if (end) patch.end = *end;
        home.m_clipList.m_clips[index] = home.m_clipList.m_clips[index].copyWith(patch);
        home.requestRebuild();
    }
    VideoSurface* surface() const { return home.m_previewUi.surface; }
    CropOverlay* overlay() const { return home.m_cropOverlay; }
    ReframeStrip* strip() const { return home.m_reframeStrip; }
    TimelineView* timeline() const { return home.m_timelineUi.view; }
    std::optional<CropOverlayGeometry> geometry() const { return home.cropOverlayGeometry(); }
    int rebuildCount() const { return home.m_rebuildCount; }
};

}  // namespace pellorin

namespace {

// Qt::endl flushes the stream, so each line is written as soon as it is printed.
QTextStream out(stdout);

struct Stats {
    QList<double> ms;
    // Takes the nearest rank min(n−1, floor(q·n)) of a sorted copy. With 200 samples, 0.5 gives
    // sorted[100], 0.9 gives sorted[180], and 1.0 is clamped to sorted[199], the maximum. With no
    // samples it gives 0.
    double at(double q) const
    {
        // Sorts a copy, so ms keeps its recording order.
        QList<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted.isEmpty() ? 0 : sorted[std::min<qsizetype>(sorted.size() - 1, qsizetype(q * sorted.size()))];
    }
    QString text() const
    {
        return QStringLiteral("median %1 ms, p90 %2 ms, max %3 ms")
            .arg(at(0.5), 0, 'f', 3)
            .arg(at(0.9), 0, 'f', 3)
            .arg(at(1.0), 0, 'f', 3);
    }
};

// Everything posted (the queued refresh of the home screen, then the paints
// it caused) delivered now.
void settle()
{
    // Only events already posted are delivered. Events posted while one pass runs, such as update
    // requests from widgets the refresh marked dirty, wait for the next pass, and three passes
    // cover three such rounds. Timers are not run, unlike in spin.
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();
}

// Unlike settle, this waits the full time and handles events up to 5 ms at a time, so timers and
// the window's placement take effect.
void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void send(QWidget* widget, QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // The global position is mapped from the widget's local point, so both positions agree.
    QMouseEvent event(type, p, widget->mapToGlobal(p), button, buttons, Qt::NoModifier);
    // sendEvent runs the handler before it returns, so a timer around send and settle covers the
    // handler and what it posted.
    QCoreApplication::sendEvent(widget, &event);
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;
    // A 100×50 rectangle adds 5000. A QRegion's rectangles do not overlap, so nothing is counted
    // twice.
    qint64 area = 0;  // of the painted rectangles

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) area += qint64(r.width()) * r.height();
        }
        // Returning false lets the widget still receive and handle the paint.
        return false;
    }
};

// Every paint in the program, by widget.
class AllPaints : public QObject {
public:
    // The first value counts paints and the second sums their area, keyed by class name and object
    // name.
    QMap<QString, QPair<int, qint64>> byWidget;

protected:
    // Installed on the application, it sees every object's events, so only Paint is counted.
    bool eventFilter(QObject* o, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto& e = byWidget[QString::fromLatin1(o->metaObject()->className()) + "/" + o->objectName()];
            e.first++;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                e.second += qint64(r.width()) * r.height();
        }
        return false;
    }
};

// A drag of `moves` steps from `press`, to and fro by up to 60 px along
// `direction`; each step timed from the event to the preview painted.
Stats drag(QWidget* overlay, QPointF press, QPointF direction, int moves, const std::function<void()>& pressed)
{
    Stats stats;
    send(overlay, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    // The drag starts (and selects its point) at the first move past 2 px.
    send(overlay, QEvent::MouseMove, press + direction * 3, Qt::NoButton, Qt::LeftButton);
    // The paints of the drag's start are delivered before pressed() runs, so the callback can
    // reset the counters past them.
    settle();
    pressed();
    for (int i = 1; i <= moves; ++i) {
        // A triangle wave of period 120 between 3 and 63 px. For example i 10 gives 13 px, i 60
        // gives 63 px, i 70 gives 53 px and i 120 gives 3 px.
        const double step = (i % 120 < 60 ? i % 60 : 60 - i % 60) + 3;
        const QPointF p = press + direction * step;
        QElapsedTimer timer;
        // Each sample runs from before the move event to after its refresh and paints have been
        // delivered.
        timer.start();
        send(overlay, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
        settle();
        stats.ms << double(timer.nsecsElapsed()) / 1e6;
    }
    // The release comes after the last timed sample, so its refresh is not in the figures. It is
    // still counted by whatever the caller reads after drag returns.
    send(overlay, QEvent::MouseButtonRelease, press, Qt::LeftButton, Qt::NoButton);
    settle();
    return stats;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("moves"), QStringLiteral("Drag moves timed."), QStringLiteral("n"), "200"});
    parser.addOption({QStringLiteral("paints"), QStringLiteral("List every widget painted during the crop drag.")});
    parser.process(app);
    const bool listPaints = parser.isSet(QStringLiteral("paints"));
    const int moves = parser.value(QStringLiteral("moves")).toInt();

    QTemporaryDir programDir;
    pellorin::HomeEnvironment env;
    env.previewAvailable = [] { return true; };
    // Each call makes a new fake player; the bench keeps no pointer to it.
    env.createPlayer = []() -> std::unique_ptr<pellorin::PreviewPlayer> {
        return std::make_unique<pellorin::FakePreviewPlayer>();
    };
    // A single 1920×1080 display, large enough for the 1600×1000 window.
    env.displays = [] {
        return QList<pellorin::DisplayInfo>{pellorin::DisplayInfo{.id = "main",
                                                                  .size = QSizeF(1920, 1080),
                                                                  .visiblePosition = QPointF(0, 0),
                                                                  .visibleSize = QSizeF(1920, 1080)}};
    };
    // Program search looks in an empty temporary folder, with an empty PATH.
    env.programSearch = pellorin::ProgramSearchEnvironment{.executableDirectory = programDir.path(),
                                                           .path = QString(),
                                                           .programFolders = {}};
    auto* home = new pellorin::PellorinHome(std::move(env));
    pellorin::PellorinApp window;
    window.setHome(home);
    window.setGeometry(0, 0, 1280, 800);
    window.show();
    pellorin::PellorinHomeProbe probe{*home};
    // The clips are set before the spin, so the refresh requested by select(0) is delivered while
    // it runs.
    probe.load(100);
    spin(300);
    // The start-up placement may have moved the window; the size is set again.
    window.setGeometry(0, 0, 1600, 1000);
    spin(300);

    // A 1080p picture with detail in it, as a decoded frame would be.
    QImage frame(1920, 1080, QImage::Format_RGB32);
    {
        QPainter p(&frame);
        QLinearGradient g(0, 0, 1920, 1080);
        g.setColorAt(0, QColor(30, 90, 160));
        g.setColorAt(1, QColor(200, 120, 40));
        p.fillRect(frame.rect(), g);
        // Adds 48 translucent 2 px lines, one every 40 px, so the frame is not one smooth
        // gradient.
        for (int x = 0; x < 1920; x += 40) p.fillRect(x, 0, 2, 1080, QColor(255, 255, 255, 60));
    }
    pellorin::VideoSurface* surface = probe.surface();
    pellorin::CropOverlay* overlay = probe.overlay();
    // Every later section reads the surface, the overlay and the geometry, so a missing one ends
    // the bench with 1 before any timing.
    if (!surface || !overlay || !surface->isVisible() || !probe.geometry()) {
        out << "the preview surface or the crop overlay is not shown" << Qt::endl;
        return 1;
    }
    // The frame is set on the surface directly, not sent through the player.
    surface->setFrame(frame);
    spin(100);
    out << "window " << window.width() << "x" << window.height() << ", preview " << overlay->width() << "x"
        << overlay->height() << ", 100 clips" << Qt::endl;

    // 1. The bare video repaint: the surface painted again, nothing changed.
    Stats bare;
    for (int i = 0; i < moves; ++i) {
        QElapsedTimer timer;
        timer.start();
        // update() only marks the surface dirty; settle delivers the update request and its paint.
        // The median of this loop divides the drag medians below.
        surface->update();
        settle();
        bare.ms << double(timer.nsecsElapsed()) / 1e6;
    }
    out << "bare video repaint: " << bare.text() << Qt::endl;

    // Created once and kept through sections 2 and 3. Each drag reports the difference from the
    // count it saved when its drag started.
    PaintCounter timelinePaints(probe.timeline());

    // 2. A standard crop drag: the frame's left edge.
    {
        PaintCounter surfacePaints(surface);
        AllPaints all;
        // Pressing at the crop rectangle's left edge, halfway down, and moving right drags that
        // edge inward by up to 63 px.
        const QRectF crop = probe.geometry()->cropRect;
        int layerBefore = 0, paintsBefore = 0;
        const Stats s = drag(overlay, QPointF(crop.left(), crop.center().y()), QPointF(1, 0), moves, [&] {
            layerBefore = probe.timeline()->layerPaintCount();
            paintsBefore = timelinePaints.count;
            surfacePaints.count = 0;
            surfacePaints.area = 0;
            // The paint list is only filled with --paints. It starts when the drag starts, and
            // because it is removed after drag returns, it also covers the release.
            if (listPaints) qApp->installEventFilter(&all);
        });
        // max(1, count) keeps the area per paint at 0 rather than dividing by zero when the
        // surface was never painted.
        out << "standard crop drag update: " << s.text() << "; " << s.at(0.5) / bare.at(0.5)
            << "x the bare repaint; timeline paints " << timelinePaints.count - paintsBefore << " (layer "
            << probe.timeline()->layerPaintCount() - layerBefore << ")"
            << "; video painted " << double(surfacePaints.area) / std::max(1, surfacePaints.count) << " px a paint, "
            << surfacePaints.count << " paints" << Qt::endl;
        qApp->removeEventFilter(&all);
        for (auto it = all.byWidget.begin(); it != all.byWidget.end(); ++it)
            out << "  " << it.key() << ": " << it.value().first << " paints, " << it.value().second << " px" << Qt::endl;
    }

    // 3. A portrait drag on the reframing clip, at a point's time.
    probe.select(1);
    // 8 s lies 2 s into clip 1, which starts at 6 s, at its point "a".
    probe.setPosition(6s + 2s);
    spin(200);
    {
        pellorin::ReframeStrip* strip = probe.strip();
        // portraitRect is optional, so it is checked together with the strip before the portrait
        // drag.
        if (!strip || !strip->isVisible() || !probe.geometry() || !probe.geometry()->portraitRect) {
            out << "the reframe strip or the portrait frame is not shown" << Qt::endl;
            return 1;
        }
        PaintCounter stripPaints(strip);
        const QRectF portrait = *probe.geometry()->portraitRect;
        int layerBefore = 0, paintsBefore = 0, rebuildsBefore = 0;
        // The press is 30 px left of the portrait frame's centre and moves right.
        const Stats s =
            drag(overlay, QPointF(portrait.center().x() - 30, portrait.center().y()), QPointF(1, 0), moves, [&] {
                layerBefore = probe.timeline()->layerPaintCount();
                paintsBefore = timelinePaints.count;
                // Counted from the drag's start, so the difference covers the moves and the
                // release, which happens before it is read.
                rebuildsBefore = probe.rebuildCount();
                stripPaints.count = 0;
            });
        out << "portrait drag update: " << s.text() << "; " << s.at(0.5) / bare.at(0.5)
            << "x the bare repaint; timeline paints " << timelinePaints.count - paintsBefore << " (layer "
            << probe.timeline()->layerPaintCount() - layerBefore << "), strip paints " << stripPaints.count
            << ", screen refreshes " << probe.rebuildCount() - rebuildsBefore << " (the release's)" << Qt::endl;
    }

    // 4. Hovers: over the preview (cursor and value tooltip), over a strip point (bubble).
    {
        const QRectF crop = probe.geometry()->videoRect;
        Stats preview;
        for (int i = 0; i < moves; ++i) {
            // With no button held this is a hover. x steps 3 px across 100 positions, from 20 to
            // 317 px right of the video's left edge, and y moves by 0 to 6 px from its centre.
            const QPointF p(crop.left() + 20 + (i % 100) * 3, crop.center().y() + (i % 7));
            QElapsedTimer timer;
            timer.start();
            send(overlay, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
            settle();
            preview.ms << double(timer.nsecsElapsed()) / 1e6;
        }
        out << "preview hover: " << preview.text() << Qt::endl;

        pellorin::ReframeStrip* strip = probe.strip();
        const auto markers = strip->model().markers;
        Stats over;
        for (int i = 0; i < moves; ++i) {
            // Goes through the strip's markers in turn; the x offset of −1, 0 or +1 px makes each
            // move land on a new spot near a marker.
            const pellorin::ReframeStripMarker& m = markers[i % markers.size()];
            const QPointF p(m.x + (i % 3) - 1, strip->height() / 2.0);
            QElapsedTimer timer;
            timer.start();
            send(strip, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
            settle();
            over.ms << double(timer.nsecsElapsed()) / 1e6;
        }
        out << "strip hover (bubble): " << over.text() << Qt::endl;
    }

    // 5. The strip with 1,000 points on a clip as long as the media (all in
    //    view at zoom 1).
    {
        QList<pellorin::ReframePoint> points;
        // A locked point at 0 and 999 more every 0.59 s, the last at 589.41 s, with x going round
        // 0.0 to 0.9.
        points << pellorin::ReframePoint({.id = "s", .time = 0s, .x = 0.5, .locked = true});
        for (int i = 1; i < 1000; ++i)
            points << pellorin::ReframePoint(
                {.id = QString::number(i), .time = Micros(i * 590'000LL), .x = (i % 10) / 10.0});
        probe.setPoints(1, points, 594s);
        spin(200);
        pellorin::ReframeStrip* strip = probe.strip();
        out << "strip markers shown: " << strip->model().markers.size() << Qt::endl;
        Stats paint;
        for (int i = 0; i < moves; ++i) {
            QElapsedTimer timer;
            timer.start();
            // repaint() paints synchronously, so this times the strip's paint alone, with no
            // refresh of the home screen.
            strip->repaint();
            paint.ms << double(timer.nsecsElapsed()) / 1e6;
        }
        out << "strip paint, 1000 points: " << paint.text() << Qt::endl;
        Stats update;
        for (int i = 0; i < 50; ++i) {
            QList<pellorin::ReframePoint> moved = points;
            // Point 500 alternates between 295.0 s, its time in points, and 295.1 s.
            moved[500] = moved[500].copyWith({.time = Micros((295'000 + 100 * (i % 2)) * 1000LL)});
            QElapsedTimer timer;
            timer.start();
            probe.setPoints(1, moved);
            // The timed span covers the refresh that setPoints requested and the paints it caused.
            settle();
            update.ms << double(timer.nsecsElapsed()) / 1e6;
        }
        out << "a point moved, 1000 points, refresh and paint: " << update.text() << Qt::endl;
    }
    // The targets are only printed and do not change the exit code; only a missing widget exits
    // with 1.
    return 0;
}
