#pragma once

#include <optional>
#include <utility>

#include <QString>
#include <QStringList>

#include "models/clip_item.h"
#include "models/export_settings.h"
#include "services/export_command.h"

namespace pellorin {

class MediaInfo;

// What an export command depends on about the input media, as probed.
struct ExportSource {
    std::optional<double> frameRate;  // the video stream's average frame rate
    std::optional<int> width;         // the displayed picture's size
    std::optional<int> height;
    std::optional<int> audioSampleRate;
    QString audioCodec;  // ffprobe's codec name of the first audio stream; empty when unknown
    // How long that audio stream lasts, where ffprobe tells.
    std::optional<std::chrono::microseconds> audioDuration;
    QString formatName;  // ffprobe's format name; empty when unknown

    // The first video and audio streams of the probed file.
    static ExportSource fromMediaInfo(const MediaInfo& info);
};

// Turns one clip and the export settings into the arguments of one ffmpeg
// run, and names output files. Holds no state.
//
// A re-encoded clip is cut so that no filter sees a frame before the clip:
// inputs whose container seeks exactly (MP4/MOV, Matroska/WebM) are seeked
// before they are opened; others are cut by a leading trim in the filter
// chain. Either way every filter between the cut and the end of the chain
// runs on the clip's own clock (0 at the clip's start), which is the time the
// portrait crop follows; a retimed clip's frame rate step turns that into the
// output's clock.
//
// Fast Copy copies whole groups of pictures: its video starts at the last
// keyframe at or before the clip's start (given in BuildOptions::cutKeyframe)
// and its audio with it, so a clip may begin a little before its start. The
// output's time 0 is put just before that keyframe and every packet before
// it is dropped ("-copypriorss 0"); the input is seeked a second earlier so
// that demuxers that land near, not on, a keyframe still read it.
class FfmpegCommandBuilder {
public:
    struct BuildOptions {
        ExportSource source;
        // The prepared SRT file to burn in (used in the subtitle burn-in
        // mode), and whether its cues are timed from the clip's start, on the
        // output's clock (else they carry the source media's times).
        std::optional<QString> subtitleFilePath;
        bool subtitlesClipRelative = false;
        bool supportsRubberband = false;
        bool supportsZscale = false;
        // The file to write instead of the clip's own output name.
        std::optional<QString> outputPathOverride;
        // Where a video filter chain too long for one argument is written as
        // a filter script (ExportCommand::inputFiles). Without a folder the
        // chain always goes inline.
        QString workingFolder;
        // Fast Copy: the time, from the file's start, of the last video
        // keyframe at or before the clip's start (fastcopy::keyframeAtOrBefore).
        // Unknown: the cut starts where ffmpeg's seek lands.
        std::optional<std::chrono::microseconds> cutKeyframe;
    };

    // Longest video filter chain passed inline as one argument.
    static constexpr qsizetype inlineFilterLimit = 8000;

    ExportCommand build(const ClipItem& clip, const QString& inputPath, const QString& outputFolder,
                        const ExportSettings& settings, const BuildOptions& options) const;

    // Output names.
    static QString sanitizeFileName(const QString& text);
    // Room left in every output name for a suffix added while it is written.
    static constexpr qsizetype outputNameReserve = 16;
    // stem + tail, the stem cut between graphemes (and its cut end cleared
    // of dots, underscores and spaces) so that the name with the reserve
    // fits the file system's limit. The tail ("_Vesked.mkv", ".mp4") is kept.
    static QString fitFileName(const QString& stem, const QString& tail);
    QString makeOutputPath(const ClipItem& clip, const QString& inputPath, const QString& outputFolder,
                           const ExportSettings& settings) const;
    QString makeJoinedOutputPath(const QString& inputPath, const std::optional<QString>& overrideName,
                                 const QString& outputFolder, const ExportSettings& settings) const;

    // The CRF range of the encoders that take a CRF; a custom CRF is
    // clamped into it.
    static std::optional<std::pair<qint64, qint64>> crfRange(VideoEncoder encoder);
    static constexpr qint64 largestCrf = 63;
    // The sample rate written under loudness normalization when the settings
    // keep the source's (loudnorm would resample to 192 kHz): the source's
    // rate (48000 when unknown) made one the encoder takes.
    static int normalizationSampleRate(AudioFormat format, std::optional<int> sourceSampleRate);
    // Whether stream-copied audio of the codec (ffprobe's name) cannot be
    // held by a file of the extension, so that it is encoded instead.
    static bool copiedAudioNeedsEncoding(const QString& outputExtension, const QString& sourceAudioCodec);
    // Why Fast Copy cannot copy audio of the codec (ffprobe's name) into a
    // file of the extension, naming what works; none when it can. AVI keeps
    // no timestamps of its own: only audio whose packets follow one another
    // at a steady rate keeps its place there.
    static std::optional<QString> fastCopyAudioProblem(const QString& outputExtension, const QString& audioCodec);
    // Whether a file of the extension holding FLAC needs "-strict experimental".
    static bool flacNeedsStrict(const QString& outputExtension);

    // Argument groups that depend only on the settings.
    QStringList videoEncodeArguments(const ExportSettings& settings) const;
    // With audio normalization on and the sample rate left at the source's,
    // loudnorm would resample to 192 kHz: the source's rate is written then
    // (48000 when it is unknown).
    QStringList audioEncodeArguments(const ExportSettings& settings,
                                     std::optional<int> sourceSampleRate = std::nullopt) const;

    // The subtitles filter for a prepared SRT file; the style override's
    // margin is kept inside a frame of `frameHeight` pixels when known.
    QString subtitleFilter(const QString& subtitlePath, const ExportSettings& settings,
                           std::optional<int> frameHeight) const;
    // The height of the picture the subtitles are drawn on, from the source
    // size and the clip's crop, portrait crop, rotation and output size.
    std::optional<int> subtitleFrameHeight(const ClipItem& clip, std::optional<int> sourceHeight,
                                           std::optional<int> sourceWidth) const;

    // The portrait crop filter: a 9:16 window that follows the clip's
    // reframe points over the clip's own time `t`.
    QString motionCropFilter(const ClipItem& clip) const;
    // The x position (0..1) as an FFmpeg expression of t, a balanced tree of
    // comparisons over the points' times.
    QString reframePositionExpression(const ClipItem& clip) const;

    // Whether the input is seeked before it is opened (its container seeks
    // to exact frames); decided by the probed format name, else the file's
    // extension.
    static bool seeksInputExactly(const QString& inputPath, const QString& formatName);
};

}  // namespace pellorin
