/*
 * Exercises the clip model's JSON reading and writing, its copyWith normalisation rules, the
 * transform predicates and the saturating time helpers through Qt Test slots. Most reading checks
 * are table driven. Each _data slot adds rows with addReadColumns and addKeyRow, and the matching
 * slot hands them to checkRead. checkRead reads the input with a fromJson function, writes the
 * result back with toJson and compares one key, or expects a ModelError. Times are held as
 * microseconds but written as whole milliseconds, so several rows trace the cut and the 64-bit
 * limits. The id tests cover clipsFromJson, which keeps distinct ids and draws fresh ones for
 * missing or repeated ids.
 */
#include <QtTest>

#include <cmath>
#include <limits>
#include <set>

#include "models/clip_item.h"
#include "models/id_generator.h"
#include "models/time_arithmetic.h"

using namespace pellorin;
using namespace std::chrono_literals;
using std::chrono::microseconds;

namespace {

// Non-finite inputs probe the paths where writing turns a value into null and where copyWith falls
// back to a default.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Marks a row whose read must fail.
const QByteArray kThrows = QByteArrayLiteral("<throws>");

// Sets only id, time and x. The default x of 0.5 matches what a read gives for a missing or null
// x.
ReframePoint point(const char* id, microseconds time, double x = 0.5)
{
    return ReframePoint({.id = id, .time = time, .x = x});
}

// Every field here differs from the value an empty object reads to, for example aspect 235 by 100
// instead of 16 by 9 and the output aspect lock off instead of on. A round trip or copy that drops
// any field therefore shows up as a mismatch. Values stay inside the read ranges, such as output
// sizes within 16 to 8192, so normalising leaves them unchanged.
ClipTransformSettings everyTransformField()
{
    return ClipTransformSettings({
        .flipHorizontal = true,
        .flipVertical = true,
        .rotation = ClipRotation::counterClockwise90,
        .frameRateMode = ClipFrameRateMode::motionInterpolation,
        .customFrameRate = 59.94,
        .motionEstimationAlgorithm = ClipMotionEstimationAlgorithm::twoDimensionalLogarithmic,
        .cropLeft = 10,
        .cropRight = 20,
        .cropTop = 30,
        .cropBottom = 40,
        .cropEnabled = true,
        .cropAspectRatioMode = CropAspectRatioMode::custom,
        .cropAspectRatioWidth = 235,
        .cropAspectRatioHeight = 100,
        .motionCropEnabled = true,
        .reframePoints = {ReframePoint(
                              {.id = "p1", .time = 0ms, .x = 0.0, .easing = ReframeEasing::linear, .locked = true}),
                          ReframePoint({.id = "p2", .time = 1500ms, .x = 0.25, .easing = ReframeEasing::easeOut})},
        .outputResolutionOverrideEnabled = true,
        .outputResolutionAspectLocked = false,
        .outputWidth = 1080,
        .outputHeight = 1920,
    });
}

// Reads `input` with `read` and compares the written form of `key` with
// `expected` (JSON text), or checks that the read fails.
template <typename Reader>
void checkRead(Reader read, const QByteArray& input, const QByteArray& key, const QByteArray& expected)
{
    const Json doc = json::parse(input);
    // Only a ModelError counts as the expected failure. A read that succeeds fails the row.
    if (expected == kThrows) {
        QVERIFY_THROWS_EXCEPTION(ModelError, read(doc));
        return;
    }
    // The comparison goes through the written form, so each row checks reading and writing
    // together. Only the named key is compared, so other keys may hold anything.
    const Json written = read(doc).toJson();
    const Json want = json::parse(expected);
    // The failure message prints both values as compact JSON text, so a failing row shows what was
    // actually written.
    QVERIFY2(written.at(key.toStdString()) == want,
             qPrintable(QStringLiteral("%1: got %2, want %3")
                            .arg(QString::fromUtf8(key), QString::fromStdString(written.at(key.toStdString()).dump()),
                                 QString::fromStdString(want.dump()))));
}

// Shared by the three reading tables so that the QFETCH names in their slots line up.
void addReadColumns()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("expected");
}

// Adds a row reading {key: value}; a null `value` leaves the key out.
void addKeyRow(const char* key, const char* value, const QByteArray& expected)
{
    // For key x and value 1.5 the input is {"x": 1.5}. The value is pasted as raw JSON text, so
    // string values must carry their own escaped quotes, as in the "10" rows.
    const QByteArray input = value ? QByteArray("{\"") + key + "\": " + value + "}" : QByteArray("{}");
    // The row name holds both key and raw value, which keeps rows such as cropLeft = 24 apart from
    // cropTop = 24.
    QTest::addRow("%s = %s", key, value ? value : "missing") << input << QByteArray(key) << expected;
}

// Collects keys in the order the Json object yields them. The comparisons against ordered lists
// rely on that order matching the order in which toJson wrote them.
QStringList keysOf(const Json& object)
{
    QStringList keys;
    for (const auto& item : object.items()) keys << QString::fromStdString(item.key());
    return keys;
}

}  // namespace

// Qt Test runs the slots in declaration order, and each _data slot feeds the slot of the same name
// without the suffix.
class ClipItemTest : public QObject {
    Q_OBJECT
private slots:
    // ---- enumerations ----

    void enumerationTables()
    {
        // ClipStatus has exactly six entries, and the label list below fixes their order as well.
        QCOMPARE(enumEntries<ClipStatus>().size(), 6u);
        // enumName gives the identifier as spelled in the enum, while enumLabel gives a
        // capitalised display word.
        QCOMPARE(enumName(ClipStatus::complete), QStringLiteral("complete"));
        QCOMPARE(enumLabel(ClipStatus::idle), QStringLiteral("Idle"));
        QCOMPARE(enumLabel(ClipStatus::skipped), QStringLiteral("Skipped"));
        QCOMPARE(enumName(ClipRotation::counterClockwise90), QStringLiteral("counterClockwise90"));
        QCOMPARE(enumName(ClipFrameRateMode::defaultRate), QStringLiteral("defaultRate"));
        QCOMPARE(enumName(ReframeEasing::easeInOut), QStringLiteral("easeInOut"));
        QCOMPARE(enumName(CropAspectRatioMode::ratio235x1), QStringLiteral("ratio235x1"));
        // Lookup by name is case-sensitive, so Rotate180 yields an empty result. The reading
        // tables turn that empty result into the field's default.
        QCOMPARE(enumFromName<ClipRotation>(QStringLiteral("rotate180")), ClipRotation::rotate180);
        QVERIFY(!enumFromName<ClipRotation>(QStringLiteral("Rotate180")));

        QStringList labels, me;
        for (const auto& e : enumEntries<ClipStatus>()) labels << enumLabel(e.value);
        QCOMPARE(labels, (QStringList{"Idle", "Queued", "Running", "Complete", "Failed", "Skipped"}));
        // The short names come in declaration order, one per algorithm. The enum names differ from
        // them, as hexagon does from hexbs.
        for (const auto& e : enumEntries<ClipMotionEstimationAlgorithm>()) me << enumFfmpegName(e.value);
        QCOMPARE(me, (QStringList{"esa", "umh", "epzs", "hexbs", "ds", "tss", "tdls", "ntss", "fss"}));
        QCOMPARE(enumName(ClipMotionEstimationAlgorithm::hexagon), QStringLiteral("hexagon"));
        // fourStep is the ninth and last of the nine entries, so its index is 8.
        QCOMPARE(enumIndex(ClipMotionEstimationAlgorithm::fourStep), 8);
    }

