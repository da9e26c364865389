// The light side of the journal read: it forwards to the journal module
// (platform/journal, SQLite), loaded the first time a journal is read.
#include "platform/NextcloudJournal.h"

#include "platform/JournalModule.h"
#include "platform/Module.h"

#include <utility>

namespace korvane::platform::NextcloudJournal {

namespace {

// The module's table, null when it can't be loaded: then no journal is read
// and the placeholders count as what they take here, as when a journal
// can't be read.
const JournalTable* journalModule()
{
    return moduleTableIfLoads<JournalTable>("journal");
}

}  // namespace

PathSizes placeholderSizes(const QString& syncRoot)
{
    const JournalTable* t = journalModule();
    return t ? t->placeholderSizes(syncRoot) : PathSizes();
}

PathSizes placeholderSizesIn(QByteArray journal)
{
    const JournalTable* t = journalModule();
    return t ? t->placeholderSizesIn(std::move(journal)) : PathSizes();
}

}  // namespace korvane::platform::NextcloudJournal
