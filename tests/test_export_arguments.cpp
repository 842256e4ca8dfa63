#include <QtTest>

#include "models/export_settings.h"
#include "services/export_command.h"
#include "services/ffmpeg_command_builder.h"
#include "support/media_fixtures.h"

using namespace pellorin;
using std::chrono::microseconds;
using Patch = ExportSettings::Patch;

Q_DECLARE_METATYPE(ExportSettings)
Q_DECLARE_METATYPE(ClipTransformSettings)

namespace {

ExportSettings settingsWith(const Patch& patch)
{
    return ExportSettings::defaults().copyWith(patch);
}

ClipItem clipNamed(const QString& name, const ClipTransformSettings& transform = ClipTransformSettings::defaults())
{
    return ClipItem({.id = QStringLiteral("1700000000000000"),
                     .start = microseconds(0),
                     .end = microseconds(2'000'000),
                     .name = name,
                     .transform = transform});
}

QStringList split(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Mean luma of each frame of a video, decoded to 8-bit grey.
QList<double> frameBrightness(const QString& path, int width, int height)
{
    QByteArray raw;
    const int code = fixtures::run(fixtures::ffmpeg(),
                                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                    QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                                    QStringLiteral("gray"), QStringLiteral("-")},
                                   &raw);
    if (code != 0) return {};
    const qsizetype frameSize = qsizetype(width) * height;
    QList<double> result;
    for (qsizetype offset = 0; offset + frameSize <= raw.size(); offset += frameSize) {
        qint64 sum = 0;
        for (qsizetype i = 0; i < frameSize; ++i) sum += quint8(raw.at(offset + i));
        result << double(sum) / double(frameSize);
    }
    return result;
}

}  // namespace

