#include "DupTestSupport.h"
#include "model/cloud/CloudFiles.h"
#include "model/cloud/CloudState.h"
#include "model/duplicates/DuplicateResolver.h"
#include "model/duplicates/DuplicatesState.h"
#include "model/shrink/ShrinkState.h"
#include "model/state/StateTestSupport.h"
#include "model/trash/History.h"
#include "model/trash/TrashState.h"
#include "support/BrokenModules.h"
#include "support/BtrfsImage.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// A state with a tree of real files below the test home.
struct DupStateFixture {
    StateFakes fakes;
    AppState state{fakeServices(fakes)};
    TreeBuilder b{home()};

    FileNode* add(const QString& rel, const QByteArray& bytes, double mtime = 1'600'000'000)
    {
        writeFile(home() + "/" + rel, bytes);
        return b.file(rel, bytes.size(), mtime);
    }
    void publish() { state.setTree(b.tree, b.finish()); }
    DuplicatesState& dup() { return state.duplicates(); }
};

DuplicateGroup dupGroupOf(const QList<FileNode*>& files, bool verified = true, bool canMerge = true)
{
    DuplicateGroup g;
    g.files = files;
    g.size = files.first()->size;
    g.verified = verified;
    g.canMerge = canMerge;
    g.oneDrive = canMerge;
    for (FileNode* f : files) {
        g.mtimes.insert(f, f->mtime);
        if (f != files.first())
            g.reclaimable += f->size;
    }
    return g;
}

QList<HistoryEntry> savedHistory()
{
    return History::load();
}

// A cloud backend whose files are online-only until "downloaded".
class FakeCloud : public CloudFiles::Backend {
public:
    QSet<QString> online;
    QSet<QString> failing;  // downloads that fail
    bool mount = false;     // like a cloud mount: files stay online-only, a read fetches them
    QStringList downloaded, handedBack;
    int64_t free = 10'000'000'000;
    QMutex lock;

    bool isOnlineOnly(const QString& path) override
    {
        QMutexLocker hold(&lock);
        return online.contains(path);
    }
    int64_t freeHere() override { return free; }
    void download(const QString& path) override
    {
        QMutexLocker hold(&lock);
        if (failing.contains(path))
            throw CloudFiles::Failure::notDownloaded();
        downloaded.append(path);
        if (!mount)
            online.remove(path);
    }
    void cancelDownloads() override {}
    bool removeDownload(const QString& path) override
    {
        QMutexLocker hold(&lock);
        handedBack.append(path);
        online.insert(path);
        return true;
    }
};

struct CloudInstalled {
    std::shared_ptr<FakeCloud> fake = std::make_shared<FakeCloud>();
    CloudInstalled() { CloudFiles::install(fake); }
    ~CloudInstalled() { CloudFiles::install(nullptr); }
};

}  // namespace

