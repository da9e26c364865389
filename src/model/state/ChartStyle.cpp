#include "model/state/ChartStyle.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace korvane {

QString rawValue(ChartStyle style)
{
    return style == ChartStyle::Circular ? QStringLiteral("circular") : QStringLiteral("treemap");
}

std::optional<ChartStyle> chartStyleFromRaw(const QString& raw)
{
    if (raw == QLatin1String("circular"))
        return ChartStyle::Circular;
    if (raw == QLatin1String("treemap"))
        return ChartStyle::Treemap;
    return std::nullopt;
}

QByteArray encodeChartStyle(ChartStyle style)
{
    // A one-element array is the simplest way to get Qt to write JSON string
    // escaping for a top-level string; strip the brackets afterwards.
    const QByteArray doc = QJsonDocument(QJsonArray{rawValue(style)}).toJson(QJsonDocument::Compact);
    return doc.mid(1, doc.size() - 2);
}

ChartStyle decodeChartStyle(const QByteArray& stored)
{
    // QJsonDocument only parses arrays and objects at the top level, so the
    // stored string is read as the single element of an array.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson("[" + stored.trimmed() + "]", &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1 ||
        !doc.array().at(0).isString())
        return ChartStyle::Treemap;
    return chartStyleFromRaw(doc.array().at(0).toString()).value_or(ChartStyle::Treemap);
}

}  // namespace korvane
