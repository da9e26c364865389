#pragma once
// A short look at a file's bytes: its beginning and, for a larger file, its
// end, without reading the rest. Opens only a regular file, never through a
// final link, never blocking on a pipe or device.
#include <QByteArray>
#include <QString>
#include <optional>

namespace korvane::platform {

// Up to `head` bytes from the start; when the file is larger than
// `tailAbove` bytes, up to `tail` more from `tail` bytes before its end.
// A failed read counts as no bytes and a failed seek skips the tail.
// Nothing when the path is no regular file or cannot be opened.
std::optional<QByteArray> readHeadAndTail(const QString& path, qint64 head, qint64 tailAbove, qint64 tail);

}  // namespace korvane::platform
