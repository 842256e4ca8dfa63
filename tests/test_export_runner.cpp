/*
 * Tests ExportRunner end to end. Most tests build a clip list and ExportArguments through a
 * Recording, start exportClips or exportJoinedClips, and wait for the completion callback. They
 * then check the per-clip progress events, the log lines and the files left on disk. Some tests
 * run the real ffmpeg on fixture media; others point ffmpegPath at a small shell script named
 * ffmpeg to control what the process prints, how long it takes and how it exits. To act mid-run, a
 * test wraps args.onProgress: it calls the Recording's handler first, then cancels, kills the
 * ffmpeg child, edits the clip list or inspects the disk.
 */
#include <QtTest>

#include <csignal>

#include <QCryptographicHash>
#include <QLockFile>

#include <sys/resource.h>
#include <unistd.h>

#include "support/enum_printing.h"
#include "support/fake_programs.h"
#include "support/export_runs.h"
#include "support/media_fixtures.h"
#include "platform/process_priority.h"
#include "platform/working_folder.h"
#include "services/export_runner.h"
#include "services/ffmpeg_command_builder.h"

using namespace pellorin;
using std::chrono::milliseconds;

namespace {

using fixtures::clip;
using fixtures::ExportRecording;
using fixtures::retimed;
using Recording = ExportRecording;

// Forwards the patch to fixtures::quickSettings, so a test changes only the fields it cares about
// and otherwise gets the fixture's fast settings.
ExportSettings quick(const ExportSettings::Patch& patch = {})
{
    return fixtures::quickSettings(patch);
}

// A priority setter whose apply always reports a failure reason, so the runner's logging of a
// priority failure can be checked. Its prepare does nothing, and applied counts the calls to
// apply.
class FailingSetter final : public ProcessPrioritySetter {
public:
    void prepare(QProcess&, EncodingPriority) override {}
    std::optional<QString> apply(QProcess&, EncodingPriority) override
    {
        // priorityFailureIsLogged exports one clip and expects this count to be exactly 1, so
        // apply runs once per clip.
        ++applied;
        return QStringLiteral("continuing with the current process priority.");
    }
    int applied = 0;
};

// Runs every export ffmpeg with a limit on the size of any file it writes,
// as a nearly full disk does: a write past it fails ("File too large").
class FileSizeLimit final : public ProcessPrioritySetter {
public:
    explicit FileSizeLimit(rlim_t bytes) : m_bytes(bytes) {}
    void prepare(QProcess& process, EncodingPriority) override
    {
        // Copied into a local so the lambda captures the number by value rather than through this.
        // The modifier runs in the child process after fork and before exec.
        const rlim_t bytes = m_bytes;
        // SIGXFSZ is ignored so a write past the limit fails with an error ffmpeg can report,
        // instead of the signal ending the process. Soft and hard limits are both set, so the
        // child cannot raise its own limit.
        process.setChildProcessModifier([bytes] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{bytes, bytes};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    // Returning nullopt means no priority failure is logged; this setter only exists to install
    // the size limit in prepare.
    std::optional<QString> apply(QProcess&, EncodingPriority) override { return std::nullopt; }

private:
    rlim_t m_bytes;
};

// An empty array comes back when the file cannot be opened, so a missing target never matches a
// real earlier hash.
QByteArray sha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Every name in a folder, hidden ones too.
QStringList entries(const QString& folder)
{
    // Hidden is included because temporaryOutputPath names begin with a dot; a leftover partial
    // file would otherwise not show up in the folder comparisons.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Lists the joined_* working folders under the runner's root, so a test can check that a joined
// run's folder was removed.
QStringList joinedFolders(const QString& temporaryFolder)
{
    return QDir(workingFolderRoot(temporaryFolder)).entryList({"joined_*"}, QDir::Dirs | QDir::Hidden);
}

}  // namespace

// m_dir lives for the whole test case and holds the shared "temp" working folder and the per-test
// output folders. m_ffmpeg is the real ffmpeg path, used to match logged command lines.
class ExportRunnerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_ffmpeg;

    // Arguments for `rec`; the clip list the runner asks
    // for is `*current` when given.
    ExportArguments arguments(Recording& rec, const QList<ClipItem>& clips, const QString& input,
                              const QString& outputFolder, const ExportSettings& settings,
                              QList<ClipItem>* current = nullptr)
    {
        // The Recording fills the callbacks. When current is given, the lambda reads the list
        // through the pointer each time it is called, so edits made mid-run are seen. The list
        // must outlive the export.
        ExportArguments args = rec.arguments(clips, input, outputFolder, settings);
        if (current) args.currentClips = [current] { return *current; };
        return args;
    }

    // Checks one clip's whole event sequence: "Preparing export." at 0.02 first, then at least one
    // "Exporting." event with non-decreasing progress that reaches exactly 1.0, then a Complete
    // event whose output file exists and is not empty.
    static void verifyCompleteClip(const Recording& rec, const QString& id)
    {
        const auto events = rec.of(id);
        QVERIFY2(events.size() >= 3, qPrintable(QString::number(events.size())));
        QCOMPARE(events.first(), ClipProgress::running(id, "Preparing export.", 0.02));
        double last = 0.0;
        int exporting = 0;
        // Walks only the events between the first and the last, which must all be running
        // "Exporting." events.
        for (qsizetype i = 1; i + 1 < events.size(); ++i) {
            QCOMPARE(events[i].status(), ClipStatus::running);
            QCOMPARE(events[i].message(), QStringLiteral("Exporting."));
            QVERIFY(events[i].progress() >= last);
            last = events[i].progress();
            ++exporting;
        }
        QVERIFY(exporting >= 1);
        QCOMPARE(last, 1.0);  // progress=end arrives before the exit is judged
        const ClipProgress& done = events.last();
        QCOMPARE(done.status(), ClipStatus::complete);
        QCOMPARE(done.progress(), 1.0);
        QCOMPARE(done.message(), QStringLiteral("Complete"));
        QVERIFY(done.outputPath().has_value());
        QVERIFY2(QFileInfo(*done.outputPath()).size() > 0, qPrintable(*done.outputPath()));
    }

private slots:
    // Several tests use the "temp" folder as the runner's temporary folder, so it is made once
    // here. The real ffmpeg must be found for the encoding tests.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(m_dir.filePath("temp")));
        m_ffmpeg = fixtures::ffmpeg();
        QVERIFY(!m_ffmpeg.isEmpty());
    }

    // Each row gives a progress line, the clip's expected duration in microseconds and the
    // fraction parseProgressLine should return, with -1 standing for nullopt. For example, in the
    // "half" row 2,000,000 / 4,000,000 gives 0.5.
    void progressLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<qint64>("expectedUs");
        QTest::addColumn<double>("fraction");  // -1: none

