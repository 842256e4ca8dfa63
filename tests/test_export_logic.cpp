/*
 * Exercises the pure export helpers with Qt Test: warnings raised before an export, audio format
 * limits, transform conflicts in joined output, adapting settings to a detected FFmpeg build,
 * settings patches, queue text and progress, output folder resolution and conflict renames.
 * Helpers in the anonymous namespace build a ready snapshot, and each data row changes one part of
 * it so that the expected warnings isolate a single check. Most tests come in pairs: a _data slot
 * adds columns and rows, and its partner fetches them and compares one helper's result. File
 * existence is passed in as a lambda over a list of paths, so no test touches the disk.
 */
#include <QtTest>

#include <climits>

#include "app/export/export_logic.h"
#include "models/json_util.h"
#include "services/ffmpeg_command_builder.h"
#include "support/enum_printing.h"

using namespace pellorin;
using namespace std::chrono_literals;

// QTest::addColumn and QFETCH carry values through QVariant, so every type used as a data column
// must be a declared metatype. That includes the std::optional and QList instantiations.
Q_DECLARE_METATYPE(ExportCheckSnapshot)
Q_DECLARE_METATYPE(ExportSettings)
Q_DECLARE_METATYPE(FfmpegValidation)
Q_DECLARE_METATYPE(QList<ClipItem>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(OutputContainer)
Q_DECLARE_METATYPE(VideoCodec)
Q_DECLARE_METATYPE(VideoEncoder)
Q_DECLARE_METATYPE(AudioSampleRate)
Q_DECLARE_METATYPE(AudioBitrate)

namespace pellorin {
// QCOMPARE finds this overload through the type's namespace and uses it to print ExportSettings
// values when a comparison fails. The JSON form shows every field, and QTest deletes the qstrdup
// copy after printing.
char* toString(const ExportSettings& settings)
{
    // qPrintable's buffer only lives until the end of the full expression, so it is duplicated
    // here rather than returned.
    return qstrdup(qPrintable(json::dumpCompact(settings.toJson())));
}
}  // namespace pellorin

namespace {

// Existence callbacks match these exact strings, so rows list this path when the input file should
// appear to exist.
const QString input = QStringLiteral("/media/talk.mp4");
// The external SRT used when the subtitle source is external; rows that drop it from the existence
// list make it look missing.
const QString srt = QStringLiteral("/media/talk.srt");
// Absolute, so the folder check in the ready snapshot passes; the relative folder row replaces it
// to trigger the warning.
const QString outFolder = QStringLiteral("/out");

// Declared ahead because validation() below calls it. The default arguments live only on this
// declaration, and the definition must not repeat them.
FfmpegValidation::Fields validationFields(bool ok = true, QStringList encoders = {}, QStringList muxers = {});

// Wraps the field set in an FfmpegValidation; rows that need to switch off a single capability
// call validationFields directly, edit it, and construct the validation themselves.
FfmpegValidation validation(bool ok = true, QStringList encoders = {}, QStringList muxers = {})
{
    return FfmpegValidation(validationFields(ok, std::move(encoders), std::move(muxers)));
}

// An empty list means "use the full default list", so an empty encoder or muxer list can only be
// reached with ok = false. For example, validation(true, {"aac"}) keeps the default muxers and has
// only the AAC encoder.
FfmpegValidation::Fields validationFields(bool ok, QStringList encoders, QStringList muxers)
{
    // The defaults cover every encoder the rows below expect to find when nothing is overridden,
    // including libx265 and libaom-av1 but not libvvenc, which the h266 row relies on.
    if (encoders.isEmpty()) {
        encoders = {QStringLiteral("libx264"), QStringLiteral("libx265"), QStringLiteral("libaom-av1"),
                    QStringLiteral("aac"),     QStringLiteral("libopus"), QStringLiteral("libmp3lame"),
                    QStringLiteral("flac"),    QStringLiteral("ac3"),     QStringLiteral("libvorbis")};
    }
    // Default muxers include avif, apng and webp so the image container rows are not blocked by a
    // missing muxer.
    if (muxers.isEmpty()) {
        muxers = {QStringLiteral("mp4"), QStringLiteral("matroska"), QStringLiteral("avif"), QStringLiteral("apng"),
                  QStringLiteral("webp")};
    }
    // With ok false every capability flag is false and both lists are empty, whatever lists were
    // passed in; this models FFmpeg that is not set up.
    return {.ffmpegOk = ok,
            .ffprobeOk = ok,
            .subtitles = ok,
            .rubberband = ok,
            .loudnorm = ok,
            .minterpolate = ok,
            .zscale = ok,
            .encoders = ok ? encoders : QStringList(),
            .muxers = ok ? muxers : QStringList()};
}

// Builds MediaInfo from an ffprobe-shaped document with one video stream, one audio stream and one
// subtitle stream. Sample rate is a string, as ffprobe reports it, while width, height and
// channels are numbers.
MediaInfo media(const QString& path, int width = 1920, int height = 1080, int rate = 48000, int channels = 2,
                const QString& audioCodec = QStringLiteral("aac"))
{
    // The arg calls fill %1 to %5 in order: width, height, rate, channels, then the audio codec
    // into %5 inside the audio stream. The subtitle stream sits at index 2, which the internal
    // stream rows rely on (2 present, 5 absent).
    const Json probe = json::parse(QStringLiteral(R"({"format": {"format_name": "mov,mp4", "duration": "60"},
        "streams": [
          {"index": 0, "codec_type": "video", "codec_name": "h264", "width": %1, "height": %2},
          {"index": 1, "codec_type": "audio", "codec_name": "%5", "sample_rate": "%3", "channels": %4},
          {"index": 2, "codec_type": "subtitle", "codec_name": "subrip"}]})")
                                       .arg(width)
                                       .arg(height)
                                       .arg(rate)
                                       .arg(channels)
                                       .arg(audioCodec)
                                       .toUtf8());
    // The path passed in becomes the probed path, so a snapshot whose inputPath differs from it
    // counts as changed media.
    return MediaInfo::fromJson(path, probe);
}

// Each clip defaults to the range 0 to 5 seconds. The transform patch is layered onto the default
// transform, so rows only name the fields they change.
ClipItem clip(const QString& id, const QString& name, ClipTransformSettings::Patch transform = {},
              std::chrono::microseconds start = 0s, std::chrono::microseconds end = 5s)
{
    return ClipItem({.id = id,
                     .start = start,
                     .end = end,
                     .name = name,
                     .transform = ClipTransformSettings::defaults().copyWith(transform)});
}

// The baseline snapshot: FFmpeg fully available, two enabled clips with distinct names, a probed
// 1920x1080, 48 kHz stereo AAC input, an external SRT, and an absolute output folder. With both
// files present it yields no warnings, as the "ready" row asserts.
ExportCheckSnapshot ready(ExportSettings::Patch settings = {})
{
    return {.validation = validation(),
            .inputPath = input,
            .subtitlePath = srt,
            .clips = {clip(QStringLiteral("a"), QStringLiteral("intro")),
                      clip(QStringLiteral("b"), QStringLiteral("outro"))},
            .mediaInfo = media(input),
            .settings = ExportSettings::defaults().copyWith(settings),
            .subtitleSource = SubtitleSource::externalSource(),
            .effectiveOutputFolder = outFolder};
}

// Takes the snapshot by value so callers can chain from ready() without touching another row's
// data.
ExportCheckSnapshot withClips(ExportCheckSnapshot s, QList<ClipItem> clips)
{
    s.clips = std::move(clips);
    return s;
}

// Constructs settings straight from raw fields instead of patching defaults. This can produce
// incoherent combinations, such as FFV1 in MP4, that the adaptation test needs as input.
ExportSettings settings(ExportSettings::Fields fields)
{
    return ExportSettings(fields);
}

}  // namespace

