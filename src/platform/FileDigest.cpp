#include "platform/FileDigest.h"

#include "platform/CheckedRead.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

namespace korvane::platform {

namespace {

// The one SHA-256 context wrapper: init, feed, finish as hexadecimal text.
class DigestSha256 {
public:
    DigestSha256() : m_ctx(EVP_MD_CTX_new())
    {
        m_ok = m_ctx && EVP_DigestInit_ex(m_ctx, EVP_sha256(), nullptr) == 1;
    }
    ~DigestSha256() { EVP_MD_CTX_free(m_ctx); }
    DigestSha256(const DigestSha256&) = delete;
    DigestSha256& operator=(const DigestSha256&) = delete;

    void feed(const char* data, size_t n)
    {
        if (m_ok && n > 0)
            m_ok = EVP_DigestUpdate(m_ctx, data, n) == 1;
    }
    std::optional<QByteArray> hex()
    {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        if (!m_ok || EVP_DigestFinal_ex(m_ctx, md, &len) != 1)
            return std::nullopt;
        return QByteArray(reinterpret_cast<const char*>(md), int(len)).toHex();
    }

private:
    EVP_MD_CTX* m_ctx;
    bool m_ok = false;
};

// Reads up to n bytes at an offset, retrying short reads; -1 on an error.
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

constexpr int kDigestReadFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

}  // namespace

int openRegularForReading(const QByteArray& path)
{
    return keepIfRegular(::open(path.constData(), kDigestReadFlags));
}

int openRegularForReadingAt(int dirFd, const QByteArray& name)
{
    return keepIfRegular(::openat(dirFd, name.constData(), kDigestReadFlags));
}

namespace {

// Reads the whole open file in 128 KiB pieces from its start and hands each
// piece to `feed` (false stops with no result). One buffer per thread: the
// search's workers each hold exactly 128 KiB.
bool feedWholeFile(int fd, const std::function<bool()>& beforeRead, const std::function<void(qint64)>& onRead,
                   const std::function<bool(const char*, size_t)>& feed)
{
    thread_local std::unique_ptr<char[]> buffer(new char[kDigestChunk]);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    off_t offset = 0;
    for (;;) {
        if (beforeRead && !beforeRead())
            return false;
        const ssize_t n = digestReadFully(fd, buffer.get(), size_t(kDigestChunk), offset);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!feed(buffer.get(), size_t(n)))
            return false;
        offset += n;
        if (onRead)
            onRead(n);
    }
}

}  // namespace

std::optional<QByteArray> sha256OfFile(int fd, const std::function<bool()>& beforeRead,
                                       const std::function<void(qint64)>& onRead)
{
    DigestSha256 sha;
    const bool whole = feedWholeFile(fd, beforeRead, onRead, [&sha](const char* data, size_t n) {
        sha.feed(data, n);
        return true;
    });
    if (!whole)
        return std::nullopt;
    return sha.hex();
}

std::optional<QByteArray> xxh3OfFile(int fd, const std::function<bool()>& beforeRead,
                                     const std::function<void(qint64)>& onRead)
{
    const std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), &XXH3_freeState);
    if (!state || XXH3_128bits_reset(state.get()) != XXH_OK)
        return std::nullopt;
    const bool whole = feedWholeFile(fd, beforeRead, onRead, [&state](const char* data, size_t n) {
        return XXH3_128bits_update(state.get(), data, n) == XXH_OK;
    });
    if (!whole)
        return std::nullopt;
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state.get()));
    return QByteArray(reinterpret_cast<const char*>(canonical.digest), int(sizeof canonical.digest)).toHex();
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
    char buf[kQuickPrintPiece];
    DigestSha256 sha;
    const ssize_t head = digestReadFully(fd, buf, sizeof buf, 0);
    if (head > 0)
        sha.feed(buf, size_t(head));
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > kQuickPrintPiece) {
        const ssize_t tail = digestReadFully(fd, buf, sizeof buf, st.st_size - kQuickPrintPiece);
        if (tail > 0)
            sha.feed(buf, size_t(tail));
    }
    return sha.hex();
}

QByteArray sha256Hex(const QByteArray& bytes)
{
    DigestSha256 sha;
    sha.feed(bytes.constData(), size_t(bytes.size()));
    return sha.hex().value_or(QByteArray());
}

}  // namespace korvane::platform
