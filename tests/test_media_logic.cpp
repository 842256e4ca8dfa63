/*
 * Tests the helpers behind opening and describing a media file: path refusal messages, companion
 * project file names, the first clip, waveform and thumbnail sizes, the bit-rate, size and
 * sample-rate formatters, and the text report built by formatMediaInfo. Most slots call the
 * helpers with literal values or hand-built MediaInfo models. filesOnDisk uses a temporary
 * directory. reportOfTaggedFile generates a file with fixtures::media and reads it back through
 * ffprobe.
 */
#include <QtTest>

#include <QTemporaryDir>

#include "app/media/media_logic.h"
#include "app/settings_dialog/settings_dialog_logic.h"
#include "models/json_util.h"
#include "support/fake_programs.h"
#include "support/media_fixtures.h"

using namespace pellorin;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

// A nonzero ffprobe exit returns a default MediaInfo instead of aborting, so a failed probe shows
// up as failing report assertions.
MediaInfo probe(const QString& path)
{
    QByteArray out;
    const int code = fixtures::run(fixtures::ffprobe(),
                                   {"-v", "error", "-print_format", "json", "-show_format", "-show_streams", path}, &out);
    if (code != 0) return MediaInfo();
    return MediaInfo::fromJson(path, json::parse(out));
}

// Wraps the designated-initializer Fields so streams can be written inline in reportRows.
MediaStreamInfo stream(MediaStreamInfo::Fields fields)
{
    return MediaStreamInfo(std::move(fields));
}

}  // namespace

class MediaLogicTest : public QObject {
    Q_OBJECT
private slots:
    // ---- paths

    void refusedPathTexts_data()
    {
        // Each refusal starts with a reason and ends with a newline followed by the path as given.
        // Anything shaped like a scheme or protocol prefix is refused as non-local, including
        // upper-case and one-letter ones. Empty, relative and drive-letter paths are asked to be
        // given in full, and a leading "-" has its own message.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("start");
        const QString scheme = "Only local media files can be opened";
        QTest::newRow("http") << "http://x/a.mp4" << scheme;
        QTest::newRow("file url") << "file:///home/u/a.mp4" << scheme;
        QTest::newRow("av lavfi") << "av://lavfi:anullsrc" << scheme;
        QTest::newRow("concat protocol") << "concat:/a.mp4|/b.mp4" << scheme;
        QTest::newRow("upper-case scheme") << "HTTPS://x/a.mp4" << scheme;
        QTest::newRow("one-letter scheme") << "x:a.mp4" << scheme;
        QTest::newRow("empty") << ""
                               << "Enter the full path of the media file";
        QTest::newRow("relative") << "a.mp4"
                                  << "Enter the full path of the media file";
        QTest::newRow("dot relative") << "./a.mp4"
                                      << "Enter the full path of the media file";
        QTest::newRow("option-like") << "-x.mp4"
                                     << "A media path cannot start with \"-\"";
        QTest::newRow("option-like version") << "-version"
                                             << "A media path cannot start with \"-\"";
        QTest::newRow("drive letter here") << "C:/media/a.mp4"
                                           << "Enter the full path of the media file";
    }
    void refusedPathTexts()
    {
        QFETCH(QString, path);
        QFETCH(QString, start);
        const std::optional<QString> refusal = mediaPathRefusal(path);
        QVERIFY(refusal);
        QVERIFY2(refusal->startsWith(start), qPrintable(*refusal));
        QVERIFY(refusal->endsWith(QLatin1Char('\n') + path));
        // mediaPathTextRefusal gives the same answer as mediaPathRefusal for these text-only
        // cases.
        QCOMPARE(mediaPathTextRefusal(path), refusal);
    }

    void filesOnDisk()
    {
        // A colon inside an absolute local path is accepted, and so is a symlink to a regular
        // file. A folder, a missing file and a device node such as /dev/null each get their own
        // message. mediaPathTextRefusal does not report the missing file, because it only looks at
        // the text.
        QTemporaryDir dir;
        const QString file = dir.filePath("a:b.mp4");  // a colon inside a local path is fine
        QVERIFY(fixtures::writeFile(file, "x"));
        QCOMPARE(mediaPathRefusal(file), std::nullopt);
        QVERIFY(QFile::link(file, dir.filePath("link.mp4")));
        QCOMPARE(mediaPathRefusal(dir.filePath("link.mp4")), std::nullopt);

        QCOMPARE(*mediaPathRefusal(dir.path()), "This is a folder, not a media file:\n" + dir.path());
        const QString missing = dir.filePath("missing.mp4");
        QCOMPARE(*mediaPathRefusal(missing), "Media file was not found:\n" + missing);
        QCOMPARE(mediaPathTextRefusal(missing), std::nullopt);
        QVERIFY(mediaPathRefusal("/dev/null")->startsWith("This is not a regular file:"));
    }

