// Tree removal and re-sorting, pruning vanished files, putting back onto a
// taken place, the Desktop fallback and the Trash risk check's batches.
#include "model/advisor/AdvisorState.h"
#include "../state/StateTestSupport.h"
#include "ai/AIBackend.h"
#include "model/cleanup/SafetyCheck.h"
#include "model/scan/Fmt.h"
#include "model/state/TreeEffect.h"
#include "model/trash/History.h"
#include "model/trash/TrashState.h"
#include "platform/FileSwap.h"
#include "platform/Trash.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <fstream>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// The services are built from the fakes, so each test declares its StateFakes before the state;
// the state is then destroyed first.
std::unique_ptr<AppState> makeState(StateFakes& fakes)
{
    return std::make_unique<AppState>(fakeServices(fakes));
}

// Lists the children in the node's own order, so comparisons also check the sorting by size.
QStringList childNames(const FileNode* n)
{
    QStringList out;
    for (const FileNode* c : n->children())
        out.append(c->name());
    return out;
}

// Answers each request at once with the same fixed bytes and notes what it was asked, so a test
// controls the AI's verdict and can count the batches.
class FakeBackend : public AIBackend {
public:
    // Shared between the test and the backends: the factory hands out a new backend on each call,
    // and the notes have to outlive it.
    struct Log {
        QList<int> batchSizes;
        QString system;
    };
    explicit FakeBackend(std::shared_ptr<Log> log, QByteArray answer) : m_log(std::move(log)), m_answer(std::move(answer)) {}
    QString label() const override { return QStringLiteral("fake"); }
    // Only names with ".tmp" are counted: 60 such items give 120 matches, halved to 60. Items with
    // another ending would not show in the figure. The method is const but can still write, since
    // the log behind the shared pointer is not.
    QFuture<QByteArray> complete(const QString& system, const QString& prompt, const QJsonObject&,
                                 const QString&) const override
    {
        // Each row names its item twice: by name and in its path.
        m_log->batchSizes.append(int(prompt.count(QStringLiteral(".tmp"))) / 2);
        // Overwritten by each request, so the log holds the latest system text.
        m_log->system = system;
        return QtFuture::makeReadyFuture(m_answer);
    }

private:
    std::shared_ptr<Log> m_log;
    QByteArray m_answer;
};

