#pragma once

#include <chrono>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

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
constexpr bool listsFromBeginning(std::chrono::microseconds start) { return start <= keyframeWindow; }

// ffprobe arguments that list the first video stream's packets (times and
// flags) from about keyframeWindow before `start` (from the beginning when
// `fromBeginning`) to past it, and the file's start time, as JSON.
QStringList keyframeListingArguments(const QString& inputPath, std::chrono::microseconds start, bool fromBeginning);

// The last keyframe of the listing at or before `start` (within half a
// millisecond), from the file's start time; 0 when every listed packet
// comes after `start` (a video that begins after the file's start); nullopt
// when it lists no keyframe at or before `start`.
// Throws ModelError when the listing is not ffprobe's JSON object or holds
// no packet.
std::optional<std::chrono::microseconds> keyframeAtOrBefore(const QByteArray& listing, std::chrono::microseconds start);

}  // namespace pellorin::fastcopy
