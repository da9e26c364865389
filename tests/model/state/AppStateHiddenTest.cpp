/*
 * Checks how bytes that a volume reports as used, but a walk did not find, become a synthetic
 * "Hidden space" node under the root, and how reading locked folders later takes bytes out of it
 * again. Some tests feed made-up volume figures to addHiddenSpace and compare the resulting parts.
 * The StateAdminScan tests build on such a tree: a faked administrator scan returns trees that are
 * grafted into the locked folders while the hidden space shrinks by the same amount, so the root
 * stays at the used space. Others cover absorbIntoHidden by itself and which nodes isInTree
 * accepts once trees are replaced.
 */
#include "StateTestSupport.h"
#include "model/state/StateSettings.h"
#include "model/state/TreeEffect.h"
#include "model/trash/TrashState.h"
#include "platform/AppPaths.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {
constexpr int64_t M = 1'000'000;

// Used space is total minus available. A negative `important` means "same as available", which
// leaves nothing purgeable; a higher value makes the difference purgeable, as with 900 M against 0
// in the tests below.
VolumeInfo volumeOf(int64_t total, int64_t available, int64_t important = -1)
{
    VolumeInfo v;
    v.url = QUrl::fromLocalFile(QStringLiteral("/"));
    v.name = QStringLiteral("Macintosh HD");
    v.total = total;
    v.available = available;
    v.importantAvailable = important < 0 ? available : important;
    v.isRoot = true;
    return v;
}

APFSVolumeInfo container(const QString& name, QStringList roles, int64_t used)
{
    APFSVolumeInfo v;
    v.name = name;
    v.roles = std::move(roles);
    v.used = used;
    return v;
}

struct Part {
    QString name;
    int64_t size;
    bool operator==(const Part&) const = default;
};

FileNode* hiddenOf(FileNode* root)
{
    for (FileNode* c : root->children())
        if (c->isSynthetic() && c->name() == QLatin1String("Hidden space"))
            return c;
    return nullptr;
}

QList<Part> partsOf(FileNode* hidden)
{
    QList<Part> out;
    for (FileNode* c : hidden->children())
        out.append({c->name(), c->size});
    return out;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Part.
// Without it a failed comparison would print raw bytes instead of names and sizes.
void PrintTo(const Part& p, std::ostream* os) { *os << p.name.toStdString() << "=" << p.size; }
}  // namespace

