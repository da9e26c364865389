/*
 * Picks a group's keeper by one walk with a replaceable comparison, and derives the extras and the
 * saving from that index on each call, so both follow a keeper changed later.
 */
#include "model/photos/PhotoGroup.h"

namespace korvane {

// `keeper` is computed from the already moved-in `items`; this relies on `items` being declared
// before `keeper` in the struct.
PhotoGroup::PhotoGroup(QList<PhotoItem> members)
    : id(QUuid::createUuid()), items(std::move(members)), keeper(keeperOf(items))
{
}

int PhotoGroup::bestIndex(const QList<PhotoItem>& items,
                          const std::function<bool(const PhotoItem& candidate, const PhotoItem& best)>& better)
{
    int best = 0;
    for (int i = 1; i < items.size(); ++i)
        if (better(items[i], items[best]))
            best = i;
    return best;
}

int PhotoGroup::keeperOf(const QList<PhotoItem>& items)
{
    return bestIndex(items, [](const PhotoItem& c, const PhotoItem& b) {
        if (c.isFavorite != b.isFavorite)
            return c.isFavorite;
        if (c.sharp != b.sharp)
            return c.sharp > b.sharp;
        return c.size > b.size;
    });
}

QList<PhotoItem> PhotoGroup::extras() const
{
    QList<PhotoItem> out;
    for (int i = 0; i < items.size(); ++i)
        if (i != keeper)
            out.append(items[i]);
    return out;
}

// With sizes 5, 3 and 2 and keeper 0, the result is 5.
int64_t PhotoGroup::reclaimable() const
{
    int64_t sum = 0;
    for (int i = 0; i < items.size(); ++i)
        if (i != keeper)
            sum += items[i].size;
    return sum;
}

}  // namespace korvane
