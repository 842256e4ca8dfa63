/*
 * Unit tests for the export option enums and the tables built on them. They cover JSON name round
 * trips, FFmpeg names, labels and file extensions, which codecs each container takes, which
 * encoders each codec has, audio bitrate lists and how an unlisted bitrate is replaced, preset
 * bitrates, and per-format audio choices. Each `_data` slot fills a table whose rows the slot of
 * the same name reads back with QFETCH. Most checks tie two lookups to each other, such as a
 * predicate and a list, so that neither can change without the other.
 */
#include <QtTest>

#include <set>

#include "models/export_options.h"
#include "support/enum_printing.h"

using namespace pellorin;

// Each enum used as a column type in a `_data` table below is declared here, because
// QTest::addColumn and QFETCH only take types known to the meta-type system. Enums used only as
// template arguments need no declaration.
Q_DECLARE_METATYPE(OutputContainer)
Q_DECLARE_METATYPE(VideoCodec)
Q_DECLARE_METATYPE(VideoEncoder)
Q_DECLARE_METATYPE(QualityPreset)
Q_DECLARE_METATYPE(AudioFormat)
Q_DECLARE_METATYPE(AudioBitrate)

namespace {

// Every value of E reads back from its JSON name, and the names are unique.
template <typename E>
void checkNamesRoundTrip()
{
    // Names seen so far for this enum. insert() reports false in `.second` when a name is already
    // present, so a duplicate fails with that name as the message.
    std::set<QString> names;
    for (const auto& entry : enumEntries<E>()) {
        const QString name = enumName(entry.value);
        QVERIFY2(names.insert(name).second, qPrintable(name));
        // Compared as an optional, so a failed lookup (nullopt) fails just as a lookup that
        // returns another value does.
        QCOMPARE(enumFromName<E>(name), std::optional<E>(entry.value));
        QVERIFY2(!enumLabel(entry.value).isEmpty(), qPrintable(name));
    }
    // The empty string must read as no value. This concerns JSON names only: FFmpeg names may be
    // empty, as the "channels source" row of ffmpegNames_data shows.
    QVERIFY(!enumFromName<E>(QStringLiteral("")));
}

}  // namespace

class ExportOptionsTest : public QObject {
    Q_OBJECT
private slots:
    // Every option enum is run through the same round trip, including those not declared as
    // meta-types, since the template needs no meta-type.
    void namesReadBack()
    {
        checkNamesRoundTrip<ProcessingMode>();
        checkNamesRoundTrip<OutputContainer>();
        checkNamesRoundTrip<VideoCodec>();
        checkNamesRoundTrip<VideoEncoder>();
        checkNamesRoundTrip<QualityPreset>();
        checkNamesRoundTrip<AudioFormat>();
        checkNamesRoundTrip<AudioBitrate>();
        checkNamesRoundTrip<AudioRateMode>();
        checkNamesRoundTrip<AudioChannelMode>();
        checkNamesRoundTrip<AudioSampleRate>();
        checkNamesRoundTrip<AudioBitDepth>();
        checkNamesRoundTrip<ExportStreamMode>();
        checkNamesRoundTrip<ExportOutputType>();
        checkNamesRoundTrip<EncodingPriority>();
        checkNamesRoundTrip<SubtitleVerticalPosition>();
        // Names are case-sensitive.
        QVERIFY(!enumFromName<VideoCodec>(QStringLiteral("H264")));
    }

    // An encoder is read by its name or its FFmpeg name: no FFmpeg name may
    // stand for another encoder's name.
    void encoderNamesAreUnambiguous()
    {
        // Visits every ordered pair of distinct encoders, so both directions of each clash are
        // checked. An encoder's FFmpeg name may still equal its own name, because pairs with the
        // same value are skipped.
        for (const auto& a : enumEntries<VideoEncoder>()) {
            // Every encoder needs an FFmpeg name, or it could not be named on the command line or
            // read back by it.
            QVERIFY(!a.ffmpeg.empty());
            for (const auto& b : enumEntries<VideoEncoder>()) {
                if (a.value == b.value) continue;
                QVERIFY(a.ffmpeg != b.ffmpeg);
                QVERIFY(a.ffmpeg != b.name);
            }
        }
    }

