/*
 * Checks the crop editing rules in the app's crop logic: aspect-ratio lookup, refitting a locked
 * ratio, frame drags, typed edge edits, edge maxima, default and fallback output sizes, and the
 * text summary of the export sizes. The main `rules` slot replays a script of fit, drag and edit
 * steps on a ClipTransformSettings built from one table row, then checks the four edges and the
 * invariants that must hold after any step. The helpers in the anonymous namespace turn the string
 * step names into the enum values and optional sizes that the logic functions take. Sizes given as
 * -1 stand for an unknown frame size and reach the logic as std::nullopt.
 */
#include <QtTest>

#include "app/crop/crop_logic.h"
#include "support/enum_printing.h"

using namespace pellorin;

namespace {

using Edges = QList<int>;  // left, right, top, bottom

// Orders the edges the same way as the Edges rows (left, right, top, bottom), so a whole crop can
// be compared in one QCOMPARE.
Edges edgesOf(const ClipTransformSettings& t)
{
    return {t.cropLeft(), t.cropRight(), t.cropTop(), t.cropBottom()};
}

// Maps a step token to a drag mode. QHash::value returns a value-initialised CropDragMode for a
// name it does not hold, so a misspelt step does not fail here.
CropDragMode dragModeNamed(const QString& name)
{
    static const QHash<QString, CropDragMode> modes{
        {"move", CropDragMode::move},
        {"left", CropDragMode::left},
        {"right", CropDragMode::right},
        {"top", CropDragMode::top},
        {"bottom", CropDragMode::bottom},
        {"topLeft", CropDragMode::topLeft},
        {"topRight", CropDragMode::topRight},
        {"bottomLeft", CropDragMode::bottomLeft},
        {"bottomRight", CropDragMode::bottomRight},
    };
    return modes.value(name);
}

// Any name other than left, right or top falls through to bottom.
CropSide sideNamed(const QString& name)
{
    if (name == "left") return CropSide::left;
    if (name == "right") return CropSide::right;
    if (name == "top") return CropSide::top;
    return CropSide::bottom;
}

// Turns the -1 marker for an unknown size, or any negative value, into an empty optional.
std::optional<int> sideOf(int v)
{
    return v < 0 ? std::nullopt : std::optional<int>(v);
}

}  // namespace

class CropLogicTest : public QObject {
    Q_OBJECT
private slots:
    void ratios_data()
    {
        QTest::addColumn<CropAspectRatioMode>("mode");
        QTest::addColumn<int>("customWidth");
        QTest::addColumn<int>("customHeight");
        QTest::addColumn<double>("ratio");  // 0: none
        QTest::newRow("unlocked") << CropAspectRatioMode::unlocked << 16 << 9 << 0.0;
        QTest::newRow("9:16 ignores the custom terms") << CropAspectRatioMode::ratio9x16 << 4 << 3 << 9.0 / 16.0;
        QTest::newRow("2.35:1") << CropAspectRatioMode::ratio235x1 << 16 << 9 << 2.35;
        QTest::newRow("custom") << CropAspectRatioMode::custom << 5 << 4 << 1.25;
        // A custom term of 0 is read as 1, so the terms 0:2 give 1 / 2 = 0.5.
        QTest::newRow("custom term 0 is stored as 1") << CropAspectRatioMode::custom << 0 << 2 << 0.5;
    }
    void ratios()
    {
        QFETCH(CropAspectRatioMode, mode);
        QFETCH(int, customWidth);
        QFETCH(int, customHeight);
        QFETCH(double, ratio);
        const auto t = ClipTransformSettings::defaults().copyWith(
            {.cropAspectRatioMode = mode, .cropAspectRatioWidth = customWidth, .cropAspectRatioHeight = customHeight});
        const auto got = standardCropAspectRatio(t);
        if (ratio == 0.0) {
            QVERIFY(!got);
        } else {
            QVERIFY(got);
            QCOMPARE(*got, ratio);
        }
    }

