/*
 * Checks the argument lists FfmpegCommandBuilder produces, without running ffmpeg. Every build
 * uses the same 5 s clip at 10 s and the folder /out, so outputs read /out/a_c plus the
 * container's extension. Rows compare whole lists against expected text split on spaces after a
 * fixed prefix. Inputs come in two forms: an mp4 path seeked exactly before the input, and a ts
 * path cut by trim filters or output options, its frames moved back to source times. Other tests
 * cover keyframe-based fast copy, crop and size rounding, length saturation, the seek-form choice,
 * subtitle clocks, reframe expressions and filter scripts.
 */
#include <QtTest>

#include <random>

#include "models/export_settings.h"
#include "services/ffmpeg_command_builder.h"
#include "services/ffmpeg_text.h"

using namespace pellorin;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using TransformPatch = ClipTransformSettings::Patch;

// Registered so data rows and QFETCH can carry both settings types.
Q_DECLARE_METATYPE(ExportSettings)
Q_DECLARE_METATYPE(ClipTransformSettings)

namespace {

const QString mp4Input = QStringLiteral("/in/a.mp4");  // seeks exactly: cut before the input
const QString tsInput = QStringLiteral("/in/a.ts");    // cut by a trim in the chain

// Default settings with a patch applied; settingsWith({}) gives the defaults.
ExportSettings settingsWith(const ExportSettings::Patch& patch)
{
    return ExportSettings::defaults().copyWith(patch);
}

ClipTransformSettings transformWith(const TransformPatch& patch)
{
    return ClipTransformSettings::defaults().copyWith(patch);
}

// A 5 s clip at 10 s.
ClipItem clip(const ClipTransformSettings& transform = ClipTransformSettings::defaults())
{
    // 10,000,000 µs to 15,000,000 µs, which the exact seek writes as -ss 00:00:10.000 -t
    // 00:00:05.000; the id reappears in the filter script's file name.
    return ClipItem({.id = QStringLiteral("1700000000000001"),
                     .start = microseconds(10'000'000),
                     .end = microseconds(15'000'000),
                     .name = QStringLiteral("c"),
                     .transform = transform});
}

// SkipEmptyParts lets the expected pieces carry leading and doubled spaces where they are joined;
// it also means no compared argument may contain a space.
QStringList split(const QString& text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The leading arguments of every command; the tests prepend them to the expected text.
const QString prefix = QStringLiteral("-hide_banner -y -nostdin -progress pipe:1 ");
const QString x264 = QStringLiteral(" -c:v libx264 -crf 23 -preset medium -pix_fmt yuv420p ");
// The clip as seek options, placed before -i for an exact input seek or after it to cut the
// output.
const QString seek = QStringLiteral(" -ss 00:00:10.000 -t 00:00:05.000 ");
// An encoded clip of a 25 fps source: the video read from a whole second before
// the frame on show at the start, the audio cut at the start.
const QString twoInputs = QStringLiteral("-ss 9 -i /in/a.mp4") + seek + "-i /in/a.mp4 -map 0:v:0 -map 1:a? ";
// Its frames, from the one on show at 10 s, at 0, to the one on show at
// 14.96 s, each put on the slot it is first on show in.
const QString shownFrames = QStringLiteral(
    "settb=AVTB,trim=start=0.961:end=5.961,setpts=if(eq(N\\,0)\\,0\\,max(ceil((PTS-1000000)/40000-0.025)\\,0)*40000)");
// The same of a TS input, which is read from its start and cut after it.
const QString shownFramesTs = QStringLiteral(
    "settb=AVTB,trim=start=9.961:end=14.961,setpts=if(eq(N\\,0)\\,0\\,max(ceil((PTS-10000000)/40000-0.025)\\,0)*"
    "40000)");

// Ids are "p" plus the time, so two points at the same millisecond share an id.
ReframePoint point(qint64 ms, double x, ReframeEasing easing = ReframeEasing::linear)
{
    return ReframePoint({.id = QStringLiteral("p%1").arg(ms), .time = milliseconds(ms), .x = x, .easing = easing});
}

// Nesting depth of if( in an expression.
int ifDepth(const QString& expression)
{
    // isIf is a stack with one entry per open parenthesis, recording whether that parenthesis
    // followed "if". A closing parenthesis then lowers depth only when it closes an if, so lte(
    // and other calls are not counted. For if(a\,if(b\,c)\,d) the deepest level is 2.
    int depth = 0, deepest = 0;
    QList<bool> isIf;
    for (qsizetype i = 0; i < expression.size(); ++i) {
        if (expression.at(i) == QLatin1Char('(')) {
            const bool opensIf = expression.mid(i - 2, 2) == QLatin1String("if");
            isIf << opensIf;
            if (opensIf) deepest = std::max(deepest, ++depth);
        } else if (expression.at(i) == QLatin1Char(')')) {
            if (!isIf.isEmpty() && isIf.takeLast()) --depth;
        }
    }
    return deepest;
}

}  // namespace

class ExportCommandBuilderTest : public QObject {
    Q_OBJECT
private slots:
    // Rows for the full argument list of one build. The frame rate decides between the exact-frame
    // filter chain and a plain cut, and the rubberband flag picks the tempo filter for retimed
    // audio.
    void build_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<ExportSettings>("settings");
        QTest::addColumn<ClipTransformSettings>("transform");
        QTest::addColumn<double>("sourceFrameRate");  // 0: unknown
        QTest::addColumn<bool>("rubberband");
        QTest::addColumn<QString>("expected");  // after the common prefix