// Search: progress from 0, the groups once done, a second call while one
// runs does nothing; a cancelled search keeps the groups and dupDidRun.
TEST(DuplicatesState, SearchLifecycle)
{
    DupStateFixture f;
    const QByteArray same = dupBlob(1'200'000, 1);
    f.add("Documents/a.bin", same);
    f.add("Downloads/a copy.bin", same);
    f.add("Documents/other.bin", dupBlob(1'200'000, 2));
    f.publish();

    f.dup().findDuplicates();
    EXPECT_TRUE(f.dup().dupSearching());
    EXPECT_EQ(f.dup().dupProgress(), 0);
    const auto first = f.dup().dupSearch;
    f.dup().findDuplicates();
    EXPECT_EQ(f.dup().dupSearch, first);
    ASSERT_TRUE(waitUntil([&] { return !f.dup().dupSearching(); }));
    ASSERT_TRUE(f.dup().dupDidRun());
    ASSERT_EQ(f.dup().dupGroups().size(), 1);
    EXPECT_EQ(f.dup().dupGroups().first().files.size(), 2);
    EXPECT_FALSE(f.dup().dupSearchError());
    const QUuid found = f.dup().dupGroups().first().id;

    // A search stopped while reading whole files leaves everything as it was.
    struct GateReader : DuplicateReader {
        std::atomic<bool> entered{false};
        std::vector<bool> sameAsFirst(const QList<QByteArray>& paths, DuplicateSearch* progress) override
        {
            entered = true;
            while (!progress->cancelled())
                QThread::msleep(2);
            return DuplicateReader::sameAsFirst(paths, progress);
        }
    };
    auto gate = std::make_shared<GateReader>();
    f.dup().reader = gate;
    f.dup().findDuplicates();
    ASSERT_TRUE(waitUntil([&] { return gate->entered.load(); }));
    f.dup().cancelDuplicates();
    EXPECT_FALSE(f.dup().dupSearching());
    QThread::msleep(50);
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitUntil([&] { return f.dup().dupSearch.use_count() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.dup().dupDidRun());
    ASSERT_EQ(f.dup().dupGroups().size(), 1);
    EXPECT_EQ(f.dup().dupGroups().first().id, found);

    // The keeper moves only to an index of the group's files.
    const DuplicateGroup g = f.dup().dupGroups().first();
    f.dup().setKeeper(g, 1);
    EXPECT_EQ(f.dup().dupGroups().first().keeperIndex, 1);
    f.dup().setKeeper(g, 2);
    f.dup().setKeeper(g, -1);
    EXPECT_EQ(f.dup().dupGroups().first().keeperIndex, 1);
}

// Without the digest part the search can't tell copies apart: it ends with
// the reason, never with "no identical copies".
TEST(DuplicatesState, SearchWithoutTheDigestPartSaysWhy)
{
    expectWithBrokenModules({QStringLiteral("digest")}, []() -> QString {
        DupStateFixture f;
        const QByteArray same = dupBlob(1'200'000, 1);
        f.add("Documents/a.bin", same);
        f.add("Downloads/a copy.bin", same);
        f.publish();
        f.dup().findDuplicates();
        if (!waitUntil([&] { return !f.dup().dupSearching(); }))
            return QStringLiteral("the search did not end");
        if (!f.dup().dupDidRun() || !f.dup().dupGroups().isEmpty())
            return QStringLiteral("the search did not end empty");
        if (!f.dup().dupSearchError().value_or(QString()).contains(QStringLiteral("digest part could not be loaded")))
            return QStringLiteral("the reason: ") + f.dup().dupSearchError().value_or(QStringLiteral("(none)"));
        return {};
    });
}

// The merge job: freed is the sum of the merged copies' private sizes,
// history only for copies above 0, a group with a failed copy stays, the
// others leave the list; a second merge while it runs does nothing.
TEST(DuplicatesState, MergeJob)
{
    DupStateFixture f;
    FileNode* a1 = f.add("A/one.bin", "a");
    FileNode* a2 = f.add("B/one.bin", "a");
    FileNode* a3 = f.add("C/one.bin", "a");
    FileNode* b1 = f.add("A/two.bin", "b");
    FileNode* b2 = f.add("B/two.bin", "b");
    FileNode* c1 = f.add("A/three.bin", "c");
    FileNode* c2 = f.add("B/three.bin", "c");
    f.publish();
    const QList<DuplicateGroup> groups{dupGroupOf({a1, a2, a3}), dupGroupOf({b1, b2}), dupGroupOf({c1, c2}),
                                       dupGroupOf({c1, c2}, true, false)};
    f.dup().dupGroups.set(groups);
    const QHash<QString, int64_t> sizes{{"C/one.bin", 700}, {"B/one.bin", 0}, {"B/two.bin", 900}};
    f.dup().privateSizeOf = [&](const QByteArray& path, int64_t) {
        return sizes.value(QFile::decodeName(path).mid(home().size() + 1), 50);
    };
    QMutex lock;
    QStringList merged;
    f.dup().mergeCopy = [&](const QByteArray&, const QByteArray& copy, double) {
        const QString rel = QFile::decodeName(copy).mid(home().size() + 1);
        if (rel == "B/three.bin")
            throw DuplicateResolver::Failure(DuplicateResolver::Failure::Kind::Changed, "three.bin");
        QMutexLocker hold(&lock);
        merged.append(rel);
    };

    EXPECT_EQ(f.dup().dupMergeable().size(), 3);
    f.dup().mergeDuplicates(groups);
    ASSERT_EQ(f.state.jobs().size(), 1);
    const Job job = f.state.jobs().first();
    EXPECT_EQ(job.title, "Merging copies of 3 files");
    EXPECT_EQ(job.paths.size(), 7);
    f.dup().mergeDuplicates(groups);  // one merge job at a time
    EXPECT_EQ(f.state.jobs().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return !f.state.jobs().first().running(); }));

    const CleanResult r = *f.state.jobs().first().result;
    EXPECT_EQ(r.freed, 700 + 0 + 900);
    EXPECT_EQ(r.headline, "freed, and every copy is still there");
    EXPECT_EQ(r.errors, QStringList{"“three.bin” changed since it was checked. Scan again to be safe."});
    EXPECT_EQ(merged, (QStringList{"B/one.bin", "C/one.bin", "B/two.bin"}));
    EXPECT_EQ(f.state.jobs().first().done, 3);
    ASSERT_EQ(f.dup().dupGroups().size(), 2);  // the failed group and the unmergeable one stay
    EXPECT_EQ(f.dup().dupGroups().first().id, groups.at(2).id);
    QStringList historyPaths;
    for (const HistoryEntry& e : savedHistory()) {
        EXPECT_EQ(e.kind, HistoryEntry::Kind::Merged);
        historyPaths.append(e.path.mid(home().size() + 1) + "=" + QString::number(e.size));
    }
    EXPECT_EQ(historyPaths, (QStringList{"C/one.bin=700", "B/two.bin=900"}));

    // One group: the singular title.
    f.dup().mergeDuplicates({f.dup().dupGroups().first()});
    EXPECT_EQ(f.state.jobs().last().title, "Merging copies of 1 file");
    ASSERT_TRUE(waitUntil([&] { return !f.state.jobs().last().running(); }));
}