class ExportArgumentsTest : public QObject {
    Q_OBJECT
private slots:
    void videoEncodeArguments_data()
    {
        QTest::addColumn<ExportSettings>("settings");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("x264 mp4") << ExportSettings::defaults()
                                  << split("-c:v libx264 -crf 23 -preset medium -pix_fmt yuv420p");
        QTest::newRow("x264 advanced, blank bit rate") << settingsWith({.useAdvancedSettings = true,
                                                                        .videoBitrate = QStringLiteral("   "),
                                                                        .encoderPreset = QStringLiteral("slow")})
                                                       << split("-c:v libx264 -crf 23 -preset slow -pix_fmt yuv420p");
        QTest::newRow("x264 advanced, bit rate")
            << settingsWith({.useAdvancedSettings = true, .videoBitrate = QStringLiteral(" 6M ")})
            << split("-c:v libx264 -b:v 6M -preset medium -pix_fmt yuv420p");
        QTest::newRow("x264 bit rate without advanced settings")
            << settingsWith({.videoBitrate = QStringLiteral("6M")})
            << split("-c:v libx264 -crf 23 -preset medium -pix_fmt yuv420p");
        QTest::newRow("x264 custom crf") << settingsWith({.customCrf = 17})
                                         << split("-c:v libx264 -crf 17 -preset medium -pix_fmt yuv420p");
        QTest::newRow("x265 mkv high quality") << settingsWith({.container = OutputContainer::mkv,
                                                                .encoder = VideoEncoder::libx265,
                                                                .quality = QualityPreset::highQuality})
                                               << split("-c:v libx265 -crf 22 -preset medium");
        QTest::newRow("aom avif") << settingsWith({.container = OutputContainer::avif})
                                  << split("-c:v libaom-av1 -crf 32 -cpu-used 6 -row-mt 1 -tiles 2x2 -pix_fmt yuv420p");
        QTest::newRow("aom mkv") << settingsWith({.container = OutputContainer::mkv, .encoder = VideoEncoder::libaomAv1})
                                 << split("-c:v libaom-av1 -crf 32 -cpu-used 6");
        QTest::newRow("aom mp4 custom bit rate") << settingsWith({.encoder = VideoEncoder::libaomAv1,
                                                                  .useAdvancedSettings = true,
                                                                  .videoBitrate = QStringLiteral("900k")})
                                                 << split("-c:v libaom-av1 -b:v 900k -cpu-used 6 -pix_fmt yuv420p");
        const struct {
            const char* row;
            VideoEncoder encoder;
            OutputContainer container;
            const char* expected;
        } bitrateEncoders[] = {
            {"h264_nvenc", VideoEncoder::h264Nvenc, OutputContainer::mp4, "-c:v h264_nvenc -b:v 5000k -pix_fmt yuv420p"},
            {"h264_qsv", VideoEncoder::h264Qsv, OutputContainer::mkv, "-c:v h264_qsv -b:v 5000k"},
            {"h264_amf", VideoEncoder::h264Amf, OutputContainer::mkv, "-c:v h264_amf -b:v 5000k"},
            {"h264_mf", VideoEncoder::h264Mf, OutputContainer::mkv, "-c:v h264_mf -b:v 5000k"},
            {"libopenh264", VideoEncoder::libopenh264, OutputContainer::mkv, "-c:v libopenh264 -b:v 5000k"},
            {"hevc_nvenc", VideoEncoder::hevcNvenc, OutputContainer::mp4, "-c:v hevc_nvenc -b:v 3500k -pix_fmt yuv420p"},
            {"hevc_qsv", VideoEncoder::hevcQsv, OutputContainer::mkv, "-c:v hevc_qsv -b:v 3500k"},
            {"hevc_amf", VideoEncoder::hevcAmf, OutputContainer::mkv, "-c:v hevc_amf -b:v 3500k"},
            {"hevc_mf", VideoEncoder::hevcMf, OutputContainer::mkv, "-c:v hevc_mf -b:v 3500k"},
            {"av1_nvenc", VideoEncoder::av1Nvenc, OutputContainer::mkv, "-c:v av1_nvenc -b:v 3500k"},
            {"libvvenc", VideoEncoder::libvvenc, OutputContainer::mkv, "-c:v libvvenc -b:v 3500k"},
        };
        for (const auto& row : bitrateEncoders) {
            QTest::newRow(row.row) << settingsWith({.container = row.container, .encoder = row.encoder})
                                   << split(row.expected);
        }
        QTest::newRow("nvenc small with a custom bit rate") << settingsWith({.encoder = VideoEncoder::h264Nvenc,
                                                                             .quality = QualityPreset::small,
                                                                             .useAdvancedSettings = true,
                                                                             .videoBitrate = QStringLiteral("8000k")})
                                                            << split("-c:v h264_nvenc -b:v 8000k -pix_fmt yuv420p");
        QTest::newRow("ffv1 mkv") << settingsWith({.container = OutputContainer::mkv, .encoder = VideoEncoder::ffv1})
                                  << split("-c:v ffv1");
        QTest::newRow("apng") << settingsWith({.container = OutputContainer::apng}) << split("-c:v apng -pix_fmt rgba");
        QTest::newRow("webp small") << settingsWith({.container = OutputContainer::webp, .quality = QualityPreset::small})
                                    << split("-c:v libwebp_anim -quality 60 -pix_fmt yuv420p");
        QTest::newRow("webp balanced") << settingsWith({.container = OutputContainer::webp})
                                       << split("-c:v libwebp_anim -quality 80 -pix_fmt yuv420p");
        QTest::newRow("webp high") << settingsWith(
                                          {.container = OutputContainer::webp, .quality = QualityPreset::highQuality})
                                   << split("-c:v libwebp_anim -quality 92 -pix_fmt yuv420p");
        QTest::newRow("webp near lossless")
            << settingsWith({.container = OutputContainer::webp, .quality = QualityPreset::nearLossless})
            << split("-c:v libwebp_anim -lossless 1 -pix_fmt yuv420p");
    }
    void videoEncodeArguments()
    {
        QFETCH(ExportSettings, settings);
        QFETCH(QStringList, expected);
        QCOMPARE(FfmpegCommandBuilder().videoEncodeArguments(settings), expected);
    }

