// The shrink area's work on the application state: the search that lists
// media worth shrinking after a scan, the shrink job, and downloading an
// online-only file to compare it.
//
// Every step that blocks (tree walks, probes, downloads, conversions) runs on
// the pool; its callback comes back to the main thread through a watcher owned
// by the state, so nothing runs once the state is gone. A search keeps its
// tree's handle and stops storing anything once another scan is shown.
#include "model/cloud/CloudFiles.h"
#include "model/cloud/CloudState.h"
#include "model/duplicates/FolderCompressor.h"
#include "model/insights/Insights.h"
#include "model/scan/Fmt.h"
#include "model/shrink/ShrinkFinder.h"
#include "model/shrink/ShrinkState.h"
#include "model/state/FeatureContext.h"
#include "model/state/StateServices.h"
#include "model/state/TreeEffect.h"
#include "model/trash/HistoryJournal.h"
#include "model/trash/TrashState.h"
#include "model/state/FutureWatch.h"
#include "model/trash/History.h"
#include "model/trash/TrashState.h"
#include "platform/DirReader.h"
#include "platform/MemoryRelease.h"
#include "platform/Module.h"

#include <QDateTime>
#include <QFile>
#include <QMetaObject>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace korvane {

namespace {
constexpr int kShrinkPublishEvery = 25;
// How long after a shrink job the screens have let go of its previews.
constexpr int kSettledAfterJobMs = 2000;
// Between the steps of a job's end: a timer rather than a queued call, as
// queued calls posted one from another can run back to back before the
// window's own timers (progress, animations) get their turn.
constexpr int kEndStepGapMs = 1;
constexpr int64_t kShrinkDownloadReserve = 500'000'000;

using Prober = std::function<std::optional<ShrinkInfo>(const QByteArray& path, int64_t size)>;

// A probe whose media module can't be loaded throws; on the pool that
// exception would reach the watcher on the window's thread and end the
// program. The search leaves such a file out, as one it can't read; the
// sentence goes to the log (a job on a listed file still shows it).
std::optional<ShrinkInfo> probeForList(const Prober& probe, const QByteArray& path, int64_t size)
{
    try {
        return probe ? probe(path, size) : ShrinkFinder::probe(path, size);
    } catch (const platform::ModuleMissing& e) {
        qWarning("%s", e.what());
        return std::nullopt;
    }
}

QString shrinkLastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QList<ShrinkEntry> largestFirst(QList<ShrinkEntry> entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ShrinkEntry& a, const ShrinkEntry& b) { return a.info.size > b.info.size; });
    return entries;
}

void dropEntry(StateValue<QList<ShrinkEntry>>& items, const QUuid& id)
{
    items.update([&](QList<ShrinkEntry>& list) { list.removeIf([&](const ShrinkEntry& e) { return e.id == id; }); });
}
}  // namespace

struct ShrinkState::Search {
    FileNode* root = nullptr;
    TreeHandle tree;
    bool cloud = false;
    QList<ShrinkFinder::Found> files;
    qsizetype next = 0;
    QList<ShrinkEntry> entries;  // in the finder's order
};

struct ShrinkState::Outcome {
    std::optional<Shrinker::ShrinkResult> done;
    std::optional<Shrinker::Failure> failure;
    std::optional<CloudFiles::Failure> cloud;
    QString other;  // any other error's sentence
    bool failed() const { return failure || cloud || !other.isEmpty(); }
};

struct ShrinkState::JobRun {
    QUuid id;
    QList<ShrinkEntry> entries;
    QStringList paths;
    ShrinkSettings settings;
    std::optional<CloudDrive> drive;
    CleanResult result;
    int i = 0;
    int replaced = 0;
    int compact = 0;
    int onlineOnly = 0;
    int uploads = 0;
    int downloadFailures = 0;
    bool notRecorded = false;  // the history's journal could not be written: nothing more is shrunk
    bool fetchedHere = false;
    bool evictAfter = false;
};

ShrinkState::~ShrinkState()
{
    // A conversion still running stops and removes its copy.
    m_quit->store(true);
}

QString ShrinkState::count(int n, ShrinkInfo::Kind kind)
{
    const char* word = kind == ShrinkInfo::Kind::Video ? "video" : kind == ShrinkInfo::Kind::Photo ? "photo" : "recording";
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(word) + (n == 1 ? QString() : QStringLiteral("s"));
}

std::optional<ShrinkInfo> ShrinkState::probeFile(const QByteArray& path, int64_t size) const
{
    return prober ? prober(path, size) : ShrinkFinder::probe(path, size);
}

// ---- The search after a scan ----

