// The space the library takes online: the service's trash, storage saver,
// what compressing the original-quality items would free, and the largest
// items.
#include "model/photos/GooglePhotos.h"

#include "model/photos/FolderPhotos.h"
#include "model/photos/PhotoChannel.h"
#include "model/photos/PhotoRequests.h"
#include "model/scan/Fmt.h"

#include <QPromise>

namespace korvane {

namespace {

// State of one trash read, shared by the callbacks so that it outlives readBin itself.
struct BinRead {
    QPromise<void> promise;
    QStringList ids;
    qsizetype next = 0;
    int64_t bytes = 0;
};


}  // namespace

// Fetches the ids in the trash, then adds up their sizes chunk by chunk, one call at a time. A
// failed call also finishes the future normally and leaves `bin` empty, so callers check `bin`
// rather than catch an exception.
QFuture<void> GooglePhotos::readBin()
{
    auto read = std::make_shared<BinRead>();
    read->promise.start();
    QFuture<void> out = read->promise.future();
    auto fail = [this, read](const QString&) {
        bin.set(std::nullopt);
        read->promise.finish();
    };
    // The function captures itself weakly, since a strong capture would be a cycle that is never
    // freed. The callbacks of the pending call hold the strong reference that keeps it alive until
    // the answer.
    auto step = std::make_shared<std::function<void()>>();
    *step = [this, read, weak = std::weak_ptr<std::function<void()>>(step), fail] {
        const auto step = weak.lock();
        // An empty trash gets here on the first step and is published as zero items and zero
        // bytes, without a details call. That differs from an empty `bin`, which means the read
        // failed.
        if (read->next >= read->ids.size()) {
            bin.set(Bin{int(read->ids.size()), read->bytes});
            read->promise.finish();
            return;
        }
        const qsizetype end = std::min(read->next + kDetailsChunk, read->ids.size());
        const QStringList chunk = read->ids.mid(read->next, end - read->next);
        // Moved on before the call goes out, so the step run by the answer starts at the following
        // chunk.
        read->next = end;
        whenAnswered(
            this, channel().call(PhotoRequests::kDetails, PhotoRequests::details(chunk)),
            [read, step](const QJsonValue& answer) {
                read->bytes += PhotoRequests::detailsBytes(answer);
                (*step)();
            },
            [step, fail](const QString& e) {
                fail(e);
            });
    };
    whenAnswered(
        this, channel().call(PhotoRequests::kBinList, QJsonArray{QJsonValue()}),
        [read, step](const QJsonValue& answer) {
            read->ids = PhotoRequests::binIds(answer);
            (*step)();
        },
        [fail, step](const QString& e) {
            fail(e);
        });
    return out;
}

// A failed call skips the reading step and travels on in the returned future, so the caller has to
// handle it. The same holds for readQuota.
QFuture<std::optional<bool>> GooglePhotos::readStorageSaver()
{
    return channel().call(PhotoRequests::kSaverRead, QJsonArray()).then([](const QJsonValue& answer) {
        return PhotoRequests::storageSaver(answer);
    });
}

QFuture<std::optional<GooglePhotos::Quota>> GooglePhotos::readQuota()
{
    return channel().call(PhotoRequests::kQuota, QJsonArray()).then([](const QJsonValue& answer) {
        return PhotoRequests::quota(answer);
    });
}

// Sends the change, then reads the setting back and reports what that read says, not what was
// asked for. Each way out clears savingSetting, or later calls would be turned away.
void GooglePhotos::turnOnStorageSaver()
{
    if (savingSetting())
        return;
    savingSetting.set(true);
    auto failed = [this](const QString& e) {
        trashNote.set(QStringLiteral("Couldn't change the setting: ") + e);
        savingSetting.set(false);
    };
    whenAnswered(
        this, channel().call(PhotoRequests::kSaverSet, PhotoRequests::saverOn()),
        [this, failed](const QJsonValue&) {
            // Takes the future instead of its value: a continuation taking the value would be
            // skipped when the read fails, and savingSetting would stay true.
            readStorageSaver().then(this, [this, failed](QFuture<std::optional<bool>> f) {
                std::optional<bool> on;
                try {
                    on = f.result();
                } catch (...) {
                    failed(describePhotoFailure(std::current_exception()));
                    return;
                }
                storageSaver.set(on);
                // An unknown setting counts as not confirmed.
                trashNote.set(on.value_or(false)
                                  ? QStringLiteral("Storage saver is on: new photos and videos are uploaded at a smaller size.")
                                  : QStringLiteral("Google didn't confirm the change. Try again, or open Google Photos' settings."));
                savingSetting.set(false);
            });
        },
        failed);
}

void GooglePhotos::emptyBin()
{
    if (emptyingBin())
        return;
    emptyingBin.set(true);
    // Remembered now because the readBin below replaces `bin`, and the note needs the size from
    // before.
    const bool known = bin().has_value();
    const int64_t before = known ? bin()->bytes : 0;
    whenAnswered(
        this, channel().call(PhotoRequests::kEmptyBin, QJsonArray()),
        [this, known, before](const QJsonValue&) {
            readBin().then(this, [this, known, before] {
                // Success is reported only after a fresh read that found no items; a read that
                // failed doesn't count as one.
                if (!bin() || bin()->count != 0)
                    trashNote.set(QStringLiteral("Google didn't empty the trash. Try again in a moment."));
                else if (known)
                    trashNote.set(QStringLiteral("Trash emptied: ") + Fmt::bytes(before)
                                  + QStringLiteral(" of your Google storage is free again."));
                else
                    trashNote.set(QStringLiteral("Trash emptied."));
                // emptyingBin stays true until the quota is in as well. If that read fails, the
                // quota becomes unknown rather than keeping the figure from before the emptying.
                readQuota().then(this, [this](QFuture<std::optional<Quota>> f) {
                    try {
                        quota.set(f.result());
                    } catch (...) {
                        quota.set(std::nullopt);
                    }
                    emptyingBin.set(false);
                });
            });
        },
        [this](const QString& e) {
            trashNote.set(QStringLiteral("Couldn't empty the trash: ") + e);
            emptyingBin.set(false);
        });
}

// Works out the sum once and keeps it in m_derived, from where later calls return it as long as
// derived() still holds it.
GooglePhotos::CompressEstimate GooglePhotos::compressEstimate() const
{
    const Derived& d = derived();
    if (d.estimate)
        return *d.estimate;
    CompressEstimate e;
    double frees = 0;
    for (const GPhotoItem& item : items()) {
        // Unknown quality or unknown space leaves an item out altogether, so the estimate covers
        // only what is known.
        if (item.isOriginalQuality != true || !item.spaceTaken || *item.spaceTaken <= 0)
            continue;
        if (item.fileName.value_or(QString()).startsWith(QLatin1String("PXL_")))
            continue;
        const int64_t space = *item.spaceTaken;
        // Items already within the limits below still count here and in `takes`, though they add
        // nothing to `frees`.
        ++e.count;
        e.takes += space;
        const double w = item.width, h = item.height;
        if (!item.duration) {
            const double pixels = w * h;
            // Assumes space shrinks in step with the pixel count. A photo of 8000 x 4000 has 32
            // million pixels, so half its space is freed; one of exactly 16 million frees nothing.
            if (pixels > 16'000'000)
                frees += double(space) * (1.0 - 16'000'000 / pixels);
        } else {
            // The shorter side makes upright and wide videos count alike. At 3840 x 2160 the scale
            // is 1080 / 2160 = 0.5 each way, a quarter of the pixels, so three quarters of the
            // space is freed.
            const double shorter = std::min(w, h);
            if (shorter > 1080)
                frees += double(space) * (1.0 - (1080 / shorter) * (1080 / shorter));
        }
    }
    e.frees = int64_t(frees);
    m_derived->estimate = e;
    return e;
}

QList<PhotoItem> GooglePhotos::bigItems() const
{
    const Derived& d = derived();
    if (d.big)
        return *d.big;
    // Sorts pointers into items() to avoid copying whole items, so that list must not change until
    // `out` is built.
    QList<const GPhotoItem*> sized;
    for (const GPhotoItem& item : items()) {
        // The size is used only when spaceTaken is unknown. A known spaceTaken of 0 is not
        // replaced by it, and such an item is left out.
        const std::optional<int64_t> bytes = item.spaceTaken ? item.spaceTaken : item.size;
        if (bytes && *bytes > 0)
            sized.append(&item);
    }
    // Reading `size` unchecked is fine here, because the loop above let in only items with one of
    // the two values.
    auto bytesOf = [](const GPhotoItem* i) { return i->spaceTaken ? *i->spaceTaken : *i->size; };
    std::stable_sort(sized.begin(), sized.end(),
                     [&](const GPhotoItem* a, const GPhotoItem* b) { return bytesOf(a) > bytesOf(b); });
    // Cut after sorting, so the 300 largest remain; equal sizes keep their library order.
    if (sized.size() > 300)
        sized.resize(300);
    QList<PhotoItem> out;
    out.reserve(sized.size());
    for (const GPhotoItem* item : sized)
        out.append(photoItem(*item));
    m_derived->big = out;
    return out;
}

}  // namespace korvane
