/*
 * Hashes small previews in parallel, then groups the stills by key on the calling thread, drops
 * groups that look like bursts and picks a keeper for each of the rest. A still without a preview,
 * or one passed over after a stop request, keeps an empty key and is left out, so a stopped run
 * returns groups from the keys made so far.
 */
#include "model/photos/PhotoCopies.h"

#include "model/photos/PhotoHash.h"
#include "model/photos/PhotoPool.h"
#include "model/photos/PhotoRun.h"
#include "model/photos/PhotoSource.h"

#include <QtConcurrent/QtConcurrentMap>
#include <numeric>

namespace korvane::PhotoCopies {

// One gap outside the range is enough to say no: 0, 2, 5 is a burst, while 0, 0, 5 is not. Fewer
// than two dates count as a burst, so callers check the group's size first.
bool isBurst(QList<double> dates)
{
    std::sort(dates.begin(), dates.end());
    for (int i = 1; i < dates.size(); ++i) {
        const double gap = dates[i] - dates[i - 1];
        if (gap < 0.5 || gap > 180)
            return false;
    }
    return true;
}

int copyKeeper(const QList<PhotoItem>& items)
{
    return PhotoGroup::bestIndex(items, [](const PhotoItem& c, const PhotoItem& b) {
        if (c.isFavorite != b.isFavorite)
            return c.isFavorite;
        if (c.size != b.size)
            return c.size > b.size;
        return c.date < b.date;
    });
}

QList<PhotoGroup> findDuplicates(const QList<PhotoItem>& stills, const PhotoSource& source, PhotoRun& run)
{
    const int n = int(stills.size());
    run.begin(QStringLiteral("Looking for copies"), n);
    std::vector<QString> keys(n);
    std::vector<int> slots(n);
    std::iota(slots.begin(), slots.end(), 0);
    QtConcurrent::blockingMap(photoPool(), slots, [&](int i) {
        if (run.cancelled())
            return;
        const QImage thumb = source.thumbnail(stills[i].id, kHashSide);
        if (const auto hash = PhotoHash::dHash(thumb))
            keys[i] = PhotoHash::copyKey(stills[i].width, stills[i].height, *hash);
        run.addDone();
    });

    QHash<QString, QList<int>> byKey;
    // Keys in the order first seen, because QHash has no stable order and groups with equal
    // savings keep this one.
    QStringList order;
    for (int i = 0; i < n; ++i) {
        if (keys[i].isEmpty())
            continue;
        auto it = byKey.find(keys[i]);
        if (it == byKey.end()) {
            order.append(keys[i]);
            it = byKey.insert(keys[i], {});
        }
        it->append(i);
    }
    QList<PhotoGroup> groups;
    for (const QString& key : order) {
        const QList<int>& members = byKey[key];
        if (members.size() < 2)
            continue;
        QList<PhotoItem> items;
        QList<double> dates;
        for (int i : members) {
            items.append(stills[i]);
            dates.append(stills[i].date);
        }
        if (isBurst(dates))
            continue;
        PhotoGroup g(items);
        // Must be set before the sort below, since reclaimable() leaves out the keeper's size.
        g.keeper = copyKeeper(g.items);
        groups.append(g);
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const PhotoGroup& a, const PhotoGroup& b) { return a.reclaimable() > b.reclaimable(); });
    return groups;
}

}  // namespace korvane::PhotoCopies
