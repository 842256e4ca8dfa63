#pragma once

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "models/json_util.h"

namespace pellorin::fastcopy {

// A stream copy cannot start between keyframes: a Fast Copy clip's video
// starts at the last keyframe at or before the clip's start, and its audio
// with it. The keyframe is found in ffprobe's listing of the video packets
// around the start; the command builder then puts the output's time 0 just
// before it.

// How far before the clip's start the listing begins. A keyframe further
// back is found by listing from the beginning of the file.
constexpr std::chrono::seconds keyframeWindow{10};

// Whether a listing for this start already begins at the file's beginning.
constexpr bool listsFromBeginning(std::chrono::microseconds start)
{
    return start <= keyframeWindow;
}

// ffprobe arguments that list the first video stream's packets (times and
// flags) from about keyframeWindow before `start` (from the beginning when
// `fromBeginning`) to past it, the stream's reorder delay and the file's
// start time, as JSON.
QStringList keyframeListingArguments(const QString& inputPath, std::chrono::microseconds start, bool fromBeginning);

// A listing read once: what the keyframe lookups need of it.
//
// A keyframe's time is when it is shown. A packet without a presentation
// time (AVI, raw streams) has only its decoding time, which with B-frames
// lies before it is shown: the frame is shown at the decoding time of the
// packet the reorder delay after the next one that the demuxer could not
// time either (the B-frames in between are shown before it).
struct KeyframeListing {
    // Seconds from the file's start time, ascending.
    std::vector<double> keyframes;  // every listed keyframe, when shown
    // For each of `keyframes`, the time its packet is read at: the copy's
    // time 0 goes just before it so that the packet is kept.
    std::vector<double> cutTimes;
    std::optional<double> earliest;     // the earliest listed packet
    std::optional<double> firstPacket;  // the first listed packet: the file's first video packet
    // The part read without a gap: the whole of a listing from the
    // beginning; a window's packets after the file's first one.
    std::vector<double> readKeyframes;
    std::optional<double> readTo;  // its latest packet
};

// Reads a listing made with keyframeListingArguments(…, fromBeginning).
// Throws ModelError when it is not ffprobe's JSON object or holds no packet.
KeyframeListing readKeyframeListing(const QByteArray& listing, bool fromBeginning);

// ffprobe's listing read as it arrives, keeping only the times. The media's
// keyframe scan, which lists every video packet of the file with the same
// entries, reads as a listing from the beginning.
struct ListingRead {
    KeyframeListing listing;
    std::size_t packets = 0;  // packet objects listed
    // The keyframe times the timeline marks, in seconds from the file's
    // start time (the format's, else the first stream's), unsorted: a
    // packet with a presentation time that does not read is left out.
    std::vector<double> marks;
};
// Throws ModelError ("ffprobe's output could not be read: …" or "ffprobe's
// output is not a JSON object") on anything but a JSON object.
ListingRead readListing(std::istream& listing, bool fromBeginning);

// The last keyframe of the listing at or before `start` (within half a
// millisecond), from the file's start time; 0 when every listed packet
// comes after `start` (a video that begins after the file's start); nullopt
// when it lists no keyframe at or before `start`.
// Throws ModelError when the listing is not ffprobe's JSON object or holds
// no packet.
std::optional<std::chrono::microseconds> keyframeAtOrBefore(const QByteArray& listing, std::chrono::microseconds start);
std::optional<std::chrono::microseconds> keyframeAtOrBefore(const KeyframeListing& listing,
                                                            std::chrono::microseconds start);

// Whether a listing made for another start gives for `start` the keyframe
// a listing made for it would: it reads on without a gap from a keyframe at
// or before `start` to past it by as much as a listing is asked for, and
// the listing for `start` would reach that keyframe too. When it cannot
// tell, false.
bool listingAnswers(const KeyframeListing& listing, std::chrono::microseconds start);

}  // namespace pellorin::fastcopy
