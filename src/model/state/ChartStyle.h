#pragma once
// Which chart the results screen shows. Stored under the settings key
// "chartStyle" as the JSON encoding of its raw value (a quoted string).
#include <QByteArray>
#include <QString>
#include <optional>

namespace korvane {

enum class ChartStyle { Circular, Treemap };  // the order a picker lists them

QString rawValue(ChartStyle style);  // "circular", "treemap"
std::optional<ChartStyle> chartStyleFromRaw(const QString& raw);

// The stored form, e.g. "\"treemap\"".
QByteArray encodeChartStyle(ChartStyle style);
// The stored form read back; treemap when absent, unreadable or unknown.
ChartStyle decodeChartStyle(const QByteArray& stored);

}  // namespace korvane
