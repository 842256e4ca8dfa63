/*
 * Tests how AppSettings reads and writes JSON. Each table row puts one key into an otherwise empty
 * object. The row then expects either a ModelError or the defaults with just that one field
 * changed. Further cases check the writer's key order and default values, a round trip through
 * compact JSON text, that copyWith stores values without checking them and keeps fields the patch
 * leaves out, and the theme enum names. Results are compared both as compact JSON text, so a
 * failure shows the difference, and with operator==.
 */
#include <QtTest>

#include "models/app_settings.h"

using namespace pellorin;
using namespace std::chrono_literals;

// Lets AppSettings be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(pellorin::AppSettings)

namespace {

// Starts from the defaults, so any field the patch leaves out keeps its default. copyWith does not
// clamp, so expected values must already be in range.
AppSettings with(const AppSettings::Patch& patch)
{
    return AppSettings::defaults().copyWith(patch);
}

const AppSettings& defaults()
{
    return AppSettings::defaults();
}

// When `fails` is true, fromJson must throw ModelError and `expected` is not used.
struct Row {
    const char* value;  // JSON text; nullptr leaves the key out
    bool fails;
    AppSettings expected;
};

// Names each row "key: name", for example "volume: above range". A nullptr value becomes a null
// QByteArray, which readsEachKey takes as leaving the key out. A null byte array differs from an
// empty one.
void addRows(const char* key, std::initializer_list<std::pair<const char*, Row>> rows)
{
    for (const auto& [name, row] : rows) {
        QTest::addRow("%s: %s", key, name)
            << QString::fromLatin1(key) << (row.value ? QByteArray(row.value) : QByteArray()) << row.fails
            << row.expected;
    }
}

// Each of these eight keys gets the same six boolean rows in readsEachKey_data.
const std::initializer_list<const char*> booleanKeys{
    "showEncodingSettings", "showSidePanel",    "thumbnailPreviewEnabled",   "waveformPreviewEnabled",
    "showKeyframeMarkers",  "autoOutputFolder", "autoCreateClipOnMediaLoad", "loopClipPreview",
};

// The settings with one switch flipped from its default.
AppSettings flipped(const QString& key)
{
    // Takes the written default of `key` as a JSON bool, negates it and reads the object back.
    // This relies on toJson writing every boolean key as a bool.
    Json doc = defaults().toJson();
    doc[key.toStdString()] = !doc[key.toStdString()].get<bool>();
    return AppSettings::fromJson(doc);
}

// Compact text of the written form, used in QCOMPARE so a mismatch prints readably.
QString dump(const AppSettings& s)
{
    return json::dumpCompact(s.toJson());
}

}  // namespace

class AppSettingsTest : public QObject {
    Q_OBJECT
private slots:
    // With every key missing, each field must fall back to its default, both in written form and
    // by ==.
    void emptyObjectReadsAsDefaults()
    {
        QCOMPARE(dump(AppSettings::fromJson(Json::object())), dump(defaults()));
        QVERIFY(AppSettings::fromJson(Json::object()) == defaults());
    }

    void readsEachKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<AppSettings>("expected");

        // The three path keys share one set of rows. The sample text has blanks at both ends and a
        // comma, to show it is stored as given: not trimmed and not split. Null reads like a
        // missing key, while a number or an array throws.
        for (const char* key : {"ffmpegPath", "ffprobePath", "outputFolder"}) {
            const QString text = QStringLiteral("  C:\\Tools\\bin, x  ");
            AppSettings given = key == QLatin1String("ffmpegPath")    ? with({.ffmpegPath = text})
                                : key == QLatin1String("ffprobePath") ? with({.ffprobePath = text})
                                                                      : with({.outputFolder = text});
            addRows(key, {{"missing", {nullptr, false, defaults()}},
                          {"null", {"null", false, defaults()}},
                          {"kept untrimmed", {R"("  C:\\Tools\\bin, x  ")", false, given}},
                          {"number", {"5", true, defaults()}},
                          {"array", {"[]", true, defaults()}}});
        }

