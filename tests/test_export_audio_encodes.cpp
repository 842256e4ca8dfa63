// Real encodes of the audio and encoder combinations that ffmpeg 5.1 refuses:
// each is either refused before ffmpeg runs or written as a working file.

#include <QtTest>

#include "app/export/export_logic.h"
#include "services/export_runner.h"
#include "services/ffmpeg_command_builder.h"
#include "support/export_runs.h"
#include "support/media_fixtures.h"

using namespace pellorin;
using namespace std::chrono_literals;

// Encodes each audio and encoder combination for real and checks the result. combination builds a
// one-second clip export from a generated fixture and adapts its settings with withDetectedEncoder
// against the fixed capabilities from found(). It then runs validationWarnings over a hand-written
// probe. A refused row must stop there with one warning; any other row is built by
// FfmpegCommandBuilder, run through the real ffmpeg, and its audio codec is read back with
// ffprobe. joined checks the same way through ExportRunner's joined export of two clips. The
// metatype registration lets data rows carry ExportSettings.
Q_DECLARE_METATYPE(ExportSettings)

namespace {

// What a test needs of a generated file: its path, the ExportSource handed to the builder or
// runner, and its channel count, which feeds only the hand-written probe in combination.
struct Source {
    QString path;
    ExportSource info;
    int channels = 2;
};

// Format names as ffprobe reports them for the two containers the fixtures use, written into the
// probe as format_name. The mp4 name also covers the .mov fixture, since one demuxer reads both.
const QString mp4Format = QStringLiteral("mov,mp4,m4a,3gp,3g2,mj2");
const QString mkvFormat = QStringLiteral("matroska,webm");

// A 160x120 test picture at 10 fps lasting one second, always input 0; source() copies these
// numbers into the ExportSource.
QStringList pictureArgs()
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc2=s=160x120:r=10:d=1")};
}

