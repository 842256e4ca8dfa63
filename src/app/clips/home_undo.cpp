#include <QBoxLayout>
#include <QHelpEvent>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include "app/clips/clips_logic.h"
#include "app/home/pellorin_home.h"
#include "app/theme/icons.h"
#include "app/theme/theme_style.h"
#include "app/widgets/panel_widgets.h"
#include "services/background.h"

namespace pellorin {

namespace {

// Shows a button's tooltip above it (the timeline header sits low).
class TooltipAbove : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::ToolTip || !widget || widget->toolTip().isEmpty())
            return QObject::eventFilter(watched, event);
        const int lift = widget->fontMetrics().height() + 16;
        QToolTip::showText(widget->mapToGlobal(QPoint(0, -lift)), widget->toolTip(), widget);
        return true;
    }
};

}  // namespace

// ---------------------------------------------------------------- Recording

TimelineHistoryEntry PellorinHome::timelineHistorySnapshot() const
{
    return TimelineHistoryEntry::of(m_clips, m_selectedClipIndex, m_selectedReframePointId,
                                    &m_timelineHistory.signatureCache());
}

void PellorinHome::pushTimelineHistory(const TimelineHistoryEntry& entry) { m_timelineHistory.push(entry); }

void PellorinHome::recordTimelineHistory()
{
    m_timelineHistory.record(timelineHistorySnapshot());
    requestRebuild();
}

void PellorinHome::recordTimelineHistoryFrom(const TimelineHistoryEntry& entry)
{
    if (m_timelineHistory.recordFrom(entry, timelineHistorySnapshot())) requestRebuild();
}

void PellorinHome::clearTimelineHistory()
{
    m_timelineHistory.clear();
    m_timelineDragStartSnapshot.reset();
    m_cropDragStartSnapshot.reset();
    requestRebuild();
    // A load clears the history before it applies its clips.
    QTimer::singleShot(0, this, &PellorinHome::warmTimelineHistorySignatures);
}

void PellorinHome::warmTimelineHistorySignatures()
{
    // Digests are a function of the clip value alone: made on a worker and
    // taken whenever they arrive, whatever changed meanwhile.
    const QList<ClipItem> clips = m_clips;
    if (clips.isEmpty()) return;
    runInBackground<QList<QByteArray>>(
        this,
        [clips] {
            QList<QByteArray> digests;
            digests.reserve(clips.size());
            for (const ClipItem& clip : clips) digests.append(ClipSignatureCache::digestOf(clip));
            return digests;
        },
        [this, clips](const Outcome<QList<QByteArray>>& made) {
            if (made.ok()) m_timelineHistory.signatureCache().insert(clips, made.value());
        });
}

bool PellorinHome::canUndoTimeline() const { return m_timelineHistory.canUndo(); }
bool PellorinHome::canRedoTimeline() const { return m_timelineHistory.canRedo(); }

// ---------------------------------------------------------------- Undo and redo

void PellorinHome::undoTimelineAction()
{
    if (!m_timelineHistory.canUndo()) return;
    if (const std::optional<TimelineHistoryEntry> entry = m_timelineHistory.undo(timelineHistorySnapshot()))
        applyTimelineHistory(*entry);
    requestRebuild();
}

void PellorinHome::redoTimelineAction()
{
    if (!m_timelineHistory.canRedo()) return;
    if (const std::optional<TimelineHistoryEntry> entry = m_timelineHistory.redo(timelineHistorySnapshot()))
        applyTimelineHistory(*entry);
    requestRebuild();
}

void PellorinHome::applyTimelineHistory(const TimelineHistoryEntry& entry)
{
    cancelClipPreview();
    std::optional<int> selected;
    if (entry.selectedClipIndex && !entry.clips.isEmpty()) {
        selected = *entry.selectedClipIndex >= 0 && *entry.selectedClipIndex < entry.clips.size()
                       ? *entry.selectedClipIndex
                       : int(entry.clips.size()) - 1;
    }
    // The clips come back with the export's news of now: an entry taken
    // mid-export must not leave a clip running, nor bring back a failure
    // that a retry has since replaced.
    const QSet<QString> running = m_isExporting ? m_exportingClipIds : QSet<QString>();
    m_clips = clips::withCurrentExportState(entry.clips, m_clips, running, m_exportClipEnds);
    m_selectedClipIndex = selected;
    m_selectedReframePointId = entry.selectedReframePointId;
    m_selectedReframePointId = selected ? validSelectedReframePointId(m_clips[*selected]) : std::nullopt;

    QSet<QString> ids;
    for (const ClipItem& clip : std::as_const(m_clips)) ids.insert(clip.id());
    for (auto it = m_clipCardKeys.begin(); it != m_clipCardKeys.end();) {
        if (ids.contains(it.key())) ++it;
        else it = m_clipCardKeys.erase(it);
    }

    m_timelineDragMode.reset();
    m_timelineDragClipIndex.reset();
    m_timelineDragReframePointId.reset();
    m_cropDragMode.reset();
    m_cropDragStartPosition.reset();
    m_cropDragStartTransform.reset();
    m_cropDragReframePointId.reset();
    m_cropDragStartReframeX.reset();
    requestRebuild();

    stopTimelineAutoScroll();
    scrollSelectedClipIntoView();
}

// ---------------------------------------------------------------- Buttons

QWidget* PellorinHome::buildTimelineHistoryButtons(QWidget* parent)
{
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("timelineHistoryButtons"));
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QToolButton* undo = iconButton(QStringLiteral("Undo timeline action (Ctrl + Z)"), holder);
    undo->setObjectName(QStringLiteral("undoTimelineButton"));
    QToolButton* redo = iconButton(QStringLiteral("Redo timeline action (Ctrl + Y)"), holder);
    redo->setObjectName(QStringLiteral("redoTimelineButton"));
    connect(undo, &QToolButton::clicked, this, &PellorinHome::undoTimelineAction);
    connect(redo, &QToolButton::clicked, this, &PellorinHome::redoTimelineAction);
    auto* above = new TooltipAbove(holder);
    undo->installEventFilter(above);
    redo->installEventFilter(above);
    row->addWidget(undo);
    row->addWidget(redo);
    m_clipListUi.undoButtons.append(undo);
    m_clipListUi.redoButtons.append(redo);
    refreshTimelineHistoryButtons();
    return holder;
}

void PellorinHome::refreshTimelineHistoryButtons()
{
    const QColor color = argbColor(ApplicationTheme::current().scheme.onSurface);
    const int icon = qRound(20 * clampInterfaceScale(m_interfaceScale));
    const auto apply = [&](QList<QPointer<QToolButton>>& buttons, Glyph glyph, bool enabled) {
        buttons.removeAll(nullptr);
        for (QToolButton* button : std::as_const(buttons)) {
            button->setEnabled(enabled);
            setButtonGlyph(button, glyph, color, icon);
        }
    };
    apply(m_clipListUi.undoButtons, Glyph::undo, canUndoTimeline());
    apply(m_clipListUi.redoButtons, Glyph::redo, canRedoTimeline());
}

}  // namespace pellorin