// The check's round: the flag goes on once and off once however many
// batches it takes; shrunk originals are never sent and the last copies of
// shrunk files get the fixed warning, both found through the history.
TEST(TrashCheck, OneRoundFlagsOnceAndMatchesTheHistory)
{
    StateFakes fakes;
    auto state = makeState(fakes);
    auto log = std::make_shared<FakeBackend::Log>();
    // An empty report: the AI finds nothing, so a warning seen later must have come from the
    // history.
    state->trash().makeTrashBackend = [log] { return std::make_unique<FakeBackend>(log, SafetyReport{}.encode()); };
    const QString home = korvane::test::home();
    // This file's existence is what separates the two shrunk items: "kept" still has its smaller
    // copy, while "lost.small.mov" is never created.
    const QString smaller = home + QStringLiteral("/clip.small.mov");
    QFile file(smaller);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // The tree lives in memory; nothing is created under /trash/files.
    TreeBuilder b(QStringLiteral("/trash/files"));
    for (int i = 0; i < 125; ++i)
        b.file(QStringLiteral("cache%1.tmp").arg(i), 1000 + i);
    b.file(QStringLiteral("kept.mov"), 10);
    b.file(QStringLiteral("lost.mov"), 10);
    b.finish();
    QList<TrashItem> items;
    // Adds the item to the list and also returns a copy, so the two shrunk ones can be asked about
    // by name later. The node is looked up by name, and the tree handle goes along with it.
    auto item = [&](const QString& name) {
        TrashItem t;
        t.url = QUrl::fromLocalFile(QStringLiteral("/trash/files/") + name);
        t.node = b.find(name);
        t.tree = b.tree;
        items.append(t);
        return t;
    };
    const TrashItem kept = item(QStringLiteral("kept.mov"));
    const TrashItem lost = item(QStringLiteral("lost.mov"));
    for (int i = 0; i < 125; ++i)
        item(QStringLiteral("cache%1.tmp").arg(i));
    // Older entries at the same places were put back: only the latest counts.
    HistoryEntry old = HistoryEntry::make("lost.mov", home + "/lost.mov", 10, HistoryEntry::Kind::Trashed, lost.path());
    old.restored = true;
    // Oldest first. Two entries share the Trash path of lost.mov, a restored one and a later
    // shrunk one, and the later one must win. The entry for kept.mov stands at index 1, which the
    // update further down relies on.
    state->trash().history.set(
        {old,
         HistoryEntry::make("kept.mov", home + "/kept.mov", 10, HistoryEntry::Kind::Shrunk, kept.path(), false, smaller),
         HistoryEntry::make("lost.mov", home + "/lost.mov", 10, HistoryEntry::Kind::Shrunk, lost.path(), false,
                            home + "/lost.small.mov")});
    QList<bool> flags;
    QObject::connect(state.get(), &StateNotifier::changed, [&](const StateValueBase* which) {
        // The signal passes the address of the value that changed, so comparing addresses picks
        // out this one flag.
        if (which == &state->trash().trashChecking)
            flags.append(state->trash().trashChecking());
    });
    state->trash().trashItems.set(items);
    state->trash().checkTrashItems();
    // 125 and not 127: the two shrunk originals are never among the checked items.
    ASSERT_TRUE(waitUntil([&] { return !state->trash().trashChecking() && state->trash().trashChecked.size() == 125; }));
    // Lets further events run, so that a stray extra batch or flag change would show in the
    // comparisons below.
    spinEvents(50);
    EXPECT_EQ(log->batchSizes, (QList<int>{60, 60, 5}));
    EXPECT_EQ(flags, (QList<bool>{true, false}));
    EXPECT_TRUE(state->trash().shrunkOriginal(kept).has_value());
    // Both items are shrunk originals; what counts is whether the smaller copy is still on disk.
    EXPECT_FALSE(state->trash().isLastCopyAfterShrinking(kept));
    EXPECT_TRUE(state->trash().isLastCopyAfterShrinking(lost));
    const auto checks = state->trash().trashChecks();
    EXPECT_FALSE(checks.contains(kept.path()));
    ASSERT_TRUE(checks.contains(lost.path()));
    // The fixed warning is there although the AI's report was empty.
    EXPECT_EQ(checks.value(lost.path()).first, Risk::Warn);
    EXPECT_TRUE(checks.value(lost.path()).second.startsWith(QStringLiteral("You shrunk this file")));

    // Where an item came from follows the history as it changes.
    EXPECT_EQ(state->trash().origin(kept).entry->kind, HistoryEntry::Kind::Shrunk);
    // Marks the entry for kept.mov as put back. The item list is not set again, so the lookups
    // below must notice the change in the history by themselves.
    state->trash().history.update([](QList<HistoryEntry>& h) { h[1].restored = true; });
    EXPECT_FALSE(state->trash().origin(kept).entry.has_value());
    EXPECT_FALSE(state->trash().shrunkOriginal(kept).has_value());
    QFile::remove(smaller);
}

}  // namespace

TEST(TreeChanges, PropagateResortsStablyAndRemoveLowersAncestors)
{
    StateFakes fakes;
    auto state = makeState(fakes);
    TreeBuilder b(QStringLiteral("/data"));
    // The folder p adds up to 12 and q to 150, so the root starts at 162.
    b.file(QStringLiteral("p/five"), 5);
    b.file(QStringLiteral("p/three"), 3);
    b.file(QStringLiteral("p/three2"), 3);
    b.file(QStringLiteral("p/one"), 1);
    b.file(QStringLiteral("q/big/x"), 100);
    b.file(QStringLiteral("q/big/y"), 50);
    FileNode* root = b.finish();
    state->setTree(b.tree, root);
    FileNode* p = b.find(QStringLiteral("p"));
    ASSERT_EQ(childNames(p), (QStringList{"five", "three", "three2", "one"}));

    // "five" drops from 5 to 2 and moves behind the two files of size 3, which keep their order.
    // The same 3 bytes come off each ancestor: p goes from 12 to 9, the root from 162 to 159.
    state->apply(TreeEffect::resized(b.find(QStringLiteral("p/five")), -3));
    EXPECT_EQ(childNames(p), (QStringList{"three", "three2", "five", "one"}));
    EXPECT_EQ(p->size, 9);
    EXPECT_EQ(root->size, 159);

    const int version = state->treeVersion();
    FileNode* big = b.find(QStringLiteral("q/big"));
    // Takes 150 bytes and two files off the root: 159 becomes 9, and the four files of p remain.
    state->apply(TreeEffect::removal(big));
    EXPECT_EQ(state->treeVersion(), version + 1);  // one change, read once by the views
    EXPECT_EQ(root->size, 9);
    EXPECT_EQ(root->fileCount, 4);
    EXPECT_EQ(big->size, 150);  // keeps its own figures to be put back
    EXPECT_EQ(big->childCount(), 2u);
    // A removed node has no parent any more. The root has none either, and removing it below is
    // expected to change nothing.
    EXPECT_EQ(big->parent, nullptr);
    state->apply(TreeEffect::removal(big));  // already out: nothing changes
    state->apply(TreeEffect::removal(root));
    EXPECT_EQ(state->treeVersion(), version + 1);
}

