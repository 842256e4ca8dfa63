/*
 * Checks how MediaInfo and MediaStreamInfo are built from ffprobe-style JSON: defaults for missing
 * or null fields, fields that accept either numbers or text, duration and frame-rate parsing,
 * rotation, and the ModelError thrown for wrongly typed members. Hand-written documents go through
 * read and readStream. Real files are generated by fixtures::media from lavfi test sources and
 * read back by probe through ffprobe's JSON output, then checked against the known properties of
 * those sources. Each data-driven slot gets its rows from the _data function of the same name
 * through QFETCH.
 */
#include <QtTest>

#include "models/media_info.h"
#include "support/media_fixtures.h"

using namespace pellorin;
using namespace std::chrono_literals;

namespace {

// Two one-second lavfi sources: a 160x90 test pattern at 30000/1001 fps and a 440 Hz sine at 48
// kHz. They become inputs 0 and 1 of every fixture built from withSubtitles.
const QStringList videoAndAudioInputs{
    QStringLiteral("-f"), QStringLiteral("lavfi"),
    QStringLiteral("-i"), QStringLiteral("testsrc2=size=160x90:rate=30000/1001:duration=1"),
    QStringLiteral("-f"), QStringLiteral("lavfi"),
    QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=48000:duration=1"),
};

// Adds the two-cue SRT file as input 2 and encodes video with libx264 and audio with aac. The
// subtitle stream uses the given codec and is tagged with language eng and title Commentary.
QStringList withSubtitles(const QString& subtitleCodec)
{
    QStringList args = videoAndAudioInputs;
    // The three explicit -map options put the output streams in input order (video 0, audio 1,
    // subtitle 2). The "#2" expected in the subtitle display labels depends on that order.
    args << QStringLiteral("-i") << fixtures::dataPath(QStringLiteral("subtitles/two_cues.srt"))
         << QStringLiteral("-map") << QStringLiteral("0") << QStringLiteral("-map") << QStringLiteral("1")
         << QStringLiteral("-map") << QStringLiteral("2") << QStringLiteral("-c:v") << QStringLiteral("libx264")
         << QStringLiteral("-preset") << QStringLiteral("ultrafast") << QStringLiteral("-c:a") << QStringLiteral("aac")
         << QStringLiteral("-c:s") << subtitleCodec << QStringLiteral("-metadata:s:s:0")
         << QStringLiteral("language=eng") << QStringLiteral("-metadata:s:s:0") << QStringLiteral("title=Commentary");
    return args;
}

QString mkvFixture()
{
    // Matroska carries the SRT text as is, so probesMatroska expects the codec name subrip.
    return fixtures::media(QStringLiteral("h264-aac-srt.mkv"), withSubtitles(QStringLiteral("srt")));
}

QString mp4Fixture()
{
    // MP4 stores subtitles as mov_text, which is the codec name probesMp4 expects back.
    return fixtures::media(QStringLiteral("h264-aac-text.mp4"), withSubtitles(QStringLiteral("mov_text")));
}

// Runs ffprobe with error-only logging and JSON output of format and streams. A nonzero exit ends
// the whole test run through qFatal, with ffprobe's stderr in the message, because every later
// check would be meaningless without a parsed model.
MediaInfo probe(const QString& path)
{
    QByteArray out;
    QByteArray err;
    const int code =
        fixtures::run(fixtures::ffprobe(),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
                       QStringLiteral("json"), QStringLiteral("-show_format"), QStringLiteral("-show_streams"), path},
                      &out, &err);
    if (code != 0) qFatal("ffprobe failed on %s: %s", qPrintable(path), err.constData());
    return MediaInfo::fromJson(path, json::parse(out));
}

// Uses a fixed path so emptyDocumentGivesDefaults can check that the path comes from the argument
// and not from the JSON.
MediaInfo read(const char* document)
{
    return MediaInfo::fromJson(QStringLiteral("/media/in.mkv"), json::parse(QByteArray(document)));
}

