#pragma once
// Replacing one media file by a smaller version of itself while the original
// goes to the Trash, where the person can put it back. The smaller copy is
// written as a hidden twin in the original's folder (".korvane-XXXXXX-<base>.
// <ext>"), kept only when it takes less than 90 % of the original's space
// (and, for sound and video, lasts as long), made durable, and then swapped
// in so that no instant loses the original, even when the process is killed:
//  1. the original gets a second name in its drive's Trash (info record
//     first, then a hard link); it is now whole at its path and in the Trash;
//  2. the twin is renamed onto the final name (replacing the original's name
//     only while it is still the same file; never replacing anything under a
//     new name, whose old name is removed afterwards).
// Without hard links the original is moved to the Trash and put back when the
// twin can't take its place. Where no Trash takes it, a durable copy of the
// original is written into the home Trash and the original's bytes are
// rewritten in place (put back from that copy when anything fails).
// The twin is removed on every failure.
//
// Thread: blocking, on a pool thread; failures are thrown as
// Shrinker::Failure. The shrink job reaches it through the shrink area's
// state part.
#include "model/shrink/ShrinkFailure.h"
#include "model/shrink/ShrinkSettings.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

namespace korvane::Shrinker {

struct ShrinkResult {
    QString newPath;                 // the original's path, or with the new extension
    std::optional<QString> trashed;  // where the original (or its copy) lies in the Trash
    int64_t saved = 0;               // allocated bytes, always above 0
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

// Puts a durable copy of the file in the home Trash and returns its place
// there; the file itself stays.
std::optional<QString> trashCopy(const QByteArray& path);
// `target` afterwards holds exactly `source`'s bytes and keeps its identity.
void overwrite(const QByteArray& target, const QByteArray& source);

}  // namespace korvane::Shrinker
