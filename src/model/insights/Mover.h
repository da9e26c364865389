#pragma once
// Moving one big or old item into "Korvane Archive" at another drive or a
// cloud folder, under its home-relative path, optionally leaving a link at
// the old place, and the texts of a finished move job.
//
// Threads: move() is blocking file work for a background thread, one item
// at a time; drives() and the texts are pure. They reach the application
// through the insights area's state part, whose move job calls them.
#include "model/insights/Destination.h"
#include "model/scan/FileNode.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace korvane {

namespace Mover {

inline const QString kArchiveName = QStringLiteral("Korvane Archive");
inline constexpr int64_t kRoomMargin = 200'000'000;

struct Outcome {
    std::optional<QString> target;  // where the item now lies, as text to show
    QString error;                  // the failure's sentence when not moved
    QByteArray targetBytes;         // where the item now lies, exactly
    bool ok() const { return target.has_value(); }
};

struct Options {
    // A sentence when the item may not be moved (the cleaner's refusal,
    // sync-folder roots); nothing when it may.
    std::function<std::optional<QString>(const QString& path)> refusal;
    // Free bytes at a drive, re-read before each item (nothing: unknown).
    std::function<std::optional<int64_t>(const QString& path)> freeSpace;
    QDate todayUtc = QDate();  // null: today in UTC
};

// `item` is the item's path as exact bytes (FileNode::pathBytes()) and
// `identity` what the scan saw there (FileNode::identity()): another item
// that took its place is not moved.
Outcome move(const QByteArray& item, int64_t size, const Destination& to, bool leaveLink, const Options& options,
             const FileIdentity& identity = {});

// The target inside the archive: the home-relative path, or the last
// component for an item outside the home folder.
QByteArray archiveTarget(const QByteArray& item, const Destination& to);

// The result texts of a finished move job.
struct Summary {
    std::optional<QString> headline;
    std::optional<QString> note;
    int64_t freed = 0;
};
Summary summary(const Destination& to, int64_t freedNow, int64_t waiting, bool leaveLink);

// "Moving 2 items to Backup" / "Moving Film.mov to Backup…".
QString jobTitle(int count, const Destination& to);
QString itemStatus(const QString& name, const Destination& to);

}  // namespace Mover

}  // namespace korvane
