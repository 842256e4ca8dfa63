/*
 * Turns a clip's reframe points into a horizontal position that moves with easing over the clip's
 * own time. boundedPoints snaps each point to whole milliseconds inside the clip and sorts them by
 * time. Path then makes one Segment for each pair of neighbouring points whose times differ.
 * Path::at answers before the first point, after the last segment, or in the segment found by
 * binary search, where it eases between that segment's two x values. A Path is built once from its
 * points and is only read after that.
 */
#include "models/reframe_path.h"

#include <algorithm>

namespace pellorin::reframe {

using std::chrono::microseconds;
using std::chrono::milliseconds;

QList<ReframePoint> boundedPoints(const ClipItem& clip)
{
    const microseconds length = clip.duration();
    if (length < microseconds(1)) return {};
    // The upper bound is truncated to whole milliseconds, so it lies on the same grid as the
    // points: a clip of 2'500'700 us clamps points to at most 2'500'000 us.
    const microseconds lengthMs = std::chrono::duration_cast<milliseconds>(length);
    QList<ReframePoint> points;
    points.reserve(clip.transform().reframePoints().size());
    for (const ReframePoint& point : clip.transform().reframePoints()) {
        // A locked point sits at 0 whatever time it stores.
        const microseconds time = point.locked()
                                      ? microseconds(0)
                                      : std::clamp<microseconds>(std::chrono::duration_cast<milliseconds>(point.time()),
                                                                 microseconds(0), lengthMs);
        points << point.copyWith({.time = time});
    }
    // Sorting by end times also keeps the segments ordered by end, which the binary search in
    // Path::at relies on.
    std::stable_sort(points.begin(), points.end(),
                     [](const ReframePoint& a, const ReframePoint& b) { return a.time() < b.time(); });
    return points;
}

double eased(ReframeEasing easing, double p)
{
    switch (easing) {
        case ReframeEasing::linear:
            return p;
        case ReframeEasing::easeIn:
            return p * p;
        case ReframeEasing::easeOut:
            return 1.0 - (1.0 - p) * (1.0 - p);
        case ReframeEasing::easeInOut: {
            if (p < 0.5) return 2.0 * p * p;
            const double q = -2.0 * p + 2.0;
            return 1.0 - q * q / 2.0;
        }
    }
    return p;
}

double Segment::at(microseconds t) const
{
    const double span = double((end - start).count());
    // Example, linear: start 0, end 1000, fromX 0.2, toX 0.6, t 250 gives p 0.25 and x 0.3.
    const double p = span <= 0 ? 1.0 : std::clamp(double((t - start).count()) / span, 0.0, 1.0);
    return fromX + (toX - fromX) * eased(easing, p);
}

Path::Path(const QList<ReframePoint>& points)
{
    if (points.isEmpty()) return;
    m_hasPoints = true;
    m_firstX = points.front().x();
    m_lastX = points.back().x();
    m_firstTime = points.front().time();
    for (qsizetype i = 0; i + 1 < points.size(); ++i) {
        const ReframePoint& a = points.at(i);
        const ReframePoint& b = points.at(i + 1);
        // Two points at one time make a jump: the earlier point's x holds up to that time, and the
        // later point's x starts the next segment.
        if (b.time() - a.time() < microseconds(1)) continue;
        m_segments << Segment{a.time(), b.time(), a.x(), b.x(), a.easing()};
    }
}

double Path::at(microseconds t) const
{
    if (!m_hasPoints) return 0.5;
    if (t <= m_firstTime) return m_firstX;
    // The first segment that ends at or after t.
    const auto it = std::lower_bound(m_segments.cbegin(), m_segments.cend(), t,
                                     [](const Segment& s, microseconds time) { return s.end < time; });
    // This also covers a single point, which has no segments: any t after its time gives lastX,
    // which is the same as firstX.
    if (it == m_segments.cend()) return m_lastX;
    return it->at(t);
}

double interpolatedX(const ClipItem& clip, microseconds t)
{
    // A new Path is built on every call.
    return Path::of(clip).at(t);
}

}  // namespace pellorin::reframe
