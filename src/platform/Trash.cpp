#include "platform/Trash.h"

#include "platform/CheckedRead.h"
#include "platform/FileSwap.h"
#include "platform/FreedesktopTrash.h"
#include "platform/NoReplaceMove.h"
#include "platform/UniqueFd.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <map>
#include <string>
#include <unordered_set>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace korvane::platform {

namespace {
std::function<void()>& renameHook()
{
    static std::function<void()> hook;
    return hook;
}

// The reason in the person's words for the failures they can do something
// about; the system's own wording for the rest.
QString trashPlainReason(int code)
{
    switch (code) {
    case EACCES:
    case EPERM:
        return QStringLiteral("you don't have permission to move it");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("it is in use");
    case EROFS:
        return QStringLiteral("its drive can only be read");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("there is no room left for it in the Trash");
    case ENOENT:
        return QStringLiteral("it isn't there any more");
    case ENAMETOOLONG:
        return QStringLiteral("its name is too long for the Trash");
    default:
        return QString::fromLocal8Bit(strerror(code));
    }
}

QString errorSentence(const QString& path, int code)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    QString why;
    if (code == ELOOP)
        why = QStringLiteral("a folder on its way is a link, so it was left alone");
    else if (code == ESTALE)
        why = QStringLiteral("another item has taken its place since the scan, so it was left alone");
    else
        why = trashPlainReason(code);
    return QStringLiteral("“%1” couldn't be moved to the Trash: %2.").arg(name, why);
}

// A move that didn't happen: its error code and `sentence`, or when none is
// given the sentence for the code.
TrashMove failedTrashMove(const QByteArray& path, int code, const QString& sentence = {})
{
    TrashMove out;
    out.ok = false;
    out.errorCode = code;
    out.error = sentence.isEmpty() ? errorSentence(QString::fromUtf8(path), code) : sentence;
    return out;
}

int renameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to)
{
    return int(syscall(SYS_renameat2, fromDir, from, toDir, to, RENAME_NOREPLACE));
}

