#pragma once
// The process's journal of history records, so that "history.json" is not
// read, merged and rewritten for every item of a run (HistoryBook merges it
// in batches) and nothing is lost when the process is killed in between.
// Every entry is appended as one JSON line the moment it is made; a swap of a
// person's file (a shrink, a merge) first appends its intent (the entry it
// will become and where each file stands) and waits until that is on the
// disk, then where the original went, then its entry, or that it was dropped.
//
// The journal is "history-journal-<UUID>.jsonl" in the application-support
// folder, made on the first record and locked while this process lives. One
// nobody holds was left by a killed run: mergeOrphans() settles its open
// intents (SwapSettle), merges its entries into the history under the
// history's lock and removes it. A line that can't be read is reported and
// the file kept aside ("….unreadable-<date>"); every other line still counts.
// Lines are data: only a journal the person's own account owns and no other
// account can write is read at all (any other is set aside unread); an entry
// is decoded as the history file's entries are; an intent is settled only
// when it names the person's own file in the home folder and Korvane's twin
// beside it (SwapSettle::refusal), and then only on files that still are
// the ones its swap recorded.
//
// Thread: any (one lock over the process's journal).
#include "model/trash/HistoryEntry.h"
#include "model/trash/SwapSettle.h"

#include <QString>
#include <QStringList>
#include <QUuid>

namespace korvane::HistoryJournal {

// An entry of the history, recorded the moment its item moved: on the main
// thread, or on the thread that moved it (which then hands it over for
// HistoryBook::adopt). False when it did not reach the journal whole (a full
// disk): nothing of it counts as journaled, and the run must stop.
bool recordEntry(const HistoryEntry& entry);
// Many at once, in one write (all or none).
bool recordEntries(const QList<HistoryEntry>& entries);
// The lines recordEntries writes for `entries`, made ahead on any thread, so
// the thread that moves an item only writes them.
QByteArray entryLines(const QList<HistoryEntry>& entries);
// recordEntries for `lines` made by entryLines(entries).
bool recordEntryLines(const QList<HistoryEntry>& entries, const QByteArray& lines);
// Before a swap: the entry it will become, with the identities of the
// original and of the new file (a merge's clone is told by recordMade).
// Waits until it is on the disk; false when it did not get there (a full
// disk): the swap must not start.
bool recordIntent(const HistoryEntry& draft, const SwapSettle::Swap& swap);
// The swap put the original (or its copy) at `trashPath` in the Trash,
// which then held the file `placed`.
void recordPlaced(const QUuid& id, const QString& trashPath, const FileMark& placed);
// A merge made its clone at `twin` (exact bytes), about to take the copy's
// place. False when that is not on record: the merge must not go on.
bool recordMade(const QUuid& id, const QByteArray& twin, const FileMark& made);
// The swap is done: its entry, from the worker that made it. The swap stays
// open until the entry reaches the history in memory (recordEntry).
void recordFinished(const HistoryEntry& entry);
// The swap failed and was undone: no entry.
void recordDropped(const QUuid& id);

// `count` entries recorded with recordEntry are now in "history.json".
void saved(qsizetype count);
// Empties the journal when everything it holds is in "history.json" and no
// swap is open. True when it did.
bool clearIfSettled();

// Merges the journals killed runs left (see above); returns a sentence per
// line that could not be read (each also written to the log).
QStringList mergeOrphans();

// Why a run stopped when its journal could not be written.
inline QString diskFullSentence()
{
    return QStringLiteral("The disk is full, so Korvane stopped: everything it moved is in the Trash and on record.");
}

// The journal's file name prefix.
inline constexpr const char* kNamePrefix = "history-journal-";

}  // namespace korvane::HistoryJournal