void ShrinkState::findShrinkable(FileNode* root)
{
    if (!root)
        return;
    auto search = std::make_shared<Search>();
    search->root = root;
    search->tree = context().tree();
    search->cloud = m_cloud.cloudDrive().has_value();
    shrinkChecking.set(true);

    const auto walk = [this, search] {
        const TreeHandle tree = search->tree;
        FileNode* root = search->root;
        const bool cloud = search->cloud;
        auto future = QtConcurrent::run([tree, root, cloud] {
            return ShrinkFinder::candidates(tree, root, cloud, [](const QByteArray& path) {
                return CloudFiles::isOnlineOnly(QFile::decodeName(path));  // text only: the cloud clients' question
            });
        });
        whenFinished(notifier(), future, [this, search](const QList<ShrinkFinder::Found>& files) {
            search->files = files;
            probeNext(search);
        });
    };

    if (search->cloud) {
        if (context().root() == root) {
            compressItems.set({});
            dropKept();
        }
        walk();
        return;
    }
    const TreeHandle tree = search->tree;
    const double now = double(QDateTime::currentSecsSinceEpoch());
    auto future = QtConcurrent::run([tree, root, now] { return FolderCompressor::candidates(tree, root, now); });
    whenFinished(notifier(), future, [this, search, walk](const QList<CompressFolder>& folders) {
        if (context().root() == search->root) {
            compressItems.set(folders);
            dropKept();
        }
        walk();
    });
}

void ShrinkState::probeNext(const std::shared_ptr<Search>& search)
{
    if (search->next >= search->files.size()) {
        endSearch(search, true);
        return;
    }
    if (context().root() != search->root) {
        endSearch(search, false);
        return;
    }
    const ShrinkFinder::Found found = search->files.at(search->next++);
    const bool cloud = search->cloud;
    auto probe = prober;
    auto future = QtConcurrent::run([found, cloud, probe]() -> std::optional<ShrinkInfo> {
        if (cloud && CloudFiles::isOnlineOnly(found.path))
            return ShrinkInfo::unseen(QFile::decodeName(found.pathBytes.mid(found.pathBytes.lastIndexOf('/') + 1)),  // text only: shown
                                      found.size);
        return probeForList(probe, found.pathBytes, found.size);
    });
    whenFinished(notifier(), future, [this, search, found](const std::optional<ShrinkInfo>& facts) {
        // A node a clean took out of the tree meanwhile is not listed.
        if (facts && context().root() == search->root && context().isInTree(found.node)) {
            ShrinkEntry entry;
            entry.node = found.node;
            entry.tree = search->tree;
            entry.info = *facts;
            search->entries.append(entry);
        }
        if (search->entries.size() % kShrinkPublishEvery == 0 && context().root() == search->root)
            shrinkItems.set(largestFirst(search->entries));
        probeNext(search);
    });
}

void ShrinkState::endSearch(const std::shared_ptr<Search>& search, bool publish)
{
    if (publish && context().root() == search->root) {
        shrinkItems.set(largestFirst(search->entries));
        dropKept();
    }
    shrinkChecking.set(false);
    shrinkDidRun.set(true);
}

// ---- The shrink job ----

void ShrinkState::shrink(const QList<ShrinkEntry>& entries)
{
    const ShrinkSettings settings = shrinkSettings();
    if (entries.isEmpty())
        return;
    const ShrinkInfo::Kind kind = entries.first().info.kind;
    auto run = std::make_shared<JobRun>();
    for (const ShrinkEntry& e : entries) {
        if (e.info.kind != kind || !context().isInTree(e.node))
            continue;
        const QString path = e.node->path();
        if (context().inUse(path))
            continue;
        run->entries.append(e);
        run->paths.append(path);
    }
    // A job over nothing would still claim originals in the Trash.
    if (run->entries.isEmpty())
        return;
    for (const Job& j : context().jobs()) {
        if (j.running() && j.area == Job::Area::shrink(kind))
            return;
    }
    Job job;
    job.area = Job::Area::shrink(kind);
    job.title = QStringLiteral("Shrinking ") + count(int(run->entries.size()), kind);
    job.total = int(run->entries.size());
    job.paths = run->paths;
    run->id = job.id;
    run->settings = settings;
    run->drive = m_cloud.cloudDrive();
    run->result.headline = run->drive ? QStringLiteral("saved in ") + run->drive->service : QStringLiteral("saved");
    run->result.changedDisk = !run->drive;
    context().addJob(job);
    shrinkSelected.update([&](QSet<QUuid>& set) {
        for (const ShrinkEntry& e : run->entries)
            set.remove(e.id);
    });
    QMetaObject::invokeMethod(notifier(), [this, run] { runNext(run); }, Qt::QueuedConnection);
}