    void audioEncodeArguments_data()
    {
        QTest::addColumn<ExportSettings>("settings");
        QTest::addColumn<int>("sourceRate");  // 0: unknown
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("aac") << ExportSettings::defaults() << 0 << split("-c:a aac -b:a 192k");
        QTest::newRow("aac vbr is cbr") << settingsWith({.audioRateMode = AudioRateMode::vbr}) << 0
                                        << split("-c:a aac -b:a 192k");
        QTest::newRow("mp3 cbr") << settingsWith({.audioFormat = AudioFormat::mp3, .audioBitrate = AudioBitrate::k128})
                                 << 0 << split("-c:a libmp3lame -b:a 128k");
        const std::pair<AudioBitrate, int> mp3[] = {{AudioBitrate::k320, 0}, {AudioBitrate::k256, 2},
                                                    {AudioBitrate::k224, 2}, {AudioBitrate::k192, 3},
                                                    {AudioBitrate::k160, 4}, {AudioBitrate::k128, 5},
                                                    {AudioBitrate::k112, 7}, {AudioBitrate::k96, 7},
                                                    {AudioBitrate::k80, 9},  {AudioBitrate::k64, 9}};
        for (const auto& [bitrate, quality] : mp3) {
            QTest::addRow("mp3 vbr %s", qPrintable(enumLabel(bitrate)))
                << settingsWith(
                       {.audioFormat = AudioFormat::mp3, .audioBitrate = bitrate, .audioRateMode = AudioRateMode::vbr})
                << 0 << QStringList{"-c:a", "libmp3lame", "-q:a", QString::number(quality)};
        }
        const std::pair<AudioBitrate, int> vorbis[] = {{AudioBitrate::k512, 10}, {AudioBitrate::k384, 9},
                                                       {AudioBitrate::k320, 8},  {AudioBitrate::k256, 7},
                                                       {AudioBitrate::k192, 6},  {AudioBitrate::k160, 5},
                                                       {AudioBitrate::k128, 4},  {AudioBitrate::k96, 3},
                                                       {AudioBitrate::k64, 2}};
        for (const auto& [bitrate, quality] : vorbis) {
            QTest::addRow("vorbis vbr %s", qPrintable(enumLabel(bitrate)))
                << settingsWith(
                       {.audioFormat = AudioFormat::vorbis, .audioBitrate = bitrate, .audioRateMode = AudioRateMode::vbr})
                << 0 << QStringList{"-c:a", "libvorbis", "-q:a", QString::number(quality)};
        }
        QTest::newRow("vorbis cbr") << settingsWith({.audioFormat = AudioFormat::vorbis}) << 0
                                    << split("-c:a libvorbis -b:a 192k");
        QTest::newRow("opus cbr") << settingsWith({.audioFormat = AudioFormat::opus}) << 0
                                  << split("-c:a libopus -b:a 192k -vbr off");
        QTest::newRow("opus vbr") << settingsWith({.audioFormat = AudioFormat::opus,
                                                   .audioBitrate = AudioBitrate::k96,
                                                   .audioRateMode = AudioRateMode::vbr})
                                  << 0 << split("-c:a libopus -b:a 96k -vbr on");
        QTest::newRow("opus 640k falls back")
            << settingsWith({.audioFormat = AudioFormat::opus, .audioBitrate = AudioBitrate::k640}) << 0
            << split("-c:a libopus -b:a 128k -vbr off");
        QTest::newRow("flac") << settingsWith({.audioFormat = AudioFormat::flac}) << 0
                              << split("-c:a flac -compression_level 8");
        QTest::newRow("flac 16 bit") << settingsWith(
                                            {.audioFormat = AudioFormat::flac, .audioBitDepth = AudioBitDepth::bit16})
                                     << 0 << split("-c:a flac -compression_level 8 -sample_fmt s16");
        QTest::newRow("flac 24 bit") << settingsWith(
                                            {.audioFormat = AudioFormat::flac, .audioBitDepth = AudioBitDepth::bit24})
                                     << 0 << split("-c:a flac -compression_level 8 -sample_fmt s32");
        QTest::newRow("ac3 stored 64k uses its fallback")
            << ExportSettings({.audioFormat = AudioFormat::ac3, .audioBitrate = AudioBitrate::k64}) << 0
            << split("-c:a ac3 -b:a 384k");
        QTest::newRow("stored bit depth ignored for aac")
            << ExportSettings({.audioBitDepth = AudioBitDepth::bit24}) << 0 << split("-c:a aac -b:a 192k");
        QTest::newRow("mono 22.05 kHz") << settingsWith({.audioChannelMode = AudioChannelMode::mono,
                                                         .audioSampleRate = AudioSampleRate::hz22050})
                                        << 0 << split("-c:a aac -b:a 192k -ac 1 -ar 22050");
        QTest::newRow("stereo 44.1 kHz") << settingsWith({.audioChannelMode = AudioChannelMode::stereo,
                                                          .audioSampleRate = AudioSampleRate::hz44100})
                                         << 0 << split("-c:a aac -b:a 192k -ac 2 -ar 44100");
        QTest::newRow("48 kHz") << settingsWith({.audioSampleRate = AudioSampleRate::hz48000}) << 0
                                << split("-c:a aac -b:a 192k -ar 48000");
        QTest::newRow("96 kHz flac 24 bit") << settingsWith({.audioFormat = AudioFormat::flac,
                                                             .audioSampleRate = AudioSampleRate::hz96000,
                                                             .audioBitDepth = AudioBitDepth::bit24})
                                            << 0 << split("-c:a flac -compression_level 8 -ar 96000 -sample_fmt s32");
        // loudnorm resamples to 192 kHz: the source's rate is kept.
        QTest::newRow("normalized at the source rate")
            << settingsWith({.audioNormalization = true}) << 44100 << split("-c:a aac -b:a 192k -ar 44100");
        QTest::newRow("normalized, source rate unknown")
            << settingsWith({.audioNormalization = true}) << 0 << split("-c:a aac -b:a 192k -ar 48000");
        QTest::newRow("normalized at a chosen rate")
            << settingsWith({.audioSampleRate = AudioSampleRate::hz22050, .audioNormalization = true}) << 44100
            << split("-c:a aac -b:a 192k -ar 22050");
    }
    void audioEncodeArguments()
    {
        QFETCH(ExportSettings, settings);
        QFETCH(int, sourceRate);
        QFETCH(QStringList, expected);
        const auto rate = sourceRate > 0 ? std::optional<int>(sourceRate) : std::nullopt;
        QCOMPARE(FfmpegCommandBuilder().audioEncodeArguments(settings, rate), expected);
    }

