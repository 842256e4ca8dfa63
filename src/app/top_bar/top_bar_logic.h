#pragma once

#include <optional>

#include <QString>

namespace pellorin {

// "29.970 fps" for a rate above zero, else the empty text.
QString formatFrameRate(std::optional<double> rate);

// Whether the side panel header stacks its title over its buttons: the
// buttons count as seven 40-pixel buttons at the interface scale.
bool sidePanelHeaderStacked(double headerWidth, double titleWidth, double interfaceScale);

}  // namespace pellorin
