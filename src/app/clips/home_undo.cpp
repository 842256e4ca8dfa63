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

void PellorinHome::clearTimelineHistory()
{
    m_clipList.clearHistory();
    m_timelinePointer.forgetSnapshot();
    m_cropDrag.forgetSnapshot();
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
            if (made.ok()) m_clipList.takeDigests(clips, made.value());
        });
}

bool PellorinHome::canUndoTimeline() const
{
    return m_clipList.canUndo();
}
bool PellorinHome::canRedoTimeline() const
{
    return m_clipList.canRedo();
}

// ---------------------------------------------------------------- Undo and redo

void PellorinHome::undoTimelineAction()
{
    if (!m_clipList.canUndo()) return;
    if (const std::optional<TimelineHistoryEntry> entry = m_clipList.undo()) applyTimelineHistory(*entry);
    requestRebuild();
}

void PellorinHome::redoTimelineAction()
{
    if (!m_clipList.canRedo()) return;
    if (const std::optional<TimelineHistoryEntry> entry = m_clipList.redo()) applyTimelineHistory(*entry);
    requestRebuild();
}

void PellorinHome::applyTimelineHistory(const TimelineHistoryEntry& entry)
{
    cancelClipPreview();
    // The clips come back with the export's news of now.
    m_clipList.restore(entry, m_isExporting ? m_exportingClipIds : QSet<QString>(), m_exportClipEnds);

    QSet<QString> ids;
    for (const ClipItem& clip : std::as_const(m_clips)) ids.insert(clip.id());
    for (auto it = m_clipCardKeys.begin(); it != m_clipCardKeys.end();) {
        if (ids.contains(it.key())) ++it;
        else it = m_clipCardKeys.erase(it);
    }

    // Each drag in progress goes dead.
    m_timelinePointer.cancel();
    m_cropDrag.cancel();
    requestRebuild();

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
