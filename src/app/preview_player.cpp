/*
 * Defaults the PreviewPlayer destructor here, out of line.
 */
#include "app/preview_player.h"

namespace pellorin {

PreviewPlayer::~PreviewPlayer() = default;

}  // namespace pellorin
