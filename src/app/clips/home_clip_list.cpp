/*
 * Carries out the home screen's clip list edits: adding, setting start and end at the playhead,
 * duplicating, deleting, clearing, enabling, reordering and stepping through the timeline. Each
 * edit builds its new value with the clips:: functions and hands it to m_clipList through edit,
 * replace or select. answerClipListChange maps a reported ClipListChange either to a crop-only
 * refresh or to a full rebuild. Edits that move the selection set m_revealSelectedClipPending and
 * request a rebuild, so that refreshClipList scrolls to the card once it exists. Confirmation
 * dialogs look their clip up again by id when answered.
 */
#include <algorithm>

#include <QLabel>

#include "app/clips/clips_logic.h"
#include "app/home/pellorin_home.h"
#include "app/theme/icons.h"
#include "app/theme/theme_style.h"
#include "app/widgets/overlay_dialog.h"

namespace pellorin {

using std::chrono::microseconds;

namespace {

// The text of a confirmation; names are shown as typed, never as markup.
QLabel* confirmationText(const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("confirmationText"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // A long clip name wraps within 520 pixels instead of widening the dialog.
    label->setMaximumWidth(520);
    return label;
}

}  // namespace

// ---------------------------------------------------------------- The write path

void PellorinHome::answerClipListChange(const ClipListChange& change)
{
    switch (change.refresh) {
        case ClipRefresh::none:
            return;
        case ClipRefresh::cropValues:
            // Of the whole screen only the crop frame over the preview and the
            // export checks show crop values (an open clip settings dialog
            // refreshes itself).
            refreshCropOverlay();
            // The checks read the clip that the dialog edits as it was when the
            // dialog opened: its edits change them only once applied.
            if (!clipSettingsDialogEdits(change.index)) refreshExportFooter();
            return;
        case ClipRefresh::screen:
            requestRebuild();
            return;
    }
}

void PellorinHome::updateClip(int index, const ClipItem& clip, bool cancelPreview)
{
    // Indices out of range, such as one from a card whose clip is gone, are ignored.
    if (!m_clipList.contains(index)) return;
    if (cancelPreview) cancelClipPreview();
    m_clipList.edit({.index = index, .clip = clip});
}

void PellorinHome::selectClipIndex(std::optional<int> index, bool reveal)
{
    // The reframe point is revalidated against the clip being selected. An index outside the list
    // is passed on with no point.
    m_clipList.select({index, m_clipList.contains(index) ? validSelectedReframePointId(m_clips[*index]) : std::nullopt});
    if (reveal) scrollSelectedClipIntoView();
}

void PellorinHome::scrollSelectedClipIntoView()
{
    // Without a valid selection no reveal is queued and no rebuild is requested.
    if (!m_clipList.contains(m_selectedClipIndex)) return;
    // After the refresh that lays the card out.
    m_revealSelectedClipPending = true;
    requestRebuild();
}

// ---------------------------------------------------------------- Adding

void PellorinHome::addClip()
{
    if (!loadedMedia().isLoaded()) return;
    cancelClipPreview();
    const microseconds playhead =
        m_previewState.position > microseconds(0) ? clampTimelinePosition(m_previewState.position) : microseconds(0);
    const std::optional<clips::ClipRange> range =
        clips::newClipRange(playhead, effectiveDuration(), m_defaultClipDuration);
    if (!range) {
        // The press still counts as an edit: it takes its undo step.
        m_clipList.edit({.record = true});
        return;
    }
    const ClipItem clip(ClipItem::Fields{
        .id = nextId(),
        .start = range->start,
        .end = range->end,
        .name = QStringLiteral("clip_") + QString::number(m_clips.size() + 1),
    });
    QList<ClipItem> next = m_clips;
    next.append(clip);
    // The new clip goes last and becomes the selection, with no reframe point.
    m_clipList.replace({.clips = next, .record = true, .select = ClipSelection{int(next.size()) - 1, std::nullopt}});
    scrollSelectedClipIntoView();
}

void PellorinHome::addClipAtPlayhead()
{
    addClip();
}

std::optional<int> PellorinHome::ensureSelectedClip()
{
    // An empty list first gets a clip at the playhead, which addClip selects. Without loaded media
    // nothing is added, and callers stop at their contains check.
    if (m_clips.isEmpty()) addClip();
    return m_selectedClipIndex;
}

void PellorinHome::setSelectedClipStart()
{
    cancelClipPreview();
    const std::optional<int> target = ensureSelectedClip();
    if (!m_clipList.contains(target)) return;
    const ClipItem& clip = m_clips[*target];
    // Both ends are written back, because pushStart moves the end too when the playhead reaches
    // it.
    const clips::ClipRange range = clips::pushStart({clip.start(), clip.end()}, m_previewState.position);
    cancelClipPreview();
    m_clipList.edit({.index = *target, .clip = clip.copyWith({.start = range.start, .end = range.end}), .record = true});
}

void PellorinHome::setSelectedClipEnd()
{
    cancelClipPreview();
    const std::optional<int> target = ensureSelectedClip();
    if (!m_clipList.contains(target)) return;
    const ClipItem& clip = m_clips[*target];
    // pullEnd may move the start as well, so both ends are written back.
    const clips::ClipRange range = clips::pullEnd({clip.start(), clip.end()}, m_previewState.position);
    cancelClipPreview();
    m_clipList.edit({.index = *target, .clip = clip.copyWith({.start = range.start, .end = range.end}), .record = true});
}

// ---------------------------------------------------------------- Duplicating and deleting

void PellorinHome::duplicateSelectedClip()
{
    cancelClipPreview();
    if (m_clipList.contains(m_selectedClipIndex)) duplicateClipAt(*m_selectedClipIndex);
}

void PellorinHome::duplicateClipAt(int index)
{
    cancelClipPreview();
    if (!m_clipList.contains(index)) return;
    // The copy goes right after its source and takes the selection, together with its first
    // reframe point if it has one.
    const ClipItem copy = clips::duplicateOf(m_clips[index], nextId());
    QList<ClipItem> next = m_clips;
    next.insert(index + 1, copy);
    const QList<ReframePoint>& points = copy.transform().reframePoints();
    m_clipList.replace(
        {.clips = next,
         .record = true,
         .select =
             ClipSelection{index + 1, points.isEmpty() ? std::nullopt : std::optional<QString>(points.first().id())}});
    scrollSelectedClipIntoView();
}

void PellorinHome::deleteSelectedClip()
{
    cancelClipPreview();
    if (m_clipList.contains(m_selectedClipIndex)) deleteClipAt(*m_selectedClipIndex);
}

void PellorinHome::deleteClipAt(int index)
{
    cancelClipPreview();
    if (!m_clipList.contains(index)) return;
    QList<ClipItem> next = m_clips;
    // takeAt keeps the removed clip so that its card key can be dropped after the replace.
    const ClipItem removed = next.takeAt(index);
    ClipSelection selection;
    if (!next.isEmpty()) {
        // The clip that slides into the removed slot is selected, or the new last clip when the
        // last was removed. Example: deleting index 3 of 4 selects index 2.
        const int selected = std::clamp(index, 0, int(next.size()) - 1);
        selection = {selected, validSelectedReframePointId(next[selected])};
    }
    m_clipList.replace({.clips = next, .record = true, .select = selection});
    m_clipCardKeys.remove(removed.id());
    scrollSelectedClipIntoView();
}

void PellorinHome::confirmDeleteSelectedClip()
{
    if (!m_clipList.contains(m_selectedClipIndex)) return;
    const int selected = *m_selectedClipIndex;
    const QString clipId = m_clips[selected].id();
    auto* dialog = new OverlayDialog(this);
    dialog->setObjectName(QStringLiteral("deleteClipDialog"));
    dialog->setTitle(QStringLiteral("Delete clip?"));
    dialog->setContent(confirmationText(QStringLiteral("Delete \"") + m_clips[selected].name() +
                                        QStringLiteral("\" from the clip list?")));
    dialog->addAction(QStringLiteral("Cancel"), ButtonVariant::text, OverlayDialog::Rejected);
    dialog->addAction(QStringLiteral("Delete"), ButtonVariant::filled, OverlayDialog::Accepted,
                      glyphIcon(Glyph::deleteOutline, argbColor(ApplicationTheme::current().scheme.onPrimary)));
    // The list may change while the dialog is open: the clip is found again
    // by its id when the answer comes.
    connect(dialog, &OverlayDialog::finished, this, [this, clipId](int result) {
        if (result != OverlayDialog::Accepted) return;
        // The delete is refused quietly if the clip vanished while the dialog was open.
        if (const std::optional<int> index = m_clipList.indexOf(clipId)) deleteClipAt(*index);
    });
    dialog->open();
}

void PellorinHome::confirmClearAllClips()
{
    if (m_clips.isEmpty()) return;
    auto* dialog = new OverlayDialog(this);
    dialog->setObjectName(QStringLiteral("clearClipsDialog"));
    dialog->setTitle(QStringLiteral("Clear all clips?"));
    dialog->setContent(confirmationText(QStringLiteral("Remove all ") + QString::number(m_clips.size()) +
                                        QStringLiteral(" clips from this project?")));
    dialog->addAction(QStringLiteral("Cancel"), ButtonVariant::text, OverlayDialog::Rejected);
    dialog->addAction(QStringLiteral("Clear all"), ButtonVariant::filled, OverlayDialog::Accepted,
                      glyphIcon(Glyph::sweep, argbColor(ApplicationTheme::current().scheme.onPrimary)));
    connect(dialog, &OverlayDialog::finished, this, [this](int result) {
        // Clearing replaces the list with an empty one as a recorded edit and forgets every card
        // key.
        if (result != OverlayDialog::Accepted) return;
        cancelClipPreview();
        m_clipList.replace({.clips = {}, .record = true, .select = ClipSelection{}});
        m_clipCardKeys.clear();
    });
    dialog->open();
}

// ---------------------------------------------------------------- Enabling and reordering

void PellorinHome::setClipEnabled(int index, bool enabled)
{
    if (!m_clipList.contains(index)) return;
    const ClipItem& clip = m_clips[index];
    // True only while an export runs and this clip's id is among those it chose. withEnabled then
    // moves the clip into or out of the queue.
    const bool queuedForExport = m_exportRun.isExporting && m_exportRun.exportingClipIds.contains(clip.id());
    updateClip(index, clips::withEnabled(clip, enabled, queuedForExport));
}

void PellorinHome::reorderClips(int oldIndex, int newIndex)
{
    // The order cannot change while an export runs.
    if (m_exportRun.isExporting) return;
    const std::optional<int> target = clips::reorderTarget(oldIndex, newIndex, int(m_clips.size()));
    if (!target) return;
    cancelClipPreview();
    const std::optional<int> selected = validSelectedClipIndex();
    // The selected clip is followed by its id, because the move can change its index. Example: in
    // [A,B,C] with C selected, dragging A to slot 3 gives target 2 and [B,C,A], so C is now at 1.
    const std::optional<QString> selectedId = selected ? std::optional<QString>(m_clips[*selected].id()) : std::nullopt;
    const QList<ClipItem> next = clips::moved(m_clips, oldIndex, *target);
    const std::optional<int> moved = selectedId ? ClipList::indexOf(next, *selectedId) : std::nullopt;
    m_clipList.replace({.clips = next,
                        .record = true,
                        .select = ClipSelection{moved, moved ? validSelectedReframePointId(next[*moved]) : std::nullopt}});
    scrollSelectedClipIntoView();
}

// ---------------------------------------------------------------- Timeline order

QList<clips::OrderedClip> PellorinHome::timelineOrderedClips() const
{
    return clips::timelineOrderedClips(m_clips);
}

void PellorinHome::selectAdjacentClipOnTimeline(bool previous)
{
    // The playhead decides only when nothing valid is selected.
    const std::optional<int> target =
        clips::adjacentClipTarget(m_clips, m_selectedClipIndex, m_previewState.position, previous);
    if (!target) return;
    selectClipIndex(*target);
    // The playhead jumps to the chosen clip's start as a user seek.
    seekToFromUser(m_clips[*target].start());
}

}  // namespace pellorin