        const auto plain = ClipTransformSettings::defaults();
        const auto fastCopy = settingsWith({.mode = ProcessingMode::fastCopy});

        // Streams are copied, so the crop, rotation and motion crop in the transform leave no
        // filter; -an drops audio in video-only mode.
        QTest::newRow("fast copy, video only, transform ignored")
            << mp4Input
            << settingsWith({.mode = ProcessingMode::fastCopy, .exportStreamMode = ExportStreamMode::videoOnly})
            << transformWith(
                   {.rotation = ClipRotation::clockwise90, .cropLeft = 10, .cropEnabled = true, .motionCropEnabled = true})
            << 25.0 << false
            << "-ss 00:00:10.000 -i /in/a.mp4 -t 00:00:05.000 -map 0:v:0 -an -sn -map_chapters -1 -c copy /out/a_c.mp4";
        // With no keyframe given, the ts input gets the same seek-before-input form as mp4,
        // although the encoding rows cut ts after the input.
        QTest::newRow("fast copy, full, of a ts input without its keyframe: seeked before the input")
            << tsInput << fastCopy << plain << 25.0
            << false << "-ss 00:00:10.000 -i /in/a.ts -t 00:00:05.000 -map 0:v:0 -map 0:a? -sn -map_chapters -1 -c copy /out/a_c.ts";
        QTest::newRow("fast copy, audio only")
            << mp4Input
            << settingsWith({.mode = ProcessingMode::fastCopy, .exportStreamMode = ExportStreamMode::audioOnly})
            << plain << 25.0
            << false << "-ss 00:00:10.000 -i /in/a.mp4 -t 00:00:05.000 -vn -map 0:a? -sn -map_chapters -1 -c copy -copypriorss 0 /out/a_c.mp4";

        // The default encode of a 25 fps mp4: video comes from the input seeked to 9 s, audio from
        // one seeked to 10 s. trim keeps 0.961 s to 5.961 s after that seek, starting 39 ms before
        // 10 s, within one 40 ms frame, so the frame on show at 10 s is kept. setpts puts frame 0
        // at 0. A frame at 10.02 s has PTS 1,020,000, giving ceil(20000/40000 − 0.025) =
        // ceil(0.475) = 1, so it lands on slot 40000.
        QTest::newRow("accurate mp4, seeks the input")
            << mp4Input << ExportSettings::defaults() << plain << 25.0 << false
            << twoInputs + "-sn -map_chapters -1 -vf " + shownFrames + x264 +
                   "-c:a copy -copypriorss:a 0 -movflags +faststart /out/a_c.mp4";
        // Frame rate 0: no trim chain, and a single input seeked to 10 s.
        QTest::newRow("accurate mp4, no frame rate known: cut at the start")
            << mp4Input << ExportSettings::defaults() << plain << 0.0 << false
            << seek + "-i /in/a.mp4 -map 0:v:0 -map 0:a? -sn -map_chapters -1" + x264 +
                   "-c:a copy -copypriorss:a 0 -movflags +faststart /out/a_c.mp4";
        // The ts input is read from its start, so the chain's trim and offset are 9 s later than
        // in the mp4 row. setpts=PTS+10/TB returns the frames to source times, and -ss 10 -t 5
        // after -i cuts them. Copied audio gets no -copypriorss:a here.
        QTest::newRow("accurate mp4 of a ts input, as cut after the input")
            << tsInput << ExportSettings::defaults() << plain << 25.0 << false
            << "-i /in/a.ts" + seek + "-map 0:v:0 -map 0:a? -sn -map_chapters -1 -vf " + shownFramesTs +
                   ",setpts=PTS+10/TB" + x264 + "-c:a copy -movflags +faststart /out/a_c.mp4";
        // WebP gets libwebp_anim at quality 80, drops audio, and has neither the exact-frame chain
        // nor -movflags.
        QTest::newRow("webp: no audio, no faststart")
            << mp4Input << settingsWith({.container = OutputContainer::webp}) << plain << 25.0 << false
            << seek +
                   "-i /in/a.mp4 -map 0:v:0 -an -sn -map_chapters -1 -c:v libwebp_anim -quality 80 -pix_fmt yuv420p "
                   "/out/a_c.webp";
        // Audio only ignores the flip and writes AAC at 192k into .m4a.
        QTest::newRow("audio only: no video filters")
            << mp4Input << settingsWith({.exportStreamMode = ExportStreamMode::audioOnly})
            << transformWith({.flipHorizontal = true}) << 25.0 << false
            << seek + "-i /in/a.mp4 -vn -map 0:a? -sn -map_chapters -1 -c:a aac -b:a 192k /out/a_c.m4a";
        // Video only keeps the seek to 9 s and the chain but opens no second input for audio.
        QTest::newRow("video only") << mp4Input << settingsWith({.exportStreamMode = ExportStreamMode::videoOnly})
                                    << plain << 25.0 << false
                                    << "-ss 9 -i /in/a.mp4 -map 0:v:0 -an -sn -map_chapters -1 -vf " + shownFrames +
                                           x264 + "-movflags +faststart /out/a_c.mp4";
        // Normalizing encodes the audio. -ar 44100 is the source rate build() sets, and loudnorm
        // targets I=-16, TP=-1.5, LRA=11.
        QTest::newRow("encoded audio with loudnorm at the source rate")
            << mp4Input << settingsWith({.copyAudio = false, .audioNormalization = true}) << plain << 25.0 << false
            << twoInputs + "-sn -map_chapters -1 -vf " + shownFrames + x264 +
                   "-c:a aac -b:a 192k -ar 44100 -af loudnorm=I=-16:TP=-1.5:LRA=11 -movflags +faststart "
                   "/out/a_c.mp4";
        // atrim cuts the audio to the 5 s from 10 s first, so loudnorm measures only the clip and
        // not everything read from the file's start.
        QTest::newRow("loudnorm of a ts input runs on the clip only")
            << tsInput << settingsWith({.copyAudio = false, .audioNormalization = true}) << plain << 25.0 << false
            << "-i /in/a.ts" + seek + "-map 0:v:0 -map 0:a? -sn -map_chapters -1 -vf " + shownFramesTs +
                   ",setpts=PTS+10/TB" + x264 +
                   "-c:a aac -b:a 192k -ar 44100 -af atrim=start=10:duration=5,loudnorm=I=-16:TP=-1.5:LRA=11 "
                   "-movflags +faststart /out/a_c.mp4";
        // With copyAudio left on, normalization is dropped and the audio copied.
        QTest::newRow("copied audio is not normalized")
            << mp4Input << settingsWith({.audioNormalization = true}) << plain << 25.0 << false
            << twoInputs + "-sn -map_chapters -1 -vf " + shownFrames + x264 +
                   "-c:a copy -copypriorss:a 0 -movflags +faststart /out/a_c.mp4";

