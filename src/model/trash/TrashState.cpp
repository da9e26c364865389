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
#include "model/state/StateServices.h"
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

using ShrunkOriginals = QList<std::pair<QString, std::optional<QString>>>;

// Which items the check sees how, matched against the history's index: the
// shrunk originals (Trash path, smaller version), the last copies among
// them, and the items still to be checked, in Trash order (not checked
// yet, neither a shrunk original nor a last copy).
struct TrashCheckMatch {
    ShrunkOriginals shrunk;
    QStringList lastCopies;
    QList<TrashItem> candidates;
};

// The shrunk originals whose smaller version is gone. Asks the disk once
// per original; run on the pool.
QStringList trashLastCopies(const ShrunkOriginals& shrunk)
{
    QStringList out;
    for (const auto& [path, smaller] : shrunk)
        if (!smaller || !platform::existsNoFollow(*smaller))
            out.append(path);
    return out;
}

TrashCheckMatch matchTrashCheck(const QList<TrashItem>& items, const TrashIndex& index, const QSet<QString>& checked)
{
    TrashCheckMatch match;
    for (const TrashItem& item : items) {
        const QString path = item.path();
        const HistoryEntry* e = index.latestAt(path);
        if (e && e->kind == HistoryEntry::Kind::Shrunk)
            match.shrunk.append({path, e->replacement});  // never sent to the check
        else if (item.node && !checked.contains(checkKey(item)))
            match.candidates.append(item);
    }
    match.lastCopies = trashLastCopies(match.shrunk);
    return match;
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

std::shared_ptr<const TrashIndex> TrashState::trashIndex() const
{
    if (!m_index || !m_index->builtFrom(history(), removed()))
        m_index = std::make_shared<const TrashIndex>(history(), removed());
    return m_index;
}

std::optional<HistoryEntry> TrashState::shrunkOriginal(const TrashItem& item) const
{
    const HistoryEntry* e = trashIndex()->latestAt(item.path());
    if (e && e->kind == HistoryEntry::Kind::Shrunk && e->replacement && platform::existsNoFollow(*e->replacement))
        return *e;
    return std::nullopt;
}

bool TrashState::isLastCopyAfterShrinking(const TrashItem& item) const
{
    const HistoryEntry* e = trashIndex()->latestAt(item.path());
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
    // Each call matches every item once against the index, off this
    // thread; a newer call makes an older matching moot.
    const int generation = ++m_checkGeneration;
    m_matching = true;
    const QList<TrashItem> items = trashItems();
    const std::shared_ptr<const TrashIndex> index = trashIndex();
    const QSet<QString> checked = trashChecked;
    const Self self(*this);
    whenFinished(notifier(), QtConcurrent::run([items, index, checked] { return matchTrashCheck(items, *index, checked); }),
                 [self, generation](const TrashCheckMatch& match) {
                     if (!self || generation != self->trash().m_checkGeneration)
                         return;
                     TrashState& trash = self->trash();
                     trash.m_matching = false;
                     trash.m_checkQueue = match.candidates;
                     trash.m_checkQueueHead = 0;
                     trash.m_checkShrunk = match.shrunk;
                     trash.applyCheckMatch(match.lastCopies);
                 });
}

void TrashState::continueCheck()
{
    if (m_matching)
        return;  // the matching under way takes the next batch
    if (m_checkShrunk.isEmpty()) {
        applyCheckMatch({});
        return;
    }
    const int generation = m_checkGeneration;
    const ShrunkOriginals shrunk = m_checkShrunk;
    const Self self(*this);
    whenFinished(notifier(), QtConcurrent::run([shrunk] { return trashLastCopies(shrunk); }),
                 [self, generation](const QStringList& lastCopies) {
                     // A matching started meanwhile has the newer list.
                     if (!self || generation != self->trash().m_checkGeneration || self->trash().m_matching)
                         return;
                     self->trash().applyCheckMatch(lastCopies);
                 });
}

void TrashState::applyCheckMatch(const QStringList& lastCopies)
{
    auto checks = trashChecks();
    for (const QString& path : lastCopies)
        checks.insert(path, {Risk::Warn, kLastCopy});
    trashChecks.set(checks);  // tells only when a verdict is new
    if (m_batchRunning)
        return;  // the running batch calls again when it ends
    QList<TrashItem> batch;
    while (batch.size() < kBatch && m_checkQueueHead < m_checkQueue.size()) {
        const TrashItem& item = m_checkQueue.at(m_checkQueueHead++);
        if (!trashChecked.contains(checkKey(item)))
            batch.append(item);
    }
    if (batch.isEmpty()) {
        m_checkQueue.clear();
        m_checkQueueHead = 0;
        trashChecking.set(false);  // the round is over
        return;
    }
    startCheckBatch(batch);
}

void TrashState::startCheckBatch(const QList<TrashItem>& batch)
{
    for (const TrashItem& item : batch)
        trashChecked.insert(checkKey(item));
    m_batchRunning = true;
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
        // The flag stays on while the next batch is looked for.
        trash.m_batchRunning = false;
        trash.continueCheck();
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
