/*
 * Widget tests for the timeline. Most build the real home screen, seed an hour of media and clips
 * through PellorinHomeProbe, and drive the TimelineView with mouse and wheel events sent straight
 * to it. The Screen fixture holds the temporary program directory, the home and the probe, and
 * turns media times into viewport x at the current zoom and scroll. Layout, model updates and
 * rebuilds may land after events are processed, so checks that depend on them wait with QTRY_*.
 * Paint tests sample pixels from grabbed images, and setting PELLORIN_SCREENSHOT_DIR also saves
 * screenshots.
 */
#include <QtTest>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWheelEvent>

#include "app/home/pellorin_home.h"
#include "app/reframe/reframe_strip.h"
#include "app/timeline/timeline_logic.h"
#include "app/timeline/timeline_view.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/overlay_dialog.h"
#include "support/home_fixture.h"
#include "support/home_probe.h"
#include "support/memory_settings_store.h"
#include "support/text_fit.h"

using namespace pellorin;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

constexpr qint64 kHourMs = 3'600'000;

// Builds a clip whose id is also its name, from whole milliseconds.
ClipItem clip(const QString& id, qint64 startMs, qint64 endMs)
{
    return ClipItem({.id = id, .start = milliseconds(startMs), .end = milliseconds(endMs), .name = id});
}

// Each call makes its own MemorySettingsStore, so every home starts from a fresh store.
HomeEnvironment quietEnvironment(const QString& programDir)
{
    return fixtures::homeEnvironment(programDir, std::make_shared<fixtures::MemorySettingsStore>());
}

// A shown home screen with a one-hour media and the given clips.
struct Screen {
    // Declared before home because home's initializer uses its path, and members are built in
    // declaration order; the probe likewise comes after the home it wraps.
    QTemporaryDir programDir;
    PellorinHome home;
    PellorinHomeProbe probe{home};

    // The window is shown before the media is seeded and the clips are set. The view's width
    // arrives only after layout, so tests wait on ready() before measuring.
    explicit Screen(const QList<ClipItem>& clips) : home(quietEnvironment(programDir.path()))
    {
        home.resize(1400, 800);
        home.show();
        probe.seedTimelineMedia(milliseconds(kHourMs));
        probe.setClips(clips);
    }
    // Ready once the viewport has a real width and the model carries the one-hour duration.
    bool ready() const { return probe.viewportWidth() > 100 && probe.timeline()->model().durationMs == kHourMs; }
    TimelineView* view() const { return probe.timeline(); }

    // Viewport x of a time, at the current zoom and scroll.
    double xOf(qint64 ms) const
    {
        // Content x at the current content width, minus the scroll offset, gives the position
        // inside the view.
        return timeline::xForTime(ms, kHourMs, probe.contentWidth()) - probe.timelineOffset();
    }
    // 30 px below the clip track top lands inside the track for hit testing.
    double trackY() const { return probe.clipTrackTop() + 30; }

    void mouse(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The global position is mapped from the view so both positions agree. sendEvent delivers
        // at once, so the effect can be checked as soon as the call returns.
        QMouseEvent event(type, pos, view()->mapToGlobal(pos), button, buttons, modifiers);
        QApplication::sendEvent(view(), &event);
    }
    void press(QPointF pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonPress, pos, button, button, modifiers);
    }
    // moveHeld reports the left button as down; moveFree reports none, and during a drag the view
    // treats that as a lost release.
    void moveHeld(QPointF pos) { mouse(QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton); }
    void moveFree(QPointF pos) { mouse(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton); }
    void release(QPointF pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The changing button is the left one, and no button stays down afterwards.
        mouse(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton, modifiers);
    }
    void wheel(QPointF pos, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Only the angle delta is set: the pixel delta is empty, there is no scroll phase, and the
        // delta is not inverted.
        QWheelEvent event(pos, view()->mapToGlobal(pos), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(view(), &event);
    }
};

// A clip with its portrait crop on and one fixed point at its start.
ClipItem portraitClip(const QString& id, qint64 startMs, qint64 endMs, const QString& name)
{
    // One locked point at time 0, with x 0.5 and easeInOut easing. Tests select such a clip and
    // then wait for the reframe strip.
    const ReframePoint point(
        {.id = QStringLiteral("p0"), .time = milliseconds(0), .x = 0.5, .easing = ReframeEasing::easeInOut, .locked = true});
    return ClipItem({.id = id,
                     .start = milliseconds(startMs),
                     .end = milliseconds(endMs),
                     .name = name,
                     .transform = ClipTransformSettings({.motionCropEnabled = true, .reframePoints = {point}})});
}

// The columns of `image` holding pixels unlike its left-most column's.
int paintedColumns(const QImage& image)
{
    // A column counts once when any row differs from that row's pixel in column 0. With column 0
    // as background, the count measures how wide the painted text really is.
    int columns = 0;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) != image.pixel(0, y)) {
                ++columns;
                break;
            }
        }
    }
    return columns;
}

// Does nothing unless PELLORIN_SCREENSHOT_DIR is set; when it is set, a failed save records a test
// failure.
void saveShot(QWidget* widget, const QString& name)
{
    const QString out = qEnvironmentVariable("PELLORIN_SCREENSHOT_DIR");
    if (!out.isEmpty()) QVERIFY(widget->grab().save(QDir(out).filePath(name)));
}

qint64 startOf(const ClipItem& c)
{
    return timeline::wholeMilliseconds(c.start());
}
qint64 endOf(const ClipItem& c)
{
    return timeline::wholeMilliseconds(c.end());
}

}  // namespace

class TestTimelineView : public QObject {
    Q_OBJECT
private slots:
    void clipsPaintTheirColours_data();
    void clipsPaintTheirColours();
    void playheadMoveRepaintsNoLayer();
    void durationZeroShowsNothing();
    void headerZoomControls();
    void statusPillMessages();
    void statusPillTextShowsAndSwitchesStayWhole_data();
    void statusPillTextShowsAndSwitchesStayWhole();
    void headerButtonsKeepTheirSizeBesideThePill_data();
    void headerButtonsKeepTheirSizeBesideThePill();
    void ctrlSwitchesTheHoverHitUnderAStillPointer();
    void hoverBubblesShowWhole_data();
    void hoverBubblesShowWhole();
    void reframeSpanDrawnWithNoPointInView();
    void actionBarTooltipsAndPlacement();
    void hoverBubbleNamesClipsUnderPointer();
    void clickSelectsAndShiftClickSeeks();
    void pressBecomesADragAtTwoPixelsInAnyDirection_data();
    void pressBecomesADragAtTwoPixelsInAnyDirection();
    void moveDragFollowsPointerAndRecordsOnce();
    void trimStopsHundredMillisecondsBeforeEnd();
    void wheelZoomsAboutPointer();
    void autoScrollRunsOnlyPastTheSide();
    void dialogOpenedMidDragEndsIt();
    void deletedClipEndsDrag();
    void moveWithoutButtonEndsDrag();
    void clipDeletedBetweenPressAndDrag();
    void rightPressOpensMenuAndErases();
    void oneHourWithPicturesAndFiftyClips();
};

