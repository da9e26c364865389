#pragma once
// The real sizes of a Nextcloud folder's virtual files. With virtual files on,
// the Nextcloud client leaves a 1-byte "<name>.nextcloud" placeholder for each
// file that is only on the server and keeps the file's size in its sync
// journal, the SQLite file ".sync_<id>.db" at the top of the synced folder
// (older clients: "._sync_<id>.db"), table `metadata`, columns `path`
// (relative to the folder, placeholders with their suffix) and `filesize`.
//
// The journal is data the person's other programs write: it is read through
// the checked reader (opened without following a link, regular file only,
// size capped) into memory and opened there read-only, so no link, pipe or
// file swapped in mid-read can redirect or hang the read, and nothing is ever
// written to the client's file. SQLite is in the journal module
// (platform/journal), loaded on the first read; when it can't be loaded
// there are no sizes, as when no journal can be read. Blocks on file reads;
// any thread.
#include "platform/PathSizes.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace korvane::platform {

namespace NextcloudJournal {

// The largest journal read; a bigger one gives no sizes (its placeholders
// then count as what they take here).
inline constexpr qint64 kMaxBytes = 512LL * 1024 * 1024;

// Each placeholder's real size, keyed by its path relative to `syncRoot`
// (UTF-8, "/"-separated, ending in ".nextcloud"), from every journal at the
// top of the folder, the most recently written first. Empty when there is
// none or none could be read.
PathSizes placeholderSizes(const QString& syncRoot);

// The same for one journal's bytes (for tests and the reader above). Takes
// the bytes over: SQLite reads them in place, so a big journal is held once.
PathSizes placeholderSizesIn(QByteArray journal);

}  // namespace NextcloudJournal

}  // namespace korvane::platform
