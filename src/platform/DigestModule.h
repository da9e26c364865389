#pragma once
// The table of the digest module (libkorvane_digest.so: OpenSSL's SHA-256
// and xxHash), which the light platform/FileDigest.cpp forwards to. Both
// sides include this header; only the module includes the libraries'.
// Loaded on the first digest (platform/Module.h), so the window and the
// background runs start without libcrypto and libxxhash.
#include "platform/FileDigest.h"

#include <sys/types.h>

namespace korvane::platform {

struct DigestTable {
    std::optional<QByteArray> (*sha256OfFile)(int fd, const std::function<bool()>& beforeRead,
                                              const std::function<void(qint64)>& onRead);
    std::optional<QByteArray> (*quickPrintOfFile)(int fd);
    std::optional<QByteArray> (*xxh3OfFile)(int fd, const std::function<bool()>& beforeRead,
                                            const std::function<void(qint64)>& onRead);
    // Nothing when the digest could not be made.
    std::optional<QByteArray> (*sha256Hex)(const QByteArray& bytes);
};

// Reads up to n bytes at an offset, retrying short reads and interruptions;
// the count read (short only at the end of the file), -1 on an error. The
// digests and the byte comparison read the same way.
ssize_t digestReadFully(int fd, char* buf, size_t n, off_t offset);

}  // namespace korvane::platform
