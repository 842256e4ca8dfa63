#include <QTimer>

#include "app/home/pellorin_home.h"

namespace pellorin {

// The timeline; not built yet.

void PellorinHome::stopTimelineAutoScroll()
{
    m_timelineAutoScrollVelocity = 0.0;
    if (m_timelineAutoScrollTimer) m_timelineAutoScrollTimer->stop();
}

}  // namespace pellorin
