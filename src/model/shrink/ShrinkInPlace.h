#pragma once
// Replacing one media file by a smaller version of itself while the original
// goes to the Trash, where the person can put it back. Every step works on
// the file's exact path bytes and on the identity (device, inode) read when
// the shrink starts: the original is read by those bytes, must be unchanged
// (identity, length, modification time) once the copy is made, and every
// Trash placement, rename and removal below checks that identity.
//
// The smaller copy is written as a hidden twin in the original's folder
// (".korvane-XXXXXX-<base>.<ext>"), kept only when it takes less than 90 %
// of the original's space (and, for sound and video, lasts as long), made
// durable, and then swapped in so that the path holds the whole original or
// the whole new file at every instant, even when the process is killed:
//  1. the original gets a second name in its drive's Trash (info record
//     first, then a hard link); it is now whole at its path and in the Trash;
//  2. the twin is renamed onto the final name (replacing the original's name
//     only while it is still the same file; never replacing anything under a
//     new name, whose old name is removed afterwards).
// Without hard links the twin takes the original's name first (one
// exchanging rename; under a new extension, a rename beside it) and the
// original, now under the twin's name (held by its lock) or its own, then
// goes to the Trash recorded under its own path; when no Trash takes it the
// exchange is undone. Where no Trash takes it, a durable copy of the
// original is written into the home Trash first and the twin then takes the
// original's name in one exchanging rename (the original, now under the
// twin's name, is removed after); a drive without exchanging renames is
// refused and nothing changes. The original's bytes are never rewritten in
// place: the twin is made in the same folder, so wherever a shrink can run
// the folder can be written and the exchange is possible.
//
// Each swap is recorded before it starts (HistoryJournal: its intent, where
// the original went, its entry or that it was dropped), so a kill at any
// step is finished or undone at the next start (SwapSettle).
//
// The twin is removed on every failure. While it exists, its writer and
// then the swap hold its working-copy lock (platform/FileSwap.h); a twin a
// killed run left behind holds none, and the first shrink in its folder in
// each run removes it.
//
// Thread: blocking, on a pool thread; failures are thrown as
// Shrinker::Failure. The shrink job reaches it through the shrink area's
// state part.
#include "model/shrink/ShrinkFailure.h"
#include "model/shrink/ShrinkSettings.h"
#include "model/trash/HistoryEntry.h"
#include "platform/FileSwap.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <atomic>
#include <functional>
#include <optional>

namespace korvane::Shrinker {

struct ShrinkResult {
    QString newPath;                 // the original's path, or with the new extension (shown and recorded)
    QByteArray newPathBytes;         // the same as the exact bytes, for every later operation on it
    std::optional<QString> trashed;  // where the original (or its copy) lies in the Trash
    int64_t saved = 0;               // allocated bytes, always above 0
    std::optional<FileMark> replacement;  // the new file at newPath as it was written
    QUuid recordId;  // the id of its entry in the history's journal (the job records it under that id)
};

// Moments of a swap, in order, for tests that stop the process there.
enum class SwapStep { CopyMade, CopyDurable, OriginalInTrash, NewInPlace, OldNameRemoved, PuttingBack };

struct ShrinkHooks {
    // Writes the smaller version of `original` at `copy`; throws a Failure.
    // Absent: the real encoders.
    std::function<void(const QByteArray& original, const QByteArray& copy)> makeCopy;
    std::function<void(SwapStep)> reached;
    // Stand-ins for the Trash, to test refusals: return false to refuse.
    std::function<bool()> allowHardLink;
    std::function<bool()> allowTrashMove;
    // Return false to act as a drive without exchanging renames.
    std::function<bool()> allowExchange;
};

// The hidden twin's name for a file name and its new extension.
QByteArray hiddenCopyName(const QByteArray& fileName, const QString& newExtension);
// The file's final path after shrinking with these settings.
QByteArray finalPath(const QByteArray& path, const ShrinkSettings& settings);

// Makes the smaller copy beside the original and returns its path; on any
// failure nothing of it is left.
QByteArray makeSmallerCopy(const QByteArray& path, const ShrinkSettings& settings,
                           const std::atomic<bool>* cancel = nullptr, const ShrinkHooks& hooks = {});

ShrinkResult shrink(const QByteArray& path, const ShrinkSettings& settings, const std::atomic<bool>* cancel = nullptr,
                    const ShrinkHooks& hooks = {});

// Puts a durable copy of the file (which must still be `expected`) in the
// home Trash and returns its place there; the file itself stays.
std::optional<QString> trashCopy(const QByteArray& path, const platform::FileIdentity& expected);

// Whether a file name is a shrink's hidden twin (".korvane-" + six capital
// hexadecimal digits + "-" + a name).
bool isHiddenCopyName(const QByteArray& fileName);
// Whether a file name is one of Korvane's hidden working copies: a shrink's
// twin, a merge's (".korvane-merge-" + UUID) or a compression's
// (".korvane-compress-" + eight hexadecimal digits).
bool isKorvaneCopyName(const QByteArray& fileName);
// Every run of shrinking, merging or compressing calls this for each folder
// it works in, before anything else there: once per folder in this process,
// it merges what killed runs left in their journals (their swaps finished
// or undone) and then removes Korvane's hidden working copies that a killed
// run left in `folder` (regular files owned by the person, not followed);
// copies a live writer holds are left alone. Returns how many went.
int sweepLeftoverCopiesOnce(const QByteArray& folder);

}  // namespace korvane::Shrinker