        // Order: exact-frame trim, crop, flips, rotation, scale. Crop sizes round down to even, as
        // trunc((iw-1-2)/2)*2. rotate180 becomes two clockwise transposes, 1281x721 is written as
        // 1280x720, and MKV takes no faststart flag.
        QTest::newRow("filters in order")
            << mp4Input << settingsWith({.container = OutputContainer::mkv})
            << transformWith({.flipHorizontal = true,
                              .flipVertical = true,
                              .rotation = ClipRotation::rotate180,
                              .cropLeft = 1,
                              .cropRight = 2,
                              .cropTop = 3,
                              .cropBottom = 4,
                              .cropEnabled = true,
                              .outputResolutionOverrideEnabled = true,
                              .outputWidth = 1281,
                              .outputHeight = 721})
            << 25.0 << false
            << twoInputs +
                   "-sn -map_chapters -1 "
                   "-vf " +
                   shownFrames +
                   ",crop=w=trunc((iw-1-2)/2)*2:h=trunc((ih-3-4)/"
                   "2)*2:x=1:y=3:exact=1,hflip,vflip,transpose=dir=clock,transpose=dir=clock,"
                   "scale=w=1280:h=720:flags=lanczos,setsar=1 -c:v libx264 -crf 23 -preset medium -c:a copy "
                   "-copypriorss:a 0 /out/a_c.mkv";
        // For the ts input the rotation runs on the trimmed frames, and the shift back to source
        // times comes last.
        QTest::newRow("filters of a ts input: trimmed first, back on source times last")
            << tsInput << settingsWith({.container = OutputContainer::mkv})
            << transformWith({.rotation = ClipRotation::counterClockwise90}) << 25.0 << false
            << "-i /in/a.ts" + seek +
                   "-map 0:v:0 -map 0:a? -sn -map_chapters -1 "
                   "-vf " +
                   shownFramesTs +
                   ",transpose=dir=cclock,setpts=PTS+10/TB "
                   "-c:v libx264 -crf 23 -preset medium -c:a copy /out/a_c.mkv";

