// Media probe and keyframe scan of FfmpegService.
#include <algorithm>
#include <atomic>
#include <limits>
#include <sstream>

#include "models/json_util.h"
#include "services/background.h"
#include "services/ffmpeg_service.h"
#include "services/local_input.h"
#include "services/process_runner.h"

namespace pellorin {

namespace {

// The decoded JSON object of ffprobe's output; anything else is an error.
Json decodeObject(const QByteArray& output)
{
    Json value;
    try {
        value = json::parse(output);
    } catch (const ModelError& error) {
        // json::parse reports malformed text as ModelError. It is rethrown as FfmpegException
        // carrying the parser's message, so a decode failure has the same exception type as the
        // other ffprobe failures.
        throw FfmpegException(QStringLiteral("ffprobe's output could not be read: %1").arg(error.message()));
    }
    // Valid JSON that is not an object, such as an array or null, is rejected as well.
    if (!value.is_object()) throw FfmpegException(QStringLiteral("ffprobe's output is not a JSON object"));
    return value;
}

}  // namespace

QStringList FfmpegService::mediaProbeArguments(const QString& inputPath)
{
    // "-v error" limits ffprobe's log to errors. -show_format and -show_streams put the container
    // and per-stream sections into one JSON document on standard output.
    return {QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-print_format"),
            QStringLiteral("json"),
            QStringLiteral("-show_format"),
            QStringLiteral("-show_streams"),
            inputPath};
}

QStringList FfmpegService::keyframeScanArguments(const QString& inputPath)
{
    // Only the first video stream's packets are listed. -show_entries trims each packet to its
    // timestamps and flags, the stream to its start time and B-frame count, and the format to its
    // start time.
    return {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
            QStringLiteral("-show_packets"), QStringLiteral("-show_streams"), QStringLiteral("-show_format"),
            QStringLiteral("-show_entries"),
            QStringLiteral("packet=pts_time,dts_time,flags:stream=start_time,has_b_frames:format=start_time"),
            QStringLiteral("-of"), QStringLiteral("json"),
            // Written in large pieces, not flushed after every packet.
            QStringLiteral("-o"), QStringLiteral("-"), inputPath};
}

namespace {

// Turns a read listing into a scan. The marks in seconds are rounded to whole milliseconds,
// sorted, and stored as microseconds: a mark of 1.5 s becomes 1500 ms, stored as 1500000 µs.
FfmpegService::KeyframeScan keyframeScanOf(fastcopy::ListingRead read)
{
    FfmpegService::KeyframeScan scan;
    std::vector<qint64> ms;
    ms.reserve(read.marks.size());
    for (const double seconds : read.marks) {
        // A negative time is skipped, not clamped to zero.
        if (seconds < 0) continue;
        // Kept only where the time also fits in microseconds.
        const auto rounded = roundHalfAwayFromZero(seconds * 1000.0);
        // A mark whose rounding gives no value is dropped too.
        if (rounded && *rounded <= std::numeric_limits<qint64>::max() / 1000) ms.push_back(*rounded);
    }
    // Sorting after conversion yields ascending times whatever order the packets came in. Equal
    // times are kept as repeats.
    std::sort(ms.begin(), ms.end());
    scan.times.reserve(qsizetype(ms.size()));
    for (const qint64 value : ms) scan.times.append(std::chrono::milliseconds(value));
    // No video packet: an export lists for itself and reports it.
    if (read.packets > 0) scan.cutListing = std::make_shared<const fastcopy::KeyframeListing>(std::move(read.listing));
    return scan;
}

// Parses the ffprobe JSON from the stream and rethrows readListing's ModelError as an
// FfmpegException with the same message.
fastcopy::ListingRead readScanListing(std::istream& output)
{
    try {
        return fastcopy::readListing(output, true);
    } catch (const ModelError& error) {
        throw FfmpegException(error.message());
    }
}

}  // namespace

QList<qint64> FfmpegService::keyframeMilliseconds(const QByteArray& scanOutput)
{
    QList<qint64> ms;
    // Dividing by 1000 turns microseconds back into milliseconds. Since each time was built from
    // whole milliseconds, nothing is lost.
    for (const auto time : readKeyframeScan(scanOutput).times) ms.append(time.count() / 1000);
    return ms;
}

FfmpegService::KeyframeScan FfmpegService::readKeyframeScan(const QByteArray& scanOutput)
{
    // The buffered output is wrapped in a stream, so the same reader as the streamed scan can
    // parse it.
    std::istringstream stream(scanOutput.toStdString());
    return keyframeScanOf(readScanListing(stream));
}

void FfmpegService::probeMedia(const QString& ffprobePath, const QString& inputPath, QObject* context,
                               Completion<MediaInfo> done) const
{
    // Returns without starting ffprobe when acceptLocalInput refuses the path.
    if (!acceptLocalInput(inputPath, context, done)) return;
    runProcess(ffprobePath, mediaProbeArguments(inputPath), context,
               [context, inputPath, done](const Outcome<ProcessResult>& run) {
                   // A process that could not run passes its error on unchanged; only a run that
                   // exits unsuccessfully gets the "ffprobe failed: " prefix.
                   if (!run.ok()) return done(Outcome<MediaInfo>::failure(run.error()));
                   if (!run.value().succeeded()) {
                       return done(
                           Outcome<MediaInfo>::failure(QStringLiteral("ffprobe failed: ") + run.value().errorText()));
                   }
                   // The output is copied into the worker lambda, so the JSON is parsed off the
                   // context's thread.
                   const QByteArray output = run.value().standardOutput;
                   runInBackground<Json>(
                       context, [output] { return decodeObject(output); },
                       [inputPath, done](const Outcome<Json>& decoded) {
                           if (!decoded.ok()) return done(Outcome<MediaInfo>::failure(decoded.error()));
                           // Building the MediaInfo happens in this completion, so its ModelError
                           // is caught here and handed to done as a failure.
                           try {
                               done(Outcome<MediaInfo>::success(MediaInfo::fromJson(inputPath, decoded.value())));
                           } catch (const ModelError& error) {
                               done(Outcome<MediaInfo>::failure(error.message()));
                           }
                       });
               });
}

void FfmpegService::probeKeyframes(const QString& ffprobePath, const QString& inputPath, QObject* context,
                                   Completion<QList<std::chrono::microseconds>> done) const
{
    // Keeps only the times and drops the listing; a failed scan's error is passed through
    // unchanged.
    scanKeyframes(ffprobePath, inputPath, context, [done](const Outcome<KeyframeScan>& scan) {
        done(scan.ok() ? Outcome<QList<std::chrono::microseconds>>::success(scan.value().times)
                       : Outcome<QList<std::chrono::microseconds>>::failure(scan.error()));
    });
}

void FfmpegService::scanKeyframes(const QString& ffprobePath, const QString& inputPath, QObject* context,
                                  Completion<KeyframeScan> done) const
{
    if (!acceptLocalInput(inputPath, context, done)) return;
    // The listing (tens of megabytes for a long file) is read as ffprobe
    // writes it, on the worker; only the times are kept.
    const auto stop = std::make_shared<std::atomic_bool>(false);
    // running is a child of context, so destroying context destroys it and sets stop, which
    // runReadingOutput is given to end the ffprobe run early.
    auto* running = new QObject(context);
    QObject::connect(running, &QObject::destroyed, [stop] { *stop = true; });
    runInBackground<KeyframeScan>(
        context,
        [ffprobePath, arguments = keyframeScanArguments(inputPath), stop] {
            std::optional<fastcopy::ListingRead> read;
            const StreamedExit exit = runReadingOutput(ffprobePath, arguments, *stop, [&read](std::istream& output) {
                read = readScanListing(output);
            });
            // An unsuccessful ffprobe exit gives an empty scan, not an error. The exit is checked
            // first, so when both the exit and the read fail, the read error is discarded.
            if (!exit.exit.succeeded()) return KeyframeScan();
            // A read error after a successful exit is rethrown on the worker.
            if (exit.readError) std::rethrow_exception(exit.readError);
            // When the reader never produced a listing, the scan is empty.
            return read ? keyframeScanOf(std::move(*read)) : KeyframeScan();
        },
        [running, done](const Outcome<KeyframeScan>& scan) {
            // Deleting running also fires its destroyed signal and sets stop; by then the worker
            // has finished.
            delete running;
            done(scan);
        });
}

}  // namespace pellorin
