#include "model/trash/TrashInfo.h"

#include "model/cleanup/Cleaner.h"
#include "model/scan/DiskScanner.h"
#include "model/scan/Fmt.h"
#include "platform/FreedesktopTrash.h"
#include "platform/RealPath.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace korvane::TrashInfo {

namespace {

using platform::FolderState;

TrashFolder makeFolder(const QString& base, const QString& volume)
{
    return {QUrl::fromLocalFile(base + QStringLiteral("/files")), volume, base};
}

// Whether `path` lies strictly inside `container` (both clean and absolute).
bool inside(const QString& path, const QString& container)
{
    if (container == QLatin1String("/"))
        return path.size() > 1;
    return path.startsWith(container + QLatin1Char('/'));
}

// The items of one Trash folder, in the scan's largest-first order.
QList<TrashItem> itemsOf(const TrashFolder& folder, const Sources& sources, const QString& home)
{
    const QString filesPath = folder.url.toLocalFile();
    auto scanner = DiskScanner::forPath(filesPath, false);
    FileNode* root = scanner->scan(filesPath);
    const TreeHandle tree = scanner->tree();

    QHash<QString, QString> records;
    if (sources.putBackRecords)
        records = sources.putBackRecords(folder);
    const QString infoPath = folder.base + QStringLiteral("/info");
    const bool infoReadable = platform::folderState(infoPath) == FolderState::Listable;

    QList<TrashItem> items;
    for (FileNode* child : root->children()) {
        if (child->isSynthetic() || child->nameBytes() == ".DS_Store")
            continue;
        const std::string_view bytes = child->nameBytes();
        const QString name = QFile::decodeName(QByteArray(bytes.data(), qsizetype(bytes.size())));
        TrashItem item;
        item.url = QUrl::fromLocalFile(filesPath + QLatin1Char('/') + name);
        item.node = child;
        item.owner = root;
        item.tree = tree;

        std::optional<platform::TrashInfoRecord> info;
        if (infoReadable)
            info = platform::readTrashInfo(infoPath + QLatin1Char('/') + name + QStringLiteral(".trashinfo"));
        if (info && info->deletionDate)
            item.added = *info->deletionDate;
        else
            item.added = QDateTime::fromSecsSinceEpoch(qint64(child->mtime));

        std::optional<QString> record;
        if (sources.putBackRecords) {
            const auto it = records.constFind(name);
            if (it != records.constEnd())
                record = *it;
        } else if (info) {
            record = info->path;
        }
        if (record)
            item.originalPath = originalPlace(*record, folder, home);
        // The exact bytes of the place just judged: the record's own, or
        // where a link on the way resolved, the real place's. Put back uses
        // those.
        if (item.originalPath && info && info->pathBytes && record == info->path) {
            const QByteArray bytes = info->pathBytes->startsWith('/')
                                         ? *info->pathBytes
                                         : QFile::encodeName(folder.volume) + '/' + *info->pathBytes;
            if (QFile::decodeName(bytes) == *item.originalPath) {
                item.originalPathBytes = bytes;
            } else if (const auto real = platform::realPlaceBytes(bytes);
                       real && QFile::decodeName(*real) == *item.originalPath) {
                // A link on the way: the place it leads to by its own bytes,
                // which its text may not spell (a folder whose name is not
                // UTF-8 would read as a look-alike).
                item.originalPathBytes = *real;
            }
        }
        items.append(std::move(item));
    }
    return items;
}

}  // namespace

