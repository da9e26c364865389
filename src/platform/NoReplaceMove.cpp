/*
 * Moves items by a rename that never overwrites, removes the records that Trash items leave
 * behind, and looks items up without following a final link. The plain move walks to both parent
 * folders each time; the HeldFolders versions keep recently used folders open, so a run of moves
 * in the same places skips most walks. A held descriptor follows its folder when that is renamed,
 * so entries must be forgotten once their path may mean something else. Both moves pass their
 * result through described(), which puts the error code into words.
 */
#include "platform/NoReplaceMove.h"

#include "platform/NoFollowWalk.h"
#include "platform/PermanentDelete.h"
#include "platform/Trash.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace korvane::platform {

MoveResult moveNoReplace(const QString& from, const QString& to)
{
    return moveNoReplace(QFile::encodeName(from), QFile::encodeName(to));
}

namespace {

// The kernel checks for an existing target and renames in one step, so nothing can appear in
// between; a taken name gives EEXIST. There is no fallback to a plain rename, which would
// overwrite.
int renameNoReplaceAt(int fromDir, const std::string& from, int toDir, const std::string& to)
{
    return int(syscall(SYS_renameat2, fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE));
}

MoveResult described(MoveResult r)
{
    if (r.ok)
        return r;
    if (r.errorCode == EEXIST)
        r.error = QStringLiteral("Something is already in that place");
    else if (r.errorCode == ENOENT)
        r.error = QStringLiteral("The item or the folder it goes back to no longer exists");
    else if (r.errorCode == EXDEV)
        r.error = QStringLiteral("It lies on another drive than the place it goes back to");
    else if (r.errorCode == ELOOP)
        r.error = QStringLiteral("A folder on the way is a link, so nothing was moved");
    else
        r.error = QString::fromLocal8Bit(strerror(r.errorCode));
    return r;
}

// The record beside a Trash item: "<trash>/info/<name>.trashinfo" for
// "<trash>/files/<name>"; nothing for a path outside a "files" folder.
std::optional<QByteArray> trashRecordOf(const QByteArray& formerTrashPath)
{
    // "/t/files/a" gives "/t/info/a.trashinfo": chopped(6) takes off "/files". A path with no name
    // after its last slash, or with its only slash in front, has no record.
    const qsizetype slash = formerTrashPath.lastIndexOf('/');
    if (slash <= 0 || slash + 1 >= formerTrashPath.size())
        return std::nullopt;
    const QByteArray folder = formerTrashPath.left(slash);
    if (!folder.endsWith("/files"))
        return std::nullopt;
    return folder.chopped(6) + "/info/" + formerTrashPath.mid(slash + 1) + ".trashinfo";
}

}  // namespace

MoveResult moveNoReplace(const QByteArray& from, const QByteArray& to)
{
    // Both ends are reached by the no-follow walk: a folder on either path
    // that is (or became) a link stops the move instead of steering it.
    MoveResult r;
    const HeldParent source = openParentNoFollow(from.toStdString());
    const HeldParent target = openParentNoFollow(to.toStdString());
    if (!source.ok() || !target.ok())
        r.errorCode = !source.ok() ? source.error() : target.error();
    else if (renameNoReplaceAt(source.fd(), source.name(), target.fd(), target.name()) == 0)
        r.ok = true;
    else
        r.errorCode = errno;
    return described(r);
}

void forgetTrashRecord(const QByteArray& formerTrashPath)
{
    if (const auto info = trashRecordOf(formerTrashPath))
        removeEntryNoFollow(info->toStdString());
}