        // The expected export settings are built by ExportSettings' own reader, so they hold
        // whatever it fills in for absent members. A text value or an object with an unreadable
        // member falls back to the defaults rather than throwing.
        const ExportSettings mkv = ExportSettings::fromJson(json::parse(QByteArray(R"({"container": "mkv"})")));
        addRows("exportSettings", {{"missing", {nullptr, false, defaults()}},
                                   {"null", {"null", false, defaults()}},
                                   {"object", {R"({"container": "mkv"})", false, with({.exportSettings = mkv})}},
                                   {"text", {R"("mkv")", false, defaults()}},
                                   {"unreadable object", {R"({"container": 5})", false, defaults()}}});

        for (const char* key : booleanKeys) {
            // Each key's default comes from the writer, so the "default value" and "flipped" rows
            // follow whatever the default is. Booleans are strict: the text "true" and the number
            // 1 both throw.
            const bool fallback = defaults().toJson()[key].get<bool>();
            addRows(key, {{"missing", {nullptr, false, defaults()}},
                          {"null", {"null", false, defaults()}},
                          {"default value", {fallback ? "true" : "false", false, defaults()}},
                          {"flipped", {fallback ? "false" : "true", false, flipped(QString::fromLatin1(key))}},
                          {"text", {R"("true")", true, defaults()}},
                          {"number", {"1", true, defaults()}}});
        }

        // The count is clamped to 6..96, so 200 and 1e300 give 96, while 2 and -5 give 6.
        // Fractions round half up, so 12.5 gives 13. Whole-number text is accepted. Fractional
        // text, text holding a NUL, and a boolean all fall back to the default instead of
        // throwing.
        addRows("thumbnailPreviewCount", {{"missing", {nullptr, false, defaults()}},
                                          {"null", {"null", false, defaults()}},
                                          {"valid", {"24", false, with({.thumbnailPreviewCount = 24})}},
                                          {"above range", {"200", false, with({.thumbnailPreviewCount = 96})}},
                                          {"below range", {"2", false, with({.thumbnailPreviewCount = 6})}},
                                          {"negative", {"-5", false, with({.thumbnailPreviewCount = 6})}},
                                          {"half rounds up", {"12.5", false, with({.thumbnailPreviewCount = 13})}},
                                          {"huge", {"1e300", false, with({.thumbnailPreviewCount = 96})}},
                                          {"text", {R"("24")", false, with({.thumbnailPreviewCount = 24})}},
                                          {"text fraction", {R"("24.5")", false, defaults()}},
                                          {"text with a NUL", {R"("24\u0000junk")", false, defaults()}},
                                          {"text ending in a NUL", {R"("24\u0000")", false, defaults()}},
                                          {"boolean", {"true", false, defaults()}}});

        // The scale is clamped to 0.5..3.0. Numeric text such as "1.5" is parsed, but "nan",
        // "inf", text that overflows ("1e999"), text with a NUL, a boolean and an array all give
        // the default.
        addRows("thumbnailPreviewScale", {{"missing", {nullptr, false, defaults()}},
                                          {"null", {"null", false, defaults()}},
                                          {"valid", {"2.5", false, with({.thumbnailPreviewScale = 2.5})}},
                                          {"above range", {"9", false, with({.thumbnailPreviewScale = 3.0})}},
                                          {"below range", {"0.1", false, with({.thumbnailPreviewScale = 0.5})}},
                                          {"text", {R"("1.5")", false, with({.thumbnailPreviewScale = 1.5})}},
                                          {"text nan", {R"("nan")", false, defaults()}},
                                          {"text with a NUL", {R"("1.5\u0000x")", false, defaults()}},
                                          {"text inf", {R"("inf")", false, defaults()}},
                                          {"text 1e999", {R"("1e999")", false, defaults()}},
                                          {"boolean", {"true", false, defaults()}},
                                          {"array", {"[2]", false, defaults()}}});

