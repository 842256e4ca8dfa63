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
#include "models/reframe_path.h"

namespace pellorin {

namespace {

std::optional<int> indexOfClip(const QList<ClipItem>& clips, const QString& id)
{
    for (int i = 0; i < clips.size(); ++i)
        if (clips[i].id() == id) return i;
    return std::nullopt;
}

}  // namespace

// ---- zoom and pan

QSizeF PellorinHome::previewDisplayedSize() const
{
    if (!loadedMedia().probe) return {};
    const std::optional<MediaStreamInfo> video = loadedMedia().probe->videoStream();
    if (!video || !video->width() || !video->height()) return {};
    return displayedPictureSize(*video->width(), *video->height(), sampleAspectRatioValue(video->sampleAspectRatio()),
                                video->isQuarterTurn());
}

QPointF PellorinHome::effectivePreviewPan(QSizeF size) const
{
    return preview::clampPreviewPan(size, m_previewPan, m_previewZoom, previewDisplayedSize());
}

void PellorinHome::changePreviewZoom(double step, std::optional<QSizeF> size)
{
    const double z = preview::steppedPreviewZoom(m_previewZoom, step);
    if (z == m_previewZoom) return;
    if (!size) size = m_previewViewportSize;
    m_previewZoom = z;
    m_previewPan = z > 1.0 && size ? preview::clampPreviewPan(*size, m_previewPan, z, previewDisplayedSize()) : QPointF();
    refreshCropOverlay();
    requestRebuild();
}

void PellorinHome::handlePreviewWheel(QWheelEvent* event)
{
    const bool videoShown = m_previewAvailable && m_previewMediaOpened && m_player && m_videoController;
    if (!videoShown) return;
    const int delta = preview::previewWheelDelta(event->angleDelta().x(), event->angleDelta().y(),
                                                 event->modifiers().testFlag(Qt::AltModifier));
    const int steps = preview::previewWheelSteps(delta, m_previewWheelRemainder);
    if (steps == 0) return;
    const QSizeF size = m_cropOverlay ? QSizeF(m_cropOverlay->size()) : m_previewViewportSize.value_or(QSizeF());
    changePreviewZoom(0.25 * steps, size);
}

void PellorinHome::beginPreviewPan(const CropOverlayGeometry& geometry, QPointF p)
{
    m_isPreviewPanning = true;
    m_previewPanStartPosition = p;
    m_previewPanStartOffset = effectivePreviewPan(geometry.canvasSize);
    m_previewHoverPosition = p;
    refreshCropOverlay();
}

void PellorinHome::updatePreviewPan(const CropOverlayGeometry& geometry, QPointF p)
{
    if (m_isPreviewPanning && m_previewPanStartPosition && m_previewPanStartOffset && m_previewZoom > 1.0) {
        m_previewPan =
            preview::clampPreviewPan(geometry.canvasSize, *m_previewPanStartOffset + (p - *m_previewPanStartPosition),
                                     m_previewZoom, previewDisplayedSize());
    }
    m_previewHoverPosition = p;
    refreshCropOverlay();
}

void PellorinHome::endPreviewPan()
{
    if (!m_isPreviewPanning) return;
    m_isPreviewPanning = false;
    m_previewPanStartPosition.reset();
    m_previewPanStartOffset.reset();
    refreshCropOverlay();
}

void PellorinHome::refreshPreviewZoomControls()
{
    if (!m_previewUi.transport) return;
    PreviewZoomWidgets& ui = m_previewZoomUi;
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
    const bool videoShown = m_previewAvailable && m_previewMediaOpened && m_player && m_videoController;
    ui.zoomOut->setEnabled(videoShown && m_previewZoom > 1.0);
    ui.zoomIn->setEnabled(videoShown && m_previewZoom < 8.0);
    const bool zoomed = m_previewZoom > 1.0;
    const QString readout = QString::number(m_previewZoom, 'f', 2) + QStringLiteral("x");
    if (ui.readout->text() != readout) ui.readout->setText(readout);
    if (ui.readout->font().bold() != zoomed) {
        QFont f = ui.readout->font();
        f.setBold(zoomed);
        ui.readout->setFont(f);
    }
    const QString style =
        zoomed ? QStringLiteral("color: %1;").arg(argbColor(notificationAccentColor(theme)).name()) : QString();
    if (ui.readout->styleSheet() != style) ui.readout->setStyleSheet(style);
}

// ---- the overlay

std::optional<CropOverlayGeometry> PellorinHome::cropOverlayGeometry() const
{
    if (!m_cropOverlay || !loadedMedia().isLoaded() || !loadedMedia().probe) return std::nullopt;
    const std::optional<MediaStreamInfo> video = loadedMedia().probe->videoStream();
    if (!video || !video->width() || !video->height()) return std::nullopt;
    const QSizeF area(m_cropOverlay->size());
    const std::optional<int> index = clips::validIndex(m_selectedClipIndex, m_clips.size());
    const ClipTransformSettings& transform = index ? m_clips[*index].transform() : ClipTransformSettings::defaults();
    const double x = index ? activeReframeXOf(m_clips[*index]) : 0.5;
    return CropOverlayGeometry::from(effectivePreviewPan(area), area, *video->height(), *video->width(),
                                     previewDisplayedSize(), transform, m_previewZoom, x);
}

bool PellorinHome::isStaticCropFrameVisibleAt(int index) const
{
    return index >= 0 && index < m_clips.size() && m_clips[index].transform().cropEnabled();
}

bool PellorinHome::previewCropMoveModifier() const
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

void PellorinHome::setPreviewHoverPosition(std::optional<QPointF> p)
{
    m_previewHoverPosition = p;
    if (!p && !m_cropDragMode) {
        m_cropDragStartPosition.reset();
        m_cropDragStartTransform.reset();
    }
    refreshCropOverlay();
}

double PellorinHome::activeReframeXOf(const ClipItem& clip) const
{
    const bool dragging = m_cropDragMode == CropDragMode::motionCrop;
    return activeReframeX(clip, dragging ? m_cropDragReframePointId : std::nullopt,
                          clipRelativePosition(clip, m_position));
}

void PellorinHome::refreshCropOverlay()
{
    if (!m_previewUi.surface) return;
    refreshPreviewZoomControls();
    if (!m_cropOverlay) {
        m_cropOverlay = new CropOverlay({.hover = [this](QPointF p) { setPreviewHoverPosition(p); },
                                         .leave = [this] { setPreviewHoverPosition(std::nullopt); },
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
                                                     updateCropDrag(m_selectedClipIndex.value_or(-1), *g, p);
                                             },
                                         .dragEnd = [this] { endCropDrag(); },
                                         .wheel = [this](QWheelEvent* event) { handlePreviewWheel(event); }},
                                        m_previewUi.surface);
        auto* layout = new QVBoxLayout(m_previewUi.surface);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_cropOverlay);
    }
    if (m_cropOverlay->width() > 0) m_previewViewportSize = QSizeF(m_cropOverlay->size());
    const QSizeF area(m_cropOverlay->size());
    m_previewUi.surface->setZoomAndPan(m_previewZoom, effectivePreviewPan(area));

    const std::optional<int> index = clips::validIndex(m_selectedClipIndex, m_clips.size());
    const bool staticOn = index && isStaticCropFrameVisibleAt(*index);
    CropOverlayModel model;
    model.geometry = cropOverlayGeometry();
    model.showStaticFrame = staticOn;
    model.standardFrameColor = QColor::fromRgba(m_standardCropFrameColor);
    model.portraitFrameColor = QColor::fromRgba(m_portraitCropFrameColor);
    if (model.geometry) {
        const bool ctrl = previewCropMoveModifier();
        model.cursor = cropOverlayCursor(*model.geometry, {.panning = m_isPreviewPanning,
                                                           .zoom = m_previewZoom,
                                                           .staticCropOn = staticOn,
                                                           .ctrlHeld = ctrl,
                                                           .hover = m_previewHoverPosition,
                                                           .dragMode = m_cropDragMode,
                                                           .interfaceScale = m_interfaceScale});
        if (m_previewHoverPosition || m_cropDragMode) {
            model.tooltipLines =
                cropOverlayTooltipLines(*model.geometry, staticOn,
                                        m_previewZoom > 1.0 && ctrl && m_previewHoverPosition.has_value(),
                                        index ? activeReframeXOf(m_clips[*index]) : 0.5);
        }
    } else if (m_previewZoom > 1.0) {
        model.cursor = m_isPreviewPanning ? Qt::ClosedHandCursor : Qt::PointingHandCursor;
    }
    m_cropOverlay->setModel(std::move(model));
}

