// Comparing cloud look-alikes: one file at a time is downloaded (when the
// home volume keeps room for it), digested whole and sent back online-only;
// each look-alike group is then replaced by the groups of files that proved
// identical. Two failed downloads in a row end the run: the drive is not
// delivering files.
#include "model/cloud/CloudFiles.h"
#include "model/cloud/CloudState.h"
#include "model/duplicates/DuplicatesState.h"
#include "model/state/FeatureContext.h"
#include "model/state/StateServices.h"
#include "model/state/FutureWatch.h"
#include "platform/FileDigest.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace korvane {

namespace {
// Free space that must remain beyond the file itself: a look-alike of 2,000,000,000 bytes is
// downloaded only when at least 2,500,000,000 bytes are free.
constexpr int64_t kCompareRoom = 500'000'000;

// What the worker hands back for one file; an empty digest covers both a failed download and a
// file that could not be digested.
struct CompareOutcome {
    std::optional<QByteArray> digest;
};
}  // namespace

// The state of one run, kept alive by the shared pointer that each step passes to the next.
// `group` and `file` are the read position; `table` and `order` hold the current group only and
// are cleared before the next, so equal digests never join files of different groups.
struct DuplicatesState::CompareRun {
    FileNode* root = nullptr;
    QList<DuplicateGroup> groups;
    int group = 0;
    int file = 0;
    // Digest → the files with it, in reading order (the order of first
    // appearance is kept in `order`).
    QHash<QByteArray, QList<DuplicateCandidate>> table;
    QList<QByteArray> order;
    int leftOut = 0;
    int failedInARow = 0;
};

// Starts a run over the unverified groups and returns at once; the work goes on through
// compareNext(). Nothing starts while a comparison or another job is running.
void DuplicatesState::compareDuplicates(const QList<DuplicateGroup>& groups)
{
    QList<DuplicateGroup> lookAlikes;
    int total = 0;
    for (const DuplicateGroup& g : groups) {
        if (!g.verified) {
            lookAlikes.append(g);
            total += int(g.files.size());
        }
    }
    if (lookAlikes.isEmpty() || dupComparing() || jobRunning(false))
        return;
    // Without digests every download would be for nothing, and the run would
    // end saying the drive isn't delivering files.
    if (const std::optional<std::string> why = platform::digestsUnavailable()) {
        dupCompareNote.set(QString::fromStdString(*why));
        return;
    }
    DupComparing c;
    c.total = total;
    c.status = QStringLiteral("Starting…");
    dupComparing.set(c);
    dupCompareNote.set(std::nullopt);
    auto run = std::make_shared<CompareRun>();
    // Kept to recognise a new scan: each later step compares it with the current root and drops
    // the run when they differ.
    run->root = context().root();
    run->groups = lookAlikes;
    compareNext(run);
}

