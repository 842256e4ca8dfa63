#include <QtTest>

#include <algorithm>
#include <cmath>

#include "models/media_info.h"
#include "services/export_runner.h"
#include "services/ffmpeg_service.h"
#include "support/export_runs.h"
#include "support/media_fixtures.h"

// Files of the kinds cameras, phones and the web write (AVI with B-frames,
// chunked PCM or AAC, Ogg, WebM, an odd picture size), exported Accurate,
// Fast Copy and joined, and read back by decoding: each frame's brightness
// names its source frame and the audio beeps at every whole second, so
// where a file starts, what it covers and whether its streams agree are
// read from the pictures and the sound themselves.

using namespace pellorin;

namespace {

constexpr double kFrame = 0.04;  // 25 fps

struct Kind {
    QString name;
    QString file;
    QStringList encoders;  // ffmpeg encoders the file needs
    QStringList codecs;
    bool everyRun = true;  // else only the Accurate runs
};

const QList<Kind>& kinds()
{
    static const QList<Kind> list{
        {"avi mpeg4 b-frames ac3",
         "made_asp.avi",
         {"mpeg4", "ac3"},
         {"-c:v", "mpeg4", "-q:v", "2", "-bf", "2", "-g", "12", "-sc_threshold", "1000000000", "-c:a", "ac3"}},
        {"avi mjpeg pcm_u8", "made_mjpeg.avi", {"mjpeg", "pcm_u8"}, {"-c:v", "mjpeg", "-q:v", "2", "-c:a", "pcm_u8"}},
        {"avi h264 aac",
         "made_h264.avi",
         {"libx264", "aac"},
         {"-c:v", "libx264", "-preset", "veryfast", "-g", "12", "-bf", "3", "-sc_threshold", "0", "-c:a", "aac"}},
        {"ogg theora vorbis",
         "made_theora.ogg",
         {"libtheora", "libvorbis"},
         {"-c:v", "libtheora", "-q:v", "8", "-g", "12", "-c:a", "libvorbis"}},
        {"ogg theora opus",
         "made_theora_opus.ogg",
         {"libtheora", "libopus"},
         {"-c:v", "libtheora", "-q:v", "8", "-g", "12", "-c:a", "libopus"}},
        {"webm vp8",
         "made_vp8.webm",
         {"libvpx", "libvorbis"},
         {"-c:v", "libvpx", "-b:v", "400k", "-g", "12", "-c:a", "libvorbis"}},
        {"odd 4:2:0 mkv", "made_odd.mkv", {"ffv1", "aac"}, {"-c:v", "ffv1", "-c:a", "aac"}},
        {"mkv cinepak vorbis", "made_cinepak.mkv", {"cinepak", "libvorbis"}, {"-c:v", "cinepak", "-c:a", "libvorbis"}},
        {"mp4 h264 aac",
         "made_h264.mp4",
         {"libx264", "aac"},
         {"-c:v", "libx264", "-preset", "veryfast", "-g", "12", "-bf", "3", "-sc_threshold", "0", "-c:a", "aac"},
         false},
        {"ts h264 mp2",
         "made_h264.ts",
         {"libx264", "mp2"},
         {"-c:v", "libx264", "-preset", "veryfast", "-g", "12", "-bf", "3", "-sc_threshold", "0", "-c:a", "mp2"},
         false},
    };
    return list;
}

const Kind* kindNamed(const QString& name)
{
    for (const Kind& kind : kinds()) {
        if (kind.name == name) return &kind;
    }
    return nullptr;
}

// Four seconds: frame n is a flat picture of luma 16 + 2n; the audio is a
// 50 ms beep at each whole second. The MJPEG file stores its PCM in one-
// second chunks, as cameras do.
QString made(const Kind& kind)
{
    const QString size =
        kind.name.startsWith(QLatin1String("odd")) ? QStringLiteral("275x269") : QStringLiteral("160x120");
    const bool chunked = kind.name.contains(QLatin1String("pcm"));
    const int rate = chunked ? 11025 : 48000;
    const QString beep = QStringLiteral("aevalsrc=exprs='if(lt(mod(t,1),0.05),0.8*sin(2*PI*1000*t),0)':s=%1:d=4%2")
                             .arg(rate)
                             .arg(chunked ? QStringLiteral(":n=11025") : QString());
    const QStringList inputs{
        "-f", "lavfi",
        "-i", QStringLiteral("nullsrc=s=%1:r=25:d=4,format=yuv420p,geq=lum='16+2*N':cb=128:cr=128").arg(size),
        "-f", "lavfi",
        "-i", beep};
    return fixtures::media(kind.file, inputs + kind.codecs + QStringList{"-shortest"});
}

QString missingEncoder(const Kind& kind)
{
    static QByteArray list;
    if (list.isEmpty()) fixtures::run(fixtures::ffmpeg(), {"-hide_banner", "-encoders"}, &list);
    for (const QString& encoder : kind.encoders) {
        if (!list.contains(' ' + encoder.toUtf8() + ' ')) return encoder;
    }
    return {};
}

struct Frame {
    double time;
    int n;  // the source frame it shows
};

// Every decoded frame, in time order, with the source frame its luma names.
// The audio is decoded too: without it a TS file's times count from its
// video's start, not from the file's.
QList<Frame> frames(const QString& path)
{
    QByteArray out;
    fixtures::run(fixtures::ffmpeg(),
                  {"-v", "error", "-i", path, "-map", "0:v:0", "-map", "0:a?", "-vf",
                   "scale=out_range=tv,format=yuv420p,signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=-",
                   "-f", "null", "-"},
                  &out);
    QList<Frame> list;
    double time = 0;
    for (const QByteArray& line : out.split('\n')) {
        const qsizetype at = line.indexOf("pts_time:");
        if (at >= 0) time = line.mid(at + 9).trimmed().toDouble();
        const qsizetype value = line.indexOf("YAVG=");
        if (value >= 0) list << Frame{time, int(std::lround((line.mid(value + 5).toDouble() - 16.0) / 2.0))};
    }
    std::stable_sort(list.begin(), list.end(), [](const Frame& a, const Frame& b) { return a.time < b.time; });
    return list;
}

// The source frame shown at `t`: the last one at or before it.
int shownAt(const QList<Frame>& source, double t)
{
    int n = -1;
    for (const Frame& f : source) {
        if (f.time <= t + 0.0005) n = f.n;
    }
    return n;
}

double sourceTime(const QList<Frame>& source, int n)
{
    for (const Frame& f : source) {
        if (f.n == n) return f.time;
    }
    return -1;
}

// Where the beeps begin, in seconds of the file.
QList<double> beeps(const QString& path)
{
    QByteArray err;
    fixtures::run(fixtures::ffmpeg(),
                  {"-hide_banner", "-i", path, "-map", "0:a:0", "-af", "silencedetect=noise=-30dB:duration=0.03", "-f",
                   "null", "-"},
                  nullptr, &err);
    // A silence that ends with the file is no beep's start.
    QList<double> onsets;
    std::optional<double> ended;
    for (const QByteArray& line : err.split('\n')) {
        if (line.contains("silence_start: ") && ended) onsets << *std::exchange(ended, std::nullopt);
        const qsizetype at = line.indexOf("silence_end: ");
        if (at >= 0) ended = line.mid(at + 13).split(' ').first().toDouble();
    }
    return onsets;
}

struct Extent {
    double start = -1;
    double end = -1;
};

// The first packet's time and the last one's end, of the stream.
Extent packets(const QString& path, const char* stream)
{
    QByteArray out;
    fixtures::run(fixtures::ffprobe(),
                  {"-v", "error", "-select_streams", stream, "-show_entries", "packet=pts_time,dts_time,duration_time",
                   "-of", "csv=p=0:nk=1", path},
                  &out);
    Extent e;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() < 3) continue;
        bool ok = false;
        double t = fields[0].toDouble(&ok);
        if (!ok) t = fields[1].toDouble(&ok);
        if (!ok) continue;
        const double end = t + fields[2].toDouble();
        if (e.start < 0 || t < e.start) e.start = t;
        e.end = std::max(e.end, end);
    }
    return e;
}

