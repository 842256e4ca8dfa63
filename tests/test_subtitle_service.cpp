/*
 * Exercises SubtitleService's asynchronous subtitle jobs: cutting an SRT file to a clip's window,
 * either in source time or moved to clip time and scaled, counting cues, and pulling an embedded
 * subtitle stream out of a media file with ffmpeg. Every call goes through await, which hands the
 * service a short-lived QObject context and a completion callback, then spins the event loop until
 * the Outcome arrives. Each slot writes only into its own QTemporaryDir, while one SubtitleService
 * object serves all slots. Outputs are compared byte for byte, so SRT numbering, comma decimals
 * and the blank line after each cue all count.
 */
#include <QtTest>

#include "support/media_fixtures.h"
#include "services/subtitle_service.h"

using namespace pellorin;
using std::chrono::milliseconds;

namespace {

// Clip bounds are given in milliseconds because that is the resolution of SRT times; only the id
// and the window matter to the service here.
ClipItem clip(const QString& id, qint64 startMs, qint64 endMs)
{
    return ClipItem({.id = id, .start = milliseconds(startMs), .end = milliseconds(endMs), .name = "c"});
}

// Yields an empty array when the file cannot be opened, so a missing output reads the same as an
// empty one; tests that care check existence separately.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns an empty path when the file cannot be opened or is written short, so a failed write
// shows up as an empty string to the caller.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
    return path;
}

// A small MKV with video (stream 0) and the cues of
// tests/data/subtitles/cues.srt as an SRT stream (1). No audio: an encoder
// delay would shift the file's times.
QString mediaWithSubtitles()
{
    // Six seconds of 25 fps video with a keyframe every 25 frames, so keyframes fall on whole
    // seconds; the SRT stream is mapped in as the second input, which makes it stream 1.
    return fixtures::media(QStringLiteral("subtitled.mkv"),
                           {"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=6", "-i",
                            fixtures::dataPath("subtitles/cues.srt"), "-map", "0", "-map", "1", "-c:v", "libx264",
                            "-preset", "ultrafast", "-g", "25", "-c:s", "srt"});
}

}  // namespace

// Each slot drives one asynchronous service call, or a chain of them, and checks both the returned
// path and the file contents.
class SubtitleServiceTest : public QObject {
    Q_OBJECT

    template <typename T, typename Call>
    Outcome<T> await(Call call)
    {
        // Stays empty until the service calls back; the callback captures it by reference, so it
        // must outlive the wait below.
        std::optional<Outcome<T>> result;
        QObject context;
        // The context object lives only for this call, so it is gone once await returns.
        call(&context, [&result](const Outcome<T>& outcome) { result = outcome; });
        // QTRY macros bail out with a bare return, which cannot compile in a function returning
        // Outcome, so the wait runs inside a void lambda; it polls for up to 60 seconds.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 60000); }();
        // After a timeout the failed QTRY has already marked the test failed; the failure Outcome
        // just gives the caller something to return.
        return result.value_or(Outcome<T>::failure(QStringLiteral("timed out")));
    }

    // Shared by every slot; each job's inputs and outputs are named by clip id inside that slot's
    // directory.
    SubtitleService m_service;

private slots:
    void windowedFiles()
    {
        QTemporaryDir dir;
        const QString srt = fixtures::dataPath("subtitles/cues.srt");
        const QString folder = dir.filePath("made/on/demand");
        // Window 1000 to 4500 ms; the third cue's end is cut to 4500, the clip's end.
        const ClipItem c = clip("1712345678901234", 1000, 4500);

        // The target folder does not exist yet, so this also checks that the service creates the
        // missing levels.
        auto source = await<QString>(
            [&](QObject* ctx, auto done) { m_service.writeSourceTimedSubtitle(c, srt, folder, ctx, done); });
        QVERIFY2(source.ok(), qPrintable(source.error()));
        // Source-timed output is named from the clip id plus "_source_timed.srt" and keeps the
        // original timestamps.
        QCOMPARE(source.value(), QDir(folder).filePath("1712345678901234_source_timed.srt"));
        QCOMPARE(readAll(source.value()), QByteArray("1\n00:00:01,000 --> 00:00:01,500\nFirst\n\n"
                                                     "2\n00:00:02,000 --> 00:00:03,000\nSecond\n\n"
                                                     "3\n00:00:04,000 --> 00:00:04,500\nThird line\n\n"));

        // The factor 1.25 multiplies clip-relative times, e.g. the second cue at 2000 ms becomes
        // (2000 - 1000) × 1.25 = 1250 ms and the third cue's end 4500 becomes 3500 × 1.25 = 4375
        // ms.
        auto shifted = await<QString>(
            [&](QObject* ctx, auto done) { m_service.writeShiftedSubtitle(c, srt, folder, 1.25, ctx, done); });
        QVERIFY2(shifted.ok(), qPrintable(shifted.error()));
        QCOMPARE(shifted.value(), QDir(folder).filePath("1712345678901234.srt"));
        QCOMPARE(readAll(shifted.value()), QByteArray("1\n00:00:00,000 --> 00:00:00,625\nFirst\n\n"
                                                      "2\n00:00:01,250 --> 00:00:02,500\nSecond\n\n"
                                                      "3\n00:00:03,750 --> 00:00:04,375\nThird line\n\n"));

        // Counts cues in the shifted output, which must still hold all three.
        auto count = await<int>([&](QObject* ctx, auto done) { m_service.countCues(shifted.value(), ctx, done); });
        QCOMPARE(count.value(), 3);
    }

