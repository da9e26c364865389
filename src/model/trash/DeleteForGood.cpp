// Deleting Trash items for good, and the removed items still in the Trash.
// Measuring the Trash and its risk check are the Trash part's (TrashState).
#include "model/cleanup/Cleaner.h"
#include "model/scan/Fmt.h"
#include "model/state/FeatureContext.h"
#include "model/state/StateServices.h"
#include "model/state/FutureWatch.h"
#include "model/trash/History.h"
#include "model/trash/HistoryJournal.h"
#include "model/trash/PutBackIntents.h"
#include "model/trash/TrashState.h"
#include "platform/NoReplaceMove.h"
#include "platform/PermanentDelete.h"
#include "platform/Trash.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace korvane {

void TrashState::record(const HistoryEntry& entry)
{
    history.update([&](QList<HistoryEntry>& list) { m_historyBook.record(list, entry); });
}

void TrashState::record(const QList<HistoryEntry>& entries)
{
    if (entries.isEmpty())
        return;
    history.update([&](QList<HistoryEntry>& list) { m_historyBook.record(list, entries); });
}

void TrashState::adopt(const QList<HistoryEntry>& journaled)
{
    if (journaled.isEmpty())
        return;
    history.update([&](QList<HistoryEntry>& list) { m_historyBook.adopt(list, journaled); });
}

void TrashState::savePendingHistory()
{
    if (m_historyBook.pending() > 0)
        saveHistory();
}

void TrashState::saveHistory()
{
    QList<HistoryEntry> list = history();
    m_historyBook.flush(list);
    history.set(list);
}

void TrashState::saveHistoryBeside(const std::function<void()>& meanwhile)
{
    const QList<HistoryEntry> before = history();
    HistoryBook::Flush flush = m_historyBook.beginFlush(before);
    QFuture<void> written = QtConcurrent::run([&flush] { HistoryBook::write(flush); });
    meanwhile();
    written.waitForFinished();
    QList<HistoryEntry> list;
    m_historyBook.endFlush(list, flush);
    // Entries `meanwhile` added or marked stay, as any save keeps them.
    const QList<HistoryEntry> now = history();
    if (now.constData() != before.constData() || now.size() != before.size())
        list = History::merged(list, now);
    history.set(list);
}

void TrashState::loadHistory()
{
    // A killed run's records and the swaps it cut off come in first.
    HistoryJournal::mergeOrphans();
    QList<HistoryEntry> entries = History::load();
    // A put back cut off (a kill, a crash) after its move but before the
    // history heard of it: the item stands in its place, so say so.
    const QStringList settled = PutBackIntents::settle();
    bool changed = false;
    for (HistoryEntry& e : entries) {
        if (!e.restored && e.trashPath && settled.contains(*e.trashPath)) {
            e.restored = true;
            changed = true;
        }
    }
    history.set(entries);
    if (changed)
        saveHistory();
}

QList<RemovedItem> TrashState::inTrash() const
{
    QList<RemovedItem> out;
    for (const RemovedItem& r : removed()) {
        if (r.trashURL && platform::existsNoFollow(r.trashURL->toLocalFile()))
            out.append(r);
    }
    return out;
}

namespace {

// The paths that still exist (a link counts, never followed): an item that
// is already gone is done and never reaches the administrator prompt.
QStringList stillPresent(const QStringList& paths)
{
    QStringList present;
    for (const QString& p : paths) {
        if (platform::existsNoFollow(p))
            present.append(p);
    }
    return present;
}
}  // namespace

