/*
 * Checks Timecode's formatting of microsecond durations as H:MM:SS.mmm and its strict parsing of
 * user-typed timecodes, then that parsing a formatted value reads it back. Formatting clamps
 * negatives to zero, truncates below the millisecond and lets hours grow past two digits. Parsing
 * accepts one to three colon-separated fields with an optional one to three digit fraction after a
 * point or comma, and rejects values out of range, stray characters and anything that overflows 64
 * bits.
 */
#include <QtTest>

#include <limits>

#include "models/timecode.h"

using namespace pellorin;
using std::chrono::microseconds;

namespace {
// All times are in microseconds.
constexpr qint64 kSecond = 1'000'000;
constexpr qint64 kHour = 3'600 * kSecond;
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
}  // namespace

class TimecodeTest : public QObject {
    Q_OBJECT
private slots:
    void format_data()
    {
        QTest::addColumn<qint64>("us");
        QTest::addColumn<QString>("text");
        // Every negative value, down to the most negative 64-bit one, formats as zero.
        QTest::newRow("zero") << qint64(0) << "00:00:00.000";
        QTest::newRow("negative is zero") << qint64(-5 * kSecond) << "00:00:00.000";
        QTest::newRow("most negative is zero") << std::numeric_limits<qint64>::min() << "00:00:00.000";
        // 1999 us is 1.999 ms, truncated to 1 ms, not rounded.
        QTest::newRow("sub-millisecond truncated") << qint64(1'999) << "00:00:00.001";
        QTest::newRow("999 us") << qint64(999) << "00:00:00.000";
        // 3725678999 us is 3725.678999 s, which gives 1 h, 2 min and 5.678 s after truncation.
        QTest::newRow("every field") << qint64(3'725'678'999) << "01:02:05.678";
        QTest::newRow("just below an hour") << qint64(kHour - 1) << "00:59:59.999";
        QTest::newRow("100 hours") << qint64(100 * kHour) << "100:00:00.000";
        // kMax is 9223372036854.775807 s; 2562047788 h make 9223372036800 s, leaving 54.775807 s,
        // shown as 00:54.775.
        QTest::newRow("largest") << kMax << "2562047788:00:54.775";
    }
    void format()
    {
        QFETCH(qint64, us);
        QFETCH(QString, text);
        QCOMPARE(Timecode::format(microseconds(us)), text);
    }

    void tryParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("us");
        // Valid rows carry the expected microseconds; invalid ones carry 0, which is never read.
        const auto ok = [](const char* name, const QString& text, qint64 us) {
            QTest::newRow(name) << text << true << us;
        };
        const auto bad = [](const char* name, const QString& text) { QTest::newRow(name) << text << false << qint64(0); };

        ok("seconds alone", "5", 5 * kSecond);
        ok("blanks around", "  1:05\t ", 65 * kSecond);
        ok("full form", "01:02:05.678", 3'725'678'000);
        ok("comma, short fields", "1:2:5,678", 3'725'678'000);
        // The fraction is read as a decimal part of the second, so "5" after the point means 500
        // ms and "05" means 50 ms.
        ok("one-digit fraction", "1.5", 1'500'000);
        ok("two-digit fraction", "1.05", 1'050'000);
        ok("three-digit fraction", "1,005", 1'005'000);
        ok("zero fraction", "0.000", 0);
        ok("all zero", "0:0:0", 0);
        // Hours have no upper bound, unlike minutes and seconds.
        ok("hours over 99", "125:00:00", 125 * kHour);
        // With two fields the first is minutes, so "1:15" is 75 s.
        ok("minutes and seconds 75 s", "1:15", 75 * kSecond);
        ok("59:59", "59:59.999", 3'599'999'000);
        ok("plus sign", "+1:+05", 65 * kSecond);
        ok("blanks around a field", "1 : 05", 65 * kSecond);
        ok("leading zeros", "007", 7 * kSecond);
        // Parsing has millisecond resolution, so the largest accepted value is kMax with its last
        // three digits cleared.
        ok("largest", "2562047788:00:54.775", kMax / 1000 * 1000);

        bad("empty", "");
        bad("blanks only", "   ");
        // Seconds must stay below 60 even without minutes or hours; minutes must stay below 60
        // even without hours.
        bad("seconds 60 alone", "60");
        bad("seconds 75 alone", "75");
        bad("seconds 60", "1:60");
        bad("minutes 60", "60:00");
        bad("minutes 60 with hours", "1:60:00");
        bad("four fields", "1:2:3:4");
        bad("two separators", "1.2.3");
        bad("point and comma", "1.2,3");
        bad("empty field before fraction", "1:,5");
        bad("no whole part", ".5");
        bad("empty fraction", "5.");
        bad("four-digit fraction", "5.1234");
        bad("fraction with sign", "5.+1");
        bad("fraction with letter", "5.1a");
        bad("fraction with blank", "5. 1");
        bad("negative", "-1");
        bad("negative field", "1:-5");
        bad("letters", "a:10");
        bad("empty middle field", "1::2");
        bad("trailing colon", "1:");
        bad("hex", "0x10");
        bad("field beyond 64 bits", "99999999999999999999");
        bad("hours overflow", "2562047789:00:00");
        // 54.776 s would give 9223372036854776000 us, one millisecond past kMax rounded down to
        // milliseconds.
        bad("sum overflows", "2562047788:00:54.776");
        bad("sum overflows at seconds", "2562047788:00:55");
        // The whole text must be the timecode: a NUL does not end it.
        bad("NUL after seconds", QString::fromUtf8("5\0garbage", 9));
        bad("NUL after minutes and seconds", QString::fromUtf8("1:30\0x", 6));
        bad("trailing NUL", QString::fromUtf8("5\0", 2));
        bad("NUL in the fraction", QString::fromUtf8("5.1\0", 4));
    }
    void tryParse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(qint64, us);
        const auto result = Timecode::tryParse(text);
        QCOMPARE(result.has_value(), valid);
        if (valid) QCOMPARE(result->count(), us);
    }

    void formatReadsBack_data()
    {
        QTest::addColumn<qint64>("us");
        // Includes a negative and the largest value to cover clamping and the top of the range.
        for (const qint64 us : {qint64(0), qint64(1), qint64(999), qint64(59'999'999), qint64(3'725'678'999),
                                qint64(100 * kHour + 1), qint64(-42), kMax}) {
            QTest::addRow("%lld", static_cast<long long>(us)) << us;
        }
    }
    void formatReadsBack()
    {
        QFETCH(qint64, us);
        const auto back = Timecode::tryParse(Timecode::format(microseconds(us)));
        QVERIFY(back.has_value());
        // Reading back gives the input clamped at zero and truncated to milliseconds, e.g. -42
        // becomes 0 and 999 becomes 0.
        QCOMPARE(back->count(), std::max<qint64>(us, 0) / 1000 * 1000);
    }
};

QTEST_GUILESS_MAIN(TimecodeTest)
#include "test_timecode.moc"