// A stop request ends the merge job between groups, never within one.
TEST(DuplicatesState, MergeStopsBetweenGroups)
{
    DupStateFixture f;
    FileNode* a1 = f.add("A/one.bin", "a");
    FileNode* a2 = f.add("B/one.bin", "a");
    FileNode* a3 = f.add("C/one.bin", "a");
    FileNode* b1 = f.add("A/two.bin", "b");
    FileNode* b2 = f.add("B/two.bin", "b");
    f.publish();
    const QList<DuplicateGroup> groups{dupGroupOf({a1, a2, a3}), dupGroupOf({b1, b2})};
    f.dup().dupGroups.set(groups);
    f.dup().privateSizeOf = [](const QByteArray&, int64_t) { return int64_t(10); };
    std::atomic<bool> entered{false}, open{false};
    std::atomic<int> calls{0};
    f.dup().mergeCopy = [&](const QByteArray&, const QByteArray&, double) {
        ++calls;
        entered = true;
        while (!open)
            QThread::msleep(2);
    };
    f.dup().mergeDuplicates(groups);
    ASSERT_TRUE(waitUntil([&] { return entered.load(); }));
    f.state.stopJob(f.state.jobs().first().id);
    open = true;
    ASSERT_TRUE(waitUntil([&] { return !f.state.jobs().first().running(); }));
    EXPECT_EQ(calls, 2);  // both copies of the first group
    EXPECT_EQ(f.state.jobs().first().done, 1);
    EXPECT_EQ(f.state.jobs().first().result->freed, 20);
    ASSERT_EQ(f.dup().dupGroups().size(), 1);
    EXPECT_EQ(f.dup().dupGroups().first().id, groups.at(1).id);
}

