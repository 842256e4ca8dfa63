#pragma once

#include <functional>
#include <optional>
#include <set>

#include <QList>
#include <QString>
#include <QStringList>

#include "models/clip_item.h"
#include "models/clip_project.h"
#include "models/export_settings.h"
#include "models/media_info.h"
#include "services/ffmpeg_service.h"

// The export panel's rules that need no widgets: the checks before an
// export, the queue summary, the output folder and conflict renames, the
// joined-output compatibility, the audio labels and the adaptation of the
// export settings to the found FFmpeg build.

namespace pellorin {

// An immediate existence test of a path (injected so tests answer it).
using FileExists = std::function<bool(const QString& path)>;

// ---------------------------------------------------------------------------
// Checks before export.

// What the checks read, taken from the home state at one moment.
struct ExportCheckSnapshot {
    FfmpegValidation validation;
    QString inputPath;     // the input path field's text, as typed
    QString subtitlePath;  // the subtitle path field's text, as typed
    QList<ClipItem> clips;
    std::optional<MediaInfo> mediaInfo;
    ExportSettings settings;
    SubtitleSource subtitleSource;
    QString effectiveOutputFolder;
};

// Every problem that would make the export fail or surprise the user, in
// the order they are shown; empty when the export may start.
QStringList validationWarnings(const ExportCheckSnapshot& snapshot, const FileExists& exists);

// The warnings once an input is named; before that none when FFmpeg is
// usable, else the setup status alone.
QStringList visibleWarnings(const ExportCheckSnapshot& snapshot, const FileExists& exists,
                            const QString& ffmpegSetupStatus);

// The chosen audio format against the sample rate and channel count it will
// be given (the probed ones where the settings keep the source's); the text
// of the first refusal, none when the encoder takes the combination.
std::optional<QString> audioCombinationProblem(const ExportSettings& settings, std::optional<qint64> sourceSampleRate,
                                               std::optional<qint64> sourceChannels);

// Whether a file of the extension (without the dot, any case) can hold the
// audio format; true for extensions not known here.
bool containerTakesAudio(const QString& extension, AudioFormat format);

// ---------------------------------------------------------------------------
// Queue bar.

QString queueSummary(const QString& inputPath, bool ffmpegOk, bool ffprobeOk, const QList<ClipItem>& clips);
// The mean progress (each clamped to 0..1) of the enabled clips; 0 without one.
double overallProgress(const QList<ClipItem>& clips);
bool hasExportStatus(bool isExporting, const QList<ClipItem>& clips);

// ---------------------------------------------------------------------------
// Output folder and output-name conflicts.

// The typed folder (trimmed) when there is one; else the input's folder when
// the automatic output folder is on; else "".
QString effectiveOutputFolder(const QString& outputFolderText, bool autoOutputFolder, const QString& inputPath);

// The answer of the conflict dialog's rename check: the new file name (with
// the conflicting path's extension), or the error to show.
struct ConflictRename {
    std::optional<QString> fileName;
    QString error;
};

// `otherOutputPaths` are the files the other clips of the same export will
// write; a name equal to one of them (case-insensitively) is refused as a
// file that exists is.
ConflictRename checkConflictRename(const QString& typedName, const QString& conflictingPath,
                                   const QStringList& otherOutputPaths, const FileExists& exists);

// The output path of each clip, in order, as the export will name them.
QStringList plannedOutputPaths(const QList<ClipItem>& clips, const QString& inputPath, const QString& outputFolder,
                               const ExportSettings& settings);

// ---------------------------------------------------------------------------
// Joined-output compatibility.

// Codes, in test and list order.
inline const QStringList joinedConflictCodeOrder{QStringLiteral("crop"),       QStringLiteral("flip"),
                                                 QStringLiteral("rotation"),   QStringLiteral("portrait"),
                                                 QStringLiteral("resolution"), QStringLiteral("frameRate")};

// The codes whose settings, as a segment of this export uses them, differ
// between the clips; in the order above.
QStringList joinedTransformConflictCodes(const QList<ClipItem>& clips, const ExportSettings& settings);
QStringList joinedTransformConflictMessages(const QStringList& codes);
// The joined file's extension (without the dot): Fast Copy keeps the input's.
QString joinedOutputExtension(const QString& inputPath, const ExportSettings& settings);
// The note shown for a Fast Copy join into an MP4 file, else none.
std::optional<QString> joinedContainerNote(const QString& inputPath, const ExportSettings& settings);
// The clips with the settings of the codes switched off.
QList<ClipItem> disableJoinedTransformConflicts(const QList<ClipItem>& clips, const QStringList& codes);
// Equal for two transforms exactly when they share every join setting:
// everything but the reframe points, and any two without a crop agree on
// all crop fields.
QString joinSettingsSignature(const ClipTransformSettings& transform);
// The target with the source's join settings; it keeps its own reframe
// points, and gets the locked start point when portrait crop is now on and
// it has none.
ClipTransformSettings copyJoinSettingsToClip(const ClipTransformSettings& source, const ClipTransformSettings& target);

// ---------------------------------------------------------------------------
// Audio settings labels.

// "48.0 kHz", "800 Hz"; empty for none.
QString formatSampleRate(std::optional<qint64> hertz);
QString audioChannelLabel(AudioChannelMode mode, const std::optional<MediaStreamInfo>& stream);
QString audioSampleRateLabel(AudioSampleRate rate, const std::optional<MediaStreamInfo>& stream);
QString audioBitDepthLabel(AudioBitDepth depth, const std::optional<MediaStreamInfo>& stream);

// ---------------------------------------------------------------------------
// Export settings against the found FFmpeg build.

bool isImageContainer(OutputContainer container);

// What the panel offers and shows.
QList<OutputContainer> containerChoices(const ExportSettings& settings, const FfmpegValidation& validation);
OutputContainer shownContainer(const ExportSettings& settings, const FfmpegValidation& validation);
QList<VideoCodec> codecChoicesFor(OutputContainer container, const FfmpegValidation& validation);
VideoCodec safeCodecFor(const ExportSettings& settings, OutputContainer container);
QList<VideoEncoder> encoderChoicesFor(const ExportSettings& settings, VideoCodec codec,
                                      const FfmpegValidation& validation);
VideoEncoder safeEncoderFor(const ExportSettings& settings, VideoCodec codec, const FfmpegValidation& validation);
VideoEncoder preferredEncoderFor(VideoCodec codec, const FfmpegValidation& validation);

// The audio choices the format takes with the other audio settings.
QList<AudioSampleRate> audioSampleRateChoices(const ExportSettings& settings);
QList<AudioBitrate> audioBitrateChoices(const ExportSettings& settings);

// The settings made to fit the FFmpeg build: containers, codecs and
// encoders as the validation found them, audio choices the format takes.
ExportSettings withDetectedEncoder(const ExportSettings& settings, const FfmpegValidation& validation);

// What the controls put into the settings.
ExportSettings::Patch containerPatch(const ExportSettings& settings, OutputContainer container,
                                     const FfmpegValidation& validation);
ExportSettings::Patch codecPatch(const ExportSettings& settings, VideoCodec codec, const FfmpegValidation& validation);
// Digits only, at most the current encoder's top CRF; anything else clears it.
ExportSettings::Patch customCrfPatch(const ExportSettings& settings, const QString& text);
// Trimmed; "medium" when that leaves nothing.
ExportSettings::Patch encoderPresetPatch(const QString& text);
ExportSettings::Patch videoBitratePatch(const QString& text);
ExportSettings::Patch audioFormatPatch(AudioFormat format);

// ---------------------------------------------------------------------------
// Burn-in source and style.

// One entry of the "Subtitle source" choice.
struct SubtitleChoice {
    SubtitleSource source;
    QString label;
};

// The external file first, then each subtitle stream of the media.
QList<SubtitleChoice> subtitleChoices(const QString& subtitlePathText, const std::optional<MediaInfo>& media);
// The source the choice shows: the stored one when it is offered, else the first.
SubtitleSource safeSubtitleSource(const SubtitleSource& source, const QList<SubtitleChoice>& choices);

// The number fields of the style override, with their ranges.
enum class SubtitleStyleNumber { fontSize, verticalMargin, outline, shadow };
struct StyleNumberRange {
    qint64 smallest;
    qint64 largest;
};
StyleNumberRange subtitleStyleRange(SubtitleStyleNumber field);
// What a typed value stores: the whole number clamped to the field's range;
// nothing for text that is not a whole number (an empty field).
std::optional<ExportSettings::Patch> subtitleStyleNumberPatch(SubtitleStyleNumber field, const QString& text);

}  // namespace pellorin
