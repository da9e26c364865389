/*
 * Keeps previews as files named by item id and gives them back as bytes or as scaled images.
 * Storing, reading and the presence check build the path the same way, so they agree on the file.
 * Since presence alone counts as having a preview, the bytes are checked before they are written,
 * not when they are looked up.
 */
#include "model/photos/PreviewCache.h"

#include "model/photos/FolderPhotos.h"
#include "platform/CheckedRead.h"
#include "platform/FileStatus.h"
#include "platform/PrivateFiles.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QImageReader>
#include <QRegularExpression>
#include <QStandardPaths>

namespace korvane {

namespace PreviewCache {

namespace {

std::function<void()>& commitHook()
{
    static std::function<void()> hook;
    return hook;
}

bool decodesAsPicture(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Reads the whole picture, not just its header, so bytes with a good start but pixels the
    // decoder refuses are turned away.
    return !reader.read().isNull();
}

}  // namespace

QString folder()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                        + QStringLiteral("/Korvane/GooglePhotos");
    QDir().mkpath(dir);
    return dir;
}

QString fileName(const QString& id)
{
    // No dot or slash gets through: "../x" becomes 64 hex digits plus the ending, and so does an
    // id of 129 letters. The same id gives the same name each time.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
    if (safe.match(id).hasMatch())
        return id + QStringLiteral(".jpg");
    return QString::fromLatin1(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex())
           + QStringLiteral(".jpg");
}

QString path(const QString& id)
{
    return folder() + QLatin1Char('/') + fileName(id);
}

bool has(const QString& id)
{
    return !platform::vanishedNoFollow(QFile::encodeName(path(id)));
}

bool store(const QString& id, const QByteArray& bytes)
{
    // The cheap tests come before the decoding. The size limit is the one used for reading, so a
    // stored preview is not too large to be read back.
    if (bytes.isEmpty() || bytes.size() > kMaxPreviewBytes || !decodesAsPicture(bytes))
        return false;
    // The test hook is handed on only when a test set one, so normal runs
    // never touch the writer's hook from several threads.
    if (commitHook())
        platform::setBeforePrivateRenameHook(commitHook());
    const bool ok = platform::replacePrivateFile(path(id), bytes);
    // Cleared after the write, whether it worked or not, so that later private writes elsewhere
    // don't run the test's hook.
    if (commitHook())
        platform::setBeforePrivateRenameHook({});
    return ok;
}

QByteArray read(const QString& id)
{
    const platform::CheckedRead r = platform::readCheckedFile(path(id), kMaxPreviewBytes);
    return r.ok() ? r.data : QByteArray();
}

void setBeforeCommitHook(std::function<void()> hook)
{
    commitHook() = std::move(hook);
}

}  // namespace PreviewCache

QImage GooglePreviews::thumbnail(const QString& id, int side) const
{
    return FolderPhotos::thumbnailOf(PreviewCache::read(id), side);
}

}  // namespace korvane
