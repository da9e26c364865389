#pragma once
// What grew between two folder-size snapshots: the comparison, its
// narrowing to the sub-folder that really grew, the places the system fills
// and empties by itself (never growth), finding a node by its absolute path,
// and the one round a finished scan runs (take, load, compare, save).
// Every function reads the tree without its lock: callers off the main
// thread hold it shared or own an unpublished tree.
#include "model/guards/SizeSnapshot.h"

#include <QList>
#include <QString>
#include <optional>

namespace korvane {
class FileNode;
}

namespace korvane::GrowthCheck {

// The root itself for the root's own path; nothing (null) when the path lies
// outside the root or one of its components is missing.
FileNode* lookup(const QString& path, FileNode* root);

// Whether the path lies where the system (or the desktop) keeps things it
// fills and empties by itself: caches of the system, logs, indexes, Trash.
bool isSelfManaged(const QString& path);

// The items that grew between two snapshots, nested growth folded into the
// deepest item that explains it, largest growth first. `diskSize`: the
// scanned volume's capacity (sizes beyond it are not believed).
QList<Growth> compare(const SizeSnapshot& oldSnap, const SizeSnapshot& newSnap, std::optional<int64_t> diskSize);
// Moves each growth down to the largest child that did the growing, as long
// as one holds at least 70 % of it; keeps the order.
QList<Growth> refine(const QList<Growth>& growth, FileNode* root, const SizeSnapshot& oldSnap);
// Drops growth a scan's end cannot believe, keeping the order: growth of at
// least the whole disk, and growth whose half is more than the whole scan
// grew by (oldTotal to newTotal; no old total, no such check).
QList<Growth> plausible(const QList<Growth>& growth, std::optional<int64_t> diskSize,
                        std::optional<int64_t> oldTotal, int64_t newTotal);

// One scan's snapshot round, shared by the application and the check-up:
// takes the new snapshot of `root`, compares it with the saved one of
// `scannedPath` when both are complete and the saved one is more than
// `minAgeSeconds` older (3,600 in the application, 0 in the check-up), and
// saves the new one unless `save` is false or it is incomplete while the
// saved one is complete. A saved snapshot dated in the future gives no growth.
struct RoundResult {
    QList<Growth> growth;
    SizeSnapshot snapshot;
};
RoundResult snapshotRound(FileNode* root, const QString& scannedPath, bool complete,
                          std::optional<int64_t> diskSize, int64_t minAgeSeconds, bool save);

}  // namespace korvane::GrowthCheck
