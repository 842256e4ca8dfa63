#pragma once

#include <optional>

#include <QString>

#include "models/export_options.h"
#include "models/json_util.h"

namespace pellorin {

// Every export option. The video choices are kept coherent on every copy and
// every read (the codec fits the container, the encoder fits the codec); the
// audio choices are made coherent on copy, and the effective...() values make
// them coherent again for whatever was read. The subtitle numbers and the
// custom CRF are kept as given and clamped where they are used.
class ExportSettings {
public:
    // All fields, with their defaults. Constructing from Fields applies no rule.
    struct Fields {
        ProcessingMode mode = ProcessingMode::accurateEncode;
        OutputContainer container = OutputContainer::mp4;
        VideoCodec codec = VideoCodec::h264;
        VideoEncoder encoder = VideoEncoder::libx264;
        QualityPreset quality = QualityPreset::balanced;
        bool useAdvancedSettings = false;
        std::optional<qint64> customCrf;
        std::optional<QString> videoBitrate;  // FFmpeg bit rate text such as 8000k
        QString encoderPreset = QStringLiteral("medium");
        bool copyAudio = true;
        AudioFormat audioFormat = AudioFormat::aac;
        AudioBitrate audioBitrate = AudioBitrate::k192;
        AudioRateMode audioRateMode = AudioRateMode::cbr;
        AudioChannelMode audioChannelMode = AudioChannelMode::source;
        AudioSampleRate audioSampleRate = AudioSampleRate::source;
        AudioBitDepth audioBitDepth = AudioBitDepth::source;
        bool audioNormalization = false;
        ExportStreamMode exportStreamMode = ExportStreamMode::full;
        ExportOutputType exportOutputType = ExportOutputType::clips;
        EncodingPriority encodingPriority = EncodingPriority::belowNormal;
        bool overrideSubtitleStyle = false;
        qint64 subtitleFontSize = 28;
        SubtitleVerticalPosition subtitlePosition = SubtitleVerticalPosition::bottom;
        qint64 subtitleVerticalMargin = 40;
        qint64 subtitleOutline = 2;
        qint64 subtitleShadow = 0;

        bool operator==(const Fields&) const = default;
    };

    // Fields to change; the clear switches win over a value given alongside.
    struct Patch {
        std::optional<ProcessingMode> mode;
        std::optional<OutputContainer> container;
        std::optional<VideoCodec> codec;
        std::optional<VideoEncoder> encoder;
        std::optional<QualityPreset> quality;
        std::optional<bool> useAdvancedSettings;
        std::optional<qint64> customCrf;
        std::optional<QString> videoBitrate;
        std::optional<QString> encoderPreset;
        std::optional<bool> copyAudio;
        std::optional<AudioFormat> audioFormat;
        std::optional<AudioBitrate> audioBitrate;
        std::optional<AudioRateMode> audioRateMode;
        std::optional<AudioChannelMode> audioChannelMode;
        std::optional<AudioSampleRate> audioSampleRate;
        std::optional<AudioBitDepth> audioBitDepth;
        std::optional<bool> audioNormalization;
        std::optional<ExportStreamMode> exportStreamMode;
        std::optional<ExportOutputType> exportOutputType;
        std::optional<EncodingPriority> encodingPriority;
        std::optional<bool> overrideSubtitleStyle;
        std::optional<qint64> subtitleFontSize;
        std::optional<SubtitleVerticalPosition> subtitlePosition;
        std::optional<qint64> subtitleVerticalMargin;
        std::optional<qint64> subtitleOutline;
        std::optional<qint64> subtitleShadow;
        bool clearCustomCrf = false;
        bool clearVideoBitrate = false;
    };

    static constexpr int minSubtitleFontSize = 8;
    static constexpr int maxSubtitleFontSize = 160;
    static constexpr int maxSubtitleVerticalMargin = 600;
    static constexpr int maxSubtitleOutline = 20;
    static constexpr int maxSubtitleShadow = 20;

