#pragma once
// The freedesktop.org Trash on this system: where the person's Trash
// folders are, what state a folder is in (without following links), and the
// ".trashinfo" record kept beside each trashed item. The model sees only the
// plain values below; no system header leaks out of this file.
//
// A Trash folder ("base") holds "files/" (the items) and "info/" (one
// "<name>.trashinfo" per item: "[Trash Info]", "Path=" percent-encoded,
// "DeletionDate=" local time "YYYY-MM-DDThh:mm:ss").
#include <QDateTime>
#include <QString>
#include <optional>

namespace korvane::platform {

// "$XDG_DATA_HOME/Trash" ("~/.local/share/Trash" when XDG_DATA_HOME is unset
// or relative). Read from the environment on every call.
QString homeTrashFolder();

// The real user id of this process (names "$topdir/.Trash-$uid" and "$topdir/.Trash/$uid").
unsigned currentUserId();

enum class FolderState {
    Listable,    // a real folder this process can list
    Missing,     // nothing at the path (or a parent is missing)
    Link,        // a symbolic link, whatever it points at
    NotAFolder,  // a file, a device, a socket…
    Unreadable,  // a folder that cannot be opened for listing
};
// Looks at the path's last component without following it.
FolderState folderState(const QString& path);

// A real folder (not a link) with the sticky bit set, as "$topdir/.Trash" must be.
bool isStickyFolder(const QString& path);

struct TrashInfoRecord {
    std::optional<QString> path;            // "Path=", percent-decoded; as recorded (absolute or relative)
    std::optional<QByteArray> pathBytes;    // the same as the exact bytes (a name that is not UTF-8 survives only here)
    std::optional<QDateTime> deletionDate;  // "DeletionDate=", local time unless it names a zone
};
// Reads one ".trashinfo" file. Nothing when it is not a regular file (links
// are not followed, so a link to a device or a pipe never blocks), is larger
// than 64 KiB, or has no "[Trash Info]" group. A key that does not decode
// (bad percent escapes, a NUL byte, an unparsable date) is left absent.
std::optional<TrashInfoRecord> readTrashInfo(const QString& infoFilePath);

// The "Path=" value's decoding on its own: %XX escapes to bytes, then the
// bytes as a file name. Nothing for a broken escape or a NUL byte.
std::optional<QString> decodeTrashInfoPath(const QByteArray& value);
// The same, stopping at the bytes.
std::optional<QByteArray> decodeTrashInfoPathBytes(const QByteArray& value);

}  // namespace korvane::platform
