#pragma once

#include <chrono>
#include <optional>
#include <utility>

#include <QList>
#include <QString>

#include "models/json_util.h"

namespace pellorin {

// Metadata tags in the order ffprobe printed them.
using MediaTags = QList<std::pair<QString, QString>>;

// The value of the tag named exactly `key` (letter case matters), if any.
std::optional<QString> tagValue(const MediaTags& tags, const QString& key);

// One stream as ffprobe reported it. Read only; built by fromJson.
class MediaStreamInfo {
public:
    struct Fields {
        int index = 0;
        QString codecType = QStringLiteral("unknown");
        QString codecName = QStringLiteral("unknown");
        std::optional<QString> codecLongName;
        std::optional<QString> profile;
        std::optional<int> width;
        std::optional<int> height;
        std::optional<double> frameRate;
        std::optional<std::chrono::microseconds> duration;
        std::optional<qint64> bitRate;
        std::optional<qint64> sampleRate;
        std::optional<qint64> channels;
        std::optional<QString> channelLayout;
        std::optional<QString> sampleFormat;
        std::optional<QString> pixelFormat;
        std::optional<QString> sampleAspectRatio;
        std::optional<QString> displayAspectRatio;
        std::optional<QString> colorRange;
        std::optional<QString> colorSpace;
        std::optional<QString> fieldOrder;
        std::optional<QString> language;
        std::optional<QString> title;
        MediaTags tags;
        std::optional<double> rotation;
    };

    MediaStreamInfo() = default;
    explicit MediaStreamInfo(Fields fields) : m_fields(std::move(fields)) {}
    const Fields& fields() const { return m_fields; }

    // One element of ffprobe's "streams" array. Throws ModelError when
    // "index", "width" or "height" is present but not a JSON integer.
    static MediaStreamInfo fromJson(const Json& stream);

    int index() const { return m_fields.index; }
    const QString& codecType() const { return m_fields.codecType; }
    const QString& codecName() const { return m_fields.codecName; }
    const std::optional<QString>& codecLongName() const { return m_fields.codecLongName; }
    const std::optional<QString>& profile() const { return m_fields.profile; }
    // The displayed picture's size: for a stream that its display matrix
    // turns by a quarter turn, the coded width and height swapped.
    std::optional<int> width() const { return m_fields.width; }
    std::optional<int> height() const { return m_fields.height; }
    std::optional<double> frameRate() const { return m_fields.frameRate; }
    std::optional<std::chrono::microseconds> duration() const { return m_fields.duration; }
    std::optional<qint64> bitRate() const { return m_fields.bitRate; }
    std::optional<qint64> sampleRate() const { return m_fields.sampleRate; }
    std::optional<qint64> channels() const { return m_fields.channels; }
    const std::optional<QString>& channelLayout() const { return m_fields.channelLayout; }
    const std::optional<QString>& sampleFormat() const { return m_fields.sampleFormat; }
    const std::optional<QString>& pixelFormat() const { return m_fields.pixelFormat; }
    const std::optional<QString>& sampleAspectRatio() const { return m_fields.sampleAspectRatio; }
    const std::optional<QString>& displayAspectRatio() const { return m_fields.displayAspectRatio; }
    const std::optional<QString>& colorRange() const { return m_fields.colorRange; }
    const std::optional<QString>& colorSpace() const { return m_fields.colorSpace; }
    const std::optional<QString>& fieldOrder() const { return m_fields.fieldOrder; }
    const std::optional<QString>& language() const { return m_fields.language; }
    const std::optional<QString>& title() const { return m_fields.title; }
    const MediaTags& tags() const { return m_fields.tags; }
    // Display rotation in degrees, counter-clockwise, as FFmpeg's display
    // matrix gives it (an older "rotate" tag, which counts clockwise, is
    // negated); absent when the stream carries none.
    std::optional<double> rotation() const { return m_fields.rotation; }
    // True when the rotation is a quarter turn either way.
    bool isQuarterTurn() const;

    // "#2 | subrip | eng | Commentary": index, codec, then the language and
    // the title where they are present and not empty.
    QString displayLabel() const;

private:
    Fields m_fields;
};

// What ffprobe reported about one media file. Read only; built by fromJson.
class MediaInfo {
public:
    struct Fields {
        QString path;
        std::chrono::microseconds duration{0};
        QString formatName = QStringLiteral("unknown");
        QString formatLongName;
        std::optional<qint64> bitRate;
        std::optional<qint64> size;
        MediaTags tags;
        QList<MediaStreamInfo> streams;
    };

    MediaInfo() = default;
    explicit MediaInfo(Fields fields) : m_fields(std::move(fields)) {}
    const Fields& fields() const { return m_fields; }

    // ffprobe's decoded JSON output (-show_format -show_streams) for `path`.
    // Throws ModelError when the output is not an object, "format" is not an
    // object, "streams" is not an array, or a stream fails to read.
    static MediaInfo fromJson(const QString& path, const Json& probe);

    const QString& path() const { return m_fields.path; }
    std::chrono::microseconds duration() const { return m_fields.duration; }
    const QString& formatName() const { return m_fields.formatName; }
    const QString& formatLongName() const { return m_fields.formatLongName; }
    std::optional<qint64> bitRate() const { return m_fields.bitRate; }
    std::optional<qint64> size() const { return m_fields.size; }
    const MediaTags& tags() const { return m_fields.tags; }
    const QList<MediaStreamInfo>& streams() const { return m_fields.streams; }

    // The first video stream (a cover picture counts) or audio stream.
    std::optional<MediaStreamInfo> videoStream() const;
    std::optional<MediaStreamInfo> audioStream() const;
    QList<MediaStreamInfo> subtitleStreams() const;

    // "matroska,webm | video: h264 | audio: aac".
    QString codecSummary() const;

private:
    Fields m_fields;
};

}  // namespace pellorin
