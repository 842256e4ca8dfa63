/*
 * Runs a real ffmpeg export of a clip cropped 89 px from the left of the 320 by 180 fixture. It
 * then checks the first frame's luma against ffmpeg's own exact crops at x 89 and x 88. The
 * fixture media and the ffmpeg binary must be present, and the export writes into a temporary
 * directory that is removed with the test.
 */
#include <QtTest>

#include "services/ffmpeg_command_builder.h"
#include "support/export_runs.h"
#include "support/frame_compare.h"
#include "support/media_fixtures.h"

// A real export of a standard crop, compared with ffmpeg's own crop of the
// source frame.

using namespace pellorin;
using fixtures::firstLuma;
using fixtures::psnr;

class CropExportTest : public QObject {
    Q_OBJECT
private slots:
    // Without exact placement yuv420p would crop an odd left edge from the
    // column before it.
    void oddLeftEdgeIsExportedFromThatColumn()
    {
        QTemporaryDir dir;
        const QString source = fixtures::avMedia();
        // An empty path means the fixture media is missing.
        QVERIFY(!source.isEmpty());
        const ClipItem clip =
            fixtures::clip(QStringLiteral("c1"), 0, 1000, QStringLiteral("left89"))
                .copyWith(
                    {.transform = ClipTransformSettings::defaults().copyWith({.cropLeft = 89, .cropEnabled = true})});
        FfmpegCommandBuilder::BuildOptions options;
        options.source = fixtures::sourceOf320x180();
        const ExportCommand command =
            FfmpegCommandBuilder().build(clip, source, dir.path(), fixtures::quickSettings(), options);
        QByteArray err;
        QCOMPARE(fixtures::run(fixtures::ffmpeg(), command.arguments(), nullptr, &err), 0);

        const QByteArray ours = firstLuma(command.outputPath());
        // 320 - 89 = 231 columns, floored to an even 230.
        QCOMPARE(ours.size(), qsizetype(230 * 180));
        // A close match at x 89 and a clearly worse one at x 88 show that the crop starts at the
        // asked column and not one before it; the x 88 score must sit at least 10 dB lower.
        const QByteArray at89 = firstLuma(source, QStringLiteral("crop=w=230:h=180:x=89:y=0:exact=1"));
        const QByteArray at88 = firstLuma(source, QStringLiteral("crop=w=230:h=180:x=88:y=0:exact=1"));
        const double match = psnr(ours, at89);
        const double shifted = psnr(ours, at88);
        QVERIFY2(match > 40, qPrintable(QStringLiteral("%1 dB against x 89").arg(match)));
        QVERIFY2(shifted < match - 10, qPrintable(QStringLiteral("%1 dB against x 88").arg(shifted)));
    }
};

QTEST_GUILESS_MAIN(CropExportTest)
#include "test_crop_export.moc"
