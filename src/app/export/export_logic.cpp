/*
 * Turns a snapshot of the export panel's state into the warnings shown before an export and into
 * the settings choices the panel offers. validationWarnings gathers the reasons an export is
 * blocked, such as FFmpeg setup, input and output paths, clip ranges, names and crops, subtitle
 * sources, missing encoders or filters, audio format limits and duplicate output names. It builds
 * on the audio rate, channel and container helpers at the top. Queue-bar helpers summarise enabled
 * clips and their progress, and the joined-output helpers compare the transforms of enabled clips
 * so that conflicts can be reported or cleared. The remaining functions narrow container, codec,
 * encoder, sample-rate and bit-rate choices to what the detected FFmpeg build offers, and turn
 * typed text into ExportSettings patches; every function here is free-standing and asks about
 * files only through the FileExists callback it is given.
 */
#include "app/export/export_logic.h"

#include <algorithm>
#include <cmath>

#include <QDir>
#include <QSet>

#include "models/crop_geometry.h"
#include "models/id_generator.h"
#include "platform/file_names.h"
#include "services/ffmpeg_command_builder.h"

namespace pellorin {

namespace {

// Shared by validationWarnings and queueSummary, so the warning list and the queue bar show the
// same setup text.
const QString setupHint = QStringLiteral("Press Settings to set up FFmpeg before exporting.");

// Keeps the enabled clips in their original order; the later checks walk this copy and never
// change the caller's list.
QList<ClipItem> enabledClips(const QList<ClipItem>& clips)
{
    QList<ClipItem> enabled;
    for (const ClipItem& clip : clips) {
        if (clip.enabled()) enabled.append(clip);
    }
    return enabled;
}

// True only when the clip is in the asked frame-rate mode and also holds a rate above zero. A mode
// set without a rate, or with zero or a negative rate, counts as no custom rate. The same test
// serves the retiming (custom) checks and the motion-interpolation checks.
bool hasCustomRate(const ClipTransformSettings& t, ClipFrameRateMode mode)
{
    return t.frameRateMode() == mode && t.customFrameRate() && *t.customFrameRate() > 0;
}

// Both paths go through QDir::cleanPath first, so "a/./b" matches "a/b"; with Windows-style paths
// letter case is ignored, so "C:/Clip.mp4" equals "c:/clip.mp4".
bool samePath(const QString& a, const QString& b)
{
    const Qt::CaseSensitivity cs = filenames::windowsStylePaths() ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), cs) == 0;
}

// Reads the enum's FFmpeg name as a number of hertz; every caller passes a concrete rate, never
// AudioSampleRate::source.
int sampleRateHz(AudioSampleRate rate)
{
    return enumFfmpegName(rate).toInt();
}

std::optional<int> channelCount(AudioChannelMode mode, std::optional<qint64> sourceChannels)
{
    // Mono and stereo fix the count at 1 and 2. Source uses the probed count only when it lies in
    // 1..64, so a 6-channel source gives 6, while a probed 0 or no probe gives none. With none,
    // audioCombinationProblem skips its bit-rate checks.
    switch (mode) {
        case AudioChannelMode::mono:
            return 1;
        case AudioChannelMode::stereo:
            return 2;
        case AudioChannelMode::source:
            break;
    }
    if (sourceChannels && *sourceChannels > 0 && *sourceChannels <= 64) return int(*sourceChannels);
    return std::nullopt;
}

// The highest constant bit rate libvorbis takes for a channel count and
// sample rate (measured with ffmpeg 5.1); none where it is not known, 0
// where no constant bit rate works.
std::optional<int> vorbisCbrLimitKbps(int channels, int rate)
{
    // A limit of 0 means every positive constant bit rate exceeds it at the comparison in
    // audioCombinationProblem, whatever the channel count.
    if (rate == 96000) return 0;
    // Only mono and stereo at 22050, 44100 and 48000 Hz have known limits; other channel counts or
    // rates return none, and the bit rate then goes unchecked.
    if (channels == 1) {
        if (rate == 22050) return 64;
        if (rate == 44100 || rate == 48000) return 192;
    } else if (channels == 2) {
        if (rate == 22050) return 160;
        if (rate == 44100 || rate == 48000) return 384;
    }
    return std::nullopt;
}

// Whether the encoder refuses an explicitly written sample rate.
bool refusesSampleRate(AudioFormat format, AudioRateMode rateMode, int rate)
{
    // Opus takes only 48000 Hz, MP3 up to 48000 Hz, AC-3 only 32000, 44100 or 48000 Hz. Vorbis
    // refuses 96000 Hz only in constant-bit-rate mode, which matches the 0 limit above. AAC and
    // FLAC take any rate.
    switch (format) {
        case AudioFormat::opus:
            return rate != 48000;
        case AudioFormat::mp3:
            return rate > 48000;
        case AudioFormat::ac3:
            return rate != 32000 && rate != 44100 && rate != 48000;
        case AudioFormat::vorbis:
            return rateMode == AudioRateMode::cbr && rate == 96000;
        case AudioFormat::aac:
        case AudioFormat::flac:
            return false;
    }
    // Reached only for a value outside the listed formats, which is then treated as taking any
    // rate.
    return false;
}

// The bit rate the settings hold, if they keep it, else the closest lower
// one offered, else the first offered.
AudioBitrate fittingBitrate(AudioBitrate stored, const QList<AudioBitrate>& offered)
{
    // An empty offer list keeps the stored rate rather than leaving nothing chosen.
    if (offered.isEmpty() || offered.contains(stored)) return stored;
    std::optional<AudioBitrate> below;
    // Keeps the last offered entry at or below the stored rate. For example, stored 320 with 96,
    // 128, 192 and 256 offered gives 256. When nothing offered is that low, the first entry is
    // used.
    for (const AudioBitrate b : offered) {
        if (bitrateKbps(b) <= bitrateKbps(stored)) below = b;
    }
    return below.value_or(offered.front());
}

}  // namespace

// ---------------------------------------------------------------------------
// Checks before export.

