#include "app/home/pellorin_home.h"

namespace pellorin {

// Media loading, the drop target and the media information dialog.

void PellorinHome::refreshDropOverlay()
{
    m_pageUi.dropOverlay->setGeometry(rect());
    m_pageUi.dropOverlay->setVisible(m_isDropTargetActive);
    if (m_isDropTargetActive) {
        m_pageUi.dropOverlay->raise();
        m_pageUi.dropOverlay->update();
    }
}

// Not built yet: only the path field and the loaded path follow the request.
void PellorinHome::loadMedia(const QString& path) { loadMedia(path, false, true, {}); }
void PellorinHome::loadMedia(const QString& path, bool, bool, std::function<void()> done)
{
    const QString p = path.trimmed();
    if (!p.isEmpty()) {
        m_inputPathController.setText(p);
        m_loadedInputPath = p;
        requestRebuild();
    }
    if (done) done();
}
void PellorinHome::pickInputFile() {}
void PellorinHome::selectRecentMediaFile(const QString& path) { loadMedia(path); }
void PellorinHome::clearRecentMediaFiles() {}
void PellorinHome::showMediaInfo() {}
void PellorinHome::ensureThumbnails() {}
// Resumes a probe that waited for FFmpeg; called when the check ends.
void PellorinHome::scheduleLoadedMediaProcessingAfterFfmpegReady() {}

}  // namespace pellorin