    void subtitleFilter_data()
    {
        QTest::addColumn<ExportSettings>("settings");
        QTest::addColumn<int>("frameHeight");  // 0: unknown
        QTest::addColumn<QString>("expected");
        const QString file = QStringLiteral("subtitles=filename=/work/sub.srt");
        QTest::newRow("no style") << ExportSettings::defaults() << 1080 << file;
        QTest::newRow("style") << settingsWith({.overrideSubtitleStyle = true}) << 1080
                               << file + ":force_style='Fontsize=28,Alignment=2,MarginV=40,Outline=2,Shadow=0'";
        QTest::newRow("margin 600 fits 1080")
            << settingsWith({.overrideSubtitleStyle = true, .subtitleVerticalMargin = 600}) << 1080
            << file + ":force_style='Fontsize=28,Alignment=2,MarginV=600,Outline=2,Shadow=0'";
        QTest::newRow("low frame clamps to 0")
            << settingsWith({.overrideSubtitleStyle = true, .subtitleFontSize = 80, .subtitleVerticalMargin = 50})
            << 120 << file + ":force_style='Fontsize=80,Alignment=2,MarginV=0,Outline=2,Shadow=0'";
        QTest::newRow("margin limited by a 606 frame")
            << settingsWith({.overrideSubtitleStyle = true, .subtitleFontSize = 100, .subtitleVerticalMargin = 500})
            << 606 << file + ":force_style='Fontsize=100,Alignment=2,MarginV=406,Outline=2,Shadow=0'";
        QTest::newRow("unknown frame keeps the margin")
            << settingsWith({.overrideSubtitleStyle = true, .subtitleFontSize = 80, .subtitleVerticalMargin = 500}) << 0
            << file + ":force_style='Fontsize=80,Alignment=2,MarginV=500,Outline=2,Shadow=0'";
        QTest::newRow("clamped values, top")
            << settingsWith({.overrideSubtitleStyle = true,
                             .subtitleFontSize = 4,
                             .subtitlePosition = SubtitleVerticalPosition::top,
                             .subtitleVerticalMargin = 900,
                             .subtitleOutline = 30,
                             .subtitleShadow = -3})
            << 2160 << file + ":force_style='Fontsize=8,Alignment=8,MarginV=600,Outline=20,Shadow=0'";
        QTest::newRow("center") << settingsWith({.overrideSubtitleStyle = true,
                                                 .subtitlePosition = SubtitleVerticalPosition::center,
                                                 .subtitleShadow = 3})
                                << 1080 << file + ":force_style='Fontsize=28,Alignment=5,MarginV=40,Outline=2,Shadow=3'";
    }
    void subtitleFilter()
    {
        QFETCH(ExportSettings, settings);
        QFETCH(int, frameHeight);
        QFETCH(QString, expected);
        const auto height = frameHeight > 0 ? std::optional<int>(frameHeight) : std::nullopt;
        QCOMPARE(FfmpegCommandBuilder().subtitleFilter(QStringLiteral("/work/sub.srt"), settings, height), expected);
    }

    void subtitlePathEscaping()
    {
        const QString filter = FfmpegCommandBuilder().subtitleFilter(QStringLiteral("/a b/it's,x:y[1];%\\.srt"),
                                                                     ExportSettings::defaults(), std::nullopt);
        QCOMPARE(filter, QStringLiteral("subtitles=filename=/a b/it\\\\\\'s\\,x\\\\:y\\[1\\]\\;%\\\\\\\\.srt"));
    }

