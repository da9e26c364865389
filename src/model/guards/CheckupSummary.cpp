/*
 * Carries a Summary to and from one JSON file. Writing encodes it and replaces the file; reading
 * caps the size and then decodes, taking either every key or nothing, so callers never get a
 * half-filled summary. encodeSummary() and decodeSummary() must agree on key names and kinds: a
 * key that only the decoder requires makes every written file unreadable.
 */
#include "model/guards/CheckupSummary.h"

#include "platform/AppPaths.h"
#include "platform/CheckedRead.h"
#include "platform/PermanentDelete.h"
#include "platform/PrivateFiles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace korvane::Checkup {

namespace {
// A whole number of bytes; JSON numbers arrive as doubles, so a fraction or
// a value past what a double holds exactly is refused rather than rounded.
std::optional<int64_t> wholeNumber(const QJsonValue& v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    constexpr double kExact = 9007199254740992.0;  // 2^53
    // 12.5 fails the trunc test and 9007199254740994 the size test, while 9007199254740992 itself
    // still passes. Negative whole numbers are accepted too.
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > kExact)
        return std::nullopt;
    return int64_t(d);
}
}  // namespace

QString summaryPath()
{
    return AppPaths::appSupportDir() + QStringLiteral("/last-checkup.json");
}

std::optional<Summary> decodeSummary(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Empty or cut-off text sets the parse error, and valid JSON whose outermost value is an array
    // is refused as well.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();

    const QJsonValue dateValue = o.value(QStringLiteral("date"));
    if (!dateValue.isString())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(dateValue.toString(), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;

    const auto freeable = wholeNumber(o.value(QStringLiteral("freeable")));
    const auto available = wholeNumber(o.value(QStringLiteral("available")));
    const auto total = wholeNumber(o.value(QStringLiteral("total")));
    if (!freeable || !available || !total)
        return std::nullopt;

    const QJsonValue topValue = o.value(QStringLiteral("top"));
    if (!topValue.isArray())
        return std::nullopt;
    // An empty array is valid and means the check-up had no findings to name. A single entry that
    // is not text refuses the whole summary rather than being skipped.
    QStringList top;
    for (const QJsonValue& entry : topValue.toArray()) {
        if (!entry.isString())
            return std::nullopt;
        top.append(entry.toString());
    }
    return Summary{date, *freeable, *available, *total, top};
}

std::optional<Summary> readSummary()
{
    // A few numbers and names: anything past a megabyte was not written by us.
    const platform::CheckedRead read = platform::readCheckedFile(summaryPath(), 1024 * 1024);
    if (!read.ok())
        return std::nullopt;
    return decodeSummary(read.data);
}

QByteArray encodeSummary(const Summary& summary)
{
    // The casts are exact up to 2^53 bytes, about 9 petabytes, the same limit wholeNumber()
    // accepts. The date loses its milliseconds, so a summary read back can differ from the one
    // written when compared with ==.
    const QJsonObject o{
        {QStringLiteral("date"), summary.date.toUTC().toString(Qt::ISODate)},
        {QStringLiteral("freeable"), double(summary.freeable)},
        {QStringLiteral("available"), double(summary.available)},
        {QStringLiteral("total"), double(summary.total)},
        {QStringLiteral("top"), QJsonArray::fromStringList(summary.top)},
    };
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

bool writeSummary(const Summary& summary)
{
    return platform::replacePrivateFile(summaryPath(), encodeSummary(summary));
}

void dismissSummary()
{
    // Never through a link put in the summary's place.
    platform::removeEntryNoFollow(QFile::encodeName(summaryPath()).toStdString());
}

}  // namespace korvane::Checkup
