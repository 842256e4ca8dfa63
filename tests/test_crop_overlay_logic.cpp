/*
 * Exercises the pure crop overlay and preview helpers without showing a window. The helpers cover
 * the picture size derived from a sample aspect ratio, pan clamping and wheel zoom steps, and the
 * geometry that maps crop settings onto the preview area. The tests also cover hit testing, press
 * classification, cursors, tooltip text and placement, drag results and stroke contrast. Most
 * checks are data driven, and the helpers at the top build crop settings and geometries.
 * standard(), the 1920 x 1080 case in a 960 x 540 area, is the reference for the hit, press,
 * cursor and drag rows.
 */
#include <QtTest>

#include "app/crop/crop_overlay_logic.h"
#include "app/preview/preview_logic.h"
#include "support/enum_printing.h"

using namespace pellorin;

namespace {

// cropEnabled follows from any non-zero margin, so cropped(0, 0, 0, 0) describes an uncropped
// clip, with or without the motion crop.
ClipTransformSettings cropped(int l, int r, int t, int b, bool motion = false)
{
    return ClipTransformSettings({.cropLeft = l,
                                  .cropRight = r,
                                  .cropTop = t,
                                  .cropBottom = b,
                                  .cropEnabled = l || r || t || b,
                                  .motionCropEnabled = motion});
}

// Takes width before height and passes them to from() in the order height, width; a missing
// geometry aborts the test, because every caller dereferences it.
CropOverlayGeometry geometryOf(int w, int h, QSizeF displayed, QSizeF area, const ClipTransformSettings& t,
                               double zoom = 1, QPointF pan = {}, double x = 0.5)
{
    const auto g = CropOverlayGeometry::from(pan, area, h, w, displayed, t, zoom, x);
    if (!g) qFatal("no geometry");
    return *g;
}

// 1920 x 1080 in 960 x 540, cropped by 192 / 108: the frame (96, 54)-(864, 486).
CropOverlayGeometry standard(bool motion = false, double zoom = 1)
{
    return geometryOf(1920, 1080, QSizeF(1920, 1080), QSizeF(960, 540), cropped(192, 192, 108, 108, motion), zoom);
}

// Compares each side within 1e-6 rather than exactly, so fractional positions such as 328.5 pass,
// and the failure message shows the rectangle actually produced.
void compareRect(const QRectF& actual, const QRectF& expected)
{
    QVERIFY2(std::abs(actual.left() - expected.left()) < 1e-6 && std::abs(actual.top() - expected.top()) < 1e-6 &&
                 std::abs(actual.width() - expected.width()) < 1e-6 &&
                 std::abs(actual.height() - expected.height()) < 1e-6,
             qPrintable(QStringLiteral("got (%1, %2, %3 x %4)")
                            .arg(actual.left())
                            .arg(actual.top())
                            .arg(actual.width())
                            .arg(actual.height())));
}

}  // namespace

// Both types are used as QTest data columns, which requires them to be declared as metatypes.
Q_DECLARE_METATYPE(std::optional<CropDragMode>)
Q_DECLARE_METATYPE(pellorin::ClipTransformSettings)