// Qt Test runs each foo_data slot before its matching foo slot, once per row added there.
class TestExportLogic : public QObject {
    Q_OBJECT

private slots:
    void checks_data();
    void checks();
    void visibleWarningsBeforeInput();
    void audioCombination_data();
    void audioCombination();
    void compatibility_data();
    void compatibility();
    void containerNote_data();
    void containerNote();
    void disableClearsEveryReportedConflict();
    void joinSettings();
    void sharedCrfClampedForTheEncoder();
    void adaptation_data();
    void adaptation();
    void patches_data();
    void patches();
    void audioChoices();
    void queueSummary_data();
    void queueSummary();
    void overallProgressOfEnabledClips();
    void outputFolder_data();
    void outputFolder();
    void conflictRename_data();
    void conflictRename();
    void audioLabels();
};

// ---------------------------------------------------------------------------
// Checks before export.

void TestExportLogic::checks_data()
{
    QTest::addColumn<ExportCheckSnapshot>("snapshot");
    // Paths the injected existence check reports as present.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("expected");
    // Existence list in which both the input and the external SRT exist.
    const QStringList both{input, srt};

    QTest::newRow("ready") << ready() << both << QStringList{};

    // Removes every prerequisite at once. The expected list fixes the warning order: FFmpeg,
    // input, output folder, then enabled clips. QCOMPARE on a QStringList is order-sensitive.
    ExportCheckSnapshot nothing = ready();
    nothing.validation = validation(false);
    nothing.inputPath.clear();
    nothing.clips.clear();
    nothing.mediaInfo.reset();
    nothing.effectiveOutputFolder.clear();
    QTest::newRow("no ffmpeg, no input, no clips")
        << nothing << QStringList{}
        << QStringList{QStringLiteral("Press Settings to set up FFmpeg before exporting."),
                       QStringLiteral("Input media file is missing."), QStringLiteral("Select an output folder."),
                       QStringLiteral("At least one enabled clip is required.")};

    // A leading tilde is not expanded, so the folder counts as relative and only that warning
    // appears.
    ExportCheckSnapshot relative = ready();
    relative.effectiveOutputFolder = QStringLiteral("~/Videos");
    QTest::newRow("relative folder") << relative << both
                                     << QStringList{QStringLiteral("Output folder must be an absolute folder path.")};

    // Media info is still loaded, but the input path is absent from the existence list, so only
    // the missing input warning is expected.
    QTest::newRow("input gone") << ready() << QStringList{srt}
                                << QStringList{QStringLiteral("Input media file is missing.")};

    // The padded path is trimmed before the existence check, since the list holds the trimmed
    // form. It then no longer matches the probed path, so the expected warning is the
    // media-changed one rather than a missing input.
    ExportCheckSnapshot changed = ready();
    changed.inputPath = QStringLiteral(" /media/other.mp4 ");
    QTest::newRow("media changed") << changed << QStringList{QStringLiteral("/media/other.mp4")}
                                   << QStringList{QStringLiteral("The input media changed; load it before exporting.")};

    // A zero-length range (5s to 5s) and a whitespace-only name on the same clip give both
    // warnings, range first. The range warning uses the name untrimmed as its prefix. The disabled
    // second clip adds nothing, and the first clip still satisfies the enabled-clip rule.
    QTest::newRow("range, blank name, order kept")
        << withClips(ready(), {clip(QStringLiteral("a"), QStringLiteral("  "), {}, 5s, 5s),
                               clip(QStringLiteral("b"), QStringLiteral("off")).copyWith({.enabled = false})})
        << both
        << QStringList{QStringLiteral("  : start time must be before end time."),
                       QStringLiteral("A clip name is empty.")};

    // With joined output, clip names become chapter names, so an empty name gets the chapter
    // wording instead of the clip wording.
    QTest::newRow("chapter name empty") << withClips(ready({.exportOutputType = ExportOutputType::joined}),
                                                     {clip(QStringLiteral("a"), QString())})
                                        << both << QStringList{QStringLiteral("A chapter name is empty.")};

    // A flip needs re-encoding, so Fast Copy reports it under the clip's name.
    QTest::newRow("fast copy transform") << withClips(ready({.mode = ProcessingMode::fastCopy}),
                                                      {clip(QStringLiteral("a"), QStringLiteral("x"),
                                                            {.flipHorizontal = true})})
                                         << both
                                         << QStringList{QStringLiteral("x: video transforms require Accurate mode.")};

    // Audio-only export has no video, so even a crop of 1900+900 on a 1920-wide source passes
    // without warnings.
    QTest::newRow("fast copy audio only skips transform and crop")
        << withClips(ready({.mode = ProcessingMode::fastCopy, .exportStreamMode = ExportStreamMode::audioOnly}),
                     {clip(QStringLiteral("a"), QStringLiteral("x"),
                           {.cropLeft = 1900, .cropRight = 900, .cropEnabled = true})})
        << both << QStringList{};

    // 960+960 equals the 1920 width, leaving zero pixels, and is rejected; the horizontal crop sum
    // must stay strictly below the width.
    QTest::newRow("crop 960+960 on 1920")
        << withClips(ready(), {clip(QStringLiteral("a"), QStringLiteral("x"),
                                    {.cropLeft = 960, .cropRight = 960, .cropEnabled = true})})
        << both << QStringList{QStringLiteral("x: horizontal crop exceeds video width.")};
    // 959+960 = 1919 leaves one pixel column, which is accepted.
    QTest::newRow("crop 959+960 on 1920")
        << withClips(ready(), {clip(QStringLiteral("a"), QStringLiteral("x"),
                                    {.cropLeft = 959, .cropRight = 960, .cropEnabled = true})})
        << both << QStringList{};
    // INT_MAX+INT_MAX, and INT_MAX+1 vertically, would wrap in int arithmetic. Both warnings are
    // expected, so the sums must not wrap to a small or negative value that passes.
    QTest::newRow("crop sums past INT_MAX")
        << withClips(
               ready(),
               {clip(QStringLiteral("a"), QStringLiteral("x"),
                     {.cropLeft = INT_MAX, .cropRight = INT_MAX, .cropTop = INT_MAX, .cropBottom = 1, .cropEnabled = true})})
        << both
        << QStringList{QStringLiteral("x: horizontal crop exceeds video width."),
                       QStringLiteral("x: vertical crop exceeds video height.")};
    // Crop values are ignored while cropEnabled is off, even when they would exceed the width.
    QTest::newRow("crop switched off") << withClips(ready(), {clip(QStringLiteral("a"), QStringLiteral("x"),
                                                                   {.cropLeft = 960, .cropRight = 960})})
                                       << both << QStringList{};

    // Burn-in mode with the SRT absent from the existence list, on a build whose subtitle
    // capability is off: both the source warning and the capability warning appear, in that order.
    QTest::newRow("subtitles: srt missing, no burn-in")
        <<
        [] {
            ExportCheckSnapshot s = ready({.mode = ProcessingMode::burnSubtitles});
            s.validation = FfmpegValidation([] {
                auto f = validationFields();
                f.subtitles = false;
                return f;
            }());
            return s;
        }()
        << QStringList{input}
        << QStringList{QStringLiteral("Select an external SRT file or an internal subtitle track."),
                       QStringLiteral("The selected FFmpeg build does not support subtitle burn-in.")};
    // The probe in media() has a subtitle stream at index 2, so selecting it raises nothing.
    QTest::newRow("subtitles: internal stream 2 present") << [] {
        ExportCheckSnapshot s = ready({.mode = ProcessingMode::burnSubtitles});
        s.subtitleSource = SubtitleSource::internalStream(2);
        return s;
    }() << QStringList{input} << QStringList{};
    // No stream with index 5 exists in the probe, so the selection is reported as unavailable.
    QTest::newRow("subtitles: internal stream 5 absent") << [] {
        ExportCheckSnapshot s = ready({.mode = ProcessingMode::burnSubtitles});
        s.subtitleSource = SubtitleSource::internalStream(5);
        return s;
    }() << QStringList{input} << QStringList{QStringLiteral("Selected internal subtitle track is not available.")};

    // Only the AAC encoder is detected. The default H.264 video needs libx264, and audio that is
    // not copied needs libopus, so both are reported, video first.
    QTest::newRow("encoders not detected")
        <<
        [] {
            ExportCheckSnapshot s = ready({.copyAudio = false, .audioFormat = AudioFormat::opus});
            s.validation = validation(true, {QStringLiteral("aac")});
            return s;
        }()
        << both
        << QStringList{QStringLiteral("x264 (libx264) was not detected in FFmpeg."),
                       QStringLiteral("Opus audio encoder was not detected in FFmpeg.")};

    // Retiming a clip means the audio is re-encoded even with audio copy on, so the default AAC
    // encoder must be detected. Only libx264 is present here.
    QTest::newRow("retimed clip with copy audio needs the audio encoder") << [] {
        ExportCheckSnapshot s =
            withClips(ready(), {clip(QStringLiteral("a"), QStringLiteral("x"),
                                     {.frameRateMode = ClipFrameRateMode::custom, .customFrameRate = 50.0})});
        s.validation = validation(true, {QStringLiteral("libx264")});
        return s;
    }() << both << QStringList{QStringLiteral("AAC audio encoder was not detected in FFmpeg.")};

    // PCM audio cannot be copied into the MP4 output and is encoded to AAC instead, so a missing
    // AAC encoder is reported.
    QTest::newRow("PCM copied into MP4 is encoded") << [] {
        ExportCheckSnapshot s = ready();
        s.mediaInfo = media(input, 1920, 1080, 48000, 2, QStringLiteral("pcm_s16le"));
        s.validation = validation(true, {QStringLiteral("libx264")});
        return s;
    }() << both << QStringList{QStringLiteral("AAC audio encoder was not detected in FFmpeg.")};

    // An explicitly chosen 44.1 kHz is refused for Opus; compare the audioCombination row where a
    // 44.1 kHz source at the source rate passes.
    QTest::newRow("source rate refused only where written: opus 44.1 kHz chosen")
        << ready({.copyAudio = false, .audioFormat = AudioFormat::opus, .audioSampleRate = AudioSampleRate::hz44100})
        << both << QStringList{QStringLiteral("Opus does not support 44.1 kHz.")};

    // Channel mode stays at its default, so the source's single channel is what the 320k bitrate
    // is checked against.
    QTest::newRow("mono source at opus 320k") << [] {
        ExportCheckSnapshot s =
            ready({.copyAudio = false, .audioFormat = AudioFormat::opus, .audioBitrate = AudioBitrate::k320});
        s.mediaInfo = media(input, 1920, 1080, 44100, 1);
        return s;
    }() << both << QStringList{QStringLiteral("Opus does not support 320k with 1 channels.")};

    // Joined output with normalization in Fast Copy, Opus on a 44.1 kHz MKV source: no warning, as
    // the row name says this pass writes at 48 kHz. The existence list names the MKV path because
    // the input path was replaced.
    QTest::newRow("joined loudness pass in fast copy: opus on 44.1 kHz is written at 48 kHz") << [] {
        ExportCheckSnapshot s = ready({.mode = ProcessingMode::fastCopy,
                                       .container = OutputContainer::mkv,
                                       .audioFormat = AudioFormat::opus,
                                       .audioNormalization = true,
                                       .exportOutputType = ExportOutputType::joined});
        s.inputPath = QStringLiteral("/media/talk.mkv");
        s.mediaInfo = media(s.inputPath, 1920, 1080, 44100, 2);
        return s;
    }() << QStringList{QStringLiteral("/media/talk.mkv")} << QStringList{};

    // Fast Copy joined output keeps the input's .webm file type, so the default AAC format can be
    // neither encoded (only libx264 detected) nor written there, and normalization lacks loudnorm.
    // Expected order: encoder, container, then normalization.
    QTest::newRow("joined loudness pass: AAC into a WebM input's file")
        <<
        [] {
            ExportCheckSnapshot s = ready({.mode = ProcessingMode::fastCopy,
                                           .audioNormalization = true,
                                           .exportOutputType = ExportOutputType::joined});
            s.inputPath = QStringLiteral("/media/talk.webm");
            s.mediaInfo = media(s.inputPath);
            auto f = validationFields(true, {QStringLiteral("libx264")});
            f.loudnorm = false;
            s.validation = FfmpegValidation(f);
            return s;
        }()
        << QStringList{QStringLiteral("/media/talk.webm")}
        << QStringList{QStringLiteral("AAC audio encoder was not detected in FFmpeg."),
                       QStringLiteral("AAC audio cannot be written into a .webm file."),
                       QStringLiteral("The selected FFmpeg build does not support audio normalization.")};

    // With audio copied into separate clips, normalization does not run, so a build without
    // loudnorm produces no warning.
    QTest::newRow("normalization without loudnorm where it does not run") << [] {
        ExportCheckSnapshot s = ready({.audioNormalization = true});  // copy audio, separate clips
        auto f = validationFields();
        f.loudnorm = false;
        s.validation = FfmpegValidation(f);
        return s;
    }() << both << QStringList{};

    // Motion interpolation frame rate mode needs the minterpolate filter; only that capability is
    // switched off.
    QTest::newRow("motion interpolation without minterpolate") << [] {
        ExportCheckSnapshot s =
            withClips(ready(),
                      {clip(QStringLiteral("a"), QStringLiteral("x"),
                            {.frameRateMode = ClipFrameRateMode::motionInterpolation, .customFrameRate = 60.0})});
        auto f = validationFields();
        f.minterpolate = false;
        s.validation = FfmpegValidation(f);
        return s;
    }() << both << QStringList{QStringLiteral("The selected FFmpeg build does not support motion interpolation.")};

    // Audio that needs timestamps cannot be copied into AVI; what AVI holds can.
    const auto avi = [](const QString& codec, ExportSettings::Patch patch) {
        // The AVI input is 640x480 with the given audio codec; the output folder, SRT and clips
        // are the same as in ready().
        ExportCheckSnapshot s = ready(patch);
        s.inputPath = QStringLiteral("/media/camera.avi");
        s.mediaInfo = media(s.inputPath, 640, 480, 48000, 2, codec);
        return s;
    };
    // The AVI path replaces the MP4 input in the existence list.
    const QStringList aviExists{QStringLiteral("/media/camera.avi"), srt};
    // Copying AAC into AVI is refused in Fast Copy; the message gives the codec name in upper
    // case.
    QTest::newRow("fast copy of aac in avi")
        << avi(QStringLiteral("aac"), {.mode = ProcessingMode::fastCopy}) << aviExists
        << QStringList{
               QStringLiteral("Fast Copy cannot copy AAC audio into AVI; use Accurate, or Fast Copy with Video only.")};
    // Audio-only export still copies the audio, so Vorbis is refused and named VORBIS in the
    // message.
    QTest::newRow("fast copy of vorbis in avi, audio only")
        << avi(QStringLiteral("vorbis"),
               {.mode = ProcessingMode::fastCopy, .exportStreamMode = ExportStreamMode::audioOnly})
        << aviExists
        << QStringList{QStringLiteral(
               "Fast Copy cannot copy VORBIS audio into AVI; use Accurate, or Fast Copy with Video only.")};
    // Video-only export drops the audio stream, so the AAC source no longer blocks Fast Copy.
    QTest::newRow("fast copy of aac in avi, video only")
        << avi(QStringLiteral("aac"), {.mode = ProcessingMode::fastCopy, .exportStreamMode = ExportStreamMode::videoOnly})
        << aviExists << QStringList{};
    // PCM and AC-3 are expected to copy into AVI without a warning.
    QTest::newRow("fast copy of pcm in avi")
        << avi(QStringLiteral("pcm_u8"), {.mode = ProcessingMode::fastCopy}) << aviExists << QStringList{};
    QTest::newRow("fast copy of ac3 in avi")
        << avi(QStringLiteral("ac3"), {.mode = ProcessingMode::fastCopy}) << aviExists << QStringList{};
    // Accurate mode re-encodes the audio, so an AAC source in AVI raises nothing.
    QTest::newRow("accurate from aac in avi") << avi(QStringLiteral("aac"), {}) << aviExists << QStringList{};
    // Control case: AAC copied into MP4 in Fast Copy is fine.
    QTest::newRow("fast copy of aac in mp4") << ready({.mode = ProcessingMode::fastCopy}) << both << QStringList{};

    // Names are compared case-insensitively. Three clips give two warnings, one for each clip
    // after the first, and each names the file in lower case with the input's base name as its
    // prefix.
    QTest::newRow("duplicate names differing in case")
        << withClips(ready(), {clip(QStringLiteral("a"), QStringLiteral("Intro")),
                               clip(QStringLiteral("b"), QStringLiteral("intro")),
                               clip(QStringLiteral("c"), QStringLiteral("INTRO"))})
        << both
        << QStringList{QStringLiteral("Duplicate output filename: talk_intro.mp4"),
                       QStringLiteral("Duplicate output filename: talk_intro.mp4")};
    // Joined output writes a single file, so clip names cannot collide as filenames.
    QTest::newRow("no duplicate check when joined") << withClips(ready({.exportOutputType = ExportOutputType::joined}),
                                                                 {clip(QStringLiteral("a"), QStringLiteral("Intro")),
                                                                  clip(QStringLiteral("b"), QStringLiteral("intro"))})
                                                    << both << QStringList{};
}

