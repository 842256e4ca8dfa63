#pragma once

#include <optional>

#include <QString>

namespace pellorin {

// "29.970 fps" for a rate above zero, else the empty text.
QString formatFrameRate(std::optional<double> rate);

}  // namespace pellorin