// A merge of many groups is applied in batches: the list, the count of
// shared groups, the history and the job's progress change once per batch
// of groups, not once per group, and every group and entry still arrives.
// (60 groups take a few batches at most: a batch lasts up to 100 ms; the
// bound leaves room for a slow disk.)
TEST(DuplicatesState, MergeChangesTheStateOncePerBatch)
{
    DupStateFixture f;
    QList<DuplicateGroup> groups;
    for (int i = 0; i < 60; ++i)
        groups.append(dupGroupOf({f.add(QString("A/%1.bin").arg(i), "x"), f.add(QString("B/%1.bin").arg(i), "x")}));
    f.publish();
    f.dup().dupGroups.set(groups);
    f.dup().privateSizeOf = [](const QByteArray&, int64_t) { return int64_t(10); };
    std::atomic<int> calls{0};
    f.dup().mergeCopy = [&](const QByteArray&, const QByteArray&, double) { ++calls; };
    QHash<const StateValueBase*, int> changes;
    QObject::connect(&f.state, &StateNotifier::changed, &f.state,
                     [&](const StateValueBase* which) { ++changes[which]; });
    f.dup().mergeDuplicates(groups);
    ASSERT_TRUE(waitUntil([&] { return !f.state.jobs().first().running(); }));

    EXPECT_EQ(calls, 60);
    EXPECT_TRUE(f.dup().dupGroups().isEmpty());
    EXPECT_EQ(f.dup().dupSharedGroups(), 60);
    EXPECT_EQ(f.state.jobs().first().done, 60);
    EXPECT_EQ(f.state.jobs().first().result->freed, 600);
    EXPECT_EQ(savedHistory().size(), 60);
    EXPECT_LE(changes[&f.dup().dupGroups], 15);
    EXPECT_LE(changes[&f.dup().dupSharedGroups], 15);
    EXPECT_LE(changes[&f.state.trash().history], 16);  // and the save at the end
    EXPECT_LE(changes[&f.state.jobs], 17);             // and the job's start and end
}

// Only the extra copies of verified groups go to the Trash.
TEST(DuplicatesState, TrashExtrasOfVerifiedGroups)
{
    DupStateFixture f;
    FileNode* a1 = f.add("A/one.bin", "a");
    FileNode* a2 = f.add("B/one.bin", "a");
    FileNode* b1 = f.add("A/two.bin", "b");
    FileNode* b2 = f.add("B/two.bin", "b");
    f.publish();
    f.dup().trashDuplicateExtras({dupGroupOf({a1, a2}), dupGroupOf({b1, b2}, false)});
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(home() + "/B/one.bin") && f.state.trash().trashQueue.isEmpty(); }));
    EXPECT_TRUE(QFile::exists(home() + "/A/one.bin"));
    EXPECT_TRUE(QFile::exists(home() + "/B/two.bin"));
    EXPECT_TRUE(QFile::exists(home() + "/A/two.bin"));
}