void TestExportLogic::checks()
{
    // Each row supplies a snapshot, the paths that exist, and the exact ordered warning list
    // expected.
    QFETCH(ExportCheckSnapshot, snapshot);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, expected);
    // The predicate stands in for the file system; only paths listed in the row exist.
    const QStringList warnings =
        validationWarnings(snapshot, [&](const QString& path) { return existing.contains(path); });
    QCOMPARE(warnings, expected);
}

// visibleWarnings decides what the user sees before and after an input is chosen, given the
// current status text.
void TestExportLogic::visibleWarningsBeforeInput()
{
    ExportCheckSnapshot s = ready();
    s.inputPath.clear();
    // Nothing exists, which only matters once an input path is set.
    const auto none = [](const QString&) { return false; };
    // With FFmpeg ready and no input selected, no warning is shown at all.
    QCOMPARE(visibleWarnings(s, none, QStringLiteral("status")), QStringList{});
    s.validation = validation(false);
    // With FFmpeg broken and no input, only the passed status text is shown, not the full warning
    // list.
    QCOMPARE(visibleWarnings(s, none, QStringLiteral("status")), QStringList{QStringLiteral("status")});
    s.inputPath = input;
    // Once an input is set, the full list is shown and the FFmpeg warning comes first.
    QCOMPARE(visibleWarnings(s, none, QStringLiteral("status")).first(),
             QStringLiteral("Press Settings to set up FFmpeg before exporting."));
}

