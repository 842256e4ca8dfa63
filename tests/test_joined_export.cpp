/*
 * Tests joined export, in which ExportRunner writes each enabled clip as a segment in a per-run
 * working folder and concatenates the segments through a concat list. It then adds chapters from
 * chapter metadata and, when normalization applies, runs a loudness pass on the joined audio. The
 * metadata and concat-list builders are checked byte for byte. The other tests run real exports on
 * fixture media and inspect the results with ffprobe, wrapping the progress callback to look
 * inside the working folder while it still exists. Further cases cover a missing or failing
 * ffprobe, an encoder that cannot open, an output aimed at the input, cancellation and having no
 * enabled clip.
 */
#include <QtTest>

#include <algorithm>

#include "platform/working_folder.h"
#include "services/export_runner.h"
#include "support/enum_printing.h"
#include "support/export_runs.h"
#include "support/fake_programs.h"
#include "support/media_fixtures.h"

using namespace pellorin;
using fixtures::clip;
using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

// One chapter as ffprobe reports it, with its times rounded to milliseconds.
struct Chapter {
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString title;
};

QList<Chapter> chaptersOf(const QString& file)
{
    QByteArray out;
    // ffprobe gives chapter times as decimal seconds inside strings, so each is parsed and scaled
    // to whole milliseconds; output that is not JSON, or has no chapters, yields an empty list.
    fixtures::run(fixtures::ffprobe(), {"-v", "error", "-show_chapters", "-of", "json", file}, &out);
    QList<Chapter> chapters;
    const QJsonArray list = QJsonDocument::fromJson(out).object().value("chapters").toArray();
    for (const auto& value : list) {
        const QJsonObject c = value.toObject();
        chapters.append({qRound64(c.value("start_time").toString().toDouble() * 1000),
                         qRound64(c.value("end_time").toString().toDouble() * 1000),
                         c.value("tags").toObject().value("title").toString()});
    }
    return chapters;
}

// "video" and "audio,<sample rate>" for the file's video and audio streams.
QStringList streamsOf(const QString& file)
{
    QByteArray out;
    fixtures::run(fixtures::ffprobe(),
                  {"-v", "error", "-show_entries", "stream=codec_type,sample_rate", "-of", "csv=p=0", file}, &out);
    QStringList streams;
    // Lines for stream types other than video and audio are left out, so the list compares
    // directly with the expected streams.
    for (const QString& line : QString::fromUtf8(out).trimmed().split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith("video") || line.startsWith("audio")) streams.append(line);
    }
    return streams;
}

// How long the file's pictures last: from its first video packet to the
// end of its last; an audio file's own length.
microseconds durationOf(const QString& file)
{
    QByteArray out;
    fixtures::run(fixtures::ffprobe(),
                  {"-v", "error", "-select_streams", "V:0", "-show_entries", "packet=pts_time,duration_time", "-of",
                   "csv=p=0", file},
                  &out);
    // The bounds start at opposite extremes so the first packet sets both; with no video packets,
    // last stays below first and the format duration is read instead.
    double first = 1e18;
    double last = -1e18;
    for (const QByteArray& line : out.split('\n')) {
        // Each packet line holds its presentation time and duration in seconds; lines with fewer
        // than two fields, such as the trailing empty one, are skipped.
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() < 2) continue;
        const double t = fields[0].toDouble();
        first = std::min(first, t);
        // The end is the latest packet end rather than the last line's, since packets need not
        // arrive in presentation order.
        last = std::max(last, t + fields[1].toDouble());
    }
    if (last > first) return microseconds(qRound64((last - first) * 1e6));
    // No pictures: the file's own length.
    fixtures::run(fixtures::ffprobe(),
                  {"-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", file}, &out);
    return microseconds(qRound64(out.trimmed().toDouble() * 1e6));
}

// The joined export's working folder under `root` (the only one there).
QString joinedFolderIn(const QString& root)
{
    // Returns an empty string unless exactly one joined_ folder exists, so a missing or leftover
    // folder makes the later checks fail.
    const QStringList folders = QDir(root).entryList({"joined_*"}, QDir::Dirs);
    return folders.size() == 1 ? QDir(root).filePath(folders[0]) : QString();
}

}  // namespace

class JoinedExportTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void chapterMetadata_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<qint64>>("durationsUs");
        QTest::addColumn<QByteArray>("expected");

        // Boundaries come from running sums in microseconds truncated to whole milliseconds: 10 s
        // and 5 s give 10000 and 15000, C's 400 us leaves the sum at 15000.4 ms so its chapter is
        // empty, and D's zero duration counts as 1 ms, ending at 15001.
        QTest::newRow("truncated sums") << QStringList{"A", "B", "C", "D"}
                                        << QList<qint64>{10'000'000, 5'000'000, 400, 0}
                                        << QByteArray(
                                               ";FFMETADATA1\n"
                                               "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=10000\ntitle=A\n"
                                               "[CHAPTER]\nTIMEBASE=1/1000\nSTART=10000\nEND=15000\ntitle=B\n"
                                               "[CHAPTER]\nTIMEBASE=1/1000\nSTART=15000\nEND=15000\ntitle=C\n"
                                               "[CHAPTER]\nTIMEBASE=1/1000\nSTART=15000\nEND=15001\ntitle=D\n");
        // Titles are trimmed; '=', ';', '#', backslash and newline are escaped with a backslash;
        // carriage returns and other control characters are dropped; trailing backslashes are
        // removed; and a title left empty becomes Chapter followed by its one-based position. Each
        // 1000 us clip makes a 1 ms chapter.
        QTest::newRow("titles") << QStringList{"  a=b;c#d  ",
                                               "",
                                               "x\\y",
                                               "line1\nline2\r",
                                               "end\\\\",
                                               " \\ ",
                                               QString("nul") + QChar(0) + "\ttab" + QChar(0x7f)}
                                << QList<qint64>{1000, 1000, 1000, 1000, 1000, 1000, 1000}
                                << QByteArray(
                                       ";FFMETADATA1\n"
                                       "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1\ntitle=a\\=b\\;c\\#d\n"
                                       "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1\nEND=2\ntitle=Chapter 2\n"
                                       "[CHAPTER]\nTIMEBASE=1/1000\nSTART=2\nEND=3\ntitle=x\\\\y\n"
                                       "[CHAPTER]\nTIMEBASE=1/1000\nSTART=3\nEND=4\ntitle=line1\\\nline2\n"
                                       "[CHAPTER]\nTIMEBASE=1/1000\nSTART=4\nEND=5\ntitle=end\n"
                                       "[CHAPTER]\nTIMEBASE=1/1000\nSTART=5\nEND=6\ntitle=Chapter 6\n"
                                       "[CHAPTER]\nTIMEBASE=1/1000\nSTART=6\nEND=7\ntitle=nultab\n");
    }
    void chapterMetadata()
    {
        QFETCH(QStringList, names);
        QFETCH(QList<qint64>, durationsUs);
        QFETCH(QByteArray, expected);
        QList<ClipItem> clips;
        QList<microseconds> durations;
        for (qsizetype i = 0; i < names.size(); ++i) {
            clips.append(clip(QString::number(i), 0, 1000, names[i]).copyWith({.name = names[i]}));
            durations.append(microseconds(durationsUs[i]));
        }
        QCOMPARE(ExportRunner::buildJoinedChapterMetadata(clips, durations), expected);
    }

    void chapterMetadataWithoutMeasuredDurations()
    {
        // A missing duration is the clip's own length; a reversed clip is 1 ms.
        const QList<ClipItem> clips{clip("a", 1000, 3500, "a"), clip("b", 5000, 4000, "b")};
        // With no durations given, clip lengths are used: a runs from 1000 to 3500 ms, giving
        // 2500, and b, reversed from 5000 to 4000, gets 1 ms and ends at 2501.
        QCOMPARE(ExportRunner::buildJoinedChapterMetadata(clips, {}),
                 QByteArray(";FFMETADATA1\n"
                            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=2500\ntitle=a\n"
                            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=2500\nEND=2501\ntitle=b\n"));
    }

    void concatList()
    {
        // Each path is wrapped in single quotes, a quote inside becomes '\'' so it closes, escapes
        // and reopens the quoting, and backslashes stay as they are; entries are joined by
        // newlines with none after the last.
        QCOMPARE(ExportRunner::buildJoinedConcatList({"/tmp/a b/segment_0000.mp4", "/tmp/it's\\x/segment_0001.mp4"}),
                 std::optional<QByteArray>("file '/tmp/a b/segment_0000.mp4'\n"
                                           "file '/tmp/it'\\''s\\x/segment_0001.mp4'"));
        // A newline or carriage return in any path cannot be written into the list, so the whole
        // list is refused.
        QCOMPARE(ExportRunner::buildJoinedConcatList({"/tmp/ok.mp4", "/tmp/line\nbreak.mp4"}), std::nullopt);
        QCOMPARE(ExportRunner::buildJoinedConcatList({"/tmp/cr\r.mp4"}), std::nullopt);
        // A segment whose video extent is known is read over its pictures only.
        using std::chrono::microseconds;
        // With an extent, inpoint is its start and outpoint is start plus length, in seconds with
        // six decimals: 3000 + 520000 us gives 0.003000 and 0.523000, and -80000 + 1000040 us
        // gives -0.080000 and 0.920040. A segment without an extent gets neither line.
        QCOMPARE(ExportRunner::buildJoinedConcatList(
                     {"/tmp/s0.mkv", "/tmp/s1.mkv", "/tmp/s2.mkv"},
                     {ExportRunner::SegmentExtent{microseconds(3000), microseconds(520000)}, std::nullopt,
                      ExportRunner::SegmentExtent{microseconds(-80000), microseconds(1000040)}}),
                 std::optional<QByteArray>("file '/tmp/s0.mkv'\ninpoint 0.003000\noutpoint 0.523000\n"
                                           "file '/tmp/s1.mkv'\n"
                                           "file '/tmp/s2.mkv'\ninpoint -0.080000\noutpoint 0.920040"));
    }

    void joinsThreeClips_data()
    {
        QTest::addColumn<OutputContainer>("container");
        QTest::addColumn<ExportStreamMode>("streams");
        QTest::addColumn<bool>("normalize");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QStringList>("expectedStreams");

        // Each row pairs a container and stream mode with the extension used for the segments and
        // the result; audio-only mp4 output is written as m4a, and normalization asked for
        // video-only output must be ignored.
        QTest::newRow("mp4 normalized") << OutputContainer::mp4 << ExportStreamMode::full << true << "mp4"
                                        << QStringList{"video", "audio,44100"};
        QTest::newRow("mkv") << OutputContainer::mkv << ExportStreamMode::full << false << "mkv"
                             << QStringList{"video", "audio,44100"};
        QTest::newRow("m4a audio only normalized")
            << OutputContainer::mp4 << ExportStreamMode::audioOnly << true << "m4a" << QStringList{"audio,44100"};
        QTest::newRow("video only, normalization ignored")
            << OutputContainer::mkv << ExportStreamMode::videoOnly << true << "mkv" << QStringList{"video"};
    }
    void joinsThreeClips()
    {
        QFETCH(OutputContainer, container);
        QFETCH(ExportStreamMode, streams);
        QFETCH(bool, normalize);
        QFETCH(QString, extension);
        QFETCH(QStringList, expectedStreams);
        const QString input = fixtures::avMedia();
        QVERIFY(!input.isEmpty());
        // A quote and a backslash in the working folder's path must survive
        // the concat list.
        const QString temp = m_dir.filePath(QStringLiteral("it's \\ temp/%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(temp));
        const QString out = m_dir.filePath(QStringLiteral("out/%1").arg(QTest::currentDataTag()));
        // The titles hold characters the chapter file must escape or drop, and the fourth clip is
        // disabled, so it must get no events at all.
        const QList<ClipItem> clips{clip("1", 0, 1000, "a=b;c#d"), clip("2", 1000, 2500, "line1\nline2"),
                                    clip("3", 2500, 4000, QString("nul") + QChar(0) + "after\\"),
                                    clip("4", 0, 500, "disabled").copyWith({.enabled = false})};

        fixtures::ExportRecording rec;
        ExportRunner runner;
        runner.setTemporaryFolder(temp);
        ExportArguments args = rec.arguments(clips, input, out,
                                             fixtures::quickSettings({.container = container,
                                                                      .audioNormalization = normalize,
                                                                      .exportStreamMode = streams,
                                                                      .exportOutputType = ExportOutputType::joined}));
        // The working folder goes when the run ends: what it holds is looked
        // at while the run uses it.
        QString work;
        QList<microseconds> lengths;
        bool joinedSource = false;
        auto progress = args.onProgress;
        // Wraps the recorder's callback so that clip 1's events act on the working folder while it
        // still exists. On its joining event the segments are measured, and on its normalizing
        // event the check records whether the joined source file is there.
        args.onProgress = [&, progress](const ClipProgress& e) {
            progress(e);
            if (e.id() != "1") return;
            if (e.message() == "Joining clips.") {
                work = joinedFolderIn(workingFolderRoot(temp));
                for (int i = 0; i < 3; ++i) {
                    // Segments are named segment_0000 to segment_0002 with the output extension,
                    // and their measured picture lengths give the expected chapter starts.
                    lengths.append(durationOf(QDir(work).filePath(QStringLiteral("segment_000%1.").arg(i) + extension)));
                }
            }
            if (e.message() == "Normalizing joined audio.") {
                joinedSource = QFileInfo::exists(QDir(work).filePath("joined_source." + extension));
            }
        };
        runner.exportJoinedClips(std::move(args), rec.completion());
        QVERIFY(rec.waitForEnd());
        QVERIFY2(rec.end->ok(), qPrintable(rec.end->error()));

        // All three enabled clips must end complete on this one joined output path.
        const QString final = QDir(out).filePath("runner_av_Vesked." + extension);
        for (const QString id : {"1", "2", "3"}) {
            QCOMPARE(rec.of(id).last(), ClipProgress({.id = id,
                                                      .status = ClipStatus::complete,
                                                      .progress = 1.0,
                                                      .message = "Complete",
                                                      .outputPath = final}));
        }
        QVERIFY(rec.of("4").isEmpty());
        QCOMPARE(streamsOf(final), expectedStreams);

        // Chapters start where the pictures of each measured segment end.
        QVERIFY(!work.isEmpty());
        QCOMPARE(lengths.size(), 3);
        // The working folder was found during the run and is gone after it.
        QVERIFY(!QFileInfo::exists(work));
        const QList<Chapter> chapters = chaptersOf(final);
        QCOMPARE(chapters.size(), 3);
        microseconds sum{0};
        // Each chapter must start within 1 ms of the summed picture lengths of the segments before
        // it, since boundaries are truncated to milliseconds.
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(qAbs(chapters[i].startMs - sum.count() / 1000) <= 1,
                     qPrintable(QStringLiteral("%1: %2 vs %3").arg(i).arg(chapters[i].startMs).arg(sum.count() / 1000)));
            sum += lengths[i];
        }
        QCOMPARE(chapters[0].title, QStringLiteral("a=b;c#d"));
        QCOMPARE(chapters[1].title, QStringLiteral("line1\nline2"));
        // The NUL is dropped and the trailing backslash removed, leaving nulafter.
        QCOMPARE(chapters[2].title, QStringLiteral("nulafter"));

        // A loudness pass runs only when normalization is on and the output has audio; it leaves
        // an intermediate joined_source file, logs loudnorm and reports its step on clip 1.
        const bool loudnessPass = normalize && streams != ExportStreamMode::videoOnly;
        QCOMPARE(joinedSource, loudnessPass);
        QCOMPARE(rec.logHas("loudnorm"), loudnessPass);
        const QList<ClipProgress> first = rec.of("1");
        QCOMPARE(std::any_of(first.begin(), first.end(),
                             [](const ClipProgress& e) { return e.message() == "Normalizing joined audio."; }),
                 loudnessPass);
        // Measuring the segments with ffprobe must have worked for every row.
        QVERIFY(!rec.logHas("Could not measure"));
    }

    // Two fast-copy clips with normalization: each segment reports preparing, exporting and ready
    // in turn, then both clips report joining, normalizing and completion together, each at a
    // fixed progress value.
    void eventsOfAJoin()
    {
        fixtures::ExportRecording rec;
        ExportRunner runner;
        runner.setTemporaryFolder(m_dir.path());
        const QList<ClipItem> clips{clip("a", 0, 1000), clip("b", 1000, 2000)};
        runner.exportJoinedClips(rec.arguments(clips, fixtures::avMedia(), m_dir.filePath("events"),
                                               fixtures::quickSettings(
                                                   {.mode = ProcessingMode::fastCopy, .audioNormalization = true})),
                                 rec.completion());
        QVERIFY(rec.waitForEnd());
        QVERIFY(rec.end->ok());

        // Shape of the sequence: messages in order, "Exporting." folded.
        QStringList shape;
        for (const ClipProgress& e : rec.events) {
            // Consecutive equal steps are merged, and Exporting. carries no progress value, so its
            // changing values collapse into one step.
            const QString step =
                e.id() + ":" + e.message() + (e.message() == "Exporting." ? "" : "@" + QString::number(e.progress()));
            if (shape.isEmpty() || shape.last() != step) shape.append(step);
        }
        QCOMPARE(shape, (QStringList{"a:Preparing segment 1 of 2.@0.02", "a:Exporting.", "a:Ready to join.@0.92",
                                     "b:Preparing segment 2 of 2.@0.02", "b:Exporting.", "b:Ready to join.@0.92",
                                     "a:Joining clips.@0.95", "b:Joining clips.@0.95", "a:Exporting.",
                                     "a:Normalizing joined audio.@0.97", "b:Normalizing joined audio.@0.97",
                                     "a:Exporting.", "a:Complete@1", "b:Complete@1"}));
    }

    void segmentLengthsWithoutFfprobe_data()
    {
        QTest::addColumn<QString>("ffprobe");  // "fail": a program that exits 1
        QTest::addColumn<QString>("logged");
        QTest::newRow("no ffprobe") << ""
                                    << "";
        QTest::newRow("failing ffprobe") << "fail"
                                         << "Could not measure joined segment duration; using clip duration.";
        QTest::newRow("ffprobe that cannot start") << "missing"
                                                   << "Could not measure joined segment duration: ";
    }
    void segmentLengthsWithoutFfprobe()
    {
        QFETCH(QString, ffprobe);
        QFETCH(QString, logged);
        QTemporaryDir dir;
        fixtures::ExportRecording rec;
        ExportArguments args =
            rec.arguments({clip("a", 0, 1000), clip("b", 1000, 2500)}, fixtures::avMedia(), dir.filePath("out"),
                          fixtures::quickSettings({.mode = ProcessingMode::fastCopy}));
        if (ffprobe.isEmpty()) args.ffprobePath = "  ";
        if (ffprobe == "fail") args.ffprobePath = fixtures::writeScript(dir.path(), "ffprobe", "exit 1");
        if (ffprobe == "missing") args.ffprobePath = dir.filePath("no-such-ffprobe");
        QByteArray chapters;
        auto progress = args.onProgress;
        // Reads chapters.ffmeta from the working folder when joining starts, before the folder is
        // removed.
        args.onProgress = [&, progress](const ClipProgress& e) {
            progress(e);
            if (e.id() != "a" || e.message() != "Joining clips.") return;
            QFile file(QDir(joinedFolderIn(workingFolderRoot(dir.path()))).filePath("chapters.ffmeta"));
            if (file.open(QIODevice::ReadOnly)) chapters = file.readAll();
        };
        ExportRunner runner;
        runner.setTemporaryFolder(dir.path());
        runner.exportJoinedClips(std::move(args), rec.completion());
        QVERIFY(rec.waitForEnd());
        QVERIFY(rec.end->ok());
        QCOMPARE(rec.ids(ClipStatus::complete), (QStringList{"a", "b"}));
        const QStringList measured = rec.log.filter("Could not measure joined segment duration");
        // A blank path skips measuring and logs nothing; a failing or unstartable ffprobe logs one
        // line per segment, and the unstartable case is followed by the start error.
        if (logged.isEmpty()) {
            QVERIFY(measured.isEmpty());
        } else {
            QCOMPARE(measured.size(), 2);
            QVERIFY(measured[0].startsWith(logged));
        }
        // In every case the chapters fall back to the clip lengths, 1000 and 1500 ms.
        QCOMPARE(chapters, QByteArray(";FFMETADATA1\n"
                                      "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=a\n"
                                      "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2500\ntitle=b\n"));
    }

    // One segment failing ends every clip of the join as failed with the same message, and the
    // concat step never runs.
    void failingSegmentFailsEveryClip()
    {
        QTemporaryDir dir;
        fixtures::ExportRecording rec;
        ExportRunner runner;
        runner.setTemporaryFolder(dir.path());
        // No hardware here: the encoder cannot open.
        runner.exportJoinedClips(rec.arguments({clip("a", 0, 1000), clip("b", 1000, 2000)}, fixtures::avMedia(),
                                               dir.filePath("out"),
                                               fixtures::quickSettings({.encoder = VideoEncoder::h264Nvenc})),
                                 rec.completion());
        QVERIFY(rec.waitForEnd());
        // The run itself completes; the failure is reported only through the clips.
        QVERIFY(rec.end->ok());
        // Every clip names what the encoder said.
        const QString message = rec.of("a").last().message();
        QVERIFY2(message.startsWith("FFmpeg exited with code 1. h264_nvenc: "), qPrintable(message));
        for (const QString id : {"a", "b"}) {
            QCOMPARE(rec.of(id).last(), ClipProgress({.id = id, .status = ClipStatus::failed, .message = message}));
        }
        QVERIFY(!rec.logHas("-f concat"));
    }

    // Clip a's name override show, with the output in the input's own folder, aims the joined file
    // at the input; both clips fail with a message naming the input, and the input keeps its size.
    void neverOverwritesTheInput()
    {
        QTemporaryDir dir;
        const QString input = dir.filePath("show.mp4");
        QVERIFY(QFile::copy(fixtures::avMedia(), input));
        const qint64 size = QFileInfo(input).size();
        fixtures::ExportRecording rec;
        ExportRunner runner;
        runner.setTemporaryFolder(dir.path());
        const ClipItem named = clip("a", 0, 1000).copyWith({.outputFileNameOverride = QStringLiteral("show")});
        runner.exportJoinedClips(rec.arguments({named, clip("b", 1000, 2000)}, input, dir.path(),
                                               fixtures::quickSettings({.mode = ProcessingMode::fastCopy})),
                                 rec.completion());
        QVERIFY(rec.waitForEnd());
        QCOMPARE(rec.ids(ClipStatus::failed), (QStringList{"a", "b"}));
        QVERIFY(rec.of("a").last().message().contains("input"));
        QCOMPARE(QFileInfo(input).size(), size);
    }

    // Clip b spans 20 s at veryslow, so its segment is still encoding when cancel is called.
    void cancelDuringTheSecondSegment()
    {
        QTemporaryDir dir;
        fixtures::ExportRecording rec;
        ExportRunner runner;
        runner.setTemporaryFolder(dir.path());
        ExportArguments args =
            rec.arguments({clip("a", 0, 500), clip("b", 0, 20000), clip("c", 0, 500)}, fixtures::longMedia(),
                          dir.filePath("out"), fixtures::quickSettings({.encoderPreset = QStringLiteral("veryslow")}));
        qint64 pid = 0;
        auto progress = args.onProgress;
        args.onProgress = [&, progress](const ClipProgress& e) {
            progress(e);
            // Cancels only once, the first time b reports exporting, after noting the running
            // ffmpeg child's process id; value(0) gives 0 when no child is found, which fails the
            // pid check.
            if (e.id() == "b" && e.message() == "Exporting." && !pid) {
                pid = fixtures::ffmpegChildren().value(0);
                runner.cancel();
            }
        };
        runner.exportJoinedClips(std::move(args), rec.completion());
        QVERIFY(rec.waitForEnd());
        QVERIFY2(rec.end->ok(), qPrintable(rec.end->error()));
        // A canceled run still completes, with its canceled flag set; the child process is gone
        // and every clip ends skipped, including a, whose segment had already been written.
        QVERIFY(rec.end->value().canceled);
        QVERIFY(pid > 0);
        QVERIFY(fixtures::processGone(pid));
        QCOMPARE(rec.ids(ClipStatus::skipped), (QStringList{"a", "b", "c"}));
        for (const QString id : {"a", "b", "c"}) {
            QCOMPARE(rec.of(id).last(),
                     ClipProgress({.id = id, .status = ClipStatus::skipped, .message = "Export canceled."}));
        }
        QVERIFY(!rec.logHas("-f concat"));
        // The runner reports that it is no longer running once the completion has arrived.
        QVERIFY(!runner.isRunning());
    }

    // With no enabled clip the run emits no events, yet it still creates the output folder and
    // leaves no working folder behind.
    void nothingEnabledEndsQuietly()
    {
        QTemporaryDir dir;
        fixtures::ExportRecording rec;
        ExportRunner runner;
        runner.setTemporaryFolder(dir.path());
        runner.exportJoinedClips(rec.arguments({clip("a", 0, 1000).copyWith({.enabled = false})}, fixtures::avMedia(),
                                               dir.filePath("made"), fixtures::quickSettings()),
                                 rec.completion());
        QVERIFY(rec.waitForEnd());
        QVERIFY(rec.end->ok());
        QVERIFY(rec.events.isEmpty());
        QVERIFY(QFileInfo(dir.filePath("made")).isDir());
        QVERIFY(joinedFolderIn(workingFolderRoot(dir.path())).isEmpty());
    }
};

QTEST_GUILESS_MAIN(JoinedExportTest)
#include "test_joined_export.moc"
