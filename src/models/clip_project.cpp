/*
 * Converts the subtitle source and the project document to and from JSON objects. Writing builds
 * each object member by member and hands the subtitle source, export settings and clips to their
 * own converters. Reading starts from default Fields and replaces only the members it finds, so a
 * partial object still loads.
 */
#include "clip_project.h"

#include <limits>

namespace pellorin {

const SubtitleSource& SubtitleSource::externalSource()
{
    // One shared default instance, built on first use; fromJson returns copies of it.
    static const SubtitleSource value;
    return value;
}

SubtitleSource SubtitleSource::internalStream(int streamIndex)
{
    return SubtitleSource({.type = SubtitleSourceType::internal, .streamIndex = streamIndex});
}

Json SubtitleSource::toJson() const
{
    Json out = Json::object();
    out["type"] = json::fromEnum(m_fields.type);
    // An absent index is written as JSON null rather than left out.
    out["streamIndex"] = m_fields.streamIndex ? Json(*m_fields.streamIndex) : Json(nullptr);
    return out;
}

SubtitleSource SubtitleSource::fromJson(const Json& value)
{
    json::requireObject(value, "subtitleSource");
    const auto type = json::text(value, "type");
    const auto index = json::strictInt(value, "streamIndex");
    // Both must hold: "internal" with no index, or an index with any other type, falls back to the
    // external source. The index is clamped into int range, so 5000000000 becomes 2147483647.
    if (type == QLatin1String("internal") && index) {
        return internalStream(
            int(clampValue<qint64>(*index, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    }
    return externalSource();
}

Json ClipProject::toJson() const
{
    Json out = Json::object();
    out["version"] = fileVersion;
    out["inputPath"] = json::fromText(m_fields.inputPath);
    out["outputFolder"] = json::fromText(m_fields.outputFolder);
    out["subtitlePath"] = json::fromText(m_fields.subtitlePath);
    out["subtitleSource"] = m_fields.subtitleSource.toJson();
    out["exportSettings"] = m_fields.exportSettings.toJson();
    out["clips"] = clipsToJson(m_fields.clips);
    return out;
}

ClipProject ClipProject::fromJson(const Json& value)
{
    json::requireObject(value, "project");
    Fields f;
    f.inputPath = json::text(value, "inputPath").value_or(QString());
    f.outputFolder = json::text(value, "outputFolder").value_or(QString());
    f.subtitlePath = json::text(value, "subtitlePath").value_or(QString());
    // When json::object yields no object, the default external source stays.
    if (const Json* source = json::object(value, "subtitleSource"))
        f.subtitleSource = SubtitleSource::fromJson(*source);
    if (const Json* settings = json::object(value, "exportSettings")) {
        f.exportSettings = ExportSettings::fromJson(*settings);
    }
    if (const Json* clips = json::array(value, "clips")) f.clips = clipsFromJson(*clips);
    // f is moved, handing its strings and clip list over to the project.
    return ClipProject(std::move(f));
}

}  // namespace pellorin