// A run's batch of removals is one change: sizes and order as if removed one
// by one, every list lets go of what left (a node of an older scan by its
// path too), and the focus climbs out of a folder that left.
TEST(TreeChanges, ABatchOfRemovalsIsOneChange)
{
    StateFakes fakes;
    auto state = makeState(fakes);
    TreeBuilder b(QStringLiteral("/data"));
    // Sizes before the batch: a is 30, b is 12 (3 for z and 9 in deep), c is 1.
    b.file(QStringLiteral("a/x"), 10);
    b.file(QStringLiteral("a/y"), 20);
    b.file(QStringLiteral("b/z"), 3);
    b.file(QStringLiteral("b/deep/w"), 5);
    b.file(QStringLiteral("b/deep/v"), 4);
    b.file(QStringLiteral("c/keep"), 1);
    FileNode* root = b.finish();
    state->setTree(b.tree, root);
    TreeBuilder older(QStringLiteral("/data"));  // an earlier scan a list still holds
    older.file(QStringLiteral("b/deep/w"), 5);
    older.file(QStringLiteral("b/deeper/u"), 5);
    older.finish();
    // Each suggestion carries the tree its node belongs to, so the list can mix nodes of the
    // current scan with nodes of an older one.
    auto suggest = [&](FileNode* node, const TreeHandle& tree) {
        Suggestion s;
        s.id = QUuid::createUuid();
        s.node = node;
        s.tree = tree;
        state->advisor().baseSuggestions.append(s);
    };
    for (const char* p : {"a/x", "b/deep/w", "c/keep", "b/z"})
        suggest(b.find(QString::fromLatin1(p)), b.tree);
    // Has the path of a node that is about to leave but is a different object, so comparing
    // pointers would miss it.
    suggest(older.find(QStringLiteral("b/deep/w")), older.tree);
    suggest(older.find(QStringLiteral("b/deeper/u")), older.tree);  // "deeper" is not below "deep"
    FileNode* deep = b.find(QStringLiteral("b/deep"));
    // The focus sits on a folder that the batch removes; its parent b stays and has to take over.
    state->focus.set(deep);

    const int version = state->treeVersion();
    // The third removal lies inside the second. Its 4 bytes have already gone with deep and must
    // not come off twice: b goes from 12 to 3.
    state->apply(QList<TreeEffect>{TreeEffect::removal(b.find(QStringLiteral("a/x"))), TreeEffect::removal(deep),
                                   TreeEffect::removal(b.find(QStringLiteral("b/deep/v")))});
    EXPECT_EQ(state->treeVersion(), version + 1);
    EXPECT_EQ(root->size, 20 + 3 + 1);
    // What remains is a/y, b/z and c/keep.
    EXPECT_EQ(root->fileCount, 3);
    EXPECT_EQ(childNames(root), (QStringList{"a", "b", "c"}));  // sorted again by the new sizes
    EXPECT_EQ(childNames(b.find(QStringLiteral("b"))), QStringList{"z"});
    EXPECT_EQ(state->focus(), b.find(QStringLiteral("b")));
    QStringList left;
    for (const Suggestion& s : state->advisor().baseSuggestions)
        left.append(s.node->path());
    // The remaining suggestions keep their order. Everything at or below "/data/b/deep" has gone,
    // from both trees.
    EXPECT_EQ(left, (QStringList{"/data/c/keep", "/data/b/z", "/data/b/deeper/u"}));
}

// Folders emptied in one batch while the focus lies inside the second: the
// focus goes to that folder, as it would with one change after the other.
TEST(TreeChanges, AFocusInsideAFolderEmptiedInABatchGoesToThatFolder)
{
    StateFakes fakes;
    auto state = makeState(fakes);
    TreeBuilder b(QStringLiteral("/data"));
    b.file(QStringLiteral("A/x"), 10);
    b.file(QStringLiteral("B/sub/y"), 20);
    b.file(QStringLiteral("C/z"), 5);
    FileNode* root = b.finish();
    state->setTree(b.tree, root);
    FileNode* folderB = b.find(QStringLiteral("B"));
    // One level below the folder that gets emptied, so the focused node itself goes away.
    state->focus.set(b.find(QStringLiteral("B/sub")));
    // Emptying takes out the contents and leaves the folder, so the focus stops at B and does not
    // climb to the root. Of 35 bytes, only the 5 in C remain.
    state->apply(QList<TreeEffect>{TreeEffect::emptied(b.find(QStringLiteral("A"))), TreeEffect::emptied(folderB)});
    EXPECT_EQ(state->focus(), folderB);
    EXPECT_EQ(root->size, 5);
}

