/*
 * Builds the side panel's clip list region and turns clips into card models for it. buildClipList
 * creates the ClipListView and an "Add first clip" holder, then wires the view's card actions and
 * signals to the home screen's edit methods. Each callback carries a clip id and resolves it to a
 * current index through m_clipList only when it fires. clipCardModel derives a card's display
 * data, including the output file name the export would use. refreshClipList pushes lightweight
 * rows to the view and shows the large add button only for an empty list over media with a known
 * duration.
 */
#include <QBoxLayout>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollBar>

#include "app/clips/clip_list_view.h"
#include "app/clips/clips_logic.h"
#include "app/home/pellorin_home.h"
#include "app/theme/icons.h"
#include "app/theme/theme_style.h"
#include "app/widgets/overlay_dialog.h"

namespace pellorin {

// ---------------------------------------------------------------- The list region

void PellorinHome::buildClipList()
{
    // buildSidePanel creates this Band before calling here, so the region already exists.
    QFrame* region = m_sidePanelUi.clipList;
    auto* column = new QVBoxLayout(region);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* view = new ClipListView(region);
    m_clipListUi.view = view;
    column->addWidget(view, 1);

    // The holder is stored, not the button, so refreshClipList toggles the whole centred block and
    // finds the button again by its object name.
    auto* addFirstHolder = new QWidget(region);
    auto* centred = new QVBoxLayout(addFirstHolder);
    QPushButton* addFirst = makeButton(QStringLiteral("Add first clip"), ButtonVariant::filled, QIcon(), addFirstHolder);
    addFirst->setObjectName(QStringLiteral("addFirstClipButton"));
    addFirst->setMinimumHeight(52);
    centred->addStretch(1);
    centred->addWidget(addFirst, 0, Qt::AlignHCenter);
    centred->addStretch(1);
    m_clipListUi.addFirst = addFirstHolder;
    column->addWidget(addFirstHolder, 1);
    connect(addFirst, &QPushButton::clicked, this, &PellorinHome::addClip);

    // Each action finds its clip by id when it runs.
    const auto byId = [this](const QString& id) { return m_clipList.indexOf(id); };
    ClipCardActions actions;
    // An id that is no longer in the list makes any of these actions do nothing.
    actions.setEnabled = [this, byId](const QString& id, bool enabled) {
        if (const auto index = byId(id)) setClipEnabled(*index, enabled);
    };
    actions.rename = [this, byId](const QString& id, const QString& name) {
        // Name, start and end edits go through updateClip, which ignores an index that has left
        // the list.
        if (const auto index = byId(id)) updateClip(*index, m_clips[*index].copyWith({.name = name}));
    };
    actions.setStart = [this, byId](const QString& id, std::chrono::microseconds time) {
        if (const auto index = byId(id)) updateClip(*index, m_clips[*index].copyWith({.start = time}));
    };
    actions.setEnd = [this, byId](const QString& id, std::chrono::microseconds time) {
        if (const auto index = byId(id)) updateClip(*index, m_clips[*index].copyWith({.end = time}));
    };
    actions.toggleMotionCrop = [this, byId](const QString& id) {
        if (const auto index = byId(id)) toggleMotionCrop(*index);
    };
    actions.toggleStaticCrop = [this, byId](const QString& id) {
        if (const auto index = byId(id)) toggleStaticCropFrame(*index);
    };
    actions.showSettings = [this, byId](const QString& id) {
        if (const auto index = byId(id)) showClipSettingsDialog(*index);
    };
    actions.remove = [this, byId](const QString& id) {
        // The card's remove action deletes at once; the confirmation dialog belongs to
        // confirmDeleteSelectedClip alone.
        if (const auto index = byId(id)) deleteClipAt(*index);
    };
    actions.select = [this, byId](const QString& id) {
        if (const auto index = byId(id)) selectClipIndex(*index, false);
    };
    view->setActions(std::move(actions));
    // The view's index is tried first, provided the id still sits there. Otherwise the id is
    // looked up, which covers reorders. A clip removed since gives no model.
    view->setModelSource([this](int index, const QString& id) -> std::optional<ClipCardModel> {
        if (m_clipList.contains(index) && m_clips[index].id() == id) return clipCardModel(index);
        if (const auto found = m_clipList.indexOf(id)) return clipCardModel(*found);
        return std::nullopt;
    });

    connect(view, &ClipListView::cardBuilt, this,
            [this](const QString& id, ClipCard* card) { m_clipCardKeys.insert(id, card); });
    connect(view, &ClipListView::dragStarted, this, [this, byId](const QString& id) {
        // Starting a drag selects the clip without scrolling it into view.
        if (const auto index = byId(id)) selectClipIndex(*index, false);
    });
    connect(view, &ClipListView::reorderRequested, this, &PellorinHome::reorderClips);
    // The scroll controller is fed the view's offset on every scroll.
    connect(view, &ClipListView::scrolled, this, [this](int offset) { m_clipListScrollController.setOffset(offset); });
}

ClipCardModel PellorinHome::clipCardModel(int index) const
{
    const ClipItem& clip = m_clips[index];
    // In joined mode every card names the same single output file.
    const bool joined = m_exportSettings.exportOutputType() == ExportOutputType::joined;
    QString outputName;
    const QString input = loadedMedia().path;
    // With no loaded media path the card shows an empty output name.
    if (!input.isEmpty()) {
        QString folder = effectiveOutputFolder();
        // An empty output folder falls back to the current directory for the path the card shows.
        if (folder.isEmpty()) folder = QStringLiteral(".");
        QString path;
        if (joined) {
            std::optional<QString> overrideName = clip.outputFileNameOverride();
            // The override of the first enabled clip wins. This clip's own override counts only
            // when no clip is enabled.
            for (const ClipItem& other : m_clips) {
                if (other.enabled()) {
                    overrideName = other.outputFileNameOverride();
                    break;
                }
            }
            path = m_commandBuilder.makeJoinedOutputPath(input, overrideName, folder, m_exportSettings);
        } else {
            path = m_commandBuilder.makeOutputPath(clip, input, folder, m_exportSettings);
        }
        // Only the file name is shown, not the folder.
        outputName = QFileInfo(path).fileName();
    }
    return ClipCardModel{
        .clipId = clip.id(),
        .name = clip.name(),
        .start = clip.start(),
        .end = clip.end(),
        .enabled = clip.enabled(),
        .joinedOutput = joined,
        .motionCropOn = clip.transform().motionCropEnabled(),
        .staticCropOn = clip.transform().cropEnabled(),
        .selected = m_selectedClipIndex == index,
        .exporting = m_exportRun.isExporting,
        .outputName = outputName,
        .status = clip.status(),
        .progress = clip.progress(),
        .message = clip.message(),
        .scale = clampInterfaceScale(m_interfaceScale),
    };
}

void PellorinHome::refreshClipList()
{
    ClipListView* view = m_clipListUi.view;
    // Nothing is refreshed before buildClipList has created the view.
    if (!view) return;
    const bool empty = m_clips.isEmpty();
    // A probe reporting zero duration counts as not probed, so an empty list then shows no add
    // button.
    const bool probed = loadedMedia().probe && loadedMedia().probe->duration() > std::chrono::microseconds(0);
    m_clipListUi.addFirst->setVisible(empty && probed);
    if (empty && probed) {
        // The large button, in the theme's colours and at the interface scale.
        auto* addFirst = m_clipListUi.addFirst->findChild<QPushButton*>(QStringLiteral("addFirstClipButton"));
        const double scale = clampInterfaceScale(m_interfaceScale);
        addFirst->setIcon(glyphIcon(Glyph::add, argbColor(ApplicationTheme::current().scheme.onPrimary)));
        addFirst->setIconSize(QSize(qRound(24 * scale), qRound(24 * scale)));
        addFirst->setMinimumHeight(qRound(52 * scale));
    }
    view->setVisible(!empty);
    view->setScale(clampInterfaceScale(m_interfaceScale));
    QList<ClipListView::Row> rows;
    rows.reserve(m_clips.size());
    // Rows carry only the id and whether a message exists. The view asks for full card models
    // through the model source set in buildClipList.
    for (const ClipItem& clip : std::as_const(m_clips)) rows.append({clip.id(), !clip.message().isEmpty()});
    view->setRows(rows);
    // A reveal requested by scrollSelectedClipIntoView runs here, after setRows, so the card it
    // scrolls to exists.
    if (m_revealSelectedClipPending) {
        m_revealSelectedClipPending = false;
        revealSelectedClipNow();
    }
}

void PellorinHome::revealSelectedClipNow()
{
    // A stale selection, or a hidden view because the list is empty, reveals nothing.
    if (!m_clipList.contains(m_selectedClipIndex) || !m_clipListUi.view || !m_clipListUi.view->isVisible()) return;
    m_clipListUi.view->revealRow(*m_selectedClipIndex, true);
}

}  // namespace pellorin
