#include "services/fast_copy_cut.h"

#include <cmath>

#include "models/json_util.h"
#include "services/ffmpeg_text.h"

namespace pellorin::fastcopy {

using std::chrono::microseconds;

namespace {

constexpr microseconds startTolerance{500};
constexpr std::chrono::seconds pastStart{2};

std::optional<double> secondsOf(const Json& object, std::string_view key)
{
    const auto text = json::anyText(object, key);
    return text ? parseFiniteDouble(*text) : std::nullopt;
}

}  // namespace

QStringList keyframeListingArguments(const QString& inputPath, microseconds start, bool fromBeginning)
{
    // Interval offsets count from the first packet read: "%+#1" reads the
    // first one, so the next interval's start is about `start` into the
    // file whatever its start time; its end counts from where the seek
    // landed, which may be a whole group of pictures earlier.
    QString interval;
    if (fromBeginning || listsFromBeginning(start)) {
        interval = QStringLiteral("%+") + ffmpegtext::seconds(std::max(start, microseconds(0)) + pastStart);
    } else {
        interval = QStringLiteral("%+#1,+") + ffmpegtext::seconds(start - keyframeWindow) + QStringLiteral("%+")
                   + ffmpegtext::seconds(2 * keyframeWindow + pastStart);
    }
    return {QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-select_streams"),
            QStringLiteral("v:0"),
            QStringLiteral("-read_intervals"),
            interval,
            QStringLiteral("-show_entries"),
            QStringLiteral("packet=pts_time,dts_time,flags:format=start_time"),
            QStringLiteral("-of"),
            QStringLiteral("json"),
            inputPath};
}

std::optional<microseconds> keyframeAtOrBefore(const QByteArray& listing, microseconds start)
{
    const Json document = json::parse(listing);
    json::requireObject(document, "ffprobe's output");
    double origin = 0.0;
    if (const Json* format = json::object(document, "format")) origin = secondsOf(*format, "start_time").value_or(0.0);
    const double latest = double((start + startTolerance).count()) / 1e6;

    // No packet at all: no video to cut here (an audio file, a start past
    // the end), which the copy itself reports.
    const Json* packets = json::array(document, "packets");
    if (!packets || packets->empty()) throw ModelError(QStringLiteral("no video packets were listed"));
    std::optional<double> found;
    std::optional<double> earliest;
    for (const Json& packet : *packets) {
        if (!packet.is_object()) continue;
        auto time = secondsOf(packet, "pts_time");
        if (!time) time = secondsOf(packet, "dts_time");
        if (!time) continue;
        const double fromStart = *time - origin;
        if (!earliest || fromStart < *earliest) earliest = fromStart;
        const auto flags = json::anyText(packet, "flags");
        if (!flags || !flags->contains(QLatin1Char('K'))) continue;
        if (fromStart <= latest && (!found || fromStart > *found)) found = fromStart;
    }
    // A video that starts after the clip does (later than the file's other
    // streams): the copy starts with the file.
    if (!found && earliest && *earliest > latest) found = 0.0;
    if (!found) return std::nullopt;
    const auto us = roundHalfAwayFromZero(std::max(*found, 0.0) * 1e6);
    if (!us) return std::nullopt;
    return std::min(microseconds(*us), std::max(start, microseconds(0)));
}

}  // namespace pellorin::fastcopy
