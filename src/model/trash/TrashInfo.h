#pragma once
// What lies in the person's Trash: the home Trash ("$XDG_DATA_HOME/Trash")
// and the person's Trash on every other mounted volume
// ("$topdir/.Trash/$uid" when "$topdir/.Trash" is a sticky folder, and
// "$topdir/.Trash-$uid"), each a freedesktop Trash with "files/" and "info/".
// Every item directly in "files/" becomes a TrashItem measured by a scan of
// that folder, dated by its ".trashinfo" "DeletionDate=" (else its
// modification time) and, where a trustworthy record says so, with the place
// it came from.
//
// Links are never followed into a Trash: a Trash folder, its "files/" or
// "info/" that is a symbolic link contributes nothing (the home Trash then
// counts as unreadable), so deleting "Trash items" for good can never reach
// into the folder a link points at.
//
// Keeps nothing between calls. scan() blocks for the length of the scans:
// run it off the main thread.
#include "model/trash/TrashItem.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

namespace korvane {

struct TrashFolder {
    QUrl url;        // where the items lie ("<base>/files")
    QString volume;  // put in front of a relative record: "" for the home Trash, else the volume's top folder
    QString base;    // the Trash folder itself, holding "files/" and "info/"

    bool operator==(const TrashFolder&) const = default;
};

namespace TrashInfo {

// The top folders of the mounted volumes, in display order.
using MountPoints = std::function<QStringList()>;
// Item name in a Trash folder → the place it came from as recorded: an
// absolute path, or a path relative to the volume's top folder.
using PutBackRecords = std::function<QHash<QString, QString>(const TrashFolder&)>;

struct Sources {
    MountPoints mountPoints;        // unset: only the home Trash is looked at
    PutBackRecords putBackRecords;  // unset: each item's ".trashinfo" "Path="
};

// The Trash folders to look at, home Trash first (always listed, without
// checking that it exists), then each volume's real (non-link) Trash folders
// in mount order, each folder once.
QList<TrashFolder> folders(const Sources& sources = {});

// The items, newest first (stable: same dates keep folder order and, within
// a folder, largest first). Nothing (not an empty list) when the home Trash
// exists but cannot be listed: it is a link, not a folder, or unreadable. A
// home Trash that was never made is simply empty.
std::optional<QList<TrashItem>> scan(const Sources& sources = {});

// A recorded original place made absolute and checked: a relative record is
// taken from the volume's top folder (refused for the home Trash); a record
// with "." or ".." parts, a NUL, or that ends up outside the volume (outside
// `home` for the home Trash) gives nothing, so such an item is put back on
// the Desktop rather than anywhere a forged record names.
std::optional<QString> originalPlace(const QString& record, const TrashFolder& folder, const QString& home);

}  // namespace TrashInfo
}  // namespace korvane
