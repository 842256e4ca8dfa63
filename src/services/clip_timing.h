#pragma once

#include <chrono>
#include <optional>

#include "models/clip_item.h"

namespace pellorin {

// How an export stretches a clip whose frame rate is changed: a clip is
// retimed when its frame-rate mode is custom with a rate above 0 and the
// source rate is known and above 0; its time scale is then source ÷ custom,
// and 1 otherwise.
bool isRetimed(const ClipItem& clip, std::optional<double> sourceFrameRate);
double frameRateTimeScale(const ClipItem& clip, std::optional<double> sourceFrameRate);

// end − start, times the time scale when it is not 1 (rounded to whole
// microseconds).
std::chrono::microseconds expectedOutputDuration(const ClipItem& clip, std::optional<double> sourceFrameRate);

// A duration multiplied by a real, rounded half away from zero and held
// within the 64-bit range.
std::chrono::microseconds scaleDuration(std::chrono::microseconds value, double scale);

}  // namespace pellorin
