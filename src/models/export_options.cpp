/*
 * Checks at compile time that the export tables agree with their enumerations, then implements the
 * table queries that return Qt types. The static_asserts protect row(), which indexes a table by
 * enumIndex. For that to work, every table needs one row per enumerator in declared order, and
 * each enumerator's integer value must equal its position. The queries copy table spans into
 * QLists or wrap string_views as QStrings.
 */
#include "models/export_options.h"

namespace pellorin {

namespace {

// True when row i names the enumerator at index i, so row(rows, value) lands on value's own row.
template <typename Rows, typename Member>
constexpr bool rowsInDeclaredOrder(const Rows& rows, Member member)
{
    int i = 0;
    for (const auto& r : rows) {
        if (enumIndex(r.*member) != i) return false;
        ++i;
    }
    return true;
}

// A table with a missing or extra row fails here, before any lookup could run past its end.
template <typename E, typename Rows>
constexpr bool coversEnumeration(const Rows& rows)
{
    return rows.size() == EnumTraits<E>::entries.size();
}

// Requires each enumerator's integer value to equal its row position, so an int cast and enumIndex
// agree.
template <typename E>
constexpr bool namesInDeclaredOrder()
{
    int i = 0;
    for (const auto& entry : EnumTraits<E>::entries) {
        if (int(entry.value) != i) return false;
        ++i;
    }
    return true;
}

using namespace exporttables;

static_assert(coversEnumeration<VideoEncoder>(videoEncoders) &&
              rowsInDeclaredOrder(videoEncoders, &VideoEncoderRow::encoder));
static_assert(coversEnumeration<VideoCodec>(videoCodecs) && rowsInDeclaredOrder(videoCodecs, &VideoCodecRow::codec));
static_assert(coversEnumeration<OutputContainer>(outputContainers) &&
              rowsInDeclaredOrder(outputContainers, &OutputContainerRow::container));
static_assert(coversEnumeration<AudioFormat>(audioFormats) && rowsInDeclaredOrder(audioFormats, &AudioFormatRow::format));
// audioBitrateKbps holds plain ints with no enumerator column, so only its length is asserted.
static_assert(coversEnumeration<AudioBitrate>(audioBitrateKbps));

static_assert(namesInDeclaredOrder<ProcessingMode>() && namesInDeclaredOrder<OutputContainer>() &&
              namesInDeclaredOrder<VideoCodec>() && namesInDeclaredOrder<VideoEncoder>() &&
              namesInDeclaredOrder<QualityPreset>() && namesInDeclaredOrder<AudioFormat>() &&
              namesInDeclaredOrder<AudioBitrate>() && namesInDeclaredOrder<AudioRateMode>() &&
              namesInDeclaredOrder<AudioChannelMode>() && namesInDeclaredOrder<AudioSampleRate>() &&
              namesInDeclaredOrder<AudioBitDepth>() && namesInDeclaredOrder<ExportStreamMode>() &&
              namesInDeclaredOrder<ExportOutputType>() && namesInDeclaredOrder<EncodingPriority>() &&
              namesInDeclaredOrder<SubtitleVerticalPosition>());

// Every container's default codec is one it accepts, and every codec's
// default encoder is one of its own.
constexpr bool defaultsCoherent()
{
    for (const auto& r : outputContainers) {
        if (!supportsCodec(r.container, r.defaultCodec)) return false;
    }
    for (const auto& r : videoCodecs) {
        if (encoderCodec(r.defaultEncoder) != r.codec) return false;
    }
    // Each audio format's fallback must be a rate it accepts, so safeBitrate never returns a rate
    // the format refuses.
    for (const auto& r : audioFormats) {
        if (safeBitrate(r.format, r.fallbackBitrate) != r.fallbackBitrate) return false;
    }
    return true;
}
static_assert(defaultsCoherent());

QString viewText(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

// Scans videoEncoders in table order, so h265 gives libx265, hevcNvenc, hevcQsv, hevcAmf, hevcMf.
QList<VideoEncoder> codecEncoders(VideoCodec codec)
{
    QList<VideoEncoder> result;
    for (const auto& r : videoEncoders) {
        if (r.codec == codec) result.append(r.encoder);
    }
    return result;
}

QList<VideoCodec> containerCodecs(OutputContainer container)
{
    // The span's values are copied into a new list, in table order.
    const auto codecs = row(outputContainers, container).codecs;
    return QList<VideoCodec>(codecs.begin(), codecs.end());
}

QString fileExtension(OutputContainer container)
{
    // The JSON name serves as the extension: mkv gives "mkv", not the muxer name "matroska".
    return enumName(container);
}

QList<AudioBitrate> supportedBitrates(AudioFormat format)
{
    const auto bitrates = row(audioFormats, format).bitrates;
    return QList<AudioBitrate>(bitrates.begin(), bitrates.end());
}

QString fileExtension(AudioFormat format)
{
    return viewText(row(audioFormats, format).extension);
}

QString bitrateFor(QualityPreset preset, VideoCodec codec)
{
    // Indexed by the preset's position: balanced with h265 gives "3500k"; codecs whose row is
    // empty give an empty string.
    return viewText(row(videoCodecs, codec).presetBitrates[std::size_t(enumIndex(preset))]);
}

}  // namespace pellorin
