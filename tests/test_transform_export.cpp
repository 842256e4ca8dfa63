#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include "app/crop/clip_settings_dialog.h"
#include "app/crop/crop_form_fields.h"
#include "app/crop/crop_logic.h"
#include "app/theme/app_theme.h"
#include "app/theme/theme_style.h"
#include "models/crop_geometry.h"
#include "services/ffmpeg_command_builder.h"
#include "support/enum_printing.h"
#include "support/export_runs.h"
#include "support/frame_compare.h"
#include "support/media_fixtures.h"

// Real exports of rotated, cropped and resized clips, and of interpolated
// clips, checked with ffprobe and against ffmpeg's own filters on the source.

using namespace pellorin;
using std::chrono::microseconds;

namespace {

// 4 s of 320x180 at 30 fps with AAC audio, as MP4 (seeked before it is
// opened) and as MPEG-TS (cut by a trim in the filter chain).
QString media30(const QString& extension)
{
    const QString mp4 =
        fixtures::media(QStringLiteral("transform_30fps.mp4"),
                        {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=4", "-f", "lavfi", "-i",
                         "sine=frequency=440:duration=4:sample_rate=48000", "-c:v", "libx264", "-preset", "ultrafast",
                         "-g", "30", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
    if (extension == QLatin1String("mp4") || mp4.isEmpty()) return mp4;
    return fixtures::media(QStringLiteral("transform_30fps.ts"), {"-i", mp4, "-c", "copy"});
}

ExportSource sourceOf(const QString& path)
{
    const bool ts = path.endsWith(QLatin1String(".ts"));
    return {.frameRate = 30.0,
            .width = 320,
            .height = 180,
            .audioSampleRate = 48000,
            .audioCodec = QStringLiteral("aac"),
            .formatName = ts ? QStringLiteral("mpegts") : QStringLiteral("mov,mp4,m4a,3gp,3g2,mj2")};
}

struct Probed {
    int width = 0;
    int height = 0;
    QString sar;  // empty when ffprobe names none
    double videoDuration = 0;
    double audioDuration = 0;  // 0 without audio
    int frames = 0;
};

// The streams of a file; the video's frames are counted (a decode) only
// when asked.
Probed probe(const QString& path, bool countFrames = false)
{
    QByteArray out;
    QStringList args{"-v",
                     "error",
                     "-show_entries",
                     "stream=codec_type,width,height,sample_aspect_ratio,duration,nb_read_frames",
                     "-of",
                     "json",
                     path};
    if (countFrames) args.prepend(QStringLiteral("-count_frames"));
    const int code = fixtures::run(fixtures::ffprobe(), args, &out);
    Probed p;
    if (code != 0) return p;
    const QJsonArray streams = QJsonDocument::fromJson(out).object().value(QStringLiteral("streams")).toArray();
    for (const QJsonValue& v : streams) {
        const QJsonObject s = v.toObject();
        const double duration = s.value(QStringLiteral("duration")).toString().toDouble();
        if (s.value(QStringLiteral("codec_type")).toString() == QLatin1String("video")) {
            p.width = s.value(QStringLiteral("width")).toInt();
            p.height = s.value(QStringLiteral("height")).toInt();
            p.sar = s.value(QStringLiteral("sample_aspect_ratio")).toString();
            p.videoDuration = duration;
            p.frames = s.value(QStringLiteral("nb_read_frames")).toString().toInt();
        } else if (s.value(QStringLiteral("codec_type")).toString() == QLatin1String("audio")) {
            p.audioDuration = duration;
        }
    }
    return p;
}

// Runs the export of one clip; the output path, empty when ffmpeg failed.
QString exportClip(const ClipItem& clip, const QString& source, const QString& folder,
                   const ExportSettings& settings = fixtures::quickSettings(), bool zscale = false)
{
    FfmpegCommandBuilder::BuildOptions options;
    options.source = sourceOf(source);
    options.supportsZscale = zscale;
    const ExportCommand command = FfmpegCommandBuilder().build(clip, source, folder, settings, options);
    QByteArray err;
    if (fixtures::run(fixtures::ffmpeg(), command.arguments(), nullptr, &err) != 0) {
        qWarning("%s", err.constData());
        return {};
    }
    return command.outputPath();
}

// The luma of an export's first frame and of the source's frame `index`
// after `reference`, from one ffmpeg run (the two stacked). Both empty when
// ffmpeg fails, as it does when the two differ in width.
std::pair<QByteArray, QByteArray> lumaPair(const QString& exported, const QString& source, int index,
                                           const QString& reference, QSize size)
{
    QString graph =
        QStringLiteral("[0:v]trim=end_frame=1,setpts=0,format=gray[a];[1:v]select=eq(n\\,%1),setpts=0").arg(index);
    if (!reference.isEmpty()) graph += QLatin1Char(',') + reference;
    graph += QStringLiteral(",format=gray[b];[a][b]vstack");
    QByteArray out;
    const int code = fixtures::run(fixtures::ffmpeg(),
                                   {"-v", "error", "-nostdin", "-i", exported, "-i", source, "-filter_complex", graph,
                                    "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"},
                                   &out);
    const qsizetype half = qsizetype(size.width()) * size.height();
    if (code != 0 || out.size() != 2 * half) return {};
    return {out.left(half), out.mid(half)};
}

// The source frame turned as a viewer sees it, by ffmpeg's own filters
// (180 degrees as both flips, not as the export's two turns).
QString turnFilter(ClipRotation rotation)
{
    switch (rotation) {
        case ClipRotation::clockwise90:
            return QStringLiteral("transpose=clock");
        case ClipRotation::counterClockwise90:
            return QStringLiteral("transpose=cclock");
        case ClipRotation::rotate180:
            return QStringLiteral("hflip,vflip");
        case ClipRotation::none:
            break;
    }
    return {};
}

enum class Override { off, locked, unlocked };

// The crop of the rows with a crop: odd edges, so the cropped size is odd
// (279x159) and the export writes it even (278x158).
constexpr int cropL = 21, cropR = 20, cropT = 11, cropB = 10;

}  // namespace

Q_DECLARE_METATYPE(Override)

class TransformExportTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        ApplicationTheme::apply(themeDataFor(AppThemeChoice::graphiteDark), 1.0);
        QVERIFY(!media30(QStringLiteral("mp4")).isEmpty());
        QVERIFY(!media30(QStringLiteral("ts")).isEmpty());
    }

