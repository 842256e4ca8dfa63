/*
 * Keeps export settings coherent while they are patched, saved and loaded, and derives the values
 * an export actually uses. copyWith and fromJson resolve the video trio in the same order:
 * container first, then the codec checked against it, then the encoder checked against that codec.
 * copyWith also corrects the audio fields for the chosen format. fromJson stores the audio fields
 * as read, and the effective getters apply the format rules when the values are used. Subtitle
 * numbers and the custom CRF are stored unclamped, and the effective getters bound them.
 */
#include "models/export_settings.h"

namespace pellorin {

namespace {

// CRF by codec (VideoCodec order) and quality preset (QualityPreset order).
constexpr std::array<std::array<qint64, 4>, 7> crfTable{{
    {28, 23, 18, 14},  // h264
    {32, 28, 22, 18},  // h265
    {38, 32, 26, 20},  // av1
    {0, 0, 0, 0},      // h266
    {0, 0, 0, 0},      // ffv1
    {0, 0, 0, 0},      // apng
    {0, 0, 0, 0},      // webp
}};
// Requires one row per VideoCodec, so adding a codec without adding its CRF row fails to compile.
static_assert(crfTable.size() == EnumTraits<VideoCodec>::entries.size());

// The container's default codec when it refuses the codec.
VideoCodec codecForContainer(OutputContainer container, VideoCodec codec)
{
    // For example, a container that refuses the requested codec yields defaultCodec(container),
    // and a supported codec passes through unchanged.
    return supportsCodec(container, codec) ? codec : defaultCodec(container);
}

// Clamps in qint64 before narrowing, so a stored value far outside int range maps to a bound
// instead of being truncated by the cast.
int clampToInt(qint64 value, int low, int high)
{
    return int(clampValue<qint64>(value, low, high));
}

// Patch helper: returns the patch's value when it is present, otherwise the current one.
template <typename T>
T given(const std::optional<T>& value, const T& current)
{
    return value ? *value : current;
}

// Looks an "encoder" text up by each encoder's name, then its FFmpeg name.
std::optional<VideoEncoder> encoderByAnyName(const QString& text)
{
    // Names are compared as std::string, and the first entry in enum order whose name or FFmpeg
    // name matches wins.
    const std::string utf8 = text.toStdString();
    for (const auto& entry : enumEntries<VideoEncoder>()) {
        if (entry.name == utf8 || entry.ffmpeg == utf8) return entry.value;
    }
    return std::nullopt;
}

qint64 integerOr(const Json& object, std::string_view key, qint64 fallback)
{
    // A missing key yields the fallback.
    return json::strictInt(object, key).value_or(fallback);
}

}  // namespace

const ExportSettings& ExportSettings::defaults()
{
    // Built once on first call; callers may keep the returned reference for the life of the
    // program.
    static const ExportSettings value;
    return value;
}

ExportSettings ExportSettings::copyWith(const Patch& patch) const
{
    const Fields& current = m_fields;
    // next starts as a full copy, so every field the patch leaves alone keeps its current value.
    Fields next = current;

    next.container = given(patch.container, current.container);

    // Codec priority is an explicit codec, then the codec of a given encoder, then the current
    // codec.
    if (patch.codec) {
        next.codec = *patch.codec;
    } else if (patch.encoder) {
        next.codec = encoderCodec(*patch.encoder);
    }
    // This runs after the container is settled, so a new container can replace even a codec the
    // patch just asked for.
    next.codec = codecForContainer(next.container, next.codec);

    // A given encoder is kept only if it matches the final codec. For example, a patch giving
    // codec h265 with an h264 encoder drops the encoder. Otherwise the current encoder stays if it
    // still fits, else the codec's default is used.
    if (patch.encoder && encoderCodec(*patch.encoder) == next.codec) {
        next.encoder = *patch.encoder;
    } else if (encoderCodec(current.encoder) != next.codec) {
        next.encoder = defaultEncoder(next.codec);
    }

    // The clear flag wins over a value given in the same patch. Otherwise a given value replaces
    // the current one.
    next.customCrf = patch.clearCustomCrf ? std::nullopt : (patch.customCrf ? patch.customCrf : current.customCrf);
    next.videoBitrate =
        patch.clearVideoBitrate ? std::nullopt : (patch.videoBitrate ? patch.videoBitrate : current.videoBitrate);

    next.audioFormat = given(patch.audioFormat, current.audioFormat);
    // This uses the already-updated format, so audioFormat must be assigned before the bit rate,
    // rate mode and bit depth.
    next.audioBitrate = safeBitrate(next.audioFormat, given(patch.audioBitrate, current.audioBitrate));
    // Formats without a rate-mode choice are forced to CBR whatever the patch says.
    next.audioRateMode =
        hasRateModeChoice(next.audioFormat) ? given(patch.audioRateMode, current.audioRateMode) : AudioRateMode::cbr;
    next.audioBitDepth =
        hasBitDepthChoice(next.audioFormat) ? given(patch.audioBitDepth, current.audioBitDepth) : AudioBitDepth::source;

    next.mode = given(patch.mode, current.mode);
    next.quality = given(patch.quality, current.quality);
    next.useAdvancedSettings = given(patch.useAdvancedSettings, current.useAdvancedSettings);
    next.encoderPreset = given(patch.encoderPreset, current.encoderPreset);
    next.copyAudio = given(patch.copyAudio, current.copyAudio);
    next.audioChannelMode = given(patch.audioChannelMode, current.audioChannelMode);
    next.audioSampleRate = given(patch.audioSampleRate, current.audioSampleRate);
    next.audioNormalization = given(patch.audioNormalization, current.audioNormalization);
    next.exportStreamMode = given(patch.exportStreamMode, current.exportStreamMode);
    next.exportOutputType = given(patch.exportOutputType, current.exportOutputType);
    next.encodingPriority = given(patch.encodingPriority, current.encodingPriority);
    next.overrideSubtitleStyle = given(patch.overrideSubtitleStyle, current.overrideSubtitleStyle);
    next.subtitleFontSize = given(patch.subtitleFontSize, current.subtitleFontSize);
    next.subtitlePosition = given(patch.subtitlePosition, current.subtitlePosition);
    next.subtitleVerticalMargin = given(patch.subtitleVerticalMargin, current.subtitleVerticalMargin);
    next.subtitleOutline = given(patch.subtitleOutline, current.subtitleOutline);
    next.subtitleShadow = given(patch.subtitleShadow, current.subtitleShadow);

    // The Fields constructor applies no further rule, so every correction must already be made
    // above.
    return ExportSettings(next);
}

Json ExportSettings::toJson() const
{
    const Fields& f = m_fields;
    Json out = Json::object();
    // Every field is written under the key fromJson reads back, so a saved document restores the
    // same settings.
    out["mode"] = json::fromEnum(f.mode);
    out["container"] = json::fromEnum(f.container);
    out["codec"] = json::fromEnum(f.codec);
    out["encoder"] = json::fromEnum(f.encoder);
    out["quality"] = json::fromEnum(f.quality);
    out["useAdvancedSettings"] = f.useAdvancedSettings;
    out["customCrf"] = json::fromInt(f.customCrf);
    out["videoBitrate"] = json::fromText(f.videoBitrate);
    out["encoderPreset"] = json::fromText(f.encoderPreset);
    out["copyAudio"] = f.copyAudio;
    out["audioFormat"] = json::fromEnum(f.audioFormat);
    out["audioBitrate"] = json::fromEnum(f.audioBitrate);
    out["audioRateMode"] = json::fromEnum(f.audioRateMode);
    out["audioChannelMode"] = json::fromEnum(f.audioChannelMode);
    out["audioSampleRate"] = json::fromEnum(f.audioSampleRate);
    out["audioBitDepth"] = json::fromEnum(f.audioBitDepth);
    out["audioNormalization"] = f.audioNormalization;
    out["exportStreamMode"] = json::fromEnum(f.exportStreamMode);
    out["exportOutputType"] = json::fromEnum(f.exportOutputType);
    out["encodingPriority"] = json::fromEnum(f.encodingPriority);
    out["overrideSubtitleStyle"] = f.overrideSubtitleStyle;
    out["subtitleFontSize"] = f.subtitleFontSize;
    out["subtitlePosition"] = json::fromEnum(f.subtitlePosition);
    out["subtitleVerticalMargin"] = f.subtitleVerticalMargin;
    out["subtitleOutline"] = f.subtitleOutline;
    out["subtitleShadow"] = f.subtitleShadow;
    return out;
}

ExportSettings ExportSettings::fromJson(const Json& value)
{
    // Input that is not a JSON object is rejected here before any field is read.
    const Json& o = json::requireObject(value, "exportSettings");
    // A default-constructed Fields supplies every fallback value below.
    const Fields d;  // defaults
    Fields f;

    f.container = json::enumeration(o, "container", d.container);

    // "encoder" holds an encoder by name or FFmpeg name; older documents kept
    // the codec there.
    const std::optional<QString> encoderText = json::text(o, "encoder");
    std::optional<VideoEncoder> encoder;
    std::optional<VideoCodec> legacyCodec;
    // Both lookups run on the same text. A codec name stored in older documents fails the encoder
    // lookup but sets legacyCodec, so the codec is recovered and the encoder falls back to that
    // codec's default.
    if (encoderText) {
        encoder = encoderByAnyName(*encoderText);
        legacyCodec = enumFromName<VideoCodec>(*encoderText);
    }
    const VideoCodec codecFallback = encoder ? encoderCodec(*encoder) : legacyCodec.value_or(d.codec);
    // An explicit "codec" key overrides the fallback derived from "encoder", and the result is
    // still checked against the container.
    f.codec = codecForContainer(f.container, json::enumeration(o, "codec", codecFallback));
    // As in copyWith, the encoder read from the document is kept only if it belongs to the final
    // codec.
    f.encoder = (encoder && encoderCodec(*encoder) == f.codec) ? *encoder : defaultEncoder(f.codec);

    f.mode = json::enumeration(o, "mode", d.mode);
    f.quality = json::enumeration(o, "quality", d.quality);
    f.useAdvancedSettings = json::boolean(o, "useAdvancedSettings").value_or(d.useAdvancedSettings);
    // These two optional fields have no fallback, so a missing key leaves them unset.
    f.customCrf = json::strictInt(o, "customCrf");
    f.videoBitrate = json::text(o, "videoBitrate");
    f.encoderPreset = json::text(o, "encoderPreset").value_or(d.encoderPreset);
    f.copyAudio = json::boolean(o, "copyAudio").value_or(d.copyAudio);
    // The audio choices are kept as read; the effective values apply the
    // format's rules where they are used.
    f.audioFormat = json::enumeration(o, "audioFormat", d.audioFormat);
    f.audioBitrate = json::enumeration(o, "audioBitrate", d.audioBitrate);
    f.audioRateMode = json::enumeration(o, "audioRateMode", d.audioRateMode);
    f.audioChannelMode = json::enumeration(o, "audioChannelMode", d.audioChannelMode);
    f.audioSampleRate = json::enumeration(o, "audioSampleRate", d.audioSampleRate);
    f.audioBitDepth = json::enumeration(o, "audioBitDepth", d.audioBitDepth);
    f.audioNormalization = json::boolean(o, "audioNormalization").value_or(d.audioNormalization);
    f.exportStreamMode = json::enumeration(o, "exportStreamMode", d.exportStreamMode);
    f.exportOutputType = json::enumeration(o, "exportOutputType", d.exportOutputType);
    f.encodingPriority = json::enumeration(o, "encodingPriority", d.encodingPriority);
    f.overrideSubtitleStyle = json::boolean(o, "overrideSubtitleStyle").value_or(d.overrideSubtitleStyle);
    // Subtitle numbers are stored as read, even out of range, and are bounded by the effective
    // getters.
    f.subtitleFontSize = integerOr(o, "subtitleFontSize", d.subtitleFontSize);
    f.subtitlePosition = json::enumeration(o, "subtitlePosition", d.subtitlePosition);
    f.subtitleVerticalMargin = integerOr(o, "subtitleVerticalMargin", d.subtitleVerticalMargin);
    f.subtitleOutline = integerOr(o, "subtitleOutline", d.subtitleOutline);
    f.subtitleShadow = integerOr(o, "subtitleShadow", d.subtitleShadow);
    return ExportSettings(f);
}

qint64 ExportSettings::effectiveCrf() const
{
    if (m_fields.customCrf) return *m_fields.customCrf;
    // The row comes from the encoder's codec, not m_fields.codec. For example, h265 with the
    // quality preset at index 2 gives 22, and the zero rows give 0.
    return crfTable[std::size_t(enumIndex(encoderCodec(m_fields.encoder)))][std::size_t(enumIndex(m_fields.quality))];
}

QString ExportSettings::effectiveBitrate() const
{
    if (m_fields.videoBitrate) {
        // Text that is empty or only whitespace falls back to the preset bit rate.
        const QString trimmed = m_fields.videoBitrate->trimmed();
        if (!trimmed.isEmpty()) return trimmed;
    }
    return bitrateFor(m_fields.quality, encoderCodec(m_fields.encoder));
}

bool ExportSettings::shouldEncodeAudio() const
{
    // Fast copy and video-only exports never encode audio. An audio-only export always encodes,
    // even when copyAudio is set. Otherwise audio is encoded only when it is not copied.
    if (m_fields.mode == ProcessingMode::fastCopy || m_fields.exportStreamMode == ExportStreamMode::videoOnly) {
        return false;
    }
    if (m_fields.exportStreamMode == ExportStreamMode::audioOnly) return true;
    return !m_fields.copyAudio;
}

AudioBitrate ExportSettings::effectiveAudioBitrate() const
{
    // FLAC always reports k320, whatever bit rate is stored.
    if (m_fields.audioFormat == AudioFormat::flac) return AudioBitrate::k320;
    return safeBitrate(m_fields.audioFormat, m_fields.audioBitrate);
}

AudioRateMode ExportSettings::effectiveAudioRateMode() const
{
    // Applies the same rule as copyWith, covering values that fromJson stored unchecked.
    return hasRateModeChoice(m_fields.audioFormat) ? m_fields.audioRateMode : AudioRateMode::cbr;
}

AudioBitDepth ExportSettings::effectiveAudioBitDepth() const
{
    return hasBitDepthChoice(m_fields.audioFormat) ? m_fields.audioBitDepth : AudioBitDepth::source;
}

int ExportSettings::effectiveSubtitleFontSize() const
{
    // For example, a stored 4 gives 8 and a stored 500 gives 160.
    return clampToInt(m_fields.subtitleFontSize, minSubtitleFontSize, maxSubtitleFontSize);
}

int ExportSettings::effectiveSubtitleVerticalMargin() const
{
    // Negative stored margins become 0, and values above 600 become 600.
    return clampToInt(m_fields.subtitleVerticalMargin, 0, maxSubtitleVerticalMargin);
}

int ExportSettings::effectiveSubtitleOutline() const
{
    // Outline and shadow share the same 0 to 20 range.
    return clampToInt(m_fields.subtitleOutline, 0, maxSubtitleOutline);
}

int ExportSettings::effectiveSubtitleShadow() const
{
    return clampToInt(m_fields.subtitleShadow, 0, maxSubtitleShadow);
}

}  // namespace pellorin
