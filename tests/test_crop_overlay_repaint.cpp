// The crop overlay repaints only what a move of its frames changes, and the
// window it leaves holds the same pixels as a full repaint.

#include <QtTest>

#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "app/crop/crop_overlay.h"
#include "app/preview/video_surface.h"

Q_DECLARE_METATYPE(pellorin::ClipTransformSettings)

using namespace pellorin;

namespace {

// The overlay and surface size; the 1920 x 1080 picture fits it exactly at one third, so there are
// no bars around the picture.
constexpr QSize kArea(640, 360);

// Unlike the logic test's helper, this one always enables the crop, even with zero margins, and
// takes all other settings from defaults().
ClipTransformSettings cropped(int left, int right, int top, int bottom, bool portrait = false)
{
    ClipTransformSettings::Patch patch{.cropLeft = left,
                                       .cropRight = right,
                                       .cropTop = top,
                                       .cropBottom = bottom,
                                       .cropEnabled = true,
                                       .motionCropEnabled = portrait};
    return ClipTransformSettings::defaults().copyWith(patch);
}

// Geometry at zoom 1 with no pan and the static frame shown; reframeX places the portrait window
// when the motion crop is on.
CropOverlayModel modelFor(const ClipTransformSettings& t, double reframeX = 0.5)
{
    CropOverlayModel model;
    model.geometry =
        CropOverlayGeometry::from(QPointF(), QSizeF(kArea), 1080, 1920, QSizeF(1920, 1080), t, 1.0, reframeX);
    model.showStaticFrame = true;
    model.standardFrameColor = QColor(0xff, 0xc1, 0x07);
    model.portraitFrameColor = QColor(0x00, 0xe5, 0xff);
    return model;
}

// Collects the regions the overlay is asked to paint.
struct PaintRecorder : QObject {
    // The union of every paint region received since the last reset.
    QRegion painted;
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        // Returning false lets the overlay still paint; the filter only observes.
        return false;
    }
};

