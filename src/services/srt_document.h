#pragma once

#include <chrono>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

namespace pellorin {

// One cue of an SRT file: its times and its lines joined by line feeds.
struct SrtCue {
    std::chrono::microseconds start{0};
    std::chrono::microseconds end{0};
    QString text;
    bool operator==(const SrtCue&) const = default;
};

namespace srt {

// Strict UTF-8 (a leading byte-order mark is dropped); nullopt when the bytes
// are not valid UTF-8.
std::optional<QString> decodeUtf8(const QByteArray& bytes);

// Cues in file order. Any line ending; blocks are separated by two or more
// line feeds; a block's timing line is its first line holding "-->"; blocks
// that do not read are skipped.
QList<SrtCue> parse(const QString& text);

// The cues that overlap [start, end), cut to it. Source-timed keeps the cut
// times; clip-relative subtracts start and, for a scale other than exactly 1,
// multiplies by the scale (rounded to whole microseconds, halves away from
// zero). Cues left empty or reversed are dropped.
enum class Timing { sourceTimed, clipRelative };
QList<SrtCue> window(const QList<SrtCue>& cues, std::chrono::microseconds start, std::chrono::microseconds end,
                     Timing timing, double timeScale = 1.0);

// Every time multiplied by the scale and rounded; reversed or empty cues are
// dropped.
QList<SrtCue> scaled(const QList<SrtCue>& cues, double timeScale);

// The file text: cues numbered from 1, "HH:MM:SS,mmm --> HH:MM:SS,mmm", the
// text with trailing blanks removed, and an empty line; UTF-8 with line feeds.
QByteArray write(const QList<SrtCue>& cues);

}  // namespace srt
}  // namespace pellorin
