// Thumbnails and the waveform image of FfmpegService.
#include <memory>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QThread>
#include <QTimer>

#include "models/json_util.h"
#include "models/timecode.h"
#include "services/background.h"
#include "services/ffmpeg_service.h"
#include "services/local_input.h"
#include "services/process_runner.h"
#include "services/waveform_levels.h"

namespace pellorin {

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// Empties the folder (entries deleted recursively, links themselves and not
// what they point at; an entry that cannot be deleted stays), or makes it.
void resetFolder(const QString& folder)
{
    const QDir dir(folder);
    if (dir.exists()) {
        const QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QFileInfo& entry : entries) {
            // A link to a folder is deleted as a link, so removeRecursively never walks into the
            // folder it points at and deletes files outside this one.
            if (entry.isDir() && !entry.isSymLink()) {
                QDir(entry.filePath()).removeRecursively();
            } else {
                QFile::remove(entry.filePath());
            }
        }
        // An existing folder is only emptied, never recreated, so it keeps its own permissions.
        return;
    }
    // mkpath also makes any missing parent folders; if it fails, the caller gets an
    // FfmpegException naming the path in native separators.
    if (!QDir().mkpath(folder)) {
        throw FfmpegException(QStringLiteral("Could not create the folder %1.").arg(QDir::toNativeSeparators(folder)));
    }
}

// The thumbnail files of the folder, sorted by path.
QStringList thumbnailFiles(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists()) {
        throw FfmpegException(QStringLiteral("Could not list the folder %1.").arg(QDir::toNativeSeparators(folder)));
    }
    QStringList files;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString name = entry.fileName().toLower();
        // The name is lowercased, so "THUMB_0001.JPG" matches too; other files left in the folder
        // are ignored.
        if (name.startsWith(QLatin1String("thumb_")) && name.endsWith(QLatin1String(".jpg"))) {
            files.append(entry.filePath());
        }
    }
    // Zero-padded numbers make code-unit order the numeric order, e.g. thumb_0002.jpg before
    // thumb_0010.jpg, as long as every number has four digits.
    std::sort(files.begin(), files.end());  // code-unit order
    return files;
}

// State shared by one thumbnail generation; every process callback holds the shared_ptr, so it
// lives until the last callback ends. next indexes the batch to start, running counts started
// batches not yet ended, targetsDone counts targets of batches that succeeded, and failure keeps
// the first error only.
struct ThumbnailRun {
    QString ffmpegPath;
    QString folder;
    QList<FfmpegService::ThumbnailBatch> batches;
    qsizetype targetCount = 0;
    qsizetype next = 0;
    int running = 0;
    qsizetype targetsDone = 0;
    std::optional<QString> failure;
    FfmpegService::Progress progress;
    Completion<QStringList> done;
    QObject* context = nullptr;
};

void report(const ThumbnailRun& run, double fraction)
{
    if (run.progress) run.progress(fraction);
}

void finishThumbnails(const std::shared_ptr<ThumbnailRun>& run)
{
    // The folder is copied so the background lambda holds a QString and not the run.
    const QString folder = run->folder;
    runInBackground<QStringList>(
        run->context, [folder] { return thumbnailFiles(folder); },
        [run](const Outcome<QStringList>& listed) {
            if (!listed.ok()) return run->done(listed);
            report(*run, 1.0);
            // Only the first targetCount files are returned, so matching files beyond those the
            // batches wrote are dropped.
            run->done(Outcome<QStringList>::success(listed.value().mid(0, run->targetCount)));
        });
}