QImage windowPixels(QWidget* window)
{
    // Grabs from the screen rather than rendering, so it shows what the partial repaints actually
    // left; RGB32 drops alpha, so two grabs compare pixel for pixel.
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class CropOverlayRepaintTest : public QObject {
    Q_OBJECT
private slots:
    void movedFramesRepaintTheirEdgesOnly_data()
    {
        QTest::addColumn<ClipTransformSettings>("from");
        QTest::addColumn<ClipTransformSettings>("to");
        QTest::addColumn<double>("fromX");
        QTest::addColumn<double>("toX");
        QTest::addColumn<bool>("exact");  // nothing unchanged is repainted
        // A 480 left margin moves that edge from 0 to 480 / 3 = 160 in the area.
        QTest::newRow("left edge in") << cropped(0, 0, 0, 0) << cropped(480, 0, 0, 0) << 0.5 << 0.5 << true;
        QTest::newRow("every edge out") << cropped(300, 200, 150, 120) << cropped(120, 90, 30, 10) << 0.5 << 0.5 << true;
        QTest::newRow("odd sizes, locked ratio refit")
            << cropped(89, 89, 50, 50) << cropped(123, 123, 69, 69) << 0.5 << 0.5 << true;
        // The crop is the same and only the reframe position changes, so only the portrait window
        // moves.
        QTest::newRow("portrait window moves")
            << cropped(100, 100, 0, 0, true) << cropped(100, 100, 0, 0, true) << 0.2 << 0.7 << true;
        // The crop and the window both change around a window at 0.4, so only a bound on repainted
        // unchanged pixels is checked.
        QTest::newRow("portrait window inside a changed crop")
            << cropped(100, 100, 0, 0, true) << cropped(240, 40, 60, 20, true) << 0.4 << 0.4 << false;
    }

    void movedFramesRepaintTheirEdgesOnly()
    {
        QFETCH(ClipTransformSettings, from);
        QFETCH(ClipTransformSettings, to);
        QFETCH(double, fromX);
        QFETCH(double, toX);

        // The preview as the home screen builds it: a picture under the overlay.
        VideoSurface surface;
        surface.resize(kArea);
        // A zero-margin layout makes the overlay fill the surface, so their coordinates coincide
        // and the overlay is kArea in size.
        auto* layout = new QVBoxLayout(&surface);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* overlay = new CropOverlay({}, &surface);
        layout->addWidget(overlay);
        // A gradient makes neighbouring pixels differ, so stale or shifted dimming shows up when
        // the grabs are compared.
        QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&frame);
            QLinearGradient gradient(0, 0, 1920, 1080);
            gradient.setColorAt(0, Qt::darkBlue);
            gradient.setColorAt(1, Qt::yellow);
            painter.fillRect(frame.rect(), gradient);
        }
        surface.setFrame(frame);
        overlay->setModel(modelFor(from, fromX));
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        // Waits for the first paint before recording, so only the repaint caused by the next
        // setModel is counted.
        QTRY_VERIFY(overlay->paintCount() > 0);
        QCOMPARE(overlay->size(), kArea);

        PaintRecorder recorder;
        overlay->installEventFilter(&recorder);
        const CropOverlayModel next = modelFor(to, toX);
        overlay->setModel(next);
        QTRY_VERIFY(recorder.paints > 0);

        // No pixel that the move leaves as it was is repainted: those away
        // from every old and new frame edge, on the same side of the old and
        // the new focus.
        const auto frames = [](const CropOverlayModel& m) {
            QList<QRectF> rects{m.geometry->cropRect};
            if (m.geometry->portraitRect) rects << *m.geometry->portraitRect;
            return rects;
        };
        // The focus is the portrait window when there is one, otherwise the crop; samples that
        // fall inside one focus but not the other are skipped.
        const auto focusOf = [](const CropOverlayModel& m) {
            return m.geometry->portraitRect.value_or(m.geometry->cropRect);
        };
        const CropOverlayModel previous = modelFor(from, fromX);
        const QList<QRectF> edges = frames(previous) + frames(next);
        int unchanged = 0;
        int repainted = 0;
        // Samples every fourth pixel in each direction, 160 x 90 = 14400 points in all.
        for (int y = 0; y < kArea.height(); y += 4) {
            for (int x = 0; x < kArea.width(); x += 4) {
                const QPointF p(x + 0.5, y + 0.5);
                const bool nearEdge = std::any_of(edges.begin(), edges.end(), [&](const QRectF& r) {
                    // A point is near an edge when within 6 pixels of it on either side: inside
                    // the rectangle grown by 6 but not inside it shrunk by 6.
                    return r.adjusted(-6, -6, 6, 6).contains(p) && !r.adjusted(6, 6, -6, -6).contains(p);
                });
                if (nearEdge || focusOf(previous).contains(p) != focusOf(next).contains(p)) continue;
                ++unchanged;
                if (recorder.painted.contains(QPoint(x, y))) ++repainted;
            }
        }
        // At least 1000 of the 14400 samples must qualify, so the check covers a real part of the
        // area.
        QVERIFY(unchanged > 1000);
        // A crop edge moved under the portrait window repaints its band
        // across the frames, some of it unchanged.
        QFETCH(bool, exact);
        // For the inexact row, fewer than a fifth of the unchanged samples may be repainted.
        if (exact) QCOMPARE(repainted, 0);
        else QVERIFY2(repainted * 5 < unchanged, qPrintable(QStringLiteral("%1 of %2").arg(repainted).arg(unchanged)));

        // What is on screen equals a full repaint of the same model.
        const QImage partial = windowPixels(&surface);
        // repaint() paints at once, so the next grab shows a full repaint of the same model.
        surface.repaint();
        const QImage full = windowPixels(&surface);
        QCOMPARE(partial.size(), kArea);
        QCOMPARE(partial, full);
    }

    void otherChangesRepaintTheWholeOverlay()
    {
        VideoSurface surface;
        surface.resize(kArea);
        auto* layout = new QVBoxLayout(&surface);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* overlay = new CropOverlay({}, &surface);
        layout->addWidget(overlay);
        overlay->setModel(modelFor(cropped(100, 100, 100, 100)));
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        QTRY_VERIFY(overlay->paintCount() > 0);

        PaintRecorder recorder;
        overlay->installEventFilter(&recorder);
        CropOverlayModel recoloured = modelFor(cropped(100, 100, 100, 100));
        recoloured.standardFrameColor = Qt::red;
        overlay->setModel(recoloured);
        QTRY_VERIFY(recorder.paints > 0);
        // A change of colour alone repaints the whole overlay.
        QCOMPARE(recorder.painted, QRegion(overlay->rect()));

        // The portrait window going away with the standard frame hidden
        // takes the dimming with it.
        CropOverlayModel portrait = modelFor(cropped(300, 100, 100, 100, true));
        // First a portrait model with the static frame hidden, so only the portrait frame and its
        // dimming are drawn.
        portrait.showStaticFrame = false;
        const int paintsBefore = overlay->paintCount();
        overlay->setModel(portrait);
        // Waits for that paint before clearing the recorder, so the next check sees only the
        // removal of the window.
        QTRY_VERIFY(overlay->paintCount() > paintsBefore);
        recorder.painted = QRegion();
        recorder.paints = 0;
        CropOverlayModel gone = modelFor(cropped(300, 100, 100, 100));
        gone.showStaticFrame = false;
        overlay->setModel(gone);
        QTRY_VERIFY(recorder.paints > 0);
        // Removing the portrait window repaints everything, and the grab below must match a full
        // repaint.
        QCOMPARE(recorder.painted, QRegion(overlay->rect()));
        const QImage partial = windowPixels(&surface);
        surface.repaint();
        QCOMPARE(partial, windowPixels(&surface));

        recorder.painted = QRegion();
        recorder.paints = 0;
        // The crop, the colour and the tooltip all change at once, and the whole overlay is
        // repainted.
        CropOverlayModel tooltip = modelFor(cropped(120, 100, 100, 100));
        tooltip.standardFrameColor = Qt::red;
        tooltip.tooltipLines = {QStringLiteral("Left 120")};
        overlay->setModel(tooltip);
        QTRY_VERIFY(recorder.paints > 0);
        QCOMPARE(recorder.painted, QRegion(overlay->rect()));
    }
};

QTEST_MAIN(CropOverlayRepaintTest)
#include "test_crop_overlay_repaint.moc"
