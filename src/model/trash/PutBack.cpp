// Putting items back from the Trash: a removed item of this session, every
// item of the last result, any Trash item, or a history entry whose file
// still lies in the Trash. Nothing in the way is ever replaced: a taken
// place is a failure, except for a Trash item without history, which gets
// a numbered name instead.
#include "model/cleanup/Cleaner.h"
#include "model/scan/Admin.h"
#include "model/scan/Fmt.h"
#include "model/state/FeatureContext.h"
#include "model/state/StateServices.h"
#include "model/state/FutureWatch.h"
#include "model/state/TreeEffect.h"
#include "model/trash/History.h"
#include "model/trash/HistoryJournal.h"
#include "model/trash/PutBackIntents.h"
#include "model/trash/PutBackJob.h"
#include "model/trash/TrashState.h"
#include "platform/ArchiveMove.h"
#include "platform/DirReader.h"
#include "platform/FileStatus.h"
#include "platform/FileSwap.h"
#include "platform/FreedesktopTrash.h"
#include "platform/NoReplaceMove.h"
#include "platform/PermanentDelete.h"
#include "platform/ProcessInfo.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QThreadPool>

#include <algorithm>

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

// Moves a Trash item to `to` without replacing anything, through the
// batch's held folders; throws CleanError. Its Trash record stays for the
// caller to remove (PutBackDone::formerTrashPath).
void moveOut(platform::HeldFolders& folders, const QString& from, const QByteArray& to)
{
    const platform::MoveResult r = platform::moveNoReplace(folders, QFile::encodeName(from), to);
    if (!r.ok)
        throw CleanError(CleanError::Kind::FileSystem, r.error + QLatin1Char('.'));
}

// The empty folder at `path` (exact bytes, never through a link) is
// removed; throws when it cannot be. Nothing there, a link, a file or a
// folder with anything in it: nothing happens, and the move then fails on
// the taken place.
void clearEmptyFolder(const QByteArray& path)
{
    const std::optional<platform::NodeMode> mode = platform::modeNoFollow(path);
    if (!mode || !mode->isDirectory || mode->isLink)
        return;
    int error = 0;
    if (platform::removeEmptyFolder(path, &error) || error == ENOTEMPTY || error == EEXIST)
        return;
    throw CleanError(CleanError::Kind::FileSystem, QStringLiteral("The empty folder in its place couldn't be removed."));
}

QByteArray parentBytes(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// The folder a put back goes into, made when missing (no link on the way).
void makeParentFolders(const QByteArray& destination)
{
    if (!platform::makeFolders(parentBytes(destination)).ok)
        throw CleanError(CleanError::Kind::FileSystem, QStringLiteral("The folder it goes back to couldn't be made."));
}

// The n-th free name for a Trash item put back without a record: "Report 2.pdf",
// "Notes 2", ".bashrc 2", built on the name's bytes.
QByteArray numberedName(const QByteArray& target, int n)
{
    const QByteArray folder = parentBytes(target);
    const QByteArray name = target.mid(target.lastIndexOf('/') + 1);
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray base = dot < 0 ? name : name.left(dot);
    const QByteArray ext = dot < 0 ? QByteArray() : name.mid(dot + 1);
    const QByteArray number = ' ' + QByteArray::number(n);
    const QByteArray renamed = base.isEmpty() ? name + number
                               : ext.isEmpty() ? base + number
                                               : base + number + '.' + ext;
    return (folder == "/" ? QByteArray() : folder) + '/' + renamed;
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
// The smaller copy's exact name: the bytes the shrink recorded, else (an
// older entry) its text, encoded.
QByteArray replacementBytes(const HistoryEntry& entry)
{
    return entry.replacementBytes ? *entry.replacementBytes : QFile::encodeName(entry.replacement.value_or(QString()));
}

std::optional<platform::ItemIdentity> shrunkReplacementToTrash(const HistoryEntry& entry)
{
    if (entry.kind != HistoryEntry::Kind::Shrunk || !entry.replacement)
        return std::nullopt;
    const auto now = platform::fileState(replacementBytes(entry));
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
        const platform::PathStat st = platform::statPath(replacementBytes(entry).toStdString());
        if (st.ok && !st.regular)
            return QStringLiteral("its smaller copy is not a plain file, so nothing was changed.");
    }
    return std::nullopt;
}

}  // namespace