    // ---- companion projects

    void companionCandidates_data()
    {
        QTest::addColumn<QString>("media");
        QTest::addColumn<QStringList>("candidates");
        // The first candidate replaces the last extension with ".pellorin.json", and the second
        // appends it to the full name. With no extension, or a name that is only a leading dot and
        // extension, both candidates are the same and the duplicate stays in the list.
        QTest::newRow("movie") << "/m/movie.mp4" << QStringList{"/m/movie.pellorin.json", "/m/movie.mp4.pellorin.json"};
        QTest::newRow("last extension only")
            << "/m/clip.final.mp4" << QStringList{"/m/clip.final.pellorin.json", "/m/clip.final.mp4.pellorin.json"};
        QTest::newRow("no extension") << "/m/movie" << QStringList{"/m/movie.pellorin.json", "/m/movie.pellorin.json"};
        QTest::newRow("leading dot") << "/m/.mp4" << QStringList{"/m/.mp4.pellorin.json", "/m/.mp4.pellorin.json"};
    }
    void companionCandidates()
    {
        QFETCH(QString, media);
        QFETCH(QStringList, candidates);
        QCOMPARE(companionProjectFiles(media), candidates);
    }

    // ---- first clip

    void firstClip_data()
    {
        // The clip ends at the 10 s default or at the probed duration, whichever is shorter. A
        // zero duration, meaning none was probed, falls back to the default.
        QTest::addColumn<qint64>("probedMs");
        QTest::addColumn<qint64>("endMs");
        QTest::newRow("4.5 s file") << qint64(4500) << qint64(4500);
        QTest::newRow("60 s file") << qint64(60000) << qint64(10000);
        QTest::newRow("no duration") << qint64(0) << qint64(10000);
        QTest::newRow("exactly the default") << qint64(10000) << qint64(10000);
    }
    void firstClip()
    {
        QFETCH(qint64, probedMs);
        QFETCH(qint64, endMs);
        const microseconds end = firstClipEnd(seconds(10), milliseconds(probedMs));
        QCOMPARE(end, milliseconds(endMs));
        // The first clip is named clip_1, starts at zero, is enabled and idle, and has no output
        // path. Every call makes a fresh, non-empty id.
        const ClipItem clip = makeFirstClip(end);
        QCOMPARE(clip.name(), "clip_1");
        QCOMPARE(clip.start(), microseconds(0));
        QCOMPARE(clip.end(), end);
        QVERIFY(clip.enabled());
        QCOMPARE(clip.status(), ClipStatus::idle);
        QVERIFY(!clip.outputPath());
        QVERIFY(!clip.id().isEmpty());
        QVERIFY(makeFirstClip(end).id() != clip.id());
    }

    // ---- pictures

    void waveformWidths_data()
    {
        // The rows fit 64 pixels per whole second, clamped to 24000..64000. For example, 60 s
        // gives 3840, raised to 24000, and 500.9 s counts as 500 s and gives 32000. The last row
        // feeds the largest millisecond count that still fits in microseconds, and the result must
        // still be the cap.
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<int>("width");
        QTest::newRow("60 s") << qint64(60000) << 24000;
        QTest::newRow("500 s") << qint64(500000) << 32000;
        QTest::newRow("500.9 s truncated") << qint64(500900) << 32000;
        QTest::newRow("2000 s") << qint64(2000000) << 64000;
        QTest::newRow("zero") << qint64(0) << 24000;
        QTest::newRow("centuries") << std::numeric_limits<qint64>::max() / 1000 << 64000;
    }
    void waveformWidths()
    {
        QFETCH(qint64, durationMs);
        QFETCH(int, width);
        QCOMPARE(waveformWidth(milliseconds(durationMs)), width);
    }

