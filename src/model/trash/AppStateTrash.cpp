// Measuring the Trash, telling kept originals of shrunk files apart, and
// deleting Trash items for good.
#include "model/cleanup/Cleaner.h"
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "model/state/FutureWatch.h"
#include "model/trash/History.h"
#include "platform/NoReplaceMove.h"
#include "platform/PermanentDelete.h"
#include "platform/Trash.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace korvane {

// Writes the list as it stands in memory, so a new entry has to be set into history before this
// call, as deleteForGood does.
void AppState::saveHistory()
{
    History::save(history());
}

// Checks the disk on every call: a removed item counts only while something still lies at its
// Trash path. Items that never got a Trash URL are left out.
QList<RemovedItem> AppState::inTrash() const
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

// The latest unrestored history entry placing something at a Trash path.
const HistoryEntry* latestFor(const QList<HistoryEntry>& history, const QString& trashPath)
{
    // New entries are appended, so walking backwards meets the newest first. A restored entry is
    // passed over and the search goes on to older ones. The result points into the given list and
    // is valid only as long as that list.
    for (auto it = history.crbegin(); it != history.crend(); ++it) {
        if (it->trashPath && *it->trashPath == trashPath && !it->restored)
            return &*it;
    }
    return nullptr;
}
}  // namespace

// Gives the history entry when the item is the original of a shrunk file whose smaller version
// still exists. Only the newest unrestored entry for the path decides: if that one is of another
// kind, an older Shrunk entry does not count.
std::optional<HistoryEntry> AppState::shrunkOriginal(const TrashItem& item) const
{
    // The named copy keeps the list alive while the pointer from latestFor is used; the entry
    // itself is returned by value.
    const QList<HistoryEntry> all = history();
    const HistoryEntry* e = latestFor(all, item.path());
    if (e && e->kind == HistoryEntry::Kind::Shrunk && e->replacement && platform::existsNoFollow(*e->replacement))
        return *e;
    return std::nullopt;
}

// The counterpart of shrunkOriginal: the item was shrunk, but the smaller version is gone or was
// never recorded. For an item whose newest entry is not Shrunk, both answer no.
bool AppState::isLastCopyAfterShrinking(const TrashItem& item) const
{
    const QList<HistoryEntry> all = history();
    const HistoryEntry* e = latestFor(all, item.path());
    return e && e->kind == HistoryEntry::Kind::Shrunk &&
           (!e->replacement || !platform::existsNoFollow(*e->replacement));
}

void AppState::measureTrash()
{
    // Each call takes a new number, and the callback compares its own with the latest. If calls 4
    // and 5 overlap, the result of 4 is dropped whichever ends first.
    const int generation = ++m_trashGeneration;
    // The function is copied so that the worker thread never touches this object, which may be
    // destroyed during the slow scan.
    auto scan = m_services.scanTrash;
    QPointer<AppState> self(this);
    whenFinished(this, QtConcurrent::run([scan] { return scan(); }),
                 [self, generation](std::optional<QList<TrashItem>> listed) {
                     // An older measuring that ends late must not undo a newer one.
                     if (!self || generation != self->m_trashGeneration)
                         return;
                     // No list means the Trash could not be read, which is different from an empty
                     // list, a Trash with nothing in it.
                     self->trashUnreadable.set(!listed.has_value());
                     QList<TrashItem> items;
                     if (listed) {
                         items = *listed;
                     } else {
                         // Without a listing, the items this app moved to the Trash itself stand
                         // in. They carry no time of their own, so the present moment is used.
                         for (const RemovedItem& r : self->inTrash()) {
                             TrashItem t;
                             t.url = *r.trashURL;
                             t.node = r.node;
                             // The tree handle has to travel with the node, since it keeps the
                             // node's memory readable.
                             t.tree = r.tree;
                             t.added = QDateTime::currentDateTime();
                             items.append(t);
                         }
                     }
                     int64_t bytes = 0;
                     QSet<QString> paths;
                     for (const TrashItem& t : items) {
                         // An item without a node adds no bytes but still counts as an item: nodes
                         // of 10 and 20 bytes plus one without give 30 bytes and 3 items.
                         bytes += t.node ? t.node->size : 0;
                         paths.insert(t.path());
                     }
                     self->trashItems.set(items);
                     self->trashSize.set(TrashSize{bytes, int(items.size())});
                     auto checks = self->trashChecks();
                     // Drops check results for paths no longer listed. erase already returns the
                     // next position, so the iterator advances by itself only when an entry is
                     // kept.
                     for (auto it = checks.begin(); it != checks.end();) {
                         if (paths.contains(it.key()))
                             ++it;
                         else
                             it = checks.erase(it);
                     }
                     self->trashChecks.set(checks);
                     self->checkTrashItems();
                 });
}

