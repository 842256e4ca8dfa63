/*
 * Checks the SRT subtitle service: parsing text into cues, strict UTF-8 decoding, cutting and
 * rescaling cues to a time window, and writing cues back to SRT bytes. Cues hold start and end
 * durations at microsecond precision, plus text. Parse and window are data-driven, with whole cue
 * lists as table columns. The last slot checks that write followed by parse gives the same cues
 * back.
 */
#include <QtTest>

#include "services/clip_timing.h"
#include "services/srt_document.h"

using namespace pellorin;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// Needed so QList<SrtCue> can be a Qt Test data column and pass through QFETCH.
Q_DECLARE_METATYPE(QList<SrtCue>)

namespace {

SrtCue cue(qint64 startMs, qint64 endMs, const QString& text)
{
    return {milliseconds(startMs), milliseconds(endMs), text};
}

}  // namespace

namespace QTest {
// Lets QCOMPARE print both cue lists when they differ. The string is duplicated with qstrdup
// because Qt Test takes ownership of it and frees it.
template <>
char* toString(const QList<SrtCue>& cues)
{
    QString out;
    for (const auto& c : cues) {
        out += QStringLiteral("[%1-%2 \"%3\"] ").arg(c.start.count()).arg(c.end.count()).arg(c.text);
    }
    return qstrdup(out.toUtf8().constData());
}
}  // namespace QTest

