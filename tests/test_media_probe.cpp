/*
 * Checks FfmpegService's probing through ffprobe. It covers the keyframe scan, which reports
 * keyframe times measured from the start of the file, and probeMedia, which fills a MediaInfo.
 * Real runs use fixture files made by ffmpeg, while fakeProbe builds scripts that print chosen
 * text so error paths can be reached. keyframeMilliseconds is fed JSON directly to pin down how
 * start offsets, times, flags and bad values are read. Inputs that are not absolute local paths
 * must be refused before any program starts.
 */
#include <QtTest>

#include <optional>

#include "services/ffmpeg_service.h"
#include "support/fake_programs.h"
#include "support/media_fixtures.h"
#include "support/deep_json.h"

using namespace pellorin;
using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

// 20 s at 25 fps, a keyframe every 2 s, three B-frames (the first
// keyframe's dts is negative).
QString keyframeVideo()
{
    return fixtures::media("keyframes_bf.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=20", "-c:v",
                                                "libx264", "-preset", "veryfast", "-bf", "3", "-g", "50", "-keyint_min",
                                                "50", "-sc_threshold", "0", "-pix_fmt", "yuv420p"});
}

// Matroska with AAC audio: the video starts 23 ms after the file.
QString lateVideo()
{
    return fixtures::media("late_video.mkv",
                           {"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=6", "-f", "lavfi", "-i",
                            "sine=duration=6", "-c:v", "libx264", "-preset", "veryfast", "-g", "50", "-c:a", "aac"});
}

QString audioOnly()
{
    return fixtures::media("tone_60s.m4a", {"-f", "lavfi", "-i", "sine=frequency=440:duration=60", "-c:a", "aac"});
}

// Turns millisecond literals into the microsecond values the keyframe scan reports, so
// expectations can be written in milliseconds.
QList<microseconds> inMs(std::initializer_list<qint64> values)
{
    QList<microseconds> out;
    for (const qint64 v : values) out.append(milliseconds(v));
    return out;
}

}  // namespace

// One QTemporaryDir serves every test in this class, so scripts and files need names that differ
// across tests, as with array-probe and array-probe2.
class MediaProbeTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Blocks up to 60 s on probeKeyframes while processing events. A timeout aborts the whole run
    // with qFatal, because result would otherwise be dereferenced while empty.
    static Outcome<QList<microseconds>> keyframes(const QString& ffprobe, const QString& input)
    {
        std::optional<Outcome<QList<microseconds>>> result;
        QObject context;
        FfmpegService().probeKeyframes(ffprobe, input, &context,
                                       [&](const Outcome<QList<microseconds>>& r) { result = r; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 60000)) qFatal("keyframe scan did not end");
        return *result;
    }

    static Outcome<MediaInfo> probe(const QString& ffprobe, const QString& input)
    {
        std::optional<Outcome<MediaInfo>> result;
        QObject context;
        FfmpegService().probeMedia(ffprobe, input, &context, [&](const Outcome<MediaInfo>& r) { result = r; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 60000)) qFatal("probe did not end");
        return *result;
    }

    // Writes the wanted output to <name>.out and a script that prints it with cat, then returns
    // the script's path. The service then parses exactly that text as ffprobe's output.
    QString fakeProbe(const QString& name, const QString& output)
    {
        const QString outputFile = m_dir.filePath(name + ".out");
        if (!fixtures::writeFile(outputFile, output.toUtf8())) qFatal("cannot write");
        return fixtures::writeScript(m_dir.path(), name, QStringLiteral("cat '%1'").arg(outputFile));
    }

