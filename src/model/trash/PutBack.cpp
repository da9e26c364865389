// Putting items back from the Trash: a removed item of this session, every
// item of the last result, any Trash item, or a history entry whose file
// still lies in the Trash. Nothing in the way is ever replaced: a taken
// place is a failure, except for a Trash item without history, which gets
// a numbered name instead.
#include "model/cleanup/Cleaner.h"
#include "model/scan/Admin.h"
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "model/state/FutureWatch.h"
#include "model/trash/History.h"
#include "model/trash/TrashState.h"
#include "platform/DirReader.h"
#include "platform/FileSwap.h"
#include "platform/NoReplaceMove.h"
#include "platform/ProcessInfo.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>

namespace korvane {

namespace {

QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString failureText(const QString& name, const QString& reason)
{
    return QStringLiteral("Couldn't put back “") + name + QStringLiteral("”: ") + reason;
}

// Moves a Trash item to `to` without replacing anything; throws CleanError.
void moveOut(const QString& from, const QByteArray& to)
{
    const platform::MoveResult r = platform::moveNoReplace(QFile::encodeName(from), to);
    if (!r.ok)
        throw CleanError(CleanError::Kind::FileSystem, r.error + QLatin1Char('.'));
    platform::forgetTrashRecord(from);
}

// The empty folder at `path` is removed; throws when it is not empty or
// cannot be removed. Nothing there: nothing happens.
void clearEmptyFolder(const QString& path)
{
    QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return;
    if (!info.isDir() || info.isSymLink())
        return;  // the move then fails on the taken place
    QDir dir(path);
    if (!dir.isReadable())
        return;
    if (!dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty())
        return;
    if (!QDir().rmdir(path))
        throw CleanError(CleanError::Kind::FileSystem, QStringLiteral("The empty folder in its place couldn't be removed."));
}

struct Done {
    bool ok = false;
    QString error;
    QString finalPath;
    QString note;  // said after a put back that worked, when something was left as it was
};

bool onDeviceOf(const QString& path, const QString& folder)
{
    const platform::PathStat a = platform::statPath(QFile::encodeName(parentOf(path)).toStdString());
    const platform::PathStat b = platform::statPath(QFile::encodeName(folder).toStdString());
    return a.ok && b.ok && a.dev == b.dev;
}

// Whether `path` belongs with the Trash `base`: the home Trash holds items of
// the home folder and of its drive, a drive's Trash only that drive's items.
bool belongsToTrash(const QString& path, const QString& base)
{
    const QString home = Cleaner::home();
    if (base == Cleaner::cleanPath(platform::homeTrashDir()))
        return path.startsWith(home + QLatin1Char('/')) || onDeviceOf(path, base);
    // "$top/.Trash-$uid" or "$top/.Trash/$uid".
    const QString uid = QString::number(platform::realUserId());
    QString top;
    if (lastComponent(base) == QStringLiteral(".Trash-") + uid)
        top = parentOf(base);
    else if (lastComponent(base) == uid && lastComponent(parentOf(base)) == QLatin1String(".Trash"))
        top = parentOf(parentOf(base));
    else
        return false;
    return top == QLatin1String("/") ? onDeviceOf(path, base) : path.startsWith(top + QLatin1Char('/'));
}

// The smaller copy a shrunk entry names goes to the Trash only while it is
// the file that shrink wrote: its recorded identity (device, inode, size,
// modification time) must still match. An entry written before identities
// were recorded is trusted only for a file beside the original sharing its
// name stem (clip.mov → clip.mp4). The identity to move it with, or nothing
// when it must be left alone.
std::optional<platform::ItemIdentity> shrunkReplacementToTrash(const HistoryEntry& entry)
{
    if (entry.kind != HistoryEntry::Kind::Shrunk || !entry.replacement)
        return std::nullopt;
    const auto now = platform::fileState(QFile::encodeName(*entry.replacement));
    if (!now || !now->regular)
        return std::nullopt;
    if (const auto& m = entry.replacementMark) {
        const bool same = now->id.device == m->device && now->id.inode == m->inode && now->length == m->size &&
                          now->mtimeSec == m->mtimeSec && now->mtimeNsec == m->mtimeNsec;
        return same ? std::optional(platform::ItemIdentity{m->device, m->inode}) : std::nullopt;
    }
    const auto stem = [](const QString& name) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        return dot > 0 ? name.left(dot) : name;
    };
    if (parentOf(*entry.replacement) != parentOf(entry.path) ||
        stem(lastComponent(*entry.replacement)) != stem(lastComponent(entry.path)))
        return std::nullopt;
    return platform::ItemIdentity{now->id.device, now->id.inode};
}

// A history entry is data, not instructions: it is acted on only when its
// paths pass the refusals a clean applies (never the home folder or a
// protected place, nothing outside the home or drive its Trash belongs to)
// and its smaller copy, if any, is a plain file. The reason, or nothing.
std::optional<QString> putBackRefusal(const HistoryEntry& entry)
{
    const QString nothing = QStringLiteral("its record doesn't describe something Korvane moved, so nothing was changed.");
    const QString trashPath = *entry.trashPath;
    const QString folder = parentOf(trashPath);
    if (Cleaner::cleanPath(trashPath) != trashPath || lastComponent(folder) != QLatin1String("files"))
        return nothing;
    const QString base = parentOf(folder);
    for (const QString& p : {entry.path, entry.replacement.value_or(entry.path)}) {
        if (!p.startsWith(QLatin1Char('/')) || Cleaner::cleanPath(p) != p || p == QLatin1String("/"))
            return nothing;
        if (const auto why = Cleaner::blockedReason(p, false))
            return *why;
        // Administrator items come back through their own checks.
        if (!entry.admin && !belongsToTrash(p, base))
            return nothing;
    }
    if (entry.kind == HistoryEntry::Kind::Shrunk && entry.replacement) {
        const platform::PathStat st = platform::statPath(QFile::encodeName(*entry.replacement).toStdString());
        if (st.ok && !st.regular)
            return QStringLiteral("its smaller copy is not a plain file, so nothing was changed.");
    }
    return std::nullopt;
}

}  // namespace

