#pragma once
// The file reads and writes an add-on may make with the person's consent,
// reached only through the no-follow walk: every folder on the way and the
// file itself are opened without following links, so a link or a swapped
// folder can't lead an add-on's read or write anywhere else. Paths come
// from scripts as text: a piece of it with U+FFFD (how a name that is not
// UTF-8 reads) means the one entry of its folder whose name reads exactly
// like it, and nothing is touched when several do, so a look-alike
// neighbour is never read or written in its place. Thread: any.
#include <QByteArray>
#include <QString>
#include <optional>

namespace korvane::platform {

// The exact bytes a script's absolute text path stands for (see above);
// nothing when several names read like it or a folder on the way is missing.
std::optional<QByteArray> scriptPathBytes(const QString& absolutePath);

// The bytes of the regular file at the absolute path, or nothing when it
// isn't one, is larger than `cap`, can't be reached without a link, or
// can't be read. Never waits on a pipe or a device.
std::optional<QByteArray> readFileNoFollow(const QString& absolutePath, qint64 cap);

// Replaces the file at the absolute path with `bytes` in one step (a new
// file renamed over it, keeping the old file's permission bits), making it
// when missing. When a regular file is there and "<path>.korvane-backup" is
// not, the old bytes are first copied there; a backup that can't be made
// stops everything. An existing entry that is no regular file (a link, a
// folder, a pipe) is refused. False with a sentence in *error on failure.
bool writeFileWithBackup(const QString& absolutePath, const QByteArray& bytes, QString* error);

}  // namespace korvane::platform
