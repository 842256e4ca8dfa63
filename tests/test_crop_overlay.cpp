/*
 * Drives a CropOverlay widget with synthetic mouse events and a software render. The first case
 * checks that drag callbacks fire only once the pointer has moved two pixels from the press. The
 * second checks that a model with a static frame dims the area outside the crop, leaves the inside
 * as it is and strokes the frame in the standard colour. Events go through the widget's own event
 * handling, so the results match what real mouse input would produce.
 */
#include <QtTest>

#include <QMouseEvent>

#include "app/crop/crop_overlay.h"

using namespace pellorin;

namespace {

// Builds a mouse event at widget position p, with the matching global position, and delivers it
// synchronously, so the overlay's handlers have run when this returns; button is the one that
// changed, buttons the set held afterwards.
void send(QWidget& w, QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, p, w.mapToGlobal(p), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &event);
}

}  // namespace

class CropOverlayTest : public QObject {
    Q_OBJECT
private slots:
    void dragsStartAfterTwoPixels()
    {
        QStringList events;
        // Each callback appends a line to events, so both the order and the x coordinate of every
        // call can be compared.
        CropOverlay overlay({.hover = [&](QPointF) { events << "hover"; },
                             .dragStart = [&](QPointF p) { events << QString("start %1").arg(p.x()); },
                             .dragUpdate = [&](QPointF p) { events << QString("update %1").arg(p.x()); },
                             .dragEnd = [&] { events << "end"; }});
        overlay.resize(200, 100);
        // A plain click starts nothing.
        send(overlay, QEvent::MouseButtonPress, QPointF(50, 50), Qt::LeftButton, Qt::LeftButton);
        // A one-pixel move with the button held stays under the threshold: the only event recorded
        // is a hover.
        send(overlay, QEvent::MouseMove, QPointF(51, 50), Qt::NoButton, Qt::LeftButton);
        send(overlay, QEvent::MouseButtonRelease, QPointF(51, 50), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(events, QStringList({"hover"}));
        events.clear();
        send(overlay, QEvent::MouseButtonPress, QPointF(50, 50), Qt::LeftButton, Qt::LeftButton);
        // Two pixels reaches the threshold, and this single move yields both the start, reported
        // at the press point 50, and the first update at 52; no hover is recorded once the drag is
        // under way.
        send(overlay, QEvent::MouseMove, QPointF(52, 50), Qt::NoButton, Qt::LeftButton);
        send(overlay, QEvent::MouseMove, QPointF(60, 50), Qt::NoButton, Qt::LeftButton);
        send(overlay, QEvent::MouseButtonRelease, QPointF(60, 50), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(events, QStringList({"start 50", "update 52", "update 60", "end"}));
    }

    void paintsDimmingAndFrames()
    {
        CropOverlay overlay({});
        overlay.resize(960, 540);
        const ClipTransformSettings t(
            {.cropLeft = 192, .cropRight = 192, .cropTop = 108, .cropBottom = 108, .cropEnabled = true});
        CropOverlayModel model;
        // 1920 x 1080 shown in 960 x 540 at zoom 1, cropped by 192 and 108 on each side, puts the
        // frame at (96, 54)-(864, 486).
        model.geometry = CropOverlayGeometry::from({}, QSizeF(960, 540), 1080, 1920, QSizeF(1920, 1080), t, 1, 0.5);
        model.showStaticFrame = true;
        model.standardFrameColor = QColor(255, 0, 0);
        model.portraitFrameColor = QColor(0, 255, 0);
        overlay.setModel(model);
        // A white target makes the dimming measurable: 255 dimmed by 42 % leaves about 255 * 0.58
        // = 148 in each channel.
        QImage image(960, 540, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        overlay.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Outside the frame dimmed by 42 %, inside untouched, the frame red.
        QVERIFY(std::abs(qRed(image.pixel(20, 20)) - 148) <= 2);
        QCOMPARE(image.pixel(480, 270), qRgb(255, 255, 255));
        // x 96 is the frame's left edge at mid height, so the pixel carries the red stroke: full
        // red and little green.
        QCOMPARE(qRed(image.pixel(96, 270)), 255);
        QVERIFY(qGreen(image.pixel(96, 270)) < 40);
    }
};

QTEST_MAIN(CropOverlayTest)
#include "test_crop_overlay.moc"