// Comparing look-alikes: identical pairs become verified groups, different
// files drop out, a file without room is left out without a download,
// downloads are handed back, and two failed downloads in a row stop the run.
TEST(DuplicatesState, CompareCloudLookAlikes)
{
    CloudInstalled cloud;
    DupStateFixture f;
    const QByteArray same = dupBlob(4000, 1);
    FileNode* x1 = f.add("Drive/x1.bin", same);
    FileNode* x2 = f.add("Drive/x2.bin", same);
    FileNode* x3 = f.add("Drive/x3.bin", dupBlob(4000, 2));
    FileNode* y1 = f.add("Drive/y1.bin", dupBlob(4000, 3));
    FileNode* y2 = f.add("Drive/y2.bin", dupBlob(4000, 4));
    FileNode* big1 = f.add("Drive/big1.bin", "z");
    FileNode* big2 = f.add("Drive/big2.bin", "z");
    f.publish();
    for (FileNode* n : {x1, x3, y1, big1, big2})
        cloud.fake->online.insert(n->path());
    DuplicateGroup x = dupGroupOf({x1, x2, x3}, false, false);
    DuplicateGroup y = dupGroupOf({y1, y2}, false, false);
    DuplicateGroup big = dupGroupOf({big1, big2}, false, false);
    big.size = 600'000'000;
    cloud.fake->free = 1'000'000'000;
    f.dup().dupGroups.set({big, x, y});

    f.dup().compareDuplicates({dupGroupOf({x1, x2})});  // verified only: nothing
    EXPECT_FALSE(f.dup().dupComparing());
    f.dup().compareDuplicates({big, x, y});
    ASSERT_TRUE(f.dup().dupComparing());
    EXPECT_EQ(f.dup().dupComparing()->total, 7);
    ASSERT_TRUE(waitUntil([&] { return !f.dup().dupComparing(); }));

    const QList<DuplicateGroup> after = f.dup().dupGroups();
    // Both big files were left out and x3, y1, y2 differ: only x1 and x2 remain.
    ASSERT_EQ(after.size(), 1);
    EXPECT_TRUE(after.at(0).verified);
    EXPECT_EQ(after.at(0).files, (QList<FileNode*>{x1, x2}));
    EXPECT_EQ(f.dup().dupCompareNote(),
              "2 files couldn't be read (offline, or not enough room on this computer to download them), so they "
              "were left out.");
    EXPECT_FALSE(cloud.fake->downloaded.contains(big1->path()));
    EXPECT_EQ(cloud.fake->downloaded, cloud.fake->handedBack);
    EXPECT_EQ(cloud.fake->downloaded, (QStringList{x1->path(), x3->path(), y1->path()}));

    // With room it is downloaded; two failures in a row end the run.
    cloud.fake->free = 1'200'000'000;
    cloud.fake->failing = {big1->path(), big2->path()};
    DuplicateGroup later = dupGroupOf({y1, y2}, false, false);
    f.dup().dupGroups.set({after.at(0), big, later});
    f.dup().compareDuplicates(f.dup().dupGroups());
    ASSERT_TRUE(waitUntil([&] { return !f.dup().dupComparing(); }));
    EXPECT_EQ(f.dup().dupCompareNote(),
              "The cloud drive isn't delivering files right now, so comparing stopped. Check that you're online and "
              "its app is running and signed in.");
    // The big group was read to its end (nothing matched, so it is gone);
    // the group the run never came to stays a look-alike.
    ASSERT_EQ(f.dup().dupGroups().size(), 2);
    EXPECT_EQ(f.dup().dupGroups().at(1).id, later.id);
    EXPECT_EQ(cloud.fake->downloaded.count(y1->path()), 1);  // not read again
}

// On a cloud mount every file stays "online-only" after its download (a read
// fetches it): the downloaded bytes are compared all the same.
TEST(DuplicatesState, CompareOnACloudMount)
{
    CloudInstalled cloud;
    cloud.fake->mount = true;
    DupStateFixture f;
    const QByteArray same = dupBlob(4000, 5);
    FileNode* a = f.add("Mount/a.bin", same);
    FileNode* b = f.add("Mount/b.bin", same);
    f.publish();
    cloud.fake->online = {a->path(), b->path()};
    const DuplicateGroup g = dupGroupOf({a, b}, false, false);
    f.dup().dupGroups.set({g});
    f.dup().compareDuplicates({g});
    ASSERT_TRUE(waitUntil([&] { return !f.dup().dupComparing(); }));
    ASSERT_EQ(f.dup().dupGroups().size(), 1);
    EXPECT_TRUE(f.dup().dupGroups().at(0).verified);
    EXPECT_EQ(cloud.fake->downloaded, (QStringList{a->path(), b->path()}));
}

