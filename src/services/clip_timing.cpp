/*
 * Works out how a custom frame rate stretches a clip's length on export. isRetimed gates the
 * change, frameRateTimeScale turns it into a factor, and expectedOutputDuration applies that
 * factor through scaleDuration.
 */
#include "services/clip_timing.h"

#include <cmath>
#include <limits>

namespace pellorin {

using std::chrono::microseconds;

bool isRetimed(const ClipItem& clip, std::optional<double> sourceFrameRate)
{
    const auto& transform = clip.transform();
    const auto custom = transform.customFrameRate();
    return transform.frameRateMode() == ClipFrameRateMode::custom && custom && *custom > 0 && sourceFrameRate &&
           *sourceFrameRate > 0;
}

double frameRateTimeScale(const ClipItem& clip, std::optional<double> sourceFrameRate)
{
    // Any missing or non-positive rate gives 1.0, so the division below never divides by zero.
    if (!isRetimed(clip, sourceFrameRate)) return 1.0;
    // For example, a source at 30 fps with a custom 60 gives 0.5, so a 10 s clip comes out as 5 s.
    return *sourceFrameRate / *clip.transform().customFrameRate();
}

microseconds expectedOutputDuration(const ClipItem& clip, std::optional<double> sourceFrameRate)
{
    const double scale = frameRateTimeScale(clip, sourceFrameRate);
    const microseconds length = clip.duration();
    // A scale of exactly 1 returns the length untouched, with no round trip through double.
    return scale == 1.0 ? length : scaleDuration(length, scale);
}

microseconds scaleDuration(microseconds value, double scale)
{
    const double product = double(value.count()) * scale;
    // This bound sits below 2^63 (about 9.22e18), so llround never gets a value outside the 64-bit
    // range.
    constexpr double kLimit = 9.2e18;  // just inside the 64-bit range
    if (std::isnan(product)) return microseconds{0};
    if (product >= kLimit) return microseconds{std::numeric_limits<qint64>::max()};
    if (product <= -kLimit) return microseconds{std::numeric_limits<qint64>::min()};
    return microseconds{std::llround(product)};
}

}  // namespace pellorin
