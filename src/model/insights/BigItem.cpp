/*
 * Ties each kind of big item to its stored text and its label through one table, and builds the
 * cloud and age lines of a row. The lookups by kind, the lookup by stored text and the list of
 * kinds all read that table, so a new kind needs its row there. The two lines are put together
 * from the item's own fields on each call.
 */
#include "model/insights/BigItem.h"

#include "model/cloud/CloudFiles.h"

namespace korvane {

namespace {

struct BigItemKindRow {
    BigItem::Kind kind;
    const char* raw;
    const char* label;
};

// The row order is the order allKinds() returns. Other has to stay last, because bigItemKindRow()
// falls back to the last row for a kind without one.
constexpr BigItemKindRow kBigItemKindRows[] = {
    {BigItem::Kind::Video, "video", "Video"},         {BigItem::Kind::Photo, "photo", "Photos"},
    {BigItem::Kind::Music, "music", "Music & audio"}, {BigItem::Kind::Archive, "archive", "Archive"},
    {BigItem::Kind::Installer, "installer", "Installer"}, {BigItem::Kind::Disk, "disk", "Disk image"},
    {BigItem::Kind::Document, "document", "Document"}, {BigItem::Kind::Folder, "folder", "Folder"},
    {BigItem::Kind::Leftover, "leftover", "Leftover"}, {BigItem::Kind::Other, "other", "File"},
};

const BigItemKindRow& bigItemKindRow(BigItem::Kind kind)
{
    for (const BigItemKindRow& r : kBigItemKindRows) {
        if (r.kind == kind)
            return r;
    }
    return kBigItemKindRows[std::size(kBigItemKindRows) - 1];
}

}  // namespace

const QList<BigItem::Kind>& BigItem::allKinds()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<Kind> kinds = [] {
        QList<Kind> out;
        for (const BigItemKindRow& r : kBigItemKindRows)
            out.append(r.kind);
        return out;
    }();
    return kinds;
}

QString BigItem::rawValue(Kind kind)
{
    return QString::fromLatin1(bigItemKindRow(kind).raw);
}

std::optional<BigItem::Kind> BigItem::kindFromRaw(const QString& raw)
{
    for (const BigItemKindRow& r : kBigItemKindRows) {
        if (raw == QLatin1String(r.raw))
            return r.kind;
    }
    return std::nullopt;
}

QString BigItem::label(Kind kind)
{
    return QString::fromLatin1(bigItemKindRow(kind).label);
}

std::optional<bool> BigItem::uploadState(const QString& path)
{
    return CloudFiles::uploadState(path);
}

std::optional<QString> BigItem::cloudStatus() const
{
    if (!cloud)
        return std::nullopt;
    // An empty value means the upload state is unknown, which differs from false: the text then
    // names the folder only and claims nothing about syncing.
    if (!uploaded)
        return QStringLiteral("In ") + *cloud + QStringLiteral(" folder");
    if (*uploaded)
        return QStringLiteral("Synced with ") + *cloud + QStringLiteral(" · deleting it here deletes it there too");
    return QStringLiteral("Not uploaded to ") + *cloud + QStringLiteral(" yet");
}

QString BigItem::ageText(const QDateTime& now) const
{
    // Whole days, truncated toward zero; a date in the future reads as today.
    const qint64 days = lastUsed.secsTo(now) / 86400;
    const QString word = lastUsedIsOpened ? QStringLiteral("Opened") : QStringLiteral("Changed");
    if (days <= 0)
        return word + QStringLiteral(" today");
    // The bounds keep the larger units at two or more: 59 days stays in days, 60 gives 2 months,
    // 729 gives 24 months and 730 gives 2 years. Months count as 30 days and years as 365, rounded
    // down.
    if (days < 60)
        return word + QLatin1Char(' ') + QString::number(days) + QStringLiteral(" days ago");
    if (days < 730)
        return word + QLatin1Char(' ') + QString::number(days / 30) + QStringLiteral(" months ago");
    return word + QLatin1Char(' ') + QString::number(days / 365) + QStringLiteral(" years ago");
}

}  // namespace korvane