// The descriptor in the result is borrowed from the list: it is good only until that folder is
// dropped, by a later call that needs the room or by forgetUnder(). A failed walk is not
// remembered, so the next call tries again.
HeldFolders::Place HeldFolders::parentOf(const QByteArray& absolutePath)
{
    Place out;
    std::string parent;
    if (!splitParentPath(absolutePath.toStdString(), parent, out.name)) {
        out.error = EINVAL;
        return out;
    }
    for (Held& h : m_held) {
        if (h.path == parent) {
            h.used = ++m_clock;
            out.fd = h.fd.get();
            return out;
        }
    }
    UniqueFd fd(openNoFollow(parent, O_RDONLY | O_DIRECTORY));
    if (!fd.ok()) {
        out.error = errno;
        return out;
    }
    // Makes room first, so the list stays within its capacity. The clock rises with each use, so
    // the smallest stamp is the folder unused for longest: of stamps 5 and 7, the 5 goes and the
    // new folder gets 8.
    if (m_held.size() >= m_capacity) {
        const auto oldest = std::min_element(m_held.begin(), m_held.end(),
                                             [](const Held& a, const Held& b) { return a.used < b.used; });
        m_held.erase(oldest);
    }
    // Read before the next line moves the descriptor into the list.
    out.fd = fd.get();
    m_held.push_back({parent, std::move(fd), ++m_clock});
    return out;
}

void HeldFolders::forgetUnder(const QByteArray& path)
{
    const std::string p = path.toStdString();
    // The slash after the prefix keeps neighbours apart: "/a/b" drops "/a/b" and "/a/b/c" but not
    // "/a/bc".
    std::erase_if(m_held, [&](const Held& h) {
        return h.path == p || (h.path.size() > p.size() && h.path.compare(0, p.size(), p) == 0 && h.path[p.size()] == '/');
    });
}

MoveResult moveNoReplace(HeldFolders& folders, const QByteArray& from, const QByteArray& to)
{
    MoveResult r;
    for (int attempt = 0; attempt < 2 && !r.ok; ++attempt) {
        const HeldFolders::Place source = folders.parentOf(from);
        // The source folder has just been stamped as used, so making room for the target drops
        // another one, provided the list can hold two.
        const HeldFolders::Place target = folders.parentOf(to);
        if (!source.ok() || !target.ok()) {
            r.errorCode = !source.ok() ? source.error : target.error;
            break;
        }
        if (renameNoReplaceAt(source.fd, source.name, target.fd, target.name) == 0) {
            r.ok = true;
            // Clears the ENOENT that a first attempt may have left.
            r.errorCode = 0;
        } else {
            r.errorCode = errno;
            // Only ENOENT can come from an outdated held folder. If the item is simply gone, the
            // second attempt ends with ENOENT as well, and that is reported.
            if (r.errorCode != ENOENT)
                break;
            // A held folder removed meanwhile (or one made anew at its
            // path): walk both ends again, once.
            folders.forgetUnder(from.left(std::max<qsizetype>(1, from.lastIndexOf('/'))));
            // For "/x" the last slash is at 0, so max() keeps one character and "/" is forgotten,
            // the same key parentOf() stores.
            folders.forgetUnder(to.left(std::max<qsizetype>(1, to.lastIndexOf('/'))));
        }
    }
    if (r.ok) {
        // What was held at or under either place is elsewhere now.
        folders.forgetUnder(from);
        folders.forgetUnder(to);
    }
    return described(r);
}

void forgetTrashRecord(HeldFolders& folders, const QByteArray& formerTrashPath)
{
    if (const auto info = trashRecordOf(formerTrashPath)) {
        const HeldFolders::Place place = folders.parentOf(*info);
        // The result is ignored: a record that is already gone is no failure.
        if (place.ok())
            ::unlinkat(place.fd, place.name.c_str(), 0);
    }
}

void forgetTrashRecords(const QList<QByteArray>& formerTrashPaths)
{
    // Records of one Trash share its "info" folder, so that is walked to once. Four stay open at a
    // time, and all are let go when the function ends.
    HeldFolders folders(4);
    for (const QByteArray& path : formerTrashPaths)
        forgetTrashRecord(folders, path);
}

// Nothing comes back both when the folder can't be reached and when the name isn't there. A link
// yields its own identity, not its target's.
std::optional<ItemIdentity> identityNoFollow(HeldFolders& folders, const QByteArray& path)
{
    const HeldFolders::Place place = folders.parentOf(path);
    struct stat st {};
    if (!place.ok() || ::fstatat(place.fd, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return ItemIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

bool existsNoFollow(const QString& path)
{
    struct stat st {};
    // A link whose target is missing still counts as existing. Only the last component is not
    // followed, and any failure, a closed folder included, reads as false.
    return lstat(QFile::encodeName(path).constData(), &st) == 0;
}

}  // namespace korvane::platform
