#pragma once
// Folder sizes of one scan root, kept between scans to tell which folders
// grew (the comparison: GrowthCheck.h).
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
    // root, largest first per folder. Past 20,000 entries the folder being
    // walked stops at once, and each enclosing folder records at most one
    // more child before it stops too.
    // Caller holds the tree lock (shared) or owns an unpublished tree.
    static SizeSnapshot take(const FileNode* root, bool complete);
    // The saved snapshot of a scanned path; nothing when missing or unreadable.
    static std::optional<SizeSnapshot> load(const QString& root);
    // Replaces the saved snapshot of a scanned path as a whole (a write cut
    // short leaves the previous one, a link at its name is replaced, never
    // written through); failures are ignored.
    void save(const QString& root) const;
    // "sizes-startup-disk.json" for "/", else "sizes-" + path with "/" → "_" + ".json".
    static QString fileName(const QString& root);
};

}  // namespace korvane