class CropOverlayLogicTest : public QObject {
    Q_OBJECT
private slots:
    void displayedSize_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QString>("sar");
        QTest::addColumn<bool>("quarterTurn");
        QTest::addColumn<QSizeF>("expected");
        QTest::newRow("square") << 1920 << 1080 << "1:1" << false << QSizeF(1920, 1080);
        QTest::newRow("sar 2 widens") << 320 << 240 << "2:1" << false << QSizeF(640, 240);
        // A ratio above 1 widens: 720 * 64 / 45 = 1024.
        QTest::newRow("pal 16:9") << 720 << 576 << "64:45" << false << QSizeF(1024, 576);
        // A ratio below 1 keeps the width and raises the height instead: 480 * 9 / 8 = 540.
        QTest::newRow("sar 8:9 heightens") << 720 << 480 << "8:9" << false << QSizeF(720, 540);
        // Probed sizes are already turned; the ratio belongs to the coded width.
        QTest::newRow("turned sar 2") << 240 << 320 << "2:1" << true << QSizeF(240, 640);
        QTest::newRow("turned square") << 1080 << 1920 << "1:1" << true << QSizeF(1080, 1920);
        // A zero ratio leaves the stored size unchanged.
        QTest::newRow("malformed ratio") << 640 << 480 << "0:1" << false << QSizeF(640, 480);
    }
    void displayedSize()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QString, sar);
        QFETCH(bool, quarterTurn);
        QFETCH(QSizeF, expected);
        QCOMPARE(displayedPictureSize(w, h, sampleAspectRatioValue(sar), quarterTurn), expected);
    }

    void clampPan_data()
    {
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("pan");
        QTest::addColumn<QPointF>("expected");
        // In the 960 x 540 area the fitted picture fills it; at zoom 2 it is 1920 x 1080, so the
        // pan may reach half the excess, (1920 - 960) / 2 = 480 across and (1080 - 540) / 2 = 270
        // down.
        QTest::newRow("landscape zoom 2") << QSizeF(1920, 1080) << 2.0 << QPointF(1000, -1000) << QPointF(480, -270);
        QTest::newRow("inside the limits") << QSizeF(1920, 1080) << 2.0 << QPointF(100, 50) << QPointF(100, 50);
        QTest::newRow("zoom 1 is always centred") << QSizeF(1920, 1080) << 1.0 << QPointF(100, 50) << QPointF(0, 0);
        // 1080 x 1920 fits the area at 303.75 x 540; doubled, it is still narrower than 960, so x
        // clamps to 0 while y keeps the 270 limit.
        QTest::newRow("portrait does not pan sideways")
            << QSizeF(1080, 1920) << 2.0 << QPointF(300, 1000) << QPointF(0, 270);
        // 720 x 576 shown as 1024 x 576: the full +-480, not +-195.
        QTest::newRow("anamorphic") << displayedPictureSize(720, 576, 64.0 / 45.0, false) << 2.0 << QPointF(-2000, 2000)
                                    << QPointF(-480, 270);
        // 240 x 640 fits at 202.5 x 540, and doubled it is 405 x 1080: the limits are 0 across and
        // 270 down, as in the portrait row.
        QTest::newRow("rotated anamorphic")
            << displayedPictureSize(240, 320, 2.0, true) << 2.0 << QPointF(500, 500) << QPointF(0, 270);
        QTest::newRow("unknown picture") << QSizeF() << 2.0 << QPointF(10, 10) << QPointF(0, 0);
    }
    void clampPan()
    {
        QFETCH(QSizeF, picture);
        QFETCH(double, zoom);
        QFETCH(QPointF, pan);
        QFETCH(QPointF, expected);
        QCOMPARE(preview::clampPreviewPan(QSizeF(960, 540), pan, zoom, picture), expected);
        // An empty area leaves nothing to pan within, so every row also gives the origin there.
        QCOMPARE(preview::clampPreviewPan(QSizeF(), pan, zoom, picture), QPointF());
    }

    void wheelSteps()
    {
        int rest = 0;
        // rest carries the unused wheel delta between calls: 60 alone gives no step and a second
        // 60 completes one, so a step is 120 units.
        QCOMPARE(preview::previewWheelSteps(0, rest), 0);
        QCOMPARE(preview::previewWheelSteps(60, rest), 0);
        QCOMPARE(preview::previewWheelSteps(60, rest), 1);
        // -240 is two whole steps back, and no remainder is left, so rest returns to 0.
        QCOMPARE(preview::previewWheelSteps(-240, rest), -2);
        QCOMPARE(rest, 0);
        // The stepped zoom stays between 1 and 8: 7.9 + 0.25 stops at 8, and 1.25 - 0.5 stops at
        // 1.
        QCOMPARE(preview::steppedPreviewZoom(7.9, 0.25), 8.0);
        QCOMPARE(preview::steppedPreviewZoom(1.25, -0.5), 1.0);
    }

    void geometry_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QSizeF>("displayed");
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<ClipTransformSettings>("transform");
        QTest::addColumn<QRectF>("video");
        QTest::addColumn<QRectF>("crop");
        QTest::addColumn<QRectF>("portrait");  // null for none
        QTest::addColumn<QSize>("size");
        const QSizeF hd(1920, 1080);
        const QSizeF area(960, 540);
        // Halving 1920 x 1080 into 960 x 540 halves each margin, so 192 becomes 96 and the 1536 x
        // 864 crop is drawn 768 x 432.
        QTest::newRow("standard crop") << 1920 << 1080 << hd << area << 1.0 << cropped(192, 192, 108, 108)
                                       << QRectF(0, 0, 960, 540) << QRectF(96, 54, 768, 432) << QRectF()
                                       << QSize(1536, 864);
        // Without a crop, the 9:16 window of the 1080 high picture is stored 606 wide, drawn 303
        // wide and centred at (960 - 303) / 2 = 328.5; the reported size is then the window's, not
        // the crop's.
        QTest::newRow("portrait centred")
            << 1920 << 1080 << hd << area << 1.0 << cropped(0, 0, 0, 0, true) << QRectF(0, 0, 960, 540)
            << QRectF(0, 0, 960, 540) << QRectF(328.5, 0, 303, 540) << QSize(606, 1080);
        // Zoom 2 doubles the picture to 1920 x 1080 about the area centre, so it starts at -480,
        // -270 and the crop at -480 + 192 = -288.
        QTest::newRow("zoom 2") << 1920 << 1080 << hd << area << 2.0 << cropped(192, 192, 108, 108)
                                << QRectF(-480, -270, 1920, 1080) << QRectF(-288, -162, 1536, 864) << QRectF()
                                << QSize(1536, 864);
        // Zoom 20 is drawn as 8: 960 * 8 = 7680 wide, starting at -(7680 - 960) / 2 = -3360.
        QTest::newRow("zoom beyond 8 counts as 8")
            << 1920 << 1080 << hd << area << 20.0 << cropped(0, 0, 0, 0) << QRectF(-3360, -1890, 7680, 4320)
            << QRectF(-3360, -1890, 7680, 4320) << QRectF() << QSize(1920, 1080);
        // Stored 320 x 240 shown 640 x 240: x doubles, y does not.
        QTest::newRow("sar 2") << 320 << 240 << QSizeF(640, 240) << QSizeF(640, 480) << 1.0 << cropped(40, 40, 20, 20)
                               << QRectF(0, 120, 640, 240) << QRectF(80, 140, 480, 200) << QRectF() << QSize(240, 200);
        // Only y scales here, by 540 / 480: the 80 stored top rows become 90, and the 400
        // remaining rows become 450.
        QTest::newRow("sar 8:9") << 720 << 480 << QSizeF(720, 540) << QSizeF(720, 540) << 1.0 << cropped(0, 0, 80, 0)
                                 << QRectF(0, 0, 720, 540) << QRectF(0, 90, 720, 450) << QRectF() << QSize(720, 400);
        // 1440 x 1080 with 4:3 pixels is shown 1920 x 1080; the portrait
        // window (stored 606 x 1080) lies at stored 417, shown at 556.
        QTest::newRow("sar 4:3 portrait")
            << 1440 << 1080 << hd << hd << 1.0 << cropped(0, 0, 0, 0, true) << QRectF(0, 0, 1920, 1080)
            << QRectF(0, 0, 1920, 1080) << QRectF(556, 0, 808, 1080) << QSize(606, 1080);
        // Margins past the picture are clamped so that a 4 x 4 stored crop remains at the right
        // edge, drawn at x 958 and 2 x 2 in size.
        QTest::newRow("values beyond the frame")
            << 1920 << 1080 << hd << area << 1.0 << cropped(5000, 5000, 0, 9000) << QRectF(0, 0, 960, 540)
            << QRectF(958, 0, 2, 2) << QRectF() << QSize(4, 4);
        // A 581 x 345 crop is exported 580 x 344: the portrait window is cut
        // from that, 192 x 344 (not 194 x 344 at 230.5, 6.5).
        QTest::newRow("portrait in an odd crop")
            << 640 << 360 << QSizeF(640, 360) << QSizeF(640, 360) << 1.0 << cropped(37, 22, 6, 9, true)
            << QRectF(0, 0, 640, 360) << QRectF(37, 6, 581, 345) << QRectF(231, 6, 192, 344) << QSize(192, 344);
    }
    void geometry()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QSizeF, displayed);
        QFETCH(QSizeF, area);
        QFETCH(double, zoom);
        QFETCH(ClipTransformSettings, transform);
        QFETCH(QRectF, video);
        QFETCH(QRectF, crop);
        QFETCH(QRectF, portrait);
        QFETCH(QSize, size);
        const CropOverlayGeometry g = geometryOf(w, h, displayed, area, transform, zoom);
        compareRect(g.videoRect, video);
        compareRect(g.cropRect, crop);
        // Whatever the margins, the crop must lie within the picture rectangle.
        QVERIFY(g.videoRect.contains(g.cropRect));
        QCOMPARE(g.portraitRect.has_value(), !portrait.isNull());
        if (g.portraitRect) compareRect(*g.portraitRect, portrait);
        // The size is in stored pixels: the portrait window's size when there is one, otherwise
        // the crop's.
        QCOMPARE(QSize(g.croppedWidth, g.croppedHeight), size);
    }

    // A zero picture height or a zero-width area yields no geometry at all.
    void noGeometryWithoutSizes()
    {
        QVERIFY(!CropOverlayGeometry::from({}, QSizeF(960, 540), 0, 1920, {}, {}, 1, 0.5));
        QVERIFY(!CropOverlayGeometry::from({}, QSizeF(0, 540), 1080, 1920, {}, {}, 1, 0.5));
    }

    void hitTest_data()
    {
        QTest::addColumn<QPointF>("p");
        QTest::addColumn<std::optional<CropDragMode>>("expected");
        // The frame's edges lie at x 96 and 864 and at y 54 and 486; a point a few pixels either
        // side of an edge grabs it, and a point near two edges grabs the corner.
        QTest::newRow("5 left of the left edge") << QPointF(91, 200) << std::optional(CropDragMode::left);
        QTest::newRow("5 inside the left edge") << QPointF(101, 200) << std::optional(CropDragMode::left);
        QTest::newRow("near left and top") << QPointF(91, 49) << std::optional(CropDragMode::topLeft);
        QTest::newRow("near right and bottom") << QPointF(869, 491) << std::optional(CropDragMode::bottomRight);
        QTest::newRow("near the top") << QPointF(400, 60) << std::optional(CropDragMode::top);
        // 20 pixels in is past the edge band, so the press grabs the whole frame.
        QTest::newRow("20 inside") << QPointF(116, 200) << std::optional(CropDragMode::move);
        // Outside the frame and clear of its edges, nothing is hit.
        QTest::newRow("outside") << QPointF(40, 200) << std::optional<CropDragMode>();
    }
    void hitTest()
    {
        QFETCH(QPointF, p);
        QFETCH(std::optional<CropDragMode>, expected);
        QCOMPARE(cropHitTest(standard(), p, 1.0), expected);
    }

    void press_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("validClip");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QPointF>("p");
        QTest::addColumn<int>("kind");
        QTest::addColumn<std::optional<CropDragMode>>("mode");
        const int none = int(CropPressKind::none);
        const int pan = int(CropPressKind::pan);
        const int drag = int(CropPressKind::drag);
        const std::optional<CropDragMode> no;
        // Portrait frame of the standard geometry: x 358.5 .. 601.5, y 54 .. 486.
        QTest::newRow("zoomed inside pans") << 1.5 << true << false << QPointF(150, 270) << pan << no;
        // Ctrl turns the same zoomed press into a move of the crop frame instead of a pan.
        QTest::newRow("zoomed with ctrl moves")
            << 1.5 << true << true << QPointF(150, 270) << drag << std::optional(CropDragMode::move);
        // A handle still resizes when zoomed; the point comes from the zoomed geometry because the
        // corner moves with the zoom.
        QTest::newRow("zoomed on a handle resizes") << 1.5 << true << false << standard(true, 1.5).cropRect.topLeft()
                                                    << drag << std::optional(CropDragMode::topLeft);
        // At 420 the press lies inside both frames; the portrait window takes it as a motion crop
        // drag.
        QTest::newRow("portrait wins inside both")
            << 1.0 << true << false << QPointF(420, 270) << drag << std::optional(CropDragMode::motionCrop);
        // At 150 only the standard frame lies under the press, so the press moves that frame.
        QTest::newRow("standard outside the portrait")
            << 1.0 << true << false << QPointF(150, 270) << drag << std::optional(CropDragMode::move);
        // Without a valid clip a press starts nothing at zoom 1, but when zoomed it still pans.
        QTest::newRow("no clip at zoom 1") << 1.0 << false << false << QPointF(420, 270) << none << no;
        QTest::newRow("no clip zoomed pans") << 2.0 << false << false << QPointF(420, 270) << pan << no;
    }
    void press()
    {
        QFETCH(double, zoom);
        QFETCH(bool, validClip);
        QFETCH(bool, ctrl);
        QFETCH(QPointF, p);
        QFETCH(int, kind);
        QFETCH(std::optional<CropDragMode>, mode);
        // staticCropOn follows validClip, so the rows without a clip also have the static frame
        // off.
        const CropPress got = cropPressAt(
            standard(true, zoom), p,
            {.zoom = zoom, .validClip = validClip, .staticCropOn = validClip, .ctrlHeld = ctrl, .interfaceScale = 1});
        QCOMPARE(int(got.kind), kind);
        QCOMPARE(got.mode, mode);
    }

    void cursor()
    {
        const CropOverlayGeometry g = standard(true);
        // Panning shows the closed hand; at zoom 2, hovering the frame shows the pointing hand,
        // and Ctrl with the static crop on shows the size-all cursor.
        QCOMPARE(cropOverlayCursor(g, {.panning = true, .zoom = 2}), Qt::ClosedHandCursor);
        QCOMPARE(cropOverlayCursor(g, {.zoom = 2, .hover = QPointF(150, 270)}), Qt::PointingHandCursor);
        QCOMPARE(cropOverlayCursor(g, {.zoom = 2, .staticCropOn = true, .ctrlHeld = true}), Qt::SizeAllCursor);
        // At zoom 1 the cursor follows the hit test: horizontal sizing on a side edge, diagonal
        // sizing on the top-left corner, and size-all inside the portrait window.
        QCOMPARE(cropOverlayCursor(g, {.staticCropOn = true, .hover = QPointF(91, 200)}), Qt::SizeHorCursor);
        QCOMPARE(cropOverlayCursor(g, {.staticCropOn = true, .hover = QPointF(91, 49)}), Qt::SizeFDiagCursor);
        QCOMPARE(cropOverlayCursor(g, {.staticCropOn = true, .hover = QPointF(420, 270)}), Qt::SizeAllCursor);
        // Away from the frames, with nothing enabled, the cursor is the plain arrow.
        QCOMPARE(cropOverlayCursor(g, {.hover = QPointF(10, 10)}), Qt::ArrowCursor);
    }

    void tooltip()
    {
        const CropOverlayGeometry g =
            geometryOf(1920, 1080, QSizeF(1920, 1080), QSizeF(960, 540), cropped(100, 100, 100, 100));
        // A crop of 100 on each side of 1920 x 1080 leaves 1720 x 880, and the margins are listed
        // in stored pixels.
        QCOMPARE(cropOverlayTooltipLines(g, true, false, 0.5),
                 QStringList({"Static L 100  T 100  R 100  B 100", "1720 x 880"}));
        // With the second argument false, no lines are produced.
        QCOMPARE(cropOverlayTooltipLines(g, false, false, 0.5), QStringList());
        const CropOverlayGeometry p = standard(true);
        // With the third argument also true, the lines add the move hint and the reframe position
        // as a percentage, with 0.125 shown as 13%, and the size becomes the portrait window's:
        // 864 * 9 / 16 = 486 wide.
        QCOMPARE(cropOverlayTooltipLines(p, true, true, 0.125),
                 QStringList({"Static L 192  T 108  R 192  B 108", "Move crop frame", "Portrait 9:16 reframe 13%",
                              "486 x 864"}));
        // The tooltip sits 8 pixels inside the portrait window's top left: its left edge plus 8,
        // and 54 + 8 = 62.
        QCOMPARE(cropOverlayTooltipPosition(p), QPointF(p.portraitRect->left() + 8, 62));
        const CropOverlayGeometry edge =
            geometryOf(1920, 1080, QSizeF(1920, 1080), QSizeF(960, 540), cropped(1800, 0, 1000, 0));
        // A crop in the bottom right starts the frame at (900, 500), and the tooltip is pulled
        // back up and to the left to (700, 468) so that it stays in the area.
        QCOMPARE(cropOverlayTooltipPosition(edge), QPointF(700, 468));
    }

    void drags()
    {
        // SAR 2: 20 preview pixels across are 10 stored pixels, 10 down are 10.
        const CropOverlayGeometry g = geometryOf(320, 240, QSizeF(640, 240), QSizeF(640, 480), cropped(40, 40, 20, 20));
        // A move shifts opposite margins together: 20 preview pixels across at SAR 2 are 10
        // stored, so left goes from 40 to 50 and right from 40 to 30; the y scale is 1, so 10 down
        // gives top 30 and bottom 10.
        const ClipTransformSettings t = cropDragTransform(g, g.clipTransform, CropDragMode::move, QPointF(20, 10));
        QCOMPARE(QList<int>({t.cropLeft(), t.cropRight(), t.cropTop(), t.cropBottom()}), QList<int>({50, 30, 30, 10}));
        const CropOverlayGeometry p = standard(true);
        // A drag of a quarter of portraitTravel moves the reframe position by a quarter of its 0
        // to 1 range, from 0.5 to 0.75; a far longer drag stops at 1.
        QCOMPARE(motionCropDragX(p, 0.5, p.portraitTravel / 4), std::optional(0.75));
        QCOMPARE(motionCropDragX(p, 0.5, 10 * p.portraitTravel), std::optional(1.0));
        // A crop narrower than 9:16 leaves the portrait frame no travel.
        const CropOverlayGeometry narrow =
            geometryOf(1920, 1080, QSizeF(1920, 1080), QSizeF(960, 540), cropped(800, 800, 0, 0, true));
        // Without travel there is no new position at all, rather than an unchanged one.
        QCOMPARE(motionCropDragX(narrow, 0.5, 50), std::optional<double>());
        // One pixel each way, about 1.4 in all, is below the start distance; two pixels across
        // reaches it.
        QVERIFY(!passedDragStartDistance(QPointF(10, 10), QPointF(11, 11)));
        QVERIFY(passedDragStartDistance(QPointF(10, 10), QPointF(12, 10)));
    }

    void contrast_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QColor>("expected");
        // Light colours get a dark, translucent stroke and dark colours a light one, with slightly
        // different alphas.
        QTest::newRow("white") << QColor(Qt::white) << QColor::fromRgbF(0, 0, 0, 0.68f);
        QTest::newRow("default standard") << QColor::fromRgba(0xFF80C7FF) << QColor::fromRgbF(0, 0, 0, 0.68f);
        QTest::newRow("dark blue") << QColor::fromRgba(0xFF000080) << QColor::fromRgbF(1, 1, 1, 0.72f);
    }
    void contrast()
    {
        QFETCH(QColor, color);
        QFETCH(QColor, expected);
        QCOMPARE(contrastStroke(color), expected);
    }
};

QTEST_GUILESS_MAIN(CropOverlayLogicTest)
#include "test_crop_overlay_logic.moc"
