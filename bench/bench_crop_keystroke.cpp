// Times a keystroke in a crop field of the clip settings dialog, with 100
// clips loaded and a 1920×1080 frame in the preview of a 1600×900 window,
// from the key event delivered to the field until the window has been
// painted again with the new crop frame. Target: at most 16 ms.
//
// The clock stops when the last paint of the window that the keystroke
// caused has been flushed: the edit written into the clip list, any queued
// refresh of the home screen, the dialog's refresh, and every widget the
// application marked dirty on the way, painted by Qt's own update request
// (the backing store paints only the dirty regions). It counts keystrokes
// that changed the stored crop without painting the crop overlay (and exits
// with 2 if there were any). Besides the wall time it reports the part spent
// in the key event and in painting, and the process's CPU time (all threads:
// Qt's raster engine hands large fills to its thread pool), which a loaded
// machine inflates less than the wall time.
//
// --full-repaint instead stops the clock after the refresh and a synchronous
// repaint of the whole window (an upper bound that no real keystroke pays).
// --paints prints, per widget class, how often, how much area and how long
// it was painted per keystroke, and every paint of one keystroke.
//
//   bench_crop_keystroke [--clips 100] [--keys 300] [--full-repaint] [--paints]

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <time.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>

#include "app/crop/clip_settings_dialog.h"
#include "app/crop/crop_overlay.h"
#include "app/home/pellorin_home.h"
#include "app/preview/video_surface.h"
#include "app/shell/pellorin_app.h"
#include "support/fake_player.h"
#include "support/memory_settings_store.h"

namespace pellorin {

struct PellorinHomeProbe {
    PellorinHome& home;

    void seed(int count)
    {
        home.createPreviewPlayer();  // as the first media load makes it
        MediaStreamInfo::Fields video;
        video.codecType = QStringLiteral("video");
        video.width = 1920;
        video.height = 1080;
        video.frameRate = 25.0;
        MediaInfo::Fields info;
        info.path = QStringLiteral("/media/bench.mp4");
        info.duration = std::chrono::seconds(count * 5 + 5);
        info.streams << MediaStreamInfo(video);
        home.m_loadedMedia.probe = MediaInfo(info);
        home.m_loadedMedia.path = info.path;
        home.m_inputPathController.setText(info.path);
        home.m_previewState.mediaOpened = true;
        QList<ClipItem> clips;
        for (int i = 0; i < count; ++i) {
            clips << ClipItem({.id = QStringLiteral("clip%1").arg(i),
                               .start = std::chrono::seconds(i * 5),
                               .end = std::chrono::seconds(i * 5 + 5),
                               .name = QStringLiteral("Clip %1").arg(i + 1),
                               .transform = ClipTransformSettings::defaults().copyWith(
                                   {.cropEnabled = true, .cropAspectRatioMode = CropAspectRatioMode::ratio16x9})});
        }
        home.m_clipList.m_clips = clips;
        home.requestRebuild();
    }
    void showSettings(int index) { home.showClipSettingsDialog(index); }
    bool rebuildPending() const { return home.m_rebuildPosted; }
    CropOverlay* overlay() const { return home.m_cropOverlay; }
    VideoSurface* surface() const { return home.m_previewUi.surface; }
    ClipTransformSettings transform(int index) const { return home.m_clipList.m_clips[index].transform(); }
};

}  // namespace pellorin

using namespace pellorin;

namespace {

qint64 processCpuNanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Watches paints and the window's update requests as they are delivered.
class BenchApplication : public QApplication {
public:
    using QApplication::QApplication;

    QWidget* window = nullptr;
    QWidget* overlay = nullptr;
    QElapsedTimer clock;
    // Nanoseconds on `clock` when the last update request of the window
    // (painting and flushing its dirty regions) was done.
    qint64 lastUpdateDone = -1;
    // The process's CPU time (all threads) then.
    qint64 lastUpdateCpu = -1;
    int updates = 0;
    // Nanoseconds spent in the window's update requests.
    qint64 paintNanoseconds = 0;
    bool overlayPainted = false;
    bool recordPaints = false;
    bool dumpPaints = false;
    struct PaintTally {
        int count = 0;
        double area = 0;
        qint64 nanoseconds = 0;
    };
    std::map<std::string, PaintTally> paints;