        QTest::newRow("half") << "out_time_us=2000000" << qint64(4'000'000) << 0.5;
        // The out_time_ms key is read as microseconds too: 1,000,000 / 4,000,000 = 0.25.
        QTest::newRow("ms key is microseconds too") << "out_time_ms=1000000" << qint64(4'000'000) << 0.25;
        // Both values are cut to whole milliseconds before dividing: 1999 µs becomes 1 ms and
        // 4,000,999 µs becomes 4000 ms, so 1 / 4000 = 0.00025. Dividing the raw values would give
        // about 0.0004996.
        QTest::newRow("truncated to ms") << "out_time_us=1999" << qint64(4'000'999) << 0.00025;
        // Times past the end are clamped to 1.0, and negative times to 0.0 in the next row.
        QTest::newRow("beyond the end") << "out_time_us=9000000" << qint64(4'000'000) << 1.0;
        QTest::newRow("negative") << "out_time_us=-46000" << qint64(4'000'000) << 0.0;
        // Only whole numbers parse; "N/A" and "12.5" give no fraction rather than a guess.
        QTest::newRow("not a number") << "out_time_us=N/A" << qint64(4'000'000) << -1.0;
        QTest::newRow("fraction text") << "out_time_us=12.5" << qint64(4'000'000) << -1.0;
        // progress=end means 1.0 whatever the last time was, but the "no expected duration" row
        // shows a zero duration gives nullopt even for end.
        QTest::newRow("end") << "progress=end" << qint64(4'000'000) << 1.0;
        QTest::newRow("continue") << "progress=continue" << qint64(4'000'000) << -1.0;
        // The clock-text out_time key is ignored; only the _us and _ms keys carry a time.
        QTest::newRow("other key") << "out_time=00:00:01.000000" << qint64(4'000'000) << -1.0;
        QTest::newRow("no expected duration") << "progress=end" << qint64(0) << -1.0;
        // With a 400 µs duration, 500 µs gives 0.0 and 5000 µs gives 1.0, so a duration under a
        // millisecond still yields a clamped fraction.
        QTest::newRow("under a millisecond") << "out_time_us=500" << qint64(400) << 0.0;
        QTest::newRow("under a millisecond, past it") << "out_time_us=5000" << qint64(400) << 1.0;
    }
    void progressLines()
    {
        QFETCH(QString, line);
        QFETCH(qint64, expectedUs);
        QFETCH(double, fraction);
        const auto result = ExportRunner::parseProgressLine(line, std::chrono::microseconds(expectedUs));
        // A negative fraction in the data means the parser must return nullopt.
        if (fraction < 0) {
            QCOMPARE(result, std::nullopt);
        } else {
            QVERIFY(result.has_value());
            QCOMPARE(*result, fraction);
        }
    }

    // Both rows produce mp4; the extension column is the suffix expected on each output name.
    void exportsAccurateAndFastCopy_data()
    {
        QTest::addColumn<ProcessingMode>("mode");
        QTest::addColumn<QString>("extension");
        QTest::newRow("accurate mp4") << ProcessingMode::accurateEncode << "mp4";
        QTest::newRow("fast copy") << ProcessingMode::fastCopy << "mp4";
    }
    void exportsAccurateAndFastCopy()
    {
        QFETCH(ProcessingMode, mode);
        QFETCH(QString, extension);
        const QString input = fixtures::avMedia();
        QVERIFY(!input.isEmpty());
        // A separate output folder per data row keeps the two rows' files apart.
        const QString out = m_dir.filePath(QStringLiteral("separate/%1/out").arg(QTest::currentDataTag()));
        const QList<ClipItem> clips{clip("100", 0, 1000, "one"), clip("200", 1500, 3000, "two")};

        Recording rec;
        ExportRunner runner;
        runner.setTemporaryFolder(m_dir.filePath("temp"));
        runner.exportClips(arguments(rec, clips, input, out, quick({.mode = mode})), rec.completion());
        // exportClips returns while the run is still going, so waitForEnd has to spin the event
        // loop until the completion callback comes.
        QVERIFY(runner.isRunning());
        QVERIFY(rec.waitForEnd());
        QVERIFY2(rec.end->ok(), qPrintable(rec.end->error()));
        QVERIFY(!rec.end->value().canceled);
        QVERIFY(!runner.isRunning());

        verifyCompleteClip(rec, "100");
        verifyCompleteClip(rec, "200");
        // Each output name ends with an underscore and the clip's name, so clips "one" and "two"
        // land in different files.
        QCOMPARE(*rec.of("100").last().outputPath(), QDir(out).filePath("runner_av_one." + extension));
        QCOMPARE(*rec.of("200").last().outputPath(), QDir(out).filePath("runner_av_two." + extension));
        // Clips in list order; each command line is logged before its run.
        QCOMPARE(rec.ids(ClipStatus::complete), (QStringList{"100", "200"}));
        // At least one log line must be the real ffmpeg command line, beginning with its path and
        // -hide_banner.
        QVERIFY(std::any_of(rec.log.begin(), rec.log.end(),
                            [&](const QString& l) { return l.startsWith(m_ffmpeg + " -hide_banner"); }));
        // Only the burn-in mode pulses.
        for (const auto& e : rec.events) {
            if (e.message() == "Preparing export.") QCOMPARE(e.progress(), 0.02);
        }
    }

    // One clip fails inside ffmpeg; the run as a whole still succeeds and the next clip still
    // exports.
    void failingClipDoesNotStopTheNext()
    {
        const QString input = fixtures::avMedia();
        QVERIFY(!input.isEmpty());
        const QString out = m_dir.filePath("failing");
        // A retimed clip encodes its audio; AC-3 cannot open at 96 kHz. The
        // other clip copies its audio and exports.
        const ExportSettings settings =
            quick({.audioFormat = AudioFormat::ac3, .audioSampleRate = AudioSampleRate::hz96000});
        const QList<ClipItem> clips{retimed(clip("1", 0, 1000, "bad"), 30), clip("2", 1000, 2000, "good")};

        Recording rec;
        ExportRunner runner;
        runner.setTemporaryFolder(m_dir.filePath("temp"));
        runner.exportClips(arguments(rec, clips, input, out, settings), rec.completion());
        QVERIFY(rec.waitForEnd());
        QVERIFY2(rec.end->ok(), qPrintable(rec.end->error()));
        // A failed clip reports progress 0.0 and no output path, with the message checked below.
        const ClipProgress failed = rec.of("1").last();
        QCOMPARE(failed.status(), ClipStatus::failed);
        QCOMPARE(failed.progress(), 0.0);
        // The card names what ffmpeg refused, not only its exit code.
        QCOMPARE(failed.message(),
                 QStringLiteral("FFmpeg exited with code 1. ac3: Specified sample rate 96000 is not supported"));
        QCOMPARE(failed.outputPath(), std::nullopt);
        QVERIFY(rec.logHas("Error while opening encoder"));  // ffmpeg's error output reaches the log
        verifyCompleteClip(rec, "2");
    }

