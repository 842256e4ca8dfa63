/*
 * Tests FfmpegService::validate against fake ffmpeg and ffprobe shell scripts written into a fresh
 * temporary directory. A FakeBuild sets what the scripts answer: exit codes, listing texts, a
 * delay and which trial encodes fail. Every run appends start and end lines to runs.log, so tests
 * can check which processes ran and in what order, as well as the FfmpegValidation returned. The
 * validate() helper waits up to 60 s and aborts the binary on timeout or an error outcome. The
 * last slots check the query methods on a hand-built FfmpegValidation and on the installed build.
 */
#include <QtTest>

#include <optional>

#include "platform/program_locations.h"
#include "services/ffmpeg_service.h"
#include "support/fake_programs.h"
#include "support/media_fixtures.h"

using namespace pellorin;

namespace {

// A filter listing in the layout of "ffmpeg -filters" that names all five filters the validation
// checks.
const QString readyFilters = QStringLiteral(
    " ... loudnorm          A->A       EBU R128 loudness normalization\n"
    " ..C rubberband        A->A       Apply time-stretching and pitch-shifting.\n"
    " ... minterpolate      V->V       Frame rate conversion using Motion Interpolation.\n"
    " ... subtitles         V->V       Render text subtitles onto input video using the libass library.\n"
    " .SC zscale            V->V       Apply resizing, colorspace and bit depth conversion.\n");
// Two video and two audio encoders, none with a hardware name, so validation runs no trial encodes
// for this listing.
const QString readyEncoders = QStringLiteral(
    " V....D libx264              libx264 H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10 (codec h264)\n"
    " V....D libx265              libx265 H.265 / HEVC (codec hevc)\n"
    " A....D aac                  AAC (Advanced Audio Coding)\n"
    " A....D libopus              libopus Opus (codec opus)\n");
const QString readyMuxers = QStringLiteral(
    "  E mp4             MP4 (MPEG-4 Part 14)\n"
    "  E matroska        Matroska\n");

// What a fake ffmpeg answers. Every run is logged as "start <args>" and
// "end <args>" lines.
struct FakeBuild {
    // The exit codes returned for "-version" by each script. Anything other than 0 makes that
    // program count as not callable.
    int ffmpegVersionExit = 0;
    int ffprobeVersionExit = 0;
    int filtersExit = 0;
    QString filters = readyFilters;
    int encodersExit = 0;
    QString encoders = readyEncoders;
    QString muxers = readyMuxers;
    // Names of the encoders whose trial encode exits 1 with an error. They are matched as whole
    // words against the value after "-c:v".
    QStringList failingTrials;
    // The number of seconds each run sleeps between its start and end log lines. It is text
    // because it goes straight into the script.
    QString delay = QStringLiteral("0");
};

}  // namespace

class FfmpegValidationTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString log() const { return m_dir->filePath("runs.log"); }

    void writeText(const QString& name, const QString& text)
    {
        QVERIFY(fixtures::writeFile(m_dir->filePath(name), text.toUtf8()));
    }

    // The listings are written to files that the script prints with cat at run time. The first
    // .arg fills %1 and %2 with the folder and delay, and each later .arg fills the lowest
    // remaining marker: %3 is the -version exit, %4 the filters exit, %5 the encoders exit and %6
    // the failing trial names.
    FfmpegPaths install(const FakeBuild& build)
    {
        writeText("filters.txt", build.filters);
        writeText("encoders.txt", build.encoders);
        writeText("muxers.txt", build.muxers);
        const QString dir = m_dir->path();
        // Listing calls are recognised by their exact argument text, and muxers always exit 0. Any
        // other call is treated as a trial encode. The spaces around %6 let the case pattern match
        // only whole encoder names.
        const QString ffmpeg = fixtures::writeScript(dir, ffmpegFileName(),
                                                     QStringLiteral(R"(
echo "start $*" >> '%1/runs.log'
sleep %2
echo "end $*" >> '%1/runs.log'
case "$*" in
  -version) echo "ffmpeg version fake"; exit %3 ;;
  "-hide_banner -filters") cat '%1/filters.txt'; exit %4 ;;
  "-hide_banner -encoders") cat '%1/encoders.txt'; exit %5 ;;
  "-hide_banner -muxers") cat '%1/muxers.txt'; exit 0 ;;
esac
encoder=
previous=
for arg in "$@"; do
  if [ "$previous" = "-c:v" ]; then encoder=$arg; fi
  previous=$arg
done
case " %6 " in
  *" $encoder "*) echo "Error while opening encoder" >&2; exit 1 ;;
