#include "playback/preview_player.h"

namespace pellorin {

PreviewPlayer::~PreviewPlayer() = default;

}  // namespace pellorin