    // The input is copied into a private folder, so the shared fixture is never at risk.
    void neverOverwritesTheInput()
    {
        // Fast Copy into the input's own folder, with the input's name as the
        // clip's output name.
        QTemporaryDir dir;
        const QString input = dir.filePath("source.mp4");
        QVERIFY(QFile::copy(fixtures::avMedia(), input));
        const QByteArray before = [&] {
            QFile f(input);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        // With fast copy into the input's own folder, the name override "source" makes this clip's
        // output path equal to the input path.
        ClipItem named = clip("1", 0, 1000).copyWith({.outputFileNameOverride = QStringLiteral("source")});

        Recording rec;
        ExportRunner runner;
        runner.setTemporaryFolder(m_dir.filePath("temp"));
        runner.exportClips(arguments(rec, {named, clip("2", 1000, 2000)}, input, dir.path(),
                                     ExportSettings().copyWith({.mode = ProcessingMode::fastCopy})),
                           rec.completion());
        QVERIFY(rec.waitForEnd());
        const ClipProgress failed = rec.of("1").last();
        QCOMPARE(failed.status(), ClipStatus::failed);
        // The refusal happens before ffmpeg starts. No command wrote to source.mp4 with -y, and no
        // command with clip 1's start time of zero was logged. Clip 2 starts at 1000 ms, so its
        // command does not match.
        QVERIFY2(failed.message().contains("input"), qPrintable(failed.message()));
        QVERIFY(!rec.logHas("source.mp4 -y") && rec.log.filter(QStringLiteral("-ss 00:00:00.000")).isEmpty());
        // Refusing one clip does not stop the next.
        QCOMPARE(rec.of("2").last().status(), ClipStatus::complete);
        QFile after(input);
        QVERIFY(after.open(QIODevice::ReadOnly));
        // The input's bytes are exactly as they were before the export.
        QCOMPARE(after.readAll(), before);
    }

    // A plain file named "file" makes file/out impossible to create, so the whole export ends with
    // an error naming that path. No clip event is sent, and the runner is no longer running.
    void outputFolderThatCannotBeMadeEndsTheExport()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Recording rec;
        ExportRunner runner;
        runner.exportClips(arguments(rec, {clip("1", 0, 1000)}, fixtures::avMedia(), dir.filePath("file/out"),
                                     ExportSettings()),
                           rec.completion());
        QVERIFY(rec.waitForEnd());
        QVERIFY(!rec.end->ok());
        QVERIFY2(rec.end->error().contains(dir.filePath("file/out")), qPrintable(rec.end->error()));
        QVERIFY(rec.events.isEmpty());
        QVERIFY(!runner.isRunning());
    }

