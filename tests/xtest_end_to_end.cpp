/*
 * A full walkthrough of the real application window, using the system environment, a silent real
 * player and settings kept in memory. It generates a 60-second 1080p test video, loads it, makes
 * three clips with the keyboard, renames one, crops one through the clip settings dialog, and
 * gives one a portrait crop with three dragged reframe points. It then changes one point's easing,
 * undoes and redoes that change, saves the project, and exports the clips both as separate files
 * and as one joined file, checking the results with ffprobe and, for the portrait clip, with a
 * PSNR match against the source frame. Finally, a second window loads the saved project and must
 * rebuild the same clips. Screenshots are written at each step.
 */
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/clips/clip_card.h"
#include "app/clips/clip_list_view.h"
#include "app/crop/clip_settings_dialog.h"
#include "app/crop/crop_overlay.h"
#include "app/crop/crop_form_fields.h"
#include "app/export/export_footer.h"
#include "app/home/pellorin_home.h"
#include "app/preview/video_surface.h"
#include "app/reframe/reframe_strip.h"
#include "app/shell/pellorin_app.h"
#include "app/widgets/overlay_dialog.h"
#include "app/widgets/path_field.h"
#include "models/reframe_path.h"
#include "support/frame_compare.h"
#include "support/home_probe.h"
#include "support/media_fixtures.h"
#include "support/memory_settings_store.h"
#include "support/real_preview_home.h"
#include "support/scripted_dialogs.h"

using namespace pellorin;
using namespace std::chrono_literals;

namespace {

// kSlowMs bounds the waits for media loading and probing, kExportMs bounds each export, and kFrame
// is one frame at the 25 fps the test media is made with.
constexpr int kSlowMs = 40000;
constexpr int kExportMs = 180000;
constexpr double kFrame = 1.0 / 25.0;

// The real window on the real machine, with settings kept in memory.
struct Window {
    // Shared, so the second window gets the same scripted answers, including the project file path
    // used for both saving and loading.
    std::shared_ptr<fixtures::ScriptedDialogs> dialogs;
    PellorinApp window;
    PellorinHome* home = nullptr;

