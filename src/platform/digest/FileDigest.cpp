// The digests that need OpenSSL (SHA-256) and xxHash (XXH3-128); the light
// platform/FileDigest.cpp opens the files, compares bytes and forwards here.
#include "platform/digest/Digests.h"

#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <xxhash.h>

namespace korvane::platform::digest {

namespace {

// The one SHA-256 context wrapper: init, feed, finish as hexadecimal text.
class DigestSha256 {
public:
    DigestSha256() : m_ctx(EVP_MD_CTX_new())
    {
        // Once any step fails, m_ok stays false: later feeds do nothing and hex() returns no
        // value, so callers check only the end result.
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
    // Finishes the context, so call it once, after the last feed. A SHA-256 gives 64 hexadecimal
    // characters.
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

// Reads the whole open file in 128 KiB pieces from its start and hands each
// piece to `feed` (false stops with no result). One buffer per thread: the
// search's workers each hold exactly 128 KiB.
bool feedWholeFile(int fd, const std::function<bool()>& beforeRead, const std::function<void(qint64)>& onRead,
                   const std::function<bool(const char*, size_t)>& feed)
{
    // Each call on a thread reuses this buffer, so `feed` must use up its bytes before returning
    // and must not start another whole-file read on the same thread.
    thread_local std::unique_ptr<char[]> buffer(new char[kDigestChunk]);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    off_t offset = 0;
    for (;;) {
        // Asked before each read, the one that finds the end included. A refusal gives the same
        // false as a failed read.
        if (beforeRead && !beforeRead())
            return false;
        const ssize_t n = digestReadFully(fd, buffer.get(), size_t(kDigestChunk), offset);
        if (n < 0)
            return false;
        // Only a read of zero bytes ends the loop, not a short piece. A 300 KiB file comes as 128,
        // 128 and 44 KiB, then zero.
        if (n == 0)
            return true;
        if (!feed(buffer.get(), size_t(n)))
            return false;
        offset += n;
        // Told only after the piece was accepted, so the sum of these counts is the bytes digested
        // so far.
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
    // The deleter frees the state on every return, early ones included.
    const std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), &XXH3_freeState);
    if (!state || XXH3_128bits_reset(state.get()) != XXH_OK)
        return std::nullopt;
    const bool whole = feedWholeFile(fd, beforeRead, onRead, [&state](const char* data, size_t n) {
        return XXH3_128bits_update(state.get(), data, n) == XXH_OK;
    });
    if (!whole)
        return std::nullopt;
    XXH128_canonical_t canonical;
    // The canonical form has a fixed byte order, so the text is the same on every machine: 16
    // bytes, 32 hexadecimal characters.
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state.get()));
    return QByteArray(reinterpret_cast<const char*>(canonical.digest), int(sizeof canonical.digest)).toHex();
}

// Hashes only the first and last kQuickPrintPiece bytes, so files that differ just in the middle
// share a print: equal prints suggest equal content but don't prove it.
std::optional<QByteArray> quickPrintOfFile(int fd)
{
    char buf[kQuickPrintPiece];
    DigestSha256 sha;
    const ssize_t head = digestReadFully(fd, buf, sizeof buf, 0);
    if (head > 0)
        sha.feed(buf, size_t(head));
    struct stat st {};
    // A file no longer than one piece is already covered by the head. One byte longer, and the
    // tail starts at offset 1 and overlaps the head, which is harmless because the same size
    // always gives the same overlap.
    if (::fstat(fd, &st) == 0 && st.st_size > kQuickPrintPiece) {
        const ssize_t tail = digestReadFully(fd, buf, sizeof buf, st.st_size - kQuickPrintPiece);
        if (tail > 0)
            sha.feed(buf, size_t(tail));
    }
    return sha.hex();
}

std::optional<QByteArray> sha256Hex(const QByteArray& bytes)
{
    DigestSha256 sha;
    sha.feed(bytes.constData(), size_t(bytes.size()));
    return sha.hex();
}

}  // namespace korvane::platform::digest
