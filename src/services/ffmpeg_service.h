#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "models/export_options.h"
#include "models/media_info.h"
#include "platform/program_locations.h"
#include "services/fast_copy_cut.h"
#include "services/outcome.h"

namespace pellorin {

// The error of a failed FFmpeg or ffprobe step; its message is the text the
// operation reports.
class FfmpegException : public std::runtime_error {
public:
    explicit FfmpegException(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The pair of programs in use; "" where none was found.
class FfmpegPaths {
public:
    FfmpegPaths() = default;
    FfmpegPaths(QString ffmpegPath, QString ffprobePath)
        : m_ffmpegPath(std::move(ffmpegPath)), m_ffprobePath(std::move(ffprobePath))
    {
    }

    const QString& ffmpegPath() const { return m_ffmpegPath; }
    const QString& ffprobePath() const { return m_ffprobePath; }
    bool isComplete() const { return !m_ffmpegPath.isEmpty() && !m_ffprobePath.isEmpty(); }

    bool operator==(const FfmpegPaths&) const = default;

private:
    QString m_ffmpegPath;
    QString m_ffprobePath;
};

// What the found FFmpeg build offers.
class FfmpegValidation {
public:
    struct Fields {
        bool ffmpegOk = false;
        bool ffprobeOk = false;
        bool subtitles = false;
        bool rubberband = false;
        bool loudnorm = false;
        bool minterpolate = false;
        bool zscale = false;
        QStringList encoders;  // usable video encoders, then detected audio encoders; no repeats
        QStringList muxers;
        QString message;

        bool operator==(const Fields&) const = default;
    };

    FfmpegValidation() = default;
    explicit FfmpegValidation(Fields fields) : m(std::move(fields)) {}

    // Every flag false, no encoders or muxers, and `message`.
    static FfmpegValidation empty(const QString& message);

    bool ffmpegOk() const { return m.ffmpegOk; }
    bool ffprobeOk() const { return m.ffprobeOk; }
    bool subtitles() const { return m.subtitles; }
    bool rubberband() const { return m.rubberband; }
    bool loudnorm() const { return m.loudnorm; }
    bool minterpolate() const { return m.minterpolate; }
    bool zscale() const { return m.zscale; }
    const QStringList& encoders() const { return m.encoders; }
    const QStringList& muxers() const { return m.muxers; }
    const QString& message() const { return m.message; }

    bool supportsEncoder(VideoEncoder encoder) const;
    bool supportsAudioFormat(AudioFormat format) const;
    bool supportsContainer(OutputContainer container) const;
    // The codec's encoders that this build can use, in declaration order.
    QList<VideoEncoder> availableEncodersFor(VideoCodec codec) const;

    bool operator==(const FfmpegValidation&) const = default;

private:
    Fields m;
};

// Finds and checks the user's FFmpeg and runs it. Holds no state besides
// the places it searches; every operation completes on the event loop of
// `context` and is dropped when `context` is destroyed first.
class FfmpegService {
public:
    // Searches the running program's environment, read at each discovery.
    FfmpegService() = default;
    // Searches the given places (tests).
    explicit FfmpegService(ProgramSearchEnvironment environment) : m_environment(std::move(environment)) {}

    // Turns the two trimmed setup texts into a pair of programs, searching
    // the usual places for what they do not name. The search runs on a
    // worker thread.
    void discover(const QString& ffmpegText, const QString& ffprobeText, QObject* context,
                  Completion<FfmpegPaths> done) const;

    // Runs the pair and learns what it offers. Broken or missing programs
    // show in the result; it never fails.
    void validate(const FfmpegPaths& paths, QObject* context, Completion<FfmpegValidation> done) const;

    // Describes a media file's container and streams (ffprobe's JSON read
    // by MediaInfo::fromJson). Fails with "ffprobe failed: " and ffprobe's
    // error output when it exits with another code than 0.
    void probeMedia(const QString& ffprobePath, const QString& inputPath, QObject* context,
                    Completion<MediaInfo> done) const;

    // The times of the first video stream's keyframes, whole milliseconds
    // from the start of the file, ascending. ffprobe failing on the file
    // gives an empty list, not an error.
    void probeKeyframes(const QString& ffprobePath, const QString& inputPath, QObject* context,
                        Completion<QList<std::chrono::microseconds>> done) const;

    // The same scan, with the video packets also read as a Fast Copy
    // keyframe listing of the whole file (on ffprobe's own clock), so that
    // an export of this file needs no listing of its own.
    struct KeyframeScan {
        QList<std::chrono::microseconds> times;
        // Null when the scan listed no video packet (or ffprobe failed).
        std::shared_ptr<const fastcopy::KeyframeListing> cutListing;
    };
    void scanKeyframes(const QString& ffprobePath, const QString& inputPath, QObject* context,
                       Completion<KeyframeScan> done) const;

    static QStringList mediaProbeArguments(const QString& inputPath);
    static QStringList keyframeScanArguments(const QString& inputPath);
    // The keyframe times, in milliseconds, of the scan's JSON output. Throws
    // FfmpegException when the output is not a JSON object.
    static QList<qint64> keyframeMilliseconds(const QByteArray& scanOutput);
    // The whole scan of the output: times and listing.
    static KeyframeScan readKeyframeScan(const QByteArray& scanOutput);

    // Called with the fraction done, 0 to 1.
    using Progress = std::function<void(double)>;

    // Fills `folder` (emptied first) with up to `count` JPEG frames of
    // `height` pixels spread over the media, and gives their paths in time
    // order; nothing when the duration is not positive. Batches run side by
    // side (thumbnailRunsAtOnce). A failed ffmpeg run ends it, once the
    // running batches have ended, with "thumbnail generation failed: " and
    // ffmpeg's error output; files of batches that succeeded stay.
    void generateThumbnails(const QString& folder, int count, std::chrono::microseconds duration,
                            const QString& ffmpegPath, int height, const QString& inputPath, Progress progress,
                            QObject* context, Completion<QStringList> done) const;

    // Draws the audio as "waveform.png" in `folder`, `width` × 360 pixels:
    // ffmpeg streams the first audio stream as mono samples, whose levels
    // are kept per column as they arrive (bounded memory at any length),
    // and the picture is drawn from them. None for a file without audio;
    // an error with ffmpeg's reason when it cannot decode the audio. The
    // file is deleted when no picture comes.
    void generateWaveform(const QString& folder, const QString& ffmpegPath, const QString& inputPath, int width,
                          QObject* context, Completion<std::optional<QString>> done) const;

    // One ffmpeg run of the thumbnail generation.
    struct ThumbnailBatch {
        int startNumber = 0;    // number of the batch's first file
        QList<qint64> targets;  // milliseconds
        QStringList arguments;

        bool operator==(const ThumbnailBatch&) const = default;
    };
    static constexpr int maxThumbnailBatchInputs = 12;
    static constexpr qsizetype maxThumbnailBatchCharacters = 28000;
    static constexpr int waveformHeight = 360;

    // Distinct target times in milliseconds, ascending; `count` as given.
    static QList<qint64> thumbnailTargets(std::chrono::microseconds duration, int count);
    static QList<ThumbnailBatch> thumbnailBatches(const QList<qint64>& targets, const QString& folder, int height,
                                                  const QString& inputPath);
    static QStringList thumbnailBatchArguments(const QList<qint64>& targets, int startNumber, const QString& folder,
                                               int height, const QString& inputPath);
    static QString thumbnailFileName(int number);
    // How many thumbnail batches run side by side: each decodes on one
    // thread, so one a processor.
    static int thumbnailRunsAtOnce();
    // The ffmpeg arguments that stream the samples the waveform is drawn from.
    static QStringList waveformArguments(const QString& inputPath);

    // Whether `word` occurs in `text` between two word boundaries.
    static bool containsWord(const QString& text, const QString& word);
    // Whether a listed encoder must first open in a trial encode to count
    // (the hardware families, which fail without their device).
    static bool needsTrialEncode(VideoEncoder encoder);
    // The trial encode's arguments for an encoder's FFmpeg name.
    static QStringList trialEncodeArguments(const QString& encoderName);

private:
    std::optional<ProgramSearchEnvironment> m_environment;
};

}  // namespace pellorin
