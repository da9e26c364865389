// The "Worth a Look" jobs: moving ticked items into "Korvane Archive" on
// another drive or in a cloud folder, and freeing the local copies of cloud
// files. One item at a time on the pool; the tree, the lists and the
// history change here on the main thread after each item.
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
#include "model/trash/TrashState.h"
#include "platform/ArchiveMove.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

namespace korvane {

namespace {

struct WorthRun {
    QUuid job;
    QList<BigItem> items;
    Destination to;
    bool leaveLink = false;
    Mover::Options options;
    std::function<bool(const QString&)> removeDownload;
    int index = 0;
    CleanResult result;
    int64_t freedNow = 0;
    int64_t waiting = 0;
};

QStringList worthPaths(const QList<BigItem>& items)
{
    QStringList out;
    for (const BigItem& b : items)
        out.append(b.node->path());
    return out;
}

// Skips the items gone since they were ticked (a new scan, a clean) and
// answers whether the job is over: no item left, or a stop was asked.
bool worthFinished(const FeatureContext& state, WorthRun& run)
{
    while (run.index < run.items.size() && !state.shouldStop(run.job) && !state.isInTree(run.items[run.index].node))
        ++run.index;
    return run.index >= run.items.size() || state.shouldStop(run.job);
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

void worthRecord(TrashState& trash, const FileNode* node, const QString& path, int64_t size, HistoryEntry::Kind kind)
{
    if (size <= 0)
        return;
    trash.record(HistoryEntry::make(node->name(), path, size, kind));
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
    context().addJob(job);
    unselect(list);

    auto run = std::make_shared<WorthRun>();
    run->job = job.id;
    run->items = list;
    run->to = to;
    run->leaveLink = leaveLink;
    run->options = worthOptions(moveOptions);
    run->removeDownload = removeDownload;
    run->result.changedDisk = true;

    // One item, then the next from its completion, until done or stopped.
    auto next = std::make_shared<std::function<void()>>();
    *next = [this, run, next] {
        FeatureContext& state = context();
        if (worthFinished(state, *run)) {
            const Mover::Summary s = Mover::summary(run->to, run->freedNow, run->waiting, run->leaveLink);
            run->result.headline = s.headline;
            run->result.note = s.note;
            run->result.freed = s.freed;
            m_trash.saveHistory();  // the run's entries, merged at its end
            state.finishJob(run->job, run->result, run->index);
            state.refreshVolumes();
            *next = nullptr;  // breaks the self-reference
            return;
        }
        FileNode* node = run->items[run->index].node;
        state.updateJob(run->job, Mover::itemStatus(node->name(), run->to), run->index);
        const QByteArray bytes = node->pathBytes();
        const QString path = node->path();
        const int64_t size = node->size;
        const bool cloud = run->to.kind == Destination::Kind::Cloud;
        const FileIdentity identity = node->identity();
        auto work = [bytes, identity, size, run, cloud] {
            std::pair<Mover::Outcome, std::optional<bool>> r;
            r.first = Mover::move(bytes, size, run->to, run->leaveLink, run->options, identity);
            // The cloud client is asked by text: only a name that text
            // spells exactly, never a look-alike of one that isn't UTF-8.
            if (r.first.ok() && cloud)
                r.second = run->removeDownload && worthSpelledExactly(r.first)
                               ? run->removeDownload(*r.first.target)
                               : false;
            return r;
        };
        whenFinished(notifier(), QtConcurrent::run(work),
                     [this, run, next, node, path, size](const std::pair<Mover::Outcome, std::optional<bool>>& r) {
                         if (!r.first.ok()) {
                             run->result.errors.append(r.first.error);
                         } else {
                             if (r.second && !*r.second) {
                                 PendingUploads::add(r.first.targetBytes);
                                 run->waiting += size;
                             } else {
                                 run->freedNow += size;
                                 run->result.freed = run->freedNow;
                             }
                             worthRecord(m_trash, node, path, size, HistoryEntry::Kind::Moved);
                             context().apply(TreeEffect::removal(node));
                         }
                         ++run->index;
                         if (*next)
                             (*next)();
                     });
    };
    (*next)();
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
    context().addJob(job);
    unselect(list);

    auto run = std::make_shared<WorthRun>();
    run->job = job.id;
    run->items = list;
    run->removeDownload = removeDownload;
    run->result.headline = QStringLiteral("freed, still safe in the cloud");
    run->result.changedDisk = true;

    auto next = std::make_shared<std::function<void()>>();
    *next = [this, run, next] {
        FeatureContext& state = context();
        if (worthFinished(state, *run)) {
            m_trash.saveHistory();  // the run's entries, merged at its end
            state.finishJob(run->job, run->result, run->index);
            state.refreshVolumes();
            *next = nullptr;
            return;
        }
        const BigItem item = run->items[run->index];
        FileNode* node = item.node;
        state.updateJob(run->job, QStringLiteral("Freeing ") + node->name() + QStringLiteral("…"), run->index);
        const QString path = node->path();
        auto work = [path, run] { return run->removeDownload ? run->removeDownload(path) : false; };
        whenFinished(notifier(), QtConcurrent::run(work), [this, run, next, item, path](bool freed) {
            FileNode* node = item.node;
            if (freed) {
                const int64_t size = node->size;
                run->result.freed += size;
                worthRecord(m_trash, node, path, size, HistoryEntry::Kind::Offloaded);
                context().apply(TreeEffect::freed(node));
            } else {
                run->result.errors.append(node->name() + QStringLiteral(": not uploaded yet, or ")
                                          + item.cloud.value_or(QStringLiteral("the provider"))
                                          + QStringLiteral(" doesn't allow it. ") + worthFreeByHand(item.cloud));
            }
            ++run->index;
            if (*next)
                (*next)();
        });
    };
    (*next)();
}

}  // namespace korvane