TEST(AppStateHidden, HiddenSpaceParts)
{
    const int64_t rootSize = 1000 * M;
    // What is hidden is the used space minus the 1,000 M in the tree. In the fourth case that is
    // 600 M: the 900 M volume does not fit and is skipped, 300 M and 200 M are taken off in turn,
    // and 100 M is left for snapshots and locked folders. In the third, the 40 M volume is taken
    // off 100 M without getting a part, so the single part of 60 M is smaller than the node.
    const struct {
        const char* what;
        int64_t used;
        int64_t important;  // important-use available (available is 0)
        std::optional<DiskUsage> usage;
        std::optional<int64_t> hidden;  // none: no node
        QList<Part> parts;
    } cases[] = {
        {"exactly 50,000,000 above", rootSize + 50 * M, 0, std::nullopt, std::nullopt, {}},
        {"one byte more", rootSize + 50 * M + 1, 0, std::nullopt, 50 * M + 1,
         {{"System data & locked folders", 50 * M + 1}}},
        {"small container volume shrinks the remainder without a part", 0, 0,
         DiskUsage{0, {container("VM", {"VM"}, 40 * M)}, rootSize + 100 * M, 0}, 100 * M,
         {{"System data & locked folders", 60 * M}}},
        {"too large a volume is skipped, later ones count", 0, 0,
         DiskUsage{0,
                   {container("Huge", {"Data"}, 900 * M), container("Backup", {"Backup"}, 300 * M),
                    container("Pre", {"Preboot"}, 200 * M)},
                   rootSize + 600 * M, 2},
         600 * M,
         {{"Volume “Backup”", 300 * M}, {"System startup files", 200 * M}, {"Snapshots (2) & locked folders", 100 * M}}},
        {"purgeable capped at the remainder leaves no remainder part", rootSize + 200 * M, 900 * M, std::nullopt,
         200 * M, {{"Purgeable space", 200 * M}}},
    };
    for (const auto& c : cases) {
        TreeBuilder b("/");
        b.file("Users/a/big", rootSize);
        FileNode* root = b.finish();
        StateFakes fakes;
        AppState state(fakeServices(fakes));
        // When a measurement is given, the volume claims 10,000 M in use, far from the measured
        // total. A hidden size worked out from the volume instead of the measurement would
        // therefore fail the case.
        const VolumeInfo vol = volumeOf(c.usage ? 10'000 * M : c.used, 0, c.important);
        state.addHiddenSpace(root, b.tree, vol, c.usage);
        FileNode* hidden = hiddenOf(root);
        if (!c.hidden) {
            EXPECT_EQ(hidden, nullptr) << c.what;
            EXPECT_EQ(root->size, rootSize) << c.what;
            continue;
        }
        ASSERT_NE(hidden, nullptr) << c.what;
        EXPECT_EQ(hidden->size, *c.hidden) << c.what;
        EXPECT_EQ(partsOf(hidden), c.parts) << c.what;
        // The root grows by the whole hidden size and not by the sum of the parts: the small
        // volume case adds 100 M although its one part shows 60 M.
        EXPECT_EQ(root->size, rootSize + *c.hidden) << c.what;
        EXPECT_EQ(root->fileCount, 1) << c.what;
        EXPECT_EQ(hidden->parent, root);
    }
}

TEST(AppStateHidden, LockedFoldersOuterOnlyNeverFilesOrHiddenSpace)
{
    TreeBuilder b("/r");
    FileNode* outer = b.dir("a/locked");
    b.dir("a/locked/inner")->setAccessDenied(true);
    outer->setAccessDenied(true);
    b.file("a/file", 10)->setAccessDenied(true);
    FileNode* other = b.dir("b/c/deep");
    other->setAccessDenied(true);
    // A synthetic branch stands for no real folder that could be read, so the locked child placed
    // below it must not be found.
    FileNode* synthetic = b.dir("Hidden space");
    synthetic->setIsSynthetic(true);
    b.dir("Hidden space/x")->setAccessDenied(true);
    b.finish();
    const QList<FileNode*> locked = AppState::lockedFolders(b.root);
    EXPECT_EQ(locked, (QList<FileNode*>{outer, other}));
}

// The state is built by startState() and not in SetUp(), so that a test can first put its own
// adminScan into `services`, from which the AppState is made.
class StateAdminScan : public ::testing::Test {
protected:
    // A scanned "/" with three locked folders and a hidden space whose
    // remainder holds 2,030,000,000 bytes.
    void SetUp() override
    {
        b.file("Users/a/doc", 1000 * M);
        for (const char* p : {"private/one", "private/two", "private/three"})
            b.dir(QString::fromLatin1(p))->setAccessDenied(true);
        b.finish();
        services = fakeServices(fakes);
    }

    // 3,030 M used minus the 1,000 M document gives the hidden 2,030 M. No scan runs here, so the
    // tree and the list of unreadable folders are handed to the state directly.
    void startState()
    {
        state = std::make_unique<AppState>(services);
        state->addHiddenSpace(b.root, b.tree, volumeOf(3030 * M, 0), std::nullopt);
        state->setTree(b.tree, b.root);
        state->unreadable.set(AppState::lockedFolders(b.root));
    }

    TreeBuilder b{QStringLiteral("/")};
    StateFakes fakes;
    StateServices services;
    // Declared last so that it is destroyed first, while the fakes and services it was made from
    // still exist.
    std::unique_ptr<AppState> state;
};

TEST_F(StateAdminScan, GraftsFoundTreesAndRemembersProtectedFolders)
{
    services.adminScan = [](const QStringList& paths) {
        AdminScanOutcome o;
        o.ok = true;
        // The nodes live in this arena and `trees` holds plain pointers into it, so the handle has
        // to travel with the outcome.
        o.tree = ScanTree::create();
        const TreeHandle& into = o.tree;
        for (const QString& p : paths) {
            if (p == QLatin1String("/private/three")) {
                o.errorPaths.append(p);
                continue;
            }
            FileNode* r = into->makeNode(p, 1000 * M, true, 0);
            FileNode* f = into->makeNode(std::string_view("data"), 1000 * M, false, 0);
            into->appendChild(r, f);
            r->fileCount = 1;
            o.trees.insert(p, r);
        }
        return o;
    };
    startState();
    // This is 3,030 M. The two grafts add 2,000 M and the hidden space gives up 2,000 M, so the
    // root has to end at the same size.
    const int64_t before = b.root->size;
    const int version = state->treeVersion();
    state->scanLockedFoldersAsAdmin();
    EXPECT_TRUE(state->adminScanning());
    state->scanLockedFoldersAsAdmin();  // ignored while one runs
    ASSERT_TRUE(waitUntil([&] { return !state->adminScanning(); }));

    EXPECT_EQ(b.find("private/one")->size, 1000 * M);
    EXPECT_EQ(b.find("private")->size, 2000 * M);
    FileNode* grafted = b.find("private/one")->child(0);
    EXPECT_EQ(grafted->parent, b.find("private/one"));
    EXPECT_TRUE(state->isInTree(grafted));  // its arena is kept with the tree
    // The remainder gave the 2 GB: 30,000,000 left is below the part minimum.
    FileNode* hidden = hiddenOf(b.root);
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->children().empty());
    EXPECT_EQ(hidden->size, 30 * M);
    EXPECT_EQ(b.root->size, before);
    ASSERT_TRUE(state->trash().cleanResult().has_value());
    const CleanResult r = *state->trash().cleanResult();
    EXPECT_EQ(r.freed, 2000 * M);
    EXPECT_EQ(r.headline, "found inside 2 locked folders");
    EXPECT_TRUE(r.note->startsWith("1 folder is protected by the system itself"));
    EXPECT_EQ(state->totalFreed(), 0);  // found, not freed
    EXPECT_EQ(state->protectedByMacOS(), 1);
    EXPECT_EQ(state->treeVersion(), version + 1);
    EXPECT_EQ(StateSettings::loadStringList(QStringLiteral("adminProtectedFolders")),
              QStringList{QStringLiteral("/private/three")});
    // The protected folder leaves this list as well: it is now remembered in the settings and
    // counted by protectedByMacOS().
    EXPECT_TRUE(state->unreadable().isEmpty());
}