std::optional<QString> audioCombinationProblem(const ExportSettings& settings, std::optional<qint64> sourceSampleRate,
                                               std::optional<qint64> sourceChannels)
{
    const AudioFormat format = settings.audioFormat();
    // The effective rate mode, not the stored one, decides whether the Vorbis constant-bit-rate
    // limits apply.
    const AudioRateMode rateMode = settings.effectiveAudioRateMode();
    const QString formatLabel = enumLabel(format);
    // A probed source rate counts only when it is above zero and at most 10,000,000 Hz, which also
    // keeps the int conversion in range; anything else is treated as unknown.
    const std::optional<int> source = sourceSampleRate && *sourceSampleRate > 0 && *sourceSampleRate <= 10'000'000
                                          ? std::optional<int>(int(*sourceSampleRate))
                                          : std::nullopt;

    // The rate the encoder is given. A source rate left to ffmpeg is
    // converted to one the encoder takes, except by libvorbis, which takes
    // any rate but bounds its constant bit rates by it.
    std::optional<int> rate;
    // An explicitly chosen rate is checked directly against the encoder. Opus with a 44100 Hz
    // choice is refused here, because refusesSampleRate accepts only 48000 for Opus, and only this
    // first problem is returned.
    if (settings.audioSampleRate() != AudioSampleRate::source) {
        rate = sampleRateHz(settings.audioSampleRate());
        if (refusesSampleRate(format, rateMode, *rate)) {
            return formatLabel + QStringLiteral(" does not support ") + enumLabel(settings.audioSampleRate()) +
                   QLatin1Char('.');
        }
    } else {
        // Under normalization the builder writes a rate the encoder takes
        // where one is known (Opus, MP3, AC-3); the others keep the source's.
        rate = settings.audioNormalization() ? FfmpegCommandBuilder::normalizationSampleRate(format, source) : source;
        // On the source path only Vorbis is checked, because the other formats get the rate
        // converted. A Vorbis constant-bit-rate export of a 96000 Hz source is refused, and
        // formatSampleRate shows the rate as "96.0 kHz".
        if (format == AudioFormat::vorbis && rate && refusesSampleRate(format, rateMode, *rate)) {
            return formatLabel + QStringLiteral(" does not support ") + formatSampleRate(*rate) + QLatin1Char('.');
        }
    }

    const std::optional<int> channels = channelCount(settings.audioChannelMode(), sourceChannels);
    // With an unknown channel count (Source with no usable probe) no per-channel limit can be
    // computed, so no problem is reported.
    if (!channels) return std::nullopt;
    const AudioBitrate bitrate = settings.effectiveAudioBitrate();
    const int kbps = bitrateKbps(bitrate);
    bool refused = false;
    if (format == AudioFormat::opus) {
        // Opus allows at most 256 kbps per channel: the cap is 256 for mono and 512 for stereo.
        refused = kbps > 256 * *channels;
    } else if (format == AudioFormat::vorbis && rateMode == AudioRateMode::cbr && rate) {
        const std::optional<int> limit = vorbisCbrLimitKbps(*channels, *rate);
        // An unknown limit never refuses; a limit of 0 refuses any positive bit rate.
        refused = limit && kbps > *limit;
    }
    if (!refused) return std::nullopt;
    return formatLabel + QStringLiteral(" does not support ") + enumLabel(bitrate) + QStringLiteral(" with ") +
           QString::number(*channels) + QStringLiteral(" channels.");
}

bool containerTakesAudio(const QString& extension, AudioFormat format)
{
    using F = AudioFormat;
    // The extension is compared lower-cased, so "MOV" and "mov" give the same answer.
    const QString ext = extension.toLower();
    const auto among = [format](std::initializer_list<F> formats) {
        return std::find(formats.begin(), formats.end(), format) != formats.end();
    };
    // Measured with ffmpeg 5.1 (FLAC in MP4 with -strict experimental).
    if (ext == QLatin1String("mp4") || ext == QLatin1String("m4v")) return true;
    if (ext == QLatin1String("mov")) return among({F::aac, F::mp3, F::ac3, F::vorbis});
    if (ext == QLatin1String("m4a")) return among({F::aac, F::ac3});
    if (ext == QLatin1String("webm")) return among({F::opus, F::vorbis});
    // AVI takes every format here except Opus.
    if (ext == QLatin1String("avi")) return !among({F::opus});
    if (ext == QLatin1String("ogg") || ext == QLatin1String("oga") || ext == QLatin1String("opus")) {
        return among({F::opus, F::flac, F::vorbis});
    }
    if (ext == QLatin1String("flv")) return among({F::aac, F::mp3});
    // Single-format audio files take only their own format; the mkv family and unknown extensions
    // fall through to accepting everything.
    if (ext == QLatin1String("mp3")) return format == F::mp3;
    if (ext == QLatin1String("flac")) return format == F::flac;
    if (ext == QLatin1String("ac3")) return format == F::ac3;
    return true;  // mkv, mka, ts and anything not known here
}

