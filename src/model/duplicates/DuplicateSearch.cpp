#include "model/duplicates/DuplicateSearch.h"

#include "model/scan/PersonalFiles.h"
#include "platform/DirReader.h"
#include "platform/FileDigest.h"
#include "platform/UniqueFd.h"

#include <QHash>
#include <algorithm>
#include <atomic>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace korvane {

namespace {

// Runs fn(i) for every i in [0, n) on all cores; each worker takes the next
// index, so one slow file does not hold up a whole stripe.
template <typename Fn>
void dupParallelFor(size_t n, Fn fn)
{
    if (n == 0)
        return;
    const size_t workers = std::min<size_t>(n, std::max(1u, std::thread::hardware_concurrency()));
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < n; i = next++)
            fn(i);
    };
    std::vector<std::thread> threads;
    threads.reserve(workers - 1);
    for (size_t w = 1; w < workers; ++w)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
}

// Splits `members` (indices into the candidate list) by key, keeping the
// members' order and the order in which keys first appear; sets of fewer
// than two and members without a key drop out.
template <typename Key>
std::vector<std::vector<size_t>> dupRegroup(const std::vector<size_t>& members,
                                            const std::vector<std::optional<Key>>& keys)
{
    std::vector<std::vector<size_t>> sets;
    QHash<Key, size_t> where;
    for (size_t m : members) {
        const std::optional<Key>& k = keys[m];
        if (!k)
            continue;
        auto it = where.find(*k);
        if (it == where.end()) {
            where.insert(*k, sets.size());
            sets.push_back({m});
        } else {
            sets[*it].push_back(m);
        }
    }
    std::erase_if(sets, [](const std::vector<size_t>& s) { return s.size() < 2; });
    return sets;
}

int dupPenalty(const DuplicateCandidate& e)
{
    const QString path = e.path.toLower();
    const QString name = e.name.toLower();
    int p = 0;
    if (path.contains(QLatin1String("/downloads/")))
        p += 4;
    if (path.contains(QLatin1String("/desktop/")))
        p += 2;
    if (name.contains(QLatin1String(" copy")) || name.contains(QLatin1String("(1)"))
        || name.contains(QLatin1String("(2)")) || name.contains(QLatin1String("kopie")))
        p += 3;
    if (PersonalFiles::cloudName(e.path))
        p -= 1;
    return p;
}

QString dupExtension(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

void dupSortByReclaimable(QList<DuplicateGroup>& groups)
{
    std::stable_sort(groups.begin(), groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
        return a.reclaimable > b.reclaimable;
    });
}

}  // namespace

DuplicateCandidate DuplicateCandidate::of(FileNode* node, const QString& path)
{
    DuplicateCandidate c;
    c.node = node;
    c.path = path;
    c.pathBytes = node->pathBytes();
    c.scanSize = node->size;
    c.mtime = node->mtime;
    c.name = node->name();
    return c;
}

std::optional<QByteArray> DuplicateReader::quickPrint(const QByteArray& path)
{
    return DuplicateSearch::quickPrint(path);
}

std::optional<QByteArray> DuplicateReader::fullHash(const QByteArray& path, DuplicateSearch* progress)
{
    return DuplicateSearch::groupingPrint(path, progress);
}

std::vector<bool> DuplicateReader::sameAsFirst(const QList<QByteArray>& paths, DuplicateSearch* progress)
{
    return DuplicateSearch::sameAsFirst(paths, progress);
}

DuplicateSearch::DuplicateSearch(std::shared_ptr<DuplicateReader> reader)
    : m_reader(reader ? std::move(reader) : std::make_shared<DuplicateReader>())
{
}

std::optional<QByteArray> DuplicateSearch::quickPrint(const QByteArray& path)
{
    const platform::UniqueFd fd(platform::openRegularForReading(path));
    if (!fd.ok())
        return std::nullopt;
    return platform::quickPrintOfFile(fd.get());
}

