#include <QtTest>

#include <QTemporaryDir>
#include <cmath>
#include <future>
#include <vector>

#include "app/crop/crop_overlay.h"
#include "app/home/pellorin_home.h"
#include "app/preview/video_surface.h"
#include "app/shell/pellorin_app.h"
#include "services/ffmpeg_command_builder.h"
#include "support/export_runs.h"
#include "support/frame_compare.h"
#include "support/home_probe.h"
#include "support/media_fixtures.h"
#include "support/real_preview_home.h"

// A clip whose portrait window moves over three eased points: where the
// overlay draws the window on the real preview, and where the real export
// cuts it, at five times of the clip.

using namespace pellorin;
using namespace std::chrono_literals;
using Micros = std::chrono::microseconds;

namespace {

constexpr int kTimeout = 60000;
constexpr double kFps = 25;

// Static columns that differ one from the next (two sines of unrelated
// periods), with a gentle vertical ramp: every frame is the same picture.
// 640 x 360, or 320 x 360 stored with 2:1 pixels (shown 640 x 360).
QString columnsMedia(bool anamorphic)
{
    const QString pattern =
        QStringLiteral("geq=lum='128+55*sin(X*0.37)+40*sin(X*0.113+1)+20*sin(Y*0.05)':cb=128:cr=128") +
        (anamorphic ? QStringLiteral(",setsar=2") : QString());
    return fixtures::media(
        anamorphic ? QStringLiteral("reframe_columns_sar2.mp4") : QStringLiteral("reframe_columns.mp4"),
        {"-f", "lavfi", "-i", QStringLiteral("nullsrc=s=%1x360:r=25:d=5,format=yuv420p").arg(anamorphic ? 320 : 640),
         "-vf", pattern, "-c:v", "libx264", "-preset", "veryfast", "-crf", "10", "-g", "25", "-pix_fmt", "yuv420p"});
}

// Where the overlay drew the portrait window, in source pixels.
struct DrawnWindow {
    QRectF source;
    Micros playhead{0};
};

}  // namespace

class ReframeEndToEndTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_temp;