void AppState::publishError(const QString& sentence)
{
    CleanResult r;
    r.errors = {sentence};
    r.changedDisk = true;
    cleanResult.set(r);
}

void AppState::markRestored(const QString& trashPath)
{
    QList<HistoryEntry> hist = history();
    bool changed = false;
    for (HistoryEntry& e : hist) {
        if (e.trashPath && *e.trashPath == trashPath && !e.restored) {
            e.restored = true;
            changed = true;
        }
    }
    if (changed) {
        history.set(hist);
        saveHistory();
    }
}

void AppState::putBack(const RemovedItem& item)
{
    if (!item.trashURL)
        return;
    const QString from = item.trashURL->toLocalFile();
    const QString to = item.path;
    // The place it came from by its exact bytes, so a name that is not
    // UTF-8 comes back under its own name.
    const QByteArray toBytes = item.pathBytes.isEmpty() ? QFile::encodeName(to) : item.pathBytes;
    const CleanAction action = item.action;
    QPointer<AppState> self(this);
    whenFinished(this,
                 QtConcurrent::run([from, to, toBytes, action] {
                     Done d;
                     try {
                         if (action == CleanAction::AdminTrash) {
                             try {
                                 Admin::putBack(from, to);
                             } catch (const Admin::Failure& f) {
                                 throw CleanError(CleanError::Kind::AdminFailed, f.description());
                             }
                         } else {
                             if (action == CleanAction::TrashContents)
                                 clearEmptyFolder(to);
                             moveOut(from, toBytes);
                         }
                         d.ok = true;
                     } catch (const CleanError& e) {
                         d.error = e.description();
                     }
                     return d;
                 }),
                 [self, item, from](Done d) {
                     if (!self)
                         return;
                     AppState& s = *self;
                     if (!d.ok) {
                         s.publishError(failureText(item.node ? item.node->name() : lastComponent(item.path), d.error));
                         return;
                     }
                     QList<RemovedItem> rem = s.removed();
                     rem.removeAll(item);
                     s.removed.set(rem);
                     s.addFreed(-item.size);
                     s.markRestored(from);
                     s.trash().measureTrash();
                     const bool sameTree = item.tree && item.tree == s.m_tree;
                     if (item.action == CleanAction::TrashContents) {
                         if (sameTree && s.isInTree(item.node)) {
                             s.refresh(item.node, [self] {
                                 if (self)
                                     self->refreshVolumes();
                             });
                             return;
                         }
                     } else if (sameTree && item.node && item.parent && !item.node->parent &&
                                (s.isInTree(item.parent))) {
                         {
                             std::unique_lock lock(s.m_tree->mutex());
                             s.m_tree->appendChild(item.parent, item.node);
                             s.propagateLocked(item.parent, item.node->size,
                                               item.node->isDirectory() ? item.node->fileCount : 1);
                         }
                         s.treeVersion.set(s.treeVersion() + 1);
                     }
                     s.refreshVolumes();
                 });
}

