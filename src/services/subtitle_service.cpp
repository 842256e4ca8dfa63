/*
 * Produces per-clip SRT files for burn-in. Each public method runs its file work through
 * runInBackground and completes on the context's thread; the extracting methods first run ffmpeg
 * through runProcess to turn one input stream into a full SRT file, then feed that file into the
 * same windowing step used for the user's own SRT file. Reading goes through srt::decodeUtf8 and
 * srt::parse, writing through srt::write and QSaveFile; worker failures are thrown as
 * runtime_error naming the file, and failures in the ffmpeg chain reach done as failed outcomes.
 */
#include "services/subtitle_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "services/background.h"
#include "services/local_input.h"
#include "services/working_files.h"
#include "services/process_runner.h"
#include "services/srt_document.h"

namespace pellorin {

namespace {

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// mkpath also succeeds when the folder already exists, so repeated calls are harmless.
void makeFolder(const QString& folder)
{
    if (!QDir().mkpath(folder)) fail(QStringLiteral("Cannot create folder %1").arg(QDir::toNativeSeparators(folder)));
}

// Invalid UTF-8 fails the read, while blocks that do not parse are merely skipped by srt::parse,
// so a readable file with no usable cues gives an empty list.
QList<SrtCue> readCues(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("Cannot open file %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        fail(QStringLiteral("Cannot read file %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    const auto text = srt::decodeUtf8(bytes);
    if (!text) fail(QStringLiteral("File %1 is not valid UTF-8 text").arg(QDir::toNativeSeparators(path)));
    return srt::parse(*text);
}

void writeCues(const QString& path, const QList<SrtCue>& cues)
{
    QSaveFile file(path);
    const QByteArray bytes = srt::write(cues);
    // One check covers open, a short write and commit; when any of them fails, the uncommitted
    // QSaveFile leaves an existing target as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        fail(QStringLiteral("Cannot write file %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    }
}

QString fileIn(const QString& folder, const ClipItem& clip, const QString& suffix)
{
    // The name is clipFileStem of the clip's id plus the suffix, so one clip's files differ only
    // by suffix.
    return QDir(folder).filePath(clipFileStem(clip.id()) + suffix);
}

// Reads the SRT file, keeps the clip's window of it and writes the result.
void writeWindow(const ClipItem& clip, const QString& srtPath, const QString& folder, srt::Timing timing,
                 double timeScale, const QString& suffix, QObject* context, Completion<QString> done)
{
    // The range and target are computed on the calling thread and copied into the job, so the
    // worker never touches clip.
    const auto start = clip.start();
    const auto end = clip.end();
    const QString target = fileIn(folder, clip, suffix);
    runInBackground<QString>(
        context,
        [=] {
            makeFolder(folder);
            writeCues(target, srt::window(readCues(srtPath), start, end, timing, timeScale));
            return target;
        },
        std::move(done));
}

QString extractionError(int streamIndex, const QString& errorOutput)
{
    return QStringLiteral("Could not extract internal subtitle stream #%1: %2").arg(streamIndex).arg(errorOutput.trimmed());
}

// Creates the folder, then has ffmpeg write the whole stream as SRT into
// <stem>_internal_full.srt; completes with that file.
void extractStream(const ClipItem& clip, const QString& ffmpegPath, const QString& inputPath, int streamIndex,
                   const QString& folder, QObject* context, Completion<QString> done)
{
    // Stops here when acceptLocalInput, which is handed done, returns false.
    if (!acceptLocalInput(inputPath, context, done)) return;
    const QString target = fileIn(folder, clip, QStringLiteral("_internal_full.srt"));
    // -y lets ffmpeg replace a full file left from an earlier extraction; -map 0:N picks stream N
    // of the first input by its absolute index, and -c:s srt converts it to SRT.
    const QStringList arguments{QStringLiteral("-hide_banner"),
                                QStringLiteral("-y"),
                                QStringLiteral("-i"),
                                inputPath,
                                QStringLiteral("-map"),
                                QStringLiteral("0:%1").arg(streamIndex),
                                QStringLiteral("-c:s"),
                                QStringLiteral("srt"),
                                target};
    // The folder is made on a worker and ffmpeg starts only from that completion, so the output
    // folder exists before the process opens its target.
    runInBackground<bool>(
        context,
        [folder] {
            makeFolder(folder);
            return true;
        },
        [=](const Outcome<bool>& made) {
            if (!made.ok()) return done(Outcome<QString>::failure(made.error()));
            runProcess(ffmpegPath, arguments, context, [=](const Outcome<ProcessResult>& run) {
                if (!run.ok()) return done(Outcome<QString>::failure(extractionError(streamIndex, run.error())));
                // A successful run is not enough: the target must also exist, and a failure in
                // either case reports ffmpeg's error text.
                if (!run.value().succeeded() || !QFileInfo::exists(target)) {
                    return done(Outcome<QString>::failure(extractionError(streamIndex, run.value().errorText())));
                }
                done(Outcome<QString>::success(target));
            });
        });
}

}  // namespace

void SubtitleService::countCues(const QString& file, QObject* context, Completion<int> done) const
{
    runInBackground<int>(
        context,
        [file] {
            // A missing file counts as zero cues, and so does any read failure caught below; the
            // caller cannot tell these apart from a file with no cues.
            if (!QFileInfo::exists(file)) return 0;
            try {
                return int(readCues(file).size());
            } catch (const std::exception&) {
                return 0;
            }
        },
        std::move(done));
}

void SubtitleService::writeSourceTimedSubtitle(const ClipItem& clip, const QString& srtPath, const QString& folder,
                                               QObject* context, Completion<QString> done) const
{
    // Source-timed output passes a scale of 1.0 and keeps cue times as they are in the media.
    writeWindow(clip, srtPath, folder, srt::Timing::sourceTimed, 1.0, QStringLiteral("_source_timed.srt"), context,
                std::move(done));
}

void SubtitleService::writeShiftedSubtitle(const ClipItem& clip, const QString& srtPath, const QString& folder,
                                           double timeScale, QObject* context, Completion<QString> done) const
{
    // The plain .srt suffix marks the clip-relative file made from the user's SRT.
    writeWindow(clip, srtPath, folder, srt::Timing::clipRelative, timeScale, QStringLiteral(".srt"), context,
                std::move(done));
}

void SubtitleService::extractSourceTimedInternalSubtitle(const ClipItem& clip, const QString& ffmpegPath,
                                                         const QString& inputPath, int streamIndex, const QString& folder,
                                                         QObject* context, Completion<QString> done) const
{
    extractStream(clip, ffmpegPath, inputPath, streamIndex, folder, context, [=](const Outcome<QString>& extracted) {
        if (!extracted.ok()) return done(extracted);
        // Writes <stem>_source_timed.srt, the same name writeSourceTimedSubtitle uses, so for one
        // clip and folder the later of the two replaces the other's file.
        writeWindow(clip, extracted.value(), folder, srt::Timing::sourceTimed, 1.0, QStringLiteral("_source_timed.srt"),
                    context, done);
    });
}

void SubtitleService::extractInternalSubtitle(const ClipItem& clip, const QString& ffmpegPath, const QString& inputPath,
                                              int streamIndex, const QString& folder, double timeScale,
                                              QObject* context, Completion<QString> done) const
{
    // The whole stream is extracted and cut here: a seek before the input
    // lands on a keyframe, and ffmpeg then shifts every cue by the start of
    // the first one it meets.
    extractStream(clip, ffmpegPath, inputPath, streamIndex, folder, context, [=](const Outcome<QString>& extracted) {
        // A failed extraction is passed on unchanged, so done sees the extraction error text.
        if (!extracted.ok()) return done(extracted);
        writeWindow(clip, extracted.value(), folder, srt::Timing::clipRelative, timeScale,
                    QStringLiteral("_internal.srt"), context, done);
    });
}

}  // namespace pellorin
