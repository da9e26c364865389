#pragma once
// A set of pictures of which one is kept: look-alike shots of one moment or
// exact copies. The constructor picks the keeper by the analyser's rule
// (favourite, then sharper, then larger; the earlier item on a full tie);
// callers with a rule of their own set `keeper` afterwards.
#include "model/photos/PhotoItem.h"

#include <QList>
#include <QUuid>
#include <functional>

namespace korvane {

struct PhotoGroup {
    QUuid id;
    QList<PhotoItem> items;  // in the order given (the analyser: oldest first)
    int keeper = 0;          // index into items of the picture to keep

    PhotoGroup() = default;
    explicit PhotoGroup(QList<PhotoItem> members);

    // items without the keeper, in order.
    QList<PhotoItem> extras() const;
    // Bytes freed when the extras go.
    int64_t reclaimable() const;
    // Index of the keeper by the analyser's rule (0 for fewer than two).
    static int keeperOf(const QList<PhotoItem>& items);
    // The index a walk from the second item keeps: a candidate replaces the
    // best so far when `better(candidate, best)`; the earlier wins ties (0
    // for fewer than two).
    static int bestIndex(const QList<PhotoItem>& items,
                         const std::function<bool(const PhotoItem& candidate, const PhotoItem& best)>& better);

    friend bool operator==(const PhotoGroup&, const PhotoGroup&) = default;
};

}  // namespace korvane