TEST(TreeChanges, PruneVanishedActsOnlyOnMissingFiles)
{
    StateFakes fakes;
    auto state = makeState(fakes);
    const QString base = makeTempDir(QStringLiteral("prune"));
    // Only these two files exist on disk. The tree also names vanished.bin, which was never
    // written, and a path that runs through the plain file "afile".
    writeFileOfSize(base + QStringLiteral("/here.bin"), 10);
    writeFileOfSize(base + QStringLiteral("/afile"), 10);
    TreeBuilder b(base);
    b.file(QStringLiteral("here.bin"), 10);
    b.file(QStringLiteral("vanished.bin"), 20);
    // A path through a regular file: lstat fails with ENOTDIR, not ENOENT.
    b.file(QStringLiteral("afile/inside"), 30);
    FileNode* root = b.finish();
    state->setTree(b.tree, root);
    // The pointers are taken before pruning, so the same three nodes can be asked about
    // afterwards.
    QList<FileNode*> nodes = {b.find(QStringLiteral("here.bin")), b.find(QStringLiteral("vanished.bin")),
                              b.find(QStringLiteral("afile/inside"))};
    for (FileNode* n : nodes) {
        Suggestion s;
        s.id = QUuid::createUuid();
        s.node = n;
        s.tree = b.tree;
        state->advisor().baseSuggestions.append(s);
    }
    state->pruneVanished();
    EXPECT_TRUE(state->isInTree(nodes[0]));
    EXPECT_FALSE(state->isInTree(nodes[1]));
    // Only a file that is certainly missing is dropped; any other failure to look at a path leaves
    // its node alone.
    EXPECT_TRUE(state->isInTree(nodes[2]));
    // 60 less the 20 of vanished.bin.
    EXPECT_EQ(root->size, 40);
    EXPECT_EQ(state->advisor().baseSuggestions.size(), 2);

    // Not while a job runs.
    Job job;
    // With a job present pruning must do nothing. here.bin is really deleted next, so its node can
    // stay only because of the job.
    state->addJob(job);
    ASSERT_TRUE(QFile::remove(base + QStringLiteral("/here.bin")));
    state->pruneVanished();
    EXPECT_TRUE(state->isInTree(nodes[0]));
}

TEST(PutBack, RestoreOntoATakenPlaceIsRefusedAndAnEmptyFolderReplaced)
{
    StateFakes fakes;
    auto state = makeState(fakes);
    const QString dir = home() + QStringLiteral("/Docs");
    struct Case {
        const char* name;
        bool takenByFile;
        bool takenByEmptyFolder;
    } cases[] = {{"a.txt", true, false}, {"b.txt", false, true}};
    for (const Case& c : cases) {
        const QString path = dir + QLatin1Char('/') + QString::fromLatin1(c.name);
        writeFileOfSize(path, 100);
        // A real move on disk. It takes the path as bytes, and the place it reports in the Trash
        // is what the history entry has to name.
        const platform::TrashMove moved = platform::moveToTrash(QFile::encodeName(path), {});
        ASSERT_TRUE(moved.ok) << moved.error.toStdString();
        // The place can be taken again only after the move, because until then the original stood
        // there.
        if (c.takenByFile)
            writeFile(path, "new");
        if (c.takenByEmptyFolder)
            QDir().mkpath(path);
        HistoryEntry e = HistoryEntry::make(QString::fromLatin1(c.name), path, 100, HistoryEntry::Kind::Trashed,
                                            moved.trashPath);
        // The entry has to be in the history before restore runs, since the outcome is read from
        // the restored flag of the last entry.
        state->trash().history.set(state->trash().history() + QList<HistoryEntry>{e});
        // Cleared so that the wait below sees this case's result and not one left by an earlier
        // case.
        state->trash().cleanResult.set(std::nullopt);
        state->trash().restore(e);
        if (c.takenByFile) {
            ASSERT_TRUE(waitUntil([&] { return state->trash().cleanResult().has_value(); }));
            EXPECT_EQ(state->trash().cleanResult()->errors,
                      QStringList{QStringLiteral("Couldn't put back “a.txt”: Something named “a.txt” is already in "
                                                 "that place.")});
            // A refusal changes nothing: the item is still in the Trash and its entry still counts
            // as not restored.
            EXPECT_TRUE(QFile::exists(moved.trashPath));
            EXPECT_FALSE(state->trash().history().last().restored);
        } else {
            ASSERT_TRUE(waitUntil([&] { return state->trash().history().last().restored; }));
            // The empty folder has made way for the file, which is back under its own name.
            EXPECT_TRUE(QFileInfo(path).isFile());
            EXPECT_FALSE(QFile::exists(moved.trashPath));
            // Read back from disk: the flag is saved and not merely changed in memory.
            EXPECT_TRUE(History::load().last().restored);
        }
    }
}

