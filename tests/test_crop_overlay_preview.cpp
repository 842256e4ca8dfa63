// The crop frames over a real decoded frame on the home screen: a media file
// loaded the user's way (ffprobe, libmpv), a clip cropped and reframed, the
// preview zoomed and panned. With PELLORIN_SCREENSHOT_DIR set the window is
// saved.

#include <QtTest>

#include <QTemporaryDir>

#include "app/crop/crop_overlay.h"
#include "app/home/pellorin_home.h"
#include "app/preview/video_surface.h"
#include "app/reframe/reframe_strip.h"
#include "app/shell/pellorin_app.h"
#include "support/home_probe.h"
#include "support/media_fixtures.h"
#include "support/real_preview_home.h"

using namespace pellorin;
using namespace std::chrono_literals;

namespace {

// A loose match, under 48 in each of red, green and blue, so a stroke that is blended with the
// picture beneath still counts.
bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 48 && std::abs(a.green() - b.green()) < 48 && std::abs(a.blue() - b.blue()) < 48;
}

// Whether the frame colour lies on the grab within 3 px of `p` (overlay
// coordinates) across the line.
bool strokeAt(const QImage& shot, const QWidget* overlay, const QWidget* window, QPointF p, bool vertical, QColor color)
{
    // The point is mapped into window coordinates because the shot is a grab of the whole window.
    const QPoint at = overlay->mapTo(window, p.toPoint());
    // Searches 3 pixels either side, across the line only: horizontally for a vertical edge and
    // vertically for a horizontal one; points off the grab are skipped.
    for (int d = -3; d <= 3; ++d) {
        const QPoint q = vertical ? at + QPoint(d, 0) : at + QPoint(0, d);
        if (shot.rect().contains(q) && near(shot.pixelColor(q), color)) return true;
    }
    return false;
}

// Builds one reframe keyframe; it is unlocked unless locked is passed.
ReframePoint point(const QString& id, std::chrono::microseconds time, double x, ReframeEasing easing, bool locked = false)
{
    return ReframePoint({.id = id, .time = time, .x = x, .easing = easing, .locked = locked});
}

}  // namespace