    void aspectPresets()
    {
        struct Row {
            CropAspectRatioMode mode;
            int width;  // 0: none
            int height;
        };
        // There is one row per mode, and the size check below fails if a mode is added without a
        // row here. Only unlocked and custom carry no preset size. ratio235x1 uses 235 by 100 so
        // that both sides stay integers.
        const Row rows[] = {
            {CropAspectRatioMode::unlocked, 0, 0},   {CropAspectRatioMode::ratio16x9, 16, 9},
            {CropAspectRatioMode::ratio9x16, 9, 16}, {CropAspectRatioMode::ratio4x3, 4, 3},
            {CropAspectRatioMode::ratio3x2, 3, 2},   {CropAspectRatioMode::ratio1x1, 1, 1},
            {CropAspectRatioMode::ratio21x9, 21, 9}, {CropAspectRatioMode::ratio235x1, 235, 100},
            {CropAspectRatioMode::custom, 0, 0},
        };
        QCOMPARE(std::size(rows), enumEntries<CropAspectRatioMode>().size());
        for (const Row& row : rows) {
            const auto info = CropAspectRatioModeInfo::of(row.mode);
            // A preset is either fully present or fully absent, and the width and height checks
            // agree for every row.
            QCOMPARE(info.presetWidth.has_value(), row.width != 0);
            QCOMPARE(info.presetHeight.has_value(), row.height != 0);
            QCOMPARE(info.presetWidth.value_or(0), row.width);
            QCOMPARE(info.presetHeight.value_or(0), row.height);
        }
    }

    // ---- round trips ----

    void reframePointRoundTrip()
    {
        // Time is a microseconds duration, and 2500ms converts exactly, so the written timeMs is
        // 2500 with nothing cut.
        const ReframePoint p({.id = "pt", .time = 2500ms, .x = 0.75, .easing = ReframeEasing::easeIn, .locked = true});
        const Json j = p.toJson();
        // Exactly these five keys are written, in this order, and nothing else.
        QCOMPARE(keysOf(j), (QStringList{"id", "timeMs", "x", "easing", "locked"}));
        QCOMPARE(j.at("timeMs").get<qint64>(), 2500);
        // Reading back from compact text must give an equal point, so every field survives a write
        // followed by a read.
        QCOMPARE(ReframePoint::fromJson(json::parse(json::dumpCompact(j))), p);
    }

    void transformRoundTrip()
    {
        const ClipTransformSettings t = everyTransformField();
        const Json j = t.toJson();
        // All twenty fields are written in this order, including those that still hold their
        // defaults.
        QCOMPARE(keysOf(j), (QStringList{"flipHorizontal",
                                         "flipVertical",
                                         "rotation",
                                         "frameRateMode",
                                         "customFrameRate",
                                         "motionEstimationAlgorithm",
                                         "cropLeft",
                                         "cropRight",
                                         "cropTop",
                                         "cropBottom",
                                         "cropEnabled",
                                         "cropAspectRatioMode",
                                         "cropAspectRatioWidth",
                                         "cropAspectRatioHeight",
                                         "motionCropEnabled",
                                         "reframePoints",
                                         "outputResolutionOverrideEnabled",
                                         "outputResolutionAspectLocked",
                                         "outputWidth",
                                         "outputHeight"}));
        // Enumerations are written by name, not by index.
        QCOMPARE(j.at("rotation").get<std::string>(), "counterClockwise90");
        QCOMPARE(j.at("reframePoints").size(), 2u);
        // Indented text reads back the same as compact text. The equality covers every field,
        // including both reframe points.
        QCOMPARE(ClipTransformSettings::fromJson(json::parse(json::dumpIndented(j))), t);

        // Absent values are written as null.
        const Json d = ClipTransformSettings::defaults().toJson();
        QVERIFY(d.at("customFrameRate").is_null());
        QVERIFY(d.at("outputWidth").is_null());
        QVERIFY(d.at("outputHeight").is_null());
        // An empty point list is written as an empty array rather than as null.
        QCOMPARE(d.at("reframePoints"), Json::array());
    }

    void clipRoundTripResetsExportState()
    {
        // The clip has export state set (failed status, progress, message and output path) and a
        // start that is not a whole millisecond.
        const ClipItem clip({
            .id = "1700000000000001",
            .start = 1'234'999us,
            .end = 5'000'000us,
            .name = "intro",
            .enabled = false,
            .status = ClipStatus::failed,
            .progress = 0.4,
            .message = "Encoder failed.",
            .outputPath = "/out/intro.mp4",
            .outputFileNameOverride = "intro (2).mp4",
            .transform = everyTransformField(),
        });
        const Json j = clip.toJson();
        // Status, progress, message and output path are not written, so they do not survive a
        // save, while outputFileNameOverride does.
        QCOMPARE(keysOf(j),
                 (QStringList{"id", "startMs", "endMs", "name", "enabled", "outputFileNameOverride", "transform"}));
        QCOMPARE(j.at("startMs").get<qint64>(), 1234);  // cut, not rounded

        // Reading gives back the clip with its start cut to 1'234'000us, status idle, progress 0,
        // an empty message and no output path. Everything else is unchanged, including the full
        // transform.
        const ClipItem back = ClipItem::fromJson(json::parse(json::dumpIndented(j)));
        const ClipItem expected = clip.copyWith(
            {.start = 1'234'000us, .status = ClipStatus::idle, .progress = 0.0, .message = "", .clearOutputPath = true});
        QCOMPARE(back, expected);
        // A second write matches the first, so the cut happens only once and the written form is
        // stable.
        QCOMPARE(back.toJson(), j);
    }

