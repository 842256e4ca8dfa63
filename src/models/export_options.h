/*
 * Declares the export option enumerations, each with an EnumTraits table of JSON name, display
 * label and FFmpeg name. It also declares the exporttables arrays that tie them together: encoder
 * to codec and quality flags, codec to default encoder and preset bit rates, container to accepted
 * codecs, and audio format to extension, bit rates and choices. Each coupling table has one row
 * per enumerator in declared order, so row() reaches a value's row by its enumIndex without
 * searching. The constexpr queries read those rows directly, and export_options.cpp asserts at
 * compile time that the ordering and the defaults hold together.
 */
#pragma once

#include <array>
#include <span>
#include <string_view>

#include <QList>
#include <QString>

#include "models/enum_table.h"

// The export option enumerations and the fixed tables that tie them together.
// Each enumeration's rows stand in declared order; lists of values are
// offered and searched in that order.

namespace pellorin {

// Project files store the JSON names, and enumFromName compares them exactly, so renaming one
// stops files holding the old name from matching.
enum class ProcessingMode { fastCopy, accurateEncode, burnSubtitles };

template <>
struct EnumTraits<ProcessingMode> {
    using E = EnumEntry<ProcessingMode>;
    // No FFmpeg names here; enumFfmpegName returns an empty string for each.
    static constexpr std::array entries{
        E{ProcessingMode::fastCopy, "fastCopy", "Fast Copy"},
        E{ProcessingMode::accurateEncode, "accurateEncode", "Accurate"},
        E{ProcessingMode::burnSubtitles, "burnSubtitles", "Subtitles"},
    };
};

// The FFmpeg name is the muxer looked for in the FFmpeg build.
enum class OutputContainer { mp4, mkv, avif, apng, webp };

template <>
struct EnumTraits<OutputContainer> {
    using E = EnumEntry<OutputContainer>;
    // The JSON name also gives the output file extension; only mkv has a different muxer name,
    // matroska.
    static constexpr std::array entries{
        E{OutputContainer::mp4, "mp4", "MP4", "mp4"},     E{OutputContainer::mkv, "mkv", "MKV", "matroska"},
        E{OutputContainer::avif, "avif", "AVIF", "avif"}, E{OutputContainer::apng, "apng", "APNG", "apng"},
        E{OutputContainer::webp, "webp", "WEBP", "webp"},
    };
};

// Enumerator order must match the videoCodecs rows, which row() reads by position.
enum class VideoCodec { h264, h265, av1, h266, ffv1, apng, webp };

template <>
struct EnumTraits<VideoCodec> {
    using E = EnumEntry<VideoCodec>;
    // Codecs carry no FFmpeg name; the encoder rows supply what -c:v receives.
    static constexpr std::array entries{
        E{VideoCodec::h264, "h264", "H.264"},
        E{VideoCodec::h265, "h265", "H.265"},
        E{VideoCodec::av1, "av1", "AV1"},
        E{VideoCodec::h266, "h266", "H.266 / VVC"},
        E{VideoCodec::ffv1, "ffv1", "FFV1 Lossless"},
        E{VideoCodec::apng, "apng", "APNG"},
        E{VideoCodec::webp, "webp", "WebP"},
    };
};

// The FFmpeg name is the encoder passed to -c:v.
enum class VideoEncoder {
    // Encoders stand grouped by codec, in the same order as the videoEncoders rows. codecEncoders
    // offers them in this order, so each group starts with its codec's default encoder.
    libx264,
    h264Nvenc,
    h264Qsv,
    h264Amf,
    h264Mf,
    libopenh264,
    libx265,
    hevcNvenc,
    hevcQsv,
    hevcAmf,
    hevcMf,
    // libaomAv1 is one of the four encoders that needsEvenSides lets take odd picture sides.
    libaomAv1,
    av1Nvenc,
    libvvenc,
    ffv1,
    apng,
    libwebpAnim,
};

template <>
struct EnumTraits<VideoEncoder> {
    using E = EnumEntry<VideoEncoder>;
    // The FFmpeg name can differ in spelling from the JSON name, as libaom-av1 against libaomAv1,
    // so only enumFfmpegName's result belongs on an FFmpeg command line.
    static constexpr std::array entries{
        E{VideoEncoder::libx264, "libx264", "x264 (libx264)", "libx264"},
        E{VideoEncoder::h264Nvenc, "h264Nvenc", "NVIDIA NVENC (h264_nvenc)", "h264_nvenc"},
        E{VideoEncoder::h264Qsv, "h264Qsv", "Intel Quick Sync (h264_qsv)", "h264_qsv"},
        E{VideoEncoder::h264Amf, "h264Amf", "AMD AMF (h264_amf)", "h264_amf"},
        E{VideoEncoder::h264Mf, "h264Mf", "Media Foundation (h264_mf)", "h264_mf"},
        E{VideoEncoder::libopenh264, "libopenh264", "OpenH264 (libopenh264)", "libopenh264"},
        E{VideoEncoder::libx265, "libx265", "x265 (libx265)", "libx265"},
        E{VideoEncoder::hevcNvenc, "hevcNvenc", "NVIDIA NVENC (hevc_nvenc)", "hevc_nvenc"},
        E{VideoEncoder::hevcQsv, "hevcQsv", "Intel Quick Sync (hevc_qsv)", "hevc_qsv"},
        E{VideoEncoder::hevcAmf, "hevcAmf", "AMD AMF (hevc_amf)", "hevc_amf"},
        E{VideoEncoder::hevcMf, "hevcMf", "Media Foundation (hevc_mf)", "hevc_mf"},
        E{VideoEncoder::libaomAv1, "libaomAv1", "libaom AV1 (libaom-av1)", "libaom-av1"},
        E{VideoEncoder::av1Nvenc, "av1Nvenc", "NVIDIA NVENC AV1 (av1_nvenc)", "av1_nvenc"},
        E{VideoEncoder::libvvenc, "libvvenc", "VVenC (libvvenc)", "libvvenc"},
        E{VideoEncoder::ffv1, "ffv1", "FFV1 Lossless (ffv1)", "ffv1"},
        E{VideoEncoder::apng, "apng", "APNG (apng)", "apng"},
        E{VideoEncoder::libwebpAnim, "libwebpAnim", "Animated WebP (libwebp_anim)", "libwebp_anim"},
    };
};

// Positions 0 to 3 index the four-entry VideoCodecRow::presetBitrates, so a new preset needs that
// array widened in every codec row.
enum class QualityPreset { small, balanced, highQuality, nearLossless };

template <>
struct EnumTraits<QualityPreset> {
    using E = EnumEntry<QualityPreset>;
    static constexpr std::array entries{
        E{QualityPreset::small, "small", "Small"},
        E{QualityPreset::balanced, "balanced", "Balanced"},
        E{QualityPreset::highQuality, "highQuality", "High Quality"},
        E{QualityPreset::nearLossless, "nearLossless", "Near Lossless"},
    };
};

// The FFmpeg name is the encoder passed to -c:a.
enum class AudioFormat { aac, mp3, opus, flac, ac3, vorbis };

template <>
struct EnumTraits<AudioFormat> {
    using E = EnumEntry<AudioFormat>;
    // The FFmpeg name differs from the JSON name for mp3, opus and vorbis, as libmp3lame for mp3.
    static constexpr std::array entries{
        E{AudioFormat::aac, "aac", "AAC", "aac"},        E{AudioFormat::mp3, "mp3", "MP3", "libmp3lame"},
        E{AudioFormat::opus, "opus", "Opus", "libopus"}, E{AudioFormat::flac, "flac", "FLAC", "flac"},
        E{AudioFormat::ac3, "ac3", "AC-3", "ac3"},       E{AudioFormat::vorbis, "vorbis", "Vorbis", "libvorbis"},
    };
};

// Position i pairs with audioBitrateKbps[i]: k224 is position 7, which holds 224.
enum class AudioBitrate { k64, k80, k96, k112, k128, k160, k192, k224, k256, k320, k384, k448, k512, k640 };

template <>
struct EnumTraits<AudioBitrate> {
    using E = EnumEntry<AudioBitrate>;
    // Each FFmpeg name is the kilobit rate with a k suffix.
    static constexpr std::array entries{
        E{AudioBitrate::k64, "k64", "64k", "64k"},     E{AudioBitrate::k80, "k80", "80k", "80k"},
        E{AudioBitrate::k96, "k96", "96k", "96k"},     E{AudioBitrate::k112, "k112", "112k", "112k"},
        E{AudioBitrate::k128, "k128", "128k", "128k"}, E{AudioBitrate::k160, "k160", "160k", "160k"},
        E{AudioBitrate::k192, "k192", "192k", "192k"}, E{AudioBitrate::k224, "k224", "224k", "224k"},
        E{AudioBitrate::k256, "k256", "256k", "256k"}, E{AudioBitrate::k320, "k320", "320k", "320k"},
        E{AudioBitrate::k384, "k384", "384k", "384k"}, E{AudioBitrate::k448, "k448", "448k", "448k"},
        E{AudioBitrate::k512, "k512", "512k", "512k"}, E{AudioBitrate::k640, "k640", "640k", "640k"},
    };
};

// Only mp3, opus and vorbis have rows that allow a choice of vbr.
enum class AudioRateMode { cbr, vbr };

template <>
struct EnumTraits<AudioRateMode> {
    using E = EnumEntry<AudioRateMode>;
    static constexpr std::array entries{
        E{AudioRateMode::cbr, "cbr", "CBR"},
        E{AudioRateMode::vbr, "vbr", "VBR"},
    };
};

// The FFmpeg name is the channel count passed to -ac; empty for the source's.
enum class AudioChannelMode { source, mono, stereo };

template <>
struct EnumTraits<AudioChannelMode> {
    using E = EnumEntry<AudioChannelMode>;
    static constexpr std::array entries{
        E{AudioChannelMode::source, "source", "Source"},
        E{AudioChannelMode::mono, "mono", "Mono", "1"},
        E{AudioChannelMode::stereo, "stereo", "Stereo", "2"},
    };
};

// The FFmpeg name is the rate in hertz passed to -ar; empty for the source's.
enum class AudioSampleRate { source, hz22050, hz44100, hz48000, hz96000 };

template <>
struct EnumTraits<AudioSampleRate> {
    using E = EnumEntry<AudioSampleRate>;
    static constexpr std::array entries{
        E{AudioSampleRate::source, "source", "Source"},
        E{AudioSampleRate::hz22050, "hz22050", "22.05 kHz", "22050"},
        E{AudioSampleRate::hz44100, "hz44100", "44.1 kHz", "44100"},
        E{AudioSampleRate::hz48000, "hz48000", "48 kHz", "48000"},
        E{AudioSampleRate::hz96000, "hz96000", "96 kHz", "96000"},
    };
};

// The FFmpeg name is the sample format passed to -sample_fmt; empty for the
// source's.
enum class AudioBitDepth { source, bit16, bit24 };

template <>
struct EnumTraits<AudioBitDepth> {
    using E = EnumEntry<AudioBitDepth>;
    // 24-bit asks FFmpeg for s32, since its sample formats have no 24-bit one.
    static constexpr std::array entries{
        E{AudioBitDepth::source, "source", "Source"},
        E{AudioBitDepth::bit16, "bit16", "16-bit", "s16"},
        E{AudioBitDepth::bit24, "bit24", "24-bit", "s32"},
    };
};

enum class ExportStreamMode { full, videoOnly, audioOnly };

template <>
struct EnumTraits<ExportStreamMode> {
    using E = EnumEntry<ExportStreamMode>;
    static constexpr std::array entries{
        E{ExportStreamMode::full, "full", "Full"},
        E{ExportStreamMode::videoOnly, "videoOnly", "Video only"},
        E{ExportStreamMode::audioOnly, "audioOnly", "Audio only"},
    };
};

enum class ExportOutputType { clips, joined };

template <>
struct EnumTraits<ExportOutputType> {
    using E = EnumEntry<ExportOutputType>;
    static constexpr std::array entries{
        E{ExportOutputType::clips, "clips", "Clips"},
        E{ExportOutputType::joined, "joined", "Joined"},
    };
};

// The FFmpeg name is the Windows priority class given to the ffmpeg process.
enum class EncodingPriority { idle, belowNormal, normal, aboveNormal, high };

template <>
struct EnumTraits<EncodingPriority> {
    using E = EnumEntry<EncodingPriority>;
    // The FFmpeg names are the priority class names spelled without spaces, unlike the labels.
    static constexpr std::array entries{
        E{EncodingPriority::idle, "idle", "Idle", "Idle"},
        E{EncodingPriority::belowNormal, "belowNormal", "Below Normal", "BelowNormal"},
        E{EncodingPriority::normal, "normal", "Normal", "Normal"},
        E{EncodingPriority::aboveNormal, "aboveNormal", "Above Normal", "AboveNormal"},
        E{EncodingPriority::high, "high", "High", "High"},
    };
};

// The FFmpeg name is the subtitle style's Alignment number (numpad layout).
enum class SubtitleVerticalPosition { bottom, center, top };

template <>
struct EnumTraits<SubtitleVerticalPosition> {
    using E = EnumEntry<SubtitleVerticalPosition>;
    static constexpr std::array entries{
        E{SubtitleVerticalPosition::bottom, "bottom", "Bottom", "2"},
        E{SubtitleVerticalPosition::center, "center", "Center", "5"},
        E{SubtitleVerticalPosition::top, "top", "Top", "8"},
    };
};

// ---------------------------------------------------------------------------
// Coupling tables.

namespace exporttables {

// One row per VideoEncoder, in declared order, tying an encoder to its codec and to the quality
// controls it takes.
struct VideoEncoderRow {
    VideoEncoder encoder;
    VideoCodec codec;
    bool usesBitrateQuality;  // takes a video bit rate (the preset picks one when none is given)
    // False only for the ffv1 and apng encoders.
    bool usesQualityPreset;
};

// libx264, libx265 and libaomAv1 take a preset but no bit rate, ffv1 and apng take neither, and
// every other encoder takes both.
inline constexpr std::array videoEncoders{
    VideoEncoderRow{VideoEncoder::libx264, VideoCodec::h264, false, true},
    VideoEncoderRow{VideoEncoder::h264Nvenc, VideoCodec::h264, true, true},
    VideoEncoderRow{VideoEncoder::h264Qsv, VideoCodec::h264, true, true},
    VideoEncoderRow{VideoEncoder::h264Amf, VideoCodec::h264, true, true},
    VideoEncoderRow{VideoEncoder::h264Mf, VideoCodec::h264, true, true},
    VideoEncoderRow{VideoEncoder::libopenh264, VideoCodec::h264, true, true},
    VideoEncoderRow{VideoEncoder::libx265, VideoCodec::h265, false, true},
    VideoEncoderRow{VideoEncoder::hevcNvenc, VideoCodec::h265, true, true},
    VideoEncoderRow{VideoEncoder::hevcQsv, VideoCodec::h265, true, true},
    VideoEncoderRow{VideoEncoder::hevcAmf, VideoCodec::h265, true, true},
    VideoEncoderRow{VideoEncoder::hevcMf, VideoCodec::h265, true, true},
    VideoEncoderRow{VideoEncoder::libaomAv1, VideoCodec::av1, false, true},
    VideoEncoderRow{VideoEncoder::av1Nvenc, VideoCodec::av1, true, true},
    VideoEncoderRow{VideoEncoder::libvvenc, VideoCodec::h266, true, true},
    VideoEncoderRow{VideoEncoder::ffv1, VideoCodec::ffv1, false, false},
    VideoEncoderRow{VideoEncoder::apng, VideoCodec::apng, false, false},
    VideoEncoderRow{VideoEncoder::libwebpAnim, VideoCodec::webp, true, true},
};

// One row per VideoCodec, in declared order.
struct VideoCodecRow {
    VideoCodec codec;
    // Must be an encoder whose row names this codec; defaultsCoherent asserts it.
    VideoEncoder defaultEncoder;
    // Video bit rate of each quality preset, in QualityPreset order; empty
    // where the codec takes none.
    std::array<std::string_view, 4> presetBitrates;
};

// h264 doubles its rate at each preset step; h265, av1 and h266 share 1600k, 3500k, 7000k, 14000k.
// The last three rows leave all four entries as empty views, so bitrateFor returns an empty string
// for them.
inline constexpr std::array videoCodecs{
    VideoCodecRow{VideoCodec::h264, VideoEncoder::libx264, {"2500k", "5000k", "10000k", "20000k"}},
    VideoCodecRow{VideoCodec::h265, VideoEncoder::libx265, {"1600k", "3500k", "7000k", "14000k"}},
    VideoCodecRow{VideoCodec::av1, VideoEncoder::libaomAv1, {"1600k", "3500k", "7000k", "14000k"}},
    VideoCodecRow{VideoCodec::h266, VideoEncoder::libvvenc, {"1600k", "3500k", "7000k", "14000k"}},
    VideoCodecRow{VideoCodec::ffv1, VideoEncoder::ffv1, {}},
    VideoCodecRow{VideoCodec::apng, VideoEncoder::apng, {}},
    VideoCodecRow{VideoCodec::webp, VideoEncoder::libwebpAnim, {}},
};

// The codec lists the containers accept, in the order containerCodecs offers them; as
// namespace-scope constexpr arrays they live for the whole program, so the spans pointing at them
// stay valid.
inline constexpr VideoCodec mp4Codecs[] = {VideoCodec::h264, VideoCodec::h265, VideoCodec::av1};
inline constexpr VideoCodec mkvCodecs[] = {VideoCodec::h264, VideoCodec::h265, VideoCodec::av1, VideoCodec::h266,
                                           VideoCodec::ffv1};
inline constexpr VideoCodec avifCodecs[] = {VideoCodec::av1};
inline constexpr VideoCodec apngCodecs[] = {VideoCodec::apng};
inline constexpr VideoCodec webpCodecs[] = {VideoCodec::webp};

// One row per OutputContainer, in declared order.
struct OutputContainerRow {
    OutputContainer container;
    std::span<const VideoCodec> codecs;  // accepted codecs, in order
    // Must be among codecs; defaultsCoherent asserts it.
    VideoCodec defaultCodec;
};

// mkv accepts the widest set, including h266 and ffv1; avif, apng and webp each accept exactly one
// codec.
inline constexpr std::array outputContainers{
    OutputContainerRow{OutputContainer::mp4, mp4Codecs, VideoCodec::h264},
    OutputContainerRow{OutputContainer::mkv, mkvCodecs, VideoCodec::h264},
    OutputContainerRow{OutputContainer::avif, avifCodecs, VideoCodec::av1},
    OutputContainerRow{OutputContainer::apng, apngCodecs, VideoCodec::apng},
    OutputContainerRow{OutputContainer::webp, webpCodecs, VideoCodec::webp},
};

// Shared by aac, opus and vorbis.
inline constexpr AudioBitrate aacBitrates[] = {AudioBitrate::k64,  AudioBitrate::k96,  AudioBitrate::k128,
                                               AudioBitrate::k160, AudioBitrate::k192, AudioBitrate::k256,
                                               AudioBitrate::k320, AudioBitrate::k384, AudioBitrate::k512};
// Only mp3 offers k80, k112 and k224.
inline constexpr AudioBitrate mp3Bitrates[] = {AudioBitrate::k64,  AudioBitrate::k80,  AudioBitrate::k96,
                                               AudioBitrate::k112, AudioBitrate::k128, AudioBitrate::k160,
                                               AudioBitrate::k192, AudioBitrate::k224, AudioBitrate::k256,
                                               AudioBitrate::k320};
// flac accepts only k320, so safeBitrate maps any other choice to k320.
inline constexpr AudioBitrate flacBitrates[] = {AudioBitrate::k320};
// ac3 offers four rates, from k192 to k640.
inline constexpr AudioBitrate ac3Bitrates[] = {AudioBitrate::k192, AudioBitrate::k384, AudioBitrate::k448,
                                               AudioBitrate::k640};

// One row per AudioFormat, in declared order.
struct AudioFormatRow {
    AudioFormat format;
    std::string_view extension;              // of an audio-only output, without the dot
    std::span<const AudioBitrate> bitrates;  // accepted, in order
    AudioBitrate fallbackBitrate;            // for a bit rate the format does not accept
    bool rateModeChoice;                     // CBR or VBR may be chosen; otherwise CBR only
    bool bitDepthChoice;                     // a bit depth may be chosen; otherwise the source's
};

// The extension differs from the JSON name for aac (m4a) and vorbis (ogg).
inline constexpr std::array audioFormats{
    AudioFormatRow{AudioFormat::aac, "m4a", aacBitrates, AudioBitrate::k192, false, false},
    AudioFormatRow{AudioFormat::mp3, "mp3", mp3Bitrates, AudioBitrate::k192, true, false},
    AudioFormatRow{AudioFormat::opus, "opus", aacBitrates, AudioBitrate::k128, true, false},
    AudioFormatRow{AudioFormat::flac, "flac", flacBitrates, AudioBitrate::k320, false, true},
    AudioFormatRow{AudioFormat::ac3, "ac3", ac3Bitrates, AudioBitrate::k384, false, false},
    AudioFormatRow{AudioFormat::vorbis, "ogg", aacBitrates, AudioBitrate::k192, true, false},
};

// Kilobits per second for each AudioBitrate, by position, so it must keep the enumerators' order.
inline constexpr std::array<int, 14> audioBitrateKbps{64,  80,  96,  112, 128, 160, 192,
                                                      224, 256, 320, 384, 448, 512, 640};

// Reads the row at value's enumIndex, which is right only because the rows stand in declared
// order; enumIndex gives 0 for a value missing from the enumeration's table, so such a value reads
// the first row.
template <typename Rows, typename E>
constexpr const auto& row(const Rows& rows, E value)
{
    return rows[std::size_t(enumIndex(value))];
}

}  // namespace exporttables

// Encoders.
constexpr VideoCodec encoderCodec(VideoEncoder encoder)
{
    // hevcQsv gives h265.
    return exporttables::row(exporttables::videoEncoders, encoder).codec;
}
constexpr bool usesBitrateQuality(VideoEncoder encoder)
{
    // libx264 gives false, h264Nvenc true.
    return exporttables::row(exporttables::videoEncoders, encoder).usesBitrateQuality;
}
constexpr bool usesQualityPreset(VideoEncoder encoder)
{
    return exporttables::row(exporttables::videoEncoders, encoder).usesQualityPreset;
}

// Codecs.
constexpr VideoEncoder defaultEncoder(VideoCodec codec)
{
    // av1 gives libaomAv1.
    return exporttables::row(exporttables::videoCodecs, codec).defaultEncoder;
}
// The codec's encoders, in VideoEncoder order.
QList<VideoEncoder> codecEncoders(VideoCodec codec);

// Containers.
constexpr bool supportsCodec(OutputContainer container, VideoCodec codec)
{
    // A linear scan of the container's few codecs, kept constexpr so defaultsCoherent can call it
    // at compile time.
    for (const VideoCodec accepted : exporttables::row(exporttables::outputContainers, container).codecs) {
        if (accepted == codec) return true;
    }
    return false;
}
constexpr VideoCodec defaultCodec(OutputContainer container)
{
    // mkv gives h264.
    return exporttables::row(exporttables::outputContainers, container).defaultCodec;
}
QList<VideoCodec> containerCodecs(OutputContainer container);
// The output file's extension, without the dot: the container's name.
QString fileExtension(OutputContainer container);

// Audio formats.
QList<AudioBitrate> supportedBitrates(AudioFormat format);
constexpr AudioBitrate fallbackBitrate(AudioFormat format)
{
    // ac3 gives k384.
    return exporttables::row(exporttables::audioFormats, format).fallbackBitrate;
}
// The bit rate itself when the format accepts it, else the format's fallback.
constexpr AudioBitrate safeBitrate(AudioFormat format, AudioBitrate bitrate)
{
    // safeBitrate(ac3, k256) finds no match and returns k384; safeBitrate(mp3, k112) returns k112.
    for (const AudioBitrate accepted : exporttables::row(exporttables::audioFormats, format).bitrates) {
        if (accepted == bitrate) return bitrate;
    }
    return fallbackBitrate(format);
}
constexpr bool hasRateModeChoice(AudioFormat format)
{
    // True for mp3, opus and vorbis.
    return exporttables::row(exporttables::audioFormats, format).rateModeChoice;
}
constexpr bool hasBitDepthChoice(AudioFormat format)
{
    // True only for flac.
    return exporttables::row(exporttables::audioFormats, format).bitDepthChoice;
}
// The extension of an audio-only output, without the dot.
QString fileExtension(AudioFormat format);

constexpr int bitrateKbps(AudioBitrate bitrate)
{
    // k224 sits at position 7, so it gives 224.
    return exporttables::audioBitrateKbps[std::size_t(enumIndex(bitrate))];
}

// Quality presets: the video bit rate used when none is given ("" for codecs
// that take none).
QString bitrateFor(QualityPreset preset, VideoCodec codec);

}  // namespace pellorin