// The administrator scan's graft is a declared tree effect: the locked
// folder takes the nodes read inside it, its ancestors follow, it is no
// longer locked, and it stays itself in the lists that hold it (a rescan's
// Replace would let them go).
TEST_F(StateAdminScan, TheGraftIsATreeEffect)
{
    startState();
    FileNode* one = b.find("private/one");
    // The collector holds a pointer to the locked folder, so the graft has to change that node in
    // place and not put `fresh` where it was.
    state->trash().collector.set({one});
    const TreeHandle arena = ScanTree::create();
    FileNode* fresh = arena->makeNode(std::string_view("/private/one"), 400 * M, true, 0);
    for (int i = 0; i < 2; ++i) {
        FileNode* f = arena->makeNode(std::string_view(i ? "a" : "b"), 200 * M, false, 0);
        arena->appendChild(fresh, f);
    }
    fresh->fileCount = 2;
    const int64_t privateBefore = b.find("private")->size;
    const int64_t rootFilesBefore = b.root->fileCount;
    const int version = state->treeVersion();

    state->apply(TreeEffect::grafted(one, fresh, arena));
    EXPECT_EQ(one->size, 400 * M);
    EXPECT_EQ(one->children().size(), 2u);
    // The files were appended to `fresh`, so their parent links have to be turned to the folder
    // that takes them over.
    EXPECT_EQ(one->child(0)->parent, one);
    EXPECT_FALSE(one->accessDenied());
    EXPECT_EQ(b.find("private")->size, privateBefore + 400 * M);
    EXPECT_EQ(b.root->fileCount, rootFilesBefore + 2);
    EXPECT_TRUE(state->isInTree(one->child(0)));
    EXPECT_EQ(state->trash().collector(), QList<FileNode*>{one});
    EXPECT_EQ(state->treeVersion(), version);  // raised once by the scan's caller
    EXPECT_EQ(AppState::lockedFolders(b.root), (QList<FileNode*>{b.find("private/two"), b.find("private/three")}));
}