QList<double> chapterStarts(const QString& path)
{
    QByteArray out;
    fixtures::run(fixtures::ffprobe(), {"-v", "error", "-show_chapters", "-of", "json", path}, &out);
    QList<double> starts;
    for (const Json& c : json::parse(out).value("chapters", Json::array()))
        starts << QString::fromStdString(c.value("start_time", "-1")).toDouble();
    return starts;
}

QString decodeErrors(const QString& path)
{
    QByteArray err;
    fixtures::run(fixtures::ffmpeg(), {"-nostdin", "-v", "error", "-i", path, "-f", "null", "-"}, nullptr, &err);
    return QString::fromUtf8(err).trimmed();
}

ExportSource sourceOf(const QString& path)
{
    QByteArray out;
    fixtures::run(fixtures::ffprobe(), {"-v", "error", "-show_format", "-show_streams", "-of", "json", path}, &out);
    return ExportSource::fromMediaInfo(MediaInfo::fromJson(path, json::parse(out)));
}

enum Run { accurate, fastCopy, joined, joinedFive, betweenFrames, joinedBetweenFrames };

// The clips: the first starts between the decoding and the showing of a
// keyframe of the B-frame AVI (read at 0.88 s, shown at 1.00 s).
const QList<ClipItem>& clips()
{
    static const QList<ClipItem> list{fixtures::clip("a", 920, 2120, "First"),
                                      fixtures::clip("b", 2600, 3400, "Second")};
    return list;
}

