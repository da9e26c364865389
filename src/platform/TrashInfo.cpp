/*
 * Turns Trash records into text and back, and claims a name in a Trash by creating its record.
 * Reading runs from a folder listing through the parser into a hash keyed by the item's name;
 * writing builds the text first and stores it in a file that must not exist yet. Both directions
 * percent-encode the path's bytes, so a written path can be read back. No state is kept between
 * calls: the folders come in as arguments, and the home ones are worked out afresh each time.
 */
#include "platform/TrashInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {

namespace {

// Records are a few hundred bytes; anything far larger is not one.
constexpr qint64 kMaxRecordBytes = 64 * 1024;

// Compares whole components, so "/a/../b" is caught while "/a/..b" and "/a/.config" pass.
bool hasDotComponent(const QString& path)
{
    const auto parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return true;
    }
    return false;
}

}  // namespace

// A relative XDG_DATA_HOME is ignored just like an unset one. Only the paths are put together
// here; no folder is created.
TrashFolders homeTrash()
{
    QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    if (data.isEmpty() || !data.startsWith(QLatin1Char('/')))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    const QString base = data + QStringLiteral("/Trash");
    return {base, base + QStringLiteral("/files"), base + QStringLiteral("/info")};
}

// Relative paths are resolved against `topDir`; with an empty `topDir` they are refused. Keys
// outside the "[Trash Info]" group are ignored.
std::optional<TrashInfoRecord> parseTrashInfo(const QByteArray& text, const QString& topDir)
{
    bool inGroup = false;
    bool sawGroup = false;
    std::optional<QByteArray> rawPath;
    QByteArray rawDate;
    const QList<QByteArray> lines = text.split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith('[')) {
            inGroup = line == "[Trash Info]";
            sawGroup = sawGroup || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        const int eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        // The value stays untrimmed because a file name may begin or end with spaces.
        const QByteArray value = line.mid(eq + 1);
        // The first occurrence counts; a second Path= cannot redirect it.
        if (key == "Path" && !rawPath)
            rawPath = value;
        else if (key == "DeletionDate" && rawDate.isEmpty())
            rawDate = value.trimmed();
    }
    if (!sawGroup || !rawPath || rawPath->isEmpty())
        return std::nullopt;
    const QByteArray decoded = QByteArray::fromPercentEncoding(*rawPath);
    // An encoded "%00" would cut the path short in any call taking a C string.
    if (decoded.contains('\0'))
        return std::nullopt;
    QString path = QFile::decodeName(decoded);
    if (!path.startsWith(QLatin1Char('/'))) {
        if (topDir.isEmpty())
            return std::nullopt;
        path = (topDir.endsWith(QLatin1Char('/')) ? topDir : topDir + QLatin1Char('/')) + path;
    }
    // Checked after decoding and joining, so "%2E%2E" is caught as well.
    if (hasDotComponent(path))
        return std::nullopt;
    TrashInfoRecord record;
    record.path = path;
    // A missing or malformed date leaves an invalid QDateTime; the record still counts.
    record.deletionDate = QDateTime::fromString(QString::fromLatin1(rawDate), Qt::ISODate);
    return record;
}

QByteArray makeTrashInfo(const QString& originalPath, const QDateTime& deletedAt)
{
    QByteArray text = "[Trash Info]\nPath=";
    // Slashes stay readable, while a line break becomes "%0A" and so can't start another key.
    text += QUrl::toPercentEncoding(QFile::encodeName(originalPath), "/");
    text += "\nDeletionDate=";
    text += deletedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1();
    text += '\n';
    return text;
}

QHash<QString, TrashInfoRecord> readTrashInfoFolder(const QString& infoDir, const QString& topDir)
{
    QHash<QString, TrashInfoRecord> records;
    const QDir dir(infoDir);
    // Hidden is needed for items such as ".profile", whose record starts with a dot too.
    const QStringList names = dir.entryList({QStringLiteral("*.trashinfo")}, QDir::Files | QDir::Hidden);
    for (const QString& file : names) {
        QFile f(dir.filePath(file));
        if (f.size() > kMaxRecordBytes || !f.open(QIODevice::ReadOnly))
            continue;
        // Capped again in case the file grew after its size was checked.
        const QByteArray text = f.read(kMaxRecordBytes);
        if (auto record = parseTrashInfo(text, topDir))
            records.insert(file.chopped(int(qstrlen(".trashinfo"))), *record);
    }
    return records;
}

QString trashInfoPath(const TrashFolders& trash, const QString& name)
{
    return trash.info + QLatin1Char('/') + name + QStringLiteral(".trashinfo");
}

// Creating the record is what claims the name, so call this before moving the item in. On failure
// `error` is filled unless null.
bool reserveTrashInfo(const TrashFolders& trash, const QString& name, const QString& originalPath,
                      const QDateTime& deletedAt, QString* error)
{
    if (!QFileInfo::exists(trash.base)) {
        // A new Trash is the person's alone, as desktops make it.
        QDir().mkpath(trash.base);
        QFile::setPermissions(trash.base, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QDir().mkpath(trash.files);
    QDir().mkpath(trash.info);
    const QByteArray path = QFile::encodeName(trashInfoPath(trash, name));
    // O_EXCL makes check and creation one step: of two callers wanting the same name, one gets
    // EEXIST and the existing record stays untouched.
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = errno == EEXIST ? QStringLiteral("The Trash already holds an item named “%1”.").arg(name)
                                     : QStringLiteral("The Trash's record for “%1” could not be written.").arg(name);
        return false;
    }
    const QByteArray text = makeTrashInfo(originalPath, deletedAt);
    const bool ok = write(fd, text.constData(), size_t(text.size())) == ssize_t(text.size());
    close(fd);
    if (!ok) {
        // A short write counts as failure; removing the partial record, which this call created,
        // frees the name again.
        unlink(path.constData());
        if (error)
            *error = QStringLiteral("The Trash's record for “%1” could not be written.").arg(name);
    }
    return ok;
}

}  // namespace korvane::platform
