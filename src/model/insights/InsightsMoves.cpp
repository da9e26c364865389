// The "Worth a Look" jobs: moving ticked items into "Korvane Archive" on
// another drive or in a cloud folder, and freeing the local copies of cloud
// files. The items go to the pool in batches, each item on record in the
// history's journal from the pool right after it moved, before the next one
// moves (a kill loses at most the item in flight); the tree, the lists and
// the history change here on the main thread once per batch.
#include "model/insights/InsightsState.h"

#include "model/cleanup/Cleaner.h"
#include "model/insights/CloudFolder.h"
#include "model/scan/Fmt.h"
#include "model/scan/PersonalFiles.h"
#include "model/state/FeatureContext.h"
#include "model/state/FutureWatch.h"
#include "model/state/StateServices.h"
#include "model/state/TreeEffect.h"
#include "model/trash/History.h"
#include "model/trash/HistoryJournal.h"
#include "model/trash/TrashState.h"
#include "platform/ArchiveMove.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace korvane {

namespace {

// A job carries out the items that follow one another together, at most
// kWorthBatchMax, and hands back what it did at least every kWorthBatchMs:
// the window shows the job going on, and the tree, the lists and the
// history change once per batch rather than once per item.
constexpr int kWorthBatchMax = 512;
constexpr int kWorthBatchMs = 100;

}  // namespace

struct InsightsState::WorthRun {
    QUuid job;
    bool freeing = false;  // freeing cloud copies rather than moving
    QList<BigItem> items;
    Destination to;
    bool leaveLink = false;
    Mover::Options options;
    std::function<bool(const QString&)> removeDownload;
    int index = 0;
    CleanResult result;
    int64_t freedNow = 0;
    int64_t waiting = 0;
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    // The journal could not be written (a full disk): nothing more moves.
    std::shared_ptr<std::atomic<bool>> halt = std::make_shared<std::atomic<bool>>(false);
};

// A batch's entries: those the pool put on record itself, and those the
// journal could not take.
struct InsightsState::WorthEntries {
    QList<HistoryEntry> journaled;
    QList<HistoryEntry> unjournaled;
    template <typename Out>
    void take(const Out& out)
    {
        if (out.entry)
            (out.journaled ? journaled : unjournaled).append(*out.entry);
    }
};