namespace {

// Opens `path` (a regular file, no link followed) and digests it whole with
// `digest`, counting the bytes toward the search's progress and stopping
// when it is cancelled.
using DupFileDigest = std::optional<QByteArray> (*)(int, const std::function<bool()>&,
                                                    const std::function<void(qint64)>&);
std::optional<QByteArray> dupDigestOfPath(const QByteArray& path, DuplicateSearch* progress, DupFileDigest digest)
{
    const platform::UniqueFd fd(platform::openRegularForReading(path));
    if (!fd.ok())
        return std::nullopt;
    std::function<bool()> before;
    std::function<void(qint64)> onRead;
    if (progress) {
        before = [progress] { return !progress->cancelled(); };
        onRead = [progress](qint64 n) { progress->addHashed(n); };
    }
    return digest(fd.get(), before, onRead);
}

}  // namespace

std::optional<QByteArray> DuplicateSearch::fullHash(const QByteArray& path, DuplicateSearch* progress)
{
    return dupDigestOfPath(path, progress, &platform::sha256OfFile);
}

std::optional<QByteArray> DuplicateSearch::groupingPrint(const QByteArray& path, DuplicateSearch* progress)
{
    return dupDigestOfPath(path, progress, &platform::xxh3OfFile);
}

std::optional<bool> DuplicateSearch::sameBytes(const QByteArray& a, const QByteArray& b, DuplicateSearch* progress)
{
    const platform::UniqueFd fdA(platform::openRegularForReading(a));
    if (!fdA.ok())
        return std::nullopt;
    const platform::UniqueFd fdB(platform::openRegularForReading(b));
    if (!fdB.ok())
        return std::nullopt;
    std::function<bool()> before;
    if (progress)
        before = [progress] { return !progress->cancelled(); };
    return platform::sameBytesOfFiles(fdA.get(), fdB.get(), before);
}

std::vector<bool> DuplicateSearch::sameAsFirst(const QList<QByteArray>& paths, DuplicateSearch* progress)
{
    std::vector<bool> same(size_t(paths.size()), false);
    if (paths.isEmpty())
        return same;
    std::vector<platform::UniqueFd> held;
    std::vector<int> fds;
    std::vector<size_t> where;  // index in paths of each descriptor
    for (int k = 0; k < paths.size(); ++k) {
        platform::UniqueFd fd(platform::openRegularForReading(paths.at(k)));
        if (!fd.ok()) {
            if (k == 0)
                return same;
            continue;
        }
        fds.push_back(fd.get());
        where.push_back(size_t(k));
        held.push_back(std::move(fd));
    }
    std::function<bool()> before;
    std::function<void(qint64)> onRead;
    if (progress) {
        before = [progress] { return !progress->cancelled(); };
        if (progress->countsComparing())
            onRead = [progress](qint64 n) { progress->addHashed(n); };
    }
    const std::optional<std::vector<int>> verdict = platform::sameBytesAsFirst(fds, before, onRead);
    if (!verdict)
        return same;
    for (size_t i = 0; i < verdict->size(); ++i)
        same[where[i]] = (*verdict)[i] == 1;
    return same;
}

int64_t DuplicateSearch::privateSizeOr(const QByteArray& path, int64_t scanSize)
{
    const int64_t p = platform::privateSize(path);
    return p >= 0 ? p : scanSize;
}

DuplicateGroup DuplicateSearch::makeGroup(const QList<DuplicateCandidate>& entries, bool cloud, bool verified,
                                          const TreeHandle& tree)
{
    DuplicateGroup g;
    g.tree = tree;
    g.verified = verified;
    if (entries.isEmpty())
        return g;
    // The keeper: lowest penalty, then the older scan time, then the shorter path.
    int keeper = 0;
    int keeperPenalty = dupPenalty(entries.at(0));
    for (int i = 1; i < entries.size(); ++i) {
        const int p = dupPenalty(entries.at(i));
        const DuplicateCandidate& a = entries.at(i);
        const DuplicateCandidate& k = entries.at(keeper);
        const bool better = p < keeperPenalty
                            || (p == keeperPenalty
                                && (a.mtime < k.mtime || (a.mtime == k.mtime && a.path.size() < k.path.size())));
        if (better) {
            keeper = i;
            keeperPenalty = p;
        }
    }
    g.keeperIndex = keeper;
    uint64_t mount = 0;
    bool first = true;
    bool oneMount = true;
    for (int i = 0; i < entries.size(); ++i) {
        const DuplicateCandidate& e = entries.at(i);
        g.files.append(e.node);
        g.mtimes.insert(e.node, e.mtime);
        if (i != keeper)
            g.reclaimable += cloud ? e.scanSize : privateSizeOr(e.pathBytes, e.scanSize);
        if (!cloud) {
            const platform::PathStat st = platform::statPath(e.pathBytes.toStdString());
            // A member that cannot be examined counts as on a device of its own.
            const uint64_t m = st.ok ? st.mount : ~0ULL;
            if (first)
                mount = m;
            else if (m != mount || !st.ok)
                oneMount = false;
            if (!st.ok)
                oneMount = false;
            first = false;
        }
    }
    g.size = entries.at(0).scanSize;
    g.oneDrive = !cloud && oneMount;
    g.canMerge = g.oneDrive && platform::pathSupportsReflinks(entries.at(keeper).pathBytes);
    return g;
}