    void subtitleFrameHeight_data()
    {
        QTest::addColumn<int>("width");  // 0: unknown
        QTest::addColumn<int>("height");
        QTest::addColumn<ClipTransformSettings>("transform");
        QTest::addColumn<int>("expected");  // 0: none
        using T = ClipTransformSettings::Patch;
        const auto with = [](const T& patch) { return ClipTransformSettings::defaults().copyWith(patch); };
        const auto plain = ClipTransformSettings::defaults();
        QTest::newRow("unknown width") << 0 << 1080 << plain << 0;
        QTest::newRow("unknown height") << 1920 << 0 << plain << 0;
        QTest::newRow("plain") << 1920 << 1080 << plain << 1080;
        QTest::newRow("rotated clockwise") << 1920 << 1080 << with({.rotation = ClipRotation::clockwise90}) << 1920;
        QTest::newRow("rotated counter-clockwise")
            << 1920 << 1080 << with({.rotation = ClipRotation::counterClockwise90}) << 1920;
        QTest::newRow("rotated 180") << 1920 << 1080 << with({.rotation = ClipRotation::rotate180}) << 1080;
        QTest::newRow("crop")
            << 1920 << 1080
            << with({.cropLeft = 192, .cropRight = 192, .cropTop = 108, .cropBottom = 108, .cropEnabled = true}) << 864;
        QTest::newRow("crop switched off") << 1920 << 1080 << with({.cropTop = 108, .cropEnabled = false}) << 1080;
        QTest::newRow("crop rotated") << 1920 << 1080
                                      << with({.rotation = ClipRotation::clockwise90, .cropLeft = 320, .cropEnabled = true})
                                      << 1600;
        QTest::newRow("crop beyond the frame")
            << 1920 << 1080 << with({.cropTop = 900, .cropBottom = 900, .cropEnabled = true}) << 4;
        QTest::newRow("portrait") << 1920 << 1080 << with({.motionCropEnabled = true}) << 1080;
        QTest::newRow("portrait rotated")
            << 1920 << 1080 << with({.rotation = ClipRotation::clockwise90, .motionCropEnabled = true}) << 606;
        QTest::newRow("portrait of a portrait source") << 1080 << 1920 << with({.motionCropEnabled = true}) << 1920;
        QTest::newRow("portrait inside a crop")
            << 1920 << 1080 << with({.cropTop = 540, .cropEnabled = true, .motionCropEnabled = true}) << 540;
        QTest::newRow("output size") << 1920 << 1080
                                     << with({.rotation = ClipRotation::clockwise90,
                                              .outputResolutionOverrideEnabled = true,
                                              .outputWidth = 1281,
                                              .outputHeight = 721})
                                     << 720;
        QTest::newRow("output size off") << 1920 << 1080 << with({.outputWidth = 1280, .outputHeight = 720}) << 1080;
        QTest::newRow("output size with one side")
            << 1920 << 1080 << with({.outputResolutionOverrideEnabled = true, .outputHeight = 720}) << 1080;
    }
    void subtitleFrameHeight()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(ClipTransformSettings, transform);
        QFETCH(int, expected);
        const auto w = width > 0 ? std::optional<int>(width) : std::nullopt;
        const auto h = height > 0 ? std::optional<int>(height) : std::nullopt;
        const auto result = FfmpegCommandBuilder().subtitleFrameHeight(clipNamed("c", transform), h, w);
        QCOMPARE(result.value_or(0), expected);
    }

    void sanitizeFileName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Intro"
                               << "Intro";
        QTest::newRow("trimmed") << "  Intro  "
                                 << "Intro";
        QTest::newRow("reserved characters") << "a<b>c:d\"e/f\\g|h?i*j"
                                             << "a_b_c_d_e_f_g_h_i_j";
        QTest::newRow("runs of underscores") << "a__b_<>_c"
                                             << "a_b_c";
        QTest::newRow("control characters") << QString::fromUtf8(
                                                   "a\x01"
                                                   "b\x1f"
                                                   "c")
                                            << "a_b_c";
        QTest::newRow("tab is a control character") << "a\tb"
                                                    << "a_b";
        QTest::newRow("two spaces") << "a  b"
                                    << "a b";
        QTest::newRow("unicode spaces") << QString::fromUtf8("a\u00a0\u2003b") << "a b";
        QTest::newRow("trailing dots, spaces and underscores") << "take 1. _ ."
                                                               << "take 1";
        QTest::newRow("leading dot kept") << ".hidden"
                                          << ".hidden";
        QTest::newRow("only dots") << "...."
                                   << "clip";
        QTest::newRow("only spaces") << "    "
                                     << "clip";
        QTest::newRow("empty") << ""
                               << "clip";
        QTest::newRow("only reserved") << "???"
                                       << "clip";
        // Names that need nothing come back as they are; one character more
        // and they do not.
        QTest::newRow("clean: words, digits, punctuation") << "clip 12 (take-3) #a.b_c"
                                                           << "clip 12 (take-3) #a.b_c";
        QTest::newRow("clean: single spaces and underscores") << "_a b_c d"
                                                              << "_a b_c d";
        QTest::newRow("clean: one character") << "x"
                                              << "x";
        QTest::newRow("ends with an underscore") << "a b_"
                                                 << "a b";
        QTest::newRow("ends with a space") << "a b "
                                           << "a b";
        QTest::newRow("starts with a space") << " a b"
                                             << "a b";
        QTest::newRow("underscore run at the end") << "a__"
                                                   << "a";
        QTest::newRow("delete character kept") << QString::fromUtf8(
                                                      "a"
                                                      "b")
                                               << QString::fromUtf8(
                                                      "a"
                                                      "b");
        QTest::newRow("non-ASCII letters kept")
            << QString::fromUtf8("Café ünd 東京") << QString::fromUtf8("Café ünd 東京");
        QTest::newRow("non-ASCII space at the end") << QString::fromUtf8("a　") << "a";
    }
    void sanitizeFileName()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(FfmpegCommandBuilder::sanitizeFileName(text), expected);
    }

    void outputPath_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("clipName");
        QTest::addColumn<QString>("override");
        QTest::addColumn<ExportSettings>("settings");
        QTest::addColumn<QString>("expected");
        const QString none;
        const auto fastCopy = settingsWith({.mode = ProcessingMode::fastCopy});
        QTest::newRow("accurate mp4") << "/media/My Movie.mkv"
                                      << "Intro: part 1" << none << ExportSettings::defaults()
                                      << "/out/My Movie_Intro_ part 1.mp4";
        QTest::newRow("mkv container") << "/media/a.mp4"
                                       << "x" << none << settingsWith({.container = OutputContainer::mkv})
                                       << "/out/a_x.mkv";
        QTest::newRow("webp container") << "/media/a.mp4"
                                        << "x" << none << settingsWith({.container = OutputContainer::webp})
                                        << "/out/a_x.webp";
        QTest::newRow("fast copy keeps the case") << "/media/clip.MOV"
                                                  << "x" << none << fastCopy << "/out/clip_x.MOV";
        QTest::newRow("fast copy without extension") << "/media/raw"
                                                     << "x" << none << fastCopy << "/out/raw_x.mkv";
        QTest::newRow("fast copy, leading dot") << "/media/.take"
                                                << "x" << none << fastCopy << "/out/.take_x.mkv";
        QTest::newRow("fast copy audio only")
            << "/media/a.webm"
            << "x" << none
            << settingsWith({.mode = ProcessingMode::fastCopy, .exportStreamMode = ExportStreamMode::audioOnly})
            << "/out/a_x.webm";
        const std::pair<AudioFormat, const char*> audio[] = {{AudioFormat::aac, "m4a"},   {AudioFormat::mp3, "mp3"},
                                                             {AudioFormat::opus, "opus"}, {AudioFormat::flac, "flac"},
                                                             {AudioFormat::ac3, "ac3"},   {AudioFormat::vorbis, "ogg"}};
        for (const auto& [format, ext] : audio) {
            QTest::addRow("audio only %s", ext)
                << "/media/a.mp4"
                << "x" << none << settingsWith({.audioFormat = format, .exportStreamMode = ExportStreamMode::audioOnly})
                << QStringLiteral("/out/a_x.") + ext;
        }
        QTest::newRow("clip name of dots") << "/media/a.mp4"
                                           << "..." << none << ExportSettings::defaults() << "/out/a_clip.mp4";
        QTest::newRow("clip name of spaces") << "/media/a.mp4"
                                             << "   " << none << ExportSettings::defaults() << "/out/a_clip.mp4";
        QTest::newRow("clip name with a tab") << "/media/a.mp4"
                                              << "b\tc  d" << none << ExportSettings::defaults() << "/out/a_b_c d.mp4";
        QTest::newRow("input name sanitized") << "/media/a:b?.mp4"
                                              << "x" << none << ExportSettings::defaults() << "/out/a_b_x.mp4";
        QTest::newRow("override takes the output extension")
            << "/media/a.mp4"
            << "x"
            << "final cut.mov" << ExportSettings::defaults() << "/out/final cut.mp4";
        QTest::newRow("override keeps only the name") << "/media/a.mp4"
                                                      << "x"
                                                      << "a/b" << ExportSettings::defaults() << "/out/b.mp4";
        QTest::newRow("override trimmed") << "/media/a.mp4"
                                          << "x"
                                          << "  take.mkv  " << ExportSettings::defaults() << "/out/take.mp4";
        QTest::newRow("override sanitized") << "/media/a.mp4"
                                            << "x"
                                            << "q?r.mp4" << ExportSettings::defaults() << "/out/q_r.mp4";
        QTest::newRow("blank override ignored") << "/media/a.mp4"
                                                << "x"
                                                << "   " << ExportSettings::defaults() << "/out/a_x.mp4";
        QTest::newRow("override in fast copy") << "/media/a.MOV"
                                               << "x"
                                               << "b.mp4" << fastCopy << "/out/b.MOV";
