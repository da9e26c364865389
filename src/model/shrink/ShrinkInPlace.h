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
// Without hard links the original is moved to the Trash and put back when the
// twin can't take its place. Where no Trash takes it, a durable copy of the
// original is written into the home Trash first and the twin then takes the
// original's name in one exchanging rename (the original, now under the
// twin's name, is removed after); a drive without exchanging renames is
// refused and nothing changes. The original's bytes are never rewritten in
// place: the twin is made in the same folder, so wherever a shrink can run
// the folder can be written and the exchange is possible.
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
// Removes the hidden twins a killed run left in `folder`, once per folder in
// this process; twins a live writer holds are left alone. Returns how many went.
int sweepLeftoverCopiesOnce(const QByteArray& folder);

}  // namespace korvane::Shrinker