namespace {

// The files worth comparing, copied under the tree's shared lock.
std::vector<DuplicateCandidate> dupCollectCandidates(const TreeHandle& tree, FileNode* root, bool cloud)
{
    std::vector<DuplicateCandidate> found;
    std::shared_lock<std::shared_mutex> hold;
    if (tree)
        hold = std::shared_lock<std::shared_mutex>(tree->mutex());
    PersonalFiles::walk(root, [&](const FileNode* node, const QString& path) {
        if (node->isDirectory())
            return;
        // A clone's blocks are counted once, on the name met first: its other
        // names are still identical copies, compared to be told, not listed.
        const bool sharedOnly = !cloud && node->size < DuplicateSearch::kMinimumSize && node->sharesClone();
        if (node->size < DuplicateSearch::kMinimumSize && !sharedOnly)
            return;
        found.push_back(DuplicateCandidate::of(const_cast<FileNode*>(node), path));
        found.back().sharedOnly = sharedOnly;
    });
    return found;
}

// Buckets by exact length, in the order their first member was met; only
// buckets of two or more.
std::vector<std::vector<size_t>> dupLengthBuckets(std::vector<DuplicateCandidate>& found)
{
    std::vector<std::vector<size_t>> buckets;
    QHash<int64_t, size_t> where;
    for (size_t i = 0; i < found.size(); ++i) {
        const platform::PathStat st = platform::statPath(found[i].pathBytes.toStdString());
        if (!st.ok || !st.regular)
            continue;
        found[i].length = st.length;
        // A shared clone counts when the file itself is big enough to be listed.
        if (found[i].sharedOnly && st.length < DuplicateSearch::kMinimumSize)
            continue;
        auto it = where.find(st.length);
        if (it == where.end()) {
            where.insert(st.length, buckets.size());
            buckets.push_back({i});
        } else {
            buckets[*it].push_back(i);
        }
    }
    std::erase_if(buckets, [](const std::vector<size_t>& b) { return b.size() < 2; });
    return buckets;
}

QList<DuplicateCandidate> dupEntriesOf(const std::vector<DuplicateCandidate>& found, const std::vector<size_t>& set)
{
    QList<DuplicateCandidate> list;
    for (size_t i : set)
        list.append(found[i]);
    return list;
}

// In the cloud nothing is read: same length and same extension group.
QList<DuplicateGroup> dupCloudGroups(const std::vector<DuplicateCandidate>& found,
                                     const std::vector<std::vector<size_t>>& buckets, const TreeHandle& tree)
{
    QList<DuplicateGroup> groups;
    for (const std::vector<size_t>& bucket : buckets) {
        std::vector<std::optional<QString>> ext(found.size());
        for (size_t i : bucket)
            ext[i] = dupExtension(found[i].name);
        for (const std::vector<size_t>& set : dupRegroup(bucket, ext))
            groups.append(DuplicateSearch::makeGroup(dupEntriesOf(found, set), true, false, tree));
    }
    dupSortByReclaimable(groups);
    if (groups.size() > DuplicateSearch::kCloudGroupLimit)
        groups.resize(DuplicateSearch::kCloudGroupLimit);
    return groups;
}

}  // namespace

