/*
 * Builds the home screen's timeline panel and keeps it in step with the editor's state. The panel
 * holds a header of switches, undo/redo and zoom controls and a status pill, a TimelineView that
 * draws a model, a floating action bar, a hover bubble and a seek slider. buildTimelinePanel makes
 * the widgets once and wires their signals to PellorinHome methods. refreshTimeline then reads the
 * clips, selection, preview position, m_timelineState and the current theme, works out geometry
 * through the timeline helpers, and pushes the result into the widgets. The scroll offset lives in
 * m_timelineScrollController, and each change to it runs refreshTimeline again through
 * offsetChanged. The pointer-host methods answer queries from m_timelinePointer, which receives
 * the view's mouse events.
 */
#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

#include "app/home/pellorin_home.h"
#include "app/theme/app_theme.h"
#include "app/theme/icons.h"
#include "app/theme/theme_style.h"
#include "app/timeline/timeline_logic.h"
#include "app/timeline/timeline_view.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/overlay_dialog.h"
#include "app/widgets/panel_widgets.h"
#include "app/widgets/spinner.h"

namespace pellorin {

namespace tl = timeline;
using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

// Read on each call, so colours always come from the theme last passed to ApplicationTheme::apply,
// with no copy to go stale.
const ColorScheme& scheme()
{
    return ApplicationTheme::current().scheme;
}

// QColor::HexArgb gives "#aarrggbb", which style sheets accept with alpha; for example 0xFF112233
// becomes "#ff112233".
QString hex(quint32 argb)
{
    return argbColor(argb).name(QColor::HexArgb);
}

// The ID selector matches only the object named timelinePanel, so the background and border do not
// cascade onto the QFrames and widgets inside it.
QString timelinePanelStyleSheet()
{
    const ThemeData& theme = ApplicationTheme::current();
    return QStringLiteral("#timelinePanel { background: %1; border: 1px solid %2; border-radius: 12px; }")
        .arg(hex(theme.scheme.surfaceContainerLow), hex(theme.scheme.outlineVariant));
}

// `overlay` at `opacity` laid over `base`.
quint32 blend(quint32 base, QColor overlay, double opacity)
{
    // Channel-wise linear mix. Both alphas are ignored, and the QColor(r, g, b) result is fully
    // opaque.
    const QColor b = argbColor(base);
    // With black over a channel of 200 at opacity 0.62: 0 × 0.62 + 200 × 0.38 = 76 after rounding.
    const auto mix = [&](int o, int u) { return int(std::lround(o * opacity + u * (1 - opacity))); };
    return QColor(mix(overlay.red(), b.red()), mix(overlay.green(), b.green()), mix(overlay.blue(), b.blue())).rgba();
}

// Shows a widget's tooltip above it instead of under the pointer.
class TooltipAbove : public QObject {
public:
    using QObject::QObject;

protected:
    // Only ToolTip events are handled; every other event passes through untouched.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // A non-widget or an empty tooltip falls back to Qt's normal handling.
        if (!widget || widget->toolTip().isEmpty()) return false;
        const QFontMetrics metrics(QToolTip::font());
        // The point sits one tooltip-font line plus 16 pixels above the widget's top-left corner,
        // so the tip clears the widget.
        const QPoint above = widget->mapToGlobal(QPoint(0, -metrics.height() - 16));
        QToolTip::showText(above, widget->toolTip(), widget);
        // Consuming the event stops Qt from also showing the tooltip at the pointer.
        return true;
    }
};

TooltipAbove* tooltipAbove()
{
    // One filter is shared by every button that installs it. It is created on the first call and
    // parented to the application object, so it outlives the buttons.
    static TooltipAbove* filter = new TooltipAbove(qApp);
    return filter;
}

// A part of a row that the row may shrink to nothing.
class GivingWay : public QWidget {
public:
    using QWidget::QWidget;
    // A minimum width of 0 lets the header layout squeeze this widget away entirely, while the
    // height stays at the normal minimum.
    QSize minimumSizeHint() const override { return {0, QWidget::minimumSizeHint().height()}; }
};

// Round action-bar button: refreshTimelineActionBar gives these 34-pixel squares a 17-pixel
// radius.
QToolButton* actionButton(QWidget* parent, const QString& name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFixedSize(34, 34);
    // NoFocus keeps keyboard focus where it was when the button is clicked.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(false);
    button->installEventFilter(tooltipAbove());
    return button;
}

}  // namespace

// ---------------------------------------------------------------- Build