void TestTimelineView::clipsPaintTheirColours_data()
{
    // Painting at device pixel ratios 1 and 2 checks the rounding of edges and corners at both.
    QTest::addColumn<double>("dpr");
    QTest::newRow("ratio 1") << 1.0;
    QTest::newRow("ratio 2") << 2.0;
}

void TestTimelineView::clipsPaintTheirColours()
{
    QFETCH(double, dpr);
    // 10 s over 1000 px: a wide clip (rounded corners), a 5 px clip (plain)
    // and a selected one.
    TimelineViewModel m;
    // The model is filled by hand, bypassing the home screen, and only the clip track band is
    // given a height.
    m.bands.clipTrack = 70;
    m.viewportWidth = 1000;
    m.contentWidth = 1000;
    m.durationMs = 10'000;
    m.positionMs = 9'500;
    // 10 s over 1000 px puts wide at x 100..300, narrow at 400..405 and chosen at 600..800. The
    // playhead at 9500 ms sits at x 950.
    m.clips = {clip("wide", 1000, 3000), clip("narrow", 4000, 4050), clip("chosen", 6000, 8000)};
    m.selectedIndex = 2;
    m.primary = 0xFF2080FF;
    m.tertiary = 0xFFFF8020;
    m.playhead = 0xFFEF5350;
    m.mediaBackground = 0xFF000000;
    TimelineView view;
    view.setModel(m);
    // The image is sized in device pixels and given the ratio, so paintBox works in the same 1000
    // × 70 logical coordinates at either ratio.
    QImage image(int(1000 * dpr), int(70 * dpr), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        view.paintBox(p, QRect(0, 0, 1000, 70));
    }
    // Sampling scales logical coordinates into device pixels.
    const auto at = [&](double x, double y) { return image.pixelColor(int(x * dpr), int(y * dpr)); };
    // A tolerance of 3 per channel absorbs antialiasing and rounding in the blends.
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
               std::abs(a.blue() - b.blue()) <= 3;
    };
    // The unselected fill is the tertiary colour 0xFF8020 (255, 128, 32) at 28 % over the black
    // media background.
    const QColor tertiaryFill(int(255 * 0.28), int(128 * 0.28), int(32 * 0.28));
    QVERIFY2(near(at(200, 35), tertiaryFill), qPrintable(at(200, 35).name()));
    QVERIFY(near(at(100.2, 35), QColor(0xFF8020)));    // outline at the left edge
    QVERIFY(near(at(100.3, 8.3), QColor(Qt::black)));  // the rounded corner leaves the background
    QVERIFY(near(at(200, 8.3), QColor(0xFF8020)));     // top outline
    // A 5 px clip is too narrow to be sure which part sits under the sample, so either fill or
    // outline passes.
    QVERIFY(near(at(402.5, 35), tertiaryFill) || near(at(402.5, 35), QColor(0xFF8020)));
    // The selected clip uses the primary colour 0x2080FF at 46 % over black instead.
    QVERIFY(near(at(700, 35), QColor(int(0x20 * 0.46), int(0x80 * 0.46), int(0xFF * 0.46))));
    QVERIFY(near(at(500, 35), QColor(Qt::black)));  // between clips
    QVERIFY(near(at(950, 35), QColor(0xEF5350)));   // the playhead
    QVERIFY(near(at(950, 2), QColor(0xEF5350)));    // the playhead spans the whole track
    QVERIFY(near(at(900, 2), QColor(Qt::black)));   // the background above the clips
}