esac
exit 0
)")
                                                         .arg(dir, build.delay)
                                                         .arg(build.ffmpegVersionExit)
                                                         .arg(build.filtersExit)
                                                         .arg(build.encodersExit)
                                                         .arg(build.failingTrials.join(' ')));
        // The fake ffprobe prints nothing and answers every call with the configured exit code.
        // Its log lines carry a "probe" word but still begin with "start" or "end".
        const QString ffprobe =
            fixtures::writeScript(dir, ffprobeFileName(),
                                  QStringLiteral("echo \"start probe $*\" >> '%1/runs.log'\n"
                                                 "sleep %2\necho \"end probe $*\" >> '%1/runs.log'\n"
                                                 "exit %3")
                                      .arg(dir, build.delay)
                                      .arg(build.ffprobeVersionExit));
        return {ffmpeg, ffprobe};
    }

    // A missing log gives an empty list, which means no fake program was ever run.
    QStringList logLines() const
    {
        QFile file(log());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    static FfmpegValidation validate(const FfmpegPaths& paths)
    {
        std::optional<Outcome<FfmpegValidation>> result;
        QObject context;
        FfmpegService().validate(paths, &context, [&](const Outcome<FfmpegValidation>& r) { result = r; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 60000)) qFatal("validation did not end");
        if (!result->ok()) qFatal("validation failed: %s", qPrintable(result->error()));
        return result->value();
    }

    static QString notCallable(const QString& program) { return program + QStringLiteral(" is not callable"); }

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void readyBuild()
    {
        // In the default build every listing counts, and encoders and muxers keep their listing
        // order.
        const FfmpegValidation v = validate(install({}));
        QCOMPARE(v.message(), QStringLiteral("FFmpeg is ready."));
        QVERIFY(v.ffmpegOk() && v.ffprobeOk());
        QVERIFY(v.subtitles() && v.rubberband() && v.loudnorm() && v.minterpolate() && v.zscale());
        QCOMPARE(v.encoders(), (QStringList{"libx264", "libx265", "aac", "libopus"}));
        QCOMPARE(v.muxers(), (QStringList{"mp4", "matroska"}));
    }

    // Several problems are joined with "; " in a fixed order: ffmpeg, then ffprobe, then the
    // encoder problem. A failing ffmpeg -version adds no filter message, so the other listings are
    // still read.
    void problems_data()
    {
        QTest::addColumn<int>("ffmpegVersionExit");
        QTest::addColumn<int>("ffprobeVersionExit");
        QTest::addColumn<QString>("encoders");
        QTest::addColumn<QString>("message");
        QTest::newRow("ffmpeg -version fails") << 1 << 0 << readyEncoders << notCallable(ffmpegFileName());
        QTest::newRow("ffprobe -version fails") << 0 << 3 << readyEncoders << notCallable(ffprobeFileName());
        QTest::newRow("both fail, no encoders")
            << 1 << 1 << QString()
            << QStringList{notCallable(ffmpegFileName()), notCallable(ffprobeFileName()),
                           QStringLiteral("no configured video encoders were detected")}
                   .join("; ");
    }
    void problems()
    {
        QFETCH(int, ffmpegVersionExit);
        QFETCH(int, ffprobeVersionExit);
        QFETCH(QString, encoders);
        QFETCH(QString, message);
        const FfmpegValidation v = validate(install(
            {.ffmpegVersionExit = ffmpegVersionExit, .ffprobeVersionExit = ffprobeVersionExit, .encoders = encoders}));
        QCOMPARE(v.ffmpegOk(), ffmpegVersionExit == 0);
        QCOMPARE(v.ffprobeOk(), ffprobeVersionExit == 0);
        QCOMPARE(v.message(), message);
    }

    void failedFilterListingClearsEveryFilter()
    {
        // A filter listing that exits nonzero clears all five filters even though its text names
        // them, yet only the missing subtitles filter adds a message.
        const FfmpegValidation v = validate(install({.filtersExit = 1}));
        QVERIFY(!v.subtitles() && !v.rubberband() && !v.loudnorm() && !v.minterpolate() && !v.zscale());
        QCOMPARE(v.message(), QStringLiteral("subtitle burn-in is unavailable"));
        QVERIFY(v.ffmpegOk());
    }

    void filtersAreLookedUpOneByOne()
    {
        QString filters = readyFilters;
        // "rubberbands" does not count as rubberband and "Zscale" does not count as zscale.
        // Missing either one leaves the message at ready.
        filters.replace("rubberband", "rubberbands").replace(" zscale ", " Zscale ");
        const FfmpegValidation v = validate(install({.filters = filters}));
        QVERIFY(v.subtitles() && v.loudnorm() && v.minterpolate());
        QVERIFY(!v.rubberband());
        QVERIFY(!v.zscale());  // letter case matters
        QCOMPARE(v.message(), QStringLiteral("FFmpeg is ready."));
    }

    void namesCountOnlyAsWholeWords()
    {
        const QString encoders = QStringLiteral(
            " V....D libx264rgb           libx264 H.264 RGB (codec h264)\n"  // "libx264" again in the description
            " V....D libx2655             not it\n"
            " V..... h264_nvenc_x         not it\n"
            " A....D aac_at               AudioToolbox\n"
            " A....D libopus2             not it\n"
            " A....D flac\n"  // at the very end of the text
            " V....D (libx265)\n");
        const QString muxers = QStringLiteral("  E mp4v            not it\n  E matroska_2      not it\n  E webp");
        // Names count only as whole words anywhere in a listing: libx264 is found in another
        // encoder's description, libx265 inside parentheses, and flac and webp on last lines with
        // no newline. Longer names that start with a known name never count.
        const FfmpegValidation v = validate(install({.encoders = encoders, .muxers = muxers}));
        // "libx264" stands alone in the description of libx264rgb.
        QCOMPARE(v.encoders(), (QStringList{"libx264", "libx265", "flac"}));
        QCOMPARE(v.muxers(), QStringList{"webp"});
        QVERIFY(!logLines().join('\n').contains("h264_nvenc"));  // no trial for a longer name
    }

    void prefixOnlyListingsGiveNoEncoders()
    {
        const QString encoders = QStringLiteral(" V....D libx264rgb  RGB\n A....D aac_at  AudioToolbox\n");
        const FfmpegValidation v = validate(install({.encoders = encoders}));
        QVERIFY(v.encoders().isEmpty());
        // Only prefix matches are listed, so no encoder is found and only the encoder message
        // remains.
        QCOMPARE(v.message(), QStringLiteral("no configured video encoders were detected"));
    }

    // Each encoder whose name has a hardware suffix gets one trial encode, and only those that
    // fail are dropped. libx264 and aac are listed without any trial. Trials run concurrently, so
    // their log order varies and both lists are sorted before comparing.
    void hardwareEncodersMustOpen()
    {
        const QString encoders = QStringLiteral(
            " V....D libx264   x\n V....D h264_nvenc  x\n V..... h264_qsv  x\n V....D hevc_amf  x\n"
            " V....D hevc_mf  x\n V....D av1_nvenc  x\n A....D aac  x\n");
        const FfmpegValidation v =
            validate(install({.encoders = encoders, .failingTrials = {"h264_nvenc", "av1_nvenc"}}));
        QCOMPARE(v.encoders(), (QStringList{"libx264", "h264_qsv", "hevc_amf", "hevc_mf", "aac"}));
        QVERIFY(!v.supportsEncoder(VideoEncoder::h264Nvenc));
        QVERIFY(!v.supportsEncoder(VideoEncoder::av1Nvenc));

        QStringList trials;
        for (const QString& line : logLines()) {
            // mid(6) drops the "start " prefix, leaving the argument list that the service passed.
            if (line.startsWith("start ") && line.contains("-c:v")) trials << line.mid(6);
        }
        trials.sort();
        QStringList expected;
        for (const QString name : {"av1_nvenc", "h264_nvenc", "h264_qsv", "hevc_amf", "hevc_mf"}) {
            expected << FfmpegService::trialEncodeArguments(name).join(' ');
        }
        QCOMPARE(trials, expected);
        // After sorting, av1_nvenc comes first. This pins the full trial command: one black
        // 320x180 frame encoded to the null muxer.
        QCOMPARE(expected.first(),
                 QStringLiteral("-hide_banner -loglevel error -f lavfi -i color=c=black:s=320x180:r=1 -frames:v 1 "
                                "-c:v av1_nvenc -f null -"));
    }

    void encoderListingCountsWhateverItsExitCode()
    {
        // Unlike the filter listing, the encoder listing is used even when it exits nonzero.
        const FfmpegValidation v = validate(install({.encodersExit = 1}));
        QCOMPARE(v.encoders(), (QStringList{"libx264", "libx265", "aac", "libopus"}));
    }

    void runsAtOnceThenTrialsAtOnce()
    {
        const QString encoders = QStringLiteral(" V....D h264_nvenc  x\n V..... hevc_qsv  x\n");
        // With a 1 s delay the log shows concurrency. Five listing runs (two -version calls plus
        // filters, encoders and muxers) and two trials make 7 runs, or 14 lines.
        validate(install({.encoders = encoders, .delay = "1"}));
        const QStringList lines = logLines();
        QCOMPARE(lines.size(), 14);
        // The five listing runs all start before any of them ends ...
        for (int i = 0; i < 5; ++i) QVERIFY2(lines[i].startsWith("start "), qPrintable(lines.join('\n')));
        // ... and the two trial encodes start together after all have ended.
        for (int i = 5; i < 10; ++i) QVERIFY2(lines[i].startsWith("end "), qPrintable(lines.join('\n')));
        QVERIFY(lines[10].startsWith("start ") && lines[10].contains("-c:v"));
        QVERIFY(lines[11].startsWith("start ") && lines[11].contains("-c:v"));
    }

    void programsThatCannotStart()
    {
        const FfmpegPaths fake = install({});
        // ffprobe exists but may not be run.
        QFile(fake.ffprobePath()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        FfmpegValidation v = validate(fake);
        QVERIFY(v.ffmpegOk());
        QVERIFY(!v.ffprobeOk());
        QCOMPARE(v.message(), notCallable(ffprobeFileName()));

        // ffprobe still lacks execute permission from above, so both programs fail. With no ffmpeg
        // there are no filters, encoders or muxers, and all four messages appear in order.
        v = validate({m_dir->filePath("missing-ffmpeg"), fake.ffprobePath()});
        QVERIFY(!v.ffmpegOk() && !v.ffprobeOk() && !v.subtitles());
        QVERIFY(v.encoders().isEmpty() && v.muxers().isEmpty());
        QCOMPARE(v.message(),
                 (QStringList{notCallable(ffmpegFileName()), notCallable(ffprobeFileName()),
                              "subtitle burn-in is unavailable", "no configured video encoders were detected"}
                      .join("; ")));
    }

    void incompletePathsRunNothing()
    {
        const FfmpegPaths fake = install({});
        // If either path is empty, the result is the preset empty validation and no process
        // starts, as the empty log proves.
        for (const FfmpegPaths& paths :
             {FfmpegPaths(), FfmpegPaths(fake.ffmpegPath(), ""), FfmpegPaths("", fake.ffprobePath())}) {
            QCOMPARE(validate(paths), FfmpegValidation::empty("FFmpeg and ffprobe are not configured."));
        }
        QVERIFY(logLines().isEmpty());
    }

    void queries()
    {
        // A hand-built validation checks the lookups alone. Encoders for a codec come back in enum
        // order, mkv counts as supported with only "matroska" listed, and opus is found through
        // libopus.
        const FfmpegValidation v(
            {.encoders = {"libx264", "h264_qsv", "libaom-av1", "aac", "libopus"}, .muxers = {"matroska", "webp"}});
        QVERIFY(v.supportsEncoder(VideoEncoder::libx264));
        QVERIFY(!v.supportsEncoder(VideoEncoder::libx265));
        QCOMPARE(v.availableEncodersFor(VideoCodec::h264),
                 (QList<VideoEncoder>{VideoEncoder::libx264, VideoEncoder::h264Qsv}));
        QCOMPARE(v.availableEncodersFor(VideoCodec::av1), QList<VideoEncoder>{VideoEncoder::libaomAv1});
        QVERIFY(v.availableEncodersFor(VideoCodec::h266).isEmpty());
        QVERIFY(v.supportsAudioFormat(AudioFormat::aac));
        QVERIFY(v.supportsAudioFormat(AudioFormat::opus));
        QVERIFY(!v.supportsAudioFormat(AudioFormat::mp3));
        QVERIFY(v.supportsContainer(OutputContainer::mkv));
        QVERIFY(v.supportsContainer(OutputContainer::webp));
        QVERIFY(!v.supportsContainer(OutputContainer::mp4));
    }

    // Needs the installed build found by the fixtures. It must offer every filter and these
    // encoders, and no nvenc or qsv encoder may be left in its final list.
    void debiansFfmpeg()
    {
        const FfmpegValidation v = validate({fixtures::ffmpeg(), fixtures::ffprobe()});
        QCOMPARE(v.message(), QStringLiteral("FFmpeg is ready."));
        QVERIFY(v.ffmpegOk() && v.ffprobeOk());
        QVERIFY(v.subtitles() && v.rubberband() && v.loudnorm() && v.minterpolate() && v.zscale());
        for (const QString name :
             {"libx264", "libx265", "libaom-av1", "aac", "libmp3lame", "libopus", "flac", "ac3", "libvorbis"}) {
            QVERIFY2(v.encoders().contains(name), qPrintable(name));
        }
        QVERIFY(v.muxers().contains("mp4"));
        QVERIFY(v.muxers().contains("matroska"));
        for (const QString& name : v.encoders()) {
            QVERIFY2(!name.contains("nvenc") && !name.contains("qsv"), qPrintable(name));
        }
    }
};

// The GUI-less main supplies the QCoreApplication needed for running processes and waiting on
// events. The moc include compiles the Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(FfmpegValidationTest)
#include "test_ffmpeg_validation.moc"