QStringList validationWarnings(const ExportCheckSnapshot& snapshot, const FileExists& exists)
{
    // Every warning is collected rather than stopping at the first, in a fixed order: setup,
    // input, output folder, stale media, clip count, per-clip checks, copied-audio compatibility,
    // subtitles, encoders and filters, audio limits, then duplicate output names.
    const FfmpegValidation& v = snapshot.validation;
    const ExportSettings& settings = snapshot.settings;
    // Whitespace around the input path is ignored, and an input of only spaces counts as empty.
    const QString input = snapshot.inputPath.trimmed();
    const bool audioOnly = settings.exportStreamMode() == ExportStreamMode::audioOnly;
    const bool videoOnly = settings.exportStreamMode() == ExportStreamMode::videoOnly;
    const bool fastCopy = settings.mode() == ProcessingMode::fastCopy;
    const bool joined = settings.exportOutputType() == ExportOutputType::joined;
    const QList<ClipItem> enabled = enabledClips(snapshot.clips);
    QStringList warnings;

    // A missing ffmpeg and a missing ffprobe give the same single hint.
    if (!v.ffmpegOk() || !v.ffprobeOk()) warnings << setupHint;
    // The exists callback is called only for a non-empty input path.
    if (input.isEmpty() || !exists(input)) warnings << QStringLiteral("Input media file is missing.");
    const QString folder = snapshot.effectiveOutputFolder.trimmed();
    // An empty folder gets only the "select" message; a relative one gets the absolute-path
    // message instead.
    if (folder.isEmpty()) {
        warnings << QStringLiteral("Select an output folder.");
    } else if (!QDir::isAbsolutePath(folder)) {
        warnings << QStringLiteral("Output folder must be an absolute folder path.");
    }
    // Warns when the probed media belongs to another path than the one now typed, which means the
    // typed input has not been loaded. This check needs probed media and is skipped without it.
    if (!input.isEmpty() && snapshot.mediaInfo && !samePath(snapshot.mediaInfo->path(), input)) {
        warnings << QStringLiteral("The input media changed; load it before exporting.");
    }
    if (enabled.isEmpty()) warnings << QStringLiteral("At least one enabled clip is required.");

    // The crop checks below need the probed video size; without a video stream, or with a missing
    // width or height, they are skipped.
    const std::optional<MediaStreamInfo> video = snapshot.mediaInfo ? snapshot.mediaInfo->videoStream() : std::nullopt;
    for (const ClipItem& clip : enabled) {
        const ClipTransformSettings& t = clip.transform();
        // Each enabled clip can add several lines, each prefixed with the clip's name, even when
        // that name is empty.
        if (!clip.hasValidRange()) warnings << clip.name() + QStringLiteral(": start time must be before end time.");
        // The wording speaks of chapters when the output type is joined, and of clips otherwise.
        if (clip.name().trimmed().isEmpty()) {
            warnings << (joined ? QStringLiteral("A chapter name is empty.") : QStringLiteral("A clip name is empty."));
        }
        // Fast Copy applies no transform, so any transform is refused unless the export writes
        // audio only.
        if (!audioOnly && fastCopy && t.hasTransform()) {
            warnings << clip.name() + QStringLiteral(": video transforms require Accurate mode.");
        }
        // Checked only when cropping is enabled and at least one side is above zero.
        if (!audioOnly && video && video->width() && video->height() && t.cropEnabled() &&
            (t.cropLeft() > 0 || t.cropRight() > 0 || t.cropTop() > 0 || t.cropBottom() > 0)) {
            // The sums are widened to qint64 so that two large crop values cannot overflow. A crop
            // leaving zero pixels or fewer warns, for example 960 + 960 on a 1920-wide video.
            if (qint64(t.cropLeft()) + qint64(t.cropRight()) >= qint64(*video->width())) {
                warnings << clip.name() + QStringLiteral(": horizontal crop exceeds video width.");
            }
            if (qint64(t.cropTop()) + qint64(t.cropBottom()) >= qint64(*video->height())) {
                warnings << clip.name() + QStringLiteral(": vertical crop exceeds video height.");
            }
        }
    }

    // In Fast Copy the audio streams are copied as they are. The first audio stream that the
    // builder says cannot be copied from this input gives one warning, and the loop stops.
    // Video-only exports skip this check.
    if (fastCopy && !videoOnly && snapshot.mediaInfo) {
        for (const MediaStreamInfo& stream : snapshot.mediaInfo->streams()) {
            if (stream.codecType() != QLatin1String("audio")) continue;
            if (const auto problem =
                    FfmpegCommandBuilder::fastCopyAudioProblem(filenames::extension(input), stream.codecName())) {
                warnings << *problem;
                break;
            }
        }
    }

    // Burn-in needs a subtitle source only when video is written.
    if (settings.mode() == ProcessingMode::burnSubtitles && !audioOnly) {
        if (snapshot.subtitleSource.type() == SubtitleSourceType::external) {
            const QString srt = snapshot.subtitlePath.trimmed();
            // An external source needs a non-empty SRT path that exists.
            if (srt.isEmpty() || !exists(srt)) {
                warnings << QStringLiteral("Select an external SRT file or an internal subtitle track.");
            }
        } else {
            // An internal source must name a stream index found among the probed subtitle streams;
            // without probed media or an index it is reported as not available.
            bool found = false;
            if (snapshot.mediaInfo && snapshot.subtitleSource.streamIndex()) {
                for (const MediaStreamInfo& stream : snapshot.mediaInfo->subtitleStreams()) {
                    if (stream.index() == *snapshot.subtitleSource.streamIndex()) found = true;
                }
            }
            if (!found) warnings << QStringLiteral("Selected internal subtitle track is not available.");
        }
        // Checked only when ffmpeg works, so a missing FFmpeg is reported once by the setup hint.
        if (v.ffmpegOk() && !v.subtitles())
            warnings << QStringLiteral("The selected FFmpeg build does not support subtitle burn-in.");
    }

    // Without a usable FFmpeg nothing is detected; the setup line says so
    // once instead of a line for every encoder and filter.
    const bool checkBuild = v.ffmpegOk();
    // Fast Copy and audio-only exports encode no video, so the chosen encoder is not needed.
    if (checkBuild && !fastCopy && !audioOnly && !v.supportsEncoder(settings.encoder())) {
        warnings << enumLabel(settings.encoder()) + QStringLiteral(" was not detected in FFmpeg.");
    }

    // Where the chosen audio format is encoded: by the settings, for retimed
    // clips, for copied audio the output cannot hold, and in the joined
    // file's loudness pass.
    const std::optional<MediaStreamInfo> audio = snapshot.mediaInfo ? snapshot.mediaInfo->audioStream() : std::nullopt;
    // The output extension is derived through the joined-path builder even for separate clips; it
    // is used only for the container checks below.
    const QString outputExtension = joinedOutputExtension(input, settings);
    // A custom frame rate on any enabled clip counts as encoding audio too, except in Fast Copy or
    // video-only output.
    const bool retimed = !fastCopy && !videoOnly && std::any_of(enabled.begin(), enabled.end(), [](const ClipItem& c) {
        return hasCustomRate(c.transform(), ClipFrameRateMode::custom);
    });
    // Audio set to be copied in a full export still needs the encoder when the builder says the
    // source codec cannot go into the output extension.
    const bool copiedAudioEncoded = !fastCopy && settings.exportStreamMode() == ExportStreamMode::full &&
                                    settings.copyAudio() && audio &&
                                    FfmpegCommandBuilder::copiedAudioNeedsEncoding(outputExtension, audio->codecName());
    const bool clipAudioEncoded = settings.shouldEncodeAudio() || retimed || copiedAudioEncoded;
    // A joined export with normalization runs a loudness pass on the joined audio even when the
    // clip audio itself is copied.
    const bool joinedLoudnessPass = joined && settings.audioNormalization() && !videoOnly;
    // The audio format checks run only when some audio is encoded in the chosen format; otherwise
    // the choice has no effect.
    if (clipAudioEncoded || joinedLoudnessPass) {
        const AudioFormat format = settings.audioFormat();
        if (checkBuild && !v.supportsAudioFormat(format)) {
            warnings << enumLabel(format) + QStringLiteral(" audio encoder was not detected in FFmpeg.");
        }
        // Passes the first probed audio stream's rate and channels. With no audio stream both are
        // unknown, so only explicit choices are checked.
        if (const auto problem = audioCombinationProblem(settings, audio ? audio->sampleRate() : std::nullopt,
                                                         audio ? audio->channels() : std::nullopt)) {
            warnings << *problem;
        }
        if (!containerTakesAudio(outputExtension, format)) {
            warnings << enumLabel(format) + QStringLiteral(" audio cannot be written into a .") + outputExtension +
                            QStringLiteral(" file.");
        }
    }

    // Normalization counts only where audio is actually encoded, so a copied-audio export with the
    // option on asks nothing of loudnorm.
    const bool loudnessRuns = settings.audioNormalization() && !videoOnly && (clipAudioEncoded || joinedLoudnessPass);
    if (checkBuild && loudnessRuns && !v.loudnorm()) {
        warnings << QStringLiteral("The selected FFmpeg build does not support audio normalization.");
    }

    // Checked only when some enabled clip uses motion interpolation and video is encoded.
    if (checkBuild && !fastCopy && !audioOnly && !v.minterpolate() &&
        std::any_of(enabled.begin(), enabled.end(), [](const ClipItem& c) {
            return hasCustomRate(c.transform(), ClipFrameRateMode::motionInterpolation);
        })) {
        warnings << QStringLiteral("The selected FFmpeg build does not support motion interpolation.");
    }

    // For separate clips each output file name is built and lower-cased, so "Clip.mp4" and
    // "clip.mp4" clash. Each repeat after the first adds its own line. An empty folder falls back
    // to "." so that the names can still be built.
    if (!joined) {
        const FfmpegCommandBuilder builder;
        const QString outputFolder = folder.isEmpty() ? QStringLiteral(".") : folder;
        QSet<QString> seen;
        for (const ClipItem& clip : enabled) {
            const QString name =
                filenames::fileName(builder.makeOutputPath(clip, input, outputFolder, settings)).toLower();
            if (seen.contains(name)) warnings << QStringLiteral("Duplicate output filename: ") + name;
            else seen.insert(name);
        }
    }
    return warnings;
}