namespace {

// What a deletion for good says when some of the items were originals of
// shrunk files (their smaller versions stay); nothing when none were.
std::optional<QString> shrunkNote(int shrunk, int total)
{
    if (shrunk > 0 && shrunk == total)
        return shrunk == 1 ? QStringLiteral("That was the original of a file you shrunk. The smaller version is in its "
                                            "place, so everything works as before.")
                           : QStringLiteral("Those were the originals of files you shrunk. The smaller versions are in "
                                            "their place, so everything works as before.");
    if (shrunk > 0)
        return QString::number(shrunk) + QStringLiteral(" of them ") +
               (shrunk == 1 ? QStringLiteral("was the original of a file") : QStringLiteral("were originals of files")) +
               QStringLiteral(" you shrunk. The smaller version") +
               (shrunk == 1 ? QStringLiteral(" stays") : QStringLiteral("s stay")) + QStringLiteral(" in place.");
    return std::nullopt;
}

// What an item deleted for good is recorded as: its name, its path in the
// Trash, its size.
struct DeleteDraft {
    QString name;
    QString path;
    int64_t size = 0;
};

// Deletes the items still present (exact bytes), each put on record as
// "emptied" in the journal the moment it is gone, before the next one goes;
// then lists the Trash again. Runs on the pool.
TrashState::DeleteOutcome deleteAndList(const QList<Cleaner::CleanTarget>& items, const QList<DeleteDraft>& drafts,
                                        const std::function<std::optional<QList<TrashItem>>()>& scan,
                                        const std::function<void(int64_t)>& progress)
{
    TrashState::DeleteOutcome o;
    // An item already gone is done: it never reaches the administrator prompt.
    QList<Cleaner::CleanTarget> present;
    QList<DeleteDraft> presentDrafts;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (platform::existsNoFollow(items.at(i).path.toStdString())) {
            present.append(items.at(i));
            presentDrafts.append(drafts.at(i));
        }
    }
    const auto deleted = [&](qsizetype i) {
        const DeleteDraft& d = presentDrafts.at(i);
        const HistoryEntry entry = HistoryEntry::make(d.name, d.path, d.size, HistoryEntry::Kind::Emptied);
        if (!HistoryJournal::recordEntry(entry)) {
            o.journalFailed = true;
            return false;
        }
        o.journaled.insert(d.path, entry);
        return true;
    };
    try {
        if (!present.isEmpty())
            Cleaner::deleteFromTrash(present, progress, deleted);
    } catch (const CleanError& e) {
        o.error = e.description();
    }
    if (const auto listed = scan()) {
        QSet<QString> set;
        for (const TrashItem& t : *listed)
            set.insert(t.path());
        o.remaining = set;
    }
    return o;
}

// The status line's count comes at most this often: a report per item
// would redraw every view that shows it thousands of times.
constexpr qint64 kDeleteStatusMs = 250;

}  // namespace

void TrashState::deleteForGood(const QList<TrashItem>& chosen)
{
    // Made-up test items name files that are not in the Trash at all.
    QList<TrashItem> items = chosen;
    items.removeIf([](const TrashItem& t) { return t.madeUp; });
    if (items.isEmpty() || cleaning())
        return;
    cleaning.set(true);
    cleanStatus.set(QStringLiteral("Emptying the Trash…"));

    CleanResult result;
    result.headline = QStringLiteral("is free again");
    result.permanentlyDeleted = true;
    result.changedDisk = true;
    int shrunk = 0;
    for (const TrashItem& t : items) {
        if (shrunkOriginal(t))
            ++shrunk;
    }
    result.note = shrunkNote(shrunk, int(items.size()));

    // Each item by its exact bytes and the identity it was listed with.
    QList<Cleaner::CleanTarget> paths;
    QList<DeleteDraft> drafts;
    for (const TrashItem& t : items) {
        const FileIdentity id = t.node ? t.node->identity() : FileIdentity{};
        paths.append({t.pathBytes(), platform::ItemIdentity{id.device, id.inode}});
        drafts.append({t.node ? t.node->name() : t.url.fileName(), t.path(), t.node ? t.node->size : 0});
    }
    auto scan = context().services().scanTrash;
    const Self self(*this);
    // Called on the deleting thread only.
    auto shown = std::make_shared<QElapsedTimer>();
    auto progress = [self, shown](int64_t count) {
        if (shown->isValid() && shown->elapsed() < kDeleteStatusMs)
            return;
        shown->start();
        QMetaObject::invokeMethod(qApp, [self, count] {
            if (self && self->trash().cleaning())
                self->trash().cleanStatus.set(QStringLiteral("Emptying the Trash… ") + QLocale().toString(qlonglong(count)) +
                                      QStringLiteral(" files deleted"));
        }, Qt::QueuedConnection);
    };
    whenFinished(notifier(),
                 QtConcurrent::run([paths, drafts, scan, progress] { return deleteAndList(paths, drafts, scan, progress); }),
                 [self, items, result](DeleteOutcome o) {
                     if (self)
                         self->trash().finishDeleteForGood(items, result, o);
                 });
}

