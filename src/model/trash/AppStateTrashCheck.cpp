// The risk check of the Trash items: a local look at every item not yet
// examined, then the AI's second look in batches of at most 60, one batch
// at a time. Only verdicts other than ok are kept.
#include "ai/AIBackend.h"
#include "ai/AppSettings.h"
#include "model/cleanup/RiskScan.h"
#include "model/cleanup/SafetyCheck.h"
#include "model/state/AppState.h"
#include "model/state/FutureWatch.h"
#include "model/trash/TrashCheckPrompt.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace korvane {

namespace {

// Each pass warns about last copies at once, gathers a batch of unexamined items and inspects them
// on a pool thread. The backend, if there is one, is then given the local findings and can raise a
// risk but not lower it. With or without a usable answer, the pass ends in the same store step,
// which saves the verdicts and starts the next pass. Two pieces of shared state steer this:
// trashChecked keeps an item from being examined again, and trashChecking keeps passes from
// overlapping.
constexpr int kBatch = 60;
const QString kLastCopy = QStringLiteral(
    "You shrunk this file, but the smaller version isn't where Korvane left it. This may be the only copy.");

// The size is part of the key, so an item whose size changes at the same path, say from 100 to 250
// bytes, counts as new and is examined again.
QString checkKey(const TrashItem& item)
{
    return item.path() + QLatin1Char('|') + QString::number(item.node ? item.node->size : 0);
}

}  // namespace

// Calls itself again through store: 150 new items go as 60, 60 and 30, and a fourth call finds an
// empty batch and stops.
void AppState::checkTrashItems()
{
    const QList<TrashItem> items = trashItems();
    auto checks = trashChecks();
    QList<TrashItem> batch;
    for (const TrashItem& item : items) {
        if (isLastCopyAfterShrinking(item)) {
            checks.insert(item.path(), {Risk::Warn, kLastCopy});
            continue;
        }
        // A full batch doesn't end the loop, because last copies further down the list still need
        // their warning.
        if (batch.size() < kBatch && item.node && !trashChecked.contains(checkKey(item)) && !shrunkOriginal(item))
            batch.append(item);
    }
    // Set before the early return, so last-copy warnings appear even while another batch is
    // running.
    trashChecks.set(checks);
    if (batch.isEmpty() || trashChecking())
        return;

    // Marked before the work starts: the next pass then skips these items even if the backend
    // fails.
    for (const TrashItem& item : std::as_const(batch))
        trashChecked.insert(checkKey(item));
    trashChecking.set(true);
    std::shared_ptr<AIBackend> backend;
    if (!m_services.noAI) {
        try {
            backend = makeTrashBackend ? makeTrashBackend() : m_services.makeBackend();
        } catch (...) {
            backend.reset();  // no AI connection: the local verdicts stand
        }
    }

    QPointer<AppState> self(this);
    auto store = [self, batch](const std::vector<CleanJob>& jobs) {
        if (!self)
            return;
        // Read afresh, since the verdicts may have changed while the batch was away.
        auto checks = self->trashChecks();
        // Job i belongs to batch item i, because the worker adds one job per item in order.
        for (size_t i = 0; i < jobs.size() && i < size_t(batch.size()); ++i) {
            if (jobs[i].risk != Risk::Ok)
                checks.insert(batch[int(i)].path(),
                              {jobs[i].risk, jobs[i].warnings.isEmpty() ? QString() : jobs[i].warnings.first()});
        }
        self->trashChecks.set(checks);
        // Must be cleared before the call below, which would otherwise return at its trashChecking
        // test.
        self->trashChecking.set(false);
        self->checkTrashItems();
    };

    whenFinished(this,
                 QtConcurrent::run([batch] {
                     std::vector<CleanJob> jobs;
                     for (const TrashItem& item : batch) {
                         CleanJob job;
                         job.id = QUuid::createUuid();
                         job.node = item.node;
                         job.tree = item.tree;
                         job.action = CleanAction::Trash;
                         job.title = item.node->name();
                         const RiskScan::Finding f = RiskScan::inspect(item.node, CleanAction::Trash);
                         job.risk = f.risk;
                         job.warnings = f.warnings;
                         // Lowered before the backend is asked, so its answer can still bring the
                         // item back to Danger.
                         if (job.risk == Risk::Danger && !RiskScan::isAlwaysDangerous(job))
                             job.risk = Risk::Warn;
                         jobs.push_back(job);
                     }
                     return jobs;
                 }),
                 [self, backend, store](std::vector<CleanJob> jobs) {
                     if (!self)
                         return;
                     if (!backend) {
                         store(jobs);
                         return;
                     }
                     QFuture<QByteArray> answer =
                         backend->complete(TrashCheckPrompt::system(), Prompts::safetyPrompt(jobs, true),
                                           Prompts::safetySchema(), QStringLiteral("low"));
                     // Both handlers run in the AppState's thread; a failed request stores the
                     // local verdicts, so the passes go on.
                     answer
                         .then(self.data(),
                               [jobs, store](const QByteArray& bytes) mutable {
                                   if (const auto report = SafetyReport::decode(bytes)) {
                                       for (const SafetyReport::Item& it : report->items) {
                                           // The index comes from the reply: with 60 jobs only 0
                                           // to 59 are used.
                                           if (it.index < 0 || it.index >= int64_t(jobs.size()))
                                               continue;
                                           CleanJob& job = jobs[size_t(it.index)];
                                           job.risk = std::max(job.risk, it.risk);
                                           const QString warning = it.warning.trimmed();
                                           // Replaces the local warnings, as store keeps just the
                                           // first; a blank one leaves them in place.
                                           if (it.risk != Risk::Ok && !warning.isEmpty())
                                               job.warnings = {warning};
                                       }
                                   }
                                   // Also reached when the reply can't be decoded, with the jobs
                                   // unchanged.
                                   store(jobs);
                               })
                         .onFailed(self.data(), [jobs, store] { store(jobs); });
                 });
}

}  // namespace korvane