// Clips that start and end 10 ms after a frame of a file whose frames are
// on whole 40 ms: the frame on show at the start began before it.
const QList<ClipItem>& clipsBetweenFrames()
{
    static const QList<ClipItem> list{fixtures::clip("a", 930, 2130, "First"),
                                      fixtures::clip("b", 2610, 3390, "Second")};
    return list;
}

// Five short clips on frame boundaries of a file whose first frame is at
// `offset` ms, so that what each segment adds to one stream and not the
// other adds up over the join.
QList<ClipItem> fiveClips(int offset)
{
    QList<ClipItem> list;
    const QStringList names{"One", "Two", "Three", "Four", "Five"};
    const int starts[] = {120, 920, 1720, 2520, 3200};
    for (int i = 0; i < 5; ++i) {
        list << fixtures::clip(QString(QChar(u'a' + i)), starts[i] + offset, starts[i] + 520 + offset, names[i]);
    }
    return list;
}

struct Output {
    OutputContainer container;
    AudioFormat audio;
};

// Joined outputs whose audio carries encoder delay or padding per segment.
Output fiveClipOutput(const QString& tag)
{
    if (tag.contains(QLatin1String("mp3 encoded"))) return {OutputContainer::mkv, AudioFormat::mp3};
    if (tag.contains(QLatin1String("opus encoded"))) return {OutputContainer::mkv, AudioFormat::opus};
    if (tag.contains(QLatin1String("into mkv"))) return {OutputContainer::mkv, AudioFormat::aac};
    if (tag.contains(QLatin1String("mp3"))) return {OutputContainer::mkv, AudioFormat::mp3};
    if (tag.contains(QLatin1String("vorbis out"))) return {OutputContainer::mkv, AudioFormat::vorbis};
    return {OutputContainer::mp4, AudioFormat::aac};
}

}  // namespace

class MadeFilesExportTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void exports_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("run");
        for (const Kind& kind : kinds()) {
            QTest::addRow("%s, accurate", qPrintable(kind.name)) << kind.name << int(Run::accurate);
            if (kind.everyRun) {
                QTest::addRow("%s, fast copy", qPrintable(kind.name)) << kind.name << int(Run::fastCopy);
                QTest::addRow("%s, joined", qPrintable(kind.name)) << kind.name << int(Run::joined);
            }
            QTest::addRow("%s, accurate between frames", qPrintable(kind.name)) << kind.name << int(Run::betweenFrames);
        }
        QTest::addRow("mp4 h264 aac, joined between frames") << "mp4 h264 aac" << int(Run::joinedBetweenFrames);
        QTest::addRow("ogg theora vorbis, joined between frames") << "ogg theora vorbis" << int(Run::joinedBetweenFrames);
        QTest::addRow("avi mjpeg pcm_u8, five joined, aac") << "avi mjpeg pcm_u8" << int(Run::joinedFive);
        // The PCM in its one-second chunks copied, encoded at its own rate
        // (MP3 frames of 104 ms), and encoded at another (Opus at 48 kHz).
        QTest::addRow("avi mjpeg pcm_u8, five joined, copied into mkv") << "avi mjpeg pcm_u8" << int(Run::joinedFive);
        QTest::addRow("avi mjpeg pcm_u8, five joined, mp3 encoded") << "avi mjpeg pcm_u8" << int(Run::joinedFive);
        QTest::addRow("avi mjpeg pcm_u8, five joined, opus encoded") << "avi mjpeg pcm_u8" << int(Run::joinedFive);
        QTest::addRow("mkv cinepak vorbis, five joined, aac") << "mkv cinepak vorbis" << int(Run::joinedFive);
        QTest::addRow("mkv cinepak vorbis, five joined, vorbis out") << "mkv cinepak vorbis" << int(Run::joinedFive);
        QTest::addRow("avi mpeg4 b-frames ac3, five joined, mp3") << "avi mpeg4 b-frames ac3" << int(Run::joinedFive);
    }
    void exports()
    {
        QFETCH(QString, kind);
        QFETCH(int, run);
        const Kind* kindOf = kindNamed(kind);
        QVERIFY(kindOf);
        if (const QString missing = missingEncoder(*kindOf); !missing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("ffmpeg has no %1 encoder").arg(missing)));
        const QString input = made(*kindOf);
        QVERIFY(!input.isEmpty());
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QList<Frame> source = frames(input);
        QVERIFY2(source.size() >= 90, qPrintable(tag));

        const bool joined = run == Run::joined || run == Run::joinedFive || run == Run::joinedBetweenFrames;
        const bool fastCopy = run == Run::fastCopy;
        const QList<ClipItem> chosen = run == Run::joinedFive ? fiveClips(int(std::lround(source.first().time * 1000)))
                                       : run == Run::joinedBetweenFrames ? clipsBetweenFrames()
                                       : run == Run::betweenFrames       ? clipsBetweenFrames().mid(0, 1)
                                       : joined                          ? clips()
                                                                         : clips().mid(0, 1);
        ExportSettings::Patch patch{.mode = fastCopy ? ProcessingMode::fastCopy : ProcessingMode::accurateEncode};
        if (run == Run::joinedFive) {
            const Output out = fiveClipOutput(tag);
            patch.container = out.container;
            patch.audioFormat = out.audio;
            if (tag.endsWith(QLatin1String(" encoded"))) patch.copyAudio = false;
        }
        fixtures::ExportRecording rec;
        ExportRunner runner;
        runner.setTemporaryFolder(m_dir.filePath("temp"));
        QDir().mkpath(m_dir.filePath("temp"));
        ExportArguments a = rec.arguments(chosen, input, m_dir.filePath(tag), fixtures::quickSettings(patch));
        a.source = sourceOf(input);
        if (joined) runner.exportJoinedClips(std::move(a), rec.completion());
        else runner.exportClips(std::move(a), rec.completion());
        QVERIFY(rec.waitForEnd());
        QVERIFY2(rec.end->ok(), qPrintable(rec.end->error()));
        const ClipProgress last = rec.of("a").last();

        // AAC in AVI needs timestamps AVI does not keep: refused, naming
        // what works.
        if (fastCopy && kind == QLatin1String("avi h264 aac")) {
            QCOMPARE(last.status(), ClipStatus::failed);
            QCOMPARE(last.message(),
                     QStringLiteral(
                         "Fast Copy cannot copy AAC audio into AVI; use Accurate, or Fast Copy with Video only."));
            return;
        }
        QVERIFY2(last.status() == ClipStatus::complete,
                 qPrintable(tag + ": " + last.message() + "\n" + rec.log.join('\n')));
        const QString output = *last.outputPath();
        QVERIFY2(QFileInfo(output).size() > 0, qPrintable(tag));
        const QString errors = decodeErrors(output);
        QVERIFY2(errors.isEmpty(), qPrintable(tag + ": " + errors));

        const QList<Frame> written = frames(output);
        QVERIFY2(!written.isEmpty(), qPrintable(tag));
        // Each clip in turn: its frames are there, from the one shown at its
        // start (Fast Copy: from a keyframe at or before it) to its end.
        QList<double> clipStarts;  // where each clip's first frame is in the file
        qsizetype from = 0;
        for (const ClipItem& clip : chosen) {
            const double start = double(clip.start().count()) / 1e6;
            const double end = double(clip.end().count()) / 1e6;
            const int first = shownAt(source, start);
            // An encoded clip holds, at the source's rate, the frame on show
            // at each of its frame times, as many as fit its length best; a
            // copy keeps every frame shown before the clip's end.
            const double lastTime = fastCopy ? end - 0.001 : start + (std::round((end - start) / kFrame) - 1) * kFrame;
            const int lastShown = shownAt(source, lastTime);
            const auto at =
                std::find_if(written.begin() + from, written.end(), [&](const Frame& f) { return f.n == first; });
            QVERIFY2(at != written.end(),
                     qPrintable(QStringLiteral("%1, %2: frame %3 is missing").arg(tag, clip.id()).arg(first)));
            clipStarts << at->time;
            if (fastCopy) {
                QVERIFY2(written.first().n <= first,
                         qPrintable(
                             QStringLiteral("%1: starts at frame %2, after %3").arg(tag).arg(written.first().n).arg(first)));
            } else {
                QVERIFY2(at == written.begin() + from, qPrintable(QStringLiteral("%1, %2: frame %3 comes first, not %4")
                                                                      .arg(tag, clip.id())
                                                                      .arg((written.begin() + from)->n)
                                                                      .arg(first)));
            }
            qsizetype i = at - written.begin();
            for (int n = first; n <= lastShown; ++n, ++i) {
                QVERIFY2(i < written.size() && written[i].n == n,
                         qPrintable(QStringLiteral("%1, %2: frame %3 is missing").arg(tag, clip.id()).arg(n)));
            }
            from = i;
        }
        // Whatever a copy starts with, it ends with the clip's last frame; one
        // of B-frames is cut in decoding order, which may keep the frame
        // after it.
        const qsizetype beyond = written.size() - from;
        const qsizetype reordered = fastCopy && kind.contains(QLatin1String("b-frames")) ? 1 : 0;
        QVERIFY2(beyond <= reordered,
                 qPrintable(QStringLiteral("%1: %2 frames after the clip's end").arg(tag).arg(beyond)));

        // Sound and picture agree: each beep begins with the picture of its
        // whole second, within a frame, over the whole file.
        const QList<double> onsets = beeps(output);
        int seconds = 0;
        for (const ClipItem& clip : chosen) {
            for (int s = 1; s <= 3; ++s) {
                if (clip.start().count() < s * 1'000'000 && clip.end().count() > s * 1'000'000 + 100'000) ++seconds;
            }
        }
        QVERIFY2(onsets.size() >= seconds, qPrintable(QStringLiteral("%1: %2 beeps").arg(tag).arg(onsets.size())));
        for (const double onset : onsets) {
            const auto shown =
                std::find_if(written.rbegin(), written.rend(), [&](const Frame& f) { return f.time <= onset + 0.0005; });
            QVERIFY(shown != written.rend());
            const double inSource = sourceTime(source, shown->n) + (onset - shown->time);
            QVERIFY2(std::abs(inSource - std::round(inSource)) <= kFrame + 0.002,
                     qPrintable(QStringLiteral("%1: the beep at %2 s plays with the picture of %3 s")
                                    .arg(tag)
                                    .arg(onset)
                                    .arg(inSource)));
        }
        // The audio lasts as long as the video.
        const Extent video = packets(output, "v:0");
        const Extent audio = packets(output, "a:0");
        QVERIFY2(std::abs((audio.end - audio.start) - (video.end - video.start)) <= kFrame + 0.002,
                 qPrintable(QStringLiteral("%1: %2 s of audio, %3 s of video")
                                .arg(tag)
                                .arg(audio.end - audio.start)
                                .arg(video.end - video.start)));

        if (joined) {
            // Each clip follows the pictures of the ones before it, and its
            // chapter starts on its first frame.
            const QList<double> marks = chapterStarts(output);
            QCOMPARE(marks.size(), chosen.size());
            double before = 0;
            for (qsizetype i = 0; i < marks.size(); ++i) {
                QVERIFY2(std::abs(clipStarts[i] - before) <= kFrame / 2,
                         qPrintable(QStringLiteral("%1: clip %2 begins at %3 s, after %4 s of clips")
                                        .arg(tag)
                                        .arg(i + 1)
                                        .arg(clipStarts[i])
                                        .arg(before)));
                QVERIFY2(std::abs(marks[i] - clipStarts[i]) <= kFrame / 2,
                         qPrintable(QStringLiteral("%1: chapter %2 at %3 s, its first frame at %4 s")
                                        .arg(tag)
                                        .arg(i + 1)
                                        .arg(marks[i])
                                        .arg(clipStarts[i])));
                before += double((chosen[i].end() - chosen[i].start()).count()) / 1e6;
            }
        }
    }
};

QTEST_GUILESS_MAIN(MadeFilesExportTest)
#include "test_made_files_export.moc"
