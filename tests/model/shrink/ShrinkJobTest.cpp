// The shrink area on the application state with a fake engine: the search
// publishing as it grows and giving up for a replaced scan, and the shrink
// job's sentences, history, tree sizes and list changes.
#include "../state/StateTestSupport.h"
#include "model/cloud/ClientCloudFiles.h"
#include "model/cloud/CloudFiles.h"
#include "model/cloud/CloudState.h"
#include "model/scan/Fmt.h"
#include "model/shrink/ShrinkState.h"
#include "model/trash/TrashState.h"
#include "platform/Module.h"
#include "support/FakeCloudClients.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <QFile>
#include <mutex>
#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::fakeServices;
using korvane::test::StateFakes;
using korvane::test::TreeBuilder;
using korvane::test::waitUntil;

namespace {

// Facts for a 1920 by 1080 h264 video at 20 Mbit/s, where the size is the one thing that varies.
// Tests that build entries pass 0, because Fixture::entry overwrites the size with the tree
// node's.
ShrinkInfo videoFacts(int64_t size)
{
    ShrinkInfo i;
    i.kind = ShrinkInfo::Kind::Video;
    i.source = QStringLiteral("h264");
    i.size = size;
    i.width = 1920;
    i.height = 1080;
    i.bitrate = 20'000'000;
    i.fps = 30;
    return i;
}

// An in-memory cloud backend. A test fills the sets before it starts a job or fetch, then reads
// the lists to see what was asked of the client. The sets and lists are guarded by the lock, but
// free is not, so the tests change it only between jobs and fetches.
struct FakeCloud : CloudFiles::Backend {
    QSet<QString> online;
    QSet<QString> failing;
    int64_t free = 100'000'000'000;
    QStringList downloaded;
    std::mutex lock;  // downloads run on pool threads, side by side
    bool isOnlineOnly(const QString& path) override
    {
        std::lock_guard hold(lock);
        return online.contains(path);
    }
    int64_t freeHere() override { return free; }
    // The failure is thrown before anything is recorded, so downloaded holds successes only and a
    // failed file stays in online. A success takes the path out of online, so a later isOnlineOnly
    // answers false.
    void download(const QString& path) override
    {
        std::lock_guard hold(lock);
        if (failing.contains(path))
            throw CloudFiles::Failure::notDownloaded();
        downloaded.append(path);
        online.remove(path);
    }
    void cancelDownloads() override {}
    // Nextcloud's way: "<name>.nextcloud" stands for a file whose bytes are at "<name>".
    QString readablePath(const QString& path) override
    {
        // ".nextcloud" is 10 characters long, so "b.mov.nextcloud" becomes "b.mov". Other paths
        // come back unchanged.
        return path.endsWith(".nextcloud") ? path.chopped(10) : path;
    }
    QHash<QString, bool> uploaded;  // absent: the client can't tell
    QStringList removed;
    // Three answers matter here: true for uploaded, false for changes the cloud lacks, and nullopt
    // when the path was never put in the table.
    std::optional<bool> uploadState(const QString& path) override
    {
        std::lock_guard hold(lock);
        return uploaded.contains(path) ? std::optional<bool>(uploaded.value(path)) : std::nullopt;
    }
    // Records the path exactly as it was passed, which lets tests check whether the placeholder's
    // name or the readable one was used. It doesn't put the path back into online.
    bool removeDownload(const QString& path) override
    {
        std::lock_guard hold(lock);
        removed.append(path);
        return true;
    }
    // Returns a copy made under the lock, since tests poll this while a removal may still be
    // running on another thread.
    QStringList removedNow()
    {
        std::lock_guard hold(lock);
        return removed;
    }
};

// Swaps the fake in and puts the previous backend back at the end of the test. The fake is
// declared first because the initialiser of old installs it. Tests create this before their
// Fixture, so the application state is destroyed while the fake is still installed.
struct CloudInstall {
    std::shared_ptr<FakeCloud> fake = std::make_shared<FakeCloud>();
    std::shared_ptr<CloudFiles::Backend> old = CloudFiles::install(fake);
    ~CloudInstall() { CloudFiles::install(old); }
};

// One application state on fake services with a file tree under the test home folder. The fakes
// come before the state because the state is built from them, and members are initialised in the
// order they are declared.
struct Fixture {
    StateFakes fakes;
    AppState state{fakeServices(fakes)};
    TreeBuilder tree{korvane::test::home()};
    ShrinkState& shrink() { return state.shrink(); }

    // Finishes the tree and hands it to the state as the current scan. Add the files first;
    // entry() is called after this.
    void show() { state.setTree(tree.tree, tree.finish()); }

