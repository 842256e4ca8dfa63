#include "app/home/pellorin_home.h"

namespace pellorin {

// The preview's subtitle track; not built yet.

void PellorinHome::syncPreviewSubtitleTrack() {}

// The player's clock; until the player is built only what the clip list
// needs.

std::chrono::microseconds PellorinHome::effectiveDuration() const
{
    if (m_mediaInfo && m_mediaInfo->duration() >= std::chrono::microseconds(1)) return m_mediaInfo->duration();
    return m_playerDuration;
}

std::chrono::microseconds PellorinHome::clampTimelinePosition(std::chrono::microseconds position) const
{
    const std::chrono::microseconds duration = effectiveDuration();
    if (position < std::chrono::microseconds(0)) return std::chrono::microseconds(0);
    if (duration > std::chrono::microseconds(0) && position > duration) return duration;
    return position;
}

void PellorinHome::cancelClipPreview() {}

void PellorinHome::seekToFromUser(std::chrono::microseconds target, bool)
{
    m_position = clampTimelinePosition(target);
    requestRebuild();
}

}  // namespace pellorin
