// The library scan: one run that reads the quota and storage saver, lists
// the library page by page, reads the items' details in chunks, looks the
// pictures over and reads the service's trash. The calls go one after the
// other on the main thread; a stop is honoured between pages, before each
// chunk and before the look-over, and still ends `done` with the trash read.
#include "model/photos/GooglePhotos.h"
#include "model/photos/PhotoChannel.h"
#include "model/photos/PhotoListing.h"
#include "model/photos/PhotoRequests.h"

#include <QPointer>
#include <type_traits>

namespace korvane {

namespace {

struct LibraryScan {
    QList<GPhotoItem> listed;
    QStringList ids;                  // the stored items' ids, in order
    QHash<QString, qsizetype> where;  // id -> position in the stored list
    qsizetype next = 0;               // first id of the next details chunk
};

QString scanListingLine(qsizetype n)
{
    return QStringLiteral("Listing your library… ") + photoNumber(n) + QStringLiteral(" so far");
}

QString scanSizesLine(qsizetype done, qsizetype total)
{
    return QStringLiteral("Reading sizes… ") + photoNumber(done) + QStringLiteral(" of ") + photoNumber(total);
}

void scanFail(GooglePhotos* gp, const QString& sentence)
{
    gp->state.set(GooglePhotos::State::failed(sentence));
}

// Hands the step's value to `ok` on the main thread, or ends the scan
// `failed` with the step's sentence.
template <typename T, typename Ok>
void scanThen(GooglePhotos* gp, QFuture<T> step, Ok ok)
{
    step.then(gp,
              [gp, ok](QFuture<T> done) {
                  if constexpr (std::is_void_v<T>) {
                      try {
                          done.waitForFinished();  // rethrows the step's failure
                      } catch (...) {
                          scanFail(gp, describePhotoFailure(std::current_exception()));
                          return;
                      }
                      ok();
                  } else {
                      std::optional<T> value;
                      try {
                          value = done.result();
                      } catch (...) {
                          scanFail(gp, describePhotoFailure(std::current_exception()));
                          return;
                      }
                      ok(std::move(*value));
                  }
              })
        .onCanceled(gp, [gp] { scanFail(gp, QStringLiteral("Google Photos didn't answer: the call was stopped.")); });
}

void scanFinish(GooglePhotos* gp)
{
    gp->readBin().then(gp, [gp] { gp->state.set(GooglePhotos::State::of(GooglePhotos::Phase::Done)); });
}

void scanLookOver(GooglePhotos* gp)
{
    if (gp->stopping) {
        scanFinish(gp);
        return;
    }
    scanThen(gp, gp->lookAtPhotos(), [gp] { scanFinish(gp); });
}

void scanMergeDetails(GooglePhotos* gp, LibraryScan& s, const QHash<QString, PhotoListing::Details>& details)
{
    gp->items.update([&](QList<GPhotoItem>& list) {
        for (auto it = details.cbegin(); it != details.cend(); ++it) {
            qsizetype at = s.where.value(it.key(), -1);
            if (at < 0 || at >= list.size() || list[at].id != it.key()) {
                // The list changed under the scan (items trashed meanwhile): look the id up.
                at = -1;
                for (qsizetype i = 0; i < list.size(); ++i)
                    if (list[i].id == it.key()) {
                        at = i;
                        break;
                    }
                if (at < 0)
                    continue;
            }
            GPhotoItem& item = list[at];
            item.fileName = it->fileName;
            item.size = it->size;
            item.spaceTaken = it->spaceTaken;
            item.isOriginalQuality = it->original;
        }
    });
}

void scanDetails(GooglePhotos* gp, std::shared_ptr<LibraryScan> s)
{
    if (s->next >= s->ids.size() || gp->stopping) {
        scanLookOver(gp);
        return;
    }
    const qsizetype end = std::min<qsizetype>(s->next + GooglePhotos::kDetailsChunk, s->ids.size());
    const QStringList chunk = s->ids.mid(s->next, end - s->next);
    scanThen(gp, gp->channel().call(PhotoRequests::kDetails, PhotoRequests::details(chunk)),
             [gp, s, end](const QJsonValue& answer) {
                 scanMergeDetails(gp, *s, PhotoListing::readDetails(answer));
                 s->next = end;
                 gp->state.set(GooglePhotos::State::scanning(scanSizesLine(end, s->ids.size())));
                 scanDetails(gp, s);
             });
}

void scanStoreListing(GooglePhotos* gp, std::shared_ptr<LibraryScan> s)
{
    QList<GPhotoItem> unique;
    unique.reserve(s->listed.size());
    s->ids.reserve(s->listed.size());
    s->where.reserve(s->listed.size());
    for (GPhotoItem& item : s->listed) {
        if (s->where.contains(item.id))
            continue;  // listed again on a later page: the first place holds
        s->where.insert(item.id, unique.size());
        s->ids.append(item.id);
        unique.append(std::move(item));
    }
    s->listed = {};
    gp->items.set(std::move(unique));
    scanDetails(gp, s);
}

void scanListPage(GooglePhotos* gp, std::shared_ptr<LibraryScan> s, std::optional<QString> token)
{
    scanThen(gp, gp->channel().call(PhotoListing::kList, PhotoListing::listRequest(token)),
             [gp, s](const QJsonValue& answer) {
                 PhotoListing::Page page = PhotoListing::readPage(answer);
                 s->listed.append(std::move(page.items));
                 gp->state.set(GooglePhotos::State::scanning(scanListingLine(s->listed.size())));
                 if (page.next && !gp->stopping)
                     scanListPage(gp, s, page.next);
                 else
                     scanStoreListing(gp, s);
             });
}

}  // namespace

void GooglePhotos::scan()
{
    if (state().phase == Phase::Scanning)
        return;
    stopping = false;
    items.set({});
    report.set(std::nullopt);
    duplicates.set({});
    selected.set({});
    trashNote.set(std::nullopt);
    macMatches.set(std::nullopt);
    matchTicked.set({});
    state.set(State::scanning(QStringLiteral("Starting…")));

    auto s = std::make_shared<LibraryScan>();
    QFuture<void> page = m_services.ensurePhotosPage ? m_services.ensurePhotosPage() : QtFuture::makeReadyFuture();
    scanThen(this, page, [this, s] {
        scanThen(this, readQuota(), [this, s](std::optional<Quota> q) {
            quota.set(q);
            // A failed read is no reason to stop: the value is just unknown.
            readStorageSaver()
                .onFailed(this, [] { return std::optional<bool>(); })
                .then(this,
                      [this, s](std::optional<bool> on) {
                          storageSaver.set(on);
                          scanListPage(this, s, std::nullopt);
                      })
                .onCanceled(this, [this, s] {
                    storageSaver.set(std::nullopt);
                    scanListPage(this, s, std::nullopt);
                });
        });
    });
}

}  // namespace korvane