void TestExportLogic::audioCombination_data()
{
    QTest::addColumn<ExportSettings>("settings");
    // Source sample rate and channel count are optional; nullopt stands for an unknown or
    // irrelevant source value.
    QTest::addColumn<std::optional<qint64>>("rate");
    QTest::addColumn<std::optional<qint64>>("channels");
    QTest::addColumn<QString>("expected");
    // The format is applied first, and then the row's patch, so the patch can override any field
    // the format sets.
    const auto s = [](AudioFormat format, ExportSettings::Patch patch) {
        return ExportSettings::defaults().copyWith({.audioFormat = format}).copyWith(patch);
    };
    using R = AudioSampleRate;
    const std::optional<qint64> none;
    // Opus at the source rate on a 44.1 kHz source passes, while Vorbis on a 96 kHz source fails;
    // the source-rate handling depends on the format.
    QTest::newRow("opus source rate") << s(AudioFormat::opus, {}) << std::optional<qint64>(44100) << none << QString();
    QTest::newRow("opus 22.05") << s(AudioFormat::opus, {.audioSampleRate = R::hz22050}) << none << none
                                << QStringLiteral("Opus does not support 22.05 kHz.");
    // Explicit rates use the fixed label text such as "96 kHz", while source rates are printed
    // through formatSampleRate, such as "96.0 kHz".
    QTest::newRow("mp3 96") << s(AudioFormat::mp3, {.audioSampleRate = R::hz96000}) << none << none
                            << QStringLiteral("MP3 does not support 96 kHz.");
    QTest::newRow("ac3 22.05") << s(AudioFormat::ac3, {.audioSampleRate = R::hz22050}) << none << none
                               << QStringLiteral("AC-3 does not support 22.05 kHz.");
    QTest::newRow("ac3 44.1") << s(AudioFormat::ac3, {.audioSampleRate = R::hz44100}) << none << none << QString();
    // Vorbis in CBR at the source rate takes the 96 kHz source value, and reports it with one
    // decimal.
    QTest::newRow("vorbis cbr on a 96 kHz source") << s(AudioFormat::vorbis, {}) << std::optional<qint64>(96000) << none
                                                   << QStringLiteral("Vorbis does not support 96.0 kHz.");
    // Turning on normalization does not lift the Vorbis rate limit.
    QTest::newRow("vorbis cbr normalized on a 96 kHz source")
        << s(AudioFormat::vorbis, {.audioNormalization = true}) << std::optional<qint64>(96000) << none
        << QStringLiteral("Vorbis does not support 96.0 kHz.");
    QTest::newRow("opus normalized on a 44.1 kHz source")
        << s(AudioFormat::opus, {.audioNormalization = true}) << std::optional<qint64>(44100) << none << QString();
    // In VBR mode the same 96 kHz Vorbis source passes.
    QTest::newRow("vorbis vbr on a 96 kHz source") << s(AudioFormat::vorbis, {.audioRateMode = AudioRateMode::vbr})
                                                   << std::optional<qint64>(96000) << none << QString();
    // 512k stereo is accepted for Opus.
    QTest::newRow("opus 512k stereo") << s(AudioFormat::opus, {.audioBitrate = AudioBitrate::k512}) << none
                                      << std::optional<qint64>(2) << QString();
    // A chosen mono mode overrides the source's two channels, so 320k is checked against one
    // channel and refused.
    QTest::newRow("opus 320k mono chosen")
        << s(AudioFormat::opus, {.audioBitrate = AudioBitrate::k320, .audioChannelMode = AudioChannelMode::mono})
        << none << std::optional<qint64>(2) << QStringLiteral("Opus does not support 320k with 1 channels.");
    // Vorbis CBR caps depend on the channel count: 512k is refused for stereo, 256k for mono.
    QTest::newRow("vorbis 512k stereo cbr")
        << s(AudioFormat::vorbis, {.audioBitrate = AudioBitrate::k512}) << std::optional<qint64>(48000)
        << std::optional<qint64>(2) << QStringLiteral("Vorbis does not support 512k with 2 channels.");
    QTest::newRow("vorbis 256k mono source cbr")
        << s(AudioFormat::vorbis, {.audioBitrate = AudioBitrate::k256}) << std::optional<qint64>(44100)
        << std::optional<qint64>(1) << QStringLiteral("Vorbis does not support 256k with 1 channels.");
    // VBR lifts the Vorbis bitrate cap even with a mono source.
    QTest::newRow("vorbis 512k vbr") << s(AudioFormat::vorbis,
                                          {.audioBitrate = AudioBitrate::k512, .audioRateMode = AudioRateMode::vbr})
                                     << std::optional<qint64>(48000) << std::optional<qint64>(1) << QString();
}

void TestExportLogic::audioCombination()
{
    QFETCH(ExportSettings, settings);
    QFETCH(std::optional<qint64>, rate);
    QFETCH(std::optional<qint64>, channels);
    QFETCH(QString, expected);
    // value_or maps "no problem" to an empty string so rows can expect QString().
    QCOMPARE(audioCombinationProblem(settings, rate, channels).value_or(QString()), expected);
}

// ---------------------------------------------------------------------------
// Joined compatibility.

