#pragma once
// The person's private runtime folder and files written into it so that no
// one else can read, replace or redirect them.
#include <QByteArray>
#include <QString>
#include <optional>

namespace korvane::platform {

// $XDG_RUNTIME_DIR/korvane, or $XDG_CACHE_HOME/korvane/run (~/.cache when
// unset) when there is no runtime folder. Created with mode 0700 when
// missing; refused (empty result, reason in *error) when it is a link, not a
// folder, not owned by this account or open to others.
QString privateRuntimeDir(QString* error = nullptr);

// Creates `path` exclusively (never replacing or following an existing
// entry) with mode 0600 and writes `data`. The folder holding it must be a
// real folder (not a link) owned by `folderOwner` and closed to everyone else,
// so a privileged writer cannot be steered into another place. When `chownTo`
// is set the new file is given to that account (and its primary group).
// Returns false with a sentence in *error on any failure; a partly written
// file is removed.
bool writeNewPrivateFile(const QString& path, const QByteArray& data, unsigned folderOwner,
                         std::optional<unsigned> chownTo, QString* error = nullptr);

// Reads at most `limit` bytes of a regular file (not following a final
// link). Fails with a sentence when it is larger, missing or unreadable.
std::optional<QByteArray> readBoundedFile(const QString& path, qint64 limit, QString* error = nullptr);

}  // namespace korvane::platform