    // The actual strings are computed while the table is built, and ffmpegNames only compares
    // them. The rows show where FFmpeg names and extensions differ from what one might expect:
    // mkv's muxer is "matroska" while its extension stays "mkv", aac files take "m4a", vorbis
    // files take "ogg", and 24-bit depth maps to the "s32" sample format.
    void ffmpegNames_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mkv muxer") << enumFfmpegName(OutputContainer::mkv) << "matroska";
        QTest::newRow("mp4 muxer") << enumFfmpegName(OutputContainer::mp4) << "mp4";
        QTest::newRow("libaom") << enumFfmpegName(VideoEncoder::libaomAv1) << "libaom-av1";
        QTest::newRow("hevc nvenc") << enumFfmpegName(VideoEncoder::hevcNvenc) << "hevc_nvenc";
        QTest::newRow("webp anim") << enumFfmpegName(VideoEncoder::libwebpAnim) << "libwebp_anim";
        QTest::newRow("mp3 encoder") << enumFfmpegName(AudioFormat::mp3) << "libmp3lame";
        QTest::newRow("opus encoder") << enumFfmpegName(AudioFormat::opus) << "libopus";
        QTest::newRow("vorbis encoder") << enumFfmpegName(AudioFormat::vorbis) << "libvorbis";
        QTest::newRow("bit rate") << enumFfmpegName(AudioBitrate::k448) << "448k";
        QTest::newRow("mono") << enumFfmpegName(AudioChannelMode::mono) << "1";
        // The source channel mode has an empty FFmpeg name, unlike mono's "1".
        QTest::newRow("channels source") << enumFfmpegName(AudioChannelMode::source) << "";
        QTest::newRow("44.1 kHz") << enumFfmpegName(AudioSampleRate::hz44100) << "44100";
        QTest::newRow("24-bit") << enumFfmpegName(AudioBitDepth::bit24) << "s32";
        QTest::newRow("16-bit") << enumFfmpegName(AudioBitDepth::bit16) << "s16";
        QTest::newRow("priority") << enumFfmpegName(EncodingPriority::belowNormal) << "BelowNormal";
        QTest::newRow("top alignment") << enumFfmpegName(SubtitleVerticalPosition::top) << "8";
        QTest::newRow("center alignment") << enumFfmpegName(SubtitleVerticalPosition::center) << "5";
        QTest::newRow("container label") << enumLabel(OutputContainer::webp) << "WEBP";
        QTest::newRow("codec label") << enumLabel(VideoCodec::h266) << "H.266 / VVC";
        QTest::newRow("mode label") << enumLabel(ProcessingMode::accurateEncode) << "Accurate";
        QTest::newRow("channel label") << enumLabel(AudioChannelMode::stereo) << "Stereo";
        QTest::newRow("video extension") << fileExtension(OutputContainer::mkv) << "mkv";
        QTest::newRow("aac extension") << fileExtension(AudioFormat::aac) << "m4a";
        QTest::newRow("vorbis extension") << fileExtension(AudioFormat::vorbis) << "ogg";
    }
    void ffmpegNames()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    // Rows mix pairs that are accepted and pairs that are rejected, so a table that accepted
    // everything would fail.
    void supportsCodec_data()
    {
        QTest::addColumn<OutputContainer>("container");
        QTest::addColumn<VideoCodec>("codec");
        QTest::addColumn<bool>("expected");
        QTest::newRow("mkv h266") << OutputContainer::mkv << VideoCodec::h266 << true;
        QTest::newRow("mkv ffv1") << OutputContainer::mkv << VideoCodec::ffv1 << true;
        QTest::newRow("mkv webp") << OutputContainer::mkv << VideoCodec::webp << false;
        QTest::newRow("mp4 h266") << OutputContainer::mp4 << VideoCodec::h266 << false;
        QTest::newRow("mp4 av1") << OutputContainer::mp4 << VideoCodec::av1 << true;
        QTest::newRow("avif h264") << OutputContainer::avif << VideoCodec::h264 << false;
        QTest::newRow("avif av1") << OutputContainer::avif << VideoCodec::av1 << true;
        QTest::newRow("apng apng") << OutputContainer::apng << VideoCodec::apng << true;
        QTest::newRow("apng webp") << OutputContainer::apng << VideoCodec::webp << false;
        QTest::newRow("webp h264") << OutputContainer::webp << VideoCodec::h264 << false;
    }
    void supportsCodec()
    {
        QFETCH(OutputContainer, container);
        QFETCH(VideoCodec, codec);
        QFETCH(bool, expected);
        // Both lookups are checked for each row, which ties them together: supportsCodec is true
        // exactly when the codec is in containerCodecs for that container.
        QCOMPARE(pellorin::supportsCodec(container, codec), expected);
        QCOMPARE(containerCodecs(container).contains(codec), expected);
    }

    void containerLists()
    {
        using C = VideoCodec;
        // QList equality also checks order, so the order in which codecs are offered is part of
        // the contract. mkv's list is mp4's followed by h266 and ffv1.
        QCOMPARE(containerCodecs(OutputContainer::mp4), (QList<C>{C::h264, C::h265, C::av1}));
        QCOMPARE(containerCodecs(OutputContainer::mkv), (QList<C>{C::h264, C::h265, C::av1, C::h266, C::ffv1}));
        // Each default is itself supported by its container; for example, avif defaults to av1,
        // and the "avif av1" row is true.
        QCOMPARE(defaultCodec(OutputContainer::mp4), C::h264);
        QCOMPARE(defaultCodec(OutputContainer::mkv), C::h264);
        QCOMPARE(defaultCodec(OutputContainer::avif), C::av1);
        QCOMPARE(defaultCodec(OutputContainer::apng), C::apng);
        QCOMPARE(defaultCodec(OutputContainer::webp), C::webp);
    }

    void codecEncoders_data()
    {
        using V = VideoEncoder;
        QTest::addColumn<VideoCodec>("codec");
        QTest::addColumn<QList<VideoEncoder>>("encoders");
        QTest::addColumn<VideoEncoder>("defaultEncoder");
        // In every row the default encoder is the first one listed.
        QTest::newRow("h264") << VideoCodec::h264
                              << QList<V>{V::libx264, V::h264Nvenc, V::h264Qsv, V::h264Amf, V::h264Mf, V::libopenh264}
                              << V::libx264;
        QTest::newRow("h265") << VideoCodec::h265
                              << QList<V>{V::libx265, V::hevcNvenc, V::hevcQsv, V::hevcAmf, V::hevcMf} << V::libx265;
        QTest::newRow("av1") << VideoCodec::av1 << QList<V>{V::libaomAv1, V::av1Nvenc} << V::libaomAv1;
        QTest::newRow("h266") << VideoCodec::h266 << QList<V>{V::libvvenc} << V::libvvenc;
        QTest::newRow("ffv1") << VideoCodec::ffv1 << QList<V>{V::ffv1} << V::ffv1;
        QTest::newRow("apng") << VideoCodec::apng << QList<V>{V::apng} << V::apng;
        QTest::newRow("webp") << VideoCodec::webp << QList<V>{V::libwebpAnim} << V::libwebpAnim;
    }
    void codecEncoders()
    {
        QFETCH(VideoCodec, codec);
        QFETCH(QList<VideoEncoder>, encoders);
        QFETCH(VideoEncoder, defaultEncoder);
        QCOMPARE(pellorin::codecEncoders(codec), encoders);
        QCOMPARE(pellorin::defaultEncoder(codec), defaultEncoder);
        // Each listed encoder must map back to the codec that lists it, so codecEncoders and
        // encoderCodec agree in both directions.
        for (const VideoEncoder e : encoders) QCOMPARE(encoderCodec(e), codec);
    }

    void encoderQualityControls()
    {
        // Encoders that are driven by something other than a bitrate. Every encoder not in this
        // set, including libvvenc and libwebpAnim, must report that it uses a bitrate.
        const std::set<VideoEncoder> withoutBitrate{VideoEncoder::libx264, VideoEncoder::libx265,
                                                    VideoEncoder::libaomAv1, VideoEncoder::ffv1, VideoEncoder::apng};
        for (const auto& entry : enumEntries<VideoEncoder>()) {
            // ffv1 and apng are the lossless encoders; they are the only ones expected to have no
            // quality preset.
            const bool lossless = entry.value == VideoEncoder::ffv1 || entry.value == VideoEncoder::apng;
            QCOMPARE(usesBitrateQuality(entry.value), !withoutBitrate.count(entry.value));
            QCOMPARE(usesQualityPreset(entry.value), !lossless);
        }
    }

    // A bitrate the format lists stays as it is; any other bitrate is replaced by a value chosen
    // per format, not by the nearest listed value. For example, ac3 256 becomes 384, mp3 384
    // becomes 192 rather than 320, and flac always becomes 320.
    void safeBitrate_data()
    {
        using B = AudioBitrate;
        QTest::addColumn<AudioFormat>("format");
        QTest::addColumn<AudioBitrate>("bitrate");
        QTest::addColumn<AudioBitrate>("expected");
        QTest::newRow("ac3 192 stays") << AudioFormat::ac3 << B::k192 << B::k192;
        QTest::newRow("ac3 256") << AudioFormat::ac3 << B::k256 << B::k384;
        QTest::newRow("ac3 640 stays") << AudioFormat::ac3 << B::k640 << B::k640;
        QTest::newRow("mp3 384") << AudioFormat::mp3 << B::k384 << B::k192;
        QTest::newRow("mp3 80 stays") << AudioFormat::mp3 << B::k80 << B::k80;
        QTest::newRow("aac 80") << AudioFormat::aac << B::k80 << B::k192;
        QTest::newRow("aac 512 stays") << AudioFormat::aac << B::k512 << B::k512;
        QTest::newRow("opus 640") << AudioFormat::opus << B::k640 << B::k128;
        QTest::newRow("opus 64 stays") << AudioFormat::opus << B::k64 << B::k64;
        QTest::newRow("vorbis 224") << AudioFormat::vorbis << B::k224 << B::k192;
        QTest::newRow("flac 64") << AudioFormat::flac << B::k64 << B::k320;
        QTest::newRow("flac 640") << AudioFormat::flac << B::k640 << B::k320;
        QTest::newRow("flac 320 stays") << AudioFormat::flac << B::k320 << B::k320;
    }
    void safeBitrate()
    {
        QFETCH(AudioFormat, format);
        QFETCH(AudioBitrate, bitrate);
        QFETCH(AudioBitrate, expected);
        QCOMPARE(pellorin::safeBitrate(format, bitrate), expected);
        // A bitrate is kept exactly when supportedBitrates lists it. For example, ac3 256 is not
        // in {192, 384, 448, 640}, so the expected value differs from the input.
        QCOMPARE(supportedBitrates(format).contains(bitrate), bitrate == expected);
    }

    void bitrateLists()
    {
        using B = AudioBitrate;
        // aac, opus and vorbis share this list. mp3 adds 80, 112 and 224 but stops at 320, and
        // flac offers 320 alone.
        const QList<B> aacList{B::k64, B::k96, B::k128, B::k160, B::k192, B::k256, B::k320, B::k384, B::k512};
        QCOMPARE(supportedBitrates(AudioFormat::aac), aacList);
        QCOMPARE(supportedBitrates(AudioFormat::opus), aacList);
        QCOMPARE(supportedBitrates(AudioFormat::vorbis), aacList);
        QCOMPARE(supportedBitrates(AudioFormat::mp3),
                 (QList<B>{B::k64, B::k80, B::k96, B::k112, B::k128, B::k160, B::k192, B::k224, B::k256, B::k320}));
        QCOMPARE(supportedBitrates(AudioFormat::flac), QList<B>{B::k320});
        QCOMPARE(supportedBitrates(AudioFormat::ac3), (QList<B>{B::k192, B::k384, B::k448, B::k640}));
        QCOMPARE(bitrateKbps(B::k64), 64);
        QCOMPARE(bitrateKbps(B::k640), 640);
        // Every bitrate's label is its kbps followed by 'k'. For example, k448 gives "448k", the
        // same string as its FFmpeg name in ffmpegNames_data.
        for (const auto& entry : enumEntries<AudioBitrate>()) {
            QCOMPARE(enumLabel(entry.value), QString::number(bitrateKbps(entry.value)) + u'k');
        }
    }

    // An empty string means no bitrate is set. The rows show this for ffv1, apng and webp,
    // whatever the preset.
    void bitrateFor_data()
    {
        QTest::addColumn<QualityPreset>("preset");
        QTest::addColumn<VideoCodec>("codec");
        QTest::addColumn<QString>("expected");
        QTest::newRow("balanced av1") << QualityPreset::balanced << VideoCodec::av1 << "3500k";
        QTest::newRow("balanced ffv1") << QualityPreset::balanced << VideoCodec::ffv1 << "";
        QTest::newRow("small h264") << QualityPreset::small << VideoCodec::h264 << "2500k";
        QTest::newRow("near lossless h264") << QualityPreset::nearLossless << VideoCodec::h264 << "20000k";
        QTest::newRow("high h265") << QualityPreset::highQuality << VideoCodec::h265 << "7000k";
        QTest::newRow("small h266") << QualityPreset::small << VideoCodec::h266 << "1600k";
        QTest::newRow("near lossless apng") << QualityPreset::nearLossless << VideoCodec::apng << "";
        QTest::newRow("high webp") << QualityPreset::highQuality << VideoCodec::webp << "";
    }
    void bitrateFor()
    {
        QFETCH(QualityPreset, preset);
        QFETCH(VideoCodec, codec);
        QFETCH(QString, expected);
        QCOMPARE(pellorin::bitrateFor(preset, codec), expected);
    }

    // Checked for every audio format, so a new format must match these expressions: a rate-mode
    // choice only for mp3, opus and vorbis, and a bit-depth choice only for flac.
    void audioChoices()
    {
        for (const auto& entry : enumEntries<AudioFormat>()) {
            const AudioFormat f = entry.value;
            QCOMPARE(hasRateModeChoice(f), f == AudioFormat::mp3 || f == AudioFormat::opus || f == AudioFormat::vorbis);
            QCOMPARE(hasBitDepthChoice(f), f == AudioFormat::flac);
        }
    }
};

// Builds main() around a QCoreApplication. The .moc include is needed because the Q_OBJECT class
// is defined in this .cpp file.
QTEST_GUILESS_MAIN(ExportOptionsTest)
#include "test_export_options.moc"
