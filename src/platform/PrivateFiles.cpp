/*
 * Writes, appends, keeps and restores files through folder descriptors, so that a check and the
 * step after it concern the same folder. replacePrivateFile and KeptEntry share openPlace and
 * besideName: one swaps a finished new file in over a name, the other gives the old entry a second
 * name for an undo. For that undo, call KeptEntry::keep before replacePrivateFile, then pass the
 * WrittenIdentity it filled in to restore. writeNewPrivateFile is stricter, checking the folder's
 * owner and mode and refusing a name already in use.
 */
#include "platform/PrivateFiles.h"

#include "platform/ProcessInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace korvane::platform {

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// The folder must be ours alone: a link or a folder others can write to
// would let someone else swap what we write or read.
bool checkPrivateFolder(int fd, unsigned owner, QString* error)
{
    // fstat looks at the folder already open, so the openat that follows in writeNewPrivateFile
    // lands in the very folder checked here.
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
        setError(error, QStringLiteral("The private folder could not be checked."));
        return false;
    }
    // 077 covers all group and other bits: 0700 passes, while 0750 leaves 050 and is refused.
    if (st.st_uid != owner || (st.st_mode & 077) != 0) {
        setError(error, QStringLiteral("The private folder belongs to someone else or is open to others."));
        return false;
    }
    return true;
}

// Writes all of `data` at the descriptor's position, through interruptions.
bool writeAllTo(int fd, const QByteArray& data)
{
    qint64 done = 0;
    while (done < data.size()) {
        // write may take only part: of 10000 bytes it may accept 4096, and the next round then
        // offers the remaining 5904 from that point.
        const ssize_t n = write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too, or the loop could spin without progress.
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

std::function<void()>& beforeRenameHook()
{
    // Empty until setBeforePrivateRenameHook fills it; replacePrivateFile tests for that before
    // calling.
    static std::function<void()> hook;
    return hook;
}

// A folder and a name in it, as the private writer and the kept entry use them.
struct Place {
    // Owned by this object and closed by its destructor. Pass a Place by reference: a copy would
    // close the same descriptor twice.
    int dirFd = -1;
    QByteArray name;
    ~Place()
    {
        if (dirFd >= 0)
            close(dirFd);
    }
};

// Opens the folder holding `path` (links on the way are the person's own
// layout, e.g. a dotfile manager's) and takes the last component as a name.
bool openPlace(const QString& path, Place& place, QString* error)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (path.isEmpty() || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        setError(error, QStringLiteral("The file's name is not usable."));
        return false;
    }
    place.name = QFile::encodeName(name);
    // Later steps name entries relative to this descriptor, so they stay in this folder even if
    // the path to it is changed meanwhile.
    place.dirFd = open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (place.dirFd < 0) {
        setError(error, QStringLiteral("The folder for “%1” could not be opened: %2").arg(name, errorText(errno)));
        return false;
    }
    return true;
}

// "." + name + tag + six random letters: hidden, never a unit or record name.
QByteArray besideName(const QByteArray& name, const char* tag)
{
    // Used with sizeof minus 1 so the closing NUL is never picked, leaving indexes 0 to 35. A name
    // "notes" with the tag ".korvane-new-" gives something like ".notes.korvane-new-k3x9ab".
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray out = "." + name + tag;
    for (int i = 0; i < 6; ++i)
        out += letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))];
    return out;
}

// Closes the descriptor even when the sync failed, so it never leaks; true needs both to succeed.
bool syncAndClose(int fd)
{
    bool ok = fsync(fd) == 0;
    if (close(fd) != 0)
        ok = false;
    return ok;
}

}  // namespace

void setBeforePrivateRenameHook(std::function<void()> hook)
{
    beforeRenameHook() = std::move(hook);
}

bool replacePrivateFile(const QString& path, const QByteArray& data, QString* error, unsigned mode,
                        WrittenIdentity* written)
{
    Place place;
    if (!openPlace(path, place, error))
        return false;
    QByteArray temp;
    int fd = -1;
    // Only a name already taken (EEXIST) is worth another random try; any other error would come
    // back each time and ends the loop.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = besideName(place.name, ".korvane-new-");
        fd = openat(place.dirFd, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        setError(error, QStringLiteral("“%1” could not be written: %2").arg(QFile::decodeName(place.name), errorText(errno)));
        return false;
    }
    // The identity is read from the new file before the rename, which keeps device and inode, so
    // it still holds for the entry at the final name.
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && writeAllTo(fd, data);
    // syncAndClose stands first so that it runs even after a failed write. The sync must come
    // before the rename, or a power cut could leave the name pointing at incomplete data.
    ok = syncAndClose(fd) && ok;
    if (ok && beforeRenameHook())
        beforeRenameHook()();
    // The new file takes the name as an entry: a link there is replaced, not followed.
    if (ok && renameat(place.dirFd, temp.constData(), place.dirFd, place.name.constData()) != 0)
        ok = false;
    if (!ok) {
        // Saved before unlinkat, which may overwrite errno.
        const int code = errno;
        unlinkat(place.dirFd, temp.constData(), 0);
        setError(error, QStringLiteral("“%1” could not be written: %2").arg(QFile::decodeName(place.name), errorText(code)));
        return false;
    }
    fsync(place.dirFd);  // the rename itself survives a power cut
    if (written)
        *written = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
    return true;
}