    // The four rows cover the subtitle source (an external SRT or internal stream #1) crossed with
    // whether the clips are retimed.
    void burnsInSubtitles_data()
    {
        QTest::addColumn<bool>("internal");
        QTest::addColumn<bool>("retime");
        QTest::newRow("external") << false << false;
        QTest::newRow("external retimed") << false << true;
        QTest::newRow("internal") << true << false;
        QTest::newRow("internal retimed") << true << true;
    }
    void burnsInSubtitles()
    {
        QFETCH(bool, internal);
        QFETCH(bool, retime);
        // Internal rows need media that carries a subtitle stream; external rows read cues.srt
        // from subtitlePath.
        const QString input = internal ? fixtures::subtitledMedia() : fixtures::avMedia();
        QVERIFY(!input.isEmpty());
        // The working folder's path holds every character the subtitles
        // filter would otherwise read as syntax.
        const QString temp = m_dir.filePath(QStringLiteral("odd name's,[x]:y;z/%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(temp));
        const QString root = workingFolderRoot(temp);
        const QString out = m_dir.filePath(QStringLiteral("burn/%1").arg(QTest::currentDataTag()));
        // The clip from 1000 to 3500 ms holds two cues; the clip from 3000 to 3900 ms holds none,
        // as the log checks below require.
        ClipItem withCues = clip("1", 1000, 3500, "cues");
        if (retime) withCues = retimed(withCues, 50);
        ClipItem noCues = clip("2", 3000, 3900, "none");
        if (retime) noCues = retimed(noCues, 50);

        Recording rec;
        ExportArguments args =
            arguments(rec, {withCues, noCues}, input, out, quick({.mode = ProcessingMode::burnSubtitles}));
        args.subtitlePath = fixtures::dataPath("subtitles/cues.srt");
        args.subtitleSource = internal ? SubtitleSource::internalStream(1) : SubtitleSource::externalSource();
        ExportRunner runner;
        runner.setTemporaryFolder(temp);
        runner.exportClips(std::move(args), rec.completion());
        QVERIFY(rec.waitForEnd());
        QVERIFY2(rec.end->ok(), qPrintable(rec.end->error()));

        const QString from = internal ? QStringLiteral("internal stream #1") : QStringLiteral("external SRT");
        // Retimed clips get clip-relative subtitle timing; clips at normal speed keep
        // source-relative timing.
        const QString timing = retime ? QStringLiteral("clip-relative") : QStringLiteral("source-relative");
        QVERIFY2(rec.logHas(QStringLiteral("Prepared %1 subtitle burn-in from %2: 2 cue(s).").arg(timing, from)),
                 qPrintable(rec.log.join('\n')));
        QVERIFY(rec.logHas(QStringLiteral("Prepared %1 subtitle burn-in from %2: 0 cue(s).").arg(timing, from)));
        // The no-cues warning is logged once, only for the clip whose range holds no cue.
        QCOMPARE(rec.log.count(
                     QStringLiteral("Warning: the selected subtitle source has no cues inside this clip range.")),
                 1);
        // The clip with cues burns its file in; the one without runs without
        // the subtitles filter.
        const QStringList commands = rec.log.filter(m_ffmpeg + QStringLiteral(" -hide_banner"));
        // Exactly two export commands ran, in clip order, so the indexes below match clips 1 and
        // 2.
        QCOMPARE(commands.size(), 2);
        QVERIFY(commands[0].contains("subtitles="));
        QVERIFY(!commands[1].contains("subtitles="));
        QCOMPARE(rec.ids(ClipStatus::complete), (QStringList{"1", "2"}));
        // The subtitle files went into one working folder under the root.
        const QStringList folders = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(folders.size(), 1);
        // The prepared subtitle file is named after the clip id: "1_internal.srt" or "1.srt" when
        // retimed, and "1_source_timed.srt" otherwise.
        const QString expectedFile = retime ? (internal ? "1_internal.srt" : "1.srt") : "1_source_timed.srt";
        QVERIFY(QFileInfo::exists(QDir(root).filePath(folders[0] + "/" + expectedFile)));
        if (retime) {
            // 2.5 s at 25 fps played at 50 fps lasts 1.25 s.
            QByteArray duration;
            fixtures::run(fixtures::ffprobe(),
                          {"-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1",
                           *rec.of("1").last().outputPath()},
                          &duration);
            // ffprobe's duration must be within 0.1 s of 1.25 s.
            QVERIFY2(qAbs(duration.trimmed().toDouble() - 1.25) < 0.1, duration.constData());
        }
    }

    // A stand-in ffmpeg that reports progress, logs one line, writes its
    // output and ends its output without a final line feed.
    QString fakeFfmpeg(const QString& folder, const QString& extra = {})
    {
        // The loop leaves the last argument, the output path, in $last. extra is inserted before
        // anything is printed, for example a sleep. For a 1000 ms clip, 250000 µs reads as 0.25,
        // 500000 µs as 0.5 and the final progress=end as 1.0. The one stderr line shows that error
        // output reaches the log.
        return fixtures::writeScript(folder, "ffmpeg",
                                     QStringLiteral(R"(for last; do :; done
%1
printf 'frame=1\nout_time_us=250000\nprogress=continue\n'
echo "fake log line" >&2
printf 'made' > "$last"
printf 'out_time_us=500000\nprogress=end')")
                                         .arg(extra));
    }

    void clipListChangesDuringTheRun()
    {
        QTemporaryDir dir;
        // Five chosen clips, all 0 to 1000 ms, so each run of the script reports the same
        // progress.
        const QList<ClipItem> chosen{clip("a", 0, 1000), clip("b", 0, 1000), clip("c", 0, 1000), clip("d", 0, 1000),
                                     clip("e", 0, 1000)};
        QList<ClipItem> current = chosen;
        // x is in the current list but was never chosen, so it must never be exported.
        current.append(clip("x", 0, 1000));  // in the list, not chosen

        Recording rec;
        ExportRunner runner;
        runner.setTemporaryFolder(dir.path());
        ExportArguments args = arguments(rec, chosen, fixtures::avMedia(), dir.filePath("out"),
                                         quick({.mode = ProcessingMode::fastCopy}), &current);
        args.ffmpegPath = fakeFfmpeg(dir.path());
        auto progress = args.onProgress;
        // The Recording's own handler runs first, so every event is still recorded before the list
        // is changed.
        args.onProgress = [&, progress](const ClipProgress& e) {
            progress(e);
            if (e.id() == "a" && e.message() == "Preparing export.") {
                // b and d disabled, e removed, c renamed and moved last.
                current = {current[0], current[1].copyWith({.enabled = false}), current[3].copyWith({.enabled = false}),
                           current[5], current[2].copyWith({.name = QStringLiteral("renamed")})};
            }
            if (e.id() == "a" && e.status() == ClipStatus::complete) {
                // After the rewrite index 2 holds d, which is enabled again once a completes.
                current[2] = current[2].copyWith({.enabled = true});  // d again
            }
        };
        runner.exportClips(std::move(args), rec.completion());
        QVERIFY(rec.waitForEnd(30000));
        QVERIFY(rec.end->ok());
        // The runner re-reads the current list before each clip. It exports chosen clips that are
        // still present and enabled, in the current list's order. So d comes before c, b stays off
        // and e is gone.
        QCOMPARE(rec.ids(ClipStatus::complete), (QStringList{"a", "d", "c"}));
        QVERIFY(rec.of("b").isEmpty());
        QVERIFY(rec.of("e").isEmpty());
        QVERIFY(rec.of("x").isEmpty());
        // The rename made after the run began shows up in c's output name.
        QVERIFY(rec.of("c").last().outputPath()->endsWith("_renamed.mp4"));
        // Every line, the unterminated last one included, came before the end.
        QCOMPARE(rec.of("a"), (QList<ClipProgress>{
                                  ClipProgress::running("a", "Preparing export.", 0.02),
                                  ClipProgress::running("a", "Exporting.", 0.25),
                                  ClipProgress::running("a", "Exporting.", 0.5),
                                  ClipProgress::running("a", "Exporting.", 1.0),
                                  ClipProgress({.id = "a",
                                                .status = ClipStatus::complete,
                                                .progress = 1.0,
                                                .message = "Complete",
                                                .outputPath = rec.of("a").last().outputPath()}),
                              }));
        // One stderr line for each of the three clips that ran (a, d and c).
        QCOMPARE(rec.log.count("fake log line"), 3);
    }

    // A second export asked for while a cancelled one is still finishing is refused. Once the
    // first has returned, a new export runs normally, so the cancel does not carry over.
    void secondExportIsRefusedWhileOneRuns()
    {
        QTemporaryDir dir;
        Recording first, second;
        ExportRunner runner;
        runner.setTemporaryFolder(dir.path());
        ExportArguments args = arguments(first, {clip("a", 0, 1000)}, fixtures::avMedia(), dir.filePath("out"),
                                         quick({.mode = ProcessingMode::fastCopy}));
        // The sleep keeps the first run busy while cancel and the second exportClips call happen.
        args.ffmpegPath = fakeFfmpeg(dir.path(), "sleep 0.5");
        // args is passed by copy here; it is rebuilt below for the third run.
        runner.exportClips(args, first.completion());
        // After a cancel the first is still returning.
        runner.cancel();
        runner.exportClips(arguments(second, {clip("b", 0, 1000)}, fixtures::avMedia(), dir.filePath("out"), quick()),
                           second.completion());
        QVERIFY(second.waitForEnd(30000));
        QVERIFY(!second.end->ok());
        QCOMPARE(second.end->error(), QStringLiteral("An export is already running."));
        // The refused export sends no clip events, only the error to its completion.
        QVERIFY(second.events.isEmpty());
        QVERIFY(first.waitForEnd(30000));
        QVERIFY(first.end->ok());
        QVERIFY(first.end->value().canceled);
        // The cancelled clip ends as skipped, not failed.
        QCOMPARE(first.ids(ClipStatus::skipped), QStringList{"a"});

        // Once it has returned, the next export runs, not cancelled.
        Recording third;
        args = arguments(third, {clip("c", 0, 1000)}, fixtures::avMedia(), dir.filePath("out"),
                         quick({.mode = ProcessingMode::fastCopy}));
        args.ffmpegPath = fakeFfmpeg(dir.path());
        runner.exportClips(args, third.completion());
        QVERIFY(third.waitForEnd(30000));
        QVERIFY(third.end->ok() && !third.end->value().canceled);
        QCOMPARE(third.ids(ClipStatus::complete), QStringList{"c"});
    }

    // An empty script means ffmpegPath names a file that does not exist. For that row only a
    // non-empty message is required.
    void processFailures_data()
    {
        QTest::addColumn<QString>("script");  // empty: no program at all
        QTest::addColumn<QString>("message");
        QTest::newRow("exit code") << "exit 3"
                                   << "FFmpeg exited with code 3.";
        // The last line that names a reason, not the summaries after it.
        QTest::newRow("reason") << "printf 'Input #0, lavfi\\n[libx264 @ 0x5624bb8] width not divisible by 2 "
                                   "(275x269)\\nError initializing output stream 0:0 -- Error while opening encoder\\n"
                                   "Conversion failed!\\n' >&2; exit 1"
                                << "FFmpeg exited with code 1. libx264: width not divisible by 2 (275x269)";
        // The shell kills itself with a signal, which is reported as a crash instead of as an exit
        // code.
        QTest::newRow("crash") << "kill -SEGV $$"
                               << "FFmpeg crashed.";
        QTest::newRow("cannot start") << QString() << QString();
    }
    void processFailures()
    {
        QFETCH(QString, script);
        QFETCH(QString, message);
        QTemporaryDir dir;
        Recording rec;
        ExportRunner runner;
        runner.setTemporaryFolder(dir.path());
        ExportArguments args = arguments(rec, {clip("a", 0, 1000), clip("b", 0, 1000)}, fixtures::avMedia(),
                                         dir.filePath("out"), quick({.mode = ProcessingMode::fastCopy}));
        args.ffmpegPath =
            script.isEmpty() ? dir.filePath("missing-ffmpeg") : fixtures::writeScript(dir.path(), "ffmpeg", script);
        runner.exportClips(args, rec.completion());
        QVERIFY(rec.waitForEnd(30000));
        QVERIFY(rec.end->ok());
        // Every clip fails the same way; a process failure fails each clip but not the export as a
        // whole.
        QCOMPARE(rec.ids(ClipStatus::failed), (QStringList{"a", "b"}));
        const QString text = rec.of("a").last().message();
        if (message.isEmpty()) {
            QVERIFY(!text.isEmpty());
        } else {
            QCOMPARE(text, message);
        }
    }

    void cancelDuringFfmpeg()
    {
        const QString input = fixtures::longMedia();
        QVERIFY(!input.isEmpty());
        // Clip a is 20 s at the veryslow preset, so ffmpeg is still encoding when the cancel
        // comes.
        const QList<ClipItem> clips{clip("a", 0, 20000), clip("b", 0, 1000), clip("c", 1000, 2000)};
        // The current list has its own order; skipped events follow it.
        QList<ClipItem> current{clips[0], clips[2], clips[1]};

        Recording rec;
        ExportRunner runner;
        runner.setTemporaryFolder(m_dir.filePath("temp"));
        ExportArguments args =
            arguments(rec, clips, input, m_dir.filePath("cancel"),
                      ExportSettings().copyWith({.encoderPreset = QStringLiteral("veryslow")}), &current);
        qint64 pid = 0;
        auto progress = args.onProgress;
        args.onProgress = [&, progress](const ClipProgress& e) {
            progress(e);
            // On the first "Exporting." event, the pid of the running ffmpeg child is kept and the
            // run is cancelled. Once pid is non-zero this runs no more.
            if (e.message() == "Exporting." && !pid) {
                pid = fixtures::ffmpegChildren().value(0);
                runner.cancel();
            }
        };
        runner.exportClips(std::move(args), rec.completion());
        QVERIFY(rec.waitForEnd());
        QVERIFY2(rec.end->ok(), qPrintable(rec.end->error()));
        QVERIFY(rec.end->value().canceled);
        QVERIFY(pid > 0);
        // The cancelled ffmpeg process has exited, and no ffmpeg child is left.
        QVERIFY(fixtures::processGone(pid));
        QVERIFY(fixtures::ffmpegChildren().isEmpty());

        // The clip that was running is reported as skipped along with the waiting ones, in the
        // current list's order a, c, b.
        QCOMPARE(rec.ids(ClipStatus::skipped), (QStringList{"a", "c", "b"}));
        for (const QString id : {"a", "b", "c"}) {
            // A skipped event carries the default progress and no output path.
            QCOMPARE(rec.of(id).last(),
                     ClipProgress({.id = id, .status = ClipStatus::skipped, .message = "Export canceled."}));
        }
        QVERIFY(rec.ids(ClipStatus::failed).isEmpty());
    }

    void cancelDuringSubtitlePreparation()
    {
        // A stand-in ffmpeg whose subtitle extraction takes 2 s.
        QTemporaryDir dir;
        // This script sleeps 2 s and then writes a one-cue SRT to its last argument, so subtitle
        // preparation from the internal stream takes that long.
        const QString fake = fixtures::writeScript(dir.path(), "ffmpeg", R"(for last; do :; done
sleep 2
printf '1\n00:00:00,000 --> 00:00:09,000\nx\n' > "$last")");
        const QList<ClipItem> clips{clip("a", 0, 1000), clip("b", 1000, 2000)};

        Recording rec;
        ExportRunner runner;
        runner.setTemporaryFolder(dir.path());
        ExportArguments args = arguments(rec, clips, fixtures::avMedia(), dir.filePath("out"),
                                         ExportSettings().copyWith({.mode = ProcessingMode::burnSubtitles}));
        args.ffmpegPath = fake;
        args.subtitleSource = SubtitleSource::internalStream(3);
        auto progress = args.onProgress;
        args.onProgress = [&, progress](const ClipProgress& e) {
            progress(e);
            // Clip a's preparation events come at 0.02, 0.035 and 0.05, so the cancel fires at
            // 0.05 while the subtitles are still being prepared.
            if (e.progress() > 0.04 && e.status() == ClipStatus::running) runner.cancel();
        };
        QElapsedTimer timer;
        timer.start();
        runner.exportClips(std::move(args), rec.completion());
        QVERIFY(rec.waitForEnd(30000));
        QVERIFY(rec.end->ok());

        const QList<ClipProgress> a = rec.of("a");
        // Three preparation events and the skip: no "Exporting." event, because the cancel stopped
        // the clip before its export command.
        QCOMPARE(a.size(), 4);
        QCOMPARE(a[0], ClipProgress::running("a", "Preparing export.", 0.02));
        QCOMPARE(a[1], ClipProgress::running("a", "Preparing export.", 0.035));
        QCOMPARE(a[2], ClipProgress::running("a", "Preparing export.", 0.05));
        QCOMPARE(a[3].status(), ClipStatus::skipped);
        QCOMPARE(a[3].message(), QStringLiteral("Export canceled."));
        // Clip b never started, so its only event is the skip.
        QCOMPARE(rec.of("b"), (QList<ClipProgress>{ClipProgress(
                                  {.id = "b", .status = ClipStatus::skipped, .message = "Export canceled."})}));
        QVERIFY(rec.log.filter("-hide_banner -y -nostdin").isEmpty());  // no export command ran
    }

    // Below-normal priority must reach every thread of the ffmpeg process, not just its main
    // thread.
    void priorityAppliesToEveryThread()
    {
        const QString input = fixtures::longMedia();
        QVERIFY(!input.isEmpty());
        Recording rec;
        ExportRunner runner;
        runner.setTemporaryFolder(m_dir.filePath("temp"));
        ExportArguments args = arguments(rec, {clip("p", 0, 20000)}, input, m_dir.filePath("priority"),
                                         ExportSettings().copyWith({.encoderPreset = QStringLiteral("veryslow"),
                                                                    .encodingPriority = EncodingPriority::belowNormal}));
        // The test process's own nice value is recorded to show it is unchanged afterwards.
        const int parentNice = ::getpriority(PRIO_PROCESS, 0);
        QList<int> nice;
        auto progress = args.onProgress;
        args.onProgress = [&, progress](const ClipProgress& e) {
            progress(e);
            if (e.message() == "Exporting." && nice.isEmpty()) {
                // The per-thread nice values of the first ffmpeg child are read while it encodes,
                // then the run is cancelled so the long clip does not finish.
                if (const qint64 pid = fixtures::ffmpegChildren().value(0)) nice = fixtures::threadNiceValues(pid);
                runner.cancel();
            }
        };
        runner.exportClips(std::move(args), rec.completion());
        QVERIFY(rec.waitForEnd());
        QVERIFY2(nice.size() > 1, qPrintable(QString::number(nice.size())));  // libx264 runs threads
        // Below-normal shows up as nice 10 on every thread.
        for (int value : nice) QCOMPARE(value, 10);
        // No priority failure was logged on this run.
        QVERIFY2(!rec.logHas("Could not set"), qPrintable(rec.log.join('\n')));
        QCOMPARE(::getpriority(PRIO_PROCESS, 0), parentNice);
    }

    void priorityFailureIsLogged()
    {
        auto setter = std::make_shared<FailingSetter>();
        Recording rec;
        ExportRunner runner;
        runner.setPrioritySetter(setter);
        runner.setTemporaryFolder(m_dir.filePath("temp"));
        // The clip name "Intro" and the High label both appear in the logged failure line checked
        // below.
        runner.exportClips(arguments(rec, {clip("1", 0, 500, "Intro")}, fixtures::avMedia(),
                                     m_dir.filePath("failing-priority"),
                                     ExportSettings().copyWith({.mode = ProcessingMode::fastCopy,
                                                                .encodingPriority = EncodingPriority::high})),
                           rec.completion());
        QVERIFY(rec.waitForEnd());
        // apply is called once for the single clip.
        QCOMPARE(setter->applied, 1);
        QVERIFY(
            rec.log.contains("Could not set Intro priority to High: continuing with the current process priority."));
        // A priority failure is only logged; the clip still completes.
        QCOMPARE(rec.of("1").last().status(), ClipStatus::complete);
    }

    void theTemporaryNameKeepsTheFolderAndExtension_data()
    {
        QTest::addColumn<QString>("finalPath");
        QTest::newRow("plain") << "/out/clip one.mp4";
        QTest::newRow("two dots") << "/out/a.b.mkv";
        QTest::newRow("hidden name") << "/out/.clip.mp4";
        // 251 characters plus ".mp4" is 255, the longest file name the test accepts.
        QTest::newRow("at the name limit") << "/out/" + QString(251, u'x') + ".mp4";
        // Characters outside ASCII take more than one UTF-8 byte each, so this name is much longer
        // in bytes than in characters.
        QTest::newRow("wide characters at the limit")
            << "/out/" + QString(80, QChar(0x00e9)) + QString(20, QChar(0x6f22)) + ".mov";
    }
    void theTemporaryNameKeepsTheFolderAndExtension()
    {
        QFETCH(QString, finalPath);
        const QString temporary = ExportRunner::temporaryOutputPath(finalPath);
        const QFileInfo info(temporary);
        QCOMPARE(info.path(), QFileInfo(finalPath).path());
        QCOMPARE(info.suffix(), QFileInfo(finalPath).suffix());
        // The temporary name is hidden, with a leading dot, and is marked with ".part-". The final
        // suffix stays last, so ffmpeg still picks the container from it.
        QVERIFY(info.fileName().startsWith(u'.'));
        QVERIFY(info.fileName().contains(".part-"));
        // The limit is measured in UTF-8 bytes, not characters, and must stay within 255.
        QVERIFY2(info.fileName().toUtf8().size() <= 255, qPrintable(QString::number(info.fileName().toUtf8().size())));
        // Two calls for the same path give different names, so two runs never share a temporary
        // file.
        QVERIFY(ExportRunner::temporaryOutputPath(finalPath) != temporary);
    }

    // ffmpeg ends with 0 when the folder it writes into is removed while it
    // runs, and no file is left: the clip fails naming it, the next clip
    // makes the folder again, and a retry writes it.
    void aClipWhoseFolderIsRemovedFailsAndTheNextMakesItAgain()
    {
        const QString input = fixtures::longMedia();
        QVERIFY(!input.isEmpty());
        QTemporaryDir dir;
        const QString out = dir.filePath("out");
        const ExportSettings settings = ExportSettings().copyWith({.encoderPreset = QStringLiteral("veryslow")});
        const QList<ClipItem> clips{clip("a", 0, 8000, "gone"), clip("b", 8000, 8200, "next")};
        // The path clip a would be written to, built the same way the runner builds it, so the
        // failure message can be matched against it.
        const QString lost = FfmpegCommandBuilder().makeOutputPath(clips[0], input, out, settings);

        Recording rec;
        ExportRunner runner;
        runner.setTemporaryFolder(dir.path());
        ExportArguments args = arguments(rec, clips, input, out, settings);
        bool removed = false;
        auto progress = args.onProgress;
        args.onProgress = [&, progress](const ClipProgress& e) {
            progress(e);
            // The whole output folder is removed at a's first "Exporting." event. removed is only
            // set if the removal succeeded.
            if (e.id() == "a" && e.message() == "Exporting." && !removed) removed = QDir(out).removeRecursively();
        };
        runner.exportClips(std::move(args), rec.completion());
        QVERIFY(rec.waitForEnd());
        QVERIFY2(rec.end->ok(), qPrintable(rec.end->error()));
        QVERIFY(removed);
        const ClipProgress failed = rec.of("a").last();
        QCOMPARE(failed.status(), ClipStatus::failed);
        // The message names the lost file with the platform's separators.
        QVERIFY2(failed.message().contains(QDir::toNativeSeparators(lost)), qPrintable(failed.message()));
        QCOMPARE(failed.outputPath(), std::nullopt);
        verifyCompleteClip(rec, "b");
        // After b, the folder holds only b's output, with no partial file left from a.
        QCOMPARE(entries(out), QStringList{QFileInfo(*rec.of("b").last().outputPath()).fileName()});

        Recording retry;
        // The same runner, reused for one clip, writes the file that was lost.
        runner.exportClips(arguments(retry, {clips[0]}, input, out, quick()), retry.completion());
        QVERIFY(retry.waitForEnd());
        QCOMPARE(retry.of("a").last().status(), ClipStatus::complete);
        QVERIFY(QFileInfo(lost).size() > 0);
    }

    // On a nearly full disk a failed clip's partial file would take the room
    // the next clip needs: it is gone before the next clip starts, and the
    // clips that fit are written.
    void aFailedClipsPartialFileIsGoneBeforeTheNextClip()
    {
        const QString input = fixtures::avMedia();
        QVERIFY(!input.isEmpty());
        QTemporaryDir dir;
        const QString out = dir.filePath("out");
        const QList<ClipItem> clips{clip("big", 0, 4000, "big"), clip("small", 0, 200, "small"),
                                    clip("big2", 0, 4000, "big2")};
        Recording rec;
        ExportRunner runner;
        runner.setTemporaryFolder(dir.path());
        // Each file ffmpeg writes is capped at 48 × 1024 = 49,152 bytes. The 4 s clips pass that,
        // while the 200 ms clip fits.
        runner.setPrioritySetter(std::make_shared<FileSizeLimit>(48 * 1024));
        ExportArguments args = arguments(rec, clips, input, out, quick());
        QHash<QString, QStringList> atStart;
        auto progress = args.onProgress;
        args.onProgress = [&, progress](const ClipProgress& e) {
            progress(e);
            // Records the output folder's contents at each clip's "Preparing export." event,
            // before that clip writes anything.
            if (e.message() == "Preparing export.") atStart.insert(e.id(), entries(out));
        };
        runner.exportClips(std::move(args), rec.completion());
        QVERIFY(rec.waitForEnd());
        QVERIFY2(rec.end->ok(), qPrintable(rec.end->error()));
        QCOMPARE(rec.of("big").last().status(), ClipStatus::failed);
        QVERIFY2(rec.logHas("File too large"), qPrintable(rec.log.join('\n')));
        // Nothing from the failed big clip is left when small starts.
        QCOMPARE(atStart.value("small"), QStringList());
        verifyCompleteClip(rec, "small");
        const QString small = QFileInfo(*rec.of("small").last().outputPath()).fileName();
        // When big2 starts, only small's finished file is there.
        QCOMPARE(atStart.value("big2"), QStringList{small});
        QCOMPARE(rec.of("big2").last().status(), ClipStatus::failed);
        // big2's partial file is gone too, so only small's output remains.
        QCOMPARE(entries(out), QStringList{small});
    }

    // "Overwrite" and then a run that does not end well: the older file is
    // left as it was, and no temporary file stays beside it.
    void anOverwrittenFileSurvivesAFailedRun_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("joined");
        QTest::newRow("ffmpeg killed") << "kill" << false;
        QTest::newRow("cancel") << "cancel" << false;
        QTest::newRow("joined, cancel during the join") << "cancel" << true;
        QTest::newRow("joined, ffmpeg killed during the loudness pass") << "kill" << true;
    }
    void anOverwrittenFileSurvivesAFailedRun()
    {
        QFETCH(QString, how);
        QFETCH(bool, joined);
        QTemporaryDir dir;
        const QString out = dir.filePath("out");
        QVERIFY(QDir().mkpath(out));
        // Joined rows use the short AV media; the separate rows encode 20 s of long media at
        // veryslow, so there is time to act.
        const QString input = joined ? fixtures::avMedia() : fixtures::longMedia();
        QVERIFY(!input.isEmpty());
        // Loudness normalization is on only in the joined kill row, which adds a normalization
        // pass as the last step that writes the file.
        const ExportSettings settings =
            joined ? quick({.audioNormalization = how == "kill", .exportOutputType = ExportOutputType::joined})
                   : ExportSettings().copyWith({.encoderPreset = QStringLiteral("veryslow")});
        const QList<ClipItem> clips = joined ? QList<ClipItem>{clip("a", 0, 2000, "one"), clip("b", 2000, 4000, "two")}
                                             : QList<ClipItem>{clip("a", 0, 20000, "one")};
        const FfmpegCommandBuilder builder;
        // target is the path the export would write. It is filled first with a copy of the
        // fixture, as a file from an earlier export would be.
        const QString target = joined ? builder.makeJoinedOutputPath(input, std::nullopt, out, settings)
                                      : builder.makeOutputPath(clips[0], input, out, settings);
        QVERIFY(QFile::copy(fixtures::avMedia(), target));
        const QByteArray before = sha256(target);

        Recording rec;
        ExportRunner runner;
        runner.setTemporaryFolder(dir.path());
        ExportArguments args = arguments(rec, clips, input, out, settings);
        // Separate: while the clip is encoded. Joined: at the first progress
        // line of the last step, which writes the file.
        const QString lastStep = !joined ? QString() : how == "kill" ? "Normalizing joined audio." : "Joining clips.";
        // Separate rows act on the first "Exporting." event. Joined rows wait until the message
        // naming their last step has been seen.
        bool inLastStep = !joined;
        bool acted = false;
        auto progress = args.onProgress;
        args.onProgress = [&, progress](const ClipProgress& e) {
            progress(e);
            if (e.message() == lastStep) inLastStep = true;
            // Acts only once, on the first "Exporting." progress event of the last step.
            if (acted || !inLastStep || e.message() != "Exporting.") return;
            acted = true;
            if (how == "cancel") return runner.cancel();
            const qint64 pid = fixtures::ffmpegChildren().value(0);
            // SIGKILL ends ffmpeg at once, without letting it finish the file.
            if (pid > 0) ::kill(pid_t(pid), SIGKILL);
        };
        if (joined) {
            runner.exportJoinedClips(std::move(args), rec.completion());
        } else {
            runner.exportClips(std::move(args), rec.completion());
        }
        QVERIFY(rec.waitForEnd());
        QVERIFY2(rec.end->ok(), qPrintable(rec.end->error()));
        QVERIFY(acted);
        QVERIFY(rec.ids(ClipStatus::complete).isEmpty());
        // The older file has the same hash as before the run.
        QCOMPARE(sha256(target), before);
        // The target is the only entry, so no hidden temporary file is left beside it.
        QCOMPARE(entries(out), QStringList{QFileInfo(target).fileName()});
    }

    // A joined export's segments go with its working folder, however it
    // ends; while it runs the folder is locked as in use.
    void theJoinedWorkingFolderGoesWhenTheRunEnds_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::newRow("complete") << "complete";
        QTest::newRow("failed") << "failed";
        QTest::newRow("cancelled") << "cancelled";
    }
    void theJoinedWorkingFolderGoesWhenTheRunEnds()
    {
        QFETCH(QString, outcome);
        QTemporaryDir dir;
        const QString out = dir.filePath("out");
        // A retimed clip encodes its audio, and AC-3 cannot open at 96 kHz.
        const ExportSettings settings = outcome == "failed" ? quick({.audioFormat = AudioFormat::ac3,
                                                                     .audioSampleRate = AudioSampleRate::hz96000,
                                                                     .exportOutputType = ExportOutputType::joined})
                                                            : quick({.exportOutputType = ExportOutputType::joined});
        // In the failed row, b is retimed so it encodes AC-3 audio at 96 kHz and fails.
        const QList<ClipItem> clips{clip("a", 0, 1000, "one"), outcome == "failed"
                                                                   ? retimed(clip("b", 1000, 2000, "two"), 30)
                                                                   : clip("b", 1000, 2000, "two")};
        Recording rec;
        ExportRunner runner;
        runner.setTemporaryFolder(dir.path());
        ExportArguments args = arguments(rec, clips, fixtures::avMedia(), out, settings);
        QStringList locked;
        auto progress = args.onProgress;
        args.onProgress = [&, progress](const ClipProgress& e) {
            progress(e);
            // At a's "Ready to join." event, the joined working folders holding the runner's lock
            // file are collected, then the cancelled row cancels.
            if (e.id() != "a" || e.message() != "Ready to join.") return;
            for (const QString& name : joinedFolders(dir.path())) {
                const QDir folder(QDir(workingFolderRoot(dir.path())).filePath(name));
                if (QFileInfo::exists(folder.filePath(ExportRunner::workingFolderLockName()))) locked << name;
            }
            if (outcome == "cancelled") runner.cancel();
        };
        runner.exportJoinedClips(std::move(args), rec.completion());
        QVERIFY(rec.waitForEnd());
        QVERIFY2(rec.end->ok(), qPrintable(rec.end->error()));
        // Exactly one joined working folder was locked while the run was in progress.
        QCOMPARE(locked.size(), 1);
        // In a joined export both clips end with the same status.
        const ClipStatus expected = outcome == "complete" ? ClipStatus::complete
                                    : outcome == "failed" ? ClipStatus::failed
                                                          : ClipStatus::skipped;
        QCOMPARE(rec.of("a").last().status(), expected);
        QCOMPARE(rec.of("b").last().status(), expected);
        // The joined working folder is gone whatever the outcome.
        QCOMPARE(joinedFolders(dir.path()), QStringList());
        // The output folder holds the joined file only when the run completed.
        QCOMPARE(entries(out).size(), outcome == "complete" ? 1 : 0);
    }