QList<DuplicateGroup> DuplicateSearch::run(const TreeHandle& tree, FileNode* root, bool cloud)
{
    if (!root)
        return {};
    {
        std::lock_guard guard(m_lock);
        m_shared = {};
    }
    std::vector<DuplicateCandidate> found = dupCollectCandidates(tree, root, cloud);
    const CandidateSets buckets = dupLengthBuckets(found);
    if (cloud)
        return dupCloudGroups(found, buckets, tree);

    int64_t total = 0;
    for (const std::vector<size_t>& bucket : buckets) {
        for (size_t i : bucket)
            total += kQuickPrintUnits + (found[i].sharedOnly ? found[i].length : found[i].scanSize);
    }
    setTotal(std::max<int64_t>(total, 1));
    if (cancelled())
        return {};
    const std::optional<CandidateSets> fullSets = quickPrintSets(found, buckets);
    if (!fullSets)
        return {};
    // Files alike in size and ends are nearly always copies: one reading side
    // by side proves them, where printing them first read them twice. Only
    // the members that differ from their set's first are printed whole,
    // then proven.
    CandidateSets proven;
    CandidateSets parted;
    m_countComparing = true;
    const bool compared = compareRound(found, *fullSets, proven, parted);
    m_countComparing = false;
    if (!compared)
        return {};
    std::optional<CandidateSets> pending = fullHashSets(found, parted);
    if (!pending)
        return {};
    const std::optional<CandidateSets> rest = provenSets(found, std::move(*pending));
    if (!rest)
        return {};
    proven.insert(proven.end(), rest->begin(), rest->end());
    QList<DuplicateGroup> groups;
    SharedCopies shared;
    for (const std::vector<size_t>& set : proven) {
        // Only files the scan counted whole are listed; a set whose copies
        // already share all their storage frees nothing and is told apart.
        std::vector<size_t> listed;
        for (size_t i : set)
            if (!found[i].sharedOnly)
                listed.push_back(i);
        if (listed.size() >= 2) {
            DuplicateGroup g = makeGroup(dupEntriesOf(found, listed), false, true, tree);
            if (g.reclaimable > 0) {
                groups.append(g);
                continue;
            }
        } else if (listed.empty()) {
            continue;  // the name counted whole lies outside what was searched
        }
        // Told as sharing their storage only when no copy holds blocks of its
        // own (a clone edited since, or a plain copy beside the clones).
        bool allShared = set.size() >= 2;
        for (size_t i : set)
            if (allShared && privateSizeOr(found[i].pathBytes, found[i].length) > 0)
                allShared = false;
        if (!allShared)
            continue;
        shared.sets += 1;
        shared.apartBytes += found[set.front()].length * int64_t(set.size());
        shared.togetherBytes += found[set.front()].length;
    }
    dupSortByReclaimable(groups);
    {
        std::lock_guard guard(m_lock);
        m_shared = shared;
    }
    return groups;
}

SharedCopies DuplicateSearch::sharedCopies() const
{
    std::lock_guard guard(m_lock);
    return m_shared;
}

// Stage 1: the quick prints of every bucket in one pass.
std::optional<DuplicateSearch::CandidateSets> DuplicateSearch::quickPrintSets(const std::vector<DuplicateCandidate>& found,
                                                                              const CandidateSets& buckets)
{
    std::vector<size_t> quickList;
    for (const std::vector<size_t>& bucket : buckets)
        quickList.insert(quickList.end(), bucket.begin(), bucket.end());
    std::vector<std::optional<QByteArray>> prints(found.size());
    dupParallelFor(quickList.size(), [&](size_t k) {
        if (cancelled())
            return;
        const size_t i = quickList[k];
        prints[i] = m_reader->quickPrint(found[i].pathBytes);
        addHashed(kQuickPrintUnits);
    });
    if (cancelled())
        return std::nullopt;
    CandidateSets fullSets;
    for (const std::vector<size_t>& bucket : buckets) {
        for (std::vector<size_t>& set : dupRegroup(bucket, prints))
            fullSets.push_back(std::move(set));
    }
    return fullSets;
}

