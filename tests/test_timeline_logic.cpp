/*
 * Unit tests for the pure timeline functions in timeline_logic. They cover band heights,
 * time-to-pixel mapping, thinning of keyframe markers, hover text and bubble placement, hit
 * testing, clip resize and move with carried rounding remainders, drags at the edge of the view,
 * auto-scroll speed and wheel zoom. Each function gets plain numbers and no widget, so the suite
 * runs under a GUI-less main. Table tests pair a `_data` slot, which adds columns and rows, with
 * the slot of the same name, which fetches them in the same order and types. Many drag and hit
 * cases use 10 s of media over 1000 px, so 1 px equals 10 ms.
 */
#include <QtTest>

#include <cmath>
#include <limits>

#include "app/timeline/timeline_logic.h"

using namespace pellorin;
using namespace pellorin::timeline;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Registers std::optional<TimelineHit> with the meta-type system, so it can be a QTest data column
// and be read back with QFETCH in the hit-test table.
Q_DECLARE_METATYPE(std::optional<TimelineHit>)

namespace {

// Builds a clip whose id and name are the same string, from whole-millisecond bounds. The start
// may exceed the end or lie outside the media, and several tests rely on that.
ClipItem clip(qint64 startMs, qint64 endMs, const QString& name = QStringLiteral("clip"))
{
    return ClipItem({.id = name, .start = milliseconds(startMs), .end = milliseconds(endMs), .name = name});
}

// Reads a bound back through wholeMilliseconds, so expectations can be written in milliseconds
// even where a move keeps sub-millisecond parts.
qint64 startMs(const ClipItem& c)
{
    return wholeMilliseconds(c.start());
}
qint64 endMs(const ClipItem& c)
{
    return wholeMilliseconds(c.end());
}

}  // namespace

// QTest runs each private slot; a `_data` slot feeds the slot of the same name without the suffix,
// once per row.
class TestTimelineLogic : public QObject {
    Q_OBJECT
private slots:
    void bandsTable_data();
    void bandsTable();
    void timeAndX_data();
    void timeAndX();
    void sliderInset();
    void keyframesAtZoomOne();
    void keyframesZoomedOnePerColumn();
    void visibleKeyframesStayInSpanAndColumns();
    void durationZeroPlacesNothing();
    void hoverLinesForFiveOverlappingClips();
    void hoverZoneOfZeroLengthClip();
    void hoverLineOfTheWidestClip();
    void hoverBubbleGeometry();
    void actionBarAtBothEnds();
    void thumbnailBandTexts();
    void hitTable_data();
    void hitTable();
    void resizeKeepsHundredMilliseconds();
    void moveStopsAtStartAndEnd();
    void moveBoundsForClipsPastTheEnd();
    void moveAtTheEndsOfTheTimeRange();
    void slowDragLandsUnderPointer_data();
    void slowDragLandsUnderPointer();
    void slowMoveLandsUnderPointer();
    void edgeDragAtTheVisibleSide();
    void autoScrollSpeeds_data();
    void autoScrollSpeeds();
    void wheelSteps_data();
    void wheelSteps();
    void wheelAnchorsAndCentring();
    void zoomAnchorRatio();
};

// ---------------------------------------------------------------- Bands

void TestTimelineLogic::bandsTable_data()
{
    // Columns hold the UI scale, which optional bands are shown, and the expected pixel tops of
    // the reframe strip and of the clip interaction area, plus the whole height.
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("thumbnails");
    QTest::addColumn<bool>("media");
    QTest::addColumn<bool>("strip");
    QTest::addColumn<double>("reframeTop");
    QTest::addColumn<double>("interactionTop");
    QTest::addColumn<double>("total");

    // thumbnail 104, gap 8, action bar 38, strip 28, spacer 10 or 2.5, track 70.2
    QTest::newRow("nothing") << 1.0 << false << false << false << 0.0 << 10.0 << 80.2;
    // The 104 px thumbnail band plus the 10 px spacer gives an interaction top of 114, and 114 +
    // 70.2 gives 184.2. The 8 px gap is not added when there is no action bar.
    QTest::newRow("thumbnails without media") << 1.0 << true << false << false << 104.0 << 114.0 << 184.2;
    // With media only, the 38 px action bar comes first: 38 + 10 = 48, then 48 + 70.2 = 118.2.
    QTest::newRow("media") << 1.0 << false << true << false << 38.0 << 48.0 << 118.2;
    // 104 + 8 + 38 = 150 for the strip top; the gap appears only when both bands are shown.
    QTest::newRow("media and thumbnails") << 1.0 << true << true << false << 150.0 << 160.0 << 230.2;
    // The strip adds 28 px and the spacer shrinks to 2.5: 150 + 28 + 2.5 = 180.5, and 180.5 + 70.2
    // = 250.7.
    QTest::newRow("with strip") << 1.0 << true << true << true << 150.0 << 180.5 << 250.7;
    // Every height scales linearly: 1.5 × 150 = 225, 1.5 × 180.5 = 270.75 and 1.5 × 250.7 =
    // 376.05.
    QTest::newRow("scale 1.5 with strip") << 1.5 << true << true << true << 225.0 << 270.75 << 376.05;
    // 0.85 × 38 = 32.3, 0.85 × 48 = 40.8 and 0.85 × 118.2 = 100.47.
    QTest::newRow("scale 0.85 media") << 0.85 << false << true << false << 32.3 << 40.8 << 100.47;
}

