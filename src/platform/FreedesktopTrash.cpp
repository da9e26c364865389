/*
 * Reports the state of a Trash folder through lstat and open, and turns the text of a ".trashinfo"
 * record into values. A record is read whole with readCheckedFile, split into lines and filtered
 * by group; its path is percent-decoded to bytes first and only then made a QString. Nothing is
 * kept between calls, so each answer describes the disk at the moment of asking and may be out of
 * date right after.
 */
#include "platform/FreedesktopTrash.h"

#include "platform/AppPaths.h"
#include "platform/CheckedRead.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QList>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {

namespace {

constexpr qint64 kMaxInfoBytes = 64 * 1024;

// Gives 0 to 15 for a hex digit of either case ('b' is 11) and -1 for anything else, which the
// caller must test before combining two digits.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<QDateTime> parseDeletionDate(const QByteArray& value)
{
    const QString text = QString::fromLatin1(value.trimmed());
    // At least "YYYY-MM-DDThh:mm:ss"; Qt's ISO reader then takes optional
    // milliseconds (Qt itself writes them) and an optional zone.
    if (text.size() < 19 || text.at(10) != QLatin1Char('T'))
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    // The length and 'T' tests look at the shape only: "2024-02-30T10:00:00" passes them and is
    // refused here.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

}  // namespace

QString homeTrashFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = AppPaths::home() + QStringLiteral("/.local/share");
    // The real folder, so the Trash is reached by the no-follow walk even
    // where the home folder itself lies behind a link (/home → /var/home).
    if (const QString real = QFileInfo(base).canonicalFilePath(); !real.isEmpty())
        base = real;
    // A base that doesn't exist yet has no canonical path and is still as written, so its "..",
    // "." and doubled slashes are removed here.
    return QDir::cleanPath(base) + QStringLiteral("/Trash");
}

unsigned currentUserId()
{
    return unsigned(::getuid());
}

FolderState folderState(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(p.constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FolderState::Missing : FolderState::Unreadable;
    if (S_ISLNK(st.st_mode))
        return FolderState::Link;
    if (!S_ISDIR(st.st_mode))
        return FolderState::NotAFolder;
    // Only opening shows whether this process may list the folder. O_NOFOLLOW keeps a link put
    // there since the lstat from being followed.
    const int fd = ::open(p.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP ? FolderState::Link : FolderState::Unreadable;
    ::close(fd);
    return FolderState::Listable;
}

bool isStickyFolder(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
}

std::optional<QString> decodeTrashInfoPath(const QByteArray& value)
{
    const auto bytes = decodeTrashInfoPathBytes(value);
    return bytes ? std::optional<QString>(QFile::decodeName(*bytes)) : std::nullopt;
}

std::optional<QByteArray> decodeTrashInfoPathBytes(const QByteArray& value)
{
    QByteArray bytes;
    bytes.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        if (c != '%') {
            bytes.append(c);
            continue;
        }
        // Two digits must follow the '%': for "%4" at i = 0, 2 >= 2 refuses it, while "%41" has
        // size 3 and goes on.
        if (i + 2 >= value.size())
            return std::nullopt;
        const int hi = hexValue(value.at(i + 1));
        const int lo = hexValue(value.at(i + 2));
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes.append(char(hi * 16 + lo));
        // With the loop's own step the index moves three bytes: "%C3" adds the one byte 12 * 16 +
        // 3 = 195.
        i += 2;
    }
    // An empty value names nothing, and a NUL would cut the name short in system calls.
    if (bytes.isEmpty() || bytes.contains('\0'))
        return std::nullopt;
    return bytes;
}

std::optional<TrashInfoRecord> readTrashInfo(const QString& infoFilePath)
{
    const CheckedRead read = readCheckedFile(infoFilePath, kMaxInfoBytes);
    if (!read.ok())
        return std::nullopt;
    const QByteArray& bytes = read.data;

    TrashInfoRecord record;
    bool inGroup = false;
    bool sawGroup = false;
    bool sawPath = false;
    bool sawDate = false;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // Set anew at each group header, so keys under a following group are ignored.
            inGroup = line.trimmed() == "[Trash Info]";
            sawGroup = sawGroup || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        // Left untrimmed, because spaces at either end may belong to the file's name.
        const QByteArray value = line.mid(eq + 1);
        // The first value of a key counts; a repeated key cannot replace it.
        if (key == "Path" && !sawPath) {
            // Marked before decoding, so a broken first value still shuts out later ones.
            sawPath = true;
            record.pathBytes = decodeTrashInfoPathBytes(value);
            if (record.pathBytes)
                record.path = QFile::decodeName(*record.pathBytes);
        } else if (key == "DeletionDate" && !sawDate) {
            sawDate = true;
            record.deletionDate = parseDeletionDate(value);
        }
    }
    if (!sawGroup)
        return std::nullopt;
    return record;
}

}  // namespace korvane::platform
