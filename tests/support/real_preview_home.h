#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "app/home/pellorin_home.h"
#include "support/memory_settings_store.h"

namespace fixtures {

// A home environment with a preview made by `createPlayer`, the settings in
// `store`, one 1920x1080 display and the programs looked for in `programDir`.
pellorin::HomeEnvironment previewEnvironment(const QString& programDir, std::shared_ptr<MemorySettingsStore> store,
                                             std::function<std::unique_ptr<pellorin::PreviewPlayer>()> createPlayer);

// A home environment with the real libmpv preview (no audio output, made on
// a worker at the first media load, as the application does), a settings store in
// memory, one 1920x1080 display and the programs looked for in `programDir`.
pellorin::HomeEnvironment realPreviewEnvironment(const QString& programDir);

// The real libmpv player with no audio output: nothing is probed through the
// system's sound servers (SDL, PulseAudio), which a test does not need.
std::unique_ptr<pellorin::PreviewPlayer> silentRealPlayer();

}  // namespace fixtures