    // A window with no cues must still produce a file, left empty rather than absent.
    void emptyWindowWritesEmptyFile()
    {
        QTemporaryDir dir;
        auto made = await<QString>([&](QObject* ctx, auto done) {
            m_service.writeSourceTimedSubtitle(clip("a", 5500, 9000), fixtures::dataPath("subtitles/cues.srt"),
                                               dir.path(), ctx, done);
        });
        QVERIFY(made.ok());
        // Checked apart from the contents because readAll also returns empty for a file that was
        // never written.
        QVERIFY(QFileInfo::exists(made.value()));
        QCOMPARE(readAll(made.value()), QByteArray());
        auto count = await<int>([&](QObject* ctx, auto done) { m_service.countCues(made.value(), ctx, done); });
        QCOMPARE(count.value(), 0);
    }

    // Four failure paths: missing input, bytes that are not UTF-8, an output folder that cannot be
    // created, and counting a file that does not exist.
    void failures()
    {
        QTemporaryDir dir;
        // The error must name the missing input path.
        auto missing = await<QString>([&](QObject* ctx, auto done) {
            m_service.writeSourceTimedSubtitle(clip("a", 0, 1000), dir.filePath("none.srt"), dir.path(), ctx, done);
        });
        QVERIFY(!missing.ok());
        QVERIFY2(missing.error().contains(dir.filePath("none.srt")), qPrintable(missing.error()));

        // 0xE9 on its own is not valid UTF-8, so decoding this cue text must fail.
        const QString latin1 = writeFile(dir.filePath("latin1.srt"), "1\n00:00:00,000 --> 00:00:01,000\n\xE9t\xE9\n");
        auto invalid = await<QString>([&](QObject* ctx, auto done) {
            m_service.writeShiftedSubtitle(clip("a", 0, 1000), latin1, dir.path(), 1.0, ctx, done);
        });
        QVERIFY(!invalid.ok());
        QVERIFY2(invalid.error().contains("UTF-8"), qPrintable(invalid.error()));

        // A folder that cannot be made: a file stands in its way.
        writeFile(dir.filePath("blocker"), "x");
        // mkpath cannot create "blocker/sub" because "blocker" is a regular file.
        auto blocked = await<QString>([&](QObject* ctx, auto done) {
            m_service.writeSourceTimedSubtitle(clip("a", 0, 1000), fixtures::dataPath("subtitles/cues.srt"),
                                               dir.filePath("blocker/sub"), ctx, done);
        });
        QVERIFY(!blocked.ok());

        // A missing file counts as zero cues; only the value is checked here, not whether the
        // Outcome is a failure.
        auto count =
            await<int>([&](QObject* ctx, auto done) { m_service.countCues(dir.filePath("gone.srt"), ctx, done); });
        QCOMPARE(count.value(), 0);
    }