namespace {

// What an item was when its batch started.
struct WorthItem {
    QByteArray bytes;
    QString path;
    QString name;
    int64_t size = 0;
    FileIdentity identity;
};

// A moved item's outcome, and for a cloud folder whether its local copy
// could be freed; its history entry, made on the pool right after the move,
// and whether it reached the journal there.
struct WorthMoved {
    Mover::Outcome moved;
    std::optional<bool> copyFreed;
    std::optional<HistoryEntry> entry;
    bool journaled = false;
};

// A freed cloud copy's outcome, with its entry as above.
struct WorthFreed {
    bool done = false;
    std::optional<HistoryEntry> entry;
    bool journaled = false;
};

// Puts an item's entry on record in the journal from the thread that changed
// it, before the next item; a failure (a full disk) halts the run.
template <typename Out>
void worthJournal(Out& out, HistoryEntry entry, std::atomic<bool>& halt)
{
    out.journaled = HistoryJournal::recordEntry(entry);
    out.entry = std::move(entry);
    if (!out.journaled)
        halt.store(true);
}

QStringList worthPaths(const QList<BigItem>& items)
{
    QStringList out;
    for (const BigItem& b : items)
        out.append(b.node->path());
    return out;
}

// Skips the items gone since they were ticked (a new scan, a clean) and
// answers whether the job is over: no item left, or a stop was asked.
template <typename Run>
bool worthFinished(const FeatureContext& state, Run& run)
{
    while (run.index < run.items.size() && !state.shouldStop(run.job) && !state.isInTree(run.items[run.index].node))
        ++run.index;
    return run.index >= run.items.size() || state.shouldStop(run.job) || run.halt->load();
}

// The items from the run's next one on that go in one batch, in order: those
// still in the tree, up to the first inside or above an item taken (it waits
// for the next batch, which sees whether its folder went).
template <typename Run>
QList<int> worthBatchOf(const FeatureContext& state, const Run& run)
{
    QList<int> out;
    QSet<const FileNode*> taken;
    QSet<const FileNode*> above;
    for (int i = run.index; i < run.items.size() && out.size() < kWorthBatchMax; ++i) {
        const FileNode* node = run.items[i].node;
        if (!state.isInTree(node))
            continue;
        bool nested = above.contains(node);
        for (const FileNode* n = node->parent; n && !nested; n = n->parent)
            nested = taken.contains(n);
        if (nested)
            break;
        out.append(i);
        taken.insert(node);
        for (const FileNode* n = node->parent; n; n = n->parent)
            above.insert(n);
    }
    return out;
}

// Carries out `one` for each item on the calling (pool) thread, in order,
// until a stop is asked or kWorthBatchMs have passed: the outcomes of the
// items done, a prefix of `items`.
template <typename Out, typename Run, typename One>
QList<Out> worthCarryOut(const QList<WorthItem>& items, const Run& run, const One& one)
{
    QList<Out> out;
    QElapsedTimer spent;
    spent.start();
    for (const WorthItem& item : items) {
        if (run->stop->load() || run->halt->load())
            break;
        out.append(one(item));
        if (spent.elapsed() >= kWorthBatchMs)
            break;
    }
    return out;
}

// How to free a cloud file's copy by hand when Korvane could not: Nextcloud's
// file manager integration has it in its menu; the other clients on this
// desktop choose in their own app what stays on this computer.
QString worthFreeByHand(const std::optional<QString>& cloud)
{
    if (cloud == QStringLiteral("Nextcloud"))
        return QStringLiteral("In the file manager, right-click it and choose Free up local space in the Nextcloud menu.");
    return QStringLiteral("Choose what stays on this computer in ") + cloud.value_or(QStringLiteral("the provider"))
           + QStringLiteral("'s own app.");
}

// Whether the moved item's text path names exactly the moved item.
bool worthSpelledExactly(const Mover::Outcome& moved)
{
    return moved.target && QFile::encodeName(*moved.target) == moved.targetBytes;
}

}  // namespace

bool InsightsState::runningWorthJob() const
{
    for (const Job& j : context().jobs()) {
        if (j.area == Job::Area::worth() && j.running())
            return true;
    }
    return false;
}

QList<BigItem> InsightsState::usable(const QList<BigItem>& items) const
{
    QList<BigItem> out;
    for (const BigItem& b : items) {
        if (b.node && context().isInTree(b.node) && !context().inUse(b.node->path()))
            out.append(b);
    }
    return out;
}

void InsightsState::unselect(const QList<BigItem>& items)
{
    QSet<QUuid> ids = bigSelected();
    for (const BigItem& b : items)
        ids.remove(b.id);
    bigSelected.set(ids);
}

QList<Destination> InsightsState::destinations() const
{
    if (listDestinations)
        return listDestinations();
    return CloudFolder::drives(
               context().volumes(), [](const QString& path) { return platform::fileSystemOf(QFile::encodeName(path)); },
               [](const QString& path) { return platform::writableFolder(QFile::encodeName(path)); })
           + CloudFolder::all();
}

bool InsightsState::canFree(const BigItem& item, const QList<Destination>& destinations)
{
    if (!item.cloud || !item.node)
        return false;
    // The deepest listed cloud folder holding the item decides (a folder
    // can lie inside another client's).
    const QString path = item.node->path();
    const Destination* best = nullptr;
    for (const Destination& d : destinations) {
        if (d.kind == Destination::Kind::Cloud && path.startsWith(d.url + QLatin1Char('/'))
            && (!best || d.url.size() > best->url.size()))
            best = &d;
    }
    return best && best->canFreeLocalCopy;
}

namespace {

Mover::Options worthOptions(const Mover::Options& given)
{
    Mover::Options o = given;
    if (!o.refusal) {
        o.refusal = [](const QString& path) -> std::optional<QString> {
            const QString name = path.section(QLatin1Char('/'), -1);
            std::optional<QString> why = Cleaner::blockedReason(path, false);
            if (!why && PersonalFiles::cloudRoots().contains(path))
                why = QStringLiteral("it is the folder a cloud service syncs.");
            if (!why)
                return std::nullopt;
            return QStringLiteral("Couldn't move “") + name + QStringLiteral("”: ") + *why;
        };
    }
    if (!o.freeSpace) {
        o.freeSpace = [](const QString& path) { return platform::availableBytes(QFile::encodeName(path)); };
    }
    return o;
}

}  // namespace