// Whole-file prints of the parted members in one pass, largest first so
// the last big file does not run alone at the end.
std::optional<DuplicateSearch::CandidateSets> DuplicateSearch::fullHashSets(const std::vector<DuplicateCandidate>& found,
                                                                            const CandidateSets& fullSets)
{
    std::vector<size_t> fullList;
    for (const std::vector<size_t>& set : fullSets)
        fullList.insert(fullList.end(), set.begin(), set.end());
    std::stable_sort(fullList.begin(), fullList.end(),
                     [&](size_t a, size_t b) { return found[a].scanSize > found[b].scanSize; });
    std::vector<std::optional<QByteArray>> digests(found.size());
    dupParallelFor(fullList.size(), [&](size_t k) {
        if (cancelled())
            return;
        const size_t i = fullList[k];
        digests[i] = m_reader->fullHash(found[i].pathBytes, this);
    });
    if (cancelled())
        return std::nullopt;
    CandidateSets pending;
    for (const std::vector<size_t>& set : fullSets) {
        for (std::vector<size_t>& same : dupRegroup(set, digests))
            pending.push_back(std::move(same));
    }
    return pending;
}

// One round of proof: every set is read side by side, each member compared
// byte for byte with the set's first (in batches, so a huge set can't use up
// descriptors), all sets in one pass. The first and the members equal to it
// are proven (two or more); the others (different or unreadable) form a set
// of their own in `parted`, led by their first. False when cancelled.
bool DuplicateSearch::compareRound(const std::vector<DuplicateCandidate>& found, const CandidateSets& pending,
                                   CandidateSets& proven, CandidateSets& parted)
{
    std::vector<std::vector<size_t>> batches;  // leader first
    for (const std::vector<size_t>& set : pending) {
        for (size_t k = 1; k < set.size(); k += kCompareBatch - 1) {
            std::vector<size_t> batch{set[0]};
            batch.insert(batch.end(), set.begin() + std::ptrdiff_t(k),
                         set.begin() + std::ptrdiff_t(std::min(set.size(), k + kCompareBatch - 1)));
            batches.push_back(std::move(batch));
        }
    }
    std::stable_sort(batches.begin(), batches.end(), [&](const auto& a, const auto& b) {
        return found[a[0]].scanSize * int64_t(a.size()) > found[b[0]].scanSize * int64_t(b.size());
    });
    std::vector<char> same(found.size(), 0);
    dupParallelFor(batches.size(), [&](size_t k) {
        if (cancelled())
            return;
        const std::vector<size_t>& batch = batches[k];
        QList<QByteArray> paths;
        for (size_t i : batch)
            paths.append(found[i].pathBytes);
        const std::vector<bool> verdict = m_reader->sameAsFirst(paths, this);
        for (size_t i = 1; i < batch.size() && i < verdict.size(); ++i)
            same[batch[i]] = verdict[i] ? 1 : 0;
    });
    if (cancelled())
        return false;
    for (const std::vector<size_t>& set : pending) {
        std::vector<size_t> equal{set[0]}, rest;
        for (size_t k = 1; k < set.size(); ++k)
            (same[set[k]] ? equal : rest).push_back(set[k]);
        if (equal.size() >= 2)
            proven.push_back(std::move(equal));
        if (rest.size() >= 2)
            parted.push_back(std::move(rest));
    }
    return true;
}

// The prints are not proof, so every set of equal prints is proven by
// rounds of side-by-side reading; every round takes each set's leader out,
// so this ends.
std::optional<DuplicateSearch::CandidateSets> DuplicateSearch::provenSets(const std::vector<DuplicateCandidate>& found,
                                                                          CandidateSets pending)
{
    CandidateSets proven;
    while (!pending.empty()) {
        CandidateSets next;
        if (!compareRound(found, pending, proven, next))
            return std::nullopt;
        pending = std::move(next);
    }
    return proven;
}

std::pair<int64_t, int64_t> DuplicateSearch::progress() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return {m_hashed, m_total};
}

double DuplicateSearch::fraction() const
{
    const auto [hashed, total] = progress();
    return std::min(1.0, double(hashed) / double(std::max<int64_t>(total, 1)));
}

void DuplicateSearch::addHashed(int64_t units)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_hashed += units;
}

void DuplicateSearch::setTotal(int64_t total)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_total = total;
}

void DuplicateSearch::setCancelled(bool value)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (value)
        m_cancelled = true;  // never taken back
}

bool DuplicateSearch::cancelled() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_cancelled;
}

}  // namespace korvane
