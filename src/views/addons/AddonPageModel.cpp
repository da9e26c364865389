/*
 * Runs the AI review of one add-on's code and decides which review and state the page shows.
 * setSource and setShown both lead to autoReviewIfNeeded, which starts a page-owned run when the
 * code hash is new; explain starts a host-owned run that can finish without the page. Both kinds
 * end in the same handler in runReview, which stores the result first and then updates the page if
 * it still exists.
 */
#include "views/addons/AddonPageModel.h"

#include "ai/AIError.h"
#include "model/addons/AddonExamples.h"
#include "model/addons/AddonHost.h"
#include "model/addons/AddonStore.h"

#include <QFutureWatcher>

namespace korvane {

namespace {

// A finished review goes where the add-on lives now: the examples' memory,
// or the host's record of that identifier with its other fields as they are
// now. A deleted add-on keeps it only on the page.
void storeAddonReview(AddonHost& host, const Addon& source, bool isExample, const AddonReview& review)
{
    if (isExample) {
        Addon reviewed = source;
        reviewed.review = review;
        AddonExamples::cacheReview(reviewed);
        return;
    }
    // The record is looked up by identifier at finish time, as it may have changed during the
    // review. Returning right after update avoids iterating further over a list that update may
    // have altered.
    for (const Addon& a : host.addons()) {
        if (a.id != source.id)
            continue;
        Addon updated = a;
        updated.review = review;
        host.update(updated);
        return;
    }
}

}  // namespace

AddonPageModel::AddonPageModel(AddonHost& host, QObject* parent) : QObject(parent), m_host(host) {}

AddonPageModel::~AddonPageModel()
{
    cancelAuto();
}

void AddonPageModel::setSource(const Addon& source, bool isExample)
{
    m_source = source;
    m_isExample = isExample;
    // Comes before the signal, so listeners already find Reviewing when a run has begun.
    autoReviewIfNeeded();
    Q_EMIT changed();
}

void AddonPageModel::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    if (!shown) {
        cancelAuto();
        // With the key kept, autoReviewIfNeeded would stop at the equal hash and the cancelled
        // review would not start again on the next show.
        m_autoKey.clear();
    } else {
        autoReviewIfNeeded();
    }
}

Addon AddonPageModel::addon() const
{
    Addon shown = m_source;
    if (m_freshReview && m_freshReview->codeHash == m_source.codeHash())
        shown.review = m_freshReview;
    return shown;
}

AddonPageModel::ReviewState AddonPageModel::reviewState() const
{
    if (m_reviewing)
        return ReviewState::Reviewing;
    // A current review wins over an error: when a rerun fails, the earlier review of the same code
    // stays on screen.
    if (addon().reviewIsCurrent())
        return ReviewState::Current;
    if (m_reviewError)
        return ReviewState::Failed;
    return ReviewState::None;
}

void AddonPageModel::autoReviewIfNeeded()
{
    if (!m_shown || m_source.id.isEmpty())
        return;
    const QString key = m_source.codeHash();
    if (key == m_autoKey)
        return;
    // A new key cancels the run of the previous one.
    cancelAuto();
    // Set even when no run is needed or the run later fails, so the same code is not retried
    // automatically while the page stays shown.
    m_autoKey = key;
    if (!addon().reviewIsCurrent())
        runReview(true);
}

void AddonPageModel::cancelAuto()
{
    if (!m_autoWatcher)
        return;
    QFutureWatcher<AddonReview>* watcher = m_autoWatcher;
    m_autoWatcher = nullptr;
    // Cutting the connection before cancelling keeps the finished handler from running, so its two
    // duties, deleting the watcher and clearing m_reviewing, are done here.
    disconnect(watcher, nullptr, this, nullptr);
    watcher->future().cancel();
    watcher->deleteLater();
    m_reviewing = false;
}

void AddonPageModel::explain()
{
    runReview(false);
}

void AddonPageModel::runReview(bool tied)
{
    m_reviewing = true;
    m_reviewError.reset();
    Q_EMIT changed();

    const Addon source = m_source;
    const bool isExample = m_isExample;
    QPointer<AddonPageModel> page(this);
    QPointer<AddonHost> host(&m_host);
    QFuture<AddonReview> future = m_host.review(source);
    // Untied reviews outlive the page: their watcher belongs to the host.
    // A tied one's watcher is the page's and goes with it or with its key.
    QObject* owner = tied ? static_cast<QObject*>(this) : static_cast<QObject*>(&m_host);
    auto* watcher = new QFutureWatcher<AddonReview>(owner);
    if (tied)
        m_autoWatcher = watcher;
    // Connected before setFuture, so a future that is already finished is still reported.
    connect(watcher, &QFutureWatcherBase::finished, owner, [watcher, page, host, source, isExample] {
        watcher->deleteLater();
        QFuture<AddonReview> f = watcher->future();
        std::optional<AddonReview> review;
        QString failure;
        try {
            // Rethrows an exception stored in the future, which is how a failed review reaches the
            // catch below.
            f.waitForFinished();
            if (f.resultCount() == 0)
                return;  // cancelled
            review = f.result();
        } catch (...) {
            failure = describeAIFailure(std::current_exception());
        }
        if (review && host)
            storeAddonReview(*host, source, isExample, *review);
        if (!page)
            return;
        if (review)
            page->m_freshReview = review;
        else
            page->m_reviewError = failure;
        page->m_reviewing = false;
        Q_EMIT page->changed();
    });
    watcher->setFuture(future);
}

void AddonPageModel::turnOff()
{
    m_host.setEnabled(m_source.id, false);
}

void AddonPageModel::confirmTurnOn()
{
    m_host.setEnabled(m_source.id, true);
}

QString AddonPageModel::installExample()
{
    // Taken from addon() rather than m_source, so a review obtained on this page is installed
    // along with the code.
    Addon installed = addon();
    installed.id = AddonStore::slug(installed.name);
    installed.createdAt = QDateTime::currentDateTimeUtc();
    installed.enabled = false;
    m_host.install(installed);
    return installed.id;
}

void AddonPageModel::remove()
{
    m_host.remove(m_source.id);
}

}  // namespace korvane