// Deletes on a worker thread, then judges each item by whether a fresh Trash listing still holds
// it, not by whether the deletion reported an error. The cleaning flag is held from here until
// finish runs, and a call made meanwhile does nothing.
void AppState::deleteForGood(const QList<TrashItem>& items)
{
    if (items.isEmpty() || cleaning())
        return;
    cleaning.set(true);
    cleanStatus.set(QStringLiteral("Emptying the Trash…"));

    CleanResult result;
    result.headline = QStringLiteral("is free again");
    result.permanentlyDeleted = true;
    result.changedDisk = true;

    // Counted before the deletion starts, while the items are still in the Trash. With 3 items of
    // which 2 are shrunk originals, the note begins "2 of them were originals of files you
    // shrunk".
    int shrunk = 0;
    for (const TrashItem& t : items) {
        if (shrunkOriginal(t))
            ++shrunk;
    }
    if (shrunk > 0 && shrunk == items.size()) {
        result.note = shrunk == 1
                          ? QStringLiteral("That was the original of a file you shrunk. The smaller version is in its "
                                           "place, so everything works as before.")
                          : QStringLiteral("Those were the originals of files you shrunk. The smaller versions are in "
                                           "their place, so everything works as before.");
    } else if (shrunk > 0) {
        result.note = QString::number(shrunk) + QStringLiteral(" of them ") +
                      (shrunk == 1 ? QStringLiteral("was the original of a file") : QStringLiteral("were originals of files")) +
                      QStringLiteral(" you shrunk. The smaller version") +
                      (shrunk == 1 ? QStringLiteral(" stays") : QStringLiteral("s stay")) + QStringLiteral(" in place.");
    }

    // The exact path bytes are used for deleting, so a name that is not valid UTF-8 still reaches
    // the right file.
    QList<QByteArray> paths;
    for (const TrashItem& t : items)
        paths.append(t.pathBytes());
    auto scan = m_services.scanTrash;
    QPointer<AppState> self(this);
    struct Outcome {
        std::optional<QString> error;
        std::optional<QSet<QString>> remaining;
    };
    // The count is posted to the application's thread, because state may only be touched there. A
    // message arriving after the run has ended finds cleaning false and leaves the cleared status
    // alone.
    auto progress = [self](int64_t count) {
        QMetaObject::invokeMethod(qApp, [self, count] {
            if (self && self->cleaning())
                self->cleanStatus.set(QStringLiteral("Emptying the Trash… ") + QLocale().toString(qlonglong(count)) +
                                      QStringLiteral(" files deleted"));
        }, Qt::QueuedConnection);
    };
    whenFinished(
        this,
        QtConcurrent::run([paths, scan, progress] {
            Outcome o;
            // An item already gone is done: it never reaches the administrator prompt.
            QList<QByteArray> present;
            for (const QByteArray& p : paths) {
                if (platform::existsNoFollow(p.toStdString()))
                    present.append(p);
            }
            try {
                if (!present.isEmpty())
                    Cleaner::deleteFromTrash(present, progress);
            } catch (const CleanError& e) {
                o.error = e.description();
            }
            // Runs after a failed deletion too, since part of the items may be gone. An unset
            // `remaining` means the Trash could not be read; an empty set means nothing is left.
            if (const auto listed = scan()) {
                QSet<QString> set;
                for (const TrashItem& t : *listed)
                    set.insert(t.path());
                o.remaining = set;
            }
            return o;
        }),
        [self, items, result](Outcome o) mutable {
            if (!self)
                return;
            AppState& s = *self;
            if (o.error)
                result.errors.append(*o.error);
            int64_t uncounted = 0;
            // Without a listing nothing can be confirmed as deleted, so no bytes are counted and
            // no history or removed item changes.
            if (!o.remaining) {
                result.errors.append(QStringLiteral("Korvane couldn't look in the Trash afterwards. Its folder is locked "
                                                    "(system or other people's files)."));
            } else {
                QList<HistoryEntry> hist = s.history();
                QList<RemovedItem> rem = s.removed();
                auto checks = s.trashChecks();
                for (const TrashItem& t : items) {
                    const QString name = t.node ? t.node->name() : t.url.fileName();
                    if (o.remaining->contains(t.path())) {
                        result.errors.append(QStringLiteral("“") + name +
                                             QStringLiteral("” couldn't be deleted, not even as administrator. The "
                                                            "system protects it."));
                        continue;
                    }
                    const int64_t size = t.node ? t.node->size : 0;
                    // The loop edits local copies that are stored only after it, so origin sees
                    // the state from before this deletion for each item.
                    const TrashOrigin from = s.origin(t);
                    result.freed += size;
                    if (!from.entry)
                        uncounted += size;
                    rem.erase(std::remove_if(rem.begin(), rem.end(),
                                             [&](const RemovedItem& r) {
                                                 return r.trashURL && r.trashURL->toLocalFile() == t.path();
                                             }),
                              rem.end());
                    checks.remove(t.path());
                    hist.append(HistoryEntry::make(name, t.path(), size, HistoryEntry::Kind::Emptied));
                }
                s.removed.set(rem);
                s.trashChecks.set(checks);
                s.history.set(hist);
            }
            // Has to follow history.set above, because it saves what the state holds.
            s.saveHistory();
            // Copies the result as it stands now, so the errors and freed bytes must be complete
            // before this point. The cleaning flag is released before runTrashQueue, which comes
            // last.
            auto finish = [self, result, uncounted] {
                if (!self)
                    return;
                self->cleaning.set(false);
                self->cleanStatus.set(QString());
                self->cleanResult.set(result);
                // Takes back the bytes of items whose origin has a history entry. With 500 bytes
                // freed, 200 of them without an entry, this passes 200 - 500 = -300.
                self->addFreed(uncounted - result.freed);
                self->measureTrash();
                self->refreshVolumes();
                // Items collected while this held the cleaning flag go now.
                self->runTrashQueue();
            };
            // When the home Trash is part of the scanned tree, that folder is refreshed first and
            // the cleaning flag stays set meanwhile. Otherwise finish has to be called directly,
            // or the flag would never be released.
            if (FileNode* trashNode = s.nodeForPath(platform::homeTrashDir()))
                s.refresh(trashNode, finish);
            else
                finish();
        });
}