        // The duration is in milliseconds, clamped to 100 ms..24 h. For example, 90000000 ms is 25
        // h and gives 24 h, and 2500.5 rounds to 2501 ms. Text must be a plain number: "10s" and
        // text with a NUL fall back to the default.
        addRows("defaultClipDurationMilliseconds",
                {{"missing", {nullptr, false, defaults()}},
                 {"null", {"null", false, defaults()}},
                 {"valid", {"2500", false, with({.defaultClipDuration = 2500ms})}},
                 {"below range", {"50", false, with({.defaultClipDuration = 100ms})}},
                 {"above range", {"90000000", false, with({.defaultClipDuration = 24h})}},
                 {"fraction rounds", {"2500.5", false, with({.defaultClipDuration = 2501ms})}},
                 {"text", {R"("2500")", false, with({.defaultClipDuration = 2500ms})}},
                 {"unreadable text", {R"("10s")", false, defaults()}},
                 {"text with a NUL", {R"("2500\u00005")", false, defaults()}}});

        // Hex text may start with "#", "0x" or "0X", may have blanks around it, and its case does
        // not matter. With six or fewer digits an alpha of FF is added, so "#FFF" becomes
        // 0xFF000FFF. Seven or eight digits are kept as written. Nine digits clamp to 0xFFFFFFFF,
        // while seventeen, a sign, empty text or a bare "#" give the default. Numbers are taken as
        // given, alpha included: they round, clamp to 0..0xFFFFFFFF, and 2^32 gives the maximum.
        addRows("playheadColor",
                {{"missing", {nullptr, false, defaults()}},
                 {"null", {"null", false, defaults()}},
                 {"hash hex", {"\"#80C7FF\"", false, with({.playheadColor = 0xFF80C7FF})}},
                 {"lower hex", {R"("80c7ff")", false, with({.playheadColor = 0xFF80C7FF})}},
                 {"0x hex", {R"("0x80C7FF")", false, with({.playheadColor = 0xFF80C7FF})}},
                 {"0X hex", {R"("0X80c7ff")", false, with({.playheadColor = 0xFF80C7FF})}},
                 {"blanks around", {"\"  #80C7FF \"", false, with({.playheadColor = 0xFF80C7FF})}},
                 {"eight digits keep alpha", {R"("7F80C7FF")", false, with({.playheadColor = 0x7F80C7FF})}},
                 {"seven digits keep alpha", {"\"#1234567\"", false, with({.playheadColor = 0x01234567})}},
                 {"short text not expanded", {"\"#FFF\"", false, with({.playheadColor = 0xFF000FFF})}},
                 {"nine digits clamp", {R"("1FFFFFFFF")", false, with({.playheadColor = 0xFFFFFFFF})}},
                 {"not hex", {R"("zz")", false, defaults()}},
                 {"empty text", {R"("")", false, defaults()}},
                 {"only hash", {"\"#\"", false, defaults()}},
                 {"signed text", {R"("-5")", false, defaults()}},
                 {"too long", {R"("12345678901234567")", false, defaults()}},
                 {"number keeps alpha", {"16711680", false, with({.playheadColor = 0x00FF0000})}},
                 {"number rounds", {"16711680.5", false, with({.playheadColor = 0x00FF0001})}},
                 {"number above range", {"4294967296", false, with({.playheadColor = 0xFFFFFFFF})}},
                 {"negative number", {"-5", false, with({.playheadColor = 0})}},
                 {"boolean", {"true", false, defaults()}},
                 {"object", {"{}", false, defaults()}}});
        // Samples the same colour rules on this key: six-digit hex gains alpha FF, while the
        // number 255 keeps alpha 0.
        addRows("standardCropFrameColor", {{"missing", {nullptr, false, defaults()}},
                                           {"hex", {"\"#00FF00\"", false, with({.standardCropFrameColor = 0xFF00FF00})}},
                                           {"number", {"255", false, with({.standardCropFrameColor = 0x000000FF})}},
                                           {"not hex", {R"("green")", false, defaults()}}});
        // Eight-digit hex keeps its own alpha, the number zero is accepted as a colour, and an
        // array gives the default.
        addRows("portraitCropFrameColor",
                {{"missing", {nullptr, false, defaults()}},
                 {"hex", {"\"#80FFFFFF\"", false, with({.portraitCropFrameColor = 0x80FFFFFF})}},
                 {"number zero", {"0", false, with({.portraitCropFrameColor = 0})}},
                 {"array", {"[1]", false, defaults()}}});