// A search walking the tree while the results are reset must not meet freed
// nodes: the grafted arena lives as long as the tree the search holds.
TEST_F(StateAdminScan, GraftedNodesOutliveAResetWhileASearchHoldsTheTree)
{
    // The weak pointer shows when the arena dies without keeping it alive. It sits in a shared
    // holder so that the scan function, which has its own copy of the capture, and the test see
    // the same value.
    auto graftArena = std::make_shared<std::weak_ptr<ScanTree>>();
    services.adminScan = [graftArena](const QStringList& paths) {
        AdminScanOutcome o;
        o.ok = true;
        o.tree = ScanTree::create();
        *graftArena = o.tree;
        for (const QString& p : paths) {
            FileNode* r = o.tree->makeNode(p, 10 * M, true, 0);
            o.tree->appendChild(r, o.tree->makeNode(std::string_view("needle.bin"), 10 * M, false, 0));
            r->fileCount = 1;
            o.trees.insert(p, r);
        }
        return o;
    };
    startState();
    state->scanLockedFoldersAsAdmin();
    ASSERT_TRUE(waitUntil([&] { return !state->adminScanning(); }));
    ASSERT_EQ(b.find("private/one")->child(0)->name(), QStringLiteral("needle.bin"));
    std::weak_ptr<ScanTree> mainArena = b.tree;
    b.tree.reset();  // from here only the state and the search hold the tree

    // The search's walk starts and waits on the tree's lock, which we hold.
    TreeHandle held = state->tree();
    // With the lock held the walk cannot get past its start, so the reset is sure to come while
    // the search still needs the tree.
    std::unique_lock lock(held->mutex());
    state->searchText.set(QStringLiteral("needle"));
    ASSERT_TRUE(waitUntil([&] { return state->searchWalks() == 1; }));
    state->backToStart();  // the reset, with the walk still to run
    EXPECT_FALSE(graftArena->expired()) << "the grafted nodes were freed under the search";
    // Unlocked before the handle is dropped, because the mutex is part of the tree: if this were
    // the last handle, a locked mutex would be destroyed.
    lock.unlock();
    held.reset();
    // The walk ends, lets the tree go, and the grafted arena goes with it.
    // The tree's handle expires before its destructor (on the walk's thread)
    // lets the arena go, so both are waited for.
    EXPECT_TRUE(waitUntil([&] { return mainArena.expired() && graftArena->expired(); }))
        << "tree gone: " << mainArena.expired() << ", grafted arena gone: " << graftArena->expired();
}

TEST_F(StateAdminScan, DismissedPromptReportsAndChangesNothing)
{
    services.adminScan = [](const QStringList&) {
        AdminScanOutcome o;
        o.failure = QStringLiteral("You cancelled the password prompt.");
        return o;
    };
    startState();
    const QList<FileNode*> locked = state->unreadable();
    state->scanLockedFoldersAsAdmin();
    ASSERT_TRUE(waitUntil([&] { return !state->adminScanning(); }));
    ASSERT_TRUE(state->trash().cleanResult().has_value());
    EXPECT_EQ(state->trash().cleanResult()->errors, QStringList{"You cancelled the password prompt."});
    EXPECT_TRUE(state->trash().cleanResult()->changedDisk);
    EXPECT_EQ(*fakes.adminLog, QStringList{"failed: You cancelled the password prompt."});
    EXPECT_EQ(state->unreadable(), locked);
    EXPECT_FALSE(StateSettings::userDefaults()->contains(QStringLiteral("adminProtectedFolders")));
}