void AppState::deleteLastCleanupPermanently()
{
    if (!cleanResult() || cleanResult()->trashed.isEmpty())
        return;
    // The copy keeps the id of the shown result, so replacing that result later does not present
    // its freed bytes as those of a new run.
    CleanResult copy = *cleanResult();
    QStringList paths;
    for (const QUrl& u : copy.trashed)
        paths.append(u.toLocalFile());
    QPointer<AppState> self(this);
    whenFinished(this,
                 QtConcurrent::run([paths] {
                     QStringList errors;
                     const QStringList present = stillPresent(paths);
                     try {
                         if (!present.isEmpty())
                             Cleaner::deleteFromTrash(present);
                     } catch (const CleanError& e) {
                         errors = {e.description()};
                     }
                     // Each path is looked at again, so every item left behind is named in
                     // addition to a thrown error. The name is what follows the last slash:
                     // "/a/b.txt" gives "b.txt".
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
                     QList<RemovedItem> rem = self->removed();
                     // These items can no longer be put back, so they leave the removed list.
                     rem.erase(std::remove_if(rem.begin(), rem.end(),
                                              [&](const RemovedItem& r) {
                                                  return r.trashURL && copy.trashed.contains(*r.trashURL);
                                              }),
                               rem.end());
                     self->removed.set(rem);
                     // With this list empty, a second call for the same result returns at the
                     // first check.
                     copy.trashed.clear();
                     copy.permanentlyDeleted = true;
                     self->cleanResult.set(copy);
                     self->refreshVolumes();
                 });
}

}  // namespace korvane
