/*
 * Unit tests for ExportSettings, run by Qt Test: each `_data` slot fills a table, and the slot of
 * the same name without the suffix fetches every row with QFETCH and checks it once per row. The
 * rows cover several areas: the defaults and the exact JSON the writer produces; reading, with its
 * fallbacks and its ModelError failures; the mapping of older encoder keys; copyWith patches and
 * the rules they run; and the effective values derived for CRF, video bitrate, audio and subtitle
 * styling. The helper `settings` builds values from designated Fields, `read` builds them from
 * JSON text, and `everyFieldSet` gives one value that differs from the defaults in all 26 fields.
 */
#include <QtTest>

#include <limits>

#include "models/export_settings.h"
#include "support/enum_printing.h"

using namespace pellorin;

using Fields = ExportSettings::Fields;
using Patch = ExportSettings::Patch;

// QTest::addColumn and QFETCH hold row data in QVariant, so each non-built-in type used as a
// column below is declared here; bool, int, qint64, QString and QByteArray need no declaration.
Q_DECLARE_METATYPE(ExportSettings)
Q_DECLARE_METATYPE(ExportSettings::Patch)
Q_DECLARE_METATYPE(OutputContainer)
Q_DECLARE_METATYPE(VideoCodec)
Q_DECLARE_METATYPE(VideoEncoder)
Q_DECLARE_METATYPE(AudioBitrate)
Q_DECLARE_METATYPE(AudioRateMode)
Q_DECLARE_METATYPE(AudioBitDepth)

namespace pellorin {
// Lets QCOMPARE print the values it compares.
char* toString(const ExportSettings& settings)
{
    // Qt Test frees the returned string with delete[], so qstrdup supplies a copy it can own.
    // Printing the compact JSON puts a whole failing value on one line.
    return qstrdup(qPrintable(json::dumpCompact(settings.toJson())));
}
}  // namespace pellorin

namespace {

// These limits probe how reading saturates, how values are written back and how the effective
// subtitle getters clamp at the far ends of qint64.
constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 int64Min = std::numeric_limits<qint64>::min();

// Rows name only the fields they change and rely on the unnamed Fields members taking the same
// values that reading `{}` gives. Rows such as 'mode valid' compare `settings({.mode = ...})`
// directly with `read` of a document holding just that key.
ExportSettings settings(const Fields& fields)
{
    // Rows such as 'rules mend a stored value' start from values built here that copyWith then
    // changes, so starting values come from this constructor and not from a patch.
    return ExportSettings(fields);
}

ExportSettings read(const QByteArray& text)
{
    // Parsing and conversion both run inside this call, so an exception raised by either step
    // reaches QVERIFY_THROWS_EXCEPTION in reading().
    return ExportSettings::fromJson(json::parse(text));
}

// A value whose every field differs from the defaults. A bit depth does not
// fit MP3 and the subtitle numbers are out of range: a read keeps them.
ExportSettings everyFieldSet()
{
    // The padded bitrate text checks that stored text is written untrimmed, and `int64Max` for the
    // shadow checks that the largest qint64 survives writing and reading exactly.
    return settings({
        .mode = ProcessingMode::burnSubtitles,
        .container = OutputContainer::mkv,
        .codec = VideoCodec::h265,
        .encoder = VideoEncoder::hevcNvenc,
        .quality = QualityPreset::nearLossless,
        .useAdvancedSettings = true,
        .customCrf = 17,
        .videoBitrate = QStringLiteral(" 6M "),
        .encoderPreset = QStringLiteral("slow"),
        .copyAudio = false,
        .audioFormat = AudioFormat::mp3,
        .audioBitrate = AudioBitrate::k224,
        .audioRateMode = AudioRateMode::vbr,
        .audioChannelMode = AudioChannelMode::mono,
        .audioSampleRate = AudioSampleRate::hz44100,
        .audioBitDepth = AudioBitDepth::bit16,
        .audioNormalization = true,
        .exportStreamMode = ExportStreamMode::audioOnly,
        .exportOutputType = ExportOutputType::joined,
        .encodingPriority = EncodingPriority::high,
        .overrideSubtitleStyle = true,
        .subtitleFontSize = 500,
        .subtitlePosition = SubtitleVerticalPosition::top,
        .subtitleVerticalMargin = -7,
        .subtitleOutline = 21,
        .subtitleShadow = int64Max,
    });
}

}  // namespace

