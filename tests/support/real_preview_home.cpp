/*
 * Builds home environments for tests whose preview uses a given player factory or the real libmpv
 * player with audio off.
 */
#include "support/real_preview_home.h"

#include "support/home_fixture.h"

#include "playback/mpv_player.h"
#include "services/preview_runtime.h"

namespace fixtures {

using namespace pellorin;

HomeEnvironment previewEnvironment(const QString& programDir, std::shared_ptr<MemorySettingsStore> store,
                                   std::function<std::unique_ptr<PreviewPlayer>()> createPlayer)
{
    return homeEnvironment(programDir, std::move(store), {.preview = true, .createPlayer = std::move(createPlayer)});
}

HomeEnvironment realPreviewEnvironment(const QString& programDir)
{
    HomeEnvironment env = previewEnvironment(programDir, std::make_shared<MemorySettingsStore>(), silentRealPlayer);
    // The same factory also makes the player on the worker, as the application does at the first
    // media load.
    env.createPlayerOnWorker = silentRealPlayer;
    return env;
}

std::unique_ptr<PreviewPlayer> silentRealPlayer()
{
    QString error;
    auto player = MpvPlayer::create(PreviewRuntime::libraryPath(), {.nullAudio = true}, &error);
    // On failure the error is logged and the null pointer returned.
    if (!player) qWarning("player: %s", qPrintable(error));
    return player;
}

}  // namespace fixtures