void TestExportLogic::compatibility_data()
{
    // Rows give the clips of a joined export, the settings, and the ordered conflict codes
    // expected.
    QTest::addColumn<QList<ClipItem>>("clips");
    QTest::addColumn<ExportSettings>("settings");
    QTest::addColumn<QStringList>("codes");
    const ExportSettings accurate = ExportSettings::defaults();
    // Builds two clips, "a" and "b", each with its own transform patch over the defaults.
    const auto two = [](ClipTransformSettings::Patch a, ClipTransformSettings::Patch b) {
        return QList<ClipItem>{clip(QStringLiteral("a"), QStringLiteral("a"), a),
                               clip(QStringLiteral("b"), QStringLiteral("b"), b)};
    };

    QTest::newRow("same") << two({}, {}) << accurate << QStringList{};
    // Crop on with all zeros and crop off with values both mean "no crop", so the clips match.
    QTest::newRow("crop on with zeros vs off with values: no crop either")
        << two({.cropEnabled = true}, {.cropLeft = 10, .cropRight = 10}) << accurate << QStringList{};
    // Both crops are enabled but with different left values (10 vs 12), so the effective crops
    // differ.
    QTest::newRow("crop values") << two({.cropLeft = 10, .cropEnabled = true}, {.cropLeft = 12, .cropEnabled = true})
                                 << accurate << QStringList{QStringLiteral("crop")};
    // Codes come in a fixed order, flip before rotation here.
    QTest::newRow("flip and rotation") << two({.flipVertical = true, .rotation = ClipRotation::rotate180}, {})
                                       << accurate << QStringList{QStringLiteral("flip"), QStringLiteral("rotation")};
    // A difference in motion crop is reported under the code "portrait".
    QTest::newRow("portrait") << two({.motionCropEnabled = true}, {}) << accurate
                              << QStringList{QStringLiteral("portrait")};
    // Output sizes are ignored unless the resolution override is on; the aspect lock is ignored
    // the same way.
    QTest::newRow("unused sizes with the override off")
        << two({.outputWidth = 640, .outputHeight = 360}, {.outputWidth = 1280, .outputHeight = 720}) << accurate
        << QStringList{};
    QTest::newRow("unused aspect lock") << two({.outputResolutionAspectLocked = false}, {}) << accurate << QStringList{};
    // With the override on for both clips, the different sizes give "resolution".
    QTest::newRow("used sizes") << two({.outputResolutionOverrideEnabled = true, .outputWidth = 640, .outputHeight = 360},
                                       {.outputResolutionOverrideEnabled = true, .outputWidth = 1280, .outputHeight = 720})
                                << accurate << QStringList{QStringLiteral("resolution")};
    // The motion estimation algorithm only counts in motion interpolation mode, and the default
    // frame rate mode is not that mode.
    QTest::newRow("unused motion algorithm in the default mode")
        << two({.motionEstimationAlgorithm = ClipMotionEstimationAlgorithm::diamond}, {}) << accurate << QStringList{};
    QTest::newRow("custom rates") << two({.frameRateMode = ClipFrameRateMode::custom, .customFrameRate = 30.0}, {})
                                  << accurate << QStringList{QStringLiteral("frameRate")};
    // Fast Copy applies no transform, so a flip difference is not a conflict.
    QTest::newRow("fast copy uses no transform")
        << two({.flipHorizontal = true}, {}) << ExportSettings::defaults().copyWith({.mode = ProcessingMode::fastCopy})
        << QStringList{};
    // Audio-only export ignores video transforms, but retiming still changes audio timing and is
    // reported.
    QTest::newRow("audio only: only retiming counts")
        << two({.flipHorizontal = true, .frameRateMode = ClipFrameRateMode::custom, .customFrameRate = 30.0}, {})
        << ExportSettings::defaults().copyWith({.exportStreamMode = ExportStreamMode::audioOnly})
        << QStringList{QStringLiteral("frameRate")};
}

void TestExportLogic::compatibility()
{
    QFETCH(QList<ClipItem>, clips);
    QFETCH(ExportSettings, settings);
    QFETCH(QStringList, codes);
    // The second check asserts that joinedTransformConflictMessages gives exactly one message per
    // code.
    QCOMPARE(joinedTransformConflictCodes(clips, settings), codes);
    QCOMPARE(joinedTransformConflictMessages(codes).size(), codes.size());
}

void TestExportLogic::containerNote_data()
{
    QTest::addColumn<QString>("inputPath");
    QTest::addColumn<ExportSettings>("settings");
    // Whether joinedContainerNote returns a note for this input and settings.
    QTest::addColumn<bool>("note");
    // Fast Copy joined output in MP4; the MKV variant below differs only in container.
    const ExportSettings fastMp4 = ExportSettings::defaults().copyWith({.mode = ProcessingMode::fastCopy,
                                                                        .container = OutputContainer::mp4,
                                                                        .exportOutputType = ExportOutputType::joined});
    const ExportSettings fastMkv = fastMp4.copyWith({.container = OutputContainer::mkv});
    // Expected result for each input and chosen container pairing, as the row names describe which
    // file type is written.
    QTest::newRow("fast copy, MP4 chosen, MKV input: the file is .mkv") << QStringLiteral("/m/a.mkv") << fastMp4 << false;
    QTest::newRow("fast copy, MKV chosen, MP4 input: the file is .mp4") << QStringLiteral("/m/a.mp4") << fastMkv << true;
    // Accurate mode writes the chosen container, so no note is expected.
    QTest::newRow("accurate MP4") << QStringLiteral("/m/a.mkv")
                                  << fastMp4.copyWith({.mode = ProcessingMode::accurateEncode}) << false;
}

void TestExportLogic::containerNote()
{
    QFETCH(QString, inputPath);
    QFETCH(ExportSettings, settings);
    QFETCH(bool, note);
    QCOMPARE(joinedContainerNote(inputPath, settings).has_value(), note);
}

void TestExportLogic::disableClearsEveryReportedConflict()
{
    // Clip "a" differs from "b" in crop, motion crop, resolution override and motion estimation
    // algorithm. Both use motion interpolation at 60, so the only frame-rate difference is the
    // algorithm, and it surfaces as "frameRate".
    const QList<ClipItem> clips{clip(QStringLiteral("a"), QStringLiteral("a"),
                                     {.frameRateMode = ClipFrameRateMode::motionInterpolation,
                                      .customFrameRate = 60.0,
                                      .motionEstimationAlgorithm = ClipMotionEstimationAlgorithm::diamond,
                                      .cropLeft = 4,
                                      .cropEnabled = true,
                                      .motionCropEnabled = true,
                                      .outputResolutionOverrideEnabled = true,
                                      .outputResolutionAspectLocked = false,
                                      .outputWidth = 640,
                                      .outputHeight = 360}),
                                clip(QStringLiteral("b"), QStringLiteral("b"),
                                     {.frameRateMode = ClipFrameRateMode::motionInterpolation, .customFrameRate = 60.0})};
    const ExportSettings s = ExportSettings::defaults();
    const QStringList codes = joinedTransformConflictCodes(clips, s);
    // The four codes in their fixed order; the aspect lock gets no separate code.
    QCOMPARE(codes, (QStringList{QStringLiteral("crop"), QStringLiteral("portrait"), QStringLiteral("resolution"),
                                 QStringLiteral("frameRate")}));
    // Disabling the reported conflicts must leave clips that report none.
    const QList<ClipItem> disabled = disableJoinedTransformConflicts(clips, codes);
    QCOMPARE(joinedTransformConflictCodes(disabled, s), QStringList{});
    // Disabling turns crop off without erasing the stored values, so re-enabling restores them.
    QCOMPARE(disabled.first().transform().cropLeft(), 4);  // values stay stored
    // The output width, by contrast, is cleared.
    QVERIFY(!disabled.first().transform().outputWidth());
}

