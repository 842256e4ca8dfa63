#include "support/real_preview_home.h"

#include "playback/mpv_player.h"
#include "services/preview_runtime.h"

namespace fixtures {

using namespace pellorin;

HomeEnvironment previewEnvironment(const QString& programDir, std::shared_ptr<MemorySettingsStore> store,
                                   std::function<std::unique_ptr<PreviewPlayer>()> createPlayer)
{
    HomeEnvironment env;
    env.previewAvailable = [] { return true; };
    env.createPlayer = std::move(createPlayer);
    env.settingsStore = std::move(store);
    env.displays = [] {
        return QList<DisplayInfo>{DisplayInfo{.id = "main", .size = QSizeF(1920, 1080), .visiblePosition = QPointF(0, 0),
                                              .visibleSize = QSizeF(1920, 1080)}};
    };
    env.programSearch = ProgramSearchEnvironment{.executableDirectory = programDir, .path = QString(), .programFolders = {}};
    return env;
}

HomeEnvironment realPreviewEnvironment(const QString& programDir)
{
    return previewEnvironment(programDir, std::make_shared<MemorySettingsStore>(), silentRealPlayer);
}

std::unique_ptr<PreviewPlayer> silentRealPlayer()
{
    QString error;
    auto player = MpvPlayer::create(PreviewRuntime::libraryPath(), {.nullAudio = true}, &error);
    if (!player) qWarning("player: %s", qPrintable(error));
    return player;
}

}  // namespace fixtures
