/*
 * Converts between microsecond durations and "H:M:S.mmm" text. Output uses integer division, and
 * input is read field by field with overflow checks.
 */
#include "models/timecode.h"

#include <QStringList>
#include <QtNumeric>

#include "models/json_util.h"

namespace pellorin {

QString Timecode::format(std::chrono::microseconds duration)
{
    const qint64 d = std::max<qint64>(duration.count(), 0);
    const qint64 hours = d / 3'600'000'000;
    // Each field takes away the larger units already counted. For d = 3'723'456'789 this gives
    // hours 1, minutes 62-60 = 2, seconds 3723-3720 = 3 and millis 3'723'456-3'723'000 = 456, so
    // "01:02:03.456".
    const qint64 minutes = d / 60'000'000 - 60 * hours;
    const qint64 seconds = d / 1'000'000 - 60 * (d / 60'000'000);
    const qint64 millis = d / 1'000 - 1'000 * (d / 1'000'000);
    return QStringLiteral("%1:%2:%3.%4")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(millis, 3, 10, QLatin1Char('0'));
}

std::optional<std::chrono::microseconds> Timecode::tryParse(const QString& text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    // A comma works as the decimal mark, so "1,5" reads like "1.5".
    trimmed.replace(QLatin1Char(','), QLatin1Char('.'));

    const QStringList pieces = trimmed.split(QLatin1Char('.'));
    if (pieces.size() > 2) return std::nullopt;

    const QStringList fields = pieces[0].split(QLatin1Char(':'));
    if (fields.size() > 3) return std::nullopt;
    qint64 values[3] = {0, 0, 0};  // hours, minutes, seconds
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // Fields are filled from the right, so "5:07" sets minutes 5 and seconds 7 and leaves
        // hours at 0. Only hours have no upper bound.
        const auto value = parseWholeNumber(fields[fields.size() - 1 - i]);
        if (!value || *value < 0) return std::nullopt;
        values[2 - i] = *value;
    }

    qint64 millis = 0;
    if (pieces.size() == 2) {
        const QString& fraction = pieces[1];
        if (fraction.isEmpty() || fraction.size() > 3) return std::nullopt;
        for (const QChar c : fraction) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        }
        // The fraction is padded on the right: "5" gives 500 ms and "05" gives 50 ms.
        millis = fraction.leftJustified(3, QLatin1Char('0')).toLongLong();
    }

    const auto [hours, minutes, seconds] = values;
    if (minutes > 59 || seconds > 59) return std::nullopt;

    qint64 total = 0;
    if (qMulOverflow(hours, qint64(3'600'000'000), &total)) return std::nullopt;
    // This sum is at most 59*60'000'000 + 59*1'000'000 + 999*1'000, so it cannot overflow. Only
    // the hours product and the final addition need checks.
    const qint64 rest = minutes * 60'000'000 + seconds * 1'000'000 + millis * 1'000;
    if (qAddOverflow(total, rest, &total)) return std::nullopt;
    return std::chrono::microseconds(total);
}

}  // namespace pellorin
