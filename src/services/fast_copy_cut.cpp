#include "services/fast_copy_cut.h"

#include <algorithm>
#include <cmath>

#include "models/json_util.h"
#include "models/time_arithmetic.h"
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
        interval = QStringLiteral("%+") + ffmpegtext::seconds(saturatingAdd(std::max(start, microseconds(0)), pastStart));
    } else {
        interval = QStringLiteral("%+#1,+") + ffmpegtext::seconds(start - keyframeWindow) + QStringLiteral("%+") +
                   ffmpegtext::seconds(2 * keyframeWindow + pastStart);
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

KeyframeListing readKeyframeListing(const QByteArray& listing, bool fromBeginning)
{
    return readKeyframeListing(json::parse(listing), fromBeginning);
}

KeyframeListing readKeyframeListing(const Json& document, bool fromBeginning)
{
    json::requireObject(document, "ffprobe's output");
    double origin = 0.0;
    if (const Json* format = json::object(document, "format")) origin = secondsOf(*format, "start_time").value_or(0.0);

    // No packet at all: no video to cut here (an audio file, a start past
    // the end), which the copy itself reports.
    const Json* packets = json::array(document, "packets");
    if (!packets || packets->empty()) throw ModelError(QStringLiteral("no video packets were listed"));
    KeyframeListing read;
    // A window's listing holds the file's first packet (its place in the
    // file), then the window.
    const std::size_t windowFrom = fromBeginning ? 0 : 1;
    for (std::size_t i = 0; i < packets->size(); ++i) {
        const Json& packet = (*packets)[i];
        if (!packet.is_object()) continue;
        auto time = secondsOf(packet, "pts_time");
        if (!time) time = secondsOf(packet, "dts_time");
        if (!time) continue;
        const double fromStart = *time - origin;
        if (i == 0) read.firstPacket = fromStart;
        if (!read.earliest || fromStart < *read.earliest) read.earliest = fromStart;
        const bool inWindow = i >= windowFrom;
        if (inWindow && (!read.readTo || fromStart > *read.readTo)) read.readTo = fromStart;
        const auto flags = json::anyText(packet, "flags");
        if (!flags || !flags->contains(QLatin1Char('K'))) continue;
        read.keyframes.push_back(fromStart);
        if (inWindow) read.readKeyframes.push_back(fromStart);
    }
    std::sort(read.keyframes.begin(), read.keyframes.end());
    std::sort(read.readKeyframes.begin(), read.readKeyframes.end());
    return read;
}

std::optional<microseconds> keyframeAtOrBefore(const QByteArray& listing, microseconds start)
{
    return keyframeAtOrBefore(readKeyframeListing(listing, false), start);
}

std::optional<microseconds> keyframeAtOrBefore(const KeyframeListing& listing, microseconds start)
{
    const double latest = double(saturatingAdd(start, startTolerance).count()) / 1e6;
    std::optional<double> found;
    const auto after = std::upper_bound(listing.keyframes.begin(), listing.keyframes.end(), latest);
    if (after != listing.keyframes.begin()) found = *(after - 1);
    // A video that starts after the clip does (later than the file's other
    // streams): the copy starts with the file.
    if (!found && listing.earliest && *listing.earliest > latest) found = 0.0;
    if (!found) return std::nullopt;
    const auto us = roundHalfAwayFromZero(std::max(*found, 0.0) * 1e6);
    if (!us) return std::nullopt;
    return std::min(microseconds(*us), std::max(start, microseconds(0)));
}

bool listingAnswers(const KeyframeListing& listing, microseconds start)
{
    using Seconds = std::chrono::duration<double>;
    if (!listing.readTo || !listing.firstPacket) return false;
    const double at = Seconds(std::max(start, microseconds(0))).count();
    const double latest = Seconds(saturatingAdd(start, startTolerance)).count();
    const double margin = Seconds(pastStart).count();
    const double window = Seconds(keyframeWindow).count();
    const std::vector<double>& keys = listing.readKeyframes;
    // Read on past the start by the margin a listing asks for (a listing
    // cut short by the file's end answers only up to its last packet) …
    if (at + margin > *listing.readTo) return false;
    // … from a keyframe at or before it: then no later one before the
    // start is missing.
    const auto after = std::upper_bound(keys.begin(), keys.end(), latest);
    if (after == keys.begin()) return false;

    // How far the listing for this start would read.
    double reach = 0.0;
    if (listsFromBeginning(start)) {
        reach = *listing.firstPacket + at + margin;
    } else {
        // Its window is placed from the file's second video packet, taken
        // to be within a second of the first; the seek lands on the last
        // keyframe at or before that place, which must not lie past the start.
        const double place = *listing.firstPacket + at - window;
        if (place + 1.0 > latest) return false;
        const auto landing = std::upper_bound(keys.begin(), keys.end(), place);
        if (landing == keys.begin()) return false;
        reach = *(landing - 1) + 2 * window + margin;
    }
    return reach >= at + margin;
}

}  // namespace pellorin::fastcopy