    // One export per rotation, override state and crop. The override is set
    // as the dialog sets it: locked, from the default size (the picture as
    // turned) with half its width typed; unlocked, 1080x1080 for a
    // 1920x1080 picture, here 180x180.
    void transforms_data()
    {
        QTest::addColumn<ClipRotation>("rotation");
        QTest::addColumn<Override>("override");
        QTest::addColumn<bool>("cropped");
        const std::pair<ClipRotation, const char*> rotations[] = {{ClipRotation::none, "none"},
                                                                  {ClipRotation::clockwise90, "90 cw"},
                                                                  {ClipRotation::counterClockwise90, "90 ccw"},
                                                                  {ClipRotation::rotate180, "180"}};
        const std::pair<Override, const char*> overrides[] = {{Override::off, "no override"},
                                                              {Override::locked, "locked override"},
                                                              {Override::unlocked, "1:1 override"}};
        for (const auto& [rotation, rotationName] : rotations)
            for (const auto& [override, overrideName] : overrides)
                for (const bool cropped : {false, true})
                    QTest::addRow("%s, %s, %s", rotationName, overrideName, cropped ? "cropped" : "whole")
                        << rotation << override << cropped;
    }
    void transforms()
    {
        QFETCH(ClipRotation, rotation);
        QFETCH(Override, override);
        QFETCH(bool, cropped);
        const QString source = media30(QStringLiteral("mp4"));
        QTemporaryDir dir;

        ClipTransformSettings t = ClipTransformSettings::defaults().copyWith({.rotation = rotation});
        if (cropped) {
            t = t.copyWith(
                {.cropLeft = cropL, .cropRight = cropR, .cropTop = cropT, .cropBottom = cropB, .cropEnabled = true});
        }
        const QSize defaultSize = fallbackOutputResolutionSize(t, 320, 180);
        QSize expected = crop::transformedPictureSize(t, 320, 180);
        if (override == Override::locked) {
            const QSize typed = lockedOutputFromWidth(defaultSize.width() / 2, outputAspectRatio(QSizeF(defaultSize)));
            t = t.copyWith({.outputResolutionOverrideEnabled = true,
                            .outputResolutionAspectLocked = true,
                            .outputWidth = typed.width(),
                            .outputHeight = typed.height()});
            expected = QSize(crop::evenFloor(typed.width()), crop::evenFloor(typed.height()));
        } else if (override == Override::unlocked) {
            t = t.copyWith({.outputResolutionOverrideEnabled = true,
                            .outputResolutionAspectLocked = false,
                            .outputWidth = 180,
                            .outputHeight = 180});
            expected = QSize(180, 180);
        }
        // The picture keeps its shape through a locked override: the turned
        // default's shape, never the source's.
        if (crop::isQuarterTurn(rotation)) QVERIFY(defaultSize.height() > defaultSize.width());

        // 0.5 s from 0.5 s: the first frame is the source's frame 15.
        const ClipItem clip =
            fixtures::clip(QStringLiteral("t1"), 500, 1000, QStringLiteral("turned")).copyWith({.transform = t});
        const QString out = exportClip(clip, source, dir.path());
        QVERIFY(!out.isEmpty());

        const Probed p = probe(out);
        QCOMPARE(QSize(p.width, p.height), expected);
        QCOMPARE(crop::exportedPictureSize(t, 320, 180), expected);
        QVERIFY2(p.sar.isEmpty() || p.sar == QLatin1String("1:1"), qPrintable(p.sar));
        QVERIFY2(qAbs(p.videoDuration - 0.5) < 1.0 / 30 + 0.001, qPrintable(QString::number(p.videoDuration)));

        QStringList reference;
        if (cropped) {
            const QRect r = crop::encodableCrop(320, 180, cropL, cropR, cropT, cropB);
            reference << QStringLiteral("crop=%1:%2:%3:%4:exact=1").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
        }
        if (!turnFilter(rotation).isEmpty()) reference << turnFilter(rotation);
        if (override != Override::off) {
            reference << QStringLiteral("scale=%1:%2:flags=lanczos").arg(expected.width()).arg(expected.height());
        }
        const auto [ours, theirs] = lumaPair(out, source, 15, reference.join(QLatin1Char(',')), expected);
        QVERIFY(!ours.isEmpty());
        const double match = fixtures::psnr(ours, theirs);
        QVERIFY2(match > 35, qPrintable(QStringLiteral("%1 dB").arg(match)));
        if (rotation == ClipRotation::clockwise90 && override == Override::off && !cropped) {
            // The other quarter turn is a different picture: the comparison
            // tells the turns apart.
            reference.replaceInStrings(turnFilter(rotation), turnFilter(ClipRotation::counterClockwise90));
            const double other = fixtures::psnr(ours, fixtures::lumaFrame(source, 15, reference.join(QLatin1Char(','))));
            QVERIFY2(other < match - 10, qPrintable(QStringLiteral("%1 dB against the other turn").arg(other)));
        }
    }