QStringList visibleWarnings(const ExportCheckSnapshot& snapshot, const FileExists& exists,
                            const QString& ffmpegSetupStatus)
{
    // With an input path, the full validation runs. Without one, only a setup problem is shown,
    // using the caller's status text, and a working setup shows nothing.
    if (!snapshot.inputPath.trimmed().isEmpty()) return validationWarnings(snapshot, exists);
    if (snapshot.validation.ffmpegOk() && snapshot.validation.ffprobeOk()) return {};
    return {ffmpegSetupStatus};
}

// ---------------------------------------------------------------------------
// Queue bar.

QString queueSummary(const QString& inputPath, bool ffmpegOk, bool ffprobeOk, const QList<ClipItem>& clips)
{
    // The checks run in order: no media, then setup, then clip count, so only one message shows.
    if (inputPath.trimmed().isEmpty()) return QStringLiteral("Select media to prepare clips.");
    if (!ffmpegOk || !ffprobeOk) return setupHint;
    // Counts enabled clips only; the plural is chosen from the count, for example "1 enabled clip"
    // and "3 enabled clips".
    const qsizetype n = std::count_if(clips.begin(), clips.end(), [](const ClipItem& c) { return c.enabled(); });
    if (n == 0) return QStringLiteral("No enabled clips.");
    return QString::number(n) + QStringLiteral(" enabled ") +
           (n == 1 ? QStringLiteral("clip") : QStringLiteral("clips")) + QStringLiteral(" ready to export.");
}

double overallProgress(const QList<ClipItem>& clips)
{
    // Disabled clips are ignored. NaN or infinite progress counts as 0, and other values are
    // clamped to 0..1, so enabled clips at 1.0 and 0.5 give 0.75. With no enabled clip the result
    // is 0.
    double sum = 0.0;
    qsizetype count = 0;
    for (const ClipItem& clip : clips) {
        if (!clip.enabled()) continue;
        const double p = clip.progress();
        sum += std::isfinite(p) ? std::clamp(p, 0.0, 1.0) : 0.0;
        ++count;
    }
    return count == 0 ? 0.0 : sum / double(count);
}

bool hasExportStatus(bool isExporting, const QList<ClipItem>& clips)
{
    // Status shows while exporting, or when any clip, enabled or not, has a non-idle status or
    // progress above zero.
    if (isExporting) return true;
    return std::any_of(clips.begin(), clips.end(),
                       [](const ClipItem& c) { return c.status() != ClipStatus::idle || c.progress() > 0; });
}

// ---------------------------------------------------------------------------
// Output folder and output-name conflicts.

QString effectiveOutputFolder(const QString& outputFolderText, bool autoOutputFolder, const QString& inputPath)
{
    const QString typed = outputFolderText.trimmed();
    // A typed folder wins even when the automatic folder is on; it is returned trimmed but
    // otherwise unchecked.
    if (!typed.isEmpty()) return typed;
    const QString input = inputPath.trimmed();
    if (!autoOutputFolder || input.isEmpty()) return {};
    // Finds the last separator in the input; filenames::isSeparator decides which characters
    // count.
    qsizetype last = -1;
    for (qsizetype i = 0; i < input.size(); ++i) {
        if (filenames::isSeparator(input.at(i))) last = i;
    }
    // A bare file name with no separator yields no folder.
    if (last < 0) return {};
    QString folder = input.left(last);
    // A file at the root keeps the root's separator ("/", "D:\").
    if (folder.isEmpty() || (filenames::windowsStylePaths() && folder.size() == 2 && folder.at(1) == u':')) {
        folder = input.left(last + 1);
    }
    return folder;
}

