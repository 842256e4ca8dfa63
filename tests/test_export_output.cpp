/*
 * End-to-end export tests. Each test generates small source media with ffmpeg, builds an export
 * command with FfmpegCommandBuilder, runs it, and checks the result. Results are read back with
 * ffprobe (sizes, frame counts, durations, sample rates) or by decoding the frames to raw luma
 * planes or framemd5 checksums. The helpers in the anonymous namespace wrap probing and decoding.
 * ExportOutputTest owns one temporary directory and one builder shared by all its slots, and
 * exportClip is the one path from a clip to an output file. Several tests compare against a plain
 * ffmpeg command built by hand or against sizes predicted by the crop helpers.
 */
#include <QtTest>

#include <random>

#include "models/export_settings.h"
#include "models/crop_geometry.h"
#include "models/media_info.h"
#include "models/reframe_path.h"
#include "services/ffmpeg_command_builder.h"
#include "support/media_fixtures.h"

// Real exports of small generated media, read back with ffprobe and by
// decoding their frames.

using namespace pellorin;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using TransformPatch = ClipTransformSettings::Patch;

// These settings types are columns in oddSizesAreCutToEvenSides_data, so they must be known
// meta-types.
Q_DECLARE_METATYPE(pellorin::ClipTransformSettings)
Q_DECLARE_METATYPE(pellorin::ExportSettings)

