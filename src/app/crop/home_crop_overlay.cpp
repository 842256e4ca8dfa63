/*
 * Ties the preview's zoom, pan and crop overlay to the home state. A zoom step changes
 * m_previewState, then refreshes the overlay and requests a rebuild. The overlay widget is created
 * on the preview surface at its first refresh, and its callbacks pass hover, press and drag events
 * to m_cropDrag. Each refresh rebuilds a CropOverlayGeometry from the loaded probe, the overlay's
 * size, the selected clip's transform and the zoom, then gives the overlay a model holding the
 * frames, colours, cursor and tooltip lines. A drag starts through beginCropDrag with the current
 * zoom, interface scale, Ctrl state and playhead.
 */
#include "app/home/pellorin_home.h"

#include <QGuiApplication>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/crop/crop_overlay.h"
#include "app/crop/crop_overlay_logic.h"
#include "app/preview/preview_logic.h"
#include "app/preview/transport_row.h"
#include "app/preview/video_surface.h"
#include "app/theme/app_theme.h"
#include "app/theme/icons.h"
#include "app/theme/theme_style.h"
#include "app/widgets/panel_widgets.h"
#include "app/reframe/reframe_logic.h"

namespace pellorin {

// ---- zoom and pan

QSizeF PellorinHome::previewDisplayedSize() const
{
    // An empty size when there is no probe, no video stream or an unset side; the geometry then
    // treats the stored size as the displayed one.
    if (!loadedMedia().probe) return {};
    const std::optional<MediaStreamInfo> video = loadedMedia().probe->videoStream();
    if (!video || !video->width() || !video->height()) return {};
    return displayedPictureSize(*video->width(), *video->height(), sampleAspectRatioValue(video->sampleAspectRatio()),
                                video->isQuarterTurn());
}

QPointF PellorinHome::effectivePreviewPan(QSizeF size) const
{
    // The pan comes from m_previewState, which takes this area and the displayed picture size.
    return m_previewState.effectivePan(size, previewDisplayedSize());
}

void PellorinHome::changePreviewZoom(double step, std::optional<QSizeF> size)
{
    // stepZoom returns false when the zoom does not change, and then nothing is refreshed.
    if (!m_previewState.stepZoom(step, size, previewDisplayedSize())) return;
    refreshCropOverlay();
    requestRebuild();
}

void PellorinHome::handlePreviewWheel(QWheelEvent* event)
{
    // Wheel zoom works only while a video is open in a player with a video controller.
    const bool videoShown = m_previewState.available && m_previewState.mediaOpened && m_player && m_videoController;
    if (!videoShown) return;
    // Alt is passed on to previewWheelDelta along with both wheel axes.
    const int delta = preview::previewWheelDelta(event->angleDelta().x(), event->angleDelta().y(),
                                                 event->modifiers().testFlag(Qt::AltModifier));
    // m_cropDrag turns the delta into whole steps; zero steps means the wheel has not moved far
    // enough yet.
    const int steps = m_cropDrag.wheelZoomSteps(delta);
    if (steps == 0) return;
    const QSizeF size = m_cropOverlay ? QSizeF(m_cropOverlay->size()) : m_previewState.viewportSize.value_or(QSizeF());
    // Each step is 0.25 of zoom; two steps take 1.5x to 2.0x. The area is the overlay's size, else
    // the last noted viewport, else empty.
    changePreviewZoom(0.25 * steps, size);
}

void PellorinHome::refreshPreviewZoomControls()
{
    if (!m_previewUi.transport) return;
    PreviewZoomWidgets& ui = m_previewZoomUi;
    // The three controls are built once, in the transport row's zoom slot; the buttons step the
    // zoom by 0.25.
    if (!ui.zoomIn) {
        QBoxLayout* slot = m_previewUi.transport->zoomControlsSlot();
        ui.zoomOut = iconButton(QStringLiteral("Zoom out preview area"), m_previewUi.transport);
        ui.zoomOut->setObjectName(QStringLiteral("previewZoomOut"));
        connect(ui.zoomOut, &QToolButton::clicked, this, [this] { changePreviewZoom(-0.25); });
        ui.readout = new QLabel(m_previewUi.transport);
        ui.readout->setObjectName(QStringLiteral("previewZoomReadout"));
        ui.readout->setFixedWidth(52);
        ui.readout->setAlignment(Qt::AlignCenter);
        ui.zoomIn = iconButton(QStringLiteral("Zoom in preview area"), m_previewUi.transport);
        ui.zoomIn->setObjectName(QStringLiteral("previewZoomIn"));
        connect(ui.zoomIn, &QToolButton::clicked, this, [this] { changePreviewZoom(0.25); });
        slot->addWidget(ui.zoomOut);
        slot->addWidget(ui.readout);
        slot->addWidget(ui.zoomIn);
    }
    // Called at every drag step: each control is touched only on a change,
    // as a new icon repaints the button and the row under it.
    const ThemeData& theme = ApplicationTheme::current();
    const QColor iconColor = argbColor(theme.scheme.onSurfaceVariant);
    if (ui.iconColor != iconColor) {
        ui.iconColor = iconColor;
        ui.zoomOut->setIcon(glyphIcon(Glyph::zoomOut, iconColor));
        ui.zoomIn->setIcon(glyphIcon(Glyph::zoomIn, iconColor));
    }
    const bool videoShown = m_previewState.available && m_previewState.mediaOpened && m_player && m_videoController;
    // The limits are 1x and 8x: zoom out is enabled only above 1, zoom in only below 8.
    ui.zoomOut->setEnabled(videoShown && m_previewState.zoom > 1.0);
    ui.zoomIn->setEnabled(videoShown && m_previewState.zoom < 8.0);
    const bool zoomed = m_previewState.zoom > 1.0;
    // Two decimals, so a zoom of 1.5 reads "1.50x".
    const QString readout = QString::number(m_previewState.zoom, 'f', 2) + QStringLiteral("x");
    if (ui.readout->text() != readout) ui.readout->setText(readout);
    if (ui.readout->font().bold() != zoomed) {
        QFont f = ui.readout->font();
        f.setBold(zoomed);
        ui.readout->setFont(f);
    }
    // The accent colour is shown only while zoomed; at 1x the style sheet is empty.
    const QString style =
        zoomed ? QStringLiteral("color: %1;").arg(argbColor(notificationAccentColor(theme)).name()) : QString();
    if (ui.readout->styleSheet() != style) ui.readout->setStyleSheet(style);
}

// ---- the overlay

std::optional<CropOverlayGeometry> PellorinHome::cropOverlayGeometry() const
{
    // None without an overlay, loaded media with a probe, or a video stream with both sides set;
    // CropOverlayGeometry::from then rejects sides that are not positive.
    if (!m_cropOverlay || !loadedMedia().isLoaded() || !loadedMedia().probe) return std::nullopt;
    const std::optional<MediaStreamInfo> video = loadedMedia().probe->videoStream();
    if (!video || !video->width() || !video->height()) return std::nullopt;
    const QSizeF area(m_cropOverlay->size());
    const std::optional<int> index = validSelectedClipIndex();
    // Without a valid selection, the default transform and a reframe x of 0.5 are used.
    const ClipTransformSettings& transform = index ? m_clips[*index].transform() : ClipTransformSettings::defaults();
    const double x = index ? activeReframeXOf(m_clips[*index]) : 0.5;
    // Height comes before width, in the order that from() declares.
    return CropOverlayGeometry::from(effectivePreviewPan(area), area, *video->height(), *video->width(),
                                     previewDisplayedSize(), transform, m_previewState.zoom, x);
}

bool PellorinHome::isStaticCropFrameVisibleAt(int index) const
{
    return m_clipList.contains(index) && m_clips[index].transform().cropEnabled();
}

bool PellorinHome::previewCropMoveModifier() const
{
    // Reads the live keyboard state, so it also works in calls made outside any key or mouse
    // event.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

double PellorinHome::activeReframeXOf(const ClipItem& clip) const
{
    // Uses the reframe point held by the drag, if any, and the playhead's position inside the
    // clip.
    return activeReframeX(clip, m_cropDrag.heldReframePointId(), clipRelativePosition(clip, m_previewState.position));
}

void PellorinHome::refreshCropOverlay()
{
    if (!m_previewUi.surface) return;
    refreshPreviewZoomControls();
    if (!m_cropOverlay) {
        // Created on the first refresh. Drag start and drag update each compute a fresh geometry
        // and drop the event when there is none; with no selection the index passed is -1.
        m_cropOverlay = new CropOverlay({.hover = [this](QPointF p) { m_cropDrag.hoverAt(p); },
                                         .leave = [this] { m_cropDrag.hoverAt(std::nullopt); },
                                         .pressed =
                                             [this](QPointF) {
                                                 if (loadedMedia().isLoaded()) requestEditorFocus();
                                             },
                                         .dragStart =
                                             [this](QPointF p) {
                                                 if (const auto g = cropOverlayGeometry())
                                                     beginCropDrag(m_selectedClipIndex.value_or(-1), *g, p);
                                             },
                                         .dragUpdate =
                                             [this](QPointF p) {
                                                 if (const auto g = cropOverlayGeometry())
                                                     m_cropDrag.update(m_selectedClipIndex.value_or(-1), *g, p);
                                             },
                                         .dragEnd = [this] { m_cropDrag.end(); },
                                         .wheel = [this](QWheelEvent* event) { handlePreviewWheel(event); }},
                                        m_previewUi.surface);
        // The overlay fills the preview surface with no margins.
        auto* layout = new QVBoxLayout(m_previewUi.surface);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_cropOverlay);
    }
    // Only a laid-out overlay (positive width) updates the noted viewport, so a zero size never
    // replaces the last one.
    if (m_cropOverlay->width() > 0) m_previewState.noteViewport(QSizeF(m_cropOverlay->size()));
    const QSizeF area(m_cropOverlay->size());
    // The video surface gets the same zoom and pan that the geometry is computed from.
    m_previewUi.surface->setZoomAndPan(m_previewState.zoom, effectivePreviewPan(area));

    const std::optional<int> index = validSelectedClipIndex();
    const bool staticOn = index && isStaticCropFrameVisibleAt(*index);
    CropOverlayModel model;
    model.geometry = cropOverlayGeometry();
    model.showStaticFrame = staticOn;
    model.standardFrameColor = QColor::fromRgba(m_standardCropFrameColor);
    model.portraitFrameColor = QColor::fromRgba(m_portraitCropFrameColor);
    if (model.geometry) {
        const bool ctrl = previewCropMoveModifier();
        model.cursor = cropOverlayCursor(*model.geometry, {.panning = m_cropDrag.panning(),
                                                           .zoom = m_previewState.zoom,
                                                           .staticCropOn = staticOn,
                                                           .ctrlHeld = ctrl,
                                                           .hover = m_cropDrag.hover(),
                                                           .dragMode = m_cropDrag.mode(),
                                                           .interfaceScale = m_interfaceScale});
        // Tooltip lines appear only while hovering or dragging; the move hint needs a zoom above
        // 1, Ctrl held and a hover point.
        if (m_cropDrag.hover() || m_cropDrag.mode()) {
            model.tooltipLines =
                cropOverlayTooltipLines(*model.geometry, staticOn,
                                        m_previewState.zoom > 1.0 && ctrl && m_cropDrag.hover().has_value(),
                                        index ? activeReframeXOf(m_clips[*index]) : 0.5);
        }
    } else if (m_previewState.zoom > 1.0) {
        // Without a geometry but zoomed in, the cursor still shows the pan hand, closed while
        // panning.
        model.cursor = m_cropDrag.panning() ? Qt::ClosedHandCursor : Qt::PointingHandCursor;
    }
    m_cropOverlay->setModel(std::move(model));
}

// ---- crop drags

CropOverlayDrag::Hooks PellorinHome::cropOverlayDragHooks()
{
    // Lets the drag redraw the overlay, request a rebuild, and read or set the pan for a given
    // area.
    return {.refreshOverlay = [this] { refreshCropOverlay(); },
            .rebuild = [this] { requestRebuild(); },
            .pan = [this](QSizeF area) { return effectivePreviewPan(area); },
            .panTo = [this](QSizeF area, QPointF wanted) { m_previewState.panTo(area, wanted, previewDisplayedSize()); }};
}

void PellorinHome::beginCropDrag(int index, const CropOverlayGeometry& geometry, QPointF p)
{
    // The drag receives the zoom, interface scale, Ctrl state and playhead as they are at the
    // press.
    m_cropDrag.begin(index, geometry, p,
                     {.zoom = m_previewState.zoom,
                      .interfaceScale = m_interfaceScale,
                      .ctrlHeld = previewCropMoveModifier(),
                      .playhead = m_previewState.position});
}

}  // namespace pellorin
