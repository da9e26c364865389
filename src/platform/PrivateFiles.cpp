#include "platform/PrivateFiles.h"

#include "platform/ProcessInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
        setError(error, QStringLiteral("The private folder could not be checked."));
        return false;
    }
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
        const ssize_t n = write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

}  // namespace

bool writeNewPrivateFile(const QString& path, const QByteArray& data, unsigned folderOwner,
                         std::optional<unsigned> chownTo, QString* error)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        setError(error, QStringLiteral("The result file's name is not usable."));
        return false;
    }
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
    const int fd = openat(dirFd, rawName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        setError(error, QStringLiteral("The result file could not be created: %1").arg(errorText(errno)));
        close(dirFd);
        return false;
    }
    bool ok = true;
    if (chownTo) {
        const auto group = primaryGroupOf(*chownTo);
        ok = fchown(fd, uid_t(*chownTo), group ? gid_t(*group) : gid_t(-1)) == 0;
    }
    ok = ok && writeAllTo(fd, data);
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
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && writeAllTo(fd, data);
    if (close(fd) != 0)
        ok = false;
    return ok;
}

}  // namespace korvane::platform