QList<TrashFolder> folders(const Sources& sources)
{
    QList<TrashFolder> result;
    const QString homeTrash = platform::homeTrashFolder();
    result.append(makeFolder(homeTrash, QString()));
    if (!sources.mountPoints)
        return result;

    // The same place reached twice (a mount listed twice, a Trash that is
    // also the home Trash) is looked at once.
    QSet<QString> seen;
    const QString homeReal = QFileInfo(homeTrash).canonicalFilePath();
    if (!homeReal.isEmpty())
        seen.insert(homeReal);

    for (const QString& mount : sources.mountPoints()) {
        if (mount.isEmpty() || !QDir::isAbsolutePath(mount))
            continue;
        const QString top = QDir::cleanPath(mount);
        const QString topReal = QFileInfo(top).canonicalFilePath();
        if (topReal.isEmpty())
            continue;
        // Only Trash folders that pass the freedesktop checks (a sticky real
        // ".Trash" with a real "$uid" folder of ours, or a real ".Trash-$uid"
        // of ours closed to others): anyone can plant the others.
        for (const QString& base : platform::driveTrashFolders(top)) {
            if (platform::folderState(base) != FolderState::Listable)
                continue;
            const QString real = QFileInfo(base).canonicalFilePath();
            if (real.isEmpty() || seen.contains(real))
                continue;
            seen.insert(real);
            result.append(makeFolder(base, top));
        }
    }
    return result;
}

std::optional<QList<TrashItem>> scan(const Sources& sources)
{
    const QList<TrashFolder> all = folders(sources);
    const TrashFolder& home = all.first();

    // A home Trash that was never made holds nothing; one that is a link,
    // not a folder, or closed to us cannot be read.
    const FolderState baseState = platform::folderState(home.base);
    const FolderState filesState =
        baseState == FolderState::Listable ? platform::folderState(home.url.toLocalFile()) : baseState;
    if (filesState != FolderState::Listable && filesState != FolderState::Missing)
        return std::nullopt;

    const QString homeFolder = Fmt::home();
    QList<TrashItem> result;
    for (const TrashFolder& folder : all) {
        if (platform::folderState(folder.base) != FolderState::Listable
            || platform::folderState(folder.url.toLocalFile()) != FolderState::Listable)
            continue;
        result.append(itemsOf(folder, sources, homeFolder));
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const TrashItem& a, const TrashItem& b) { return a.added > b.added; });
    return result;
}

std::optional<QString> originalPlace(const QString& record, const TrashFolder& folder, const QString& home)
{
    if (record.isEmpty() || record.contains(QChar(0)))
        return std::nullopt;
    QString candidate;
    if (record.startsWith(QLatin1Char('/')))
        candidate = record;
    else if (folder.volume.isEmpty())
        return std::nullopt;  // the home Trash records absolute places only
    else
        candidate = folder.volume + QLatin1Char('/') + record;

    const QStringList parts = candidate.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    for (const QString& part : parts)
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return std::nullopt;
    const QString path = QLatin1Char('/') + parts.join(QLatin1Char('/'));

    const QString container = folder.volume.isEmpty() ? home : folder.volume;
    if (container.isEmpty() || !QDir::isAbsolutePath(container))
        return std::nullopt;
    if (!inside(path, QDir::cleanPath(container)))
        return std::nullopt;

    // The place as it really is: the deepest folder on the way that exists,
    // resolved with its links, and the missing rest after it. A record
    // through a link (~/link/x with ~/link → /etc) is then judged by where it
    // would really land, and the move itself follows no link (it walks the
    // real path). The refusals of protected places apply too: a planted
    // record never puts a file into ~/.ssh.
    QString existing = path.left(path.lastIndexOf(QLatin1Char('/')));
    QString rest = path.mid(existing.size());
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        rest = existing.mid(slash) + rest;
        existing = existing.left(slash);
    }
    const QString resolved = QFileInfo(existing.isEmpty() ? QStringLiteral("/") : existing).canonicalFilePath();
    if (resolved.isEmpty())
        return std::nullopt;
    const QString real = (resolved == QLatin1String("/") ? QString() : resolved) + rest;
    const QString containerReal = QFileInfo(container).canonicalFilePath();
    if (!inside(real, containerReal.isEmpty() ? QDir::cleanPath(container) : containerReal))
        return std::nullopt;
    if (Cleaner::blockedReason(real, false))
        return std::nullopt;
    return real;
}

}  // namespace korvane::TrashInfo
