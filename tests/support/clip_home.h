#pragma once

// The home screen for the clip list's tests: built on a memory store, with
// no FFmpeg and no preview, and a probe into its clip state. Included only
// by those tests (it defines the home's probe).

#include <QTemporaryDir>
#include <QTest>

#include "app/clips/clip_list_view.h"
#include "app/home/pellorin_home.h"
#include "app/widgets/overlay_dialog.h"
#include "support/memory_settings_store.h"

namespace pellorin {

struct PellorinHomeProbe {
    PellorinHome& home;

    QList<ClipItem>& clips() const { return home.m_clipList.m_clips; }
    std::optional<int>& selected() const { return home.m_clipList.m_selectedClipIndex; }
    std::optional<QString>& selectedPoint() const { return home.m_clipList.m_selectedReframePointId; }
    std::chrono::microseconds& position() const { return home.m_position; }
    std::optional<MediaInfo>& mediaInfo() const { return home.m_loadedMedia.probe; }
    TextController& inputPath() const { return home.m_inputPathController; }
    // As a media load that got past its checks leaves the path ("" for none).
    void loadedMedia(const QString& path) const
    {
        home.m_loadedMedia.path = path;
        home.m_inputPathController.setText(path);
    }
    TextController& outputFolder() const { return home.m_outputFolderController; }
    ExportSettings& exportSettings() const { return home.m_exportSettings; }
    bool& exporting() const { return home.m_isExporting; }
    QSet<QString>& exportingIds() const { return home.m_exportingClipIds; }
    double& interfaceScale() const { return home.m_interfaceScale; }
    std::chrono::microseconds& defaultClipDuration() const { return home.m_defaultClipDuration; }
    const TimelineHistory& history() const { return home.m_clipList.history(); }
    QHash<QString, QPointer<QWidget>>& cardKeys() const { return home.m_clipCardKeys; }
    std::optional<TimelineHistoryEntry>& timelineDragStart() const { return home.m_timelineDragStartSnapshot; }
    std::optional<TimelineDragMode>& timelineDragMode() const { return home.m_timelineDragMode; }
    ClipListView* list() const { return home.m_clipListUi.view; }
    QWidget* addFirst() const { return home.m_clipListUi.addFirst; }
    QWidget* sidePanel() const { return home.m_sidePanelUi.panel; }
    ClipCard* card(const QString& id) const { return list()->cardFor(id); }

    void addClip() { home.addClip(); }
    void duplicateSelected() { home.duplicateSelectedClip(); }
    void duplicateAt(int index) { home.duplicateClipAt(index); }
    void deleteAt(int index) { home.deleteClipAt(index); }
    void confirmDelete() { home.confirmDeleteSelectedClip(); }
    void confirmClearAll() { home.confirmClearAllClips(); }
    void setEnabled(int index, bool enabled) { home.setClipEnabled(index, enabled); }
    void reorder(int from, int to) { home.reorderClips(from, to); }
    void select(std::optional<int> index) { home.selectClipIndex(index); }
    void setStart() { home.setSelectedClipStart(); }
    void setEnd() { home.setSelectedClipEnd(); }
    void adjacent(bool previous) { home.selectAdjacentClipOnTimeline(previous); }
    void update(int index, const ClipItem& clip) { home.updateClip(index, clip); }
    void record() { home.m_clipList.edit({.record = true}); }
    void undo() { home.undoTimelineAction(); }
    void redo() { home.redoTimelineAction(); }
    void apply(const TimelineHistoryEntry& entry) { home.applyTimelineHistory(entry); }
    TimelineHistoryEntry snapshot() const { return home.m_clipList.snapshot(); }
    void clearHistory() { home.clearTimelineHistory(); }
    bool canUndo() const { return home.canUndoTimeline(); }
    bool canRedo() const { return home.canRedoTimeline(); }
    QWidget* historyButtons(QWidget* parent) { return home.buildTimelineHistoryButtons(parent); }
    void showMessage(const QString& text) { home.showMessage(text); }
    void rebuild() { home.requestRebuild(); }
    int rebuildCount() const { return home.m_rebuildCount; }
};

}  // namespace pellorin

namespace fixtures {

// A shown home screen with media "loaded": an input path and a probed
// duration, so clips can be added.
struct ClipHome {
    QTemporaryDir programDir;
    std::shared_ptr<MemorySettingsStore> store = std::make_shared<MemorySettingsStore>();
    std::unique_ptr<pellorin::PellorinHome> home;

    explicit ClipHome(std::chrono::microseconds mediaDuration = std::chrono::seconds(60), bool show = true)
    {
        pellorin::HomeEnvironment env;
        env.previewAvailable = [] { return false; };
        env.settingsStore = store;
        env.displays = [] {
            return QList<pellorin::DisplayInfo>{{.id = "main",
                                                 .size = QSizeF(1920, 1080),
                                                 .visiblePosition = QPointF(0, 0),
                                                 .visibleSize = QSizeF(1920, 1080)}};
        };
        env.programSearch =
            pellorin::ProgramSearchEnvironment{.executableDirectory = programDir.path(), .path = {}, .programFolders = {}};
        home = std::make_unique<pellorin::PellorinHome>(std::move(env));
        home->resize(1280, 800);
        if (mediaDuration > std::chrono::microseconds(0)) {
            probe().loadedMedia(QStringLiteral("/media/holiday.mp4"));
            probe().mediaInfo() = pellorin::MediaInfo(
                pellorin::MediaInfo::Fields{.path = QStringLiteral("/media/holiday.mp4"), .duration = mediaDuration});
        }
        if (show) {
            home->show();
            settle();
        }
    }

    pellorin::PellorinHomeProbe probe() { return pellorin::PellorinHomeProbe{*home}; }

    // Lets the posted refresh run.
    void settle()
    {
        const int before = probe().rebuildCount();
        probe().rebuild();
        QTRY_VERIFY(probe().rebuildCount() > before);
    }

    QList<pellorin::OverlayDialog*> dialogs() { return pellorin::OverlayDialog::openDialogs(home.get()); }
};

inline pellorin::ClipItem makeClip(const QString& id, std::chrono::microseconds start, std::chrono::microseconds end,
                                   const QString& name = {})
{
    return pellorin::ClipItem(
        pellorin::ClipItem::Fields{.id = id, .start = start, .end = end, .name = name.isEmpty() ? id : name});
}

}  // namespace fixtures
