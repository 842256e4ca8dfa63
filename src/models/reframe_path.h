#pragma once

#include <chrono>

#include <QList>

#include "models/clip_item.h"

// The horizontal position of a clip's portrait window over the clip's own
// time, from its reframe points. The preview evaluates it directly and the
// export writes the same path as an FFmpeg expression, so both place the
// window alike.

namespace pellorin::reframe {

// The clip's points as the path uses them: none for a clip shorter than
// 1 us; otherwise each point at its time in whole milliseconds clamped to
// 0 .. the clip's length in whole milliseconds (the locked start point always
// at 0), sorted by time (equal times keep their order).
QList<ReframePoint> boundedPoints(const ClipItem& clip);

// p in 0..1 shaped by an easing: linear p; easeIn p^2; easeOut 1-(1-p)^2;
// easeInOut 2p^2 below one half, else 1-(2-2p)^2/2.
double eased(ReframeEasing easing, double p);

// The movement between two neighbouring points of different times, over
// start < t <= end, shaped by the earlier point's easing.
struct Segment {
    std::chrono::microseconds start{0};
    std::chrono::microseconds end{0};
    double fromX = 0.5;
    double toX = 0.5;
    ReframeEasing easing = ReframeEasing::linear;

    double at(std::chrono::microseconds t) const;
    bool operator==(const Segment&) const = default;
};

// The whole path: the first point's x up to and including its time, then
// each segment in turn, then the last point's x. Without points, 0.5.
class Path {
public:
    explicit Path(const QList<ReframePoint>& boundedPoints);
    static Path of(const ClipItem& clip) { return Path(boundedPoints(clip)); }

    bool hasPoints() const { return m_hasPoints; }
    double firstX() const { return m_firstX; }
    double lastX() const { return m_lastX; }
    std::chrono::microseconds firstTime() const { return m_firstTime; }
    // Contiguous: each one starts where the one before it ends.
    const QList<Segment>& segments() const { return m_segments; }

    // The position at time t from the clip's start.
    double at(std::chrono::microseconds t) const;

private:
    bool m_hasPoints = false;
    double m_firstX = 0.5;
    double m_lastX = 0.5;
    std::chrono::microseconds m_firstTime{0};
    QList<Segment> m_segments;
};

// Path::of(clip).at(t).
double interpolatedX(const ClipItem& clip, std::chrono::microseconds t);

}  // namespace pellorin::reframe
