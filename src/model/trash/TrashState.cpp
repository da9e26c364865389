// Measuring the Trash, the risk check of its items and telling kept
// originals of shrunk files apart. The check is a local look at every item
// not yet examined, then the AI's second look in batches of at most 60, one
// batch at a time; only verdicts other than ok are kept.
#include "model/trash/TrashState.h"

#include "ai/AIBackend.h"
#include "ai/AppSettings.h"
#include "model/cleanup/RiskScan.h"
#include "model/cleanup/SafetyCheck.h"
#include "model/state/FeatureContext.h"
#include "model/state/FutureWatch.h"
#include "model/trash/TrashCheckPrompt.h"
#include "platform/NoReplaceMove.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace korvane {

namespace {

constexpr int kBatch = 60;
const QString kLastCopy = QStringLiteral(
    "You shrunk this file, but the smaller version isn't where Korvane left it. This may be the only copy.");

QString checkKey(const TrashItem& item)
{
    return item.path() + QLatin1Char('|') + QString::number(item.node ? item.node->size : 0);
}

// The latest unrestored history entry placing something at a Trash path.
const HistoryEntry* latestFor(const QList<HistoryEntry>& history, const QString& trashPath)
{
    for (auto it = history.crbegin(); it != history.crend(); ++it) {
        if (it->trashPath && *it->trashPath == trashPath && !it->restored)
            return &*it;
    }
    return nullptr;
}
}  // namespace

TrashState::TrashState(FeatureContext& context, AdvisorState& advisor, CloudState& cloud)
    : FeatureState(context), m_advisor(advisor), m_cloud(cloud)
{
}

TrashState::~TrashState() = default;

void TrashState::reset()
{
    collector.set({});
    removed.set({});
    cleanResult.set(std::nullopt);
}

void TrashState::forget(const Covered& covered)
{
    QList<FileNode*> kept;
    for (FileNode* n : collector()) {
        if (!covered(n))
            kept.append(n);
    }
    collector.set(kept);
}

void TrashState::heldNodes(QList<FileNode*>& out) const
{
    out.append(collector());
}

void TrashState::countCleanResult(StateNotifier& owner, const std::optional<CleanResult>& v)
{
    if (v)
        FeatureContext::of(owner).countFreed(*v);
}

std::optional<HistoryEntry> TrashState::shrunkOriginal(const TrashItem& item) const
{
    const QList<HistoryEntry> all = history();
    const HistoryEntry* e = latestFor(all, item.path());
    if (e && e->kind == HistoryEntry::Kind::Shrunk && e->replacement && platform::existsNoFollow(*e->replacement))
        return *e;
    return std::nullopt;
}

bool TrashState::isLastCopyAfterShrinking(const TrashItem& item) const
{
    const QList<HistoryEntry> all = history();
    const HistoryEntry* e = latestFor(all, item.path());
    return e && e->kind == HistoryEntry::Kind::Shrunk &&
           (!e->replacement || !platform::existsNoFollow(*e->replacement));
}

void TrashState::measureTrash()
{
    const int generation = ++m_generation;
    auto scan = context().services().scanTrash;
    const Self self(*this);
    whenFinished(notifier(), QtConcurrent::run([scan] { return scan(); }),
                 [self, generation](std::optional<QList<TrashItem>> listed) {
                     // An older measuring that ends late must not undo a newer one.
                     if (!self || generation != self->trash().m_generation)
                         return;
                     TrashState& trash = self->trash();
                     trash.trashUnreadable.set(!listed.has_value());
                     QList<TrashItem> items;
                     if (listed) {
                         items = *listed;
                     } else {
                         for (const RemovedItem& r : trash.inTrash()) {
                             TrashItem t;
                             t.url = *r.trashURL;
                             t.node = r.node;
                             t.tree = r.tree;
                             t.added = QDateTime::currentDateTime();
                             items.append(t);
                         }
                     }
                     int64_t bytes = 0;
                     QSet<QString> paths;
                     for (const TrashItem& t : items) {
                         bytes += t.node ? t.node->size : 0;
                         paths.insert(t.path());
                     }
                     trash.trashItems.set(items);
                     trash.trashSize.set(TrashSize{bytes, int(items.size())});
                     auto checks = trash.trashChecks();
                     for (auto it = checks.begin(); it != checks.end();) {
                         if (paths.contains(it.key()))
                             ++it;
                         else
                             it = checks.erase(it);
                     }
                     trash.trashChecks.set(checks);
                     trash.checkTrashItems();
                 });
}

void TrashState::checkTrashItems()
{
    const QList<TrashItem> items = trashItems();
    auto checks = trashChecks();
    QList<TrashItem> batch;
    for (const TrashItem& item : items) {
        if (isLastCopyAfterShrinking(item)) {
            checks.insert(item.path(), {Risk::Warn, kLastCopy});
            continue;
        }
        if (batch.size() < kBatch && item.node && !trashChecked.contains(checkKey(item)) && !shrunkOriginal(item))
            batch.append(item);
    }
    trashChecks.set(checks);
    if (batch.isEmpty() || trashChecking())
        return;

    for (const TrashItem& item : std::as_const(batch))
        trashChecked.insert(checkKey(item));
    trashChecking.set(true);
    std::shared_ptr<AIBackend> backend;
    if (!context().services().noAI) {
        try {
            backend = makeTrashBackend ? makeTrashBackend() : context().services().makeBackend();
        } catch (...) {
            backend.reset();  // no AI connection: the local verdicts stand
        }
    }

    const Self self(*this);
    auto store = [self, batch](const std::vector<CleanJob>& jobs) {
        if (!self)
            return;
        TrashState& trash = self->trash();
        auto checks = trash.trashChecks();
        for (size_t i = 0; i < jobs.size() && i < size_t(batch.size()); ++i) {
            if (jobs[i].risk != Risk::Ok)
                checks.insert(batch[int(i)].path(),
                              {jobs[i].risk, jobs[i].warnings.isEmpty() ? QString() : jobs[i].warnings.first()});
        }
        trash.trashChecks.set(checks);
        trash.trashChecking.set(false);
        trash.checkTrashItems();
    };

    whenFinished(notifier(),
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
                     // A watcher rather than answer.then(state, ...): the
                     // state may be gone before the AI answers (quitting).
                     // A failed or dropped answer keeps the local findings.
                     whenSettled(self.data(), answer, [jobs, store](QFuture<QByteArray> answered) mutable {
                         const auto report = answered.resultCount() > 0 ? SafetyReport::decode(answered.result())
                                                                        : std::nullopt;
                         if (report) {
                             for (const SafetyReport::Item& it : report->items) {
                                 if (it.index < 0 || it.index >= int64_t(jobs.size()))
                                     continue;
                                 CleanJob& job = jobs[size_t(it.index)];
                                 job.risk = std::max(job.risk, it.risk);
                                 const QString warning = it.warning.trimmed();
                                 if (it.risk != Risk::Ok && !warning.isEmpty())
                                     job.warnings = {warning};
                             }
                         }
                         store(jobs);
                     });
                 });
}

}  // namespace korvane
