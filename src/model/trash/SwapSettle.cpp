#include "model/trash/SwapSettle.h"

#include "model/shrink/ShrinkInPlace.h"

#include "platform/CloneMerge.h"
#include "platform/FileSwap.h"
#include "platform/Trash.h"

#include <QFile>
#include <QtDebug>

namespace korvane::SwapSettle {

namespace {

FileMark settleMarkOf(const platform::FileState& s)
{
    return {s.id.device, s.id.inode, s.length, s.mtimeSec, s.mtimeNsec};
}

// Whether `path` holds, now, the very file recorded as `mark`.
bool settleHolds(const QByteArray& path, const FileMark& mark)
{
    if (mark.inode == 0 || path.isEmpty())
        return false;
    const auto s = platform::fileState(path);
    return s && s->regular && settleMarkOf(*s) == mark;
}

platform::FileIdentity settleId(const FileMark& mark)
{
    return {mark.device, mark.inode};
}

platform::ItemIdentity settleItem(const FileMark& mark)
{
    return {mark.device, mark.inode};
}

QString settleShown(const QByteArray& path)
{
    return QFile::decodeName(path);  // text only: written to the log
}

void settleLog(const QString& sentence)
{
    qWarning("Korvane: %s", qUtf8Printable(sentence));
}

// The place the swap recorded for the original in the Trash, while it still
// lies in that drive's Trash, recorded as the original's, and is the file
// that was put there.
std::optional<QString> heldPlacement(const Swap& swap, const std::optional<Placement>& placed)
{
    if (!placed)
        return std::nullopt;
    const QByteArray at = QFile::encodeName(placed->trashPath);
    const bool inItsTrash = platform::isTrashPlacementOf(at, swap.path);
    if (inItsTrash && settleHolds(at, placed->mark))
        return placed->trashPath;
    settleLog((inItsTrash ? QStringLiteral("An unfinished change of %1 named %2 in the Trash, which no longer holds "
                                           "what was put there, so it was left alone.")
                          : QStringLiteral("An unfinished change of %1 named %2 as its place in the Trash, which it "
                                           "isn't, so it was left alone."))
                  .arg(settleShown(swap.path), placed->trashPath));
    return std::nullopt;
}

// The original stands under the twin's hidden name, which the next run in
// its folder would sweep away: it goes back to its path when that is free,
// else to the Trash recorded under its own path (so putting it back lands
// it there). Its Trash place, or nothing.
std::optional<QString> rescueFromTwin(const Swap& swap)
{
    if (!platform::fileState(swap.path)
        && platform::renameNoReplaceIfSame(swap.twin, swap.path, settleId(swap.original)).ok) {
        settleLog(QStringLiteral("An unfinished change of %1 was undone: the file is back at its place.")
                      .arg(settleShown(swap.path)));
        return std::nullopt;
    }
    const auto moved = platform::moveToTrashAs(swap.twin, settleItem(swap.original), swap.path);
    settleLog(moved.ok ? QStringLiteral("An unfinished change of %1 found its place taken by another file, so the "
                                        "original was put in the Trash.")
                             .arg(settleShown(swap.path))
                       : QStringLiteral("An unfinished change of %1 left the original under the hidden name %2, "
                                        "and it could not be put back: %3")
                             .arg(settleShown(swap.path), settleShown(swap.twin), moved.error));
    return moved.ok ? std::optional<QString>(moved.trashPath) : std::nullopt;
}

// The new file never took the original's place: what the swap's first step
// left goes, as long as the original stands whole at its path.
std::optional<HistoryEntry> settleUndo(const Swap& swap, const std::optional<Placement>& placed,
                                       const std::optional<QString>& held)
{
    bool originalAtPath = settleHolds(swap.path, swap.original);
    if (!originalAtPath && settleHolds(swap.twin, swap.original)) {
        rescueFromTwin(swap);
        originalAtPath = settleHolds(swap.path, swap.original);
    }
    if (held && originalAtPath) {
        // Only a second name (or a copy) of the original is in the Trash.
        platform::removeFromTrashIfSame(QFile::encodeName(*held), settleItem(placed->mark));
    } else if (held) {
        settleLog(QStringLiteral("An unfinished change of %1 was left as it was: the original is in the Trash at %2.")
                      .arg(settleShown(swap.path), *held));
    }
    return std::nullopt;
}

std::optional<HistoryEntry> settleShrink(const HistoryEntry& draft, const Swap& swap, const std::optional<Placement>& placed)
{
    std::optional<QString> trashPath = heldPlacement(swap, placed);
    const auto atDest = platform::fileState(swap.dest);
    if (!atDest || !atDest->regular || !(settleMarkOf(*atDest) == swap.replacement))
        return settleUndo(swap, placed, trashPath);
    // The new file is in place: the original, wherever the swap left it,
    // goes to the Trash under its own path (or its second name goes, while
    // the Trash still holds it whole).
    if (swap.dest != swap.path) {
        if (settleHolds(swap.path, swap.original)) {
            if (trashPath) {
                platform::unlinkIfSame(swap.path, settleId(swap.original));
            } else if (placed) {
                // The Trash no longer holds it: this is its only copy.
                settleLog(QStringLiteral("An unfinished shrink of %1 was left as it was: its original and %2 both stay.")
                              .arg(settleShown(swap.path), settleShown(swap.dest)));
                return std::nullopt;
            } else {
                const auto moved = platform::moveToTrash(swap.path, settleItem(swap.original));
                if (!moved.ok) {
                    settleLog(QStringLiteral("An unfinished shrink of %1 was left as it was: %2")
                                  .arg(settleShown(swap.path), moved.error));
                    return std::nullopt;  // the original stays where it is, whole
                }
                trashPath = moved.trashPath;
            }
        }
    } else if (settleHolds(swap.twin, swap.original)) {
        if (trashPath) {
            platform::unlinkIfSame(swap.twin, settleId(swap.original));  // its copy is in the Trash
        } else {
            const auto moved = platform::moveToTrashAs(swap.twin, settleItem(swap.original), swap.path);
            if (moved.ok) {
                trashPath = moved.trashPath;
            } else if (platform::exchangeIfSame(swap.twin, swap.path, settleId(swap.replacement)).ok) {
                return settleUndo(swap, placed, std::nullopt);
            } else {
                settleLog(QStringLiteral("An unfinished shrink of %1 left its original under the hidden name %2: %3")
                              .arg(settleShown(swap.path), settleShown(swap.twin), moved.error));
                return std::nullopt;
            }
        }
    }
    HistoryEntry e = draft;
    e.trashPath = trashPath;
    e.replacementMark = settleMarkOf(*atDest);
    e.replacementBytes = swap.dest;
    return e;
}

// The exchange took place when the path holds the clone the merge recorded:
// the twin holding the original goes (the run's last step), as the clone
// keeps its bytes.
std::optional<HistoryEntry> settleMerge(const HistoryEntry& draft, const Swap& swap)
{
    if (settleHolds(swap.path, swap.original))
        return std::nullopt;  // never exchanged: its clone is swept as a leftover
    const bool originalAtTwin = settleHolds(swap.twin, swap.original);
    if (settleHolds(swap.path, swap.replacement)) {
        if (originalAtTwin)
            platform::unlinkIfSame(swap.twin, settleId(swap.original));
        return draft;
    }
    if (originalAtTwin)
        rescueFromTwin(swap);
    else
        settleLog(QStringLiteral("An unfinished merge of %1 was left as it was: the file there is not the one it made.")
                      .arg(settleShown(swap.path)));
    return std::nullopt;
}

// The name without its extension (clip for clip.mov); the whole name when it has none.
QByteArray settleBase(const QByteArray& name)
{
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0 && dot < name.size() - 1 ? name.left(dot) : name;
}

QByteArray settleExtension(const QByteArray& name)
{
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0 && dot < name.size() - 1 ? name.mid(dot + 1) : QByteArray();
}

// An absolute path of plain components ("." and ".." are not).
bool settlePlainPath(const QByteArray& path)
{
    if (!path.startsWith('/') || path.endsWith('/') || path.contains('\0'))
        return false;
    const QList<QByteArray> parts = path.mid(1).split('/');
    for (const QByteArray& p : parts) {
        if (p.isEmpty() || p == "." || p == "..")
            return false;
    }
    return true;
}

}  // namespace

std::optional<QString> refusal(const HistoryEntry& draft, const Swap& swap, const QByteArray& home)
{
    const QString shown = settleShown(swap.path);
    const auto refuse = [&](const QString& why) {
        return QStringLiteral("A recorded change of %1 was refused: %2").arg(shown, why);
    };
    if (!settlePlainPath(swap.path) || home.isEmpty() || !swap.path.startsWith(home + '/'))
        return refuse(QStringLiteral("it lies outside the home folder."));
    const qsizetype slash = swap.path.lastIndexOf('/');
    const QByteArray folder = swap.path.left(slash + 1);
    const QByteArray name = swap.path.mid(slash + 1);
    const auto beside = [&](const QByteArray& p) {
        return p.startsWith(folder) && p.size() > folder.size() && !p.mid(folder.size()).contains('/')
            && settlePlainPath(p);
    };
    if (swap.original.inode == 0)
        return refuse(QStringLiteral("it names no file."));
    if (QFile::decodeName(swap.path) != draft.path || draft.admin || draft.restored)  // text only: compared with the record
        return refuse(QStringLiteral("its history entry names another file."));
    if (swap.kind == Swap::Kind::Merge) {
        if (draft.kind != HistoryEntry::Kind::Merged || swap.dest != swap.path)
            return refuse(QStringLiteral("it is not a merge of that file."));
        const QByteArray twinName = swap.twin.mid(folder.size());
        if (!swap.twin.isEmpty()
            && (!beside(swap.twin) || !twinName.startsWith(platform::kMergeTwinPrefix)
                || !Shrinker::isKorvaneCopyName(twinName)))
            return refuse(QStringLiteral("its working copy is not one of Korvane's beside it."));
        return std::nullopt;
    }
    if (draft.kind != HistoryEntry::Kind::Shrunk || swap.replacement.inode == 0)
        return refuse(QStringLiteral("it is not a shrink of that file."));
    if (draft.replacementBytes && *draft.replacementBytes != swap.dest)
        return refuse(QStringLiteral("its history entry names another new file."));
    // The new name is the old one, or the old one with the extension a
    // shrink gives a photo or a recording.
    const QByteArray destName = swap.dest.mid(folder.size());
    const QByteArray base = settleBase(name);
    if (!beside(swap.dest)
        || (swap.dest != swap.path && destName != base + ".heic" && destName != base + ".m4a"))
        return refuse(QStringLiteral("its new name is not one a shrink gives it."));
    // The hidden twin: ".korvane-", six capital hexadecimal digits, "-", and
    // the name with the new file's extension.
    const QByteArray twinName = swap.twin.mid(folder.size());
    static constexpr qsizetype kTwinName = 9 + 6 + 1;  // ".korvane-", the six digits and "-"
    if (!beside(swap.twin) || !Shrinker::isHiddenCopyName(twinName)
        || twinName.mid(kTwinName) != base + '.' + settleExtension(destName).toLower())
        return refuse(QStringLiteral("its working copy is not one of Korvane's beside it."));
    return std::nullopt;
}

std::optional<HistoryEntry> settle(const HistoryEntry& draft, const Swap& swap, const std::optional<Placement>& placed)
{
    return swap.kind == Swap::Kind::Merge ? settleMerge(draft, swap) : settleShrink(draft, swap, placed);
}

}  // namespace korvane::SwapSettle
