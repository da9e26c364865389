#pragma once
// SHA-256 digests of the person's files for the merge check, the cloud
// comparison and the duplicate search's quick prints; the duplicate search's
// whole-file grouping print (XXH3-128, many times faster than SHA-256, so
// only ever a hint that the search then confirms byte for byte) and that
// byte-for-byte comparison. The digests are made with OpenSSL's EVP
// interface (many times faster here than QCryptographicHash) and xxHash, in
// the digest module (platform/digest), loaded on the first digest; when it
// can't be loaded there is no digest, as for a file that can't be read.
// Files are opened without following a final link and without waiting on a
// pipe, must be regular, and are read in pieces of 128 KiB; a read error
// anywhere gives no digest, so two files are never taken as equal on a
// partial read.
// Any thread; every call keeps its own state.
#include <QByteArray>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane::platform {

// Small enough that a piece and the one it is compared with stay in the
// core's own cache while the kernel copies them in and memcmp reads them
// (1 MiB pieces spent twice the system time on the copy).
constexpr qint64 kDigestChunk = 131'072;
constexpr qint64 kQuickPrintPiece = 32'768;

// Opens a regular file for reading, last component not followed (-1 on
// failure, errno set; ELOOP for a link, EINVAL for anything not regular).
int openRegularForReading(const QByteArray& path);
int openRegularForReadingAt(int dirFd, const QByteArray& name);

// Lower-case hexadecimal SHA-256 of a whole open file, read from its start in
// 128 KiB pieces. `beforeRead`, when given, is asked before every piece: false
// gives up (no digest). `onRead` is told every piece's length. Nothing on a
// read error. The descriptor stays open.
std::optional<QByteArray> sha256OfFile(int fd, const std::function<bool()>& beforeRead = {},
                                       const std::function<void(qint64)>& onRead = {});

// The quick print: SHA-256 over the first 32 KiB and the last 32 KiB (the
// whole file once when it is at most 32 KiB; the two pieces overlap below
// 64 KiB). A failing read of the tail feeds nothing more.
std::optional<QByteArray> quickPrintOfFile(int fd);

// Lower-case hexadecimal XXH3-128 of a whole open file, read like
// sha256OfFile. Not collision-resistant: equal prints only say which files
// are worth comparing byte for byte.
std::optional<QByteArray> xxh3OfFile(int fd, const std::function<bool()>& beforeRead = {},
                                     const std::function<void(qint64)>& onRead = {});

// Which open files hold the same bytes as the first: read side by side from
// their starts in 128 KiB pieces (the first one's piece once for all), each
// compared with the first's and left alone once it differs; lengths that
// differ are settled before anything is read. One entry per descriptor:
// 1 same, 0 different, -1 unreadable (the first's entry is 1). Nothing when
// `beforeRead` says stop or the first can't be read. `onRead` is told the
// size of every piece read, of any file.
std::optional<std::vector<int>> sameBytesAsFirst(const std::vector<int>& fds,
                                                 const std::function<bool()>& beforeRead = {},
                                                 const std::function<void(qint64)>& onRead = {});
// The same for two files: nothing when either can't be read.
std::optional<bool> sameBytesOfFiles(int fdA, int fdB, const std::function<bool()>& beforeRead = {});

// Why no digest can be made (the digest module can't be loaded: a sentence
// for people), or nothing when digests can be made. Loads the module, for a
// feature that would otherwise spend long work on reads that give nothing.
std::optional<std::string> digestsUnavailable();

// SHA-256 of bytes in memory (hexadecimal), for the same text form. Empty
// when the digest can't be made (the digest module missing): never a match
// for a stored digest, so check for it before taking two as equal.
QByteArray sha256Hex(const QByteArray& bytes);

}  // namespace korvane::platform