QWidget* PellorinHome::buildTimelinePanel()
{
    // The frame is the panel's only styled surface; the header, the view box and the slider are
    // stacked in it from top to bottom.
    auto* panel = new QFrame(m_pageUi.workingArea);
    panel->setObjectName(QStringLiteral("timelinePanel"));
    m_timelineUi.panel = panel;
    // Styled while empty: a sheet set above built widgets restyles each.
    panel->setStyleSheet(timelinePanelStyleSheet());
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(12, 10, 12, 8);
    rows->setSpacing(6);
    rows->addWidget(buildTimelineHeader(panel));

    // The box wraps the view so that refreshTimeline can give it the slider track's horizontal
    // inset, keeping timeline x positions lined up with the slider below.
    m_timelineUi.box = new QWidget(panel);
    m_timelineUi.box->setObjectName(QStringLiteral("timelineBox"));
    auto* boxRow = new QHBoxLayout(m_timelineUi.box);
    boxRow->setContentsMargins(0, 0, 0, 0);
    m_timelineUi.view = new TimelineView(m_timelineUi.box);
    boxRow->addWidget(m_timelineUi.view);
    rows->addWidget(m_timelineUi.box);
    m_timelineKey = m_timelineUi.view;

    // Mouse events go to the pointer state machine, and the wheel goes to the zoom handler.
    m_timelineUi.view->setHandlers({
        .press = [this](QMouseEvent* event) { m_timelinePointer.press(event); },
        .move = [this](QMouseEvent* event) { m_timelinePointer.move(event); },
        .release = [this](QMouseEvent* event) { m_timelinePointer.release(event); },
        .wheel = [this](QWheelEvent* event) { handleTimelinePointerSignal(event); },
        .leave = [this] { m_timelinePointer.leave(); },
        .resized =
            [this](double width) {
                // Written on every layout; the timeline follows at once, without a rebuild.
                m_timelineState.viewportWidth = width;
                refreshTimeline();
            },
    });

    // As a child of the view, the bar is positioned in view coordinates by placeTimelineActionBar.
    // It is not in any layout, so it floats over the drawing.
    m_timelineUi.actionBar = buildTimelineActionBar(m_timelineUi.view);

    // The bubbles grow upward from their band and may stand above the
    // timeline box: they live on the home screen, over everything in it.
    m_timelineUi.hoverBubble = new QLabel(this);
    m_timelineUi.hoverBubble->setObjectName(QStringLiteral("timelineHoverBubble"));
    m_timelineUi.hoverBubble->setTextFormat(Qt::PlainText);
    m_timelineUi.hoverBubble->setAlignment(Qt::AlignCenter);
    // Mouse events pass through the bubble to what lies beneath it, so hovering keeps reaching the
    // view.
    m_timelineUi.hoverBubble->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* shadow = new QGraphicsDropShadowEffect(m_timelineUi.hoverBubble);
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 90));
    m_timelineUi.hoverBubble->setGraphicsEffect(shadow);
    // Stays hidden until refreshTimelineHoverHint finds clips under the pointer.
    m_timelineUi.hoverBubble->hide();

    // The slider's value is the playhead position in milliseconds; refreshTimeline sets its range
    // to the duration.
    m_timelineUi.slider = new QSlider(Qt::Horizontal, panel);
    m_timelineUi.slider->setObjectName(QStringLiteral("timelineSlider"));
    m_timelineUi.slider->setFocusPolicy(Qt::NoFocus);
    rows->addWidget(m_timelineUi.slider);
    // A drag is reported as begin, then updates while the handle is held down, then end with the
    // final value.
    connect(m_timelineUi.slider, &QSlider::sliderPressed, this, [this] { m_sliderSeek.begin(); });
    connect(m_timelineUi.slider, &QSlider::valueChanged, this, [this](int value) {
        // Value changes made while the handle is not held are ignored here. refreshTimeline also
        // sets the value with signals blocked.
        if (m_timelineUi.slider->isSliderDown()) m_sliderSeek.update(milliseconds(value));
    });
    connect(m_timelineUi.slider, &QSlider::sliderReleased, this,
            [this] { m_sliderSeek.end(milliseconds(m_timelineUi.slider->value())); });
    // Qt emits actionTriggered before the value is updated, so sliderPosition is read to get the
    // new position. Drags (SliderMove, or the handle held down) belong to m_sliderSeek and are
    // skipped.
    connect(m_timelineUi.slider, &QSlider::actionTriggered, this, [this](int action) {
        // Clicks on the groove and keys move the slider without a drag.
        if (action == QAbstractSlider::SliderMove || m_timelineUi.slider->isSliderDown()) return;
        seekToFromUser(milliseconds(m_timelineUi.slider->sliderPosition()));
    });

    // Any change to the offset, from scrolling, zooming or clamping, refreshes the panel.
    connect(&m_timelineScrollController, &ScrollController::offsetChanged, this,
            [this](double) { handleTimelineScrollChanged(); });
    // The first refresh runs before layout, while viewportWidth may still be 0; the view's resized
    // handler refreshes again once it has a width.
    refreshTimeline();
    return panel;
}

