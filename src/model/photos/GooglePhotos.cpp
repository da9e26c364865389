/*
 * Fills in the model's default services, keeps an id index over the listed items and carries out
 * the look-over. lookAtPhotos() fetches the previews missing from the cache batch by batch,
 * analyseAfterPreviews() then compares the pictures on a worker thread, and settleLookOver() picks
 * keepers and publishes report, copies and ticks. One PhotoLookOver record travels through the
 * preview steps and holds the promise behind the returned future. A stop is noticed between
 * batches through `stopping`, and during the analysis through the shared PhotoRun. Small helpers
 * for numbers, error texts and single JSON values come first.
 */
#include "model/photos/GooglePhotos.h"

#include "model/photos/FolderPhotos.h"
#include "model/photos/PhotoChannel.h"
#include "model/photos/PhotoCopies.h"
#include "model/photos/PhotoPool.h"
#include "model/photos/PhotoRun.h"
#include "model/photos/PreviewCache.h"
#include "model/photos/PreviewSession.h"
#include "platform/UserFolders.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QPromise>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace korvane {

QString photoNumber(qint64 n)
{
    return QLocale().toString(qlonglong(n));
}

// Rethrows the stored error to learn its type. The pointer must hold an exception, as rethrowing a
// null one is undefined.
QString describePhotoFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const GooglePhotosFailure& f) {
        return f.text();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Something went wrong.");
    }
}

std::optional<QJsonValue> jsonFragment(const QString& text, QString* error)
{
    // The document reader takes only lists and objects at the top: read the
    // text as the one element of a list.
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("\n]"), &parse);
    // The wrapping alone would let "1, 2" through as two elements and empty text as none, so
    // exactly one is demanded.
    if (parse.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) {
        if (error)
            *error = parse.error != QJsonParseError::NoError ? parse.errorString()
                     : doc.array().isEmpty()                 ? QStringLiteral("no value")
                                                             : QStringLiteral("more than one value");
        return std::nullopt;
    }
    return doc.array().first();
}

QString jsonText(const QJsonValue& value)
{
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // A plain value can't be a document by itself, so it is written inside a list and the brackets
    // cut off: ["a"] becomes "a" with its quotes.
    const QString list = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    return list.mid(1, list.size() - 2);
}

GooglePhotos::GooglePhotos(Services services, QObject* parent)
    : StateNotifier(parent), m_services(std::move(services))
{
    if (!m_services.previews)
        m_services.previews = std::make_shared<GooglePreviews>();
    if (!m_services.macFolders)
        m_services.macFolders = [] {
            using platform::UserFolder;
            QStringList out;
            // Two of these folders may be set to the same path; it is then listed once, at its
            // first place.
            for (UserFolder f : {UserFolder::Pictures, UserFolder::Desktop, UserFolder::Downloads, UserFolder::Documents})
                if (const QString p = platform::userFolder(f); !p.isEmpty() && !out.contains(p))
                    out << p;
            return out;
        };
    if (!m_services.moveToTrash)
        m_services.moveToTrash = [](const QString& path) { return platform::moveToTrash(QFile::encodeName(path), {}); };
    // Raises the version that derived() compares. Being connected in the constructor, it runs
    // before slots connected to the model later, so those already get a fresh index.
    connect(this, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &items)
            ++m_itemsVersion;
    });
}

GooglePhotos::~GooglePhotos()
{
    // The worker shares ownership of the run, so cancelling here only asks it to end; the record
    // outlives this object if need be.
    if (run)
        run->cancel();
}

PhotoChannel& GooglePhotos::channel() const
{
    // Unlike the services given defaults in the constructor, the channel has none and must have
    // been supplied.
    return *m_services.channel;
}

void GooglePhotos::stop()
{
    // The flag ends the preview batches and the cancel reaches an analysis under way; which of the
    // two applies depends on how far the look-over has come.
    stopping = true;
    if (run)
        run->cancel();
}

const GooglePhotos::Derived& GooglePhotos::derived() const
{
    if (!m_derived)
        m_derived = std::make_unique<Derived>();
    // A new record starts at the highest version number while the count starts at 0, so the first
    // call builds the index. Replacing the whole record also drops the estimate and the big items
    // worked out from the old list.
    if (m_derived->version != m_itemsVersion) {
        *m_derived = Derived{};
        m_derived->version = m_itemsVersion;
        const QList<GPhotoItem>& list = items();
        m_derived->index.reserve(list.size());
        for (qsizetype i = 0; i < list.size(); ++i)
            if (!m_derived->index.contains(list[i].id))  // the first one listed wins
                m_derived->index.insert(list[i].id, i);
    }
    return *m_derived;
}

const GPhotoItem* GooglePhotos::byID(const QString& id) const
{
    const Derived& d = derived();
    const auto it = d.index.constFind(id);
    // Points into the current list, so the result must not be kept across a change of `items`.
    return it == d.index.cend() ? nullptr : &items()[*it];
}