void TrashState::publishError(const QString& sentence)
{
    CleanResult r;
    r.errors = {sentence};
    r.changedDisk = true;
    cleanResult.set(r);
}

QString TrashState::putBackTarget(const TrashItem& item) const
{
    const TrashOrigin from = origin(item);
    if (from.entry)
        return from.entry->path;
    if (item.originalPath)
        return *item.originalPath;
    return Fmt::home() + QStringLiteral("/Desktop/") + (item.node ? item.node->name() : item.url.fileName());
}

namespace {

// Where a Trash item without history goes, as exact bytes: its record's own
// bytes when they name the place judged, else that place (or the Desktop) as
// text with the item's own name bytes.
QByteArray putBackTargetBytes(const TrashItem& item)
{
    if (item.originalPath)
        return item.originalPathBytes.value_or(QFile::encodeName(*item.originalPath));
    const QByteArray desktop = QFile::encodeName(Fmt::home() + QStringLiteral("/Desktop/"));
    if (item.node)
        return desktop + QByteArray(item.node->nameBytes().data(), qsizetype(item.node->nameBytes().size()));
    return desktop + QFile::encodeName(item.url.fileName());
}

// Moves the Trash item at `source` to `target` or, when that is taken, to
// the first free numbered name beside it; all by exact bytes, never
// replacing anything and never through a link.
Done putBackToFreeName(platform::HeldFolders& folders, const QByteArray& source, const QByteArray& target)
{
    Done d;
    if (!platform::makeFolders(parentBytes(target)).ok) {
        d.error = QStringLiteral("The folder it goes back to couldn't be made.");
        return d;
    }
    QByteArray dest = target;
    // The first free name: the move itself refuses a taken one (EEXIST),
    // and the next number is tried.
    for (int n = 2; n < 10000; ++n) {
        const platform::MoveResult r = platform::moveNoReplace(folders, source, dest);
        if (r.ok) {
            d.ok = true;
            d.finalPath = QFile::decodeName(dest);  // text only: shown and recorded
            return d;
        }
        if (r.errorCode != EEXIST) {
            d.error = r.error + QLatin1Char('.');
            return d;
        }
        dest = numberedName(target, n);
    }
    d.error = QStringLiteral("No free name was found for it.");
    return d;
}

}  // namespace

namespace {

// The exact bytes of the place a history entry's item goes back to. The
// entry keeps its path as text, where a name that is not UTF-8 has lost its
// bytes; the Trash record beside the item keeps them. The record counts only
// when it names the entry's place; without one, a path whose text may stand
// for other bytes (it holds a replacement character) is refused.
QByteArray exactDestination(const QString& trashPath, const QString& destination)
{
    if (const auto info = platform::trashInfoPath(trashPath)) {
        const auto record = platform::readTrashInfo(*info);
        if (record && record->pathBytes && record->pathBytes->startsWith('/')
            && QFile::decodeName(*record->pathBytes) == destination)  // text only: compared
            return *record->pathBytes;
    }
    if (destination.contains(QChar::ReplacementCharacter))
        throw CleanError::blocked(QStringLiteral("Its original name can't be known exactly, so nothing was changed."));
    return QFile::encodeName(destination);
}

}  // namespace

