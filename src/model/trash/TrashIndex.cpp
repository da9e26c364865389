#include "model/trash/TrashIndex.h"

namespace korvane {

TrashIndex::TrashIndex(const QList<HistoryEntry>& history, const QList<RemovedItem>& removed)
    : m_history(history), m_removed(removed)
{
    m_latest.reserve(m_history.size());
    // Later entries replace earlier ones: the history is kept oldest first.
    for (qsizetype i = 0; i < m_history.size(); ++i) {
        const HistoryEntry& e = m_history.at(i);
        if (e.trashPath && !e.restored)
            m_latest.insert(*e.trashPath, i);
    }
    // Backwards, so the first removed item at a path is the one kept.
    for (qsizetype i = m_removed.size() - 1; i >= 0; --i) {
        const RemovedItem& r = m_removed.at(i);
        if (r.trashURL)
            m_removedAt.insert(r.trashURL->toLocalFile(), i);
    }
}

const HistoryEntry* TrashIndex::latestAt(const QString& trashPath) const
{
    const auto it = m_latest.constFind(trashPath);
    return it == m_latest.constEnd() ? nullptr : &m_history.at(*it);
}

const RemovedItem* TrashIndex::removedAt(const QString& trashPath) const
{
    const auto it = m_removedAt.constFind(trashPath);
    return it == m_removedAt.constEnd() ? nullptr : &m_removed.at(*it);
}

}  // namespace korvane