    // Builds the list entry that a search would have made for a file in the tree. The file must
    // exist there, as its node is read at once. The node's size replaces the one in info, so
    // entry("Movies/a.mov", videoFacts(0)) gets 90,000,000 when the tree says so.
    ShrinkEntry entry(const QString& rel, ShrinkInfo info)
    {
        ShrinkEntry e;
        e.node = tree.find(rel);
        e.tree = tree.tree;
        info.size = e.node->size;
        e.info = info;
        return e;
    }

    // The newest job, or null before there is one. The pointer leads into the state's own list, so
    // tests ask for it again each time instead of keeping it.
    const Job* job() const
    {
        const QList<Job>& jobs = state.jobs();
        return jobs.isEmpty() ? nullptr : &jobs.last();
    }
    // False while there is no job at all, so waiting on this can't succeed before a job has been
    // added and has ended.
    bool jobDone() const { return job() && !job()->running(); }
};

// Follows a whole search through the change signals: how often the list is published, in what
// order it ends up, and that the checking flag goes on and off once.
TEST(ShrinkSearch, PublishesEveryTwentyFiveLargestFirstAndEndsOnce)
{
    Fixture f;
    // The names run from clip00.mov to clip59.mov, zero-padded to two digits. The first 59 files
    // are 20 MB and the last is 90 MB, so the largest file comes at the end of the walk.
    for (int i = 0; i < 60; ++i)
        f.tree.file(QStringLiteral("Movies/clip%1.mov").arg(i, 2, 10, QLatin1Char('0')), 20'000'000 + (i == 59 ? 70'000'000 : 0));
    f.show();
    // The fake prober gives facts for any path, so none of these files has to exist on disk.
    f.shrink().prober = [](const QByteArray&, int64_t size) { return std::optional<ShrinkInfo>(videoFacts(size)); };
    QList<int> published;
    QList<bool> checking;
    // The state has one signal for all its values, and the address of the changed value tells
    // which one it was.
    QObject::connect(&f.state, &StateNotifier::changed, [&](const StateValueBase* which) {
        if (which == &f.shrink().shrinkItems)
            published.append(int(f.shrink().shrinkItems().size()));
        if (which == &f.shrink().shrinkChecking)
            checking.append(f.shrink().shrinkChecking());
    });
    f.shrink().findShrinkable(f.state.root());
    ASSERT_TRUE(waitUntil([&] { return f.shrink().shrinkDidRun(); }));
    // Full batches go out at 25 and 50, and the remaining 10 go out when the search ends, which
    // makes 60.
    EXPECT_EQ(published, (QList<int>{25, 50, 60}));
    EXPECT_EQ(checking, (QList<bool>{true, false}));
    const QList<ShrinkEntry> items = f.shrink().shrinkItems();
    EXPECT_EQ(items.first().node->name(), QStringLiteral("clip59.mov"));  // the largest, though found last
    EXPECT_EQ(items.at(1).node->name(), QStringLiteral("clip00.mov"));    // equal sizes keep the walk's order
}

// A search must notice that the scan it works on was replaced, and then stop without publishing
// again. The replacement happens inside the change signal, so the moment is fixed and doesn't
// depend on timing.
TEST(ShrinkSearch, AFirstFileWithoutFactsPublishesAnEmptyListAndAReplacedScanNothingMore)
{
    Fixture f;
    f.tree.file(QStringLiteral("Movies/broken.mov"), 30'000'000);
    f.tree.file(QStringLiteral("Movies/good.mov"), 20'000'000);
    f.show();
    // The second tree is built before the search starts, so the signal handler only has to hand it
    // over.
    TreeBuilder other(korvane::test::home());
    other.file(QStringLiteral("x.txt"), 10);
    FileNode* otherRoot = other.finish();

    int probes = 0;
    f.shrink().prober = [&](const QByteArray& path, int64_t size) -> std::optional<ShrinkInfo> {
        ++probes;
        if (path.endsWith("broken.mov"))
            return std::nullopt;
        return videoFacts(size);
    };
    // A list left from before, so that publishing the empty one is a change.
    ShrinkEntry stale;
    stale.node = f.tree.find(QStringLiteral("Movies/good.mov"));
    stale.tree = f.tree.tree;
    f.shrink().shrinkItems.set({stale});
    QList<int> published;
    QObject::connect(&f.state, &StateNotifier::changed, [&](const StateValueBase* which) {
        if (which == &f.shrink().shrinkItems) {
            published.append(int(f.shrink().shrinkItems().size()));
            // A new scan is shown as soon as the first list is out.
            f.state.setTree(other.tree, otherRoot);
        }
    });
    f.shrink().findShrinkable(f.state.root());
    ASSERT_TRUE(waitUntil([&] { return f.shrink().shrinkDidRun(); }));
    // broken.mov gives no facts, and the list is published empty right after it. A second number
    // here would mean that the search published for a tree no longer shown.
    EXPECT_EQ(published, QList<int>{0});
    EXPECT_EQ(probes, 1);  // the search stopped before the next file
    // Giving up also has to clear the flag, or the search would look as if it were still running.
    EXPECT_FALSE(f.shrink().shrinkChecking());
}

// One job with each outcome for a video: replaced, already compact, and failed. A photo is passed
// along to show that a job for videos leaves it alone.
TEST(ShrinkJob, ReplacedCompactAndFailingFilesGiveThePlainNoteHistoryAndSizes)
{
    Fixture f;
    f.tree.file(QStringLiteral("Movies/a.mov"), 90'000'000);
    f.tree.file(QStringLiteral("Movies/b.mov"), 80'000'000);
    f.tree.file(QStringLiteral("Movies/c.mov"), 70'000'000);
    f.tree.file(QStringLiteral("Pictures/p.jpg"), 5'000'000);
    f.show();
    const QString home = korvane::test::home();
    // The file name picks the outcome: b.mov has nothing to gain, c.mov fails the comparison, and
    // a.mov becomes a.mp4 with its original in the Trash. The last value of the result is the
    // number of bytes saved, 30 MB here.
    f.shrink().shrinker = [&](const QByteArray& path, const ShrinkSettings&, const std::atomic<bool>*) {
        if (path.endsWith("b.mov"))
            throw Shrinker::Failure::noGain();
        if (path.endsWith("c.mov"))
            throw Shrinker::Failure::mismatch();
        QByteArray made = path;
        made.replace(".mov", ".mp4");
        return Shrinker::ShrinkResult{QFile::decodeName(made), made, home + "/.local/share/Trash/files/a.mov",
                                      30'000'000};
    };
    QList<ShrinkEntry> entries{f.entry("Movies/a.mov", videoFacts(0)), f.entry("Movies/b.mov", videoFacts(0)),
                               f.entry("Movies/c.mov", videoFacts(0)), f.entry("Pictures/p.jpg", [] {
                                   ShrinkInfo p;
                                   p.kind = ShrinkInfo::Kind::Photo;
                                   return p;
                               }())};
    f.shrink().shrinkItems.set(entries);
    // c.mov is left unticked on purpose. It is shrunk all the same, because the job works on the
    // entries it is given and not on the selection.
    f.shrink().shrinkSelected.set({entries[0].id, entries[1].id, entries[3].id});
    const int64_t rootBefore = f.state.root()->size;

    f.shrink().shrink(entries);
    // The job is there as soon as shrink() returns, before any file has been worked on, so its
    // title and first status can be checked without waiting.
    ASSERT_NE(f.job(), nullptr);
    // Four entries were passed, but the title counts the three videos only.
    EXPECT_EQ(f.job()->title, QStringLiteral("Shrinking 3 videos"));
    EXPECT_EQ(f.job()->status, QStringLiteral("Starting…"));
    EXPECT_EQ(f.shrink().shrinkSelected(), QSet<QUuid>{entries[3].id});  // the photo stays ticked
    // A second call for videos while the job runs changes nothing.
    f.shrink().shrink(entries);
    EXPECT_EQ(f.state.jobs().size(), 1);

    ASSERT_TRUE(waitUntil([&] { return f.jobDone(); }));
    const CleanResult r = *f.job()->result;
    // Done counts every file that was dealt with, so the compact one and the failed one are in it,
    // while freed below comes from a.mov alone.
    EXPECT_EQ(f.job()->done, 3);
    EXPECT_EQ(r.freed, 30'000'000);
    EXPECT_EQ(r.headline, QStringLiteral("saved"));
    // Only the mismatch is an error. A file with nothing to gain is a normal outcome and is
    // counted in the last sentence of the note instead.
    EXPECT_EQ(r.errors, QStringList{QStringLiteral("c.mov: The new copy didn't match the original, so the original was kept.")});
    EXPECT_EQ(r.note, QStringLiteral("Nothing was deleted: the originals are in the Trash. Check the new files; when you're "
                                     "happy, empty the Trash to get the space back. Until then Undo puts every original "
                                     "back. 1 file was already compact and left as it was."));
    ASSERT_EQ(f.state.trash().history().size(), 1);
    const HistoryEntry& h = f.state.trash().history().first();
    EXPECT_EQ(h.kind, HistoryEntry::Kind::Shrunk);
    EXPECT_EQ(h.name, QStringLiteral("a.mov"));
    EXPECT_EQ(h.path, home + "/Movies/a.mov");
    EXPECT_EQ(h.replacement, home + "/Movies/a.mp4");
    // For a shrunk file the history size is what was saved, not the size of the original or of the
    // new file.
    EXPECT_EQ(h.size, 30'000'000);
    // The tree is updated without a new scan: the node answers to the new name, and its size is 90
    // MB less the 30 MB saved. The root falls by the same 30 MB.
    EXPECT_EQ(f.tree.find("Movies/a.mp4")->size, 60'000'000);
    EXPECT_EQ(f.state.root()->size, rootBefore - 30'000'000);
    // Shrunk and compact files leave the list; the failed video and the photo stay.
    QStringList left;
    for (const ShrinkEntry& e : f.shrink().shrinkItems())
        left.append(e.node->name());
    EXPECT_EQ(left, (QStringList{QStringLiteral("c.mov"), QStringLiteral("p.jpg")}));
}

// Two ways in which no video is touched: the job is stopped before its first file, or another
// running job already uses all the files.
TEST(ShrinkJob, StoppedBeforeTheFirstFileAndEntriesInUseElsewhere)
{
    Fixture f;
    f.tree.file(QStringLiteral("Movies/a.mov"), 90'000'000);
    f.tree.file(QStringLiteral("Movies/b.mov"), 80'000'000);
    f.show();
    int calls = 0;
    f.shrink().shrinker = [&](const QByteArray& path, const ShrinkSettings&, const std::atomic<bool>*) -> Shrinker::ShrinkResult {
        ++calls;
        throw Shrinker::Failure::noGain();
    };
    const QList<ShrinkEntry> entries{f.entry("Movies/a.mov", videoFacts(0)), f.entry("Movies/b.mov", videoFacts(0))};
    f.shrink().shrink(entries);
    // The stop comes directly after the start, and the job must see it before it takes up the
    // first file. It still ends with a result, whose note says how far it got.
    f.state.stopJob(f.job()->id);
    ASSERT_TRUE(waitUntil([&] { return f.jobDone(); }));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(f.job()->done, 0);
    EXPECT_TRUE(f.job()->result->note->endsWith(QStringLiteral(" Stopped after 0 of 2; the rest are untouched.")));

    // Every video used by another running job: no job at all.
    Job other;
    // The other job belongs to a different area and names the folder, not the files. A path above
    // a video is enough to count that video as in use.
    other.area = Job::Area::duplicates();
    other.paths = {korvane::test::home() + "/Movies"};
    f.state.addJob(other);
    // Counted after the other job was added, since the stopped job is still in the list as well.
    const qsizetype before = f.state.jobs().size();
    f.shrink().shrink(entries);
    EXPECT_EQ(f.state.jobs().size(), before);
}

// A file its cloud client freed after the search is never opened: it is
// skipped with its sentence, and the file that was shrunk gets the new
// file's identity in its history entry.
TEST(ShrinkJob, AFileFreedByItsCloudClientIsSkippedAndTheReplacementIsMarked)
{
    CloudInstall cloud;
    Fixture f;
    f.tree.file(QStringLiteral("Movies/a.mov"), 90'000'000);
    f.tree.file(QStringLiteral("Movies/freed.mov"), 80'000'000);
    f.show();
    const QString dir = korvane::test::home() + "/Movies/";
    // No cloud drive is set on this state, so the scan counts as one of the home folder. There an
    // online-only file is skipped, whereas on a scan of the drive it would be downloaded.
    cloud.fake->online = {dir + "freed.mov"};
    QStringList opened;
    // The numbers have no meaning beyond being recognisable: the test checks that the same mark
    // comes back out of the history entry.
    const FileMark mark{7, 4242, 1000, 1'700'000'000, 5};
    f.shrink().shrinker = [&](const QByteArray& path, const ShrinkSettings&, const std::atomic<bool>*) {
        opened.append(QFile::decodeName(path));
        // The new file takes the original's name here, so the replacement recorded in history has
        // the path of a.mov itself.
        Shrinker::ShrinkResult r{QFile::decodeName(path), path,
                                 korvane::test::home() + "/.local/share/Trash/files/a.mov", 30'000'000};
        r.replacement = mark;
        return r;
    };
    f.shrink().shrink({f.entry("Movies/a.mov", videoFacts(0)), f.entry("Movies/freed.mov", videoFacts(0))});
    ASSERT_TRUE(waitUntil([&] { return f.jobDone(); }));
    EXPECT_EQ(opened, QStringList{dir + "a.mov"});
    const CleanResult r = *f.job()->result;
    // Being skipped is not a failure, so it is told in the note and leaves the errors empty.
    EXPECT_TRUE(r.errors.isEmpty());
    EXPECT_TRUE(r.note->contains(QStringLiteral(" 1 file is online-only now (your cloud folder already freed it on this "
                                                "computer), so it was skipped.")))
        << r.note->toStdString();
    ASSERT_EQ(f.state.trash().history().size(), 1);
    EXPECT_EQ(f.state.trash().history().first().replacementMark, mark);
    EXPECT_EQ(f.state.trash().history().first().replacementBytes, QFile::encodeName(dir + "a.mov"));
}

// The real cloud clients' answers, per client, on temporary folders: a file
// is skipped as online-only only when its client marks it as not here (a
// Nextcloud placeholder where the file was); a file on a FUSE cloud mount is
// fetched and shrunk like any other, and a Nextcloud file freed since the
// search is fetched again on a scan of the drive.
TEST(ShrinkJob, OnlyAFileItsClientMarksAsNotHereIsSkipped)
{
    using C = platform::CloudRoot::Client;
    const QString h = korvane::test::home();
    auto clients = std::make_shared<korvane::test::FakeCloudClients>();
    clients->roots = {{C::Rclone, "Google Drive", "gdrive", h + "/gdrive", true, false},
                      {C::Gnome, "Google Drive", "me@example.com", h + "/gvfs/google-drive:host=example.com", true, false},
                      {C::Nextcloud, "Nextcloud", "", h + "/Nextcloud", false, true},
                      {C::Dropbox, "Dropbox", "", h + "/Dropbox", false, false}};
    korvane::test::InstalledCloudClients installed(clients);
    // Discovery runs once the fake clients are in place, so that it finds the four folders listed
    // above.
    platform::CloudClients::discoverNow(h);
    std::shared_ptr<CloudFiles::Backend> old = CloudFiles::install(std::make_shared<ClientCloudFiles>());
    // The client fetches a placeholder's file when asked.
    clients->nextcloud = [](const QByteArray& line) {
        const QByteArray ask = "MAKE_AVAILABLE_LOCALLY:";
        if (line.startsWith(ask)) {
            const QString marker = QString::fromUtf8(line.mid(ask.size()));
            korvane::test::writeFile(marker.chopped(10), QByteArray(5000, 'v'));
            QFile::remove(marker);
        }
        return std::optional<QByteArray>(QByteArray());
    };

    // The first and third cases have the same placeholder on disk and differ only in driveScan:
    // after a home scan the file is skipped, after a scan of the drive it is fetched and shrunk.
    // Each case has a folder of its own, so files left by one don't affect the next.
    const struct {
        const char* label;
        QString folder;      // relative to the home folder
        const char* onDisk;  // the name on disk now (the tree holds "clip.mov")
        bool driveScan;
        bool shrunk;
    } cases[] = {
        {"Nextcloud freed it after a home scan", "Nextcloud", "clip.mov.nextcloud", false, false},
        {"Nextcloud keeps it here", "Nextcloud/here", "clip.mov", false, true},
        {"Nextcloud freed it after a scan of the drive", "Nextcloud/b", "clip.mov.nextcloud", true, true},
        {"an rclone mount", "gdrive", "clip.mov", true, true},
        {"GNOME's Google Drive", "gvfs/google-drive:host=example.com/f", "clip.mov", true, true},
        {"Dropbox", "Dropbox", "clip.mov", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QString dir = h + "/" + c.folder + "/";
        // A placeholder holds a single byte, the real file 5000.
        korvane::test::writeFile(dir + c.onDisk, c.onDisk == QLatin1String("clip.mov") ? QByteArray(5000, 'v') : "x");
        Fixture f;
        // The tree holds clip.mov in every case, as if the scan had seen the file before its
        // client freed it.
        f.tree.file(c.folder + "/clip.mov", 30'000'000);
        f.show();
        if (c.driveScan) {
            CloudDrive drive;
            drive.service = QStringLiteral("Google Drive");
            // The drive is the first part of the folder: "Nextcloud/b" gives the home folder plus
            // "/Nextcloud".
            drive.name = drive.id = h + "/" + c.folder.section('/', 0, 0);
            f.state.cloud().cloudDrive.set(drive);
        }
        QStringList opened;
        f.shrink().shrinker = [&](const QByteArray& path, const ShrinkSettings&, const std::atomic<bool>*) {
            // The path is noted before the file is looked for, so opening a file that isn't there
            // shows up both in opened and in the errors.
            opened.append(QFile::decodeName(path));
            if (!QFile::exists(QFile::decodeName(path)))
                throw Shrinker::Failure::cantRead();
            return Shrinker::ShrinkResult{QFile::decodeName(path), path, h + "/.local/share/Trash/files/clip.mov",
                                          1000};
        };
        // History is compared as a difference, so entries that were there before this job don't
        // count.
        const qsizetype recorded = f.state.trash().history().size();
        f.shrink().shrink({f.entry(c.folder + "/clip.mov", videoFacts(0))});
        ASSERT_TRUE(waitUntil([&] { return f.jobDone(); }));
        const CleanResult r = *f.job()->result;
        EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join('|').toStdString();
        EXPECT_EQ(opened, c.shrunk ? QStringList{dir + "clip.mov"} : QStringList{});
        EXPECT_EQ(f.state.trash().history().size() - recorded, c.shrunk ? 1 : 0);
        EXPECT_EQ(r.note->contains(QStringLiteral("1 file is online-only now")), !c.shrunk) << r.note->toStdString();
    }
    // The backend that was in use before this test goes back in.
    CloudFiles::install(old);
}

// Checks the two ways a job on a cloud drive ends without changing anything: the service doesn't
// deliver, or there is too little room on this computer.
TEST(ShrinkJob, CloudDriveDownloadsFailTwiceAndTheJobSaysSo)
{
    CloudInstall cloud;
    Fixture f;
    for (const char* n : {"a.mov", "b.mov", "c.mov"})
        f.tree.file(QStringLiteral("Drive/") + n, 1'000'000'000);
    f.show();
    CloudDrive drive;
    drive.service = QStringLiteral("Google Drive");
    drive.name = drive.id = korvane::test::home() + "/Drive";
    f.state.cloud().cloudDrive.set(drive);
    const QString dir = korvane::test::home() + "/Drive/";
    // Every file needs a download and every download fails, so the engine is never reached with a
    // file's bytes.
    for (const char* n : {"a.mov", "b.mov", "c.mov"}) {
        cloud.fake->online.insert(dir + n);
        cloud.fake->failing.insert(dir + n);
    }
    f.shrink().shrinker = [](const QByteArray&, const ShrinkSettings&, const std::atomic<bool>*) -> Shrinker::ShrinkResult {
        throw Shrinker::Failure::cantRead();
    };
    f.shrink().shrink({f.entry("Drive/a.mov", videoFacts(0)), f.entry("Drive/b.mov", videoFacts(0)),
                       f.entry("Drive/c.mov", videoFacts(0))});
    ASSERT_TRUE(waitUntil([&] { return f.jobDone(); }));
    // Two failed downloads end the job. c.mov is not tried, which is why both counts are 2 and not
    // 3.
    EXPECT_EQ(f.job()->done, 2);
    EXPECT_EQ(f.job()->result->errors.size(), 2);
    // With a cloud drive set, the headline names its service; without one it is just "saved".
    EXPECT_EQ(f.job()->result->headline, QStringLiteral("saved in Google Drive"));
    EXPECT_EQ(f.job()->result->note,
              QStringLiteral("Google Drive isn't delivering files right now, so Korvane stopped. Nothing was changed."));

    // Too little room: twice the size plus 500 MB is needed, nothing is downloaded.
    cloud.fake->free = 2'400'000'000;
    // With no failures left, a download would succeed and be recorded, so the empty list below
    // shows that none was started. The file still counts as online-only because the failed
    // attempts left it in online.
    cloud.fake->failing.clear();
    Fixture g;
    g.tree.file(QStringLiteral("Drive/a.mov"), 1'000'000'000);
    g.show();
    g.state.cloud().cloudDrive.set(drive);
    g.shrink().shrink({g.entry("Drive/a.mov", videoFacts(0))});
    ASSERT_TRUE(waitUntil([&] { return g.jobDone(); }));
    EXPECT_EQ(g.job()->result->errors,
              QStringList{QStringLiteral("a.mov: This computer needs ") + Fmt::bytes(2'500'000'000) +
                          QStringLiteral(" free to download and work on it.")});
    EXPECT_TRUE(cloud.fake->downloaded.isEmpty());
    EXPECT_TRUE(g.job()->result->note->endsWith(
        QStringLiteral(" Google Drive's bin keeps deleted files for 30 days, and they count until it's emptied.")));
}

// Fetching one file to compare it: refused for lack of room, then downloaded and probed, with one
// file that turns out to be readable and one that doesn't.
TEST(ShrinkFetch, DownloadsProbesAndKeepsTheEntryOrSaysWhy)
{
    CloudInstall cloud;
    Fixture f;
    f.tree.file(QStringLiteral("Drive/big.mov"), 2'000'000'000);
    f.tree.file(QStringLiteral("Drive/odd.mov"), 20'000'000);
    f.show();
    const QString dir = korvane::test::home() + "/Drive/";
    cloud.fake->online = {dir + "big.mov", dir + "odd.mov"};
    // Facts guessed from the name alone, as for a file that isn't on this computer. Both entries
    // can share them, since entry() puts in each file's own size.
    ShrinkInfo unseen = *ShrinkInfo::unseen(QStringLiteral("big.mov"), 0);
    ShrinkEntry big = f.entry("Drive/big.mov", unseen);
    ShrinkEntry odd = f.entry("Drive/odd.mov", unseen);
    f.shrink().shrinkItems.set({big, odd});
    f.shrink().prober = [](const QByteArray& path, int64_t size) -> std::optional<ShrinkInfo> {
        if (path.endsWith("odd.mov"))
            return std::nullopt;
        return videoFacts(size);
    };
    CloudState& c = f.state.cloud();

    // A fetch needs room for the file once plus 500 MB, not twice as a job does: 2,000 + 500 =
    // 2,500 MB, so 2,400 MB is too little.
    cloud.fake->free = 2'400'000'000;
    f.shrink().fetchForCompare(big);
    EXPECT_EQ(c.cloudFetchErrors().value(big.id),
              QStringLiteral("This computer needs ") + Fmt::bytes(2'500'000'000) +
                  QStringLiteral(" free to download and work on it."));
    EXPECT_FALSE(c.cloudFetching().contains(big.id));

    // Exactly the needed amount is enough.
    cloud.fake->free = 2'500'000'000;
    f.shrink().fetchForCompare(big);
    EXPECT_FALSE(c.cloudFetchErrors().contains(big.id));  // gone as the new fetch starts
    f.shrink().fetchForCompare(big);                      // already fetching: nothing
    f.shrink().fetchForCompare(odd);
    ASSERT_TRUE(waitUntil([&] { return c.cloudFetching().isEmpty(); }));
    // Compared as sets, because the two downloads run side by side and may finish in either order.
    EXPECT_EQ(QSet<QString>(cloud.fake->downloaded.begin(), cloud.fake->downloaded.end()),
              (QSet<QString>{dir + "big.mov", dir + "odd.mov"}));
    // odd.mov leaves the list because its probe gave nothing. big.mov keeps its id, so what refers
    // to it stays valid, while its guessed facts are replaced by the probed ones.
    ASSERT_EQ(f.shrink().shrinkItems().size(), 1);
    EXPECT_EQ(f.shrink().shrinkItems().first().id, big.id);
    EXPECT_EQ(f.shrink().shrinkItems().first().info.source, QStringLiteral("h264"));
    EXPECT_EQ(c.cloudFetchErrors().value(odd.id), QStringLiteral("Korvane can't read this file, so it can't shrink it."));
    // The unreadable file is recorded too: it was downloaded, so it also has to be given back to
    // the cloud later.
    EXPECT_EQ(c.cloudFetched, (QSet<QString>{dir + "big.mov", dir + "odd.mov"}));
}

// The media module can't be loaded (a broken install): the search leaves
// the file it couldn't probe out and carries on, a fetched file says why, and
// the job gives that file the module's own sentence, never a crash.
TEST(ShrinkJob, AMediaPartThatWontLoadIsTheFilesSentence)
{
    CloudInstall cloud;
    const std::string missing = "Korvane's media part could not be loaded, so this can't be done now.";
    Fixture f;
    f.tree.file(QStringLiteral("Movies/lost.mov"), 30'000'000);
    f.tree.file(QStringLiteral("Movies/seen.mov"), 20'000'000);
    f.tree.file(QStringLiteral("Drive/far.mov"), 40'000'000);
    f.show();
    // Throws for every file but seen.mov, so the search meets the missing module and also has
    // something to list.
    f.shrink().prober = [&](const QByteArray& path, int64_t size) -> std::optional<ShrinkInfo> {
        if (!path.endsWith("seen.mov"))
            throw platform::ModuleMissing(missing);
        return videoFacts(size);
    };
    f.shrink().findShrinkable(f.state.root());
    ASSERT_TRUE(waitUntil([&] { return f.shrink().shrinkDidRun(); }));
    ASSERT_EQ(f.shrink().shrinkItems().size(), 1);
    EXPECT_EQ(f.shrink().shrinkItems().first().node->name(), QStringLiteral("seen.mov"));

    const QString far = korvane::test::home() + "/Drive/far.mov";
    cloud.fake->online = {far};
    const ShrinkEntry fetched = f.entry("Drive/far.mov", *ShrinkInfo::unseen(QStringLiteral("far.mov"), 0));
    // The search left far.mov out, so it is added by hand as an online-only file that can be
    // fetched.
    f.shrink().shrinkItems.update([&](QList<ShrinkEntry>& l) { l.append(fetched); });
    f.shrink().fetchForCompare(fetched);
    ASSERT_TRUE(waitUntil([&] { return f.state.cloud().cloudFetching().isEmpty(); }));
    // The download itself works and the probe after it throws. The error shown is the module's own
    // message, not the general sentence about unreadable files.
    EXPECT_EQ(f.state.cloud().cloudFetchErrors().value(fetched.id), QString::fromStdString(missing));

    f.shrink().shrinker = [&](const QByteArray&, const ShrinkSettings&, const std::atomic<bool>*) -> Shrinker::ShrinkResult {
        throw platform::ModuleMissing(missing);
    };
    f.shrink().shrink({f.shrink().shrinkItems().first()});
    ASSERT_TRUE(waitUntil([&] { return f.jobDone(); }));
    EXPECT_EQ(f.job()->result->errors, QStringList{QStringLiteral("seen.mov: ") + QString::fromStdString(missing)});
    EXPECT_EQ(f.shrink().shrinkItems().size(), 1);  // still listed, to try again
}

// The client keeps a downloaded file's bytes under another name: the engine
// reads and swaps there, history points there, and a file left as it was is
// given back from there. A drive without an online bin gets no bin sentence.
TEST(ShrinkJob, CloudFilesAreShrunkWhereTheirClientKeepsTheBytes)
{
    CloudInstall cloud;
    Fixture f;
    // The tree holds the placeholder names, while everything after the download has to use the
    // names without ".nextcloud".
    f.tree.file(QStringLiteral("Drive/a.mov.nextcloud"), 300'000'000);
    f.tree.file(QStringLiteral("Drive/b.mov.nextcloud"), 200'000'000);
    f.show();
    CloudDrive drive;
    drive.service = drive.name = QStringLiteral("Nextcloud");
    drive.id = korvane::test::home() + "/Drive";
    f.state.cloud().cloudDrive.set(drive);
    const QString dir = korvane::test::home() + "/Drive/";
    cloud.fake->online = {dir + "a.mov.nextcloud", dir + "b.mov.nextcloud"};
    QStringList read;
    f.shrink().shrinker = [&](const QByteArray& path, const ShrinkSettings&, const std::atomic<bool>*) {
        read.append(QFile::decodeName(path));
        if (path.endsWith("b.mov"))
            throw Shrinker::Failure::noGain();
        return Shrinker::ShrinkResult{QFile::decodeName(path), path, korvane::test::home() + "/.local/share/Trash/files/a.mov",
                                      100'000'000};
    };
    f.shrink().shrink({f.entry("Drive/a.mov.nextcloud", videoFacts(0)), f.entry("Drive/b.mov.nextcloud", videoFacts(0))});
    ASSERT_TRUE(waitUntil([&] { return f.jobDone(); }));
    // The client is asked for the placeholder, but the engine gets the name the bytes are under:
    // "a.mov.nextcloud" is downloaded and "a.mov" is read.
    EXPECT_EQ(cloud.fake->downloaded, (QStringList{dir + "a.mov.nextcloud", dir + "b.mov.nextcloud"}));
    EXPECT_EQ(read, (QStringList{dir + "a.mov", dir + "b.mov"}));
    ASSERT_EQ(f.state.trash().history().size(), 1);
    EXPECT_EQ(f.state.trash().history().first().path, dir + "a.mov");
    // The fake has no upload state for a.mov, so the client can't confirm that the new version has
    // arrived, and the file is not given back yet. b.mov was not changed and can go at once.
    EXPECT_EQ(cloud.fake->removedNow(), QStringList{dir + "b.mov"});  // a.mov goes back once uploaded
    EXPECT_FALSE(f.job()->result->note->contains(QStringLiteral("bin")));
}

// Files fetched to compare go back to the cloud at a reset, through the
// client and off the main thread, unless the cloud lacks some of their
// changes; the record is empty at once.
TEST(ShrinkFetch, ResetGivesFetchedFilesBackUnlessChangesAreNotUploaded)
{
    CloudInstall cloud;
    Fixture f;
    f.show();
    const QString dir = korvane::test::home() + "/Drive/";
    // unknown.mov and held.mov are left out of the table, so for them the client can't tell.
    cloud.fake->uploaded = {{dir + "sent.mov", true}, {dir + "changed.mov", false}};
    f.state.cloud().releaseFetched();  // nothing fetched: nothing asked
    f.state.cloud().cloudFetched = {dir + "sent.mov", dir + "changed.mov", dir + "unknown.mov",
                                    dir + "held.mov.nextcloud"};
    f.state.backToStart();
    EXPECT_TRUE(f.state.cloud().cloudFetched.isEmpty());
    // The removals go on after the reset has returned, so the test waits for three of the four
    // files; changed.mov is the one held back.
    ASSERT_TRUE(waitUntil([&] { return cloud.fake->removedNow().size() == 3; }));
    QStringList removed = cloud.fake->removedNow();
    // The record is a set and has no fixed order, so the list is sorted before it is compared.
    removed.sort();
    // Only a clear "not uploaded" keeps a file here; when the client can't tell, the file still
    // goes back. held.mov is given back under its readable name.
    EXPECT_EQ(removed, (QStringList{dir + "held.mov", dir + "sent.mov", dir + "unknown.mov"}));
}

// The singular is for exactly 1, so 0 takes the plural, and audio files are called recordings.
TEST(ShrinkJob, CountNamesTheKind)
{
    EXPECT_EQ(ShrinkState::count(1, ShrinkInfo::Kind::Video), QStringLiteral("1 video"));
    EXPECT_EQ(ShrinkState::count(0, ShrinkInfo::Kind::Video), QStringLiteral("0 videos"));
    EXPECT_EQ(ShrinkState::count(2, ShrinkInfo::Kind::Photo), QStringLiteral("2 photos"));
    EXPECT_EQ(ShrinkState::count(5, ShrinkInfo::Kind::Audio), QStringLiteral("5 recordings"));
}

}  // namespace
