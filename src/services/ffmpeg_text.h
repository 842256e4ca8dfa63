#pragma once

#include <chrono>

#include <QString>

// Texts written into FFmpeg arguments: numbers in filters and values escaped
// for the filter-graph parser.

namespace pellorin::ffmpegtext {

// A number with `decimals` decimals, then any trailing zeros removed together
// with a decimal point left bare: 12.500000 gives 12.5, 10.000000 gives 10.
QString trimmedFixed(double value, int decimals);

// A duration in seconds with six decimals, trimmed (exact to the microsecond).
QString seconds(std::chrono::microseconds value);

// A factor or position with six decimals, trimmed.
QString multiplier(double value);

// A frame rate with three decimals, trimmed: 29.970 gives 29.97.
QString frameRate(double value);

// Escapes a text for the first level FFmpeg parses a filter's arguments at:
// the value of one key=value option (\, ' and : take a backslash).
QString escapeOptionValue(const QString& value);

// Escapes a filter's whole argument text for the filter-graph level that
// parses it before the option level (\, ', [, ], , and ; take a backslash).
QString escapeFilterGraph(const QString& text);

// A file path as the value of a filter option inside a filter graph: escaped
// at both levels, so every character of the name reaches the filter as it is.
QString filterPathArgument(const QString& path);

}  // namespace pellorin::ffmpegtext
