#pragma once
// Reading the library: one listing page ("lcxiM", 500 entries a page) and
// the details of a batch of items ("EWgK9e"), as pure functions over the
// service's answers. Only fixed positions are read; an answer of another
// shape gives nothing rather than an error.
#include "model/photos/GPhotoItem.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <optional>

namespace korvane::PhotoListing {

inline const QString kList = QStringLiteral("lcxiM");

// [token or null, null, 500, null, 1, 3]
QJsonArray listRequest(const std::optional<QString>& token);

// One listing entry as an item; none when the entry is rejected (no id,
// dedup key or preview address, or hidden: element 7 holds a list with 27).
std::optional<GPhotoItem> readEntry(const QJsonArray& entry);

struct Page {
    QList<GPhotoItem> items;
    std::optional<QString> next;  // the next page's token; none after the last page
};
Page readPage(const QJsonValue& answer);

struct Details {
    std::optional<QString> fileName;
    std::optional<int64_t> size;
    std::optional<int64_t> spaceTaken;
    std::optional<bool> original;
    friend bool operator==(const Details&, const Details&) = default;
};
// The details answer keyed by id (a later entry of an id replaces an earlier one).
QHash<QString, Details> readDetails(const QJsonValue& answer);

}  // namespace korvane::PhotoListing
