#pragma once

#include <chrono>
#include <limits>

#include <QtNumeric>

namespace pellorin {

// Sums and differences of times held at the ends of the 64-bit microsecond
// range instead of overflowing: a clip read from a document may start and end
// anywhere in that range, so its length need not fit.
inline std::chrono::microseconds saturatingAdd(std::chrono::microseconds a, std::chrono::microseconds b)
{
    qint64 sum = 0;
    if (qAddOverflow(qint64(a.count()), qint64(b.count()), &sum))
        sum = b.count() > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return std::chrono::microseconds(sum);
}

inline std::chrono::microseconds saturatingSub(std::chrono::microseconds a, std::chrono::microseconds b)
{
    qint64 difference = 0;
    if (qSubOverflow(qint64(a.count()), qint64(b.count()), &difference))
        difference = b.count() < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return std::chrono::microseconds(difference);
}

// Whole milliseconds as microseconds, held at the ends of the range.
inline std::chrono::microseconds saturatingMicroseconds(qint64 milliseconds)
{
    qint64 product = 0;
    if (qMulOverflow(milliseconds, qint64(1000), &product))
        product = milliseconds > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return std::chrono::microseconds(product);
}

}  // namespace pellorin
