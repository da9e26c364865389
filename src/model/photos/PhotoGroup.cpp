#include "model/photos/PhotoGroup.h"

namespace korvane {

PhotoGroup::PhotoGroup(QList<PhotoItem> members)
    : id(QUuid::createUuid()), items(std::move(members)), keeper(keeperOf(items))
{
}

int PhotoGroup::keeperOf(const QList<PhotoItem>& items)
{
    if (items.size() < 2)
        return 0;
    int best = 0;
    for (int i = 1; i < items.size(); ++i) {
        const PhotoItem& c = items[i];
        const PhotoItem& b = items[best];
        if (c.isFavorite != b.isFavorite) {
            if (c.isFavorite)
                best = i;
            continue;
        }
        if (c.sharp != b.sharp) {
            if (c.sharp > b.sharp)
                best = i;
            continue;
        }
        if (c.size > b.size)
            best = i;
    }
    return best;
}

QList<PhotoItem> PhotoGroup::extras() const
{
    QList<PhotoItem> out;
    for (int i = 0; i < items.size(); ++i)
        if (i != keeper)
            out.append(items[i]);
    return out;
}

int64_t PhotoGroup::reclaimable() const
{
    int64_t sum = 0;
    for (int i = 0; i < items.size(); ++i)
        if (i != keeper)
            sum += items[i].size;
    return sum;
}

}  // namespace korvane