    bool notify(QObject* receiver, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Paint && receiver->isWidgetType()) {
            if (receiver == overlay) overlayPainted = true;
            if (recordPaints) {
                const QRegion& region = static_cast<QPaintEvent*>(event)->region();
                double area = 0;
                for (const QRect& r : region) area += double(r.width()) * double(r.height());
                PaintTally& tally = paints[receiver->metaObject()->className()];
                ++tally.count;
                tally.area += area;
                if (dumpPaints) {
                    auto* widget = static_cast<QWidget*>(receiver);
                    const QRect box = region.boundingRect().translated(widget->mapTo(widget->window(), QPoint()));
                    std::printf("    paint %s '%s' in %s: %d,%d %dx%d (%d rects)\n", widget->metaObject()->className(),
                                qPrintable(widget->objectName()),
                                widget->parentWidget() ? widget->parentWidget()->metaObject()->className() : "-",
                                box.x(), box.y(), box.width(), box.height(), int(region.rectCount()));
                }
            }
        }
        const qint64 begin = clock.isValid() ? clock.nsecsElapsed() : 0;
        const bool result = QApplication::notify(receiver, event);
        if (recordPaints && type == QEvent::Paint && receiver->isWidgetType() && clock.isValid())
            paints[receiver->metaObject()->className()].nanoseconds += clock.nsecsElapsed() - begin;
        if (type == QEvent::UpdateRequest && receiver == window) {
            paintNanoseconds += clock.nsecsElapsed() - begin;
            lastUpdateDone = clock.nsecsElapsed();
            lastUpdateCpu = processCpuNanoseconds();
            ++updates;
        }
        return result;
    }
};