void AppState::putBackAll(const QList<QUrl>& trashed)
{
    QSet<QString> paths;
    for (const QUrl& u : trashed)
        paths.insert(u.toLocalFile());
    for (const RemovedItem& r : removed()) {
        if (r.trashURL && trashed.contains(*r.trashURL))
            putBack(r);
    }
    for (const HistoryEntry& e : history()) {
        if (e.kind == HistoryEntry::Kind::Shrunk && e.trashPath && paths.contains(*e.trashPath))
            restore(e);
    }
    cleanResult.set(std::nullopt);
}

QString AppState::putBackTarget(const TrashItem& item) const
{
    const TrashOrigin from = origin(item);
    if (from.entry)
        return from.entry->path;
    if (item.originalPath)
        return *item.originalPath;
    return Fmt::home() + QStringLiteral("/Desktop/") + (item.node ? item.node->name() : item.url.fileName());
}

void AppState::putBack(const TrashItem& item)
{
    if (item.madeUp)
        return;
    const TrashOrigin from = origin(item);
    if (from.removed) {
        putBack(*from.removed);
        return;
    }
    if (from.entry) {
        restore(*from.entry);
        return;
    }
    const QString source = item.path();
    const QString target = putBackTarget(item);
    const QString name = item.node ? item.node->name() : item.url.fileName();
    const bool recorded = item.originalPath.has_value();
    QPointer<AppState> self(this);
    whenFinished(this,
                 QtConcurrent::run([source, target] {
                     Done d;
                     const QString folder = parentOf(target);
                     if (!QDir().mkpath(folder)) {
                         d.error = QStringLiteral("The folder it goes back to couldn't be made.");
                         return d;
                     }
                     const QFileInfo info(target);
                     const QString base = info.completeBaseName();
                     const QString ext = info.suffix();
                     QString dest = target;
                     // The first free name; a name taken between the test and the
                     // move is refused by the move and the next number is tried.
                     for (int n = 2; n < 10000; ++n) {
                         if (!platform::existsNoFollow(dest)) {
                             const platform::MoveResult r = platform::moveNoReplace(source, dest);
                             if (r.ok) {
                                 platform::forgetTrashRecord(source);
                                 d.ok = true;
                                 d.finalPath = dest;
                                 return d;
                             }
                             if (r.errorCode != EEXIST) {
                                 d.error = r.error + QLatin1Char('.');
                                 return d;
                             }
                         }
                         dest = folder + QLatin1Char('/') + (base.isEmpty() ? info.fileName() : base) +
                                QLatin1Char(' ') + QString::number(n) +
                                (ext.isEmpty() || base.isEmpty() ? QString() : QLatin1Char('.') + ext);
                     }
                     d.error = QStringLiteral("No free name was found for it.");
                     return d;
                 }),
                 [self, source, name, recorded](Done d) {
                     if (!self)
                         return;
                     if (!d.ok) {
                         self->trash().trashNotice.set(failureText(name, d.error));
                         return;
                     }
                     auto checks = self->trash().trashChecks();
                     if (checks.remove(source) > 0)
                         self->trash().trashChecks.set(checks);
                     self->trash().measureTrash();
                     self->refreshVolumes();
                     if (recorded)
                         self->trash().trashNotice.set(QStringLiteral("“") + name + QStringLiteral("” is back in ") +
                                               Fmt::tilde(parentOf(d.finalPath)) + QStringLiteral("."));
                     else
                         self->trash().trashNotice.set(QStringLiteral("“") + name +
                                               QStringLiteral("” is back, on your Desktop (the system didn't record "
                                                              "where it came from)."));
                 });
}

