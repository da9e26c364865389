/*
 * Builds the listing request and reads the answers, which are nested JSON arrays whose fields are
 * known by position. Each position is checked for presence and type before use: a missing required
 * field drops the entry, a missing optional one leaves its default. A page yields items and
 * perhaps a token, which goes into the next request; details come from a separate answer, keyed by
 * item id.
 */
#include "model/photos/PhotoListing.h"

#include <QJsonObject>

namespace korvane::PhotoListing {

namespace {

// Goes through double, so whole numbers above 2^53 may lose their last digits. Callers check
// isDouble() first, as other types would read as 0.
int64_t listingInt(const QJsonValue& v)
{
    return int64_t(v.toDouble());
}

// The first number of the list under `key`, when there is one.
std::optional<double> listingFirstNumber(const QJsonObject& ext, const QString& key)
{
    const QJsonValue v = ext.value(key);
    if (!v.isArray())
        return std::nullopt;
    const QJsonArray a = v.toArray();
    if (a.isEmpty() || !a[0].isDouble())
        return std::nullopt;
    return a[0].toDouble();
}

// Looks for the number 27 in any of the lists inside element 7; an entry too short to have that
// element counts as not hidden.
bool listingHidden(const QJsonArray& e)
{
    if (e.size() < 8 || !e[7].isArray())
        return false;
    for (const QJsonValue& inner : e[7].toArray()) {
        if (!inner.isArray())
            continue;
        for (const QJsonValue& x : inner.toArray())
            if (x.isDouble() && listingInt(x) == 27)
                return true;
    }
    return false;
}

}  // namespace

QJsonArray listRequest(const std::optional<QString>& token)
{
    // Without a token the first element is null rather than left out, since the later values
    // depend on their positions.
    return QJsonArray{token ? QJsonValue(*token) : QJsonValue(), QJsonValue(), 500, QJsonValue(), 1, 3};
}

std::optional<GPhotoItem> readEntry(const QJsonArray& e)
{
    if (e.isEmpty() || !e[0].isString())
        return std::nullopt;
    // This size check also covers the reads of e[1] and e[2] below.
    if (e.size() < 4 || !e[3].isString())
        return std::nullopt;
    if (!e[1].isArray())
        return std::nullopt;
    const QJsonArray media = e[1].toArray();
    if (media.isEmpty() || !media[0].isString())
        return std::nullopt;
    if (listingHidden(e))
        return std::nullopt;
    GPhotoItem item;
    item.id = e[0].toString();
    item.dedupKey = e[3].toString();
    item.thumb = media[0].toString();
    // Milliseconds to seconds, so 2500 becomes 2.5; a date that isn't a number gives 0.
    item.taken = (e[2].isDouble() ? e[2].toDouble() : 0.0) / 1000.0;
    if (media.size() >= 2 && media[1].isDouble())
        item.width = int(listingInt(media[1]));
    if (media.size() >= 3 && media[2].isDouble())
        item.height = int(listingInt(media[2]));
    // The object is taken from the end of the entry, whatever its length. When the last element is
    // something else, the empty object makes the lookups below find nothing.
    const QJsonObject ext = e.last().isObject() ? e.last().toObject() : QJsonObject();
    if (const auto ms = listingFirstNumber(ext, QStringLiteral("76647426")))
        item.duration = *ms / 1000.0;
    item.isLivePhoto = ext.contains(QStringLiteral("146008172"));
    const auto favourite = listingFirstNumber(ext, QStringLiteral("163238866"));
    item.isFavorite = favourite && *favourite != 0;
    return item;
}

// Unreadable and hidden entries are skipped, so a page can have no items and still have a `next`;
// the end of the listing shows in `next`, not in an empty page. An empty token counts as none.
Page readPage(const QJsonValue& answer)
{
    Page page;
    const QJsonArray a = answer.toArray();
    if (a.isEmpty())
        return page;
    if (a[0].isArray()) {
        const QJsonArray entries = a[0].toArray();
        page.items.reserve(entries.size());
        for (const QJsonValue& entry : entries)
            if (entry.isArray())
                if (auto item = readEntry(entry.toArray()))
                    page.items.append(std::move(*item));
    }
    if (a.size() >= 2 && a[1].isString() && !a[1].toString().isEmpty())
        page.next = a[1].toString();
    return page;
}

// The records sit at [0][1], each an id followed by its field list. If an id comes twice, the
// later record replaces the earlier one.
QHash<QString, Details> readDetails(const QJsonValue& answer)
{
    QHash<QString, Details> out;
    const QJsonArray a = answer.toArray();
    if (a.isEmpty() || !a[0].isArray())
        return out;
    const QJsonArray top = a[0].toArray();
    if (top.size() < 2 || !top[1].isArray())
        return out;
    for (const QJsonValue& ev : top[1].toArray()) {
        const QJsonArray e = ev.toArray();
        if (e.isEmpty() || !e[0].isString() || e.size() < 2 || !e[1].isArray())
            continue;
        const QJsonArray f = e[1].toArray();
        Details d;
        if (f.size() >= 4 && f[3].isString())
            d.fileName = f[3].toString();
        if (f.size() >= 10 && f[9].isDouble())
            d.size = listingInt(f[9]);
        // Read from the end of the field list, like the object in readEntry(); if the last field
        // isn't a list, both values taken from it keep their defaults.
        const QJsonArray quality = !f.isEmpty() && f.last().isArray() ? f.last().toArray() : QJsonArray();
        if (quality.size() >= 2 && quality[1].isDouble())
            d.spaceTaken = listingInt(quality[1]);
        if (quality.size() >= 3 && quality[2].isDouble())
            d.original = listingInt(quality[2]) == 2;
        out.insert(e[0].toString(), d);
    }
    return out;
}

}  // namespace korvane::PhotoListing
