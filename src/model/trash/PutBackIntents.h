#pragma once
// Put backs under way, recorded before the item leaves the Trash, so a run
// killed between the move and the history's "restored" mark is settled at
// the next start: the file "putting-back.jsonl" in the application-support
// folder holds a line per item with its Trash path, its destination (exact
// bytes) and the device and inode it had in the Trash. An item gone from the
// Trash while that same item (device and inode) stands at its destination
// was put back; anything else leaves its entry as it was.
// A batch's lines are one append, written as the history journal's lines
// are (no sync: the kernel keeps the write of a killed process); forgetting
// rewrites the file, which happens once for many batches.
//
// Any thread; safe across Korvane processes (a lock beside the file).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QList>
#include <functional>
#include <utility>

namespace korvane::platform {
class HeldFolders;
}

namespace korvane::PutBackIntents {

// Before the move: remembers the item now at `trashPath` going to
// `destination`. False when that could not be written (a full disk): the
// move must not start.
bool record(const QString& trashPath, const QByteArray& destination);
// The same for a batch of put backs, in one write: (Trash path, destination).
bool record(const QList<std::pair<QString, QByteArray>>& intents);
// An intent made ahead, on any thread: all of its line but the identity,
// which is read when its batch starts.
struct Planned {
    QString trashPath;
    QByteArray lineEnd;
};
Planned plan(const QString& trashPath, const QByteArray& destination);
// A batch of planned intents in one write, the items looked at through
// `folders` when given (the batch's own).
bool record(const QList<Planned>& batch, platform::HeldFolders* folders = nullptr);
// After the history says how it ended (restored, or the move failed).
void forget(const QString& trashPath);
// The same for many, in one write.
void forget(const QStringList& trashPaths);
// At start: the Trash paths whose put back was done but never marked (their
// Trash records, if still there, are removed); every recorded intent is
// settled and removed.
QStringList settle();

// Test hook: called right after a put back's move succeeded, before the
// history is told (where a kill would strike).
void setAfterMoveHook(std::function<void()> hook);
void afterMove();

}  // namespace korvane::PutBackIntents