    ExportSettings() = default;
    explicit ExportSettings(const Fields& fields) : m_fields(fields) {}

    // The all-defaults value.
    static const ExportSettings& defaults();

    // Applies the value rules once, for the whole patch, in this order:
    // container; codec (given, else the given encoder's, else the current
    // one; the container's default when the container refuses it); encoder
    // (a given one of another codec is dropped; the current one stays when it
    // fits, else the codec's default); custom CRF and video bit rate; audio
    // format; audio bit rate (made safe for the format); rate mode (CBR unless
    // the format offers a choice); bit depth (source unless the format offers
    // a choice); the other fields as given.
    ExportSettings copyWith(const Patch& patch) const;

    Json toJson() const;
    // Reads partial documents: a missing or null key gives its default, an
    // unknown enumeration name the field's fallback. A value of the wrong JSON
    // type throws ModelError.
    static ExportSettings fromJson(const Json& value);

    const Fields& fields() const { return m_fields; }

    ProcessingMode mode() const { return m_fields.mode; }
    OutputContainer container() const { return m_fields.container; }
    VideoCodec codec() const { return m_fields.codec; }
    VideoEncoder encoder() const { return m_fields.encoder; }
    QualityPreset quality() const { return m_fields.quality; }
    bool useAdvancedSettings() const { return m_fields.useAdvancedSettings; }
    std::optional<qint64> customCrf() const { return m_fields.customCrf; }
    const std::optional<QString>& videoBitrate() const { return m_fields.videoBitrate; }
    const QString& encoderPreset() const { return m_fields.encoderPreset; }
    bool copyAudio() const { return m_fields.copyAudio; }
    AudioFormat audioFormat() const { return m_fields.audioFormat; }
    AudioBitrate audioBitrate() const { return m_fields.audioBitrate; }
    AudioRateMode audioRateMode() const { return m_fields.audioRateMode; }
    AudioChannelMode audioChannelMode() const { return m_fields.audioChannelMode; }
    AudioSampleRate audioSampleRate() const { return m_fields.audioSampleRate; }
    AudioBitDepth audioBitDepth() const { return m_fields.audioBitDepth; }
    bool audioNormalization() const { return m_fields.audioNormalization; }
    ExportStreamMode exportStreamMode() const { return m_fields.exportStreamMode; }
    ExportOutputType exportOutputType() const { return m_fields.exportOutputType; }
    EncodingPriority encodingPriority() const { return m_fields.encodingPriority; }
    bool overrideSubtitleStyle() const { return m_fields.overrideSubtitleStyle; }
    qint64 subtitleFontSize() const { return m_fields.subtitleFontSize; }
    SubtitleVerticalPosition subtitlePosition() const { return m_fields.subtitlePosition; }
    qint64 subtitleVerticalMargin() const { return m_fields.subtitleVerticalMargin; }
    qint64 subtitleOutline() const { return m_fields.subtitleOutline; }
    qint64 subtitleShadow() const { return m_fields.subtitleShadow; }

    // The custom CRF when set, else the CRF of the encoder's codec at the
    // quality preset (0 for codecs without a CRF table).
    qint64 effectiveCrf() const;
    // The video bit rate, trimmed, when that leaves text; else the quality
    // preset's bit rate for the encoder's codec (empty where none applies).
    QString effectiveBitrate() const;
    bool shouldEncodeAudio() const;
    AudioBitrate effectiveAudioBitrate() const;
    AudioRateMode effectiveAudioRateMode() const;
    AudioBitDepth effectiveAudioBitDepth() const;
    int effectiveSubtitleFontSize() const;
    int effectiveSubtitleVerticalMargin() const;
    int effectiveSubtitleOutline() const;
    int effectiveSubtitleShadow() const;

    bool operator==(const ExportSettings&) const = default;

private:
    Fields m_fields;
};

}  // namespace pellorin
