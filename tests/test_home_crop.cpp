/*
 * Drives the home screen through its probe to check the static crop toggle, the reset question,
 * and the clip settings dialog's live edits against what an export would read. Each test builds a
 * Home fixture, seeds clips on a 1920 x 1080 source, then acts through the probe or the dialog's
 * widgets and reads the clips back. The settings dialog writes each change straight into the clip
 * list, while forExport keeps handing out the transform from before the dialog until Apply. The
 * preview test also counts rebuilds to show that a crop keystroke moves only the overlay frame.
 */
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/crop/clip_settings_dialog.h"
#include "app/crop/crop_overlay.h"
#include "app/export/export_footer.h"
#include "app/home/pellorin_home.h"
#include "app/shell/pellorin_app.h"
#include "app/widgets/overlay_dialog.h"
#include "support/enum_printing.h"
#include "support/fake_player.h"
#include "support/home_fixture.h"
#include "support/home_probe.h"
#include "support/memory_settings_store.h"

using namespace pellorin;
using std::chrono::microseconds;

namespace {

// Every clip spans 0 to 4 s and starts from the default transform, so a test names only the fields
// it changes.
ClipItem clipWith(const QString& id, const ClipTransformSettings::Patch& patch)
{
    return ClipItem({.id = id,
                     .start = microseconds(0),
                     .end = microseconds(4'000'000),
                     .name = id,
                     .transform = ClipTransformSettings::defaults().copyWith(patch)});
}

// The home in the window, with no display list: the platform's screens.
struct Home : fixtures::HomeFixture {
    // Only aCropFieldKeystrokeMovesTheFrameAlone passes true; the other tests run without a
    // preview.
    explicit Home(bool preview = false) : HomeFixture({.preview = preview, .visibleSize = std::nullopt}) {}
};

// Edges in left, right, top, bottom order, so one QList comparison checks all four.
QList<int> edgesOf(const ClipItem& c)
{
    const auto& t = c.transform();
    return {t.cropLeft(), t.cropRight(), t.cropTop(), t.cropBottom()};
}

}  // namespace

class HomeCropTest : public QObject {
    Q_OBJECT
private slots:
    void toggleFitsALockedRatioAndKeepsValues()
    {
        Home h;
        // Clip b locks a 1:1 ratio with every edge at zero; the frame size comes from the 1920 x
        // 1080 passed with the clips.
        h.probe().seed({clipWith("a", {}), clipWith("b", {.cropAspectRatioMode = CropAspectRatioMode::ratio1x1})}, 1920,
                       1080);
        h.probe().toggleStaticCropFrame(1);
        QVERIFY(h.probe().clips()[1].transform().cropEnabled());
        // Turning the crop on fits the square lock: the 1080 rows set the width, so (1920 - 1080)
        // / 2 = 420 columns come off each side and none off the top or bottom.
        QCOMPARE(edgesOf(h.probe().clips()[1]), QList<int>({420, 420, 0, 0}));
        // Toggling the frame also selects its clip.
        QCOMPARE(h.probe().selected(), std::optional<int>(1));
        h.probe().toggleStaticCropFrame(1);
        QVERIFY(!h.probe().clips()[1].transform().cropEnabled());
        // Turning it off clears only the flag; the fitted edges stay.
        QCOMPARE(edgesOf(h.probe().clips()[1]), QList<int>({420, 420, 0, 0}));
        // Outside the list: nothing.
        h.probe().toggleStaticCropFrame(7);
        QCOMPARE(h.probe().clips().size(), 2);
    }

    void turningOffEndsARunningDrag()
    {
        Home h;
        // Both crops start enabled, so the first toggle below turns the static crop off.
        h.probe().seed({clipWith("a", {.cropEnabled = true, .motionCropEnabled = true})}, 1920, 1080);
        h.probe().startCropDrag(CropDragMode::motionCrop);
        h.probe().toggleStaticCropFrame(0);
        // Turning the static crop off ended the motion crop drag that was running.
        QVERIFY(!h.probe().cropDragRunning());
        // Turning it on leaves a drag alone.
        h.probe().startCropDrag(CropDragMode::motionCrop);
        h.probe().toggleStaticCropFrame(0);
        QVERIFY(h.probe().cropDragRunning());
    }