        // The scale is clamped to 0.85..1.6. Unlike the preview count and scale, text is not
        // parsed here, and a boolean also gives the default.
        addRows("interfaceScale", {{"missing", {nullptr, false, defaults()}},
                                   {"null", {"null", false, defaults()}},
                                   {"valid", {"1.25", false, with({.interfaceScale = 1.25})}},
                                   {"above range", {"2", false, with({.interfaceScale = 1.6})}},
                                   {"below range", {"0.5", false, with({.interfaceScale = 0.85})}},
                                   {"text is ignored", {R"("1.2")", false, defaults()}},
                                   {"boolean", {"false", false, defaults()}}});

        // Theme names must match exactly, letter case included: "OceanDark" and unknown names give
        // the default. A number throws, where a wrong string does not.
        addRows("themeChoice", {{"missing", {nullptr, false, defaults()}},
                                {"null", {"null", false, defaults()}},
                                {"valid", {R"("oceanDark")", false, with({.themeChoice = AppThemeChoice::oceanDark})}},
                                {"last", {R"("duskLight")", false, with({.themeChoice = AppThemeChoice::duskLight})}},
                                {"letter case", {R"("OceanDark")", false, defaults()}},
                                {"unknown", {R"("neon")", false, defaults()}},
                                {"number", {"1", true, defaults()}}});

        // Volume is clamped to 0..100, so 150 gives 100 and -3 gives 0. Text is not parsed.
        addRows("volume", {{"missing", {nullptr, false, defaults()}},
                           {"null", {"null", false, defaults()}},
                           {"valid", {"55.5", false, with({.volume = 55.5})}},
                           {"zero", {"0", false, with({.volume = 0})}},
                           {"above range", {"150", false, with({.volume = 100})}},
                           {"below range", {"-3", false, with({.volume = 0})}},
                           {"text", {R"("50")", false, defaults()}}});

        // The row's JSON has no "maximized", so the expected placement is not maximised.
        const WindowPlacement full(
            {.left = 10.5, .top = -20, .width = 800, .height = 600, .displayId = QStringLiteral("DP-1"), .maximized = false});
        // A member that is numeric text, such as "left": "10", is dropped rather than parsed, and
        // null members read as absent. A placement that is not an object, or "maximized" or
        // "displayId" of the wrong type, throws.
        addRows("windowPlacement",
                {{"missing", {nullptr, false, defaults()}},
                 {"null", {"null", false, defaults()}},
                 {"empty", {"{}", false, defaults()}},
                 {"full",
                  {R"({"left": 10.5, "top": -20, "width": 800, "height": 600, "displayId": "DP-1"})", false,
                   with({.windowPlacement = full})}},
                 {"text number and maximised",
                  {R"({"left": "10", "maximized": true})", false,
                   with({.windowPlacement = WindowPlacement({.maximized = true})})}},
                 {"null members", {R"({"left": null, "displayId": null, "maximized": null})", false, defaults()}},
                 {"array", {"[]", true, defaults()}},
                 {"text", {R"("left")", true, defaults()}},
                 {"maximized as text", {R"({"maximized": "yes"})", true, defaults()}},
                 {"displayId as number", {R"({"displayId": 3})", true, defaults()}}});

        // A dialog height must be above zero: zero, negative and text values leave it unset, which
        // the writer shows as null. Fractions are kept as given.
        addRows("settingsDialogHeight", {{"missing", {nullptr, false, defaults()}},
                                         {"null", {"null", false, defaults()}},
                                         {"valid", {"512.5", false, with({.settingsDialogHeight = 512.5})}},
                                         {"zero", {"0", false, defaults()}},
                                         {"negative", {"-10", false, defaults()}},
                                         {"text", {R"("300")", false, defaults()}}});
        addRows("encodingSettingsDialogHeight", {{"valid", {"640", false, with({.encodingSettingsDialogHeight = 640})}},
                                                 {"zero", {"0", false, defaults()}},
                                                 {"boolean", {"true", false, defaults()}}});
        addRows("clipSettingsDialogHeight", {{"valid", {"700.25", false, with({.clipSettingsDialogHeight = 700.25})}},
                                             {"negative", {"-1", false, defaults()}}});

