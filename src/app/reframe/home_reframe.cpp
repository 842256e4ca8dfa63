/*
 * Implements PellorinHome's handling of reframe points: turning motion crop on or off, deleting,
 * updating and selecting a clip's points, and the timeline strip, context menu and hover bubble
 * that show them. Edits go through m_clipList.edit with a replacement clip built by the reframe
 * helpers, and selection goes through m_clipList.select. The strip is created on the first refresh
 * as a child of the timeline view, and its callbacks route hit tests, presses, hovers and drags
 * into m_reframePointDrag and m_timelinePointer. Each refresh then places the strip in its
 * timeline band and positions the hover bubble above it from the hovered point's time.
 */
#include "app/home/pellorin_home.h"

#include <utility>

#include <QLabel>
#include <QMenu>

#include "app/reframe/reframe_logic.h"
#include "app/reframe/reframe_strip.h"
#include "app/theme/app_theme.h"
#include "app/theme/icons.h"
#include "app/theme/theme_style.h"
#include "app/timeline/timeline_logic.h"
#include "app/timeline/timeline_view.h"
#include "models/reframe_path.h"
#include "models/time_arithmetic.h"
#include "models/timecode.h"

namespace pellorin {

namespace {

// The colour scheme of the theme currently in use.
const ColorScheme& scheme()
{
    return ApplicationTheme::current().scheme;
}
// Formats a packed ARGB value as a #AARRGGBB string for style sheets.
QString hex(quint32 argb)
{
    return argbColor(argb).name(QColor::HexArgb);
}

}  // namespace

void PellorinHome::setMotionCropEnabled(int index, bool on)
{
    // An unknown index or an unchanged state returns early, so no edit is made. Turning crop on
    // goes through withRequiredStartReframePoint; turning it off only clears the flag and keeps
    // the points.
    if (!m_clipList.contains(index)) return;
    const ClipItem& clip = m_clips[index];
    if (clip.transform().motionCropEnabled() == on) return;
    const ClipTransformSettings t =
        on ? withRequiredStartReframePoint(clip.transform()) : clip.transform().copyWith({.motionCropEnabled = false});
    m_clipList.edit({.index = index, .clip = clip.copyWith({.transform = t}), .record = true});
}

void PellorinHome::deleteSelectedReframePoint(int index)
{
    if (!m_clipList.contains(index)) return;
    // The selected point is deleted if it is among the bounded points, otherwise the first bounded
    // point is; a clip with none is left alone.
    const QList<ReframePoint> points = reframe::boundedPoints(m_clips[index]);
    if (points.isEmpty()) return;
    QString id = points.first().id();
    for (const ReframePoint& point : points)
        if (m_selectedReframePointId && point.id() == *m_selectedReframePointId) id = point.id();
    deleteReframePoint(index, id);
}

void PellorinHome::deleteReframePoint(int index, const QString& id)
{
    if (!m_clipList.contains(index)) return;
    const std::optional<ClipItem> next = withDeletedReframePoint(m_clips[index], id);
    // An empty result leaves the clip untouched. Otherwise the edit is recorded, the selected clip
    // stays selected and the point selection moves to the first remaining point, or to none.
    if (!next) return;
    const QList<ReframePoint>& rest = next->transform().reframePoints();
    m_clipList.edit({.index = index,
                     .clip = *next,
                     .record = true,
                     .select = ClipSelection{m_selectedClipIndex,
                                             rest.isEmpty() ? std::nullopt : std::optional<QString>(rest.first().id())}});
}

void PellorinHome::updateReframePointAt(int index, const ReframePoint& point, bool record)
{
    if (!m_clipList.contains(index)) return;
    const std::optional<ClipItem> next = withUpdatedReframePoint(m_clips[index], point);
    if (!next) return;
    // record is passed straight to the edit; the context menu's easing change passes true.
    m_clipList.edit({.index = index, .clip = *next, .record = record});
}

std::optional<QString> PellorinHome::validSelectedReframePointId(const ClipItem& clip) const
{
    return m_clipList.validReframePointId(clip);
}

void PellorinHome::selectReframePoint(int index, const QString& id, bool seekToPoint)
{
    if (!m_clipList.contains(index)) return;
    const std::optional<ReframePoint> point = findReframePoint(m_clips[index], id);
    // Nothing is selected unless the id names a point of this clip.
    if (!point) return;
    m_clipList.select({index, id});
    scrollSelectedClipIntoView();
    if (seekToPoint) {
        // The bounded point's time overrides the stored one when the id matches, and the seek
        // target is the clip start plus that offset, added with saturation.
        const auto bounded = reframe::boundedPoints(m_clips[index]);
        std::chrono::microseconds time = point->time();
        for (const ReframePoint& p : bounded)
            if (p.id() == id) time = p.time();
        seekToFromUser(saturatingAdd(m_clips[index].start(), time));
    }
}

void PellorinHome::refreshReframeStrip()
{
    // Nothing can be shown until the timeline view exists, since it parents the strip.
    if (!m_timelineUi.view) return;
    // Built once. The select, menu and dragStart callbacks check the selected clip index again
    // before using it, because the selection can change between events.
    if (!m_reframeStrip) {
        m_reframeStrip =
            new ReframeStrip({.hit = [this](QPointF p) { return reframePointAtTimelineX(p.x()); },
                              .select =
                                  [this](const QString& id) {
                                      if (m_clipList.contains(m_selectedClipIndex))
                                          m_reframePointDrag.press(*m_selectedClipIndex, id);
                                  },
                              .menu =
                                  [this](const QString& id, QPoint global) {
                                      if (m_clipList.contains(m_selectedClipIndex))
                                          showTimelineReframePointContextMenu(m_clips[*m_selectedClipIndex].id(), id,
                                                                              global);
                                  },
                              .hover = [this](std::optional<QString> id) { m_reframePointDrag.hoverAt(std::move(id)); },
                              .dragStart =
                                  [this](const QString& id) {
                                      if (m_clipList.contains(m_selectedClipIndex))
                                          m_reframePointDrag.begin(*m_selectedClipIndex, id, timelineContentWidth());
                                  },
                              .dragMove =
                                  [this](QPointF p, QPointF global, double dx) {
                                      // The strip spans the view's width from its left edge.
                                      m_timelinePointer.update(p + QPointF(m_reframeStrip->pos()), global, dx,
                                                               timelineContentWidth());
                                  },
                              .dragEnd = [this] { m_timelinePointer.end(); }},
                             m_timelineUi.view);
        m_reframeHoverBubble = new QLabel(this);  // may stand above the timeline box
        m_reframeHoverBubble->setObjectName(QStringLiteral("reframeHoverBubble"));
        m_reframeHoverBubble->setTextFormat(Qt::PlainText);  // the clip's name, as typed
        m_reframeHoverBubble->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_reframeHoverBubble->setAlignment(Qt::AlignCenter);
        m_reframeHoverBubble->hide();
    }
    // Visibility is set before refreshing the bubble, because the bubble checks whether the strip
    // is visible and hides with it.
    const bool shown = hasMotionCropMarkerStrip();
    m_reframeStrip->setVisible(shown);
    refreshReframeHoverBubble();
    if (!shown) return;
    const double scale = clampInterfaceScale(m_interfaceScale);
    const timeline::Bands b = timeline::bands({.scale = scale,
                                               .thumbnailPreviewEnabled = m_thumbnailPreviewEnabled,
                                               .thumbnailPreviewScale = m_thumbnailPreviewScale,
                                               .mediaLoaded = loadedMedia().isLoaded(),
                                               .reframeStripShown = true});
    // The top is floored and the height ceiled so the integer band covers the fractional extent
    // from timeline::bands.
    const QRect band(0, int(std::floor(b.reframeStripTop())), m_timelineUi.view->width(), int(std::ceil(b.reframeStrip)));
    // Geometry is only set when it differs, so an unchanged band causes no move or resize.
    if (m_reframeStrip->geometry() != band) m_reframeStrip->setGeometry(band);
    const ColorScheme& s = scheme();
    const ClipItem& clip = m_clips[*m_selectedClipIndex];
    const qint64 durationMs = timelineDurationMs();
    // Maps a clip time to milliseconds, clamps it to the timeline's duration, converts it to
    // content x, then subtracts the scroll offset to get strip x.
    auto spanX = [&](std::chrono::microseconds t) {
        const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(t).count();
        return timeline::xForTime(std::clamp<qint64>(ms, 0, durationMs), durationMs, timelineContentWidth()) -
               timelineScrollOffset();
    };
    m_reframeStrip->setModel(
        {.markers = reframeStripMarkers(clip, m_selectedReframePointId, timelineDurationMs(), timelineContentWidth(),
                                        timelineScrollOffset(), band.width(), 8.0 * scale),
         .spanShown = !clip.transform().reframePoints().isEmpty(),
         .clipStartX = spanX(clip.start()),
         .clipEndX = spanX(clip.end()),
         .primary = argbColor(s.primary),
         .outlineVariant = argbColor(s.outlineVariant),
         .onSurface = argbColor(s.onSurface),
         .scale = scale});
}

std::optional<QString> PellorinHome::reframePointAtTimelineX(double x) const
{
    // No point is hit unless a valid clip is selected and motion crop is on for it. The strip x is
    // shifted by the scroll offset into content coordinates for the hit test.
    if (!m_clipList.contains(m_selectedClipIndex)) return std::nullopt;
    const ClipItem& clip = m_clips[*m_selectedClipIndex];
    if (!clip.transform().motionCropEnabled()) return std::nullopt;
    return hitTestReframePoint(clip, x + timelineScrollOffset(), timelineDurationMs(), timelineContentWidth());
}

ReframePointDrag::Hooks PellorinHome::reframePointDragHooks()
{
    // The drag selects with a seek, cancels any clip preview, and writes intermediate clips
    // through updateClip without recording them.
    return {.selectPoint = [this](int index, const QString& id) { selectReframePoint(index, id, true); },
            .cancelClipPreview = [this] { cancelClipPreview(); },
            .scrollSelectedClipIntoView = [this] { scrollSelectedClipIntoView(); },
            .refreshHoverBubble = [this] { refreshReframeHoverBubble(); },
            .durationMs = [this] { return timelineDurationMs(); },
            .writeClip = [this](int index, const ClipItem& clip) { updateClip(index, clip, false); },
            .playhead = [this] { return m_previewState.position; }};
}

void PellorinHome::moveReframePointOnTimeline(int index, const QString& id, QPointF position, double contentWidth)
{
    m_reframePointDrag.update(index, id, position, contentWidth);
}

void PellorinHome::reframePointDragEnded(bool record)
{
    m_reframePointDrag.end(record);
}

void PellorinHome::showTimelineReframePointContextMenu(const QString& clipId, const QString& pointId,
                                                       QPoint globalPosition)
{
    // The menu acts on the clip and point it was opened for, found again by id.
    auto find = [this, clipId] { return m_clipList.indexOf(clipId); };
    // The point is selected, without a seek, before the menu appears.
    const std::optional<int> index = find();
    if (!index) return;
    const std::optional<ReframePoint> point = findReframePoint(m_clips[*index], pointId);
    if (!point) return;
    selectReframePoint(*index, pointId, false);
    const QColor iconColor = argbColor(scheme().onSurface);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("reframePointMenu"));
    // The menu deletes itself once closed; popup does not block, which is why the actions look the
    // clip up again when triggered.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* remove = menu->addAction(glyphIcon(Glyph::deleteOutline, iconColor),
                                      point->locked() ? QStringLiteral("Delete reframe point (fixed)")
                                                      : QStringLiteral("Delete reframe point"));
    // A locked point still gets the entry, labelled as fixed, but it is disabled.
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
        // The point is read again when the action fires, so only the easing changes and the
        // point's current other fields are kept; a vanished clip or point does nothing.
        connect(action, &QAction::triggered, this, [this, find, pointId, easing = easing] {
            const auto i = find();
            if (!i) return;
            if (const auto current = findReframePoint(m_clips[*i], pointId))
                updateReframePointAt(*i, current->copyWith({.easing = easing}), true);
        });
    }
    menu->popup(globalPosition);
}

