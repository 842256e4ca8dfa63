/*
 * Checks the crop-geometry helpers in crop:: through data-driven Qt Test cases, each `_data` slot
 * supplying rows that its matching slot fetches and compares. The rows cover even-floored sizes
 * with a 4 px minimum, clamping crop edges into the source frame, the 9:16 portrait window cut
 * from a crop and slid across it, and encodable output sides. Every helper is a free function, so
 * the slots share no state and can run in any order.
 */
#include <QtTest>

#include "models/crop_geometry.h"

using namespace pellorin;

class CropGeometryTest : public QObject {
    Q_OBJECT
private slots:
    void evenFloor_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("even");
        QTest::addColumn<int>("atLeastMinimum");
        // Half of 1215 is 607.5, the 9:16 width of a 1080-high frame; flooring to even gives the
        // 606 seen in the portrait rows.
        QTest::newRow("half-even 607.5") << 607.5 << 606 << 606;
        QTest::newRow("odd whole") << 7.0 << 6 << 6;
        QTest::newRow("even whole") << 8.0 << 8 << 8;
        QTest::newRow("just under even") << 7.999 << 6 << 6;
        // Only the second helper lifts results below the minimum, here 2 up to 4.
        QTest::newRow("small") << 3.0 << 2 << 4;
        QTest::newRow("zero") << 0.0 << 0 << 4;
        // NaN is not finite, so it counts as 0 and is then lifted to 4.
        QTest::newRow("not finite") << std::numeric_limits<double>::quiet_NaN() << 0 << 4;
    }
    void evenFloor()
    {
        QFETCH(double, value);
        QFETCH(int, even);
        QFETCH(int, atLeastMinimum);
        QCOMPARE(crop::evenFloor(value), even);
        QCOMPARE(crop::evenFloorAtLeastMinimum(value), atLeastMinimum);
    }

    void effectiveCrop_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QList<int>>("edges");  // left, right, top, bottom
        QTest::addColumn<QRect>("expected");
        QTest::newRow("none") << QSize(1920, 1080) << QList<int>{0, 0, 0, 0} << QRect(0, 0, 1920, 1080);
        QTest::newRow("inside") << QSize(1920, 1080) << QList<int>{192, 192, 108, 108} << QRect(192, 108, 1536, 864);
        // Left 500 is clamped so that 4 px remain (100 - 4 = 96); the right edge then has nothing
        // left to take.
        QTest::newRow("left beyond the frame") << QSize(100, 80) << QList<int>{500, 10, 0, 0} << QRect(96, 0, 4, 80);
        // Left 50 leaves 50 px, so right 90 is cut to 46, giving width 4. Top 70 leaves 10, so
        // bottom 70 is cut to 6, giving height 4.
        QTest::newRow("right eats what is left") << QSize(100, 80) << QList<int>{50, 90, 70, 70} << QRect(50, 70, 4, 4);
        QTest::newRow("negative edges count as zero")
            << QSize(100, 80) << QList<int>{-5, -5, -5, -5} << QRect(0, 0, 100, 80);
    }
    void effectiveCrop()
    {
        QFETCH(QSize, source);
        QFETCH(QList<int>, edges);
        QFETCH(QRect, expected);
        const QRect rect = crop::effectiveCrop(source.width(), source.height(), edges[0], edges[1], edges[2], edges[3]);
        QCOMPARE(rect, expected);
        // Holds for every row: a crop side is never below the minimum and never leaves the source
        // rectangle.
        QVERIFY(rect.width() >= crop::minimumSide && rect.height() >= crop::minimumSide);
        QVERIFY(QRect(QPoint(0, 0), source).contains(rect));
    }

    void portraitWindow_data()
    {
        QTest::addColumn<QSize>("crop");
        QTest::addColumn<QSize>("window");
        // The window keeps the crop height, and its width is 1080 * 9 / 16 = 607.5 floored to
        // even, which is 606.
        QTest::newRow("landscape full hd") << QSize(1920, 1080) << QSize(606, 1080);
        QTest::newRow("portrait already") << QSize(1080, 1920) << QSize(1080, 1920);
        QTest::newRow("small landscape") << QSize(640, 360) << QSize(202, 360);
        QTest::newRow("square") << QSize(1000, 1000) << QSize(562, 1000);
        // 101 is narrower than 9:16, so the width is floored to 100 and the height is 101 * 16 / 9
        // = 179.6 floored to even, which is 178.
        QTest::newRow("very tall") << QSize(101, 1000) << QSize(100, 178);
        QTest::newRow("minimum") << QSize(4, 4) << QSize(4, 4);
        // 5 * 9 / 16 is under the minimum, so both sides come out as 4.
        QTest::newRow("odd minimum") << QSize(5, 5) << QSize(4, 4);
    }
    void portraitWindow()
    {
        QFETCH(QSize, crop);
        QFETCH(QSize, window);
        QCOMPARE(crop::portraitWindowSize(crop.width(), crop.height()), window);
        QVERIFY(window.width() <= crop.width() && window.height() <= crop.height());
        // Travel is the horizontal slack left for the window to slide across, e.g. 1920 - 606 =
        // 1314.
        QCOMPARE(crop::portraitTravel(crop.width(), crop.height()), crop.width() - window.width());
    }

    void portraitWindowPlacement()
    {
        const QRect cropped(100, 50, 1920, 1080);
        QCOMPARE(crop::portraitWindow(cropped, 0.0), QRectF(100, 50, 606, 1080));
        // The second argument is the fraction of the travel used: 1.0 reaches the right edge at
        // 100 + 1314, and 0.5 goes halfway, to 657.
        QCOMPARE(crop::portraitWindow(cropped, 1.0), QRectF(100 + 1314, 50, 606, 1080));
        QCOMPARE(crop::portraitWindow(cropped, 0.5), QRectF(100 + 657, 50, 606, 1080));
        // Fractions above 1 are clamped to 1.
        QCOMPARE(crop::portraitWindow(cropped, 7.0), crop::portraitWindow(cropped, 1.0));
        // A crop narrower than 9:16: the window spans its width and is centred vertically.
        const QRectF tall = crop::portraitWindow(QRect(0, 0, 100, 300), 0.25);
        // 100 * 16 / 9 = 177.8 is floored to even as 176, so the window sits (300 - 176) / 2 = 62
        // px from the top.
        QCOMPARE(tall, QRectF(0, (300 - 176) / 2.0, 100, 176));
    }

    void encodableOutputSide_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("expected");
        QTest::newRow("odd") << 1281 << 1280;
        QTest::newRow("even") << 720 << 720;
        // Sides are clamped to the range 16 to 8192 and odd values are lowered by one, so 8191
        // becomes 8190 rather than being clamped.
        QTest::newRow("below the minimum") << 3 << 16;
        QTest::newRow("above the maximum") << 9001 << 8192;
        QTest::newRow("odd near the maximum") << 8191 << 8190;
    }
    void encodableOutputSide()
    {
        QFETCH(int, side);
        QFETCH(int, expected);
        QCOMPARE(crop::encodableOutputSide(side), expected);
    }
};

QTEST_GUILESS_MAIN(CropGeometryTest)
#include "test_crop_geometry.moc"
