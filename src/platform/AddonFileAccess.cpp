#include "platform/AddonFileAccess.h"

#include "platform/CheckedRead.h"
#include "platform/NoFollowWalk.h"

#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {

namespace {

QString addonFileError(const QString& path, int err)
{
    return QStringLiteral("Couldn't change “%1”: %2").arg(QFileInfo(path).fileName(),
                                                            QString::fromLocal8Bit(std::strerror(err)));
}

bool addonWriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Copies the regular file open at `from` into a new file `name` in `dirFd`.
int addonCopyInto(int from, int dirFd, const std::string& name, mode_t mode)
{
    const int to = openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 07777);
    if (to < 0)
        return errno;
    char buf[65536];
    int err = 0;
    for (;;) {
        const ssize_t n = ::read(from, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            err = errno;
            break;
        }
        if (n == 0)
            break;
        if (!addonWriteAll(to, QByteArray::fromRawData(buf, n))) {
            err = errno ? errno : EIO;
            break;
        }
    }
    if (!err && fsync(to) != 0)
        err = errno;
    close(to);
    if (err)
        unlinkat(dirFd, name.c_str(), 0);
    return err;
}

// Whether `text` is exactly what the bytes of its UTF-8 form read as: no
// U+FFFD standing for bytes that were not UTF-8, no lone surrogate.
bool addonPlainText(const QString& text)
{
    return !text.contains(QChar::ReplacementCharacter) && QString::fromUtf8(text.toUtf8()) == text;
}

struct AddonExactPath {
    std::string bytes;
    int error = 0;           // errno when the path can't be reached
    bool ambiguous = false;  // several names read like the text
};

// A script names files by text, and a name that is not valid UTF-8 reads
// as text with U+FFFD in it, as a neighbour whose name holds U+FFFD itself
// does. Each such piece of the path is taken to mean the one entry of its
// folder whose name reads exactly like it; when several do, nothing is
// touched. A last piece nothing reads like names a new file.
AddonExactPath addonExactPath(const QString& absolutePath)
{
    AddonExactPath out;
    if (addonPlainText(absolutePath)) {
        out.bytes = absolutePath.toStdString();
        return out;
    }
    const QStringList pieces = absolutePath.split(QLatin1Char('/'));
    std::string at;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QString& piece = pieces.at(i);
        if (addonPlainText(piece)) {
            at += '/' + piece.toStdString();
            continue;
        }
        const int dir = openNoFollow(at.empty() ? std::string("/") : at, O_RDONLY | O_DIRECTORY);
        if (dir < 0) {
            out.error = errno;
            return out;
        }
        std::vector<std::string> matches;
        if (DIR* d = fdopendir(dir)) {
            while (const struct dirent* e = readdir(d)) {
                if (QString::fromUtf8(e->d_name) == piece)
                    matches.emplace_back(e->d_name);
            }
            closedir(d);
        } else {
            close(dir);
        }
        if (matches.size() > 1) {
            out.ambiguous = true;
            return out;
        }
        if (matches.empty() && i + 1 < pieces.size()) {
            out.error = ENOENT;
            return out;
        }
        at += '/' + (matches.empty() ? piece.toStdString() : matches.front());
    }
    out.bytes = at;
    return out;
}

QString addonAmbiguous(const QString& path)
{
    return QStringLiteral("Couldn't change “%1”: more than one file has a name that reads like this, so Korvane "
                          "can't tell which one is meant.")
        .arg(QFileInfo(path).fileName());
}

}  // namespace

std::optional<QByteArray> scriptPathBytes(const QString& absolutePath)
{
    const AddonExactPath exact = addonExactPath(absolutePath);
    if (exact.bytes.empty())
        return std::nullopt;
    return QByteArray::fromStdString(exact.bytes);
}

std::optional<QByteArray> readFileNoFollow(const QString& absolutePath, qint64 cap)
{
    const AddonExactPath exact = addonExactPath(absolutePath);
    if (exact.bytes.empty())
        return std::nullopt;
    const HeldParent parent = openParentNoFollow(exact.bytes);
    if (!parent.ok())
        return std::nullopt;
    const CheckedRead read = readCheckedFileAt(parent.fd(), QByteArray::fromStdString(parent.name()), cap);
    if (!read.ok())
        return std::nullopt;
    return read.data;
}

bool writeFileWithBackup(const QString& absolutePath, const QByteArray& bytes, QString* error)
{
    auto fail = [&](int err) {
        if (error)
            *error = addonFileError(absolutePath, err);
        return false;
    };
    const AddonExactPath exact = addonExactPath(absolutePath);
    if (exact.ambiguous) {
        if (error)
            *error = addonAmbiguous(absolutePath);
        return false;
    }
    if (exact.bytes.empty())
        return fail(exact.error ? exact.error : ENOENT);
    const HeldParent parent = openParentNoFollow(exact.bytes);
    if (!parent.ok())
        return fail(parent.error() ? parent.error() : ENOENT);
    const int dir = parent.fd();
    const std::string& name = parent.name();

    mode_t mode = 0644;
    const int old = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (old < 0 && errno != ENOENT)
        return fail(errno == ELOOP ? EINVAL : errno);
    if (old >= 0) {
        const int kept = keepIfRegular(old);
        if (kept < 0)
            return fail(EINVAL);
        struct stat st {};
        fstat(kept, &st);
        mode = st.st_mode;
        // The first change an add-on makes to an existing file keeps the old bytes.
        const std::string backup = name + ".korvane-backup";
        struct stat bst {};
        if (fstatat(dir, backup.c_str(), &bst, AT_SYMLINK_NOFOLLOW) != 0) {
            const int err = errno == ENOENT ? addonCopyInto(kept, dir, backup, mode) : errno;
            if (err) {
                close(kept);
                if (error)
                    *error = QStringLiteral("Korvane couldn't keep a backup of “%1”, so it changed nothing: %2")
                                 .arg(QFileInfo(absolutePath).fileName(), QString::fromLocal8Bit(std::strerror(err)));
                return false;
            }
        }
        close(kept);
    }

    const std::string temp =
        "." + name.substr(0, 100) + "." + QUuid::createUuid().toString(QUuid::Id128).left(8).toStdString() + ".tmp";
    const int fd = openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 07777);
    if (fd < 0)
        return fail(errno);
    if (!addonWriteAll(fd, bytes) || fsync(fd) != 0) {
        const int err = errno ? errno : EIO;
        close(fd);
        unlinkat(dir, temp.c_str(), 0);
        return fail(err);
    }
    fchmod(fd, mode & 07777);
    close(fd);
    if (renameat(dir, temp.c_str(), dir, name.c_str()) != 0) {
        const int err = errno;
        unlinkat(dir, temp.c_str(), 0);
        return fail(err);
    }
    fsync(dir);
    return true;
}

}  // namespace korvane::platform