void TestExportLogic::joinSettings()
{
    const ClipTransformSettings d = ClipTransformSettings::defaults();
    // A single reframe point at 2 s, used to show that points do not affect the signature.
    const ReframePoint point({.id = QStringLiteral("p"), .time = 2s, .x = 0.2});
    // Reframe points are left out of joinSettingsSignature, so adding one does not change it.
    QCOMPARE(joinSettingsSignature(d.copyWith({.reframePoints = QList<ReframePoint>{point}})), joinSettingsSignature(d));
    // Crop on with zero values and crop off with values share a signature, matching the
    // compatibility rows.
    QCOMPARE(joinSettingsSignature(d.copyWith({.cropEnabled = true})),
             joinSettingsSignature(d.copyWith({.cropLeft = 10, .cropRight = 10})));
    QVERIFY(joinSettingsSignature(d.copyWith({.cropLeft = 10, .cropEnabled = true})) != joinSettingsSignature(d));

    // The source sets flip, an enabled crop, motion crop, and a resolution override with a width
    // but no height.
    const ClipTransformSettings source = d.copyWith({.flipHorizontal = true,
                                                     .cropLeft = 8,
                                                     .cropEnabled = true,
                                                     .motionCropEnabled = true,
                                                     .outputResolutionOverrideEnabled = true,
                                                     .outputWidth = 720});
    // The target sets a custom rate and both sizes, none of which the source has.
    const ClipTransformSettings target = d.copyWith({.customFrameRate = 30.0, .outputWidth = 640, .outputHeight = 360});
    // copyJoinSettingsToClip takes the join-relevant settings from source onto target.
    const ClipTransformSettings copied = copyJoinSettingsToClip(source, target);
    // The copy matches the source with its resolution cleared, because a width without a height is
    // not a usable size.
    QCOMPARE(joinSettingsSignature(copied), joinSettingsSignature(source.copyWith({.clearOutputResolution = true})));
    // The target's custom frame rate does not survive, since the source has none.
    QVERIFY(!copied.customFrameRate());
    QVERIFY(!copied.outputWidth() && !copied.outputHeight());  // the source lacks a height
    // A target without reframe points gets one starting point because motion crop is now on:
    // locked, at time zero, centred at x 0.5, with ease-in-out easing.
    QCOMPARE(copied.reframePoints().size(), 1);
    const ReframePoint start = copied.reframePoints().first();
    QVERIFY(start.locked());
    QCOMPARE(start.time(), 0us);
    QCOMPARE(start.x(), 0.5);
    QCOMPARE(start.easing(), ReframeEasing::easeInOut);

    // A target that already has points keeps them unchanged; no starting point is added.
    const ClipTransformSettings withPoints =
        copyJoinSettingsToClip(source, d.copyWith({.reframePoints = QList<ReframePoint>{point}}));
    QCOMPARE(withPoints.reframePoints(), QList<ReframePoint>{point});
}

void TestExportLogic::sharedCrfClampedForTheEncoder()
{
    // 60 typed for AV1, then x265 chosen: the stored value stays, the
    // command takes x265's top.
    const FfmpegValidation found = validation();
    // The typed 60 is accepted while AV1 is the codec.
    ExportSettings s = ExportSettings::defaults().copyWith({.codec = VideoCodec::av1});
    s = s.copyWith(customCrfPatch(s, QStringLiteral("60")));
    QCOMPARE(s.customCrf(), std::optional<qint64>(60));
    // codecPatch switches to H.265, and withDetectedEncoder then selects libx265 from the full
    // default build.
    s = withDetectedEncoder(s.copyWith(codecPatch(s, VideoCodec::h265, found)), found);
    QCOMPARE(s.encoder(), VideoEncoder::libx265);
    QCOMPARE(s.customCrf(), std::optional<qint64>(60));
    // The value after -crf is 51, so the command clamps the stored 60 to the H.265 encoder's top.
    const QStringList args = FfmpegCommandBuilder().videoEncodeArguments(s);
    QCOMPARE(args.at(args.indexOf(QStringLiteral("-crf")) + 1), QStringLiteral("51"));
}

// ---------------------------------------------------------------------------
// Adaptation to the FFmpeg build.

void TestExportLogic::adaptation_data()
{
    QTest::addColumn<ExportSettings>("settings");
    // The FFmpeg capabilities the settings are adapted to; expected is the full result of
    // withDetectedEncoder.
    QTest::addColumn<FfmpegValidation>("found");
    QTest::addColumn<ExportSettings>("expected");
    using C = OutputContainer;
    using V = VideoCodec;
    using E = VideoEncoder;
    // Not ready: every capability off and no encoders or muxers.
    const FfmpegValidation none = validation(false);
    const FfmpegValidation all = validation();
    // Default encoders but no webp muxer.
    const FfmpegValidation noWebp = validation(true, {}, {QStringLiteral("mp4"), QStringLiteral("matroska")});
    // The only video encoder is hevc_nvenc.
    const FfmpegValidation nvencOnly = validation(true, {QStringLiteral("hevc_nvenc"), QStringLiteral("aac")});
    const FfmpegValidation x264AndQsv = validation(true, {QStringLiteral("libx264"), QStringLiteral("h264_qsv")});
    const ExportSettings d = ExportSettings::defaults();
    const ExportSettings webp = d.copyWith({.container = C::webp});

    // While FFmpeg is not ready, a WebP container is left alone.
    QTest::newRow("webp kept without ffmpeg") << webp << none << webp;
    // Without the webp muxer the settings fall back to the defaults entirely.
    QTest::newRow("webp without its muxer") << webp << noWebp << d;
    // An image container is replaced for joined output even without FFmpeg; this coherence rule
    // does not depend on detection.
    QTest::newRow("image container when joined")
        << d.copyWith({.container = C::apng, .exportOutputType = ExportOutputType::joined}) << none
        << d.copyWith({.exportOutputType = ExportOutputType::joined});
    // H.265 with only NVENC available switches the encoder to hevcNvenc.
    QTest::newRow("h265 with only nvenc")
        << d.copyWith({.codec = V::h265}) << nvencOnly << d.copyWith({.codec = V::h265, .encoder = E::hevcNvenc});
    // An encoder that is already chosen and detected (QSV) is kept, although libx264 is also
    // detected.
    QTest::newRow("declaration order wins")
        << d.copyWith({.encoder = E::h264Qsv}) << x264AndQsv << d.copyWith({.encoder = E::h264Qsv});
    // No AV1 encoder is detected, yet AV1 is left as chosen.
    QTest::newRow("undetected encoder kept when the codec has none")
        << d.copyWith({.codec = V::av1}) << nvencOnly << d.copyWith({.codec = V::av1});
    // H.266 in MKV; libvvenc is not in the default encoder list.
    const ExportSettings h266 = d.copyWith({.container = C::mkv, .codec = V::h266});
    QTest::newRow("h266 kept while ffmpeg is not ready") << h266 << none << h266;
    // With FFmpeg ready but no libvvenc, the codec falls back to the default while the MKV
    // container stays.
    QTest::newRow("h266 without libvvenc") << h266 << all << d.copyWith({.container = C::mkv});
    // Fast Copy does not encode video, so H.266 is kept.
    QTest::newRow("h266 kept in fast copy") << h266.copyWith({.mode = ProcessingMode::fastCopy}) << all
                                            << h266.copyWith({.mode = ProcessingMode::fastCopy});
    // FFV1 in MP4 is incoherent; without FFmpeg it still resets to the defaults.
    QTest::newRow("incoherent fields made coherent")
        << settings({.container = C::mp4, .codec = V::ffv1, .encoder = E::ffv1}) << none << d;
    // Sample rates the format refuses reset to the source rate, which is the default.
    QTest::newRow("opus 44.1 kHz to source")
        << d.copyWith({.audioFormat = AudioFormat::opus, .audioSampleRate = AudioSampleRate::hz44100}) << all
        << d.copyWith({.audioFormat = AudioFormat::opus});
    QTest::newRow("mp3 96 kHz to source")
        << d.copyWith({.audioFormat = AudioFormat::mp3, .audioSampleRate = AudioSampleRate::hz96000}) << all
        << d.copyWith({.audioFormat = AudioFormat::mp3});
    QTest::newRow("ac3 22.05 kHz to source")
        << d.copyWith({.audioFormat = AudioFormat::ac3, .audioSampleRate = AudioSampleRate::hz22050}) << all
        << d.copyWith({.audioFormat = AudioFormat::ac3});
    // Mono Opus above its cap drops to 256k, the top mono Opus choice in audioChoices.
    QTest::newRow("mono opus 512k to 256k") << d.copyWith({.audioFormat = AudioFormat::opus,
                                                           .audioBitrate = AudioBitrate::k512,
                                                           .audioChannelMode = AudioChannelMode::mono})
                                            << all
                                            << d.copyWith({.audioFormat = AudioFormat::opus,
                                                           .audioBitrate = AudioBitrate::k256,
                                                           .audioChannelMode = AudioChannelMode::mono});
    // Vorbis CBR stereo drops from 512k to 384k, while VBR keeps 512k.
    QTest::newRow("vorbis cbr 512k stereo to 384k")
        << d.copyWith({.audioFormat = AudioFormat::vorbis, .audioBitrate = AudioBitrate::k512}) << all
        << d.copyWith({.audioFormat = AudioFormat::vorbis, .audioBitrate = AudioBitrate::k384});
    QTest::newRow("vorbis vbr 512k kept") << d.copyWith({.audioFormat = AudioFormat::vorbis,
                                                         .audioBitrate = AudioBitrate::k512,
                                                         .audioRateMode = AudioRateMode::vbr})
                                          << all
                                          << d.copyWith({.audioFormat = AudioFormat::vorbis,
                                                         .audioBitrate = AudioBitrate::k512,
                                                         .audioRateMode = AudioRateMode::vbr});
}