// History is data: a forged entry must not make put back trash, move or
// delete anything a clean would refuse, and a smaller copy that can't go to
// the Trash is left where it is, never deleted for good.
TEST(PutBack, AForgedHistoryEntryIsRefusedAndNothingIsDeletedForGood)
{
    StateFakes fakes;
    auto state = makeState(fakes);
    const QString h = home();
    // Bystanders that each case could harm: a source outside the Trash, and a folder named as a
    // smaller copy. Both are checked after every case.
    writeFile(h + QStringLiteral("/Docs/real.txt"), "keep");
    writeFile(h + QStringLiteral("/Projects/code/main.c"), "keep");
    const QString trashBase = platform::homeTrashDir();

    // In the first four cases the item in the Trash is genuine, so the refusal must come from the
    // forged place or smaller copy. The last case forges the source instead.
    struct Case {
        const char* what;
        HistoryEntry::Kind kind;
        QString path;                        // where the entry says the item goes back
        std::optional<QString> replacement;  // a shrunk entry's smaller copy
        bool trashPathIsInTrash = true;      // else the entry names a file outside any Trash
        const char* errorPart;
    } cases[] = {
        {"the home folder as the smaller copy", HistoryEntry::Kind::Shrunk, h + QStringLiteral("/Docs/clip.mov"), h,
         true, "important"},
        {"a folder as the smaller copy", HistoryEntry::Kind::Shrunk, h + QStringLiteral("/Docs/clip2.mov"),
         h + QStringLiteral("/Projects"), true, "not a plain file"},
        {"a protected place", HistoryEntry::Kind::Trashed, h + QStringLiteral("/.ssh/authorized_keys"), std::nullopt,
         true, "holds system files"},
        // (A place no build could write to, even a faulty one.)
        {"a system place", HistoryEntry::Kind::Trashed, QStringLiteral("/proc/korvane-test/x"), std::nullopt, true,
         "holds system files"},
        {"a source outside the Trash", HistoryEntry::Kind::Trashed, h + QStringLiteral("/Docs/moved.txt"),
         std::nullopt, false, "doesn't describe"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString source;
        if (c.trashPathIsInTrash) {
            // The number gives each case a file of its own; a refused bait stays in the Trash, so
            // the source path of one case never depends on another.
            const QString bait = h + QStringLiteral("/bait%1.txt").arg(++n);
            writeFile(bait, "bait");
            const platform::TrashMove moved = platform::moveToTrash(QFile::encodeName(bait), {});
            ASSERT_TRUE(moved.ok) << moved.error.toStdString();
            source = moved.trashPath;
        } else {
            // A real file that lies outside the Trash; put back must not move it to the place the
            // entry names.
            source = h + QStringLiteral("/Docs/real.txt");
        }
        HistoryEntry e = HistoryEntry::make(QStringLiteral("item"), c.path, 4, c.kind, source);
        e.replacement = c.replacement;
        state->trash().history.set(state->trash().history() + QList<HistoryEntry>{e});
        state->trash().cleanResult.set(std::nullopt);
        state->trash().restore(e);
        ASSERT_TRUE(waitUntil([&] { return state->trash().cleanResult().has_value(); }));
        ASSERT_EQ(state->trash().cleanResult()->errors.size(), 1);
        // Each case has to fail for its own reason, not merely fail.
        EXPECT_TRUE(state->trash().cleanResult()->errors.first().contains(QLatin1String(c.errorPart)))
            << state->trash().cleanResult()->errors.first().toStdString();
        // Nothing moved at either end: the source is where it was, and nothing appeared at the
        // recorded place.
        EXPECT_TRUE(QFile::exists(source));
        EXPECT_FALSE(QFileInfo::exists(c.path));
        EXPECT_FALSE(state->trash().history().last().restored);
        EXPECT_TRUE(QFile::exists(h + QStringLiteral("/Docs/real.txt")));
        EXPECT_TRUE(QFile::exists(h + QStringLiteral("/Projects/code/main.c")));
    }

    // A smaller copy the Trash refuses (here: one already lying in it) stays;
    // the original still comes back, and the sentence says so.
    const QString original = h + QStringLiteral("/Movies/talk.mov");
    writeFile(original, "original");
    const platform::TrashMove moved = platform::moveToTrash(QFile::encodeName(original), {});
    ASSERT_TRUE(moved.ok);
    // Written straight into the Trash's files/ folder, which is what makes the Trash refuse it
    // later.
    const QString copy = trashBase + QStringLiteral("/files/talk-small.mov");
    writeFile(copy, "small");
    HistoryEntry e = HistoryEntry::make(QStringLiteral("talk.mov"), original, 8, HistoryEntry::Kind::Shrunk, moved.trashPath);
    e.replacement = copy;
    const auto copyState = platform::fileState(QFile::encodeName(copy));
    ASSERT_TRUE(copyState);
    // The recorded identity matches the file, so it passes as the copy the shrink wrote, and the
    // refusal to trash it is the only thing left to report.
    e.replacementMark = FileMark{copyState->id.device, copyState->id.inode, copyState->length, copyState->mtimeSec,
                                 copyState->mtimeNsec};
    state->trash().history.set(state->trash().history() + QList<HistoryEntry>{e});
    state->trash().cleanResult.set(std::nullopt);
    state->trash().restore(e);
    // Waits for the restored flag: this entry succeeds and still reports one error, so an error
    // alone doesn't mean that the original stayed away.
    ASSERT_TRUE(waitUntil([&] { return state->trash().history().last().restored; }));
    EXPECT_TRUE(QFile::exists(original));
    EXPECT_TRUE(QFile::exists(copy));
    ASSERT_TRUE(state->trash().cleanResult().has_value());
    ASSERT_EQ(state->trash().cleanResult()->errors.size(), 1);
    EXPECT_TRUE(state->trash().cleanResult()->errors.first().contains(QLatin1String("left where it is")))
        << state->trash().cleanResult()->errors.first().toStdString();
}

// A shrunk entry's smaller copy goes to the Trash only while it is the file
// the shrink wrote (its recorded identity still matches), or, for an entry
// written before identities were kept, while it sits beside the original
// with the original's name stem. Anything else stays where it is, and the
// original still comes back.
TEST(PutBack, ASmallerCopyGoesToTheTrashOnlyWhileItIsTheOneShrinkWrote)
{
    StateFakes fakes;
    auto state = makeState(fakes);
    const QString h = home();
    // Describes the file as it is at the moment of the call, so it has to run before a case swaps
    // the file. A missing file gives no mark.
    const auto markOf = [](const QString& path) -> std::optional<FileMark> {
        const auto st = platform::fileState(QFile::encodeName(path));
        if (!st)
            return std::nullopt;
        return FileMark{st->id.device, st->id.inode, st->length, st->mtimeSec, st->mtimeNsec};
    };
    // None is an entry without a recorded identity, AsWritten carries the mark of the file that is
    // still there, and Replaced carries the mark of a file since exchanged for another.
    enum class Mark { None, AsWritten, Replaced };
    // With a matching mark the place doesn't matter: d.mp4 goes to the Trash from another folder.
    // With a mark that no longer matches, the right folder and stem don't help: e.mp4 stays. Only
    // entries without a mark are judged by folder and stem.
    const struct {
        const char* what;
        QString original;
        QString replacement;
        Mark mark;
        bool trashed;
    } cases[] = {
        {"a forged entry naming any file", h + "/Movies/a.mov", h + "/Docs/notes.txt", Mark::None, false},
        {"an old entry naming another stem", h + "/Movies/b.mov", h + "/Movies/other.mp4", Mark::None, false},
        {"an old entry beside the original", h + "/Movies/c.mov", h + "/Movies/c.mp4", Mark::None, true},
        {"the file the shrink wrote", h + "/Movies/d.mov", h + "/Elsewhere/d.mp4", Mark::AsWritten, true},
        {"a file that took its place since", h + "/Movies/e.mov", h + "/Movies/e.mp4", Mark::Replaced, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(c.original, "original");
        const platform::TrashMove moved = platform::moveToTrash(QFile::encodeName(c.original), {});
        ASSERT_TRUE(moved.ok) << moved.error.toStdString();
        writeFile(c.replacement, "smaller");
        HistoryEntry e = HistoryEntry::make(QFileInfo(c.original).fileName(), c.original, 8, HistoryEntry::Kind::Shrunk,
                                            moved.trashPath, false, c.replacement);
        if (c.mark != Mark::None)
            e.replacementMark = markOf(c.replacement);
        // The mark was taken just above, before this swap. The new text has 12 bytes and the old
        // one 7, so the recorded length differs even if the file system hands out the same inode
        // again.
        if (c.mark == Mark::Replaced) {
            ASSERT_TRUE(QFile::remove(c.replacement));
            writeFile(c.replacement, "the person's");
        }
        state->trash().history.set(state->trash().history() + QList<HistoryEntry>{e});
        state->trash().cleanResult.set(std::nullopt);
        state->trash().restore(e);
        ASSERT_TRUE(waitUntil([&] { return state->trash().history().last().restored; }));
        // Holds in all cases: doubt about the smaller copy never keeps the original from coming
        // back.
        EXPECT_TRUE(QFile::exists(c.original));
        EXPECT_EQ(QFile::exists(c.replacement), !c.trashed);
        if (!c.trashed) {
            // A copy that stays behind is reported, with one sentence, even though the original
            // was restored.
            ASSERT_TRUE(state->trash().cleanResult().has_value());
            ASSERT_EQ(state->trash().cleanResult()->errors.size(), 1);
            EXPECT_TRUE(state->trash().cleanResult()->errors.first().contains(QLatin1String("no longer the smaller copy")))
                << state->trash().cleanResult()->errors.first().toStdString();
        }
    }
}

// The smaller copy of a name that is not UTF-8 reads as text like its
// look-alike neighbour does: put back reaches it by the bytes the shrink
// recorded, and the neighbour stays.
TEST(PutBack, ASmallerCopyWhoseNameIsNotUtf8GoesByItsOwnBytes)
{
    StateFakes fakes;
    auto state = makeState(fakes);
    const QByteArray folder = QFile::encodeName(home() + QStringLiteral("/Clips"));
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(folder)));
    // Writes through std::ofstream with raw bytes, because a QString path could not name the file
    // ending in the E9 byte.
    const auto put = [](const QByteArray& path, const char* text) {
        std::ofstream(path.toStdString(), std::ios::binary) << text;
    };
    const QByteArray original = folder + "/IMG_\xe9.mov";
    const QByteArray copy = folder + "/IMG_\xe9.mp4";
    const QByteArray neighbour = folder + "/IMG_\xef\xbf\xbd.mp4";
    put(original, "original");
    // The original goes to the Trash by its bytes too, since its name has the same E9 byte.
    const platform::TrashMove moved = platform::moveToTrash(original, {});
    ASSERT_TRUE(moved.ok) << moved.error.toStdString();
    put(copy, "smaller");
    put(neighbour, "the person's");
    const auto st = platform::fileState(copy);
    ASSERT_TRUE(st);
    HistoryEntry e = HistoryEntry::make(QStringLiteral("IMG.mov"), QFile::decodeName(original), 8,
                                        HistoryEntry::Kind::Shrunk, moved.trashPath, false, QFile::decodeName(copy));
    // Makes sure the trap is really set: turned into text and back, the copy's name leads to the
    // neighbour. If it did not, the test would prove nothing.
    ASSERT_EQ(QFile::encodeName(*e.replacement), neighbour);  // what its text alone would reach
    // Set by hand beside the text form, which stays ambiguous; with the mark, the entry now names
    // one exact file.
    e.replacementBytes = copy;
    e.replacementMark = FileMark{st->id.device, st->id.inode, st->length, st->mtimeSec, st->mtimeNsec};
    state->trash().history.set(state->trash().history() + QList<HistoryEntry>{e});
    state->trash().restore(e);
    ASSERT_TRUE(waitUntil([&] { return state->trash().history().last().restored; }));
    // Looked up by bytes again, since asking by text could not tell the copy from its neighbour.
    EXPECT_TRUE(platform::fileState(original).has_value());
    EXPECT_FALSE(platform::fileState(copy).has_value());
    EXPECT_TRUE(platform::fileState(neighbour).has_value());
}

