// The cleaning run from request to result on a real fixture tree in the
// test home, with the real freedesktop Trash, history file and totals.
#include "CleanFixture.h"
#include "model/cleanup/Elevation.h"
#include "model/cleanup/RunningApps.h"
#include "model/scan/DiskScanner.h"
#include "model/trash/History.h"
#include "model/trash/TrashInfo.h"
#include "platform/Trash.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Compared word for word with the whole error list of a request in which every item is in use, so
// rewording the message in the model breaks that check.
const QString kInUse = QStringLiteral("A running task is still working on this. Try again once it's done.");

// Takes the place of the administrator mover while installed, so a test can decide how the
// password prompt ends without showing one.
class FakeElevation : public Elevation {
public:
    // Read on each trash() call: true makes the call throw as if the prompt had been dismissed,
    // false returns a default-built outcome.
    bool cancel = true;
    TrashOutcome trash(const QStringList&) override
    {
        if (cancel)
            throw ElevationFailure::cancel();
        return {};
    }
    void deleteFromTrash(const QStringList&) override {}
    void log(const QStringList&) override {}
};

}  // namespace

// scan → request three items (one gone, one a job uses) → Trash → sizes
// propagated → history → put back → restored → delete for good → totals.
TEST(CleanRun, EndToEndFromRequestToDeleteForGood)
{
    CleanFixture f;
    // The checks below take sizes from the scanned nodes instead of repeating these numbers, so
    // they hold however the scan measures a file.
    writeFileOfSize(f.path(QStringLiteral("keep.txt")), 8192);
    writeFileOfSize(f.path(QStringLiteral("a.bin")), 16384);
    writeFileOfSize(f.path(QStringLiteral("sub/one.bin")), 32768);
    writeFileOfSize(f.path(QStringLiteral("sub/two.bin")), 4096);
    writeFileOfSize(f.path(QStringLiteral("gone.txt")), 4096);
    writeFileOfSize(f.path(QStringLiteral("busy.txt")), 4096);
    FileNode* root = f.scan();
    // Copied before the run because the same root node is updated in place; each later size and
    // count is worked out from these starting values.
    const int64_t rootSize = root->size;
    const int64_t rootFiles = root->fileCount;
    FileNode* a = f.at(QStringLiteral("a.bin"));
    FileNode* sub = f.at(QStringLiteral("sub"));
    FileNode* gone = f.at(QStringLiteral("gone.txt"));
    FileNode* busy = f.at(QStringLiteral("busy.txt"));
    // A missing node must stop the test here, before it is dereferenced. The lambda runs only on
    // failure and lists the names and sizes the scan did find.
    ASSERT_TRUE(a && sub && gone && busy) << [&] {
        QStringList n;
        for (FileNode* c : root->children())
            n << c->name() + QLatin1Char('=') + QString::number(c->size);
        return n.join(QLatin1Char(',')).toStdString();
    }();
    const int64_t aSize = a->size, subSize = sub->size, goneSize = gone->size;

    // Deleted behind the model's back after the scan, so the tree still holds a node for a file
    // the disk no longer has.
    ASSERT_TRUE(QFile::remove(f.path(QStringLiteral("gone.txt"))));
    // No real work runs: listing the path in a job is enough to make the model treat busy.txt as
    // in use.
    Job job;
    job.paths = {f.path(QStringLiteral("busy.txt"))};
    f.state->addJob(job);

    f.state->requestClean({{a, CleanAction::Trash, QStringLiteral("A")},
                           {gone, CleanAction::Trash, QStringLiteral("Gone")},
                           {busy, CleanAction::Trash, QStringLiteral("Busy")},
                           {sub, CleanAction::Trash, QStringLiteral("Sub")}},
                          PendingClean::Origin::CleanupList);
    // The run finishes asynchronously. Waiting for the result and for the cleaning flag to drop
    // keeps the checks from reading a half-finished state.
    ASSERT_TRUE(waitUntil([&] { return f.state->cleanResult().has_value() && !f.state->cleaning(); }));
    const CleanResult result = *f.state->cleanResult();
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(QStringLiteral(" | ")).toStdString();
    // A vanished file is a note, not an error. The busy one adds no error either, since other
    // items could still be cleaned.
    EXPECT_EQ(result.note.value_or(QString()), QStringLiteral("Already gone since the scan: gone.txt."));
    // gone.txt leaves the tree but frees nothing, so its size is missing here while the root size
    // below does drop by it.
    EXPECT_EQ(result.freed, aSize + subSize);
    EXPECT_EQ(result.trashed.size(), 2);
    EXPECT_EQ(f.state->totalFreed(), aSize + subSize);

    // The tree follows: the busy file stays, the three others left.
    EXPECT_EQ(root->size, rootSize - aSize - subSize - goneSize);
    // Four files leave: one for a.bin, two inside sub and one for gone.txt.
    EXPECT_EQ(root->fileCount, rootFiles - 1 - 2 - 1);
    EXPECT_TRUE(f.state->isInTree(busy));
    // Out of the tree, yet the node stays usable: the same pointer is collected again after the
    // put back.
    EXPECT_FALSE(f.state->isInTree(a));
    EXPECT_TRUE(QFile::exists(f.path(QStringLiteral("busy.txt"))));
    EXPECT_FALSE(QFile::exists(f.path(QStringLiteral("a.bin"))));

    // History, in memory and on disk.
    const QList<HistoryEntry> saved = History::load();
    // Only items that reached the Trash get an entry, so the vanished and the busy file leave
    // none.
    ASSERT_EQ(saved.size(), 2);
    for (const HistoryEntry& e : saved) {
        EXPECT_EQ(e.kind, HistoryEntry::Kind::Trashed);
        ASSERT_TRUE(e.trashPath.has_value());
        EXPECT_TRUE(QFileInfo::exists(*e.trashPath));
    }
    ASSERT_TRUE(waitUntil([&] { return f.state->trashItems().size() == 2; }));
    ASSERT_EQ(f.state->removed().size(), 2);
    EXPECT_EQ(f.state->removedItems(root).size(), 2);  // a.bin and sub
    EXPECT_TRUE(AppState::canPutBack(f.state->removed().first()));

    // Put both back into their places.
    for (const RemovedItem& r : f.state->removed())
        f.state->putBack(r);
    ASSERT_TRUE(waitUntil([&] { return f.state->removed().isEmpty(); }));
    EXPECT_TRUE(QFile::exists(f.path(QStringLiteral("a.bin"))));
    EXPECT_TRUE(QFile::exists(f.path(QStringLiteral("sub/two.bin"))));
    // Both items return to the tree, but gone.txt has nothing to put back, so its size and its one
    // file stay subtracted.
    EXPECT_EQ(root->size, rootSize - goneSize);
    EXPECT_EQ(root->fileCount, rootFiles - 1);
    EXPECT_EQ(f.state->totalFreed(), 0);
    // Putting back keeps the history entries and marks them, rather than deleting them.
    for (const HistoryEntry& e : History::load())
        EXPECT_TRUE(e.restored);
    ASSERT_TRUE(waitUntil([&] { return f.state->trashItems().isEmpty(); }));
    // Each trashed item has a record in the info folder; a leftover one would describe an item
    // that is no longer in the Trash.
    EXPECT_TRUE(QDir(platform::homeTrashDir() + QStringLiteral("/info")).isEmpty());

    // Collected again (quiet), then deleted for good: counted once.
    f.state->cleanResult.set(std::nullopt);
    f.state->collect(a);
    // There is no result to wait for here, so the Trash listing and the cleaning flag show when
    // the run is over.
    ASSERT_TRUE(waitUntil([&] { return f.state->trashItems().size() == 1 && !f.state->cleaning(); }));
    EXPECT_FALSE(f.state->cleanResult().has_value());  // quiet and clean: no sheet
    EXPECT_EQ(f.state->totalFreed(), aSize);
    f.state->deleteForGood(f.state->trashItems());
    ASSERT_TRUE(waitUntil([&] { return f.state->cleanResult().has_value() && !f.state->cleaning(); }));
    EXPECT_TRUE(f.state->cleanResult()->permanentlyDeleted);
    EXPECT_EQ(f.state->cleanResult()->freed, aSize);
    EXPECT_TRUE(f.state->cleanResult()->errors.isEmpty());
    // The move to the Trash already added 16384 bytes' worth of a.bin; deleting it reports the
    // same amount as freed but must not double the total.
    EXPECT_EQ(f.state->totalFreed(), aSize);
    EXPECT_TRUE(f.state->removed().isEmpty());
    EXPECT_EQ(f.state->history().last().kind, HistoryEntry::Kind::Emptied);
    ASSERT_TRUE(waitUntil([&] { return f.state->trashItems().isEmpty(); }));
}

