#include "model/guards/SettingChange.h"

#include <cmath>

namespace korvane {

QString SettingChange::render(double v) const
{
    if (isBool)
        return v != 0 ? QStringLiteral("on") : QStringLiteral("off");
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9.0e15)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

}  // namespace korvane