// ---- crop drags

void PellorinHome::beginCropDrag(int index, const CropOverlayGeometry& geometry, QPointF p)
{
    const bool valid = index >= 0 && index < m_clips.size();
    const CropPress press = cropPressAt(geometry, p,
                                        {.zoom = m_previewZoom,
                                         .validClip = valid,
                                         .staticCropOn = valid && isStaticCropFrameVisibleAt(index),
                                         .ctrlHeld = previewCropMoveModifier(),
                                         .interfaceScale = m_interfaceScale});
    if (press.kind == CropPressKind::pan) {
        beginPreviewPan(geometry, p);
        return;
    }
    if (press.kind != CropPressKind::drag || !valid) return;

    const ClipItem& clip = m_clips[index];
    m_cropDragReframePointId.reset();
    m_cropDragStartReframeX.reset();
    m_cropDragStartSnapshot.reset();
    m_cropDragPendingReframeTime.reset();
    m_cropDragAddedReframePoint = false;
    std::optional<QString> selectedPoint = m_selectedReframePointId;
    if (press.mode == CropDragMode::motionCrop) {
        m_cropDragStartSnapshot = m_clipList.snapshot();
        const std::chrono::microseconds rel = clipRelativePosition(clip, m_position);
        if (const std::optional<ReframePoint> point = reframePointAtClipPosition(clip, rel)) {
            m_cropDragReframePointId = point->id();
            m_cropDragStartReframeX = point->x();
            selectedPoint = point->id();
        } else {
            // Added on the first travel, so that a drag that goes nowhere adds nothing.
            m_cropDragPendingReframeTime = rel;
            m_cropDragStartReframeX = reframe::interpolatedX(clip, rel);
        }
    }
    m_cropDragClipId = clip.id();
    m_cropDragMode = press.mode;
    m_cropDragStartPosition = p;
    m_cropDragStartTransform = clip.transform();
    m_clipList.select({index, selectedPoint}, ClipRefresh::none);
    m_previewHoverPosition = p;
    refreshCropOverlay();
    requestRebuild();
}

