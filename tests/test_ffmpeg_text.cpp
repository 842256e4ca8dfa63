/*
 * Tests pure text helpers with fixed inputs and no processes. The ffmpegtext functions format
 * numbers for command lines and escape text as ffmpeg option values and filter graphs. The
 * filenames functions split paths into names and extensions and join folders with file names.
 * Data-driven slots take their rows from the matching _data slots, and some rows differ between
 * Windows and other platforms.
 */
#include <QtTest>

#include "platform/file_names.h"
#include "services/ffmpeg_text.h"

using namespace pellorin;
using std::chrono::microseconds;

class FfmpegTextTest : public QObject {
    Q_OBJECT
private slots:
    void numbers()
    {
        // seconds writes microseconds as seconds with up to six decimals and drops trailing zeros
        // and a bare decimal point: 12'500'000 gives "12.5" and 10'000'000 gives "10". The
        // 3'600'000'000'123 case checks that no digits are lost at large values.
        QCOMPARE(ffmpegtext::seconds(microseconds(12'500'000)), QStringLiteral("12.5"));
        QCOMPARE(ffmpegtext::seconds(microseconds(10'000'000)), QStringLiteral("10"));
        QCOMPARE(ffmpegtext::seconds(microseconds(0)), QStringLiteral("0"));
        QCOMPARE(ffmpegtext::seconds(microseconds(1)), QStringLiteral("0.000001"));
        QCOMPARE(ffmpegtext::seconds(microseconds(3'600'000'000'123)), QStringLiteral("3600000.000123"));
        QCOMPARE(ffmpegtext::multiplier(0.8), QStringLiteral("0.8"));
        QCOMPARE(ffmpegtext::multiplier(1.0), QStringLiteral("1"));
        // multiplier keeps six decimals, so one third gives "0.333333". A tiny negative value
        // gives "0" rather than "-0".
        QCOMPARE(ffmpegtext::multiplier(1.0 / 3.0), QStringLiteral("0.333333"));
        QCOMPARE(ffmpegtext::multiplier(-0.0000001), QStringLiteral("0"));
        QCOMPARE(ffmpegtext::frameRate(29.97), QStringLiteral("29.97"));
        // 30000/1001 is 29.97002997..., and frameRate writes it as "29.97", so it keeps fewer
        // digits than multiplier while "23.976" keeps all three decimals.
        QCOMPARE(ffmpegtext::frameRate(30000.0 / 1001.0), QStringLiteral("29.97"));
        QCOMPARE(ffmpegtext::frameRate(30.0), QStringLiteral("30"));
        QCOMPARE(ffmpegtext::frameRate(23.976), QStringLiteral("23.976"));
    }

    // The option column escapes quote, colon, backslash and a trailing space with one backslash.
    // The graph column applies escapeFilterGraph to that result. It doubles every backslash,
    // escapes a quote and a trailing space again, and escapes ',', '[', ';' and ']'. For example
    // "it's" gives it\'s, then it\\\'s. Inner spaces and '%' are left as they are at both levels.
    void escaping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("graph");
        QTest::newRow("plain") << "/tmp/a b.srt"
                               << "/tmp/a b.srt"
                               << "/tmp/a b.srt";
        QTest::newRow("quote") << "it's"
                               << "it\\'s"
                               << "it\\\\\\'s";
        QTest::newRow("colon") << "a:b"
                               << "a\\:b"
                               << "a\\\\:b";
        QTest::newRow("backslash") << "a\\b"
                                   << "a\\\\b"
                                   << "a\\\\\\\\b";
        QTest::newRow("graph specials") << "x,y[;]"
                                        << "x,y[;]"
                                        << "x\\,y\\[\\;\\]";
        QTest::newRow("percent stays") << "100%"
                                       << "100%"
                                       << "100%";
        QTest::newRow("trailing space") << "a "
                                        << "a\\ "
                                        << "a\\\\\\ ";
    }
    void escaping()
    {
        QFETCH(QString, text);
        QFETCH(QString, option);
        QFETCH(QString, graph);
        QCOMPARE(ffmpegtext::escapeOptionValue(text), option);
        QCOMPARE(ffmpegtext::escapeFilterGraph(ffmpegtext::escapeOptionValue(text)), graph);
#ifndef Q_OS_WIN
        // Outside Windows, filterPathArgument must equal the two escaping steps combined.
        QCOMPARE(ffmpegtext::filterPathArgument(text), graph);
#endif
    }

    // The extension is the text after the last dot of the file name alone. A name that starts with
    // a dot has no extension even with a later dot, as in ".cut.mp4", and a dot in a folder name
    // never counts. Letter case is kept. Backslash separates folders only on Windows.
    void fileNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("extension");
        QTest::newRow("simple") << "/m/My Movie.mkv"
                                << "My Movie.mkv"
                                << "My Movie"
                                << "mkv";
        QTest::newRow("last suffix") << "/m/a.b.c"
                                     << "a.b.c"
                                     << "a.b"
                                     << "c";
        QTest::newRow("upper case") << "/m/CLIP.MOV"
                                    << "CLIP.MOV"
                                    << "CLIP"
                                    << "MOV";
        QTest::newRow("none") << "/m/README"
                              << "README"
                              << "README"
                              << "";
        QTest::newRow("leading dot") << "/m/.hidden"
                                     << ".hidden"
                                     << ".hidden"
                                     << "";
        QTest::newRow("leading dot with suffix") << "/m/.cut.mp4"
                                                 << ".cut.mp4"
                                                 << ".cut.mp4"
                                                 << "";
        QTest::newRow("dot in folder") << "/m.d/file"
                                       << "file"
                                       << "file"
                                       << "";
        QTest::newRow("bare name") << "a/b"
                                   << "b"
                                   << "b"
                                   << "";
#ifdef Q_OS_WIN
        QTest::newRow("backslash separates") << "D:\\Media\\x.mkv"
                                             << "x.mkv"
                                             << "x"
                                             << "mkv";
#else
        QTest::newRow("backslash is a character") << "/m/a\\b.mkv"
                                                  << "a\\b.mkv"
                                                  << "a\\b"
                                                  << "mkv";
#endif
    }
    void fileNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, base);
        QFETCH(QString, extension);
        QCOMPARE(filenames::fileName(path), name);
        QCOMPARE(filenames::baseName(path), base);
        QCOMPARE(filenames::extension(path), extension);
    }

    void join()
    {
        // An empty folder gives the file name alone, and a folder that already ends in a separator
        // does not get a second one.
        QCOMPARE(filenames::join(QString(), QStringLiteral("a.mp4")), QStringLiteral("a.mp4"));
        QCOMPARE(filenames::join(QStringLiteral("/out/"), QStringLiteral("a.mp4")), QStringLiteral("/out/a.mp4"));
#ifdef Q_OS_WIN
        QCOMPARE(filenames::join(QStringLiteral("E:\\Out"), QStringLiteral("a.mp4")), QStringLiteral("E:\\Out\\a.mp4"));
#else
        QCOMPARE(filenames::join(QStringLiteral("/out"), QStringLiteral("a.mp4")), QStringLiteral("/out/a.mp4"));
#endif
    }
};

QTEST_GUILESS_MAIN(FfmpegTextTest)
#include "test_ffmpeg_text.moc"