ConflictRename checkConflictRename(const QString& typedName, const QString& conflictingPath,
                                   const QStringList& otherOutputPaths, const FileExists& exists)
{
    const QString typed = typedName.trimmed();
    // Exactly one of the two results is set: either the new name or the error text.
    if (typed.isEmpty()) return {std::nullopt, QStringLiteral("Enter a file name.")};
    const QString ext = filenames::extension(conflictingPath);
    // The typed text is cut to its base name, with any folder and extension dropped, then
    // sanitized and fitted together with the conflicting file's extension, so the extension cannot
    // be changed. Typing "take2.mkv" for "/out/clip.mp4" yields a name built from "take2" with
    // ".mp4".
    const QString name = FfmpegCommandBuilder::fitFileName(FfmpegCommandBuilder::sanitizeFileName(
                                                               filenames::baseName(filenames::fileName(typed))),
                                                           ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
    const QString conflictingName = filenames::fileName(conflictingPath);
    // The folder is the conflicting path without its file name, trailing separator included, so
    // join puts the new name beside the old file.
    const QString folder = conflictingPath.left(conflictingPath.size() - conflictingName.size());
    const QString path = filenames::join(folder, name);
    // Other planned outputs are compared by file name only, ignoring case; the disk is asked only
    // when none of them match.
    bool taken = std::any_of(otherOutputPaths.begin(), otherOutputPaths.end(), [&](const QString& other) {
        return filenames::fileName(other).compare(name, Qt::CaseInsensitive) == 0;
    });
    if (!taken) taken = exists(path);
    if (taken) return {std::nullopt, QStringLiteral("A file with that name already exists.")};
    return {name, QString()};
}

QStringList plannedOutputPaths(const QList<ClipItem>& clips, const QString& inputPath, const QString& outputFolder,
                               const ExportSettings& settings)
{
    const FfmpegCommandBuilder builder;
    QStringList paths;
    // One path per clip in list order, with no filter on enabled clips; the input path is trimmed
    // for each.
    for (const ClipItem& clip : clips)
        paths << builder.makeOutputPath(clip, inputPath.trimmed(), outputFolder, settings);
    return paths;
}

// ---------------------------------------------------------------------------
// Joined-output compatibility.

namespace {

// What a segment of this export makes of each setting; one text per code.
QString usedSetting(const QString& code, const ClipTransformSettings& t, bool audioOnly)
{
    // Each code maps a transform to a text, so clips whose setting has the same effect compare
    // equal; "-" means the setting has no effect on the segment.
    const QString unused = QStringLiteral("-");
    // Frame rate is looked at before the audio-only return, because a custom rate also retimes
    // audio. Interpolation matters only with video, and 'g' with 17 digits keeps distinct rates as
    // distinct text.
    if (code == QLatin1String("frameRate")) {
        if (hasCustomRate(t, ClipFrameRateMode::custom)) {
            return QStringLiteral("custom:") + QString::number(*t.customFrameRate(), 'g', 17);
        }
        if (!audioOnly && hasCustomRate(t, ClipFrameRateMode::motionInterpolation)) {
            return QStringLiteral("interpolated:") + QString::number(*t.customFrameRate(), 'g', 17) + u':' +
                   enumName(t.motionEstimationAlgorithm());
        }
        return unused;
    }
    // In audio-only output every other transform is unused, so none of them can conflict.
    if (audioOnly) return unused;
    if (code == QLatin1String("crop")) {
        // A crop that hasCrop rejects maps to "-", whatever values it still holds.
        if (!t.hasCrop()) return unused;
        return QStringLiteral("%1,%2,%3,%4").arg(t.cropLeft()).arg(t.cropRight()).arg(t.cropTop()).arg(t.cropBottom());
    }
    if (code == QLatin1String("flip")) return QStringLiteral("%1,%2").arg(t.flipHorizontal()).arg(t.flipVertical());
    if (code == QLatin1String("rotation")) return enumName(t.rotation());
    if (code == QLatin1String("portrait")) return t.motionCropEnabled() ? QStringLiteral("on") : unused;
    if (code == QLatin1String("resolution")) {
        // Resolution counts only when the override is on with both sides set. The sides go through
        // encodableOutputSide, so two values that encode to the same size compare equal.
        if (!t.outputResolutionOverrideEnabled() || !t.outputWidth() || !t.outputHeight()) return unused;
        return QStringLiteral("%1x%2")
            .arg(crop::encodableOutputSide(*t.outputWidth()))
            .arg(crop::encodableOutputSide(*t.outputHeight()));
    }
    return unused;
}

}  // namespace

QStringList joinedTransformConflictCodes(const QList<ClipItem>& clips, const ExportSettings& settings)
{
    // Fast Copy segments are stream copies: no transform is applied.
    if (settings.mode() == ProcessingMode::fastCopy || clips.size() < 2) return {};
    const bool audioOnly = settings.exportStreamMode() == ExportStreamMode::audioOnly;
    QStringList codes;
    // A code is reported when its texts differ across the clips, and codes come out in
    // joinedConflictCodeOrder.
    for (const QString& code : joinedConflictCodeOrder) {
        QSet<QString> values;
        for (const ClipItem& clip : clips) values.insert(usedSetting(code, clip.transform(), audioOnly));
        if (values.size() > 1) codes << code;
    }
    return codes;
}

QStringList joinedTransformConflictMessages(const QStringList& codes)
{
    // Messages follow this table's order, not the order of the codes given; codes not in the table
    // are dropped.
    static const QList<std::pair<QString, QString>> messages{
        {QStringLiteral("crop"), QStringLiteral("Standard crop enablement or values differ between enabled clips.")},
        {QStringLiteral("flip"), QStringLiteral("Horizontal or vertical flip settings differ between enabled clips.")},
        {QStringLiteral("rotation"), QStringLiteral("Rotation settings differ between enabled clips.")},
        {QStringLiteral("portrait"), QStringLiteral("Portrait crop is enabled on only some enabled clips.")},
        {QStringLiteral("resolution"),
         QStringLiteral("Output resolution override settings differ between enabled clips.")},
        {QStringLiteral("frameRate"), QStringLiteral("Frame-rate conversion settings differ between enabled clips.")},
    };
    QStringList out;
    for (const auto& [code, message] : messages) {
        if (codes.contains(code)) out << message;
    }
    return out;
}

QString joinedOutputExtension(const QString& inputPath, const ExportSettings& settings)
{
    // Builds a joined path with no name and "/" as the folder only to read its extension.
    const QString path =
        FfmpegCommandBuilder().makeJoinedOutputPath(inputPath.trimmed(), std::nullopt, QStringLiteral("/"), settings);
    return filenames::extension(path);
}

std::optional<QString> joinedContainerNote(const QString& inputPath, const ExportSettings& settings)
{
    // The note applies only to Fast Copy joined output whose extension is mp4, in any letter case.
    if (settings.mode() != ProcessingMode::fastCopy) return std::nullopt;
    if (joinedOutputExtension(inputPath, settings).compare(QLatin1String("mp4"), Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    return QStringLiteral(
        "Fast Copy joined MP4 output can retain discontinuous timestamps. MKV is the most reliable "
        "container for joined stream-copy output.");
}

QList<ClipItem> disableJoinedTransformConflicts(const QList<ClipItem>& clips, const QStringList& codes)
{
    QList<ClipItem> out;
    // Each listed code resets the matching transform to a neutral value on every clip. The rest of
    // the transform and the clip order are kept.
    for (const ClipItem& clip : clips) {
        ClipTransformSettings t = clip.transform();
        if (codes.contains(QLatin1String("crop"))) t = t.copyWith({.cropEnabled = false});
        if (codes.contains(QLatin1String("flip"))) t = t.copyWith({.flipHorizontal = false, .flipVertical = false});
        if (codes.contains(QLatin1String("rotation"))) t = t.copyWith({.rotation = ClipRotation::none});
        if (codes.contains(QLatin1String("portrait"))) {
            t = t.copyWith({.motionCropEnabled = false, .clearReframePoints = true});
        }
        if (codes.contains(QLatin1String("resolution"))) {
            t = t.copyWith({.outputResolutionOverrideEnabled = false, .clearOutputResolution = true});
        }
        if (codes.contains(QLatin1String("frameRate"))) {
            t = t.copyWith({.frameRateMode = ClipFrameRateMode::defaultRate, .clearCustomFrameRate = true});
        }
        out << clip.copyWith({.transform = t});
    }
    return out;
}

QString joinSettingsSignature(const ClipTransformSettings& transform)
{
    // Reframe points are dropped from the text, and a crop that hasCrop rejects is reset to fixed
    // defaults, so clips that differ only in unused crop values give the same signature.
    Json j = transform.toJson();
    j.erase("reframePoints");
    if (!transform.hasCrop()) {
        j["cropEnabled"] = false;
        j["cropLeft"] = 0;
        j["cropRight"] = 0;
        j["cropTop"] = 0;
        j["cropBottom"] = 0;
        j["cropAspectRatioMode"] = json::fromEnum(CropAspectRatioMode::unlocked);
        j["cropAspectRatioWidth"] = 16;
        j["cropAspectRatioHeight"] = 9;
    }
    return json::dumpCompact(j);
}

ClipTransformSettings copyJoinSettingsToClip(const ClipTransformSettings& source, const ClipTransformSettings& target)
{
    // The output size is copied only when the source has both sides; otherwise the target's size
    // is cleared.
    const bool bothSizes = source.outputWidth() && source.outputHeight();
    // Only the listed transform fields come from source; every other field keeps the target's
    // value. A missing custom rate on the source clears the target's.
    ClipTransformSettings out = target.copyWith({
        .flipHorizontal = source.flipHorizontal(),
        .flipVertical = source.flipVertical(),
        .rotation = source.rotation(),
        .frameRateMode = source.frameRateMode(),
        .customFrameRate = source.customFrameRate(),
        .motionEstimationAlgorithm = source.motionEstimationAlgorithm(),
        .cropLeft = source.cropLeft(),
        .cropRight = source.cropRight(),
        .cropTop = source.cropTop(),
        .cropBottom = source.cropBottom(),
        .cropEnabled = source.cropEnabled(),
        .cropAspectRatioMode = source.cropAspectRatioMode(),
        .cropAspectRatioWidth = source.cropAspectRatioWidth(),
        .cropAspectRatioHeight = source.cropAspectRatioHeight(),
        .motionCropEnabled = source.motionCropEnabled(),
        .outputResolutionOverrideEnabled = source.outputResolutionOverrideEnabled(),
        .outputResolutionAspectLocked = source.outputResolutionAspectLocked(),
        .outputWidth = bothSizes ? source.outputWidth() : std::nullopt,
        .outputHeight = bothSizes ? source.outputHeight() : std::nullopt,
        .clearCustomFrameRate = !source.customFrameRate(),
        .clearOutputResolution = !bothSizes,
    });
    // Portrait crop is given at least one reframe point. A target without any gets a single locked
    // point with a new id at time zero, x 0.5 and ease-in-out.
    if (out.motionCropEnabled() && out.reframePoints().isEmpty()) {
        const ReframePoint start({.id = nextId(),
                                  .time = std::chrono::microseconds(0),
                                  .x = 0.5,
                                  .easing = ReframeEasing::easeInOut,
                                  .locked = true});
        out = out.copyWith({.reframePoints = QList<ReframePoint>{start}});
    }
    return out;
}

// ---------------------------------------------------------------------------
// Audio settings labels.

QString formatSampleRate(std::optional<qint64> hertz)
{
    // No value gives an empty text. 800 gives "800 Hz", 44100 gives "44.1 kHz" and 48000 gives
    // "48.0 kHz".
    if (!hertz) return {};
    if (*hertz < 1000) return QString::number(*hertz) + QStringLiteral(" Hz");
    return QString::number(double(*hertz) / 1000.0, 'f', 1) + QStringLiteral(" kHz");
}

QString audioChannelLabel(AudioChannelMode mode, const std::optional<MediaStreamInfo>& stream)
{
    // Fixed modes use the enum label. Source adds the probed count and any non-empty layout, for
    // example "Source (2 ch, stereo)", and shows plain "Source" without a count.
    if (mode != AudioChannelMode::source) return enumLabel(mode);
    if (!stream || !stream->channels()) return QStringLiteral("Source");
    const QString count = QString::number(*stream->channels()) + QStringLiteral(" ch");
    const std::optional<QString>& layout = stream->channelLayout();
    if (layout && !layout->isEmpty()) return QStringLiteral("Source (") + count + QStringLiteral(", ") + *layout + u')';
    return QStringLiteral("Source (") + count + u')';
}

QString audioSampleRateLabel(AudioSampleRate rate, const std::optional<MediaStreamInfo>& stream)
{
    // Source shows the probed rate when known, for example "Source (48.0 kHz)".
    if (rate != AudioSampleRate::source) return enumLabel(rate);
    if (!stream || !stream->sampleRate()) return QStringLiteral("Source");
    return QStringLiteral("Source (") + formatSampleRate(stream->sampleRate()) + u')';
}

QString audioBitDepthLabel(AudioBitDepth depth, const std::optional<MediaStreamInfo>& stream)
{
    // Source shows the probed sample format when it is present and non-empty.
    if (depth != AudioBitDepth::source) return enumLabel(depth);
    if (!stream || !stream->sampleFormat() || stream->sampleFormat()->isEmpty()) return QStringLiteral("Source");
    return QStringLiteral("Source (") + *stream->sampleFormat() + u')';
}

// ---------------------------------------------------------------------------
// Export settings against the found FFmpeg build.

bool isImageContainer(OutputContainer container)
{
    return container == OutputContainer::avif || container == OutputContainer::apng || container == OutputContainer::webp;
}

QList<OutputContainer> containerChoices(const ExportSettings& settings, const FfmpegValidation& validation)
{
    // Image containers are hidden for joined output, and also when a working FFmpeg lacks them.
    // With FFmpeg not working they stay offered. All other containers are always offered, in enum
    // order.
    QList<OutputContainer> choices;
    for (const auto& entry : enumEntries<OutputContainer>()) {
        const OutputContainer c = entry.value;
        if (isImageContainer(c)) {
            if (settings.exportOutputType() == ExportOutputType::joined) continue;
            if (validation.ffmpegOk() && !validation.supportsContainer(c)) continue;
        }
        choices << c;
    }
    return choices;
}

OutputContainer shownContainer(const ExportSettings& settings, const FfmpegValidation& validation)
{
    // A stored container that is not offered is shown as MP4.
    return containerChoices(settings, validation).contains(settings.container()) ? settings.container()
                                                                                 : OutputContainer::mp4;
}

QList<VideoCodec> codecChoicesFor(OutputContainer container, const FfmpegValidation& validation)
{
    QList<VideoCodec> choices;
    // H.266 is offered only when libvvenc is detected; the other codecs of the container are kept
    // in containerCodecs order.
    for (const VideoCodec codec : containerCodecs(container)) {
        if (codec == VideoCodec::h266 && !validation.supportsEncoder(VideoEncoder::libvvenc)) continue;
        choices << codec;
    }
    return choices;
}

VideoCodec safeCodecFor(const ExportSettings& settings, OutputContainer container)
{
    return supportsCodec(container, settings.codec()) ? settings.codec() : defaultCodec(container);
}

QList<VideoEncoder> encoderChoicesFor(const ExportSettings& settings, VideoCodec codec, const FfmpegValidation& validation)
{
    // The detected encoders are returned when there are any. Otherwise the only choice is the
    // stored encoder if it belongs to the codec, or else the codec's default, so the list is never
    // empty.
    const QList<VideoEncoder> detected = validation.availableEncodersFor(codec);
    if (!detected.isEmpty()) return detected;
    return {encoderCodec(settings.encoder()) == codec ? settings.encoder() : defaultEncoder(codec)};
}

VideoEncoder safeEncoderFor(const ExportSettings& settings, VideoCodec codec, const FfmpegValidation& validation)
{
    const QList<VideoEncoder> choices = encoderChoicesFor(settings, codec, validation);
    // front() cannot fail, because encoderChoicesFor never returns an empty list.
    return choices.contains(settings.encoder()) ? settings.encoder() : choices.front();
}

VideoEncoder preferredEncoderFor(VideoCodec codec, const FfmpegValidation& validation)
{
    const QList<VideoEncoder> detected = validation.availableEncodersFor(codec);
    // The first detected encoder is preferred; the default is the fallback.
    return detected.isEmpty() ? defaultEncoder(codec) : detected.front();
}

QList<AudioSampleRate> audioSampleRateChoices(const ExportSettings& settings)
{
    QList<AudioSampleRate> choices;
    // Source is always offered; concrete rates are dropped when the format refuses them in the
    // effective rate mode.
    for (const auto& entry : enumEntries<AudioSampleRate>()) {
        if (entry.value != AudioSampleRate::source &&
            refusesSampleRate(settings.audioFormat(), settings.effectiveAudioRateMode(), sampleRateHz(entry.value))) {
            continue;
        }
        choices << entry.value;
    }
    return choices;
}

QList<AudioBitrate> audioBitrateChoices(const ExportSettings& settings)
{
    const AudioFormat format = settings.audioFormat();
    // A source channel count is not known here: stereo is assumed, and the
    // checks before export refuse what the source turns out not to take.
    const int channels = settings.audioChannelMode() == AudioChannelMode::mono ? 1 : 2;
    std::optional<int> limit;
    if (format == AudioFormat::opus) {
        limit = 256 * channels;
    } else if (format == AudioFormat::vorbis && settings.effectiveAudioRateMode() == AudioRateMode::cbr) {
        // An unknown source rate is taken as 48000 Hz for the Vorbis limit, so stereo
        // constant-bit-rate choices stop at 384.
        const int rate =
            settings.audioSampleRate() == AudioSampleRate::source ? 48000 : sampleRateHz(settings.audioSampleRate());
        limit = vorbisCbrLimitKbps(channels, rate);
    }
    QList<AudioBitrate> choices;
    for (const AudioBitrate b : supportedBitrates(format)) {
        // With no known limit every rate the format supports is offered.
        if (!limit || bitrateKbps(b) <= *limit) choices << b;
    }
    return choices;
}

ExportSettings withDetectedEncoder(const ExportSettings& input, const FfmpegValidation& validation)
{
    // copyWith with no change makes the codec fit the container and the
    // encoder fit the codec.
    ExportSettings s = input.copyWith({});
    // Loops until nothing changes. Falling back from an image container to MP4 changes which
    // codecs fit, and a codec fallback is then checked again from the top.
    for (;;) {
        const OutputContainer container = s.container();
        if (isImageContainer(container) && (s.exportOutputType() == ExportOutputType::joined ||
                                            (validation.ffmpegOk() && !validation.supportsContainer(container)))) {
            s = s.copyWith({.container = OutputContainer::mp4});
            continue;
        }
        // Without a usable FFmpeg nothing is known to be missing: a saved
        // H.266 choice stays until the check has run.
        if (s.codec() == VideoCodec::h266 && s.mode() != ProcessingMode::fastCopy && validation.ffmpegOk() &&
            !validation.supportsEncoder(VideoEncoder::libvvenc)) {
            s = s.copyWith({.codec = defaultCodec(container)});
            continue;
        }
        break;
    }
    // The encoder is swapped only when the build has some encoder for the codec; otherwise the
    // stored one stays, and validationWarnings reports it.
    if (s.mode() != ProcessingMode::fastCopy && !validation.supportsEncoder(s.encoder())) {
        const QList<VideoEncoder> detected = validation.availableEncodersFor(s.codec());
        if (!detected.isEmpty()) s = s.copyWith({.encoder = detected.front()});
    }

    // Audio: a sample rate the format refuses falls back to the source's
    // (which ffmpeg converts to one it takes); a bit rate to the closest
    // lower one offered.
    if (!audioSampleRateChoices(s).contains(s.audioSampleRate())) {
        s = s.copyWith({.audioSampleRate = AudioSampleRate::source});
    }
    // The bit rate is fitted against the choices for the settings as they stand after the
    // sample-rate step, since the rate can change the Vorbis limit.
    const AudioBitrate bitrate = fittingBitrate(s.audioBitrate(), audioBitrateChoices(s));
    if (bitrate != s.audioBitrate()) s = s.copyWith({.audioBitrate = bitrate});
    return s;
}

ExportSettings::Patch containerPatch(const ExportSettings& settings, OutputContainer container,
                                     const FfmpegValidation& validation)
{
    // The codec currently shown is the stored one fitted to the shown container; it stays when the
    // new container supports it, and otherwise that container's default is used.
    const VideoCodec shown = safeCodecFor(settings, shownContainer(settings, validation));
    const VideoCodec codec = supportsCodec(container, shown) ? shown : defaultCodec(container);
    // A detected encoder of the same codec stays (a chosen hardware encoder
    // survives a container change).
    const VideoEncoder current = settings.encoder();
    const VideoEncoder encoder = encoderCodec(current) == codec && validation.supportsEncoder(current)
                                     ? current
                                     : preferredEncoderFor(codec, validation);
    return {.container = container, .codec = codec, .encoder = encoder};
}

ExportSettings::Patch codecPatch(const ExportSettings& settings, VideoCodec codec, const FfmpegValidation& validation)
{
    const VideoEncoder current = settings.encoder();
    const VideoEncoder encoder = encoderCodec(current) == codec && validation.supportsEncoder(current)
                                     ? current
                                     : preferredEncoderFor(codec, validation);
    // A codec change keeps the container that is shown, which may be MP4 standing in for a stored
    // container that is not offered.
    return {.container = shownContainer(settings, validation), .codec = codec, .encoder = encoder};
}

ExportSettings::Patch customCrfPatch(const ExportSettings& settings, const QString& text)
{
    const QString digits = text.trimmed();
    // Anything other than plain digits, such as "", "-1" or "2.5", clears the custom CRF.
    const bool allDigits =
        !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!allDigits) return {.clearCustomCrf = true};
    const auto range = FfmpegCommandBuilder::crfRange(settings.encoder());
    // The value is capped at the encoder's top CRF, or at largestCrf when the encoder has no
    // range. Given a range topping at 51, "75" gives 51, and too many digits to read also give the
    // top. There is no lower cap, so "0" stays 0.
    const qint64 top = range ? range->second : FfmpegCommandBuilder::largestCrf;
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return {.customCrf = ok ? std::min(value, top) : top};
}

ExportSettings::Patch encoderPresetPatch(const QString& text)
{
    const QString trimmed = text.trimmed();
    // A blank preset falls back to "medium" rather than being cleared.
    return {.encoderPreset = trimmed.isEmpty() ? QStringLiteral("medium") : trimmed};
}

ExportSettings::Patch videoBitratePatch(const QString& text)
{
    const QString trimmed = text.trimmed();
    // A blank bit rate clears the setting; other text is stored trimmed but unchecked.
    if (trimmed.isEmpty()) return {.clearVideoBitrate = true};
    return {.videoBitrate = trimmed};
}

ExportSettings::Patch audioFormatPatch(AudioFormat format)
{
    // Each format change resets the bit rate to the format's starting value: 128 for Opus, 384 for
    // AC-3, 320 for FLAC and 192 otherwise. It also sets constant bit rate and source bit depth.
    AudioBitrate bitrate = AudioBitrate::k192;
    if (format == AudioFormat::opus) bitrate = AudioBitrate::k128;
    else if (format == AudioFormat::ac3) bitrate = AudioBitrate::k384;
    else if (format == AudioFormat::flac) bitrate = AudioBitrate::k320;
    return {.audioFormat = format,
            .audioBitrate = bitrate,
            .audioRateMode = AudioRateMode::cbr,
            .audioBitDepth = AudioBitDepth::source};
}

}  // namespace pellorin

namespace pellorin {

// ---------------------------------------------------------------------------
// Burn-in source and style.

QList<SubtitleChoice> subtitleChoices(const QString& subtitlePathText, const std::optional<MediaInfo>& media)
{
    const QString path = subtitlePathText.trimmed();
    // External SRT is always the first choice, labelled with the file name or a hint; internal
    // streams follow in probed order.
    QList<SubtitleChoice> choices{{SubtitleSource::externalSource(),
                                   path.isEmpty() ? QStringLiteral("External SRT (select a file above)")
                                                  : QStringLiteral("External SRT: ") + filenames::fileName(path)}};
    if (media) {
        for (const MediaStreamInfo& stream : media->subtitleStreams())
            choices.append(
                {SubtitleSource::internalStream(stream.index()), QStringLiteral("Internal ") + stream.displayLabel()});
    }
    return choices;
}

SubtitleSource safeSubtitleSource(const SubtitleSource& source, const QList<SubtitleChoice>& choices)
{
    // A choice matches on both source type and stream index.
    for (const SubtitleChoice& choice : choices) {
        if (choice.source.type() == source.type() && choice.source.streamIndex() == source.streamIndex())
            return choice.source;
    }
    // An unmatched source falls back to the first choice, which subtitleChoices always makes the
    // external one.
    return choices.isEmpty() ? SubtitleSource::externalSource() : choices.first().source;
}

StyleNumberRange subtitleStyleRange(SubtitleStyleNumber field)
{
    switch (field) {
        case SubtitleStyleNumber::fontSize:
            return {8, 160};
        case SubtitleStyleNumber::verticalMargin:
            return {0, 600};
        case SubtitleStyleNumber::outline:
            return {0, 20};
        case SubtitleStyleNumber::shadow:
            return {0, 20};
    }
    // Reached only for a value outside the listed fields.
    return {0, 0};
}

std::optional<ExportSettings::Patch> subtitleStyleNumberPatch(SubtitleStyleNumber field, const QString& text)
{
    const QString digits = text.trimmed();
    // Non-digit text, including a sign or an empty field, gives no patch, so the setting is left
    // unchanged.
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const StyleNumberRange range = subtitleStyleRange(field);
    bool ok = false;
    const qint64 read = digits.toLongLong(&ok);
    // Too many digits for a number is still past the top of the range.
    const qint64 value = ok ? std::clamp(read, range.smallest, range.largest) : range.largest;
    ExportSettings::Patch patch;
    switch (field) {
        case SubtitleStyleNumber::fontSize:
            patch.subtitleFontSize = value;
            break;
        case SubtitleStyleNumber::verticalMargin:
            patch.subtitleVerticalMargin = value;
            break;
        case SubtitleStyleNumber::outline:
            patch.subtitleOutline = value;
            break;
        case SubtitleStyleNumber::shadow:
            patch.subtitleShadow = value;
            break;
    }
    return patch;
}

}  // namespace pellorin