        const QList<QString> two{QStringLiteral("/a.mkv"), QStringLiteral("/b.mp4")};
        // Array entries that are not strings are dropped and the strings keep their order. A value
        // that is not an array throws.
        addRows("recentMediaFiles", {{"missing", {nullptr, false, defaults()}},
                                     {"null", {"null", false, defaults()}},
                                     {"strings kept in order",
                                      {R"(["/a.mkv", 3, null, {}, "/b.mp4"])", false, with({.recentMediaFiles = two})}},
                                     {"text", {R"("/a.mkv")", true, defaults()}},
                                     {"object", {"{}", true, defaults()}}});
        // Duplicates and leading blanks are kept: no dedupe or trimming.
        addRows("recentOutputFolders",
                {{"strings kept as they are",
                  {R"(["/a.mkv", "/a.mkv", " /b.mp4"])", false,
                   with({.recentOutputFolders = QList<QString>{QStringLiteral("/a.mkv"), QStringLiteral("/a.mkv"),
                                                               QStringLiteral(" /b.mp4")}})}},
                 {"number", {"1", true, defaults()}}});
    }
    // Runs one row from readsEachKey_data against fromJson.
    void readsEachKey()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        QFETCH(bool, fails);
        QFETCH(AppSettings, expected);
        Json doc = Json::object();
        // The row's JSON text is parsed into a value, except for a null value, which leaves the
        // key out entirely.
        if (!value.isNull()) doc[key.toStdString()] = json::parse(value);
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(ModelError, AppSettings::fromJson(doc));
            return;
        }
        const AppSettings read = AppSettings::fromJson(doc);
        QCOMPARE(dump(read), dump(expected));
        QVERIFY(read == expected);
    }

    // The writer emits all 27 keys in this exact order, even those whose value is unset.
    void writerEmitsEveryKeyInOrder()
    {
        const Json doc = defaults().toJson();
        QStringList keys;
        for (const auto& [key, value] : doc.items()) keys << QString::fromStdString(key);
        QCOMPARE(keys, (QStringList{"ffmpegPath",
                                    "ffprobePath",
                                    "outputFolder",
                                    "exportSettings",
                                    "showEncodingSettings",
                                    "showSidePanel",
                                    "thumbnailPreviewEnabled",
                                    "waveformPreviewEnabled",
                                    "showKeyframeMarkers",
                                    "thumbnailPreviewCount",
                                    "thumbnailPreviewScale",
                                    "defaultClipDurationMilliseconds",
                                    "playheadColor",
                                    "standardCropFrameColor",
                                    "portraitCropFrameColor",
                                    "interfaceScale",
                                    "themeChoice",
                                    "autoOutputFolder",
                                    "autoCreateClipOnMediaLoad",
                                    "loopClipPreview",
                                    "volume",
                                    "windowPlacement",
                                    "settingsDialogHeight",
                                    "encodingSettingsDialogHeight",
                                    "clipSettingsDialogHeight",
                                    "recentMediaFiles",
                                    "recentOutputFolders"}));
        // The default colours, duration and theme are checked in their written form: colours as
        // plain integers and the theme by its enum name.
        QCOMPARE(json::dumpCompact(doc["exportSettings"]), json::dumpCompact(ExportSettings::defaults().toJson()));
        QCOMPARE(doc["playheadColor"].get<qint64>(), 4293874512);
        QCOMPARE(doc["standardCropFrameColor"].get<qint64>(), 4286629887);
        QCOMPARE(doc["portraitCropFrameColor"].get<qint64>(), 4294953047);
        QCOMPARE(doc["defaultClipDurationMilliseconds"].get<qint64>(), 10000);
        QCOMPARE(doc["themeChoice"].get<std::string>(), "graphiteDark");
        // An unset placement still writes all six members, with nulls for the numbers and the
        // display and false for maximised.
        QCOMPARE(json::dumpCompact(doc["windowPlacement"]),
                 QStringLiteral(
                     R"({"left":null,"top":null,"width":null,"height":null,"displayId":null,"maximized":false})"));
        QVERIFY(doc["settingsDialogHeight"].is_null());
        QVERIFY(doc["recentMediaFiles"].is_array());
    }

    // Every field is set away from its default, including a path with quotes and a non-ASCII file
    // name, and the settings are round-tripped through compact JSON text.
    void writtenValuesReadBack()
    {
        const AppSettings value = with({
            .ffmpegPath = QStringLiteral("/usr/bin/ffmpeg"),
            .ffprobePath = QStringLiteral("/usr/bin/ffprobe"),
            .outputFolder = QStringLiteral("/home/u/Videos/Out \"quoted\""),
            .exportSettings = ExportSettings::defaults().copyWith(
                {.container = OutputContainer::mkv, .audioFormat = AudioFormat::opus}),
            .showEncodingSettings = false,
            .showSidePanel = false,
            .thumbnailPreviewEnabled = true,
            .waveformPreviewEnabled = true,
            .showKeyframeMarkers = false,
            .thumbnailPreviewCount = 40,
            .thumbnailPreviewScale = 2.25,
            .defaultClipDuration = std::chrono::microseconds(4500999),
            .playheadColor = 0x12345678,
            .standardCropFrameColor = 0,
            .portraitCropFrameColor = 0xFFFFFFFF,
            .interfaceScale = 1.35,
            .themeChoice = AppThemeChoice::sageLight,
            .autoOutputFolder = false,
            .autoCreateClipOnMediaLoad = true,
            .loopClipPreview = false,
            .volume = 42.5,
            .windowPlacement = WindowPlacement({.left = -1920,
                                                .top = 0.5,
                                                .width = 1280,
                                                .height = 720,
                                                .displayId = QStringLiteral("HDMI-1"),
                                                .maximized = true}),
            .settingsDialogHeight = 480,
            .encodingSettingsDialogHeight = 500.5,
            .clipSettingsDialogHeight = 610,
            .recentMediaFiles = QList<QString>{QStringLiteral("/m/ä.mkv"), QStringLiteral("/m/b.mp4")},
            .recentOutputFolders = QList<QString>{QStringLiteral("/out")},
        });
        // The writer keeps only whole milliseconds: 4500999 µs reads back as 4500 ms, not the 4501
        // that rounding on read would give.
        const AppSettings read = AppSettings::fromJson(json::parse(json::dumpCompact(value.toJson())));
        // Whole milliseconds only.
        QCOMPARE(read.defaultClipDuration(), 4500ms);
        QVERIFY(read == value.copyWith({.defaultClipDuration = 4500ms}));
    }

    // copyWith stores out-of-range values as given, and toJson writes them that way. Only fromJson
    // clamps: 500 gives 96, 300 gives 100 and 9 gives 1.6.
    void copyWithStoresUncheckedValues()
    {
        const AppSettings wide = with({.thumbnailPreviewCount = 500, .interfaceScale = 9, .volume = 300});
        QCOMPARE(wide.thumbnailPreviewCount(), 500);
        QCOMPARE(wide.volume(), 300.0);
        const AppSettings read = AppSettings::fromJson(wide.toJson());
        QCOMPARE(read.thumbnailPreviewCount(), 96);
        QCOMPARE(read.volume(), 100.0);
        QCOMPARE(read.interfaceScale(), 1.6);

        // An absent field keeps its value: a height cannot be made absent.
        const AppSettings tall = with({.settingsDialogHeight = 400});
        // A patch that does not name a field keeps its value, and an empty patch gives settings
        // equal to the original.
        QCOMPARE(tall.copyWith({.volume = 10}).settingsDialogHeight().value(), 400.0);
        QVERIFY(tall.copyWith({}) == tall);
    }

    // There are eight themes. enumLabel gives display text, and enumName gives the same name the
    // JSON "themeChoice" uses.
    void themeNamesAndLabels()
    {
        QCOMPARE(int(enumEntries<AppThemeChoice>().size()), 8);
        QCOMPARE(enumLabel(AppThemeChoice::graphiteDark), QStringLiteral("Graphite dark"));
        QCOMPARE(enumLabel(AppThemeChoice::steelLight), QStringLiteral("Steel light"));
        QCOMPARE(enumName(AppThemeChoice::plumDark), QStringLiteral("plumDark"));
    }
};

// Runs the tests without a GUI application, since no widgets are created.
QTEST_GUILESS_MAIN(AppSettingsTest)
#include "test_app_settings.moc"