void PellorinHome::updateCropDrag(int index, const CropOverlayGeometry& geometry, QPointF p)
{
    if (m_isPreviewPanning) {
        updatePreviewPan(geometry, p);
        return;
    }
    // The drag's own clip, wherever it is now; the drag ends when it is gone.
    if (m_cropDragMode && m_cropDragClipId) {
        const std::optional<int> held = indexOfClip(m_clips, *m_cropDragClipId);
        if (!held) {
            endCropDrag();
            setPreviewHoverPosition(p);
            return;
        }
        index = *held;
    }
    if (!m_cropDragMode || !m_cropDragStartPosition || index < 0 || index >= m_clips.size()) {
        setPreviewHoverPosition(p);
        return;
    }
    if (*m_cropDragMode == CropDragMode::motionCrop) {
        updateMotionCropDrag(index, geometry, *m_cropDragStartPosition, p);
        return;
    }
    if (!m_cropDragStartTransform) {
        setPreviewHoverPosition(p);
        return;
    }
    const ClipTransformSettings t =
        cropDragTransform(geometry, *m_cropDragStartTransform, *m_cropDragMode, p - *m_cropDragStartPosition);
    if (!(t == m_clips[index].transform())) writeCropDragStep(index, m_clips[index].copyWith({.transform = t}));
    m_previewHoverPosition = p;
    refreshCropOverlay();
}

