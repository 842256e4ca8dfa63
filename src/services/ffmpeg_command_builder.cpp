#include "services/ffmpeg_command_builder.h"

#include <algorithm>
#include <cmath>

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include "models/crop_geometry.h"
#include "models/media_info.h"
#include "models/reframe_path.h"
#include "models/time_arithmetic.h"
#include "models/timecode.h"
#include "platform/file_names.h"
#include "services/clip_timing.h"
#include "services/ffmpeg_text.h"
#include "services/working_files.h"

namespace pellorin {

using std::chrono::microseconds;

namespace {

const QString loudnormFilter = QStringLiteral("loudnorm=I=-16:TP=-1.5:LRA=11");
// A Fast Copy output's time 0 lies this far before its first keyframe, so
// that rounding to the stream's time base never puts the keyframe before 0.
constexpr microseconds fastCopyKeyframeLead{100};
// How much earlier than that the input is seeked.
constexpr microseconds fastCopySeekLead{1'000'000};
constexpr int fallbackLoudnormSampleRate = 48000;

// A retimed clip: a custom frame rate with a known source rate. Its content
// is kept and its speed changed.
struct FrameRateChange {
    double sourceFrameRate;
    double targetFrameRate;
};

// Motion interpolation to a new rate.
struct InterpolatedFrameRate {
    double frameRate;
    ClipMotionEstimationAlgorithm algorithm;
};

std::optional<FrameRateChange> frameRateChange(const ClipTransformSettings& transform,
                                               std::optional<double> sourceFrameRate)
{
    const auto custom = transform.customFrameRate();
    if (transform.frameRateMode() != ClipFrameRateMode::custom || !custom || !(*custom > 0)) return std::nullopt;
    if (!sourceFrameRate || !(*sourceFrameRate > 0) || !std::isfinite(*sourceFrameRate)) return std::nullopt;
    return FrameRateChange{*sourceFrameRate, *custom};
}

std::optional<InterpolatedFrameRate> interpolatedFrameRate(const ClipTransformSettings& transform)
{
    const auto custom = transform.customFrameRate();
    if (transform.frameRateMode() != ClipFrameRateMode::motionInterpolation || !custom || !(*custom > 0)) {
        return std::nullopt;
    }
    return InterpolatedFrameRate{*custom, transform.motionEstimationAlgorithm()};
}

QString exprFunc(const QString& name, const QStringList& arguments)
{
    return name + QLatin1Char('(') + arguments.join(QLatin1String("\\,")) + QLatin1Char(')');
}

QString exprIf(const QString& condition, const QString& then, const QString& otherwise)
{
    return exprFunc(QStringLiteral("if"), {condition, then, otherwise});
}

QString easingExpression(const QString& u, ReframeEasing easing)
{
    switch (easing) {
        case ReframeEasing::linear:
            return u;
        case ReframeEasing::easeIn:
            return QLatin1Char('(') + u + QLatin1Char('*') + u + QLatin1Char(')');
        case ReframeEasing::easeOut:
            return QStringLiteral("(1-((1-") + u + QStringLiteral(")*(1-") + u + QStringLiteral(")))");
        case ReframeEasing::easeInOut:
            return exprIf(exprFunc(QStringLiteral("lt"), {u, QStringLiteral("0.5")}),
                          QStringLiteral("(2*") + u + QLatin1Char('*') + u + QLatin1Char(')'),
                          QStringLiteral("(1-((-2*") + u + QStringLiteral("+2)*(-2*") + u + QStringLiteral("+2))/2)"));
    }
    return u;
}

QString segmentExpression(const reframe::Segment& segment)
{
    const QString t0 = ffmpegtext::seconds(segment.start);
    const QString d = ffmpegtext::seconds(saturatingSub(segment.end, segment.start));
    const QString u = QStringLiteral("((t-") + t0 + QStringLiteral(")/") + d + QLatin1Char(')');
    const QString x0 = ffmpegtext::multiplier(segment.fromX);
    const QString x1 = ffmpegtext::multiplier(segment.toX);
    return x0 + QStringLiteral("+(") + x1 + QLatin1Char('-') + x0 + QStringLiteral(")*(") +
           easingExpression(u, segment.easing) + QLatin1Char(')');
}

// Regions of the path, in time order: up to and including the first time,
// each segment, and after the last time. `bounds[i]` is the last time of
// region i (the final region has none).
struct PathRegions {
    QStringList values;
    QStringList bounds;
};

QString regionTree(const PathRegions& regions, qsizetype low, qsizetype high)
{
    if (low == high) return regions.values.at(low);
    const qsizetype mid = low + (high - low) / 2;
    return exprIf(exprFunc(QStringLiteral("lte"), {QStringLiteral("t"), regions.bounds.at(mid)}),
                  regionTree(regions, low, mid), regionTree(regions, mid + 1, high));
}

// How a re-encoded clip is cut from its input.
enum class Cut {
    inputSeek,   // -ss/-t before -i: the filters see only the clip
    trimFilter,  // a leading trim in the chain (inputs that cannot seek exactly)
};

QString trimFilter(const QString& name, microseconds start, microseconds length)
{
    return name + QStringLiteral("=start=") + ffmpegtext::seconds(start) + QStringLiteral(":duration=") +
           ffmpegtext::seconds(length);
}

int mp3Quality(AudioBitrate bitrate)
{
    switch (bitrate) {
        case AudioBitrate::k320:
            return 0;
        case AudioBitrate::k256:
        case AudioBitrate::k224:
            return 2;
        case AudioBitrate::k192:
            return 3;
        case AudioBitrate::k160:
            return 4;
        case AudioBitrate::k128:
            return 5;
        case AudioBitrate::k112:
        case AudioBitrate::k96:
            return 7;
        default:
            return 9;
    }
}

int vorbisQuality(AudioBitrate bitrate)
{
    switch (bitrate) {
        case AudioBitrate::k512:
            return 10;
        case AudioBitrate::k384:
            return 9;
        case AudioBitrate::k320:
            return 8;
        case AudioBitrate::k256:
            return 7;
        case AudioBitrate::k192:
            return 6;
        case AudioBitrate::k160:
            return 5;
        case AudioBitrate::k128:
            return 4;
        case AudioBitrate::k96:
            return 3;
        default:
            return 2;
    }
}

QString outputExtension(const ExportSettings& settings, const QString& inputPath)
{
    const bool fastCopy = settings.mode() == ProcessingMode::fastCopy;
    if (settings.exportStreamMode() == ExportStreamMode::audioOnly && !fastCopy) {
        return fileExtension(settings.audioFormat());
    }
    if (fastCopy) {
        const QString ext = filenames::extension(inputPath);
        return ext.isEmpty() ? QStringLiteral("mkv") : ext;
    }
    return fileExtension(settings.container());
}

QString namedOutputPath(const QString& outputFolder, const QString& stem, const QString& ext,
                        const QString& suffix = QString())
{
    return filenames::join(outputFolder, FfmpegCommandBuilder::fitFileName(stem, suffix + QLatin1Char('.') + ext));
}

// A name the user typed: its folder and extension dropped, the output's
// extension put in their place.
std::optional<QString> overrideOutputPath(const std::optional<QString>& overrideName, const QString& outputFolder,
                                          const QString& ext)
{
    if (!overrideName) return std::nullopt;
    const QString trimmed = overrideName->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return namedOutputPath(outputFolder, FfmpegCommandBuilder::sanitizeFileName(filenames::baseName(trimmed)), ext);
}

}  // namespace

ExportSource ExportSource::fromMediaInfo(const MediaInfo& info)
{
    ExportSource source;
    source.formatName = info.formatName();
    if (const auto video = info.videoStream()) {
        source.frameRate = video->frameRate();
        source.width = video->width();
        source.height = video->height();
    }
    if (const auto audio = info.audioStream()) {
        if (const auto rate = audio->sampleRate(); rate && *rate > 0 && *rate <= 10'000'000) {
            source.audioSampleRate = int(*rate);
        }
        if (audio->codecName() != QLatin1String("unknown")) source.audioCodec = audio->codecName();
        if (audio->duration() && audio->duration()->count() > 0) source.audioDuration = audio->duration();
    }
    return source;
}

std::optional<std::pair<qint64, qint64>> FfmpegCommandBuilder::crfRange(VideoEncoder encoder)
{
    switch (encoder) {
        case VideoEncoder::libx264:
        case VideoEncoder::libx265:
            return std::pair<qint64, qint64>{0, 51};
        case VideoEncoder::libaomAv1:
            return std::pair<qint64, qint64>{0, largestCrf};
        default:
            return std::nullopt;
    }
}

int FfmpegCommandBuilder::normalizationSampleRate(AudioFormat format, std::optional<int> sourceSampleRate)
{
    const int rate = sourceSampleRate && *sourceSampleRate > 0 ? *sourceSampleRate : fallbackLoudnormSampleRate;
    const auto nearest = [rate](std::initializer_list<int> rates) {
        int best = *rates.begin();
        for (const int r : rates) {
            if (std::abs(r - rate) < std::abs(best - rate) || (std::abs(r - rate) == std::abs(best - rate) && r > best)) {
                best = r;
            }
        }
        return best;
    };
    switch (format) {
        case AudioFormat::opus:
            return 48000;
        case AudioFormat::mp3:
            return nearest({8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000});
        case AudioFormat::ac3:
            return nearest({32000, 44100, 48000});
        case AudioFormat::aac:
        case AudioFormat::flac:
        case AudioFormat::vorbis:
            break;
    }
    return rate;
}

bool FfmpegCommandBuilder::copiedAudioNeedsEncoding(const QString& outputExtension, const QString& sourceAudioCodec)
{
    const QString ext = outputExtension.toLower();
    const bool mp4 = ext == QLatin1String("mp4") || ext == QLatin1String("m4v") || ext == QLatin1String("m4a");
    // "Could not find tag for codec pcm_s16le in stream #1, codec not currently supported in container"
    return mp4 && sourceAudioCodec.startsWith(QLatin1String("pcm_"));
}

std::optional<QString> FfmpegCommandBuilder::fastCopyAudioProblem(const QString& outputExtension,
                                                                  const QString& audioCodec)
{
    if (outputExtension.compare(QLatin1String("avi"), Qt::CaseInsensitive) != 0) return std::nullopt;
    const QString codec = audioCodec.trimmed().toLower();
    if (codec.isEmpty() || codec == QLatin1String("unknown")) return std::nullopt;
    static const QStringList steady{QStringLiteral("mp1"),    QStringLiteral("mp2"),       QStringLiteral("mp3"),
                                    QStringLiteral("ac3"),    QStringLiteral("eac3"),      QStringLiteral("dts"),
                                    QStringLiteral("wmav1"),  QStringLiteral("wmav2"),     QStringLiteral("gsm_ms"),
                                    QStringLiteral("g723_1"), QStringLiteral("truespeech")};
    if (codec.startsWith(QLatin1String("pcm_")) || codec.startsWith(QLatin1String("adpcm_")) || steady.contains(codec))
        return std::nullopt;
    return QStringLiteral("Fast Copy cannot copy %1 audio into AVI; use Accurate, or Fast Copy with Video only.")
        .arg(codec.toUpper());
}

bool FfmpegCommandBuilder::flacNeedsStrict(const QString& outputExtension)
{
    const QString ext = outputExtension.toLower();
    return ext == QLatin1String("mp4") || ext == QLatin1String("m4v");
}

// ---------------------------------------------------------------------------
// Output names.

namespace {

// Whether sanitizeFileName would give the text back as it is: printable
// ASCII without a forbidden character, no blank at either end, no run of
// underscores or spaces, and no dot or underscore at the end. Most clip and
// file names are such, and the lists of a thousand clips ask for each.
bool isCleanFileName(const QString& text)
{
    if (text.isEmpty()) return false;
    char16_t previous = u' ';  // a blank at the start is trimmed
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c < 0x20 || c > 0x7E) return false;
        switch (c) {
            case u'<':
            case u'>':
            case u':':
            case u'"':
            case u'/':
            case u'\\':
            case u'|':
            case u'?':
            case u'*':
                return false;
            case u'_':
            case u' ':
                if (previous == c) return false;
                break;
            default:
                break;
        }
        previous = c;
    }
    return previous != u' ' && previous != u'_' && previous != u'.';
}

}  // namespace

