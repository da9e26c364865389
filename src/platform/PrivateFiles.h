#pragma once
// Files written into the person's private folder so that no one else can
// read, replace or redirect them. Reading them back goes through
// platform/CheckedRead.h.
#include <QByteArray>
#include <QString>
#include <optional>

namespace korvane::platform {

// Creates `path` exclusively (never replacing or following an existing
// entry) with mode 0600 and writes `data`. The folder holding it must be a
// real folder (not a link) owned by `folderOwner` and closed to everyone else,
// so a privileged writer cannot be steered into another place. When `chownTo`
// is set the new file is given to that account (and its primary group).
// Returns false with a sentence in *error on any failure; a partly written
// file is removed.
bool writeNewPrivateFile(const QString& path, const QByteArray& data, unsigned folderOwner,
                         std::optional<unsigned> chownTo, QString* error = nullptr);

// Appends `data` at the end of the file at `path`, making the file (mode
// 0600) when there is none. Never through a link at that name, only to a
// regular file, and without blocking on anything else found there; the
// file is opened, written and closed in this one call. False when nothing
// (or not all) could be written.
bool appendPrivateFile(const QString& path, const QByteArray& data);

}  // namespace korvane::platform
