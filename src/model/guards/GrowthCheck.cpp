/*
 * Works out from two sets of recorded folder sizes which items grew, and narrows each growth to
 * the place that caused it. snapshotRound() runs the chain after a scan: compare() finds
 * candidates from the recorded sizes alone, refine() follows them down the live tree, and
 * plausible() discards figures that cannot be right. The saved snapshot is loaded before the new
 * one is written to the same scanned path, since otherwise the scan would be compared with itself.
 */
#include "model/guards/GrowthCheck.h"

#include "model/scan/FileNode.h"

#include <algorithm>
#include <array>

namespace korvane::GrowthCheck {

namespace {
constexpr int64_t kGrewBy = 1'000'000'000;
constexpr int64_t kNewItem = 5'000'000'000;

// "/a/b" gives "/a"; "/a", and a text without a slash, give "/".
QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// Returns the first child that is not synthetic, so it relies on children being ordered by size,
// largest first. In another order refine() could stop too early or follow the wrong child.
FileNode* largestRealChild(const FileNode* node)
{
    for (size_t i = 0; i < node->childCount(); ++i) {
        if (!node->child(i)->isSynthetic())
            return node->child(i);
    }
    return nullptr;
}
}  // namespace

FileNode* lookup(const QString& path, FileNode* root)
{
    return nodeAtPath(root, path.toUtf8());
}

bool isSelfManaged(const QString& path)
{
    // The added slash lets a fragment that ends in one match the folder itself: "/home/u/.Trash"
    // becomes "/home/u/.Trash/" and contains "/.Trash/".
    const QString p = path + QLatin1Char('/');
    if (p.startsWith(QLatin1String("/System/")))
        return true;
    // The system's own places first, then what a Linux desktop fills and
    // empties by itself (the Trash, the journal, file indexes, snapshots, swap).
    static const std::array<QLatin1String, 26> kFragments{
        QLatin1String("/Library/Metadata/"), QLatin1String("/.Spotlight-V100"),
        QLatin1String("/var/db/Spotlight-V100"), QLatin1String("/var/vm"),
        QLatin1String("/var/db/diagnostics"), QLatin1String("/var/db/uuidtext"),
        QLatin1String("/.fseventsd"), QLatin1String("/.DocumentRevisions-V100"),
        QLatin1String("/.MobileBackups"), QLatin1String("/Library/Biome"),
        QLatin1String("/Library/Trial"), QLatin1String("/Library/Daemon Containers"),
        QLatin1String("/Library/Caches/com.apple."), QLatin1String("/Library/Containers/com.apple.mediaanalysisd"),
        QLatin1String("/Library/Containers/com.apple.photoanalysisd"), QLatin1String("/Library/Updates"),
        QLatin1String("/var/folders/"), QLatin1String("/private/tmp/"),
        QLatin1String("/tmp/"), QLatin1String("/.Trash/"),
        QLatin1String("/.local/share/Trash/"), QLatin1String("/var/log/journal/"),
        QLatin1String("/.cache/tracker3/"), QLatin1String("/.local/share/baloo/"),
        QLatin1String("/.snapshots/"), QLatin1String("/swapfile"),
    };
    // A fragment may match anywhere in the path, so it covers every user's home without naming it.
    for (const QLatin1String& fragment : kFragments) {
        if (p.contains(fragment))
            return true;
    }
    return false;
}

QList<Growth> compare(const SizeSnapshot& oldSnap, const SizeSnapshot& newSnap, std::optional<int64_t> diskSize)
{
    QList<Growth> found;
    for (auto it = newSnap.sizes.cbegin(); it != newSnap.sizes.cend(); ++it) {
        const QString& path = it.key();
        const int64_t size = it.value();
        if (isSelfManaged(path) || (diskSize && size > *diskSize))
            continue;
        const auto old = oldSnap.sizes.constFind(path);
        if (old != oldSnap.sizes.cend()) {
            const int64_t before = old.value();
            // Both tests must hold: 2 GB to 3 GB passes, while 10 GB to 12 GB does not, because 12
            // is below 1.5 times 10.
            if (size - before >= kGrewBy && double(size) >= 1.5 * double(before))
                found.append(Growth{path, before, size, oldSnap.date});
        } else if (size >= kNewItem) {
            // A recorded parent means the item is really new, not merely
            // below the snapshot's threshold last time.
            const QString parent = parentOf(path);
            // A parent of "/" is accepted without a record of its own. Any other unrecorded parent
            // leaves open whether the item was there before, so nothing is reported.
            if (parent == QLatin1String("/") || oldSnap.sizes.contains(parent))
                found.append(Growth{path, 0, size, oldSnap.date});
        }
    }
    // Fold: a growth goes when a deeper one explains 70 % of it. Every entry
    // counts as the deeper one, also one that is itself dropped.
    QList<Growth> kept;
    for (const Growth& g : found) {
        // The slash keeps "/a" from being explained by "/ab". If "/a" grew by 10 GB and "/a/b" by
        // 8 GB, 8 reaches the 7 needed and only "/a/b" remains.
        const QString prefix = g.path + QLatin1Char('/');
        const double grew = double(g.after - g.before);
        const bool explained = std::any_of(found.cbegin(), found.cend(), [&](const Growth& h) {
            return h.path.startsWith(prefix) && double(h.after - h.before) >= 0.7 * grew;
        });
        if (!explained)
            kept.append(g);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Growth& a, const Growth& b) { return a.after - a.before > b.after - b.before; });
    return kept;
}

