/*
 * Builds read-only stream and file descriptions from ffprobe's decoded JSON, accepting numbers
 * written either as strings or as JSON numbers. MediaInfo::fromJson reads the format object, then
 * passes each object element of the streams array to MediaStreamInfo::fromJson. That reader goes
 * through the lenient json helpers and local parsers for durations, frame rates, tags and
 * rotation. Within a stream only index, width and height are read strictly and can throw; most
 * other unreadable values become absent. Once a stream is built, its width and height are swapped
 * when the rotation is a quarter turn.
 */
#include "media_info.h"

#include <cmath>
#include <limits>

namespace pellorin {

namespace {

std::optional<int> intField(const Json& object, std::string_view key)
{
    const auto value = json::strictInt(object, key);
    if (!value) return std::nullopt;
    // Values outside int clamp rather than fail: 5000000000 becomes 2147483647.
    return int(clampValue<qint64>(*value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Seconds given as text or number, to whole milliseconds (halves away from
// zero). Text that does not read, or a time beyond the microsecond range,
// gives nothing.
std::optional<std::chrono::microseconds> parseDuration(const Json& object, std::string_view key)
{
    // anyText accepts both the string "12.5" and the number 12.5.
    const auto text = json::anyText(object, key);
    if (!text) return std::nullopt;
    const auto seconds = parseFiniteDouble(*text);
    if (!seconds) return std::nullopt;
    // Example: "12.3456" seconds gives 12345.6 ms, rounded to 12346, returned as 12346000 µs.
    const auto ms = roundHalfAwayFromZero(*seconds * 1000.0);
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1000;
    // Same bound as json::milliseconds, so ms * 1000 cannot overflow; a time out of range reads as
    // absent rather than throwing.
    if (!ms || *ms > limit || *ms < -limit) return std::nullopt;
    return std::chrono::microseconds(*ms * 1000);
}

std::optional<double> parseFrameRate(const Json& object, std::string_view key)
{
    const auto text = json::anyText(object, key);
    // "0/0" is taken as no rate without attempting the division.
    if (!text || *text == QLatin1String("0/0")) return std::nullopt;
    const auto pieces = text->split(QLatin1Char('/'));
    if (pieces.size() == 2) {
        const auto numerator = parseFiniteDouble(pieces[0]);
        const auto denominator = parseFiniteDouble(pieces[1]);
        if (numerator && denominator && *denominator != 0.0) {
            // Example: "30000/1001" gives about 29.97. A zero denominator skips to the
            // plain-number read below, which fails on text containing a slash.
            const double rate = *numerator / *denominator;
            if (!std::isfinite(rate)) return std::nullopt;
            return rate;
        }
    }
    return parseFiniteDouble(*text);
}

MediaTags parseTags(const Json& object, std::string_view key)
{
    MediaTags tags;
    const auto it = object.find(key);
    // A missing or non-object "tags" gives an empty list rather than an error.
    if (it == object.end() || !it->is_object()) return tags;
    for (const auto& [name, value] : it->items()) {
        if (value.is_null()) continue;
        // Null tags are dropped; non-string values keep their JSON text, so 1 becomes "1".
        tags.append({QString::fromStdString(name), json::textOf(value)});
    }
    return tags;
}

std::optional<double> parseDegrees(const Json& object, std::string_view key)
{
    const auto text = json::anyText(object, key);
    return text ? parseFiniteDouble(*text) : std::nullopt;
}

// The display matrix's rotation from "side_data_list", else the negated
// "rotate" tag older FFmpeg versions wrote.
std::optional<double> parseRotation(const Json& stream, const MediaTags& tags)
{
    const auto list = stream.find("side_data_list");
    if (list != stream.end() && list->is_array()) {
        for (const auto& entry : *list) {
            if (!entry.is_object()) continue;
            // The first side-data entry carrying a readable rotation wins; adding 0.0 turns -0.0
            // into +0.0.
            if (const auto degrees = parseDegrees(entry, "rotation")) return *degrees + 0.0;
        }
    }
    if (const auto rotate = tagValue(tags, QStringLiteral("rotate"))) {
        // Negated to match the display-matrix direction: a tag of 90 gives -90, and + 0.0 keeps a
        // tag of 0 from becoming -0.0.
        if (const auto degrees = parseFiniteDouble(*rotate)) return -*degrees + 0.0;
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> tagValue(const MediaTags& tags, const QString& key)
{
    for (const auto& [name, value] : tags) {
        if (name == key) return value;
    }
    return std::nullopt;
}

MediaStreamInfo MediaStreamInfo::fromJson(const Json& stream)
{
    json::requireObject(stream, "stream");
    Fields f;
    f.index = intField(stream, "index").value_or(0);
    f.codecType = json::anyText(stream, "codec_type").value_or(QStringLiteral("unknown"));
    f.codecName = json::anyText(stream, "codec_name").value_or(QStringLiteral("unknown"));
    f.codecLongName = json::anyText(stream, "codec_long_name");
    f.profile = json::anyText(stream, "profile");
    f.width = intField(stream, "width");
    f.height = intField(stream, "height");
    f.frameRate = parseFrameRate(stream, "avg_frame_rate");
    f.duration = parseDuration(stream, "duration");
    f.bitRate = json::lenientInt(stream, "bit_rate");
    f.sampleRate = json::lenientInt(stream, "sample_rate");
    f.channels = json::lenientInt(stream, "channels");
    f.channelLayout = json::anyText(stream, "channel_layout");
    f.sampleFormat = json::anyText(stream, "sample_fmt");
    f.pixelFormat = json::anyText(stream, "pix_fmt");
    f.sampleAspectRatio = json::anyText(stream, "sample_aspect_ratio");
    f.displayAspectRatio = json::anyText(stream, "display_aspect_ratio");
    f.colorRange = json::anyText(stream, "color_range");
    f.colorSpace = json::anyText(stream, "color_space");
    f.fieldOrder = json::anyText(stream, "field_order");
    f.tags = parseTags(stream, "tags");
    // Language and title come from the tags read just above, and parseRotation also consults the
    // "rotate" tag, so tags must be parsed first.
    f.language = tagValue(f.tags, QStringLiteral("language"));
    f.title = tagValue(f.tags, QStringLiteral("title"));
    f.rotation = parseRotation(stream, f.tags);

    // ffprobe reports the coded size; filters and the player see the picture
    // turned by the display matrix.
    MediaStreamInfo result(std::move(f));
    // Example: a 1920x1080 coded stream with rotation -90 ends with width 1080 and height 1920.
    if (result.isQuarterTurn()) std::swap(result.m_fields.width, result.m_fields.height);
    return result;
}

bool MediaStreamInfo::isQuarterTurn() const
{
    if (!m_fields.rotation) return false;
    // Rounds, then folds into [0, 360) in two steps because fmod keeps the sign: -90 gives -90,
    // then 270. A rotation of 89.6 rounds to 90 and counts.
    const double turned = std::fmod(std::fmod(std::round(*m_fields.rotation), 360.0) + 360.0, 360.0);
    return turned == 90.0 || turned == 270.0;
}

QString MediaStreamInfo::displayLabel() const
{
    // Index and codec are always shown; an empty language or title is left out.
    QStringList parts{QLatin1Char('#') + QString::number(m_fields.index), m_fields.codecName};
    if (m_fields.language && !m_fields.language->isEmpty()) parts.append(*m_fields.language);
    if (m_fields.title && !m_fields.title->isEmpty()) parts.append(*m_fields.title);
    return parts.join(QStringLiteral(" | "));
}

MediaInfo MediaInfo::fromJson(const QString& path, const Json& probe)
{
    json::requireObject(probe, "ffprobe output");
    // A missing or null "format" reads as an empty object, giving duration 0 and format name
    // "unknown".
    static const Json emptyObject = Json::object();
    const Json* formatPtr = json::object(probe, "format");
    const Json& format = formatPtr ? *formatPtr : emptyObject;

    Fields f;
    f.path = path;
    f.duration = parseDuration(format, "duration").value_or(std::chrono::microseconds(0));
    f.formatName = json::anyText(format, "format_name").value_or(QStringLiteral("unknown"));
    f.formatLongName = json::anyText(format, "format_long_name").value_or(QString());
    f.bitRate = json::lenientInt(format, "bit_rate");
    f.size = json::lenientInt(format, "size");
    f.tags = parseTags(format, "tags");
    if (const Json* streams = json::array(probe, "streams")) {
        for (const auto& stream : *streams) {
            // Non-object elements are skipped, but an object stream whose strict fields fail
            // throws for the whole file.
            if (stream.is_object()) f.streams.append(MediaStreamInfo::fromJson(stream));
        }
    }
    return MediaInfo(std::move(f));
}

namespace {
std::optional<MediaStreamInfo> firstOfType(const QList<MediaStreamInfo>& streams, QLatin1String type)
{
    for (const auto& stream : streams) {
        // Returns a copy of the first match in ffprobe's order; codec_type is compared with letter
        // case mattering.
        if (stream.codecType() == type) return stream;
    }
    return std::nullopt;
}
}  // namespace

std::optional<MediaStreamInfo> MediaInfo::videoStream() const
{
    return firstOfType(m_fields.streams, QLatin1String("video"));
}

std::optional<MediaStreamInfo> MediaInfo::audioStream() const
{
    return firstOfType(m_fields.streams, QLatin1String("audio"));
}

QList<MediaStreamInfo> MediaInfo::subtitleStreams() const
{
    QList<MediaStreamInfo> result;
    for (const auto& stream : m_fields.streams) {
        if (stream.codecType() == QLatin1String("subtitle")) result.append(stream);
    }
    return result;
}

QString MediaInfo::codecSummary() const
{
    const auto video = videoStream();
    const auto audio = audioStream();
    return m_fields.formatName + QStringLiteral(" | video: ") +
           (video ? video->codecName() : QStringLiteral("no video")) + QStringLiteral(" | audio: ") +
           (audio ? audio->codecName() : QStringLiteral("no audio"));
}

}  // namespace pellorin