void PellorinHome::refreshReframeHoverBubble()
{
    if (!m_reframeHoverBubble || !m_reframeStrip) return;
    const std::optional<int> index = validSelectedClipIndex();
    const qint64 durationMs = timelineDurationMs();
    const double contentWidth = timelineContentWidth();
    const double viewportWidth = m_timelineUi.view->width();
    std::optional<ReframePoint> point;
    const std::optional<QString>& hoverPointId = m_reframePointDrag.hoverPointId();
    // The bubble shows only for a hovered point of a valid selected clip, while the strip is
    // visible, no timeline pointer mode is active and duration and widths are positive.
    if (index && hoverPointId && m_reframeStrip->isVisible() && !m_timelinePointer.mode() && durationMs > 0 &&
        contentWidth > 0 && viewportWidth > 0)
        point = findReframePoint(m_clips[*index], *hoverPointId);
    if (!point) {
        m_reframeHoverBubble->hide();
        return;
    }
    const ClipItem& clip = m_clips[*index];
    // A locked point starts at time zero, an unlocked one at its stored time; a matching bounded
    // point's time overrides either.
    std::chrono::microseconds time = point->locked() ? std::chrono::microseconds(0) : point->time();
    for (const ReframePoint& p : reframe::boundedPoints(clip))
        if (p.id() == point->id()) time = p.time();
    // Built once and shared by every refresh.
    static const QHash<ReframeEasing, QString> easingNames{{ReframeEasing::linear, QStringLiteral("Linear")},
                                                           {ReframeEasing::easeIn, QStringLiteral("Ease in")},
                                                           {ReframeEasing::easeOut, QStringLiteral("Ease out")},
                                                           {ReframeEasing::easeInOut, QStringLiteral("Ease in/out")}};
    const QString text =
        QStringList{clip.name(), QStringLiteral("Time ") + Timecode::format(saturatingAdd(clip.start(), time)),
                    QStringLiteral("Easing ") + easingNames.value(point->easing()) +
                        (point->locked() ? QStringLiteral(" - fixed start point") : QString())}
            .join(QLatin1Char('\n'));
    const double scale = clampInterfaceScale(m_interfaceScale);
    const ColorScheme& s = scheme();
    m_reframeHoverBubble->setFont(scaledFont(font(), 11, scale, 500));
    setStyleSheetIfChanged(m_reframeHoverBubble,
                           QStringLiteral("#reframeHoverBubble { background: %1; color: %2; border: 1px solid %3;"
                                          " border-radius: 6px; padding: %4px %5px; }")
                               .arg(hex(s.inverseSurface), hex(s.inverseOnSurface), hex(s.outline))
                               .arg(int(std::lround(4 * scale)))
                               .arg(int(std::lround(8 * scale))));
    m_reframeHoverBubble->setText(text);
    const QSize hint = m_reframeHoverBubble->sizeHint();
    // The width is the hint plus 24 × scale, at least 120 × scale (or the viewport width if that
    // is narrower) and at most the viewport width. At scale 1, a hint of 80 in a 600-wide view
    // gives 104, raised to 120.
    const double width =
        std::clamp(double(hint.width()) + 24 * scale, std::min(120 * scale, viewportWidth), viewportWidth);
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(saturatingAdd(clip.start(), time)).count();
    const double x =
        timeline::xForTime(std::clamp<qint64>(ms, 0, durationMs), durationMs, contentWidth) - timelineScrollOffset();
    // The centre is clamped so the whole bubble stays in the viewport: at x = 10 and width 120 it
    // becomes 60.
    const double centre = std::clamp(x, width / 2, viewportWidth - width / 2);
    // The bubble's bottom edge sits 2 × scale pixels above the strip.
    const int bottom = m_reframeStrip->geometry().top() - int(std::lround(2 * scale));
    placeTimelineBubble(m_reframeHoverBubble, QRect(int(std::lround(centre - width / 2)), bottom - hint.height(),
                                                    int(std::lround(width)), hint.height()));
    // The bubble is parented to the home widget, so it is raised to stay above the siblings it may
    // overlap.
    m_reframeHoverBubble->raise();
}

}  // namespace pellorin