    void thumbnailHeights_data()
    {
        // The rows fit 104 times both scales, rounded half up and clamped to 32..1080. For
        // example, 104 × 0.85 × 0.5 = 44.2 gives 44, and 104 × 0.5625 = 58.5 gives 59.
        QTest::addColumn<double>("interfaceScale");
        QTest::addColumn<double>("thumbnailScale");
        QTest::addColumn<int>("height");
        QTest::newRow("1 and 1") << 1.0 << 1.0 << 104;
        QTest::newRow("0.85 and 0.5") << 0.85 << 0.5 << 44;
        QTest::newRow("1.6 and 3.0") << 1.6 << 3.0 << 499;
        QTest::newRow("half rounds up") << 1.0 << 0.5625 << 59;  // 58.5
        QTest::newRow("floor of 32") << 0.1 << 0.1 << 32;
        QTest::newRow("ceiling of 1080") << 10.0 << 10.0 << 1080;
    }
    void thumbnailHeights()
    {
        QFETCH(double, interfaceScale);
        QFETCH(double, thumbnailScale);
        QFETCH(int, height);
        QCOMPARE(thumbnailGenerationHeight(interfaceScale, thumbnailScale), height);
    }

    // ---- report

    void bitRates_data()
    {
        // Below 1000 the value is whole bps, below 1000000 it is kbps with one decimal, and above
        // that it is Mbps with two decimals. 999999 becomes "1000.0 kbps" because the unit is
        // picked before rounding. No value gives an empty string.
        QTest::addColumn<qint64>("bits");
        QTest::addColumn<QString>("text");
        QTest::newRow("999") << qint64(999) << "999 bps";
        QTest::newRow("1000") << qint64(1000) << "1.0 kbps";
        QTest::newRow("128000") << qint64(128000) << "128.0 kbps";
        QTest::newRow("999999") << qint64(999999) << "1000.0 kbps";
        QTest::newRow("1000000") << qint64(1000000) << "1.00 Mbps";
        QTest::newRow("4500000") << qint64(4500000) << "4.50 Mbps";
    }
    void bitRates()
    {
        QFETCH(qint64, bits);
        QFETCH(QString, text);
        QCOMPARE(formatBitRate(bits), text);
        QCOMPARE(formatBitRate(std::nullopt), "");
    }