private slots:
    void initTestCase()
    {
        QVERIFY2(!fixtures::ffmpeg().isEmpty(), "ffmpeg must be on PATH");
        QVERIFY(!columnsMedia(false).isEmpty());
        QVERIFY(!columnsMedia(true).isEmpty());
        // Working folders of this run stay apart from other test programs'.
        qputenv("TMPDIR", m_temp.path().toLocal8Bit());
    }

    void exportedWindowIsWhereTheOverlayDrewIt_data()
    {
        QTest::addColumn<QList<int>>("crop");  // left, right, top, bottom; empty for none
        QTest::addColumn<bool>("zoomed");
        QTest::addColumn<bool>("anamorphic");
        QTest::newRow("whole picture") << QList<int>{} << false << false;
        QTest::newRow("even standard crop") << QList<int>{37, 23, 10, 14} << false << false;
        // 581 x 345 stored, which the export floors to 580 x 344.
        QTest::newRow("odd standard crop") << QList<int>{37, 22, 6, 9} << false << false;
        QTest::newRow("zoomed and panned preview") << QList<int>{37, 23, 10, 14} << true << false;
        QTest::newRow("2:1 pixels") << QList<int>{11, 7, 0, 0} << false << true;
    }
    void exportedWindowIsWhereTheOverlayDrewIt()
    {
        QFETCH(QList<int>, crop);
        QFETCH(bool, zoomed);
        QFETCH(bool, anamorphic);
        QTemporaryDir dir;
        const QString source = dir.filePath("columns.mp4");
        QVERIFY(QFile::copy(columnsMedia(anamorphic), source));
        const int sourceWidth = anamorphic ? 320 : 640;
        const int sourceHeight = 360;

        PellorinApp window;
        auto* home = new PellorinHome(fixtures::realPreviewEnvironment(dir.path()));
        window.setHome(home);
        window.resize(1280, 800);
        window.show();
        PellorinHomeProbe probe{*home};
        QVERIFY(!probe.player());  // the load makes it
        QTRY_VERIFY_WITH_TIMEOUT(probe.statusText().startsWith("Press Settings"), kTimeout);
        probe.useFfmpeg(fixtures::ffmpeg(), fixtures::ffprobe());
        probe.quietLoad();
        probe.load(source);
        QTRY_COMPARE_WITH_TIMEOUT(probe.statusText(), QStringLiteral("Media loaded."), kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(!probe.loading() && probe.previewOpened(), kTimeout);

        bool seeked = false;
        const auto seekTo = [&](Micros t) {
            probe.seekTo(t, seeked);
            // Settled, and the player has reported the frame it landed on (on
            // a loaded machine that report can come after the settle time).
            return QTest::qWaitFor(
                [&] { return seeked && !probe.seekPending() && std::abs((probe.position() - t).count()) <= 1000; },
                kTimeout);
        };

        // The clip 1 s .. 4 s, its standard crop, then the portrait crop
        // with its start point and two more, each eased differently.
        const Micros clipStart = 1s;
        QVERIFY(seekTo(clipStart));
        probe.addClip();
        QVERIFY(seekTo(4s));
        probe.setEnd();
        QCOMPARE(probe.clips().size(), 1);
        QCOMPARE(probe.clips()[0].start(), clipStart);
        QCOMPARE(probe.clips()[0].end(), Micros(4s));
        if (!crop.isEmpty()) {
            probe.setCrop(0, probe.clips()[0].transform().copyWith({.cropLeft = crop[0],
                                                                    .cropRight = crop[1],
                                                                    .cropTop = crop[2],
                                                                    .cropBottom = crop[3],
                                                                    .cropEnabled = true}));
            QCOMPARE(probe.clips()[0].transform().cropLeft(), crop[0]);
        }
        probe.setPortrait(0);
        const QList<ReframePoint> started = probe.clips()[0].transform().reframePoints();
        QCOMPARE(started.size(), 1);
        probe.updatePoint(0, started[0].copyWith({.x = 0.1, .easing = ReframeEasing::easeInOut}));
        QVERIFY(seekTo(clipStart + 1200ms));
        const std::optional<QString> second = probe.addPoint(0, 0.9);
        QVERIFY(second);
        QVERIFY(seekTo(clipStart + 2400ms));
        const std::optional<QString> third = probe.addPoint(0, 0.3);
        QVERIFY(third);
        for (ReframePoint point : probe.clips()[0].transform().reframePoints()) {
            if (point.id() == *second) probe.updatePoint(0, point.copyWith({.easing = ReframeEasing::easeIn}));
            if (point.id() == *third) probe.updatePoint(0, point.copyWith({.easing = ReframeEasing::easeOut}));
        }
        const ClipItem clip = probe.clips()[0];
        QCOMPARE(clip.transform().reframePoints().size(), 3);
        if (zoomed) {
            probe.zoomBy(1.5);
            QCOMPARE(probe.zoom(), 2.5);
            probe.pan(QPointF(-150, 40));
            QCOMPARE(probe.panOffset(), QPointF(-150, 40));
        }

        // Five times of the clip, each on a frame: in both segments, on the
        // middle point and after the last one. The overlay is read as the
        // preview left it after each seek.
        const QList<Micros> times{280ms, 600ms, 1200ms, 1680ms, 2800ms};
        QList<DrawnWindow> drawn;
        for (const Micros t : times) {
            CropOverlay* overlay = probe.overlay();
            QVERIFY(overlay);
            const int paints = overlay->paintCount();
            QVERIFY(seekTo(clipStart + t));
            QTRY_VERIFY(!probe.rebuildPending() && overlay->paintCount() > paints);
            const std::optional<CropOverlayGeometry>& g = overlay->model().geometry;
            QVERIFY(g && g->portraitRect);
            // The overlay lies on the picture libmpv rendered.
            const QRectF picture = probe.surface()->pictureRect();
            const QPointF offset = overlay->mapTo(probe.surface(), QPoint(0, 0));
            QVERIFY(!probe.surface()->model().frame.isNull());
            QCOMPARE(probe.surface()->model().frame.size(), QSize(640, 360));  // as displayed
            QVERIFY2(std::abs(g->videoRect.left() + offset.x() - picture.left()) < 0.5 &&
                         std::abs(g->videoRect.top() + offset.y() - picture.top()) < 0.5 &&
                         std::abs(g->videoRect.width() - picture.width()) < 0.5 &&
                         std::abs(g->videoRect.height() - picture.height()) < 0.5,
                     "the overlay's video rectangle is not the painted picture");
            const QRectF r = *g->portraitRect;
            drawn.append({QRectF((r.left() - g->videoRect.left()) / g->scaleX, (r.top() - g->videoRect.top()) / g->scaleY,
                                 r.width() / g->scaleX, r.height() / g->scaleY),
                          probe.position()});
        }

        // The export of that clip by the builder, run by ffmpeg.
        QTemporaryDir out;
        FfmpegCommandBuilder::BuildOptions options;
        options.source = ExportSource::fromMediaInfo(*probe.mediaInfo());
        const ExportCommand command =
            FfmpegCommandBuilder().build(clip, source, out.path(),
                                         fixtures::quickSettings({.quality = QualityPreset::nearLossless}), options);
        QByteArray err;
        QVERIFY2(fixtures::run(fixtures::ffmpeg(), command.arguments(), nullptr, &err) == 0, err.constData());
        QByteArray size;
        QCOMPARE(fixtures::run(fixtures::ffprobe(),
                               {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height", "-of",
                                "csv=p=0:s=x", command.outputPath()},
                               &size),
                 0);
        const QStringList sides = QString::fromLatin1(size).trimmed().split(QLatin1Char('x'));
        QCOMPARE(sides.size(), 2);
        const int pw = sides[0].toInt();
        const int ph = sides[1].toInt();

        // Per time: the exported frame, and ffmpeg's own crops of the source
        // frame at candidate corners around the drawn one; decoded side by side.
        struct Frames {
            int sourceFrame = 0;
            QList<QRect> candidates;
            std::future<std::pair<QByteArray, QList<QByteArray>>> decoded;
        };
        std::vector<Frames> frames;
        for (qsizetype i = 0; i < times.size(); ++i) {
            const QRectF w = drawn[i].source;
            Frames f;
            const int frame = int(std::lround(double(times[i].count()) * kFps / 1e6));
            f.sourceFrame = int(std::lround(double((clipStart + times[i]).count()) * kFps / 1e6));
            const int drawnX = int(std::lround(w.left()));
            const int drawnY = int(std::lround(w.top()));
            for (int y = std::max(0, drawnY - 1); y <= std::min(sourceHeight - ph, drawnY + 1); ++y)
                for (int x = std::max(0, drawnX - 4); x <= std::min(sourceWidth - pw, drawnX + 4); ++x)
                    f.candidates << QRect(x, y, pw, ph);
            f.decoded = std::async(std::launch::async, [output = command.outputPath(), source, frame,
                                                        sourceFrame = f.sourceFrame, candidates = f.candidates] {
                return std::make_pair(fixtures::lumaFrame(output, frame),
                                      fixtures::lumaCrops(source, sourceFrame, candidates));
            });
            frames.push_back(std::move(f));
        }

        for (qsizetype i = 0; i < times.size(); ++i) {
            const Micros t = times[i];
            const QRectF w = drawn[i].source;
            const QString at = QStringLiteral("at %1 ms").arg(t.count() / 1000);
            // The playhead stayed on the frame the preview was sent to.
            QVERIFY2(std::abs((drawn[i].playhead - clipStart - t).count()) <= 1000,
                     qPrintable(at + QStringLiteral(": playhead %1 us").arg(drawn[i].playhead.count())));
            // The exported frame is the size the overlay drew.
            QVERIFY2(
                std::abs(w.width() - pw) <= 1 && std::abs(w.height() - ph) <= 1,
                qPrintable(
                    at +
                    QStringLiteral(": drawn %1 x %2, exported %3 x %4").arg(w.width()).arg(w.height()).arg(pw).arg(ph)));
            const int sourceFrame = frames[i].sourceFrame;
            const QList<QRect>& candidates = frames[i].candidates;
            const auto [exported, crops] = frames[i].decoded.get();
            QCOMPARE(exported.size(), qsizetype(pw) * ph);
            QCOMPARE(crops.size(), candidates.size());
            QMap<std::pair<int, int>, double> psnrs;
            QPoint best(-1, -1);
            double bestPsnr = -1;
            for (qsizetype c = 0; c < candidates.size(); ++c) {
                const QPoint corner = candidates[c].topLeft();
                const double value = fixtures::psnr(exported, crops[c]);
                psnrs[{corner.y(), corner.x()}] = value;
                if (value > bestPsnr) {
                    bestPsnr = value;
                    best = corner;
                }
            }
            QString table;
            for (auto it = psnrs.cbegin(); it != psnrs.cend(); ++it)
                if (it.key().first == best.y())
                    table += QStringLiteral(" %1:%2").arg(it.key().second).arg(it.value(), 0, 'f', 1);
            const QString detail = at + QStringLiteral(": drawn at (%1, %2), exported at (%3, %4) (PSNR by x%5)")
                                            .arg(w.left(), 0, 'f', 2)
                                            .arg(w.top(), 0, 'f', 2)
                                            .arg(best.x())
                                            .arg(best.y())
                                            .arg(table);
            QVERIFY2(bestPsnr > 35, qPrintable(detail));
            QVERIFY2(std::abs(best.x() - w.left()) <= 1.0 && std::abs(best.y() - w.top()) <= 1.0, qPrintable(detail));
            // The match is sharp: three pixels off is clearly worse.
            for (const int x : {best.x() - 3, best.x() + 3}) {
                if (x < 0 || x > sourceWidth - pw) continue;
                const auto key = std::make_pair(best.y(), x);
                const double shifted =
                    psnrs.contains(key)
                        ? psnrs[key]
                        : fixtures::psnr(exported,
                                         fixtures::lumaCrops(source, sourceFrame, {QRect(x, best.y(), pw, ph)}).value(0));
                QVERIFY2(shifted < bestPsnr - 10,
                         qPrintable(detail + QStringLiteral("; x %1 %2 dB").arg(x).arg(shifted)));
            }
        }
    }
};

QTEST_MAIN(ReframeEndToEndTest)
#include "test_reframe_end_to_end.moc"
