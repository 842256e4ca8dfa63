#include <QtTest>

#include <algorithm>
#include <cmath>

#include "models/media_info.h"
#include "platform/working_folder.h"
#include "services/export_runner.h"
#include "services/fast_copy_cut.h"
#include "services/ffmpeg_service.h"
#include "support/export_runs.h"
#include "support/fake_programs.h"
#include "support/media_fixtures.h"

// Where exported clips start and how their streams line up, on the kinds of
// files users cut: B-frame H.264 in MP4, Matroska and MPEG-TS, a file with a
// single keyframe, variable frame rate, anamorphic pixels. Read back with
// ffprobe and by decoding.

using namespace pellorin;
using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

QStringList args(std::initializer_list<const char*> list)
{
    QStringList result;
    for (const char* a : list) result << QString::fromUtf8(a);
    return result;
}

QStringList sound(int seconds)
{
    return {"-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1:sample_rate=48000").arg(seconds)};
}

QStringList pictures(const char* size, const char* rate, int seconds, const QString& filters = {})
{
    return {"-f", "lavfi", "-i",
            QStringLiteral("testsrc2=size=%1:rate=%2:duration=%3").arg(size, rate).arg(seconds) + filters};
}

// B-frame H.264 at 29.97 fps with a keyframe every 30 frames, AAC audio.
QString bFrameMp4(int seconds = 6)
{
    return fixtures::media(QStringLiteral("cut_bframes_%1.mp4").arg(seconds),
                           pictures("320x180", "30000/1001", seconds) + sound(seconds) +
                               args({"-c:v", "libx264", "-preset", "veryfast", "-g", "30", "-bf", "3", "-sc_threshold",
                                     "0", "-c:a", "aac", "-shortest"}));
}