TEST_F(StateAdminScan, AbsorbTakesOnlyWhatTheHiddenSpaceHolds)
{
    startState();
    const int64_t used = b.root->size;  // 3,030,000,000
    // More than the remainder: the part goes, the root never passes the used space.
    state->absorbIntoHidden(2100 * M);
    FileNode* hidden = hiddenOf(b.root);
    // 2,100 M was asked for but 2,030 M was there, so 2,030 M goes and the other 70 M is dropped.
    // The root ends at the 1,000 M of the document.
    EXPECT_EQ(b.root->size, used - 2030 * M);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->size, 0);
    EXPECT_TRUE(hidden->children().empty());
    // Nothing or negative changes nothing.
    const int64_t now = b.root->size;
    state->absorbIntoHidden(0);
    state->absorbIntoHidden(-5);
    EXPECT_EQ(b.root->size, now);
}

TEST(AppStateHidden, FoundBytesWithoutARemainderStillKeepTheRootWithinTheUsedSpace)
{
    TreeBuilder b("/");
    b.file("Users/a/doc", 1000 * M);
    FileNode* locked = b.dir("private/one");
    b.finish();
    StateFakes fakes;
    AppState state(fakeServices(fakes));
    // Only purgeable space is hidden: there is no locked-folders remainder.
    state.addHiddenSpace(b.root, b.tree, volumeOf(1200 * M, 0, 900 * M), std::nullopt);
    state.setTree(b.tree, b.root);
    // 1,200 M used minus 1,000 M in the tree leaves 200 M. The 900 M reported as purgeable is
    // capped at that, so no remainder is left.
    ASSERT_EQ(partsOf(hiddenOf(b.root)), (QList<Part>{{"Purgeable space", 200 * M}}));
    const int64_t used = b.root->size;
    // 150,000,000 bytes were found inside the locked folder.
    locked->size = 150 * M;
    // The folder's own size is set by hand above, so the effect starts at its parent and carries
    // the 150 M up to the root. That puts the root at 1,350 M until absorbIntoHidden brings it
    // back to 1,200 M.
    state.apply(TreeEffect::resized(locked->parent, 150 * M));
    state.absorbIntoHidden(150 * M);
    EXPECT_EQ(b.root->size, used);
    EXPECT_EQ(hiddenOf(b.root)->size, 50 * M);
    EXPECT_EQ(partsOf(hiddenOf(b.root)), (QList<Part>{{"Purgeable space", 50 * M}}));
}

TEST(AppStateHiddenTree, IsInTreeAnswersForOlderTreesWithoutTouchingThem)
{
    StateFakes fakes;
    AppState state(fakeServices(fakes));
    // Points into freed memory once the block below ends, so isInTree has to find its answer
    // without reading the node.
    FileNode* stale = nullptr;
    {
        TreeBuilder old("/old");
        stale = old.file("gone", 5);
        old.finish();
        state.setTree(old.tree, old.root);
        EXPECT_TRUE(state.isInTree(stale));
        TreeBuilder fresh("/new");
        fresh.file("x", 1);
        fresh.finish();
        // The state lets go of the old tree here and the builder does so at the end of the block.
        // The new tree outlives its builder because the state holds it.
        state.setTree(fresh.tree, fresh.root);
    }  // the old arena is freed here
    EXPECT_FALSE(state.isInTree(stale));
    EXPECT_TRUE(state.isInTree(state.root()));
    // A node that left the tree is no longer in it.
    FileNode* r = state.root();
    FileNode* x = r->child(0);
    ScanTree::removeChild(r, x);
    EXPECT_FALSE(state.isInTree(x));
}