    // Start-up clears the folders of joined runs whose process is gone, and
    // only those.
    void staleJoinedWorkingFoldersAreCleared()
    {
        QTemporaryDir dir;
        const QDir root(ensureWorkingFolderRoot(dir.path()));
        // Four folders each hold a one-byte segment. thumbs is not a joined_ folder, so it must
        // never be cleared.
        for (const QString name : {"joined_1", "joined_2", "joined_3", "thumbs"}) {
            QVERIFY(root.mkpath(name + "/inner"));
            QFile segment(root.filePath(name + "/inner/segment_0000.mp4"));
            QVERIFY(segment.open(QIODevice::WriteOnly));
            segment.write("x");
        }
        const QString lockName = ExportRunner::workingFolderLockName();
        // joined_1: locked by a process that has ended.
        QProcess ended;
        // true exits at once, which yields the pid of a process that has ended.
        ended.start("true", {});
        QVERIFY(ended.waitForStarted());
        const qint64 deadPid = ended.processId();
        QVERIFY(ended.waitForFinished());
        QList<QByteArray> lines;
        {
            // A lock file of this process, rewritten with the ended one's id.
            QLockFile lock(dir.filePath("model.lock"));
            QVERIFY(lock.tryLock(0));
            QFile model(dir.filePath("model.lock"));
            QVERIFY(model.open(QIODevice::ReadOnly));
            lines = model.readAll().split('\n');
        }
        QVERIFY(lines.size() >= 3);
        // The first line holds the owner's pid; replacing it makes joined_1 look locked by the
        // ended process.
        lines[0] = QByteArray::number(deadPid);
        QFile deadLock(root.filePath("joined_1/" + lockName));
        QVERIFY(deadLock.open(QIODevice::WriteOnly));
        deadLock.write(lines.join('\n'));
        deadLock.close();
        // joined_2: held by a running export (this process); joined_3: no lock.
        QLockFile held(root.filePath("joined_2/" + lockName));
        // A stale lock time of zero stops the lock from being judged stale by its age, so joined_2
        // counts as held for as long as this process lives.
        held.setStaleLockTime(0);
        QVERIFY(held.tryLock(0));

        ExportRunner::clearStaleWorkingFolders(dir.path());
        // Only joined_1 goes, since its owner has ended. joined_2 is held by a live process,
        // joined_3 has no lock and thumbs is not a joined folder.
        QCOMPARE(root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
                 (QStringList{"joined_2", "joined_3", "thumbs"}));
        QVERIFY(QFileInfo::exists(root.filePath("joined_2/inner/segment_0000.mp4")));
    }

