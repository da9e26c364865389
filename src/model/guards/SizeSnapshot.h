#pragma once
// Folder sizes of one scan root, kept between scans to tell which folders
// grew, and the growth check over two of them.
#include "model/scan/FileNode.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace korvane {

struct Growth {
    QString path;
    int64_t before = 0;
    int64_t after = 0;
    QDateTime since;  // date of the old snapshot
    bool operator==(const Growth&) const = default;
};

struct SizeSnapshot {
    QDateTime date;
    QHash<QString, int64_t> sizes;  // absolute path → bytes
    std::optional<bool> complete;
    std::optional<int64_t> total;

    // Sizes of every non-synthetic item of at least 200,000,000 bytes under
    // root, largest first per folder, stopping past 20,000 entries.
    // Caller holds the tree lock (shared) or owns an unpublished tree.
    static SizeSnapshot take(const FileNode* root, bool complete);
    // The saved snapshot of a scanned path; nothing when missing or unreadable.
    static std::optional<SizeSnapshot> load(const QString& root);
    // Replaces the saved snapshot of a scanned path; failures are ignored.
    void save(const QString& root) const;
    // "sizes-startup-disk.json" for "/", else "sizes-" + path with "/" → "_" + ".json".
    static QString fileName(const QString& root);
};

namespace GrowthCheck {
// The folders that grew between two snapshots. The comparison rules belong
// to the guards feature; until it is in place no growth is reported.
QList<Growth> compare(const SizeSnapshot& oldSnap, const SizeSnapshot& newSnap, std::optional<int64_t> diskSize);
// Narrows each growth to the sub-folder that holds it (see compare()).
QList<Growth> refine(const QList<Growth>& growth, const FileNode* root, const SizeSnapshot& oldSnap);
// Drops growth a scan's end cannot believe, keeping the order: growth of at
// least the whole disk, and growth whose half is more than the whole scan
// grew by (oldTotal to newTotal; no old total, no such check).
QList<Growth> plausible(const QList<Growth>& growth, std::optional<int64_t> diskSize,
                        std::optional<int64_t> oldTotal, int64_t newTotal);
}  // namespace GrowthCheck

namespace Checkup {
// Deletes "last-checkup.json" from the application-support folder; a
// failure (no such file) is ignored.
void dismissSummary();
}  // namespace Checkup

}  // namespace korvane