void AppState::restore(const HistoryEntry& entry)
{
    if (entry.madeUp || (entry.kind != HistoryEntry::Kind::Trashed && entry.kind != HistoryEntry::Kind::Shrunk) || entry.restored ||
        !entry.trashPath || !platform::existsNoFollow(*entry.trashPath))
        return;
    const QString trashPath = *entry.trashPath;
    for (const RemovedItem& r : removed()) {
        if (r.trashURL && r.trashURL->toLocalFile() == trashPath) {
            putBack(r);
            return;
        }
    }
    if (const auto refusal = putBackRefusal(entry)) {
        publishError(failureText(entry.name, *refusal));
        return;
    }
    QPointer<AppState> self(this);
    whenFinished(this,
                 QtConcurrent::run([entry, trashPath] {
                     Done d;
                     try {
                         if (entry.admin) {
                             try {
                                 Admin::putBack(trashPath, entry.path);
                             } catch (const Admin::Failure& f) {
                                 throw CleanError(CleanError::Kind::AdminFailed, f.description());
                             }
                         } else {
                             // The smaller copy goes to the Trash; when it can't,
                             // it stays (never deleted for good) and we say so.
                             if (entry.kind == HistoryEntry::Kind::Shrunk && entry.replacement &&
                                 platform::existsNoFollow(*entry.replacement)) {
                                 if (const auto mine = shrunkReplacementToTrash(entry)) {
                                     const platform::TrashMove moved =
                                         platform::moveToTrash(QFile::encodeName(*entry.replacement), *mine);
                                     if (!moved.ok && platform::existsNoFollow(*entry.replacement))
                                         d.note = QStringLiteral("The smaller copy “") + lastComponent(*entry.replacement)
                                                  + QStringLiteral("” couldn't be moved to the Trash, so it was left "
                                                                   "where it is: ")
                                                  + moved.error;
                                 } else {
                                     d.note = QStringLiteral("“") + lastComponent(*entry.replacement)
                                              + QStringLiteral("” is no longer the smaller copy Korvane made, so it "
                                                               "was left where it is.");
                                 }
                             }
                             AppState::moveBack(trashPath, entry.path);
                         }
                         d.ok = true;
                     } catch (const CleanError& e) {
                         d.error = e.description();
                     }
                     return d;
                 }),
                 [self, entry, trashPath](Done d) {
                     if (!self)
                         return;
                     if (!d.ok) {
                         self->publishError(failureText(entry.name, d.note.isEmpty() ? d.error : d.note + QLatin1Char(' ') + d.error));
                         return;
                     }
                     if (!d.note.isEmpty())
                         self->publishError(d.note);
                     self->markRestored(trashPath);
                     self->addFreed(-entry.size);
                     self->refreshVolumes();
                     self->trash().measureTrash();
                 });
}

void AppState::moveBack(const QString& trashPath, const QString& destination)
{
    const QFileInfo info(destination);
    if (info.exists() || info.isSymLink()) {
        QDir dir(destination);
        const bool emptyFolder = info.isDir() && !info.isSymLink() && dir.isReadable() &&
                                 dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                                     .isEmpty();
        if (!emptyFolder)
            throw CleanError::blocked(QStringLiteral("Something named “") + lastComponent(destination) +
                                      QStringLiteral("” is already in that place."));
        if (!QDir().rmdir(destination))
            throw CleanError(CleanError::Kind::FileSystem,
                             QStringLiteral("The empty folder in its place couldn't be removed."));
    }
    if (!QDir().mkpath(parentOf(destination)))
        throw CleanError(CleanError::Kind::FileSystem, QStringLiteral("The folder it goes back to couldn't be made."));
    moveOut(trashPath, QFile::encodeName(destination));
}

}  // namespace korvane