void InsightsState::move(const QList<BigItem>& items, const Destination& to, bool leaveLink)
{
    const QList<BigItem> list = usable(items);
    if (list.isEmpty() || runningWorthJob())
        return;
    Job job;
    job.area = Job::Area::worth();
    job.title = Mover::jobTitle(int(list.size()), to);
    job.total = int(list.size());
    job.paths = worthPaths(list);

    auto run = std::make_shared<WorthRun>();
    run->items = list;
    run->to = to;
    run->leaveLink = leaveLink;
    run->options = worthOptions(moveOptions);
    run->removeDownload = removeDownload;
    run->result.changedDisk = true;
    startWorth(run, job);
}

void InsightsState::freeDownloads(const QList<BigItem>& items)
{
    QList<BigItem> list;
    for (const BigItem& b : usable(items)) {
        if (b.cloud)
            list.append(b);
    }
    if (list.isEmpty() || runningWorthJob())
        return;
    Job job;
    job.area = Job::Area::worth();
    const int n = int(list.size());
    job.title = QStringLiteral("Freeing ") + QString::number(n)
        + (n == 1 ? QStringLiteral(" downloaded item") : QStringLiteral(" downloaded items"));
    job.total = n;
    job.paths = worthPaths(list);

    auto run = std::make_shared<WorthRun>();
    run->freeing = true;
    run->items = list;
    run->removeDownload = removeDownload;
    run->result.headline = QStringLiteral("freed, still safe in the cloud");
    run->result.changedDisk = true;
    startWorth(run, job);
}

void InsightsState::startWorth(const std::shared_ptr<WorthRun>& run, const Job& job)
{
    run->job = job.id;
    context().addJob(job);
    unselect(run->items);
    m_worthJob = job.id;
    m_worthStop = run->stop;
    worthStep(run);
}

void InsightsState::jobStopping(const Job& job)
{
    if (m_worthStop && job.id == m_worthJob)
        m_worthStop->store(true);
}

// One batch, then the next from its completion, until done or stopped.
void InsightsState::worthStep(const std::shared_ptr<WorthRun>& run)
{
    if (worthFinished(context(), *run)) {
        worthFinish(run);
        return;
    }
    const QList<int> batch = worthBatchOf(context(), *run);  // not empty: the next item is in the tree
    const QString name = run->items[batch.first()].node->name();
    context().updateJob(run->job,
                        run->freeing ? QStringLiteral("Freeing ") + name + QStringLiteral("…")
                                     : Mover::itemStatus(name, run->to),
                        run->index);
    if (run->freeing)
        worthFreeBatch(run, batch);
    else
        worthMoveBatch(run, batch);
}

namespace {

QList<WorthItem> worthItemsOf(const QList<BigItem>& items, const QList<int>& batch)
{
    QList<WorthItem> out;
    out.reserve(batch.size());
    for (int i : batch) {
        const FileNode* node = items[i].node;
        out.append({node->pathBytes(), node->path(), node->name(), node->size, node->identity()});
    }
    return out;
}

}  // namespace

