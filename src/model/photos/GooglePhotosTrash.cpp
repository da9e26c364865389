// Moving items of the online library to the service's trash, and dropping
// them from every list of the model.
#include "model/photos/GooglePhotos.h"

#include "model/photos/PhotoChannel.h"
#include "model/photos/PhotoRequests.h"
#include "model/scan/Fmt.h"

namespace korvane {

namespace {

// State of one run, shared by its callbacks. `requested` holds copies, so the sizes are still
// there once the items leave the model.
struct TrashRun {
    QList<GPhotoItem> requested;
    QSet<QString> moved;
    qsizetype next = 0;
};

// Keeps the items not in `ids`; a group left with fewer than two goes; a
// remade group keeps its former keeper when that stays.
QList<PhotoGroup> trashClean(const QList<PhotoGroup>& groups, const QSet<QString>& ids)
{
    QList<PhotoGroup> out;
    for (const PhotoGroup& g : groups) {
        QList<PhotoItem> rest;
        for (const PhotoItem& p : g.items)
            if (!ids.contains(p.id))
                rest.append(p);
        if (rest.size() < 2)
            continue;
        // The keeper is remembered by id because positions shift. With A, B, C and keeper 2,
        // removing A leaves B, C, and C is found again at position 1.
        const QString keeperID = g.keeper >= 0 && g.keeper < g.items.size() ? g.items[g.keeper].id : QString();
        PhotoGroup remade(rest);
        for (int i = 0; i < rest.size(); ++i)
            if (rest[i].id == keeperID)
                remade.keeper = i;
        out.append(remade);
    }
    return out;
}

QList<PhotoItem> trashWithout(const QList<PhotoItem>& list, const QSet<QString>& ids)
{
    QList<PhotoItem> out;
    for (const PhotoItem& p : list)
        if (!ids.contains(p.id))
            out.append(p);
    return out;
}

}  // namespace

// Sends the items in batches, each after the answer to the one before, and ends in finishTrash
// whether the run completes or a batch fails. Ids that aren't in the library are dropped first,
// and nothing starts if none is left or another run is going.
void GooglePhotos::trash(const QStringList& ids)
{
    auto job = std::make_shared<TrashRun>();
    for (const QString& id : ids)
        if (const GPhotoItem* item = byID(id))
            job->requested.append(*item);
    if (job->requested.isEmpty() || trashing())
        return;
    trashing.set(true);
    trashNote.set(std::nullopt);

    // Held together as in readBin: weak inside the function, strong in the callbacks of the
    // pending call.
    auto step = std::make_shared<std::function<void()>>();
    *step = [this, job, weak = std::weak_ptr<std::function<void()>>(step)] {
        const auto step = weak.lock();
        if (job->next >= job->requested.size()) {
            finishTrash(job->requested, job->moved, {});
            return;
        }
        const qsizetype end = std::min(job->next + kTrashBatch, job->requested.size());
        QStringList batch;
        for (qsizetype i = job->next; i < end; ++i)
            batch << job->requested[i].id;
        job->next = end;
        whenAnswered(
            this, channel().call(PhotoRequests::kTrash, PhotoRequests::trash(batch)),
            [job, step, batch](const QJsonValue&) {
                // Recorded only once the service has answered, so after a failure `moved` holds
                // exactly the batches that went through.
                for (const QString& id : batch)
                    job->moved.insert(id);
                (*step)();
            },
            [this, job, step](const QString& error) {
                // A failed batch ends the run; the remaining ones are not sent.
                finishTrash(job->requested, job->moved, error);
            });
    };
    (*step)();
}

// Drops the moved items from the model even after an error, since the earlier batches did go
// through. The note waits until the trash has been read again.
void GooglePhotos::finishTrash(const QList<GPhotoItem>& requested, const QSet<QString>& moved, const QString& error)
{
    int64_t bytes = 0;
    for (const GPhotoItem& item : requested)
        if (moved.contains(item.id))
            bytes += item.bytes();
    forget(moved);
    // The lambda runs after this call has returned, so it captures values and not the reference
    // parameters. readBin finishes on failure too, which is what lets `trashing` be cleared either
    // way.
    readBin().then(this, [this, count = moved.size(), bytes, error] {
        trashing.set(false);
        if (error.isEmpty()) {
            trashNote.set(photoNumber(count) + QStringLiteral(" moved to Google Photos' trash (") + Fmt::bytes(bytes)
                          + QStringLiteral("). They still count against your storage until you empty the trash."));
            return;
        }
        QString note = QStringLiteral("Stopped: ") + error;
        if (count > 0)
            note += QLatin1Char(' ') + photoNumber(count) + QStringLiteral(" went to the trash before that.");
        trashNote.set(note);
    });
}

// Takes the ids out of each list that may show them, so no view offers an item that has already
// gone to the trash.
void GooglePhotos::forget(const QSet<QString>& ids)
{
    if (ids.isEmpty())
        return;
    QList<GPhotoItem> kept;
    kept.reserve(items().size());
    for (const GPhotoItem& item : items())
        if (!ids.contains(item.id))
            kept.append(item);
    items.set(kept);
    selected.set(selected() - ids);
    // Matches are dropped by their online id, but ticks are stored by the match's own id. The
    // ticks are therefore intersected with the ids that remain, where `selected` could simply
    // subtract.
    if (macMatches()) {
        QList<MacMatch> rest;
        QSet<QString> restIDs;
        for (const MacMatch& m : *macMatches())
            if (!ids.contains(m.googleID)) {
                rest.append(m);
                restIDs.insert(m.id);
            }
        macMatches.set(rest);
        matchTicked.set(matchTicked() & restIDs);
    }
    duplicates.set(trashClean(duplicates(), ids));
    if (report()) {
        // Edited as a copy and put back with a single set, so the report is never seen half
        // updated.
        PhotoReport r = *report();
        r.similar = trashClean(r.similar, ids);
        r.screenshots = trashWithout(r.screenshots, ids);
        r.failed = trashWithout(r.failed, ids);
        r.videos = trashWithout(r.videos, ids);
        report.set(r);
    }
}

}  // namespace korvane
