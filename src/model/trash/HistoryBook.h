#pragma once
// The history's bookkeeping for the list in memory: each entry goes to the
// process's journal at once (HistoryJournal: one short line, so a kill loses
// nothing) and into "history.json" in batches, and whenever the owner
// flushes (a run's end, a put back). A batch is at least kMinBatch entries
// and at least an eighth of the list: saving costs in proportion to the
// whole history, so per entry it stays the same however long the history
// and the run grow. Every save merges with what other processes wrote, under
// the history's lock (History::save).
// Thread: the owner's (the main thread for the cleaning part).
#include "model/trash/HistoryEntry.h"

#include <QList>

namespace korvane {

class HistoryBook {
public:
    static constexpr qsizetype kMinBatch = 64;

    // Appends `entry` to `list` and to the journal; saves the list when a
    // batch is due. True when it saved (the list is then the merged one).
    bool record(QList<HistoryEntry>& list, const HistoryEntry& entry);
    // Saves now: `list` becomes what the file holds merged with it, and the
    // journal is emptied when nothing in it is left unsaved or under way.
    void flush(QList<HistoryEntry>& list);
    qsizetype pending() const { return m_pending; }

private:
    qsizetype m_pending = 0;
};

}  // namespace korvane