void TestTimelineView::durationZeroShowsNothing()
{
    // Built without Screen because Screen's ready() waits for a one-hour duration.
    QTemporaryDir programDir;
    PellorinHome home(quietEnvironment(programDir.path()));
    PellorinHomeProbe probe{home};
    home.resize(1400, 800);
    home.show();
    probe.seedTimelineMedia(milliseconds(0));
    probe.setClips({clip("a", 0, 1000)});
    QTRY_VERIFY(probe.viewportWidth() > 100 && probe.timeline()->model().clips.size() == 1);
    // With zero-length media the slider keeps a maximum of 1 rather than 0.
    QCOMPARE(probe.slider()->maximum(), 1);
    // There is no playhead strip to repaint, and below, a hover over the clip shows no bubble.
    QVERIFY(probe.timeline()->playheadStrip(0).isEmpty());
    QMouseEvent move(QEvent::MouseMove, QPointF(5, probe.clipTrackTop() + 30),
                     probe.timeline()->mapToGlobal(QPointF(5, probe.clipTrackTop() + 30)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(probe.timeline(), &move);
    QVERIFY(!probe.hoverBubble()->isVisible());
}

void TestTimelineView::playheadMoveRepaintsNoLayer()
{
    Screen s({clip("a", 60'000, 120'000)});
    QTRY_VERIFY(s.ready());
    QTRY_VERIFY(s.view()->layerPaintCount() > 0);
    // A full repaint first, so the count starts from a settled layer.
    s.view()->repaint();
    const int paints = s.view()->layerPaintCount();
    // The player's position: only the playhead strips repaint, from the layer.
    for (int i = 1; i <= 10; ++i) {
        s.probe.movePlayhead(seconds(i * 60));
        s.view()->repaint(s.view()->playheadStrip(i * 60'000));
    }
    QCOMPARE(s.view()->layerPaintCount(), paints);
    // The strip is a narrow band around the playhead, at most 8 px wide.
    QCOMPARE(s.view()->playheadStrip(60'000).width() <= 8, true);
    // A clip change repaints the layer.
    s.probe.setClips({clip("a", 60'000, 180'000)});
    // setClips takes effect later, so the test waits until the model shows the new end.
    QTRY_COMPARE(endOf(s.view()->model().clips.first()), 180'000);
    s.view()->repaint();
    // The clip change repaints the layer exactly once.
    QCOMPARE(s.view()->layerPaintCount(), paints + 1);
    // An edit the layer does not draw (a crop, as a crop drag makes) leaves it.
    const QList<ClipItem> cropped{
        clip("a", 60'000, 180'000)
            .copyWith({.transform = ClipTransformSettings::defaults().copyWith({.cropLeft = 40, .cropEnabled = true})})};
    s.probe.setClips(cropped);
    // Waits for the pending rebuild, so the crop has reached the clips before the paint count is
    // checked.
    QTRY_VERIFY(!s.probe.rebuildPending());
    QCOMPARE(s.probe.clips().first().transform().cropLeft(), 40);
    s.view()->repaint();
    QCOMPARE(s.view()->layerPaintCount(), paints + 1);
}

void TestTimelineView::headerZoomControls()
{
    Screen s({});
    QTRY_VERIFY(s.ready());
    // Zoom starts at 1.0 with zoom-out disabled, since there is nothing smaller.
    QCOMPARE(s.probe.zoomLabel()->text(), QStringLiteral("1.0x"));
    QVERIFY(!s.probe.zoomOut()->isEnabled());
    QVERIFY(s.probe.zoomIn()->isEnabled());
    QCOMPARE(s.probe.zoomIn()->toolTip(), QStringLiteral("Zoom in timeline (Ctrl + Keypad +)"));
    // One click goes from 1.0 to 1.5; the label updates later, hence the wait.
    s.probe.zoomIn()->click();
    QTRY_COMPARE(s.probe.zoomLabel()->text(), QStringLiteral("1.5x"));
    QVERIFY(s.probe.zoomLabel()->font().bold());
    // 20 clicks are more than enough to reach the 8.0 cap, where zoom-in is disabled.
    for (int i = 0; i < 20; ++i) s.probe.zoomIn()->click();
    QTRY_COMPARE(s.probe.zoomLabel()->text(), QStringLiteral("8.0x"));
    QVERIFY(!s.probe.zoomIn()->isEnabled());
    QVERIFY(s.probe.zoomOut()->isEnabled());
    // Without a video stream the markers switch stays hidden.
    QVERIFY(!s.probe.keyframeSwitch()->isVisible());
}

void TestTimelineView::statusPillMessages()
{
    Screen s({});
    QTRY_VERIFY(s.ready());
    // No job runs yet, so the pill is hidden.
    QVERIFY(!s.probe.statusPill()->isVisible());
    s.probe.setWaveformJob(true, true);
    QTRY_VERIFY(s.probe.statusPill()->isVisible());
    QCOMPARE(s.probe.timelineStatusText(), QStringLiteral("Generating waveform"));
    // Switched off, the running job shows no message.
    s.probe.setWaveformJob(false, true);
    QTRY_VERIFY(!s.probe.statusPill()->isVisible());
}

void TestTimelineView::statusPillTextShowsAndSwitchesStayWhole_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("keyframes");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("whole");
    // At 1280 the pill gives way to the switches and elides its text; with
    // the fourth switch it has no room left for text at all.
    QTest::newRow("default window, waveform") << 1280 << 820 << false << true << false;
    QTest::newRow("default window, keyframes and waveform") << 1280 << 820 << true << false << false;
    // At 1920 × 1080 the joint message fits in full.
    QTest::newRow("full hd, keyframes and waveform") << 1920 << 1080 << true << true << true;
}

void TestTimelineView::statusPillTextShowsAndSwitchesStayWhole()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, keyframes);
    QFETCH(bool, shown);
    QFETCH(bool, whole);
    Screen s({});
    s.home.resize(width, height);
    // The keyframe scan adds its own text to the waveform's, joined by a middle dot with spaces.
    if (keyframes) {
        s.probe.setVideoWithKeyframes({seconds(1), seconds(2)});
        s.probe.setScanningKeyframes(true);
    }
    s.probe.setWaveformJob(true, true);
    QTRY_VERIFY(s.probe.statusPill()->isVisible());
    // The header is rebuilt after the jobs change, and measurements wait for that.
    QTRY_VERIFY(!s.probe.rebuildPending());
    const QString text = s.probe.timelineStatusText();
    QCOMPARE(text, keyframes ? QStringLiteral("Scanning keyframes  \u00b7  Generating waveform")
                             : QStringLiteral("Generating waveform"));
    ElidedLabel* label = s.probe.timelineStatusLabel();
    QWidget* pill = s.probe.statusPill();
    // advance is the text's natural width in the label's own font.
    const int advance = label->fontMetrics().horizontalAdvance(text);
    if (whole) {
        // The text's own width, or as far as the pill's cap of 360.
        QTRY_VERIFY2(label->width() >= advance || pill->width() == 360, qPrintable(QString::number(label->width())));
    } else {
        // When the text is not whole, the pill is narrower than it asks to be.
        QTRY_VERIFY(pill->width() < pill->sizeHint().width());
    }
    if (shown) {
        // Laid out with room, and painted there, not only set.
        QTRY_VERIFY2(label->width() >= std::min(advance, 80), qPrintable(QString::number(label->width())));
        const int room = std::min(advance, label->width());
        const int painted = paintedColumns(label->grab().toImage().convertToFormat(QImage::Format_ARGB32));
        // At least 60 % of that room must hold painted columns; the ratio leaves slack for blank
        // columns between glyphs and for elision.
        QVERIFY2(painted >= room * 6 / 10, qPrintable(QStringLiteral("%1 of %2").arg(painted).arg(room)));
    }
    // The pill never grows past 360 px.
    QVERIFY(pill->width() <= 360);
    for (QCheckBox* box : s.probe.switches()) {
        if (!box->isVisible()) continue;
        // A visible switch narrower than its size hint would cut its label.
        QVERIFY2(box->width() >= box->sizeHint().width(), qPrintable(box->text()));
    }
    if (width == 1280 && !keyframes) saveShot(s.probe.timelinePanel(), QStringLiteral("timeline-status-pill-1280.png"));
    if (width == 1920) saveShot(s.probe.timelinePanel(), QStringLiteral("timeline-status-pill-1920.png"));
}

void TestTimelineView::headerButtonsKeepTheirSizeBesideThePill_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("default window") << 1280 << 820;
    QTest::newRow("full hd") << 1920 << 1080;
}

// Fast Copy with every switch shown: while a job runs, only the status
// pill gives way; the icon buttons keep the size they have without it and
// the switches their whole labels.
void TestTimelineView::headerButtonsKeepTheirSizeBesideThePill()
{
    QFETCH(int, width);
    QFETCH(int, height);
    Screen s({});
    s.home.resize(width, height);
    s.probe.setVideoWithKeyframes({seconds(1), seconds(2)});
    s.probe.setWaveformJob(true, false);
    QTRY_VERIFY(!s.probe.rebuildPending());
    QTRY_VERIFY(s.probe.keyframeSwitch()->isVisible());
    const QList<QToolButton*> buttons{s.probe.undoButton(), s.probe.redoButton(), s.probe.zoomOut(), s.probe.zoomIn()};
    QList<QSize> idle;
    // Button sizes are recorded here, before the scan starts and before the pill is waited for.
    for (QToolButton* b : buttons) idle.append(b->size());

    s.probe.setScanningKeyframes(true);
    s.probe.setWaveformJob(true, true);
    QTRY_VERIFY(s.probe.statusPill()->isVisible());
    QTRY_VERIFY(!s.probe.rebuildPending());
    // Flushes posted layout events, so the geometry is final before sizes are compared.
    QCoreApplication::processEvents();
    for (int i = 0; i < buttons.size(); ++i) {
        QToolButton* b = buttons[i];
        // A compact square, the same with the pill as without it.
        QCOMPARE(b->size(), idle[i]);
        QCOMPARE(b->width(), b->height());
    }
    // The pill's text may shorten; nothing else may.
    QStringList cut = fixtures::cutTexts(s.probe.timelineHeader());
    // Entries from ElidedLabel, the pill's label, are removed; any entry left is a shortened text
    // elsewhere in the header.
    cut.removeIf([](const QString& line) { return line.startsWith(QLatin1String("pellorin::ElidedLabel")); });
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n"))));
    for (QCheckBox* box : s.probe.switches()) QVERIFY2(box->isVisible(), qPrintable(box->text()));
    // Nothing is pushed past the header's end.
    QVERIFY(s.probe.timelineHeader()->width() >= s.probe.timelineHeader()->minimumSizeHint().width());
    // The panel's right edge must stay inside the window.
    QVERIFY(s.probe.timelinePanel()->geometry().right() < s.home.width());
    QVERIFY(s.probe.statusPill()->width() <= s.probe.statusPill()->sizeHint().width());
    if (width == 1280) saveShot(s.probe.timelinePanel(), QStringLiteral("timeline-header-1280x820-job-running.png"));
}

void TestTimelineView::ctrlSwitchesTheHoverHitUnderAStillPointer()
{
    Screen s({clip("a", 600'000, 1'800'000)});
    QTRY_VERIFY(s.ready());
    s.home.activateWindow();
    // The window must be active so the key events below reach its focus widget.
    QVERIFY(QTest::qWaitForWindowActive(&s.home));
    // The pointer rests on the clip's start at 600 s, which hit-tests as a start resize.
    s.moveFree(QPointF(s.xOf(600'000), s.trackY()));
    QCOMPARE(s.probe.hoverHit()->hitMode, TimelineDragMode::resizeStart);
    QCOMPARE(s.view()->cursor().shape(), Qt::SizeHorCursor);

    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &s.home;
    // Pressing Ctrl without moving the pointer redoes the hit: the edge becomes a move, with the
    // four-way cursor.
    QTest::keyPress(target, Qt::Key_Control, Qt::ControlModifier);
    QCOMPARE(s.probe.hoverHit()->hitMode, TimelineDragMode::moveClip);
    QCOMPARE(s.view()->cursor().shape(), Qt::SizeAllCursor);
    // The cursor must stay the same through the rebuild that follows.
    QTRY_VERIFY(!s.probe.rebuildPending());
    QCOMPARE(s.view()->cursor().shape(), Qt::SizeAllCursor);

    // Releasing Ctrl gives the resize hit and its cursor back.
    QTest::keyRelease(target, Qt::Key_Control, Qt::NoModifier);
    QCOMPARE(s.probe.hoverHit()->hitMode, TimelineDragMode::resizeStart);
    QCOMPARE(s.view()->cursor().shape(), Qt::SizeHorCursor);
}

void TestTimelineView::hoverBubblesShowWhole_data()
{
    QTest::addColumn<bool>("thumbnails");
    QTest::addColumn<QSize>("window");
    QTest::newRow("thumbnail band off") << false << QSize(1280, 820);
    QTest::newRow("thumbnail band on") << true << QSize(1920, 1080);
}

void TestTimelineView::hoverBubblesShowWhole()
{
    QFETCH(bool, thumbnails);
    QFETCH(QSize, window);
    // The portrait clip plus four clips starting from 650 s put five clips under 700 s.
    QList<ClipItem> clips{portraitClip("a", 600'000, 1'800'000, QStringLiteral("opening scene"))};
    for (int i = 0; i < 4; ++i) clips.append(clip(QStringLiteral("over_%1").arg(i), 650'000 + i * 1000, 900'000));
    Screen s(clips);
    s.home.resize(window);
    s.probe.setThumbnailBand(thumbnails);
    s.probe.setSelected(0);
    s.probe.refreshTimeline();
    QTRY_VERIFY(s.ready());
    QTRY_VERIFY(s.probe.reframeStrip() && s.probe.reframeStrip()->isVisible());
    QTRY_VERIFY(!s.probe.rebuildPending());
    // The screen is laid out for the window: the timeline ends inside it.
    QTRY_VERIFY(s.probe.timelinePanel()->width() > window.width() / 2 &&
                s.probe.timelinePanel()->height() >= s.probe.timelinePanel()->minimumSizeHint().height() &&
                s.probe.timelinePanel()->mapTo(&s.home, QPoint(0, s.probe.timelinePanel()->height())).y() <=
                    s.home.height());

    // Whole: not cut by the timeline box or anything else it stands in.
    const auto whole = [](QWidget* bubble) {
        // Whole means visible, covered nowhere, and entirely inside its top-level window's
        // rectangle.
        return bubble->isVisible() && bubble->visibleRegion().intersected(bubble->rect()) == QRegion(bubble->rect()) &&
               bubble->window()->rect().contains(QRect(bubble->mapTo(bubble->window(), QPoint(0, 0)), bubble->size()));
    };
    s.probe.hoverReframePoint(QStringLiteral("p0"));
    QLabel* reframe = s.probe.reframeHoverBubble();
    QVERIFY(whole(reframe));
    QVERIFY(reframe->text().startsWith(QStringLiteral("opening scene\nTime ")));
    // It stands just above the strip, growing upward.
    const int stripTop = s.probe.reframeStrip()->mapTo(s.home.window(), QPoint(0, 0)).y();
    const int bubbleBottom = reframe->mapTo(s.home.window(), QPoint(0, reframe->height())).y();
    // The bubble's bottom sits 2 px above the strip's top.
    QCOMPARE(bubbleBottom, stripTop - 2);
    if (!thumbnails) saveShot(&s.home, QStringLiteral("timeline-reframe-bubble-1280.png"));
    // An empty id ends the reframe hover, so the clip bubble is tested on its own.
    s.probe.hoverReframePoint(QString());

    // Five clips under the pointer: four lines, all shown.
    s.moveFree(QPointF(s.xOf(700'000), s.trackY()));
    QTRY_VERIFY(s.probe.hoverBubble()->isVisible());
    // Five clips give four lines, so three line breaks.
    QCOMPARE(s.probe.hoverBubble()->text().count(QLatin1Char('\n')), 3);
    // Wide enough for its longest line in the font it paints with.
    int longest = 0;
    for (const QString& line : s.probe.hoverBubble()->text().split(QLatin1Char('\n')))
        longest = std::max(longest, s.probe.hoverBubble()->fontMetrics().horizontalAdvance(line));
    // The contents rectangle must fit the longest line, so the label neither cuts nor wraps it.
    QVERIFY2(s.probe.hoverBubble()->contentsRect().width() >= longest,
             qPrintable(QStringLiteral("%1 for %2").arg(s.probe.hoverBubble()->contentsRect().width()).arg(longest)));
    QVERIFY(whole(s.probe.hoverBubble()));
    if (!thumbnails) saveShot(&s.home, QStringLiteral("timeline-clip-bubble-1280.png"));
}

void TestTimelineView::reframeSpanDrawnWithNoPointInView()
{
    // The clip's only point, at its start, is scrolled out of view.
    Screen s({portraitClip("a", 300'000, 2'400'000, QStringLiteral("a"))});
    s.home.resize(1280, 820);
    s.probe.setSelected(0);
    s.probe.refreshTimeline();
    QTRY_VERIFY(s.ready());
    s.probe.changeTimelineZoom(7);
    QTRY_COMPARE(s.probe.timelineZoom(), 8.0);
    // The view shows one eighth of the hour around 30 min, 1575..2025 s, which lies well past the
    // point at 300 s but inside the clip, which runs to 2400 s.
    s.probe.setTimelineOffset(s.probe.contentWidth() / 2 - s.probe.viewportWidth() / 2);
    QTRY_VERIFY(!s.probe.rebuildPending());
    ReframeStrip* strip = s.probe.reframeStrip();
    QTRY_VERIFY(strip->isVisible());
    // No marker is in view, so any line drawn comes from the span alone.
    QVERIFY(strip->model().markers.isEmpty());
    QTRY_VERIFY(s.probe.timelinePanel()->height() >=
                s.probe.timelinePanel()->minimumSizeHint().height());  // laid out with the strip

    const QImage shot = strip->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const int mid = shot.height() / 2;
    // The span line is 3 px wide about the middle; the base line 1 px.
    const QColor beside = shot.pixelColor(shot.width() / 2, mid + 1);
    const QColor away = shot.pixelColor(shot.width() / 2, 1);
    QVERIFY2(beside != away, qPrintable(beside.name(QColor::HexArgb) + QLatin1Char(' ') + away.name(QColor::HexArgb)));
    saveShot(s.probe.timelinePanel(), QStringLiteral("timeline-reframe-span-1280.png"));
}

void TestTimelineView::actionBarTooltipsAndPlacement()
{
    Screen s({clip("a", 60'000, 120'000)});
    QTRY_VERIFY(s.ready());
    // The action bar shows as soon as there is a clip, but the delete button needs a selection.
    QTRY_VERIFY(s.probe.actionBar()->isVisible());
    QVERIFY(!s.probe.deleteClipButton()->isVisible());
    QCOMPARE(s.probe.newClipButton()->toolTip(), QStringLiteral("New Clip (Insert)"));
    s.probe.setSelected(0);
    s.probe.refreshTimeline();
    QTRY_VERIFY(s.probe.deleteClipButton()->isVisible());
    QCOMPARE(s.probe.deleteClipButton()->toolTip(), QStringLiteral("Delete selected clip (Delete)"));
    QCOMPARE(s.probe.portraitCropButton()->toolTip(), QStringLiteral("Enable Portrait crop (P)"));
    // Playhead at the start: left edge at 0; at the end: right edge at the viewport's.
    s.probe.movePlayhead(milliseconds(0));
    // With the playhead at 0, the bar is clamped to the left edge.
    QCOMPARE(s.probe.actionBar()->x(), 0);
    s.probe.movePlayhead(milliseconds(kHourMs));
    // geometry().right() is the last pixel column, so +1 gives the right edge.
    QCOMPARE(s.probe.actionBar()->geometry().right() + 1, int(s.probe.viewportWidth()));
}

void TestTimelineView::hoverBubbleNamesClipsUnderPointer()
{
    QList<ClipItem> clips;
    // The clips start 1 s apart from 600 s and all end at 900 s, so all five lie under 700 s.
    for (int i = 0; i < 5; ++i) clips.append(clip(QStringLiteral("clip_%1").arg(i + 1), 600'000 + i * 1000, 900'000));
    Screen s(clips);
    QTRY_VERIFY(s.ready());
    s.moveFree(QPointF(s.xOf(700'000), s.trackY()));
    QTRY_VERIFY(s.probe.hoverBubble()->isVisible());
    const QStringList lines = s.probe.hoverBubble()->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 4);
    // Long media still uses HH:MM:SS.mmm: 600 s is 00:10:00.000.
    QCOMPARE(lines.first(), QStringLiteral("clip_1: 00:10:00.000 - 00:15:00.000 (00:05:00.000)"));
    QVERIFY(lines.last().endsWith(QChar(0x2026)));
    // Plain text, so clip names are never read as markup.
    QCOMPARE(s.probe.hoverBubble()->textFormat(), Qt::PlainText);
    // Above the clip track: no bubble.
    s.moveFree(QPointF(s.xOf(700'000), 2));
    QVERIFY(!s.probe.hoverBubble()->isVisible());
}

void TestTimelineView::clickSelectsAndShiftClickSeeks()
{
    Screen s({clip("a", 600'000, 1'200'000)});
    QTRY_VERIFY(s.ready());
    // The centre of the 600..1200 s clip.
    const QPointF onClip(s.xOf(900'000), s.trackY());
    s.press(onClip);
    s.release(onClip);
    QCOMPARE(s.probe.selected(), std::optional<int>(0));
    // Shift+click seeks and keeps the selection.
    const QPointF later(s.xOf(2'400'000), s.trackY());
    s.press(later, Qt::ShiftModifier);
    s.release(later, Qt::ShiftModifier);
    QCOMPARE(s.probe.selected(), std::optional<int>(0));
    // The seek may land anywhere within one pixel's worth of time, kHourMs / contentWidth ms.
    QVERIFY(std::abs(s.probe.positionMs() - 2'400'000) <= kHourMs / s.probe.contentWidth());
    // A click on empty track clears the selection.
    s.press(later);
    s.release(later);
    QCOMPARE(s.probe.selected(), std::nullopt);
}

void TestTimelineView::pressBecomesADragAtTwoPixelsInAnyDirection_data()
{
    QTest::addColumn<QPointF>("travel");
    QTest::addColumn<bool>("drags");
    // The threshold is a straight-line distance: 1 and √2 ≈ 1.41 stay taps, while 2 and 1.5√2 ≈
    // 2.12 become drags.
    QTest::newRow("one pixel") << QPointF(1, 0) << false;
    QTest::newRow("diagonal under two") << QPointF(1, 1) << false;
    QTest::newRow("two sideways") << QPointF(2, 0) << true;
    QTest::newRow("two upward") << QPointF(0, -2) << true;
    QTest::newRow("diagonal past two") << QPointF(1.5, 1.5) << true;
}

void TestTimelineView::pressBecomesADragAtTwoPixelsInAnyDirection()
{
    QFETCH(QPointF, travel);
    QFETCH(bool, drags);
    Screen s({clip("a", 600'000, 1'200'000)});
    QTRY_VERIFY(s.ready());
    const QPointF from(s.xOf(900'000), s.trackY());
    s.press(from);
    s.moveHeld(from + travel);
    QCOMPARE(s.probe.timelineDragging(), drags);
    s.release(from + travel);
    // A release always ends the drag state.
    QVERIFY(!s.probe.timelineDragging());
    // A tap and a drag on the clip both select it.
    QCOMPARE(s.probe.selected(), std::optional<int>(0));
}

void TestTimelineView::moveDragFollowsPointerAndRecordsOnce()
{
    Screen s({clip("a", 600'000, 1'200'000), clip("b", 2'000'000, 2'100'000)});
    QTRY_VERIFY(s.ready());
    // Milliseconds per content pixel at zoom 1.
    const double msPerPx = kHourMs / s.probe.contentWidth();
    const QPointF from(s.xOf(900'000), s.trackY());
    s.press(from);
    // 100 one-pixel moves: the press becomes a move drag past the threshold and follows every
    // step.
    for (int i = 1; i <= 100; ++i) s.moveHeld(from + QPointF(i, 0));
    QCOMPARE(s.probe.timelineDragMode(), std::optional<TimelineDragMode>(TimelineDragMode::moveClip));
    QCOMPARE(s.probe.selected(), std::optional<int>(0));
    s.release(from + QPointF(100, 0));
    QCOMPARE(s.probe.timelineDragMode(), std::nullopt);
    const ClipItem moved = s.probe.clips()[0];
    // The start moves by 100 px worth of time, give or take 1 ms, and the 600 000 ms length is
    // unchanged.
    QVERIFY(std::abs(startOf(moved) - (600'000 + 100 * msPerPx)) <= 1);
    QCOMPARE(endOf(moved) - startOf(moved), 600'000);
    // The whole drag is one undo step, and undoing it restores the original start.
    QCOMPARE(s.probe.undoCount(), 1);
    s.probe.undo();
    QCOMPARE(startOf(s.probe.clips()[0]), 600'000);
}

void TestTimelineView::trimStopsHundredMillisecondsBeforeEnd()
{
    // 3 s clip at zoom 8: the start edge dragged past the end stops 100 ms before it.
    Screen s({clip("a", 1'800'000, 1'803'000)});
    QTRY_VERIFY(s.ready());
    s.probe.setSelected(0);
    s.probe.changeTimelineZoom(7);
    QTRY_COMPARE(s.probe.timelineZoom(), 8.0);
    // The zoomed view must show the start edge with 100 px to spare on both sides before the
    // press.
    QTRY_VERIFY(s.xOf(1'800'000) > 100 && s.xOf(1'800'000) < s.probe.viewportWidth() - 100);
    const QPointF from(s.xOf(1'800'000), s.trackY());
    s.press(from);
    // 40 px at zoom 8 carries the start well past the 3 s clip's end, so it is clamped.
    for (int i = 1; i <= 40; ++i) s.moveHeld(from + QPointF(i, 0));
    s.release(from + QPointF(40, 0));
    QCOMPARE(startOf(s.probe.clips()[0]), 1'802'900);
    QCOMPARE(endOf(s.probe.clips()[0]), 1'803'000);
}

void TestTimelineView::wheelZoomsAboutPointer()
{
    Screen s({});
    QTRY_VERIFY(s.ready());
    const double vw = s.probe.viewportWidth();
    // Zero and horizontal deltas do nothing.
    s.wheel(QPointF(vw * 0.6, s.trackY()), QPoint(0, 0));
    s.wheel(QPointF(vw * 0.6, s.trackY()), QPoint(120, 0));
    QCOMPARE(s.probe.timelineZoom(), 1.0);
    // Away from the user over 60 %: zoom 1.5 with the 60 % time in the middle.
    s.wheel(QPointF(vw * 0.6, s.trackY()), QPoint(0, 120));
    QCOMPARE(s.probe.timelineZoom(), 1.5);
    // The time that was at 60 % now sits mid-view: (offset + vw / 2) / contentWidth ≈ 0.6.
    QVERIFY(std::abs((s.probe.timelineOffset() + vw / 2) / s.probe.contentWidth() - 0.6) < 1e-3);
    // X11's Alt+wheel arrives horizontal.
    s.wheel(QPointF(vw * 0.5, s.trackY()), QPoint(120, 0), Qt::AltModifier);
    QCOMPARE(s.probe.timelineZoom(), 2.0);
    // Towards the user zooms out; two halves make one step.
    s.wheel(QPointF(vw * 0.5, s.trackY()), QPoint(0, -60));
    QCOMPARE(s.probe.timelineZoom(), 2.0);
    s.wheel(QPointF(vw * 0.5, s.trackY()), QPoint(0, -60));
    // The second half completes one step out.
    QCOMPARE(s.probe.timelineZoom(), 1.5);
}

void TestTimelineView::autoScrollRunsOnlyPastTheSide()
{
    // A clip wider than the view at zoom 3.
    Screen s({clip("wide", 0, 2'400'000)});
    QTRY_VERIFY(s.ready());
    s.probe.changeTimelineZoom(2);
    QTRY_COMPARE(s.probe.timelineZoom(), 3.0);
    s.probe.setTimelineOffset(0);
    QTRY_COMPARE(s.probe.timelineOffset(), 0.0);
    const double vw = s.probe.viewportWidth();
    const QPointF mid(vw / 2, s.trackY());
    s.press(mid);
    // 3 px passes the 2 px drag threshold.
    s.moveHeld(mid + QPointF(3, 0));
    QCOMPARE(s.probe.timelineDragMode(), std::optional<TimelineDragMode>(TimelineDragMode::moveClip));
    // Mid-view: the clip follows, nothing scrolls.
    QVERIFY(!s.probe.autoScrolling());
    // The clip started at 0, so a positive start shows that it followed the pointer.
    QVERIFY(startOf(s.probe.clips()[0]) > 0);
    // Past the right side: the scroll starts at the speed of its depth.
    s.moveHeld(QPointF(vw + 1, s.trackY()));
    QVERIFY(s.probe.autoScrolling());
    // 1 px past the side gives 92.8, the same as the logic table's row.
    QCOMPARE(s.probe.autoScrollVelocity(), 92.8);
    // The scroll runs over time, so the offset grows only after waiting.
    QTRY_VERIFY(s.probe.timelineOffset() > 0);
    // Back in mid-view: it stops.
    s.moveHeld(QPointF(vw / 2, s.trackY()));
    QVERIFY(!s.probe.autoScrolling());
    s.release(QPointF(vw / 2, s.trackY()));
}

void TestTimelineView::dialogOpenedMidDragEndsIt()
{
    Screen s({clip("a", 600'000, 700'000)});
    QTRY_VERIFY(s.ready());
    s.probe.changeTimelineZoom(2);
    QTRY_COMPARE(s.probe.timelineZoom(), 3.0);
    // Scrolls so the clip's start, at 600 s, sits 100 px inside the view's left side.
    s.probe.setTimelineOffset(s.probe.contentWidth() * 600'000 / kHourMs - 100);
    QTRY_VERIFY(s.xOf(650'000) > 0 && s.xOf(650'000) < s.probe.viewportWidth());
    const QPointF from(s.xOf(650'000), s.trackY());
    s.press(from);
    s.moveHeld(from + QPointF(5, 0));
    // 40 px past the right side starts auto-scroll.
    s.moveHeld(QPointF(s.probe.viewportWidth() + 40, s.trackY()));
    QVERIFY(s.probe.autoScrolling());
    // Parented to the home, so Qt deletes the dialog with it.
    auto* dialog = new OverlayDialog(&s.home);
    dialog->setTitle(QStringLiteral("Clip settings"));
    dialog->open();
    // The release never comes: the drag ends and the timer stops.
    QTRY_COMPARE(s.probe.timelineDragMode(), std::nullopt);
    QVERIFY(!s.probe.autoScrolling());
    const qint64 start = startOf(s.probe.clips()[0]);
    // A held move after the dialog opened must not edit the clip.
    s.moveHeld(QPointF(s.probe.viewportWidth() - 10, s.trackY()));
    QCOMPARE(startOf(s.probe.clips()[0]), start);
    // Closes the dialog before teardown.
    dialog->reject();
}

void TestTimelineView::deletedClipEndsDrag()
{
    Screen s({clip("a", 600'000, 900'000), clip("b", 1'000'000, 1'300'000)});
    QTRY_VERIFY(s.ready());
    const QPointF from(s.xOf(750'000), s.trackY());
    s.press(from);
    s.moveHeld(from + QPointF(10, 0));
    // Dragging selects the pressed clip.
    QCOMPARE(s.probe.selected(), std::optional<int>(0));
    // Alt+Delete deletes the dragged clip; the drag must not take the next one.
    s.probe.deleteSelectedClip();
    QCOMPARE(s.probe.clips().size(), 1);
    // After the delete, clip b sits at index 0, and this move must end the drag rather than move
    // b.
    s.moveHeld(from + QPointF(60, 0));
    QCOMPARE(s.probe.timelineDragMode(), std::nullopt);
    // b keeps its 1 000 000 ms start through both the move and the release.
    QCOMPARE(startOf(s.probe.clips()[0]), 1'000'000);
    s.release(from + QPointF(60, 0));
    QCOMPARE(startOf(s.probe.clips()[0]), 1'000'000);
}

void TestTimelineView::clipDeletedBetweenPressAndDrag()
{
    Screen s({clip("a", 600'000, 900'000)});
    QTRY_VERIFY(s.ready());
    const QPointF from(s.xOf(750'000), s.trackY());
    // Only a press so far; the pointer has not moved far enough to become a drag.
    s.press(from);
    s.probe.setSelected(0);
    s.probe.deleteSelectedClip();
    s.moveHeld(from + QPointF(10, 0));
    // With the pressed clip gone, moving turns into a scroll drag.
    QCOMPARE(s.probe.timelineDragMode(), std::optional<TimelineDragMode>(TimelineDragMode::scroll));
    s.release(from + QPointF(10, 0));
    QVERIFY(s.probe.clips().isEmpty());
}

void TestTimelineView::moveWithoutButtonEndsDrag()
{
    Screen s({clip("a", 600'000, 900'000)});
    QTRY_VERIFY(s.ready());
    const QPointF from(s.xOf(750'000), s.trackY());
    s.press(from);
    s.moveHeld(from + QPointF(20, 0));
    const qint64 start = startOf(s.probe.clips()[0]);
    QVERIFY(start > 600'000);
    // A move with no button held ends the drag where it stands. The edit made so far is kept and
    // recorded once.
    s.moveFree(from + QPointF(80, 0));  // the release went elsewhere
    QCOMPARE(s.probe.timelineDragMode(), std::nullopt);
    QCOMPARE(startOf(s.probe.clips()[0]), start);
    QCOMPARE(s.probe.undoCount(), 1);
}

void TestTimelineView::rightPressOpensMenuAndErases()
{
    Screen s({clip("a", 600'000, 900'000), clip("b", 1'000'000, 1'300'000)});
    QTRY_VERIFY(s.ready());
    // A right press mid-drag ends the drag and opens the menu on the clip under it.
    const QPointF from(s.xOf(750'000), s.trackY());
    s.press(from);
    s.moveHeld(from + QPointF(10, 0));
    const QPointF onB(s.xOf(1'150'000), s.trackY());
    // A right press on b, index 1, while a is being dragged.
    s.press(onB, Qt::NoModifier, Qt::RightButton);
    QCOMPARE(s.probe.timelineDragMode(), std::nullopt);
    QCOMPARE(s.probe.selected(), std::optional<int>(1));
    // The menu is found by its object name among the home's children.
    QMenu* menu = s.home.findChild<QMenu*>(QStringLiteral("timelineClipMenu"));
    QVERIFY(menu);
    QStringList texts;
    for (QAction* action : menu->actions()) texts.append(action->text());
    QCOMPARE(texts, (QStringList{"Clip settings", "Duplicate clip", "Erase clip"}));
    // The last action, "Erase clip", removes b.
    menu->actions().last()->trigger();
    menu->close();
    QCOMPARE(s.probe.clips().size(), 1);
    QCOMPARE(s.probe.clips()[0].id(), QStringLiteral("a"));
}

void TestTimelineView::oneHourWithPicturesAndFiftyClips()
{
    QTemporaryDir dir;
    // Fake thumbnails (a hue each) and a waveform-like picture.
    QList<QString> thumbnails;
    // Twelve 320 × 180 JPEG images, each a vertical gradient and a disc with its own hue, give
    // saturated pixels to look for later.
    for (int i = 0; i < 12; ++i) {
        QImage image(320, 180, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient sky(0, 0, 0, 180);
        sky.setColorAt(0, QColor::fromHsv(i * 30, 120, 220));
        sky.setColorAt(1, QColor::fromHsv(i * 30 + 20, 200, 90));
        p.fillRect(image.rect(), sky);
        p.setBrush(QColor::fromHsv((i * 30 + 180) % 360, 160, 240));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(80 + i * 15, 100), 40, 40);
        p.end();
        const QString path = dir.filePath(QStringLiteral("thumb_%1.jpg").arg(i));
        QVERIFY(image.save(path));
        thumbnails.append(path);
    }
    // A 4000 × 120 transparent image with translucent bars centred on row 60; each column's
    // half-height comes from products of sines and cosines, so the heights vary along x.
    QImage wave(4000, 120, QImage::Format_ARGB32);
    wave.fill(Qt::transparent);
    for (int x = 0; x < wave.width(); ++x) {
        const double level = 0.25 + 0.7 * std::abs(std::sin(x * 0.013) * std::cos(x * 0.0021));
        const int half = int(level * 60 * (0.6 + 0.4 * std::abs(std::sin(x * 0.37))));
        for (int y = 60 - half; y < 60 + half; ++y) wave.setPixelColor(x, y, QColor(120, 200, 255, 150));
    }
    const QString wavePath = dir.filePath(QStringLiteral("waveform.png"));
    QVERIFY(wave.save(wavePath));

    QList<ClipItem> clips;
    for (int i = 0; i < 50; ++i) {
        // The clips sit 70 s apart, shifted by 0, 9 or 18 s (i mod 3), and last 25 s plus 0 to 48
        // s (i mod 5).
        const qint64 start = qint64(i) * 70'000 + (i % 3) * 9'000;
        clips.append(clip(QStringLiteral("clip_%1").arg(i + 1), start, start + 25'000 + (i % 5) * 12'000));
    }
    QList<std::chrono::microseconds> keyframes;
    // A keyframe every 2 s: 1800 of them cover the hour.
    for (int i = 0; i < 1800; ++i) keyframes.append(seconds(i * 2));

    Screen s(clips);
    s.home.resize(1900, 900);
    s.probe.setVideoWithKeyframes(keyframes);
    s.probe.setPictures(thumbnails, wavePath);
    s.probe.setSelected(20);
    // Clip 20 runs 1 418 000..1 443 000 ms (20 × 70 s + 18 s, length 25 s), so the playhead at 1
    // 430 000 ms lies on it.
    s.probe.movePlayhead(milliseconds(1'420'000 + 10'000));
    QTRY_VERIFY(s.ready());
    QTRY_VERIFY(s.probe.waveformLoaded());
    // Waits until all 12 thumbnails and the keyframes have reached the model.
    QTRY_VERIFY(s.view()->model().thumbnails.size() == 12 && !s.view()->model().keyframes.isEmpty());
    // The thumbnail band made the view taller: the panel takes its new
    // height once the layouts have run.
    QWidget* panel = s.probe.timelinePanel();
    // Waits until the panel contains the view's bottom-right corner.
    QTRY_VERIFY(panel->rect().contains(s.view()->mapTo(panel, s.view()->rect().bottomRight())));
    QVERIFY(s.probe.keyframeSwitch()->isVisible());
    // Clip 40 runs 2 809 000..2 834 000 ms, so 2 821 000 ms points at it.
    s.moveFree(QPointF(s.xOf(40 * 70'000 + 9'000 + 12'000), s.trackY()));
    QTRY_VERIFY(s.probe.hoverBubble()->isVisible());

    const QImage shot = s.probe.timelinePanel()->grab().toImage();
    // The playhead's colour stands in the clip track at the playhead.
    const QPoint playhead = s.view()->mapTo(s.probe.timelinePanel(), QPoint(int(std::lround(s.xOf(1'430'000))),
                                                                            int(s.probe.clipTrackTop() + 60)));
    // The playhead colour 0xEF5350 is expected exactly, 60 px into the clip track at the rounded
    // playhead x.
    QCOMPARE(shot.pixelColor(playhead).rgb(), QColor(0xEF5350).rgb());
    // The thumbnail band shows pictures, not the empty text.
    const QPoint thumb = s.view()->mapTo(s.probe.timelinePanel(), QPoint(20, 20));
    // A saturation above 40 shows that a picture is drawn rather than grey text.
    QVERIFY(shot.pixelColor(thumb).saturation() > 40);

    const QString out = qEnvironmentVariable("PELLORIN_SCREENSHOT_DIR");
    if (!out.isEmpty()) QVERIFY(shot.save(QDir(out).filePath(QStringLiteral("timeline.png"))));

    // Zoomed about the selected clip: rounded clips, one marker per keyframe.
    s.probe.changeTimelineZoom(3);
    // After this call the content is four times the viewport, as the wait checks.
    QTRY_COMPARE(s.view()->model().contentWidth, s.probe.viewportWidth() * 4);
    // Clip 21 runs 1 470 000..1 507 000 ms (length 25 s + 12 s), so 1 482 000 ms is on it.
    s.moveFree(QPointF(s.xOf(21 * 70'000 + 12'000), s.trackY()));
    QTRY_VERIFY(s.probe.hoverBubble()->isVisible());
    const QImage zoomed = s.probe.timelinePanel()->grab().toImage();
    if (!out.isEmpty()) QVERIFY(zoomed.save(QDir(out).filePath(QStringLiteral("timeline-zoom-4.png"))));
}

// QTEST_MAIN builds a QApplication, which widgets need.
QTEST_MAIN(TestTimelineView)
#include "test_timeline_view.moc"