void ShrinkState::runNext(const std::shared_ptr<JobRun>& run)
{
    const int total = int(run->entries.size());
    if (run->i >= total || context().shouldStop(run->id) || (run->i > 0 && run->downloadFailures >= 2)
        || run->notRecorded) {
        endJob(run);
        return;
    }
    const ShrinkEntry& entry = run->entries.at(run->i);
    const QString path = run->paths.at(run->i);
    const bool alive = context().isInTree(entry.node);
    const QString name = alive ? entry.node->name() : shrinkLastComponent(path);
    const int64_t size = alive ? entry.node->size : entry.info.size;
    run->fetchedHere = false;
    run->evictAfter = false;

    if (!run->drive || !CloudFiles::isOnlineOnly(path)) {
        run->evictAfter = m_cloud.cloudFetched.contains(path);
        shrinkOne(run);
        return;
    }
    run->fetchedHere = run->evictAfter = true;
    const int64_t needed = size * 2 + kShrinkDownloadReserve;
    if (CloudFiles::freeHere() < needed) {
        Outcome o;
        o.cloud = CloudFiles::Failure::noRoom(needed);
        finishOne(run, o);
        return;
    }
    context().updateJob(run->id, QStringLiteral("Downloading %1 (%2)…").arg(name, Fmt::bytes(size)), run->i);
    auto future = QtConcurrent::run([path] {
        Outcome o;
        try {
            CloudFiles::download(path);
        } catch (const CloudFiles::Failure& f) {
            o.cloud = f;
        } catch (const std::exception& e) {
            o.other = QString::fromLocal8Bit(e.what());
        }
        return o;
    });
    whenFinished(notifier(), future, [this, run](const Outcome& o) {
        if (o.failed()) {
            finishOne(run, o);
            return;
        }
        run->downloadFailures = 0;
        shrinkOne(run);
    });
}

void ShrinkState::shrinkOne(const std::shared_ptr<JobRun>& run)
{
    const ShrinkEntry& entry = run->entries.at(run->i);
    const QString path = run->paths.at(run->i);
    const QString name = context().isInTree(entry.node) ? entry.node->name() : shrinkLastComponent(path);
    context().updateJob(run->id,
                    QStringLiteral("Shrinking %1 (%2 of %3)…").arg(name).arg(run->i + 1).arg(run->entries.size()),
                    run->i);
    // A cloud client may keep a downloaded file's bytes under another name.
    const QString readable = CloudFiles::readablePath(path);
    const QByteArray bytes = readable == path && context().isInTree(entry.node) ? entry.node->pathBytes()
                                                                            : QFile::encodeName(readable);
    auto engine = shrinker;
    auto quit = m_quit;
    const ShrinkSettings settings = run->settings;
    auto future = QtConcurrent::run([engine, quit, bytes, settings, path] {
        Outcome o;
        try {
            // Its cloud client may have freed it since the search: reading
            // it now would start a download, or fail. Only a client that
            // marks a freed file can have; a FUSE mount's file just read is here.
            if (CloudFiles::isMarkedOnlineOnly(path))
                throw Shrinker::Failure::onlineOnly();
            o.done = engine ? engine(bytes, settings, quit.get()) : Shrinker::shrink(bytes, settings, quit.get());
        } catch (const Shrinker::Failure& f) {
            o.failure = f;
        } catch (const CloudFiles::Failure& f) {
            o.cloud = f;
        } catch (const std::exception& e) {
            o.other = QString::fromLocal8Bit(e.what());
        } catch (...) {
            o.other = QStringLiteral("It couldn't be converted.");
        }
        // A video's decoder, encoder and frames leave hundreds of megabytes
        // freed but held by the allocator; give them back before the next
        // file, so the window returns to its size once the job ends.
        platform::releaseFreedMemory();
        return o;
    });
    whenFinished(notifier(), future, [this, run](const Outcome& o) { finishOne(run, o); });
}