#ifndef Q_OS_WIN
        QTest::newRow("backslash is no folder here") << "/media/a.mp4"
                                                     << "x"
                                                     << "a\\b.mov" << ExportSettings::defaults() << "/out/a_b.mp4";
#endif
    }
    void outputPath()
    {
        QFETCH(QString, input);
        QFETCH(QString, clipName);
        QFETCH(QString, override);
        QFETCH(ExportSettings, settings);
        QFETCH(QString, expected);
        ClipItem clip = clipNamed(clipName);
        if (!override.isNull()) clip = clip.copyWith({.outputFileNameOverride = override});
        QCOMPARE(FfmpegCommandBuilder().makeOutputPath(clip, input, QStringLiteral("/out"), settings), expected);
        // The built command writes the same file.
        const ExportCommand command = FfmpegCommandBuilder().build(clip, input, QStringLiteral("/out"), settings, {});
        QCOMPARE(command.outputPath(), expected);
        QCOMPARE(command.arguments().back(), expected);
    }

    void joinedOutputPath()
    {
        const FfmpegCommandBuilder builder;
        const auto mkv = settingsWith({.container = OutputContainer::mkv});
        QCOMPARE(builder.makeJoinedOutputPath("/m/show.mp4", std::nullopt, "/out", mkv),
                 QStringLiteral("/out/show_Vesked.mkv"));
        QCOMPARE(builder.makeJoinedOutputPath("/m/show.mp4", QStringLiteral("Best of.mov"), "/out/", mkv),
                 QStringLiteral("/out/Best of.mkv"));
        QCOMPARE(builder.makeJoinedOutputPath("/m/show.mp4", QStringLiteral(" "), "/out", mkv),
                 QStringLiteral("/out/show_Vesked.mkv"));
        QCOMPARE(builder.makeJoinedOutputPath("/m/show.TS", std::nullopt, "",
                                              settingsWith({.mode = ProcessingMode::fastCopy})),
                 QStringLiteral("show_Vesked.TS"));
    }

    // Names past the file system's 255 bytes are cut between graphemes to
    // leave 16 bytes for a temporary suffix; the extension (and the joined
    // suffix) stay, and the cut end loses its spaces, dots and underscores.
    void longNamesAreCutToFit_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("clipName");
        QTest::addColumn<QString>("override");
        QTest::addColumn<bool>("joined");
        QTest::addColumn<QString>("expected");  // the file name; empty: as long as it fits
        const QString none;
        const QString repeated300 = QString(300, QLatin1Char('x'));
        QTest::newRow("300 characters") << "/m/a.mp4" << repeated300 << none << false
                                        << "a_" + QString(233, QLatin1Char('x')) + ".mp4";
        QString emoji;
        for (int i = 0; i < 62; ++i) emoji += QStringLiteral("\U0001F600");
        QString combining;
        for (int i = 0; i < 100; ++i) combining += QStringLiteral("e\u0301");
        const QString cjk(100, QChar(0x6F22));
        QString families;
        for (int i = 0; i < 20; ++i) families += QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
