// The clip list with many clips: opening a thousand clips to the first
// painted side panel (time and resident memory over an empty list), one
// refresh pass of the cards, one recorded edit with five reframe points per
// clip, and the memory that 80 such undo steps hold. Run through
// bench/clip_list.sh (release build, offscreen).

#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

#include "app/clips/clip_list_view.h"
#include "app/home/pellorin_home.h"
#include "bench_support.h"

namespace pellorin {

struct PellorinHomeProbe {
    PellorinHome& home;
    QList<ClipItem>& clips() { return home.m_clipList.m_clips; }
    void rebuildNow() { home.rebuildNow(); }
    void requestRebuild() { home.requestRebuild(); }
    void refreshClipList() { home.refreshClipList(); }
    void record() { home.m_clipList.edit({.record = true}); }
    void update(int index, const ClipItem& clip) { home.updateClip(index, clip); }
    void select(int index) { home.selectClipIndex(index, false); }
    void clearHistory() { home.clearTimelineHistory(); }
    QWidget* sidePanel() { return home.m_sidePanelUi.panel; }
    int builtCards() { return int(home.m_clipListUi.view->builtCards().size()); }
    int undoSteps() { return int(home.m_clipList.history().undoStack().size()); }
    // As a load that got past its checks leaves the path.
    void loaded(const QString& path)
    {
        home.m_loadedMedia.path = path;
        home.m_inputPathController.setText(path);
    }
};

}  // namespace pellorin

using namespace pellorin;
using namespace std::chrono_literals;

namespace {

using bench::median;

// Resident memory once freed heap pages are given back.
double residentMb()
{
    malloc_trim(0);
    return bench::residentMb();
}

QList<ClipItem> makeClips(int count, int points)
{
    QList<ClipItem> clips;
    clips.reserve(count);
    for (int i = 0; i < count; ++i) {
        QList<ReframePoint> reframe;
        for (int p = 0; p < points; ++p)
            reframe.append(
                ReframePoint(ReframePoint::Fields{.id = nextId(), .time = std::chrono::seconds(p), .x = 0.1 * p}));
        clips.append(ClipItem(ClipItem::Fields{.id = nextId(),
                                               .start = std::chrono::seconds(i),
                                               .end = std::chrono::seconds(i + 5),
                                               .name = QStringLiteral("clip_%1").arg(i + 1),
                                               .transform = ClipTransformSettings().copyWith(
                                                   {.motionCropEnabled = points > 0, .reframePoints = reframe})}));
    }
    return clips;
}

void settle(PellorinHome& home)
{
    // Everything posted so far, then one synchronous paint.
    QApplication::processEvents();
    QApplication::processEvents();
    home.repaint();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());

    HomeEnvironment environment;
    environment.previewAvailable = [] { return false; };
    environment.programSearch =
        ProgramSearchEnvironment{.executableDirectory = config.path(), .path = {}, .programFolders = {}};
    PellorinHome home(std::move(environment));
    PellorinHomeProbe probe{home};
    home.resize(1600, 1000);
    home.show();
    probe.loaded(QStringLiteral("/media/holiday.mp4"));
    for (int i = 0; i < 20; ++i) settle(home);

    // A thousand clips open: the refresh and the first paint of the panel.
    const QList<ClipItem> thousand = makeClips(1000, 0);
    const double emptyMb = residentMb();
    QElapsedTimer timer;
    timer.start();
    probe.clips() = thousand;
    probe.requestRebuild();
    probe.rebuildNow();
    probe.sidePanel()->repaint();
    const double openMs = timer.nsecsElapsed() / 1e6;
    for (int i = 0; i < 5; ++i) settle(home);
    const double openMb = residentMb();
    std::printf("open_1000_ms=%.1f (target <= 150)\n", openMs);
    std::printf("open_1000_rss_over_empty_mb=%.1f (target <= 40; the clip values alone are included)\n",
                openMb - emptyMb);
    std::printf("built_cards=%d\n", probe.builtCards());

    // One refresh pass of the cards.
    QList<double> passes;
    for (int i = 0; i < 200; ++i) {
        timer.restart();
        probe.refreshClipList();
        passes.append(timer.nsecsElapsed() / 1e6);
    }
    std::printf("refresh_pass_ms median=%.3f max=%.3f (target <= 2)\n", median(passes),
                *std::max_element(passes.begin(), passes.end()));

    // A recorded edit with five reframe points per clip: the snapshot, the
    // change and the refresh it causes.
    // As a load does: the history is cleared and the new list applied.
    probe.clearHistory();
    probe.clips() = makeClips(1000, 5);
    probe.select(500);
    for (int i = 0; i < 5; ++i) settle(home);
    const double beforeStepsMb = residentMb();
    QList<double> records;
    QList<double> edits;
    for (int step = 0; step < 80; ++step) {
        const int index = (step * 37) % 1000;
        timer.restart();
        probe.record();
        records.append(timer.nsecsElapsed() / 1e6);
        const ClipItem& clip = probe.clips()[index];
        probe.update(index, clip.copyWith({.end = clip.end() + 1ms}));
        probe.rebuildNow();
        edits.append(timer.nsecsElapsed() / 1e6);
    }
    for (int i = 0; i < 3; ++i) settle(home);
    const double afterStepsMb = residentMb();
    std::printf("record_step_ms median=%.2f max=%.2f first=%.2f\n", median(records),
                *std::max_element(records.begin(), records.end()), records.first());
    std::printf("recorded_edit_ms median=%.2f max=%.2f first=%.2f (target <= 16)\n", median(edits),
                *std::max_element(edits.begin(), edits.end()), edits.first());
    // Without the warm-up after a load: the first step serialises every clip.
    QList<ClipItem> cold = makeClips(1000, 5);
    probe.clips() = cold;
    timer.restart();
    probe.record();
    std::printf("record_step_cold_ms=%.2f\n", timer.nsecsElapsed() / 1e6);
    std::printf("undo_steps=%d rss_of_80_steps_mb=%.1f (target <= 40)\n", probe.undoSteps(),
                afterStepsMb - beforeStepsMb);
    return 0;
}