// The real folder `name` inside `dirFd` (made 0700 when missing and
// `create`), never through a link.
UniqueFd openSubfolder(int dirFd, const char* name, bool create)
{
    if (create && ::mkdirat(dirFd, name, 0700) != 0 && errno != EEXIST)
        return UniqueFd();
    return UniqueFd(::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

struct OpenTrash {
    QString base;
    UniqueFd fd;
    QString refusal;
};

// See driveTrash() in the header for the rules.
OpenTrash openDriveTrash(const QString& top, bool create, bool wantShared, bool wantPrivate)
{
    OpenTrash out;
    const QString prefix = top == QLatin1String("/") ? QString() : top;
    UniqueFd topFd(openNoFollow(QFile::encodeName(top).toStdString(), O_PATH | O_DIRECTORY));
    if (!topFd.ok())
        return out;
    const uid_t uid = getuid();
    const QByteArray uidName = QByteArray::number(uint(uid));

    if (wantShared) {
        UniqueFd shared(::openat(topFd.get(), ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (shared.ok() && ::fstat(shared.get(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
            UniqueFd mine = openSubfolder(shared.get(), uidName.constData(), create);
            struct stat ms {};
            if (mine.ok() && ::fstat(mine.get(), &ms) == 0 && ms.st_uid == uid) {
                out.base = prefix + QStringLiteral("/.Trash/") + QString::fromLatin1(uidName);
                out.fd = std::move(mine);
                return out;
            }
            // Not ours (or not a folder): never used; the private Trash follows.
        }
    }
    if (!wantPrivate)
        return out;
    const QByteArray privateName = ".Trash-" + uidName;
    const QString shown = QString::fromLatin1(privateName);
    if (create && ::mkdirat(topFd.get(), privateName.constData(), 0700) != 0 && errno != EEXIST) {
        out.refusal = QStringLiteral("The drive's Trash folder “%1” couldn't be made: %2.")
                          .arg(shown, QString::fromLocal8Bit(strerror(errno)));
        return out;
    }
    UniqueFd own(::openat(topFd.get(), privateName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!own.ok()) {
        if (errno != ENOENT)
            out.refusal = QStringLiteral("The drive's Trash folder “%1” isn't a real folder, so it isn't used.").arg(shown);
        return out;
    }
    struct stat st {};
    if (::fstat(own.get(), &st) != 0)
        return out;
    if (st.st_uid != uid) {
        out.refusal =
            QStringLiteral("The drive's Trash folder “%1” belongs to another account, so it isn't used.").arg(shown);
        return out;
    }
    if (st.st_mode & 077) {
        out.refusal =
            QStringLiteral("The drive's Trash folder “%1” is open to other accounts, so it isn't used.").arg(shown);
        return out;
    }
    out.base = prefix + QLatin1Char('/') + shown;
    out.fd = std::move(own);
    return out;
}

// The mount point that holds `path`: climb while the device stays the same.
QString topDir(const QString& path, dev_t dev)
{
    QString cur = path;
    for (;;) {
        const qsizetype slash = cur.lastIndexOf(QLatin1Char('/'));
        const QString parent = slash <= 0 ? QStringLiteral("/") : cur.left(slash);
        struct stat st {};
        if (parent == cur || lstat(QFile::encodeName(parent).constData(), &st) != 0 || st.st_dev != dev)
            return cur == path ? parent : cur;
        if (parent == QLatin1String("/"))
            return parent;
        cur = parent;
    }
}

QByteArray numbered(const QByteArray& name, int n)
{
    if (n == 1)
        return name;
    const qsizetype dot = name.lastIndexOf('.');
    if (dot > 0)
        return name.left(dot) + ' ' + QByteArray::number(n) + name.mid(dot);
    return name + ' ' + QByteArray::number(n);
}

// What other hard links outside the moved item keep on the disk: a file
// whose links are not all inside the item is not released by removing it.
struct LinkCount {
    nlink_t seen = 0;
    nlink_t links = 0;
    int64_t allocated = 0;
    int64_t length = 0;
};
void countLinks(int dirFd, const char* name, std::map<std::pair<dev_t, ino_t>, LinkCount>& files, int depth)
{
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        if (depth > 256)
            return;
        const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        DIR* d = ::fdopendir(fd);
        if (!d) {
            ::close(fd);
            return;
        }
        std::vector<std::string> names;
        while (dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.emplace_back(e->d_name);
        }
        for (const std::string& n : names)
            countLinks(::dirfd(d), n.c_str(), files, depth + 1);
        ::closedir(d);
        return;
    }
    if (st.st_nlink < 2)
        return;
    LinkCount& c = files[{st.st_dev, st.st_ino}];
    c.seen += 1;
    c.links = st.st_nlink;
    c.allocated = int64_t(st.st_blocks) * 512;
    c.length = int64_t(st.st_size);
}
}  // namespace

QString homeTrashDir()
{
    return homeTrashFolder();
}

DriveTrash driveTrash(const QString& top, bool create)
{
    OpenTrash t = openDriveTrash(top, create, true, true);
    return {t.base, t.refusal};
}

QStringList driveTrashFolders(const QString& top)
{
    QStringList out;
    if (const OpenTrash shared = openDriveTrash(top, false, true, false); shared.fd.ok())
        out.append(shared.base);
    if (const OpenTrash own = openDriveTrash(top, false, false, true); own.fd.ok())
        out.append(own.base);
    return out;
}

void setBeforeTrashRenameHook(std::function<void()> hook)
{
    renameHook() = std::move(hook);
}

namespace {
enum class TrashPlacing { Rename, HardLink, Copy };

// Copies the regular file `name` in the folder `fromDir` (no link followed;
// it must be the item `item` that was checked) into the new file `name` of
// `toDir` (created exclusively) with its dates and permissions, durably.
// 0 or an errno.
int copyFileDurably(int fromDir, const char* from, const struct stat& item, int toDir, const char* to)
{
    const UniqueFd in(keepIfRegular(::openat(fromDir, from, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)));
    if (!in.ok())
        return errno ? errno : EINVAL;
    struct stat st {};
    if (::fstat(in.get(), &st) != 0)
        return errno;
    if (st.st_dev != item.st_dev || st.st_ino != item.st_ino)
        return ESTALE;
    const UniqueFd out(::openat(toDir, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.ok())
        return errno;
    int code = 0;
    std::vector<char> block(size_t(4) << 20);
    for (;;) {
        const ssize_t n = ::read(in.get(), block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            code = n < 0 ? errno : 0;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.get(), block.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0) {
                code = errno;
                break;
            }
            done += w;
        }
        if (code)
            break;
    }
    const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    if (!code) {
        ::fchmod(out.get(), st.st_mode & 07777);
        ::futimens(out.get(), times);
        if (::fsync(out.get()) != 0)
            code = errno;
    }
    if (code)
        ::unlinkat(toDir, to, 0);
    return code;
}

TrashMove placeInTrash(const QByteArray& path, const ItemIdentity& expected, TrashPlacing how,
                       const QByteArray& recordAs = {});
}  // namespace

TrashMove moveToTrash(const QByteArray& path, const ItemIdentity& expected)
{
    return placeInTrash(path, expected, TrashPlacing::Rename);
}

TrashMove linkIntoTrash(const QByteArray& path, const ItemIdentity& expected)
{
    return placeInTrash(path, expected, TrashPlacing::HardLink);
}

TrashMove copyIntoHomeTrash(const QByteArray& path, const ItemIdentity& expected)
{
    return placeInTrash(path, expected, TrashPlacing::Copy);
}

TrashMove moveToTrashAs(const QByteArray& path, const ItemIdentity& expected, const QByteArray& recordAs)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0 || recordAs.lastIndexOf('/') != slash || recordAs.left(slash) != path.left(slash)
        || recordAs.size() == slash + 1)
        return failedTrashMove(path, EINVAL);
    return placeInTrash(path, expected, TrashPlacing::Rename, recordAs);
}

namespace {
TrashMove placeInTrash(const QByteArray& path, const ItemIdentity& expected, TrashPlacing how,
                       const QByteArray& recordAs)
{
    // The place the record names (and whose name the item takes in the Trash).
    const QByteArray named = recordAs.isEmpty() ? path : recordAs;
    TrashMove out;
    const QString shownPath = QString::fromUtf8(path);
    const auto fail = [&](int code) { return failedTrashMove(path, code); };
    const HeldParent parent = openParentNoFollow(path.toStdString());
    if (!parent.ok())
        return fail(parent.error());
    int sameError = 0;
    if (!isSameItem(parent.fd(), parent.name(), expected, &sameError))
        return fail(sameError);
    struct stat item {};
    if (::fstatat(parent.fd(), parent.name().c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(errno);

    // The home Trash when the item shares its file system, else the drive's.
    const QString homeTrash = homeTrashDir();
    const QString dataHome = homeTrash.left(homeTrash.lastIndexOf(QLatin1Char('/')));
    QDir().mkpath(dataHome);
    struct stat homeSt {};
    const bool homeOk = ::lstat(QFile::encodeName(dataHome).constData(), &homeSt) == 0;
    QString trash;
    UniqueFd trashFd;
    QByteArray recorded;
    // A copy always goes to the home Trash: the item's own drive took none.
    if (how == TrashPlacing::Copy || (homeOk && homeSt.st_dev == item.st_dev)) {
        trash = homeTrash;
        UniqueFd data(::open(QFile::encodeName(dataHome).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (data.ok())
            trashFd = openSubfolder(data.get(), "Trash", true);
        recorded = named;
    } else {
        const QString top = topDir(shownPath, item.st_dev);
        OpenTrash t = openDriveTrash(top, true, true, true);
        if (!t.fd.ok())
            return failedTrashMove(path, EACCES, t.refusal);
        trash = t.base;
        trashFd = std::move(t.fd);
        const QByteArray topBytes = QFile::encodeName(top);
        recorded = top == QLatin1String("/") ? named.mid(1) : named.mid(topBytes.size() + 1);
    }
    if (!trashFd.ok())
        return fail(errno ? errno : EACCES);
    {
        // Never trash the Trash or what already lies in it.
        struct stat ts {};
        if (::fstat(trashFd.get(), &ts) == 0 && ts.st_dev == item.st_dev && ts.st_ino == item.st_ino)
            return fail(EINVAL);
        const QByteArray trashBytes = QFile::encodeName(trash);
        if (path.startsWith(trashBytes + '/'))
            return fail(EINVAL);
    }
    const UniqueFd files = openSubfolder(trashFd.get(), "files", true);
    const UniqueFd info = openSubfolder(trashFd.get(), "info", true);
    if (!files.ok() || !info.ok())
        return fail(errno ? errno : EACCES);

    // The name in "files/" is valid UTF-8, so the rest of the system can
    // name it exactly; the record below keeps the original bytes.
    const QByteArray original = named.mid(named.lastIndexOf('/') + 1);
    const QByteArray name = QString::fromUtf8(original).toUtf8();
    const QByteArray record = "[Trash Info]\nPath=" + recorded.toPercentEncoding("/") + "\nDeletionDate=" +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
                              "\n";
    for (int n = 1; n < 100000; ++n) {
        const QByteArray candidate = numbered(name, n);
        const QByteArray infoName = candidate + ".trashinfo";
        // The info file is created exclusively: it claims the name.
        const int fd = ::openat(info.get(), infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fail(errno);
        }
        // A second name or a copy leaves the item in place, so the record
        // must be on disk before anything relies on the Trash holding it.
        const bool written = ::write(fd, record.constData(), size_t(record.size())) == record.size() &&
                             (how == TrashPlacing::Rename || ::fsync(fd) == 0);
        const int closeErr = ::close(fd);
        if (!written || closeErr != 0) {
            const int code = errno ? errno : EIO;
            ::unlinkat(info.get(), infoName.constData(), 0);
            return fail(code);
        }
        if (how != TrashPlacing::Copy && renameHook())
            renameHook()();
        int placed = -1;
        int code = 0;
        switch (how) {
        case TrashPlacing::Rename:
            placed = renameNoReplaceAt(parent.fd(), parent.name().c_str(), files.get(), candidate.constData());
            code = errno;
            break;
        case TrashPlacing::HardLink:
            // linkat without AT_SYMLINK_FOLLOW links the entry itself.
            placed = ::linkat(parent.fd(), parent.name().c_str(), files.get(), candidate.constData(), 0);
            code = errno;
            break;
        case TrashPlacing::Copy:
            code = copyFileDurably(parent.fd(), parent.name().c_str(), item, files.get(), candidate.constData());
            placed = code ? -1 : 0;
            break;
        }
        if (placed == 0) {
            // Confirm that what moved (or was linked) is the item that was
            // checked; anything that took its place in between goes back.
            struct stat moved {};
            if (how != TrashPlacing::Copy &&
                (::fstatat(files.get(), candidate.constData(), &moved, AT_SYMLINK_NOFOLLOW) != 0 ||
                 moved.st_dev != item.st_dev || moved.st_ino != item.st_ino)) {
                if (how == TrashPlacing::HardLink) {
                    ::unlinkat(files.get(), candidate.constData(), 0);
                    ::unlinkat(info.get(), infoName.constData(), 0);
                } else if (renameNoReplaceAt(files.get(), candidate.constData(), parent.fd(), parent.name().c_str()) == 0) {
                    ::unlinkat(info.get(), infoName.constData(), 0);
                }
                return fail(ESTALE);
            }
            if (how == TrashPlacing::Rename) {
                std::map<std::pair<dev_t, ino_t>, LinkCount> linked;
                countLinks(files.get(), candidate.constData(), linked, 0);
                for (const auto& [key, c] : linked) {
                    if (c.seen < c.links) {
                        out.keptAllocated += c.allocated;
                        out.keptLength += c.length;
                    }
                }
            } else {
                ::fsync(files.get());
                ::fsync(info.get());
            }
            out.ok = true;
            out.trashPath = trash + QStringLiteral("/files/") + QString::fromUtf8(candidate);
            return out;
        }
        ::unlinkat(info.get(), infoName.constData(), 0);
        if (code == EEXIST)
            continue;  // an item without info file holds the name
        return fail(code);
    }
    return fail(EEXIST);
}
}  // namespace

namespace {
// A Trash held open for a batch, with how its records name items.
struct BatchTrash {
    bool opened = false;
    QString base;
    QByteArray baseBytes;
    UniqueFd fd, files, info;
    struct stat st {};
    int errorCode = 0;  // why it can't be used, when it can't
    QString refusal;
    bool home = false;
    QByteArray top;  // the drive's top folder, for a drive's Trash
    // The record names already in "info/", read once at the first name
    // found taken, so a batch of names the Trash holds already doesn't try
    // each number in turn; a name is still claimed only by creating it.
    bool listed = false;
    std::unordered_set<std::string> taken;
};

void listTaken(BatchTrash& t)
{
    t.listed = true;
    const int fd = ::openat(t.info.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return;
    }
    while (dirent* e = ::readdir(d))
        t.taken.insert(e->d_name);
    ::closedir(d);
}

void openBatchTrash(BatchTrash& t, const QString& shownPath, dev_t device, const QString& homeTrash,
                    const QString& dataHome, bool inHome)
{
    t.opened = true;
    if (inHome) {
        t.home = true;
        t.base = homeTrash;
        UniqueFd data(::open(QFile::encodeName(dataHome).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (data.ok())
            t.fd = openSubfolder(data.get(), "Trash", true);
    } else {
        const QString top = topDir(shownPath, device);
        OpenTrash drive = openDriveTrash(top, true, true, true);
        if (!drive.fd.ok()) {
            t.errorCode = EACCES;
            t.refusal = drive.refusal;
            return;
        }
        t.base = drive.base;
        t.fd = std::move(drive.fd);
        t.top = QFile::encodeName(top);
    }
    if (!t.fd.ok() || ::fstat(t.fd.get(), &t.st) != 0) {
        t.errorCode = errno ? errno : EACCES;
        return;
    }
    t.baseBytes = QFile::encodeName(t.base);
    t.files = openSubfolder(t.fd.get(), "files", true);
    t.info = openSubfolder(t.fd.get(), "info", true);
    if (!t.files.ok() || !t.info.ok())
        t.errorCode = errno ? errno : EACCES;
}

// One entry of the held folder into an opened Trash, as placeInTrash renames one item.
TrashMove renameEntryIntoTrash(int dirFd, const std::string& entry, const QByteArray& path, const struct stat& item,
                               BatchTrash& t)
{
    TrashMove out;
    const auto fail = [&](int code) { return failedTrashMove(path, code); };
    if (t.errorCode)
        return failedTrashMove(path, t.errorCode, t.refusal);
    // Never trash the Trash or what already lies in it.
    if (t.st.st_dev == item.st_dev && t.st.st_ino == item.st_ino)
        return fail(EINVAL);
    if (path.startsWith(t.baseBytes + '/'))
        return fail(EINVAL);
    const QByteArray recorded = t.home ? path : t.top == "/" ? path.mid(1) : path.mid(t.top.size() + 1);

    // The name in "files/" is valid UTF-8; the record keeps the original bytes.
    const QByteArray original(entry.data(), qsizetype(entry.size()));
    const QByteArray name = QString::fromUtf8(original).toUtf8();
    const QByteArray record = "[Trash Info]\nPath=" + recorded.toPercentEncoding("/") + "\nDeletionDate=" +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
                              "\n";
    for (int n = 1; n < 100000; ++n) {
        const QByteArray candidate = numbered(name, n);
        const QByteArray infoName = candidate + ".trashinfo";
        if (t.listed && t.taken.count(infoName.toStdString()))
            continue;
        const int fd = ::openat(t.info.get(), infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                if (!t.listed)
                    listTaken(t);
                continue;
            }
            return fail(errno);
        }
        if (t.listed)
            t.taken.insert(infoName.toStdString());
        const bool written = ::write(fd, record.constData(), size_t(record.size())) == record.size();
        const int closeErr = ::close(fd);
        if (!written || closeErr != 0) {
            const int code = errno ? errno : EIO;
            ::unlinkat(t.info.get(), infoName.constData(), 0);
            if (t.listed)
                t.taken.erase(infoName.toStdString());
            return fail(code);
        }
        if (renameHook())
            renameHook()();
        const int placed = renameNoReplaceAt(dirFd, entry.c_str(), t.files.get(), candidate.constData());
        const int code = errno;
        if (placed == 0) {
            // What moved must be the item that was checked; anything that
            // took its place in between goes back.
            struct stat moved {};
            if (::fstatat(t.files.get(), candidate.constData(), &moved, AT_SYMLINK_NOFOLLOW) != 0
                || moved.st_dev != item.st_dev || moved.st_ino != item.st_ino) {
                if (renameNoReplaceAt(t.files.get(), candidate.constData(), dirFd, entry.c_str()) == 0) {
                    ::unlinkat(t.info.get(), infoName.constData(), 0);
                    if (t.listed)
                        t.taken.erase(infoName.toStdString());
                }
                return fail(ESTALE);
            }
            if (S_ISDIR(moved.st_mode)) {
                std::map<std::pair<dev_t, ino_t>, LinkCount> linked;
                countLinks(t.files.get(), candidate.constData(), linked, 0);
                for (const auto& [key, c] : linked) {
                    if (c.seen < c.links) {
                        out.keptAllocated += c.allocated;
                        out.keptLength += c.length;
                    }
                }
            } else if (moved.st_nlink >= 2) {
                // A file with other names outside it: the look just made counts it.
                out.keptAllocated += int64_t(moved.st_blocks) * 512;
                out.keptLength += int64_t(moved.st_size);
            }
            out.ok = true;
            out.trashPath = t.base + QStringLiteral("/files/") + QString::fromUtf8(candidate);
            return out;
        }
        ::unlinkat(t.info.get(), infoName.constData(), 0);
        if (t.listed)
            t.taken.erase(infoName.toStdString());
        if (code == EEXIST)
            continue;  // an item without info file holds the name
        return fail(code);
    }
    return fail(EEXIST);
}
}  // namespace

std::vector<TrashMove> moveEntriesToTrash(const QByteArray& folder, const std::vector<FolderEntry>& entries)
{
    std::vector<TrashMove> results(entries.size());
    QByteArray prefix = folder;
    if (!prefix.endsWith('/'))
        prefix += '/';
    const auto fail = [](TrashMove& out, const QByteArray& path, int code) { out = failedTrashMove(path, code); };
    const UniqueFd dir(openNoFollow(folder.toStdString(), O_RDONLY | O_DIRECTORY));
    const int dirError = errno;
    struct stat dirSt {};
    if (!dir.ok() || ::fstat(dir.get(), &dirSt) != 0) {
        for (size_t i = 0; i < entries.size(); ++i)
            fail(results[i], prefix + entries[i].name, dir.ok() ? errno : dirError);
        return results;
    }

    // The home Trash for items on the home folder's file system, else the drive's.
    const QString homeTrash = homeTrashDir();
    const QString dataHome = homeTrash.left(homeTrash.lastIndexOf(QLatin1Char('/')));
    QDir().mkpath(dataHome);
    struct stat homeSt {};
    const bool homeOk = ::lstat(QFile::encodeName(dataHome).constData(), &homeSt) == 0;
    // One Trash per drive; an entry on another drive than its folder (a
    // mount point) finds its own.
    std::map<dev_t, BatchTrash> trashes;
    for (size_t i = 0; i < entries.size(); ++i) {
        const FolderEntry& e = entries[i];
        const QByteArray path = prefix + e.name;
        // Only a plain name of this folder: never a path on to somewhere else.
        if (e.name.isEmpty() || e.name.contains('/') || e.name == "." || e.name == "..") {
            fail(results[i], path, EINVAL);
            continue;
        }
        const std::string entry = e.name.toStdString();
        // One look at the entry, not following a link at its name, answers
        // isSameItem's question too.
        struct stat item {};
        if (::fstatat(dir.get(), entry.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0) {
            fail(results[i], path, errno);
            continue;
        }
        if (e.identity.known()
            && (uint64_t(item.st_ino) != e.identity.inode
                || (e.identity.device != 0 && uint64_t(item.st_dev) != e.identity.device))) {
            fail(results[i], path, ESTALE);
            continue;
        }
        const bool inHome = homeOk && homeSt.st_dev == item.st_dev;
        BatchTrash mountTrash;
        BatchTrash& t = inHome || item.st_dev == dirSt.st_dev ? trashes[item.st_dev] : mountTrash;
        if (!t.opened)
            openBatchTrash(t, QString::fromUtf8(path), item.st_dev, homeTrash, dataHome, inHome);
        results[i] = renameEntryIntoTrash(dir.get(), entry, path, item, t);
    }
    return results;
}

std::optional<QString> trashInfoPath(const QString& itemInTrash)
{
    const QString p = QDir::cleanPath(itemInTrash);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return std::nullopt;
    const QString folder = p.left(slash);
    if (!folder.endsWith(QLatin1String("/files")))
        return std::nullopt;
    const QString trash = folder.left(folder.size() - 6);
    return trash + QStringLiteral("/info/") + p.mid(slash + 1) + QStringLiteral(".trashinfo");
}

bool isTrashPlacementOf(const QByteArray& itemInTrash, const QByteArray& originalPath)
{
    // "<base>/files/<name>", one plain component for the name.
    const qsizetype slash = itemInTrash.lastIndexOf('/');
    const QByteArray name = itemInTrash.mid(slash + 1);
    if (slash <= 0 || name.isEmpty() || name == "." || name == ".." || !itemInTrash.left(slash).endsWith("/files"))
        return false;
    const QByteArray base = itemInTrash.left(slash - 6);
    const qsizetype originalSlash = originalPath.lastIndexOf('/');
    if (!originalPath.startsWith('/') || originalSlash < 0 || originalPath.contains('\0'))
        return false;
    const QByteArray folder = originalSlash == 0 ? QByteArray("/") : originalPath.left(originalSlash);
    struct stat folderSt {};
    if (::lstat(folder.constData(), &folderSt) != 0)
        return false;
    // The Trash folders that could take the item, and how each records it.
    QByteArray recorded;
    if (base == QFile::encodeName(QDir::cleanPath(homeTrashDir()))) {
        recorded = originalPath;
    } else {
        const QString top = topDir(QFile::decodeName(originalPath), folderSt.st_dev);  // text only: the drive's top folder, compared
        bool ours = false;
        for (const QString& t : driveTrashFolders(top))
            ours = ours || QFile::encodeName(t) == base;
        if (!ours)
            return false;
        const QByteArray topBytes = QFile::encodeName(top);
        recorded = top == QLatin1String("/") ? originalPath.mid(1) : originalPath.mid(topBytes.size() + 1);
        if (top != QLatin1String("/") && !originalPath.startsWith(topBytes + '/'))
            return false;
    }
    struct stat item {};
    if (::lstat(itemInTrash.constData(), &item) != 0 || !S_ISREG(item.st_mode))
        return false;
    const auto record = readTrashInfo(QFile::decodeName(base + "/info/" + name + ".trashinfo"));  // text only: the reader opens it without following
    return record && record->pathBytes && *record->pathBytes == recorded;
}

bool removeFromTrashIfSame(const QByteArray& itemInTrash, const ItemIdentity& expected)
{
    const auto now = fileState(itemInTrash);
    if (!now || !now->regular || now->id.device != expected.device || now->id.inode != expected.inode)
        return false;
    if (!unlinkIfSame(itemInTrash, {expected.device, expected.inode}).ok)
        return false;
    forgetTrashRecord(itemInTrash);
    return true;
}

}  // namespace korvane::platform