    // Destroying the runner mid-export kills its ffmpeg child and calls no callback afterwards.
    void destroyingTheRunnerKillsFfmpeg()
    {
        const QString input = fixtures::longMedia();
        Recording rec;
        auto runner = std::make_unique<ExportRunner>();
        runner->setTemporaryFolder(m_dir.filePath("temp"));
        ExportArguments args = arguments(rec, {clip("d", 0, 20000)}, input, m_dir.filePath("destroyed"),
                                         ExportSettings().copyWith({.encoderPreset = QStringLiteral("veryslow")}));
        runner->exportClips(std::move(args), rec.completion());
        // Waits up to 60 s for the clip to reach "Exporting.", so ffmpeg is running when the
        // runner is destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(!rec.of("d").isEmpty() && rec.of("d").last().message() == "Exporting.", 60000);
        const qint64 pid = fixtures::ffmpegChildren().value(0);
        QVERIFY(pid > 0);
        runner.reset();
        QVERIFY(fixtures::processGone(pid));
        // Pending events are processed to show that no completion was queued for after the runner
        // was gone.
        QCoreApplication::processEvents();
        QVERIFY(!rec.end);  // nothing reaches the caller after the runner is gone
    }
};

QTEST_GUILESS_MAIN(ExportRunnerTest)
#include "test_export_runner.moc"