void TestExportLogic::adaptation()
{
    QFETCH(ExportSettings, settings);
    QFETCH(FfmpegValidation, found);
    QFETCH(ExportSettings, expected);
    QCOMPARE(withDetectedEncoder(settings, found), expected);
}

void TestExportLogic::patches_data()
{
    // Each row applies a patch while building settings; the test only compares the result with the
    // expected settings.
    QTest::addColumn<ExportSettings>("settings");
    QTest::addColumn<ExportSettings>("expected");
    const ExportSettings d = ExportSettings::defaults();
    const ExportSettings x265 = d.copyWith({.codec = VideoCodec::h265});
    const ExportSettings withCrf = d.copyWith({.customCrf = 20});

    // Text that is not a number, a negative number, or an empty string all clear customCrf, giving
    // back the plain defaults.
    QTest::newRow("crf abc") << withCrf.copyWith(customCrfPatch(withCrf, QStringLiteral("abc"))) << d;
    QTest::newRow("crf -5") << withCrf.copyWith(customCrfPatch(withCrf, QStringLiteral("-5"))) << d;
    QTest::newRow("crf empty") << withCrf.copyWith(customCrfPatch(withCrf, QString())) << d;
    // 99 is clamped to 51 when the codec is H.265.
    QTest::newRow("crf 99 on x265") << x265.copyWith(customCrfPatch(x265, QStringLiteral("99")))
                                    << x265.copyWith({.customCrf = 51});
    // A number far beyond qint64 is still accepted and clamped to AV1's 63 rather than rejected as
    // unparsable.
    QTest::newRow("crf huge on av1") << d.copyWith({.codec = VideoCodec::av1})
                                            .copyWith(customCrfPatch(d.copyWith({.codec = VideoCodec::av1}),
                                                                     QStringLiteral("99999999999999999999999")))
                                     << d.copyWith({.codec = VideoCodec::av1, .customCrf = 63});
    QTest::newRow("crf 23") << d.copyWith(customCrfPatch(d, QStringLiteral("23"))) << d.copyWith({.customCrf = 23});
    // Preset and bitrate text is trimmed; blank text clears the field back to the default.
    QTest::newRow("preset trimmed") << d.copyWith(encoderPresetPatch(QStringLiteral(" slow ")))
                                    << d.copyWith({.encoderPreset = QStringLiteral("slow")});
    QTest::newRow("preset blank")
        << d.copyWith({.encoderPreset = QStringLiteral("fast")}).copyWith(encoderPresetPatch(QStringLiteral("  "))) << d;
    QTest::newRow("bitrate trimmed") << d.copyWith(videoBitratePatch(QStringLiteral(" 6M ")))
                                     << d.copyWith({.videoBitrate = QStringLiteral("6M")});
    QTest::newRow("bitrate blank")
        << d.copyWith({.videoBitrate = QStringLiteral("6M")}).copyWith(videoBitratePatch(QStringLiteral(" "))) << d;

    // Detects both libx264 and h264_nvenc for the container and codec rows.
    const FfmpegValidation nvenc = validation(true, {QStringLiteral("libx264"), QStringLiteral("h264_nvenc")});
    const ExportSettings hw = d.copyWith({.encoder = VideoEncoder::h264Nvenc});
    // Changing the container keeps NVENC, since it is detected and belongs to the current codec.
    QTest::newRow("container change keeps a detected encoder of the codec")
        << hw.copyWith(containerPatch(hw, OutputContainer::mkv, nvenc))
        << hw.copyWith({.container = OutputContainer::mkv});
    // Switching to AVIF replaces the codec and encoder, and the result equals the defaults with
    // only the container changed.
    QTest::newRow("container change to AVIF takes its codec")
        << hw.copyWith(containerPatch(hw, OutputContainer::avif, validation()))
        << d.copyWith({.container = OutputContainer::avif});
    // Moving to H.265 selects hevcNvenc, the only HEVC encoder in this build.
    QTest::newRow("codec change takes the preferred encoder")
        << hw.copyWith(codecPatch(hw, VideoCodec::h265, validation(true, {QStringLiteral("hevc_nvenc")})))
        << d.copyWith({.codec = VideoCodec::h265, .encoder = VideoEncoder::hevcNvenc});
    // Switching from AAC at 512k to AC-3 lowers the bitrate to 384k.
    QTest::newRow("audio format AC-3 from AAC 512k")
        << d.copyWith({.audioBitrate = AudioBitrate::k512}).copyWith(audioFormatPatch(AudioFormat::ac3))
        << d.copyWith({.audioFormat = AudioFormat::ac3, .audioBitrate = AudioBitrate::k384});
}

void TestExportLogic::patches()
{
    QFETCH(ExportSettings, settings);
    QFETCH(ExportSettings, expected);
    QCOMPARE(settings, expected);
}

void TestExportLogic::audioChoices()
{
    const ExportSettings d = ExportSettings::defaults();
    using R = AudioSampleRate;
    // Opus offers only source and 48 kHz; AC-3 adds 44.1 kHz.
    QCOMPARE(audioSampleRateChoices(d.copyWith({.audioFormat = AudioFormat::opus})), (QList<R>{R::source, R::hz48000}));
    QCOMPARE(audioSampleRateChoices(d.copyWith({.audioFormat = AudioFormat::ac3})),
             (QList<R>{R::source, R::hz44100, R::hz48000}));
    // MP3 offers no 96 kHz choice.
    QVERIFY(!audioSampleRateChoices(d.copyWith({.audioFormat = AudioFormat::mp3})).contains(R::hz96000));
    // The default format offers five rate choices, counting "source".
    QCOMPARE(audioSampleRateChoices(d).size(), 5);
    // In mono, the top Opus choice is 256k and the top Vorbis choice is 192k.
    const QList<AudioBitrate> monoOpus =
        audioBitrateChoices(d.copyWith({.audioFormat = AudioFormat::opus, .audioChannelMode = AudioChannelMode::mono}));
    QCOMPARE(monoOpus.last(), AudioBitrate::k256);
    const QList<AudioBitrate> monoVorbis =
        audioBitrateChoices(d.copyWith({.audioFormat = AudioFormat::vorbis, .audioChannelMode = AudioChannelMode::mono}));
    QCOMPARE(monoVorbis.last(), AudioBitrate::k192);
    // For the default format the choices equal AAC's full supported list.
    QCOMPARE(audioBitrateChoices(d), supportedBitrates(AudioFormat::aac));
}

// ---------------------------------------------------------------------------
// Queue bar.

void TestExportLogic::queueSummary_data()
{
    QTest::addColumn<QString>("inputPath");
    // The same flag is passed for both boolean arguments of queueSummary.
    QTest::addColumn<bool>("ffmpegOk");
    QTest::addColumn<QList<ClipItem>>("clips");
    QTest::addColumn<QString>("expected");
    const ClipItem on = clip(QStringLiteral("a"), QStringLiteral("a"));
    const ClipItem off = on.copyWith({.enabled = false});
    // Whitespace-only input counts as no input, and the media prompt wins over the FFmpeg message.
    QTest::newRow("no input") << QStringLiteral("  ") << true << QList<ClipItem>{on}
                              << QStringLiteral("Select media to prepare clips.");
    QTest::newRow("no ffmpeg") << input << false << QList<ClipItem>{on}
                               << QStringLiteral("Press Settings to set up FFmpeg before exporting.");
    // Only enabled clips are counted, with a singular or plural noun depending on the count.
    QTest::newRow("one") << input << true << QList<ClipItem>{on, off}
                         << QStringLiteral("1 enabled clip ready to export.");
    QTest::newRow("three") << input << true << QList<ClipItem>{on, on, on}
                           << QStringLiteral("3 enabled clips ready to export.");
    // When every clip is disabled, the summary reports no enabled clips.
    QTest::newRow("none enabled") << input << true << QList<ClipItem>{off} << QStringLiteral("No enabled clips.");
}