        // A custom rate, which retimes the clip from the source rate.
        const auto retime = [](double rate) {
            return transformWith({.frameRateMode = ClipFrameRateMode::custom, .customFrameRate = rate});
        };
        // 24 to 30 fps: setpts=0.8*PTS is 24/30 and tempo 1.25 is 30/24, so the 5 s clip lasts 5 ×
        // 0.8 = 4 s. The audio is encoded, and the input is seeked once before -i.
        QTest::newRow("24 to 30 fps with rubberband")
            << mp4Input << ExportSettings::defaults() << retime(30) << 24.0 << true
            << seek + "-i /in/a.mp4 -map 0:v:0 -map 0:a? -sn -map_chapters -1 -vf setpts=0.8*PTS" + x264 +
                   "-r 30 -c:a aac -b:a 192k -af rubberband=tempo=1.25 -t 4 -movflags +faststart /out/a_c.mp4";
        QTest::newRow("24 to 30 fps with atempo")
            << mp4Input << ExportSettings::defaults() << retime(30) << 24.0 << false
            << seek + "-i /in/a.mp4 -map 0:v:0 -map 0:a? -sn -map_chapters -1 -vf setpts=0.8*PTS" + x264 +
                   "-r 30 -c:a aac -b:a 192k -af atempo=1.25 -t 4 -movflags +faststart /out/a_c.mp4";
        // The ts input is cut by trim and atrim from 10 s for 5 s, with timestamps reset to 0, and
        // no output seek follows.
        QTest::newRow("24 to 30 fps of a ts input: trim filters")
            << tsInput << ExportSettings::defaults() << retime(30) << 24.0 << false
            << "-i /in/a.ts -map 0:v:0 -map 0:a? -sn -map_chapters -1 "
               "-vf trim=start=10:duration=5,setpts=PTS-10/TB,setpts=0.8*PTS" +
                   x264 +
                   "-r 30 -c:a aac -b:a 192k -af atrim=start=10:duration=5,asetpts=PTS-STARTPTS,atempo=1.25 "
                   "-t 4 -movflags +faststart /out/a_c.mp4";
        // Tempo 0.25 is written as two atempo steps of 0.5; the clip lasts 5 × 4 = 20 s.
        QTest::newRow("60 to 15 fps without rubberband")
            << mp4Input << ExportSettings::defaults() << retime(15) << 60.0 << false
            << seek + "-i /in/a.mp4 -map 0:v:0 -map 0:a? -sn -map_chapters -1 -vf setpts=4*PTS" + x264 +
                   "-r 15 -c:a aac -b:a 192k -af atempo=0.5,atempo=0.5 -t 20 -movflags +faststart /out/a_c.mp4";
        QTest::newRow("60 to 15 fps with rubberband")
            << mp4Input << ExportSettings::defaults() << retime(15) << 60.0 << true
            << seek + "-i /in/a.mp4 -map 0:v:0 -map 0:a? -sn -map_chapters -1 -vf setpts=4*PTS" + x264 +
                   "-r 15 -c:a aac -b:a 192k -af rubberband=tempo=0.25 -t 20 -movflags +faststart /out/a_c.mp4";
        // Tempo 5 is split into 2 × 2 × 1.25; the clip lasts 5 × 0.2 = 1 s.
        QTest::newRow("10 to 50 fps: atempo above 2")
            << mp4Input << ExportSettings::defaults() << retime(50) << 10.0 << false
            << seek + "-i /in/a.mp4 -map 0:v:0 -map 0:a? -sn -map_chapters -1 -vf setpts=0.2*PTS" + x264 +
                   "-r 50 -c:a aac -b:a 192k -af atempo=2,atempo=2,atempo=1.25 -t 1 -movflags +faststart "
                   "/out/a_c.mp4";
        // Equal rates still write setpts=1*PTS and -r 25 and encode the audio, but add no tempo
        // filter.
        QTest::newRow("equal rate: still retimed, no tempo")
            << mp4Input << ExportSettings::defaults() << retime(25) << 25.0 << false
            << seek + "-i /in/a.mp4 -map 0:v:0 -map 0:a? -sn -map_chapters -1 -vf setpts=1*PTS" + x264 +
                   "-r 25 -c:a aac -b:a 192k -t 5 -movflags +faststart /out/a_c.mp4";
        QTest::newRow("equal rate of a ts input")
            << tsInput << ExportSettings::defaults() << retime(25) << 25.0 << false
            << "-i /in/a.ts -map 0:v:0 -map 0:a? -sn -map_chapters -1 -vf "
               "trim=start=10:duration=5,setpts=PTS-10/TB,setpts=1*PTS" +
                   x264 +
                   "-r 25 -c:a aac -b:a 192k -af atrim=start=10:duration=5,asetpts=PTS-STARTPTS "
                   "-t 5 -movflags +faststart /out/a_c.mp4";
        // The tempo change runs before loudnorm in the one -af chain.
        QTest::newRow("retimed, normalized")
            << mp4Input << settingsWith({.audioNormalization = true}) << retime(30) << 24.0 << false
            << seek + "-i /in/a.mp4 -map 0:v:0 -map 0:a? -sn -map_chapters -1 -vf setpts=0.8*PTS" + x264 +
                   "-r 30 -c:a aac -b:a 192k -ar 44100 -af atempo=1.25,loudnorm=I=-16:TP=-1.5:LRA=11 -t 4 "
                   "-movflags +faststart /out/a_c.mp4";
        // Unknown source rate: the custom rate is ignored, no -r is written, and the audio stays
        // copied.
        QTest::newRow("custom rate, source rate unknown: not retimed")
            << mp4Input << ExportSettings::defaults() << retime(30) << 0.0 << false
            << seek + "-i /in/a.mp4 -map 0:v:0 -map 0:a? -sn -map_chapters -1" + x264 +
                   "-c:a copy -copypriorss:a 0 -movflags +faststart /out/a_c.mp4";

