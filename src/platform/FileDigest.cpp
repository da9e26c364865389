// Opening the files and comparing their bytes; the digests that need
// OpenSSL or xxHash are forwarded to the digest module (platform/digest),
// loaded the first time one is made.
#include "platform/FileDigest.h"

#include "platform/CheckedRead.h"
#include "platform/DigestModule.h"
#include "platform/Module.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {

namespace {

constexpr int kDigestReadFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// The digest module's table, null when it can't be loaded: then no digest
// is made, as for a file that can't be read (no caller ever takes "no
// digest" for "the same"). Looked up once: a search asks for thousands.
const DigestTable* digestModule()
{
    return moduleTableIfLoads<DigestTable>("digest");
}

}  // namespace

ssize_t digestReadFully(int fd, char* buf, size_t n, off_t offset)
{
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, buf + got, n - got, offset + off_t(got));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (r == 0)
            break;
        got += size_t(r);
    }
    return ssize_t(got);
}

int openRegularForReading(const QByteArray& path)
{
    return keepIfRegular(::open(path.constData(), kDigestReadFlags));
}

int openRegularForReadingAt(int dirFd, const QByteArray& name)
{
    return keepIfRegular(::openat(dirFd, name.constData(), kDigestReadFlags));
}

std::optional<QByteArray> sha256OfFile(int fd, const std::function<bool()>& beforeRead,
                                       const std::function<void(qint64)>& onRead)
{
    const DigestTable* t = digestModule();
    return t ? t->sha256OfFile(fd, beforeRead, onRead) : std::nullopt;
}

std::optional<QByteArray> xxh3OfFile(int fd, const std::function<bool()>& beforeRead,
                                     const std::function<void(qint64)>& onRead)
{
    const DigestTable* t = digestModule();
    return t ? t->xxh3OfFile(fd, beforeRead, onRead) : std::nullopt;
}

std::optional<std::vector<int>> sameBytesAsFirst(const std::vector<int>& fds, const std::function<bool()>& beforeRead,
                                                 const std::function<void(qint64)>& onRead)
{
    if (fds.empty())
        return std::vector<int>{};
    std::vector<int> verdict(fds.size(), 1);
    struct stat first {};
    if (::fstat(fds[0], &first) != 0)
        return std::nullopt;
    size_t open = 0;  // members still to be settled
    for (size_t k = 1; k < fds.size(); ++k) {
        struct stat st {};
        if (::fstat(fds[k], &st) != 0)
            verdict[k] = -1;
        else if (st.st_size != first.st_size)
            verdict[k] = 0;
        else
            ++open;
        if (verdict[k] == 1)
            ::posix_fadvise(fds[k], 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    thread_local std::unique_ptr<char[]> lead(new char[kDigestChunk]);
    thread_local std::unique_ptr<char[]> other(new char[kDigestChunk]);
    ::posix_fadvise(fds[0], 0, 0, POSIX_FADV_SEQUENTIAL);
    off_t offset = 0;
    while (open > 0) {
        if (beforeRead && !beforeRead())
            return std::nullopt;
        const ssize_t n = digestReadFully(fds[0], lead.get(), size_t(kDigestChunk), offset);
        if (n < 0)
            return std::nullopt;
        if (onRead && n > 0)
            onRead(n);
        for (size_t k = 1; k < fds.size(); ++k) {
            if (verdict[k] != 1)
                continue;
            const ssize_t m = digestReadFully(fds[k], other.get(), size_t(kDigestChunk), offset);
            if (onRead && m > 0)
                onRead(m);
            // A file that grew or shrank since fstat is simply not the same.
            if (m < 0 || m != n || std::memcmp(lead.get(), other.get(), size_t(n)) != 0) {
                verdict[k] = m < 0 ? -1 : 0;
                --open;
            }
        }
        if (n == 0)
            break;  // every member still open matched to the end
        offset += n;
    }
    return verdict;
}

std::optional<bool> sameBytesOfFiles(int fdA, int fdB, const std::function<bool()>& beforeRead)
{
    const std::optional<std::vector<int>> verdict = sameBytesAsFirst({fdA, fdB}, beforeRead);
    if (!verdict || verdict->at(1) < 0)
        return std::nullopt;
    return verdict->at(1) == 1;
}

std::optional<QByteArray> quickPrintOfFile(int fd)
{
    const DigestTable* t = digestModule();
    return t ? t->quickPrintOfFile(fd) : std::nullopt;
}

std::optional<std::string> digestsUnavailable()
{
    std::string missing;
    if (moduleTableIfLoads<DigestTable>("digest", &missing))
        return std::nullopt;
    return missing;
}

QByteArray sha256Hex(const QByteArray& bytes)
{
    const DigestTable* t = digestModule();
    return t ? t->sha256Hex(bytes).value_or(QByteArray()) : QByteArray();
}

}  // namespace korvane::platform