    void resetAsksFirst()
    {
        Home h;
        h.probe().seed({clipWith("a", {.cropLeft = 10,
                                       .cropBottom = 5,
                                       .cropEnabled = true,
                                       .cropAspectRatioMode = CropAspectRatioMode::ratio4x3})},
                       1920, 1080);
        // The question is put for the selected clip, so clip 0 is selected first.
        h.probe().setSelected(0);
        h.probe().confirmResetCrop();
        QCOMPARE(h.openDialogs().size(), 1);
        OverlayDialog* ask = h.openDialogs().front();
        QCOMPARE(ask->title(), QStringLiteral("Reset crop values?"));
        QCOMPARE(qobject_cast<QLabel*>(ask->content())->text(),
                 QStringLiteral("Reset the crop values for \"a\" to zero?"));
        ask->actionButtons().front()->click();  // Cancel
        // Cancelling leaves the edges as seeded: left 10, bottom 5.
        QCOMPARE(edgesOf(h.probe().clips()[0]), QList<int>({10, 0, 0, 5}));

        h.probe().confirmResetCrop();
        h.openDialogs().front()->actionButtons().back()->click();  // Reset
        QVERIFY(h.openDialogs().isEmpty());
        // Reset zeroes the four edges but keeps the crop switched on and the 4:3 lock.
        QCOMPARE(edgesOf(h.probe().clips()[0]), QList<int>({0, 0, 0, 0}));
        QVERIFY(h.probe().clips()[0].transform().cropEnabled());
        QCOMPARE(h.probe().clips()[0].transform().cropAspectRatioMode(), CropAspectRatioMode::ratio4x3);

        // Nothing to reset: no question.
        h.probe().confirmResetCrop();
        QVERIFY(h.openDialogs().isEmpty());
    }

    void settingsDialogEditsLiveAndExportsKeepTheOpeningTransform()
    {
        Home h;
        h.probe().seed({clipWith("a", {}), clipWith("b", {})}, 1920, 1080);
        // Opening the dialog for clip 1 also selects it.
        h.probe().openClipSettings(1);
        auto* d = h.window.findChild<ClipSettingsDialog*>();
        QVERIFY(d);
        QCOMPARE(h.probe().selected(), std::optional<int>(1));
        d->rotationList()->setCurrentIndex(3);
        // setCurrentIndex alone emits no activated signal, so the test emits it as a user's choice
        // would; index 3 gives rotate180, written to the clip at once.
        emit d->rotationList()->activated(3);
        QCOMPARE(h.probe().clips()[1].transform().rotation(), ClipRotation::rotate180);
        // An export started now reads the transform from before the dialog.
        QCOMPARE(h.probe().forExport(h.probe().clips()[1]).transform().rotation(), ClipRotation::none);
        // Clip 0 was never in the dialog, so its export copy matches its live transform.
        QCOMPARE(h.probe().forExport(h.probe().clips()[0]).transform(), h.probe().clips()[0].transform());

        // A crop field refits the lock with the opposite edge anchored.
        d->aspectRatioControls()->modeList()->setCurrentIndex(1);
        // Again activated is emitted by hand so the mode change reaches the clip.
        emit d->aspectRatioControls()->modeList()->activated(1);
        QLineEdit* top = d->cropField(2)->lineEdit();
        top->setFocus(Qt::OtherFocusReason);
        // Selecting the field's text first makes the typed 100 replace it rather than append to
        // it.
        top->selectAll();
        QTest::keyClicks(top, "100");
        // With top 100 and the bottom anchored the frame is 980 rows high; the lock then trims 178
        // columns for a width of 1742, split 89 per side.
        QCOMPARE(edgesOf(h.probe().clips()[1]), QList<int>({89, 89, 100, 0}));

        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        // Cancel puts clip 1 back to the default transform it had when the dialog opened, dropping
        // both the rotation and the crop.
        QCOMPARE(h.probe().clips()[1].transform(), ClipTransformSettings::defaults());
        QCOMPARE(h.probe().clips()[1].transform().rotation(), ClipRotation::none);
        QCOMPARE(h.probe().clipSettingsDialogHeight(), std::optional<double>(510));
        QCOMPARE(h.probe().forExport(h.probe().clips()[1]).transform().rotation(), ClipRotation::none);
    }