QList<Growth> refine(const QList<Growth>& growth, FileNode* root, const SizeSnapshot& oldSnap)
{
    QList<Growth> out;
    for (const Growth& g : growth) {
        FileNode* node = lookup(g.path, root);
        // An item no longer in the tree cannot be narrowed and is passed on with its figures
        // unchanged.
        if (!node) {
            out.append(g);
            continue;
        }
        const int64_t grew = g.after - g.before;
        QString path = g.path;
        while (const FileNode* child = largestRealChild(node)) {
            // The child's size is tested, not its growth, because it may have no recorded old
            // size. A child smaller than 70 % of the growth cannot have caused that much of it.
            if (double(child->size) < 0.7 * double(grew))
                break;
            const QString childPath =
                path == QLatin1String("/") ? QLatin1Char('/') + child->name() : path + QLatin1Char('/') + child->name();
            const auto old = oldSnap.sizes.constFind(childPath);
            // For a growth of 10 GB, a recorded child that went from 20 GB to 23 GB stops the
            // descent: its 3 GB is less than half.
            if (old != oldSnap.sizes.cend() && child->size - old.value() < grew / 2)
                break;  // it holds the size but did not do the growing
            node = const_cast<FileNode*>(child);
            path = childPath;
        }
        if (path == g.path) {
            out.append(g);
            continue;
        }
        // compare() tested only the upper path; the descent may have ended inside a self-managed
        // place, and then the growth is dropped altogether.
        if (isSelfManaged(path))
            continue;
        const int64_t after = node->size;
        const auto old = oldSnap.sizes.constFind(path);
        // Without a recorded size the old one is estimated: 12 GB now and a growth of 10 GB give 2
        // GB before. The floor of 0 applies when the child is smaller than the growth.
        const int64_t before = old != oldSnap.sizes.cend() ? old.value() : std::max<int64_t>(0, after - grew);
        out.append(Growth{path, before, after, g.since});
    }
    return out;
}

QList<Growth> plausible(const QList<Growth>& growth, std::optional<int64_t> diskSize,
                        std::optional<int64_t> oldTotal, int64_t newTotal)
{
    QList<Growth> kept;
    for (const Growth& g : growth) {
        const int64_t grown = g.after - g.before;
        if (diskSize && grown >= *diskSize)
            continue;
        // Deletions elsewhere can make one item grow by more than the whole scan did, so up to
        // about twice is accepted: 10 GB passes when the total rose by 5 GB and goes when it rose
        // by 4.
        if (oldTotal && grown / 2 > newTotal - *oldTotal)
            continue;
        kept.append(g);
    }
    return kept;
}

RoundResult snapshotRound(FileNode* root, const QString& scannedPath, bool complete,
                          std::optional<int64_t> diskSize, int64_t minAgeSeconds, bool save)
{
    RoundResult result;
    result.snapshot = SizeSnapshot::take(root, complete);
    const SizeSnapshot& fresh = result.snapshot;
    const std::optional<SizeSnapshot> old = SizeSnapshot::load(scannedPath);
    // A saved snapshot that does not say whether it is complete counts as incomplete: it is not
    // compared, and any new one may replace it.
    const bool oldComplete = old && old->complete.value_or(false);
    // Milliseconds, so "more than 0 seconds" holds for any older snapshot and
    // one dated in the future (a clock set back) never compares.
    if (old && oldComplete && complete && old->date.msecsTo(fresh.date) > minAgeSeconds * 1000) {
        // plausible() has to come last, since refine() can replace the sizes before and after.
        const QList<Growth> raw = refine(compare(*old, fresh, diskSize), root, *old);
        result.growth = plausible(raw, diskSize, old->total, fresh.total.value_or(0));
    }
    // An incomplete snapshot never replaces a complete one.
    if (save && (complete || !oldComplete))
        fresh.save(scannedPath);
    return result;
}

}  // namespace korvane::GrowthCheck