namespace {

// Turns a brace list of C string literals into a QStringList, so ffmpeg arguments can be written
// tersely. Each literal is read as UTF-8.
QStringList args(std::initializer_list<const char*> list)
{
    QStringList result;
    for (const char* a : list) result << QString::fromUtf8(a);
    return result;
}

// Starts from the default transform and changes only the fields the patch names.
ClipTransformSettings transformWith(const TransformPatch& patch)
{
    return ClipTransformSettings::defaults().copyWith(patch);
}

// The static counter gives every clip in the whole run a distinct id and name. The end time is the
// start plus the length, both in milliseconds.
ClipItem clipAt(qint64 startMs, qint64 lengthMs,
                const ClipTransformSettings& transform = ClipTransformSettings::defaults())
{
    static int counter = 0;
    return ClipItem({.id = QStringLiteral("clip%1").arg(++counter),
                     .start = milliseconds(startMs),
                     .end = milliseconds(startMs + lengthMs),
                     .name = QStringLiteral("clip%1").arg(counter),
                     .transform = transform});
}

// Lossless output, so decoded frames can be compared exactly.
ExportSettings lossless(const ExportSettings::Patch& patch = {})
{
    // The caller's container and encoder are always overwritten, so lossless() means FFV1 in
    // Matroska whatever patch is passed.
    ExportSettings::Patch p = patch;
    p.container = OutputContainer::mkv;
    p.encoder = VideoEncoder::ffv1;
    return ExportSettings::defaults().copyWith(p);
}

ExportSettings quickMp4(const ExportSettings::Patch& patch = {})
{
    ExportSettings::Patch p = patch;
    // Keeps the default container and encoder and only forces the ultrafast preset, which keeps
    // encoding time short.
    p.encoderPreset = QStringLiteral("ultrafast");
    return ExportSettings::defaults().copyWith(p);
}

// Returns ffprobe's format and stream data as JSON. -count_frames decodes every frame so that
// nb_read_frames is filled in. If ffprobe fails, an empty object is returned, so callers read
// their fallback values instead of failing on a missing key.
Json probe(const QString& path, bool countFrames = false)
{
    QStringList a = args({"-v", "error", "-show_format", "-show_streams", "-of", "json"});
    if (countFrames) a << QStringLiteral("-count_frames");
    a << path;
    QByteArray out;
    if (fixtures::run(fixtures::ffprobe(), a, &out) != 0) return Json::object();
    return json::parse(out);
}

// Returns an empty object when there is no "streams" key or no stream of that type, so value()
// lookups on the result fall back to their defaults.
Json firstStream(const Json& probed, const char* type)
{
    if (!probed.contains("streams")) return Json::object();
    for (const Json& stream : probed.at("streams")) {
        if (stream.value("codec_type", "") == type) return stream;
    }
    return Json::object();
}

// Zeros mean that ffprobe gave nothing, for example when the export failed and the path is empty.
struct VideoFacts {
    int width = 0;
    int height = 0;
    int frames = 0;
    double duration = 0;
};

VideoFacts videoFacts(const QString& path)
{
    const Json probed = probe(path, true);
    const Json video = firstStream(probed, "video");
    VideoFacts facts;
    facts.width = video.value("width", 0);
    facts.height = video.value("height", 0);
    // ffprobe writes nb_read_frames and duration as JSON strings, so they are read as text and
    // then converted; a missing key converts from "0".
    facts.frames = QString::fromStdString(video.value("nb_read_frames", "0")).toInt();
    facts.duration = QString::fromStdString(probed.value("format", Json::object()).value("duration", "0")).toDouble();
    return facts;
}

// The luma plane of every frame (the outputs here are 8-bit 4:2:0).
QList<QByteArray> lumaPlanes(const QString& path, int width, int height)
{
    // passthrough stops ffmpeg from duplicating or dropping frames, so each decoded frame matches
    // one stored frame.
    QByteArray raw;
    if (fixtures::run(fixtures::ffmpeg(),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                       QStringLiteral("-map"), QStringLiteral("0:v:0"), QStringLiteral("-fps_mode"),
                       QStringLiteral("passthrough"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                       QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-")},
                      &raw) != 0) {
        return {};
    }
    const qsizetype luma = qsizetype(width) * height;
    // Size of one yuv420p frame: the luma plane plus two chroma planes rounded up to whole
    // samples. For example, 100x180 gives 18000 + 2*50*90 = 27000 bytes.
    const qsizetype frame = luma + 2 * ((width + 1) / 2) * ((height + 1) / 2);
    QList<QByteArray> planes;
    // Only the luma bytes of each whole frame are kept; any partial frame at the end is dropped.
    for (qsizetype offset = 0; offset + frame <= raw.size(); offset += frame) planes << raw.mid(offset, luma);
    return planes;
}

// Average byte value of the plane, with each byte read as unsigned; an empty plane gives 0.
double mean(const QByteArray& plane)
{
    qint64 sum = 0;
    for (const char c : plane) sum += quint8(c);
    return plane.isEmpty() ? 0 : double(sum) / double(plane.size());
}

// MD5 of each decoded video frame, in order.
QStringList frameChecksums(const QString& path)
{
    QByteArray out;
    if (fixtures::run(fixtures::ffmpeg(),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-map"),
                       QStringLiteral("0:v:0"), QStringLiteral("-fps_mode"), QStringLiteral("passthrough"),
                       QStringLiteral("-f"), QStringLiteral("framemd5"), QStringLiteral("-")},
                      &out) != 0) {
        return {};
    }
    QStringList sums;
    for (const QByteArray& line : out.split('\n')) {
        // framemd5 lines starting with '#' are headers. On the other lines the checksum is the
        // last comma-separated field.
        if (line.isEmpty() || line.startsWith('#')) continue;
        sums << QString::fromLatin1(line.split(',').last().trimmed());
    }
    return sums;
}

// Whether the first video frame comes after the start of the file.
bool videoStartsLate(const QString& path)
{
    QByteArray out;
    // The exit code is ignored. If ffprobe fails or prints fewer than two values, the size check
    // below returns false.
    fixtures::run(fixtures::ffprobe(),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                   QStringLiteral("-show_entries"), QStringLiteral("stream=start_time:format=start_time"),
                   QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1:nokey=1"), path},
                  &out);
    const QList<QByteArray> values = out.trimmed().split('\n');
    // The video stream's start, then the file's (a transport stream lists
    // its program's stream first).
    return values.size() >= 2 && values.front().trimmed().toDouble() > values.back().trimmed().toDouble() + 1e-6;
}

void writeText(const QString& path, const QByteArray& text)
{
    // On failure QVERIFY records it and returns from this helper only; the calling test carries
    // on.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

}  // namespace

class ExportOutputTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // One builder and one directory serve every slot, so outputs and reference files of different
    // rows sit side by side in m_dir.
    FfmpegCommandBuilder m_builder;

    // Builds the clip's command, writes what it reads and runs ffmpeg.
    QString exportClip(const ClipItem& clip, const QString& input, const ExportSettings& settings,
                       FfmpegCommandBuilder::BuildOptions options = {})
    {
        // The working folder is always set here, overriding any value the caller passes. Outputs
        // go to the root of m_dir.
        options.workingFolder = m_dir.filePath(QStringLiteral("work"));
        const ExportCommand command = m_builder.build(clip, input, m_dir.path(), settings, options);
        // The input files the command reads must exist before ffmpeg runs. An error returns an
        // empty path, which tests detect with isEmpty() or as zero-valued VideoFacts.
        if (const auto error = command.writeInputFiles()) {
            qWarning("%s", qPrintable(*error));
            return {};
        }
        // Setting SHOW_COMMANDS in the environment prints each export command in its display form.
        if (qEnvironmentVariableIsSet("SHOW_COMMANDS")) qDebug("%s", qPrintable(command.asDisplayCommand("ffmpeg")));
        return runCommand(command.arguments()) ? command.outputPath() : QString();
    }