// Runs the event loop for `ms` without spinning.
void drain(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv)
{
    // The offscreen platform's screen is 800×600 unless configured: give it
    // a 1920×1080 one so that the window gets its full 1600×900.
    QTemporaryDir configDir;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        QFile config(configDir.filePath(QStringLiteral("screens.json")));
        if (config.open(QIODevice::WriteOnly)) {
            config.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
                         R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
            config.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
        }
    }
    BenchApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("clips"), QStringLiteral("Clips in the list."), QStringLiteral("n"), "100"});
    parser.addOption({QStringLiteral("keys"), QStringLiteral("Keystrokes timed."), QStringLiteral("n"), "300"});
    parser.addOption({QStringLiteral("full-repaint"),
                      QStringLiteral("Stop the clock after the refresh and a repaint of the whole window.")});
    parser.addOption({QStringLiteral("paints"), QStringLiteral("Print what each keystroke painted.")});
    parser.process(app);
    const int clipCount = parser.value(QStringLiteral("clips")).toInt();
    const int keys = parser.value(QStringLiteral("keys")).toInt();
    const bool fullRepaint = parser.isSet(QStringLiteral("full-repaint"));
    app.recordPaints = parser.isSet(QStringLiteral("paints"));

    FakePreviewPlayer* player = nullptr;
    HomeEnvironment env;
    env.previewAvailable = [] { return true; };
    env.createPlayer = [&]() -> std::unique_ptr<PreviewPlayer> {
        auto made = std::make_unique<FakePreviewPlayer>();
        player = made.get();
        return made;
    };
    env.settingsStore = std::make_shared<fixtures::MemorySettingsStore>();
    env.programSearch = ProgramSearchEnvironment{.executableDirectory = QStringLiteral("/nonexistent"),
                                                 .path = QString(),
                                                 .programFolders = {}};
    auto* home = new PellorinHome(std::move(env));
    PellorinApp window;
    window.setHome(home);
    window.show();
    drain(200);
    // After the start-up placement.
    window.setGeometry(0, 0, 1600, 900);
    drain(100);
    PellorinHomeProbe probe{*home};
    probe.seed(clipCount);
    drain(100);
    if (!player) {
        std::fprintf(stderr, "no player was made\n");
        return 1;
    }
    // A picture in the preview, as the player renders it.
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&frame);
        QLinearGradient gradient(0, 0, 1920, 1080);
        gradient.setColorAt(0, Qt::darkBlue);
        gradient.setColorAt(1, Qt::darkYellow);
        painter.fillRect(frame.rect(), gradient);
    }
    player->emitFrame(frame);
    const int clipIndex = clipCount / 2;
    probe.showSettings(clipIndex);
    auto* dialog = window.findChild<ClipSettingsDialog*>();
    if (!dialog) {
        std::fprintf(stderr, "the dialog did not open\n");
        return 1;
    }
    drain(300);
    if (!probe.surface()->isVisible() || !probe.overlay() || !probe.overlay()->isVisible()) {
        std::fprintf(stderr, "the preview is not shown\n");
        return 1;
    }
    std::printf("window %dx%d, preview %dx%d\n", window.width(), window.height(), probe.surface()->width(),
                probe.surface()->height());
    QLineEdit* field = dialog->cropField(0)->lineEdit();
    field->setFocus();
    drain(100);

    app.window = &window;
    app.overlay = probe.overlay();
    app.paints.clear();

    QList<double> times;
    QList<double> cpuTimes;
    QList<double> editTimes;
    QList<double> paintTimes;
    int unchanged = 0;
    int missedOverlay = 0;
    int updateRequests = 0;
    // Types 1, 2, 3 and back over and over: "1", "12", "123", "12", "1", "".
    const Qt::Key sequence[] = {Qt::Key_1,         Qt::Key_2,         Qt::Key_3,
                                Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace};
    for (int i = 0; i < keys; ++i) {
        const Qt::Key key = sequence[i % 6];
        const QString text = key == Qt::Key_Backspace ? QString() : QString(QChar('0' + (key - Qt::Key_0)));
        const ClipTransformSettings before = probe.transform(clipIndex);
        app.overlayPainted = false;
        app.lastUpdateDone = -1;
        app.updates = 0;
        app.paintNanoseconds = 0;
        app.dumpPaints = app.recordPaints && i == 7;
        if (app.dumpPaints) std::printf("key %d:\n", i);
        const qint64 cpuStart = processCpuNanoseconds();
        app.clock.start();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(field, &press);
        QApplication::sendEvent(field, &release);
        editTimes << double(app.clock.nsecsElapsed()) / 1e6;
        double ms = 0;
        if (fullRepaint) {
            // The queued refresh, if the keystroke asked for one.
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            while (probe.rebuildPending()) QCoreApplication::processEvents(QEventLoop::AllEvents);
            window.repaint();
            ms = double(app.clock.nsecsElapsed()) / 1e6;
            drain(30);
        } else {
            // Everything the keystroke set off, then quiet: the last update
            // request that painted is the end of the keystroke.
            while ((probe.rebuildPending() || app.updates == 0) && app.clock.elapsed() < 1000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            drain(40);
            ms = double(app.lastUpdateDone) / 1e6;
            cpuTimes << double(app.lastUpdateCpu - cpuStart) / 1e6;
            paintTimes << double(app.paintNanoseconds) / 1e6;
            updateRequests += app.updates;
        }
        const bool changed = !(probe.transform(clipIndex) == before);
        if (!changed) ++unchanged;
        else if (!app.overlayPainted) ++missedOverlay;
        times << ms;
    }
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) { return times[qsizetype(q * double(times.size() - 1))]; };
    std::printf(
        "crop field keystroke to %s, %d clips, %d keys: median %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms\n",
        fullRepaint ? "refresh + full window repaint" : "painted window", clipCount, keys, at(0.5), at(0.9), at(0.99),
        times.back());
    if (!fullRepaint) {
        std::sort(editTimes.begin(), editTimes.end());
        std::sort(paintTimes.begin(), paintTimes.end());
        std::printf(
            "  of which the key event (the edit written, the dialog refreshed): median %.2f ms, max %.2f ms; "
            "painting: median %.2f ms, max %.2f ms\n",
            editTimes[editTimes.size() / 2], editTimes.back(), paintTimes[paintTimes.size() / 2], paintTimes.back());
        std::sort(cpuTimes.begin(), cpuTimes.end());
        const auto cpuAt = [&](double q) { return cpuTimes[qsizetype(q * double(cpuTimes.size() - 1))]; };
        std::printf(
            "  CPU time of the process (all threads) meanwhile: median %.2f ms, p90 %.2f ms, p99 %.2f ms, "
            "max %.2f ms\n",
            cpuAt(0.5), cpuAt(0.9), cpuAt(0.99), cpuTimes.back());
    }
    if (!fullRepaint)
        std::printf(
            "  %d update requests, %d keys left the crop unchanged, %d changed it without painting the "
            "overlay\n",
            updateRequests, unchanged, missedOverlay);
    if (app.recordPaints) {
        for (const auto& [name, tally] : app.paints)
            std::printf("  %-44s %6.2f paints/key %10.0f px²/key %8.3f ms/key\n", name.c_str(),
                        double(tally.count) / keys, tally.area / keys, double(tally.nanoseconds) / 1e6 / keys);
    }
    return missedOverlay == 0 ? 0 : 2;
}