    // A keystroke in a crop field moves the crop frame over the preview and
    // leaves the rest of the screen alone; the export checks read the
    // transform from before the dialog until Apply.
    void aCropFieldKeystrokeMovesTheFrameAlone()
    {
        // This test needs the preview, so a fake player is made next and checked.
        Home h(true);
        h.probe().makePlayer();
        QVERIFY(h.player);
        h.probe().seed({clipWith("a", {.cropEnabled = true}), clipWith("b", {})}, 1920, 1080);
        QTemporaryDir media;
        const QString input = media.filePath(QStringLiteral("a.mp4"));
        // The file is created empty; the frame the preview shows comes from the fake player below.
        QFile file(input);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        h.probe().openInPreview(input);
        QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::darkCyan);
        h.player->emitFrame(frame);
        h.probe().openClipSettings(0);
        auto* d = h.window.findChild<ClipSettingsDialog*>();
        QVERIFY(d);
        // Wait until the pending rebuild has run and the overlay has its geometry before reading
        // any rectangle.
        QTRY_VERIFY(!h.probe().rebuildPending());
        QTRY_VERIFY(h.probe().overlay() && h.probe().overlay()->model().geometry);
        const QRectF before = h.probe().overlay()->model().geometry->cropRect;
        // The crop is on but every edge is zero, so the crop frame covers the whole video
        // rectangle.
        QCOMPARE(before, h.probe().overlay()->model().geometry->videoRect);
        const QString fastCopyWarning = QStringLiteral("a: video transforms require Accurate mode.");
        const QStringList warningsBefore = h.probe().footer()->model().warnings;
        QVERIFY(!warningsBefore.contains(fastCopyWarning));

        // Rebuild count before typing, to show a crop keystroke triggers none.
        const int rebuilds = h.probe().rebuildCount();
        QLineEdit* left = d->cropField(0)->lineEdit();
        left->setFocus(Qt::OtherFocusReason);
        left->selectAll();
        QTest::keyClicks(left, "480");
        QCOMPARE(edgesOf(h.probe().clips()[0]), QList<int>({480, 0, 0, 0}));
        const CropOverlayGeometry& after = *h.probe().overlay()->model().geometry;
        QCOMPARE(after.cropRect.right(), before.right());
        // 480 of 1920 columns is a quarter, so the frame's left side moves by a quarter of the
        // preview's video width while the right side stays.
        QCOMPARE(after.cropRect.left(), before.left() + before.width() / 4);
        // The right field's limit follows the new left edge at once: 1436 is 4 below the 1440
        // columns left after 480.
        QCOMPARE(d->cropField(1)->helpLabel()->text(), QStringLiteral("Max 1436"));
        QCOMPARE(h.probe().rebuildCount(), rebuilds);
        QVERIFY(!h.probe().rebuildPending());
        // The footer still reads the transform from before the dialog, so the keystroke adds no
        // warning.
        QCOMPARE(h.probe().footer()->model().warnings, warningsBefore);

        left->selectAll();
        // Backspace on the selected text empties the field, which reads as 0 and puts the frame
        // back over the whole video.
        QTest::keyClick(left, Qt::Key_Backspace);
        QCOMPARE(edgesOf(h.probe().clips()[0]), QList<int>({0, 0, 0, 0}));
        QCOMPARE(h.probe().overlay()->model().geometry->cropRect, before);

        // Switching the crop changes what the cards and the timeline show:
        // the whole screen follows.
        d->standardCropBox()->click();
        // Unlike a field edit, clicking the box writes cropEnabled and brings a rebuild of the
        // screen.
        QVERIFY(!h.probe().clips()[0].transform().cropEnabled());
        QTRY_VERIFY(h.probe().rebuildCount() > rebuilds);
        d->standardCropBox()->click();
        QVERIFY(h.probe().clips()[0].transform().cropEnabled());

        left->selectAll();
        QTest::keyClicks(left, "480");
        QTest::mouseClick(d->applyButton(), Qt::LeftButton);
        // Apply hands the dialog's transform to the export side, and only then does the footer
        // raise the warning for clip a.
        QTRY_VERIFY(h.probe().footer()->model().warnings.contains(fastCopyWarning));
        QCOMPARE(edgesOf(h.probe().clips()[0]), QList<int>({480, 0, 0, 0}));
    }
};

// QTEST_MAIN builds the application object the widgets need and runs every private slot as a test.
QTEST_MAIN(HomeCropTest)
#include "test_home_crop.moc"