namespace {

// Moves a history entry's item from the Trash to `to` (its exact
// destination): only an empty real folder in its place gives way; anything
// else there (a link included, never followed) is a taken place.
void moveBackExact(platform::HeldFolders& folders, const QString& trashPath, const QString& destination,
                   const QByteArray& to)
{
    if (!platform::vanishedNoFollow(to)) {
        const std::optional<platform::NodeMode> mode = platform::modeNoFollow(to);
        int error = 0;
        const bool folder = mode && mode->isDirectory && !mode->isLink;
        if (!folder || !platform::removeEmptyFolder(to, &error)) {
            if (folder && error != ENOTEMPTY && error != EEXIST)
                throw CleanError(CleanError::Kind::FileSystem,
                                 QStringLiteral("The empty folder in its place couldn't be removed."));
            throw CleanError::blocked(QStringLiteral("Something named “") + lastComponent(destination) +
                                      QStringLiteral("” is already in that place."));
        }
    }
    makeParentFolders(to);
    moveOut(folders, trashPath, to);
}

// A history entry's smaller copy goes to the Trash before the full-size file
// comes back; when it can't, it stays (never deleted for good) and the note
// says so.
QString putBackShrunkCopy(const HistoryEntry& entry)
{
    if (entry.kind != HistoryEntry::Kind::Shrunk || !entry.replacement || !platform::existsNoFollow(*entry.replacement))
        return {};
    const auto mine = shrunkReplacementToTrash(entry);
    if (!mine)
        return QStringLiteral("“") + lastComponent(*entry.replacement)
               + QStringLiteral("” is no longer the smaller copy Korvane made, so it was left where it is.");
    const platform::TrashMove moved = platform::moveToTrash(replacementBytes(entry), *mine);
    if (!moved.ok && platform::existsNoFollow(replacementBytes(entry).toStdString()))
        return QStringLiteral("The smaller copy “") + lastComponent(*entry.replacement)
               + QStringLiteral("” couldn't be moved to the Trash, so it was left where it is: ") + moved.error;
    return {};
}

// An item an administrator's move put in the Trash: it comes back the same way.
bool isAdminJob(const PutBackJob& job)
{
    return job.route == PutBackJob::Route::Removed ? job.removed.action == CleanAction::AdminTrash
           : job.route == PutBackJob::Route::Entry ? job.entry.admin
                                                   : false;
}

// The move of one removed item or history entry to `to`. Throws CleanError.
void putBackMove(platform::HeldFolders& folders, const PutBackJob& job, const QByteArray& to, PutBackDone& d)
{
    if (isAdminJob(job)) {
        try {
            // Administrator moves name UTF-8 places only.
            Admin::putBack(job.trashPath.toUtf8(), to);
        } catch (const Admin::Failure& f) {
            throw CleanError(CleanError::Kind::AdminFailed, f.description());
        }
        return;
    }
    if (job.route == PutBackJob::Route::Removed) {
        if (job.removed.action == CleanAction::TrashContents)
            clearEmptyFolder(to);
        moveOut(folders, job.trashPath, to);
        return;
    }
    d.note = putBackShrunkCopy(job.entry);
    moveBackExact(folders, job.trashPath, job.entry.path, to);
}

// Before the batch moves: where each item goes (exact bytes), or why it
// doesn't (its PutBackDone filled in). A history entry is checked here, off
// the window's thread: its file must still be in the Trash, and its record
// must describe something Korvane moved.
std::optional<QByteArray> putBackDestination(const PutBackJob& job, PutBackDone& d)
{
    if (job.quietIfGone && !platform::existsNoFollow(job.trashPath)) {
        d.skipped = true;  // emptied meanwhile: nothing to do, nothing said
        return std::nullopt;
    }
    if (job.route != PutBackJob::Route::Entry)
        return job.to;
    if (!platform::existsNoFollow(job.trashPath)) {
        d.skipped = true;  // emptied meanwhile: nothing to do, nothing said
        return std::nullopt;
    }
    if (const auto refusal = putBackRefusal(job.entry)) {
        d.error = failureText(job.entry.name, *refusal);
        return std::nullopt;
    }
    try {
        return job.entry.admin ? job.entry.path.toUtf8() : exactDestination(job.trashPath, job.entry.path);
    } catch (const CleanError& e) {
        d.error = failureText(job.entry.name, e.description());
        return std::nullopt;
    }
}

}  // namespace