void ShrinkState::finishOne(const std::shared_ptr<JobRun>& run, const Outcome& o)
{
    const ShrinkEntry entry = run->entries.at(run->i);
    const QString path = run->paths.at(run->i);
    // Where the bytes were read and swapped: the original goes back there.
    const QString readable = CloudFiles::readablePath(path);
    const bool alive = context().isInTree(entry.node);
    const QString name = alive ? entry.node->name() : shrinkLastComponent(path);
    const int64_t size = alive ? entry.node->size : entry.info.size;
    bool evictNow = false;

    if (o.done) {
        int64_t saving = o.done->saved;
        if (run->drive) {
            const platform::PathStat st = platform::statPath(o.done->newPathBytes.toStdString());
            const int64_t now = st.ok ? st.length : 0;
            saving = std::max<int64_t>(0, size - now);
        }
        ++run->replaced;
        run->result.freed += saving;
        if (o.done->trashed)
            run->result.trashed.append(QUrl::fromLocalFile(*o.done->trashed));
        // Every replaced file gets its entry, so its original can be put back.
        HistoryEntry made = HistoryEntry::make(name, readable, saving, HistoryEntry::Kind::Shrunk, o.done->trashed,
                                               false, o.done->newPath);
        if (!o.done->recordId.isNull())
            made.id = o.done->recordId;  // the entry the engine's journal holds: this one supersedes it
        made.replacementMark = o.done->replacement;
        made.replacementBytes = o.done->newPathBytes;
        m_trash.record(made);
        run->notRecorded = m_trash.journalFailed();
        if (alive)
            context().apply(TreeEffect::smaller(entry.node, saving, o.done->newPathBytes.mid(o.done->newPathBytes.lastIndexOf('/') + 1)));
        dropEntry(shrinkItems, entry.id);
        if (run->evictAfter) {
            m_cloud.cloudFetched.remove(path);
            // Freed once uploaded; a name text can't spell keeps its copy.
            if (PendingUploads::add(o.done->newPathBytes))
                ++run->uploads;
        }
    } else if (o.failure && *o.failure == Shrinker::Failure::exportFailed(HistoryJournal::diskFullSentence())) {
        // Not on record, so not swapped: the job stops with the sentence.
        run->result.errors.append(o.failure->message());
        run->notRecorded = true;
    } else if (o.failure && o.failure->kind() == Shrinker::Failure::Kind::OnlineOnly) {
        ++run->onlineOnly;
        dropEntry(shrinkItems, entry.id);
    } else if (o.failure && o.failure->kind() == Shrinker::Failure::Kind::NoGain) {
        ++run->compact;
        dropEntry(shrinkItems, entry.id);
        if (run->evictAfter) {
            m_cloud.cloudFetched.remove(path);
            evictNow = true;
        }
    } else if (o.cloud && o.cloud->kind() == CloudFiles::Failure::Kind::NotDownloaded) {
        run->result.errors.append(name + QStringLiteral(": ") + o.cloud->description());
        ++run->downloadFailures;
    } else {
        const QString why = o.failure ? o.failure->message() : o.cloud ? o.cloud->description() : o.other;
        run->result.errors.append(name + QStringLiteral(": ") + why);
        evictNow = run->fetchedHere;
    }

    const auto next = [this, run] {
        ++run->i;
        runNext(run);
    };
    if (!evictNow || !removeDownload) {
        next();
        return;
    }
    auto evict = removeDownload;
    whenFinished(notifier(), QtConcurrent::run([evict, readable] { evict(readable); }), next);
}

void ShrinkState::endJob(const std::shared_ptr<JobRun>& run)
{
    const int total = int(run->entries.size());
    const int done = std::min(run->i, total);
    QString note = QStringLiteral(
        "Nothing was deleted: the originals are in the Trash. Check the new files; when you're happy, empty the Trash "
        "to get the space back. Until then Undo puts every original back.");
    const QString service = run->drive ? run->drive->service : QString();
    if (run->drive && run->uploads > 0) {
        note += run->uploads == 1
            ? QStringLiteral(" %1 is uploading the smaller version now; after that it's online-only again, as before.")
                  .arg(service)
            : QStringLiteral(" %1 is uploading the smaller versions now; after that they're online-only again, as before.")
                  .arg(service);
    }
    if (run->compact > 0) {
        note += run->compact == 1
            ? QStringLiteral(" 1 file was already compact and left as it was.")
            : QStringLiteral(" %1 files were already compact and left as they were.").arg(run->compact);
    }
    if (run->onlineOnly > 0) {
        note += run->onlineOnly == 1
            ? QStringLiteral(" 1 file is online-only now (your cloud folder already freed it on this computer), so it "
                             "was skipped.")
            : QStringLiteral(" %1 files are online-only now (your cloud folder already freed them on this computer), "
                             "so they were skipped.")
                  .arg(run->onlineOnly);
    }
    if (done < total)
        note += QStringLiteral(" Stopped after %1 of %2; the rest are untouched.").arg(done).arg(total);
    // A drive with an online bin still counts the originals it keeps there.
    if (const auto bin = run->drive ? run->drive->bin() : std::nullopt)
        note += QStringLiteral(" %1 keeps deleted files for 30 days, and they count until it's emptied.").arg(bin->name);
    if (run->drive && run->downloadFailures >= 2 && run->replaced == 0)
        note = QStringLiteral("%1 isn't delivering files right now, so Korvane stopped. Nothing was changed.").arg(service);
    run->result.note = note;
    // The end's steps each take an event-loop turn of their own, after the
    // last file's: saving the history costs in proportion to the whole
    // history, and the screens then follow the job's end, so together with
    // the last file they held the window noticeably. The order stays: the
    // history is saved before the job shows as finished.
    QTimer::singleShot(kEndStepGapMs, notifier(), [this, run, done] {
        m_trash.saveHistory();  // the run's entries, merged at its end
        QTimer::singleShot(kEndStepGapMs, notifier(), [this, run, done] {
            context().finishJob(run->id, run->result, done);
            // What was freed on other threads since the last file, off the
            // window's thread: at once, and again once the screens have
            // followed the job's end (a compare preview's players and samples
            // go then), which measured about a hundred megabytes more.
            const auto release = [] { (void)QtConcurrent::run([] { platform::releaseFreedMemory(); }); };
            release();
            QTimer::singleShot(kSettledAfterJobMs, notifier(), release);
            context().refreshVolumes();
            m_trash.measureTrash();
        });
    });
}