TEST(PutBack, TrashItemWithoutRecordGoesToTheDesktopUnderANumberedName)
{
    StateFakes fakes;
    auto state = makeState(fakes);
    const QString files = platform::homeTrashDir() + QStringLiteral("/files");
    QDir().mkpath(files);
    // Placed in files/ by hand with no info record and no history entry, so nothing tells where
    // the items came from.
    writeFileOfSize(files + QStringLiteral("/Report.pdf"), 10);
    writeFileOfSize(files + QStringLiteral("/Notes/n.txt"), 10);
    const QString desktop = Fmt::home() + QStringLiteral("/Desktop");
    // Two names are taken, so the first free one is "Report 3.pdf", with the number before the
    // suffix. For the folder one name is taken, which gives "Notes 2".
    writeFile(desktop + QStringLiteral("/Report.pdf"), "taken");
    writeFile(desktop + QStringLiteral("/Report 2.pdf"), "taken too");
    QDir().mkpath(desktop + QStringLiteral("/Notes"));

    TreeBuilder b(files);
    b.file(QStringLiteral("Report.pdf"), 10);
    b.file(QStringLiteral("Notes/n.txt"), 10);
    b.finish();
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {{"Report.pdf", "Report 3.pdf"}, {"Notes", "Notes 2"}};
    for (const auto& c : cases) {
        TrashItem item;
        item.url = QUrl::fromLocalFile(files + QLatin1Char('/') + QString::fromLatin1(c.name));
        item.node = b.find(QString::fromLatin1(c.name));
        item.tree = b.tree;
        // The announced target is the plain name, even though it is taken; the number appears only
        // in the file that is actually put back.
        EXPECT_EQ(state->trash().putBackTarget(item), desktop + QLatin1Char('/') + QString::fromLatin1(c.name));
        // Cleared so that the wait ends on this item's notice and not on the previous one.
        state->trash().trashNotice.set(std::nullopt);
        state->trash().putBack(item);
        ASSERT_TRUE(waitUntil([&] { return state->trash().trashNotice().has_value(); }));
        // The notice uses the item's own name without the number it got on the Desktop.
        EXPECT_EQ(*state->trash().trashNotice(), QStringLiteral("“") + QString::fromLatin1(c.name) +
                                             QStringLiteral("” is back, on your Desktop (the system didn't record where "
                                                            "it came from)."));
        EXPECT_TRUE(QFile::exists(desktop + QLatin1Char('/') + QString::fromLatin1(c.expected)));
    }
    // The 5 bytes of "taken", where the item put back has 10.
    EXPECT_EQ(QFile(desktop + QStringLiteral("/Report.pdf")).size(), 5);  // nothing replaced
}

