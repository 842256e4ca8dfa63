// Media probe and keyframe scan of FfmpegService.
#include <algorithm>
#include <limits>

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
        throw FfmpegException(QStringLiteral("ffprobe's output could not be read: %1").arg(error.message()));
    }
    if (!value.is_object()) throw FfmpegException(QStringLiteral("ffprobe's output is not a JSON object"));
    return value;
}

// A non-null value taken as text and read as a decimal number.
std::optional<double> secondsOf(const Json& object, std::string_view key)
{
    const auto text = json::anyText(object, key);
    return text ? parseFiniteDouble(*text) : std::nullopt;
}

// Where the player's and ffmpeg's clock start: the format's start time, or
// the first stream's that reads when the format has none.
double startSeconds(const Json& scan)
{
    const auto format = scan.find("format");
    if (format != scan.end()) {
        if (const auto start = secondsOf(*format, "start_time")) return *start;
    }
    const auto streams = scan.find("streams");
    if (streams != scan.end() && streams->is_array()) {
        for (const Json& stream : *streams) {
            if (const auto start = secondsOf(stream, "start_time")) return *start;
        }
    }
    return 0.0;
}

// The time a packet is shown: its pts, or its dts when it has no pts.
std::optional<double> packetSeconds(const Json& packet)
{
    for (const std::string_view key : {std::string_view("pts_time"), std::string_view("dts_time")}) {
        if (const auto text = json::anyText(packet, key)) return parseFiniteDouble(*text);
    }
    return std::nullopt;
}

}  // namespace

QStringList FfmpegService::mediaProbeArguments(const QString& inputPath)
{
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
    return {QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-select_streams"),
            QStringLiteral("v:0"),
            QStringLiteral("-show_packets"),
            QStringLiteral("-show_streams"),
            QStringLiteral("-show_format"),
            QStringLiteral("-show_entries"),
            QStringLiteral("packet=pts_time,dts_time,flags:stream=start_time:format=start_time"),
            QStringLiteral("-of"),
            QStringLiteral("json"),
            inputPath};
}

namespace {

QList<qint64> millisecondsOf(const Json& scan)
{
    const double start = startSeconds(scan);
    QList<qint64> times;
    const auto packets = scan.find("packets");
    if (packets == scan.end() || !packets->is_array()) return times;
    for (const Json& packet : *packets) {
        if (!packet.is_object()) continue;
        const auto flags = json::anyText(packet, "flags");
        if (!flags || !flags->contains(QLatin1Char('K'))) continue;
        const auto seconds = packetSeconds(packet);
        if (!seconds) continue;
        const double fromStart = *seconds - start;
        if (fromStart < 0) continue;
        // Kept only where the time also fits in microseconds.
        const auto ms = roundHalfAwayFromZero(fromStart * 1000.0);
        if (ms && *ms <= std::numeric_limits<qint64>::max() / 1000) times.append(*ms);
    }
    std::sort(times.begin(), times.end());
    return times;
}

}  // namespace

QList<qint64> FfmpegService::keyframeMilliseconds(const QByteArray& scanOutput)
{
    return millisecondsOf(decodeObject(scanOutput));
}

FfmpegService::KeyframeScan FfmpegService::readKeyframeScan(const QByteArray& scanOutput)
{
    const Json scan = decodeObject(scanOutput);
    KeyframeScan read;
    const QList<qint64> ms = millisecondsOf(scan);
    read.times.reserve(ms.size());
    for (const qint64 value : ms) read.times.append(std::chrono::milliseconds(value));
    try {
        read.cutListing = std::make_shared<const fastcopy::KeyframeListing>(fastcopy::readKeyframeListing(scan, true));
    } catch (const ModelError&) {
        // No video packet: an export lists for itself and reports it.
    }
    return read;
}

void FfmpegService::probeMedia(const QString& ffprobePath, const QString& inputPath, QObject* context,
                               Completion<MediaInfo> done) const
{
    if (!acceptLocalInput(inputPath, context, done)) return;
    runProcess(ffprobePath, mediaProbeArguments(inputPath), context,
               [context, inputPath, done](const Outcome<ProcessResult>& run) {
                   if (!run.ok()) return done(Outcome<MediaInfo>::failure(run.error()));
                   if (!run.value().succeeded()) {
                       return done(
                           Outcome<MediaInfo>::failure(QStringLiteral("ffprobe failed: ") + run.value().errorText()));
                   }
                   const QByteArray output = run.value().standardOutput;
                   runInBackground<Json>(
                       context, [output] { return decodeObject(output); },
                       [inputPath, done](const Outcome<Json>& decoded) {
                           if (!decoded.ok()) return done(Outcome<MediaInfo>::failure(decoded.error()));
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
    scanKeyframes(ffprobePath, inputPath, context, [done](const Outcome<KeyframeScan>& scan) {
        done(scan.ok() ? Outcome<QList<std::chrono::microseconds>>::success(scan.value().times)
                       : Outcome<QList<std::chrono::microseconds>>::failure(scan.error()));
    });
}

void FfmpegService::scanKeyframes(const QString& ffprobePath, const QString& inputPath, QObject* context,
                                  Completion<KeyframeScan> done) const
{
    if (!acceptLocalInput(inputPath, context, done)) return;
    runProcess(
        ffprobePath, keyframeScanArguments(inputPath), context,
        [context, done](const Outcome<ProcessResult>& run) {
            if (!run.ok()) return done(Outcome<KeyframeScan>::failure(run.error()));
            if (!run.value().succeeded()) return done(Outcome<KeyframeScan>::success({}));
            // The output (megabytes for a long file) is read and
            // removed on the worker, not here.
            runInBackground<KeyframeScan>(
                context, [run = run.value()] { return readKeyframeScan(takeOutput(run)); }, done);
        },
        {}, OutputCapture::temporaryFile);
}

}  // namespace pellorin