    void sizes_data()
    {
        // Sizes use binary units with two decimals from 1024 bytes up. TiB is the largest unit, so
        // 2048 TiB stays in TiB.
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.00 KiB";
        QTest::newRow("1536") << qint64(1536) << "1.50 KiB";
        QTest::newRow("5 GiB") << qint64(5) * 1024 * 1024 * 1024 << "5.00 GiB";
        QTest::newRow("2048 TiB") << qint64(2048) * 1024 * 1024 * 1024 * 1024 << "2048.00 TiB";
    }
    void sizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatBytes(bytes), text);
        QCOMPARE(formatBytes(std::nullopt), "");
    }

    // Below 1000 the rate is whole Hz; from 1000 up it is kHz with one decimal.
    void sampleRates()
    {
        QCOMPARE(formatSampleRate(800), "800 Hz");
        QCOMPARE(formatSampleRate(44100), "44.1 kHz");
        QCOMPARE(formatSampleRate(48000), "48.0 kHz");
    }

    // Labels are padded to 18 columns before ": ", each section is separated by a blank line, and
    // each stream heading is the upper-cased codec type with the index. The rows show what is left
    // out: an empty long name, a zero stream duration, a whitespace-only pixel format, and the
    // missing size and bit rate. Durations print as HH:MM:SS.mmm (61500 ms is 00:01:01.500) and
    // frame rates with three decimals. Tag keys are indented two spaces with no padding, and there
    // is no trailing newline.
    void reportRows()
    {
        const MediaInfo info(MediaInfo::Fields{.path = "/m/a.mkv",
                                               .duration = milliseconds(61500),
                                               .formatName = "matroska,webm",
                                               .formatLongName = "",
                                               .streams = {stream({.index = 0,
                                                                   .codecType = "video",
                                                                   .codecName = "h264",
                                                                   .codecLongName = "",
                                                                   .frameRate = 30000.0 / 1001.0,
                                                                   .duration = microseconds(0),
                                                                   .pixelFormat = "  "}),
                                                           stream({.index = 1,
                                                                   .codecType = "audio",
                                                                   .codecName = "aac",
                                                                   .sampleRate = 800,
                                                                   .channels = 2,
                                                                   .tags = {{"a_very_long_tag_key_here", "v"}}})}});
        const QString report = formatMediaInfo(info);
        const QStringList lines = report.split('\n');
        QCOMPARE(lines.value(0), "File");
        QCOMPARE(lines.value(1), "Path              : /m/a.mkv");
        QCOMPARE(lines.value(2), "Duration          : 00:01:01.500");
        QCOMPARE(lines.value(3), "Container         : matroska,webm");  // an empty long name adds nothing
        QCOMPARE(lines.value(4), "Streams           : 2");
        QCOMPARE(lines.value(5), "");
        QCOMPARE(lines.value(6), "VIDEO stream #0");
        QCOMPARE(lines.value(7), "Codec             : h264");
        QCOMPARE(lines.value(8), "Frame rate        : 29.970 fps");  // no Duration row for zero, none for blanks
        QCOMPARE(lines.value(9), "");
        QCOMPARE(lines.value(10), "AUDIO stream #1");
        QCOMPARE(lines.value(11), "Codec             : aac");
        QCOMPARE(lines.value(12), "Sample rate       : 800 Hz");
        QCOMPARE(lines.value(13), "Channels          : 2");
        QCOMPARE(lines.value(14), "Tags");
        QCOMPARE(lines.value(15), "  a_very_long_tag_key_here: v");
        QCOMPARE(lines.size(), 16);
        QVERIFY(!report.endsWith('\n'));

        // The size comes from the file system when ffprobe reported none.
        QVERIFY(formatMediaInfo(info, 1536).contains("\nSize              : 1.50 KiB\n"));
        // Without the second argument no Size row appears, since the model itself has no size.
        const QString longLabel = formatMediaInfo(info);
        QVERIFY(!longLabel.contains("Size"));
    }

    // For a real file the header rows come in a fixed order: Path, Size, Duration, Container with
    // the long name in parentheses, Overall bitrate, Streams, then Tags. Tag values are printed as
    // they are, so "<b>x</b>" appears unescaped.
    void reportOfTaggedFile()
    {
        const QString path = fixtures::media("tagged.mkv", fixtures::taggedClipArguments());
        QVERIFY(!path.isEmpty());
        const MediaInfo info = probe(path);
        const QString report = formatMediaInfo(info);
        const QStringList lines = report.split('\n');
        QCOMPARE(lines.value(0), "File");
        QCOMPARE(lines.value(1), "Path              : " + path);
        QVERIFY(lines.value(2).startsWith("Size              : "));
        QVERIFY(lines.value(3).startsWith("Duration          : 00:00:01."));
        QCOMPARE(lines.value(4), "Container         : matroska,webm (Matroska / WebM)");
        QVERIFY(lines.value(5).startsWith("Overall bitrate   : "));
        QCOMPARE(lines.value(6), "Streams           : 2");
        QCOMPARE(lines.value(7), "Tags");
        QVERIFY(lines.contains("  title: <b>x</b>"));
        QVERIFY(lines.contains("VIDEO stream #0"));
        QVERIFY(lines.contains("Codec             : h264 (H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10)"));
        QVERIFY(lines.contains("Resolution        : 160x90"));
        QVERIFY(lines.contains("Frame rate        : 25.000 fps"));
        QVERIFY(lines.contains("Pixel format      : yuv420p"));
        QVERIFY(lines.contains("AUDIO stream #1"));
        QVERIFY(lines.contains("Language          : eng"));
        QVERIFY(lines.contains("Sample rate       : 48.0 kHz"));
        QVERIFY(lines.contains("Channels          : 1"));
        QVERIFY(lines.contains("Channel layout    : mono"));
        QVERIFY(lines.contains("  language: eng"));
        // Rows missing from a stream are absent.
        const qsizetype audio = lines.indexOf("AUDIO stream #1");
        // Audio-only rows must not appear before the audio heading, and video-only rows must not
        // appear after it.
        QVERIFY(!lines.mid(audio).join('\n').contains("Resolution"));
        QVERIFY(!lines.mid(0, audio).join('\n').contains("Sample rate"));
    }
};

// Runs the tests without a GUI application. The .moc include is needed for the Q_OBJECT class
// declared in this file.
QTEST_GUILESS_MAIN(MediaLogicTest)
#include "test_media_logic.moc"