    // The clip id holds parent-directory steps and quote characters, yet the output must land
    // inside the given folder.
    void unsafeClipIdStaysInFolder()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("work");
        auto made = await<QString>([&](QObject* ctx, auto done) {
            m_service.writeSourceTimedSubtitle(clip("../../x'y\"", 0, 2000), fixtures::dataPath("subtitles/cues.srt"),
                                               folder, ctx, done);
        });
        QVERIFY2(made.ok(), qPrintable(made.error()));
        const QFileInfo info(made.value());
        // The file sits directly in "work", not above it.
        QCOMPARE(info.absolutePath(), folder);
        QVERIFY(info.fileName().startsWith("clip_"));
        QVERIFY(info.fileName().endsWith("_source_timed.srt"));
        // Nothing was written beside "work" in the temporary directory.
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"work"});
    }

    // Needs a working ffmpeg and the generated MKV; the subtitle track is stream 1.
    void extractsInternalStream()
    {
        const QString media = mediaWithSubtitles();
        QVERIFY(!media.isEmpty());
        QTemporaryDir dir;
        // Same 1000 to 4500 ms window as windowedFiles, so the expected source-timed text matches
        // the one cut from the SRT file.
        const ClipItem c = clip("9", 1000, 4500);

        auto source = await<QString>([&](QObject* ctx, auto done) {
            // The stream is first extracted whole to "<id>_internal_full.srt" and then cut to the
            // window.
            m_service.extractSourceTimedInternalSubtitle(c, fixtures::ffmpeg(), media, 1, dir.path(), ctx, done);
        });
        QVERIFY2(source.ok(), qPrintable(source.error()));
        QCOMPARE(source.value(), dir.filePath("9_source_timed.srt"));
        // The full extraction is left on disk beside the cut file.
        QVERIFY(QFileInfo::exists(dir.filePath("9_internal_full.srt")));
        QCOMPARE(readAll(source.value()), QByteArray("1\n00:00:01,000 --> 00:00:01,500\nFirst\n\n"
                                                     "2\n00:00:02,000 --> 00:00:03,000\nSecond\n\n"
                                                     "3\n00:00:04,000 --> 00:00:04,500\nThird line\n\n"));

        // Clip-relative and doubled. The clip starts inside a cue and between
        // keyframes, where a seek before the input would shift every cue.
        auto relative = await<QString>([&](QObject* ctx, auto done) {
            // Window 2500 to 6000 ms, factor 2: the first cue falls before the window and drops,
            // the second cue from 2000 to 3000 is cut to start at 2500 and becomes (0 to 500) × 2
            // = 0 to 1000 ms, and the third starts at (4000 - 2500) × 2 = 3000 ms.
            m_service.extractInternalSubtitle(clip("9", 2500, 6000), fixtures::ffmpeg(), media, 1, dir.path(), 2.0, ctx,
                                              done);
        });
        QVERIFY2(relative.ok(), qPrintable(relative.error()));
        QCOMPARE(relative.value(), dir.filePath("9_internal.srt"));
        // Clip-relative output is named "<id>_internal.srt" and numbered afresh from 1.
        QCOMPARE(readAll(relative.value()), QByteArray("1\n00:00:00,000 --> 00:00:01,000\nSecond\n\n"
                                                       "2\n00:00:03,000 --> 00:00:06,000\nThird line\n\n"));
    }

    // Both a stream ffmpeg cannot convert and a program path that does not exist must fail with
    // the same message prefix.
    void extractionFailure()
    {
        const QString media = mediaWithSubtitles();
        QVERIFY(!media.isEmpty());
        QTemporaryDir dir;
        // Stream 0 is video: ffmpeg cannot write it as SRT.
        auto failed = await<QString>([&](QObject* ctx, auto done) {
            // Stream 0 is the H.264 video track.
            m_service.extractInternalSubtitle(clip("9", 0, 2000), fixtures::ffmpeg(), media, 0, dir.path(), 1.0, ctx,
                                              done);
        });
        QVERIFY(!failed.ok());
        QVERIFY2(failed.error().startsWith("Could not extract internal subtitle stream #0: "),
                 qPrintable(failed.error()));
        // Something must follow the prefix, so the message carries detail about the failure.
        QVERIFY(failed.error().size() > QString("Could not extract internal subtitle stream #0: ").size());

        auto noProgram = await<QString>([&](QObject* ctx, auto done) {
            // The ffmpeg path points at a file that was never created in the temporary directory.
            m_service.extractSourceTimedInternalSubtitle(clip("9", 0, 2000), dir.filePath("no-ffmpeg"), media, 1,
                                                         dir.path(), ctx, done);
        });
        QVERIFY(!noProgram.ok());
        QVERIFY2(noProgram.error().startsWith("Could not extract internal subtitle stream #1: "),
                 qPrintable(noProgram.error()));
    }
};

// A QCoreApplication is enough: the service runs on the event loop and needs no widgets.
QTEST_GUILESS_MAIN(SubtitleServiceTest)
#include "test_subtitle_service.moc"