// ---- Downloading an online-only file to compare ----

void ShrinkState::fetchForCompare(const ShrinkEntry& entry)
{
    if (!entry.info.onlineOnly)
        return;
    CloudState& cloud = m_cloud;
    if (cloud.cloudFetching().contains(entry.id) || !context().isInTree(entry.node))
        return;
    const QString path = entry.node->path();
    if (context().inUse(path))
        return;
    const QUuid id = entry.id;
    const int64_t size = entry.node->size;
    const QString readable = CloudFiles::readablePath(path);
    const QByteArray bytes = readable == path ? entry.node->pathBytes() : QFile::encodeName(readable);
    cloud.cloudFetching.update([&](QSet<QUuid>& s) { s.insert(id); });
    cloud.cloudFetchErrors.update([&](QHash<QUuid, QString>& h) { h.remove(id); });

    const auto fail = [this, id](const QString& sentence) {
        m_cloud.cloudFetchErrors.update([&](QHash<QUuid, QString>& h) { h.insert(id, sentence); });
        m_cloud.cloudFetching.update([&](QSet<QUuid>& s) { s.remove(id); });
    };
    const int64_t needed = size + kShrinkDownloadReserve;
    if (CloudFiles::freeHere() < needed) {
        fail(CloudFiles::Failure::noRoom(needed).description());
        return;
    }
    auto download = QtConcurrent::run([path]() -> QString {
        try {
            CloudFiles::download(path);
        } catch (const CloudFiles::Failure& f) {
            return f.description();
        } catch (const std::exception& e) {
            return QString::fromLocal8Bit(e.what());
        }
        return {};
    });
    whenFinished(notifier(), download, [this, id, path, bytes, size, fail](const QString& error) {
        if (!error.isEmpty()) {
            fail(error);
            return;
        }
        m_cloud.cloudFetched.insert(path);
        const bool listed = std::any_of(shrinkItems().begin(), shrinkItems().end(),
                                        [&](const ShrinkEntry& e) { return e.id == id; });
        if (!listed) {
            m_cloud.cloudFetching.update([&](QSet<QUuid>& s) { s.remove(id); });
            return;
        }
        auto probe = prober;
        // The facts, or why they couldn't be read.
        using Probed = std::pair<std::optional<ShrinkInfo>, QString>;
        auto facts = QtConcurrent::run([probe, bytes, size]() -> Probed {
            try {
                return {probe ? probe(bytes, size) : ShrinkFinder::probe(bytes, size), QString()};
            } catch (const platform::ModuleMissing& e) {
                return {std::nullopt, QString::fromLocal8Bit(e.what())};
            }
        });
        whenFinished(notifier(), facts, [this, id, fail](const Probed& probed) {
            const std::optional<ShrinkInfo>& info = probed.first;
            if (!info) {
                dropEntry(shrinkItems, id);
                fail(probed.second.isEmpty() ? QStringLiteral("Korvane can't read this file, so it can't shrink it.")
                                             : probed.second);
                return;
            }
            shrinkItems.update([&](QList<ShrinkEntry>& list) {
                for (ShrinkEntry& e : list) {
                    if (e.id == id)
                        e.info = *info;
                }
            });
            m_cloud.cloudFetching.update([&](QSet<QUuid>& s) { s.remove(id); });
        });
    });
}

}  // namespace korvane