class SrtDocumentTest : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<SrtCue>>("expected");

        // The leading index line is dropped, and the lines of a multi-line text are joined with
        // "\n".
        QTest::newRow("plain") << QStringLiteral(
                                      "1\n00:00:01,000 --> 00:00:02,500\nHello\nworld\n\n"
                                      "2\n00:00:03,000 --> 00:00:04,000\nBye\n")
                               << QList<SrtCue>{cue(1000, 2500, "Hello\nworld"), cue(3000, 4000, "Bye")};
        QTest::newRow("crlf") << QStringLiteral(
                                     "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n"
                                     "2\r\n00:00:03,000 --> 00:00:04,000\r\nB\r\n")
                              << QList<SrtCue>{cue(1000, 2000, "A"), cue(3000, 4000, "B")};
        // A lone CR counts as a line break, the same as LF and CRLF.
        QTest::newRow("old mac cr") << QStringLiteral(
                                           "1\r00:00:01,000 --> 00:00:02,000\rA\r\r"
                                           "2\r00:00:03,000 --> 00:00:04,000\rB\r")
                                    << QList<SrtCue>{cue(1000, 2000, "A"), cue(3000, 4000, "B")};
        // A line of blanks is a line, so both cues stay one block and the
        // second timing line becomes text of the first cue.
        QTest::newRow("blank-only separator")
            << QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nA\n \t\n2\n00:00:03,000 --> 00:00:04,000\nB\n")
            << QList<SrtCue>{cue(1000, 2000, "A\n2\n00:00:03,000 --> 00:00:04,000\nB")};
        // The index line is optional: a block can begin directly with its timing line.
        QTest::newRow("timing on first line")
            << QStringLiteral("00:00:01,000 --> 00:00:02,000\nA\n\n00:00:05,000 --> 00:00:06,000\nB")
            << QList<SrtCue>{cue(1000, 2000, "A"), cue(5000, 6000, "B")};
        // Lines before the timing line in a block, whether a number or not, are skipped.
        QTest::newRow("text before timing ignored")
            << QStringLiteral("note\n7\n00:00:01,000 --> 00:00:02,000\nA\n") << QList<SrtCue>{cue(1000, 2000, "A")};
        QTest::newRow("position after end")
            << QStringLiteral("1\n00:00:01,000 --> 00:00:02,000 X1:100 X2:200 Y1:10 Y2:20\nA\n")
            << QList<SrtCue>{cue(1000, 2000, "A")};
        // A period is accepted in place of the comma. The fraction reads as decimal, so ".5" is
        // 500 ms, not 5 ms.
        QTest::newRow("points instead of commas")
            << QStringLiteral("1\n00:00:01.250 --> 00:00:02.5\nA\n") << QList<SrtCue>{cue(1250, 2500, "A")};
        // Short forms read as minutes:seconds: "1:05" is 65000 ms and "1:07,5" is 67500 ms.
        QTest::newRow("short forms") << QStringLiteral("1\n1:05 --> 1:07,5\nA\n")
                                     << QList<SrtCue>{cue(65000, 67500, "A")};
        QTest::newRow("no text") << QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n\n")
                                 << QList<SrtCue>{cue(1000, 2000, "")};
        // A block with no timing line, an unreadable time, a second arrow or no end time is
        // dropped on its own, and later blocks still parse.
        QTest::newRow("bad blocks skipped")
            << QStringLiteral(
                   "1\nno timing here\n\n2\n00:00:xx,000 --> 00:00:02,000\nbad start\n\n"
                   "3\n00:00:01,000 --> 00:00:02,000 --> 00:00:03,000\nthree pieces\n\n"
                   "4\n00:00:01,000 -->\nno end\n\n5\n00:00:09,000 --> 00:00:10,000\nok\n")
            << QList<SrtCue>{cue(9000, 10000, "ok")};
        QTest::newRow("order kept, no sort")
            << QStringLiteral("00:00:05,000 --> 00:00:06,000\nlater\n\n00:00:01,000 --> 00:00:02,000\nearlier\n")
            << QList<SrtCue>{cue(5000, 6000, "later"), cue(1000, 2000, "earlier")};
        QTest::newRow("runs of empty lines") << QStringLiteral("\n\n\n00:00:01,000 --> 00:00:02,000\nA\n\n\n\n\n")
                                             << QList<SrtCue>{cue(1000, 2000, "A")};
        // An empty string gives an empty list, not an error.
        QTest::newRow("empty") << QString() << QList<SrtCue>{};
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QList<SrtCue>, expected);
        QCOMPARE(srt::parse(text), expected);
    }

    void decodeUtf8()
    {
        const QByteArray bom = QByteArrayLiteral("\xEF\xBB\xBF");
        const QByteArray body = QByteArrayLiteral("00:00:01,000 --> 00:00:02,000\n\xC3\xA9t\xC3\xA9\n");
        const auto withBom = srt::decodeUtf8(bom + body);
        QVERIFY(withBom);
        // The decoded text parses as if the byte-order mark were not there, and the two-byte
        // sequences become é.
        QCOMPARE(srt::parse(*withBom), (QList<SrtCue>{cue(1000, 2000, QStringLiteral("été"))}));

        // Single Latin-1 bytes and a sequence cut short are not valid UTF-8, so decoding gives no
        // value instead of a lossy string.
        QVERIFY(!srt::decodeUtf8(QByteArrayLiteral("00:00:01,000 --> 00:00:02,000\n\xE9t\xE9\n")));
        QVERIFY(!srt::decodeUtf8(QByteArrayLiteral("truncated \xC3")));
    }

    void window_data()
    {
        QTest::addColumn<QList<SrtCue>>("cues");
        QTest::addColumn<qint64>("startMs");
        QTest::addColumn<qint64>("endMs");
        QTest::addColumn<bool>("relative");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QList<SrtCue>>("expected");

        const QList<SrtCue> one{cue(5000, 9000, "A")};
        // sourceTimed keeps source times and trims the cue to the window: 5000-9000 cut by a
        // window from 7000 gives 7000-9000.
        QTest::newRow("source-timed cut")
            << one << qint64(7000) << qint64(20000) << false << 1.0 << QList<SrtCue>{cue(7000, 9000, "A")};
        // clipRelative subtracts the window start and then multiplies by the scale: (9000-7000)*2
        // gives an end of 4000.
        QTest::newRow("relative scale 1")
            << one << qint64(7000) << qint64(20000) << true << 1.0 << QList<SrtCue>{cue(0, 2000, "A")};
        QTest::newRow("relative scale 2")
            << one << qint64(7000) << qint64(20000) << true << 2.0 << QList<SrtCue>{cue(0, 4000, "A")};
        QTest::newRow("source-timed ignores scale")
            << one << qint64(7000) << qint64(20000) << false << 2.0 << QList<SrtCue>{cue(7000, 9000, "A")};
        QTest::newRow("cut at the end") << one << qint64(0) << qint64(6000) << true << 1.0
                                        << QList<SrtCue>{cue(5000, 6000, "A")};
        // A cue that only touches a window edge has no overlap and is dropped.
        QTest::newRow("ends at the start") << one << qint64(9000) << qint64(12000) << false << 1.0 << QList<SrtCue>{};
        QTest::newRow("starts at the end") << one << qint64(1000) << qint64(5000) << false << 1.0 << QList<SrtCue>{};
        // Reversed and zero-length cues are dropped, even when they lie inside the window.
        QTest::newRow("reversed in source") << QList<SrtCue>{cue(6000, 5000, "R"), cue(5000, 5000, "Z")} << qint64(0)
                                            << qint64(10000) << false << 1.0 << QList<SrtCue>{};
        QTest::newRow("numbering input irrelevant")
            << QList<SrtCue>{cue(1000, 2000, "a"), cue(3000, 4000, "b"), cue(30000, 31000, "c")} << qint64(0)
            << qint64(10000) << true << 1.0 << QList<SrtCue>{cue(1000, 2000, "a"), cue(3000, 4000, "b")};
        // 3 us * 0.5 = 1.5 us rounds to 2 (halves away from zero).
        QTest::newRow("rounding") << QList<SrtCue>{{microseconds(10'000), microseconds(10'003), "x"},
                                                   {microseconds(10'000), microseconds(11'000), "y"}}
                                  << qint64(10) << qint64(20) << true << 0.5
                                  << QList<SrtCue>{{microseconds(0), microseconds(2), "x"},
                                                   {microseconds(0), microseconds(500), "y"}};
        // From the lowest readable start the cue's clip time is past the
        // microsecond range: it saturates and falls away.
        QTest::newRow("clip from the lowest start")
            << one << -(std::numeric_limits<qint64>::max() / 1000) << qint64(20000) << true << 1.0 << QList<SrtCue>{};
        // 1 µs * 0.4 = 0.4 µs rounds to 0, leaving a zero-length cue, which is dropped.
        QTest::newRow("scaled to nothing") << QList<SrtCue>{{microseconds(10'000), microseconds(10'001), "x"}}
                                           << qint64(10) << qint64(20) << true << 0.4 << QList<SrtCue>{};
    }
    void window()
    {
        QFETCH(QList<SrtCue>, cues);
        QFETCH(qint64, startMs);
        QFETCH(qint64, endMs);
        QFETCH(bool, relative);
        QFETCH(double, scale);
        QFETCH(QList<SrtCue>, expected);
        // The relative flag picks the timing mode. The scale is passed in both modes, but
        // sourceTimed ignores it.
        QCOMPARE(srt::window(cues, milliseconds(startMs), milliseconds(endMs),
                             relative ? srt::Timing::clipRelative : srt::Timing::sourceTimed, scale),
                 expected);
    }

    void scaled()
    {
        const QList<SrtCue> cues{cue(1000, 2000, "a"), {microseconds(3), microseconds(4), "b"}};
        // 3 µs * 1.25 = 3.75 rounds to 4, and 4 µs gives 5. At 0.1 the same cue rounds to 0-0 and
        // is dropped.
        QCOMPARE(srt::scaled(cues, 1.25),
                 (QList<SrtCue>{cue(1250, 2500, "a"), {microseconds(4), microseconds(5), "b"}}));
        QCOMPARE(srt::scaled(cues, 0.1), (QList<SrtCue>{cue(100, 200, "a")}));
        // max/2 * 4 exceeds qint64, so the result saturates at the maximum instead of wrapping.
        QCOMPARE(scaleDuration(microseconds(std::numeric_limits<qint64>::max() / 2), 4.0).count(),
                 std::numeric_limits<qint64>::max());
    }

    void write()
    {
        // 3'725'678'999 µs is 1 h 2 min 5.678999 s; the writer drops the sub-millisecond part, so
        // it prints 678, not 679. A negative start prints as zero, trailing blanks are trimmed,
        // and numbering starts at 1.
        const QList<SrtCue> cues{{microseconds(3'725'678'999), microseconds(3'726'000'000), "one  \t"},
                                 {microseconds(-5), microseconds(1999), QStringLiteral("two\nlines é ")},
                                 cue(1000, 2000, "")};
        QCOMPARE(srt::write(cues), QStringLiteral("1\n01:02:05,678 --> 01:02:06,000\none\n\n"
                                                  "2\n00:00:00,000 --> 00:00:00,001\ntwo\nlines é\n\n"
                                                  "3\n00:00:01,000 --> 00:00:02,000\n\n\n")
                                       .toUtf8());
        // No cues give empty output, with no stray separator.
        QCOMPARE(srt::write({}), QByteArray());
    }

    void writeThenParseRoundTrips()
    {
        // Includes a 100-hour time, so the hours field must survive beyond two digits, and a 1 ms
        // cue to check millisecond precision both ways.
        const QList<SrtCue> cues{cue(12, 3400, "a\nb"), cue(100 * 3600 * 1000LL, 100 * 3600 * 1000LL + 1, "late")};
        QCOMPARE(srt::parse(QString::fromUtf8(srt::write(cues))), cues);
    }
};

QTEST_GUILESS_MAIN(SrtDocumentTest)
#include "test_srt_document.moc"