// QTEST_GUILESS_MAIN runs these private slots, and Qt Test calls each `_data` slot before its
// partner so that QFETCH finds the rows.
class ExportSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void defaultsAndWriterLayout()
    {
        // A default-constructed value, defaults() and a read of an empty object must all be equal,
        // so every key that is absent from a document falls back to its default.
        QCOMPARE(ExportSettings(), ExportSettings::defaults());
        QCOMPARE(read("{}"), ExportSettings::defaults());
        // Pins the writer's key order, key names and enumeration spellings. An absent customCrf or
        // videoBitrate is written as null rather than left out, so all 26 keys appear. Adding a
        // field means updating this text, the size check in roundTripEveryField and everyFieldSet.
        QCOMPARE(json::dumpCompact(ExportSettings::defaults().toJson()),
                 QStringLiteral(
                     R"({"mode":"accurateEncode","container":"mp4","codec":"h264","encoder":"libx264",)"
                     R"("quality":"balanced","useAdvancedSettings":false,"customCrf":null,"videoBitrate":null,)"
                     R"("encoderPreset":"medium","copyAudio":true,"audioFormat":"aac","audioBitrate":"k192",)"
                     R"("audioRateMode":"cbr","audioChannelMode":"source","audioSampleRate":"source",)"
                     R"("audioBitDepth":"source","audioNormalization":false,"exportStreamMode":"full",)"
                     R"("exportOutputType":"clips","encodingPriority":"belowNormal","overrideSubtitleStyle":false,)"
                     R"("subtitleFontSize":28,"subtitlePosition":"bottom","subtitleVerticalMargin":40,)"
                     R"("subtitleOutline":2,"subtitleShadow":0})"));
    }

    void roundTripEveryField()
    {
        const ExportSettings value = everyFieldSet();
        const Json written = value.toJson();
        // One key per field, so 26 keys, even though everyFieldSet leaves none of them null.
        QCOMPARE(written.size(), std::size_t(26));
        // The written CRF stays a JSON integer that get<qint64> can read back as 17.
        QCOMPARE(written["customCrf"].get<qint64>(), 17);
        // Text is written exactly as stored, with its blanks; trimming happens only in
        // effectiveBitrate.
        QCOMPARE(written["videoBitrate"].get<std::string>(), " 6M ");
        // The largest qint64 must come through the writer unchanged, with no rounding through a
        // double.
        QCOMPARE(written["subtitleShadow"].get<qint64>(), int64Max);
        // Through the indented text, as a project file holds it.
        const ExportSettings back = ExportSettings::fromJson(json::parse(json::dumpIndented(written)));
        // Comparing the value catches a field the reader drops or changes.
        QCOMPARE(back, value);
        // Comparing the JSON as well shows that writing what was read is stable.
        QCOMPARE(back.toJson(), written);
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<ExportSettings>("expected");
        // Failing rows still need a value in the expected column, so they carry the defaults,
        // which reading() ignores.
        const ExportSettings d = ExportSettings::defaults();

        // A top-level array is refused with ModelError instead of being treated as empty.
        QTest::newRow("not an object") << QByteArray("[]") << true << d;
        // null stands for an absent key for each kind of field listed: enumerations, booleans,
        // numbers and texts all fall back to their defaults, with no exception.
        QTest::newRow("all null") << QByteArray(R"({"mode":null,"container":null,"codec":null,"encoder":null,)"
                                                R"("customCrf":null,"videoBitrate":null,"encoderPreset":null,)"
                                                R"("copyAudio":null,"subtitleFontSize":null,"audioBitrate":null})")
                                  << false << d;

        // Enumerations: exact names, fallback for anything else, strings only.
        QTest::newRow("mode valid") << QByteArray(R"({"mode":"fastCopy"})") << false
                                    << settings({.mode = ProcessingMode::fastCopy});
        // Enumeration names match case-sensitively; any other spelling silently falls back to the
        // default instead of failing.
        QTest::newRow("mode other case") << QByteArray(R"({"mode":"FastCopy"})") << false << d;
        // Unlike an unknown name, a value of the wrong JSON type fails: the number 0 is refused
        // even where a name would be accepted.
        QTest::newRow("mode number") << QByteArray(R"({"mode":0})") << true << d;
        // An unknown priority name falls back to the default belowNormal shown in the writer
        // layout.
        QTest::newRow("priority unknown") << QByteArray(R"({"encodingPriority":"realtime"})") << false << d;
        QTest::newRow("position valid") << QByteArray(R"({"subtitlePosition":"center"})") << false
                                        << settings({.subtitlePosition = SubtitleVerticalPosition::center});
        // Objects, arrays and numbers are all wrong types for an enumeration and throw ModelError.
        QTest::newRow("sample rate object") << QByteArray(R"({"audioSampleRate":{}})") << true << d;
        QTest::newRow("codec array") << QByteArray(R"({"codec":["h265"]})") << true << d;
        QTest::newRow("encoder number") << QByteArray(R"({"encoder":264})") << true << d;

        // Booleans.
        QTest::newRow("copyAudio false") << QByteArray(R"({"copyAudio":false})") << false
                                         << settings({.copyAudio = false});
        // Booleans must be JSON true or false: neither the text "false" nor the number 0 is
        // converted.
        QTest::newRow("copyAudio text") << QByteArray(R"({"copyAudio":"false"})") << true << d;
        QTest::newRow("copyAudio zero") << QByteArray(R"({"copyAudio":0})") << true << d;
        QTest::newRow("normalization true")
            << QByteArray(R"({"audioNormalization":true})") << false << settings({.audioNormalization = true});

        // Custom CRF: any whole number, kept as stored.
        QTest::newRow("crf valid") << QByteArray(R"({"customCrf":23})") << false << settings({.customCrf = 23});
        // Zero is a stored CRF, distinct from null; effectiveCrf returns 0 for it rather than a
        // preset value.
        QTest::newRow("crf zero") << QByteArray(R"({"customCrf":0})") << false << settings({.customCrf = 0});
        // The reader does no range check on CRF; -5 and 99 are both kept as read.
        QTest::newRow("crf below range") << QByteArray(R"({"customCrf":-5})") << false << settings({.customCrf = -5});
        QTest::newRow("crf above range") << QByteArray(R"({"customCrf":99})") << false << settings({.customCrf = 99});
        // A number written with a fraction is refused.
        QTest::newRow("crf fraction") << QByteArray(R"({"customCrf":23.5})") << true << d;
        // 23.0 is refused too even though its value is whole, so the reader goes by the JSON
        // number's type, not its value.
        QTest::newRow("crf whole float") << QByteArray(R"({"customCrf":23.0})") << true << d;
        // 1e400 lies beyond the range of a double and fails like any other non-integer.
        QTest::newRow("crf overflowing float") << QByteArray(R"({"customCrf":1e400})") << true << d;
        // Quoted digits are text, not a number, and throw.
        QTest::newRow("crf text") << QByteArray(R"({"customCrf":"23"})") << true << d;

        // Texts.
        QTest::newRow("bitrate as it stands") << QByteArray(R"({"videoBitrate":"  8000k "})") << false
                                              << settings({.videoBitrate = QStringLiteral("  8000k ")});
        // Text fields accept only JSON strings; the number 8000 throws rather than being turned
        // into "8000".
        QTest::newRow("bitrate number") << QByteArray(R"({"videoBitrate":8000})") << true << d;
        // An empty string is a stored value and replaces the default "medium"; it does not fall
        // back the way null does.
        QTest::newRow("preset empty") << QByteArray(R"({"encoderPreset":""})") << false
                                      << settings({.encoderPreset = QString()});
        // A boolean is not accepted where text is expected.
        QTest::newRow("preset bool") << QByteArray(R"({"encoderPreset":true})") << true << d;

        // Subtitle numbers: whole numbers, kept as stored.
        QTest::newRow("font size valid") << QByteArray(R"({"subtitleFontSize":40})") << false
                                         << settings({.subtitleFontSize = 40});
        // Subtitle numbers are stored unchecked; clamping happens only in the effective getters
        // tested in subtitleClamps.
        QTest::newRow("font size below range")
            << QByteArray(R"({"subtitleFontSize":4})") << false << settings({.subtitleFontSize = 4});
        QTest::newRow("margin above range")
            << QByteArray(R"({"subtitleVerticalMargin":900})") << false << settings({.subtitleVerticalMargin = 900});
        QTest::newRow("shadow below range")
            << QByteArray(R"({"subtitleShadow":-3})") << false << settings({.subtitleShadow = -3});
        // An integer above the qint64 maximum reads as `int64Max` rather than failing.
        QTest::newRow("outline past 64 bits") << QByteArray(R"({"subtitleOutline":18446744073709551615})") << false
                                              << settings({.subtitleOutline = int64Max});
        // A negative integer below the qint64 minimum throws instead of being saturated, so the
        // two overflow directions behave differently.
        QTest::newRow("outline past 64 bits negative")
            << QByteArray(R"({"subtitleOutline":-99999999999999999999})") << true << d;
        // As with CRF, a fractional subtitle number fails.
        QTest::newRow("font size fraction") << QByteArray(R"({"subtitleFontSize":28.5})") << true << d;
        // Quoted numbers fail for subtitle fields too.
        QTest::newRow("margin text") << QByteArray(R"({"subtitleVerticalMargin":"40"})") << true << d;
        // A boolean is not a number here.
        QTest::newRow("shadow bool") << QByteArray(R"({"subtitleShadow":false})") << true << d;

        // Audio fields are kept as read, even where they do not fit the format.
        QTest::newRow("ac3 at 64k kept") << QByteArray(R"({"audioFormat":"ac3","audioBitrate":"k64"})") << false
                                         << settings({.audioFormat = AudioFormat::ac3, .audioBitrate = AudioBitrate::k64});
        // AAC with VBR and 24-bit is stored as read; the effective getters later report cbr and
        // source for it.
        QTest::newRow("aac vbr kept") << QByteArray(R"({"audioRateMode":"vbr","audioBitDepth":"bit24"})") << false
                                      << settings({.audioRateMode = AudioRateMode::vbr,
                                                   .audioBitDepth = AudioBitDepth::bit24});
        // An unknown bitrate name falls back to the default k192, like any other enumeration.
        QTest::newRow("bitrate unknown") << QByteArray(R"({"audioBitrate":"k1000"})") << false << d;
    }
    void reading()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, fails);
        QFETCH(ExportSettings, expected);
        // Failing rows must throw ModelError specifically; any other exception type fails the
        // test.
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(ModelError, read(document));
        } else {
            // Passing rows compare the whole value, so a field read wrongly anywhere shows up
            // here.
            QCOMPARE(read(document), expected);
        }
    }

    void olderEncoderKey_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<OutputContainer>("container");
        QTest::addColumn<VideoCodec>("codec");
        QTest::addColumn<VideoEncoder>("encoder");
        using C = VideoCodec;
        using V = VideoEncoder;
        const auto mp4 = OutputContainer::mp4;
        const auto mkv = OutputContainer::mkv;
        // An older document may hold a codec name in the encoder key; it selects that codec and
        // the codec's default encoder, here h265 with libx265.
        QTest::newRow("codec name in encoder") << QByteArray(R"({"encoder":"h265"})") << mp4 << C::h265 << V::libx265;
        // The ffmpeg spelling of an encoder also maps to the encoder enumeration and brings along
        // the encoder's codec.
        QTest::newRow("ffmpeg name") << QByteArray(R"({"encoder":"hevc_nvenc"})") << mp4 << C::h265 << V::hevcNvenc;
        // The current enumeration name is accepted in the same key.
        QTest::newRow("encoder name") << QByteArray(R"({"encoder":"hevcNvenc"})") << mp4 << C::h265 << V::hevcNvenc;
        // When the document also names a codec, the codec wins: an encoder of another codec is
        // replaced by that codec's default encoder.
        QTest::newRow("encoder of another codec")
            << QByteArray(R"({"encoder":"hevcNvenc","codec":"h264"})") << mp4 << C::h264 << V::libx264;
        // A valid codec key also beats an older codec name found in the encoder key.
        QTest::newRow("codec wins over legacy codec")
            << QByteArray(R"({"encoder":"av1","codec":"h265"})") << mp4 << C::h265 << V::libx265;
        // An unknown codec name is no codec at all, so the encoder's codec, av1, is used instead.
        QTest::newRow("unknown codec falls to encoder's")
            << QByteArray(R"({"encoder":"av1_nvenc","codec":"vp9"})") << mp4 << C::av1 << V::av1Nvenc;
        // Dashes in ffmpeg names are matched as written; the avif container is read before the
        // encoder is checked against it.
        QTest::newRow("dashed ffmpeg name") << QByteArray(R"({"encoder":"libaom-av1","container":"avif"})")
                                            << OutputContainer::avif << C::av1 << V::libaomAv1;
        // mp4 refuses h266, so the result drops to the mp4 defaults, h264 with libx264.
        QTest::newRow("legacy h266 refused by mp4")
            << QByteArray(R"({"encoder":"h266"})") << mp4 << C::h264 << V::libx264;
        // The same key in an mkv document keeps h266 with its default encoder libvvenc.
        QTest::newRow("legacy h266 in mkv")
            << QByteArray(R"({"encoder":"h266","container":"mkv"})") << mkv << C::h266 << V::libvvenc;
        QTest::newRow("ffv1 in mkv") << QByteArray(R"({"encoder":"ffv1","container":"mkv"})") << mkv << C::ffv1
                                     << V::ffv1;
        // An unknown encoder name falls back to the defaults instead of failing.
        QTest::newRow("unknown encoder") << QByteArray(R"({"encoder":"libx266"})") << mp4 << C::h264 << V::libx264;
        // Older names are matched case-sensitively, so the upper-case ffmpeg name counts as
        // unknown.
        QTest::newRow("names are case-sensitive")
            << QByteArray(R"({"encoder":"HEVC_NVENC"})") << mp4 << C::h264 << V::libx264;
        // The container limits the codec even with no encoder key: avif turns h264 into av1 with
        // libaomAv1.
        QTest::newRow("avif refuses h264")
            << QByteArray(R"({"container":"avif","codec":"h264"})") << OutputContainer::avif << C::av1 << V::libaomAv1;
        // A container alone chooses its own codec and encoder when the defaults do not fit it.
        QTest::newRow("webp container") << QByteArray(R"({"container":"webp"})") << OutputContainer::webp << C::webp
                                        << V::libwebpAnim;
        // For apng a hardware encoder name is replaced by the apng codec and encoder.
        QTest::newRow("apng keeps hardware encoder out") << QByteArray(R"({"container":"apng","encoder":"h264_nvenc"})")
                                                         << OutputContainer::apng << C::apng << V::apng;
    }
    void olderEncoderKey()
    {
        QFETCH(QByteArray, document);
        QFETCH(OutputContainer, container);
        QFETCH(VideoCodec, codec);
        QFETCH(VideoEncoder, encoder);
        const ExportSettings s = read(document);
        QCOMPARE(s.container(), container);
        QCOMPARE(s.codec(), codec);
        QCOMPARE(s.encoder(), encoder);
        // What was read writes back under the current names.
        QCOMPARE(read(QByteArray::fromStdString(s.toJson().dump())), s);
    }

    void copyWith_data()
    {
        QTest::addColumn<ExportSettings>("start");
        QTest::addColumn<Patch>("patch");
        QTest::addColumn<ExportSettings>("expected");
        const ExportSettings d = ExportSettings::defaults();
        using C = VideoCodec;
        using V = VideoEncoder;
        const ExportSettings mkvH266 =
            settings({.container = OutputContainer::mkv, .codec = C::h266, .encoder = V::libvvenc});
        const ExportSettings mkvHevcNvenc =
            settings({.container = OutputContainer::mkv, .codec = C::h265, .encoder = V::hevcNvenc});

        // Changing only the container also moves the codec and encoder to ones that container
        // accepts.
        QTest::newRow("apng container") << d << Patch{.container = OutputContainer::apng}
                                        << settings(
                                               {.container = OutputContainer::apng, .codec = C::apng, .encoder = V::apng});
        QTest::newRow("avif container") << d << Patch{.container = OutputContainer::avif}
                                        << settings({.container = OutputContainer::avif,
                                                     .codec = C::av1,
                                                     .encoder = V::libaomAv1});
        // An encoder patch with no codec sets the codec to the encoder's own codec, h265 for
        // hevcQsv.
        QTest::newRow("encoder brings its codec")
            << d << Patch{.encoder = V::hevcQsv} << settings({.codec = C::h265, .encoder = V::hevcQsv});
        // Moving h266 from mkv to mp4 falls back to h264 with libx264, which equals the defaults.
        QTest::newRow("mp4 refuses h266") << mkvH266 << Patch{.container = OutputContainer::mp4} << d;
        // When the patched codec still matches the current encoder, hevcNvenc is kept instead of
        // being reset to libx265.
        QTest::newRow("current encoder kept when it fits")
            << mkvHevcNvenc << Patch{.codec = C::h265, .quality = QualityPreset::small}
            << settings({.container = OutputContainer::mkv,
                         .codec = C::h265,
                         .encoder = V::hevcNvenc,
                         .quality = QualityPreset::small});
        // A codec change that the current encoder does not fit takes the new codec's default
        // encoder.
        QTest::newRow("new codec takes its default encoder")
            << mkvHevcNvenc << Patch{.codec = C::ffv1}
            << settings({.container = OutputContainer::mkv, .codec = C::ffv1, .encoder = V::ffv1});
        // An encoder of another codec that the container refuses is ignored, and the stored
        // av1Nvenc stays.
        QTest::newRow("refused encoder dropped")
            << settings({.container = OutputContainer::avif, .codec = C::av1, .encoder = V::av1Nvenc})
            << Patch{.encoder = V::hevcNvenc}
            << settings({.container = OutputContainer::avif, .codec = C::av1, .encoder = V::av1Nvenc});
        // 192k is valid for ac3, so only the format changes.
        QTest::newRow("ac3 keeps 192k") << d << Patch{.audioFormat = AudioFormat::ac3}
                                        << settings({.audioFormat = AudioFormat::ac3});
        // ac3 does not take 512k; the bitrate drops to k384.
        QTest::newRow("ac3 refuses 512k")
            << settings({.audioBitrate = AudioBitrate::k512}) << Patch{.audioFormat = AudioFormat::ac3}
            << settings({.audioFormat = AudioFormat::ac3, .audioBitrate = AudioBitrate::k384});
        // Switching to flac sets the bitrate to k320 regardless of the bitrate before.
        QTest::newRow("flac takes 320k") << d << Patch{.audioFormat = AudioFormat::flac}
                                         << settings(
                                                {.audioFormat = AudioFormat::flac, .audioBitrate = AudioBitrate::k320});
        // aac takes CBR only, so the VBR in the same patch is dropped and the result equals the
        // defaults.
        QTest::newRow("aac is cbr only") << d
                                         << Patch{.audioFormat = AudioFormat::aac, .audioRateMode = AudioRateMode::vbr}
                                         << d;
        // mp3 does not keep the 24-bit depth, which returns to source, while the k320 bitrate
        // carries over.
        QTest::newRow("flac 24-bit to mp3")
            << settings({.audioFormat = AudioFormat::flac,
                         .audioBitrate = AudioBitrate::k320,
                         .audioBitDepth = AudioBitDepth::bit24})
            << Patch{.audioFormat = AudioFormat::mp3}
            << settings({.audioFormat = AudioFormat::mp3, .audioBitrate = AudioBitrate::k320});
        // A bitrate change within mp3 keeps the stored VBR mode.
        QTest::newRow("vbr kept within mp3")
            << settings({.audioFormat = AudioFormat::mp3, .audioRateMode = AudioRateMode::vbr})
            << Patch{.audioBitrate = AudioBitrate::k80}
            << settings({.audioFormat = AudioFormat::mp3,
                         .audioBitrate = AudioBitrate::k80,
                         .audioRateMode = AudioRateMode::vbr});
        // An empty patch still runs every rule: h266 leaves mp4, k640 becomes k192 for aac, vbr
        // becomes cbr and bit24 becomes source, which gives the defaults.
        QTest::newRow("rules mend a stored value") << settings({.codec = C::h266,
                                                                .encoder = V::libvvenc,
                                                                .audioBitrate = AudioBitrate::k640,
                                                                .audioRateMode = AudioRateMode::vbr,
                                                                .audioBitDepth = AudioBitDepth::bit24})
                                                   << Patch{} << d;
        // copyWith checks no ranges and trims no text; such values pass through unchanged.
        QTest::newRow("numbers and texts unchecked") << d
                                                     << Patch{.customCrf = -4,
                                                              .videoBitrate = QStringLiteral(" 8000k "),
                                                              .subtitleFontSize = 500,
                                                              .subtitleShadow = -3}
                                                     << settings({.customCrf = -4,
                                                                  .videoBitrate = QStringLiteral(" 8000k "),
                                                                  .subtitleFontSize = 500,
                                                                  .subtitleShadow = -3});
        // The clear switches set customCrf and videoBitrate back to absent, so the result equals
        // the defaults.
        QTest::newRow("clear switches") << settings({.customCrf = 20, .videoBitrate = QStringLiteral("6M")})
                                        << Patch{.clearCustomCrf = true, .clearVideoBitrate = true} << d;
        // Fields that no rule ties to another field are copied straight from the patch.
        QTest::newRow("other fields as given") << d
                                               << Patch{.mode = ProcessingMode::fastCopy,
                                                        .useAdvancedSettings = true,
                                                        .encoderPreset = QStringLiteral("veryfast"),
                                                        .copyAudio = false,
                                                        .audioChannelMode = AudioChannelMode::stereo,
                                                        .audioSampleRate = AudioSampleRate::hz96000,
                                                        .audioNormalization = true,
                                                        .exportStreamMode = ExportStreamMode::videoOnly,
                                                        .exportOutputType = ExportOutputType::joined,
                                                        .encodingPriority = EncodingPriority::idle,
                                                        .overrideSubtitleStyle = true,
                                                        .subtitlePosition = SubtitleVerticalPosition::top,
                                                        .subtitleVerticalMargin = 12,
                                                        .subtitleOutline = 5}
                                               << settings({.mode = ProcessingMode::fastCopy,
                                                            .useAdvancedSettings = true,
                                                            .encoderPreset = QStringLiteral("veryfast"),
                                                            .copyAudio = false,
                                                            .audioChannelMode = AudioChannelMode::stereo,
                                                            .audioSampleRate = AudioSampleRate::hz96000,
                                                            .audioNormalization = true,
                                                            .exportStreamMode = ExportStreamMode::videoOnly,
                                                            .exportOutputType = ExportOutputType::joined,
                                                            .encodingPriority = EncodingPriority::idle,
                                                            .overrideSubtitleStyle = true,
                                                            .subtitlePosition = SubtitleVerticalPosition::top,
                                                            .subtitleVerticalMargin = 12,
                                                            .subtitleOutline = 5});
    }
    void copyWith()
    {
        QFETCH(ExportSettings, start);
        QFETCH(Patch, patch);
        QFETCH(ExportSettings, expected);
        // Each row checks only the value that copyWith returns.
        QCOMPARE(start.copyWith(patch), expected);
    }

    // One patch runs the rules once for all its fields; the same fields
    // given one at a time give another value.
    void patchDiffersFromChain_data()
    {
        // Each row gives one combined patch, the same fields split into two patches applied in
        // order, and the combined result.
        QTest::addColumn<ExportSettings>("start");
        QTest::addColumn<Patch>("patch");
        QTest::addColumn<Patch>("first");
        QTest::addColumn<Patch>("second");
        QTest::addColumn<ExportSettings>("expected");
        const ExportSettings d = ExportSettings::defaults();
        using C = VideoCodec;
        using V = VideoEncoder;

        // Given together, opus and 640k give k128; split up, 640k is handled under aac first, so
        // the chain ends somewhere else.
        QTest::newRow("opus with 640k") << d
                                        << Patch{.audioFormat = AudioFormat::opus, .audioBitrate = AudioBitrate::k640}
                                        << Patch{.audioBitrate = AudioBitrate::k640}
                                        << Patch{.audioFormat = AudioFormat::opus}
                                        << settings(
                                               {.audioFormat = AudioFormat::opus, .audioBitrate = AudioBitrate::k128});
        // Together, ac3 keeps 448k; in the chain 448k is first handled under aac, so ac3 does not
        // end at k448.
        QTest::newRow("ac3 with 448k") << d << Patch{.audioFormat = AudioFormat::ac3, .audioBitrate = AudioBitrate::k448}
                                       << Patch{.audioBitrate = AudioBitrate::k448}
                                       << Patch{.audioFormat = AudioFormat::ac3}
                                       << settings({.audioFormat = AudioFormat::ac3, .audioBitrate = AudioBitrate::k448});
        // Chain: VBR under aac becomes CBR, as in 'aac is cbr only', and the later mp3 patch keeps
        // CBR, so only the combined patch ends with mp3 VBR.
        QTest::newRow("mp3 with vbr") << d << Patch{.audioFormat = AudioFormat::mp3, .audioRateMode = AudioRateMode::vbr}
                                      << Patch{.audioRateMode = AudioRateMode::vbr}
                                      << Patch{.audioFormat = AudioFormat::mp3}
                                      << settings({.audioFormat = AudioFormat::mp3, .audioRateMode = AudioRateMode::vbr});
        // Chain: bit24 under aac returns to source, so flac arrives with source; the combined
        // patch keeps bit24 with flac's k320.
        QTest::newRow("flac with 24-bit")
            << d << Patch{.audioFormat = AudioFormat::flac, .audioBitDepth = AudioBitDepth::bit24}
            << Patch{.audioBitDepth = AudioBitDepth::bit24} << Patch{.audioFormat = AudioFormat::flac}
            << settings({.audioFormat = AudioFormat::flac,
                         .audioBitrate = AudioBitrate::k320,
                         .audioBitDepth = AudioBitDepth::bit24});
        // Chain: h266 in mp4 is refused and gives h264, then mkv keeps h264 with libx264; together
        // the container is set before the codec is checked.
        QTest::newRow("mkv with h266") << d << Patch{.container = OutputContainer::mkv, .codec = C::h266}
                                       << Patch{.codec = C::h266} << Patch{.container = OutputContainer::mkv}
                                       << settings({.container = OutputContainer::mkv,
                                                    .codec = C::h266,
                                                    .encoder = V::libvvenc});
        // The same as the h266 case, but reached through the encoder, which brings h266 with it.
        QTest::newRow("mkv with libvvenc")
            << d << Patch{.container = OutputContainer::mkv, .encoder = V::libvvenc} << Patch{.encoder = V::libvvenc}
            << Patch{.container = OutputContainer::mkv}
            << settings({.container = OutputContainer::mkv, .codec = C::h266, .encoder = V::libvvenc});
        // Together the codec decides and the h264 encoder is dropped for libx265. In the chain the
        // later encoder patch brings h264 back, as in 'encoder brings its codec'.
        QTest::newRow("codec wins over encoder")
            << d << Patch{.codec = C::h265, .encoder = V::h264Nvenc} << Patch{.codec = C::h265}
            << Patch{.encoder = V::h264Nvenc} << settings({.codec = C::h265, .encoder = V::libx265});
        // Within one patch the clear switch beats a value given for the same field; in the chain
        // the later value stays.
        QTest::newRow("clear wins over value") << d << Patch{.customCrf = 20, .clearCustomCrf = true}
                                               << Patch{.clearCustomCrf = true} << Patch{.customCrf = 20} << d;
    }
    void patchDiffersFromChain()
    {
        QFETCH(ExportSettings, start);
        QFETCH(Patch, patch);
        QFETCH(Patch, first);
        QFETCH(Patch, second);
        QFETCH(ExportSettings, expected);
        QCOMPARE(start.copyWith(patch), expected);
        // Only cases where the order matters are listed, so the chained result must differ.
        QVERIFY(start.copyWith(first).copyWith(second) != expected);
    }

    void effectiveCrf_data()
    {
        QTest::addColumn<ExportSettings>("settings");
        QTest::addColumn<qint64>("expected");
        using C = VideoCodec;
        using V = VideoEncoder;
        using Q = QualityPreset;
        // A stored custom CRF is used as it is, even 0.
        QTest::newRow("custom zero") << settings({.customCrf = 0}) << qint64(0);
        // A custom CRF is not clamped when used either: 70 comes back as 70.
        QTest::newRow("custom kept out of range") << settings({.customCrf = 70}) << qint64(70);
        // With no custom CRF the value comes from the encoder and quality preset: x265 at
        // highQuality gives 22.
        QTest::newRow("x265 high quality")
            << settings({.codec = C::h265, .encoder = V::libx265, .quality = Q::highQuality}) << qint64(22);
        // The defaults are libx264 at balanced, which gives 23.
        QTest::newRow("x264 balanced") << settings({}) << qint64(23);
        QTest::newRow("x264 small") << settings({.quality = Q::small}) << qint64(28);
        QTest::newRow("x264 near lossless") << settings({.quality = Q::nearLossless}) << qint64(14);
        // libaom has its own numbers for each preset: 20 at nearLossless and 38 at small.
        QTest::newRow("aom near lossless")
            << settings({.codec = C::av1, .encoder = V::libaomAv1, .quality = Q::nearLossless}) << qint64(20);
        QTest::newRow("aom small") << settings({.codec = C::av1, .encoder = V::libaomAv1, .quality = Q::small})
                                   << qint64(38);
        // The preset number follows the encoder's codec, h265 for hevcNvenc, not the stored codec
        // field h264, which gives 28.
        QTest::newRow("by the encoder's codec") << settings({.codec = C::h264, .encoder = V::hevcNvenc}) << qint64(28);
        // libvvenc and ffv1 both give 0 here.
        QTest::newRow("vvenc") << settings({.container = OutputContainer::mkv, .codec = C::h266, .encoder = V::libvvenc})
                               << qint64(0);
        QTest::newRow("ffv1") << settings({.container = OutputContainer::mkv, .codec = C::ffv1, .encoder = V::ffv1})
                              << qint64(0);
    }
    void effectiveCrf()
    {
        QFETCH(ExportSettings, settings);
        QFETCH(qint64, expected);
        QCOMPARE(settings.effectiveCrf(), expected);
    }

    void effectiveBitrate_data()
    {
        QTest::addColumn<ExportSettings>("settings");
        QTest::addColumn<QString>("expected");
        using C = VideoCodec;
        using V = VideoEncoder;
        // With no bitrate stored the preset's bitrate is used: 5000k for the defaults.
        QTest::newRow("absent") << settings({}) << "5000k";
        // Text that is only blanks counts as absent after trimming.
        QTest::newRow("blanks only") << settings({.videoBitrate = QStringLiteral(" \t ")}) << "5000k";
        QTest::newRow("empty") << settings({.videoBitrate = QString()}) << "5000k";
        // Stored text is trimmed only here, when it is used.
        QTest::newRow("trimmed") << settings({.videoBitrate = QStringLiteral("  6M ")}) << "6M";
        // hevcNvenc at small gives 1600k.
        QTest::newRow("hevc nvenc small")
            << settings({.codec = C::h265, .encoder = V::hevcNvenc, .quality = QualityPreset::small}) << "1600k";
        // The bitrate is chosen by the encoder's codec, h264 for h264Nvenc, so the stored h265
        // codec does not count.
        QTest::newRow("by the encoder's codec") << settings({.codec = C::h265, .encoder = V::h264Nvenc}) << "5000k";
        // ffv1 and webp get an empty string, not a bitrate.
        QTest::newRow("ffv1") << settings({.container = OutputContainer::mkv, .codec = C::ffv1, .encoder = V::ffv1})
                              << "";
        QTest::newRow("webp") << settings(
                                     {.container = OutputContainer::webp, .codec = C::webp, .encoder = V::libwebpAnim})
                              << "";
    }
    void effectiveBitrate()
    {
        QFETCH(ExportSettings, settings);
        QFETCH(QString, expected);
        QCOMPARE(settings.effectiveBitrate(), expected);
    }

    void shouldEncodeAudio_data()
    {
        QTest::addColumn<ExportSettings>("settings");
        QTest::addColumn<bool>("expected");
        using M = ProcessingMode;
        using S = ExportStreamMode;
        // With audio copied in a full export nothing is encoded.
        QTest::newRow("accurate full copy") << settings({}) << false;
        QTest::newRow("accurate full encode") << settings({.copyAudio = false}) << true;
        QTest::newRow("subtitles full encode") << settings({.mode = M::burnSubtitles, .copyAudio = false}) << true;
        // An audio-only export encodes audio even when copyAudio is true.
        QTest::newRow("audio only copy") << settings({.exportStreamMode = S::audioOnly}) << true;
        // A video-only export never encodes audio.
        QTest::newRow("video only encode") << settings({.copyAudio = false, .exportStreamMode = S::videoOnly}) << false;
        // fastCopy never encodes audio, whatever the stream mode or copyAudio.
        QTest::newRow("fast copy audio only")
            << settings({.mode = M::fastCopy, .exportStreamMode = S::audioOnly}) << false;
        QTest::newRow("fast copy encode") << settings({.mode = M::fastCopy, .copyAudio = false}) << false;
    }
    void shouldEncodeAudio()
    {
        QFETCH(ExportSettings, settings);
        QFETCH(bool, expected);
        QCOMPARE(settings.shouldEncodeAudio(), expected);
    }

    void effectiveAudio_data()
    {
        QTest::addColumn<ExportSettings>("settings");
        QTest::addColumn<AudioBitrate>("bitrate");
        QTest::addColumn<AudioRateMode>("rateMode");
        QTest::addColumn<AudioBitDepth>("bitDepth");
        using F = AudioFormat;
        using B = AudioBitrate;
        using R = AudioRateMode;
        using D = AudioBitDepth;
        QTest::newRow("defaults") << settings({}) << B::k192 << R::cbr << D::source;
        // The effective getters mend values that reading keeps: ac3 stored at 64k is used at 384k.
        QTest::newRow("ac3 read at 64k") << read(R"({"audioFormat":"ac3","audioBitrate":"k64"})") << B::k384 << R::cbr
                                         << D::source;
        // flac always reports k320, whatever bitrate is stored.
        QTest::newRow("flac at 64k") << settings({.audioFormat = F::flac, .audioBitrate = B::k64}) << B::k320 << R::cbr
                                     << D::source;
        // flac reports CBR even when VBR is stored, but keeps its 24-bit depth.
        QTest::newRow("flac vbr 24-bit") << settings({.audioFormat = F::flac,
                                                      .audioRateMode = R::vbr,
                                                      .audioBitDepth = D::bit24})
                                         << B::k320 << R::cbr << D::bit24;
        // aac reports CBR and source depth whatever is stored.
        QTest::newRow("aac vbr 16-bit") << settings({.audioRateMode = R::vbr, .audioBitDepth = D::bit16}) << B::k192
                                        << R::cbr << D::source;
        // mp3 keeps VBR and its bitrate, but its bit depth is reported as source.
        QTest::newRow("mp3 vbr 224k") << settings({.audioFormat = F::mp3,
                                                   .audioBitrate = B::k224,
                                                   .audioRateMode = R::vbr,
                                                   .audioBitDepth = D::bit24})
                                      << B::k224 << R::vbr << D::source;
        // opus keeps VBR, but 640k is reported as k128.
        QTest::newRow("opus vbr 640k") << settings(
                                              {.audioFormat = F::opus, .audioBitrate = B::k640, .audioRateMode = R::vbr})
                                       << B::k128 << R::vbr << D::source;
        // vorbis keeps VBR and the default k192.
        QTest::newRow("vorbis vbr") << settings({.audioFormat = F::vorbis, .audioRateMode = R::vbr}) << B::k192
                                    << R::vbr << D::source;
        // ac3 keeps 640k but reports CBR.
        QTest::newRow("ac3 vbr 640k") << settings(
                                             {.audioFormat = F::ac3, .audioBitrate = B::k640, .audioRateMode = R::vbr})
                                      << B::k640 << R::cbr << D::source;
    }
    void effectiveAudio()
    {
        QFETCH(ExportSettings, settings);
        QFETCH(AudioBitrate, bitrate);
        QFETCH(AudioRateMode, rateMode);
        QFETCH(AudioBitDepth, bitDepth);
        QCOMPARE(settings.effectiveAudioBitrate(), bitrate);
        QCOMPARE(settings.effectiveAudioRateMode(), rateMode);
        QCOMPARE(settings.effectiveAudioBitDepth(), bitDepth);
    }

    // Each column below is an int, so every getter returns a clamped int from a qint64 that was
    // stored unchecked.
    void subtitleClamps_data()
    {
        QTest::addColumn<ExportSettings>("settings");
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("outline");
        QTest::addColumn<int>("shadow");
        // The defaults lie inside every range and come back unchanged.
        QTest::newRow("defaults") << settings({}) << 28 << 40 << 2 << 0;
        // Values below the ranges rise to the lower limits: font size 8, and 0 for margin, outline
        // and shadow.
        QTest::newRow("below") << settings({.subtitleFontSize = 4,
                                            .subtitleVerticalMargin = -1,
                                            .subtitleOutline = -2,
                                            .subtitleShadow = -3})
                               << 8 << 0 << 0 << 0;
        // Values above the ranges fall to the upper limits: font size 160, margin 600, outline 20
        // and shadow 20.
        QTest::newRow("above") << settings({.subtitleFontSize = 161,
                                            .subtitleVerticalMargin = 900,
                                            .subtitleOutline = 21,
                                            .subtitleShadow = 99})
                               << 160 << 600 << 20 << 20;
        // The limits themselves are inside the ranges and are kept.
        QTest::newRow("at the limits") << settings({.subtitleFontSize = 160,
                                                    .subtitleVerticalMargin = 600,
                                                    .subtitleOutline = 20,
                                                    .subtitleShadow = 20})
                                       << 160 << 600 << 20 << 20;
        // The qint64 extremes still land on the limits; none of them wraps around while being
        // narrowed to int.
        QTest::newRow("64-bit extremes") << settings({.subtitleFontSize = int64Min,
                                                      .subtitleVerticalMargin = int64Max,
                                                      .subtitleOutline = int64Max,
                                                      .subtitleShadow = int64Min})
                                         << 8 << 600 << 20 << 0;
    }
    void subtitleClamps()
    {
        QFETCH(ExportSettings, settings);
        QFETCH(int, fontSize);
        QFETCH(int, margin);
        QFETCH(int, outline);
        QFETCH(int, shadow);
        QCOMPARE(settings.effectiveSubtitleFontSize(), fontSize);
        QCOMPARE(settings.effectiveSubtitleVerticalMargin(), margin);
        QCOMPARE(settings.effectiveSubtitleOutline(), outline);
        QCOMPARE(settings.effectiveSubtitleShadow(), shadow);
    }
};

// Builds a main that runs the tests without a GUI application. The moc include supplies the code
// that Q_OBJECT needs, because the class is declared in this .cpp file.
QTEST_GUILESS_MAIN(ExportSettingsTest)
#include "test_export_settings.moc"
