#pragma once
// The history and the removed items looked up by Trash path, for the
// questions asked of every Trash item (where it came from, whether it is a
// shrunk original or its last copy): built once per value of the lists,
// then each answer is one hash look-up instead of a walk over the history.
//
// Immutable once built; it shares the lists it was built from, so it may be
// read on any thread. TrashState keeps one and builds it anew when its
// `history` or `removed` list is replaced or changed.
#include "model/state/StateTypes.h"
#include "model/trash/HistoryEntry.h"

#include <QHash>
#include <QList>
#include <QString>

namespace korvane {

class TrashIndex {
public:
    TrashIndex() = default;
    TrashIndex(const QList<HistoryEntry>& history, const QList<RemovedItem>& removed);

    // The latest entry not put back that placed something at `trashPath`, or null.
    const HistoryEntry* latestAt(const QString& trashPath) const;
    // The first removed item of this session lying at `trashPath`, or null.
    const RemovedItem* removedAt(const QString& trashPath) const;

    // Whether the index was built from exactly these lists (the same shared
    // data: a list changed in place or replaced no longer is).
    bool builtFrom(const QList<HistoryEntry>& history, const QList<RemovedItem>& removed) const
    {
        return history.isSharedWith(m_history) && removed.isSharedWith(m_removed);
    }

private:
    QList<HistoryEntry> m_history;
    QList<RemovedItem> m_removed;
    QHash<QString, qsizetype> m_latest;
    QHash<QString, qsizetype> m_removedAt;
};

}  // namespace korvane
