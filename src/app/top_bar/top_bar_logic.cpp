#include "app/top_bar/top_bar_logic.h"

namespace pellorin {

QString formatFrameRate(std::optional<double> rate)
{
    if (!rate || !(*rate > 0.0)) return {};
    return QString::number(*rate, 'f', 3) + QStringLiteral(" fps");
}

bool sidePanelHeaderStacked(double headerWidth, double titleWidth, double interfaceScale)
{
    const double available = headerWidth - 7.0 * 40.0 * interfaceScale;
    return available < titleWidth + 12.0;
}

}  // namespace pellorin