// Looks the name up in the table and builds the fixture's arguments: the picture, the row's audio
// source as a second lavfi input, libx264 for the picture, the row's remaining audio options, then
// -shortest. fixtures::media receives these with the file name. An unknown name returns an empty
// Source, and combination rejects its empty path.
Source source(const QString& name)
{
    // One fixture: the output file name, the audio arguments (the lavfi source first, output
    // options after it), and the rate, channel count, codec and format name the file is made with.
    struct Made {
        QString file;
        QStringList audio;  // source and codec arguments
        int rate;
        int channels;
        QString codec;
        QString format;
    };
    // Rows without -ac 2 stay mono because the sine source is mono, hence their channel count of
    // 1. Only flacmp4 adds -strict experimental to its FLAC-into-MP4 encode.
    static const QList<std::pair<QString, Made>> table{
        {QStringLiteral("stereo44"),
         {QStringLiteral("stereo44.mp4"),
          {QStringLiteral("sine=r=44100:d=1"), QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"),
           QStringLiteral("aac")},
          44100,
          2,
          QStringLiteral("aac"),
          mp4Format}},
        {QStringLiteral("mono44"),
         {QStringLiteral("mono44.mp4"),
          {QStringLiteral("sine=r=44100:d=1"), QStringLiteral("-c:a"), QStringLiteral("aac")},
          44100,
          1,
          QStringLiteral("aac"),
          mp4Format}},
        {QStringLiteral("stereo48"),
         {QStringLiteral("stereo48.mp4"),
          {QStringLiteral("sine=r=48000:d=1"), QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"),
           QStringLiteral("aac")},
          48000,
          2,
          QStringLiteral("aac"),
          mp4Format}},
        {QStringLiteral("stereo96"),
         {QStringLiteral("stereo96.mkv"),
          {QStringLiteral("sine=r=96000:d=1"), QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"),
           QStringLiteral("aac")},
          96000,
          2,
          QStringLiteral("aac"),
          mkvFormat}},
        {QStringLiteral("stereo22"),
         {QStringLiteral("stereo22.mkv"),
          {QStringLiteral("sine=r=22050:d=1"), QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"),
           QStringLiteral("aac")},
          22050,
          2,
          QStringLiteral("aac"),
          mkvFormat}},
        {QStringLiteral("flac"),
         {QStringLiteral("flac48.mkv"),
          {QStringLiteral("sine=r=48000:d=1"), QStringLiteral("-c:a"), QStringLiteral("flac")},
          48000,
          1,
          QStringLiteral("flac"),
          mkvFormat}},
        {QStringLiteral("flacmp4"),
         {QStringLiteral("flac48.mp4"),
          {QStringLiteral("sine=r=48000:d=1"), QStringLiteral("-c:a"), QStringLiteral("flac"),
           QStringLiteral("-strict"), QStringLiteral("experimental")},
          48000,
          1,
          QStringLiteral("flac"),
          mp4Format}},
        {QStringLiteral("pcm"),
         {QStringLiteral("pcm48.mov"),
          {QStringLiteral("sine=r=48000:d=1"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")},
          48000,
          1,
          QStringLiteral("pcm_s16le"),
          mp4Format}},
    };
    for (const auto& [key, made] : table) {
        if (key != name) continue;
        QStringList args = pictureArgs();
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i") << made.audio.front();
        args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
             << QStringLiteral("ultrafast");
        // mid(1) places the row's channel and codec options after the video codec as output
        // options; -shortest ends the file with its shorter stream.
        args << made.audio.mid(1) << QStringLiteral("-shortest");
        Source s;
        s.path = fixtures::media(made.file, args);
        s.info.frameRate = 10.0;
        s.info.width = 160;
        s.info.height = 120;
        s.info.audioSampleRate = made.rate;
        s.info.formatName = made.format;
        s.info.audioCodec = made.codec;
        s.channels = made.channels;
        return s;
    }
    return {};
}

// The capabilities every row is judged against: ffmpeg, ffprobe and loudnorm present, eight
// encoders, and the mp4 and matroska muxers. combination passes this same value to the adaptation
// and to the check, so both work from one set whatever the local build offers. The encode itself
// still runs the real ffmpeg.
FfmpegValidation found()
{
    return FfmpegValidation({.ffmpegOk = true,
                             .ffprobeOk = true,
                             .loudnorm = true,
                             .encoders = {QStringLiteral("libx264"), QStringLiteral("libx265"), QStringLiteral("aac"),
                                          QStringLiteral("libmp3lame"), QStringLiteral("libopus"),
                                          QStringLiteral("flac"), QStringLiteral("ac3"), QStringLiteral("libvorbis")},
                             .muxers = {QStringLiteral("mp4"), QStringLiteral("matroska")}});
}

// ffprobe's codec name of the file's first stream of the type.
QString codecOf(const QString& path, const QString& type)
{
    QByteArray out;
    // type.left(1) turns "audio" into the stream specifier "a:0". csv=p=0 prints the bare codec
    // name, and trimmed() drops the newline, so a file without such a stream gives an empty
    // string.
    fixtures::run(fixtures::ffprobe(),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                   type.left(1) + QStringLiteral(":0"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=codec_name"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path},
                  &out);
    return QString::fromUtf8(out).trimmed();
}

}  // namespace

class TestExportAudioEncodes : public QObject {
    Q_OBJECT

private slots:
    void combination_data();
    void combination();
    void joined_data();
    void joined();
};

// Columns: the fixture name, the settings before adaptation, whether validation must refuse them,
// and the codec ffprobe must then find (empty for refused rows). Most rows start from MKV with
// audio re-encoded, so the chosen format is the one written.
void TestExportAudioEncodes::combination_data()
{
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<ExportSettings>("settings");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("audioCodec");  // of the written file

    const ExportSettings d = ExportSettings::defaults();
    const ExportSettings mkv = d.copyWith({.container = OutputContainer::mkv, .copyAudio = false});
    // Applies the format, then the row's own patch, both on the MKV base with copyAudio off.
    const auto audio = [&](AudioFormat format, ExportSettings::Patch patch) {
        return mkv.copyWith({.audioFormat = format}).copyWith(patch);
    };
    using R = AudioSampleRate;
    using B = AudioBitrate;

    // Loudness normalization at the source's rate.
    QTest::newRow("opus, normalized, 44.1 kHz source")
        << "stereo44" << audio(AudioFormat::opus, {.audioNormalization = true}) << false << "opus";
    QTest::newRow("mp3, normalized, 96 kHz source")
        << "stereo96" << audio(AudioFormat::mp3, {.audioNormalization = true}) << false << "mp3";
    QTest::newRow("ac3, normalized, 22.05 kHz source")
        << "stereo22" << audio(AudioFormat::ac3, {.audioNormalization = true}) << false << "ac3";
    QTest::newRow("ac3, normalized, 96 kHz source")
        << "stereo96" << audio(AudioFormat::ac3, {.audioNormalization = true}) << false << "ac3";
    QTest::newRow("aac, normalized, 22.05 kHz source")
        << "stereo22" << audio(AudioFormat::aac, {.audioNormalization = true}) << false << "aac";

    // Chosen rates and bit rates the encoders refuse: the adaptation leaves
    // a choice they take.
    QTest::newRow("opus at 44.1 kHz chosen")
        << "stereo48" << audio(AudioFormat::opus, {.audioSampleRate = R::hz44100}) << false << "opus";
    QTest::newRow("mp3 at 96 kHz chosen")
        << "stereo48" << audio(AudioFormat::mp3, {.audioSampleRate = R::hz96000}) << false << "mp3";
    QTest::newRow("ac3 at 22.05 kHz chosen")
        << "stereo48" << audio(AudioFormat::ac3, {.audioSampleRate = R::hz22050}) << false << "ac3";
    QTest::newRow("ac3 at 96 kHz chosen")
        << "stereo48" << audio(AudioFormat::ac3, {.audioSampleRate = R::hz96000}) << false << "ac3";
    // Mono at 512k is chosen in the settings on a stereo source and must still be written, unlike
    // the mono-source rows below.
    QTest::newRow("mono opus at 512k chosen")
        << "stereo48" << audio(AudioFormat::opus, {.audioBitrate = B::k512, .audioChannelMode = AudioChannelMode::mono})
        << false << "opus";
    QTest::newRow("vorbis cbr 512k stereo")
        << "stereo48" << audio(AudioFormat::vorbis, {.audioBitrate = B::k512}) << false << "vorbis";
    QTest::newRow("vorbis cbr 320k mono chosen")
        << "stereo48"
        << audio(AudioFormat::vorbis, {.audioBitrate = B::k320, .audioChannelMode = AudioChannelMode::mono}) << false
        << "vorbis";
    QTest::newRow("vorbis vbr 512k mono")
        << "mono44" << audio(AudioFormat::vorbis, {.audioBitrate = B::k512, .audioRateMode = AudioRateMode::vbr})
        << false << "vorbis";

    // What depends on the source is refused before ffmpeg.
    QTest::newRow("opus 320k on a mono source")
        << "mono44" << audio(AudioFormat::opus, {.audioBitrate = B::k320}) << true << "";
    // On the same mono source 256k is written while 320k is refused, which brackets where the
    // check draws its line.
    QTest::newRow("opus 256k on a mono source")
        << "mono44" << audio(AudioFormat::opus, {.audioBitrate = B::k256}) << false << "opus";
    QTest::newRow("vorbis cbr 320k on a mono source")
        << "mono44" << audio(AudioFormat::vorbis, {.audioBitrate = B::k320}) << true << "";
    QTest::newRow("vorbis cbr on a 96 kHz source") << "stereo96" << audio(AudioFormat::vorbis, {}) << true << "";

    // FLAC in MP4, encoded and copied; PCM copied into MP4.
    QTest::newRow("flac encoded into mp4")
        << "stereo44" << d.copyWith({.copyAudio = false, .audioFormat = AudioFormat::flac}) << false << "flac";
    QTest::newRow("flac copied into mp4") << "flac" << d << false << "flac";
    QTest::newRow("flac mp4 by fast copy")
        << "flacmp4" << d.copyWith({.mode = ProcessingMode::fastCopy}) << false << "flac";
    // The defaults copy audio, yet PCM going into MP4 must come back as AAC, while the MKV row
    // below keeps pcm_s16le.
    QTest::newRow("pcm copied into mp4 is encoded") << "pcm" << d << false << "aac";
    QTest::newRow("pcm copied into mkv stays")
        << "pcm" << d.copyWith({.container = OutputContainer::mkv}) << false << "pcm_s16le";

    // Video encoder settings stored out of range.
    QTest::newRow("crf 60 on x265") << "stereo44"
                                    << d.copyWith(
                                           {.codec = VideoCodec::h265, .useAdvancedSettings = true, .customCrf = 60})
                                    << false << "aac";
    QTest::newRow("crf -5 on x264") << "stereo44" << d.copyWith({.useAdvancedSettings = true, .customCrf = -5}) << false
                                    << "aac";
    QTest::newRow("preset with a space") << "stereo44" << d.copyWith({.encoderPreset = QStringLiteral("ultrafast ")})
                                         << false << "aac";
}

void TestExportAudioEncodes::combination()
{
    QFETCH(QString, sourceName);
    QFETCH(ExportSettings, settings);
    QFETCH(bool, refused);
    QFETCH(QString, audioCodec);

    const Source src = source(sourceName);
    QVERIFY(!src.path.isEmpty());
    // The adapted settings, not the row's own, go to both the check and the command.
    const ExportSettings adapted = withDetectedEncoder(settings, found());

    ExportCheckSnapshot snapshot{.validation = found(),
                                 .inputPath = src.path,
                                 .clips = {ClipItem(
                                     {.id = QStringLiteral("a"), .start = 0s, .end = 1s, .name = QStringLiteral("a")})},
                                 .settings = adapted,
                                 .effectiveOutputFolder = QDir::tempPath()};
    // A probe written by hand from the fixture's description, so validation sees the codec, rate
    // and channels without running ffprobe. arg(a, b) fills %1 and %2, then each single arg fills
    // the lowest marker left. For stereo96 that gives matroska,webm, aac, "96000" and 2.
    const Json probe = json::parse(QStringLiteral(R"({"format": {"format_name": "%1"}, "streams": [
        {"index": 0, "codec_type": "video", "codec_name": "h264", "width": 160, "height": 120},
        {"index": 1, "codec_type": "audio", "codec_name": "%2", "sample_rate": "%3", "channels": %4}]})")
                                       .arg(src.info.formatName, src.info.audioCodec)
                                       .arg(*src.info.audioSampleRate)
                                       .arg(src.channels)
                                       .toUtf8());
    snapshot.mediaInfo = MediaInfo::fromJson(src.path, probe);
    const QStringList warnings = validationWarnings(snapshot, [](const QString& p) { return QFileInfo::exists(p); });
    // A refused row must give exactly one warning naming the unsupported combination, and ffmpeg
    // is then not run.
    if (refused) {
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains(QLatin1String("does not support")), qPrintable(warnings.first()));
        return;
    }
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const ClipItem clip({.id = QStringLiteral("a"), .start = 0s, .end = 1s, .name = QStringLiteral("a")});
    const FfmpegCommandBuilder builder;
    // The output path is taken from the builder separately because ffprobe needs it after the run;
    // it comes from the same clip, source, folder and settings as the command.
    const QString output = builder.makeOutputPath(clip, src.path, folder.path(), adapted);
    const ExportCommand command = builder.build(clip, src.path, folder.path(), adapted, {.source = src.info});
    QByteArray err;
    // Only stderr is captured; a failure shows the full command and the last 600 bytes of ffmpeg's
    // output.
    const int code = fixtures::run(fixtures::ffmpeg(), command.arguments(), nullptr, &err);
    QVERIFY2(code == 0, qPrintable(command.arguments().join(u' ') + u'\n' + QString::fromUtf8(err.right(600))));
    QCOMPARE(codecOf(output, QStringLiteral("audio")), audioCodec);
}

