#pragma once
// The digest module's own functions behind its table (DigestModule.h), in
// this module's namespace so they never stand in for the forwarding ones of
// the core.
#include "platform/DigestModule.h"

namespace korvane::platform::digest {

std::optional<QByteArray> sha256OfFile(int fd, const std::function<bool()>& beforeRead,
                                       const std::function<void(qint64)>& onRead);
std::optional<QByteArray> quickPrintOfFile(int fd);
std::optional<QByteArray> xxh3OfFile(int fd, const std::function<bool()>& beforeRead,
                                     const std::function<void(qint64)>& onRead);
std::optional<QByteArray> sha256Hex(const QByteArray& bytes);

}  // namespace korvane::platform::digest
