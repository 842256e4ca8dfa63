#include "app/home/pellorin_home.h"

namespace pellorin {

// The preview's subtitle track; not built yet.

void PellorinHome::syncPreviewSubtitleTrack() {}

// Transport operations; not built yet.
void PellorinHome::playOrPauseFromUser() {}
void PellorinHome::previewSelectedClip() {}
void PellorinHome::togglePreviewMute() {}
void PellorinHome::seekToFromUser(std::chrono::microseconds, bool) {}
void PellorinHome::seekToSelectedClipStartFromUser() {}
void PellorinHome::seekToSelectedClipEndFromUser() {}
void PellorinHome::seekRelativeFromUser(std::chrono::microseconds) {}
void PellorinHome::seekFrame(bool) {}
void PellorinHome::seekKeyframe(bool) {}
std::chrono::microseconds PellorinHome::effectiveDuration() const { return m_playerDuration; }

}  // namespace pellorin