#ifndef Q_OS_WIN
        QTest::newRow("62 emoji") << "/m/a.mp4" << emoji << none << false << "a_" + emoji.left(58 * 2) + ".mp4";
        QTest::newRow("combining marks stay with their letter")
            << "/m/a.mp4" << combining << none << false << "a_" + combining.left(77 * 2) + ".mp4";
        QTest::newRow("CJK") << "/m/a.mp4" << cjk << none << false << "a_" + cjk.left(77) + ".mp4";
        QTest::newRow("joined emoji sequences stay whole")
            << "/m/a.mp4" << families << none << false << "a_" + families.left(12 * 8) + ".mp4";
#else
        QTest::newRow("62 emoji") << "/m/a.mp4" << emoji << none << false << "a_" + emoji + ".mp4";
        QTest::newRow("combining marks stay with their letter")
            << "/m/a.mp4" << combining << none << false << "a_" + combining.left(116 * 2) + ".mp4";
        QTest::newRow("CJK") << "/m/a.mp4" << cjk << none << false << "a_" + cjk + ".mp4";
        QTest::newRow("joined emoji sequences stay whole")
            << "/m/a.mp4" << families << none << false << "a_" + families.left(29 * 8) + ".mp4";
#endif
        QTest::newRow("the cut end loses its spaces and dots")
            << "/m/a.mp4" << QString(232, QLatin1Char('x')) + " ._zzzz" << none << false
            << "a_" + QString(232, QLatin1Char('x')) + ".mp4";
        QTest::newRow("a long input name leaves the clip name out")
            << "/m/" + QString(250, QLatin1Char('v')) + ".mp4"
            << "intro" << none << false << QString(235, QLatin1Char('v')) + ".mp4";
        QTest::newRow("long override") << "/m/a.mp4"
                                       << "x" << QString(300, QLatin1Char('o')) + ".mov" << false
                                       << QString(235, QLatin1Char('o')) + ".mp4";
        QTest::newRow("joined, long input name")
            << "/m/" + QString(300, QLatin1Char('v')) + ".mp4"
            << "x" << none << true << QString(228, QLatin1Char('v')) + "_Vesked.mp4";
        QTest::newRow("joined, long override") << "/m/a.mp4"
                                               << "x" << emoji + emoji << true << QString();
        QTest::newRow("short names as they were") << "/m/a.mp4"
                                                  << "intro" << none << false << "a_intro.mp4";
    }
    void longNamesAreCutToFit()
    {
        QFETCH(QString, input);
        QFETCH(QString, clipName);
        QFETCH(QString, override);
        QFETCH(bool, joined);
        QFETCH(QString, expected);
        ClipItem clip = clipNamed(clipName);
        if (!override.isNull()) clip = clip.copyWith({.outputFileNameOverride = override});
        QTemporaryDir dir;
        const FfmpegCommandBuilder builder;
        const QString path = joined ? builder.makeJoinedOutputPath(input, clip.outputFileNameOverride(), dir.path(),
                                                                   ExportSettings::defaults())
                                    : builder.makeOutputPath(clip, input, dir.path(), ExportSettings::defaults());
        const QString name = path.mid(dir.path().size() + 1);
        QCOMPARE(path, dir.filePath(name));
        if (!expected.isEmpty()) QCOMPARE(name, expected);
        QVERIFY(name.endsWith(QStringLiteral(".mp4")));
#ifdef Q_OS_WIN
        QVERIFY(name.size() <= 239);
#else
        QVERIFY(name.toUtf8().size() <= 239);
#endif
        // The name, and the name with a 16-byte suffix, can be created.
        for (const QString& candidate : {name, name + QStringLiteral(".tmp-0123456789a")}) {
            QFile file(dir.filePath(candidate));
            QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
        }
    }

    void displayCommand()
    {
        const ExportCommand command(
            {.outputPath = "/out/a b.mp4",
             .arguments = {"-i", "/in/My Movie.mp4", "-vf", "crop=w=10", "say \"hi\" now", "x\"y", "/out/a b.mp4"}});
        QCOMPARE(command.asDisplayCommand("/opt/my tools/ffmpeg"),
                 QStringLiteral("\"/opt/my tools/ffmpeg\" -i \"/in/My Movie.mp4\" -vf crop=w=10 "
                                "\"say \\\"hi\\\" now\" x\"y \"/out/a b.mp4\""));
        QCOMPARE(ExportCommand().asDisplayCommand("ffmpeg"), QStringLiteral("ffmpeg"));
        QCOMPARE(FfmpegCommandBuilder()
                     .build(clipNamed("x"), "/in/a.mp4", "/out",
                            settingsWith({.encodingPriority = EncodingPriority::high}), {})
                     .priority(),
                 EncodingPriority::high);
    }

    // The SRT's folder and name hold every character the filter parser
    // treats specially; ffmpeg must open that file and draw its cue.
    void burnsSubtitleWithAwkwardFileName()
    {
        const QString source = fixtures::media(QStringLiteral("black_320x240.mp4"),
                                               {"-f", "lavfi", "-i", "color=c=black:s=320x240:r=10:d=2", "-c:v",
                                                "libx264", "-pix_fmt", "yuv420p"});
        QVERIFY(!source.isEmpty());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("sub's [dir]"));
        QVERIFY(QDir().mkpath(folder));
        const QString srt = folder + QStringLiteral("/it's a,b:c[;]%\\x.srt");
        QFile file(srt);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("1\n00:00:00,500 --> 00:00:01,500\nHELLO WORLD\n\n");
        file.close();

        const auto settings =
            settingsWith({.mode = ProcessingMode::burnSubtitles, .overrideSubtitleStyle = true, .subtitleFontSize = 48});
        const ExportCommand command =
            FfmpegCommandBuilder().build(clipNamed("burn"), source, dir.path(), settings,
                                         {.source = {.frameRate = 10, .width = 320, .height = 240},
                                          .subtitleFilePath = srt});
        QByteArray err;
        QCOMPARE(fixtures::run(fixtures::ffmpeg(), command.arguments(), nullptr, &err), 0);
        QVERIFY2(err.isEmpty() || !err.contains("Unable to open"), err.constData());

        const QList<double> brightness = frameBrightness(command.outputPath(), 320, 240);
        QCOMPARE(brightness.size(), 20);
        QVERIFY2(brightness.at(10) > brightness.at(2) + 1.0, qPrintable(QString::number(brightness.at(10))));
        QVERIFY(brightness.at(10) > brightness.at(18) + 1.0);
    }
};

QTEST_GUILESS_MAIN(ExportArgumentsTest)
#include "test_export_arguments.moc"
