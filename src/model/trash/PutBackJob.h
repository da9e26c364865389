#pragma once
// One put back as the put-back mover carries it out, and what came of it.
// The cleaning part queues put backs (TrashState, PutBackRun.cpp) and hands
// them to one mover thread in batches; each item is on record the moment it
// is back: its intent before the batch moves (PutBackIntents), and its
// history entries, marked restored, journaled from the mover right after its
// move, before the next item moves (HistoryJournal).
#include "model/state/StateTypes.h"
#include "model/trash/HistoryEntry.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QThreadPool;

namespace korvane {

struct PutBackJob {
    enum class Route {
        Removed,  // a removed item of this session
        Entry,    // a history entry whose file still lies in the Trash
        Loose,    // a Trash item nothing of ours put there: a free name beside its place
    };
    Route route = Route::Removed;
    RemovedItem removed;   // Removed
    HistoryEntry entry{};  // Entry
    QString trashPath{};   // where it lies in the Trash
    QByteArray trashBytes{};  // Loose: that place's exact bytes
    QByteArray to{};       // Removed, Loose: where it goes, exact bytes
    QString name{};        // the name sentences give it
    bool tellWhere = false;     // started from a Trash item: the notice says where it went
    bool recordedPlace = true;  // Loose: the Trash recorded where it came from
    bool quietIfGone = false;   // nothing said when its Trash file is gone (a history entry's)
    // Set when its batch starts: the history entries that say the item lies
    // at trashPath, marked restored, for the mover to journal after the move.
    QList<HistoryEntry> restored{};
    QByteArray restoredLines{};  // their journal lines, made ahead (HistoryJournal::entryLines)
    QByteArray intentLineEnd{};  // Removed: its intent's line, made ahead (PutBackIntents::plan)
};

struct PutBackDone {
    bool ok = false;
    bool skipped = false;   // an entry whose Trash file is gone: nothing to do, nothing said
    QString error;          // the whole failure sentence
    QString note;           // said after a put back that worked, when something was left as it was
    QString finalPath;      // where it landed (text: shown)
    bool journaled = false; // its restored entries reached the journal
    // It left this Trash path and its Trash record is still to be removed
    // (TrashRecords::LeftToCaller).
    QByteArray formerTrashPath;
};

// Carries out a batch on the mover thread, in order: the intents of the
// whole batch in one write, then each item moved and its restored entries
// journaled before the next one moves. When the journal can't be written
// the batch stops: the items not tried come back without a result (the list
// is shorter than `jobs`). Blocks.
// Each item's Trash record is removed right after its move, or left for the
// caller to remove (its PutBackDone::formerTrashPath) while the next batch
// moves.
enum class TrashRecords { AfterEachMove, LeftToCaller };
QList<PutBackDone> putBackBatch(const QList<PutBackJob>& jobs, TrashRecords records = TrashRecords::AfterEachMove);
// The one thread put backs move on (and their intents are forgotten on).
QThreadPool& putBackMover();
// The one thread that removes the Trash records of items put back, while
// the mover moves the next ones.
QThreadPool& putBackRecordRemover();

}  // namespace korvane