// Keeps up to thumbnailRunsAtOnce() batches running. After a failure no
// batch starts, and the failure is given once the running ones have ended,
// so nothing of this generation writes into the folder after it ends.
void runBatches(const std::shared_ptr<ThumbnailRun>& run)
{
    while (!run->failure && run->next < run->batches.size() && run->running < FfmpegService::thumbnailRunsAtOnce()) {
        const FfmpegService::ThumbnailBatch& batch = run->batches[run->next++];
        const qsizetype size = batch.targets.size();
        ++run->running;
        runProcess(run->ffmpegPath, batch.arguments, run->context, [run, size](const Outcome<ProcessResult>& result) {
            --run->running;
            if (!result.ok()) {
                // Later errors are dropped, so the reported failure is the first one seen.
                if (!run->failure) run->failure = result.error();
            } else if (!result.value().succeeded()) {
                if (!run->failure) {
                    run->failure =
                        (QStringLiteral("thumbnail generation failed: ") + result.value().errorText()).trimmed();
                }
            } else if (!run->failure) {
                run->targetsDone += size;
                // Progress is the share of targets written, kept at 0.02 or more to match the
                // first report, e.g. 3 of 10 targets gives 0.3.
                report(*run, clampValue(double(run->targetsDone) / double(run->targetCount), 0.02, 1.0));
            }
            // Each ended batch frees a slot, which this call fills with the next batch before the
            // count below is checked.
            runBatches(run);
            // The run ends only in the callback that finds no batch still running; after a failure
            // no batch starts, so that callback comes once and done is called once.
            if (run->running > 0) return;
            if (run->failure) return run->done(Outcome<QStringList>::failure(*run->failure));
            finishThumbnails(run);
        });
    }
}

}  // namespace

QList<qint64> FfmpegService::thumbnailTargets(microseconds duration, int count)
{
    const qint64 total = std::chrono::duration_cast<milliseconds>(duration).count();
    // Targets stay a twentieth of the duration, at least 1 ms and at most 1 s, before its end,
    // where a seek may find no frame; a 10 s clip holds back 500 ms and a 60 s one 1000 ms.
    const qint64 holdBack = clampValue<qint64>(std::chrono::duration_cast<milliseconds>(duration / 20).count(), 1, 1000);
    // The upper bound max(total, 0) keeps the range valid when total is below the hold-back, e.g.
    // a clip under 1 ms gives total 0 and last 0.
    const qint64 last = clampValue<qint64>(total - holdBack, 0, std::max<qint64>(total, 0));
    // With count 1 the divisor is 1, so the only target is 0.
    const int divisor = count > 1 ? count - 1 : 1;
    QList<qint64> targets;
    for (int i = 0; i < count; ++i) {
        // total × i ÷ d in long double keeps every millisecond of a 64-bit
        // total exact enough to round.
        const long double exact = static_cast<long double>(total) * i / divisor;
        const qint64 rounded = exact >= static_cast<long double>(std::numeric_limits<qint64>::max())
                                   ? std::numeric_limits<qint64>::max()
                                   : static_cast<qint64>(std::llround(exact));
        // Example: 10 s and count 5 give 0, 2500, 5000, 7500 and 10000 ms, and the last is clamped
        // to 9500.
        const qint64 t = clampValue<qint64>(rounded, 0, last);
        // Short clips round several targets to one time; duplicates are dropped, so fewer targets
        // than count can come back, e.g. 3 ms and count 5 give 0, 1 and 2.
        if (!targets.contains(t)) targets.append(t);
    }
    return targets;
}

int FfmpegService::thumbnailRunsAtOnce()
{
    // At least one run even when the reported thread count is below one.
    return std::max(1, QThread::idealThreadCount());
}

QString FfmpegService::thumbnailFileName(int number)
{
    // Number 7 gives thumb_0007.jpg; numbers of five digits are not cut.
    return QStringLiteral("thumb_%1.jpg").arg(number, 4, 10, QLatin1Char('0'));
}