    explicit Window(std::shared_ptr<fixtures::ScriptedDialogs> d) : dialogs(std::move(d))
    {
        HomeEnvironment env = HomeEnvironment::system();
        // Both player factories get the silent player, whichever thread it is made on.
        env.createPlayer = fixtures::silentRealPlayer;
        env.createPlayerOnWorker = fixtures::silentRealPlayer;
        // In-memory settings, so nothing is read from or left behind in a user's stored settings.
        env.settingsStore = std::make_shared<fixtures::MemorySettingsStore>();
        env.dialogs = dialogs;
        // Opening a folder always reports nothing opened.
        env.openFolder = [](const QString&) -> std::optional<QString> { return std::nullopt; };
        home = new PellorinHome(std::move(env));
        window.setHome(home);
        window.setGeometry(0, 0, 1600, 1000);
        window.show();
        window.activateWindow();
    }
    PellorinHomeProbe probe() { return PellorinHomeProbe{*home}; }
    // Sent to the window handle rather than to a widget, so the key goes through the window's
    // normal focus and shortcut handling.
    void key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::sendKeyEvent(QTest::Click, window.windowHandle(), key, QString(), mods);
    }
    bool focusEditor()
    {
        if (!probe().editor()) return false;
        probe().editor()->setFocus(Qt::OtherFocusReason);
        return QTest::qWaitFor([&] { return QApplication::focusWidget() == probe().editor(); });
    }
    // Select-all followed by Backspace clears the field first, so the new text replaces the old;
    // Enter is sent only when `enter` is set.
    void typeInto(QLineEdit* field, const QString& text, bool enter)
    {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        if (enter) QTest::keyClick(field, Qt::Key_Return);
    }
    // Returns the first visible tool button with exactly this tooltip; hidden buttons with the
    // same tooltip are skipped, and nullptr means none was found.
    QToolButton* toolButton(const QString& tooltip)
    {
        for (QToolButton* b : home->findChildren<QToolButton*>()) {
            if (b->toolTip() == tooltip && b->isVisible()) return b;
        }
        return nullptr;
    }
    // Returns an open dialog with this object name, skipping one that has finished but is still
    // listed; nullptr if there is none.
    OverlayDialog* dialog(const QString& name)
    {
        for (OverlayDialog* d : OverlayDialog::openDialogs(home)) {
            if (d->objectName() == name && !d->isFinished()) return d;
        }
        return nullptr;
    }
    void shot(const QString& name)
    {
        // Grabs only the window's own widgets; popups need screenShot.
        settle();
        save(name, window.grab().toImage());
    }
    // The screen over the window, with any popup open on it.
    void screenShot(const QString& name)
    {
        settle();
        const QRect frame = window.frameGeometry();
        // Grabs the screen area under the window's frame geometry, so that menus shown over it are
        // included.
        save(name, window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage());
    }
    // Posted work done, and the layouts it asked for in turn.
    static void settle()
    {
        // Runs a fixed three rounds; work posted deeper than that is not waited for.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    static void save(const QString& name, const QImage& image)
    {
        QString dir = qEnvironmentVariable("PELLORIN_SCREENSHOT_DIR");
        // With no environment variable set, images go to a `walkthrough` folder beside the test
        // binary.
        if (dir.isEmpty()) dir = QCoreApplication::applicationDirPath() + QStringLiteral("/walkthrough");
        QDir().mkpath(dir);
        image.save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
};

QPushButton* button(QWidget* in, const QString& text)
{
    // Exact text match; returns nullptr if no button has that text.
    for (QPushButton* b : in->findChildren<QPushButton*>()) {
        if (b->text() == text) return b;
    }
    return nullptr;
}

// ffprobe's answer for one entry of the first video stream, or of the format.
QString probeEntry(const QString& file, const QString& entry, bool format = false)
{
    QByteArray out;
    QStringList args{"-v", "error"};
    // Entries are read from the first video stream unless `format` is set.
    if (!format)
        args << "-select_streams"
             << "v:0";
    // The `nokey` output prints one bare value per line, so "width,height" yields "1920\n1080",
    // which the caller joins with an x.
    args << "-show_entries" << (format ? QStringLiteral("format=") : QStringLiteral("stream=")) + entry << "-of"
         << "default=noprint_wrappers=1:nokey=1" << file;
    // Returns an empty string if ffprobe fails.
    if (fixtures::run(fixtures::ffprobe(), args, &out) != 0) return {};
    return QString::fromUtf8(out).trimmed();
}

double videoDuration(const QString& file)
{
    // Counted frames: the container's duration includes the audio's padding.
    QByteArray out;
    fixtures::run(fixtures::ffprobe(),
                  {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries", "stream=nb_read_frames",
                   "-of", "default=noprint_wrappers=1:nokey=1", file},
                  &out);
    // The frame count times the frame length, for example 63 frames gives 2.52 s; if probing
    // fails, the empty text converts to 0.
    return QString::fromUtf8(out).trimmed().toDouble() * kFrame;
}

double seconds(std::chrono::microseconds t)
{
    return double(t.count()) / 1e6;
}

// A plain copy of one reframe point; the defaulted == compares every field exactly, including the
// double x.
struct SavedPoint {
    QString id;
    std::chrono::microseconds time;
    double x;
    ReframeEasing easing;
    bool locked;
    bool operator==(const SavedPoint&) const = default;
};

// A plain copy of one clip's saved state; `portrait` holds whether the motion crop is on.
struct SavedClip {
    QString name;
    std::chrono::microseconds start, end;
    bool cropEnabled;
    int left, right, top, bottom;
    bool portrait;
    QList<SavedPoint> points;
    bool operator==(const SavedClip&) const = default;
};

// Turns the live clips into comparable values, used across undo, redo, saving and reloading.
QList<SavedClip> summary(const QList<ClipItem>& clips)
{
    QList<SavedClip> out;
    for (const ClipItem& c : clips) {
        const ClipTransformSettings& t = c.transform();
        QList<SavedPoint> points;
        for (const ReframePoint& r : t.reframePoints())
            points.append({r.id(), r.time(), r.x(), r.easing(), r.locked()});
        out.append({c.name(), c.start(), c.end(), t.cropEnabled(), t.cropLeft(), t.cropRight(), t.cropTop(),
                    t.cropBottom(), t.motionCropEnabled(), points});
    }
    return out;
}

// The clips as text, for a failed comparison.
QByteArray describe(const QList<SavedClip>& clips)
{
    QStringList lines;
    for (const SavedClip& c : clips) {
        QString line = QString("%1 %2-%3 us crop %4 %5/%6/%7/%8 portrait %9")
                           .arg(c.name)
                           .arg(c.start.count())
                           .arg(c.end.count())
                           .arg(c.cropEnabled)
                           .arg(c.left)
                           .arg(c.right)
                           .arg(c.top)
                           .arg(c.bottom)
                           .arg(c.portrait);
        // Each point's x is written with 17 significant digits, so doubles that differ only in
        // their last bits still print differently.
        for (const SavedPoint& r : c.points)
            line += QString(" [%1 %2 us x %3 easing %4%5]")
                        .arg(r.id)
                        .arg(r.time.count())
                        .arg(r.x, 0, 'g', 17)
                        .arg(int(r.easing))
                        .arg(r.locked ? " locked" : "");
        lines << line;
    }
    return lines.join('\n').toUtf8();
}

// On a mismatch, prints both clip lists; the describe calls run only when the comparison fails.
#define COMPARE_CLIPS(actual, expected) \
    QVERIFY2((actual) == (expected),    \
             (QByteArray("now:\n") + describe(actual) + "\nwanted:\n" + describe(expected)).constData())

}  // namespace

class EndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void theWholeRoad()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Made with ffmpeg: 60 s of 1920x1080 test pattern at 25 fps with a sine tone, and a
        // keyframe every 25 frames (one per second).
        const QString made =
            fixtures::media("e2e_60s_1080p.mp4",
                            {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=60", "-f", "lavfi", "-i",
                             "sine=frequency=440:duration=60", "-c:v", "libx264", "-preset", "ultrafast", "-g", "25",
                             "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
        QVERIFY(!made.isEmpty());
        const QString media = dir.filePath("walk.mp4");
        // The media is copied into the temporary folder, so the project file and the exports sit
        // next to it.
        QVERIFY(QFile::copy(made, media));
        const QString output = dir.filePath("out");
        QVERIFY(QDir().mkpath(output));
        auto dialogs = std::make_shared<fixtures::ScriptedDialogs>();
        dialogs->browserRefuses = true;
        // The scripted file answer is the project path that both Save and Load will receive.
        dialogs->answerFiles(dir.filePath("walk.pellorin.json"));

        QList<SavedClip> saved;
        {
            Window w(dialogs);
            PellorinHomeProbe p = w.probe();
            QVERIFY(QTest::qWaitForWindowActive(&w.window));
            QTRY_VERIFY_WITH_TIMEOUT(p.ffmpegOk(), kSlowMs);
            w.shot("01-start");

            // Open through the path field.
            w.typeInto(p.inputField()->lineEdit(), media, true);
            QTRY_COMPARE_WITH_TIMEOUT(p.statusText(), QString("Media loaded."), kSlowMs);
            QTRY_VERIFY_WITH_TIMEOUT(p.previewReady(), kSlowMs);
            // With one keyframe per second over 60 s, at least 60 keyframes must be found.
            QTRY_VERIFY_WITH_TIMEOUT(p.keyframes().size() >= 60, kSlowMs);
            // Thumbnails and the waveform are off at first; a user switches them on.
            for (QCheckBox* box : {p.thumbnailSwitch(), p.waveformSwitch()}) {
                QVERIFY(box && box->isVisible());
                if (!box->isChecked()) box->click();
                QVERIFY(box->isChecked());
            }
            QTRY_VERIFY_WITH_TIMEOUT(!p.thumbnails().isEmpty() && !p.generatingThumbnails(), kSlowMs);
            QTRY_VERIFY_WITH_TIMEOUT(p.waveformReady(), kSlowMs);
            QTRY_VERIFY_WITH_TIMEOUT(p.timelineImages(), kSlowMs);
            QTRY_VERIFY_WITH_TIMEOUT(p.previewFrame(), kSlowMs);
            QTRY_VERIFY(!p.loading());
            w.shot("02-media-loaded");

            // The output folder, typed.
            w.typeInto(p.outputField()->lineEdit(), output, true);
            QTRY_COMPARE(QDir(p.effectiveOutputFolder()).absolutePath(), QDir(output).absolutePath());

            // Three clips: Insert at the playhead, then I and O at seeked times.
            const int before = int(p.clips().size());
            // The middle span, 30 s to 32.52 s, lasts 2.52 s, which is exactly 63 frames at 25
            // fps.
            const QList<std::pair<std::chrono::microseconds, std::chrono::microseconds>> spans{{10000ms, 12000ms},
                                                                                               {30000ms, 32520ms},
                                                                                               {50000ms, 52000ms}};
            for (const auto& [start, end] : spans) {
                QVERIFY(w.focusEditor());
                p.seekTo(start);
                QTRY_VERIFY_WITH_TIMEOUT(p.settledAt(start), 10000);
                const int count = int(p.clips().size());
                w.key(Qt::Key_Insert);
                QTRY_COMPARE(int(p.clips().size()), count + 1);
                QVERIFY(p.selected().has_value());
                w.key(Qt::Key_I);
                p.seekTo(end);
                QTRY_VERIFY_WITH_TIMEOUT(p.settledAt(end), 10000);
                w.key(Qt::Key_O);
                const ClipItem& c = p.clips()[*p.selected()];
                QCOMPARE(c.start(), std::chrono::microseconds(start));
                QCOMPARE(c.end(), std::chrono::microseconds(end));
            }
            QCOMPARE(int(p.clips().size()), before + 3);
            // Any clip the load made by itself is switched off for the exports.
            for (int i = 0; i < before; ++i) {
                ClipCard* card = p.card(p.clips()[i].id());
                QVERIFY(card);
                auto* enabled = card->findChild<QCheckBox*>("clipEnabled");
                QVERIFY(enabled);
                if (enabled->isChecked()) enabled->click();
                QTRY_VERIFY(!p.clips()[i].enabled());
            }
            w.shot("03-three-clips");

            // Rename the middle one through its card.
            const QString middleId = p.clips()[before + 1].id();
            QTRY_VERIFY(p.card(middleId));
            auto* name = p.card(middleId)->findChild<QLineEdit*>("clipName");
            QVERIFY(name);
            // No Enter is sent; the name must still be applied from typing alone.
            w.typeInto(name, "Middle part", false);
            QTRY_COMPARE(p.clips()[before + 1].name(), QString("Middle part"));
            w.shot("04-renamed");

            // Crop the last one through the clip settings dialog.
            const int cropped = before + 2;
            QVERIFY(w.focusEditor());
            // 51 s lies inside the last clip's 50 to 52 s span.
            p.seekTo(51000ms);
            QTRY_VERIFY_WITH_TIMEOUT(p.settledAt(51000ms), 10000);
            ClipCard* lastCard = p.card(p.clips()[cropped].id());
            QVERIFY(lastCard);
            // A click near the card's corner selects its clip.
            QTest::mouseClick(lastCard, Qt::LeftButton, {}, QPoint(5, 5));
            QTRY_COMPARE(p.selected(), std::optional<int>(cropped));
            QTRY_VERIFY(p.clipSettingsButton() && p.clipSettingsButton()->isVisible());
            p.clipSettingsButton()->click();
            ClipSettingsDialog* settings = nullptr;
            // Polls until the dialog exists; the assignment inside the check keeps the pointer
            // that was found.
            QTRY_VERIFY((settings = w.window.findChild<ClipSettingsDialog*>()));
            // Cutting 160 from each side and 90 from top and bottom leaves 1920 - 320 = 1600 by
            // 1080 - 180 = 900, the export size checked later.
            const std::array<int, 4> edges{160, 160, 90, 90};  // left, right, top, bottom
            for (int side = 0; side < 4; ++side)
                w.typeInto(settings->cropField(side)->lineEdit(), QString::number(edges[size_t(side)]), false);
            if (!settings->standardCropBox()->isChecked()) settings->standardCropBox()->click();
            w.shot("05-clip-settings-crop");
            QTest::mouseClick(settings->applyButton(), Qt::LeftButton);
            QTRY_VERIFY(!p.clipSettingsOpen());
            {
                const ClipTransformSettings& t = p.clips()[cropped].transform();
                QVERIFY(t.cropEnabled());
                QCOMPARE((std::array<int, 4>{t.cropLeft(), t.cropRight(), t.cropTop(), t.cropBottom()}), edges);
            }
            w.shot("06-cropped");

            // A portrait crop on the first one, switched on at its card.
            const int portrait = before;
            const QString portraitId = p.clips()[portrait].id();
            const std::chrono::microseconds portraitStart = p.clips()[portrait].start();
            QVERIFY(w.focusEditor());
            p.seekTo(portraitStart);
            QTRY_VERIFY_WITH_TIMEOUT(p.settledAt(portraitStart), 10000);
            ClipCard* firstCard = p.card(portraitId);
            QVERIFY(firstCard);
            QTest::mouseClick(firstCard, Qt::LeftButton, {}, QPoint(5, 5));
            QTRY_COMPARE(p.selected(), std::optional<int>(portrait));
            auto* portraitButton = firstCard->findChild<QToolButton*>("clipMotionCrop");
            QVERIFY(portraitButton && portraitButton->isVisible());
            QTest::mouseClick(portraitButton, Qt::LeftButton);
            QTRY_VERIFY(p.clips()[portrait].transform().motionCropEnabled());
            QCOMPARE(p.clips()[portrait].transform().reframePoints().size(), 1);  // the fixed start point
            QVERIFY(p.clips()[portrait].transform().reframePoints().first().locked());
            QTRY_VERIFY(p.reframeStrip() && p.reframeStrip()->isVisible());
            QTRY_VERIFY(p.overlay() && p.overlay()->model().geometry && p.overlay()->model().geometry->portraitRect);
            // The timeline zoomed in all the way on the clip, so that its
            // points lie apart on the strip.
            auto* zoomIn = w.home->findChild<QToolButton*>("timelineZoomIn");
            QVERIFY(zoomIn);
            // At most 20 clicks, stopping once the zoom-in button is disabled at full zoom.
            for (int n = 0; n < 20 && zoomIn->isEnabled(); ++n) QTest::mouseClick(zoomIn, Qt::LeftButton);
            QTRY_VERIFY(!zoomIn->isEnabled());
            w.shot("07-portrait");

            // Three reframe points, each made by dragging the portrait frame
            // sideways at a playhead time inside the clip.
            // Each moves the frame by a share of its travel, so no drag runs
            // into a side whatever room the preview has.
            struct Drag {
                std::chrono::microseconds at;
                double share;
            };
            // Drags at 600, 1200 and 1720 ms into the 2-second clip, each by a signed share of the
            // frame's travel.
            const QList<Drag> drags{{600ms, -0.3}, {1200ms, 0.4}, {1720ms, -0.2}};
            for (const Drag& d : drags) {
                QVERIFY(w.focusEditor());
                p.seekTo(portraitStart + d.at);
                QTRY_VERIFY_WITH_TIMEOUT(p.settledAt(portraitStart + d.at), 10000);
                CropOverlay* overlay = p.overlay();
                QTRY_VERIFY(overlay->model().geometry && overlay->model().geometry->portraitRect);
                const CropOverlayGeometry geometry = *overlay->model().geometry;
                QCOMPARE(geometry.canvasSize, QSizeF(overlay->size()));  // drawn where the pointer finds it
                // The reframe x at this time before the drag; the new point must equal this plus
                // dx as a share of the travel.
                const double startX = reframe::interpolatedX(p.clips()[portrait], d.at);
                const int count = int(p.clips()[portrait].transform().reframePoints().size());
                const QPoint from = geometry.portraitRect->center().toPoint();
                // For example, a share of 0.4 with a 500-pixel travel would give a drag of 200
                // pixels.
                const int dx = qRound(d.share * geometry.portraitTravel);
                const QPoint to = from + QPoint(dx, 0);
                // The pointer goes to the frame, then drags it.
                QTest::mouseMove(overlay, from);
                // The move cursor confirms the pointer is over the portrait frame before the
                // press.
                QTRY_VERIFY(overlay->cursor().shape() == Qt::SizeAllCursor);
                QTest::mousePress(overlay, Qt::LeftButton, {}, from);
                for (int step = 1; step <= 6; ++step) QTest::mouseMove(overlay, from + QPoint(dx * step / 6, 0));
                QVERIFY(overlay->dragging());
                if (&d == &drags[1]) w.shot("09-reframe-drag");
                QTest::mouseRelease(overlay, Qt::LeftButton, {}, to);
                QVERIFY(!overlay->dragging());
                const QList<ReframePoint>& points = p.clips()[portrait].transform().reframePoints();
                QCOMPARE(int(points.size()), count + 1);
                QVERIFY(p.selectedPoint().has_value());
                const ReframePoint* added = nullptr;
                for (const ReframePoint& r : points)
                    if (r.id() == *p.selectedPoint()) added = &r;
                QVERIFY(added);
                QCOMPARE(added->time(), d.at);
                // dx / portraitTravel turns pixels into the same 0-to-1 scale as x; the tolerance
                // allows only rounding error.
                QVERIFY2(std::abs(added->x() - (startX + dx / geometry.portraitTravel)) < 1e-9,
                         qPrintable(QString("x %1, from %2 moved by %3 of %4 px")
                                        .arg(added->x())
                                        .arg(startX)
                                        .arg(dx)
                                        .arg(geometry.portraitTravel)));
                if (&d == &drags[0]) w.shot("08-reframe-point");
            }
            // One locked start point plus the three dragged ones.
            QCOMPARE(p.clips()[portrait].transform().reframePoints().size(), 4);
            w.shot("10-reframe-points");

            // Re-ease the middle dragged point on the reframe strip: hover
            // its marker, then pick an easing from its menu.
            const QString easedId = p.clips()[portrait].transform().reframePoints()[2].id();
            QCOMPARE(p.clips()[portrait].transform().reframePoints()[2].time(), drags[1].at);
            QCOMPARE(p.clips()[portrait].transform().reframePoints()[2].easing(), ReframeEasing::easeInOut);
            ReframeStrip* strip = p.reframeStrip();
            std::optional<QPoint> marker;
            for (const ReframeStripMarker& m : strip->model().markers)
                if (m.id == easedId) marker = QPoint(int(std::lround(m.x)), strip->height() / 2);
            QVERIFY(marker);
            QTest::mouseMove(strip, *marker);
            QTRY_VERIFY(p.reframeHoverBubble()->isVisible());
            QTRY_VERIFY(p.overlay()->model().tooltipLines.isEmpty());  // the pointer left the preview
            QVERIFY2(p.reframeHoverBubble()->text().contains("Easing Ease in/out"),
                     qPrintable(p.reframeHoverBubble()->text()));
            w.shot("11-reframe-hover");
            // Recorded before the easing change, so the undo below must return exactly to it.
            const QList<SavedClip> beforeEase = summary(p.clips());
            QTest::mouseClick(strip, Qt::RightButton, {}, *marker);
            QMenu* menu = nullptr;
            QTRY_VERIFY((menu = w.home->findChild<QMenu*>("reframePointMenu")) && menu->isVisible());
            QAction* easeOut = nullptr;
            for (QAction* a : menu->actions())
                if (a->text() == "Ease out") easeOut = a;
            QVERIFY(easeOut && !easeOut->isChecked());
            w.screenShot("12-reframe-easing-menu");
            // The pointer moves to the action before clicking, as a user's would.
            QTest::mouseMove(menu, menu->actionGeometry(easeOut).center());
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(easeOut).center());
            QTRY_COMPARE(p.clips()[portrait].transform().reframePoints()[2].easing(), ReframeEasing::easeOut);
            QTRY_VERIFY(!w.home->findChild<QMenu*>("reframePointMenu"));
            // Changing the easing keeps the point's id.
            QCOMPARE(p.clips()[portrait].transform().reframePoints()[2].id(), easedId);
            w.shot("13-reframe-eased");

            // Undo and redo once. Renaming and the clip settings dialog
            // record no step; the easing is the last one recorded.
            const QList<SavedClip> edited = summary(p.clips());
            QVERIFY(w.focusEditor());
            w.key(Qt::Key_Z, Qt::ControlModifier);
            // Control+Z undoes only the easing change, since it is the last recorded step;
            // Control+Y below restores `edited`.
            QTRY_VERIFY(summary(p.clips()) == beforeEase);
            COMPARE_CLIPS(summary(p.clips()), beforeEase);
            w.shot("14-undone");
            w.key(Qt::Key_Y, Qt::ControlModifier);
            QTRY_VERIFY(summary(p.clips()) == edited);

            // Save the project.
            QToolButton* save = w.toolButton("Save project");
            QVERIFY(save);
            save->click();
            QTRY_COMPARE(p.statusText(), "Project saved to " + *dialogs->saveAnswer);
            QVERIFY(QFileInfo::exists(*dialogs->saveAnswer));
            // Kept for comparison with the second window's reload.
            saved = summary(p.clips());
            QCOMPARE(saved[portrait].points.size(), 4);
            QCOMPARE(saved[portrait].points[2].easing, ReframeEasing::easeOut);
            w.shot("15-saved");

            // Export the enabled clips, one file each.
            auto* exportButton = w.home->findChild<QPushButton*>("exportEnabledClipsButton");
            QVERIFY(exportButton);
            QTRY_VERIFY(exportButton->isEnabled());
            exportButton->click();
            // Waits first for the export to start, then for it to finish within kExportMs.
            QTRY_VERIFY_WITH_TIMEOUT(p.busy(), 10000);
            w.shot("16-exporting");
            QTRY_VERIFY_WITH_TIMEOUT(!p.busy(), kExportMs);
            QVERIFY2(p.statusText() == "Export finished.", qPrintable(p.statusText() + "\n" + p.logText()));
            w.shot("17-exported");
            for (int i = before; i < before + 3; ++i) {
                const ClipItem& c = p.clips()[i];
                const QString file = p.plannedPath(c, p.inputPath().trimmedText());
                QVERIFY2(QFileInfo::exists(file), qPrintable(file));
                const double want = seconds(c.end() - c.start());
                // Each file's counted video length must be within one frame of the clip's span.
                QVERIFY2(std::abs(videoDuration(file) - want) <= kFrame + 1e-6,
                         qPrintable(QString("%1: %2 s, wanted %3 s").arg(file).arg(videoDuration(file)).arg(want)));
                const QString size = probeEntry(file, "width,height").replace('\n', 'x');
                const QString wanted = i == cropped    ? QString("1600x900")
                                       : i == portrait ? QString("606x1080")  // 9:16 of the full height, even
                                                       : QString("1920x1080");
                QCOMPARE(size, wanted);
            }
            // Disabled clips produce no file.
            for (int i = 0; i < before; ++i)
                QVERIFY(!QFileInfo::exists(p.plannedPath(p.clips()[i], p.inputPath().trimmedText())));
            checkReframeWindow(media, p.plannedPath(p.clips()[portrait], p.inputPath().trimmedText()),
                               p.clips()[portrait]);
            // A failure inside checkReframeWindow only returns from that helper, so the test stops
            // here.
            if (QTest::currentTestFailed()) return;

            // Joined, with a chapter per clip; the crops differ, so a user is asked.
            auto* type = w.home->findChild<QComboBox*>("exportOutputTypeChoice");
            QVERIFY(type);
            const int joinedIndex = type->findText("Joined");
            QVERIFY(joinedIndex >= 0);
            type->setCurrentIndex(joinedIndex);
            // setCurrentIndex does not emit activated, which is emitted only for user choices, so
            // the signal is sent by hand.
            emit type->activated(joinedIndex);
            QTRY_VERIFY(exportButton->isEnabled());
            const QString joined = p.joinedPath(p.inputPath().trimmedText());
            exportButton->click();
            // The export either starts directly or first asks about clips whose settings differ.
            QTRY_VERIFY_WITH_TIMEOUT(p.busy() || w.dialog("joinedCompatibilityDialog"), 10000);
            if (OverlayDialog* d = w.dialog("joinedCompatibilityDialog")) {
                w.shot("18-joined-compatibility");
                // Prefers the answer that disables the inconsistent settings; otherwise it
                // continues encoding as they are.
                QPushButton* answer = button(d, "Disable inconsistent clip settings and Encode");
                if (!answer) answer = button(d, "Continue Encoding");
                QVERIFY(answer);
                answer->click();
            }
            QTRY_VERIFY_WITH_TIMEOUT(!p.busy() && !w.dialog("joinedCompatibilityDialog"), kExportMs);
            QVERIFY2(p.statusText() == "Export finished.", qPrintable(p.statusText() + "\n" + p.logText()));
            w.shot("19-joined");
            QVERIFY2(QFileInfo::exists(joined), qPrintable(joined));
            QByteArray chapters;
            QCOMPARE(fixtures::run(fixtures::ffprobe(), {"-v", "error", "-show_chapters", "-of", "csv", joined},
                                   &chapters),
                     0);
            // One chapter per clip, named after the clips: two default names and the renamed
            // middle one.
            QCOMPARE(chapters.count("chapter,"), 3);
            QVERIFY2(chapters.contains("clip_1") && chapters.contains("Middle part") && chapters.contains("clip_3"),
                     chapters.constData());
            double total = 0;
            for (int i = before; i < before + 3; ++i) total += seconds(p.clips()[i].end() - p.clips()[i].start());
            // The joined length may differ from the sum of the spans by up to three frames, one
            // per clip.
            QVERIFY2(std::abs(videoDuration(joined) - total) <= 3 * kFrame + 1e-6,
                     qPrintable(QString("%1 s, wanted %2 s").arg(videoDuration(joined)).arg(total)));
        }

        // A new window loads the saved project.
        {
            Window w(dialogs);
            PellorinHomeProbe p = w.probe();
            QVERIFY(QTest::qWaitForWindowActive(&w.window));
            QTRY_VERIFY_WITH_TIMEOUT(p.ffmpegOk(), kSlowMs);
            QToolButton* load = w.toolButton("Load project");
            QVERIFY(load);
            load->click();
            // Load reads the scripted project path and restores the input field to the media path.
            QTRY_COMPARE_WITH_TIMEOUT(p.inputField()->lineEdit()->text(), media, kSlowMs);
            QTRY_VERIFY_WITH_TIMEOUT(summary(p.clips()) == saved, kSlowMs);
            QTRY_VERIFY_WITH_TIMEOUT(p.previewReady() && !p.loading(), kSlowMs);
            QTRY_VERIFY_WITH_TIMEOUT(p.previewFrame(), kSlowMs);
            w.shot("20-project-reloaded");
            COMPARE_CLIPS(summary(p.clips()), saved);
        }
    }

private:
    // The exported portrait clip's window at three times, found in the
    // source frame by ffmpeg's own crop, lies within 1 source pixel of where
    // the saved points put it.
    void checkReframeWindow(const QString& source, const QString& exported, const ClipItem& clip);
};

