#pragma once
// A swap of a person's file that a killed run left half done, settled at the
// next start from its recorded intent: the entry the swap would have made is
// finished when the new file stands in place (its last steps done: the
// original sent to the Trash, its old name removed), otherwise the step is
// undone (a second name of the original in the Trash dropped, a new file
// under a new extension removed) and nothing is recorded. Identities decide
// every step; a file that is not the recorded one is never touched.
// Thread: any; blocking.
#include "model/trash/HistoryEntry.h"
#include "platform/FileSwap.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace korvane::SwapSettle {

struct Swap {
    enum class Kind { Shrink, Merge };
    Kind kind = Kind::Shrink;
    QByteArray path;  // the person's file (exact bytes)
    QByteArray dest;  // where the new file ends: `path`, or with a new extension
    QByteArray twin;  // the hidden working copy beside it (a merge's is found by its prefix)
    platform::FileIdentity original;
    platform::FileIdentity replacement;  // a shrink's new file
};

// The entry to record for `draft` (with its Trash path and the new file's
// mark filled in), or nothing when the swap was undone. `trashPath` is where
// the run said the original (or its copy) went, when it got that far.
std::optional<HistoryEntry> settle(const HistoryEntry& draft, const Swap& swap, const std::optional<QString>& trashPath);

}  // namespace korvane::SwapSettle