QStringList FfmpegService::thumbnailBatchArguments(const QList<qint64>& targets, int startNumber, const QString& folder,
                                                   int height, const QString& inputPath)
{
    // "-y" lets a file be overwritten and "-nostdin" keeps ffmpeg from reading standard input.
    QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-nostdin")};
    for (const qint64 target : targets) {
        // One decoding thread an input: a frame-threaded decoder costs more
        // to start than it saves on the few frames up to one target.
        args << QStringLiteral("-threads") << QStringLiteral("1") << QStringLiteral("-ss")
             << Timecode::format(milliseconds(target)) << QStringLiteral("-i") << inputPath;
    }
    QStringList chains;
    for (qsizetype i = 0; i < targets.size(); ++i) {
        // Input i's first video stream is scaled to the height with an even width that keeps its
        // shape, turned into full-range YUV for JPEG and given square pixels, under label v<i>.
        chains << QStringLiteral("[%1:v:0]scale=-2:%2,format=yuvj420p,setsar=1[v%1]").arg(i).arg(height);
    }
    args << QStringLiteral("-filter_complex") << chains.join(QLatin1Char(';'));
    const QDir dir(folder);
    // Output i writes one frame of chain v<i> at JPEG quality 3, numbered from startNumber, so
    // numbering runs on across batches.
    for (qsizetype i = 0; i < targets.size(); ++i) {
        // "-update 1": the name is the file's, not a frame-number pattern
        // (a "%d" in a folder name would otherwise be expanded).
        args << QStringLiteral("-map") << QStringLiteral("[v%1]").arg(i) << QStringLiteral("-frames:v")
             << QStringLiteral("1") << QStringLiteral("-q:v") << QStringLiteral("3") << QStringLiteral("-update")
             << QStringLiteral("1") << dir.filePath(thumbnailFileName(startNumber + int(i)));
    }
    return args;
}

QList<FfmpegService::ThumbnailBatch> FfmpegService::thumbnailBatches(const QList<qint64>& targets, const QString& folder,
                                                                     int height, const QString& inputPath)
{
    QList<ThumbnailBatch> batches;
    ThumbnailBatch current;
    int startNumber = 0;
    for (const qint64 target : targets) {
        // The first target of a batch is always taken, even if its arguments alone pass the
        // character limit.
        if (!current.targets.isEmpty()) {
            const QList<qint64> grown = current.targets + QList<qint64>{target};
            // The length is measured only when the input count fits, so no argument list is built
            // for a batch already too big.
            const bool tooMany = grown.size() > maxThumbnailBatchInputs;
            const bool tooLong =
                !tooMany &&
                thumbnailBatchArguments(grown, current.startNumber, folder, height, inputPath).join(QLatin1Char(' ')).size() >
                    maxThumbnailBatchCharacters;
            if (tooMany || tooLong) {
                startNumber += int(current.targets.size());
                // The full batch is stored and the next starts where its numbers end; batches of 3
                // and 2 targets write thumb_0000 to thumb_0002 and thumb_0003 to thumb_0004.
                batches.append(std::exchange(current, ThumbnailBatch{.startNumber = startNumber}));
            }
        }
        current.targets.append(target);
        // The arguments are rebuilt after every append, so a stored batch always matches its
        // targets.
        current.arguments = thumbnailBatchArguments(current.targets, current.startNumber, folder, height, inputPath);
    }
    if (!current.targets.isEmpty()) batches.append(current);
    return batches;
}

void FfmpegService::generateThumbnails(const QString& folder, int count, microseconds duration,
                                       const QString& ffmpegPath, int height, const QString& inputPath,
                                       Progress progress, QObject* context, Completion<QStringList> done) const
{
    if (!acceptLocalInput(inputPath, context, done)) return;
    if (duration <= microseconds::zero()) {
        // done is queued on the event loop, so it is never called before this function returns.
        QTimer::singleShot(0, context, [done] { done(Outcome<QStringList>::success({})); });
        return;
    }
    auto run = std::make_shared<ThumbnailRun>();
    run->ffmpegPath = ffmpegPath;
    run->folder = folder;
    run->progress = std::move(progress);
    run->done = std::move(done);
    run->context = context;
    // Counts are kept to 1..120 and heights to 32..1080 pixels.
    const int clampedCount = clampValue(count, 1, 120);
    const int clampedHeight = clampValue(height, 32, 1080);
    // The folder is emptied off the calling thread before any batch starts, so files of an earlier
    // generation are not listed with this one's.
    runInBackground<void>(
        context, [folder] { resetFolder(folder); },
        [run, duration, clampedCount, clampedHeight, inputPath](const Outcome<void>& reset) {
            if (!reset.ok()) return run->done(Outcome<QStringList>::failure(reset.error()));
            const QList<qint64> targets = thumbnailTargets(duration, clampedCount);
            run->targetCount = targets.size();
            report(*run, 0.02);
            run->batches = thumbnailBatches(targets, run->folder, clampedHeight, inputPath);
            runBatches(run);
        });
}

