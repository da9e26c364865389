// The journal module's entry: its table, for platform::moduleTable.
#include "platform/journal/Journal.h"

namespace {
const korvane::platform::JournalTable kJournalTable{
    korvane::platform::journal::placeholderSizes,
    korvane::platform::journal::placeholderSizesIn,
};
}  // namespace

extern "C" __attribute__((visibility("default"))) const korvane::platform::JournalTable* korvane_journal_entry()
{
    return &kJournalTable;
}
