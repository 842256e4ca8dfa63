#include "app/home/pellorin_home.h"

#include <algorithm>

namespace pellorin {

// The preview's subtitle track; not built yet.

void PellorinHome::syncPreviewSubtitleTrack() {}

// Placeholders of the preview operations the timeline calls.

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

void PellorinHome::seekToFromUser(std::chrono::microseconds target, bool)
{
    cancelClipPreview();
    const std::chrono::microseconds duration = effectiveDuration();
    target = std::max(target, std::chrono::microseconds(0));
    if (duration.count() > 0) target = std::min(target, duration);
    m_position = target;
    requestRebuild();
}

void PellorinHome::cancelClipPreview()
{
    if (!m_clipPreviewStart && !m_clipPreviewEnd && !m_clipPreviewName) return;
    m_clipPreviewStart.reset();
    m_clipPreviewEnd.reset();
    m_clipPreviewName.reset();
    requestRebuild();
}

void PellorinHome::beginTimelineSliderSeek() { m_isSliderSeeking = true; }

void PellorinHome::updateTimelineSliderSeek(std::chrono::microseconds target)
{
    m_position = std::max(target, std::chrono::microseconds(0));
    requestRebuild();
}

void PellorinHome::endTimelineSliderSeek(std::chrono::microseconds target)
{
    m_isSliderSeeking = false;
    seekToFromUser(target);
}

}  // namespace pellorin