QWidget* PellorinHome::buildTimelineHeader(QWidget* parent)
{
    auto* header = new QWidget(parent);
    m_timelineUi.header = header;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_timelineUi.title = new QLabel(QStringLiteral("Timeline"), header);
    m_timelineUi.title->setObjectName(QStringLiteral("timelineTitle"));
    row->addWidget(m_timelineUi.title);
    row->addSpacing(12);

    m_timelineUi.thumbnailSwitch = new QCheckBox(QStringLiteral("Thumbnail preview"), header);
    // clicked fires only on user action, never on setChecked, so refreshTimelineHeader can mirror
    // the stored settings without calling back here.
    connect(m_timelineUi.thumbnailSwitch, &QCheckBox::clicked, this,
            [this](bool on) { setThumbnailPreviewFromSwitch(on); });
    row->addWidget(m_timelineUi.thumbnailSwitch);
    row->addSpacing(12);

    m_timelineUi.waveformSwitch = new QCheckBox(QStringLiteral("Audio waveform"), header);
    connect(m_timelineUi.waveformSwitch, &QCheckBox::clicked, this,
            [this](bool on) { setWaveformPreviewFromSwitch(on); });
    row->addWidget(m_timelineUi.waveformSwitch);
    // The switches keep their labels whole; the status pill gives way.
    for (QWidget* w : {static_cast<QWidget*>(m_timelineUi.title), static_cast<QWidget*>(m_timelineUi.thumbnailSwitch),
                       static_cast<QWidget*>(m_timelineUi.waveformSwitch)})
        w->setSizePolicy(QSizePolicy::Fixed, w->sizePolicy().verticalPolicy());

    // This 12-pixel gap is shown and hidden together with the keyframe switch, so no stray space
    // is left when the switch is hidden.
    m_timelineUi.keyframeSpace = new QWidget(header);
    m_timelineUi.keyframeSpace->setFixedWidth(12);
    row->addWidget(m_timelineUi.keyframeSpace);
    m_timelineUi.keyframeSwitch = new QCheckBox(QStringLiteral("Keyframe Markers"), header);
    connect(m_timelineUi.keyframeSwitch, &QCheckBox::clicked, this,
            [this](bool on) { setKeyframeMarkersFromSwitch(on); });
    m_timelineUi.keyframeSwitch->setSizePolicy(QSizePolicy::Fixed,
                                               m_timelineUi.keyframeSwitch->sizePolicy().verticalPolicy());
    row->addWidget(m_timelineUi.keyframeSwitch);
    row->addSpacing(8);

    m_timelineUi.undoButton = iconButton(QStringLiteral("Undo timeline action (Ctrl + Z)"), header);
    m_timelineUi.undoButton->setObjectName(QStringLiteral("timelineUndo"));
    // Tooltip above the button; the header sits at the panel's top.
    m_timelineUi.undoButton->installEventFilter(tooltipAbove());
    connect(m_timelineUi.undoButton, &QToolButton::clicked, this, [this] { undoTimelineAction(); });
    row->addWidget(m_timelineUi.undoButton);
    m_timelineUi.redoButton = iconButton(QStringLiteral("Redo timeline action (Ctrl + Y)"), header);
    m_timelineUi.redoButton->setObjectName(QStringLiteral("timelineRedo"));
    m_timelineUi.redoButton->installEventFilter(tooltipAbove());
    connect(m_timelineUi.redoButton, &QToolButton::clicked, this, [this] { redoTimelineAction(); });
    row->addWidget(m_timelineUi.redoButton);

    // The pill and the space before it are what gives way when the header
    // is short of room, down to nothing; everything else keeps its size.
    m_timelineUi.statusSpace = new GivingWay(header);
    auto* pillSlot = new QHBoxLayout(m_timelineUi.statusSpace);
    pillSlot->setContentsMargins(10, 0, 0, 0);
    pillSlot->setSpacing(0);
    // Without a size constraint, the slot's layout does not push the pill's minimum onto
    // statusSpace, so GivingWay can still shrink to 0.
    pillSlot->setSizeConstraint(QLayout::SetNoConstraint);
    row->addWidget(m_timelineUi.statusSpace);
    m_timelineUi.statusPill = new QFrame(m_timelineUi.statusSpace);
    m_timelineUi.statusPill->setObjectName(QStringLiteral("timelineStatusPill"));
    // Horizontally the pill takes its preferred width, capped in refreshTimelineHeader; vertically
    // it keeps its own height.
    m_timelineUi.statusPill->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_timelineUi.statusPill->setMinimumWidth(0);
    auto* pillRow = new QHBoxLayout(m_timelineUi.statusPill);
    pillRow->setContentsMargins(10, 4, 10, 4);
    pillRow->setSpacing(8);
    m_timelineUi.statusSpinner = new Spinner(m_timelineUi.statusPill, 1.5, 8.0);
    pillRow->addWidget(m_timelineUi.statusSpinner);
    m_timelineUi.statusText = new ElidedLabel(QString(), m_timelineUi.statusPill);
    m_timelineUi.statusText->setObjectName(QStringLiteral("timelineStatusText"));
    // The pill asks for its text's width and is what gives way when the
    // header is short of room: the text is elided, never laid out 0 wide.
    m_timelineUi.statusText->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    pillRow->addWidget(m_timelineUi.statusText, 1);
    // Left alignment keeps the pill at its own width at the slot's start, instead of stretching it
    // across the whole slot.
    pillSlot->addWidget(m_timelineUi.statusPill, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // The stretch pushes the zoom controls to the right edge whatever the pill's width.
    row->addStretch(1);

    m_timelineUi.zoomOutButton = iconButton(QStringLiteral("Zoom out timeline (Ctrl + Keypad -)"), header);
    m_timelineUi.zoomOutButton->setObjectName(QStringLiteral("timelineZoomOut"));
    // Each click steps by tl::kZoomStep; changeTimelineZoom clamps the result and ignores a step
    // that changes nothing.
    connect(m_timelineUi.zoomOutButton, &QToolButton::clicked, this, [this] { changeTimelineZoom(-tl::kZoomStep); });
    row->addWidget(m_timelineUi.zoomOutButton);
    m_timelineUi.zoomLabel = new QLabel(header);
    m_timelineUi.zoomLabel->setObjectName(QStringLiteral("timelineZoomLabel"));
    // A fixed width keeps the zoom buttons still as the label's text length changes.
    m_timelineUi.zoomLabel->setFixedWidth(48);
    m_timelineUi.zoomLabel->setAlignment(Qt::AlignCenter);
    row->addWidget(m_timelineUi.zoomLabel);
    m_timelineUi.zoomInButton = iconButton(QStringLiteral("Zoom in timeline (Ctrl + Keypad +)"), header);
    m_timelineUi.zoomInButton->setObjectName(QStringLiteral("timelineZoomIn"));
    connect(m_timelineUi.zoomInButton, &QToolButton::clicked, this, [this] { changeTimelineZoom(tl::kZoomStep); });
    row->addWidget(m_timelineUi.zoomInButton);
    return header;
}

QWidget* PellorinHome::buildTimelineActionBar(QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("timelineActionBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto& ui = m_timelineUi;
    ui.setStartButton = actionButton(bar, QStringLiteral("timelineSetStart"));
    ui.setStartButton->setToolTip(QStringLiteral("Set clip start at playhead (I)"));
    connect(ui.setStartButton, &QToolButton::clicked, this, [this] { setSelectedClipStart(); });
    ui.setEndButton = actionButton(bar, QStringLiteral("timelineSetEnd"));
    ui.setEndButton->setToolTip(QStringLiteral("Set clip end at playhead (O)"));
    connect(ui.setEndButton, &QToolButton::clicked, this, [this] { setSelectedClipEnd(); });
    // The two crop buttons get their tooltips in refreshTimelineActionBar, because the tooltip
    // text depends on whether the crop is on.
    ui.portraitCropButton = actionButton(bar, QStringLiteral("timelinePortraitCrop"));
    connect(ui.portraitCropButton, &QToolButton::clicked, this, [this] {
        // Each clip action does nothing without a selected clip, even if clicked while the button
        // is still visible.
        if (m_selectedClipIndex) toggleMotionCrop(*m_selectedClipIndex);
    });
    ui.standardCropButton = actionButton(bar, QStringLiteral("timelineStandardCrop"));
    connect(ui.standardCropButton, &QToolButton::clicked, this, [this] {
        if (m_selectedClipIndex) toggleStaticCropFrame(*m_selectedClipIndex);
    });
    ui.deletePointButton = actionButton(bar, QStringLiteral("timelineDeletePoint"));
    connect(ui.deletePointButton, &QToolButton::clicked, this, [this] {
        if (m_selectedClipIndex) deleteSelectedReframePoint(*m_selectedClipIndex);
    });
    ui.clipSettingsButton = actionButton(bar, QStringLiteral("timelineClipSettings"));
    ui.clipSettingsButton->setToolTip(QStringLiteral("Clip settings (F2)"));
    connect(ui.clipSettingsButton, &QToolButton::clicked, this, [this] {
        if (m_selectedClipIndex) showClipSettingsDialog(*m_selectedClipIndex);
    });
    ui.deleteClipButton = actionButton(bar, QStringLiteral("timelineDeleteClip"));
    ui.deleteClipButton->setToolTip(QStringLiteral("Delete selected clip (Delete)"));
    connect(ui.deleteClipButton, &QToolButton::clicked, this, [this] {
        if (m_selectedClipIndex) deleteClipAt(*m_selectedClipIndex);
    });
    // An 8-pixel separator before the new-clip button. refreshTimelineActionBar sets its width,
    // and it starts at 0.
    ui.newClipSpace = new QWidget(bar);
    ui.newClipSpace->setFixedWidth(0);
    ui.newClipButton = actionButton(bar, QStringLiteral("timelineNewClip"));
    ui.newClipButton->setToolTip(QStringLiteral("New Clip (Insert)"));
    connect(ui.newClipButton, &QToolButton::clicked, this, [this] { addClipAtPlayhead(); });
    // The order of addWidget calls is the left-to-right order of the bar.
    for (QWidget* w :
         {static_cast<QWidget*>(ui.setStartButton), static_cast<QWidget*>(ui.setEndButton),
          static_cast<QWidget*>(ui.portraitCropButton), static_cast<QWidget*>(ui.standardCropButton),
          static_cast<QWidget*>(ui.deletePointButton), static_cast<QWidget*>(ui.clipSettingsButton),
          static_cast<QWidget*>(ui.deleteClipButton), ui.newClipSpace, static_cast<QWidget*>(ui.newClipButton)})
        row->addWidget(w);
    // Hidden until media is loaded; placeTimelineActionBar is what shows it.
    bar->hide();
    return bar;
}

// ---------------------------------------------------------------- State read by the timeline

qint64 PellorinHome::timelineDurationMs() const
{
    // Duration in whole milliseconds; every x-to-time mapping in this file uses this value.
    return tl::wholeMilliseconds(effectiveDuration());
}

double PellorinHome::timelineContentWidth() const
{
    // A zoom of 2.5 in an 800-pixel viewport gives 2000 pixels of content. A negative width counts
    // as 0.
    return m_timelineState.zoom * std::max(0.0, m_timelineState.viewportWidth);
}

double PellorinHome::timelineScrollOffset() const
{
    // Before layout there is nothing to scroll, so callers get 0 whatever the controller holds.
    if (!m_timelineUi.view || m_timelineState.viewportWidth <= 0) return 0;
    return m_timelineScrollController.offset();
}

bool PellorinHome::timelineKeyframeSwitchShown() const
{
    // The keyframe switch applies only to loaded media whose probe found a video stream, and only
    // in fastCopy processing mode.
    return loadedMedia().isLoaded() && loadedMedia().probe && loadedMedia().probe->videoStream() &&
           m_exportSettings.mode() == ProcessingMode::fastCopy;
}

bool PellorinHome::timelineKeyframeMarkersShown() const
{
    // The stored choice counts only while its switch is shown, so a saved "on" is ignored for
    // media that cannot use it.
    return timelineKeyframeSwitchShown() && m_showKeyframeMarkers;
}

bool PellorinHome::hasMotionCropMarkerStrip() const
{
    // True only when the selection names a clip in the list and that clip's motion crop is on; the
    // bands then include a reframe strip.
    return m_clipList.contains(m_selectedClipIndex) && m_clips[*m_selectedClipIndex].transform().motionCropEnabled();
}

tl::Bands PellorinHome::timelineBands() const
{
    // Recomputed from current state on each call, so callers that need several band values take
    // one copy.
    return tl::bands({.scale = clampInterfaceScale(m_interfaceScale),
                      .thumbnailPreviewEnabled = m_thumbnailPreviewEnabled,
                      .thumbnailPreviewScale = m_thumbnailPreviewScale,
                      .mediaLoaded = loadedMedia().isLoaded(),
                      .reframeStripShown = hasMotionCropMarkerStrip()});
}

double PellorinHome::timelineClipInteractionTop() const
{
    return timelineBands().clipInteractionTop();
}

// A full snapshot for the view. It copies the clips and images, so the view never reads
// PellorinHome's state while drawing.
TimelineViewModel PellorinHome::timelineViewModel() const
{
    const ColorScheme& s = scheme();
    const double scale = clampInterfaceScale(m_interfaceScale);
    TimelineViewModel m;
    m.bands = timelineBands();
    m.viewportWidth = std::max(0.0, m_timelineState.viewportWidth);
    m.contentWidth = timelineContentWidth();
    m.scrollOffset = timelineScrollOffset();
    m.scale = scale;
    m.durationMs = timelineDurationMs();
    m.positionMs = tl::wholeMilliseconds(m_previewState.position);
    m.mediaLoaded = loadedMedia().isLoaded();
    m.clips = m_clips;
    m.selectedIndex = m_selectedClipIndex;
    // Keyframes are copied only while the markers are shown; otherwise the model's list stays at
    // its default.
    if (timelineKeyframeMarkersShown()) m.keyframes = loadedMedia().keyframes;
    m.zoomed = m_timelineState.zoom > 1;
    m.thumbnails = m_timelineState.thumbnails;
    m.generatingThumbnails = m_isGeneratingThumbnails;
    m.thumbnailProgress = m_thumbnailProgress;
    m.waveformEnabled = m_waveformPreviewEnabled;
    m.waveform = m_timelineState.waveform;
    m.generatingWaveform = m_isGeneratingWaveform;
    m.primary = s.primary;
    m.tertiary = s.tertiary;
    m.playhead = m_playheadColor;
    // The media area is the surface blended 62% toward black in dark themes and 92% toward white
    // in light ones. For example, a dark surface channel of 32 becomes round(32 × 0.38) = 12.
    m.mediaBackground =
        s.brightness == Brightness::dark ? blend(s.surface, Qt::black, 0.62) : blend(s.surface, Qt::white, 0.92);
    m.border = s.outlineVariant;
    m.text = s.onSurfaceVariant;
    // 12-pixel type at the interface scale, for labels drawn inside the view.
    m.smallFont = scaledFont(font(), 12, scale);
    return m;
}

// ---------------------------------------------------------------- Refresh

void PellorinHome::refreshTimeline()
{
    // Nothing happens until buildTimelinePanel has made the view and the slider; signals may
    // arrive before that.
    if (!m_timelineUi.view || !m_timelineUi.slider) return;
    const ThemeData& theme = ApplicationTheme::current();
    // Images are synced before the model is built, so the snapshot carries the current thumbnails
    // and waveform.
    syncTimelineImages();
    refreshTimelineHeader();

    // The text is compared first, so the panel restyles only when the theme actually changed its
    // colours.
    setStyleSheetIfChanged(m_timelineUi.panel, timelinePanelStyleSheet());
    // The view box takes the slider track's inset on both sides, so time 0 and the end of the
    // timeline line up with the slider's ends.
    const int inset = int(std::lround(tl::sliderTrackHorizontalInset(theme.slider.thumbRadius, theme.slider.overlayRadius,
                                                                     m_timelineUi.panel->contentsRect().width())));
    m_timelineUi.box->layout()->setContentsMargins(inset, 0, inset, 0);

    const TimelineViewModel model = timelineViewModel();
    // The view's height is the total of the bands, rounded up; a total of 131.2 gives 132.
    m_timelineUi.view->setFixedHeight(int(std::ceil(model.bands.total())));
    // The content width bounds the offset (zoom out, a narrower window).
    const double maxOffset = tl::maxScrollOffset(model.contentWidth, model.viewportWidth);
    if (m_timelineScrollController.offset() > maxOffset) {
        // Setting the offset emits offsetChanged, which runs this method again with the offset in
        // range. Returning here avoids pushing a model built with the old, too-large offset.
        m_timelineScrollController.setOffset(maxOffset);
        return;  // the scroll listener refreshes again
    }
    m_timelineUi.view->setModel(model);
    m_timelineUi.view->setCursor(m_timelinePointer.cursor());

    {
        // Signals are blocked so that changing the range or value never reaches the seek handlers
        // connected in buildTimelinePanel.
        const QSignalBlocker blocker(m_timelineUi.slider);
        const qint64 duration = model.durationMs;
        // A zero duration still gets a range of 0..1. Durations beyond INT_MAX milliseconds, about
        // 24.8 days, are capped so they fit the slider's int range.
        m_timelineUi.slider->setMaximum(duration > 0 ? int(std::min<qint64>(duration, INT_MAX)) : 1);
        m_timelineUi.slider->setEnabled(loadedMedia().isLoaded());
        // While the user holds the handle, the slider's value stays theirs, not the player's.
        if (!m_timelineUi.slider->isSliderDown())
            m_timelineUi.slider->setValue(int(std::clamp<qint64>(model.positionMs, 0, m_timelineUi.slider->maximum())));
    }
    // These run after the model is set, because they place widgets from the same bands, offset and
    // selection.
    refreshTimelineActionBar();
    refreshTimelineHoverHint();
    refreshReframeStrip();
}

// A light path for playhead movement: only the view's position, the slider and the bar that
// follows the playhead are updated, with no new model.
void PellorinHome::refreshTimelinePlayhead()
{
    if (!m_timelineUi.view) return;
    const qint64 positionMs = tl::wholeMilliseconds(m_previewState.position);
    m_timelineUi.view->setPosition(positionMs);
    // As in refreshTimeline, a handle held by the user is not moved, and the update is
    // signal-blocked so it cannot seek.
    if (!m_timelineUi.slider->isSliderDown()) {
        const QSignalBlocker blocker(m_timelineUi.slider);
        m_timelineUi.slider->setValue(int(std::clamp<qint64>(positionMs, 0, m_timelineUi.slider->maximum())));
    }
    placeTimelineActionBar();
}

void PellorinHome::refreshTimelineHeader()
{
    auto& ui = m_timelineUi;
    const ThemeData& theme = ApplicationTheme::current();
    const ColorScheme& s = theme.scheme;
    const double scale = clampInterfaceScale(m_interfaceScale);
    // 15-pixel bold title at the interface scale.
    ui.title->setFont(scaledFont(font(), 15, scale, 700));
    {
        // The blockers keep the mirroring of stored settings from emitting signals back from the
        // switches.
        const QSignalBlocker a(ui.thumbnailSwitch), b(ui.waveformSwitch), c(ui.keyframeSwitch);
        ui.thumbnailSwitch->setChecked(m_thumbnailPreviewEnabled);
        ui.waveformSwitch->setChecked(m_waveformPreviewEnabled);
        ui.keyframeSwitch->setChecked(m_showKeyframeMarkers);
    }
    const bool keyframeSwitch = timelineKeyframeSwitchShown();
    ui.keyframeSpace->setVisible(keyframeSwitch);
    ui.keyframeSwitch->setVisible(keyframeSwitch);

    const QColor iconColor = argbColor(s.onSurfaceVariant);
    // Header icons are 20 pixels at the interface scale; a scale of 1.25 gives 25.
    const int iconSize = int(std::lround(20 * scale));
    setButtonGlyph(ui.undoButton, Glyph::undo, iconColor, iconSize);
    setButtonGlyph(ui.redoButton, Glyph::redo, iconColor, iconSize);
    setButtonGlyph(ui.zoomOutButton, Glyph::zoomOut, iconColor, iconSize);
    setButtonGlyph(ui.zoomInButton, Glyph::zoomIn, iconColor, iconSize);
    // The icon buttons are compact squares of the style's icon-button size
    // and keep it as the switches keep theirs; only the status pill gives way.
    for (QToolButton* b : {ui.undoButton, ui.redoButton, ui.zoomOutButton, ui.zoomInButton})
        if (b->maximumSize() != QSize(b->minimumHeight(), b->minimumHeight()))
            b->setFixedSize(b->minimumHeight(), b->minimumHeight());
    ui.undoButton->setEnabled(canUndoTimeline());
    ui.redoButton->setEnabled(canRedoTimeline());
    // Each zoom button is disabled at its limit, where a click would change nothing.
    ui.zoomOutButton->setEnabled(m_timelineState.zoom > tl::kMinZoom);
    ui.zoomInButton->setEnabled(m_timelineState.zoom < tl::kMaxZoom);

    const bool zoomed = m_timelineState.zoom > 1;
    ui.zoomLabel->setText(tl::zoomLabel(m_timelineState.zoom));
    ui.zoomLabel->setFont(scaledFont(font(), 13, scale, zoomed ? 700 : QFont::Normal));
    // When zoomed, the label turns the accent colour and is bold. An empty sheet clears the colour
    // again at zoom 1 or below.
    setStyleSheetIfChanged(ui.zoomLabel,
                           zoomed ? QStringLiteral("color: %1;").arg(hex(notificationAccentColor(theme))) : QString());

    QStringList messages;
    // Keyframe scanning is reported only while the markers are shown; waveform generation only
    // while that preview is on.
    if (timelineKeyframeMarkersShown() && m_isScanningKeyframes) messages.append(QStringLiteral("Scanning keyframes"));
    if (m_waveformPreviewEnabled && m_isGeneratingWaveform) messages.append(QStringLiteral("Generating waveform"));
    // The pill, and the space before it, exist only while there is a message. With both messages
    // the text reads "Scanning keyframes  ·  Generating waveform".
    const bool pill = !messages.isEmpty();
    ui.statusSpace->setVisible(pill);
    ui.statusPill->setVisible(pill);
    ui.statusText->setText(messages.join(QStringLiteral("  \u00b7  ")));
    ui.statusText->setColor(argbColor(s.onSurfaceVariant));
    const int spinner = int(std::lround(12 * scale));
    ui.statusSpinner->setFixedSize(spinner, spinner);
    // The field holds the Spinner made in buildTimelineHeader, so the cast reaches its setColor.
    static_cast<Spinner*>(ui.statusSpinner)->setColor(argbColor(s.primary));
    // The pill is capped at 360 pixels at the interface scale (540 at 1.5). Beyond that, the
    // ElidedLabel shortens the text.
    ui.statusPill->setMaximumWidth(int(std::lround(360 * scale)));
    setStyleSheetIfChanged(ui.statusPill, QStringLiteral("#timelineStatusPill { background: %1; border-radius: 12px; }")
                                              .arg(hex(s.surfaceContainerHighest)));
}

void PellorinHome::refreshTimelineActionBar()
{
    auto& ui = m_timelineUi;
    // Nothing to do before buildTimelineActionBar has run.
    if (!ui.actionBar) return;
    // Without media there is no playhead to follow, so the bar is hidden.
    if (!loadedMedia().isLoaded()) {
        ui.actionBar->hide();
        return;
    }
    const ColorScheme& s = scheme();
    const bool selected = m_clipList.contains(m_selectedClipIndex);
    const ClipItem* clip = selected ? &m_clips[*m_selectedClipIndex] : nullptr;
    const bool portrait = clip && clip->transform().motionCropEnabled();
    const bool standard = clip && clip->transform().cropEnabled();
    // The selected reframe point of the selected clip, when its portrait crop is on.
    const ReframePoint* point = nullptr;
    // The point is looked up by id in the selected clip's list. Should two points share the id,
    // the last one wins.
    if (portrait && m_selectedReframePointId) {
        for (const ReframePoint& p : clip->transform().reframePoints())
            if (p.id() == *m_selectedReframePointId) point = &p;
    }

    // A button drawn "on" uses the primary container colours, a tonal one the secondary container,
    // and any other an outlined surface. The 17-pixel radius on 34-pixel buttons makes each one a
    // circle.
    const auto look = [&](QToolButton* button, Glyph glyph, bool tonal, bool on) {
        const quint32 fg = on ? s.onPrimaryContainer : (tonal ? s.onSecondaryContainer : s.onSurfaceVariant);
        setButtonGlyph(button, glyph, argbColor(fg), 18);
        QString sheet;
        if (on)
            sheet = QStringLiteral("QToolButton { background: %1; border: none; border-radius: 17px; }")
                        .arg(hex(s.primaryContainer));
        else if (tonal)
            sheet = QStringLiteral("QToolButton { background: %1; border: none; border-radius: 17px; }")
                        .arg(hex(s.secondaryContainer));
        else
            sheet = QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 17px; }")
                        .arg(hex(s.surfaceContainerHigh), hex(s.outline));
        setStyleSheetIfChanged(button, sheet);
    };
    // Set start and set end are always tonal and never "on".
    look(ui.setStartButton, Glyph::clipStart, true, false);
    look(ui.setEndButton, Glyph::clipEnd, true, false);
    // The crop buttons switch glyph as well as colour when their crop is on.
    look(ui.portraitCropButton, portrait ? Glyph::portraitCrop : Glyph::freeCrop, false, portrait);
    look(ui.standardCropButton, standard ? Glyph::transform : Glyph::crop, false, standard);
    look(ui.deletePointButton, Glyph::deleteOutline, false, false);
    look(ui.clipSettingsButton, Glyph::tune, false, false);
    look(ui.deleteClipButton, Glyph::deleteOutline, false, false);
    look(ui.newClipButton, Glyph::add, false, false);

    // These buttons act on a selected clip, so they are shown only with one. The delete-point and
    // new-clip buttons are handled separately.
    for (QToolButton* button : {ui.setStartButton, ui.setEndButton, ui.portraitCropButton, ui.standardCropButton,
                                ui.clipSettingsButton, ui.deleteClipButton})
        button->setVisible(selected);
    ui.setStartButton->setEnabled(loadedMedia().isLoaded());
    ui.setEndButton->setEnabled(loadedMedia().isLoaded());
    ui.portraitCropButton->setToolTip(portrait ? QStringLiteral("Disable Portrait crop (P)")
                                               : QStringLiteral("Enable Portrait crop (P)"));
    ui.standardCropButton->setToolTip(standard ? QStringLiteral("Disable standard crop (C)")
                                               : QStringLiteral("Enable standard crop (C)"));
    // A point is found only with a selected clip whose portrait crop is on, so the delete-point
    // button needs all three.
    ui.deletePointButton->setVisible(point != nullptr);
    if (point) {
        // A locked point keeps the button visible but disabled, with a tooltip that says why.
        ui.deletePointButton->setEnabled(!point->locked());
        ui.deletePointButton->setToolTip(point->locked()
                                             ? QStringLiteral("The fixed start reframe point cannot be deleted")
                                             : QStringLiteral("Delete selected reframe point"));
    }
    // The 8-pixel gap appears only when other buttons stand before the new-clip button; alone,
    // that button needs no gap.
    ui.newClipSpace->setVisible(selected || point);
    ui.newClipSpace->setFixedWidth(selected || point ? 8 : 0);
    ui.newClipButton->setEnabled(loadedMedia().isLoaded());
    // The bar is resized to its new set of visible buttons before placement reads its size hint.
    ui.actionBar->adjustSize();
    placeTimelineActionBar();
}

void PellorinHome::placeTimelineActionBar()
{
    auto& ui = m_timelineUi;
    if (!ui.actionBar || !loadedMedia().isLoaded()) return;
    const tl::Bands b = timelineBands();
    const double vw = std::max(0.0, m_timelineState.viewportWidth);
    // The playhead's x in viewport coordinates, after zoom and scroll.
    const double playheadX = tl::playheadViewportX(tl::wholeMilliseconds(m_previewState.position), timelineDurationMs(),
                                                   timelineContentWidth(), timelineScrollOffset(), vw);
    const QSize size = ui.actionBar->sizeHint();
    // tl::actionBarX picks the bar's left edge from the playhead x, the bar's width and the
    // viewport width.
    const double x = tl::actionBarX(playheadX, size.width(), vw);
    // The top of the action-bar band plus the bar's offset within that band.
    const double y = b.actionBarTop() + tl::actionBarY(b.actionBar, size.height());
    ui.actionBar->setGeometry(int(std::lround(x)), int(std::lround(y)), size.width(), size.height());
    // Shown on each placement; this is what first shows the bar after it was hidden in
    // buildTimelineActionBar.
    ui.actionBar->show();
}

void PellorinHome::refreshTimelineHoverHint()
{
    QLabel* bubble = m_timelineUi.hoverBubble;
    if (!bubble) return;
    const qint64 duration = timelineDurationMs();
    const double cw = timelineContentWidth();
    const double vw = m_timelineState.viewportWidth;
    const double scale = clampInterfaceScale(m_interfaceScale);
    const tl::Bands b = timelineBands();
    const std::optional<QPointF>& hover = m_timelinePointer.hoverPosition();
    const bool inStrip = hover && b.inReframeStrip(hover->y());
    // No bubble while the pointer reports a mode, without a hover point, before layout or media,
    // over the reframe strip, or above the clip interaction area.
    if (m_timelinePointer.mode() || !hover || duration <= 0 || cw <= 0 || vw <= 0 || inStrip ||
        hover->y() < b.clipInteractionTop()) {
        bubble->hide();
        return;
    }
    // Several clips can lie under one x, so the bubble may describe more than one.
    const QList<int> under = tl::clipIndexesAt(m_clips, hover->x(), duration, cw);
    if (under.isEmpty()) {
        bubble->hide();
        return;
    }
    const ColorScheme& s = scheme();
    const QStringList lines = tl::hoverLines(m_clips, under);
    const QFont font = scaledFont(this->font(), 11, scale, 500);
    bubble->setFont(font);
    bubble->setText(lines.join(QLatin1Char('\n')));
    // Inverse colours set the bubble apart from the timeline. Padding is 4 by 8 pixels at the
    // interface scale, so 6 by 12 at 1.5.
    setStyleSheetIfChanged(bubble,
                           QStringLiteral("#timelineHoverBubble { background: %1; color: %2; border: 1px solid %3;"
                                          " border-radius: 6px; padding: %4px %5px; }")
                               .arg(hex(s.inverseSurface), hex(s.inverseOnSurface), hex(s.outline))
                               .arg(int(std::lround(4 * scale)))
                               .arg(int(std::lround(8 * scale))));
    // The font the bubble paints with, once its style is applied.
    bubble->ensurePolished();
    // The bubble's width comes from its widest line, measured with the font it will actually paint
    // with.
    const QFontMetricsF metrics(bubble->font());
    double textWidth = 0;
    for (const QString& line : lines) textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    const double width = tl::hoverBubbleWidth(textWidth, scale, vw);
    // The centre starts at the clips' centre in content coordinates; tl::hoverBubbleCentreX
    // adjusts it with the offset, the bubble's width and the viewport width.
    const double centre =
        tl::hoverBubbleCentreX(tl::hoverCentreX(m_clips, under, duration, cw), timelineScrollOffset(), width, vw);
    // A label without wrapping gives no positive heightForWidth, so the size hint's height is used
    // instead.
    const int height =
        bubble->heightForWidth(int(width)) > 0 ? bubble->heightForWidth(int(width)) : bubble->sizeHint().height();
    // The bubble's bottom sits 2 pixels at the interface scale above the clip track, and it grows
    // upward. For example, a track top of 60 at scale 1 and a height of 30 put its top at 28.
    const double bottom = b.clipTrackTop() - 2 * scale;
    placeTimelineBubble(bubble, QRect(int(std::lround(centre - width / 2)), int(std::lround(bottom - height)),
                                      int(std::ceil(width)), height));
    // Raised above its siblings so that other home-screen widgets do not cover it.
    bubble->raise();
}

void PellorinHome::placeTimelineBubble(QWidget* bubble, QRect inView)
{
    // From the timeline box's coordinates to the home screen's, kept inside it.
    QRect at(m_timelineUi.view->mapTo(this, inView.topLeft()), inView.size());
    // Only the top edge is held inside the home screen here: a bubble too tall for the room above
    // moves down rather than being cut off.
    if (at.top() < 0) at.moveTop(0);
    bubble->setGeometry(at);
    bubble->show();
}

void PellorinHome::syncTimelineImages()
{
    // Thumbnails are reloaded only when the list of file paths changes, so refreshes do not reread
    // files. A file that fails to load adds a null QImage.
    if (loadedMedia().thumbnailFiles != m_timelineState.thumbnailSource) {
        m_timelineState.thumbnailSource = loadedMedia().thumbnailFiles;
        QList<QImage> images;
        for (const QString& path : std::as_const(loadedMedia().thumbnailFiles)) images.append(QImage(path));
        m_timelineState.thumbnails = images;
    }
    // The waveform's picture comes with its file (showTimelineWaveform); a
    // load that dropped the file drops the picture.
    if (!loadedMedia().waveformFile) m_timelineState.waveform = QImage();
}

void PellorinHome::showTimelineWaveform(const QImage& picture)
{
    // The picture is stored as given and drawn from the next model built.
    m_timelineState.waveform = picture;
    requestRebuild();
}

// ---------------------------------------------------------------- Header switches

void PellorinHome::setThumbnailPreviewFromSwitch(bool on)
{
    // The setting is stored and saved first. Generation starts only when the preview is turned on
    // with media loaded.
    m_thumbnailPreviewEnabled = on;
    requestRebuild();
    persistSettings();
    if (on && loadedMedia().isLoaded()) ensureThumbnails();
}

void PellorinHome::setWaveformPreviewFromSwitch(bool on)
{
    m_waveformPreviewEnabled = on;
    requestRebuild();
    persistSettings();
    if (on && loadedMedia().isLoaded()) ensureWaveform();
}

void PellorinHome::setKeyframeMarkersFromSwitch(bool on)
{
    // Only the visibility changes here; no keyframe scan is started.
    m_showKeyframeMarkers = on;
    requestRebuild();
    persistSettings();
}

// ---------------------------------------------------------------- The pointer's host

std::optional<TimelineHit> PellorinHome::hitTestTimeline(QPointF position, double contentWidth, bool forceMove) const
{
    // The position must already be in content coordinates; the callers add the scroll offset.
    return tl::hitTest(m_clips, position, timelineDurationMs(), contentWidth, timelineClipInteractionTop(), forceMove);
}

TimelinePointer::Host::Viewport PellorinHome::timelineViewport() const
{
    // Counts as laid out only once the view exists and has a positive width.
    return {.laidOut = m_timelineUi.view && m_timelineState.viewportWidth > 0,
            .width = m_timelineState.viewportWidth,
            .zoom = m_timelineState.zoom};
}

double PellorinHome::timelineViewX(QPointF globalPosition) const
{
    // Gives 0 before the view is built.
    return m_timelineUi.view ? m_timelineUi.view->mapFromGlobal(globalPosition).x() : 0.0;
}

Qt::CursorShape PellorinHome::idleTimelineCursor() const
{
    // An open hand when zoomed with a preview on, otherwise a pointing hand.
    return m_timelineState.zoom > 1 && (m_thumbnailPreviewEnabled || m_waveformPreviewEnabled) ? Qt::OpenHandCursor
                                                                                               : Qt::PointingHandCursor;
}

void PellorinHome::setTimelineCursor(Qt::CursorShape shape)
{
    if (m_timelineUi.view) m_timelineUi.view->setCursor(shape);
}

bool PellorinHome::timelineDialogOpen() const
{
    return OverlayDialog::isDialogOpen(this);
}

// ---------------------------------------------------------------- Scroll

double PellorinHome::scrollTimelineBy(double dx)
{
    // Returns how far the view actually moved, which can be less than asked at an edge. From 1150
    // with dx +100 and a maximum of 1200, the offset becomes 1200 and 50 is returned. Returns 0
    // before layout.
    if (!m_timelineUi.view || m_timelineState.viewportWidth <= 0) return 0;
    const double before = m_timelineScrollController.offset();
    const double after =
        std::clamp(before + dx, 0.0, tl::maxScrollOffset(timelineContentWidth(), m_timelineState.viewportWidth));
    m_timelineScrollController.setOffset(after);
    return after - before;
}

void PellorinHome::handleTimelineScrollChanged()
{
    // The content moves at once; the action bar and bubbles follow in the rebuild.
    refreshTimeline();
    // A rebuild is requested only when zoomed.
    if (m_timelineState.zoom > 1) requestRebuild();
}

// ---------------------------------------------------------------- Zoom

void PellorinHome::changeTimelineZoom(double delta, std::optional<double> anchorRatio)
{
    // A step that the clamp cancels, at either limit, changes nothing.
    const double zoom = tl::clampZoom(m_timelineState.zoom + delta);
    if (zoom == m_timelineState.zoom) return;
    // The default anchor is taken before the zoom changes, because it is worked out from the
    // current zoom and offset.
    const double anchor = anchorRatio ? *anchorRatio : timelineZoomAnchorRatio();
    m_timelineState.zoom = zoom;
    requestRebuild();
    // Centring on the anchor at the new zoom comes before the refresh, so the refreshed model
    // carries the new offset.
    centerTimelineOnRatio(anchor, zoom);
    refreshTimeline();
}

void PellorinHome::centerTimelineOnRatio(double anchor, double zoom)
{
    if (!m_timelineUi.view || m_timelineState.viewportWidth <= 0) return;
    // The offset that puts the anchor ratio at the viewport's centre at this zoom; setting it
    // emits offsetChanged.
    m_timelineScrollController.setOffset(tl::centreOffsetForRatio(anchor, zoom, m_timelineState.viewportWidth));
}

double PellorinHome::timelineZoomAnchorRatio() const
{
    // A copy of the selected clip, if any, is passed to the helper, which chooses the anchor
    // ratio.
    std::optional<ClipItem> selected;
    if (m_clipList.contains(m_selectedClipIndex)) selected = m_clips[*m_selectedClipIndex];
    return tl::zoomAnchorRatio(selected, timelineDurationMs(), m_timelineUi.view != nullptr,
                               m_timelineState.viewportWidth, timelineScrollOffset(), m_timelineState.zoom);
}

void PellorinHome::handleTimelinePointerSignal(QWheelEvent* event)
{
    const double cw = timelineContentWidth();
    // The wheel does nothing without media or content width.
    if (!loadedMedia().isLoaded() || cw <= 0) return;
    const int steps = m_timelinePointer.wheelZoomSteps(event->angleDelta(), event->modifiers().testFlag(Qt::AltModifier));
    // A step count of 0 means no zoom change for this event.
    if (steps == 0) return;
    // The anchor is taken from the pointer's x and the current offset, so zooming centres on the
    // spot under the wheel instead of the default anchor.
    const double anchor = tl::wheelAnchor(event->position().x(), timelineScrollOffset(), cw);
    changeTimelineZoom(steps * tl::kZoomStep, anchor);
}

// ---------------------------------------------------------------- Taps and the menu

void PellorinHome::selectTimelineClipAt(QPointF position, double contentWidth)
{
    // View x plus the scroll offset gives the point in content coordinates.
    const QPointF content(position.x() + timelineScrollOffset(), position.y());
    const tl::Bands b = timelineBands();
    // Taps in the reframe strip leave the clip selection alone.
    if (b.inReframeStrip(content.y())) return;
    const std::optional<TimelineHit> hit = hitTestTimeline(content, contentWidth, false);
    // A tap that hits a clip selects it; a miss clears the selection.
    if (hit) selectClipIndex(hit->clipIndex);
    else selectClipIndex(std::nullopt, false);
}

void PellorinHome::seekTimelineAt(QPointF position, double contentWidth)
{
    const qint64 duration = timelineDurationMs();
    // No seek without media, duration or content width; timeForX needs all three.
    if (!loadedMedia().isLoaded() || duration <= 0 || contentWidth <= 0) return;
    // The time is worked out from the content x, so it is correct at any zoom and scroll offset.
    const qint64 t = tl::timeForX(position.x() + timelineScrollOffset(), duration, contentWidth);
    seekToFromUser(milliseconds(t), true);
}

void PellorinHome::showTimelineClipContextMenu(QPointF position, QPoint globalPosition, double contentWidth)
{
    const QPointF content(position.x() + timelineScrollOffset(), position.y());
    const tl::Bands b = timelineBands();
    // The reframe strip has no clip menu, just as taps there do not select.
    if (b.inReframeStrip(content.y())) return;
    const std::optional<TimelineHit> hit = hitTestTimeline(content, contentWidth, false);
    // The menu appears only over a clip.
    if (!hit) return;
    // The clip is selected first, so the menu always refers to the highlighted clip.
    selectClipIndex(hit->clipIndex);
    const QString clipId = m_clips[hit->clipIndex].id();
    const QColor iconColor = argbColor(scheme().onSurface);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("timelineClipMenu"));
    // The menu deletes itself once closed, so one does not pile up per right-click.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu is not waited for; its choice finds the clip again by id.
    const auto act = [this, clipId](auto operation) {
        return [this, clipId, operation] {
            if (const std::optional<int> index = m_clipList.indexOf(clipId)) (this->*operation)(*index);
        };
    };
    connect(menu->addAction(glyphIcon(Glyph::settings, iconColor), QStringLiteral("Clip settings")),
            &QAction::triggered, this, act(&PellorinHome::showClipSettingsDialog));
    connect(menu->addAction(glyphIcon(Glyph::copy, iconColor), QStringLiteral("Duplicate clip")), &QAction::triggered,
            this, act(&PellorinHome::duplicateClipAt));
    connect(menu->addAction(glyphIcon(Glyph::deleteOutline, iconColor), QStringLiteral("Erase clip")),
            &QAction::triggered, this, act(&PellorinHome::deleteClipAt));
    // popup returns at once, which is why the actions look the clip up again when chosen.
    menu->popup(globalPosition);
}

}  // namespace pellorin