    void negativeMillisecondsCutTowardsZero()
    {
        // Both times lie before zero and neither is a whole millisecond.
        const ClipItem clip({.id = "c", .start = -1'500us, .end = -999us, .name = "n"});
        // The conversion truncates towards zero. -1'500us becomes -1 ms rather than -2, and -999us
        // becomes 0 rather than -1.
        QCOMPARE(clip.toJson().at("startMs").get<qint64>(), -1);
        QCOMPARE(clip.toJson().at("endMs").get<qint64>(), 0);
    }

    void nonFiniteNumbersAreWrittenAsNull()
    {
        // Constructors apply no rule, so a raw value may still be non-finite.
        const ReframePoint p({.id = "p", .x = kNaN});
        // NaN cannot be written as a JSON number, so x becomes null. Reading that null gives the
        // default 0.5, not the NaN.
        QVERIFY(p.toJson().at("x").is_null());
        QCOMPARE(ReframePoint::fromJson(p.toJson()).x(), 0.5);
        const ClipTransformSettings t({.customFrameRate = kInf});
        // Infinity is likewise written as null, which reads back as no custom rate.
        QVERIFY(t.toJson().at("customFrameRate").is_null());
    }

    // ---- reading tables ----

    void readReframePoint_data()
    {
        addReadColumns();
        // A missing or null id is built from the time. With no timeMs the time is 0, which gives
        // reframe_0.
        addKeyRow("id", nullptr, "\"reframe_0\"");
        addKeyRow("id", "null", "\"reframe_0\"");
        addKeyRow("id", "\"keep\"", "\"keep\"");
        // A non-string id is an error, not a fallback to the built id.
        addKeyRow("id", "7", kThrows);
        // The id uses the time as read, before clamping. timeMs -40 gives reframe_-40 even though
        // the stored time becomes 0, as the timeMs = -40 row shows.
        QTest::newRow("id from time as read")
            << QByteArray(R"({"timeMs": -40})") << QByteArray("id") << QByteArray("\"reframe_-40\"");
        QTest::newRow("id from positive time")
            << QByteArray(R"({"timeMs": 1250})") << QByteArray("id") << QByteArray("\"reframe_1250\"");
        addKeyRow("timeMs", nullptr, "0");
        addKeyRow("timeMs", "null", "0");
        addKeyRow("timeMs", "1250", "1250");
        // Reframe times below zero clamp to 0, unlike clip times, which keep negative values.
        addKeyRow("timeMs", "-40", "0");
        // 9223372036854775 is the largest whole count of milliseconds whose microsecond value fits
        // in qint64. One more would overflow when multiplied by 1000, so it throws.
        addKeyRow("timeMs", "9223372036854775", "9223372036854775");
        addKeyRow("timeMs", "9223372036854776", kThrows);
        // Only integers are accepted. Even 2.0, which has no fraction, throws, and so does a
        // numeric string.
        addKeyRow("timeMs", "1.5", kThrows);
        addKeyRow("timeMs", "2.0", kThrows);
        addKeyRow("timeMs", "\"10\"", kThrows);
        addKeyRow("x", nullptr, "0.5");
        addKeyRow("x", "null", "0.5");
        addKeyRow("x", "0.25", "0.25");
        // x is clamped to the range 0 to 1, so -0.3 becomes 0.0 and 1.7 becomes 1.0.
        addKeyRow("x", "1", "1.0");
        addKeyRow("x", "-0.3", "0.0");
        addKeyRow("x", "1.7", "1.0");
        // Strings are not parsed for x; they throw.
        addKeyRow("x", "\"0.5\"", kThrows);
        addKeyRow("easing", nullptr, "\"easeInOut\"");
        addKeyRow("easing", "null", "\"easeInOut\"");
        addKeyRow("easing", "\"linear\"", "\"linear\"");
        // An unknown or wrongly cased easing name falls back to easeInOut, but a non-string value
        // throws.
        addKeyRow("easing", "\"Linear\"", "\"easeInOut\"");
        addKeyRow("easing", "2", kThrows);
        addKeyRow("locked", nullptr, "false");
        addKeyRow("locked", "null", "false");
        addKeyRow("locked", "true", "true");
        // There is no number-to-bool conversion, so 1 is an error.
        addKeyRow("locked", "1", kThrows);
        // A non-object input throws rather than reading as all defaults.
        QTest::newRow("not an object") << QByteArray("[]") << QByteArray("id") << kThrows;
    }
    void readReframePoint()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, expected);
        checkRead(&ReframePoint::fromJson, input, key, expected);
    }

