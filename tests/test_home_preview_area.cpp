// The preview area in each state the home state gives it: the prompt that
// opens the file dialog, the notices, the busy layer, the clip preview badge,
// and where the column places the area, the transport row and the timeline.
// With PELLORIN_SCREENSHOT_DIR set, each state is saved.

#include <QtTest>

#include <QLabel>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/crop/crop_overlay.h"
#include "app/home/pellorin_home.h"
#include "support/home_probe.h"
#include "app/preview/preview_area.h"
#include "app/preview/transport_row.h"
#include "app/preview/video_surface.h"
#include "app/widgets/elided_label.h"
#include "support/fake_player.h"
#include "support/quiet_wait.h"
#include "support/memory_settings_store.h"
#include "support/real_preview_home.h"
#include "support/scripted_dialogs.h"

using namespace std::chrono_literals;
using Micros = std::chrono::microseconds;

using namespace pellorin;

namespace {

// The home screen at the window's default size, with a fake player (or a
// player factory that fails) and native dialogs the test answers.
struct AreaHome {
    // The path of this directory is the program directory handed to the environment. Because it is
    // declared before home, the home is destroyed before the directory is removed.
    QTemporaryDir programDir;
    // The home gets this same object through env.dialogs, so the test can read how many times the
    // file dialog was opened.
    std::shared_ptr<fixtures::ScriptedDialogs> dialogs = std::make_shared<fixtures::ScriptedDialogs>();
    // Set only when the factory builds a fake. It stays null when playerFails is set or before the
    // first media load asks for a player.
    FakePreviewPlayer* player = nullptr;
    std::unique_ptr<PellorinHome> home;