    // Each step runs on the result of the one before:
    //   fit[:mode]                 the lock refitted (turning the crop on, a ratio change)
    //   drag:mode:dx:dy            a drag of the frame from the previous values
    //   edit:side:value            a crop field edit
    void rules_data()
    {
        QTest::addColumn<int>("width");   // -1: unknown
        QTest::addColumn<int>("height");  // -1: unknown
        QTest::addColumn<CropAspectRatioMode>("mode");
        QTest::addColumn<Edges>("start");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<Edges>("expected");

        using M = CropAspectRatioMode;
        // The rules as documented.
        QTest::newRow("16:9 full frame turned on stays whole")
            << 1920 << 1080 << M::ratio16x9 << Edges{0, 0, 0, 0} << QStringList{"fit"} << Edges{0, 0, 0, 0};
        // The 1080 px height is kept; the 1080 px square leaves (1920 - 1080) / 2 = 420 on each
        // side.
        QTest::newRow("1:1 turned on: centred square")
            << 1920 << 1080 << M::ratio1x1 << Edges{0, 0, 0, 0} << QStringList{"fit"} << Edges{420, 420, 0, 0};
        // Height 1080 - 100 = 980 gives a width of 980 * 16 / 9 = 1742.2, so 1920 - 1742 = 178 is
        // split as 89 each side.
        QTest::newRow("16:9, Top 100: height kept, width centred")
            << 1920 << 1080 << M::ratio16x9 << Edges{0, 0, 0, 0} << QStringList{"edit:top:100"} << Edges{89, 89, 100, 0};
        // The 1600x900 crop loses 160 px of width, so it becomes 1440x810. Right and bottom stay
        // fixed, so top becomes 1080 - 90 - 810 = 180.
        QTest::newRow("top-left corner keeps the bottom-right corner")
            << 1920 << 1080 << M::ratio16x9 << Edges{160, 160, 90, 90} << QStringList{"drag:topLeft:160:10"}
            << Edges{320, 160, 180, 90};
        // Width 1440 gives height 810; the freed 90 px of height is split evenly, so top and
        // bottom become 135 each.
        QTest::newRow("right edge inward keeps the left edge")
            << 1920 << 1080 << M::ratio16x9 << Edges{160, 160, 90, 90} << QStringList{"drag:right:-160:0"}
            << Edges{160, 320, 135, 135};
        // Unlocked, the 1720x880 crop keeps its size. dx -500 pins left at 0, so right becomes
        // 200; dy +1000 pins bottom at 0, so top becomes 200.
        QTest::newRow("move past the frame stops at the edge, same size")
            << 1920 << 1080 << M::unlocked << Edges{100, 100, 100, 100} << QStringList{"drag:move:-500:1000"}
            << Edges{0, 200, 200, 0};
        QTest::newRow("move keeps a locked size as it is")
            << 1920 << 1080 << M::ratio16x9 << Edges{160, 160, 90, 90} << QStringList{"drag:move:50:-30"}
            << Edges{210, 110, 60, 120};
        // 1920 - 4 = 1916: the crop stops at 4 px wide.
        QTest::newRow("left past the right edge stops 4 px wide")
            << 1920 << 1080 << M::unlocked << Edges{0, 0, 0, 0} << QStringList{"drag:left:5000:0"}
            << Edges{1916, 0, 0, 0};
        QTest::newRow("unlocked edges move alone") << 1920 << 1080 << M::unlocked << Edges{0, 0, 0, 0}
                                                   << QStringList{"drag:bottomRight:-10:-20"} << Edges{0, 10, 0, 20};
        // Both drags start from the original left of 10, so the second one lands at 10 + 90 = 100
        // no matter how far the first one went.
        QTest::newRow("a drag past a limit and back returns")
            << 1920 << 1080 << M::unlocked << Edges{10, 10, 10, 10} << QStringList{"drag:left:4000:0", "drag:left:90:0"}
            << Edges{100, 10, 10, 10};

        // An edge moved outward is followed.
        QTest::newRow("right edge outward widens, height follows centred")
            << 1920 << 1080 << M::ratio16x9 << Edges{160, 160, 90, 90} << QStringList{"drag:right:100:0"}
            << Edges{160, 60, 62, 62};
        // After the first edit the crop is 160 px wide. The second edit restores width 1600, and
        // height 900 then brings top and bottom back to 90.
        QTest::newRow("Left typed 1600, then corrected to 160")
            << 1920 << 1080 << M::ratio16x9 << Edges{160, 160, 90, 90} << QStringList{"edit:left:1600", "edit:left:160"}
            << Edges{160, 160, 90, 90};
        // Left is stopped at 0, so the width is 1760 and the height is 990, leaving 45 above and
        // below.
        QTest::newRow("left edge outward to the frame's edge")
            << 1920 << 1080 << M::ratio16x9 << Edges{160, 160, 90, 90} << QStringList{"drag:left:-1000:0"}
            << Edges{0, 160, 45, 45};
        // The 1440x1080 crop already spans the full height, so widening to 4:3 cannot grow the
        // height. The width therefore falls back to 1440 and left returns to 240.
        QTest::newRow("outward edge shrinks only where the frame ends")
            << 1920 << 1080 << M::ratio4x3 << Edges{240, 240, 0, 0} << QStringList{"drag:left:-240:0"}
            << Edges{240, 240, 0, 0};

        // Rounding: the size is rounded, then placed from the anchored edge.
        QTest::newRow("3:2 half pixel: the anchored right edge stays")
            << 1920 << 1080 << M::ratio3x2 << Edges{150, 150, 0, 0} << QStringList{"drag:topLeft:0:101"}
            << Edges{301, 150, 101, 0};
        // With height 979 the 3:2 width is 1468.5, rounded to 1469. The drag row above keeps right
        // at 150, giving left 301. Here the width is centred instead, and the odd 451 px goes 226
        // to the left and 225 to the right.
        QTest::newRow("3:2 half pixel from a typed top") << 1920 << 1080 << M::ratio3x2 << Edges{150, 150, 0, 0}
                                                         << QStringList{"edit:top:101"} << Edges{226, 225, 101, 0};
        // 1920x1080 is not 3:2, yet a zero drag still returns the start values rather than
        // refitting.
        QTest::newRow("zero drag returns the start values") << 1920 << 1080 << M::ratio3x2 << Edges{0, 0, 0, 0}
                                                            << QStringList{"drag:bottomLeft:0:0"} << Edges{0, 0, 0, 0};

        // Values stored for a larger picture.
        QTest::newRow("out of range: unlocked left drag from the frame's edge")
            << 640 << 360 << M::unlocked << Edges{1000, 500, 0, 0} << QStringList{"drag:left:-100:0"}
            << Edges{536, 0, 0, 0};
        // Out-of-range values are first brought into the 640 px frame as left 636 and right 0, a 4
        // px crop. The unlocked row above therefore drags left from 636 to 536. Here the move
        // shifts that 4x4 crop 300 px left and 100 px up, from top 356 to top 256.
        QTest::newRow("out of range: move keeps the brought-in size")
            << 640 << 360 << M::unlocked << Edges{1000, 500, 900, 100} << QStringList{"drag:move:-300:-100"}
            << Edges{336, 300, 256, 100};
        // Left 200 is applied to the frame, and right ends at 0.
        QTest::newRow("out of range: an edit starts from the frame")
            << 640 << 360 << M::unlocked << Edges{1000, 500, 0, 0} << QStringList{"edit:left:200"}
            << Edges{200, 0, 0, 0};
        // The brought-in crop is 4 px wide, so the 1:1 fit is 4x4, centred vertically at (360 - 4)
        // / 2 = 178. In the row above, a 4 px wide frame leaves no room to fit, so the edges stay
        // as they are.
        QTest::newRow("out of range: locked fit stays inside")
            << 640 << 360 << M::ratio1x1 << Edges{1000, 500, 0, 0} << QStringList{"fit"} << Edges{636, 0, 178, 178};

        // Sizes the lock cannot work with.
        QTest::newRow("4 px wide: no fitting")
            << 4 << 100 << M::ratio1x1 << Edges{0, 0, 0, 0} << QStringList{"fit"} << Edges{0, 0, 0, 0};
        // With a 3 px frame there is no maximum (see the maxima rows), so the typed value is
        // stored unchanged.
        QTest::newRow("3 px wide: an edit keeps the value")
            << 3 << 100 << M::unlocked << Edges{0, 0, 0, 0} << QStringList{"edit:left:2"} << Edges{2, 0, 0, 0};
        // An unknown size leaves the edges untouched.
        QTest::newRow("unknown size: no fitting")
            << -1 << -1 << M::ratio1x1 << Edges{10, 20, 30, 40} << QStringList{"fit"} << Edges{10, 20, 30, 40};
        // With no frame size, edits are only clamped to 999999.
        QTest::newRow("unknown size: an edit is kept within 999999")
            << -1 << -1 << M::ratio16x9 << Edges{0, 0, 0, 0} << QStringList{"edit:left:5000", "edit:top:2000000"}
            << Edges{5000, 0, 999999, 0};
    }
    void rules()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(CropAspectRatioMode, mode);
        QFETCH(Edges, start);
        QFETCH(QStringList, steps);
        QFETCH(Edges, expected);
        // Crop is switched on and the mode is set from the row, so every step runs with the lock
        // under test.
        ClipTransformSettings t = ClipTransformSettings::defaults().copyWith({.cropLeft = start[0],
                                                                              .cropRight = start[1],
                                                                              .cropTop = start[2],
                                                                              .cropBottom = start[3],
                                                                              .cropEnabled = true,
                                                                              .cropAspectRatioMode = mode});
        // Kept apart from `t`, so a drag discards any earlier fit or edit in the same script.
        const ClipTransformSettings origin = t;
        for (const QString& step : steps) {
            const QStringList parts = step.split(':');
            if (parts[0] == "fit") {
                std::optional<CropDragMode> dm;
                // A bare "fit" passes no drag mode; "fit:mode" names the edge or corner the refit
                // works from.
                if (parts.size() > 1) dm = dragModeNamed(parts[1]);
                t = constrainStandardCropAspectRatio(t, sideOf(width), sideOf(height), dm);
            } else if (parts[0] == "drag") {
                // Every update of a drag starts from the values it began with.
                t = transformForCropDrag(origin, dragModeNamed(parts[1]), parts[2].toInt(), parts[3].toInt(), width,
                                         height);
            } else {
                // Edits, unlike drags, build on the result of the previous step.
                t = transformForCropSideEdit(t, sideNamed(parts[1]), parts[2].toInt(), sideOf(width), sideOf(height));
            }
        }
        QCOMPARE(edgesOf(t), expected);
        QVERIFY(t.cropEnabled());
        QCOMPARE(t.cropAspectRatioMode(), mode);
        // The 4 px minimum is only checked when the frame is known and larger than 4 on both
        // sides; smaller or unknown frames may keep stored values unchanged.
        if (width > 4 && height > 4) {
            QVERIFY(width - t.cropLeft() - t.cropRight() >= 4);
            QVERIFY(height - t.cropTop() - t.cropBottom() >= 4);
        }
        // No step may produce a negative edge.
        for (int v : edgesOf(t)) QVERIFY(v >= 0);
    }

    // A locked crop fitted once is a fixed point: fitting it again or a
    // zero-offset drag from it changes nothing.
    void fittedCropsAreStable()
    {
        // Counts grid points where a second fit changed the edges; it must stay 0.
        int moved = 0;
        for (int left = 0; left < 600; left += 7) {
            for (int top = 0; top < 300; top += 11) {
                auto t =
                    ClipTransformSettings::defaults().copyWith({.cropLeft = left,
                                                                .cropRight = 37,
                                                                .cropTop = top,
                                                                .cropBottom = 5,
                                                                .cropAspectRatioMode = CropAspectRatioMode::ratio3x2});
                // The topLeft mode anchors the opposite corner, so right 37 and bottom 5 are
                // expected to survive the fit.
                t = constrainStandardCropAspectRatio(t, 1920, 1080, CropDragMode::topLeft);
                // Refitting an already fitted crop is expected to give the same edges.
                const auto again = constrainStandardCropAspectRatio(t, 1920, 1080, CropDragMode::topLeft);
                if (edgesOf(again) != edgesOf(t)) ++moved;
                // A zero-offset drag from the fitted crop must reproduce it exactly.
                QCOMPARE(edgesOf(transformForCropDrag(t, CropDragMode::bottomRight, 0, 0, 1920, 1080)), edgesOf(t));
                // The anchored bottom-right corner never moves.
                QCOMPARE(t.cropRight(), 37);
                QCOMPARE(t.cropBottom(), 5);
            }
        }
        QCOMPARE(moved, 0);
    }

    void maxima_data()
    {
        QTest::addColumn<int>("size");  // -1: unknown
        QTest::addColumn<int>("opposite");
        QTest::addColumn<int>("maximum");  // -1: none
        // Maximum = size - opposite - 4, e.g. 1920 - 0 - 4 = 1916.
        QTest::newRow("nothing opposite") << 1920 << 0 << 1916;
        QTest::newRow("follows the opposite edge") << 1920 << 4 << 1912;
        // 1920 - 3000 - 4 is negative, so the maximum is held at 0.
        QTest::newRow("opposite beyond the frame") << 1920 << 3000 << 0;
        QTest::newRow("5 px") << 5 << 0 << 1;
        // A 4 px side has no room to crop, so it has no maximum at all.
        QTest::newRow("4 px: none") << 4 << 0 << -1;
        QTest::newRow("unknown: none") << -1 << 0 << -1;
    }
    void maxima()
    {
        QFETCH(int, size);
        QFETCH(int, opposite);
        QFETCH(int, maximum);
        QCOMPARE(maxCropValue(sideOf(size), opposite), sideOf(maximum));
    }

    void maximaFollowTheFrame()
    {
        // Stored for a larger picture: the maximum is taken from the values
        // brought into the frame, so a field always has a reachable range.
        const auto t = ClipTransformSettings::defaults().copyWith({.cropLeft = 100, .cropRight = 900});
        // Right 900 is first brought in to 640 - 100 - 4 = 536, so the left maximum is 640 - 536 -
        // 4 = 100.
        QCOMPARE(maxCropValueFor(t, CropSide::left, 640, 360), std::optional<int>(100));
        QCOMPARE(maxCropValueFor(t, CropSide::right, 640, 360), std::optional<int>(536));
        // Top and bottom are 0, so the top maximum is 360 - 0 - 4 = 356; an unknown height gives
        // no maximum.
        QCOMPARE(maxCropValueFor(t, CropSide::top, 640, 360), std::optional<int>(356));
        QCOMPARE(maxCropValueFor(t, CropSide::top, 640, std::nullopt), std::nullopt);
    }

    void outputDefaults_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("cropOn");
        QTest::addColumn<bool>("portrait");
        QTest::addColumn<QSize>("defaultSize");  // invalid: none
        QTest::addColumn<QSize>("fallback");
        QTest::newRow("whole frame") << 1920 << 1080 << false << false << QSize(1920, 1080) << QSize(1920, 1080);
        // With crop on, 1920 - 384 by 1080 - 216 gives 1536x864.
        QTest::newRow("crop on") << 1920 << 1080 << true << false << QSize(1536, 864) << QSize(1536, 864);
        QTest::newRow("portrait of the whole frame")
            << 1920 << 1080 << false << true << QSize(606, 1080) << QSize(606, 1080);
        // The 9:16 window of the 864 px high crop is 864 * 9 / 16 = 486 wide.
        QTest::newRow("portrait of the crop") << 1920 << 1080 << true << true << QSize(486, 864) << QSize(486, 864);
        // With an unknown size there is no default, but the fallback still gives 1920x1080.
        QTest::newRow("unknown size") << -1 << -1 << true << false << QSize() << QSize(1920, 1080);
    }
    void outputDefaults()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, cropOn);
        QFETCH(bool, portrait);
        QFETCH(QSize, defaultSize);
        QFETCH(QSize, fallback);
        const auto t = ClipTransformSettings::defaults().copyWith({.cropLeft = 192,
                                                                   .cropRight = 192,
                                                                   .cropTop = 108,
                                                                   .cropBottom = 108,
                                                                   .cropEnabled = cropOn,
                                                                   .motionCropEnabled = portrait});
        const auto got = defaultOutputResolutionSize(t, sideOf(width), sideOf(height));
        QCOMPARE(got.value_or(QSize()), defaultSize);
        QCOMPARE(fallbackOutputResolutionSize(t, sideOf(width), sideOf(height)), fallback);
    }

    // The override starts from the picture as it is shown and turned, so the
    // locked ratio is the shape the viewer sees.
    void outputDefaultsFollowTheShownPicture_data()
    {
        QTest::addColumn<ClipRotation>("rotation");
        QTest::addColumn<double>("pixelAspect");
        QTest::addColumn<bool>("portrait");
        QTest::addColumn<QSize>("defaultSize");
        QTest::newRow("90 cw") << ClipRotation::clockwise90 << 1.0 << false << QSize(1080, 1920);
        QTest::newRow("90 ccw") << ClipRotation::counterClockwise90 << 1.0 << false << QSize(1080, 1920);
        QTest::newRow("180") << ClipRotation::rotate180 << 1.0 << false << QSize(1920, 1080);
        // The 606x1080 portrait window is cut first and then turned, so the result is 1080x606.
        QTest::newRow("portrait turned") << ClipRotation::clockwise90 << 1.0 << true << QSize(1080, 606);
        // A pixel aspect of 4/3 stretches the width: 1920 * 4 / 3 = 2560.
        QTest::newRow("wide pixels") << ClipRotation::none << 4.0 / 3.0 << false << QSize(2560, 1080);
        // An aspect of 0.5 doubles the height to 2160 rather than halving the width; the turn then
        // swaps the sides.
        QTest::newRow("tall pixels, turned") << ClipRotation::clockwise90 << 0.5 << false << QSize(2160, 1920);
        QTest::newRow("unusable aspect counts as square")
            << ClipRotation::none << std::nan("") << false << QSize(1920, 1080);
    }
    void outputDefaultsFollowTheShownPicture()
    {
        QFETCH(ClipRotation, rotation);
        QFETCH(double, pixelAspect);
        QFETCH(bool, portrait);
        QFETCH(QSize, defaultSize);
        const auto t = ClipTransformSettings::defaults().copyWith({.rotation = rotation, .motionCropEnabled = portrait});
        QCOMPARE(defaultOutputResolutionSize(t, 1920, 1080, pixelAspect).value_or(QSize()), defaultSize);
        QCOMPARE(fallbackOutputResolutionSize(t, 1920, 1080, pixelAspect), defaultSize);
    }

    // The summary names the sizes the export writes: even crops, the turned
    // picture, the even override.
    void summaryShowsTheExportedSizes_data()
    {
        QTest::addColumn<ClipTransformSettings>("transform");
        QTest::addColumn<QString>("summary");
        const auto base = ClipTransformSettings::defaults();
        const auto odd =
            base.copyWith({.cropLeft = 200, .cropRight = 200, .cropTop = 41, .cropBottom = 40, .cropEnabled = true});
        // The crop is 1520x999, and the export lowers the odd height to 998.
        QTest::newRow("odd crop") << odd << "Original 1920x1080  ->  Output 1520x998";
        QTest::newRow("odd crop, 90 ccw") << odd.copyWith({.rotation = ClipRotation::counterClockwise90})
                                          << "Original 1920x1080  ->  Output 998x1520";
        QTest::newRow("180 keeps the shape") << base.copyWith({.rotation = ClipRotation::rotate180})
                                             << "Original 1920x1080  ->  Crop disabled  ->  Output 1920x1080";
        // The static crop is 1520x998. Its 9:16 window is 998 * 9 / 16 = 561.4, floored to even as
        // 560, so 560x998 turned reads 998x560.
        QTest::newRow("portrait of an odd crop, turned")
            << odd.copyWith({.rotation = ClipRotation::clockwise90, .motionCropEnabled = true})
            << "Original 1920x1080  ->  Static 1520x998  ->  Portrait 9:16 998x560";
        // The odd override 607x1081 is lowered to the even 606x1080.
        QTest::newRow("turned with an odd override")
            << base.copyWith({.rotation = ClipRotation::clockwise90,
                              .outputResolutionOverrideEnabled = true,
                              .outputWidth = 607,
                              .outputHeight = 1081})
            << "Original 1920x1080  ->  Crop disabled  ->  Output 1080x1920  ->  Override 606x1080";
    }
    void summaryShowsTheExportedSizes()
    {
        QFETCH(ClipTransformSettings, transform);
        QFETCH(QString, summary);
        QCOMPARE(buildCropResolutionSummary(transform, 1920, 1080), summary);
    }

    // An odd-sized picture for an encoder of even sides shows the size the
    // export cuts it to; other encoders keep it.
    void summaryShowsTheEvenSize_data()
    {
        QTest::addColumn<ClipTransformSettings>("transform");
        QTest::addColumn<bool>("evenSides");
        QTest::addColumn<QString>("summary");
        const auto base = ClipTransformSettings::defaults();
        // With even sides required, both odd sides are lowered by one; with the flag off they stay
        // as they are.
        QTest::newRow("even") << base << true << "Original 275x269  ->  Crop disabled  ->  Output 274x268";
        QTest::newRow("any size") << base << false << "Original 275x269  ->  Crop disabled  ->  Output 275x269";
        // The even 274x268 is turned and reads 268x274.
        QTest::newRow("turned") << base.copyWith({.rotation = ClipRotation::clockwise90}) << true
                                << "Original 275x269  ->  Crop disabled  ->  Output 268x274";
    }
    void summaryShowsTheEvenSize()
    {
        QFETCH(ClipTransformSettings, transform);
        QFETCH(bool, evenSides);
        QFETCH(QString, summary);
        QCOMPARE(buildCropResolutionSummary(transform, 275, 269, evenSides), summary);
    }

    void boundedDimension_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("bounded");
        QTest::newRow("below") << 15.4 << 16;
        // Values are rounded half up and clamped to 16 to 8192.
        QTest::newRow("half rounds up") << 100.5 << 101;
        QTest::newRow("above") << 8192.6 << 8192;
        QTest::newRow("negative") << -3.0 << 16;
        // Negative and NaN inputs both fall to the 16 minimum.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 16;
    }
    void boundedDimension()
    {
        QFETCH(double, value);
        QFETCH(int, bounded);
        QCOMPARE(boundedOutputResolutionDimension(value), bounded);
    }
};

QTEST_GUILESS_MAIN(CropLogicTest)
#include "test_crop_logic.moc"
