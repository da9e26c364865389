#pragma once
// The history's bookkeeping for the list in memory: each entry goes to the
// process's journal at once (HistoryJournal: one short line, so a kill loses
// nothing) and into "history.json" in batches, and whenever the owner
// flushes (a run's end, a put back). A batch is at least kMinBatch entries
// and at least an eighth of the list, and at most one is saved every
// kMinGapMs: saving costs in proportion to the whole history (and a
// sync of the disk), so per entry it stays the same however long the
// history and the run grow, and a fast run doesn't spend its time saving
// what the journal already keeps. Every save merges with what other
// processes wrote, under the history's lock (History::save).
// Thread: the owner's (the main thread for the cleaning part).
#include "model/trash/HistoryEntry.h"

#include <QElapsedTimer>
#include <QList>

namespace korvane {

class HistoryBook {
public:
    static constexpr qsizetype kMinBatch = 64;
    static constexpr qint64 kMinGapMs = 2000;

    explicit HistoryBook(qint64 minGapMs = kMinGapMs);

    // Appends `entry` to `list` and to the journal; saves the list when a
    // batch is due. True when it saved (the list is then the merged one).
    bool record(QList<HistoryEntry>& list, const HistoryEntry& entry);
    // The same for many entries, written to the journal at once.
    bool record(QList<HistoryEntry>& list, const QList<HistoryEntry>& entries);
    // The same for entries the thread that moved their items has already
    // written to the journal (HistoryJournal::recordEntry, one per item).
    bool adopt(QList<HistoryEntry>& list, const QList<HistoryEntry>& journaled);
    // Marks restored, in `list`, the entries of items put back, which the
    // thread that moved each one has journaled so (`journaled`; else they
    // are written to the journal now); saves when a batch is due. An entry
    // the list lacks joins it. True when it saved.
    bool markRestored(QList<HistoryEntry>& list, const QList<HistoryEntry>& restored, bool journaled);
    // The last record() could not write its entries to the journal (a full
    // disk): they are pending in the list only, and a run must stop.
    bool journalFailed() const { return m_journalFailed; }
    // Saves now: `list` becomes what the file holds merged with it, and the
    // journal is emptied when nothing in it is left unsaved or under way.
    void flush(QList<HistoryEntry>& list);
    // flush() in three steps, so the file can be written on another thread
    // while the owner's thread does other work: what to write, taken from
    // the list (owner's thread); the write (any thread); and, back on the
    // owner's thread, `list` becoming the saved list, with the journal told.
    struct Flush {
        QList<HistoryEntry> real;    // what goes to the file
        QList<HistoryEntry> madeUp;  // shown, never saved
        qsizetype pending = 0;
        QList<HistoryEntry> saved;   // the file's list after the write
        bool written = false;
    };
    Flush beginFlush(const QList<HistoryEntry>& list) const;
    static void write(Flush& flush);
    void endFlush(QList<HistoryEntry>& list, const Flush& flush);
    qsizetype pending() const { return m_pending; }

private:
    bool take(QList<HistoryEntry>& list, const QList<HistoryEntry>& entries, bool journaled);
    bool batchDue(const QList<HistoryEntry>& list) const;

    qsizetype m_pending = 0;
    bool m_journalFailed = false;
    qint64 m_minGapMs;
    QElapsedTimer m_lastSave;  // since the last save, or since the book was made
};

}  // namespace korvane
