#pragma once
// A swap of a person's file that a killed run left half done, settled at the
// next start from its recorded intent: the entry the swap would have made is
// finished when the new file stands in place (its last steps done: the
// original sent to the Trash, its old name removed), otherwise the step is
// undone (a second name or a copy of the original in the Trash dropped while
// the original stands whole at its path) and nothing is recorded.
//
// Only what the swap itself recorded is acted on, and only while it is still
// that file: each file the swap made or placed (the new file, a merge's
// clone, the original's place in the Trash) is named by its path and the
// identity it had then (device, inode, size, modification time), and nothing
// is ever removed by a path alone. A name of the original is removed only
// while another whole copy of it stands (at its path, or recorded in the
// Trash and still there). When what is found doesn't match the record,
// every file stays where it is and what was found is written to the log; an
// original found under a hidden twin's name (which the next run would sweep
// away) goes to the Trash under its own path instead.
//
// The record is data: reach() refuses any swap that names more than the
// person's own file in the home folder, Korvane's own twin beside it and the
// new name a shrink gives it, and a Trash place is used only when it lies in
// that drive's Trash with an info record naming the original.
// Thread: any; blocking.
#include "model/trash/HistoryEntry.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace korvane::SwapSettle {

struct Swap {
    enum class Kind { Shrink, Merge };
    Kind kind = Kind::Shrink;
    QByteArray path;  // the person's file (exact bytes)
    QByteArray dest;  // where the new file ends: `path`, or with a new extension
    QByteArray twin;  // the hidden working copy beside it (a merge's, once made)
    FileMark original;
    FileMark replacement;  // the new file (a shrink's twin, a merge's clone); inode 0 when not made yet
};

// Where the swap put the original (or its copy) in the Trash, and what lay there then.
struct Placement {
    QString trashPath;
    FileMark mark;
};

// Nothing when the swap and its draft entry name only what a swap of the
// person's own file may (see above), else the sentence for the log.
std::optional<QString> refusal(const HistoryEntry& draft, const Swap& swap, const QByteArray& home);

// The entry to record for `draft` (with its Trash path and the new file's
// mark filled in), or nothing when the swap was undone or left alone.
std::optional<HistoryEntry> settle(const HistoryEntry& draft, const Swap& swap, const std::optional<Placement>& placed);

}  // namespace korvane::SwapSettle