    void readTransform_data()
    {
        addReadColumns();
        // These four flags default to false. The string true and the number 1 both throw rather
        // than being converted.
        for (const char* key :
             {"flipHorizontal", "flipVertical", "motionCropEnabled", "outputResolutionOverrideEnabled"}) {
            addKeyRow(key, nullptr, "false");
            addKeyRow(key, "null", "false");
            addKeyRow(key, "true", "true");
            addKeyRow(key, "\"true\"", kThrows);
            addKeyRow(key, "1", kThrows);
        }
        // outputResolutionAspectLocked is the one boolean in this table that defaults to true.
        addKeyRow("outputResolutionAspectLocked", nullptr, "true");
        addKeyRow("outputResolutionAspectLocked", "null", "true");
        addKeyRow("outputResolutionAspectLocked", "false", "false");
        addKeyRow("outputResolutionAspectLocked", "0", kThrows);

        // Enumeration fields share one rule. A missing or unknown name, including a case variant,
        // gives the default, while a value that is not a string throws.
        addKeyRow("rotation", nullptr, "\"none\"");
        addKeyRow("rotation", "\"rotate180\"", "\"rotate180\"");
        addKeyRow("rotation", "\"Rotate180\"", "\"none\"");
        addKeyRow("rotation", "2", kThrows);
        addKeyRow("frameRateMode", "null", "\"defaultRate\"");
        addKeyRow("frameRateMode", "\"motionInterpolation\"", "\"motionInterpolation\"");
        addKeyRow("frameRateMode", "\"fast\"", "\"defaultRate\"");
        addKeyRow("frameRateMode", "false", kThrows);
        addKeyRow("motionEstimationAlgorithm", nullptr, "\"exhaustiveSearch\"");
        addKeyRow("motionEstimationAlgorithm", "\"hexagon\"", "\"hexagon\"");
        // Only the enum name is read. The short name hexbs is unknown here and falls back to
        // exhaustiveSearch.
        addKeyRow("motionEstimationAlgorithm", "\"hexbs\"", "\"exhaustiveSearch\"");
        addKeyRow("motionEstimationAlgorithm", "[]", kThrows);
        addKeyRow("cropAspectRatioMode", nullptr, "\"unlocked\"");
        addKeyRow("cropAspectRatioMode", "\"ratio9x16\"", "\"ratio9x16\"");
        addKeyRow("cropAspectRatioMode", "\"RATIO9X16\"", "\"unlocked\"");
        addKeyRow("cropAspectRatioMode", "1", kThrows);

        // A custom rate must be positive. Zero and negative rates read as absent, while a string
        // throws.
        addKeyRow("customFrameRate", nullptr, "null");
        addKeyRow("customFrameRate", "null", "null");
        addKeyRow("customFrameRate", "29.97", "29.97");
        addKeyRow("customFrameRate", "60", "60.0");
        addKeyRow("customFrameRate", "0", "null");
        addKeyRow("customFrameRate", "-5", "null");
        addKeyRow("customFrameRate", "\"30\"", kThrows);

        // Crop edges are strict about type, so fractions and strings throw, but negative values
        // clamp to 0.
        for (const char* key : {"cropLeft", "cropRight", "cropTop", "cropBottom"}) {
            addKeyRow(key, nullptr, "0");
            addKeyRow(key, "null", "0");
            addKeyRow(key, "24", "24");
            addKeyRow(key, "-20", "0");
            addKeyRow(key, "12.5", kThrows);
            addKeyRow(key, "\"12\"", kThrows);
        }
        // Values beyond the int range clamp to it: ten billion becomes 2147483647 and minus ten
        // billion becomes 0.
        addKeyRow("cropLeft", "10000000000", "2147483647");
        addKeyRow("cropLeft", "-10000000000", "0");

        // Aspect sides are read leniently. Numeric strings are parsed, fractions round (2.5 to 3)
        // and values clamp to 1..999. Anything unreadable, including true or an object, gives the
        // default: 16 for width and 9 for height.
        addKeyRow("cropAspectRatioWidth", nullptr, "16");
        addKeyRow("cropAspectRatioWidth", "null", "16");
        addKeyRow("cropAspectRatioWidth", "21", "21");
        addKeyRow("cropAspectRatioWidth", "\"21\"", "21");
        addKeyRow("cropAspectRatioWidth", "2.5", "3");
        addKeyRow("cropAspectRatioWidth", "0", "1");
        addKeyRow("cropAspectRatioWidth", "-7", "1");
        addKeyRow("cropAspectRatioWidth", "5000", "999");
        // 1e300 clamps to 999 instead of overflowing the integer conversion.
        addKeyRow("cropAspectRatioWidth", "1e300", "999");
        addKeyRow("cropAspectRatioWidth", "\"wide\"", "16");
        addKeyRow("cropAspectRatioWidth", "true", "16");
        addKeyRow("cropAspectRatioWidth", "{}", "16");
        addKeyRow("cropAspectRatioHeight", nullptr, "9");
        addKeyRow("cropAspectRatioHeight", "0", "1");
        addKeyRow("cropAspectRatioHeight", "5000", "999");
        addKeyRow("cropAspectRatioHeight", "\"x\"", "9");

        // Output sizes are read like aspect sides, but with a range of 16 to 8192 and an absent
        // default. 1280.5 rounds to 1281, 10 and -5 rise to 16, and unreadable text or an array
        // gives null.
        for (const char* key : {"outputWidth", "outputHeight"}) {
            addKeyRow(key, nullptr, "null");
            addKeyRow(key, "null", "null");
            addKeyRow(key, "1920", "1920");
            addKeyRow(key, "\"1280\"", "1280");
            addKeyRow(key, "1280.5", "1281");
            addKeyRow(key, "10", "16");
            addKeyRow(key, "-5", "16");
            addKeyRow(key, "10000", "8192");
            addKeyRow(key, "\"big\"", "null");
            addKeyRow(key, "[]", "null");
        }

        addKeyRow("reframePoints", nullptr, "[]");
        addKeyRow("reframePoints", "null", "[]");
        // The list itself must be an array, and a string holding one is not parsed. Elements that
        // are not objects are skipped: of 1, "p", null and {timeMs: 5}, only the last becomes a
        // point, with id reframe_5.
        addKeyRow("reframePoints", "{}", kThrows);
        addKeyRow("reframePoints", "\"[]\"", kThrows);
        addKeyRow("reframePoints", R"([1, "p", null, {"timeMs": 5}])",
                  R"([{"id": "reframe_5", "timeMs": 5, "x": 0.5, "easing": "easeInOut", "locked": false}])");
        // An object element with a bad field still throws, failing the whole transform.
        addKeyRow("reframePoints", R"([{"x": "0.1"}])", kThrows);
        // Points are sorted by time, and the sort is stable, so a and a2 share 1000 ms and keep
        // their input order.
        QTest::newRow("reframe points sorted by time")
            << QByteArray(R"({"reframePoints": [{"id": "c", "timeMs": 3000}, {"id": "a", "timeMs": 1000},
                                                {"id": "b", "timeMs": 2000}, {"id": "a2", "timeMs": 1000}]})")
            << QByteArray("reframePoints") << QByteArray(R"([
                {"id": "a", "timeMs": 1000, "x": 0.5, "easing": "easeInOut", "locked": false},
                {"id": "a2", "timeMs": 1000, "x": 0.5, "easing": "easeInOut", "locked": false},
                {"id": "b", "timeMs": 2000, "x": 0.5, "easing": "easeInOut", "locked": false},
                {"id": "c", "timeMs": 3000, "x": 0.5, "easing": "easeInOut", "locked": false}])");

        // When cropEnabled is missing or null it is derived from the edges, so a positive edge
        // such as cropTop 12 turns it on. An explicit false keeps it off.
        addKeyRow("cropEnabled", nullptr, "false");
        addKeyRow("cropEnabled", "null", "false");
        addKeyRow("cropEnabled", "true", "true");
        addKeyRow("cropEnabled", "\"yes\"", kThrows);
        QTest::newRow("cropEnabled derived from an edge")
            << QByteArray(R"({"cropTop": 12})") << QByteArray("cropEnabled") << QByteArray("true");
        QTest::newRow("cropEnabled null derived from an edge") << QByteArray(R"({"cropRight": 1, "cropEnabled": null})")
                                                               << QByteArray("cropEnabled") << QByteArray("true");
        QTest::newRow("cropEnabled given false keeps it off") << QByteArray(R"({"cropTop": 12, "cropEnabled": false})")
                                                              << QByteArray("cropEnabled") << QByteArray("false");
        // A negative edge clamps to 0, so it does not switch cropping on.
        QTest::newRow("cropEnabled not derived from negative edges")
            << QByteArray(R"({"cropLeft": -20})") << QByteArray("cropEnabled") << QByteArray("false");
        // A string in place of the object throws.
        QTest::newRow("not an object") << QByteArray("\"transform\"") << QByteArray("cropTop") << kThrows;
    }
    void readTransform()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, expected);
        checkRead(&ClipTransformSettings::fromJson, input, key, expected);
    }

    void readClip_data()
    {
        addReadColumns();
        // Clip ids must be strings but are otherwise kept as given, even when empty. A numeric id
        // throws.
        addKeyRow("id", "\"1700000000000000\"", "\"1700000000000000\"");
        addKeyRow("id", "\"\"", "\"\"");
        addKeyRow("id", "1700000000000000", kThrows);
        for (const char* key : {"startMs", "endMs"}) {
            addKeyRow(key, nullptr, "0");
            addKeyRow(key, "null", "0");
            addKeyRow(key, "1500", "1500");
            addKeyRow(key, "-200", "-200");  // no range check
            // Clip times have the same 64-bit limit as reframe times, on both signs:
            // 9223372036854775 ms is the largest accepted magnitude.
            addKeyRow(key, "9223372036854775", "9223372036854775");
            addKeyRow(key, "9223372036854776", kThrows);
            addKeyRow(key, "-9223372036854776", kThrows);
            // A value above the signed 64-bit range also throws instead of wrapping.
            addKeyRow(key, "18446744073709551615", kThrows);
            addKeyRow(key, "1.5", kThrows);
            addKeyRow(key, "\"1500\"", kThrows);
        }
        // A missing or null name defaults to clip. enabled defaults to true and throws for the
        // string false and for 0.
        addKeyRow("name", nullptr, "\"clip\"");
        addKeyRow("name", "null", "\"clip\"");
        addKeyRow("name", "\"intro\"", "\"intro\"");
        addKeyRow("name", "5", kThrows);
        addKeyRow("enabled", nullptr, "true");
        addKeyRow("enabled", "null", "true");
        addKeyRow("enabled", "false", "false");
        addKeyRow("enabled", "\"false\"", kThrows);
        addKeyRow("enabled", "0", kThrows);
        addKeyRow("outputFileNameOverride", nullptr, "null");
        addKeyRow("outputFileNameOverride", "null", "null");
        addKeyRow("outputFileNameOverride", "\"a.mp4\"", "\"a.mp4\"");
        addKeyRow("outputFileNameOverride", "1", kThrows);
        // The expected transform is the full written form of the defaults. A missing, null or
        // empty transform must therefore write every default field.
        const QByteArray defaults = QByteArray::fromStdString(ClipTransformSettings::defaults().toJson().dump());
        addKeyRow("transform", nullptr, defaults);
        addKeyRow("transform", "null", defaults);
        addKeyRow("transform", "{}", defaults);
        addKeyRow("transform", "[]", kThrows);
        addKeyRow("transform", "\"none\"", kThrows);
        // Errors inside the transform, including those inside a reframe point, propagate to the
        // clip read.
        addKeyRow("transform", R"({"cropTop": "1"})", kThrows);
        addKeyRow("transform", R"({"reframePoints": [{"timeMs": 1.5}]})", kThrows);
        QTest::newRow("not an object") << QByteArray("[]") << QByteArray("id") << kThrows;
    }
    void readClip()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, expected);
        checkRead(&ClipItem::fromJson, input, key, expected);
    }

    void readClipStartsIdle()
    {
        // Export state keys in the input are ignored, so a read clip starts idle with no progress,
        // message or output path.
        const ClipItem clip = ClipItem::fromJson(json::parse(QByteArrayLiteral(
            R"({"id": "x", "status": "failed", "progress": 1, "message": "m", "outputPath": "/o.mp4"})")));
        QCOMPARE(clip.status(), ClipStatus::idle);
        QCOMPARE(clip.progress(), 0.0);
        QCOMPARE(clip.message(), QString());
        QVERIFY(!clip.outputPath());
    }

    void emptyTransformIsTheDefault()
    {
        // An empty object reads to exactly defaults(), whose aspect sides are 16 by 9 with the
        // output aspect locked. hasTransform is false for it.
        const auto read = ClipTransformSettings::fromJson(Json::object());
        QCOMPARE(read, ClipTransformSettings::defaults());
        QCOMPARE(read.cropAspectRatioWidth(), 16);
        QCOMPARE(read.cropAspectRatioHeight(), 9);
        QVERIFY(read.outputResolutionAspectLocked());
        QVERIFY(!read.hasTransform());
        // A clip built without a transform holds the defaults as well.
        QCOMPARE(ClipItem({.id = "a", .end = 1s, .name = "n"}).transform(), ClipTransformSettings::defaults());
    }

    void cropEdgeKeptWhileCropIsOff()
    {
        // The edge value is stored as read while cropping is off. hasCrop needs both the flag and
        // an edge.
        const auto t =
            ClipTransformSettings::fromJson(json::parse(QByteArrayLiteral(R"({"cropTop": 12, "cropEnabled": false})")));
        QCOMPARE(t.cropTop(), 12);
        QVERIFY(!t.cropEnabled());
        QVERIFY(!t.hasCrop());
    }

    void zeroFrameRateIsNoOverride()
    {
        // Custom mode with a zero rate: the rate reads as absent, so there is no frame rate
        // override.
        const auto t = ClipTransformSettings::fromJson(
            json::parse(QByteArrayLiteral(R"({"frameRateMode": "custom", "customFrameRate": 0})")));
        QVERIFY(!t.customFrameRate());
        QVERIFY(!t.hasFrameRateOverride());
    }

    // ---- copyWith ----

    void transformCopyRules()
    {
        const ClipTransformSettings base = everyTransformField();

        // A clear flag wins over a value given in the same call. clearOutputResolution drops both
        // sizes even though outputWidth is set, but it leaves the override switch on.
        auto t = base.copyWith({.outputWidth = 1920, .clearOutputResolution = true});
        QVERIFY(!t.outputWidth());
        QVERIFY(!t.outputHeight());
        QVERIFY(t.outputResolutionOverrideEnabled());

        t = base.copyWith({.reframePoints = QList<ReframePoint>{point("z", 1s)}, .clearReframePoints = true});
        QVERIFY(t.reframePoints().isEmpty());

        // The same rule holds for custom rates and for reframe points.
        t = base.copyWith({.customFrameRate = 24.0, .clearCustomFrameRate = true});
        QVERIFY(!t.customFrameRate());

        t = base.copyWith({.customFrameRate = 25.0});
        QCOMPARE(t.customFrameRate().value(), 25.0);
        // Zero, negative and non-finite rates are all dropped to absent rather than clamped.
        for (const double bad : {0.0, -1.0, kNaN, kInf, -kInf}) {
            QVERIFY(!base.copyWith({.customFrameRate = bad}).customFrameRate());
        }

        // Negative edges clamp to 0, untouched edges such as cropRight 20 are kept, and the
        // explicit cropEnabled false is applied.
        t = base.copyWith({.cropLeft = -5, .cropTop = -1, .cropEnabled = false});
        QCOMPARE(t.cropLeft(), 0);
        QCOMPARE(t.cropTop(), 0);
        QCOMPARE(t.cropRight(), 20);
        QVERIFY(!t.cropEnabled());
        // cropEnabled is never derived from the edges.
        QVERIFY(!ClipTransformSettings::defaults().copyWith({.cropTop = 8}).cropEnabled());

        // Aspect sides clamp to 1..999, as they do when read.
        t = base.copyWith({.cropAspectRatioWidth = 0, .cropAspectRatioHeight = 5000});
        QCOMPARE(t.cropAspectRatioWidth(), 1);
        QCOMPARE(t.cropAspectRatioHeight(), 999);

        // Output sizes clamp to 16..8192, and setting only a width leaves the height absent.
        t = base.copyWith({.outputWidth = 10, .outputHeight = 10000});
        QCOMPARE(t.outputWidth().value(), 16);
        QCOMPARE(t.outputHeight().value(), 8192);
        QVERIFY(!ClipTransformSettings::defaults().copyWith({.outputWidth = 640}).outputHeight());

        t = base.copyWith({.rotation = ClipRotation::rotate180});
        // A copy of the same settings gives an equal result, so copyWith depends only on the
        // values. Rotating back to counterClockwise90 restores the base exactly, which shows no
        // other field changed.
        QCOMPARE(t, ClipTransformSettings(everyTransformField()).copyWith({.rotation = ClipRotation::rotate180}));
        QCOMPARE(t.rotation(), ClipRotation::rotate180);
        QCOMPARE(t.copyWith({.rotation = ClipRotation::counterClockwise90}), base);
    }

    void transformCopySortsPointsStably()
    {
        // The sort by time is stable, so a and a2 share 1s and keep their order.
        const auto t = ClipTransformSettings::defaults().copyWith(
            {.reframePoints = QList<ReframePoint>{point("c", 3s), point("a", 1s), point("b", 2s), point("a2", 1s)}});
        QStringList ids;
        for (const auto& p : t.reframePoints()) ids << p.id();
        QCOMPARE(ids, (QStringList{"a", "a2", "b", "c"}));
    }

    void transformCopyNormalisesKeptValues()
    {
        // The constructor stores these out-of-range values exactly as given.
        const ClipTransformSettings raw({.customFrameRate = -2.0,
                                         .cropLeft = -3,
                                         .cropAspectRatioWidth = 0,
                                         .cropAspectRatioHeight = 2000,
                                         .reframePoints = {point("b", 2s), point("a", 1s)},
                                         .outputWidth = 1,
                                         .outputHeight = 99999});
        // An empty copyWith still normalises every kept field. Rate -2 is dropped and cropLeft -3
        // becomes 0. Aspect 0 by 2000 becomes 1 by 999. Points are sorted, so a comes first, and
        // sizes 1 and 99999 become 16 and 8192.
        const auto t = raw.copyWith({});
        QVERIFY(!t.customFrameRate());
        QCOMPARE(t.cropLeft(), 0);
        QCOMPARE(t.cropAspectRatioWidth(), 1);
        QCOMPARE(t.cropAspectRatioHeight(), 999);
        QCOMPARE(t.reframePoints().first().id(), QStringLiteral("a"));
        QCOMPARE(t.outputWidth().value(), 16);
        QCOMPARE(t.outputHeight().value(), 8192);
    }

    void reframePointCopyRules()
    {
        const ReframePoint p({.id = "keep", .time = 2s, .x = 0.3, .easing = ReframeEasing::easeIn});
        // A negative time clamps to 0, and fields not named keep their values.
        auto c = p.copyWith({.time = -1s});
        QCOMPARE(c.time(), 0us);
        QCOMPARE(c.id(), QStringLiteral("keep"));
        QCOMPARE(c.x(), 0.3);
        QCOMPARE(c.easing(), ReframeEasing::easeIn);

        // Finite x clamps to 0..1, but NaN and either infinity become 0.5 rather than a bound.
        QCOMPARE(p.copyWith({.x = 1.7}).x(), 1.0);
        QCOMPARE(p.copyWith({.x = -0.1}).x(), 0.0);
        QCOMPARE(p.copyWith({.x = kNaN}).x(), 0.5);
        QCOMPARE(p.copyWith({.x = -kInf}).x(), 0.5);
        // A raw x from the constructor is normalised by any copyWith, whether empty or changing
        // another field.
        QCOMPARE(ReframePoint({.id = "raw", .x = 3.0}).copyWith({}).x(), 1.0);
        QCOMPARE(ReframePoint({.id = "raw", .x = kNaN}).copyWith({.locked = true}).x(), 0.5);

        c = p.copyWith({.easing = ReframeEasing::linear, .locked = true});
        QCOMPARE(c.easing(), ReframeEasing::linear);
        QVERIFY(c.locked());
        QCOMPARE(c.time(), 2s);
    }

    void clipCopyRules()
    {
        const ClipItem clip(
            {.id = "a", .start = 1s, .end = 2s, .name = "n", .outputPath = "/o.mp4", .outputFileNameOverride = "o.mp4"});
        // An empty copy equals the original.
        QCOMPARE(clip.copyWith({}), clip);

        // Nothing is checked: the end may come before the start.
        const ClipItem moved = clip.copyWith({.start = 5s});
        QCOMPARE(moved.start(), 5s);
        QCOMPARE(moved.end(), 2s);
        QCOMPARE(moved.name(), QStringLiteral("n"));
        QVERIFY(!moved.hasValidRange());

        // outputPath replaces the path, and clearOutputPath wins when both are given. Clearing the
        // path leaves outputFileNameOverride alone.
        QCOMPARE(clip.copyWith({.outputPath = "/p.mp4"}).outputPath().value(), QStringLiteral("/p.mp4"));
        QVERIFY(!clip.copyWith({.outputPath = "/p.mp4", .clearOutputPath = true}).outputPath());
        QCOMPARE(clip.copyWith({.clearOutputPath = true}).outputFileNameOverride().value(), QStringLiteral("o.mp4"));
        QCOMPARE(clip.copyWith({.outputFileNameOverride = "x.mp4"}).outputFileNameOverride().value(),
                 QStringLiteral("x.mp4"));

        // Fields not named here, start and outputPath, keep their values.
        const ClipItem full = clip.copyWith({.id = "b",
                                             .end = 9s,
                                             .name = "m",
                                             .enabled = false,
                                             .status = ClipStatus::running,
                                             .progress = 0.5,
                                             .message = "Running",
                                             .transform = everyTransformField()});
        QCOMPARE(full.id(), QStringLiteral("b"));
        QCOMPARE(full.end(), 9s);
        QVERIFY(!full.enabled());
        QCOMPARE(full.status(), ClipStatus::running);
        QCOMPARE(full.progress(), 0.5);
        QCOMPARE(full.message(), QStringLiteral("Running"));
        QCOMPARE(full.transform(), everyTransformField());
        QCOMPARE(full.outputPath().value(), QStringLiteral("/o.mp4"));
    }

    // ---- predicates ----

    void transformPredicates_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("crop");
        QTest::addColumn<bool>("frameRate");
        QTest::addColumn<bool>("transform");
        // Each row gives the expected results of hasCrop, hasFrameRateOverride and hasTransform
        // for one input read with fromJson.
        const auto row = [](const char* name, const char* input, bool crop, bool frameRate, bool transform) {
            QTest::newRow(name) << QByteArray(input) << crop << frameRate << transform;
        };
        row("defaults", "{}", false, false, false);
        row("flip horizontal", R"({"flipHorizontal": true})", false, false, true);
        row("flip vertical", R"({"flipVertical": true})", false, false, true);
        row("rotation", R"({"rotation": "clockwise90"})", false, false, true);
        // A positive edge alone derives cropEnabled, so the row counts as crop and as a transform.
        // Switched off, or switched on without an edge, it counts as neither.
        row("crop", R"({"cropBottom": 2})", true, false, true);
        row("crop switched off", R"({"cropBottom": 2, "cropEnabled": false})", false, false, false);
        row("crop on without edges", R"({"cropEnabled": true})", false, false, false);
        // A rate override needs both a custom or motionInterpolation mode and a positive rate.
        // Either one alone is not an override.
        row("custom rate", R"({"frameRateMode": "custom", "customFrameRate": 30})", false, true, true);
        row("interpolated rate", R"({"frameRateMode": "motionInterpolation", "customFrameRate": 60})", false, true, true);
        row("rate without mode", R"({"customFrameRate": 30})", false, false, false);
        row("custom mode without rate", R"({"frameRateMode": "custom"})", false, false, false);
        row("custom mode, rate -5", R"({"frameRateMode": "custom", "customFrameRate": -5})", false, false, false);
        // motionCropEnabled alone is a transform. The output size counts only with the switch on
        // and both sides present, and aspect settings never count on their own.
        row("portrait crop", R"({"motionCropEnabled": true})", false, false, true);
        row("output size", R"({"outputResolutionOverrideEnabled": true, "outputWidth": 720, "outputHeight": 1280})",
            false, false, true);
        row("output size missing height", R"({"outputResolutionOverrideEnabled": true, "outputWidth": 720})", false,
            false, false);
        row("output size switched off", R"({"outputWidth": 720, "outputHeight": 1280})", false, false, false);
        row("only aspect settings", R"({"cropAspectRatioMode": "ratio1x1", "cropAspectRatioWidth": 3})", false, false,
            false);
    }
    void transformPredicates()
    {
        QFETCH(QByteArray, input);
        QFETCH(bool, crop);
        QFETCH(bool, frameRate);
        QFETCH(bool, transform);
        const auto t = ClipTransformSettings::fromJson(json::parse(input));
        QCOMPARE(t.hasCrop(), crop);
        QCOMPARE(t.hasFrameRateOverride(), frameRate);
        QCOMPARE(t.hasTransform(), transform);
    }

    void clipRange_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<bool>("valid");
        constexpr qint64 max = std::numeric_limits<qint64>::max();
        constexpr qint64 min = std::numeric_limits<qint64>::min();
        // duration is end minus start, without wrapping. A range is valid only when that
        // difference is positive, so an empty range is not valid.
        QTest::newRow("forward") << qint64(1'000'000) << qint64(3'500'000) << qint64(2'500'000) << true;
        QTest::newRow("empty") << qint64(2'000) << qint64(2'000) << qint64(0) << false;
        QTest::newRow("backward") << qint64(3'000) << qint64(1'000) << qint64(-2'000) << false;
        QTest::newRow("one microsecond") << qint64(0) << qint64(1) << qint64(1) << true;
        // From -max to max the true length is twice max, so it saturates at max, and the reverse
        // saturates at min.
        QTest::newRow("saturates up") << qint64(-max) << max << max << true;
        QTest::newRow("saturates down") << max << qint64(-max) << min << false;
    }
    void clipRange()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(qint64, duration);
        QFETCH(bool, valid);
        const ClipItem clip({.id = "r", .start = microseconds(start), .end = microseconds(end), .name = "r"});
        QCOMPARE(clip.duration().count(), duration);
        QCOMPARE(clip.hasValidRange(), valid);
    }

    // Each time may sit anywhere in the readable range, but a clip whose
    // length does not fit in 64-bit microseconds is refused.
    void clipLengthMustFit_data()
    {
        QTest::addColumn<qint64>("startMs");
        QTest::addColumn<qint64>("endMs");
        QTest::addColumn<bool>("refused");
        // limit is the widest millisecond value whose microseconds fit in qint64,
        // 9223372036854775, and half is 4611686018427387. Half each way gives a length of
        // 9223372036854774 ms, which fits. One more each way gives 9223372036854776 ms, which is
        // above limit and is refused.
        constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1000;
        constexpr qint64 half = limit / 2;
        QTest::newRow("widest range") << -limit << limit << true;
        QTest::newRow("widest backwards") << limit << -limit << true;
        QTest::newRow("just over") << -(half + 1) << half + 1 << true;
        QTest::newRow("half each way") << -half << half << false;
        // A single time at either end of the range is accepted as long as the length fits.
        QTest::newRow("from the lowest start to zero") << -limit << qint64(0) << false;
        QTest::newRow("from zero to the highest end") << qint64(0) << limit << false;
        QTest::newRow("both at the top") << limit << limit << false;
    }
    void clipLengthMustFit()
    {
        QFETCH(qint64, startMs);
        QFETCH(qint64, endMs);
        QFETCH(bool, refused);
        // The document is built directly as a Json value, so the numbers need no text round trip.
        const Json doc = Json{{"id", "x"}, {"startMs", startMs}, {"endMs", endMs}};
        if (refused) {
            try {
                ClipItem::fromJson(doc);
                QFAIL("read");
            } catch (const ModelError& e) {
                // The refusal carries this exact message naming both keys.
                QCOMPARE(e.message(), QStringLiteral("The length from \"startMs\" to \"endMs\" is out of range."));
            }
            // The refusal also fails a whole array read, even when it comes after a valid element.
            QVERIFY_THROWS_EXCEPTION(ModelError, clipsFromJson(Json::array({Json{{"endMs", 1}}, doc})));
            return;
        }
        const ClipItem clip = ClipItem::fromJson(doc);
        // When the clip is accepted, its length is exact in microseconds and both times write back
        // unchanged.
        QCOMPARE(clip.duration().count(), (endMs - startMs) * 1000);
        QCOMPARE(clip.toJson().at("startMs").get<qint64>(), startMs);
        QCOMPARE(clip.toJson().at("endMs").get<qint64>(), endMs);
    }

    void timeSumsSaturate_data()
    {
        QTest::addColumn<qint64>("a");
        QTest::addColumn<qint64>("b");
        QTest::addColumn<qint64>("sum");
        QTest::addColumn<qint64>("difference");
        constexpr qint64 max = std::numeric_limits<qint64>::max();
        constexpr qint64 min = std::numeric_limits<qint64>::min();
        QTest::newRow("small") << qint64(5) << qint64(3) << qint64(8) << qint64(2);
        // Each row gives the exact sum and difference, or the bound each one hits. max + 1 stays
        // max and min - 1 stays min. max - min stays max, min - max stays min, and max + min is -1
        // with no overflow.
        QTest::newRow("top") << max << qint64(1) << max << max - 1;
        QTest::newRow("bottom") << min << qint64(1) << min + 1 << min;
        QTest::newRow("apart") << max << min << qint64(-1) << max;
        QTest::newRow("apart backwards") << min << max << qint64(-1) << min;
        QTest::newRow("both high") << max - 5 << max - 7 << max << qint64(2);
        QTest::newRow("both low") << min + 5 << min + 7 << min << qint64(-2);
    }
    void timeSumsSaturate()
    {
        QFETCH(qint64, a);
        QFETCH(qint64, b);
        QFETCH(qint64, sum);
        QFETCH(qint64, difference);
        QCOMPARE(saturatingAdd(microseconds(a), microseconds(b)).count(), sum);
        QCOMPARE(saturatingSub(microseconds(a), microseconds(b)).count(), difference);
    }

    void millisecondsSaturate()
    {
        constexpr qint64 max = std::numeric_limits<qint64>::max();
        constexpr qint64 min = std::numeric_limits<qint64>::min();
        QCOMPARE(saturatingMicroseconds(1500).count(), qint64(1'500'000));
        QCOMPARE(saturatingMicroseconds(-1500).count(), qint64(-1'500'000));
        // Milliseconds convert by multiplying by 1000, with clamping. limit converts exactly to
        // 9223372036854775000, and anything beyond it gives max.
        QCOMPARE(saturatingMicroseconds(max / 1000).count(), max / 1000 * 1000);
        QCOMPARE(saturatingMicroseconds(max / 1000 + 1).count(), max);
        QCOMPARE(saturatingMicroseconds(2 * (max / 1000)).count(), max);
        // min / 1000 truncates to -9223372036854775, so one less is the first value whose product
        // falls below min.
        QCOMPARE(saturatingMicroseconds(min / 1000 - 1).count(), min);
    }

    // ---- ids ----

    void clipWithoutIdGetsFreshIdEachRead()
    {
        // Reading the same document twice gives two different ids, each made of decimal digits
        // only.
        const Json doc = json::parse(QByteArrayLiteral(R"({"name": "a", "startMs": 0, "endMs": 1000})"));
        const ClipItem first = ClipItem::fromJson(doc);
        const ClipItem second = ClipItem::fromJson(doc);
        QVERIFY(first.id() != second.id());
        static const QRegularExpression decimal(QStringLiteral("^[0-9]+$"));
        QVERIFY(decimal.match(first.id()).hasMatch());
        // Apart from the id, the two clips are equal.
        QCOMPARE(first.copyWith({.id = second.id()}), second);
    }

    void thousandClipsWithoutIdsAreDistinct()
    {
        Json array = Json::array();
        // Each element has an end of i + 1 ms, so the last is 1000 ms, which shows the order is
        // kept.
        for (int i = 0; i < 1000; ++i) array.push_back(Json::object({{"name", "c"}, {"endMs", i + 1}}));

        std::set<QString> looped;
        for (const auto& element : array) looped.insert(ClipItem::fromJson(element).id());
        // Fresh ids stay distinct across separate fromJson calls as well as within one
        // clipsFromJson call.
        QCOMPARE(looped.size(), 1000u);

        const QList<ClipItem> clips = clipsFromJson(array);
        QCOMPARE(clips.size(), 1000);
        std::set<QString> read;
        for (const auto& clip : clips) read.insert(clip.id());
        QCOMPARE(read.size(), 1000u);
        QCOMPARE(clips.last().end(), 1000ms);
    }

    void repeatedIdsGetFreshIds()
    {
        // There are eight elements. The number 7 and null are skipped, leaving six clips in input
        // order.
        const Json array = json::parse(QByteArrayLiteral(R"([
            {"id": "a", "name": "first"}, {"id": "a", "name": "second"}, 7, {"id": "b"}, null,
            {"name": "no id"}, {"id": "b", "name": "third"}, {"id": "c"}])"));
        const QList<ClipItem> clips = clipsFromJson(array);
        QCOMPARE(clips.size(), 6);
        // The first use of an id keeps it. Later repeats of a and b get fresh ids but keep their
        // names, and all six ids end up distinct.
        QCOMPARE(clips[0].id(), QStringLiteral("a"));
        QCOMPARE(clips[0].name(), QStringLiteral("first"));
        QCOMPARE(clips[2].id(), QStringLiteral("b"));
        QCOMPARE(clips[5].id(), QStringLiteral("c"));
        QCOMPARE(clips[1].name(), QStringLiteral("second"));
        QCOMPARE(clips[4].name(), QStringLiteral("third"));
        std::set<QString> ids;
        for (const auto& clip : clips) ids.insert(clip.id());
        QCOMPARE(ids.size(), 6u);
    }

    void distinctIdsAreKept()
    {
        const Json array = json::parse(QByteArrayLiteral(R"([{"id": "3"}, {"id": "1"}, {"id": "2"}])"));
        QStringList ids;
        for (const auto& clip : clipsFromJson(array)) ids << clip.id();
        QCOMPARE(ids, (QStringList{"3", "1", "2"}));
    }

    void freshIdsAvoidIdsOfTheArray()
    {
        // A source that first offers ids the array already names.
        int counter = 0;
        // The source yields 1, 2, 3 and so on, and one source serves the whole read.
        const auto source = [&counter] { return QString::number(++counter); };
        const Json array = json::parse(QByteArrayLiteral(R"([
            {"id": "1"}, {"name": "no id"}, {"id": "1", "name": "repeat"}, {"id": "2"}, {"id": "4"}])"));
        const QList<ClipItem> clips = clipsFromJson(array, source);
        QStringList ids;
        for (const auto& clip : clips) ids << clip.id();
        // Every id named in the array is reserved before fresh ones are drawn, even ids that
        // appear only later. The clip without an id draws 1 and 2, both named in the array, then
        // takes 3. The repeated 1 draws 4, which is named later, then takes 5. The named 2 and 4
        // keep their ids.
        QCOMPARE(ids, (QStringList{"1", "3", "5", "2", "4"}));
        QCOMPARE(clips[2].name(), QStringLiteral("repeat"));
    }

    void clipArrayShapes()
    {
        // A null value reads as no clips, while an object or a string throws.
        QVERIFY(clipsFromJson(Json(nullptr)).isEmpty());
        QVERIFY(clipsFromJson(Json::array()).isEmpty());
        QVERIFY_THROWS_EXCEPTION(ModelError, clipsFromJson(Json::object()));
        QVERIFY_THROWS_EXCEPTION(ModelError, clipsFromJson(Json("clips")));
        // A bad element, such as a numeric id or an overflowing start, fails the whole read.
        QVERIFY_THROWS_EXCEPTION(ModelError,
                                 clipsFromJson(json::parse(QByteArrayLiteral(R"([{"id": "a"}, {"id": 5}])"))));
        QVERIFY_THROWS_EXCEPTION(ModelError,
                                 clipsFromJson(json::parse(QByteArrayLiteral(R"([{"startMs": 9223372036854776}])"))));

        const QList<ClipItem> clips{ClipItem({.id = "x", .end = 1s, .name = "one"}),
                                    ClipItem({.id = "y", .start = 1s, .end = 2s, .name = "two"})};
        // Writing and then reading a list whose clips have ids and default state gives an equal
        // list back.
        const Json written = clipsToJson(clips);
        QCOMPARE(written.size(), 2u);
        QCOMPARE(clipsFromJson(written), clips);
    }
};

// Runs the tests with a non-GUI application object.
QTEST_GUILESS_MAIN(ClipItemTest)
#include "test_clip_item.moc"