// Without the digest part nothing could be compared: no file is downloaded
// for nothing, and the note says why instead of blaming the drive.
TEST(DuplicatesState, CompareWithoutTheDigestPartSaysWhy)
{
    expectWithBrokenModules({QStringLiteral("digest")}, []() -> QString {
        CloudInstalled cloud;
        DupStateFixture f;
        FileNode* a = f.add("Drive/a.bin", dupBlob(4000, 6));
        FileNode* b = f.add("Drive/b.bin", dupBlob(4000, 6));
        f.publish();
        cloud.fake->online = {a->path(), b->path()};
        const DuplicateGroup g = dupGroupOf({a, b}, false, false);
        f.dup().dupGroups.set({g});
        f.dup().compareDuplicates({g});
        if (f.dup().dupComparing())
            return QStringLiteral("the comparison started");
        if (!f.dup().dupCompareNote().value_or(QString()).contains(QStringLiteral("digest part could not be loaded")))
            return QStringLiteral("the note: ") + f.dup().dupCompareNote().value_or(QStringLiteral("(none)"));
        if (!cloud.fake->downloaded.isEmpty() || f.dup().dupGroups().size() != 1
            || f.dup().dupGroups().at(0).verified)
            return QStringLiteral("files were downloaded or the group changed");
        return {};
    });
}

// The compress job: the title, the status line, history and tree sizes for
// folders that saved, every processed folder leaves the proposals, and a
// stop during the second of three folders ends after it.
TEST(DuplicatesState, CompressJob)
{
    DupStateFixture f;
    f.add("Archive/a.txt", "a");
    f.add("Old/b.txt", "b");
    f.add("Older/c.txt", "c");
    f.publish();
    FileNode* root = f.state.root();
    auto folder = [&](const QString& name) {
        CompressFolder c;
        c.node = f.state.node(home() + "/" + name);
        c.tree = f.state.tree();
        c.compressible = 1000;
        return c;
    };
    QList<CompressFolder> folders{folder("Archive"), folder("Old"), folder("Older")};
    f.state.shrink().compressItems.set(folders);
    f.state.shrink().compressSelected.set({folders.at(0).id, folders.at(1).id});
    const int64_t rootBefore = root->size;

    std::atomic<int> step{0};
    std::atomic<bool> secondStarted{false}, release{false};
    f.dup().compressFolder = [&](const QByteArray& path, CompressProgress& progress) -> int64_t {
        const int n = ++step;
        progress.setTotal(4);
        progress.fileDone(n == 1 ? 1 : 0);
        if (n == 1)
            return 1;
        secondStarted = true;
        while (!release && !progress.cancelled())
            QThread::msleep(2);
        return 0;
    };
    f.dup().compress(folders);
    ASSERT_EQ(f.state.jobs().size(), 1);
    const Job job = f.state.jobs().first();
    EXPECT_EQ(job.title, "Compressing 3 folders");
    EXPECT_TRUE(f.state.shrink().compressSelected().isEmpty());
    f.dup().compress(folders);
    EXPECT_EQ(f.state.jobs().size(), 1);

    ASSERT_TRUE(waitUntil([&] { return secondStarted.load(); }));
    ASSERT_TRUE(waitUntil([&] { return f.state.jobs().first().status.startsWith("Compressing Old (2 of 3): 1 of 4"); }));
    EXPECT_EQ(f.state.jobs().first().status, "Compressing Old (2 of 3): 1 of 4 files · Zero KB saved");
    f.state.stopJob(job.id);
    ASSERT_TRUE(waitUntil([&] { return !f.state.jobs().first().running(); }));
    const Job done = f.state.jobs().first();
    EXPECT_EQ(done.done, 2);
    EXPECT_EQ(done.result->freed, 1);
    EXPECT_EQ(done.result->headline, "saved");
    ASSERT_EQ(f.state.shrink().compressItems().size(), 1);
    EXPECT_EQ(f.state.shrink().compressItems().first().id, folders.at(2).id);
    EXPECT_FALSE(f.state.shrink().compressProgress());
    EXPECT_EQ(root->size, rootBefore - 1);
    const QList<HistoryEntry> h = savedHistory();
    ASSERT_EQ(h.size(), 1);
    EXPECT_EQ(h.first().kind, HistoryEntry::Kind::Compressed);
    EXPECT_EQ(h.first().name, "Archive");

    f.dup().compress({folders.at(2)});
    EXPECT_EQ(f.state.jobs().last().title, "Compressing 1 folder");
    release = true;
    ASSERT_TRUE(waitUntil([&] { return !f.state.jobs().last().running(); }));
}