        // Interpolation to 59.94 fps with epzs estimation, after a flip and a rotation.
        const auto interpolated = transformWith({.flipHorizontal = true,
                                                 .rotation = ClipRotation::clockwise90,
                                                 .frameRateMode = ClipFrameRateMode::motionInterpolation,
                                                 .customFrameRate = 59.94,
                                                 .motionEstimationAlgorithm = ClipMotionEstimationAlgorithm::epzs});
        // Interpolation skips the exact-frame chain and seeks before the input. tpad clones the
        // last frame twice ahead of minterpolate, and -r 59.94 matches its rate.
        QTest::newRow("motion interpolation")
            << mp4Input << ExportSettings::defaults() << interpolated << 25.0 << false
            << " -ss 00:00:10.000 -i /in/a.mp4 -t 00:00:05.000 -map 0:v:0 -map 0:a? -sn -map_chapters -1 "
               "-vf "
               "hflip,transpose=dir=clock,tpad=stop_mode=clone:stop=2,minterpolate=fps=59.94:mi_mode=mci:mc_mode=aobmc:"
               "me_mode=bidir:me=epzs" +
                   x264 + "-r 59.94 -c:a copy -copypriorss:a 0 -movflags +faststart /out/a_c.mp4";
        // trim=start=10 with no end, then the shift to 0, keeps frames before the clip out of the
        // interpolation; the output seek cuts the end.
        QTest::newRow("motion interpolation of a ts input never sees earlier frames")
            << tsInput << ExportSettings::defaults() << interpolated << 25.0 << false
            << "-i /in/a.ts" + seek +
                   "-map 0:v:0 -map 0:a? -sn -map_chapters -1 "
                   "-vf trim=start=10,setpts=PTS-10/TB,hflip,transpose=dir=clock,tpad=stop_mode=clone:stop=2,"
                   "minterpolate=fps=59.94:mi_mode=mci:mc_mode=aobmc:me_mode=bidir:me=epzs,setpts=PTS+10/TB" +
                   x264 + "-r 59.94 -c:a copy -movflags +faststart /out/a_c.mp4";
    }
    void build()
    {
        QFETCH(QString, input);
        QFETCH(ExportSettings, settings);
        QFETCH(ClipTransformSettings, transform);
        QFETCH(double, sourceFrameRate);
        QFETCH(bool, rubberband);
        QFETCH(QString, expected);
        FfmpegCommandBuilder::BuildOptions options;
        // Only a positive rate is set, so 0 leaves the source frame rate unset.
        if (sourceFrameRate > 0) options.source.frameRate = sourceFrameRate;
        // The source audio rate every row shares; it is the 44100 in the -ar of the normalized
        // rows.
        options.source.audioSampleRate = 44100;
        options.supportsRubberband = rubberband;
        const ExportCommand command = FfmpegCommandBuilder().build(clip(transform), input, "/out", settings, options);
        QCOMPARE(command.arguments(), split(prefix + expected));
        // No working folder is given, so no filter script file is listed.
        QVERIFY(command.inputFiles().isEmpty());
    }

    // Fast Copy with the keyframe at or before the clip's start known: time 0
    // of the output just before it, the input seeked a second earlier, the
    // length counted from the keyframe.
    void fastCopyFromTheKeyframe_data()
    {
        QTest::addColumn<qint64>("keyframeMs");
        QTest::addColumn<ExportStreamMode>("streams");
        QTest::addColumn<QString>("expected");  // after the common prefix
        // -copypriorss 0 and the tail shared by every row.
        const QString copy = QStringLiteral(" -sn -map_chapters -1 -c copy -copypriorss 0 /out/a_c.mp4");
        // Keyframe at 8 s: seek to 8 − 1.0001 = 6.9999, shift back by 1 s, and a length of 15 − 8
        // = 7 s, from the keyframe to the clip's end.
        QTest::newRow("keyframe 2 s before") << qint64(8000) << ExportStreamMode::full
                                             << "-ss 6.9999 -itsoffset -1 -i /in/a.mp4 -t 7 -map 0:v:0 -map 0:a?" + copy;
        QTest::newRow("keyframe on the start")
            << qint64(10000) << ExportStreamMode::full
            << "-ss 8.9999 -itsoffset -1 -i /in/a.mp4 -t 5 -map 0:v:0 -map 0:a?" + copy;
        // A keyframe at 0.5 s would need a seek to −0.5001, so none is written. The shift is −(0.5
        // − 0.0001) = −0.4999 and the length 15 − 0.5 = 14.5 s.
        QTest::newRow("keyframe within a second of the file's start: no seek")
            << qint64(500) << ExportStreamMode::full
            << "-itsoffset -0.4999 -i /in/a.mp4 -t 14.5 -map 0:v:0 -map 0:a?" + copy;
        // A keyframe at 0 needs neither a seek nor a shift, and the length is 15 s.
        QTest::newRow("keyframe at 0") << qint64(0) << ExportStreamMode::videoOnly
                                       << "-i /in/a.mp4 -t 15 -map 0:v:0 -an" + copy;
        // Audio only ignores the keyframe and uses the clock-form seek.
        QTest::newRow("audio only: no keyframe needed")
            << qint64(8000) << ExportStreamMode::audioOnly
            << "-ss 00:00:10.000 -i /in/a.mp4 -t 00:00:05.000 -vn -map 0:a?" + copy;
    }
    void fastCopyFromTheKeyframe()
    {
        QFETCH(qint64, keyframeMs);
        QFETCH(ExportStreamMode, streams);
        QFETCH(QString, expected);
        FfmpegCommandBuilder::BuildOptions options;
        options.cutKeyframe = milliseconds(keyframeMs);
        const auto settings = settingsWith({.mode = ProcessingMode::fastCopy, .exportStreamMode = streams});
        const ExportCommand command = FfmpegCommandBuilder().build(clip(), mp4Input, "/out", settings, options);
        QCOMPARE(command.arguments(), split(prefix + expected));
        QCOMPARE(command.writesVideo(), streams != ExportStreamMode::audioOnly);
    }