    static bool runCommand(const QStringList& arguments)
    {
        QByteArray err;
        // stdout is discarded and stderr kept, so that it can be shown when ffmpeg fails.
        const int code = fixtures::run(fixtures::ffmpeg(), arguments, nullptr, &err);
        if (code != 0) qWarning("ffmpeg exited with %d: %s", code, err.constData());
        return code == 0;
    }

    // Builds a testsrc2 clip of the given size, rate and length, with an optional 440 Hz sine
    // track encoded as AAC. -g 25 fixes the keyframe spacing, and -shortest ends the file with the
    // shorter stream.
    static QString testSource(const char* name, int width, int height, int rate, int seconds, const char* codec,
                              bool audio)
    {
        QStringList a{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc2=s=%1x%2:r=%3:d=%4").arg(width).arg(height).arg(rate).arg(seconds)};
        if (audio) a << args({"-f", "lavfi", "-i"}) << QStringLiteral("sine=f=440:r=44100:d=%1").arg(seconds);
        a << QStringLiteral("-c:v") << QString::fromLatin1(codec)
          << args({"-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p"});
        if (audio) a << args({"-c:a", "aac", "-shortest"});
        return fixtures::media(QString::fromLatin1(name), a);
    }

    // Luma equals the column: a frame's first value is its left edge in the
    // source. Lossless, 25 fps, 6 s.
    static QString rampSource(bool transportStream)
    {
        // geq sets luma to the column and both chroma planes to 128. With a width of 256 the
        // columns 0..255 fit one byte exactly.
        const QStringList source =
            args({"-f", "lavfi", "-i", "nullsrc=s=256x144:r=25:d=6", "-vf", "geq=lum=X:cb=128:cr=128,format=yuv420p"});
        if (!transportStream) return fixtures::media(QStringLiteral("ramp.mkv"), source + args({"-c:v", "ffv1"}));
        // The transport-stream copy is lossless x264 (-qp 0) with timestamps moved 1.5 s past
        // zero. Zero mux delay and preload keep that offset exact.
        return fixtures::media(QStringLiteral("ramp.ts"),
                               source + args({"-c:v", "libx264", "-qp", "0", "-preset", "ultrafast", "-g", "25",
                                              "-output_ts_offset", "1.5", "-muxdelay", "0", "-muxpreload", "0"}));
    }

    static QString blackSource(bool transportStream)
    {
        // Black video with silent stereo, 6 s long, so a burned-in cue is the only thing that
        // raises a frame's mean luma.
        const QStringList source = args({"-f",       "lavfi",     "-i",   "color=c=black:s=320x180:r=25:d=6",
                                         "-f",       "lavfi",     "-i",   "anullsrc=r=44100:cl=stereo",
                                         "-t",       "6",         "-c:v", "libx264",
                                         "-preset",  "ultrafast", "-g",   "25",
                                         "-pix_fmt", "yuv420p",   "-c:a", "aac"});
        if (!transportStream) return fixtures::media(QStringLiteral("black.mp4"), source);
        return fixtures::media(QStringLiteral("black.ts"),
                               source + args({"-output_ts_offset", "1.5", "-muxdelay", "0", "-muxpreload", "0"}));
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The crop takes 192+192 from 1920 and 108+108 from 1080, giving 1536x864. The portrait window
    // on 640x360 is min(640, 360*9/16 = 202.5) cut down to even, giving 202x360. A 90° turn swaps
    // the sides to 360x640. The odd 1281x721 override is written as 1280x720 with both the default
    // scaler and zscale.
    void frameSizes()
    {
        const QString fullHd = testSource("src_1080.mp4", 1920, 1080, 10, 1, "libx264", false);
        const QString small = testSource("src_360.mp4", 640, 360, 24, 1, "libx264", true);
        QVERIFY(!fullHd.isEmpty() && !small.isEmpty());

        const auto size = [](const QString& path) {
            const VideoFacts f = videoFacts(path);
            return QSize(f.width, f.height);
        };
        const QString cropped = exportClip(
            clipAt(0, 500,
                   transformWith(
                       {.cropLeft = 192, .cropRight = 192, .cropTop = 108, .cropBottom = 108, .cropEnabled = true})),
            fullHd, quickMp4());
        QCOMPARE(size(cropped), QSize(1536, 864));
        QCOMPARE(size(exportClip(clipAt(0, 500, transformWith({.motionCropEnabled = true})), small, quickMp4())),
                 QSize(202, 360));
        QCOMPARE(size(exportClip(clipAt(0, 500, transformWith({.rotation = ClipRotation::clockwise90})), small,
                                 quickMp4())),
                 QSize(360, 640));
        const auto odd =
            transformWith({.outputResolutionOverrideEnabled = true, .outputWidth = 1281, .outputHeight = 721});
        QCOMPARE(size(exportClip(clipAt(0, 500, odd), small, quickMp4())), QSize(1280, 720));
        FfmpegCommandBuilder::BuildOptions zscale;
        zscale.supportsZscale = true;
        QCOMPARE(size(exportClip(clipAt(0, 500, odd), small, quickMp4(), zscale)), QSize(1280, 720));
    }

    // A 4:2:0 picture with an odd side reaches an encoder that takes only
    // even sides cut to even sides, whatever made its size; encoders that
    // take any size keep it.
    void oddSizesAreCutToEvenSides_data()
    {
        // Traced sizes: 275x269 loses one column and one row to give 274x268. A turn gives
        // 269x275, cut to 268x274. A crop of 3 left and 2 top gives 272x267, cut to 272x266. The
        // portrait window gives trunc(269*9/16 / 2)*2 = 150 by 268. FFV1 takes any size, so it
        // keeps 275x269.
        QTest::addColumn<QSize>("source");
        QTest::addColumn<ClipTransformSettings>("transform");
        QTest::addColumn<ExportSettings>("settings");
        QTest::addColumn<QSize>("written");
        const ClipTransformSettings none = ClipTransformSettings::defaults();
        const QSize wide(275, 269);
        QTest::newRow("275x269 mp4") << wide << none << quickMp4() << QSize(274, 268);
        QTest::newRow("274x269 mp4") << QSize(274, 269) << none << quickMp4() << QSize(274, 268);
        QTest::newRow("275x268 mkv") << QSize(275, 268) << none << quickMp4({.container = OutputContainer::mkv})
                                     << QSize(274, 268);
        QTest::newRow("x265 mkv") << wide << none
                                  << quickMp4({.container = OutputContainer::mkv, .encoder = VideoEncoder::libx265})
                                  << QSize(274, 268);
        QTest::newRow("turned") << wide << transformWith({.rotation = ClipRotation::counterClockwise90}) << quickMp4()
                                << QSize(268, 274);
        QTest::newRow("flipped and cropped")
            << wide << transformWith({.flipHorizontal = true, .cropLeft = 3, .cropTop = 2, .cropEnabled = true})
            << quickMp4() << QSize(272, 266);
        QTest::newRow("portrait") << wide << transformWith({.motionCropEnabled = true}) << quickMp4() << QSize(150, 268);
        QTest::newRow("subtitles") << wide << none << quickMp4({.mode = ProcessingMode::burnSubtitles})
                                   << QSize(274, 268);
        QTest::newRow("ffv1 keeps it") << wide << none << lossless() << wide;
    }
    void oddSizesAreCutToEvenSides()
    {
        QFETCH(QSize, source);
        QFETCH(ClipTransformSettings, transform);
        QFETCH(ExportSettings, settings);
        QFETCH(QSize, written);
        // The source is scaled to the exact odd size in a lossless file, so the size under test
        // reaches the builder unchanged.
        const QString input = fixtures::media(QStringLiteral("odd_%1x%2.mkv").arg(source.width()).arg(source.height()),
                                              {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                               QStringLiteral("testsrc2=s=320x240:r=25:d=1,scale=%1:%2,format=yuv420p")
                                                   .arg(source.width())
                                                   .arg(source.height()),
                                               QStringLiteral("-c:v"), QStringLiteral("ffv1")});
        QVERIFY(!input.isEmpty());
        // Checks that probing reads the odd size back before the export relies on it.
        const ExportSource probed = ExportSource::fromMediaInfo(MediaInfo::fromJson(input, probe(input)));
        QCOMPARE(QSize(*probed.width, *probed.height), source);
        FfmpegCommandBuilder::BuildOptions options{.source = probed};
        // Burning subtitles needs a subtitle file, so only that row passes one.
        if (settings.mode() == ProcessingMode::burnSubtitles) {
            options.subtitleFilePath = fixtures::dataPath(QStringLiteral("subtitles/cues.srt"));
        }
        const QString output = exportClip(clipAt(0, 400, transform), input, settings, options);
        QVERIFY(!output.isEmpty());
        const VideoFacts facts = videoFacts(output);
        QCOMPARE(QSize(facts.width, facts.height), written);
        // The size predicted by exportedPictureSize must equal what ffmpeg actually wrote, so the
        // prediction and the real export agree.
        QCOMPARE(crop::exportedPictureSize(transform, source.width(), source.height(),
                                           crop::needsEvenSides(settings.encoder())),
                 written);
    }

    void rotatedSourceIsCroppedAsDisplayed()
    {
        // A stream copy with rotate=90 metadata: the coded size is 320x180 and the displayed size
        // is 180x320.
        const QString coded = testSource("coded_320x180.mp4", 320, 180, 10, 1, "libx264", false);
        const QString rotated =
            fixtures::media(QStringLiteral("rotated_90.mp4"),
                            QStringList{"-i", coded} + args({"-c", "copy", "-metadata:s:v:0", "rotate=90"}));
        QVERIFY(!rotated.isEmpty());
        const ExportSource source = ExportSource::fromMediaInfo(MediaInfo::fromJson(rotated, probe(rotated)));
        QCOMPARE(source.width, std::optional<int>(180));
        QCOMPARE(source.height, std::optional<int>(320));

        // Cropping 20+20 from the displayed width of 180 leaves 140, so the crop must apply to the
        // picture as displayed and not as coded.
        const ClipItem clip =
            clipAt(0, 500,
                   transformWith({.cropLeft = 20, .cropRight = 20, .cropEnabled = true, .motionCropEnabled = false}));
        const VideoFacts facts = videoFacts(exportClip(clip, rotated, quickMp4(), {.source = source}));
        QCOMPARE(QSize(facts.width, facts.height), QSize(140, 320));
    }

    // The clip takes 4 s of a 24 fps source, which is 96 frames. A custom rate of 30 plays each of
    // them once, so 96/30 = 3.2 s. The audio must be stretched to that same length, within 0.05 s.
    void retimeKeepsEveryFrame()
    {
        const QString source = testSource("src_24fps.mp4", 640, 360, 24, 5, "libx264", true);
        const ClipItem clip =
            clipAt(500, 4000, transformWith({.frameRateMode = ClipFrameRateMode::custom, .customFrameRate = 30}));
        const QString output = exportClip(clip, source, quickMp4(), {.source = {.frameRate = 24}});
        const VideoFacts facts = videoFacts(output);
        QCOMPARE(facts.frames, 96);
        QVERIFY2(qAbs(facts.duration - 3.2) < 0.05, qPrintable(QString::number(facts.duration)));
        const Json audio = firstStream(probe(output), "audio");
        const double audioDuration = QString::fromStdString(audio.value("duration", "0")).toDouble();
        QVERIFY2(qAbs(audioDuration - 3.2) < 0.05, qPrintable(QString::number(audioDuration)));
    }

    // Audio normalization must keep the probed 44100 Hz both for a re-encoded track and for
    // audio-only FLAC. The audio-only export is also expected to take the .flac extension.
    void loudnormKeepsTheSourceSampleRate()
    {
        const QString source = testSource("src_360.mp4", 640, 360, 24, 1, "libx264", true);
        const ExportSource facts = ExportSource::fromMediaInfo(MediaInfo::fromJson(source, probe(source)));
        QCOMPARE(facts.audioSampleRate, std::optional<int>(44100));
        const QString output = exportClip(clipAt(0, 800), source,
                                          quickMp4({.copyAudio = false, .audioNormalization = true}), {.source = facts});
        QCOMPARE(QString::fromStdString(firstStream(probe(output), "audio").value("sample_rate", "")),
                 QStringLiteral("44100"));
        const QString flac = exportClip(clipAt(0, 800), source,
                                        quickMp4({.audioFormat = AudioFormat::flac,
                                                  .audioNormalization = true,
                                                  .exportStreamMode = ExportStreamMode::audioOnly}),
                                        {.source = facts});
        QVERIFY(flac.endsWith(".flac"));
        QCOMPARE(QString::fromStdString(firstStream(probe(flac), "audio").value("sample_rate", "")),
                 QStringLiteral("44100"));
    }

    // The portrait window of each exported frame stands where the reframe
    // path puts it at that frame's clip time.
    void portraitFollowsTheClipTime_data()
    {
        QTest::addColumn<bool>("transportStream");
        QTest::addColumn<qint64>("startMs");
        QTest::addColumn<QString>("kind");
        // Each kind runs on both the Matroska and the transport-stream ramp, so the stream's 1.5 s
        // start offset must not shift the path.
        for (const bool ts : {false, true}) {
            const char* container = ts ? "ts" : "mkv";
            QTest::addRow("%s, all easings, clip at 0", container) << ts << qint64(0) << "easings";
            QTest::addRow("%s, all easings, clip at 2 s", container) << ts << qint64(2000) << "easings";
            QTest::addRow("%s, retimed", container) << ts << qint64(2000) << "retimed";
            QTest::addRow("%s, 1000 points", container) << ts << qint64(2000) << "many";
        }
    }
    void portraitFollowsTheClipTime()
    {
        QFETCH(bool, transportStream);
        QFETCH(qint64, startMs);
        QFETCH(QString, kind);
        const QString source = rampSource(transportStream);
        QVERIFY(!source.isEmpty());

        // The keyframes spread x across the frame with every easing. The first point is locked at
        // the clip start.
        QList<ReframePoint> points{
            ReframePoint(
                {.id = "s", .time = milliseconds(0), .x = 0.1, .easing = ReframeEasing::easeInOut, .locked = true}),
            ReframePoint({.id = "a", .time = milliseconds(1000), .x = 0.9, .easing = ReframeEasing::linear}),
            ReframePoint({.id = "b", .time = milliseconds(2000), .x = 0.3, .easing = ReframeEasing::easeIn}),
            ReframePoint({.id = "c", .time = milliseconds(3000), .x = 0.8, .easing = ReframeEasing::easeOut}),
            ReframePoint({.id = "d", .time = milliseconds(3800), .x = 0.0, .easing = ReframeEasing::linear})};
        if (kind == "many") {
            points.clear();
            // 1000 points, one every 4 ms over the first 4 s, with easings in turn. A fixed seed
            // makes every run use the same positions.
            std::mt19937 random(11);
            std::uniform_real_distribution<double> x(0.0, 1.0);
            const ReframeEasing easings[] = {ReframeEasing::linear, ReframeEasing::easeIn, ReframeEasing::easeOut,
                                             ReframeEasing::easeInOut};
            for (int i = 0; i < 1000; ++i) {
                points << ReframePoint(
                    {.id = QString::number(i), .time = milliseconds(i * 4), .x = x(random), .easing = easings[i % 4]});
            }
        }
        TransformPatch patch{.motionCropEnabled = true, .reframePoints = points};
        if (kind == "retimed") {
            patch.frameRateMode = ClipFrameRateMode::custom;
            patch.customFrameRate = 50;
        }
        // 4000 ms at 25 fps gives 100 frames. The retimed kind at 50 fps still keeps one output
        // frame per source frame, so frame i sits at clip time i*40 ms either way.
        const ClipItem clip = clipAt(startMs, 4000, transformWith(patch));
        const QString output = exportClip(clip, source, lossless({.exportStreamMode = ExportStreamMode::videoOnly}),
                                          {.source = {.frameRate = 25, .width = 256, .height = 144}});
        QVERIFY(!output.isEmpty());

        const QSize window = crop::portraitWindowSize(256, 144);
        const QList<QByteArray> frames = lumaPlanes(output, window.width(), window.height());
        QCOMPARE(frames.size(), 100);
        const reframe::Path path = reframe::Path::of(clip);
        for (int i = 0; i < frames.size(); ++i) {
            const microseconds clipTime = milliseconds(i * 40);  // one output frame per source frame
            // Because luma equals the source column, a frame's first byte is the column of the
            // window's left edge. One level of tolerance is therefore one pixel of position.
            const double expected = crop::portraitWindow(QRect(0, 0, 256, 144), path.at(clipTime)).left();
            const int measured = quint8(frames.at(i).at(0));
            QVERIFY2(qAbs(measured - expected) <= 1.0,
                     qPrintable(QStringLiteral("frame %1: window at %2, path at %3").arg(i).arg(measured).arg(expected)));
        }
    }

    // A cue at 3.0-3.5 s of the source shows at 1.0-1.5 s of a clip that
    // starts at 2 s; a clip retimed to twice its rate shows it at 0.5-0.75 s,
    // the same frames.
    void subtitlesLandAtTheClipTimes_data()
    {
        QTest::addColumn<bool>("transportStream");
        QTest::addColumn<bool>("portrait");
        QTest::addColumn<bool>("retimed");
        QTest::addColumn<bool>("clipRelative");
        // Two containers, two framings and three cue timings give 12 rows.
        for (const bool ts : {false, true}) {
            for (const bool portrait : {false, true}) {
                const char* c = ts ? "ts" : "mp4";
                const char* p = portrait ? ", portrait" : "";
                QTest::addRow("%s%s, source-timed cues", c, p) << ts << portrait << false << false;
                QTest::addRow("%s%s, clip-timed cues", c, p) << ts << portrait << false << true;
                QTest::addRow("%s%s, retimed", c, p) << ts << portrait << true << true;
            }
        }
    }
    void subtitlesLandAtTheClipTimes()
    {
        QFETCH(bool, transportStream);
        QFETCH(bool, portrait);
        QFETCH(bool, retimed);
        QFETCH(bool, clipRelative);
        const QString source = blackSource(transportStream);
        QVERIFY(!source.isEmpty());
        // The flags are part of the file name, so each row writes and reads its own cue file.
        const QString srt = m_dir.filePath(
            QStringLiteral("cue_%1%2%3%4.srt").arg(transportStream).arg(portrait).arg(retimed).arg(clipRelative));
        // The three cues describe the same span: 3.0-3.5 s of source time, 1.0-1.5 s of clip time,
        // or 0.5-0.75 s of retimed clip time.
        if (retimed) writeText(srt, "1\n00:00:00,500 --> 00:00:00,750\nXX\n");
        else if (clipRelative) writeText(srt, "1\n00:00:01,000 --> 00:00:01,500\nXX\n");
        else writeText(srt, "1\n00:00:03,000 --> 00:00:03,500\nXX\n");

        TransformPatch patch{.motionCropEnabled = portrait};
        if (retimed) {
            patch.frameRateMode = ClipFrameRateMode::custom;
            patch.customFrameRate = 50;
        }
        // The clip covers 2-5 s of the source, which is 75 frames at 25 fps. At 50 fps the same 75
        // frames last 1.5 s, so the cue falls on frames 25-37 in every row.
        const ClipItem clip = clipAt(2000, 3000, transformWith(patch));
        const auto settings = lossless({.mode = ProcessingMode::burnSubtitles,
                                        .overrideSubtitleStyle = true,
                                        .subtitleFontSize = 60,
                                        .subtitlePosition = SubtitleVerticalPosition::center});
        const QString output = exportClip(clip, source, settings,
                                          {.source = {.frameRate = 25, .width = 320, .height = 180},
                                           .subtitleFilePath = srt,
                                           .subtitlesClipRelative = clipRelative});
        QVERIFY(!output.isEmpty());
        // 100 is the even portrait width for a height of 180: trunc(180*9/16 / 2)*2 = 100.
        const int width = portrait ? 100 : 320;
        const QList<QByteArray> frames = lumaPlanes(output, width, 180);
        // Copied audio that starts before the video can end a transport
        // stream's cut one frame early, as it does for the plain cut.
        QVERIFY2(frames.size() >= 74 && frames.size() <= 75, qPrintable(QString::number(frames.size())));
        // Frame 0 comes before the cue, so its mean serves as the dark baseline.
        const double dark = mean(frames.at(0));
        for (int i = 0; i < frames.size(); ++i) {
            const double level = mean(frames.at(i));
            // Frames 24, 25, 37 and 38 are left unchecked, so a cue edge that falls one frame
            // either way does not fail the test.
            if (i >= 26 && i <= 36) {
                QVERIFY2(level > dark + 1.0, qPrintable(QStringLiteral("frame %1 has no cue").arg(i)));
            } else if (i <= 23 || i >= 39) {
                QVERIFY2(level < dark + 0.1, qPrintable(QStringLiteral("frame %1 has a cue").arg(i)));
            }
        }
    }

    // The cut before the input (or the trim in the chain) gives the frames
    // that the cut after the input gives, without decoding them through the
    // filters first.
    void matchesTheOutputSideSeek_data()
    {
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("kind");
        // Three containers and four kinds give 12 rows. The mkv and ts sources are stream copies
        // of the same mp4, so only the container differs.
        for (const char* container : {"mp4", "mkv", "ts"}) {
            for (const char* kind : {"plain", "crop", "portrait", "retimed"}) {
                QTest::addRow("%s %s", container, kind) << QString::fromLatin1(container) << QString::fromLatin1(kind);
            }
        }
    }
    void matchesTheOutputSideSeek()
    {
        QFETCH(QString, container);
        QFETCH(QString, kind);
        const QString mp4 = testSource("ref.mp4", 320, 180, 25, 6, "libx264", true);
        QString source = mp4;
        if (container == "mkv") {
            source = fixtures::media(QStringLiteral("ref.mkv"), QStringList{"-i", mp4} + args({"-c", "copy"}));
        } else if (container == "ts") {
            source = fixtures::media(QStringLiteral("ref.ts"),
                                     QStringList{"-i", mp4} +
                                         args({"-c", "copy", "-bsf:v", "h264_mp4toannexb", "-output_ts_offset", "1.5",
                                               "-muxdelay", "0", "-muxpreload", "0"}));
        }
        QVERIFY(!source.isEmpty());

        // The reference is a hand-written ffmpeg cut with the seek after the input. referenceVideo
        // repeats the filter each kind should apply.
        TransformPatch patch;
        QString referenceVideo;
        QStringList referenceAudio{"-c:a", "copy"};
        bool referenceSeek = true;
        if (kind == "crop") {
            // crop=w=iw-10-20:h=ih-30-40:x=10:y=30 removes the same margins as the patch.
            patch = {.cropLeft = 10, .cropRight = 20, .cropTop = 30, .cropBottom = 40, .cropEnabled = true};
            referenceVideo = "crop=w=iw-10-20:h=ih-30-40:x=10:y=30";
        } else if (kind == "portrait") {
            patch = {.motionCropEnabled = true};
            referenceVideo =
                "setpts=PTS-STARTPTS,crop=w=trunc(min(iw\\,ih*9/16)/2)*2:h=trunc(min(ih\\,iw*16/9)/2)*2"
                ":x=(0.5)*(iw-ow):y=(ih-oh)/2:exact=1";
        } else if (kind == "retimed") {
            patch = {.frameRateMode = ClipFrameRateMode::custom, .customFrameRate = 30};
            // The trim starts at the clip start, 2.02 s, and lasts 2 s. setpts scales time by
            // 25/30 and atempo by 30/25 for a 25 fps source retimed to 30. The trim replaces the
            // seek, so referenceSeek is turned off.
            referenceVideo = "trim=start=2.02:duration=2,setpts=0.833333*(PTS-STARTPTS)";
            referenceAudio = args(
                {"-c:a", "aac", "-b:a", "192k", "-af", "atrim=start=2.02:duration=2,asetpts=PTS-STARTPTS,atempo=1.2"});
            referenceSeek = false;
        }
        // Starts between two frames.
        const ClipItem clip = clipAt(2020, 2000, transformWith(patch));
        // Lossless output is needed because the first frames are compared by checksum.
        const auto settings = lossless();
        const ExportSource facts = ExportSource::fromMediaInfo(MediaInfo::fromJson(source, probe(source)));
        const QString output = exportClip(clip, source, settings, {.source = facts});
        QVERIFY(!output.isEmpty());

        QStringList reference = args({"-v", "error", "-y", "-i"}) << source;
        // From the frame on show at the start, which began 20 ms before it:
        // the cut after the input starts one frame less a millisecond early.
        if (referenceSeek) reference << args({"-ss", "00:00:01.981", "-t", "00:00:02.000"});
        // Takes the first video stream and any audio, and drops subtitles and chapters, so the
        // reference carries the same streams as the export.
        reference << args({"-map", "0:v:0", "-map", "0:a?", "-sn", "-map_chapters", "-1"});
        if (!referenceVideo.isEmpty()) reference << QStringLiteral("-vf") << referenceVideo;
        reference << args({"-c:v", "ffv1"});
        // Writes the retimed reference at 30 fps, the clip's custom rate.
        if (kind == "retimed") reference << args({"-r", "30"});
        reference << referenceAudio << QStringLiteral("-shortest")
                  << m_dir.filePath("reference_" + container + kind + ".mkv");
        QVERIFY(runCommand(reference));

        const QStringList ours = frameChecksums(output);
        const QStringList theirs = frameChecksums(reference.back());
        QVERIFY(!ours.isEmpty() && !theirs.isEmpty());
        if (kind == "portrait" && videoStartsLate(source)) {
            // The reference's setpts=PTS-STARTPTS runs before its cut after
            // the input, so the cut moves by the video's start offset and
            // takes the next frame; without that shift it takes ours.
            QCOMPARE(ours.at(1), theirs.front());
            // Finds the -vf value, removes the setpts step from it and reruns the command. -y
            // overwrites the same reference file, whose first frame must then match ours.
            const qsizetype vf = reference.indexOf("-vf") + 1;
            reference[vf].remove(QStringLiteral("setpts=PTS-STARTPTS,"));
            QVERIFY(runCommand(reference));
            QCOMPARE(ours.front(), frameChecksums(reference.back()).front());
        } else {
            QCOMPARE(ours.front(), theirs.front());
        }
        // Only the first frames must match exactly; the frame counts may differ by one.
        QVERIFY2(qAbs(ours.size() - theirs.size()) <= 1,
                 qPrintable(QStringLiteral("%1 frames against %2").arg(ours.size()).arg(theirs.size())));
    }
};

// Same runner as the options test: a QCoreApplication main with no GUI, and the .moc include for
// the class defined in this file.
QTEST_GUILESS_MAIN(ExportOutputTest)
#include "test_export_output.moc"