void EndToEndTest::checkReframeWindow(const QString& source, const QString& exported, const ClipItem& clip)
{
    // The 606x1080 portrait window can slide across 1920 - 606 = 1314 source pixels.
    const QSize window(606, 1080);
    const int travel = 1920 - window.width();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // One time on each moving stretch: eased in/out, eased in/out, eased out.
    for (const std::chrono::microseconds t : {320000us, 920000us, 1400000us}) {
        // The exported frame index at time t, for example 0.32 s / 0.04 = 8, 0.92 s gives 23, and
        // 1.4 s gives 35.
        const int frame = int(std::lround(seconds(t) / kFrame));
        // Luma of the exported frame, compared against source crops below.
        const QByteArray out = fixtures::lumaFrame(exported, frame);
        QVERIFY2(!out.isEmpty(), qPrintable(exported));
        // The source frame at the same time, kept losslessly, then cut by
        // ffmpeg's own crop at each candidate x.
        const QString still = dir.filePath(QString("source_%1.mkv").arg(frame));
        QCOMPARE(fixtures::run(fixtures::ffmpeg(),
                               {"-v", "error", "-ss", QString::number(seconds(clip.start() + t), 'f', 6), "-i", source,
                                "-frames:v", "1", "-an", "-c:v", "ffv1", still}),
                 0);
        // The saved points' interpolated x, scaled from the 0-to-1 range to pixels of travel.
        const double expected = reframe::interpolatedX(clip, t) * travel;
        QList<int> candidates;
        QList<QRect> crops;
        // Candidates run from 4 pixels below to 4 above the expected x, limited to 0 to travel; an
        // expected x of 500.3 gives 496 to 505.
        for (int x = int(std::floor(expected)) - 4; x <= int(std::ceil(expected)) + 4; ++x) {
            if (x < 0 || x > travel) continue;
            candidates << x;
            crops << QRect(QPoint(x, 0), window);
        }
        // Frame 0 of the one-frame still is cut at every candidate window.
        const QList<QByteArray> cuts = fixtures::lumaCrops(still, 0, crops);
        QCOMPARE(cuts.size(), crops.size());
        QMap<int, double> scores;
        for (qsizetype i = 0; i < cuts.size(); ++i) scores.insert(candidates[i], fixtures::psnr(out, cuts[i]));
        // The highest PSNR wins; because the map is ordered and the test is strictly greater, a
        // tie keeps the lower x.
        int best = scores.firstKey();
        for (auto it = scores.cbegin(); it != scores.cend(); ++it)
            if (it.value() > scores.value(best)) best = it.key();
        QString table;
        for (auto it = scores.cbegin(); it != scores.cend(); ++it)
            table += QString(" %1:%2").arg(it.key()).arg(it.value(), 0, 'f', 1);
        // The best match must be within one source pixel of the expected x; the score table is
        // printed on failure.
        QVERIFY2(
            std::abs(best - expected) <= 1.0,
            qPrintable(
                QString("at %1 s the window is at x %2, wanted %3;%4").arg(seconds(t)).arg(best).arg(expected).arg(table)));
        // The match is sharp: 3 px off is clearly worse.
        for (int off : {best - 3, best + 3})
            if (scores.contains(off)) QVERIFY2(scores.value(best) > scores.value(off) + 1.0, qPrintable(table));
    }
}

QTEST_MAIN(EndToEndTest)
#include "xtest_end_to_end.moc"
