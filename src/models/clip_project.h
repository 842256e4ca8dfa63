#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "models/clip_item.h"
#include "models/enum_table.h"
#include "models/export_settings.h"
#include "models/json_util.h"

namespace pellorin {

enum class SubtitleSourceType { external, internal };

template <>
struct EnumTraits<SubtitleSourceType> {
    using E = EnumEntry<SubtitleSourceType>;
    static constexpr std::array entries{
        E{SubtitleSourceType::external, "external"},
        E{SubtitleSourceType::internal, "internal"},
    };
};

// Where burned-in subtitles come from: the SRT file named by the subtitle
// path, or a subtitle stream of the input (its absolute stream index).
class SubtitleSource {
public:
    struct Fields {
        SubtitleSourceType type = SubtitleSourceType::external;
        std::optional<int> streamIndex;

        bool operator==(const Fields&) const = default;
    };

    SubtitleSource() = default;
    explicit SubtitleSource(const Fields& fields) : m_fields(fields) {}

    // The external source without an index.
    static const SubtitleSource& externalSource();
    static SubtitleSource internalStream(int streamIndex);

    Json toJson() const;
    // "internal" with an integer "streamIndex" gives that stream; anything
    // else the external source. A non-string "type" or a non-integer
    // "streamIndex" throws ModelError.
    static SubtitleSource fromJson(const Json& value);

    const Fields& fields() const { return m_fields; }
    SubtitleSourceType type() const { return m_fields.type; }
    std::optional<int> streamIndex() const { return m_fields.streamIndex; }

    bool operator==(const SubtitleSource&) const = default;

private:
    Fields m_fields;
};

// The project document: what was cut, where it goes, the subtitles burned in,
// the export settings and the clips. Paths are kept as the user typed them.
class ClipProject {
public:
    static constexpr int fileVersion = 1;

    struct Fields {
        QString inputPath;
        QString outputFolder;
        QString subtitlePath;
        SubtitleSource subtitleSource;
        ExportSettings exportSettings;
        QList<ClipItem> clips;

        bool operator==(const Fields&) const = default;
    };

    ClipProject() = default;
    explicit ClipProject(Fields fields) : m_fields(std::move(fields)) {}

    // "version" first, then the six fields; a clip's export state is not
    // written.
    Json toJson() const;
    // "version" is not read. Missing or null members give their defaults;
    // a value of the wrong JSON type throws ModelError. Clips without an id,
    // or repeating one, get fresh ids.
    static ClipProject fromJson(const Json& value);

    const Fields& fields() const { return m_fields; }
    const QString& inputPath() const { return m_fields.inputPath; }
    const QString& outputFolder() const { return m_fields.outputFolder; }
    const QString& subtitlePath() const { return m_fields.subtitlePath; }
    const SubtitleSource& subtitleSource() const { return m_fields.subtitleSource; }
    const ExportSettings& exportSettings() const { return m_fields.exportSettings; }
    const QList<ClipItem>& clips() const { return m_fields.clips; }

    bool operator==(const ClipProject&) const = default;

private:
    Fields m_fields;
};

}  // namespace pellorin