KeptEntry KeptEntry::keep(const QString& path)
{
    // Starts with ok() false, so each early return below reports that the entry was not kept
    // unless m_ok is set first.
    KeptEntry k;
    k.m_path = path;
    Place place;
    if (!openPlace(path, place, nullptr))
        return k;
    struct stat st {};
    if (fstatat(place.dirFd, place.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // True with an empty m_keptPath is how restore later knows that the name was free.
        k.m_ok = errno == ENOENT;  // nothing stood there
        return k;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray kept = besideName(place.name, ".korvane-kept-");
        // Flags 0: the entry itself gets the second name, a link as a link.
        if (linkat(place.dirFd, place.name.constData(), place.dirFd, kept.constData(), 0) == 0) {
            k.m_keptPath = QFileInfo(path).path() + QLatin1Char('/') + QFile::decodeName(kept);
            k.m_ok = true;
            return k;
        }
        // Ends with ok() false, for instance for a folder, which can't be given a hard link.
        if (errno != EEXIST)
            return k;
    }
    return k;
}

// The source's kept path is emptied; otherwise its destructor would unlink the name this object
// now relies on.
KeptEntry::KeptEntry(KeptEntry&& other) noexcept
    : m_path(std::move(other.m_path)), m_keptPath(std::exchange(other.m_keptPath, QString())), m_ok(other.m_ok)
{
}

KeptEntry& KeptEntry::operator=(KeptEntry&& other) noexcept
{
    if (this != &other) {
        // The name held so far is dropped first, or it would stay behind on disk with no owner.
        // The self-check above keeps an object from deleting its own.
        if (!m_keptPath.isEmpty())
            unlink(QFile::encodeName(m_keptPath).constData());
        m_path = std::move(other.m_path);
        m_keptPath = std::exchange(other.m_keptPath, QString());
        m_ok = other.m_ok;
    }
    return *this;
}

KeptEntry::~KeptEntry()
{
    if (!m_keptPath.isEmpty())
        unlink(QFile::encodeName(m_keptPath).constData());
}

// Either renames the kept name back over the path or, when the name was free at keep time, removes
// what was written there. It refuses when keep failed, since what stood there is then unknown.
bool KeptEntry::restore(const WrittenIdentity& ours)
{
    if (!m_ok)
        return false;
    Place place;
    if (!openPlace(m_path, place, nullptr))
        return false;
    if (!m_keptPath.isEmpty()) {
        const QByteArray kept = QFile::encodeName(QFileInfo(m_keptPath).fileName());
        if (renameat(place.dirFd, kept.constData(), place.dirFd, place.name.constData()) != 0)
            return false;
        // The rename used up the kept name, so the destructor has nothing left to unlink.
        m_keptPath.clear();
        return true;
    }
    // Nothing stood here before, so a name that is already gone counts as restored. A default
    // WrittenIdentity has inode 0 and never matches, so without a recorded write nothing is
    // removed.
    struct stat st {};
    if (fstatat(place.dirFd, place.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    // Only what we wrote is removed; anything else that appeared stays.
    if (ours.inode == 0 || uint64_t(st.st_dev) != ours.device || uint64_t(st.st_ino) != ours.inode)
        return false;
    return unlinkat(place.dirFd, place.name.constData(), 0) == 0;
}

bool writeNewPrivateFile(const QString& path, const QByteArray& data, unsigned folderOwner,
                         std::optional<unsigned> chownTo, QString* error)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        setError(error, QStringLiteral("The result file's name is not usable."));
        return false;
    }
    // Unlike openPlace, this refuses a link in the folder's own position.
    const int dirFd = open(QFile::encodeName(info.path()).constData(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0) {
        setError(error, QStringLiteral("The folder for the result file could not be opened."));
        return false;
    }
    if (!checkPrivateFolder(dirFd, folderOwner, error)) {
        close(dirFd);
        return false;
    }
    const QByteArray rawName = QFile::encodeName(name);
    // There is no retry under another name: an entry already here makes the call fail and is left
    // untouched.
    const int fd = openat(dirFd, rawName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        setError(error, QStringLiteral("The result file could not be created: %1").arg(errorText(errno)));
        close(dirFd);
        return false;
    }
    bool ok = true;
    // Ownership changes before any data is written. With no known primary group, gid -1 leaves the
    // group as it is.
    if (chownTo) {
        const auto group = primaryGroupOf(*chownTo);
        ok = fchown(fd, uid_t(*chownTo), group ? gid_t(*group) : gid_t(-1)) == 0;
    }
    ok = ok && writeAllTo(fd, data);
    // A write error may surface only at close, so its result counts as well.
    if (close(fd) != 0)
        ok = false;
    if (!ok) {
        unlinkat(dirFd, rawName.constData(), 0);
        setError(error, QStringLiteral("The result file could not be written."));
    }
    close(dirFd);
    return ok;
}

bool appendPrivateFile(const QString& path, const QByteArray& data)
{
    if (path.isEmpty())
        return false;
    // O_NONBLOCK: a FIFO planted at the name must not hang the caller; it is
    // refused below like any other non-regular file.
    const int fd = open(QFile::encodeName(path).constData(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return false;
    // The type is checked on the open descriptor, so the file examined is the one written to.
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && writeAllTo(fd, data);
    if (close(fd) != 0)
        ok = false;
    return ok;
}

// An empty path, as in a default-made object, removes nothing.
ScratchFile::~ScratchFile()
{
    if (!path.isEmpty())
        ::unlink(QFile::encodeName(path).constData());
}

}  // namespace korvane::platform