void TrashState::finishDeleteForGood(const QList<TrashItem>& items, CleanResult result, const DeleteOutcome& o)
{
    if (o.error)
        result.errors.append(*o.error);
    if (o.journalFailed)
        result.errors.append(QStringLiteral("The disk is full, so Korvane stopped: what it deleted is on record, the "
                                            "rest is still in the Trash."));
    if (!o.remaining)
        result.errors.append(QStringLiteral("Korvane couldn't look in the Trash afterwards. Its folder is locked "
                                            "(system or other people's files)."));
    int64_t uncounted = 0;
    QSet<QString> gone;
    QList<HistoryEntry> adopted, made;
    for (const TrashItem& t : items) {
        const QString path = t.path();
        // Without a listing, only what the deleting thread saw go counts.
        const bool journaled = o.journaled.contains(path);
        if (!o.remaining && !journaled)
            continue;
        const QString name = t.node ? t.node->name() : t.url.fileName();
        if (o.remaining && o.remaining->contains(path)) {
            if (!o.journalFailed)
                result.errors.append(QStringLiteral("“") + name +
                                     QStringLiteral("” couldn't be deleted, not even as administrator. The "
                                                    "system protects it."));
            continue;
        }
        const int64_t size = t.node ? t.node->size : 0;
        result.freed += size;
        if (!origin(t).entry)
            uncounted += size;
        gone.insert(path);
        if (journaled)
            adopted.append(o.journaled.value(path));
        else
            made.append(HistoryEntry::make(name, path, size, HistoryEntry::Kind::Emptied));
    }
    if (!gone.isEmpty()) {
        removed.update([&](QList<RemovedItem>& rem) {
            rem.removeIf([&](const RemovedItem& r) { return r.trashURL && gone.contains(r.trashURL->toLocalFile()); });
        });
        auto checks = trashChecks();
        for (const QString& p : std::as_const(gone))
            checks.remove(p);
        trashChecks.set(checks);
        history.update([&](QList<HistoryEntry>& list) {
            m_historyBook.adopt(list, adopted);
            m_historyBook.record(list, made);
        });
    }
    saveHistory();
    const Self self(*this);
    auto finish = [self, result, uncounted] {
        if (!self)
            return;
        TrashState& trash = self->trash();
        trash.cleaning.set(false);
        trash.cleanStatus.set(QString());
        trash.cleanResult.set(result);
        self->context().addFreed(uncounted - result.freed);
        trash.measureTrash();
        self->context().refreshVolumes();
        // Items collected while this held the cleaning flag go now.
        trash.runTrashQueue();
    };
    if (FileNode* trashNode = context().node(QFile::encodeName(platform::homeTrashDir())))
        context().refresh(trashNode, finish);
    else
        finish();
}

void TrashState::deleteLastCleanupPermanently()
{
    if (!cleanResult() || cleanResult()->trashed.isEmpty())
        return;
    CleanResult copy = *cleanResult();
    QStringList paths;
    for (const QUrl& u : copy.trashed)
        paths.append(u.toLocalFile());
    const Self self(*this);
    whenFinished(notifier(),
                 QtConcurrent::run([paths] {
                     QStringList errors;
                     const QStringList present = stillPresent(paths);
                     try {
                         if (!present.isEmpty())
                             Cleaner::deleteFromTrash(present);
                     } catch (const CleanError& e) {
                         errors = {e.description()};
                     }
                     for (const QString& p : paths) {
                         if (platform::existsNoFollow(p))
                             errors.append(QStringLiteral("“") + p.mid(p.lastIndexOf(QLatin1Char('/')) + 1) +
                                           QStringLiteral("” couldn't be deleted, not even as administrator."));
                     }
                     return errors;
                 }),
                 [self, copy](QStringList errors) mutable {
                     if (!self)
                         return;
                     copy.errors.append(errors);
                     QList<RemovedItem> rem = self->trash().removed();
                     rem.erase(std::remove_if(rem.begin(), rem.end(),
                                              [&](const RemovedItem& r) {
                                                  return r.trashURL && copy.trashed.contains(*r.trashURL);
                                              }),
                               rem.end());
                     self->trash().removed.set(rem);
                     copy.trashed.clear();
                     copy.permanentlyDeleted = true;
                     self->trash().cleanResult.set(copy);
                     self->context().refreshVolumes();
                 });
}

}  // namespace korvane
