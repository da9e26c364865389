#include "model/guards/SettingChange.h"

#include <QLocale>
#include <cmath>

namespace korvane {

QString SettingChange::render(double v) const
{
    if (isBool)
        return v != 0 ? QStringLiteral("on") : QStringLiteral("off");
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9.0e15)
        return QString::number(qint64(v));
    // The shortest decimal that reads back as the same number (0.1, not
    // 0.100000000000000006; 1e+20 stays exact).
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

}  // namespace korvane