QString FfmpegCommandBuilder::sanitizeFileName(const QString& text)
{
    if (isCleanFileName(text)) return text;
    static const QRegularExpression forbidden(QStringLiteral("[<>:\"/\\\\|?*\\x{0000}-\\x{001F}]"));
    static const QRegularExpression underscores(QStringLiteral("_+"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression trailing(QStringLiteral("[._ ]+$"));
    QString name = text.trimmed();
    name.replace(forbidden, QStringLiteral("_"));
    name.replace(underscores, QStringLiteral("_"));
    name.replace(spaces, QStringLiteral(" "));
    name.remove(trailing);
    return name.isEmpty() ? QStringLiteral("clip") : name;
}

QString FfmpegCommandBuilder::fitFileName(const QString& stem, const QString& tail)
{
    const qsizetype budget = filenames::maxFileNameLength - outputNameReserve - filenames::fileNameLength(tail);
    if (filenames::fileNameLength(stem) <= budget) return stem + tail;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, stem);
    qsizetype kept = 0;
    qsizetype length = 0;
    for (qsizetype from = 0, to = graphemes.toNextBoundary(); to > from; from = to, to = graphemes.toNextBoundary()) {
        length += filenames::fileNameLength(QStringView(stem).sliced(from, to - from));
        if (length > budget) break;
        kept = to;
    }
    static const QRegularExpression trailing(QStringLiteral("[._ ]+$"));
    QString cut = stem.left(kept);
    cut.remove(trailing);
    return (cut.isEmpty() ? QStringLiteral("clip") : cut) + tail;
}

QString FfmpegCommandBuilder::makeOutputPath(const ClipItem& clip, const QString& inputPath,
                                             const QString& outputFolder, const ExportSettings& settings) const
{
    const QString ext = outputExtension(settings, inputPath);
    if (auto path = overrideOutputPath(clip.outputFileNameOverride(), outputFolder, ext)) return *path;
    const QString base = sanitizeFileName(filenames::baseName(inputPath));
    return namedOutputPath(outputFolder, base + QLatin1Char('_') + sanitizeFileName(clip.name()), ext);
}

QString FfmpegCommandBuilder::makeJoinedOutputPath(const QString& inputPath, const std::optional<QString>& overrideName,
                                                   const QString& outputFolder, const ExportSettings& settings) const
{
    const QString ext = outputExtension(settings, inputPath);
    if (auto path = overrideOutputPath(overrideName, outputFolder, ext)) return *path;
    const QString base = sanitizeFileName(filenames::baseName(inputPath));
    return namedOutputPath(outputFolder, base, ext, QStringLiteral("_Vesked"));
}

// ---------------------------------------------------------------------------
// Encoder, audio and subtitle arguments.

QStringList FfmpegCommandBuilder::videoEncodeArguments(const ExportSettings& settings) const
{
    const VideoEncoder encoder = settings.encoder();
    const OutputContainer container = settings.container();
    QStringList args{QStringLiteral("-c:v"), enumFfmpegName(encoder)};

    if (encoder == VideoEncoder::ffv1 || encoder == VideoEncoder::apng) {
        if (container == OutputContainer::apng) args << QStringLiteral("-pix_fmt") << QStringLiteral("rgba");
        return args;
    }
    if (encoder == VideoEncoder::libwebpAnim) {
        switch (settings.quality()) {
            case QualityPreset::small:
                args << QStringLiteral("-quality") << QStringLiteral("60");
                break;
            case QualityPreset::balanced:
                args << QStringLiteral("-quality") << QStringLiteral("80");
                break;
            case QualityPreset::highQuality:
                args << QStringLiteral("-quality") << QStringLiteral("92");
                break;
            case QualityPreset::nearLossless:
                args << QStringLiteral("-lossless") << QStringLiteral("1");
                break;
        }
        args << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
        return args;
    }

    const QString customBitrate =
        settings.useAdvancedSettings() && settings.videoBitrate() ? settings.videoBitrate()->trimmed() : QString();
    const bool crfEncoder =
        encoder == VideoEncoder::libx264 || encoder == VideoEncoder::libx265 || encoder == VideoEncoder::libaomAv1;
    if (!crfEncoder || !customBitrate.isEmpty()) {
        args << QStringLiteral("-b:v") << (customBitrate.isEmpty() ? settings.effectiveBitrate() : customBitrate);
    } else {
        // The custom CRF is shared by every encoder and stored unchecked.
        qint64 crf = settings.effectiveCrf();
        if (const auto range = crfRange(encoder)) crf = std::clamp(crf, range->first, range->second);
        args << QStringLiteral("-crf") << QString::number(crf);
    }
    if (encoder == VideoEncoder::libaomAv1) {
        args << QStringLiteral("-cpu-used") << QStringLiteral("6");
        if (container == OutputContainer::avif) {
            args << QStringLiteral("-row-mt") << QStringLiteral("1") << QStringLiteral("-tiles")
                 << QStringLiteral("2x2");
        }
    } else if (encoder == VideoEncoder::libx264 || encoder == VideoEncoder::libx265) {
        const QString preset = settings.encoderPreset().trimmed();
        args << QStringLiteral("-preset") << (preset.isEmpty() ? QStringLiteral("medium") : preset);
    }
    if (container == OutputContainer::mp4 || container == OutputContainer::avif) {
        args << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    }
    return args;
}

QStringList FfmpegCommandBuilder::audioEncodeArguments(const ExportSettings& settings,
                                                       std::optional<int> sourceSampleRate) const
{
    const AudioFormat format = settings.audioFormat();
    QStringList args{QStringLiteral("-c:a"), enumFfmpegName(format)};

    if (format == AudioFormat::flac) {
        args << QStringLiteral("-compression_level") << QStringLiteral("8");
    } else {
        const AudioBitrate bitrate = settings.effectiveAudioBitrate();
        const QString b = enumFfmpegName(bitrate);
        if (settings.effectiveAudioRateMode() == AudioRateMode::cbr) {
            args << QStringLiteral("-b:a") << b;
            if (format == AudioFormat::opus) args << QStringLiteral("-vbr") << QStringLiteral("off");
        } else if (format == AudioFormat::mp3) {
            args << QStringLiteral("-q:a") << QString::number(mp3Quality(bitrate));
        } else if (format == AudioFormat::vorbis) {
            args << QStringLiteral("-q:a") << QString::number(vorbisQuality(bitrate));
        } else if (format == AudioFormat::opus) {
            args << QStringLiteral("-b:a") << b << QStringLiteral("-vbr") << QStringLiteral("on");
        } else {
            args << QStringLiteral("-b:a") << b;
        }
    }

    if (settings.audioChannelMode() != AudioChannelMode::source) {
        args << QStringLiteral("-ac") << enumFfmpegName(settings.audioChannelMode());
    }
    if (settings.audioSampleRate() != AudioSampleRate::source) {
        args << QStringLiteral("-ar") << enumFfmpegName(settings.audioSampleRate());
    } else if (settings.audioNormalization()) {
        args << QStringLiteral("-ar") << QString::number(normalizationSampleRate(format, sourceSampleRate));
    }
    if (settings.effectiveAudioBitDepth() != AudioBitDepth::source) {
        args << QStringLiteral("-sample_fmt") << enumFfmpegName(settings.effectiveAudioBitDepth());
    }
    return args;
}

QString FfmpegCommandBuilder::subtitleFilter(const QString& subtitlePath, const ExportSettings& settings,
                                             std::optional<int> frameHeight) const
{
    QString filter = QStringLiteral("subtitles=filename=") + ffmpegtext::filterPathArgument(subtitlePath);
    if (!settings.overrideSubtitleStyle()) return filter;

    const int fontSize = settings.effectiveSubtitleFontSize();
    int margin = settings.effectiveSubtitleVerticalMargin();
    if (frameHeight && *frameHeight > 0) margin = std::clamp(margin, 0, std::max(*frameHeight - 2 * fontSize, 0));
    const QStringList style{
        QStringLiteral("Fontsize=") + QString::number(fontSize),
        QStringLiteral("Alignment=") + enumFfmpegName(settings.subtitlePosition()),
        QStringLiteral("MarginV=") + QString::number(margin),
        QStringLiteral("Outline=") + QString::number(settings.effectiveSubtitleOutline()),
        QStringLiteral("Shadow=") + QString::number(settings.effectiveSubtitleShadow()),
    };
    return filter + QStringLiteral(":force_style='") + style.join(QLatin1Char(',')) + QLatin1Char('\'');
}

std::optional<int> FfmpegCommandBuilder::subtitleFrameHeight(const ClipItem& clip, std::optional<int> sourceHeight,
                                                             std::optional<int> sourceWidth) const
{
    if (!sourceWidth || !sourceHeight || *sourceWidth <= 0 || *sourceHeight <= 0) return std::nullopt;
    return crop::exportedPictureSize(clip.transform(), *sourceWidth, *sourceHeight).height();
}

// ---------------------------------------------------------------------------
// Portrait crop.

QString FfmpegCommandBuilder::reframePositionExpression(const ClipItem& clip) const
{
    const reframe::Path path = reframe::Path::of(clip);
    if (!path.hasPoints()) return QStringLiteral("0.5");
    PathRegions regions;
    regions.values << ffmpegtext::multiplier(path.firstX());
    regions.bounds << ffmpegtext::seconds(path.firstTime());
    for (const reframe::Segment& segment : path.segments()) {
        regions.values << segmentExpression(segment);
        regions.bounds << ffmpegtext::seconds(segment.end);
    }
    if (regions.values.size() == 1) return regions.values.front();
    regions.values << ffmpegtext::multiplier(path.lastX());
    return regionTree(regions, 0, regions.values.size() - 1);
}

QString FfmpegCommandBuilder::motionCropFilter(const ClipItem& clip) const
{
    const auto side = [](const QString& along, const QString& across, const QString& ratio) {
        const QString fitted = exprFunc(QStringLiteral("min"), {along, across + QLatin1Char('*') + ratio});
        return exprFunc(QStringLiteral("max"), {QStringLiteral("trunc(") + fitted + QStringLiteral("/2)*2"),
                                                QString::number(crop::minimumSide)});
    };
    return QStringLiteral("crop=w=") + side(QStringLiteral("iw"), QStringLiteral("ih"), QStringLiteral("9/16")) +
           QStringLiteral(":h=") + side(QStringLiteral("ih"), QStringLiteral("iw"), QStringLiteral("16/9")) +
           QStringLiteral(":x=(") + reframePositionExpression(clip) + QStringLiteral(")*(iw-ow):y=(ih-oh)/2:exact=1");
}

// ---------------------------------------------------------------------------
// The command.

bool FfmpegCommandBuilder::seeksInputExactly(const QString& inputPath, const QString& formatName)
{
    static const QStringList exactFormats{QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("matroska"),
                                          QStringLiteral("webm")};
    static const QStringList exactExtensions{QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("m4a"),
                                             QStringLiteral("mov"), QStringLiteral("mkv"), QStringLiteral("mka"),
                                             QStringLiteral("webm")};
    const QString format = formatName.trimmed();
    if (!format.isEmpty() && format != QLatin1String("unknown")) {
        for (const QString& name : format.split(QLatin1Char(','))) {
            if (exactFormats.contains(name.trimmed())) return true;
        }
        return false;
    }
    return exactExtensions.contains(filenames::extension(inputPath).toLower());
}

namespace {

// How one re-encoded clip is cut from its input and retimed.
struct ClipTiming {
    Cut cut = Cut::inputSeek;
    microseconds start{0};
    microseconds length{0};
    std::optional<FrameRateChange> retime;
    std::optional<InterpolatedFrameRate> interpolated;
    // The input runs on past the clip's end, so that motion interpolation
    // has the frames after it to fill the clip's tail; the output's -t ends
    // the clip.
    bool openEnded = false;
    // The source's frame rate, when the clip is made of the source's frames
    // on show at each of its frame times.
    std::optional<double> frameRate;
    // Where the video input was seeked to: the time its frames count from.
    microseconds videoOrigin{0};

    // A trim cut of a clip that keeps its rate is still cut after the input
    // as well (stream-copied audio needs it), so its chain ends on source
    // times.
    bool cutAfterInput() const { return cut == Cut::trimFilter && !retime; }
    // Factor from clip time to output time.
    double timeScale() const { return retime ? retime->sourceFrameRate / retime->targetFrameRate : 1.0; }
};

QStringList atempoChain(double tempo)
{
    QStringList filters;
    while (tempo < 0.5) {
        filters << QStringLiteral("atempo=0.5");
        tempo /= 0.5;
    }
    while (tempo > 2.0) {
        filters << QStringLiteral("atempo=2");
        tempo /= 2.0;
    }
    filters << QStringLiteral("atempo=") + ffmpegtext::multiplier(tempo);
    return filters;
}

// The clip at the source's rate: output frame k is the source frame on show
// at k frames after the start, for as many frames as fit the clip's length
// best. The times are made exact microseconds first (a trim in a coarse time
// base, 1/25 in AVI and Ogg, rounds its bounds to whole frames), and each
// frame is put on the slot it is first on show in.
QStringList shownFramesFilters(const ClipTiming& timing)
{
    const double frame = 1e6 / *timing.frameRate;
    // Container times are rounded to a millisecond or a tick: a frame that
    // begins right at a slot's time is on show in that slot.
    const double slack = std::min(1000.0, frame / 4);
    const qint64 frames = std::max<qint64>(1, std::llround(double(timing.length.count()) / frame));
    const microseconds start = timing.start - timing.videoOrigin;
    const microseconds first(std::llround(double(start.count()) - frame + slack));
    const microseconds last(std::llround(double(start.count()) + double(frames - 1) * frame + slack));
    QString trim = QStringLiteral("trim=");
    if (first > microseconds(0)) trim += QStringLiteral("start=") + ffmpegtext::seconds(first) + QLatin1Char(':');
    trim += QStringLiteral("end=") + ffmpegtext::seconds(last);
    const QString period = ffmpegtext::multiplier(frame);
    // The first frame at 0 also where the video begins after the start.
    const QString slot = QStringLiteral("max(ceil((PTS-%1)/%2-%3)\\,0)*%2")
                             .arg(start.count())
                             .arg(period, ffmpegtext::multiplier(slack / frame));
    return {QStringLiteral("settb=AVTB"), trim, QStringLiteral("setpts=if(eq(N\\,0)\\,0\\,") + slot + u')'};
}

// The standard crop as the export applies it: the effective crop of the
// stored values with an even width and height, placed exactly (without
// exact=1 a 4:2:0 picture floors an odd left or top edge). A source of
// unknown size gets the same rule as an expression.
QString standardCropFilter(const ClipTransformSettings& t, std::optional<int> width, std::optional<int> height)
{
    if (width && height && *width > 0 && *height > 0) {
        const QRect r = crop::encodableCrop(*width, *height, t.cropLeft(), t.cropRight(), t.cropTop(), t.cropBottom());
        return QStringLiteral("crop=w=%1:h=%2:x=%3:y=%4:exact=1").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    }
    return QStringLiteral("crop=w=trunc((iw-%1-%2)/2)*2:h=trunc((ih-%3-%4)/2)*2:x=%1:y=%3:exact=1")
        .arg(t.cropLeft())
        .arg(t.cropRight())
        .arg(t.cropTop())
        .arg(t.cropBottom());
}

// Whether the picture the chain makes would reach an encoder that takes only
// even sides with an odd one.
bool needsEvenCrop(const ClipTransformSettings& transform, const ExportSettings& settings, const ExportSource& source)
{
    if (!crop::needsEvenSides(settings.encoder())) return false;
    if (transform.outputResolutionOverrideEnabled() && transform.outputWidth() && transform.outputHeight()) {
        return false;  // the scale writes even sides
    }
    if (!source.width || !source.height || *source.width <= 0 || *source.height <= 0) return false;
    const QSize size = crop::transformedPictureSize(transform, *source.width, *source.height);
    return size != crop::evenSize(size);
}

// The video filters in order. Between the cut and the end every filter runs
// on the clip's clock (0 at the clip's start), turned into the output's
// clock by a retime; the subtitles filter is shifted to the clock its cues
// are timed in.
QStringList videoFilterChain(const FfmpegCommandBuilder& builder, const ClipItem& clip, const ExportSettings& settings,
                             const FfmpegCommandBuilder::BuildOptions& options, const ClipTiming& timing)
{
    const ClipTransformSettings& transform = clip.transform();
    QStringList body;
    if (transform.hasCrop()) body << standardCropFilter(transform, options.source.width, options.source.height);
    if (transform.motionCropEnabled()) body << builder.motionCropFilter(clip);
    if (transform.flipHorizontal()) body << QStringLiteral("hflip");
    if (transform.flipVertical()) body << QStringLiteral("vflip");
    switch (transform.rotation()) {
        case ClipRotation::clockwise90:
            body << QStringLiteral("transpose=dir=clock");
            break;
        case ClipRotation::counterClockwise90:
            body << QStringLiteral("transpose=dir=cclock");
            break;
        case ClipRotation::rotate180:
            body << QStringLiteral("transpose=dir=clock") << QStringLiteral("transpose=dir=clock");
            break;
        case ClipRotation::none:
            break;
    }
    if (timing.retime) {
        body << QStringLiteral("setpts=") + ffmpegtext::multiplier(timing.timeScale()) + QStringLiteral("*PTS");
    } else if (timing.interpolated) {
        // At the file's end there is no later frame: the last one, repeated,
        // lets the interpolation reach the clip's end.
        body << QStringLiteral("tpad=stop_mode=clone:stop=2");
        body << QStringLiteral("minterpolate=fps=") + ffmpegtext::frameRate(timing.interpolated->frameRate) +
                    QStringLiteral(":mi_mode=mci:mc_mode=aobmc:me_mode=bidir:me=") +
                    enumFfmpegName(timing.interpolated->algorithm);
    }
    if (transform.outputResolutionOverrideEnabled() && transform.outputWidth() && transform.outputHeight()) {
        body << (options.supportsZscale ? QStringLiteral("zscale=w=%1:h=%2:filter=lanczos")
                                        : QStringLiteral("scale=w=%1:h=%2:flags=lanczos"))
                    .arg(crop::encodableOutputSide(*transform.outputWidth()))
                    .arg(crop::encodableOutputSide(*transform.outputHeight()));
        // The scale keeps the picture's shape by a compensating sample
        // aspect; the size typed is the size shown.
        body << QStringLiteral("setsar=1");
    }

    // Source time = output time / scale + start.
    const QString start = ffmpegtext::seconds(timing.start);
    const QString back = QStringLiteral("setpts=PTS-") + start + QStringLiteral("/TB");
    const QString forth = QStringLiteral("setpts=PTS+") + start + QStringLiteral("/TB");
    const bool sameTimes = !timing.retime && timing.start == microseconds(0);
    bool onSourceTimes = false;
    const auto toSourceTimes = [&] {
        if (onSourceTimes || sameTimes) return;
        if (timing.retime) {
            body << QStringLiteral("setpts=PTS*") + ffmpegtext::multiplier(1.0 / timing.timeScale()) +
                        QLatin1Char('+') + start + QStringLiteral("/TB");
        } else {
            body << forth;
        }
        onSourceTimes = true;
    };
    const auto toOutputTimes = [&] {
        if (!onSourceTimes || sameTimes) return;
        if (timing.retime) {
            body << QStringLiteral("setpts=(PTS-") + start + QStringLiteral("/TB)*") +
                        ffmpegtext::multiplier(timing.timeScale());
        } else {
            body << back;
        }
        onSourceTimes = false;
    };

    if (settings.mode() == ProcessingMode::burnSubtitles && options.subtitleFilePath) {
        if (options.subtitlesClipRelative) toOutputTimes();
        else toSourceTimes();
        body << builder.subtitleFilter(*options.subtitleFilePath, settings,
                                       builder.subtitleFrameHeight(clip, options.source.height, options.source.width));
    }
    if (needsEvenCrop(transform, settings, options.source)) {
        // The last column and row of an odd-sized picture go.
        body << QStringLiteral("crop=w=trunc(iw/2)*2:h=trunc(ih/2)*2:x=0:y=0");
    }
    if (body.isEmpty() && !timing.retime && !timing.frameRate) return {};

    QStringList filters;
    if (timing.frameRate) {
        filters << shownFramesFilters(timing);
    } else if (timing.cut == Cut::trimFilter) {
        if (timing.openEnded) filters << QStringLiteral("trim=start=") + ffmpegtext::seconds(timing.start);
        else filters << trimFilter(QStringLiteral("trim"), timing.start, timing.length);
        if (timing.start != microseconds(0)) filters << back;
    }
    if (timing.cutAfterInput()) toSourceTimes();
    else toOutputTimes();
    filters << body;
    // A shift straight back undoes the one before it.
    for (qsizetype i = 0; i + 1 < filters.size();) {
        const bool inverse = (filters.at(i) == back && filters.at(i + 1) == forth) ||
                             (filters.at(i) == forth && filters.at(i + 1) == back);
        if (inverse) filters.remove(i, 2);
        else ++i;
    }
    return filters;
}

// The audio filters of an encoded audio stream.
QStringList audioFilterChain(const ExportSettings& settings, const FfmpegCommandBuilder::BuildOptions& options,
                             const ClipTiming& timing)
{
    QStringList filters;
    if (timing.cut == Cut::trimFilter && (timing.retime || settings.audioNormalization())) {
        filters << trimFilter(QStringLiteral("atrim"), timing.start, timing.length);
        if (timing.retime) filters << QStringLiteral("asetpts=PTS-STARTPTS");
    }
    if (timing.retime) {
        const double tempo = 1.0 / timing.timeScale();
        if (std::abs(tempo - 1.0) >= 0.0001) {
            if (options.supportsRubberband)
                filters << QStringLiteral("rubberband=tempo=") + ffmpegtext::multiplier(tempo);
            else filters << atempoChain(tempo);
        }
    }
    if (settings.audioNormalization()) filters << loudnormFilter;
    return filters;
}

// Copied PCM is written again in its own codec, cut to the sample: a
// container may keep a second of it in one packet (AVI), which a copy would
// drop whole where it straddles the start and keep whole past the end. The
// codec to write, for PCM audio; empty for any other.
QString rewrittenPcmCodec(const QString& sourceAudioCodec)
{
    const QString codec = sourceAudioCodec.trimmed().toLower();
    return codec.startsWith(QLatin1String("pcm_")) ? codec : QString();
}

}  // namespace

ExportCommand FfmpegCommandBuilder::build(const ClipItem& clip, const QString& inputPath, const QString& outputFolder,
                                          const ExportSettings& settings, const BuildOptions& options) const
{
    const QString outputPath =
        options.outputPathOverride.value_or(makeOutputPath(clip, inputPath, outputFolder, settings));
    const bool fastCopy = settings.mode() == ProcessingMode::fastCopy;
    const OutputContainer container = settings.container();
    const bool writeVideo = settings.exportStreamMode() != ExportStreamMode::audioOnly;
    const bool imageOutput =
        !fastCopy && writeVideo &&
        (container == OutputContainer::avif || container == OutputContainer::apng || container == OutputContainer::webp);
    const bool writeAudio = settings.exportStreamMode() != ExportStreamMode::videoOnly && !imageOutput;
    const QString outputExtension = filenames::extension(outputPath);

    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-y"), QStringLiteral("-nostdin"),
                     QStringLiteral("-progress"), QStringLiteral("pipe:1")};
    const QStringList seek{QStringLiteral("-ss"), Timecode::format(clip.start()), QStringLiteral("-t"),
                           Timecode::format(clip.duration())};
    const auto mapStreams = [&] {
        if (writeVideo) args << QStringLiteral("-map") << QStringLiteral("0:v:0");
        else args << QStringLiteral("-vn");
        if (writeAudio) args << QStringLiteral("-map") << QStringLiteral("0:a?");
        else args << QStringLiteral("-an");
    };

    if (fastCopy) {
        // Every packet before the output's time 0 is dropped: audio before
        // the video's first keyframe, and video before that keyframe.
        bool dropEarlier = true;
        if (writeVideo && options.cutKeyframe) {
            const microseconds keyframe =
                std::clamp(*options.cutKeyframe, microseconds(0), std::max(clip.start(), microseconds(0)));
            const microseconds zero = std::max(keyframe - fastCopyKeyframeLead, microseconds(0));
            const microseconds seekTo = std::max(zero - fastCopySeekLead, microseconds(0));
            if (seekTo > microseconds(0)) args << QStringLiteral("-ss") << ffmpegtext::seconds(seekTo);
            if (zero != seekTo) args << QStringLiteral("-itsoffset") << ffmpegtext::seconds(seekTo - zero);
            // The length counts from the keyframe, not from time 0: each
            // stream's offset is rounded to its own time base, so in a coarse
            // one (Ogg and AVI video count whole frames) the lead is lost and
            // the frame shown at the clip's end would be kept as well,
            // leaving the audio, cut finely, a frame shorter than the video.
            args << QStringLiteral("-i") << inputPath << QStringLiteral("-t")
                 << ffmpegtext::seconds(saturatingSub(clip.end(), keyframe));
        } else {
            // The seek lands on a keyframe at or before the start in MP4 and
            // Matroska; what it reads before the start is kept for the video.
            args << seek.mid(0, 2) << QStringLiteral("-i") << inputPath << seek.mid(2);
            dropEarlier = !writeVideo;
        }
        mapStreams();
        args << QStringLiteral("-sn") << QStringLiteral("-map_chapters") << QStringLiteral("-1") << QStringLiteral("-c")
             << QStringLiteral("copy");
        // Decoded, what lies before the output's time 0 is dropped as the
        // copied packets are, also where the input is not seeked.
        if (const QString pcm = rewrittenPcmCodec(options.source.audioCodec); writeAudio && !pcm.isEmpty()) {
            args << QStringLiteral("-c:a:0") << pcm << QStringLiteral("-filter:a:0") << QStringLiteral("atrim=start=0");
        }
        if (dropEarlier) args << QStringLiteral("-copypriorss") << QStringLiteral("0");
        if (writeAudio && options.source.audioCodec == QLatin1String("flac") && flacNeedsStrict(outputExtension)) {
            args << QStringLiteral("-strict") << QStringLiteral("experimental");
        }
        args << outputPath;
        return ExportCommand({.outputPath = outputPath,
                              .arguments = args,
                              .priority = settings.encodingPriority(),
                              .writesVideo = writeVideo,
                              .writesAudio = writeAudio});
    }

    ClipTiming timing{
        .cut = seeksInputExactly(inputPath, options.source.formatName) ? Cut::inputSeek : Cut::trimFilter,
        .start = clip.start(),
        .length = clip.duration(),
        .retime = frameRateChange(clip.transform(), options.source.frameRate),
        .interpolated = interpolatedFrameRate(clip.transform()),
        .openEnded = writeVideo && interpolatedFrameRate(clip.transform()).has_value(),
    };
    const auto rate = options.source.frameRate;
    if (writeVideo && !imageOutput && !timing.retime && !timing.interpolated && rate && std::isfinite(*rate) &&
        *rate >= 1.0) {
        timing.frameRate = *rate;
    }
    if (timing.frameRate && timing.cut == Cut::inputSeek) {
        // The video is read from a whole second before the frame on show at
        // the start (a whole second is a whole number of ticks in any time
        // base, so the frames keep their times exactly); the audio is cut
        // at the start from a reading of its own.
        const auto seconds = std::chrono::floor<std::chrono::seconds>(
            clip.start() - microseconds(std::llround(std::ceil(1e6 / *timing.frameRate))));
        timing.videoOrigin = std::max(microseconds(seconds), microseconds(0));
        if (timing.videoOrigin > microseconds(0))
            args << QStringLiteral("-ss") << ffmpegtext::seconds(timing.videoOrigin);
        args << QStringLiteral("-i") << inputPath;
        if (writeAudio) args << seek << QStringLiteral("-i") << inputPath;
        args << QStringLiteral("-map") << QStringLiteral("0:v:0");
        if (writeAudio) args << QStringLiteral("-map") << QStringLiteral("1:a?");
        else args << QStringLiteral("-an");
    } else {
        if (timing.cut == Cut::inputSeek) args << (timing.openEnded ? seek.mid(0, 2) : seek);
        args << QStringLiteral("-i") << inputPath;
        if (timing.cutAfterInput()) args << seek;
        else if (timing.openEnded) args << seek.mid(2);
        mapStreams();
    }
    args << QStringLiteral("-sn") << QStringLiteral("-map_chapters") << QStringLiteral("-1");

    QList<ExportCommand::InputFile> inputFiles;
    if (writeVideo) {
        const QStringList filters = videoFilterChain(*this, clip, settings, options, timing);
        if (!filters.isEmpty()) {
            const QString chain = filters.join(QLatin1Char(','));
            if (chain.size() > inlineFilterLimit && !options.workingFolder.isEmpty()) {
                const QString script = filenames::join(options.workingFolder,
                                                       clipFileStem(clip.id()) + QStringLiteral("_video_filters.txt"));
                inputFiles << ExportCommand::InputFile{script, chain.toUtf8()};
                args << QStringLiteral("-filter_script:v") << script;
            } else {
                args << QStringLiteral("-vf") << chain;
            }
        }
        args << videoEncodeArguments(settings);
        if (timing.retime) args << QStringLiteral("-r") << ffmpegtext::frameRate(timing.retime->targetFrameRate);
        else if (timing.interpolated)
            args << QStringLiteral("-r") << ffmpegtext::frameRate(timing.interpolated->frameRate);
    }

    bool carriesFlac = false;
    if (writeAudio) {
        // Audio the output cannot hold as it is (PCM in MP4) is encoded
        // with the chosen format instead of copied.
        if (timing.retime || settings.shouldEncodeAudio() ||
            copiedAudioNeedsEncoding(outputExtension, options.source.audioCodec)) {
            args << audioEncodeArguments(settings, options.source.audioSampleRate);
            const QStringList filters = audioFilterChain(settings, options, timing);
            if (!filters.isEmpty()) args << QStringLiteral("-af") << filters.join(QLatin1Char(','));
            carriesFlac = settings.audioFormat() == AudioFormat::flac;
        } else {
            args << QStringLiteral("-c:a") << QStringLiteral("copy");
            // The seek before the input starts the copied audio at the
            // packet before the start; dropping what precedes the clip keeps
            // it from leading the video where nothing hides it (Matroska,
            // a joined file).
            if (timing.cut == Cut::inputSeek) args << QStringLiteral("-copypriorss:a") << QStringLiteral("0");
            if (const QString pcm = rewrittenPcmCodec(options.source.audioCodec); !pcm.isEmpty())
                args << QStringLiteral("-c:a:0") << pcm;
            carriesFlac = options.source.audioCodec == QLatin1String("flac");
        }
    }
    if (carriesFlac && flacNeedsStrict(outputExtension))
        args << QStringLiteral("-strict") << QStringLiteral("experimental");

    // Every stream ends with the clip: the cut bounds them (-t, or the trims
    // of a retimed clip, whose output is bounded to its new length too), so
    // audio that ends early never shortens the video.
    if (timing.retime && writeVideo && writeAudio) {
        args << QStringLiteral("-t") << ffmpegtext::seconds(scaleDuration(timing.length, timing.timeScale()));
    }
    if (container == OutputContainer::mp4 && writeVideo) {
        args << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    }
    args << outputPath;
    return ExportCommand({.outputPath = outputPath,
                          .arguments = args,
                          .priority = settings.encodingPriority(),
                          .inputFiles = inputFiles,
                          .writesVideo = writeVideo,
                          .writesAudio = writeAudio});
}

}  // namespace pellorin