// Takes the run one step on. A file that must be read goes to a worker whose completion calls this
// again, so only one file is in flight; finished groups and files without room move the position
// and recurse directly.
void DuplicatesState::compareNext(const std::shared_ptr<CompareRun>& run)
{
    if (context().root() != run->root)
        return;  // a new scan began
    if (run->group >= run->groups.size())
        return finishCompare(run);
    const DuplicateGroup& g = run->groups.at(run->group);
    // Checked before the stop request and the failure limit, so a group whose last file has been
    // read is still replaced. A group stopped halfway is never closed and stays listed as a
    // look-alike.
    if (run->file >= g.files.size()) {
        closeCompareGroup(run);
        ++run->group;
        run->file = 0;
        run->table.clear();
        run->order.clear();
        return compareNext(run);
    }
    if (!dupComparing() || dupComparing()->stopping || run->failedInARow >= 2)
        return finishCompare(run);

    FileNode* node = g.files.at(run->file);
    const QString path = node->path();
    const int64_t expected = g.size;
    const bool online = CloudFiles::isOnlineOnly(path);
    // Lack of room leaves `failedInARow` untouched, since it says nothing about the drive: a
    // failed download, a skipped file and another failed download still end the run.
    if (online && CloudFiles::freeHere() < expected + kCompareRoom) {
        ++run->leftOut;
        dupComparing.update([](std::optional<DupComparing>& c) { ++c->done; });
        ++run->file;
        return compareNext(run);
    }
    dupComparing.update([&](std::optional<DupComparing>& c) {
        c->status = (online ? QStringLiteral("Downloading and comparing ") : QStringLiteral("Comparing "))
                    + node->name() + QStringLiteral("…");
    });
    // Copied into locals so the worker carries its own values and never touches the node.
    const QByteArray bytes = node->pathBytes();
    const auto digestOf = cloudDigest;
    whenFinished(notifier(), QtConcurrent::run([=] {
                     CompareOutcome out;
                     if (!online) {
                         out.digest = digestOf(bytes, expected);
                         return out;
                     }
                     // A download throws unless the bytes are here (on a cloud
                     // mount every file stays "online-only": reading fetches it).
                     try {
                         CloudFiles::download(path);
                     } catch (...) {
                         // Clears whatever the failed download left; the empty digest then counts
                         // as a failure.
                         CloudFiles::removeDownload(path);
                         return out;
                     }
                     const QString readable = CloudFiles::readablePath(path);
                     // The exact name bytes are used when the path is unchanged, because encoding
                     // a QString again may not give back a name that is not valid text.
                     out.digest = digestOf(readable == path ? bytes : QFile::encodeName(readable), expected);
                     CloudFiles::removeDownload(readable);
                     return out;
                 }),
                 [this, run, node, path, online](CompareOutcome out) {
                     // The scan may have been replaced while the worker ran; returning here ends
                     // the chain, as no next step is started.
                     if (context().root() != run->root)
                         return;
                     if (out.digest) {
                         if (!run->table.contains(*out.digest))
                             run->order.append(*out.digest);
                         DuplicateCandidate c = DuplicateCandidate::of(node, path);
                         run->table[*out.digest].append(c);
                         run->failedInARow = 0;
                     } else {
                         ++run->leftOut;
                         // Only files that needed downloading count toward the limit; an
                         // unreadable local file is merely left out.
                         if (online)
                             ++run->failedInARow;
                     }
                     if (dupComparing())
                         dupComparing.update([](std::optional<DupComparing>& c) { ++c->done; });
                     ++run->file;
                     compareNext(run);
                 });
}

// Puts the confirmed groups where the look-alike stood. Digests A, B, A, C, B give a group for A,
// then one for B, while C drops out; with no repeated digest the look-alike simply disappears.
void DuplicatesState::closeCompareGroup(const std::shared_ptr<CompareRun>& run)
{
    const DuplicateGroup& lookAlike = run->groups.at(run->group);
    QList<DuplicateGroup> confirmed;
    for (const QByteArray& digest : std::as_const(run->order)) {
        const QList<DuplicateCandidate>& files = run->table.value(digest);
        if (files.size() >= 2)
            confirmed.append(DuplicateSearch::makeGroup(files, true, true, lookAlike.tree));
    }
    QList<DuplicateGroup> list = dupGroups();
    // Searched by id because the list may have changed since the run copied its groups; if the
    // look-alike is gone, the confirmed groups are discarded.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).id != lookAlike.id)
            continue;
        list.removeAt(i);
        for (qsizetype k = 0; k < confirmed.size(); ++k)
            list.insert(i + k, confirmed.at(k));
        dupGroups.set(list);
        return;
    }
}

// Ends a run that is complete, stopped or failing: sorts verified groups first, then by
// reclaimable bytes, and clears `dupComparing`, without which no further run could start.
void DuplicatesState::finishCompare(const std::shared_ptr<CompareRun>& run)
{
    if (context().root() != run->root)
        return;
    QList<DuplicateGroup> list = dupGroups();
    std::stable_sort(list.begin(), list.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
        if (a.verified != b.verified)
            return a.verified;
        return a.reclaimable > b.reclaimable;
    });
    dupGroups.set(list);
    dupComparing.set(std::nullopt);
    // The failure note takes precedence over the count of files left out, which already includes
    // those failures.
    if (run->failedInARow >= 2) {
        const auto drive = m_cloud.cloudDrive();
        dupCompareNote.set((drive ? drive->service : QStringLiteral("The cloud drive"))
                           + QStringLiteral(" isn't delivering files right now, so comparing stopped. Check that "
                                            "you're online and its app is running and signed in."));
    } else if (run->leftOut > 0) {
        const bool one = run->leftOut == 1;
        dupCompareNote.set(QStringLiteral("%1 file%2 couldn't be read (offline, or not enough room on this "
                                          "computer to download %3), so %4 left out.")
                               .arg(run->leftOut)
                               .arg(one ? "" : "s")
                               .arg(one ? "it" : "them")
                               .arg(one ? "it was" : "they were"));
    }
}

}  // namespace korvane