    // Passing true makes the player factory throw, which is how the "no player" row gets a home
    // without a player. The size defaults to the window's default size, and the column tests pass
    // other sizes.
    explicit AreaHome(bool playerFails = false, QSize size = QSize(1280, 820))
    {
        // The factory lambda captures this and writes to player, so it must only run while this
        // AreaHome is alive.
        HomeEnvironment env =
            fixtures::previewEnvironment(programDir.path(), std::make_shared<fixtures::MemorySettingsStore>(),
                                         [this, playerFails]() -> std::unique_ptr<PreviewPlayer> {
                                             // The "disabled" row relies on this throw: it expects
                                             // hasPlayer() to be false and the decoders notice to
                                             // show.
                                             if (playerFails) throw std::runtime_error("no decoders here");
                                             auto fake = std::make_unique<FakePreviewPlayer>();
                                             player = fake.get();
                                             return fake;
                                         });
        // Set after previewEnvironment returns, so it replaces whatever dialogs that environment
        // held.
        env.dialogs = dialogs;
        home = std::make_unique<PellorinHome>(env);
        // Resized before show so the first layout already uses the requested size.
        home->resize(size);
        home->show();
        // The player the first media load makes (or fails to).
        probe().makePlayer();
    }
    // Each call returns a fresh probe that holds a reference to *home, so it must not outlive this
    // AreaHome.
    PellorinHomeProbe probe() { return PellorinHomeProbe{*home}; }
};

// Maps the widget's top-left corner into the ancestor and keeps the widget's size. For example, a
// widget at (10, 4) inside a parent placed at (14, 14) in the ancestor gives a rect starting at
// (24, 18). The second widget must be on the first one's parent chain.
QRect geometryIn(const QWidget* w, const QWidget* ancestor)
{
    return QRect(w->mapTo(ancestor, QPoint()), w->size());
}

void saveShot(QWidget* widget, const QString& name)
{
    // When the variable is unset or empty, nothing is grabbed or written.
    const QString dir = qEnvironmentVariable("PELLORIN_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QVERIFY(widget->grab().save(QDir(dir).filePath(name)));
}

// Whether the grab of the area holds a pixel near white at 70 % over black.
bool showsText(QWidget* area)
{
    const QImage shot = area->grab().toImage();
    // Scans every pixel, one step at a time. It returns on the first pixel whose red channel is
    // above 150, so one light pixel anywhere is enough.
    for (int y = 0; y < shot.height(); y += 1)
        for (int x = 0; x < shot.width(); x += 1)
            if (shot.pixelColor(x, y).red() > 150) return true;
    return false;
}

}  // namespace

// Each slot builds its own AreaHome, so no state carries over from one test to the next.
class HomePreviewAreaTest : public QObject {
    Q_OBJECT
private slots:
    // Per state, the expected message text and whether the surface and the busy layer show. An
    // empty text means the message label must be hidden.
    void eachStateShowsItsText_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("surface");
        QTest::addColumn<bool>("busy");
        QTest::newRow("no media") << "none"
                                  << "Select or drop a media file" << false << false;
        QTest::newRow("no player") << "disabled"
                                   << "Preview disabled, decoders not installed" << false << false;
        QTest::newRow("not opened") << "unavailable"
                                    << "Preview unavailable for this media" << false << false;
        QTest::newRow("loading") << "loading"
                                 << "" << false << true;
        QTest::newRow("opened") << "video"
                                << "" << true << false;
    }
    void eachStateShowsItsText()
    {
        QFETCH(QString, state);
        QFETCH(QString, text);
        QFETCH(bool, surface);
        QFETCH(bool, busy);
        // Only the "disabled" row gets a failing player factory.
        AreaHome h(state == "disabled");
        auto p = h.probe();
        QVERIFY(QTest::qWaitForWindowExposed(h.home.get()));
        QCOMPARE(p.hasPlayer(), state != "disabled");
        // Both rows clear the video, so the different wording has to come from whether a player
        // exists.
        if (state == "disabled" || state == "unavailable") p.setVideo(false);
        if (state == "loading") {
            // The video is cleared first, so the row shows the busy layer over an empty area
            // rather than over a picture.
            p.setVideo(false);
            p.setLoading(true);
        }
        if (state == "video") p.setVideo(true);
        PreviewArea* area = p.area();
        QLabel* message = area->messageLabel();
        // The QTRY forms wait for the event loop, because the label is updated after the state
        // changes.
        if (text.isEmpty()) QTRY_VERIFY(!message->isVisible());
        else QTRY_COMPARE(message->text(), text);
        if (!text.isEmpty()) {
            QVERIFY(message->isVisible());
            QCOMPARE(message->textFormat(), Qt::PlainText);
            // The prompt uses a larger font than the notices: 36 px against 18 px.
            QCOMPARE(message->font().pixelSize(), state == "none" ? 36 : 18);
            // Whole and centred in the area.
            QVERIFY(area->rect().contains(message->geometry()));
            // A one-pixel tolerance covers rounding when the area or the label has an odd width.
            QVERIFY(qAbs(message->geometry().center().x() - area->rect().center().x()) <= 1);
            // The label must be either wide enough for its text on one line or set to wrap.
            QVERIFY(message->width() >= message->sizeHint().width() || message->wordWrap());
            QVERIFY(showsText(area));
        }
        QCOMPARE(p.surface()->isVisible(), surface);
        QCOMPARE(area->busyLayer()->isVisible(), busy);
        if (busy) {
            // The layer must cover exactly the area's rect, not only the part around the
            // indicator.
            QCOMPARE(area->busyLayer()->geometry(), area->rect());
            const QImage shot = area->grab().toImage();
            // Black under 0x66000000 stays black; the indicator turns in the centre.
            QCOMPARE(shot.pixelColor(5, 5), QColor(Qt::black));
            QWidget* indicator = area->busyLayer()->findChild<QWidget*>("previewBusyIndicator");
            QVERIFY(indicator && indicator->isVisible());
            // The indicator's centre may be off the area's centre by at most 2 pixels in x and y
            // together.
            QVERIFY((indicator->geometry().center() - area->rect().center()).manhattanLength() <= 2);
        }
        // No row starts a clip preview, so the badge must stay hidden in every state.
        QVERIFY(!area->badge()->isVisible());
        // The file name comes from the state tag, for example preview-area-loading.png.
        saveShot(area, QStringLiteral("preview-area-%1.png").arg(state));
    }

    // The busy layer darkens what lies under it.
    void theBusyLayerDarkensTheVideo()
    {
        AreaHome h;
        auto p = h.probe();
        p.setVideo(true);
        QTRY_VERIFY(p.surface()->isVisible());
        QImage white(320, 240, QImage::Format_ARGB32_Premultiplied);
        white.fill(Qt::white);
        p.surface()->setFrame(white);
        // The point is taken 60 pixels right of centre, away from the busy indicator that turns in
        // the middle.
        const QPoint centre = p.area()->rect().center() + QPoint(60, 0);
        QCOMPARE(p.area()->grab().toImage().pixelColor(centre), QColor(Qt::white));
        p.setLoading(true);
        QTRY_VERIFY(p.area()->busyLayer()->isVisible());
        // White under black at 0x66 / 255 opacity.
        const QColor under = p.area()->grab().toImage().pixelColor(centre);
        // A layer of alpha 0x66, which is 102, over white leaves 255 × (1 − 102/255) = 153 in each
        // channel. The tolerance of 3 allows for rounding.
        QVERIFY2(qAbs(under.red() - 153) <= 3, qPrintable(QString::number(under.red())));
        saveShot(p.area(), QStringLiteral("preview-area-loading-video.png"));
    }

