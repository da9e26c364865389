#pragma once
// The preview cache: one small picture per online library item in
// $XDG_CACHE_HOME/Korvane/GooglePhotos, never pruned. A file that is there
// counts as present and is not fetched again. An id names its file only
// when it is 1 to 128 of [A-Za-z0-9_-] (the service's own ids); any other id
// is named by its SHA-256 in hex, so no id can reach outside the folder.
// A preview is written atomically and only when its bytes decode as a
// picture: a sign-in page or a cut-off body never becomes a "present" file.
// `GooglePreviews` serves the cached pictures to the analyser.
// Threads: any.
#include "model/photos/PhotoSource.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace korvane {

namespace PreviewCache {

// The cache folder (made on first use; a failure shows later as failed writes).
QString folder();
// "<id>.jpg", or "<sha-256 hex>.jpg" for an id outside the safe set.
QString fileName(const QString& id);
QString path(const QString& id);
// Something is at the item's file (a link is not followed).
bool has(const QString& id);
// Writes the bytes as the item's preview when they decode as a picture;
// false (nothing written) otherwise or when the write fails.
bool store(const QString& id, const QByteArray& bytes);
// The cached bytes (empty when missing, not a regular file or oversized).
QByteArray read(const QString& id);

inline constexpr qint64 kMaxPreviewBytes = 32ll * 1024 * 1024;

// Test hook: runs after the bytes are written and before the file is put
// in place (where a crash must leave nothing behind).
void setBeforeCommitHook(std::function<void()> hook);

}  // namespace PreviewCache

// The analyser's picture source over the cache.
class GooglePreviews : public PhotoSource {
public:
    QImage thumbnail(const QString& id, int side) const override;
};

}  // namespace korvane