TEST(CleanRun, SentencesOfGoneBusyAndCancelledItems)
{
    CleanFixture f;
    const QStringList names = {"n1", "n2", "n3", "n4", "n5", "x"};
    for (const QString& n : names)
        writeFileOfSize(f.path(n), 4096);
    f.scan();
    QList<AppState::RunItem> goneItems;
    for (int i = 0; i < 5; ++i) {
        FileNode* n = f.at(names[i]);
        // The pointer is kept and handed to clean() although its node has left the tree, which is
        // what makes the run report it as gone.
        f.state->remove(n);  // taken out earlier: gone since the scan
        goneItems.append({n, CleanAction::Trash});
    }
    f.state->clean(goneItems, false);
    ASSERT_TRUE(waitUntil([&] { return f.state->cleanResult().has_value() && !f.state->cleaning(); }));
    // Three names are spelled out and the rest counted: five items give 5 - 3 = 2 more.
    EXPECT_EQ(f.state->cleanResult()->note.value_or(QString()),
              QStringLiteral("Already gone since the scan: n1, n2, n3 and 2 more."));

    // Every item in use: said even for a single item.
    Job job;
    // The job names the base folder, not the file, so being in use must extend to what lies below
    // it.
    job.paths = {f.base};
    f.state->addJob(job);
    f.state->cleanResult.set(std::nullopt);
    f.state->requestClean({{f.at(QStringLiteral("x")), CleanAction::Trash, {}}}, PendingClean::Origin::Single);
    // Checked without waiting: with nothing left to clean, the refusal is set before
    // requestClean() returns.
    ASSERT_TRUE(f.state->cleanResult().has_value());
    EXPECT_EQ(f.state->cleanResult()->errors, QStringList{kInUse});
    EXPECT_TRUE(QFile::exists(f.path(QStringLiteral("x"))));
}