MediaStreamInfo readStream(const QByteArray& stream)
{
    return MediaStreamInfo::fromJson(json::parse(stream));
}

}  // namespace

class MediaInfoTest : public QObject {
    Q_OBJECT
private slots:
    // With no format or streams, the format name falls back to "unknown" but the long name stays
    // empty. codecSummary is still complete, using the "no video" and "no audio" placeholders.
    void emptyDocumentGivesDefaults()
    {
        const MediaInfo info = read("{}");
        QCOMPARE(info.path(), QStringLiteral("/media/in.mkv"));
        QCOMPARE(info.formatName(), QStringLiteral("unknown"));
        QCOMPARE(info.formatLongName(), QString());
        QCOMPARE(info.duration(), 0us);
        QVERIFY(!info.bitRate());
        QVERIFY(!info.size());
        QVERIFY(info.tags().isEmpty());
        QVERIFY(info.streams().isEmpty());
        QVERIFY(!info.videoStream());
        QCOMPARE(info.codecSummary(), QStringLiteral("unknown | video: no video | audio: no audio"));
    }

    // format.duration is in seconds, as text or as a number, and the result is rounded to whole
    // milliseconds: 12.3456 becomes 12346 ms and 2.0005 becomes 2001 ms. "N/A", nan, inf, text
    // that overflows to infinity (1e999), a finite value too large for the duration type (1e300)
    // and null all give zero rather than an error.
    void formatDuration_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("milliseconds");
        QTest::newRow("text rounds to ms") << QByteArray("\"12.3456\"") << qint64(12346);
        QTest::newRow("number") << QByteArray("2.0005") << qint64(2001);
        QTest::newRow("N/A") << QByteArray("\"N/A\"") << qint64(0);
        QTest::newRow("nan") << QByteArray("\"nan\"") << qint64(0);
        QTest::newRow("inf") << QByteArray("\"inf\"") << qint64(0);
        QTest::newRow("1e999") << QByteArray("\"1e999\"") << qint64(0);
        QTest::newRow("beyond microseconds") << QByteArray("\"1e300\"") << qint64(0);
        QTest::newRow("null") << QByteArray("null") << qint64(0);
    }
    void formatDuration()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, milliseconds);
        // The raw JSON token is spliced into the document, so the quoted rows test text parsing
        // and the bare rows test JSON numbers.
        const MediaInfo info = MediaInfo::fromJson(QString(), json::parse("{\"format\": {\"duration\": " + value + "}}"));
        QCOMPARE(info.duration(), std::chrono::milliseconds(milliseconds));
    }

    // avg_frame_rate is read as "num/den" or as a single number. A zero denominator, a non-finite
    // piece or quotient, non-numeric text, more than one slash, or a missing key gives no value.
    // Because 0 marks absence here, "0/0" is expected to be absent rather than zero.
    void frameRate_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<double>("expected");  // 0 means absent
        QTest::newRow("0/0") << QByteArray("\"0/0\"") << 0.0;
        QTest::newRow("24000/1001") << QByteArray("\"24000/1001\"") << 24000.0 / 1001.0;
        QTest::newRow("30/0") << QByteArray("\"30/0\"") << 0.0;
        QTest::newRow("plain 25") << QByteArray("\"25\"") << 25.0;
        QTest::newRow("number") << QByteArray("50") << 50.0;
        QTest::newRow("abc") << QByteArray("\"abc\"") << 0.0;
        QTest::newRow("nan") << QByteArray("\"nan\"") << 0.0;
        QTest::newRow("inf/1") << QByteArray("\"inf/1\"") << 0.0;
        // Both pieces are finite, but 1e308 / 1e-308 overflows to infinity, so the quotient itself
        // must be checked.
        QTest::newRow("overflowing quotient") << QByteArray("\"1e308/1e-308\"") << 0.0;
        QTest::newRow("three pieces") << QByteArray("\"1/2/3\"") << 0.0;
        QTest::newRow("missing") << QByteArray() << 0.0;
    }
    void frameRate()
    {
        QFETCH(QByteArray, value);
        QFETCH(double, expected);
        // The "missing" row has an empty value and builds a document without the key.
        const QByteArray doc = value.isEmpty() ? QByteArray("{}") : "{\"avg_frame_rate\": " + value + "}";
        const auto rate = readStream(doc).frameRate();
        QCOMPARE(rate.has_value(), expected != 0.0);
        // QCOMPARE on doubles is fuzzy, so 24000.0/1001.0 only needs to match to within
        // floating-point noise.
        if (rate) QCOMPARE(*rate, expected);
    }

    void numbersAndTexts()
    {
        // Tests leniency on one stream. A numeric codec_name becomes the text "7", bit_rate
        // 128000.6 rounds to 128001, "44100" parses, "N/A" channels and null profile count as
        // missing, and duration "1.5" becomes 1500 ms. Tag values become text and null values are
        // dropped, while the empty title is kept. language and LANGUAGE survive as separate keys,
        // and language() reads the lower-case one.
        const MediaStreamInfo s = readStream(R"({"index": 3, "codec_type": "audio", "codec_name": 7,
            "bit_rate": 128000.6, "sample_rate": "44100", "channels": "N/A", "duration": "1.5",
            "channel_layout": "stereo", "profile": null,
            "tags": {"language": "deu", "LANGUAGE": "x", "n": 5, "gone": null, "title": ""}})");
        QCOMPARE(s.index(), 3);
        QCOMPARE(s.codecName(), QStringLiteral("7"));
        QCOMPARE(s.bitRate().value(), 128001);
        QCOMPARE(s.sampleRate().value(), 44100);
        QVERIFY(!s.channels());
        QCOMPARE(s.duration().value(), 1500ms);
        QCOMPARE(s.channelLayout().value(), QStringLiteral("stereo"));
        QVERIFY(!s.profile());
        QVERIFY(!s.codecLongName());
        QCOMPARE(s.language().value(), QStringLiteral("deu"));
        const MediaTags expectedTags{{QStringLiteral("language"), QStringLiteral("deu")},
                                     {QStringLiteral("LANGUAGE"), QStringLiteral("x")},
                                     {QStringLiteral("n"), QStringLiteral("5")},
                                     {QStringLiteral("title"), QString()}};
        QCOMPARE(s.tags(), expectedTags);
        // The label joins index, codec name and language with " | ". The empty title adds nothing.
        QCOMPARE(s.displayLabel(), QStringLiteral("#3 | 7 | deu"));

        // An empty stream object gives index 0, "unknown" for codec type and name, and no width,
        // duration or rotation.
        const MediaStreamInfo bare = readStream("{}");
        QCOMPARE(bare.index(), 0);
        QCOMPARE(bare.codecType(), QStringLiteral("unknown"));
        QCOMPARE(bare.codecName(), QStringLiteral("unknown"));
        QVERIFY(!bare.width());
        QVERIFY(!bare.duration());
        QVERIFY(!bare.rotation());
    }

    // The title is appended to the label only when it is not empty.
    void displayLabel()
    {
        QCOMPARE(readStream(R"({"index": 2, "codec_name": "subrip",
            "tags": {"language": "eng", "title": "Commentary"}})")
                     .displayLabel(),
                 QStringLiteral("#2 | subrip | eng | Commentary"));
        QCOMPARE(readStream(R"({"index": 2, "codec_name": "subrip",
            "tags": {"language": "eng", "title": ""}})")
                     .displayLabel(),
                 QStringLiteral("#2 | subrip | eng"));
    }

    // Stream entries that are not objects ("junk", 4, null) are skipped, so 5 of the 8 entries
    // remain, in document order. videoStream and audioStream return the first stream of their
    // type, so mjpeg wins over h264. A format "tags" value that is not an object is treated as no
    // tags instead of throwing, unlike the cases in typeErrors.
    void streamsSkipNonObjectsAndKeepOrder()
    {
        const MediaInfo info = read(R"({"streams": [
            {"index": 0, "codec_type": "audio", "codec_name": "opus"},
            "junk", 4, null,
            {"index": 1, "codec_type": "video", "codec_name": "mjpeg"},
            {"index": 2, "codec_type": "video", "codec_name": "h264"},
            {"index": 3, "codec_type": "subtitle", "codec_name": "ass"},
            {"index": 4, "codec_type": "subtitle", "codec_name": "subrip"}],
            "format": {"format_name": "matroska,webm", "tags": "not an object"}})");
        QCOMPARE(info.streams().size(), 5);
        QCOMPARE(info.videoStream()->codecName(), QStringLiteral("mjpeg"));
        QCOMPARE(info.audioStream()->index(), 0);
        const auto subtitles = info.subtitleStreams();
        QCOMPARE(subtitles.size(), 2);
        QCOMPARE(subtitles[0].index(), 3);
        QCOMPARE(subtitles[1].index(), 4);
        QVERIFY(info.tags().isEmpty());
        QCOMPARE(info.codecSummary(), QStringLiteral("matroska,webm | video: mjpeg | audio: opus"));
    }

    // Each row must throw ModelError: a top level that is not an object, format that is not an
    // object, streams that is not an array, an index written with a fraction even when it is
    // whole, and width as text or height as a bool. Sample rate and channels accept text (see
    // numbersAndTexts), but these fields do not.
    void typeErrors_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("top level array") << QByteArray("[]");
        QTest::newRow("format is text") << QByteArray(R"({"format": "mp4"})");
        QTest::newRow("streams is object") << QByteArray(R"({"streams": {}})");
        QTest::newRow("index with fraction") << QByteArray(R"({"streams": [{"index": 1.0}]})");
        QTest::newRow("width as text") << QByteArray(R"({"streams": [{"width": "1920"}]})");
        QTest::newRow("height as bool") << QByteArray(R"({"streams": [{"height": true}]})");
    }
    void typeErrors()
    {
        QFETCH(QByteArray, document);
        QVERIFY_THROWS_EXCEPTION(ModelError, MediaInfo::fromJson(QString(), json::parse(document)));
    }

    // null counts as missing at both document and stream level, so it yields the same defaults as
    // an absent key.
    void nullsAreMissing()
    {
        const MediaInfo info = read(R"({"format": null, "streams": null})");
        QCOMPARE(info.formatName(), QStringLiteral("unknown"));
        QVERIFY(info.streams().isEmpty());
        QCOMPARE(readStream(R"({"index": null, "width": null})").index(), 0);
    }

    // The base stream is 1920x1080. Rotations of ±90 and ±270 swap width and height, while 0 and
    // 180 keep them. Rotation comes from the first side_data_list object that has a readable
    // rotation, skipping other entries. The older "rotate" tag is used only when side data gives
    // none, with its sign flipped (tag 90 gives -90). An unreadable rotation, or side data that is
    // not a list, gives no rotation and no error. 999 marks "no rotation expected".
    void rotationSwapsSize_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<double>("rotation");  // 999 means none
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("none") << QByteArray() << 999.0 << 1920 << 1080;
        QTest::newRow("side data -90")
            << QByteArray(R"("side_data_list": [{"side_data_type": "Display Matrix", "rotation": -90}])") << -90.0
            << 1080 << 1920;
        QTest::newRow("side data 90 as text")
            << QByteArray(R"("side_data_list": [{"rotation": "90"}])") << 90.0 << 1080 << 1920;
        QTest::newRow("side data 270") << QByteArray(R"("side_data_list": [{"rotation": 270}])") << 270.0 << 1080 << 1920;
        QTest::newRow("side data 180") << QByteArray(R"("side_data_list": [{"rotation": 180}])") << 180.0 << 1920 << 1080;
        QTest::newRow("side data 0") << QByteArray(R"("side_data_list": [{"rotation": 0}])") << 0.0 << 1920 << 1080;
        QTest::newRow("other side data first")
            << QByteArray(R"("side_data_list": [{"side_data_type": "CPB properties"}, "x", {"rotation": -270}])")
            << -270.0 << 1080 << 1920;
        QTest::newRow("older rotate tag") << QByteArray(R"("tags": {"rotate": "90"})") << -90.0 << 1080 << 1920;
        QTest::newRow("side data wins over tag")
            << QByteArray(R"("side_data_list": [{"rotation": 180}], "tags": {"rotate": "90"})") << 180.0 << 1920 << 1080;
        QTest::newRow("unreadable rotation")
            << QByteArray(R"("side_data_list": [{"rotation": "nan"}])") << 999.0 << 1920 << 1080;
        QTest::newRow("side data not a list") << QByteArray(R"("side_data_list": 5)") << 999.0 << 1920 << 1080;
    }
    void rotationSwapsSize()
    {
        QFETCH(QByteArray, extra);
        QFETCH(double, rotation);
        QFETCH(int, width);
        QFETCH(int, height);
        // The stream document is assembled from fragments so each row can add its own keys after
        // width and height.
        QByteArray doc = R"({"codec_type": "video", "width": 1920, "height": 1080)";
        if (!extra.isEmpty()) doc += ", " + extra;
        doc += "}";
        const MediaStreamInfo s = readStream(doc);
        QCOMPARE(s.rotation().has_value(), rotation != 999.0);
        if (s.rotation()) QCOMPARE(*s.rotation(), rotation);
        QCOMPARE(s.width().value(), width);
        QCOMPARE(s.height().value(), height);
    }

    // Probes the generated Matroska file and checks values known from the lavfi sources: 160x90,
    // 30000/1001 fps (compared against a fixed 1e-9 tolerance), yuv420p, no rotation, and one
    // audio channel from the sine source. The subtitle keeps its eng and Commentary tags and sits
    // at index 2.
    void probesMatroska()
    {
        const QString path = mkvFixture();
        QVERIFY(!path.isEmpty());
        const MediaInfo info = probe(path);
        QCOMPARE(info.path(), path);
        QCOMPARE(info.formatName(), QStringLiteral("matroska,webm"));
        QCOMPARE(info.formatLongName(), QStringLiteral("Matroska / WebM"));
        // Only a range is checked because the container duration need not be exactly the one
        // second of the sources.
        QVERIFY(info.duration() > 900ms && info.duration() < 1500ms);
        QVERIFY(info.size().value() > 0);
        QVERIFY(info.bitRate().value() > 0);
        QCOMPARE(info.streams().size(), 3);

        const auto video = info.videoStream().value();
        QCOMPARE(video.codecName(), QStringLiteral("h264"));
        QCOMPARE(video.width().value(), 160);
        QCOMPARE(video.height().value(), 90);
        QVERIFY(qAbs(video.frameRate().value() - 30000.0 / 1001.0) < 1e-9);
        QCOMPARE(video.pixelFormat().value(), QStringLiteral("yuv420p"));
        QVERIFY(!video.rotation());

        const auto audio = info.audioStream().value();
        QCOMPARE(audio.codecName(), QStringLiteral("aac"));
        QCOMPARE(audio.sampleRate().value(), 48000);  // ffprobe writes it as text
        QCOMPARE(audio.channels().value(), 1);
        // ffprobe reports "0/0" as the audio stream's avg_frame_rate, which the parser turns into
        // no value.
        QVERIFY(!audio.frameRate());  // "0/0"

        const auto subtitles = info.subtitleStreams();
        QCOMPARE(subtitles.size(), 1);
        QCOMPARE(subtitles[0].language().value(), QStringLiteral("eng"));
        QCOMPARE(subtitles[0].title().value(), QStringLiteral("Commentary"));
        QCOMPARE(subtitles[0].displayLabel(), QStringLiteral("#2 | subrip | eng | Commentary"));
        QCOMPARE(info.codecSummary(), QStringLiteral("matroska,webm | video: h264 | audio: aac"));
    }

    // The MP4 fixture exposes a major_brand format tag and a per-stream video duration and bit
    // rate. Its mov_text subtitle keeps the eng language, but the expected label has no title
    // part.
    void probesMp4()
    {
        const QString path = mp4Fixture();
        QVERIFY(!path.isEmpty());
        const MediaInfo info = probe(path);
        QCOMPARE(info.formatName(), QStringLiteral("mov,mp4,m4a,3gp,3g2,mj2"));
        QVERIFY(tagValue(info.tags(), QStringLiteral("major_brand")).has_value());
        const auto video = info.videoStream().value();
        QVERIFY(qAbs(video.frameRate().value() - 30000.0 / 1001.0) < 1e-9);
        QVERIFY(video.duration().value() > 900ms);
        QVERIFY(video.bitRate().value() > 0);
        QCOMPARE(info.audioStream()->sampleRate().value(), 48000);
        const auto subtitles = info.subtitleStreams();
        QCOMPARE(subtitles.size(), 1);
        QCOMPARE(subtitles[0].codecName(), QStringLiteral("mov_text"));
        QCOMPARE(subtitles[0].displayLabel(), QStringLiteral("#2 | mov_text | eng"));
        QCOMPARE(subtitles[0].language().value(), QStringLiteral("eng"));
    }

    // A one-second PCM WAV made from a 44100 Hz sine. It has no video, its sample format is s16,
    // and its container duration comes out as exactly 1000 ms.
    void probesAudioOnly()
    {
        const QString path = fixtures::media(QStringLiteral("tone.wav"),
                                             {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                              QStringLiteral("sine=frequency=330:sample_rate=44100:duration=1"),
                                              QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")});
        QVERIFY(!path.isEmpty());
        const MediaInfo info = probe(path);
        QCOMPARE(info.formatName(), QStringLiteral("wav"));
        QVERIFY(!info.videoStream());
        QCOMPARE(info.audioStream()->sampleRate().value(), 44100);
        QCOMPARE(info.audioStream()->sampleFormat().value(), QStringLiteral("s16"));
        QVERIFY(info.subtitleStreams().isEmpty());
        QCOMPARE(info.codecSummary(), QStringLiteral("wav | video: no video | audio: pcm_s16le"));
        QCOMPARE(info.duration(), 1000ms);
    }

    // First tries to mark the rotation with the rotate metadata tag. If that file cannot be made,
    // or ffprobe reports no rotation for it, the file is rebuilt with -display_rotation on the
    // input instead. Either way the 160x90 video must read back as a quarter turn of magnitude 90,
    // with its size reported as 90x160.
    void probesRotatedFile()
    {
        const QString source = mp4Fixture();
        QVERIFY(!source.isEmpty());
        // Older FFmpeg writes the display matrix from the "rotate" tag; newer
        // versions take -display_rotation on the input instead.
        QString path = fixtures::media(QStringLiteral("rotated-tag.mp4"),
                                       {QStringLiteral("-i"), source, QStringLiteral("-map"), QStringLiteral("0:v"),
                                        QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-metadata:s:v:0"),
                                        QStringLiteral("rotate=90")});
        if (path.isEmpty() || !probe(path).videoStream()->rotation()) {
            path = fixtures::media(QStringLiteral("rotated-matrix.mp4"),
                                   {QStringLiteral("-display_rotation:v:0"), QStringLiteral("90"), QStringLiteral("-i"),
                                    source, QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-c"),
                                    QStringLiteral("copy")});
        }
        QVERIFY(!path.isEmpty());
        const auto video = probe(path).videoStream().value();
        QVERIFY(video.rotation().has_value());
        // Only the magnitude is compared, because the sign depends on which of the two methods
        // built the file.
        QCOMPARE(qAbs(*video.rotation()), 90.0);
        QVERIFY(video.isQuarterTurn());
        QCOMPARE(video.width().value(), 90);
        QCOMPARE(video.height().value(), 160);
    }
};

// Runs the tests without a GUI application. The .moc include is needed because the Q_OBJECT test
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(MediaInfoTest)
#include "test_media_info.moc"