    // Crop rows: the source size, the four stored edges, and the filter expected.
    void standardCrop_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QList<int>>("edges");  // left, right, top, bottom
        QTest::addColumn<QString>("filter");
        // 320 − 89 = 231 rounds down to 230, while x stays 89.
        QTest::newRow("odd left edge placed exactly, width even")
            << QSize(320, 180) << QList<int>{89, 0, 0, 0} << "crop=w=230:h=180:x=89:y=0:exact=1";
        // 1080 − 91 − 90 = 899 rounds down to 898; the width is 1920 − 320 = 1600.
        QTest::newRow("odd height floored to even")
            << QSize(1920, 1080) << QList<int>{160, 160, 91, 90} << "crop=w=1600:h=898:x=160:y=91:exact=1";
        // The edges are wider than the picture, so x is held at 636 to let a 4-pixel width fit in
        // 640; the height is 360 − 30 = 330.
        QTest::newRow("values stored for a larger picture stay inside")
            << QSize(640, 360) << QList<int>{1000, 500, 10, 20} << "crop=w=4:h=330:x=636:y=10:exact=1";
    }
    // With the source size known, the crop is written in pixels rather than iw/ih. No frame rate
    // is set, so the crop is the whole -vf value.
    void standardCrop()
    {
        QFETCH(QSize, source);
        QFETCH(QList<int>, edges);
        QFETCH(QString, filter);
        FfmpegCommandBuilder::BuildOptions options;
        options.source.width = source.width();
        options.source.height = source.height();
        const auto transform = transformWith(
            {.cropLeft = edges[0], .cropRight = edges[1], .cropTop = edges[2], .cropBottom = edges[3], .cropEnabled = true});
        const QStringList args =
            FfmpegCommandBuilder().build(clip(transform), mp4Input, "/out", ExportSettings::defaults(), options).arguments();
        QCOMPARE(args.at(args.indexOf("-vf") + 1), filter);
    }

    // With zscale available the resize uses zscale. 17 rounds down to 16, and 9001 is held at
    // 8192.
    void outputSizeWithZscale()
    {
        FfmpegCommandBuilder::BuildOptions options;
        options.supportsZscale = true;
        const auto transform =
            transformWith({.outputResolutionOverrideEnabled = true, .outputWidth = 17, .outputHeight = 9001});
        const QStringList args =
            FfmpegCommandBuilder().build(clip(transform), mp4Input, "/out", ExportSettings::defaults(), options).arguments();
        QCOMPARE(args.at(args.indexOf("-vf") + 1), QStringLiteral("zscale=w=16:h=8192:filter=lanczos,setsar=1"));
    }

    // A clip read from the lowest start and typed to the highest end: its
    // length does not fit and the command asks for the longest one instead.
    void widestClipLengthSaturates()
    {
        // The largest whole-millisecond count of microseconds that a qint64 holds.
        constexpr qint64 limitUs = std::numeric_limits<qint64>::max() / 1000 * 1000;
        // Running from −limitUs to +limitUs, the length is twice what a qint64 holds. The clip
        // also carries motion crop points.
        const ClipItem wide(
            {.id = QStringLiteral("w"),
             .start = microseconds(-limitUs),
             .end = microseconds(limitUs),
             .name = QStringLiteral("w"),
             .transform = transformWith(
                 {.motionCropEnabled = true, .reframePoints = QList<ReframePoint>{point(0, 0.2), point(4000, 0.8)}})});
        const FfmpegCommandBuilder builder;
        const QStringList accurate = builder.build(wide, mp4Input, "/out", settingsWith({}), {}).arguments();
        // qint64's maximum in microseconds is 9,223,372,036,854.775807 s, which is 2,562,047,788 h
        // plus 54.775 s in the clock form.
        QCOMPARE(accurate.at(accurate.indexOf("-t") + 1), QStringLiteral("2562047788:00:54.775"));
        const QStringList trimmed = builder.build(wide, tsInput, "/out", settingsWith({}), {}).arguments();
        QVERIFY(trimmed.join(' ').contains(":duration=" + ffmpegtext::seconds(microseconds::max())));

        FfmpegCommandBuilder::BuildOptions options;
        // With the keyframe at 0 the length runs from it to the end, which is limitUs; that fits
        // and is written unchanged.
        options.cutKeyframe = microseconds(0);
        const QStringList copy =
            builder.build(wide, mp4Input, "/out", settingsWith({.mode = ProcessingMode::fastCopy}), options).arguments();
        QCOMPARE(copy.at(copy.indexOf("-t") + 1), ffmpegtext::seconds(microseconds(limitUs)));
    }

    // An exact seek follows from the probed format when it is known: yes for mp4 and matroska, no
    // for mpegts and avi, whatever the extension. An empty or "unknown" format falls back to the
    // extension, ignoring case: yes for mkv and mov, no for ts and for no extension.
    void seekForm_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("exact");
        QTest::newRow("mp4 probed") << "/in/a.bin"
                                    << "mov,mp4,m4a,3gp,3g2,mj2" << true;
        QTest::newRow("matroska probed") << "/in/a.bin"
                                         << "matroska,webm" << true;
        QTest::newRow("mpegts probed") << "/in/a.mp4"
                                       << "mpegts" << false;
        QTest::newRow("avi probed") << "/in/a.mkv"
                                    << "avi" << false;
        QTest::newRow("unknown format, mkv") << "/in/a.MKV"
                                             << "" << true;
        QTest::newRow("unknown format, mov") << "/in/a.mov"
                                             << "unknown" << true;
        QTest::newRow("unknown format, ts") << "/in/a.ts"
                                            << "" << false;
        QTest::newRow("unknown format, none") << "/in/a"
                                              << "" << false;
    }
    void seekForm()
    {
        QFETCH(QString, input);
        QFETCH(QString, format);
        QFETCH(bool, exact);
        QCOMPARE(FfmpegCommandBuilder::seeksInputExactly(input, format), exact);
    }

    // Subtitle times are on either the source clock or the clip clock. The chain moves the frames
    // onto that clock for the subtitles filter, then back.
    void subtitlesOnTheRightClock_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("clipRelative");
        QTest::addColumn<ClipTransformSettings>("transform");
        QTest::addColumn<QString>("filters");
        const QString subtitles = QStringLiteral("subtitles=filename=/w/s.srt");
        const auto retimed = transformWith({.frameRateMode = ClipFrameRateMode::custom, .customFrameRate = 50});
        // The seeked input's frames start at 0, so 10 s is added for source-timed subtitles and
        // taken off again afterwards.
        QTest::newRow("source times, seeked input")
            << mp4Input << false << ClipTransformSettings::defaults()
            << shownFrames + ",setpts=PTS+10/TB," + subtitles + ",setpts=PTS-10/TB";
        QTest::newRow("clip times, seeked input")
            << mp4Input << true << ClipTransformSettings::defaults() << shownFrames + "," + subtitles;
        // The trimmed frames are already shifted back to source times, so the subtitles follow
        // that shift.
        QTest::newRow("source times, trimmed input") << tsInput << false << ClipTransformSettings::defaults()
                                                     << shownFramesTs + ",setpts=PTS+10/TB," + subtitles;
        // Clip-timed subtitles run before the shift back to source times.
        QTest::newRow("clip times, trimmed input") << tsInput << true << ClipTransformSettings::defaults()
                                                   << shownFramesTs + "," + subtitles + ",setpts=PTS+10/TB";
        // Going from 25 to 50 fps halves the times, and clip-timed subtitles take them as they
        // are.
        QTest::newRow("retimed, clip times") << mp4Input << true << retimed << "setpts=0.5*PTS," + subtitles;
        // PTS*2+10/TB undoes the halving and adds the 10 s start; after the subtitles,
        // (PTS-10/TB)*0.5 restores the retimed clip clock.
        QTest::newRow("retimed, source times")
            << mp4Input << false << retimed
            << "setpts=0.5*PTS,setpts=PTS*2+10/TB," + subtitles + ",setpts=(PTS-10/TB)*0.5";
    }
    void subtitlesOnTheRightClock()
    {
        QFETCH(QString, input);
        QFETCH(bool, clipRelative);
        QFETCH(ClipTransformSettings, transform);
        QFETCH(QString, filters);
        FfmpegCommandBuilder::BuildOptions options;
        // A known rate, so the mp4 rows carry the exact-frame chain.
        options.source.frameRate = 25;
        options.subtitleFilePath = QStringLiteral("/w/s.srt");
        options.subtitlesClipRelative = clipRelative;
        const auto settings = settingsWith({.mode = ProcessingMode::burnSubtitles});
        const QStringList args =
            FfmpegCommandBuilder().build(clip(transform), input, "/out", settings, options).arguments();
        QCOMPARE(args.at(args.indexOf("-vf") + 1), filters);

        // Outside the burn-in mode the file is not used.
        const QStringList accurate =
            FfmpegCommandBuilder().build(clip(transform), input, "/out", ExportSettings::defaults(), options).arguments();
        QVERIFY(!accurate.join(' ').contains("subtitles="));
    }

    // Reframe expressions for a 9:16 motion crop. Commas inside expressions are escaped as \, so
    // they do not split the filter.
    void motionCropFilter()
    {
        const FfmpegCommandBuilder builder;
        const auto portrait = [](const QList<ReframePoint>& points) {
            return clip(transformWith({.motionCropEnabled = true, .reframePoints = points}));
        };
        // No points: the width is min(iw, ih·9/16) and the height min(ih, iw·16/9), each rounded
        // down to even and at least 4, and the crop is centred at 0.5.
        QCOMPARE(builder.motionCropFilter(portrait({})),
                 QStringLiteral("crop=w=max(trunc(min(iw\\,ih*9/16)/2)*2\\,4):h=max(trunc(min(ih\\,iw*16/9)/2)*2\\,4)"
                                ":x=(0.5)*(iw-ow):y=(ih-oh)/2:exact=1"));
        // A single point gives its x as a constant.
        QCOMPARE(builder.reframePositionExpression(portrait({point(1200, 0.25)})), QStringLiteral("0.25"));
        // Two points: hold 0.2 before the first, hold 0.8 after the last, and between them 0.2 +
        // 0.6·(t − 0)/2.
        QCOMPARE(builder.reframePositionExpression(portrait({point(0, 0.2), point(2000, 0.8)})),
                 QStringLiteral("if(lte(t\\,2)\\,if(lte(t\\,0)\\,0.2\\,0.2+(0.8-0.2)*(((t-0)/2)))\\,0.8)"));
        // Beyond the clip's end: at the end (5 s).
        QCOMPARE(builder.reframePositionExpression(portrait({point(0, 0.2), point(9000, 0.8)})),
                 QStringLiteral("if(lte(t\\,5)\\,if(lte(t\\,0)\\,0.2\\,0.2+(0.8-0.2)*(((t-0)/5)))\\,0.8)"));
        // easeIn over 1.5 s.
        QCOMPARE(builder.reframePositionExpression(portrait({point(500, 0, ReframeEasing::easeIn), point(2000, 1)})),
                 QStringLiteral("if(lte(t\\,2)\\,if(lte(t\\,0.5)\\,0\\,0+(1-0)*((((t-0.5)/1.5)*((t-0.5)/1.5))))\\,1)"));
        // The easing belongs to the segment's first point; easeOut is 1 − (1 − u)².
        QCOMPARE(builder.reframePositionExpression(portrait({point(0, 0, ReframeEasing::easeOut), point(1000, 1)})),
                 QStringLiteral(
                     "if(lte(t\\,1)\\,if(lte(t\\,0)\\,0\\,0+(1-0)*((1-((1-((t-0)/1))*(1-((t-0)/1))))))\\,1)"));
        // easeInOut is 2u² below u = 0.5 and 1 − (2 − 2u)²/2 from there on.
        QCOMPARE(builder.reframePositionExpression(portrait({point(0, 0, ReframeEasing::easeInOut), point(1000, 1)})),
                 QStringLiteral(
                     "if(lte(t\\,1)\\,if(lte(t\\,0)\\,0\\,0+(1-0)*(if(lt(((t-0)/1)\\,0.5)\\,(2*((t-0)/1)*((t-0)/1))"
                     "\\,(1-((-2*((t-0)/1)+2)*(-2*((t-0)/1)+2))/2))))\\,1)"));
        // Two points at the same millisecond, then a third: the way to the third is kept.
        const QString twin = builder.reframePositionExpression(
            portrait({point(0, 0.1), point(1000, 0.3), point(1000, 0.6), point(2000, 0.9)}));
        // The segments from 0 to 1 s and from 1 to 2 s are kept, the zero-length step between the
        // twin points is dropped, and no colon appears in the expression.
        QVERIFY2(twin.contains("0.6+(0.9-0.6)*(((t-1)/1))"), qPrintable(twin));
        QVERIFY2(twin.contains("0.1+(0.3-0.1)*(((t-0)/1))"), qPrintable(twin));
        QVERIFY(!twin.contains("0.3+(0.6-0.3)"));
        QVERIFY(!twin.contains(':'));
    }

    void manyPointsMakeABalancedTreeInAScript()
    {
        // A fixed seed, so every run gets the same 1000 points, 5 ms apart, with x rounded to
        // three decimals.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> x(0.0, 1.0);
        QList<ReframePoint> points;
        for (int i = 0; i < 1000; ++i) points << point(i * 5, std::round(x(random) * 1000) / 1000);
        const ClipItem portrait = clip(transformWith({.motionCropEnabled = true, .reframePoints = points}));
        const FfmpegCommandBuilder builder;
        const QString expression = builder.reframePositionExpression(portrait);
        // A balanced tree over 1000 points needs about log2(1000) ≈ 10 levels, so nesting stays
        // within 11, and each point still gets exactly one if(lte(t.
        QVERIFY2(ifDepth(expression) <= 11, qPrintable(QString::number(ifDepth(expression))));
        QCOMPARE(expression.count(QStringLiteral("if(lte(t")), 1000);

        FfmpegCommandBuilder::BuildOptions options;
        // With a working folder the chain goes into a script file named after the clip id. The
        // path is passed as one argument even though the folder name holds a space.
        options.workingFolder = QStringLiteral("/work/export 1");
        const ExportCommand command = builder.build(portrait, mp4Input, "/out", ExportSettings::defaults(), options);
        const QStringList args = command.arguments();
        QVERIFY(!args.contains("-vf"));
        const qsizetype script = args.indexOf("-filter_script:v");
        QVERIFY(script > 0);
        QCOMPARE(args.at(script + 1), QStringLiteral("/work/export 1/1700000000000001_video_filters.txt"));
        QCOMPARE(command.inputFiles().size(), 1);
        QCOMPARE(command.inputFiles().front().path, args.at(script + 1));
        // The script holds exactly the motion crop chain, and it is the command's only input file.
        QCOMPARE(QString::fromUtf8(command.inputFiles().front().contents), builder.motionCropFilter(portrait));

        // Without a working folder the chain stays inline.
        const ExportCommand inline_ = builder.build(portrait, mp4Input, "/out", ExportSettings::defaults(), {});
        QVERIFY(inline_.arguments().contains("-vf"));
        QVERIFY(inline_.inputFiles().isEmpty());
    }

    // writeInputFiles returns nothing on success and creates the missing nested folder. A plain
    // file where a folder is needed makes it return a value.
    void writesInputFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("nested/filters.txt");
        const ExportCommand command({.inputFiles = {{path, QByteArrayLiteral("crop=w=2")}}});
        QCOMPARE(command.writeInputFiles(), std::nullopt);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArrayLiteral("crop=w=2"));

        QFile blocker(dir.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const ExportCommand blocked({.inputFiles = {{dir.filePath("file/filters.txt"), QByteArrayLiteral("x")}}});
        QVERIFY(blocked.writeInputFiles().has_value());
    }

    // The override replaces the path built from /out and is written as the last argument.
    void outputPathOverride()
    {
        FfmpegCommandBuilder::BuildOptions options;
        options.outputPathOverride = QStringLiteral("/tmp/segment_0001.mp4");
        const ExportCommand command =
            FfmpegCommandBuilder().build(clip(), mp4Input, "/out", ExportSettings::defaults(), options);
        QCOMPARE(command.outputPath(), QStringLiteral("/tmp/segment_0001.mp4"));
        QCOMPARE(command.arguments().back(), QStringLiteral("/tmp/segment_0001.mp4"));
    }
};

// Runs the tests with a core application object and no GUI.
QTEST_GUILESS_MAIN(ExportCommandBuilderTest)
#include "test_export_command_builder.moc"
