/*
 * Formats a frame rate as three-decimal text, returning nothing for absent, zero, negative or NaN
 * rates.
 */
#include "app/top_bar/top_bar_logic.h"

namespace pellorin {

QString formatFrameRate(std::optional<double> rate)
{
    if (!rate || !(*rate > 0.0)) return {};
    return QString::number(*rate, 'f', 3) + QStringLiteral(" fps");
}

}  // namespace pellorin
