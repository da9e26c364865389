/*
 * Resolves links through realpath on raw bytes. realPlaceBytes climbs to the deepest folder that
 * exists, lets realPathBytes resolve it and appends the rest unchanged, so whatever follows the
 * last slash is never resolved, even if it is a link.
 */
#include "platform/RealPath.h"

#include <cstdlib>
#include <sys/stat.h>

namespace korvane::platform {

std::optional<QByteArray> realPathBytes(const QByteArray& path)
{
    // As a C string the path would end at a NUL and resolve a different, shorter place.
    if (path.isEmpty() || path.contains('\0'))
        return std::nullopt;
    char* resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return std::nullopt;
    QByteArray real(resolved);
    ::free(resolved);
    return real;
}

std::optional<QByteArray> realPlaceBytes(const QByteArray& path)
{
    if (!path.startsWith('/') || path.contains('\0'))
        return std::nullopt;
    QByteArray existing = path.left(path.lastIndexOf('/'));
    while (!existing.isEmpty()) {
        struct stat st {};
        if (::stat(existing.constData(), &st) == 0)  // through links, as the place is reached
            break;
        // For "/a/b/c" with only "/a" present, "/a/b" shrinks to "/a" and "/b/c" is appended
        // later.
        existing.truncate(existing.lastIndexOf('/'));
    }
    std::optional<QByteArray> real = realPathBytes(existing.isEmpty() ? QByteArray("/") : existing);
    if (!real)
        return std::nullopt;
    // The rest begins with its own slash, so a root of "/" would double it.
    if (*real == "/")
        real->clear();
    return *real + path.mid(existing.size());
}

}  // namespace korvane::platform