TEST(CleanRun, CancelledPasswordPromptStillCleansTheRest)
{
    CleanFixture f;
    writeFileOfSize(f.path(QStringLiteral("root-owned.bin")), 4096);
    writeFileOfSize(f.path(QStringLiteral("mine.bin")), 4096);
    f.scan();
    auto fake = std::make_shared<FakeElevation>();
    Elevation::install(fake);
    // The refused item comes first, so the second shows that one failure does not end the run.
    f.state->clean({{f.at(QStringLiteral("root-owned.bin")), CleanAction::AdminTrash},
                    {f.at(QStringLiteral("mine.bin")), CleanAction::Trash}},
                   true);
    ASSERT_TRUE(waitUntil([&] { return f.state->cleanResult().has_value() && !f.state->cleaning(); }));
    // The installed object is shared by the whole process, so it is taken out once the run has
    // finished with it.
    Elevation::install(nullptr);
    // Published although quiet, because it had errors.
    // Inside the home no administrator move is needed: it is refused before any prompt.
    ASSERT_EQ(f.state->cleanResult()->errors.size(), 1);
    EXPECT_TRUE(f.state->cleanResult()->errors.first().startsWith(QStringLiteral("root-owned.bin: ")));
    EXPECT_FALSE(QFile::exists(f.path(QStringLiteral("mine.bin"))));
    EXPECT_TRUE(QFile::exists(f.path(QStringLiteral("root-owned.bin"))));
}

TEST(CleanRun, EmptyingCachesLeavesOpenAppsAlone)
{
    CleanFixture f;
    // Set before the files are written and scanned, so the scan's root is the cache folder itself.
    f.base = home() + QStringLiteral("/Library/Caches");
    writeFileOfSize(f.base + QStringLiteral("/Firefox/c.bin"), 8192);
    writeFileOfSize(f.base + QStringLiteral("/Zed/c.bin"), 8192);
    writeFileOfSize(f.base + QStringLiteral("/stale/c.bin"), 4096);
    // A fixed list makes the outcome independent of what is open on the machine. Firefox and Zed
    // match folders by name; stale matches no app.
    RunningApps::setSource([] { return RunningApps({{"org.mozilla.firefox", "Firefox"}, {"dev.zed.zed", "Zed"}}); });
    FileNode* caches = f.scan();
    // The scanned root itself has no parent; clean it as a whole folder.
    f.state->clean({{caches, CleanAction::TrashContents}}, false);
    ASSERT_TRUE(waitUntil([&] { return f.state->cleanResult().has_value() && !f.state->cleaning(); }));
    RunningApps::setSource(nullptr);
    EXPECT_EQ(f.state->cleanResult()->note.value_or(QString()),
              QStringLiteral("Left alone because they're open: Firefox, Zed. Quit them and clean again to free a bit more."));
    EXPECT_FALSE(QFile::exists(f.base + QStringLiteral("/stale")));
    EXPECT_TRUE(QFile::exists(f.base + QStringLiteral("/Zed/c.bin")));
    // Emptying a folder moves its children one by one, so history names the child that went and
    // not the cache folder.
    ASSERT_EQ(f.state->history().size(), 1);
    EXPECT_EQ(f.state->history().first().name, QStringLiteral("stale"));
}
