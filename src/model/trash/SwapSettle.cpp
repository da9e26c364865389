#include "model/trash/SwapSettle.h"

#include "platform/CloneMerge.h"
#include "platform/NoReplaceMove.h"
#include "platform/PermanentDelete.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFile>

namespace korvane::SwapSettle {

namespace {

bool settleHolds(const QByteArray& path, const platform::FileIdentity& id)
{
    const auto s = platform::fileState(path);
    return s && s->regular && s->id == id;
}

platform::ItemIdentity settleItem(const platform::FileIdentity& id)
{
    return {id.device, id.inode};
}

// The swap never took place: what its first step left goes.
std::optional<HistoryEntry> settleUndo(const Swap& swap, const std::optional<QString>& trashPath)
{
    const bool originalAtPath = settleHolds(swap.path, swap.original);
    if (trashPath && originalAtPath) {
        // Only a second name (or a copy) of the original is in the Trash.
        if (platform::removeEntryNoFollow(QFile::encodeName(*trashPath).toStdString()))
            platform::forgetTrashRecord(*trashPath);
    } else if (trashPath && !originalAtPath && !settleHolds(swap.twin, swap.original)
               && platform::moveNoReplace(QFile::encodeName(*trashPath), swap.path).ok) {
        platform::forgetTrashRecord(*trashPath);  // moved out alone: back to its place
    }
    if (swap.dest != swap.path && settleHolds(swap.dest, swap.replacement) && originalAtPath)
        platform::unlinkIfSame(swap.dest, swap.replacement);
    return std::nullopt;
}

std::optional<HistoryEntry> settleShrink(const HistoryEntry& draft, const Swap& swap, std::optional<QString> trashPath)
{
    const auto atDest = platform::fileState(swap.dest);
    if (!atDest || !atDest->regular || !(atDest->id == swap.replacement))
        return settleUndo(swap, trashPath);
    if (trashPath && !platform::existsNoFollow(*trashPath))
        trashPath.reset();
    // The new file is in place: the original, wherever the swap left it,
    // goes to the Trash under its own path (or its second name goes).
    const bool renamed = swap.dest != swap.path;
    const QByteArray outOfPlace = renamed ? swap.path : swap.twin;
    if (settleHolds(outOfPlace, swap.original)) {
        if (trashPath) {
            platform::unlinkIfSame(outOfPlace, swap.original);
        } else {
            const auto moved = renamed ? platform::moveToTrash(swap.path, settleItem(swap.original))
                                       : platform::moveToTrashAs(swap.twin, settleItem(swap.original), swap.path);
            if (moved.ok)
                trashPath = moved.trashPath;
            else if (renamed || !platform::exchangeIfSame(swap.twin, swap.path, swap.replacement).ok)
                return std::nullopt;  // the original stays where it is, whole
            else
                return settleUndo(swap, std::nullopt);
        }
    }
    HistoryEntry e = draft;
    e.trashPath = trashPath;
    e.replacementMark = FileMark{atDest->id.device, atDest->id.inode, atDest->length, atDest->mtimeSec,
                                 atDest->mtimeNsec};
    e.replacementBytes = swap.dest;
    return e;
}

// The exchange took place when the path holds another file than the
// original: the merge twin holding the original goes (the run's last step).
std::optional<HistoryEntry> settleMerge(const HistoryEntry& draft, const Swap& swap)
{
    const qsizetype slash = swap.path.lastIndexOf('/');
    const QByteArray folder = swap.path.left(slash + 1);
    const auto atPath = platform::fileState(swap.path);
    if (!atPath || !atPath->regular || atPath->id == swap.original)
        return std::nullopt;
    const QStringList twins = QDir(QFile::decodeName(folder))
                                  .entryList({QString::fromLatin1(platform::kMergeTwinPrefix) + QLatin1Char('*')},
                                             QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& t : twins) {
        const QByteArray twin = folder + t.toLatin1();  // the prefix and a UUID: plain ASCII
        if (settleHolds(twin, swap.original)) {
            platform::unlinkIfSame(twin, swap.original);
            break;
        }
    }
    return draft;
}

}  // namespace

std::optional<HistoryEntry> settle(const HistoryEntry& draft, const Swap& swap, const std::optional<QString>& trashPath)
{
    return swap.kind == Swap::Kind::Merge ? settleMerge(draft, swap) : settleShrink(draft, swap, trashPath);
}

}  // namespace korvane::SwapSettle