    void thePromptOpensTheFileDialog()
    {
        AreaHome h;
        auto p = h.probe();
        QVERIFY(QTest::qWaitForWindowExposed(h.home.get()));
        QLabel* prompt = p.area()->messageLabel();
        QTRY_VERIFY(prompt->isVisible());
        QCOMPARE(prompt->cursor().shape(), Qt::PointingHandCursor);

        // A click beside the prompt opens nothing.
        QTest::mouseClick(p.area(), Qt::LeftButton, {}, QPoint(5, 5));
        // Waits 50 ms; the condition given is the one that must stay false the whole time.
        EXPECT_NOTHING_FOR(50, h.dialogs->openFileCalls != 0, "only the prompt opens the file dialog");

        QTest::mouseClick(prompt, Qt::LeftButton, {}, prompt->rect().center());
        // QTRY waits for the click to reach the dialog call. The scripted dialogs then answer it.
        QTRY_COMPARE(h.dialogs->openFileCalls, 1);
        // Cancelled: the mark is cleared, the prompt stays.
        QTRY_VERIFY(!p.nativeDialogOpen());
        QCOMPARE(prompt->text(), "Select or drop a media file");

        // While another native dialog is open: no dialog, the plain arrow.
        p.setNativeDialogOpen(true);
        QTRY_COMPARE(prompt->cursor().shape(), Qt::ArrowCursor);
        QTest::mouseClick(prompt, Qt::LeftButton, {}, prompt->rect().center());
        // The count must stay at 1 from the earlier click.
        EXPECT_NOTHING_FOR(50, h.dialogs->openFileCalls != 1, "one native dialog at a time");
        p.setNativeDialogOpen(false);
        QTRY_COMPARE(prompt->cursor().shape(), Qt::PointingHandCursor);
    }

    void theBadgeNamesTheClipAsPlainText()
    {
        AreaHome h;
        auto p = h.probe();
        p.setVideo(true);
        // The name holds tag and ampersand characters; the badge must keep them as given in the
        // text it shows.
        const QString name = QStringLiteral("<b>intro</b> & <img src=x>");
        p.selectClipNamed(name);
        QTRY_VERIFY(p.surface()->isVisible());
        // Starts the clip preview that makes the badge appear.
        p.previewClip();
        QTRY_VERIFY(p.clipPreviewName());
        QWidget* badge = p.area()->badge();
        QTRY_VERIFY(badge->isVisible());
        QCOMPARE(p.area()->badgeText()->text(), "Previewing " + name);
        // 12 from the left and bottom edges, whole inside the area.
        QCOMPARE(badge->x(), 12);
        // bottom() is inclusive (top + height − 1), hence the −1. For example, an area 600 high
        // with the badge's bottom at 587 gives 600 − 587 − 1 = 12.
        QCOMPARE(p.area()->height() - badge->geometry().bottom() - 1, 12);
        // Mouse events pass through the badge to the area beneath it.
        QVERIFY(badge->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(p.area()->badgeText()->width() >= p.area()->badgeText()->sizeHint().width());
        saveShot(p.area(), QStringLiteral("preview-area-clip-preview.png"));

        // A name wider than the area is cut inside it.
        p.selectClipNamed(QString(400, QChar(u'W')));
        p.previewClip();
        // The shown text must still end in the name's last letters, so any cut falls before them.
        QTRY_VERIFY(p.area()->badgeText()->text().endsWith(QStringLiteral("WWW")));
        QVERIFY(p.area()->rect().contains(badge->geometry()));
    }

    void theColumnIsInsetWithGaps_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("default window") << QSize(1280, 820);
        QTest::newRow("full HD") << QSize(1920, 1080);
    }
    void theColumnIsInsetWithGaps()
    {
        QFETCH(QSize, window);
        AreaHome h(false, window);
        auto p = h.probe();
        QVERIFY(QTest::qWaitForWindowExposed(h.home.get()));
        QWidget* working = h.home->findChild<QWidget*>("workingArea");
        QVERIFY(working);
        // Waits until layout has given the area a real height before measuring gaps.
        QTRY_VERIFY(p.area()->height() > 100);
        const QRect area = geometryIn(p.area(), working);
        const QRect row = geometryIn(p.transport(), working);
        const QRect timeline = geometryIn(p.timelinePanel(), working);
        const QRect side = geometryIn(p.sidePanel(), working);
        QCOMPARE(area.left(), 14);
        QCOMPARE(area.top(), 14);
        // right() is inclusive, so the gap is left − right − 1. For example, an area ending at x =
        // 999 and a side panel starting at x = 1007 leave 7 pixels.
        QCOMPARE(side.left() - area.right() - 1, 7);
        QCOMPARE(row.top() - area.bottom() - 1, 10);
        QCOMPARE(timeline.top() - row.bottom() - 1, 10);
        // The bottom margin is measured against the working area's own height.
        QCOMPARE(working->height() - timeline.bottom() - 1, 14);
        QCOMPARE(timeline.left(), 14);
        QCOMPARE(row.left(), 14);
        saveShot(h.home.get(), QStringLiteral("preview-area-home-%1x%2.png").arg(window.width()).arg(window.height()));
    }