// The joined file's concat and loudness passes take the same mends.
void TestExportAudioEncodes::joined_data()
{
    QTest::addColumn<QString>("sourceName");  // empty: the shared 44.1 kHz AAC media
    QTest::addColumn<ExportSettings>("settings");
    QTest::addColumn<QString>("audioCodec");
    const ExportSettings joined = fixtures::quickSettings({.exportOutputType = ExportOutputType::joined});
    QTest::newRow("opus normalized from 44.1 kHz") << QString()
                                                   << joined.copyWith({.container = OutputContainer::mkv,
                                                                       .copyAudio = false,
                                                                       .audioFormat = AudioFormat::opus,
                                                                       .audioNormalization = true})
                                                   << "opus";
    QTest::newRow("flac encoded into mp4, normalized")
        << QString()
        << joined.copyWith({.copyAudio = false, .audioFormat = AudioFormat::flac, .audioNormalization = true}) << "flac";
    QTest::newRow("flac copied into mp4") << "flac" << joined << "flac";
}

void TestExportAudioEncodes::joined()
{
    QFETCH(QString, sourceName);
    QFETCH(ExportSettings, settings);
    QFETCH(QString, audioCodec);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A row with an empty name skips generation and uses the shared media, keeping whatever source
    // information rec.arguments supplies.
    const Source src = sourceName.isEmpty() ? Source{} : source(sourceName);
    const QString input = sourceName.isEmpty() ? fixtures::avMedia() : src.path;
    fixtures::ExportRecording rec;
    ExportRunner runner;
    runner.setTemporaryFolder(dir.path());
    // Two clips cut from the same range, so the joined file holds it twice; the output is named
    // inside the temporary folder.
    ExportArguments args =
        rec.arguments({fixtures::clip(QStringLiteral("a"), 0, 1000), fixtures::clip(QStringLiteral("b"), 0, 1000)},
                      input, dir.filePath(QStringLiteral("out")), settings);
    if (!sourceName.isEmpty()) args.source = src.info;
    runner.exportJoinedClips(std::move(args), rec.completion());
    QVERIFY(rec.waitForEnd());
    QVERIFY(rec.end->ok());
    // The joined file is reported on clip a's last progress entry, so that entry's path is what
    // ffprobe reads. On failure the message adds the last 1500 characters of the log.
    const ClipProgress last = rec.of(QStringLiteral("a")).last();
    QVERIFY2(last.status() == ClipStatus::complete, qPrintable(last.message() + u'\n' + rec.log.join(u'\n').right(1500)));
    QCOMPARE(codecOf(*last.outputPath(), QStringLiteral("audio")), audioCodec);
}

// Runs the tests with a core application object and no GUI.
QTEST_GUILESS_MAIN(TestExportAudioEncodes)
#include "test_export_audio_encodes.moc"