TEST(TrashCheck, ChecksInBatchesOfSixtyWithTheAIsSecondLook)
{
    StateFakes fakes;
    auto state = makeState(fakes);
    auto log = std::make_shared<FakeBackend::Log>();
    SafetyReport answer;
    // Index 0 is counted within a batch. The spaces and the line break around the text must be
    // gone from the stored reason.
    answer.items.push_back({0, Risk::Warn, QStringLiteral("  It signs you out.\n")});
    // Beyond even a full batch of 60, so it matches no item in any request.
    answer.items.push_back({99, Risk::Danger, QStringLiteral("Out of range.")});
    const QByteArray bytes = answer.encode();
    // Each batch gets this same answer, so the first item of each one is flagged.
    state->trash().makeTrashBackend = [log, bytes] { return std::make_unique<FakeBackend>(log, bytes); };

    TreeBuilder b(QStringLiteral("/trash/files"));
    QList<TrashItem> items;
    // 130 items make two full batches and a rest of 10.
    for (int i = 0; i < 130; ++i)
        b.file(QStringLiteral("cache%1.tmp").arg(i), 1000 + i);
    b.finish();
    // The URL and the node's path have to name the same place, because the findings are looked up
    // by the item's path.
    for (int i = 0; i < 130; ++i) {
        TrashItem t;
        t.url = QUrl::fromLocalFile(QStringLiteral("/trash/files/cache%1.tmp").arg(i));
        t.node = b.find(QStringLiteral("cache%1.tmp").arg(i));
        t.tree = b.tree;
        items.append(t);
    }
    state->trash().trashItems.set(items);
    state->trash().checkTrashItems();
    state->trash().checkTrashItems();  // while a batch runs: no second batch
    // All 130 count as checked, including those the answer said nothing about; only flagged items
    // appear in trashChecks.
    ASSERT_TRUE(waitUntil([&] { return !state->trash().trashChecking() && state->trash().trashChecked.size() == 130; }));
    spinEvents(50);
    EXPECT_EQ(log->batchSizes, (QList<int>{60, 60, 10}));
    EXPECT_TRUE(log->system.startsWith(QStringLiteral("You are the cleanup advisor inside Korvane")));
    EXPECT_TRUE(log->system.endsWith(QStringLiteral("Judge every item, keeping its index.")));
    // The first item of each batch was judged warn; the out-of-range index ignored.
    const auto checks = state->trash().trashChecks();
    EXPECT_EQ(checks.size(), 3);
    // Index 0 of the second batch is item 60 of the list and of the third item 120, so the index
    // has to be shifted by the batch's start.
    for (int first : {0, 60, 120}) {
        const auto it = checks.find(items[first].path());
        ASSERT_NE(it, checks.end());
        EXPECT_EQ(it->first, Risk::Warn);
        EXPECT_EQ(it->second, QStringLiteral("It signs you out."));
    }
    // Measured again unchanged: nothing is sent twice.
    state->trash().checkTrashItems();
    // Gives a batch that shouldn't exist the time to be sent; the count must still be 3
    // afterwards.
    spinEvents(50);
    EXPECT_EQ(log->batchSizes.size(), 3);
}