// End to end on btrfs: scan, search, merge ("freed, and every copy is still
// there", a merged line in history.json), and a new scan finds no group;
// then a folder compressed the same way keeps every byte.
TEST(DuplicatesState, EndToEndOnBtrfs)
{
    BtrfsImage fs;
    if (!fs.ok())
        GTEST_SKIP() << fs.why().toStdString();
    const QString top = fs.mountPoint() + "/home";
    HomeAt homeAt(top);
    const QByteArray same = dupBlob(2'000'000, 21);
    writeFile(top + "/Documents/film.bin", same);
    writeFile(top + "/Downloads/film.bin", same);
    // Copied with `cp` (a reflink on btrfs): identical, already sharing their storage.
    writeFile(top + "/Videos/trip.bin", dupBlob(3'000'000, 22));
    QDir().mkpath(top + "/Backup");
    ASSERT_TRUE(reflinkCopy(top + "/Videos/trip.bin", top + "/Backup/trip.bin"));
    const QByteArray text = QByteArray("quarterly report line\n").repeated(100'000);
    writeFile(top + "/Archive/report.txt", text);
    StateFakes fakes;
    AppState state{fakeServices(fakes)};
    auto scan = [&] {
        state.startScan(ScanConfig{top, QStringLiteral("Home"), std::nullopt, std::nullopt});
        ASSERT_TRUE(waitUntil([&] { return state.phase() == Phase::Results && state.duplicates().dupDidRun()
                                           && !state.duplicates().dupSearching(); }));
    };
    scan();
    ASSERT_EQ(state.duplicates().dupGroups().size(), 1);
    ASSERT_EQ(state.duplicates().dupMergeable().size(), 1);
    EXPECT_EQ(state.duplicates().dupSharedGroups(), 1);
    EXPECT_EQ(state.duplicates().dupSharedApart(), 6'000'000);
    EXPECT_EQ(state.duplicates().dupSharedTogether(), 3'000'000);
    state.duplicates().mergeDuplicates(state.duplicates().dupMergeable());
    ASSERT_TRUE(waitUntil([&] { return !state.jobs().isEmpty() && !state.jobs().last().running(); }));
    const CleanResult merged = *state.jobs().last().result;
    EXPECT_EQ(merged.headline, "freed, and every copy is still there");
    EXPECT_TRUE(merged.errors.isEmpty()) << merged.errors.join(" ").toStdString();
    EXPECT_GT(merged.freed, 1'900'000);
    EXPECT_EQ(readAll(top + "/Downloads/film.bin"), same);
    ASSERT_FALSE(History::load().isEmpty());
    EXPECT_EQ(History::load().last().kind, HistoryEntry::Kind::Merged);
    EXPECT_TRUE(state.duplicates().dupGroups().isEmpty());
    EXPECT_EQ(state.duplicates().dupSharedGroups(), 2);
    // Scanned again, both sets are told as copies sharing their storage, not "no copies".
    scan();
    EXPECT_TRUE(state.duplicates().dupGroups().isEmpty());
    EXPECT_EQ(state.duplicates().dupSharedGroups(), 2);
    EXPECT_EQ(state.duplicates().dupSharedApart(), 6'000'000 + 4'000'000);

    CompressFolder folder;
    folder.node = state.node(top + "/Archive");
    ASSERT_TRUE(folder.node);
    folder.tree = state.tree();
    state.duplicates().compress({folder});
    ASSERT_TRUE(waitUntil([&] { return !state.jobs().last().running(); }));
    const CleanResult compressed = *state.jobs().last().result;
    EXPECT_EQ(compressed.headline, "saved");
    EXPECT_GT(compressed.freed, 1'000'000);
    EXPECT_EQ(readAll(top + "/Archive/report.txt"), text);
    EXPECT_EQ(History::load().last().kind, HistoryEntry::Kind::Compressed);
}