namespace {

// A pool of one thread, made on first use and kept for the process: its
// work runs one at a time, in the order handed over.
QThreadPool* oneThreadPool()
{
    auto* p = new QThreadPool();
    p->setMaxThreadCount(1);
    return p;
}

}  // namespace

QThreadPool& putBackMover()
{
    static QThreadPool* pool = oneThreadPool();
    return *pool;
}

QThreadPool& putBackRecordRemover()
{
    static QThreadPool* pool = oneThreadPool();
    return *pool;
}

QList<PutBackDone> putBackBatch(const QList<PutBackJob>& jobs, TrashRecords records)
{
    QList<PutBackDone> done(jobs.size());
    QList<std::optional<QByteArray>> places;
    QList<PutBackIntents::Planned> intents;
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        const PutBackJob& job = jobs.at(i);
        places.append(putBackDestination(job, done[i]));
        if (!places.last() || job.route == PutBackJob::Route::Loose)
            continue;
        intents.append(job.route == PutBackJob::Route::Removed && !job.intentLineEnd.isEmpty()
                           ? PutBackIntents::Planned{job.trashPath, job.intentLineEnd}
                           : PutBackIntents::plan(job.trashPath, *places.last()));
    }
    // The Trash's folders and the places items go back to, each walked to
    // once for the batch.
    platform::HeldFolders folders;
    // One write for the batch, before anything moves: a kill after any move
    // is settled at the next start.
    if (!PutBackIntents::record(intents, &folders))
        return {};  // nothing tried: the run stops with the full disk's sentence
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        const PutBackJob& job = jobs.at(i);
        PutBackDone& d = done[i];
        if (!places.at(i))
            continue;
        if (job.route == PutBackJob::Route::Loose) {
            const Done moved = putBackToFreeName(folders, job.trashBytes, *places.at(i));
            d.ok = moved.ok;
            d.finalPath = moved.finalPath;
            // Its record goes at once: a Trash item of no put back of ours has
            // no intent that would settle a record a kill left behind.
            if (moved.ok)
                platform::forgetTrashRecord(folders, job.trashBytes);
            else
                d.error = failureText(job.name, moved.error);
            d.journaled = true;  // no entry to mark
            continue;
        }
        try {
            putBackMove(folders, job, *places.at(i), d);
            d.ok = true;
            if (!isAdminJob(job))
                d.formerTrashPath = QFile::encodeName(job.trashPath);
            if (records == TrashRecords::AfterEachMove && !d.formerTrashPath.isEmpty())
                platform::forgetTrashRecord(folders, std::exchange(d.formerTrashPath, {}));
        } catch (const CleanError& e) {
            d.error = failureText(job.name, d.note.isEmpty() ? e.description() : d.note + QLatin1Char(' ') + e.description());
            d.note.clear();
            continue;
        }
        PutBackIntents::afterMove();
        // On record before the next item moves: one append, no sync (the
        // kernel keeps the write of a killed process).
        d.journaled = job.restored.isEmpty() ||
                      (job.restoredLines.isEmpty() ? HistoryJournal::recordEntries(job.restored)
                                                   : HistoryJournal::recordEntryLines(job.restored, job.restoredLines));
        if (!d.journaled) {
            done.resize(i + 1);  // a run that can't record stops moving
            break;
        }
    }
    return done;
}

void TrashState::putBack(const RemovedItem& item)
{
    if (item.trashURL)
        enqueuePutBacks({putBackJobOf(item)});
}

PutBackJob TrashState::putBackJobOf(const RemovedItem& item)
{
    return putBackJobOf(item, item.trashURL->toLocalFile());
}

PutBackJob TrashState::putBackJobOf(const RemovedItem& item, const QString& trashPath)
{
    // Made from the item, not default-made and then filled: a default
    // RemovedItem draws a fresh id from the system.
    PutBackJob job{.route = PutBackJob::Route::Removed, .removed = item};
    job.trashPath = trashPath;
    // The place it came from by its exact bytes, so a name that is not
    // UTF-8 comes back under its own name.
    job.to = item.pathBytes.isEmpty() ? QFile::encodeName(item.path) : item.pathBytes;
    job.name = item.node ? item.node->name() : lastComponent(item.path);
    return job;
}