void TestTimelineLogic::bandsTable()
{
    QFETCH(double, scale);
    QFETCH(bool, thumbnails);
    QFETCH(bool, media);
    QFETCH(bool, strip);
    QFETCH(double, reframeTop);
    QFETCH(double, interactionTop);
    QFETCH(double, total);
    const Bands b = bands({.scale = scale,
                           .thumbnailPreviewEnabled = thumbnails,
                           .thumbnailPreviewScale = 1.0,
                           .mediaLoaded = media,
                           .reframeStripShown = strip});
    // qFuzzyCompare cannot match a value against 0.0, so both sides are shifted by 1 for the rows
    // where the strip top is zero.
    QVERIFY(qFuzzyCompare(b.reframeStripTop() + 1, reframeTop + 1));
    QVERIFY(qFuzzyCompare(b.clipInteractionTop(), interactionTop));
    QVERIFY(qFuzzyCompare(b.total(), total));
    // The clip track begins exactly where the interaction area begins, so an exact comparison is
    // used.
    QCOMPARE(b.clipTrackTop(), b.clipInteractionTop());
}

void TestTimelineLogic::timeAndX_data()
{
    QTest::addColumn<qint64>("durationMs");
    QTest::addColumn<double>("contentWidth");
    QTest::addColumn<qint64>("timeMs");
    QTest::addColumn<double>("x");

    // x is time / duration × content width: 1 800 000 / 3 600 000 × 1600 = 800.
    QTest::newRow("one hour, middle") << qint64(3'600'000) << 1600.0 << qint64(1'800'000) << 800.0;
    // At zoom 8 the content is 12 800 px wide, so a quarter hour lands at 3200.
    QTest::newRow("one hour zoom 8") << qint64(3'600'000) << 12800.0 << qint64(900'000) << 3200.0;
    QTest::newRow("3 s, end") << qint64(3000) << 1600.0 << qint64(3000) << 1600.0;
    // Times outside 0..duration clamp to the nearer end instead of extrapolating.
    QTest::newRow("past the end clamps") << qint64(3000) << 1600.0 << qint64(9000) << 1600.0;
    QTest::newRow("negative clamps") << qint64(3000) << 1600.0 << qint64(-5) << 0.0;
    // A zero duration maps every time to 0 instead of dividing by zero.
    QTest::newRow("no duration") << qint64(0) << 1600.0 << qint64(10) << 0.0;
}

void TestTimelineLogic::timeAndX()
{
    QFETCH(qint64, durationMs);
    QFETCH(double, contentWidth);
    QFETCH(qint64, timeMs);
    QFETCH(double, x);
    QCOMPARE(xForTime(timeMs, durationMs, contentWidth), x);
    // The inverse is checked only for rows whose time lies inside the media. Clamped rows map many
    // times to one x, so they cannot round-trip.
    if (durationMs > 0 && timeMs >= 0 && timeMs <= durationMs) QCOMPARE(timeForX(x, durationMs, contentWidth), timeMs);
}

void TestTimelineLogic::sliderInset()
{
    // The inset is the second argument while it fits within the third, the width.
    QCOMPARE(sliderTrackHorizontalInset(7, 16, 1000), 16.0);
    QCOMPARE(sliderTrackHorizontalInset(7 * 1.5, 16 * 1.5, 1000), 24.0);
    // 16 exceeds half of 20, so the inset is capped at 10.
    QCOMPARE(sliderTrackHorizontalInset(7, 16, 20), 10.0);  // at most half the width
}

// ---------------------------------------------------------------- Keyframes

void TestTimelineLogic::keyframesAtZoomOne()
{
    // 1000 keyframes, 3.6 s apart and starting at 17 ms, cover the whole hour.
    QList<std::chrono::microseconds> keyframes;
    for (int i = 0; i < 1000; ++i) keyframes.append(milliseconds(i * 3600 + 17));
    const qint64 duration = 3'600'000;
    // Unzoomed (last argument false), painting keeps 240 of the 1000 markers, and the first and
    // last keyframes are among them.
    const QList<double> xs = keyframePixelsForPaint(keyframes, duration, 1600, false);
    QCOMPARE(xs.size(), 240);
    QCOMPARE(xs.first(), xForTime(17, duration, 1600));
    QCOMPARE(xs.last(), xForTime(999 * 3600 + 17, duration, 1600));

    // At most 240 keyframes: every one.
    const QList<std::chrono::microseconds> few = keyframes.mid(0, 240);
    QCOMPARE(keyframePixelsForPaint(few, duration, 1600, false).size(), 240);
}

void TestTimelineLogic::keyframesZoomedOnePerColumn()
{
    // 1 s media over 3200 px: keyframes at 0, 0.1 ms apart in pairs share a column.
    const QList<std::chrono::microseconds> keyframes{milliseconds(0), milliseconds(1), milliseconds(100),
                                                     milliseconds(100), milliseconds(500)};
    // 10 000 ms over 3200 px is 0.32 px per ms. The 0 and 1 ms keyframes give x 0 and 0.32, both
    // in column 0, so only one is kept. The two 100 ms keyframes both give 32 and collapse to one,
    // and 500 ms gives 160.
    const QList<double> xs = keyframePixelsForPaint(keyframes, 10'000, 3200, true);
    // 0 and 1 ms: x 0 and 0.32, one column; 100 twice: one column.
    QCOMPARE(xs, (QList<double>{0.0, 32.0, 160.0}));
}

void TestTimelineLogic::visibleKeyframesStayInSpanAndColumns()
{
    QList<std::chrono::microseconds> keyframes;
    // i × 36 000 000 / 1000 is i × 36 000 µs, so 100 000 keyframes 36 ms apart fill the hour, far
    // more than the 1600 px window has columns.
    for (int i = 0; i < 100'000; ++i) keyframes.append(std::chrono::microseconds(qint64(i) * 36'000'000 / 1000));
    const qint64 duration = 3'600'000;
    for (const double zoom : {1.0, 2.0, 8.0}) {
        const double cw = 1600 * zoom;
        // The window starts a third of the way into the content and is 1600 px wide, so at zoom 1
        // it reaches past the content's end.
        const double left = cw / 3;
        const QList<double> xs = visibleKeyframePixels(keyframes, duration, cw, zoom > 1, left, left + 1600);
        QVERIFY(!xs.isEmpty());
        // A 1600 px window with both ends included touches at most 1601 whole-pixel columns.
        QVERIFY(xs.size() <= 1601);
        for (int i = 0; i < xs.size(); ++i) {
            QVERIFY(xs[i] >= left && xs[i] <= left + 1600);
            // Strictly rising floors mean the markers are sorted and no pixel column holds more
            // than one.
            if (i > 0) QVERIFY(std::floor(xs[i]) > std::floor(xs[i - 1]));
        }
        // Unzoomed, the marker cap applies on top of the one-per-column rule.
        if (zoom == 1) QVERIFY(xs.size() <= kUnzoomedKeyframeMarkers);
    }
}

void TestTimelineLogic::durationZeroPlacesNothing()
{
    const QList<ClipItem> clips{clip(0, 1000)};
    // Each call below gets a zero duration and must give a neutral result instead of dividing by
    // zero: x 0, no hit, no clips under the pointer, no markers and no edit.
    QCOMPARE(xForTime(500, 0, 1600), 0.0);
    QCOMPARE(playheadViewportX(500, 0, 1600, 0, 1600), 0.0);
    QVERIFY(!hitTest(clips, QPointF(10, 100), 0, 1600, 0, false));
    QVERIFY(clipIndexesAt(clips, 0, 0, 1600).isEmpty());
    QVERIFY(keyframePixelsForPaint({milliseconds(1)}, 0, 1600, false).isEmpty());
    QVERIFY(!resizeClip(clips[0], 100, true, 0, 1600).clip);
    QVERIFY(!moveClip(clips[0], 100, 0, 0, 1600).clip);
}

// ---------------------------------------------------------------- Hover

void TestTimelineLogic::hoverLinesForFiveOverlappingClips()
{
    QList<ClipItem> clips;
    // The clips start 100 ms apart, from 1000..4500 ms up to 1400..4900 ms, so all five cover 2000
    // ms.
    for (int i = 0; i < 5; ++i)
        clips.append(clip(1000 + i * 100, 4500 + i * 100, QStringLiteral("clip_%1").arg(i + 1)));
    // 2000 ms of 10 000 ms across 1600 px is x 320.
    const QList<int> under = clipIndexesAt(clips, 1600 * 2000.0 / 10'000, 10'000, 1600);
    QCOMPARE(under, (QList<int>{0, 1, 2, 3, 4}));
    // Five clips give only four lines, and the fourth ends in the ellipsis U+2026 because more
    // clips lie under the pointer.
    const QStringList lines = hoverLines(clips, under);
    QCOMPARE(lines.size(), 4);
    // Each line is the name, the start and end as HH:MM:SS.mmm, and the length in brackets.
    QCOMPARE(lines.first(), QStringLiteral("clip_1: 00:00:01.000 - 00:00:04.500 (00:00:03.500)"));
    QVERIFY(lines[3].startsWith(QStringLiteral("clip_4: ")));
    QVERIFY(lines[3].endsWith(QChar(0x2026)));
    QVERIFY(!lines[2].endsWith(QChar(0x2026)));
    // Four clips: no ellipsis.
    QVERIFY(!hoverLines(clips, under.mid(0, 4)).last().endsWith(QChar(0x2026)));
}

void TestTimelineLogic::hoverZoneOfZeroLengthClip()
{
    const QList<ClipItem> clips{clip(5000, 5000)};
    const double x = xForTime(5000, 10'000, 1600);
    // x is 800. A zero-length clip still gets a hover zone reaching 3 px on either side,
    // inclusive, but not 3.5 px.
    QCOMPARE(clipIndexesAt(clips, x + 3, 10'000, 1600), QList<int>{0});
    QCOMPARE(clipIndexesAt(clips, x - 3, 10'000, 1600), QList<int>{0});
    QVERIFY(clipIndexesAt(clips, x + 3.5, 10'000, 1600).isEmpty());
    // Past the media's end the line keeps the real end and length.
    const QList<ClipItem> late{clip(9000, 12'000, QStringLiteral("late"))};
    QCOMPARE(hoverLines(late, {0}).first(), QStringLiteral("late: 00:00:09.000 - 00:00:12.000 (00:00:03.000)"));
}

// A clip from the lowest readable start to the highest end: its length is
// beyond 64-bit microseconds and shows as the largest length.
void TestTimelineLogic::hoverLineOfTheWidestClip()
{
    // limit is the largest count of milliseconds whose value in microseconds still fits in qint64.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1000;
    const QList<ClipItem> wide{clip(-limit, limit, QStringLiteral("wide"))};
    // The negative start shows as zero. The length, 2 × limit, shows as the same value as the end
    // instead of wrapping around.
    QCOMPARE(hoverLines(wide, {0}).first(),
             QStringLiteral("wide: 00:00:00.000 - 2562047788:00:54.775 (2562047788:00:54.775)"));
    // A clip whose end precedes its start shows its bounds as given and a zero length.
    const QList<ClipItem> backwards{clip(limit, -limit, QStringLiteral("back"))};
    QCOMPARE(hoverLines(backwards, {0}).first(),
             QStringLiteral("back: 2562047788:00:54.775 - 00:00:00.000 (00:00:00.000)"));
}

void TestTimelineLogic::hoverBubbleGeometry()
{
    // A short text still gets a 72 px bubble, 300.2 gives 325, and a 2000 px text is held to the
    // 800 px viewport.
    QCOMPARE(hoverBubbleWidth(10, 1, 800), 72.0);
    QCOMPARE(hoverBubbleWidth(300.2, 1, 800), 325.0);
    QCOMPARE(hoverBubbleWidth(2000, 1, 800), 800.0);
    // The centre is the first argument minus the second, kept inside the viewport: 10 − 0 = 10 is
    // pulled in to 50, half the 100 px bubble, so the bubble starts at 0.
    QCOMPARE(hoverBubbleCentreX(10, 0, 100, 800), 50.0);
    // 5000 − 4000 = 1000 lies past the 800 px view, so the centre is held at 800 − 50 = 750.
    QCOMPARE(hoverBubbleCentreX(5000, 4000, 100, 800), 750.0);
    const QList<ClipItem> clips{clip(1000, 2000), clip(1500, 4000)};
    // The clips span x 100..200 and 150..400, so the centre of their joint span is (100 + 400) / 2
    // = 250.
    QCOMPARE(hoverCentreX(clips, {0, 1}, 10'000, 1000), 250.0);
}

void TestTimelineLogic::actionBarAtBothEnds()
{
    // A 300-pixel bar, viewport 800.
    QCOMPARE(actionBarX(0, 300, 800), 0.0);
    // The bar is centred on the first argument and then kept inside the view: 800 − 150 would
    // stick out, so x becomes 800 − 300 = 500.
    QCOMPARE(actionBarX(800, 300, 800), 500.0);
    // 400 − 150 = 250 fits without clamping.
    QCOMPARE(actionBarX(400, 300, 800), 250.0);
    QCOMPARE(actionBarX(400, 900, 800), 0.0);  // wider than the view
    // The bar is centred vertically in its band: (38 − 34) / 2 = 2. A band shorter than the bar
    // gives 0, never a negative y.
    QCOMPARE(actionBarY(38, 34), 2.0);
    QCOMPARE(actionBarY(30, 34), 0.0);
}

void TestTimelineLogic::thumbnailBandTexts()
{
    // The progress fraction is shown as a whole percentage, clamped to 0..100 as the next two rows
    // show.
    QCOMPARE(thumbnailBandText(true, 0.42), QStringLiteral("Generating thumbnails 42%"));
    QCOMPARE(thumbnailBandText(true, 1.7), QStringLiteral("Generating thumbnails 100%"));
    QCOMPARE(thumbnailBandText(true, -1), QStringLiteral("Generating thumbnails 0%"));
    // When no job is running, the progress value is ignored.
    QCOMPARE(thumbnailBandText(false, 0.42), QStringLiteral("No thumbnails generated yet"));
}

// ---------------------------------------------------------------- Hit test

void TestTimelineLogic::hitTable_data()
{
    QTest::addColumn<QList<ClipItem>>("clips");
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<bool>("forceMove");
    QTest::addColumn<std::optional<TimelineHit>>("expected");

    // 10 s over 1000 px: 1 px = 10 ms; interaction top 48.
    const QList<ClipItem> wide{clip(1000, 3000)};     // x 100..300
    const QList<ClipItem> fifteen{clip(1000, 1150)};  // x 100..115
    const QList<ClipItem> overlap{clip(1000, 3000), clip(2000, 4000)};
    using H = TimelineHit;
    using M = TimelineDragMode;
    // The start-edge zone reaches 5 px outside the clip: x 95 against a start at 100.
    QTest::newRow("start edge") << wide << QPointF(95, 60) << false << std::optional<H>(H{0, M::resizeStart});
    // The end zone also reaches past the end: 309 is 9 px beyond x 300, while 311 misses.
    QTest::newRow("end edge") << wide << QPointF(309, 60) << false << std::optional<H>(H{0, M::resizeEnd});
    QTest::newRow("middle moves") << wide << QPointF(200, 60) << false << std::optional<H>(H{0, M::moveClip});
    QTest::newRow("beyond the zone") << wide << QPointF(311, 60) << false << std::optional<H>();
    // On a 15 px clip the two edge zones overlap; at its midpoint, 107.5, the start edge is
    // chosen.
    QTest::newRow("15 px tie takes the start")
        << fifteen << QPointF(107.5, 60) << false << std::optional<H>(H{0, M::resizeStart});
    QTest::newRow("15 px nearer the end") << fifteen << QPointF(110, 60) << false << std::optional<H>(H{0, M::resizeEnd});
    // With forceMove set, the narrow clip is moved instead of resized; on the wide clip the same
    // flag overrides an edge hit.
    QTest::newRow("under 20 px moves only with Ctrl")
        << fifteen << QPointF(107.5, 60) << true << std::optional<H>(H{0, M::moveClip});
    QTest::newRow("Ctrl on an edge moves") << wide << QPointF(100, 60) << true << std::optional<H>(H{0, M::moveClip});
    // x 250 lies in both clips (100..300 and 200..400), and the one later in the list is taken.
    QTest::newRow("later clip wins") << overlap << QPointF(250, 60) << false << std::optional<H>(H{1, M::moveClip});
    QTest::newRow("earlier clip where only it lies")
        << overlap << QPointF(150, 60) << false << std::optional<H>(H{0, M::moveClip});
    // Points above the interaction top never hit, while the top row itself does.
    QTest::newRow("above the interaction top") << wide << QPointF(200, 47.9) << false << std::optional<H>();
    QTest::newRow("at the interaction top") << wide << QPointF(200, 48) << false << std::optional<H>(H{0, M::moveClip});
}

void TestTimelineLogic::hitTable()
{
    QFETCH(QList<ClipItem>, clips);
    QFETCH(QPointF, position);
    QFETCH(bool, forceMove);
    QFETCH(std::optional<TimelineHit>, expected);
    QCOMPARE(hitTest(clips, position, 10'000, 1000, 48, forceMove), expected);
}

// ---------------------------------------------------------------- Drags

void TestTimelineLogic::resizeKeepsHundredMilliseconds()
{
    const ClipItem c = clip(1000, 4000);  // 10 s over 1000 px
    // The second argument is the pointer's content x. 900 px is 9000 ms, past the end, so the
    // start stops 100 ms before the end, at 3900. appliedPx reports the travel actually made, from
    // x 100 to 390, which is 290 px.
    const ClipEdit start = resizeClip(c, 900, true, 10'000, 1000);
    QVERIFY(start.clip);
    QCOMPARE(startMs(*start.clip), 3900);
    QCOMPARE(start.appliedPx, 290.0);
    // Dragging the end to x 0 stops it 100 ms after the start, at 1100.
    const ClipEdit end = resizeClip(c, 0, false, 10'000, 1000);
    QCOMPARE(endMs(*end.clip), 1100);
    // Media shorter than 100 ms: the limit gives way to the media.
    const ClipEdit tiny = resizeClip(clip(0, 50), 0, false, 80, 1000);
    // With only 80 ms of media, any resulting clip must not end past the media.
    QVERIFY(!tiny.clip || endMs(*tiny.clip) <= 80);
}

void TestTimelineLogic::moveStopsAtStartAndEnd()
{
    const ClipItem c = clip(1000, 4000);
    // Here the second argument is a delta in pixels and the third a carried remainder in ms. −500
    // px is −5000 ms and would start at −4000, so the whole clip stops at 0 and appliedPx is the
    // −100 px actually used.
    const ClipEdit left = moveClip(c, -500, 0, 10'000, 1000);
    QCOMPARE(startMs(*left.clip), 0);
    QCOMPARE(endMs(*left.clip), 3000);
    QCOMPARE(left.appliedPx, -100.0);
    // +900 px would end at 13 000, so the clip stops with its end at the 10 000 ms media end and
    // keeps its 3000 ms length.
    const ClipEdit right = moveClip(c, 900, 0, 10'000, 1000);
    QCOMPARE(startMs(*right.clip), 7000);
    QCOMPARE(endMs(*right.clip), 10'000);
    // Sub-millisecond parts are kept.
    const ClipItem fine({.id = QStringLiteral("f"),
                         .start = std::chrono::microseconds(1'000'400),
                         .end = std::chrono::microseconds(2'000'400)});
    // 10 px is 100 ms, so 1 000 400 µs becomes 1 100 400 µs with the 400 µs kept.
    const ClipEdit shifted = moveClip(fine, 10, 0, 10'000, 1000);
    QCOMPARE(shifted.clip->start().count(), 1'100'400);
}

void TestTimelineLogic::moveBoundsForClipsPastTheEnd()
{
    // Ends past the media: one pixel right does nothing, left moves it.
    const ClipItem late = clip(8000, 12'000);
    // A move the bounds forbid returns no clip at all.
    QVERIFY(!moveClip(late, 1, 0, 10'000, 1000).clip);
    const ClipEdit back = moveClip(late, -1, 0, 10'000, 1000);
    // One pixel left is 10 ms, so 8000 becomes 7990 even though the end stays past the media.
    QCOMPARE(startMs(*back.clip), 7990);
    // Longer than the media: moves left to 0, never right, never breaks.
    const ClipItem longer = clip(500, 15'000);
    QVERIFY(!moveClip(longer, 50, 0, 10'000, 1000).clip);
    // −300 px is −3000 ms, but a start of 500 can only go back 500 ms. The clip lands at 0..14 500
    // with its length kept.
    const ClipEdit home = moveClip(longer, -300, 0, 10'000, 1000);
    QCOMPARE(startMs(*home.clip), 0);
    QCOMPARE(endMs(*home.clip), 14'500);
}

// Far outside the media the shift is still exact, down to the microsecond.
void TestTimelineLogic::moveAtTheEndsOfTheTimeRange()
{
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1000;
    // The start sits 7 µs below −limit × 1000 µs, close to the lowest qint64, and the clip lasts
    // 2007 µs.
    const ClipItem low({.id = "low",
                        .start = std::chrono::microseconds(-limit * 1000 - 7),
                        .end = std::chrono::microseconds(-limit * 1000 + 2000),
                        .name = "low"});
    // A shift of 1e16 px goes far past the media, so the end is clamped to the 10 000 ms media
    // end, 10 000 000 µs, and the start lands 2007 µs earlier. The result is exact to the
    // microsecond, with no overflow on the way.
    const ClipEdit edit = moveClip(low, 1e16, 0, 10'000, 1000);
    QVERIFY(edit.clip);
    QCOMPARE(edit.clip->start().count(), qint64(10'000'000 - 2'007));
    QCOMPARE(edit.clip->end().count(), qint64(10'000'000));
    QCOMPARE(edit.clip->duration(), low.duration());

    const ClipItem wide = clip(-limit, limit);
    // Moving this near-full-range clip further left gives no edit.
    const ClipEdit none = moveClip(wide, -1e16, 0, 10'000, 1000);
    QVERIFY(!none.clip);
}

void TestTimelineLogic::slowDragLandsUnderPointer_data()
{
    QTest::addColumn<qint64>("durationMs");
    QTest::addColumn<double>("zoom");
    // The rows mix short media at high zoom, where one pixel is well under a millisecond, with an
    // hour at zoom 1, where one pixel is 2250 ms.
    QTest::newRow("3 s at zoom 8") << qint64(3000) << 8.0;
    QTest::newRow("6 s at zoom 8") << qint64(6000) << 8.0;
    QTest::newRow("7 s at zoom 3") << qint64(7000) << 3.0;
    QTest::newRow("one hour at zoom 1") << qint64(3'600'000) << 1.0;
}

void TestTimelineLogic::slowDragLandsUnderPointer()
{
    QFETCH(qint64, durationMs);
    QFETCH(double, zoom);
    const double cw = 1600 * zoom;
    // The clip runs from an eighth to three quarters of the media, which leaves room in every row
    // for 200 px of travel on either edge.
    const qint64 endAt = durationMs * 3 / 4;
    for (const bool isStart : {true, false}) {
        ClipItem c = clip(durationMs / 8, endAt);
        const TimelineDragMode mode = isStart ? TimelineDragMode::resizeStart : TimelineDragMode::resizeEnd;
        // startX is where the edge begins; the pointer is meant to end exactly 200 px from it.
        const double startX = dragMarkerPosition(c, mode, durationMs, cw);
        double remainder = 0;
        for (int step = 0; step < 200; ++step) {
            const double marker = dragMarkerPosition(c, mode, durationMs, cw, 1);
            // Each step aims one pixel past the current edge, plus the milliseconds the last edit
            // could not apply, turned back into pixels with cw / duration, so rounding losses do
            // not pile up over 200 steps.
            const ClipEdit edit = resizeClip(c, marker + 1 + remainder / durationMs * cw, isStart, durationMs, cw);
            if (edit.clip) c = *edit.clip;
            remainder = edit.remainderMs;
        }
        const double pointer = startX + 200;
        const double edgeX = dragMarkerPosition(c, mode, durationMs, cw);
        const double msPerPx = durationMs / cw;
        // Within half a millisecond of the pointer.
        QVERIFY2(std::abs(edgeX - pointer) <= 0.5 / msPerPx + 1e-9,
                 qPrintable(QStringLiteral("edge %1 pointer %2").arg(edgeX).arg(pointer)));
    }
}

void TestTimelineLogic::slowMoveLandsUnderPointer()
{
    // 3000 ms over 12 800 px is about 0.234 ms per px, so one pixel is a fraction of a
    // millisecond.
    const qint64 duration = 3000;
    const double cw = 12'800;
    ClipItem c = clip(500, 1000);
    double carried = 0;
    for (int step = 0; step < 200; ++step) {
        // Each edit's remainder is fed into the next call, so 200 one-pixel moves should add up to
        // 200 px.
        const ClipEdit edit = moveClip(c, 1, carried, duration, cw);
        if (edit.clip) c = *edit.clip;
        carried = edit.remainderMs;
    }
    const double moved = xForTime(startMs(c), duration, cw) - xForTime(500, duration, cw);
    // 0.5 × cw / duration is half a millisecond in pixels, about 2.13 px here.
    QVERIFY(std::abs(moved - 200) <= 0.5 * cw / duration);
}

void TestTimelineLogic::edgeDragAtTheVisibleSide()
{
    // Viewport 800 at offset 1000 shows content 1000..1800.
    QCOMPARE(edgeDrag(1790, 30, true, 800, 1000), (EdgeDrag{10, 20, 1800}));
    // The left side mirrors this: 1010 − 30 passes 1000 by 20.
    QCOMPARE(edgeDrag(1010, -30, true, 800, 1000), (EdgeDrag{-10, -20, 1000}));
    // Inside the view nothing is left over.
    QCOMPARE(edgeDrag(1500, 30, true, 800, 1000), (EdgeDrag{30, 0, 1530}));
    // A leading edge already off view takes the whole movement.
    QCOMPARE(edgeDrag(2500, 1, true, 800, 1000), (EdgeDrag{1, 0, 2501}));
    QCOMPARE(edgeDrag(400, -1, true, 800, 1000), (EdgeDrag{-1, 0, 399}));
    // Not zoomed: everything applies.
    QCOMPARE(edgeDrag(790, 30, false, 800, 0), (EdgeDrag{30, 0, 820}));
}

void TestTimelineLogic::autoScrollSpeeds_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<double>("localX");
    QTest::addColumn<double>("runningVelocity");
    QTest::addColumn<double>("velocity");

    // Box 800 wide.
    QTest::newRow("mid-view, not running") << true << 400.0 << 0.0 << 0.0;
    QTest::newRow("in the zone, not running") << true << 790.0 << 0.0 << 0.0;
    // Crossing the side starts the scroll at 92.8, the same speed a running scroll has at zone
    // depth 1.
    QTest::newRow("1 px past the right side") << true << 801.0 << 0.0 << 92.8;
    QTest::newRow("1 px past the left side") << true << -1.0 << 0.0 << -92.8;
    // Once a scroll runs, its depth in the zone sets the speed. 737 is depth 1 from 736, and 800
    // is depth 64; 92.8 + 63 × 12.8 = 899.2 fits both rows.
    QTest::newRow("running, zone depth 1") << true << 737.0 << 92.8 << 92.8;
    QTest::newRow("running, zone depth 64") << true << 800.0 << 92.8 << 899.2;
    // Leaving the zone stops a running scroll.
    QTest::newRow("running, back out of the zone") << true << 700.0 << 300.0 << 0.0;
    QTest::newRow("running left, depth 64") << true << 0.0 << -92.8 << -899.2;
    // Beyond the side the speed is held at 900.
    QTest::newRow("far past the side: ceiling") << true << 1200.0 << 899.2 << 900.0;
    // When active is false (zoom 1) there is nothing to scroll, wherever the pointer is.
    QTest::newRow("zoom 1") << false << 900.0 << 0.0 << 0.0;
}

void TestTimelineLogic::autoScrollSpeeds()
{
    QFETCH(bool, active);
    QFETCH(double, localX);
    QFETCH(double, runningVelocity);
    QFETCH(double, velocity);
    // The two calls are chained: the first takes the pointer, box width and running speed, and the
    // second turns its result into a speed. The tolerance allows for floating-point rounding.
    const double v = autoScrollVelocity(autoScrollOverflow(active, localX, 800, runningVelocity));
    QVERIFY2(std::abs(v - velocity) < 1e-9, qPrintable(QString::number(v)));
}

void TestTimelineLogic::wheelSteps_data()
{
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<int>("accumulated");
    QTest::addColumn<bool>("alt");
    QTest::addColumn<WheelSteps>("expected");

    // One notch is 120 units of angle delta; positive y is away from the user and zooms in.
    QTest::newRow("away zooms in") << QPoint(0, 120) << 0 << false << WheelSteps{1, 0};
    QTest::newRow("towards zooms out") << QPoint(0, -120) << 0 << false << WheelSteps{-1, 0};
    // A zero delta leaves the accumulated sum untouched.
    QTest::newRow("zero does nothing") << QPoint(0, 0) << 40 << false << WheelSteps{0, 40};
    QTest::newRow("horizontal does nothing") << QPoint(120, 0) << 0 << false << WheelSteps{0, 0};
    // With Alt held, the horizontal component is read as the vertical one.
    QTest::newRow("Alt+wheel read as vertical") << QPoint(120, 0) << 0 << true << WheelSteps{1, 0};
    QTest::newRow("Alt+wheel towards") << QPoint(-120, 0) << 0 << true << WheelSteps{-1, 0};
    // 60 + 60 reaches 120: one step, with nothing left over.
    QTest::newRow("halves add up") << QPoint(0, 60) << 60 << false << WheelSteps{1, 0};
    QTest::newRow("a half waits") << QPoint(0, 60) << 0 << false << WheelSteps{0, 60};
    // A delta against the sign of the sum discards the sum and starts a new one from the delta
    // itself.
    QTest::newRow("turning drops the sum") << QPoint(0, -60) << 100 << false << WheelSteps{0, -60};
    // 250 holds two whole notches, 240, and carries the remaining 10.
    QTest::newRow("two steps at once") << QPoint(0, 250) << 0 << false << WheelSteps{2, 10};
}

void TestTimelineLogic::wheelSteps()
{
    QFETCH(QPoint, delta);
    QFETCH(int, accumulated);
    QFETCH(bool, alt);
    QFETCH(WheelSteps, expected);
    QCOMPARE(wheelZoomSteps(delta, accumulated, alt), expected);
}

void TestTimelineLogic::wheelAnchorsAndCentring()
{
    const double vw = 1000;
    // Over the 60 % point at zoom 1, zooming to 1.5 puts it in the middle.
    const double anchor = wheelAnchor(600, 0, vw);
    QCOMPARE(anchor, 0.6);
    // The new offset centres that ratio: 0.6 × 1500 − 500 = 400.
    const double offset = centreOffsetForRatio(anchor, 1.5, vw);
    QCOMPARE(offset, 400.0);
    QCOMPARE((offset + vw / 2) / (1.5 * vw), 0.6);
    // Over the 30 % point the offset stays 0.
    QCOMPARE(centreOffsetForRatio(wheelAnchor(300, 0, vw), 1.5, vw), 0.0);
    // The end clamps to the largest offset.
    QCOMPARE(centreOffsetForRatio(1.0, 2, vw), 1000.0);
    // A pointer left of the view clamps to ratio 0.
    QCOMPARE(wheelAnchor(-50, 0, vw), 0.0);
    QCOMPARE(zoomLabel(1), QStringLiteral("1.0x"));
    QCOMPARE(zoomLabel(2.5), QStringLiteral("2.5x"));
    // Zoom is held to at most 8.
    QCOMPARE(clampZoom(9), 8.0);
}

void TestTimelineLogic::zoomAnchorRatio()
{
    // With the flag set and a clip given, the anchor is the clip's midpoint: (2000 + 3001) / 2 =
    // 2500.5 ms of 10 000, which is 0.25005.
    QCOMPARE(timeline::zoomAnchorRatio(clip(2000, 3001), 10'000, true, 1000, 0, 1), 0.25005);
    // Without a clip, the anchor is the view's centre: (0 + 500) / 1000 = 0.5.
    QCOMPARE(timeline::zoomAnchorRatio(std::nullopt, 10'000, false, 1000, 0, 1), 0.5);
    // The centre counts scroll and zoom: (1000 + 500) / (2 × 1000) = 0.75. Here the flag is set
    // but there is no clip.
    QCOMPARE(timeline::zoomAnchorRatio(std::nullopt, 10'000, true, 1000, 1000, 2), 0.75);
}

// QTEST_GUILESS_MAIN uses a QCoreApplication, which is enough because no widget is created.
QTEST_GUILESS_MAIN(TestTimelineLogic)
#include "test_timeline_logic.moc"
