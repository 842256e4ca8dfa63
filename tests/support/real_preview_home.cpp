#include "support/real_preview_home.h"

#include "playback/mpv_player.h"
#include "services/preview_runtime.h"
#include "support/memory_settings_store.h"

namespace fixtures {

using namespace pellorin;

HomeEnvironment realPreviewEnvironment(const QString& programDir)
{
    HomeEnvironment env;
    env.previewAvailable = [] { return true; };
    env.createPlayer = []() -> std::unique_ptr<PreviewPlayer> {
        QString error;
        auto player = MpvPlayer::create(PreviewRuntime::libraryPath(), {.nullAudio = true}, &error);
        if (!player) qWarning("player: %s", qPrintable(error));
        return player;
    };
    env.settingsStore = std::make_shared<MemorySettingsStore>();
    env.displays = [] {
        return QList<DisplayInfo>{DisplayInfo{.id = "main", .size = QSizeF(1920, 1080), .visiblePosition = QPointF(0, 0),
                                              .visibleSize = QSizeF(1920, 1080)}};
    };
    env.programSearch = ProgramSearchEnvironment{.executableDirectory = programDir, .path = QString(), .programFolders = {}};
    return env;
}

}  // namespace fixtures