    // With media and a clip selected, every control of the row whole, none
    // over another, the volume slider shown, at the window's default size and
    // a larger one.
    void theTransportRowFitsTheWindow_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("default window") << QSize(1280, 820);
        QTest::newRow("1600 x 1000") << QSize(1600, 1000);
    }
    void theTransportRowFitsTheWindow()
    {
        QFETCH(QSize, window);
        AreaHome h(false, window);
        auto p = h.probe();
        QVERIFY(QTest::qWaitForWindowExposed(h.home.get()));
        p.setVideo(true);
        p.selectClipNamed(QStringLiteral("Intro"));
        TransportRow* row = p.transport();
        // Both controls appear only with video and a selected clip, so QTRY waits for them.
        QTRY_VERIFY(row->clipEndButton()->isVisible() && row->selectionLabel()->isVisible());
        QVERIFY(p.sidePanel()->isVisible());
        QTRY_VERIFY(row->nextKeyframeButton()->isVisible());
        // Laid out for the controls now shown.
        QWidget* group = row->findChild<QWidget*>("transportControls");
        // The group and the readout may grow after the new controls appear, so both checks retry
        // until layout settles.
        QTRY_VERIFY(group->width() >= group->sizeHint().width());
        QWidget* readout = row->findChild<QWidget*>("positionReadout");
        QTRY_VERIFY2(readout->width() >= readout->sizeHint().width(),
                     qPrintable(QString("%1 of %2").arg(readout->width()).arg(readout->sizeHint().width())));

        QList<QWidget*> controls;
        for (QToolButton* b : row->findChildren<QToolButton*>())
            if (b->isVisible()) controls.append(b);
        // 16 tool buttons are visible in this state: media loaded and a clip selected.
        QCOMPARE(controls.size(), 16);
        // Non-button widgets are added after the count, so they are not part of the 16.
        controls << row->volumeSlider() << row->findChild<QWidget*>("positionReadout")
                 << row->findChild<QWidget*>("previewZoomReadout");
        const QRect inside = row->rect();
        for (QWidget* w : controls) {
            QVERIFY2(w->isVisible(), qPrintable(w->objectName() + w->toolTip()));
            const QRect at = geometryIn(w, row);
            const QString name = w->objectName() + " " + w->toolTip();
            QVERIFY2(inside.contains(at), qPrintable(name));
            // Whole: not squeezed under what it asks for.
            QVERIFY2(w->width() >= w->minimumSizeHint().width(),
                     qPrintable(QString("%1: %2 x %3").arg(name).arg(w->width()).arg(w->height())));
            // Tool buttons must get their full preferred width; the other widgets only need their
            // minimum width.
            if (qobject_cast<QToolButton*>(w))
                QVERIFY2(w->width() >= w->sizeHint().width(),
                         qPrintable(QString("%1: %2 of %3").arg(name).arg(w->width()).arg(w->sizeHint().width())));
            for (QWidget* other : controls) {
                // A widget and its ancestor or descendant always overlap, so such pairs are
                // skipped.
                if (other == w || other->isAncestorOf(w) || w->isAncestorOf(other)) continue;
                QVERIFY2(!at.intersects(geometryIn(other, row)),
                         qPrintable(name + " overlaps " + other->objectName() + " " + other->toolTip()));
            }
        }
        // The volume control keeps a fixed width of 152 pixels at both window sizes.
        QCOMPARE(row->findChild<QWidget*>("volumeControl")->width(), 152);
        for (QLabel* label : {row->positionLabel(), row->selectionLabel()})
            QTRY_VERIFY2(
                label->width() >= label->sizeHint().width(),
                qPrintable(QString("%1: %2 of %3").arg(label->text()).arg(label->width()).arg(label->sizeHint().width())));
        // The row's order is kept: left to right, on one line or on two.
        const QList<QWidget*> order = {row->playButton(),
                                       row->clipPreviewButton(),
                                       row->muteButton(),
                                       row->volumeSlider(),
                                       row->seekButtons().first(),
                                       row->seekButtons().last(),
                                       row->previousKeyframeButton(),
                                       row->nextKeyframeButton(),
                                       row->clipStartButton(),
                                       row->clipEndButton(),
                                       row->findChild<QWidget*>("positionReadout"),
                                       row->findChild<QWidget*>("previewZoomOut"),
                                       row->findChild<QWidget*>("previewZoomIn"),
                                       row->sidePanelButton()};
        for (int i = 1; i < order.size(); ++i) {
            const QRect before = geometryIn(order[i - 1], row), at = geometryIn(order[i], row);
            // Two widgets share a line when their vertical spans overlap. A widget on the same
            // line must start to the right of the one before it; otherwise it must start below it,
            // which allows the row to wrap.
            const bool sameLine = at.top() < before.bottom() && before.top() < at.bottom();
            QVERIFY2(sameLine ? at.left() > before.left() : at.top() > before.bottom(), qPrintable(QString::number(i)));
        }
        saveShot(row, QStringLiteral("transport-row-%1x%2.png").arg(window.width()).arg(window.height()));
        saveShot(h.home.get(), QStringLiteral("home-clip-selected-%1x%2.png").arg(window.width()).arg(window.height()));
    }

    void wheelTurnsZoom_data()
    {
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<double>("zoom");
        // From 2.00x.
        QTest::newRow("away from the user") << QPoint(0, 120) << 0 << 2.25;
        QTest::newRow("towards the user") << QPoint(0, -120) << 0 << 1.75;
        // A horizontal delta with no modifier counts as a notch towards the user in either
        // direction. With Alt held, the same delta counts as a notch away.
        QTest::newRow("sideways right") << QPoint(120, 0) << 0 << 1.75;
        QTest::newRow("sideways left") << QPoint(-120, 0) << 0 << 1.75;
        QTest::newRow("Alt + wheel away (X11)") << QPoint(120, 0) << int(Qt::AltModifier) << 2.25;
        // A zero delta leaves the zoom unchanged.
        QTest::newRow("no amount") << QPoint(0, 0) << 0 << 2.0;
    }
    void wheelTurnsZoom()
    {
        QFETCH(QPoint, delta);
        QFETCH(int, modifiers);
        QFETCH(double, zoom);
        AreaHome h;
        auto p = h.probe();
        p.setVideo(true);
        QTRY_VERIFY(p.overlay() && p.overlay()->isVisible());
        // Four notches away, each 0.25 as the rows show, bring the zoom to the 2.00 that every row
        // starts from.
        for (int i = 0; i < 4; ++i) {
            QWheelEvent in(QPointF(50, 50), p.overlay()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                           Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            // sendEvent delivers the event at once, so the zoom can be compared without waiting.
            QCoreApplication::sendEvent(p.overlay(), &in);
        }
        QCOMPARE(p.zoom(), 2.0);
        QWheelEvent event(QPointF(50, 50), p.overlay()->mapToGlobal(QPointF(50, 50)), QPoint(), delta, Qt::NoButton,
                          Qt::KeyboardModifiers(modifiers), Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(p.overlay(), &event);
        QCOMPARE(p.zoom(), zoom);
    }
};

// Creates the application object that the widgets need and runs every private slot as a test.
QTEST_MAIN(HomePreviewAreaTest)
#include "test_home_preview_area.moc"