void TestExportLogic::queueSummary()
{
    QFETCH(QString, inputPath);
    QFETCH(bool, ffmpegOk);
    QFETCH(QList<ClipItem>, clips);
    QFETCH(QString, expected);
    QCOMPARE(pellorin::queueSummary(inputPath, ffmpegOk, ffmpegOk, clips), expected);
}

void TestExportLogic::overallProgressOfEnabledClips()
{
    const ClipItem c = clip(QStringLiteral("a"), QStringLiteral("a"));
    // An empty list gives 0.0 rather than dividing by zero.
    QCOMPARE(overallProgress({}), 0.0);
    // Disabled clips are skipped: (1.0 + 0.5) / 2 = 0.75.
    QCOMPARE(overallProgress({c.copyWith({.progress = 1.0}), c.copyWith({.progress = 0.5}),
                              c.copyWith({.enabled = false, .progress = 0.0})}),
             0.75);
    // Progress is clamped to 0..1 before averaging: 3.0 becomes 1 and -1.0 becomes 0, giving 0.5.
    QCOMPARE(overallProgress({c.copyWith({.progress = 3.0}), c.copyWith({.progress = -1.0})}), 0.5);
    // With no run under way, status shows only when some clip has progress or a non-default
    // status; a running export shows it even with no clips.
    QVERIFY(!hasExportStatus(false, {c}));
    QVERIFY(hasExportStatus(false, {c.copyWith({.progress = 0.1})}));
    QVERIFY(hasExportStatus(false, {c.copyWith({.status = ClipStatus::failed})}));
    QVERIFY(hasExportStatus(true, {}));
}

// ---------------------------------------------------------------------------
// Output folder and conflicts.

void TestExportLogic::outputFolder_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QString>("inputPath");
    QTest::addColumn<QString>("expected");
    // Typed text is trimmed and wins over the automatic folder.
    QTest::newRow("typed") << QStringLiteral(" /out ") << true << input << QStringLiteral("/out");
    // With automatic on and nothing typed, the folder is the input file's directory.
    QTest::newRow("automatic") << QString() << true << input << QStringLiteral("/media");
    QTest::newRow("automatic off") << QString() << false << input << QString();
    QTest::newRow("no input") << QString() << true << QString() << QString();
    // A file at the root yields "/" rather than an empty folder.
    QTest::newRow("root") << QString() << true << QStringLiteral("/a.mp4") << QStringLiteral("/");
}

void TestExportLogic::outputFolder()
{
    QFETCH(QString, typed);
    QFETCH(bool, automatic);
    QFETCH(QString, inputPath);
    QFETCH(QString, expected);
    QCOMPARE(effectiveOutputFolder(typed, automatic, inputPath), expected);
}

void TestExportLogic::conflictRename_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    const QString taken = QStringLiteral("A file with that name already exists.");
    // The current path /out/clip_a.mp4 fixes the folder and the .mp4 extension; a typed .mkv is
    // replaced by .mp4.
    QTest::newRow("extension replaced") << QStringLiteral("clip_b.mkv") << QStringList{} << QStringList{}
                                        << QStringLiteral("clip_b.mp4") << QString();
    // The taken check uses the full path in the same folder.
    QTest::newRow("exists") << QStringLiteral("clip_b.mkv") << QStringList{}
                            << QStringList{QStringLiteral("/out/clip_b.mp4")} << QString() << taken;
    QTest::newRow("blank") << QStringLiteral("   ") << QStringList{} << QStringList{} << QString()
                           << QStringLiteral("Enter a file name.");
    // Characters that are invalid in file names are cleaned before the .mp4 extension is added,
    // giving "a_b.mp4".
    QTest::newRow("sanitized") << QStringLiteral("a?b*") << QStringList{} << QStringList{} << QStringLiteral("a_b.mp4")
                               << QString();
    // A path another clip of the same export will write counts as taken even when its case
    // differs.
    QTest::newRow("another clip of the export writes it, other case")
        << QStringLiteral("Talk_Outro") << QStringList{QStringLiteral("/out/talk_outro.mp4")} << QStringList{}
        << QString() << taken;
    // Cut to what the file system takes before it is compared and tested.
    const QString longName = QString(300, QLatin1Char('n'));
    // The 300-character name is cut to 235 characters before ".mp4" is added, 239 characters in
    // all.
    const QString cut = QString(235, QLatin1Char('n')) + QStringLiteral(".mp4");
    QTest::newRow("long name cut") << longName << QStringList{} << QStringList{} << cut << QString();
    // Both the other-clip check and the existence check compare the cut name, not the typed one.
    QTest::newRow("long name cut, then taken")
        << longName << QStringList{QStringLiteral("/out/") + cut} << QStringList{} << QString() << taken;
    QTest::newRow("long name cut, then exists")
        << longName << QStringList{} << QStringList{QStringLiteral("/out/") + cut} << QString() << taken;
}

void TestExportLogic::conflictRename()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, others);
    QFETCH(QStringList, existing);
    QFETCH(QString, name);
    QFETCH(QString, error);
    // The rename is checked against the clip's current output path and the paths of the other
    // clips.
    const ConflictRename r = checkConflictRename(typed, QStringLiteral("/out/clip_a.mp4"), others,
                                                 [&](const QString& p) { return existing.contains(p); });
    // fileName is empty on error, and error is empty on success.
    QCOMPARE(r.fileName.value_or(QString()), name);
    QCOMPARE(r.error, error);
}

void TestExportLogic::audioLabels()
{
    // Rates of 1000 Hz and above are shown in kHz with one decimal; lower rates stay in Hz;
    // nullopt gives an empty string.
    QCOMPARE(formatSampleRate(48000), QStringLiteral("48.0 kHz"));
    QCOMPARE(formatSampleRate(44100), QStringLiteral("44.1 kHz"));
    QCOMPARE(formatSampleRate(800), QStringLiteral("800 Hz"));
    QCOMPARE(formatSampleRate(std::nullopt), QString());
    const MediaStreamInfo surround({.index = 1,
                                    .codecType = QStringLiteral("audio"),
                                    .sampleRate = 48000,
                                    .channels = 6,
                                    .channelLayout = QStringLiteral("5.1"),
                                    .sampleFormat = QStringLiteral("fltp")});
    const MediaStreamInfo bare({.index = 1, .codecType = QStringLiteral("audio"), .channels = 2});
    // Source labels add the channel count and layout when known, and drop missing parts; without a
    // stream only "Source" remains.
    QCOMPARE(audioChannelLabel(AudioChannelMode::source, surround), QStringLiteral("Source (6 ch, 5.1)"));
    QCOMPARE(audioChannelLabel(AudioChannelMode::source, bare), QStringLiteral("Source (2 ch)"));
    QCOMPARE(audioChannelLabel(AudioChannelMode::source, std::nullopt), QStringLiteral("Source"));
    QCOMPARE(audioChannelLabel(AudioChannelMode::mono, surround), QStringLiteral("Mono"));
    // A source rate label shows the stream's rate when known; explicit rates keep their own label,
    // such as "22.05 kHz".
    QCOMPARE(audioSampleRateLabel(AudioSampleRate::source, surround), QStringLiteral("Source (48.0 kHz)"));
    QCOMPARE(audioSampleRateLabel(AudioSampleRate::source, bare), QStringLiteral("Source"));
    QCOMPARE(audioSampleRateLabel(AudioSampleRate::hz22050, bare), QStringLiteral("22.05 kHz"));
    // The bit depth label shows the stream's sample format when it has one.
    QCOMPARE(audioBitDepthLabel(AudioBitDepth::source, surround), QStringLiteral("Source (fltp)"));
    QCOMPARE(audioBitDepthLabel(AudioBitDepth::source, bare), QStringLiteral("Source"));
}

// The class is declared in this .cpp with Q_OBJECT, so the generated moc file is included here;
// the GUI-less main needs no display.
QTEST_GUILESS_MAIN(TestExportLogic)
#include "test_export_logic.moc"
