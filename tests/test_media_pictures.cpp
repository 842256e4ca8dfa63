/*
 * Checks FfmpegService's thumbnail and waveform generation. Pure helpers such as target times,
 * batch arguments, batching under a text limit, file names, WaveformLevels and the media folder
 * names are compared with exact values. The asynchronous generateThumbnails and generateWaveform
 * run against fixture media made by ffmpeg, and against small shell scripts acting as ffmpeg to
 * reach failure paths. The thumbnails() and waveform() helpers turn each asynchronous call into a
 * blocking one by processing events until the result callback has fired. Each test gets a fresh
 * temporary directory from init(), so folders and stale files set up by one test never reach the
 * next.
 */
#include <QtTest>

#include <QImageReader>
#include <optional>

#include "services/ffmpeg_service.h"
#include "services/media_folders.h"
#include "services/waveform_levels.h"
#include "support/fake_programs.h"
#include "support/media_fixtures.h"

using namespace pellorin;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

// Builds, through the fixture helper, a 10 s, 160x90, 25 fps H.264 clip from ffmpeg's testsrc2
// generator. Its 16:9 shape is what makes a 72-pixel-high thumbnail 128 pixels wide.
QString tenSecondVideo()
{
    return fixtures::media("pictures_10s.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=10", "-c:v",
                                                "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

// A 1 s, 64x36 clip. It is short enough that fourteen targets fit within one second, and they
// still split into two batches.
QString oneSecondVideo()
{
    return fixtures::media("pictures_1s.mp4", {"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=25:duration=1", "-c:v",
                                               "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

// Sixty seconds of a 440 Hz AAC tone with no video, the input for the waveform tests.
QString minuteOfSound()
{
    return fixtures::media("tone_60s.m4a", {"-f", "lavfi", "-i", "sine=frequency=440:duration=60", "-c:a", "aac"});
}

// Collects what one generateThumbnails call reports. outcome stays empty until the result callback
// runs, and progress holds every progress value in the order it arrived.
struct ThumbnailResult {
    std::optional<Outcome<QStringList>> outcome;
    QList<double> progress;
};

// Writes a file, by default holding "old", to leave something stale behind for the service to
// clear. It aborts with qFatal on failure, because the test's setup would otherwise be missing.
void touch(const QString& path, const QByteArray& content = "old")
{
    if (!fixtures::writeFile(path, content)) qFatal("cannot write %s", qPrintable(path));
}

}  // namespace

// Each private slot is a Qt Test case. QTEST_GUILESS_MAIN runs them in declaration order, calling
// init() before each one.
class MediaPicturesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // Runs generateThumbnails and blocks until its result callback has fired, waiting up to 120 s
    // while QTest::qWaitFor processes events. The lambdas capture locals by reference, which works
    // because the function does not return before the outcome is set. A timeout aborts the whole
    // run with qFatal rather than returning an empty outcome that callers would dereference.
    static ThumbnailResult thumbnails(const QString& folder, int count, microseconds duration, int height,
                                      const QString& input, const QString& ffmpeg = fixtures::ffmpeg())
    {
        ThumbnailResult result;
        QObject context;
        FfmpegService().generateThumbnails(
            folder, count, duration, ffmpeg, height, input, [&](double p) { result.progress.append(p); }, &context,
            [&](const Outcome<QStringList>& r) { result.outcome = r; });
        if (!QTest::qWaitFor([&] { return result.outcome.has_value(); }, 120000)) qFatal("thumbnails did not end");
        return result;
    }

    // Uses the same blocking pattern for generateWaveform. The value is an optional path, empty
    // when the input yields no picture, and a failed Outcome carries the error text instead.
    static Outcome<std::optional<QString>> waveform(const QString& folder, const QString& input, int width,
                                                    const QString& ffmpeg = fixtures::ffmpeg())
    {
        std::optional<Outcome<std::optional<QString>>> result;
        QObject context;
        FfmpegService().generateWaveform(folder, ffmpeg, input, width, &context,
                                         [&](const Outcome<std::optional<QString>>& r) { result = r; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 120000)) qFatal("waveform did not end");
        return *result;
    }

private slots:
    // Replacing the pointer destroys the previous QTemporaryDir, which removes its tree, so every
    // test starts in an empty directory.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    // The rows fit one rule. Targets spread evenly from 0 across the duration in milliseconds, and
    // the last is held back by 5% of the duration but never more than 1 s. For 10 s and five
    // pictures the step is 2500, and the end of 10000 becomes 9500. For 100 s the 1 s cap applies,
    // leaving 99000 instead of 95000.
    void targets_data()
    {
        QTest::addColumn<qint64>("durationUs");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::newRow("count 1") << qint64(10'000'000) << 1 << QList<qint64>{0};
        QTest::newRow("count 5 over 10 s") << qint64(10'000'000) << 5 << QList<qint64>{0, 2500, 5000, 7500, 9500};
        // 5 ms cannot hold twelve distinct millisecond targets, so only 0 to 4 come back.
        QTest::newRow("5 ms, count 12") << qint64(5'000) << 12 << QList<qint64>{0, 1, 2, 3, 4};
        QTest::newRow("hold-back at most 1 s") << qint64(100'000'000) << 3 << QList<qint64>{0, 50000, 99000};
        QTest::newRow("microseconds cut") << qint64(2'999'999) << 2 << QList<qint64>{0, 2850};
        QTest::newRow("under a millisecond") << qint64(400) << 4 << QList<qint64>{0};
        // One second over nine pictures steps by 125 ms, and the last target, 1000, is held back
        // 50 ms to 950.
        QTest::newRow("halves away from zero")
            << qint64(1'000'000) << 9 << QList<qint64>{0, 125, 250, 375, 500, 625, 750, 875, 950};
    }
    // The whole list is compared, so both the values and their count must match the row.
    void targets()
    {
        QFETCH(qint64, durationUs);
        QFETCH(int, count);
        QFETCH(QList<qint64>, expected);
        QCOMPARE(FfmpegService::thumbnailTargets(microseconds(durationUs), count), expected);
    }

    // Each target gets its own -ss seek before its own -i, plus its own scale chain and output, so
    // one ffmpeg run writes several pictures. Times print as HH:MM:SS.mmm: 3723004 ms is 1 h, 2
    // min and 3.004 s, giving 01:02:03.004. Output numbers count up from the start number 12, and
    // file names pad to four digits without cutting longer numbers.
    void batchArguments()
    {
        const QStringList args =
            FfmpegService::thumbnailBatchArguments({1500, 3723004}, 12, "/w/thumbs", 90, "/m/in.mp4");
        QCOMPARE(args.join('|'), QStringLiteral("-v|error|-y|-nostdin|-threads|1|-ss|00:00:01.500|-i|/m/in.mp4|"
                                                "-threads|1|-ss|01:02:03.004|-i|/m/in.mp4|"
                                                "-filter_complex|[0:v:0]scale=-2:90,format=yuvj420p,setsar=1[v0];"
                                                "[1:v:0]scale=-2:90,format=yuvj420p,setsar=1[v1]|"
                                                "-map|[v0]|-frames:v|1|-q:v|3|-update|1|/w/thumbs/thumb_0012.jpg|"
                                                "-map|[v1]|-frames:v|1|-q:v|3|-update|1|/w/thumbs/thumb_0013.jpg"));
        QCOMPARE(FfmpegService::thumbnailFileName(7), QStringLiteral("thumb_0007.jpg"));
        QCOMPARE(FfmpegService::thumbnailFileName(12345), QStringLiteral("thumb_12345.jpg"));
    }

    // Thirty targets split at twelve inputs per run into batches of 12, 12 and 6. Each batch is
    // numbered from the index of its first target, so file names continue across batches.
    void batchesHoldTwelveInputs()
    {
        QList<qint64> targets;
        for (int i = 0; i < 30; ++i) targets.append(i * 100);
        const auto batches = FfmpegService::thumbnailBatches(targets, "/w", 90, "/m/in.mp4");
        QCOMPARE(batches.size(), 3);
        QCOMPARE(batches[0].targets, targets.mid(0, 12));
        QCOMPARE(batches[1].targets, targets.mid(12, 12));
        QCOMPARE(batches[2].targets, targets.mid(24));
        QCOMPARE(batches[1].startNumber, 12);
        QCOMPARE(batches[2].startNumber, 24);
        QCOMPARE(batches[2].arguments,
                 FfmpegService::thumbnailBatchArguments(targets.mid(24), 24, "/w", 90, "/m/in.mp4"));
    }

    void batchesCloseOnTheTextLimit()
    {
        // Twelve inputs of 2,000 characters still fit in 28,000 (about
        // 25,400 with the rest); at 2,400 the limit closes batches first.
        const QString longInput = "/m/" + QString(2397, QLatin1Char('x'));
        // One hundred and twenty targets over an hour, far more than any single batch may hold, so
        // batching must close many times.
        const QList<qint64> targets = FfmpegService::thumbnailTargets(seconds(3600), 120);
        QCOMPARE(targets.size(), 120);
        const auto batches = FfmpegService::thumbnailBatches(targets, "/w", 90, longInput);
        QList<qint64> joined;
        int next = 0;
        for (const auto& batch : batches) {
            QVERIFY(batch.targets.size() < 12);
            QVERIFY(batch.arguments.join(' ').size() <= FfmpegService::maxThumbnailBatchCharacters);
            // One more target would have crossed the limit.
            if (joined.size() + batch.targets.size() < targets.size()) {
                // Adds the next target after this batch and checks that the resulting command line
                // would exceed the limit, which proves the batch was filled as far as it could go.
                QList<qint64> grown = batch.targets;
                grown.append(targets[joined.size() + batch.targets.size()]);
                QVERIFY(
                    FfmpegService::thumbnailBatchArguments(grown, batch.startNumber, "/w", 90, longInput).join(' ').size() >
                    FfmpegService::maxThumbnailBatchCharacters);
            }
            // Start numbers must continue exactly where the previous batch stopped. Together with
            // the final comparison of the joined targets, this shows no target is lost or
            // repeated.
            QCOMPARE(batch.startNumber, next);
            next += int(batch.targets.size());
            joined += batch.targets;
        }
        QCOMPARE(joined, targets);
    }

    void fiveThumbnails()
    {
        const QString folder = m_dir->filePath("cache/thumbs_5_h72");
        // Whatever the folder held is cleared first; a link is removed, not followed.
        touch(folder + "/thumb_0099.jpg");
        touch(folder + "/old/thumb_0001.jpg");
        const QString outside = m_dir->filePath("outside/keep.jpg");
        touch(outside);
        // A symbolic link from the output folder to a directory outside it. The later check that
        // keep.jpg still exists proves that clearing the folder deleted only the link.
        QVERIFY(QFile::link(QFileInfo(outside).absolutePath(), folder + "/linked"));

        const ThumbnailResult result = thumbnails(folder, 5, seconds(10), 72, tenSecondVideo());
        QVERIFY2(result.outcome->ok(), qPrintable(result.outcome->error()));
        const QStringList files = result.outcome->value();
        QStringList expected;
        // Results come back in target order, named thumb_0000.jpg onward inside the given folder.
        for (int i = 0; i < 5; ++i) expected << folder + "/" + FfmpegService::thumbnailFileName(i);
        QCOMPARE(files, expected);
        for (const QString& file : files) {
            QImageReader reader(file);
            QCOMPARE(reader.format(), QByteArray("jpeg"));
            QCOMPARE(reader.size().height(), 72);
            // A 160x90 source scaled to height 72 with scale=-2 keeps 16:9, so its width is 72 *
            // 160 / 90 = 128.
            QCOMPARE(reader.size().width(), 128);
        }
        // Hidden and system entries are listed too. This shows that the stale file, the old
        // subfolder and the link are all gone, and only the five pictures remain.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                 (QStringList{"thumb_0000.jpg", "thumb_0001.jpg", "thumb_0002.jpg", "thumb_0003.jpg",
                              "thumb_0004.jpg"}));
        QVERIFY(QFile::exists(outside));

        // Before the first batch, after the only batch, at the end.
        QCOMPARE(result.progress, (QList<double>{0.02, 1.0, 1.0}));
    }

    // Fourteen targets make one batch of twelve and one of two. Progress reports 0.02 first, then
    // a fraction once either batch finishes, then 1.0 twice.
    void severalBatches()
    {
        const QString folder = m_dir->filePath("thumbs_14_h32");
        const ThumbnailResult result = thumbnails(folder, 14, seconds(1), 32, oneSecondVideo());
        QVERIFY2(result.outcome->ok(), qPrintable(result.outcome->error()));
        QCOMPARE(result.outcome->value().size(), 14);
        QCOMPARE(result.outcome->value().last(), folder + "/thumb_0013.jpg");
        // The batches run side by side, so either may end first.
        QCOMPARE(result.progress.size(), 4);
        QCOMPARE(result.progress.first(), 0.02);
        // 12/14 when the larger batch ends first, 2/14 when the smaller one does.
        QVERIFY(result.progress[1] == 12.0 / 14.0 || result.progress[1] == 2.0 / 14.0);
        QCOMPARE(result.progress.mid(2), (QList<double>{1.0, 1.0}));
    }

    void failureWaitsForTheRunningBatches()
    {
        // The first batch is slow and writes its files; the second fails at
        // once. The failure comes only after the first has ended, and its
        // files stay.
        const QString ffmpeg =
            fixtures::writeScript(m_dir->filePath("bin"), "ffmpeg",
                                  "case \"$*\" in *thumb_0000.jpg*)\n"
                                  "  sleep 1\n"
                                  "  for a in \"$@\"; do case \"$a\" in *.jpg) : > \"$a\";; esac; done\n"
                                  "  exit 0;;\n"
                                  "esac\n"
                                  "echo 'broken batch' >&2\nexit 1\n");
        QVERIFY(!ffmpeg.isEmpty());
        const QString folder = m_dir->filePath("thumbs_14_h32");
        std::optional<Outcome<QStringList>> outcome;
        // Stays -1 if the callback never runs. The count is taken inside the callback, so it shows
        // the folder at the moment the failure is reported, when the slow batch's twelve empty
        // files must already exist.
        qsizetype filesAtTheEnd = -1;
        QList<double> progress;
        QObject context;
        // The script never opens the input, so any absolute path serves here.
        FfmpegService().generateThumbnails(
            folder, 14, seconds(10), ffmpeg, 32, "/m/in.mp4", [&](double p) { progress.append(p); }, &context,
            [&](const Outcome<QStringList>& r) {
                outcome = r;
                filesAtTheEnd = QDir(folder).entryList(QDir::Files).size();
            });
        QVERIFY(QTest::qWaitFor([&] { return outcome.has_value(); }, 20000));
        QVERIFY(!outcome->ok());
        QCOMPARE(outcome->error(), QStringLiteral("thumbnail generation failed: broken batch"));
        QCOMPARE(filesAtTheEnd, 12);
        QCOMPARE(progress.first(), 0.02);
        // Progress must never reach 1.0 when the generation fails.
        QVERIFY(!progress.contains(1.0));
    }

    // A count of 0 is raised to one picture, and a height of 10 is raised to 32 pixels.
    void countAndHeightAreClamped()
    {
        const ThumbnailResult result = thumbnails(m_dir->filePath("thumbs_0_h10"), 0, seconds(1), 10, oneSecondVideo());
        QVERIFY2(result.outcome->ok(), qPrintable(result.outcome->error()));
        QCOMPARE(result.outcome->value().size(), 1);
        QCOMPARE(QImageReader(result.outcome->value().first()).size().height(), 32);
    }

    // A zero duration yields success with no pictures. The folder is not created and no progress
    // is reported.
    void nothingForAnEmptyMedium()
    {
        const QString folder = m_dir->filePath("never");
        const ThumbnailResult result = thumbnails(folder, 5, microseconds(0), 72, tenSecondVideo());
        QVERIFY(result.outcome->ok());
        QVERIFY(result.outcome->value().isEmpty());
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(result.progress.isEmpty());
    }

    // A file that is not video makes ffmpeg fail. The error carries the fixed prefix and ffmpeg's
    // own message, with surrounding whitespace trimmed.
    void failedBatchEndsTheGeneration()
    {
        const QString garbage = m_dir->filePath("garbage.mp4");
        touch(garbage, "not a video");
        const ThumbnailResult result = thumbnails(m_dir->filePath("t"), 5, seconds(10), 72, garbage);
        QVERIFY(!result.outcome->ok());
        const QString error = result.outcome->error();
        QVERIFY2(error.startsWith("thumbnail generation failed: "), qPrintable(error));
        QVERIFY(error.contains("Invalid data"));
        QCOMPARE(error, error.trimmed());

        // A program that cannot start, and a folder that cannot be made.
        QVERIFY(!thumbnails(m_dir->filePath("t2"), 5, seconds(10), 72, tenSecondVideo(), m_dir->filePath("none"))
                     .outcome->ok());
        // The folder path lies under a regular file, so creating it must fail with the folder
        // error.
        const ThumbnailResult blocked = thumbnails(garbage + "/sub", 5, seconds(10), 72, tenSecondVideo());
        QVERIFY(!blocked.outcome->ok());
        QVERIFY2(blocked.outcome->error().startsWith("Could not create the folder"),
                 qPrintable(blocked.outcome->error()));
    }

    // A minute of tone at width 24000 gives a 24000x360 PNG named waveform.png, inside the
    // requested nested folder, which is created along the way.
    void waveformOfAMinute()
    {
        const QString folder = m_dir->filePath("media/waveform");
        const auto result = waveform(folder, minuteOfSound(), 24000);
        QVERIFY2(result.ok(), qPrintable(result.error()));
        QCOMPARE(result.value(), std::optional<QString>(folder + "/waveform.png"));
        QImageReader reader(*result.value());
        QCOMPARE(reader.format(), QByteArray("png"));
        QCOMPARE(reader.size(), QSize(24000, 360));
    }

    // The image muxer reads "%d" in a name as a frame number unless told
    // the name is the file's.
    void picturesIntoAFolderWithAPercent()
    {
        const QString root = m_dir->filePath("percent %d");
        const ThumbnailResult result = thumbnails(root + "/thumbs", 3, seconds(1), 36, oneSecondVideo());
        QVERIFY2(result.outcome->ok(), qPrintable(result.outcome->error()));
        QCOMPARE(result.outcome->value().size(), 3);
        for (const QString& file : result.outcome->value()) {
            QVERIFY2(file.startsWith(root + "/thumbs/thumb_"), qPrintable(file));
            QCOMPARE(QImageReader(file).format(), QByteArray("jpeg"));
        }
        const auto wave = waveform(root + "/waveform", minuteOfSound(), 1000);
        QVERIFY2(wave.ok(), qPrintable(wave.error()));
        QCOMPARE(wave.value(), std::optional<QString>(root + "/waveform/waveform.png"));
        QCOMPARE(QImageReader(*wave.value()).size(), QSize(1000, 360));
        // Only the percent folder may exist in the temporary directory. This proves no file was
        // written under a name where %d had been replaced.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"percent %d"});
    }

    // Video without an audio stream counts as success with no picture, and a waveform.png left by
    // an earlier attempt is removed.
    void waveformOfVideoOnlyFails()
    {
        const QString folder = m_dir->filePath("waveform");
        touch(folder + "/waveform.png");  // an image of an earlier attempt goes
        const auto result = waveform(folder, tenSecondVideo(), 24000);
        QVERIFY(result.ok());
        QVERIFY(!result.value().has_value());
        QVERIFY(!QFileInfo::exists(folder + "/waveform.png"));
    }

    // The picture against the one ffmpeg's own drawing filter makes of the
    // same sound (mono, square-root scale, full colour): bars of the same
    // height in every column, give or take a pixel.
    void waveformLooksLikeFfmpegsPicture_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("width");
        // A swelling tone with noise in stereo, and a speech-like burst pattern.
        QTest::newRow("stereo swell, 40 s at 24000") << QString(
                                                            "aevalsrc=0.6*sin(440*2*PI*t)*(0.5+0.5*sin(0.7*t))"
                                                            "+0.1*random(0)|0.3*sin(660*2*PI*t):s=44100:d=40")
                                                     << 24000;
        QTest::newRow("bursts, 90 s at 5760")
            << QString(
                   "aevalsrc=if(lt(mod(t\\,3)\\,1.2)\\,0.9*sin(220*2*PI*t)*mod(t\\,1.2)\\,0.02*random(0)):s=48000:d=90")
            << 5760;
    }
    // Renders ffmpeg's showwavespic picture of the same file at the same size, colour and scale,
    // then compares the extent of the bar in every column.
    void waveformLooksLikeFfmpegsPicture()
    {
        QFETCH(QString, source);
        QFETCH(int, width);
        const QString input = m_dir->filePath(QString("sound_%1.flac").arg(width));
        // The lavfi expression is written to FLAC first, so both pictures are drawn from the same
        // decoded samples.
        QCOMPARE(QProcess::execute(fixtures::ffmpeg(), {"-v", "error", "-y", "-f", "lavfi", "-i", source, input}), 0);
        const auto result = waveform(m_dir->filePath(QString("w%1").arg(width)), input, width);
        QVERIFY2(result.ok(), qPrintable(result.error()));
        QVERIFY(result.value());
        const QImage ours = QImage(*result.value()).convertToFormat(QImage::Format_ARGB32);
        const QString reference = m_dir->filePath(QString("reference_%1.png").arg(width));
        QCOMPARE(QProcess::execute(fixtures::ffmpeg(),
                                   {"-v", "error", "-y", "-i", input, "-filter_complex",
                                    QString("aformat=channel_layouts=mono,showwavespic=s=%1x360:colors=0x8ea0a8:"
                                            "scale=sqrt:draw=full")
                                        .arg(width),
                                    "-frames:v", "1", "-update", "1", reference}),
                 0);
        const QImage theirs = QImage(reference).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(ours.size(), QSize(width, 360));
        QCOMPARE(theirs.size(), ours.size());
        // Each column's bar: its first and last coloured row, and the colour.
        const auto bar = [](const QImage& image, int x) {
            // Any pixel with nonzero alpha counts as drawn. A column with no drawn pixel returns
            // -1 for both ends.
            int top = -1, bottom = -1;
            for (int y = 0; y < image.height(); ++y) {
                if (qAlpha(image.pixel(x, y)) == 0) continue;
                if (top < 0) top = y;
                bottom = y;
            }
            return std::pair{top, bottom};
        };
        int differing = 0, drawn = 0;
        for (int x = 0; x < width; ++x) {
            const auto [ourTop, ourBottom] = bar(ours, x);
            const auto [theirTop, theirBottom] = bar(theirs, x);
            if (theirTop >= 0) ++drawn;
            // A column differs when either end is more than one pixel away. An empty column on one
            // side only therefore counts unless the other side's ends are within one of -1.
            if (std::abs(ourTop - theirTop) > 1 || std::abs(ourBottom - theirBottom) > 1) ++differing;
        }
        // More than half the columns must hold a bar, and at most one in a thousand may differ: 24
        // of 24000, or 5 of 5760.
        QVERIFY2(drawn > width / 2, qPrintable(QString::number(drawn)));
        QVERIFY2(differing <= width / 1000, qPrintable(QString("%1 of %2 columns differ").arg(differing).arg(width)));
        const QPoint middle(width / 2, 180);
        QCOMPARE(QColor(ours.pixel(middle)).name(), QColor(theirs.pixel(middle)).name());
        // The top-left corner must stay transparent, so the background is not painted.
        QCOMPARE(qAlpha(ours.pixel(0, 0)), 0);
    }

    // The levels stay in a bounded number of bins, merged as the stream
    // grows, and still give each column its mean level.
    void waveformLevelsOfALongStream()
    {
        WaveformLevels levels;
        // Five times the bin limit plus an uneven remainder, so merging happens repeatedly and the
        // last bins are only partly filled.
        const qint64 total = WaveformLevels::maxBins * 5 + 12345;
        // (i * 7919) % 30000 - 15000 lies in -15000..14999. The added 0, 4000 or 8000, switching
        // every 100000 samples, keeps the maximum at 22999, inside qint16.
        const auto sampleAt = [](qint64 i) { return qint16((i * 7919) % 30000 - 15000 + ((i / 100000) % 3) * 4000); };
        QByteArray stream;
        stream.reserve(total * 2);
        for (qint64 i = 0; i < total; ++i) {
            // Each sample is stored as 16-bit little-endian, low byte first.
            const quint16 value = quint16(sampleAt(i));
            stream.append(char(value & 0xff));
            stream.append(char(value >> 8));
        }
        // Pieces of an odd length, so samples are cut between two of them.
        for (qsizetype at = 0; at < stream.size(); at += 4097)
            levels.add(QByteArrayView(stream).sliced(at, std::min<qsizetype>(4097, stream.size() - at)));
        QCOMPARE(levels.sampleCount(), total);
        const int width = 3000;
        const QList<int> columns = levels.columns(width);
        // The reference takes total / width whole samples per column and ignores the leftover at
        // the end. Every 37th column must match that mean absolute level within 60.
        const qint64 per = total / width;
        for (int c = 0; c < width; c += 37) {
            qint64 sum = 0;
            for (qint64 i = c * per; i < (c + 1) * per; ++i) sum += std::abs(int(sampleAt(i)));
            QVERIFY2(std::abs(columns[c] - int(sum / per)) <= 60,
                     qPrintable(QString("column %1: %2 against %3").arg(c).arg(columns[c]).arg(sum / per)));
        }
        // With no samples added, every column is 0.
        QCOMPARE(WaveformLevels().columns(10), QList<int>(10, 0));
    }

    // ffmpeg failing on the audio gives its reason, and no picture stays.
    void waveformFailureGivesFfmpegsReason()
    {
        // The script prints three stderr lines and exits 1. The expected error joins the first two
        // with a space and leaves out the closing "Conversion failed!" line.
        const QString dir = m_dir->filePath("failing");
        const QString fake = fixtures::writeScript(
            dir, "ffmpeg",
            "echo '[aac @ 0x55d0] Error decoding the audio: channel element 1.0 is not allocated' >&2\n"
            "echo 'Error while decoding stream #0:1: Invalid data found when processing input' >&2\n"
            "echo 'Conversion failed!' >&2\n"
            "exit 1\n");
        const QString folder = m_dir->filePath("failing/waveform");
        // A picture from an earlier attempt must be gone after the failure.
        touch(folder + "/waveform.png");
        const auto result = waveform(folder, minuteOfSound(), 24000, fake);
        QVERIFY(!result.ok());
        QCOMPARE(result.error(),
                 "[aac @ 0x55d0] Error decoding the audio: channel element 1.0 is not allocated "
                 "Error while decoding stream #0:1: Invalid data found when processing input");
        QVERIFY(!QFileInfo::exists(folder + "/waveform.png"));
    }

    // A program path that does not exist gives a failed outcome with non-empty error text.
    void waveformStartFailure()
    {
        const auto result = waveform(m_dir->filePath("w"), minuteOfSound(), 24000, m_dir->filePath("none"));
        QVERIFY(!result.ok());
        QVERIFY(!result.error().isEmpty());
    }

    // The hash ignores leading and trailing whitespace, changes for a different path, and for
    // every sampled path lies strictly between 0 and 2^30. The media folder is the root plus the
    // decimal hash. Thumbnail folders are named thumbs_<count>_h<height>, and the waveform gets
    // its own subfolder.
    void folders()
    {
        QCOMPARE(mediaPathHash("/home/user/Videos/clip.mp4"), 159688396u);
        QCOMPARE(mediaPathHash("  /home/user/Videos/clip.mp4\t"), 159688396u);
        QVERIFY(mediaPathHash("/home/user/Videos/clip2.mp4") != 159688396u);
        for (const QString path : {"", "a", "/x/é.mkv", "C:\\Videos\\b.mp4"}) {
            const quint32 hash = mediaPathHash(path);
            QVERIFY(hash > 0 && hash < (1u << 30));
        }
        const QString media = mediaFolder("/tmp/pellorin-1000", "/v/clip.mp4");
        QCOMPARE(media, QStringLiteral("/tmp/pellorin-1000/%1").arg(mediaPathHash("/v/clip.mp4")));
        QCOMPARE(thumbnailFolder(media, 150, 72), media + "/thumbs_150_h72");
        QCOMPARE(waveformFolder(media), media + "/waveform");
    }
};

QTEST_GUILESS_MAIN(MediaPicturesTest)
#include "test_media_pictures.moc"