private slots:
    void keyframesWithBFrames()
    {
        const QString video = keyframeVideo();
        QVERIFY(!video.isEmpty());
        // The fixture has what the test is about: a keyframe decoded before it is shown.
        QByteArray out;
        // -read_intervals %+#1 reads only the first video packet, and its dts must be below zero.
        QCOMPARE(fixtures::run(fixtures::ffprobe(),
                               {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=dts_time", "-of",
                                "csv=p=0", "-read_intervals", "%+#1", video},
                               &out),
                 0);
        QVERIFY2(out.trimmed().toDouble() < 0, out.constData());

        // Despite the negative dts, the scan reports one keyframe every 2 s from 0 to 18 s.
        const auto result = keyframes(fixtures::ffprobe(), video);
        QVERIFY2(result.ok(), qPrintable(result.error()));
        QCOMPARE(result.value(), inMs({0, 2000, 4000, 6000, 8000, 10000, 12000, 14000, 16000, 18000}));
    }

    // The video starts 23 ms after the file, so the three keyframes of the 6 s clip come out as
    // 23, 2023 and 4023 ms rather than 0, 2000 and 4000.
    void keyframesCountFromTheStartOfTheFile()
    {
        const QString video = lateVideo();
        QVERIFY(!video.isEmpty());
        const auto result = keyframes(fixtures::ffprobe(), video);
        QVERIFY2(result.ok(), qPrintable(result.error()));
        QCOMPARE(result.value(), inMs({23, 2023, 4023}));
    }

    void audioOnlyHasNoKeyframes()
    {
        const auto result = keyframes(fixtures::ffprobe(), audioOnly());
        QVERIFY2(result.ok(), qPrintable(result.error()));
        QVERIFY(result.value().isEmpty());
    }

    // Unlike probeMedia, the keyframe scan treats an unreadable or missing file as success with no
    // keyframes.
    void unreadableFileHasNoKeyframes()
    {
        const QString garbage = m_dir.filePath("garbage.mp4");
        QVERIFY(fixtures::writeFile(garbage, "this is not a media file"));
        for (const QString& input : {garbage, m_dir.filePath("missing.mp4")}) {
            const auto result = keyframes(fixtures::ffprobe(), input);
            QVERIFY(result.ok());
            QVERIFY(result.value().isEmpty());
        }
    }

    // A path that names a URL, a protocol or an option, or is relative,
    // never reaches ffprobe.
    void nonLocalInputsAreNotProbed_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("http") << "http://127.0.0.1:9/a.mp4";
        QTest::newRow("lavfi") << "av://lavfi:testsrc";
        QTest::newRow("file URL") << "file:///x.mp4";
        QTest::newRow("option-like") << "-version";
        QTest::newRow("relative") << "x.mp4";
        QTest::newRow("empty") << "";
    }
    // The script would leave a marker file if it ran. Its absence, together with the exact refusal
    // from both probeMedia and the keyframe scan, shows that the input was rejected before ffprobe
    // started.
    void nonLocalInputsAreNotProbed()
    {
        QFETCH(QString, input);
        const QString ran = m_dir.filePath("probe-ran");
        const QString ffprobe =
            fixtures::writeScript(m_dir.path(), "marking-probe", QStringLiteral("touch '%1'; echo '{}'").arg(ran));
        const QString refusal = "Not an absolute local path: " + input;
        QCOMPARE(probe(ffprobe, input).error(), refusal);
        QCOMPARE(keyframes(ffprobe, input).error(), refusal);
        QVERIFY(!QFileInfo::exists(ran));
    }

    // A missing program fails. Output that is not JSON fails with a prefixed parse message, and a
    // JSON array fails with its own exact message.
    void keyframeScanErrors()
    {
        QVERIFY(!keyframes(m_dir.filePath("no-ffprobe"), keyframeVideo()).ok());
        const auto notJson = keyframes(fakeProbe("text-probe", "not json"), "/x.mp4");
        QVERIFY(!notJson.ok());
        QVERIFY(notJson.error().startsWith("ffprobe's output could not be read"));
        const auto array = keyframes(fakeProbe("array-probe", "[1, 2]"), "/x.mp4");
        QVERIFY(!array.ok());
        QCOMPARE(array.error(), QStringLiteral("ffprobe's output is not a JSON object"));
    }

    // Each row pairs ffprobe-style JSON with the milliseconds expected. A readable format
    // start_time is subtracted first; otherwise the first readable stream start_time is used. For
    // example, a start of 1.5 s with keyframes at 1.5 and 3.25 gives 0 and 1750.
    void keyframeListing_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QList<qint64>>("expected");
        auto row = [](const char* name, const char* json, QList<qint64> expected) {
            QTest::newRow(name) << QByteArray(json) << expected;
        };
        row("stream starting at 1.5 s",
            R"({"streams":[{"start_time":"1.500000"}],"format":{"start_time":"1.500000"},
                "packets":[{"pts_time":"1.5","flags":"K_"},{"pts_time":"2.0","flags":"__"},
                           {"pts_time":"3.25","flags":"K_"}]})",
            {0, 1750});
        row("format start wins over the stream's",
            R"({"streams":[{"start_time":"0.023000"}],"format":{"start_time":"0.000000"},
                "packets":[{"pts_time":"0.023000","flags":"K_"},{"pts_time":"2.023","dts_time":"1.943","flags":"K_"}]})",
            {23, 2023});
        row("stream start when the format has none",
            R"({"streams":["x",{"start_time":"N/A"},{"start_time":"0.5"}],"format":{"start_time":"N/A"},
                "packets":[{"pts_time":"0.5","flags":"K"},{"pts_time":"1.0","flags":"K"}]})",
            {0, 500});
        row("no start time anywhere", R"({"streams":[{}],"packets":[{"pts_time":"1.0","flags":"K_"}]})", {1000});
        row("format start of zero, stream start unreadable",
            R"({"streams":[{"start_time":"abc"}],"format":{"start_time":0},"packets":[{"pts_time":0.25,"flags":"K"}]})",
            {250});
        row("pts is the time, not an earlier dts",
            R"({"format":{"start_time":"0.000000"},
                "packets":[{"pts_time":"0.000000","dts_time":"-0.080000","flags":"K_"},
                           {"pts_time":"2.000000","dts_time":"1.920000","flags":"K_"}]})",
            {0, 2000});
        // pts_time is used whenever it is readable, and dts_time is used only when pts is missing
        // or null. An unreadable pts such as "N/A" drops the packet even when a dts is present.
        row("dts when there is no pts",
            R"({"packets":[{"dts_time":"1.25","flags":"K_"},{"pts_time":null,"dts_time":"2.5","flags":"K_"}]})",
            {1250, 2500});
        row("unreadable pts drops the packet",
            R"({"packets":[{"pts_time":"N/A","dts_time":"1.0","flags":"K_"},{"pts_time":"nan","flags":"K_"},
                           {"pts_time":true,"flags":"K_"},{"flags":"K_"},{"pts_time":"3.0","flags":"K_"}]})",
            {3000});
        // Keyframes earlier than the start time are dropped, so with a start of 1.0 only the
        // packet at 1.0 stays, as 0.
        row("keyframes before the start are dropped",
            R"({"format":{"start_time":"1.0"},
                "packets":[{"pts_time":"0.999","flags":"K_"},{"pts_time":"-1","flags":"K_"},{"pts_time":"1.0","flags":"K_"}]})",
            {0});
        // A packet counts only if flags is a string containing K anywhere, as "_K" does.
        row("only packets flagged K",
            R"({"packets":[{"pts_time":"1","flags":"__"},{"pts_time":"2"},{"pts_time":"3","flags":null},
                           {"pts_time":"4","flags":"_K"},{"pts_time":"5","flags":7}]})",
            {4000});
        // 0.0015 s is 1.5 ms and rounds to 2, while 0.0014 s rounds to 1. The list is sorted, and
        // the repeated 4000 stays.
        row("rounded half away from zero, sorted, repeats kept",
            R"({"packets":[{"pts_time":"4.0","flags":"K"},{"pts_time":"0.0015","flags":"K"},
                           {"pts_time":"4.0","flags":"K"},{"pts_time":"0.0014","flags":"K"}]})",
            {1, 2, 4000, 4000});
        // 1e16 s is 1e22 microseconds, beyond a signed 64-bit count, so it is dropped along with
        // 1e300.
        row("times beyond the microsecond range are dropped",
            R"({"packets":[{"pts_time":"1e300","flags":"K"},{"pts_time":"1e16","flags":"K"},{"pts_time":"1","flags":"K"}]})",
            {1000});
        row("no packets", R"({"streams":[],"format":{}})", {});
        row("packets that are not a list", R"({"packets":{"pts_time":"1","flags":"K"}})", {});
        // Elements that are not objects are skipped, and the remaining packets are still read.
        row("elements that are not objects", R"({"packets":[1,"K",null,{"pts_time":"2","flags":"K"}]})", {2000});
        row("format that is not an object", R"({"format":"0.5","streams":[{"start_time":"0.5"}],
                "packets":[{"pts_time":"1","flags":"K"}]})",
            {500});
    }
    void keyframeListing()
    {
        QFETCH(QByteArray, json);
        QFETCH(QList<qint64>, expected);
        QCOMPARE(FfmpegService::keyframeMilliseconds(json), expected);
    }

    // An array, a truncated object and empty input all throw FfmpegException instead of returning
    // a list.
    void keyframeListingMustBeAnObject()
    {
        QVERIFY_THROWS_EXCEPTION(FfmpegException, FfmpegService::keyframeMilliseconds("[]"));
        QVERIFY_THROWS_EXCEPTION(FfmpegException, FfmpegService::keyframeMilliseconds("{"));
        QVERIFY_THROWS_EXCEPTION(FfmpegException, FfmpegService::keyframeMilliseconds(""));
    }

    void deepListingsAreRefused_data() { fixtures::addDeepDocumentRows(); }
    // The rows come from the shared deep-document fixture. Those marked readable must parse to an
    // empty list, and the others must throw with the nesting message.
    void deepListingsAreRefused()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, readable);
        if (readable) {
            QVERIFY(FfmpegService::keyframeMilliseconds(document).isEmpty());
            return;
        }
        try {
            FfmpegService::keyframeMilliseconds(document);
            QFAIL("a listing nested too deeply was read");
        } catch (const FfmpegException& error) {
            QCOMPARE(error.message(),
                     QStringLiteral("ffprobe's output could not be read: Invalid JSON: nested too deeply"));
        }
    }

    // The path stays one argument even with a space in it, and -o - sends the JSON listing to
    // standard output.
    void arguments()
    {
        QCOMPARE(FfmpegService::keyframeScanArguments("/m/a b.mkv").join('|'),
                 QStringLiteral(
                     "-v|error|-select_streams|v:0|-show_packets|-show_streams|-show_format|-show_entries|"
                     "packet=pts_time,dts_time,flags:stream=start_time,has_b_frames:format=start_time|-of|json|"
                     "-o|-|/m/a b.mkv"));
        QCOMPARE(FfmpegService::mediaProbeArguments("/m/a.mkv").join('|'),
                 QStringLiteral("-v|error|-print_format|json|-show_format|-show_streams|/m/a.mkv"));
    }

    // A real probe of the Matroska fixture reports two streams, the 160-pixel-wide video, the AAC
    // audio, and a duration over 5 s for the 6 s clip.
    void probeMediaReadsStreams()
    {
        const QString video = lateVideo();
        const auto result = probe(fixtures::ffprobe(), video);
        QVERIFY2(result.ok(), qPrintable(result.error()));
        const MediaInfo& info = result.value();
        QCOMPARE(info.path(), video);
        QCOMPARE(info.formatName(), QStringLiteral("matroska,webm"));
        QCOMPARE(info.streams().size(), 2);
        QCOMPARE(info.videoStream()->width(), 160);
        QCOMPARE(info.audioStream()->codecName(), QStringLiteral("aac"));
        QVERIFY(info.duration() > std::chrono::seconds(5));
    }

    // A file that is not media fails with ffprobe's message naming the path. A missing program, a
    // JSON array and a streams value that is not a list all fail as well.
    void probeMediaFailures()
    {
        const QString garbage = m_dir.filePath("garbage.mkv");
        QVERIFY(fixtures::writeFile(garbage, "not media"));
        const auto failed = probe(fixtures::ffprobe(), garbage);
        QVERIFY(!failed.ok());
        QVERIFY2(failed.error().startsWith("ffprobe failed: "), qPrintable(failed.error()));
        QVERIFY2(failed.error().contains(garbage + ": Invalid data"), qPrintable(failed.error()));

        QVERIFY(!probe(m_dir.filePath("no-ffprobe"), garbage).ok());
        QCOMPARE(probe(fakeProbe("array-probe2", "[]"), "/x.mkv").error(),
                 QStringLiteral("ffprobe's output is not a JSON object"));
        // Output that MediaInfo cannot read is an error too.
        QVERIFY(!probe(fakeProbe("bad-streams", R"({"streams": 5})"), "/x.mkv").ok());
    }
};

QTEST_GUILESS_MAIN(MediaProbeTest)
#include "test_media_probe.moc"
