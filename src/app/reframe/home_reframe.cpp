#include "app/home/pellorin_home.h"

#include <QMenu>

#include "app/reframe/reframe_logic.h"
#include "app/reframe/reframe_strip.h"
#include "app/theme/app_theme.h"
#include "app/theme/icons.h"
#include "app/theme/theme_style.h"
#include "app/timeline/timeline_logic.h"
#include "app/timeline/timeline_view.h"
#include "models/reframe_path.h"

namespace pellorin {

namespace {

bool validIndexOf(int index, qsizetype count) { return index >= 0 && index < count; }

const ColorScheme& scheme() { return ApplicationTheme::current().scheme; }

}  // namespace

void PellorinHome::setMotionCropEnabled(int index, bool on)
{
    if (!validIndexOf(index, m_clips.size())) return;
    const ClipItem& clip = m_clips[index];
    if (clip.transform().motionCropEnabled() == on) return;
    recordTimelineHistory();
    const ClipTransformSettings t = on ? withRequiredStartReframePoint(clip.transform())
                                       : clip.transform().copyWith({.motionCropEnabled = false});
    updateClip(index, clip.copyWith({.transform = t}), false);
}

void PellorinHome::deleteSelectedReframePoint(int index)
{
    if (!validIndexOf(index, m_clips.size())) return;
    const QList<ReframePoint> points = reframe::boundedPoints(m_clips[index]);
    if (points.isEmpty()) return;
    QString id = points.first().id();
    for (const ReframePoint& point : points)
        if (m_selectedReframePointId && point.id() == *m_selectedReframePointId) id = point.id();
    deleteReframePoint(index, id);
}

void PellorinHome::deleteReframePoint(int index, const QString& id)
{
    if (!validIndexOf(index, m_clips.size())) return;
    const std::optional<ClipItem> next = withDeletedReframePoint(m_clips[index], id);
    if (!next) return;
    recordTimelineHistory();
    updateClip(index, *next, false);
    const QList<ReframePoint>& rest = m_clips[index].transform().reframePoints();
    m_selectedReframePointId = rest.isEmpty() ? std::nullopt : std::optional<QString>(rest.first().id());
    requestRebuild();
}

std::optional<QString> PellorinHome::addReframePoint(int index, double x)
{
    if (!validIndexOf(index, m_clips.size())) return std::nullopt;
    const ClipItem& clip = m_clips[index];
    const QString id = freshReframePointId(clip.transform().reframePoints());
    updateClip(index, withAddedReframePoint(clip, id, clipRelativePosition(clip, m_position), x), false);
    m_selectedReframePointId = id;
    requestRebuild();
    return id;
}

void PellorinHome::updateReframePointAt(int index, const ReframePoint& point, bool record)
{
    if (!validIndexOf(index, m_clips.size())) return;
    const std::optional<ClipItem> next = withUpdatedReframePoint(m_clips[index], point);
    if (!next) return;
    if (record) recordTimelineHistory();
    updateClip(index, *next, false);
}

std::optional<QString> PellorinHome::validSelectedReframePointId(const ClipItem& clip) const
{
    if (!clip.transform().motionCropEnabled()) return std::nullopt;
    const QList<ReframePoint>& points = clip.transform().reframePoints();
    if (m_selectedReframePointId) {
        for (const ReframePoint& point : points)
            if (point.id() == *m_selectedReframePointId) return m_selectedReframePointId;
    }
    if (points.isEmpty()) return std::nullopt;
    return points.first().id();
}

void PellorinHome::selectReframePoint(int index, const QString& id, bool seekToPoint)
{
    if (!validIndexOf(index, m_clips.size())) return;
    const std::optional<ReframePoint> point = findReframePoint(m_clips[index], id);
    if (!point) return;
    m_selectedClipIndex = index;
    m_selectedReframePointId = id;
    requestRebuild();
    scrollSelectedClipIntoView();
    if (seekToPoint) {
        const auto bounded = reframe::boundedPoints(m_clips[index]);
        std::chrono::microseconds time = point->time();
        for (const ReframePoint& p : bounded)
            if (p.id() == id) time = p.time();
        seekToFromUser(m_clips[index].start() + time);
    }
}

void PellorinHome::refreshReframeStrip()
{
    if (!m_timelineUi.view) return;
    if (!m_reframeStrip) {
        m_reframeStrip = new ReframeStrip(
            {.hit =
                 [this](QPointF p) -> std::optional<QString> {
                     const std::optional<int> index = clips::validIndex(m_selectedClipIndex, m_clips.size());
                     if (!index || !m_clips[*index].transform().motionCropEnabled()) return std::nullopt;
                     return hitTestReframePoint(m_clips[*index], p.x() + timelineScrollOffset(), timelineDurationMs(),
                                                timelineContentWidth());
                 },
             .select =
                 [this](const QString& id) {
                     if (const auto index = clips::validIndex(m_selectedClipIndex, m_clips.size()))
                         selectReframePoint(*index, id, true);
                 },
             .menu =
                 [this](const QString& id, QPoint global) {
                     if (const auto index = clips::validIndex(m_selectedClipIndex, m_clips.size()))
                         showTimelineReframePointContextMenu(m_clips[*index].id(), id, global);
                 },
             .hover = {}},
            m_timelineUi.view);
    }
    const bool shown = hasMotionCropMarkerStrip();
    m_reframeStrip->setVisible(shown);
    if (!shown) return;
    const double scale = clampInterfaceScale(m_interfaceScale);
    const timeline::Bands b = timeline::bands({.scale = scale,
                                               .thumbnailPreviewEnabled = m_thumbnailPreviewEnabled,
                                               .thumbnailPreviewScale = m_thumbnailPreviewScale,
                                               .mediaPathSet = hasMediaPath(),
                                               .reframeStripShown = true});
    const QRect band(0, int(std::floor(b.reframeStripTop())), m_timelineUi.view->width(),
                     int(std::ceil(b.reframeStrip)));
    if (m_reframeStrip->geometry() != band) m_reframeStrip->setGeometry(band);
    const ColorScheme& s = scheme();
    const ClipItem& clip = m_clips[*m_selectedClipIndex];
    m_reframeStrip->setModel({.markers = reframeStripMarkers(clip, m_selectedReframePointId, timelineDurationMs(),
                                                             timelineContentWidth(), timelineScrollOffset(),
                                                             band.width(), 8.0 * scale),
                              .marker = argbColor(s.onSurfaceVariant),
                              .selected = argbColor(s.primary),
                              .line = argbColor(s.outlineVariant),
                              .scale = scale});
}

void PellorinHome::showTimelineReframePointContextMenu(const QString& clipId, const QString& pointId,
                                                       QPoint globalPosition)
{
    // The menu acts on the clip and point it was opened for, found again by id.
    auto find = [this, clipId]() -> std::optional<int> {
        for (int i = 0; i < m_clips.size(); ++i)
            if (m_clips[i].id() == clipId) return i;
        return std::nullopt;
    };
    const std::optional<int> index = find();
    if (!index) return;
    const std::optional<ReframePoint> point = findReframePoint(m_clips[*index], pointId);
    if (!point) return;
    selectReframePoint(*index, pointId, false);
    const QColor iconColor = argbColor(scheme().onSurface);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("reframePointMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* remove = menu->addAction(glyphIcon(Glyph::deleteOutline, iconColor),
                                      point->locked() ? QStringLiteral("Delete reframe point (fixed)")
                                                      : QStringLiteral("Delete reframe point"));
    remove->setEnabled(!point->locked());
    connect(remove, &QAction::triggered, this, [this, find, pointId] {
        if (const auto i = find()) deleteReframePoint(*i, pointId);
    });
    menu->addSeparator();
    const std::pair<ReframeEasing, QString> easings[] = {{ReframeEasing::linear, QStringLiteral("Linear")},
                                                         {ReframeEasing::easeIn, QStringLiteral("Ease in")},
                                                         {ReframeEasing::easeOut, QStringLiteral("Ease out")},
                                                         {ReframeEasing::easeInOut, QStringLiteral("Ease in/out")}};
    for (const auto& [easing, label] : easings) {
        QAction* action = menu->addAction(label);
        action->setCheckable(true);
        action->setChecked(point->easing() == easing);
        connect(action, &QAction::triggered, this, [this, find, pointId, easing = easing] {
            const auto i = find();
            if (!i) return;
            if (const auto current = findReframePoint(m_clips[*i], pointId))
                updateReframePointAt(*i, current->copyWith({.easing = easing}), true);
        });
    }
    menu->popup(globalPosition);
}

}  // namespace pellorin