void PellorinHome::updateMotionCropDrag(int index, const CropOverlayGeometry& geometry, QPointF start, QPointF p)
{
    m_previewHoverPosition = p;
    const std::optional<double> x =
        m_cropDragStartReframeX ? motionCropDragX(geometry, *m_cropDragStartReframeX, p.x() - start.x()) : std::nullopt;
    if (!x || index < 0 || index >= m_clips.size()) {
        refreshCropOverlay();
        return;
    }
    if (!m_cropDragReframePointId && m_cropDragPendingReframeTime) {
        if (*x == *m_cropDragStartReframeX) {
            refreshCropOverlay();
            return;
        }
        const ClipItem& clip = m_clips[index];
        const QString id = freshReframePointId(clip.transform().reframePoints());
        m_clipList.edit({.index = index,
                         .clip = withAddedReframePoint(clip, id, *m_cropDragPendingReframeTime, *m_cropDragStartReframeX),
                         .select = ClipSelection{m_selectedClipIndex, id}});
        m_cropDragReframePointId = id;
        m_cropDragPendingReframeTime.reset();
        m_cropDragAddedReframePoint = true;
    }
    if (!m_cropDragReframePointId) {
        refreshCropOverlay();
        return;
    }
    const std::optional<ReframePoint> point = findReframePoint(m_clips[index], *m_cropDragReframePointId);
    if (!point) {
        refreshCropOverlay();
        return;
    }
    if (const std::optional<ClipItem> next = withUpdatedReframePoint(m_clips[index], point->copyWith({.x = *x})))
        writeCropDragStep(index, *next);
    refreshCropOverlay();
}

void PellorinHome::writeCropDragStep(int index, const ClipItem& clip)
{
    // Nothing else on the screen shows what a drag step changes (the frame's
    // edges, a point's position): the clip list takes it and the overlay
    // follows. The drag's end refreshes the screen.
    m_clipList.edit({.index = index, .clip = clip, .refresh = ClipRefresh::none});
}

void PellorinHome::endCropDrag()
{
    if (m_isPreviewPanning) {
        endPreviewPan();
        return;
    }
    if (m_cropDragMode) {
        // A point this drag added and left where it began is taken back.
        if (m_cropDragAddedReframePoint && m_cropDragClipId && m_cropDragReframePointId && m_cropDragStartReframeX) {
            if (const auto index = indexOfClip(m_clips, *m_cropDragClipId)) {
                const auto point = findReframePoint(m_clips[*index], *m_cropDragReframePointId);
                if (point && point->x() == *m_cropDragStartReframeX)
                    updateClip(*index, withoutReframePoint(m_clips[*index], point->id()), false);
            }
        }
        // A drag that leaves the clips as they were records nothing, even
        // though it selected its point.
        if (m_cropDragStartSnapshot && !(m_cropDragStartSnapshot->clips == m_clips))
            m_clipList.edit({.dragStart = m_cropDragStartSnapshot});
    }
    m_cropDragMode.reset();
    m_cropDragStartPosition.reset();
    m_cropDragStartTransform.reset();
    m_cropDragReframePointId.reset();
    m_cropDragStartReframeX.reset();
    m_cropDragStartSnapshot.reset();
    m_cropDragClipId.reset();
    m_cropDragPendingReframeTime.reset();
    m_cropDragAddedReframePoint = false;
    refreshCropOverlay();
    requestRebuild();
}

}  // namespace pellorin
