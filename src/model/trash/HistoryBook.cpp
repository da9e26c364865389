#include "model/trash/HistoryBook.h"

#include "model/trash/History.h"
#include "model/trash/HistoryJournal.h"

#include <algorithm>

namespace korvane {

bool HistoryBook::record(QList<HistoryEntry>& list, const HistoryEntry& entry)
{
    list.append(entry);
    if (entry.madeUp)
        return false;  // shown, never saved
    HistoryJournal::recordEntry(entry);
    ++m_pending;
    if (m_pending < std::max(kMinBatch, list.size() / 8))
        return false;
    flush(list);
    return true;
}

void HistoryBook::flush(QList<HistoryEntry>& list)
{
    QList<HistoryEntry> real = list;
    QList<HistoryEntry> madeUp = list;
    real.removeIf([](const HistoryEntry& e) { return e.madeUp; });
    madeUp.removeIf([](const HistoryEntry& e) { return !e.madeUp; });
    // What other Korvane processes recorded meanwhile comes in with the save.
    list = History::save(real) + madeUp;
    HistoryJournal::saved(m_pending);
    m_pending = 0;
    HistoryJournal::clearIfSettled();
}

}  // namespace korvane
