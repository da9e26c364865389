#pragma once
// The table of the journal module (libkorvane_journal.so: SQLite), which the
// light platform/NextcloudJournal.cpp forwards to. Both sides include this
// header; only the module includes SQLite's. Loaded on the first journal
// read (platform/Module.h), so the window and the background runs start
// without libsqlite3.
#include "platform/NextcloudJournal.h"

namespace korvane::platform {

struct JournalTable {
    PathSizes (*placeholderSizes)(const QString& syncRoot);
    PathSizes (*placeholderSizesIn)(QByteArray journal);
};

}  // namespace korvane::platform