QStringList FfmpegService::waveformArguments(const QString& inputPath)
{
    return {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"),
            QStringLiteral("-v"),           QStringLiteral("error"),
            QStringLiteral("-i"),           inputPath,
            QStringLiteral("-map"),         QStringLiteral("0:a:0"),
            QStringLiteral("-ac"),          QStringLiteral("1"),
            QStringLiteral("-c:a"),         QStringLiteral("pcm_s16le"),
            QStringLiteral("-f"),           QStringLiteral("s16le"),
            QStringLiteral("pipe:1")};
}

namespace {

// ffmpeg's reason on one line: its error lines (the closing "Conversion
// failed!" left out) joined, or its exit code when it wrote none.
QString waveformFailureReason(const ProcessResult& result)
{
    QStringList lines;
    for (const QString& line : result.errorText().split(u'\n')) {
        const QString text = line.trimmed();
        if (!text.isEmpty() && text != QLatin1String("Conversion failed!") && !lines.contains(text)) lines << text;
        // At most three distinct lines are kept, so the reason stays short.
        if (lines.size() == 3) break;
    }
    if (!lines.isEmpty()) return lines.join(u' ');
    if (result.exit.crashed) return QStringLiteral("FFmpeg crashed.");
    return QStringLiteral("FFmpeg exited with code %1.").arg(result.exitCode());
}

}  // namespace

void FfmpegService::generateWaveform(const QString& folder, const QString& ffmpegPath, const QString& inputPath,
                                     int width, QObject* context, Completion<std::optional<QString>> done) const
{
    using Result = Outcome<std::optional<QString>>;
    if (!acceptLocalInput(inputPath, context, done)) return;
    runInBackground<QString>(
        context,
        [folder] {
            if (!QDir().mkpath(folder)) {
                throw FfmpegException(
                    QStringLiteral("Could not create the folder %1.").arg(QDir::toNativeSeparators(folder)));
            }
            return QDir(folder).filePath(QStringLiteral("waveform.png"));
        },
        [ffmpegPath, inputPath, width, context, done](const Outcome<QString>& made) {
            if (!made.ok()) return done(Result::failure(made.error()));
            const QString target = made.value();
            auto levels = std::make_shared<WaveformLevels>();
            streamProcess(
                ffmpegPath, waveformArguments(inputPath), context, [levels](QByteArrayView bytes) { levels->add(bytes); },
                [levels, target, width, context, done](const Outcome<ProcessResult>& run) {
                    if (!run.ok()) return done(Result::failure(run.error()));
                    const ProcessResult& result = run.value();
                    if (!result.succeeded() || levels->sampleCount() == 0) {
                        // A waveform from an earlier run is deleted, so an old picture is not
                        // shown for this input.
                        if (QFileInfo::exists(target)) QFile::remove(target);
                        // A file without audio has no picture, and nothing went wrong.
                        if (result.succeeded() || result.errorText().contains(QLatin1String("matches no streams")))
                            return done(Result::success(std::nullopt));
                        return done(Result::failure(waveformFailureReason(result)));
                    }
                    // Drawing and saving run in the background; done gets the path, or the failure
                    // thrown below.
                    runInBackground<std::optional<QString>>(
                        context,
                        [levels, target, width]() -> std::optional<QString> {
                            const QImage image = drawWaveform(levels->columns(width), waveformHeight);
                            // A null image or a failed save deletes any partly written file before
                            // the error is thrown.
                            if (image.isNull() || !image.save(target, "PNG")) {
                                QFile::remove(target);
                                throw FfmpegException(
                                    QStringLiteral("Could not write %1.").arg(QDir::toNativeSeparators(target)));
                            }
                            return target;
                        },
                        done);
                });
        });
}

}  // namespace pellorin