class CropOverlayPreviewTest : public QObject {
    Q_OBJECT
private slots:
    void framesOverTheDecodedPicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QSize>("displayed");
        QTest::addColumn<bool>("zoomed");
        // Each row builds its fixture from the lavfi test source; stored is the coded size, and
        // displayed is what the surface shows once the sample aspect ratio is applied.
        QTest::newRow("zoomed and panned, both frames")
            << "crop-overlay-zoomed.png" << QStringList{"-f",   "lavfi",   "-i",       "testsrc2=s=1920x1080:r=25:d=20",
                                                        "-c:v", "libx264", "-preset",  "ultrafast",
                                                        "-g",   "25",      "-pix_fmt", "yuv420p"}
            << QSize(1920, 1080) << QSize(1920, 1080) << true;
        // PAL widescreen: 720 x 576 stored, shown 1024 x 576.
        QTest::newRow("anamorphic") << "crop-overlay-anamorphic.png"
                                    << QStringList{"-f",       "lavfi",        "-i",   "testsrc2=s=720x576:r=25:d=20",
                                                   "-vf",      "setsar=64/45", "-c:v", "libx264",
                                                   "-preset",  "ultrafast",    "-g",   "25",
                                                   "-pix_fmt", "yuv420p"}
                                    << QSize(720, 576) << QSize(1024, 576) << false;
    }
    void framesOverTheDecodedPicture()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, args);
        QFETCH(QSize, stored);
        QFETCH(QSize, displayed);
        QFETCH(bool, zoomed);
        // The fixture is requested under the screenshot name with .mp4 in place of .png; an empty
        // path fails the test.
        const QString path = fixtures::media(QString(name).replace(".png", ".mp4"), args);
        QVERIFY(!path.isEmpty());

        QTemporaryDir programDir;
        PellorinApp window;
        auto* home = new PellorinHome(fixtures::realPreviewEnvironment(programDir.path()));
        window.setHome(home);
        window.resize(1280, 800);
        window.show();
        PellorinHomeProbe probe{*home};
        QVERIFY(!probe.player());  // the load makes it
        // After the start-up search (which finds no FFmpeg beside the program).
        QTRY_VERIFY_WITH_TIMEOUT(probe.statusText().startsWith("Press Settings"), 30000);
        probe.useFullFfmpeg();
        bool ended = false;
        probe.setFirstClip(true);
        // load sets ended when it finishes, and the wait below polls that flag.
        probe.load(path, ended);
        QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(probe.previewOpened(), 10000);
        QCOMPARE(probe.clips().size(), 1);

        const int w = stored.width(), h = stored.height();
        // The margins are integer fractions of the stored size: for 1920 x 1080 they are 384 left,
        // 192 right, 180 top and 135 bottom.
        ClipTransformSettings::Patch patch{
            .cropLeft = w / 5, .cropRight = w / 10, .cropTop = h / 6, .cropBottom = h / 8, .cropEnabled = true};
        if (zoomed) {
            patch.motionCropEnabled = true;
            // Four reframe points with different easings, the first one locked; the strip check
            // below expects all four as markers.
            patch.reframePoints = QList<ReframePoint>{point("s", 0s, 0.15, ReframeEasing::easeInOut, true),
                                                      point("p1", 3s, 0.85, ReframeEasing::easeIn),
                                                      point("p2", 6s, 0.3, ReframeEasing::linear),
                                                      point("p3", 8500ms, 0.7, ReframeEasing::easeOut)};
        }
        probe.setTransform(ClipTransformSettings::defaults().copyWith(patch));
        if (zoomed) probe.selectPoint("p1");
        // In the zoomed row, 4.5 s falls between p1 at 3 s and p2 at 6 s.
        const std::chrono::microseconds at = zoomed ? 4500ms : 3s;
        probe.seekTo(at);
        // Positions are in microseconds, so the seek must land within 50 ms of the target.
        QTRY_VERIFY_WITH_TIMEOUT(std::abs((probe.position() - at).count()) < 50000, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(probe.surface()->isVisible() && !probe.surface()->model().frame.isNull(), 10000);
        // The frame the surface holds is already at the displayed size, so the anamorphic row's
        // frame is 1024 wide.
        QCOMPARE(probe.surface()->model().frame.size(), displayed);
        if (zoomed) {
            probe.zoomBy(0.5);  // 1.5x
            // The pan is set after the zoom, since at zoom 1 any pan clamps to the centre.
            probe.setPan(QPointF(120, 40));
        }
        QTRY_VERIFY(probe.overlay()->model().geometry.has_value());
        QTRY_COMPARE(probe.overlay()->model().showStaticFrame, true);
        const CropOverlayGeometry g = *probe.overlay()->model().geometry;
        // Only the zoomed row enables the motion crop, so only that row has a portrait window.
        QCOMPARE(g.portraitRect.has_value(), zoomed);
        if (zoomed) QTRY_VERIFY(probe.reframeStrip()->isVisible() && probe.reframeStrip()->model().markers.size() == 4);

        // The frame lies on the displayed picture: the video rectangle has
        // the displayed aspect, the crop edges scale by it on each axis.
        QVERIFY(std::abs(g.videoRect.width() / g.videoRect.height() - double(displayed.width()) / displayed.height()) <
                0.01);
        // Each expected edge is the stored margin times the video rectangle's size per stored
        // pixel, width / w across and height / h down, so an anamorphic picture scales x more than
        // y.
        QVERIFY(std::abs(g.cropRect.left() - (g.videoRect.left() + w / 5 * g.videoRect.width() / w)) < 0.5);
        QVERIFY(std::abs(g.cropRect.top() - (g.videoRect.top() + h / 6 * g.videoRect.height() / h)) < 0.5);
        QVERIFY(std::abs(g.cropRect.right() - (g.videoRect.right() - w / 10 * g.videoRect.width() / w)) < 0.5);
        // The surface draws the picture where the overlay thinks it is.
        const QRectF picture = probe.surface()->pictureRect();
        QVERIFY(std::abs(picture.left() - g.videoRect.left()) < 1.0);
        QVERIFY(std::abs(picture.width() - g.videoRect.width()) < 1.0);

        const QImage shot = window.grab().toImage();
        const QWidget* overlay = probe.overlay();
        // Sampled along the part of each edge on the preview: the vertical
        // edges halfway, the horizontal ones near their left end, beside the
        // portrait frame whose edges lie on them.
        const QRectF shown = QRectF(overlay->rect()).intersected(g.cropRect);
        // The centre of the visible part of the crop is not black, so a picture was drawn under
        // the overlay.
        QVERIFY(shot.pixelColor(overlay->mapTo(&window, shown.center().toPoint())) != QColor(Qt::black));
        // Each edge that the zoom and pan leave on the preview.
        const auto onPreview = [&](QPointF p) { return QRectF(overlay->rect()).adjusted(3, 3, -3, -3).contains(p); };
        const QList<std::pair<QPointF, bool>> standardEdges{{{g.cropRect.left(), shown.center().y()}, true},
                                                            {{g.cropRect.right(), shown.center().y()}, true},
                                                            {{shown.left() + shown.width() / 8, g.cropRect.top()}, false},
                                                            {{shown.left() + shown.width() / 8, g.cropRect.bottom()},
                                                             false}};
        int seen = 0;
        for (const auto& [p, vertical] : standardEdges) {
            if (!onPreview(p)) continue;
            ++seen;
            QVERIFY2(strokeAt(shot, overlay, &window, p, vertical, probe.standardColor()),
                     qPrintable(QString("standard edge at %1,%2").arg(p.x()).arg(p.y())));
        }
        // Unzoomed, all four standard edges are on the preview; zoomed and panned, at least two
        // must remain.
        QVERIFY(seen >= (zoomed ? 2 : 4));
        if (g.portraitRect) {
            const QRectF r = *g.portraitRect;
            for (const auto& [p, vertical] : QList<std::pair<QPointF, bool>>{{{r.left(), r.center().y()}, true},
                                                                             {{r.right(), r.center().y()}, true}}) {
                // Both side edges of the portrait window must stay on the preview after the pan.
                QVERIFY(onPreview(p));
                QVERIFY2(strokeAt(shot, overlay, &window, p, vertical, probe.portraitColor()),
                         qPrintable(QString("portrait edge at %1,%2").arg(p.x()).arg(p.y())));
            }
        }
        const QString shots = qEnvironmentVariable("PELLORIN_SCREENSHOT_DIR");
        // The grab is saved only when the variable is set, and a failed save fails the test.
        if (!shots.isEmpty()) QVERIFY(shot.save(QDir(shots).filePath(name)));
    }
};

QTEST_MAIN(CropOverlayPreviewTest)
#include "test_crop_overlay_preview.moc"