// The media of a kind; "long ..." is 14 s of it instead of 6.
QString input(QString kind, int seconds = 6)
{
    if (kind.startsWith(QLatin1String("long "))) {
        seconds = 14;
        kind.remove(0, 5);
    }
    const QString n = QString::number(seconds);
    const QStringList x264{"-c:v", "libx264", "-preset", "veryfast", "-sc_threshold", "0"};
    const QStringList aac{"-c:a", "aac", "-shortest"};
    if (kind == "mp4") return bFrameMp4(seconds);
    if (kind == "mkv")
        return fixtures::media("cut_bframes_" + n + ".mkv",
                               QStringList{"-i", bFrameMp4(seconds)} + args({"-c", "copy"}));
    if (kind == "ts") {
        return fixtures::media("cut_offset_" + n + ".ts",
                               QStringList{"-i", bFrameMp4(seconds)} +
                                   args({"-c", "copy", "-bsf:v", "h264_mp4toannexb", "-output_ts_offset", "1.5",
                                         "-muxdelay", "0", "-muxpreload", "0"}));
    }
    if (kind == "one keyframe") {
        return fixtures::media("cut_onekey_" + n + ".mp4",
                               pictures("320x180", "30", seconds) + sound(seconds) + x264 + args({"-g", "1000"}) + aac);
    }
    const QStringList frames{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=" + n};
    if (kind == "avi asp") {
        return fixtures::media("cut_asp_" + n + ".avi",
                               frames + args({"-c:v", "mpeg4", "-bf", "2", "-g", "12", "-sc_threshold", "1000000000"}));
    }
    if (kind == "avi h264")
        return fixtures::media("cut_h264_" + n + ".avi", frames + x264 + args({"-g", "12", "-bf", "3"}));
    if (kind == "avi mjpeg") return fixtures::media("cut_mjpeg_" + n + ".avi", frames + args({"-c:v", "mjpeg"}));
    if (kind == "vfr mkv") {
        // 30 fps for two seconds, then every third frame.
        return fixtures::media("cut_vfr_" + n + ".mkv",
                               pictures("320x180", "30", seconds, ",select='lt(t\\,2)+not(mod(n\\,3))'") +
                                   sound(seconds) + x264 + args({"-g", "30", "-fps_mode", "vfr"}) + aac);
    }
    if (kind == "anamorphic mkv") {
        return fixtures::media("cut_anamorphic_" + n + ".mkv", pictures("320x180", "25", seconds, ",setsar=4/3") +
                                                                   sound(seconds) + x264 + args({"-g", "25"}) + aac);
    }
    return {};
}

Json probeJson(const QString& path, const QStringList& extra = {})
{
    QByteArray out;
    const QStringList a =
        args({"-v", "error", "-show_format", "-show_streams", "-of", "json"}) + extra + QStringList{path};
    if (fixtures::run(fixtures::ffprobe(), a, &out) != 0) return Json();
    return json::parse(out);
}

double number(const Json& object, const char* key, double fallback = -1)
{
    if (!object.is_object() || !object.contains(key)) return fallback;
    return QString::fromStdString(object.at(key).get<std::string>()).toDouble();
}

struct StreamStarts {
    bool readable = false;
    double video = -1;
    double audio = -1;
    double duration = -1;
};

StreamStarts starts(const QString& path)
{
    const Json probed = probeJson(path);
    StreamStarts s;
    if (!probed.is_object() || !probed.contains("streams")) return s;
    s.readable = true;
    for (const Json& stream : probed.at("streams")) {
        const std::string type = stream.value("codec_type", "");
        if (type == "video" && s.video < 0) s.video = number(stream, "start_time");
        if (type == "audio" && s.audio < 0) s.audio = number(stream, "start_time");
    }
    s.duration = number(probed.value("format", Json::object()), "duration");
    return s;
}

// The times of every decoded video frame, in order.
QList<double> frameTimes(const QString& path)
{
    QByteArray out;
    fixtures::run(fixtures::ffprobe(),
                  args({"-v", "error", "-select_streams", "v:0", "-show_entries", "frame=best_effort_timestamp_time",
                        "-of", "csv=p=0"})
                      << path,
                  &out);
    QList<double> times;
    for (const QByteArray& line : out.split('\n')) {
        bool ok = false;
        const double t = QString::fromLatin1(line.trimmed()).remove(QLatin1Char(',')).toDouble(&ok);
        if (ok) times << t;
    }
    std::sort(times.begin(), times.end());
    return times;
}

// Video keyframe times of a file, from its start time.
QList<double> keyframes(const QString& path)
{
    QByteArray out;
    fixtures::run(fixtures::ffprobe(),
                  args({"-v", "error", "-select_streams", "v:0", "-show_entries",
                        "packet=pts_time,flags:format=start_time", "-of", "json"})
                      << path,
                  &out);
    const Json listing = json::parse(out);
    const double origin = number(listing.value("format", Json::object()), "start_time", 0);
    QList<double> times;
    for (const Json& packet : listing.value("packets", Json::array())) {
        if (QString::fromStdString(packet.value("flags", "")).contains('K'))
            times << number(packet, "pts_time") - origin;
    }
    std::sort(times.begin(), times.end());
    return times;
}

double keyframeAtOrBefore(const QList<double>& keys, double t)
{
    double found = 0;
    for (const double k : keys) {
        if (k <= t + 0.0005) found = k;
    }
    return found;
}

ExportSource sourceOf(const QString& path)
{
    return ExportSource::fromMediaInfo(MediaInfo::fromJson(path, probeJson(path)));
}

ClipItem clipAt(const QString& id, qint64 startMs, qint64 lengthMs)
{
    return fixtures::clip(id, startMs, startMs + lengthMs);
}

struct Chapter {
    double start;
    double end;
};

QList<Chapter> chapters(const QString& path)
{
    QList<Chapter> result;
    const Json probed = probeJson(path, {"-show_chapters"});
    for (const Json& c : probed.value("chapters", Json::array()))
        result << Chapter{number(c, "start_time"), number(c, "end_time")};
    return result;
}

QString joinedFolder(const QString& temp)
{
    const QStringList found = QDir(workingFolderRoot(temp)).entryList({"joined_*"}, QDir::Dirs);
    return found.size() == 1 ? QDir(workingFolderRoot(temp)).filePath(found.first()) : QString();
}

// An ffprobe listing of video packets every 40 ms over [from, to) and at
// `keys`, which are its keyframes; times from `origin`. A window's listing
// begins with the file's first packet, at `first`.
QByteArray packetListing(double from, double to, const QList<double>& keys, std::optional<double> first = {},
                         double origin = 0)
{
    QList<double> times = keys;
    for (double t = from; t < to - 1e-9; t += 0.04) {
        if (std::none_of(keys.begin(), keys.end(), [t](double k) { return std::abs(k - t) < 1e-6; })) times << t;
    }
    std::sort(times.begin(), times.end());
    Json packets = Json::array();
    const auto add = [&](double t, bool key) {
        packets.push_back({{"pts_time", QString::number(origin + t, 'f', 6).toStdString()}, {"flags", key ? "K_" : "__"}});
    };
    if (first) add(*first, true);
    for (const double t : times) add(t, keys.contains(t));
    const Json listing = {{"packets", packets},
                          {"format", {{"start_time", QString::number(origin, 'f', 6).toStdString()}}}};
    return QByteArray::fromStdString(listing.dump());
}

QList<double> everySecond(double from, double to)
{
    QList<double> keys;
    for (double t = from; t < to - 1e-9; t += 1.0) keys << t;
    return keys;
}

// The cut a command starts with: what comes between its progress output and its input.
QString cutOf(const QStringList& arguments)
{
    const qsizetype from = arguments.indexOf(QStringLiteral("pipe:1")) + 1;
    const qsizetype to = arguments.indexOf(QStringLiteral("-i"));
    return from > 0 && to >= from ? arguments.mid(from, to - from).join(u' ') : QString();
}
QString cutOf(const QString& logged)
{
    const qsizetype from = logged.indexOf(QLatin1String("pipe:1"));
    const qsizetype to = logged.indexOf(QLatin1String(" -i "));
    return from >= 0 && to >= from ? logged.mid(from + 6, to - from - 6).trimmed() : QStringLiteral("?");
}

// What the keyframe lookup gives with a listing made for this start alone.
std::optional<microseconds> freshKeyframe(const QString& path, microseconds start)
{
    const auto list = [&](bool fromBeginning) -> std::optional<microseconds> {
        QByteArray out;
        if (fixtures::run(fixtures::ffprobe(), fastcopy::keyframeListingArguments(path, start, fromBeginning), &out) != 0)
            return std::nullopt;
        return fastcopy::keyframeAtOrBefore(out, start);
    };
    const bool fromBeginning = fastcopy::listsFromBeginning(start);
    const auto found = list(fromBeginning);
    return found || fromBeginning ? found : list(true);
}

// The media's keyframe scan, as the home screen makes it when the file loads.
FfmpegService::KeyframeScan scanOf(const QString& path)
{
    std::optional<Outcome<FfmpegService::KeyframeScan>> scan;
    QObject context;
    FfmpegService().scanKeyframes(fixtures::ffprobe(), path, &context,
                                  [&](const Outcome<FfmpegService::KeyframeScan>& r) { scan = r; });
    if (!QTest::qWaitFor([&] { return scan.has_value(); }, 60000) || !scan->ok()) return {};
    return scan->value();
}

constexpr double kStartTolerance = 0.070;  // audio and video start together

// 4 s of 25 fps video whose AAC audio ends after 1 s.
QString shortAudioMp4()
{
    return fixtures::media("cut_short_audio.mp4",
                           pictures("320x180", "25", 4) + sound(1) +
                               args({"-c:v", "libx264", "-preset", "veryfast", "-g", "25", "-c:a", "aac"}));
}

// The length of a file's first stream of a kind, from its packets.
double streamLength(const QString& path, const char* selector)
{
    QByteArray out;
    fixtures::run(fixtures::ffprobe(),
                  args({"-v", "error", "-select_streams", selector, "-show_entries", "packet=pts_time,duration_time",
                        "-of", "csv=p=0"})
                      << path,
                  &out);
    double first = 1e9;
    double last = -1e9;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> values = line.trimmed().split(',');
        bool ok = false;
        const double pts = values.value(0).toDouble(&ok);
        if (!ok) continue;
        first = std::min(first, pts);
        last = std::max(last, pts + values.value(1).toDouble());
    }
    return last > first ? last - first : 0;
}

}  // namespace

class CutTimingTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Runs one export of `clips` and waits for it.
    static bool runExport(fixtures::ExportRecording& rec, const QList<ClipItem>& clips, const QString& source,
                          const QString& out, const ExportSettings& settings, bool joined, const QString& temp,
                          const std::function<void()>& atJoin = {})
    {
        QDir().mkpath(temp);
        ExportRunner runner;
        runner.setTemporaryFolder(temp);
        ExportArguments a = rec.arguments(clips, source, out, settings);
        a.source = sourceOf(source);
        if (atJoin) {
            // A joined run's working folder is there until the run ends.
            auto progress = a.onProgress;
            a.onProgress = [progress, atJoin, id = clips.first().id()](const ClipProgress& e) {
                progress(e);
                if (e.id() == id && e.message() == QLatin1String("Joining clips.")) atJoin();
            };
        }
        if (joined) runner.exportJoinedClips(std::move(a), rec.completion());
        else runner.exportClips(std::move(a), rec.completion());
        if (!rec.waitForEnd()) return false;
        if (!rec.end->ok()) qWarning("%s", qPrintable(rec.end->error()));
        return rec.end->ok();
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void keyframeListing()
    {
        const QByteArray listing = R"({"packets": [{"pts_time": "1.500000", "flags": "K_"},
            {"pts_time": "2.000000", "flags": "__"}, {"pts_time": "2.501000", "flags": "K_"},
            {"pts_time": "N/A", "dts_time": "3.5015", "flags": "K_"}, {"pts_time": "5.0", "flags": "K_"}],
            "format": {"start_time": "1.500000"}})";
        QCOMPARE(fastcopy::keyframeAtOrBefore(listing, milliseconds(999)), std::optional<microseconds>(0));
        QCOMPARE(fastcopy::keyframeAtOrBefore(listing, milliseconds(1001)), std::optional<microseconds>(1'001'000));
        // Within half a millisecond after the start counts as on it.
        QCOMPARE(fastcopy::keyframeAtOrBefore(listing, microseconds(1'000'600)), std::optional<microseconds>(1'000'600));
        QCOMPARE(fastcopy::keyframeAtOrBefore(listing, microseconds(1'000'400)), std::optional<microseconds>(0));
        QCOMPARE(fastcopy::keyframeAtOrBefore(listing, milliseconds(3000)), std::optional<microseconds>(2'001'500));
        QCOMPARE(fastcopy::keyframeAtOrBefore(
                     R"({"packets": [{"pts_time": "2", "flags": "__"}, {"pts_time": "4", "flags": "K_"}]})",
                     milliseconds(3000)),
                 std::nullopt);
        // The video starts after the clip: from the file's start.
        QCOMPARE(fastcopy::keyframeAtOrBefore(R"({"packets": [{"pts_time": "4", "flags": "K_"}]})", milliseconds(3000)),
                 std::optional<microseconds>(0));
        QVERIFY_THROWS_EXCEPTION(ModelError, fastcopy::keyframeAtOrBefore("[]", milliseconds(1)));
        QVERIFY_THROWS_EXCEPTION(ModelError, fastcopy::keyframeAtOrBefore(R"({"packets": []})", milliseconds(1)));
        QVERIFY_THROWS_EXCEPTION(ModelError, fastcopy::keyframeAtOrBefore("{}", milliseconds(1)));
    }

    // Packets without a presentation time (AVI): a keyframe is shown the
    // reorder delay after the next packet the demuxer could not time
    // either, and is chosen by that time; the copy still starts at its
    // packet.
    void untimedKeyframesWhereShown_data()
    {
        QTest::addColumn<QByteArray>("listing");
        QTest::addColumn<qint64>("startMs");
        QTest::addColumn<qint64>("keyframeUs");
        // MPEG-4 ASP: B-frames timed by the demuxer, one frame of delay.
        const QByteArray asp = R"({"packets": [{"dts_time": "0.00", "flags": "K_"}, {"dts_time": "0.04", "flags": "__"},
            {"pts_time": "0.08", "dts_time": "0.08", "flags": "__"}, {"dts_time": "0.12", "flags": "K_"},
            {"pts_time": "0.16", "dts_time": "0.16", "flags": "__"}, {"pts_time": "0.20", "dts_time": "0.20", "flags": "__"},
            {"dts_time": "0.24", "flags": "__"}, {"dts_time": "0.28", "flags": "__"}],
            "streams": [{"has_b_frames": 1}]})";
        QTest::newRow("asp: read before the start, shown after it") << asp << 200LL << 0LL;
        QTest::newRow("asp: shown at the start") << asp << 240LL << 120'000LL;
        // H.264: nothing timed, two frames of delay.
        const QByteArray avc = R"({"packets": [{"dts_time": "0.00", "flags": "K_"}, {"dts_time": "0.04", "flags": "__"},
            {"dts_time": "0.08", "flags": "__"}, {"dts_time": "0.12", "flags": "K_"}, {"dts_time": "0.16", "flags": "__"},
            {"dts_time": "0.20", "flags": "__"}, {"dts_time": "0.24", "flags": "__"}],
            "streams": [{"has_b_frames": 2}]})";
        QTest::newRow("h264: shown after the start") << avc << 190LL << 0LL;
        QTest::newRow("h264: shown at the start") << avc << 200LL << 120'000LL;
        // No reorder delay: shown when read.
        QByteArray still = avc;
        still.replace("\"has_b_frames\": 2", "\"has_b_frames\": 0");
        QTest::newRow("no delay") << still << 120LL << 120'000LL;
        // Past the listing's end: at the rate of the packets after it.
        const QByteArray end = R"({"packets": [{"dts_time": "0.00", "flags": "K_"}, {"dts_time": "0.04", "flags": "__"},
            {"dts_time": "0.12", "flags": "K_"}, {"dts_time": "0.16", "flags": "__"}],
            "streams": [{"has_b_frames": 2}]})";
        QTest::newRow("end: shown after the start") << end << 190LL << 0LL;
        QTest::newRow("end: shown at the start") << end << 200LL << 120'000LL;
    }
    void untimedKeyframesWhereShown()
    {
        QFETCH(QByteArray, listing);
        QFETCH(qint64, startMs);
        QFETCH(qint64, keyframeUs);
        QCOMPARE(fastcopy::keyframeAtOrBefore(listing, milliseconds(startMs)), std::optional<microseconds>(keyframeUs));
    }

    // On real files the scan's keyframes are where the decoder shows the
    // key frames, in AVI without presentation times too.
    void scannedKeyframesAreShownFrames_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"avi asp", "avi h264", "avi mjpeg", "mp4"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void scannedKeyframesAreShownFrames()
    {
        QFETCH(QString, kind);
        const QString source = input(kind);
        QVERIFY(!source.isEmpty());
        QByteArray out;
        QCOMPARE(fixtures::run(fixtures::ffprobe(),
                               args({"-v", "error", "-select_streams", "v:0", "-show_entries",
                                     "frame=key_frame,best_effort_timestamp_time:format=start_time", "-of", "json"})
                                   << source,
                               &out),
                 0);
        const Json decoded = json::parse(out);
        const double origin = number(decoded.value("format", Json::object()), "start_time", 0);
        QList<qint64> shown;
        for (const Json& frame : decoded.value("frames", Json::array())) {
            if (frame.value("key_frame", 0) == 1)
                shown << std::llround((number(frame, "best_effort_timestamp_time") - origin) * 1000);
        }
        std::sort(shown.begin(), shown.end());
        QVERIFY(shown.size() >= 3);
        const FfmpegService::KeyframeScan scan = scanOf(source);
        QList<qint64> scanned;
        for (const microseconds t : scan.times) scanned << t.count() / 1000;
        QCOMPARE(scanned, shown);
    }

    // The media's keyframe scan gives every clip start the keyframe that a
    // listing made for that start gives: on keyframes, just before and after
    // them (within and past the half-millisecond tolerance), between them,
    // before the video and near the end.
    void keyframeScanAnswersAsAListing_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"mp4", "mkv", "ts", "vfr mkv"}) QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void keyframeScanAnswersAsAListing()
    {
        QFETCH(QString, kind);
        const QString source = input(kind, 40);
        QVERIFY(!source.isEmpty());
        const FfmpegService::KeyframeScan scan = scanOf(source);
        QVERIFY(scan.cutListing);
        const fastcopy::KeyframeListing& listing = *scan.cutListing;
        QVERIFY(!listing.keyframes.empty());
        QList<microseconds> starts{microseconds(0),      milliseconds(5'000),  milliseconds(10'001),
                                   milliseconds(13'900), milliseconds(21'337), milliseconds(39'900),
                                   milliseconds(45'000)};
        // Keyframes before, near and past the window's reach (10 s).
        const std::size_t count = listing.keyframes.size();
        for (const std::size_t i : {std::size_t(1), count / 3, count / 2, count - 1}) {
            if (i >= count) continue;
            const microseconds at(qint64(std::llround(listing.keyframes[i] * 1e6)));
            for (const microseconds delta : {microseconds(0), microseconds(-1'000), microseconds(400), microseconds(600)})
                starts << at + delta;
        }
        int compared = 0;
        for (const microseconds start : std::as_const(starts)) {
            if (start < microseconds(0)) continue;
            const auto fresh = freshKeyframe(source, start);
            const auto fromScan = fastcopy::keyframeAtOrBefore(listing, start);
            QVERIFY2(fresh == fromScan, qPrintable(QStringLiteral("%1 µs: listing %2, scan %3")
                                                       .arg(start.count())
                                                       .arg(fresh ? QString::number(fresh->count()) : "none")
                                                       .arg(fromScan ? QString::number(fromScan->count()) : "none")));
            ++compared;
        }
        QVERIFY(compared > 12);
    }

    // Whether a listing made for one start answers another, as one made
    // for that start would.
    void listingAnswers_data()
    {
        QTest::addColumn<QByteArray>("listing");
        QTest::addColumn<bool>("fromBeginning");
        QTest::addColumn<qint64>("startUs");
        QTest::addColumn<bool>("answers");
        // The window for 15 s of a file with a keyframe every second.
        const QByteArray window = packetListing(5, 27, everySecond(5, 27), 0.0);
        QTest::newRow("window: a later start") << window << false << 20'000'000LL << true;
        QTest::newRow("window: an earlier start") << window << false << 15'500'000LL << true;
        QTest::newRow("window: its own window placed before the listing") << window << false << 14'000'000LL << false;
        QTest::newRow("window: read past the start by the margin") << window << false << 24'950'000LL << true;
        QTest::newRow("window: not by the margin") << window << false << 25'000'000LL << false;
        QTest::newRow("window: the file's first packet is outside it") << window << false << 4'000'000LL << false;
        const QByteArray offset = packetListing(5, 27, everySecond(5, 27), 0.0, 1.5);
        QTest::newRow("start time: a later start") << offset << false << 20'000'000LL << true;
        QTest::newRow("start time: times count from it") << offset << false << 25'500'000LL << false;

        // From the beginning, for 8 s.
        const QByteArray beginning = packetListing(0, 10, everySecond(0, 10));
        QTest::newRow("beginning: an earlier start") << beginning << true << 5'000'000LL << true;
        QTest::newRow("beginning: at its first packet") << beginning << true << 0LL << true;
        QTest::newRow("beginning: read past the start by the margin") << beginning << true << 7'950'000LL << true;
        QTest::newRow("beginning: not by the margin") << beginning << true << 8'000'000LL << false;
        // Cut short by the file's end at 6 s.
        const QByteArray ended = packetListing(0, 6, everySecond(0, 6));
        QTest::newRow("file end: the margin before its last packet") << ended << true << 3'950'000LL << true;
        QTest::newRow("file end: less than the margin") << ended << true << 4'500'000LL << false;
        QTest::newRow("file end: past its last packet") << ended << true << 7'000'000LL << false;
        // Within half a millisecond after the start counts as at it.
        const QByteArray late = packetListing(1.0004, 10, everySecond(1.0004, 10));
        QTest::newRow("tolerance: a keyframe just after the start") << late << true << 1'000'000LL << true;
        QTest::newRow("tolerance: beyond it") << late << true << 999'000LL << false;

        // The whole file to 40 s, as the fallback lists it.
        const QByteArray whole = packetListing(0, 40, everySecond(0, 40));
        QTest::newRow("whole: a window start") << whole << true << 30'000'000LL << true;
        // Keyframes at 0, 5 and 30 s: the window for 32 s lands on 5 s and
        // ends before 30 s, so the keyframe it gives is not the listing's.
        const QByteArray gap = packetListing(0, 40, {0.0, 5.0, 30.0});
        QTest::newRow("long gap: the window would end before the keyframe") << gap << true << 32'000'000LL << false;
        QTest::newRow("long gap: from the beginning") << gap << true << 8'000'000LL << true;
        // Video from 9.5 s on: the window's place, counted from the first
        // video packet, may pass the start.
        QTest::newRow("late video: window placed near the start")
            << packetListing(9.5, 40, everySecond(9.5, 40)) << true << 30'000'000LL << false;
        QTest::newRow("early video: window placed well before the start")
            << packetListing(0.5, 40, everySecond(0.5, 40)) << true << 30'000'000LL << true;
        QTest::newRow("no packet times") << QByteArray(R"({"packets": [{"flags": "K_"}]})") << true << 0LL << false;
    }
    void listingAnswers()
    {
        QFETCH(QByteArray, listing);
        QFETCH(bool, fromBeginning);
        QFETCH(qint64, startUs);
        QFETCH(bool, answers);
        QCOMPARE(fastcopy::listingAnswers(fastcopy::readKeyframeListing(listing, fromBeginning), microseconds(startUs)),
                 answers);
    }

    // Clips in no order over 40 s: each is cut where a listing made for it
    // alone cuts it, with fewer listings than clips.
    void listingsReusedAcrossClips_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("joined");
        QTest::addColumn<bool>("scanned");  // given the media's keyframe scan: no listing at all
        for (const char* kind : {"mp4", "mkv", "ts", "vfr mkv"})
            QTest::newRow(kind) << QString::fromLatin1(kind) << false << false;
        QTest::newRow("ts scanned") << "ts" << false << true;
        QTest::newRow("vfr mkv scanned") << "vfr mkv" << false << true;
        QTest::newRow("mp4 joined") << "mp4" << true << false;
        QTest::newRow("mp4 joined scanned") << "mp4" << true << true;
    }
    void listingsReusedAcrossClips()
    {
        QFETCH(QString, kind);
        QFETCH(bool, joined);
        QFETCH(bool, scanned);
        const QString source = input(kind, 40);
        QVERIFY(!source.isEmpty());
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        QTemporaryDir dir;
        const QString calls = dir.filePath("ffprobe calls");
        const QString ffprobe =
            fixtures::writeScript(dir.path(), "ffprobe",
                                  QStringLiteral("echo \"$*\" >> '%1'\nexec '%2' \"$@\"").arg(calls, fixtures::ffprobe()));
        QList<ClipItem> clips;
        int n = 0;
        for (const qint64 ms : {21000, 25500, 3000, 2000, 14000, 22300, 33000, 500, 12700, 6000, 38500, 38000, 24000}) {
            clips << clipAt(QStringLiteral("c%1").arg(++n), ms, 500);
        }
        const ExportSettings settings = fixtures::quickSettings({.mode = ProcessingMode::fastCopy});
        fixtures::ExportRecording rec;
        const QString out = dir.filePath("out");
        QDir().mkpath(dir.filePath("temp"));
        ExportRunner runner;
        runner.setTemporaryFolder(dir.filePath("temp"));
        ExportArguments a = rec.arguments(clips, source, out, settings);
        a.source = sourceOf(source);
        a.ffprobePath = ffprobe;
        if (scanned) {
            a.keyframeIndex = scanOf(source).cutListing;
            QVERIFY(a.keyframeIndex);
        }
        const ExportSource exportSource = a.source;
        if (joined) runner.exportJoinedClips(std::move(a), rec.completion());
        else runner.exportClips(std::move(a), rec.completion());
        QVERIFY(rec.waitForEnd());
        QVERIFY2(rec.end->ok(), qPrintable(rec.end->error()));
        QVERIFY2(!rec.logHas("Could not find the keyframe"), qPrintable(rec.log.join('\n')));

        QStringList commands;
        for (const QString& line : rec.log) {
            if (line.contains(QLatin1String("-progress pipe:1"))) commands << line;
        }
        QVERIFY2(commands.size() >= clips.size(), qPrintable(rec.log.join('\n')));
        const FfmpegCommandBuilder builder;
        for (qsizetype i = 0; i < clips.size(); ++i) {
            const auto keyframe = freshKeyframe(source, clips[i].start());
            QVERIFY2(keyframe, qPrintable(clips[i].id()));
            const QString expected =
                cutOf(builder.build(clips[i], source, out, settings, {.source = exportSource, .cutKeyframe = keyframe})
                          .arguments());
            QVERIFY2(cutOf(commands[i]) == expected,
                     qPrintable(QStringLiteral("%1 at %2 ms: \"%3\", fresh \"%4\"")
                                    .arg(tag, QString::number(clips[i].start().count() / 1000), cutOf(commands[i]),
                                         expected)));
        }
        // No file: ffprobe never ran.
        QFile file(calls);
        QVERIFY(file.open(QIODevice::ReadOnly) || (scanned && !file.exists()));
        const qsizetype listings = QString::fromUtf8(file.readAll()).count(QLatin1String("-read_intervals"));
        qInfo("%s: %lld listings for %lld clips", qPrintable(tag), qlonglong(listings), qlonglong(clips.size()));
        if (scanned) QCOMPARE(listings, 0);
        else QVERIFY2(listings > 0 && listings <= clips.size() / 2 + 1, qPrintable(QString::number(listings)));
        for (const ClipItem& clip : clips) QCOMPARE(rec.of(clip.id()).last().status(), ClipStatus::complete);
    }

    // One second starting 2 ms before, on and 500 ms after a keyframe: the
    // copy starts at the keyframe at or before the clip's start, its frames
    // cover the whole clip, and its audio starts with its video.
    void fastCopyKeepsTheWholeClip_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("near");  // the keyframe nearest this time is used
        for (const char* kind : {"mp4", "mkv", "ts", "one keyframe", "vfr mkv", "anamorphic mkv"}) {
            QTest::newRow(kind) << QString::fromLatin1(kind) << 2.1;
        }
        // Far enough into the file that the listing is a window before the
        // start; with a single keyframe it is listed again from the start.
        for (const char* kind : {"long mp4", "long mkv", "long ts", "long one keyframe"}) {
            QTest::newRow(kind) << QString::fromLatin1(kind) << 12.1;
        }
    }
    void fastCopyKeepsTheWholeClip()
    {
        QFETCH(QString, kind);
        QFETCH(double, near);
        const QString source = input(kind);
        QVERIFY(!source.isEmpty());
        const QList<double> keys = keyframes(source);
        QVERIFY(!keys.isEmpty());
        // The only keyframe, at 0, for a single keyframe.
        const double key = keyframeAtOrBefore(keys, near);
        const qint64 keyMs = qint64(std::llround(key * 1000));
        // From the file's start too, where the video of some files starts
        // a little later than their audio.
        QList<ClipItem> clips{clipAt("first", 0, 1000)};
        if (keyMs >= 2) clips << clipAt("before", keyMs - 2, 1000);
        clips << clipAt("on", keyMs, 1000) << clipAt("after", keyMs + 500, 1000);
        if (keys.size() == 1) clips << clipAt("later", qint64(near * 1000), 1000);

        fixtures::ExportRecording rec;
        const QString out = m_dir.filePath("copy " + kind);
        QVERIFY(runExport(rec, clips, source, out, fixtures::quickSettings({.mode = ProcessingMode::fastCopy}), false,
                          m_dir.filePath("temp")));
        QVERIFY2(!rec.logHas("Could not find the keyframe"), qPrintable(rec.log.join('\n')));
        for (const ClipItem& clip : clips) {
            const QString tag = kind + " " + clip.id();
            const ClipProgress last = rec.of(clip.id()).last();
            QVERIFY2(last.status() == ClipStatus::complete, qPrintable(tag + ": " + last.message()));
            const QString path = *last.outputPath();
            const StreamStarts s = starts(path);
            QVERIFY2(s.readable, qPrintable(tag));
            QVERIFY2(std::abs(s.video - s.audio) <= kStartTolerance,
                     qPrintable(QStringLiteral("%1: video at %2 s, audio at %3 s").arg(tag).arg(s.video).arg(s.audio)));

            // Output time 0 is the keyframe at or before the start.
            const double start = double(clip.start().count()) / 1e6;
            const double lead = start - keyframeAtOrBefore(keys, start);
            const QList<double> frames = frameTimes(path);
            QVERIFY2(frames.size() >= 2, qPrintable(tag));
            const double firstShown = frames.first() - s.video;
            const double frame = frames.at(1) - frames.at(0);
            QVERIFY2(firstShown <= 0.001, qPrintable(QStringLiteral("%1: first frame at %2 s").arg(tag).arg(firstShown)));
            const double covered = frames.last() + frame - frames.first();
            QVERIFY2(covered >= lead + 1.0 - 0.0015,
                     qPrintable(QStringLiteral("%1: %2 s of frames for %3 s").arg(tag).arg(covered).arg(lead + 1.0)));
            QVERIFY2(covered >= 1.0, qPrintable(tag));
        }
    }

    // A copy that writes no video frame is not a clip.
    void noVideoFramesFailTheClip()
    {
        QTemporaryDir dir;
        fixtures::ExportRecording rec;
        ExportRunner runner;
        runner.setTemporaryFolder(dir.path());
        ExportArguments a = rec.arguments({clipAt("a", 0, 1000)}, bFrameMp4(), dir.filePath("out"),
                                          fixtures::quickSettings({.mode = ProcessingMode::fastCopy}));
        a.ffmpegPath = fixtures::writeScript(dir.path(), "ffmpeg", R"(for last; do :; done
: > "$last"
printf 'frame=0\nout_time_us=1000000\nprogress=end\n')");
        runner.exportClips(std::move(a), rec.completion());
        QVERIFY(rec.waitForEnd());
        const ClipProgress last = rec.of("a").last();
        QCOMPARE(last.status(), ClipStatus::failed);
        QCOMPARE(last.message(), QStringLiteral("FFmpeg wrote no video frame: the output would have no video. "
                                                "Accurate mode can export this clip."));
        QVERIFY(QDir(dir.filePath("out")).isEmpty());
    }

    // Re-encoded clips with copied audio: the audio starts with the video
    // in every container that takes audio, whatever the input.
    void copiedAudioStartsWithTheVideo_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<OutputContainer>("container");
        for (const char* kind : {"mp4", "mkv", "ts"}) {
            QTest::addRow("%s to mp4", kind) << QString::fromLatin1(kind) << OutputContainer::mp4;
            QTest::addRow("%s to mkv", kind) << QString::fromLatin1(kind) << OutputContainer::mkv;
        }
    }
    void copiedAudioStartsWithTheVideo()
    {
        QFETCH(QString, kind);
        QFETCH(OutputContainer, container);
        fixtures::ExportRecording rec;
        const QString out = m_dir.filePath(QStringLiteral("accurate %1").arg(QTest::currentDataTag()));
        QVERIFY(runExport(rec, {clipAt("c", 2500, 1000)}, input(kind), out,
                          fixtures::quickSettings({.container = container}), false, m_dir.filePath("temp")));
        const ClipProgress last = rec.of("c").last();
        QVERIFY2(last.status() == ClipStatus::complete, qPrintable(last.message()));
        const StreamStarts s = starts(*last.outputPath());
        QVERIFY(s.readable);
        QVERIFY2(std::abs(s.video - s.audio) <= kStartTolerance && s.video < 0.1 && s.audio < 0.1,
                 qPrintable(QStringLiteral("video at %1 s, audio at %2 s").arg(s.video).arg(s.audio)));
        QVERIFY2(std::abs(s.duration - 1.0) <= 0.05, qPrintable(QString::number(s.duration)));
    }

    // Audio that ends long before the clip's end leaves the clip's video
    // whole, copied or encoded, retimed or not, in either container.
    void shortAudioKeepsTheVideo_data()
    {
        QTest::addColumn<OutputContainer>("container");
        QTest::addColumn<bool>("copyAudio");
        QTest::addColumn<double>("fps");  // 0: the source's rate
        QTest::newRow("mp4 copied") << OutputContainer::mp4 << true << 0.0;
        QTest::newRow("mp4 encoded") << OutputContainer::mp4 << false << 0.0;
        QTest::newRow("mkv copied") << OutputContainer::mkv << true << 0.0;
        QTest::newRow("mp4 retimed") << OutputContainer::mp4 << true << 50.0;
    }
    void shortAudioKeepsTheVideo()
    {
        QFETCH(OutputContainer, container);
        QFETCH(bool, copyAudio);
        QFETCH(double, fps);
        ClipItem clip = clipAt("c", 500, 3000);
        if (fps > 0) clip = fixtures::retimed(clip, fps);
        const double length = fps > 0 ? 3.0 * 25 / fps : 3.0;
        fixtures::ExportRecording rec;
        QVERIFY(runExport(rec, {clip}, shortAudioMp4(), m_dir.filePath(QString("short audio ") + QTest::currentDataTag()),
                          fixtures::quickSettings({.container = container, .copyAudio = copyAudio}), false,
                          m_dir.filePath("temp")));
        const ClipProgress last = rec.of("c").last();
        QVERIFY2(last.status() == ClipStatus::complete, qPrintable(last.message()));
        const double video = streamLength(*last.outputPath(), "v:0");
        QVERIFY2(std::abs(video - length) <= 2.0 / 25,
                 qPrintable(QStringLiteral("%1 s of video for %2 s").arg(video).arg(length)));
        const double audio = streamLength(*last.outputPath(), "a:0");
        QVERIFY2(audio > 0.2 && audio < 0.7, qPrintable(QString::number(audio)));
    }

    // A file whose video falls short of the clip fails the clip with what
    // was written, and nothing takes the clip's name.
    void aShortFileFailsTheClip()
    {
        fixtures::ExportRecording rec;
        const QString out = m_dir.filePath("backward audio");
        QVERIFY(runExport(rec, {clipAt("c", 1000, 2090)}, fixtures::backwardAudioOgg(), out, fixtures::quickSettings(),
                          false, m_dir.filePath("temp")));
        const ClipProgress last = rec.of("c").last();
        QCOMPARE(last.status(), ClipStatus::failed);
        const QRegularExpression text(
            QStringLiteral("^FFmpeg wrote (\\d+\\.\\d\\d) s of video for a 2\\.09 s clip\\.$"));
        const QRegularExpressionMatch match = text.match(last.message());
        QVERIFY2(match.hasMatch(), qPrintable(last.message()));
        QVERIFY2(match.captured(1).toDouble() < 1.5, qPrintable(last.message()));
        QVERIFY(QDir(out).isEmpty());
    }

    // A joined export lasts its clips (Accurate) or its measured segments
    // (Fast Copy), with its chapters on them, and both streams start at 0.
    // An Accurate clip starting 12 ms into a frame of a 29.97 fps file (on
    // show from 1.001 s): its first frame is at 0, with no empty slot before
    // it, and it holds as many frames as fit its length best.
    void accurateClipStartsAtZero_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<OutputContainer>("container");
        for (const char* kind : {"mp4", "mkv", "ts"}) {
            QTest::addRow("%s to mp4", kind) << QString::fromLatin1(kind) << OutputContainer::mp4;
            QTest::addRow("%s to mkv", kind) << QString::fromLatin1(kind) << OutputContainer::mkv;
        }
    }
    void accurateClipStartsAtZero()
    {
        QFETCH(QString, kind);
        QFETCH(OutputContainer, container);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        fixtures::ExportRecording rec;
        QVERIFY(runExport(rec, {clipAt("a", 1013, 1200)}, input(kind), m_dir.filePath("starts " + tag),
                          fixtures::quickSettings({.mode = ProcessingMode::accurateEncode, .container = container}),
                          false, m_dir.filePath("starts temp " + tag)));
        const ClipProgress last = rec.of("a").last();
        QVERIFY2(last.status() == ClipStatus::complete, qPrintable(last.message()));
        const QString output = *last.outputPath();

        const double frame = 1001.0 / 30000.0;
        const QList<double> frames = frameTimes(output);
        QCOMPARE(frames.size(), 36);
        const StreamStarts s = starts(output);
        // First in the file; the copied audio within a frame of it.
        QVERIFY2(std::abs(frames.first() - s.video) <= 0.001 && s.video <= std::max(s.audio, 0.0) + 0.001 &&
                     std::abs(s.audio - s.video) <= frame,
                 qPrintable(QStringLiteral("first frame at %1 s, video at %2 s, audio at %3 s")
                                .arg(frames.first())
                                .arg(s.video)
                                .arg(s.audio)));
        for (qsizetype i = 1; i < frames.size(); ++i) {
            QVERIFY2(std::abs(frames[i] - frames[i - 1] - frame) <= 0.002,
                     qPrintable(QStringLiteral("frame %1 at %2 s, %3 s after the one before")
                                    .arg(i)
                                    .arg(frames[i])
                                    .arg(frames[i] - frames[i - 1])));
        }
        const double video = frames.last() + frame - frames.first();
        QVERIFY2(std::abs(video - 1.2) <= frame, qPrintable(QStringLiteral("%1 s of video").arg(video)));
    }

    void joinedTiming_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<ProcessingMode>("mode");
        QTest::addColumn<OutputContainer>("container");
        QTest::newRow("accurate mp4") << "mp4" << ProcessingMode::accurateEncode << OutputContainer::mp4;
        QTest::newRow("accurate mkv") << "mp4" << ProcessingMode::accurateEncode << OutputContainer::mkv;
        QTest::newRow("fast copy mp4") << "mp4" << ProcessingMode::fastCopy << OutputContainer::mp4;
        QTest::newRow("fast copy mkv") << "mkv" << ProcessingMode::fastCopy << OutputContainer::mkv;
    }
    void joinedTiming()
    {
        QFETCH(QString, kind);
        QFETCH(ProcessingMode, mode);
        QFETCH(OutputContainer, container);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QString temp = m_dir.filePath("joined temp " + tag);
        const QList<ClipItem> clips{clipAt("a", 1000, 1000), clipAt("b", 3000, 1000)};
        fixtures::ExportRecording rec;
        QList<double> lengths;  // of the segments made
        const auto measure = [&] {
            const QDir work(joinedFolder(temp));
            for (const QString& name : work.entryList({"segment_*"}, QDir::Files, QDir::Name)) {
                lengths << starts(work.filePath(name)).duration;
            }
        };
        QVERIFY(runExport(rec, clips, input(kind), m_dir.filePath("joined " + tag),
                          fixtures::quickSettings({.mode = mode, .container = container}), true, temp, measure));
        const ClipProgress last = rec.of("a").last();
        QVERIFY2(last.status() == ClipStatus::complete, qPrintable(last.message()));
        const QString joined = *last.outputPath();

        const double frame = 1001.0 / 30000.0;
        QCOMPARE(lengths.size(), 2);
        const StreamStarts s = starts(joined);
        QVERIFY(s.readable);
        // A re-encoded join lasts its clips; a copied one its segments,
        // which start at keyframes before the clips.
        const double total = mode == ProcessingMode::fastCopy ? lengths[0] + lengths[1] : 2.0;
        QVERIFY2(std::abs(s.duration - total) <= 2 * frame,
                 qPrintable(QStringLiteral("%1 s joined, %2 s expected").arg(s.duration).arg(total)));
        QVERIFY2(std::abs(s.video) <= frame && std::abs(s.audio) <= frame,
                 qPrintable(QStringLiteral("video at %1 s, audio at %2 s").arg(s.video).arg(s.audio)));

        const QList<Chapter> marks = chapters(joined);
        QCOMPARE(marks.size(), 2);
        QVERIFY(std::abs(marks[0].start) <= 0.001);
        // Chapters follow the segments' pictures, whose length differs from
        // the file's by the audio's padding, less than a frame.
        QVERIFY2(std::abs(marks[0].end - lengths[0]) <= frame, qPrintable(QString::number(marks[0].end)));
        QVERIFY2(std::abs(marks[1].end - lengths[0] - lengths[1]) <= 2 * frame,
                 qPrintable(QString::number(marks[1].end)));
        if (mode != ProcessingMode::fastCopy) {
            QVERIFY2(std::abs(marks[0].end - 1.0) <= frame, qPrintable(QString::number(marks[0].end)));
            QVERIFY2(std::abs(marks[1].end - 2.0) <= 2 * frame, qPrintable(QString::number(marks[1].end)));
        }

        // In sync: the audio runs as long as the video.
        const QList<double> frames = frameTimes(joined);
        QVERIFY(!frames.isEmpty());
        QVERIFY2(std::abs((frames.last() + frame - frames.first()) - s.duration) <= 2 * frame,
                 qPrintable(
                     QStringLiteral("%1 s of frames in %2 s").arg(frames.last() + frame - frames.first()).arg(s.duration)));
    }
};

QTEST_GUILESS_MAIN(CutTimingTest)
#include "test_cut_timing.moc"