std::unique_ptr<PreviewSession> GooglePhotos::previewSession() const
{
    auto session = PreviewSession::withCookiesOf(&m_services.cookies, m_services.pageFetch);
    session->setTimeoutForTests(m_services.previewTimeoutMs);
    return session;
}

PhotoItem GooglePhotos::photoItem(const GPhotoItem& g)
{
    PhotoItem p;
    p.id = g.id;
    p.name = g.fileName.value_or(QString());
    p.date = g.taken;
    // Space taken wins even when it is 0; the file size counts only when the space taken is
    // unknown.
    p.size = g.spaceTaken ? *g.spaceTaken : g.size.value_or(0);
    p.width = g.width;
    p.height = g.height;
    // Wider than the check for local files: "my screenshot 2.png" counts here although the word is
    // neither at the start nor followed by an underscore.
    p.isScreenshot = FolderPhotos::isScreenshot(p.name) || p.name.toLower().contains(QLatin1String("screenshot"));
    p.isFavorite = g.isFavorite;
    p.isVideo = g.duration.has_value();
    p.duration = g.duration.value_or(0);
    return p;
}

// ---- the look-over run ----

struct PhotoLookOver {
    QPromise<void> promise;
    std::unique_ptr<PreviewSession> session;
    QList<GPhotoItem> missing;
    int total = 0;
    // Starts at the number of previews already cached and grows by whole batches, failed fetches
    // included.
    int handled = 0;
    int failures = 0;
    qsizetype next = 0;
};

namespace {

QString downloadLine(int handled, int total)
{
    return QStringLiteral("Downloading small previews… ") + photoNumber(handled) + QStringLiteral(" of ")
           + photoNumber(total);
}

struct LookOverResult {
    PhotoReport report;
    QList<PhotoGroup> copies;
};

// Finds copies among the stills and look-alikes among all items, then takes the pictures found as
// copies out of the look-alike groups so that none is offered twice. If A, B and C look alike and
// A and B are copies, only C is left and the group is dropped, since a group needs two.
LookOverResult analyseLibrary(const QList<PhotoItem>& all, std::shared_ptr<PhotoSource> source,
                              std::shared_ptr<PhotoRun> run, PhotoAnalyzer::Options options)
{
    QList<PhotoItem> stills;
    for (const PhotoItem& p : all)
        if (!p.isVideo)
            stills.append(p);
    LookOverResult out;
    out.copies = PhotoCopies::findDuplicates(stills, *source, *run);
    out.report = PhotoAnalyzer::analyze(all, *source, *run, options);
    QSet<QString> inCopies;
    for (const PhotoGroup& g : out.copies)
        for (const PhotoItem& p : g.items)
            inCopies.insert(p.id);
    QList<PhotoGroup> similar;
    for (const PhotoGroup& g : out.report.similar) {
        QList<PhotoItem> rest;
        for (const PhotoItem& p : g.items)
            if (!inCopies.contains(p.id))
                rest.append(p);
        if (rest.size() >= 2)
            similar.append(PhotoGroup(rest));
    }
    out.report.similar = similar;
    return out;
}

}  // namespace

QFuture<void> GooglePhotos::lookAtPhotos()
{
    auto look = std::make_shared<PhotoLookOver>();
    look->promise.start();
    QFuture<void> out = look->promise.future();
    const QList<GPhotoItem>& all = items();
    look->total = int(all.size());
    for (const GPhotoItem& item : all)
        if (!PreviewCache::has(item.id))
            look->missing.append(item);
    look->handled = look->total - int(look->missing.size());
    look->session = previewSession();
    state.set(State::scanning(downloadLine(look->handled, look->total)));

    // The function holds only a weak pointer to itself, as a strong one would be a cycle that
    // never frees it. The strong copies in the pending fetch callbacks keep it alive between
    // batches.
    auto step = std::make_shared<std::function<void()>>();
    *step = [this, look, weak = std::weak_ptr<std::function<void()>>(step), guard = QPointer<GooglePhotos>(this)] {
        const auto step = weak.lock();
        if (!guard)
            return;
        if (look->next >= look->missing.size()) {
            // Failures are measured against the whole library, not just the missing previews. With
            // 10 items, 6 failures end the run; with 100 items and 20 missing, even 20 failures
            // let the analysis go ahead.
            if (!look->missing.isEmpty() && look->failures > look->total / 2 && look->failures >= 6) {
                look->promise.setException(std::make_exception_ptr(GooglePhotosFailure(
                    QStringLiteral("Google Photos didn't send the previews (") + QString::number(look->failures)
                    + QStringLiteral(" of ") + QString::number(look->total)
                    + QStringLiteral(" failed). Try Scan Again."))));
                look->promise.finish();
                return;
            }
            analyseAfterPreviews(look);
            return;
        }
        if (stopping) {
            look->promise.finish();
            return;
        }
        const qsizetype end = std::min(look->next + kPreviewBatch, look->missing.size());
        // Shared by the callbacks of one batch; the one that brings it to 0 starts the next. 14
        // missing previews thus go out as 6, 6 and 2.
        auto pending = std::make_shared<int>(int(end - look->next));
        const int batch = *pending;
        for (qsizetype i = look->next; i < end; ++i) {
            const QString id = look->missing[i].id;
            // Checking and storing the bytes happens on the photo pool, the counting back on the
            // main thread. A cancelled fetch is turned into a plain failure, because otherwise the
            // batch's count would never reach 0.
            look->session->fetch(look->missing[i], kPreviewSize)
                .then(photoPool(), [id](const QByteArray& bytes) { return !bytes.isEmpty() && PreviewCache::store(id, bytes); })
                .onCanceled([] { return false; })
                .then(this, [this, look, step, pending, batch](bool ok) {
                    if (!ok)
                        ++look->failures;
                    if (--*pending > 0)
                        return;
                    look->handled += batch;
                    state.set(State::scanning(downloadLine(look->handled, look->total)));
                    (*step)();
                });
        }
        look->next = end;
    };
    (*step)();
    return out;
}