    // The zscale path squares the pixels too.
    void zscaleOverrideHasSquarePixels()
    {
        QByteArray filters;
        fixtures::run(fixtures::ffmpeg(), {"-hide_banner", "-filters"}, &filters);
        if (!filters.contains(" zscale ")) QSKIP("this ffmpeg has no zscale");
        QTemporaryDir dir;
        const ClipItem clip =
            fixtures::clip(QStringLiteral("z1"), 0, 500)
                .copyWith({.transform = ClipTransformSettings::defaults().copyWith(
                               {.outputResolutionOverrideEnabled = true, .outputWidth = 180, .outputHeight = 180})});
        const QString out = exportClip(clip, media30(QStringLiteral("mp4")), dir.path(), fixtures::quickSettings(), true);
        QVERIFY(!out.isEmpty());
        const Probed p = probe(out);
        QCOMPARE(QSize(p.width, p.height), QSize(180, 180));
        QVERIFY2(p.sar.isEmpty() || p.sar == QLatin1String("1:1"), qPrintable(p.sar));
    }

    // 1 s at 60 fps from 30 has 60 frames, wherever the clip lies and however
    // the input is cut; the audio ends with the video.
    void interpolatedClipKeepsItsLength_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("startMs");
        QTest::newRow("mp4 late, between keyframes") << QStringLiteral("mp4") << 2300;
        QTest::newRow("mp4 at the file's end") << QStringLiteral("mp4") << 3000;
        QTest::newRow("ts late, between keyframes") << QStringLiteral("ts") << 2300;
        QTest::newRow("ts at the file's end") << QStringLiteral("ts") << 3000;
    }
    void interpolatedClipKeepsItsLength()
    {
        QFETCH(QString, extension);
        QFETCH(int, startMs);
        QTemporaryDir dir;
        const ClipItem clip = fixtures::clip(QStringLiteral("m1"), startMs, startMs + 1000)
                                  .copyWith({.transform = ClipTransformSettings::defaults().copyWith(
                                                 {.frameRateMode = ClipFrameRateMode::motionInterpolation,
                                                  .customFrameRate = 60,
                                                  .motionEstimationAlgorithm = ClipMotionEstimationAlgorithm::epzs})});
        const QString out = exportClip(clip, media30(extension), dir.path());
        QVERIFY(!out.isEmpty());
        const Probed p = probe(out, true);
        QCOMPARE(p.frames, 60);
        const double frame = 1.0 / 60;
        QVERIFY2(qAbs(p.videoDuration - 1.0) <= frame + 0.001, qPrintable(QString::number(p.videoDuration)));
        QVERIFY2(qAbs(p.audioDuration - p.videoDuration) <= frame + 0.001,
                 qPrintable(QStringLiteral("audio %1 s, video %2 s").arg(p.audioDuration).arg(p.videoDuration)));
        // The first frame is the clip's first, not one from before it.
        const double first = fixtures::psnr(fixtures::firstLuma(out),
                                            fixtures::lumaFrame(media30(QStringLiteral("mp4")), startMs * 30 / 1000));
        QVERIFY2(first > 35, qPrintable(QStringLiteral("%1 dB").arg(first)));
    }

    // What the dialog shows for a rotated, cropped clip is the size of the
    // file the export writes.
    void dialogShowsTheExportedSize()
    {
        QWidget window;
        window.resize(1280, 820);
        window.show();
        QApplication::setActiveWindow(&window);
        QList<ClipItem> clips{
            fixtures::clip(QStringLiteral("d1"), 1000, 1500, QStringLiteral("Pier"))
                .copyWith({.transform = ClipTransformSettings::defaults().copyWith({.cropLeft = cropL,
                                                                                    .cropRight = cropR,
                                                                                    .cropTop = cropT,
                                                                                    .cropBottom = cropB,
                                                                                    .cropEnabled = true})})};
        ClipSettingsDialogHooks hooks;
        hooks.findClip = [&](const QString& id) -> std::optional<ClipItem> {
            for (const ClipItem& c : clips)
                if (c.id() == id) return c;
            return std::nullopt;
        };
        hooks.updateClip = [&](const ClipItem& c, bool) {
            for (ClipItem& stored : clips)
                if (stored.id() == c.id()) stored = c;
        };
        hooks.source = [] { return ClipSettingsSource{320, 180, 30.0}; };
        auto* d = new ClipSettingsDialog(&window, clips.front(), std::nullopt, 1.0, hooks);

        d->rotationList()->setCurrentIndex(1);
        emit d->rotationList()->activated(1);
        QCOMPARE(d->summaryLabel()->text(), QStringLiteral("Original 320x180  ->  Output 158x278"));
        QTemporaryDir dir;
        const QString source = media30(QStringLiteral("mp4"));
        Probed p = probe(exportClip(clips.front(), source, dir.path()));
        QCOMPARE(QSize(p.width, p.height), QSize(158, 278));

        d->overrideBox()->box()->click();
        QVERIFY(d->outputResolution());
        // The fields show the even sides the export writes of the turned
        // 279x159 crop.
        QCOMPARE(d->outputResolution()->widthField()->text(), QStringLiteral("158"));
        QCOMPARE(d->outputResolution()->heightField()->text(), QStringLiteral("278"));
        d->outputResolution()->widthField()->setFocus();
        d->outputResolution()->widthField()->selectAll();
        QTest::keyClicks(d->outputResolution()->widthField(), QStringLiteral("100"));
        // Locked to the turned picture's shape: 100 / (159 / 279).
        QCOMPARE(clips.front().transform().outputHeight(), std::optional<int>(175));
        QCOMPARE(d->outputResolution()->heightField()->text(), QStringLiteral("174"));
        QCOMPARE(d->summaryLabel()->text(),
                 QStringLiteral("Original 320x180  ->  Output 158x278  ->  Override 100x174"));
        p = probe(exportClip(clips.front(), source, dir.path()));
        QCOMPARE(QSize(p.width, p.height), QSize(100, 174));
        QCOMPARE(p.sar.isEmpty() ? QStringLiteral("1:1") : p.sar, QStringLiteral("1:1"));

        // Turned back: the stored size turns with the picture.
        d->rotationList()->setFocus();
        d->rotationList()->setCurrentIndex(0);
        emit d->rotationList()->activated(0);
        QCOMPARE(clips.front().transform().outputWidth(), std::optional<int>(175));
        QCOMPARE(clips.front().transform().outputHeight(), std::optional<int>(100));
        QCOMPARE(d->outputResolution()->widthField()->text(), QStringLiteral("174"));
        p = probe(exportClip(clips.front(), source, dir.path()));
        QCOMPARE(QSize(p.width, p.height), QSize(174, 100));

        // With PELLORIN_SCREENSHOT_DIR set, the rotated clip with its
        // override is saved.
        const QString shots = qEnvironmentVariable("PELLORIN_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            d->rotationList()->setCurrentIndex(1);
            emit d->rotationList()->activated(1);
            d->rotationList()->setFocus();
            for (const QSize size : {QSize(1280, 820), QSize(1920, 1080)}) {
                window.resize(size);
                QCoreApplication::processEvents();
                // Scrolled to the summary and the override.
                QScrollBar* bar = d->scrollArea()->verticalScrollBar();
                bar->setValue(bar->maximum());
                QCoreApplication::processEvents();
                const QString name = size.width() == 1280 ? QStringLiteral("clip-settings-rotated-override.png")
                                                          : QStringLiteral("clip-settings-rotated-override-1080p.png");
                QVERIFY(d->dialog()->card()->grab().save(QDir(shots).filePath(name)));
            }
        }
        d->dialog()->reject();
    }
};

QTEST_MAIN(TransformExportTest)
#include "test_transform_export.moc"