void InsightsState::worthMoveBatch(const std::shared_ptr<WorthRun>& run, const QList<int>& batch)
{
    const QList<WorthItem> items = worthItemsOf(run->items, batch);
    const bool cloud = run->to.kind == Destination::Kind::Cloud;
    auto work = [items, run, cloud] {
        return worthCarryOut<WorthMoved>(items, run, [&](const WorthItem& item) {
            WorthMoved r;
            r.moved = Mover::move(item.bytes, item.size, run->to, run->leaveLink, run->options, item.identity);
            if (r.moved.ok() && item.size > 0)
                worthJournal(r, HistoryEntry::make(item.name, item.path, item.size, HistoryEntry::Kind::Moved), *run->halt);
            // The cloud client is asked by text: only a name that text
            // spells exactly, never a look-alike of one that isn't UTF-8.
            if (r.moved.ok() && cloud)
                r.copyFreed = run->removeDownload && worthSpelledExactly(r.moved)
                                  ? run->removeDownload(*r.moved.target)
                                  : false;
            return r;
        });
    };
    whenFinished(notifier(), QtConcurrent::run(work), [this, run, batch, items](const QList<WorthMoved>& done) {
        WorthEntries entries;
        QList<TreeEffect> effects;
        for (qsizetype k = 0; k < done.size(); ++k) {
            const WorthMoved& r = done[k];
            const WorthItem& item = items[k];
            if (!r.moved.ok()) {
                run->result.errors.append(r.moved.error);
                continue;
            }
            if (r.copyFreed && !*r.copyFreed) {
                PendingUploads::add(r.moved.targetBytes);
                run->waiting += item.size;
            } else {
                run->freedNow += item.size;
                run->result.freed = run->freedNow;
            }
            entries.take(r);
            effects.append(TreeEffect::removal(run->items[batch[k]].node));
        }
        worthApply(run, batch, done.size(), entries, effects);
    });
}

void InsightsState::worthFreeBatch(const std::shared_ptr<WorthRun>& run, const QList<int>& batch)
{
    const QList<WorthItem> items = worthItemsOf(run->items, batch);
    auto work = [items, run] {
        return worthCarryOut<WorthFreed>(items, run, [&](const WorthItem& item) {
            WorthFreed r;
            r.done = run->removeDownload ? run->removeDownload(item.path) : false;
            if (r.done && item.size > 0)
                worthJournal(r, HistoryEntry::make(item.name, item.path, item.size, HistoryEntry::Kind::Offloaded),
                             *run->halt);
            return r;
        });
    };
    whenFinished(notifier(), QtConcurrent::run(work), [this, run, batch, items](const QList<WorthFreed>& done) {
        WorthEntries entries;
        QList<TreeEffect> effects;
        for (qsizetype k = 0; k < done.size(); ++k) {
            const BigItem& item = run->items[batch[k]];
            FileNode* node = item.node;
            if (!done[k].done) {
                run->result.errors.append(node->name() + QStringLiteral(": not uploaded yet, or ")
                                          + item.cloud.value_or(QStringLiteral("the provider"))
                                          + QStringLiteral(" doesn't allow it. ") + worthFreeByHand(item.cloud));
                continue;
            }
            run->result.freed += items[k].size;
            entries.take(done[k]);
            effects.append(TreeEffect::freed(node));
        }
        worthApply(run, batch, done.size(), entries, effects);
    });
}

// A batch's results: the history, then the tree and every list, each
// changed once; the next batch starts from the event loop, so the tree and
// the job's line are shown between batches.
void InsightsState::worthApply(const std::shared_ptr<WorthRun>& run, const QList<int>& batch, qsizetype done,
                               const WorthEntries& entries, const QList<TreeEffect>& effects)
{
    run->index = done < batch.size() ? batch[done] : batch.last() + 1;
    m_trash.adopt(entries.journaled);
    // Changed but not on record yet (the journal failed): kept in the
    // history in memory, saved with it at the latest when the window closes.
    m_trash.record(entries.unjournaled);
    if (!effects.isEmpty())
        context().apply(effects);
    QTimer::singleShot(0, notifier(), [this, run] { worthStep(run); });
}

void InsightsState::worthFinish(const std::shared_ptr<WorthRun>& run)
{
    if (run->halt->load())
        run->result.errors.prepend(HistoryJournal::diskFullSentence());
    if (!run->freeing) {
        const Mover::Summary s = Mover::summary(run->to, run->freedNow, run->waiting, run->leaveLink);
        run->result.headline = s.headline;
        run->result.note = s.note;
        run->result.freed = s.freed;
    }
    if (m_worthJob == run->job) {
        m_worthJob = QUuid();
        m_worthStop.reset();
    }
    m_trash.saveHistory();  // the run's entries, merged at its end
    context().finishJob(run->job, run->result, run->index);
    context().refreshVolumes();
}

}  // namespace korvane
