#include "services/fast_copy_cut.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <sstream>
#include <utility>

#include "models/json_util.h"
#include "models/time_arithmetic.h"
#include "services/ffmpeg_text.h"

namespace pellorin::fastcopy {

using std::chrono::microseconds;

namespace {

constexpr microseconds startTolerance{500};
constexpr std::chrono::seconds pastStart{2};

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
            QStringLiteral("packet=pts_time,dts_time,flags:stream=has_b_frames:format=start_time"),
            QStringLiteral("-of"),
            QStringLiteral("json"),
            inputPath};
}

namespace {

// A listed time: absent, present but not a number, or the number.
struct Listed {
    bool present = false;
    std::optional<double> seconds;
};

// A decimal number as ffprobe writes it (C locale), finite; the whole text,
// white space around it aside.
std::optional<double> decimal(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// What is kept of one listed packet.
struct Packet {
    Listed pts;
    Listed dts;
    bool key = false;
};

struct ReadPacket {
    double time;  // shown at: its presentation time, else its decoding time
    std::optional<double> dts;
    bool timed;  // it has a presentation time that reads
    bool key;
    bool marked;  // a time the timeline marks (see ListingRead::marks)
};

// A SAX reader of ffprobe's JSON output (nlohmann's interface) that keeps
// the packets' times and flags and the few stream and format values.
class ListingReader {
public:
    using Json = pellorin::Json;

    bool null() { return value(std::nullopt); }
    bool boolean(bool v) { return value(v ? std::string_view("true") : std::string_view("false")); }
    bool number_integer(Json::number_integer_t v) { return value(std::string_view(std::to_string(v))); }
    bool number_unsigned(Json::number_unsigned_t v) { return value(std::string_view(std::to_string(v))); }
    bool number_float(Json::number_float_t, const Json::string_t& text) { return value(std::string_view(text)); }
    bool string(Json::string_t& text) { return value(std::string_view(text)); }
    bool binary(Json::binary_t&) { return value(std::nullopt); }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(Json::string_t& name)
    {
        m_key = name;
        if (m_levels.size() == 1) m_section = name;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error)
    {
        throw ModelError(
            QStringLiteral("ffprobe's output could not be read: Invalid JSON: %1").arg(QString::fromUtf8(error.what())));
    }

    std::vector<Packet> takePackets() { return std::move(m_packets); }
    std::optional<double> formatStart;
    std::optional<double> firstStreamStart;  // the first stream's start time that reads
    std::optional<double> reorderDelay;      // the first stream's has_b_frames
    std::size_t packetObjects = 0;

private:
    enum class Place { other, packetList, packet, streamList, stream, format };

    bool open(bool object)
    {
        if (m_levels.empty() && !object) throw ModelError(QStringLiteral("ffprobe's output is not a JSON object"));
        if (int(m_levels.size()) >= json::maxNestingDepth)
            throw ModelError(QStringLiteral("ffprobe's output could not be read: Invalid JSON: nested too deeply"));
        Place place = Place::other;
        const Place parent = m_levels.empty() ? Place::other : m_levels.back();
        if (m_levels.size() == 1) {
            if (!object && m_section == "packets") place = Place::packetList;
            else if (!object && m_section == "streams") place = Place::streamList;
            else if (object && m_section == "format") place = Place::format;
        } else if (object && parent == Place::packetList) {
            place = Place::packet;
            m_packet = Packet();
        } else if (object && parent == Place::streamList) {
            place = Place::stream;
            ++m_streams;
        }
        m_levels.push_back(place);
        return true;
    }

    bool close()
    {
        if (m_levels.empty()) return true;
        if (m_levels.back() == Place::packet) {
            ++packetObjects;
            m_packets.push_back(std::move(m_packet));
        }
        m_levels.pop_back();
        return true;
    }

    bool value(std::optional<std::string_view> text)
    {
        if (m_levels.empty()) throw ModelError(QStringLiteral("ffprobe's output is not a JSON object"));
        const auto seconds = [&] { return text ? decimal(*text) : std::nullopt; };
        switch (m_levels.back()) {
            case Place::packet:
                if (m_key == "pts_time") m_packet.pts = {text.has_value(), seconds()};
                else if (m_key == "dts_time") m_packet.dts = {text.has_value(), seconds()};
                else if (m_key == "flags") m_packet.key = text && text->find('K') != std::string_view::npos;
                break;
            case Place::stream:
                if (m_key == "start_time" && !firstStreamStart) firstStreamStart = seconds();
                if (m_key == "has_b_frames" && m_streams == 1) reorderDelay = seconds();
                break;
            case Place::format:
                if (m_key == "start_time") formatStart = seconds();
                break;
            default:
                break;
        }
        return true;
    }

    std::vector<Place> m_levels;
    std::string m_section;
    std::string m_key;
    Packet m_packet;
    std::vector<Packet> m_packets;
    int m_streams = 0;
};

// When each keyframe without a presentation time is shown: `delay` frames
// after the next packet that has none either (see KeyframeListing). The
// packets from `from` on are read one after the other.
void placeUntimedKeyframes(std::vector<ReadPacket>& packets, std::size_t from, int delay)
{
    if (delay <= 0) return;
    for (std::size_t i = from; i < packets.size(); ++i) {
        ReadPacket& packet = packets[i];
        if (!packet.key || packet.timed || !packet.dts) continue;
        std::size_t next = i + 1;
        while (next < packets.size() && packets[next].timed) ++next;
        const std::size_t shownAt = next + std::size_t(delay) - 1;
        if (shownAt < packets.size() && packets[shownAt].dts) {
            packet.time = std::max(packet.time, *packets[shownAt].dts);
            continue;
        }
        // Past the listing's end: the frames still to come at the rate
        // of the packets listed after it.
        const std::size_t last = packets.size() - 1;
        const auto lastDts = packets[last].dts;
        if (last > i && lastDts && *lastDts > packet.time) {
            packet.time += double(shownAt - i) * (*lastDts - packet.time) / double(last - i);
        }
    }
}

}  // namespace

ListingRead readListing(std::istream& listing, bool fromBeginning)
{
    ListingReader reader;
    try {
        Json::sax_parse(listing, &reader);
    } catch (const nlohmann::json::exception& error) {
        throw ModelError(
            QStringLiteral("ffprobe's output could not be read: Invalid JSON: %1").arg(QString::fromUtf8(error.what())));
    }
    const std::vector<Packet> listed = reader.takePackets();
    const double origin = reader.formatStart.value_or(0.0);
    const double markOrigin = reader.formatStart ? origin : reader.firstStreamStart.value_or(0.0);
    int delay = 0;
    if (const auto d = reader.reorderDelay; d && *d > 0 && *d <= 16) delay = int(*d);

    std::vector<ReadPacket> packets;
    packets.reserve(listed.size());
    for (const Packet& packet : listed) {
        const auto& pts = packet.pts.seconds;
        const auto& dts = packet.dts.seconds;
        const auto time = pts ? pts : dts;
        if (!time) continue;
        packets.push_back({.time = *time - origin,
                           .dts = dts ? std::optional<double>(*dts - origin) : std::nullopt,
                           .timed = pts.has_value(),
                           .key = packet.key,
                           .marked = pts.has_value() || !packet.pts.present});
    }
    // A window's listing holds the file's first packet (its place in the
    // file), then the window.
    const std::size_t windowFrom = fromBeginning ? 0 : 1;
    std::vector<double> cutTimes(packets.size());
    for (std::size_t i = 0; i < packets.size(); ++i) cutTimes[i] = packets[i].time;
    placeUntimedKeyframes(packets, windowFrom, delay);

    ListingRead read;
    read.packets = reader.packetObjects;
    KeyframeListing& out = read.listing;
    std::vector<std::pair<double, double>> keys;  // shown, cut
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const ReadPacket& packet = packets[i];
        if (i == 0) out.firstPacket = cutTimes[i];
        if (!out.earliest || packet.time < *out.earliest) out.earliest = packet.time;
        const bool inWindow = i >= windowFrom;
        if (inWindow && (!out.readTo || packet.time > *out.readTo)) out.readTo = packet.time;
        if (!packet.key) continue;
        keys.emplace_back(packet.time, cutTimes[i]);
        if (inWindow) out.readKeyframes.push_back(packet.time);
        if (packet.marked) read.marks.push_back(packet.time + origin - markOrigin);
    }
    std::sort(keys.begin(), keys.end());
    out.keyframes.reserve(keys.size());
    out.cutTimes.reserve(keys.size());
    for (const auto& [shown, cut] : keys) {
        out.keyframes.push_back(shown);
        out.cutTimes.push_back(cut);
    }
    std::sort(out.readKeyframes.begin(), out.readKeyframes.end());
    return read;
}

KeyframeListing readKeyframeListing(const QByteArray& listing, bool fromBeginning)
{
    std::istringstream stream(listing.toStdString());
    ListingRead read = readListing(stream, fromBeginning);
    // No packet at all: no video to cut here (an audio file, a start past
    // the end), which the copy itself reports.
    if (read.packets == 0) throw ModelError(QStringLiteral("no video packets were listed"));
    return std::move(read.listing);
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
    if (after != listing.keyframes.begin()) {
        const auto index = std::size_t(after - listing.keyframes.begin()) - 1;
        found = index < listing.cutTimes.size() ? listing.cutTimes[index] : listing.keyframes[index];
    }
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