std::optional<PutBackJob> TrashState::putBackJobOf(const HistoryEntry& entry) const
{
    if (entry.madeUp || (entry.kind != HistoryEntry::Kind::Trashed && entry.kind != HistoryEntry::Kind::Shrunk) ||
        entry.restored || !entry.trashPath)
        return std::nullopt;
    if (const RemovedItem* r = trashIndex()->removedAt(*entry.trashPath)) {
        if (r->trashURL) {
            PutBackJob job = putBackJobOf(*r);
            job.quietIfGone = true;  // as the entry itself would be
            return job;
        }
    }
    PutBackJob job;
    job.route = PutBackJob::Route::Entry;
    job.entry = entry;
    job.trashPath = *entry.trashPath;
    job.to = QFile::encodeName(entry.path);  // shown only: the mover finds the exact bytes
    job.name = entry.name;
    return job;
}

void TrashState::restore(const HistoryEntry& entry)
{
    if (const auto job = putBackJobOf(entry))
        enqueuePutBacks({*job});
}

void TrashState::putBackAll(const QList<QUrl>& trashed)
{
    QSet<QString> paths;
    paths.reserve(trashed.size());
    for (const QUrl& u : trashed)
        paths.insert(u.toLocalFile());
    QList<PutBackJob> jobs;
    jobs.reserve(trashed.size());
    QSet<QString> queued;
    for (const RemovedItem& r : removed()) {
        if (!r.trashURL)
            continue;
        const QString trashPath = r.trashURL->toLocalFile();
        if (paths.contains(trashPath)) {
            jobs.append(putBackJobOf(r, trashPath));
            queued.insert(trashPath);
        }
    }
    for (const HistoryEntry& e : history()) {
        if (e.kind == HistoryEntry::Kind::Shrunk && e.trashPath && paths.contains(*e.trashPath) && !queued.contains(*e.trashPath)) {
            if (const auto job = putBackJobOf(e)) {
                jobs.append(*job);
                queued.insert(job->trashPath);
            }
        }
    }
    // A folder goes back before anything that was inside it, which then
    // finds its place again.
    QList<std::pair<qsizetype, qsizetype>> order;  // (depth, index): each depth counted once
    order.reserve(jobs.size());
    for (qsizetype i = 0; i < jobs.size(); ++i)
        order.append({jobs.at(i).to.count('/'), i});
    const auto shallower = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(order.begin(), order.end(), shallower)) {
        std::stable_sort(order.begin(), order.end(), shallower);
        QList<PutBackJob> sorted;
        sorted.reserve(jobs.size());
        for (const auto& [depth, i] : order)
            sorted.append(std::move(jobs[i]));
        jobs = std::move(sorted);
    }
    enqueuePutBacks(std::move(jobs));
    cleanResult.set(std::nullopt);
}

void TrashState::putBack(const TrashItem& item)
{
    if (item.madeUp)
        return;
    const TrashOrigin from = origin(item);
    std::optional<PutBackJob> job;
    if (from.removed && from.removed->trashURL)
        job = putBackJobOf(*from.removed);
    else if (from.entry)
        job = putBackJobOf(*from.entry);
    if (!job && (from.removed || from.entry))
        return;  // nothing of it can be put back
    if (!job) {
        job.emplace();
        job->route = PutBackJob::Route::Loose;
        job->trashPath = item.path();
        job->trashBytes = item.pathBytes();
        job->to = putBackTargetBytes(item);
        job->recordedPlace = item.originalPath.has_value();
    }
    // The name the person saw in the Trash, also when a numbered name is chosen.
    job->name = item.node ? item.node->name() : item.url.fileName();
    job->tellWhere = true;
    enqueuePutBacks({*job});
}

}  // namespace korvane