QFuture<void> GooglePhotos::analyseAfterPreviews(const std::shared_ptr<PhotoLookOver>& look)
{
    look->session.reset();
    // A stop during the last batch is caught here, because the step looks for the end of the list
    // before it looks at `stopping`.
    if (stopping) {
        look->promise.finish();
        return look->promise.future();
    }
    // The worker gets its own converted list, as `items` may only be touched on the main thread.
    QList<PhotoItem> mapped;
    mapped.reserve(items().size());
    for (const GPhotoItem& g : items())
        mapped.append(photoItem(g));
    run = std::make_shared<PhotoRun>();
    auto* progress = new QTimer(this);
    progress->setInterval(m_services.progressIntervalMs);
    connect(progress, &QTimer::timeout, this, [this, r = run] {
        const PhotoRun::Progress p = r->progress();
        // Before a total is known there is nothing to count against, so the last line stays.
        if (p.total >= 1)
            state.set(State::scanning(p.phase + QStringLiteral("… ") + photoNumber(p.done) + QStringLiteral(" of ")
                                      + photoNumber(p.total)));
    });
    progress->start();
    QFuture<LookOverResult> work = QtConcurrent::run(analyseLibrary, mapped, m_services.previews, run,
                                                     m_services.analyzer);
    work.then(this, [this, look, progress](LookOverResult result) {
        // The timer goes first, so that no late progress line overwrites the state after the
        // look-over has ended. Whatever the analysis returned is settled, without another look at
        // `stopping`.
        progress->stop();
        progress->deleteLater();
        run.reset();
        settleLookOver(std::move(result.report), std::move(result.copies));
        look->promise.finish();
    });
    return look->promise.future();
}

void GooglePhotos::settleLookOver(PhotoReport found, QList<PhotoGroup> copies)
{
    LookOverResult result{std::move(found), std::move(copies)};
    // Look-alike keepers by library size: the smallest copy stays (then the earliest).
    for (PhotoGroup& g : result.report.similar) {
        if (g.items.isEmpty())
            continue;
        if (g.items.size() == 1) {
            g.keeper = 0;
            continue;
        }
        // Here the file size comes before the space taken, the reverse of photoItem(). An item no
        // longer listed falls back to the size noted when the analysis began.
        auto bytesOf = [this](const PhotoItem& p) {
            const GPhotoItem* item = byID(p.id);
            if (item && item->size)
                return *item->size;
            if (item && item->spaceTaken)
                return *item->spaceTaken;
            return p.size;
        };
        // Of 2 MB, 1.5 MB from 2021 and 1.5 MB from 2019, the last one stays.
        const int best = PhotoGroup::bestIndex(g.items, [&](const PhotoItem& c, const PhotoItem& b) {
            const int64_t a = bytesOf(c), k = bytesOf(b);
            return a < k || (a == k && c.date < b.date);
        });
        g.keeper = best;
    }
    // A set, so a picture in several groups is ticked once. Copy groups keep the keeper they
    // arrived with, and a favourite is left unticked even when it isn't the keeper.
    QSet<QString> proposed;
    auto propose = [&proposed](const QList<PhotoGroup>& groups) {
        for (const PhotoGroup& g : groups)
            for (int i = 0; i < g.items.size(); ++i)
                if (i != g.keeper && !g.items[i].isFavorite)
                    proposed.insert(g.items[i].id);
    };
    propose(result.copies);
    propose(result.report.similar);
    // The ticks are set last, so whoever reacts to them finds the matching report and copies
    // already in place.
    report.set(result.report);
    duplicates.set(result.copies);
    selected.set(proposed);
}

}  // namespace korvane
