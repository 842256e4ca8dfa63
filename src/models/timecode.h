#pragma once

#include <chrono>
#include <optional>

#include <QString>

namespace pellorin {

// The one text form of a duration that the application shows and writes,
// "HH:MM:SS.mmm", and the reading of what a user types into a time field.
struct Timecode {
    Timecode() = delete;

    // Negative durations read as zero; microseconds below a millisecond are
    // dropped. Hours have at least two digits and no upper limit.
    static QString format(std::chrono::microseconds duration);

    // Accepts "S", "M:S" or "H:M:S", each optionally followed by "." or ","
    // and one to three digits of fraction. Minutes and seconds above 59, and
    // values that do not fit in 64-bit microseconds, give nullopt.
    static std::optional<std::chrono::microseconds> tryParse(const QString& text);
};

}  // namespace pellorin
