// The cleaning run from request to result on a real fixture tree in the
// test home, with the real freedesktop Trash, history file and totals.
#include "../scan/FakeAdminPrompt.h"
#include "CleanFixture.h"
#include "model/cleanup/Elevation.h"
#include "model/cleanup/RunningApps.h"
#include "model/scan/AdminElevation.h"
#include "model/scan/DiskScanner.h"
#include "model/state/TreeEffect.h"
#include "model/trash/History.h"
#include "model/trash/TrashInfo.h"
#include "model/trash/TrashState.h"
#include "platform/NoReplaceMove.h"
#include "platform/Trash.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>
#include <initializer_list>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace korvane;
using namespace korvane::test;

namespace {

const QString kInUse = QStringLiteral("A running task is still working on this. Try again once it's done.");

class FakeElevation : public Elevation {
public:
    bool cancel = true;
    std::shared_ptr<QStringList> events;  // "prompt" each time the password is asked for
    TrashOutcome trash(const QList<Item>& items) override
    {
        if (events)
            events->append(QStringLiteral("prompt"));
        if (cancel)
            throw ElevationFailure::cancel();
        // As the administrator would: each item into the person's Trash.
        TrashOutcome out;
        for (const Item& item : items) {
            const QString p = QString::fromUtf8(item.path);
            const QString to = platform::homeTrashDir() + QStringLiteral("/files/") + QFileInfo(p).fileName();
            QDir().mkpath(QFileInfo(to).absolutePath());
            if (QFile::rename(p, to))
                out.destinations.insert(item.path, to);
            else
                out.failed.append(item.path);
        }
        return out;
    }
    QStringList deleteFromTrash(const QList<Item>&) override { return {}; }
    void log(const QStringList&) override {}
};

}  // namespace

// scan → request three items (one gone, one a job uses) → Trash → sizes
// propagated → history → put back → restored → delete for good → totals.
TEST(CleanRun, EndToEndFromRequestToDeleteForGood)
{
    CleanFixture f;
    writeFileOfSize(f.path(QStringLiteral("keep.txt")), 8192);
    writeFileOfSize(f.path(QStringLiteral("a.bin")), 16384);
    writeFileOfSize(f.path(QStringLiteral("sub/one.bin")), 32768);
    writeFileOfSize(f.path(QStringLiteral("sub/two.bin")), 4096);
    writeFileOfSize(f.path(QStringLiteral("gone.txt")), 4096);
    writeFileOfSize(f.path(QStringLiteral("busy.txt")), 4096);
    FileNode* root = f.scan();
    const int64_t rootSize = root->size;
    const int64_t rootFiles = root->fileCount;
    FileNode* a = f.at(QStringLiteral("a.bin"));
    FileNode* sub = f.at(QStringLiteral("sub"));
    FileNode* gone = f.at(QStringLiteral("gone.txt"));
    FileNode* busy = f.at(QStringLiteral("busy.txt"));
    ASSERT_TRUE(a && sub && gone && busy) << [&] {
        QStringList n;
        for (FileNode* c : root->children())
            n << c->name() + QLatin1Char('=') + QString::number(c->size);
        return n.join(QLatin1Char(',')).toStdString();
    }();
    const int64_t aSize = a->size, subSize = sub->size, goneSize = gone->size;

    ASSERT_TRUE(QFile::remove(f.path(QStringLiteral("gone.txt"))));
    Job job;
    job.paths = {f.path(QStringLiteral("busy.txt"))};
    f.state->addJob(job);

    f.state->trash().requestClean({{a, CleanAction::Trash, QStringLiteral("A")},
                           {gone, CleanAction::Trash, QStringLiteral("Gone")},
                           {busy, CleanAction::Trash, QStringLiteral("Busy")},
                           {sub, CleanAction::Trash, QStringLiteral("Sub")}},
                          PendingClean::Origin::CleanupList);
    ASSERT_TRUE(waitUntil([&] { return f.state->trash().cleanResult().has_value() && !f.state->trash().cleaning(); }));
    const CleanResult result = *f.state->trash().cleanResult();
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(result.note.value_or(QString()), QStringLiteral("Already gone since the scan: gone.txt."));
    EXPECT_EQ(result.freed, aSize + subSize);
    EXPECT_EQ(result.trashed.size(), 2);
    EXPECT_EQ(f.state->totalFreed(), aSize + subSize);

    // The tree follows: the busy file stays, the three others left.
    EXPECT_EQ(root->size, rootSize - aSize - subSize - goneSize);
    EXPECT_EQ(root->fileCount, rootFiles - 1 - 2 - 1);
    EXPECT_TRUE(f.state->isInTree(busy));
    EXPECT_FALSE(f.state->isInTree(a));
    EXPECT_TRUE(QFile::exists(f.path(QStringLiteral("busy.txt"))));
    EXPECT_FALSE(QFile::exists(f.path(QStringLiteral("a.bin"))));

    // History, in memory and on disk.
    const QList<HistoryEntry> saved = History::load();
    ASSERT_EQ(saved.size(), 2);
    for (const HistoryEntry& e : saved) {
        EXPECT_EQ(e.kind, HistoryEntry::Kind::Trashed);
        ASSERT_TRUE(e.trashPath.has_value());
        EXPECT_TRUE(QFileInfo::exists(*e.trashPath));
    }
    ASSERT_TRUE(waitUntil([&] { return f.state->trash().trashItems().size() == 2; }));
    ASSERT_EQ(f.state->trash().removed().size(), 2);
    EXPECT_EQ(f.state->trash().removedItems(root).size(), 2);  // a.bin and sub
    EXPECT_TRUE(TrashState::canPutBack(f.state->trash().removed().first()));

    // Put both back into their places.
    for (const RemovedItem& r : f.state->trash().removed())
        f.state->trash().putBack(r);
    ASSERT_TRUE(waitUntil([&] { return f.state->trash().removed().isEmpty(); }));
    EXPECT_TRUE(QFile::exists(f.path(QStringLiteral("a.bin"))));
    EXPECT_TRUE(QFile::exists(f.path(QStringLiteral("sub/two.bin"))));
    EXPECT_EQ(root->size, rootSize - goneSize);
    EXPECT_EQ(root->fileCount, rootFiles - 1);
    EXPECT_EQ(f.state->totalFreed(), 0);
    for (const HistoryEntry& e : History::load())
        EXPECT_TRUE(e.restored);
    ASSERT_TRUE(waitUntil([&] { return f.state->trash().trashItems().isEmpty(); }));
    EXPECT_TRUE(QDir(platform::homeTrashDir() + QStringLiteral("/info")).isEmpty());

    // Collected again (quiet), then deleted for good: counted once.
    f.state->trash().cleanResult.set(std::nullopt);
    f.state->trash().collect(a);
    ASSERT_TRUE(waitUntil([&] { return f.state->trash().trashItems().size() == 1 && !f.state->trash().cleaning(); }));
    EXPECT_FALSE(f.state->trash().cleanResult().has_value());  // quiet and clean: no sheet
    EXPECT_EQ(f.state->totalFreed(), aSize);
    f.state->trash().deleteForGood(f.state->trash().trashItems());
    ASSERT_TRUE(waitUntil([&] { return f.state->trash().cleanResult().has_value() && !f.state->trash().cleaning(); }));
    EXPECT_TRUE(f.state->trash().cleanResult()->permanentlyDeleted);
    EXPECT_EQ(f.state->trash().cleanResult()->freed, aSize);
    EXPECT_TRUE(f.state->trash().cleanResult()->errors.isEmpty());
    EXPECT_EQ(f.state->totalFreed(), aSize);
    EXPECT_TRUE(f.state->trash().removed().isEmpty());
    EXPECT_EQ(f.state->trash().history().last().kind, HistoryEntry::Kind::Emptied);
    ASSERT_TRUE(waitUntil([&] { return f.state->trash().trashItems().isEmpty(); }));
}

TEST(CleanRun, SentencesOfGoneBusyAndCancelledItems)
{
    CleanFixture f;
    const QStringList names = {"n1", "n2", "n3", "n4", "n5", "x"};
    for (const QString& n : names)
        writeFileOfSize(f.path(n), 4096);
    f.scan();
    QList<TrashState::RunItem> goneItems;
    for (int i = 0; i < 5; ++i) {
        FileNode* n = f.at(names[i]);
        f.state->apply(TreeEffect::removal(n));  // taken out earlier: gone since the scan
        goneItems.append({n, CleanAction::Trash});
    }
    f.state->trash().clean(goneItems, false);
    ASSERT_TRUE(waitUntil([&] { return f.state->trash().cleanResult().has_value() && !f.state->trash().cleaning(); }));
    EXPECT_EQ(f.state->trash().cleanResult()->note.value_or(QString()),
              QStringLiteral("Already gone since the scan: n1, n2, n3 and 2 more."));

    // Every item in use: said even for a single item.
    Job job;
    job.paths = {f.base};
    f.state->addJob(job);
    f.state->trash().cleanResult.set(std::nullopt);
    f.state->trash().requestClean({{f.at(QStringLiteral("x")), CleanAction::Trash, {}}}, PendingClean::Origin::Single);
    ASSERT_TRUE(f.state->trash().cleanResult().has_value());
    EXPECT_EQ(f.state->trash().cleanResult()->errors, QStringList{kInUse});
    EXPECT_TRUE(QFile::exists(f.path(QStringLiteral("x"))));
}

TEST(CleanRun, AFailedMoveNamesTheItemOnceWithAPlainReason)
{
    CleanFixture f;
    writeFileOfSize(f.path(QStringLiteral("app.log")), 4096);
    f.scan();
    // Another file takes the item's place right before the move: the move
    // refuses it, and the line says so once, with the item's name once.
    const QString item = f.path(QStringLiteral("app.log"));
    platform::setBeforeTrashRenameHook([item] {
        writeFileOfSize(item + QStringLiteral(".new"), 100);
        QFile::remove(item);
        QFile::rename(item + QStringLiteral(".new"), item);
    });
    const CleanResult r = f.trash({f.at(QStringLiteral("app.log"))});
    platform::setBeforeTrashRenameHook({});
    ASSERT_EQ(r.errors.size(), 1);
    EXPECT_EQ(r.errors.first(), QStringLiteral("“app.log” couldn't be moved to the Trash: another item has taken its "
                                               "place since the scan, so it was left alone."));
}

TEST(CleanRun, CancelledPasswordPromptStillCleansTheRest)
{
    CleanFixture f;
    writeFileOfSize(f.path(QStringLiteral("root-owned.bin")), 4096);
    writeFileOfSize(f.path(QStringLiteral("mine.bin")), 4096);
    f.scan();
    auto fake = std::make_shared<FakeElevation>();
    Elevation::install(fake);
    f.state->trash().clean({{f.at(QStringLiteral("root-owned.bin")), CleanAction::AdminTrash},
                    {f.at(QStringLiteral("mine.bin")), CleanAction::Trash}},
                   true);
    ASSERT_TRUE(waitUntil([&] { return f.state->trash().cleanResult().has_value() && !f.state->trash().cleaning(); }));
    Elevation::install(nullptr);
    // Published although quiet, because it had errors.
    // Inside the home no administrator move is needed: it is refused before any prompt.
    ASSERT_EQ(f.state->trash().cleanResult()->errors.size(), 1);
    EXPECT_TRUE(f.state->trash().cleanResult()->errors.first().startsWith(QStringLiteral("root-owned.bin: ")));
    EXPECT_FALSE(QFile::exists(f.path(QStringLiteral("mine.bin"))));
    EXPECT_TRUE(QFile::exists(f.path(QStringLiteral("root-owned.bin"))));
}

TEST(CleanRun, EmptyingCachesLeavesOpenAppsAlone)
{
    CleanFixture f;
    f.base = home() + QStringLiteral("/Library/Caches");
    writeFileOfSize(f.base + QStringLiteral("/Firefox/c.bin"), 8192);
    writeFileOfSize(f.base + QStringLiteral("/Zed/c.bin"), 8192);
    writeFileOfSize(f.base + QStringLiteral("/stale/c.bin"), 4096);
    RunningApps::setSource([] { return RunningApps({{"org.mozilla.firefox", "Firefox"}, {"dev.zed.zed", "Zed"}}); });
    FileNode* caches = f.scan();
    // The scanned root itself has no parent; clean it as a whole folder.
    f.state->trash().clean({{caches, CleanAction::TrashContents}}, false);
    ASSERT_TRUE(waitUntil([&] { return f.state->trash().cleanResult().has_value() && !f.state->trash().cleaning(); }));
    RunningApps::setSource(nullptr);
    EXPECT_EQ(f.state->trash().cleanResult()->note.value_or(QString()),
              QStringLiteral("Left alone because they're open: Firefox, Zed. Quit them and clean again to free a bit more."));
    EXPECT_FALSE(QFile::exists(f.base + QStringLiteral("/stale")));
    EXPECT_TRUE(QFile::exists(f.base + QStringLiteral("/Zed/c.bin")));
    ASSERT_EQ(f.state->trash().history().size(), 1);
    EXPECT_EQ(f.state->trash().history().first().name, QStringLiteral("stale"));
}

// A dismissed password prompt: its sentence first, then every administrator
// item on its own line; the other items are still cleaned. The running
// applications are never looked at before the prompt is answered (and only
// when a folder is emptied, which this run doesn't).
TEST(CleanRun, DismissedPromptNamesEveryAdministratorItem)
{
    CleanFixture f;
    f.base = makeTempDir(QStringLiteral("system"));  // outside the home folder
    for (const char* n : {"a-root.bin", "b-root.bin", "mine.bin"})
        writeFileOfSize(f.path(QString::fromLatin1(n)), 4096);
    f.scan();
    auto events = std::make_shared<QStringList>();
    auto fake = std::make_shared<FakeElevation>();
    fake->events = events;
    Elevation::install(fake);
    RunningApps::setSource([events] {
        events->append(QStringLiteral("snapshot"));
        return RunningApps();
    });
    f.state->trash().clean({{f.at(QStringLiteral("a-root.bin")), CleanAction::AdminTrash},
                    {f.at(QStringLiteral("b-root.bin")), CleanAction::AdminTrash},
                    {f.at(QStringLiteral("mine.bin")), CleanAction::Trash}},
                   true);
    const bool done = waitUntil([&] { return f.state->trash().cleanResult().has_value() && !f.state->trash().cleaning(); });
    Elevation::install(nullptr);
    RunningApps::setSource(nullptr);
    ASSERT_TRUE(done);
    EXPECT_EQ(f.state->trash().cleanResult()->errors,
              (QStringList{QStringLiteral("You cancelled the password prompt."),
                           QStringLiteral("a-root.bin: It wasn't moved."), QStringLiteral("b-root.bin: It wasn't moved.")}));
    EXPECT_TRUE(QFile::exists(f.path(QStringLiteral("a-root.bin"))));
    EXPECT_TRUE(QFile::exists(f.path(QStringLiteral("b-root.bin"))));
    EXPECT_FALSE(QFile::exists(f.path(QStringLiteral("mine.bin"))));
    EXPECT_EQ(*events, QStringList{QStringLiteral("prompt")});
}

// The move with the administrator password names items by text, so a name
// that is not UTF-8 would reach its look-alike neighbour (whose name holds
// U+FFFD): such an item is never handed over, and both stay as they were.
TEST(CleanRun, AnAdministratorMoveNeverTakesALookAlike)
{
    CleanFixture f;
    f.base = makeTempDir(QStringLiteral("system"));  // outside the home folder
    const QByteArray base = QFile::encodeName(f.base);
    for (const QByteArray& name : {QByteArray("x\xe9.bin"), QByteArray("x\xef\xbf\xbd.bin")}) {
        const int fd = ::open((base + '/' + name).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, name.constData(), size_t(name.size())), name.size());
        ::close(fd);
    }
    f.scan();
    FileNode* odd = f.atBytes("x\xe9.bin");
    ASSERT_TRUE(odd);
    Elevation::install(std::make_shared<AdminElevation>());
    FakeAdminPrompt prompt;  // runs the administrator's commands as they are
    f.state->trash().clean({{odd, CleanAction::AdminTrash}}, false);
    const bool done = waitUntil([&] { return f.state->trash().cleanResult().has_value() && !f.state->trash().cleaning(); });
    Elevation::install(nullptr);
    ASSERT_TRUE(done);
    EXPECT_EQ(prompt.callCount(), 0);
    ASSERT_EQ(f.state->trash().cleanResult()->errors.size(), 1);
    EXPECT_TRUE(f.state->trash().cleanResult()->errors.first().contains(QStringLiteral("so it was left alone")))
        << f.state->trash().cleanResult()->errors.first().toStdString();
    struct stat st {};
    EXPECT_EQ(::lstat((base + "/x\xe9.bin").constData(), &st), 0);
    EXPECT_EQ(::lstat((base + "/x\xef\xbf\xbd.bin").constData(), &st), 0);
    EXPECT_TRUE(f.state->isInTree(odd));
}

// An item moved as administrator goes back through the administrator prompt
// (a stand-in for pkexec) into its place and into the tree.
TEST(CleanRun, AdministratorItemIsPutBackThroughThePrompt)
{
    CleanFixture f;
    f.base = makeTempDir(QStringLiteral("system"));
    f.write({{"root-owned.bin", 16384}, {"other.bin", 4096}});
    FileNode* root = f.scan();
    const int64_t rootSize = root->size;
    FileNode* item = f.at(QStringLiteral("root-owned.bin"));
    const int64_t itemSize = item->size;
    auto fake = std::make_shared<FakeElevation>();
    fake->cancel = false;
    Elevation::install(fake);
    f.state->trash().clean({{item, CleanAction::AdminTrash}}, false);
    const bool cleaned = waitUntil([&] { return f.state->trash().cleanResult().has_value() && !f.state->trash().cleaning(); });
    Elevation::install(nullptr);
    ASSERT_TRUE(cleaned);
    EXPECT_TRUE(f.state->trash().cleanResult()->errors.isEmpty());
    EXPECT_FALSE(QFile::exists(f.path(QStringLiteral("root-owned.bin"))));
    EXPECT_EQ(root->size, rootSize - itemSize);
    ASSERT_EQ(f.state->trash().removed().size(), 1);
    const RemovedItem removed = f.state->trash().removed().first();
    EXPECT_EQ(removed.action, CleanAction::AdminTrash);
    ASSERT_TRUE(removed.trashURL.has_value());
    ASSERT_TRUE(f.state->trash().history().last().admin);

    FakeAdminPrompt prompt;
    f.state->trash().putBack(removed);
    ASSERT_TRUE(waitUntil([&] { return f.state->trash().removed().isEmpty(); }));
    EXPECT_EQ(prompt.callCount(), 1);
    EXPECT_TRUE(QFile::exists(f.path(QStringLiteral("root-owned.bin"))));
    EXPECT_FALSE(QFile::exists(removed.trashURL->toLocalFile()));
    EXPECT_TRUE(f.state->isInTree(item));
    EXPECT_EQ(root->size, rootSize);
    EXPECT_EQ(f.state->totalFreed(), 0);
    EXPECT_TRUE(f.state->trash().history().last().restored);
}

// "Delete for good" on the last result: its Trash items and their records go,
// nothing is left to put back, and the result says it was permanent.
TEST(CleanRun, LastCleanupDeletedForGood)
{
    CleanFixture f;
    f.write({{"x.bin", 8192}, {"sub/y.bin", 4096}, {"kept.bin", 4096}});
    f.scan();
    f.state->trash().clean({{f.at(QStringLiteral("x.bin")), CleanAction::Trash}, {f.at(QStringLiteral("sub")), CleanAction::Trash}},
                   false);
    ASSERT_TRUE(waitUntil([&] { return f.state->trash().cleanResult().has_value() && !f.state->trash().cleaning(); }));
    const QList<QUrl> trashed = f.state->trash().cleanResult()->trashed;
    ASSERT_EQ(trashed.size(), 2);
    const int64_t freed = f.state->trash().cleanResult()->freed;
    const int64_t total = f.state->totalFreed();

    f.state->trash().deleteLastCleanupPermanently();
    ASSERT_TRUE(waitUntil([&] { return f.state->trash().cleanResult()->permanentlyDeleted; }));
    const CleanResult r = *f.state->trash().cleanResult();
    EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(r.trashed.isEmpty());
    EXPECT_EQ(r.freed, freed);
    EXPECT_EQ(f.state->totalFreed(), total);  // the same result: not counted twice
    EXPECT_TRUE(f.state->trash().removed().isEmpty());
    for (const QUrl& u : trashed) {
        EXPECT_FALSE(platform::existsNoFollow(u.toLocalFile())) << u.toLocalFile().toStdString();
        EXPECT_FALSE(platform::trashInfoPath(u.toLocalFile()).has_value() &&
                     QFile::exists(*platform::trashInfoPath(u.toLocalFile())));
    }
    EXPECT_TRUE(QFile::exists(f.path(QStringLiteral("kept.bin"))));
    // A second time has nothing left to do.
    f.state->trash().deleteLastCleanupPermanently();
    EXPECT_TRUE(f.state->trash().cleanResult()->permanentlyDeleted);
}

// "Put Back All" on a result: every item of it returns to its place and the
// tree, the sheet closes and the freed bytes are taken back.
TEST(CleanRun, PutBackAllOfTheLastResult)
{
    CleanFixture f;
    f.write({{"x.bin", 8192}, {"sub/y.bin", 4096}, {"z.bin", 4096}});
    FileNode* root = f.scan();
    const int64_t rootSize = root->size;
    FileNode* z = f.at(QStringLiteral("z.bin"));
    f.state->trash().clean({{f.at(QStringLiteral("z.bin")), CleanAction::Trash}}, false);  // an earlier result
    ASSERT_TRUE(waitUntil([&] { return f.state->trash().cleanResult().has_value() && !f.state->trash().cleaning(); }));
    const int64_t zFreed = f.state->trash().cleanResult()->freed;
    f.state->trash().cleanResult.set(std::nullopt);
    f.state->trash().clean({{f.at(QStringLiteral("x.bin")), CleanAction::Trash}, {f.at(QStringLiteral("sub")), CleanAction::Trash}},
                   false);
    ASSERT_TRUE(waitUntil([&] { return f.state->trash().cleanResult().has_value() && !f.state->trash().cleaning(); }));
    ASSERT_EQ(f.state->trash().removed().size(), 3);

    f.state->trash().putBackAll(f.state->trash().cleanResult()->trashed);
    EXPECT_FALSE(f.state->trash().cleanResult().has_value());
    ASSERT_TRUE(waitUntil([&] { return f.state->trash().removed().size() == 1; }));
    EXPECT_TRUE(QFile::exists(f.path(QStringLiteral("x.bin"))));
    EXPECT_TRUE(QFile::exists(f.path(QStringLiteral("sub/y.bin"))));
    EXPECT_FALSE(QFile::exists(f.path(QStringLiteral("z.bin"))));  // not part of that result
    EXPECT_EQ(f.state->trash().removed().first().node, z);
    EXPECT_EQ(root->size, rootSize - zFreed);
    EXPECT_EQ(f.state->totalFreed(), zFreed);
}

// A tool's own clean command: the folder is read again from disk and the
// tree, the freed bytes and the history follow what the tool really did.
TEST(CleanRun, ToolCleanReReadsItsFolder)
{
    struct Case {
        const char* what;
        const char* toolDoes;  // shell run by the stand-in npm, in the cache folder's parent
        bool folderStays;
        bool shrinks;
    };
    const Case cases[] = {
        {"removes part", "rm -f _cacache/big.bin", true, true},
        {"adds more", "head -c 65536 /dev/zero > _cacache/new.bin", true, false},
        {"removes the folder", "rm -rf _cacache", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CleanFixture f;
        f.base = home() + QStringLiteral("/.npm");
        f.write({{"_cacache/big.bin", 65536}, {"_cacache/small.bin", 4096}});
        // A stand-in login shell that knows npm.
        const QString shell = makeTempDir(QStringLiteral("shell")) + QStringLiteral("/fakeshell");
        writeFile(shell, QStringLiteral("#!/bin/sh\n[ \"$1\" = -ilc ] || exit 99\ncase \"$2\" in\n"
                                        "\"command -v npm\"*) exit 0;;\n"
                                        "\"npm cache clean --force\") cd '%1' && %2; exit 0;;\nesac\nexit 1\n")
                             .arg(f.base, QString::fromLatin1(c.toolDoes))
                             .toUtf8());
        QFile::setPermissions(shell, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray savedShell = qgetenv("SHELL");
        qputenv("SHELL", shell.toUtf8());
        FileNode* root = f.scan();
        FileNode* cache = f.at(QStringLiteral("_cacache"));
        const int64_t before = cache->size;
        const int64_t rootBefore = root->size;
        const qsizetype entries = f.state->trash().history().size();  // earlier cases share the history file
        f.state->trash().clean({{cache, CleanAction::NpmCache}}, false);
        const bool done = waitUntil([&] { return f.state->trash().cleanResult().has_value() && !f.state->trash().cleaning(); });
        qputenv("SHELL", savedShell);
        ASSERT_TRUE(done);
        const CleanResult r = *f.state->trash().cleanResult();
        EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(f.state->isInTree(cache), c.folderStays);
        const int64_t after = c.folderStays ? cache->size : 0;
        EXPECT_EQ(r.freed, std::max<int64_t>(0, before - after));
        EXPECT_EQ(root->size, rootBefore - before + after);
        if (c.folderStays) {
            QStringList names;
            for (FileNode* child : cache->children())
                names << child->name();
            names.sort();
            EXPECT_EQ(names, c.shrinks ? QStringList{"small.bin"} : (QStringList{"big.bin", "new.bin", "small.bin"}));
        }
        if (c.shrinks) {
            ASSERT_EQ(f.state->trash().history().size(), entries + 1);
            EXPECT_EQ(f.state->trash().history().last().kind, HistoryEntry::Kind::Cleaned);
            EXPECT_EQ(f.state->trash().history().last().size, r.freed);
        } else {
            EXPECT_EQ(f.state->trash().history().size(), entries);
            EXPECT_EQ(r.freed, 0);
        }
    }
}

// Emptying a plain file (a file straight in the caches folder) moves the file
// itself: nothing is left in its place, and it comes back as a file.
TEST(CleanRun, EmptyingAFileMovesTheFileItself)
{
    CleanFixture f;
    f.base = home() + QStringLiteral("/Library/Caches");
    f.write({{"blob.db", 8192}, {"app/c.bin", 4096}});
    FileNode* caches = f.scan();
    const int64_t rootSize = caches->size;
    FileNode* blob = f.at(QStringLiteral("blob.db"));
    const int64_t blobSize = blob->size;
    f.state->trash().clean({{blob, CleanAction::TrashContents}}, false);
    ASSERT_TRUE(waitUntil([&] { return f.state->trash().cleanResult().has_value() && !f.state->trash().cleaning(); }));
    EXPECT_TRUE(f.state->trash().cleanResult()->errors.isEmpty());
    EXPECT_FALSE(platform::existsNoFollow(f.path(QStringLiteral("blob.db"))));
    EXPECT_FALSE(f.state->isInTree(blob));
    EXPECT_EQ(caches->size, rootSize - blobSize);
    EXPECT_EQ(f.state->trash().cleanResult()->freed, blobSize);
    ASSERT_EQ(f.state->trash().removed().size(), 1);
    EXPECT_EQ(f.state->trash().removed().first().parent, caches);

    f.state->trash().putBack(f.state->trash().removed().first());
    ASSERT_TRUE(waitUntil([&] { return f.state->trash().removed().isEmpty(); }));
    EXPECT_TRUE(QFileInfo(f.path(QStringLiteral("blob.db"))).isFile());
    EXPECT_TRUE(f.state->isInTree(blob));
    EXPECT_EQ(caches->size, rootSize);
}

// Sizes after a file was shrunk or freed in place: the node and every folder
// above it follow; a freed folder is emptied.
TEST(CleanRun, ShrunkAndFreedNodesUpdateTheTree)
{
    CleanFixture f;
    f.write({{"media/movie.mov", 65536}, {"media/notes.txt", 8192}, {"media/sub/a.bin", 4096},
             {"media/sub/b.bin", 4096}});
    FileNode* root = f.scan();
    FileNode* media = f.at(QStringLiteral("media"));
    FileNode* movie = f.at(QStringLiteral("media/movie.mov"));
    FileNode* notes = f.at(QStringLiteral("media/notes.txt"));
    FileNode* sub = f.at(QStringLiteral("media/sub"));
    const int64_t rootSize = root->size, mediaSize = media->size, movieSize = movie->size;
    const int64_t notesSize = notes->size, subSize = sub->size;
    const int64_t rootFiles = root->fileCount;

    const int version = f.state->treeVersion();
    f.state->apply(TreeEffect::smaller(movie, 40000, QByteArrayLiteral("movie.mp4")));
    EXPECT_EQ(movie->name(), QStringLiteral("movie.mp4"));
    EXPECT_EQ(movie->size, movieSize - 40000);
    EXPECT_EQ(media->size, mediaSize - 40000);
    EXPECT_EQ(root->size, rootSize - 40000);
    EXPECT_EQ(f.state->nodeForPath(f.path(QStringLiteral("media/movie.mp4"))), movie);
    EXPECT_GT(f.state->treeVersion(), version);

    f.state->apply(TreeEffect::freed(notes));
    EXPECT_EQ(notes->size, 0);
    EXPECT_EQ(media->size, mediaSize - 40000 - notesSize);
    EXPECT_EQ(root->size, rootSize - 40000 - notesSize);

    f.state->apply(TreeEffect::freed(sub));
    EXPECT_TRUE(sub->children().empty());
    EXPECT_EQ(sub->size, 0);
    EXPECT_EQ(root->size, rootSize - 40000 - notesSize - subSize);
    EXPECT_EQ(root->fileCount, rootFiles - 2);
}

// A run of many items changes its status line in batches (at most every
// 100 ms), not once per item, and the line is empty once the run is over.
TEST(CleanRun, TheStatusLineFollowsTheRunInBatches)
{
    CleanFixture f;
    const int count = 40;
    for (int i = 0; i < count; ++i)
        writeFileOfSize(f.path(QStringLiteral("logs/old%1.log").arg(i)), 100);
    f.scan();
    QList<FileNode*> nodes;
    for (int i = 0; i < count; ++i)
        nodes.append(f.at(QStringLiteral("logs/old%1.log").arg(i)));
    QStringList shown;
    const auto c = QObject::connect(f.state.get(), &StateNotifier::changed, [&](const StateValueBase* which) {
        if (which == &f.state->trash().cleanStatus)
            shown.append(f.state->trash().cleanStatus());
    });
    QElapsedTimer clock;
    clock.start();
    const CleanResult result = f.trash(nodes);
    const qint64 ms = clock.elapsed();
    QObject::disconnect(c);
    EXPECT_TRUE(result.errors.isEmpty());
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_LE(shown.size(), ms / 100 + 3) << shown.size() << " changes in " << ms << " ms";
    EXPECT_TRUE(shown.first().startsWith(QStringLiteral("Removing old")));
    EXPECT_EQ(f.state->trash().cleanStatus(), QString());
    spinEvents(250);  // a status held back never shows after the end
    EXPECT_EQ(f.state->trash().cleanStatus(), QString());
    EXPECT_EQ(shown.last(), QString());
}

// A run of many plain moves changes the lists in batches: the history, the
// removed items and the tree change a few times, not once per item, and
// every item is recorded once, in the run's order.
TEST(CleanRun, ManyMovesChangeTheListsInBatches)
{
    CleanFixture f;
    const int count = 200;
    for (int i = 0; i < count; ++i)
        writeFileOfSize(f.path(QStringLiteral("logs/part%1/old%2.log").arg(i / 50).arg(i)), 100);
    f.scan();
    QList<FileNode*> nodes;
    for (int i = 0; i < count; ++i)
        nodes.append(f.at(QStringLiteral("logs/part%1/old%2.log").arg(i / 50).arg(i)));
    QHash<const StateValueBase*, int> changes;
    const auto c = QObject::connect(f.state.get(), &StateNotifier::changed,
                                    [&](const StateValueBase* which) { ++changes[which]; });
    const CleanResult result = f.trash(nodes);
    QObject::disconnect(c);
    EXPECT_TRUE(result.errors.isEmpty());
    EXPECT_EQ(result.trashed.size(), count);
    // The first batch is small and each one after takes a moment: far fewer
    // batches than items, however fast the disk.
    for (const StateValueBase* which : {static_cast<const StateValueBase*>(&f.state->trash().history),
                                        static_cast<const StateValueBase*>(&f.state->trash().removed),
                                        static_cast<const StateValueBase*>(&f.state->treeVersion)})
        EXPECT_LE(changes.value(which), count / 8);
    const QList<HistoryEntry> history = f.state->trash().history();
    ASSERT_EQ(history.size(), count);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(history.at(i).name, QStringLiteral("old%1.log").arg(i));
    EXPECT_EQ(f.state->trash().removed().size(), count);
    EXPECT_EQ(f.at(QStringLiteral("logs"))->fileCount, 0);
}

// Items inside one another in one run: whichever comes first moves, an item
// inside a folder that already went is left out without a word, and a
// folder waits until the item inside it that moves first is recorded.
TEST(CleanRun, NestedItemsInOneRunMoveOnceEach)
{
    CleanFixture f;
    f.write({{"one/a.bin", 100}, {"one/more.bin", 100}, {"two/b.bin", 100}, {"two/c.bin", 100}, {"other.bin", 100}});
    f.scan();
    const CleanResult result =
        f.trash({f.at(QStringLiteral("one/a.bin")), f.at(QStringLiteral("one")), f.at(QStringLiteral("other.bin")),
                 f.at(QStringLiteral("two")), f.at(QStringLiteral("two/b.bin"))});
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(result.note.has_value()) << result.note->toStdString();  // nothing "already gone"
    QStringList names;
    for (const HistoryEntry& e : f.state->trash().history())
        names.append(e.name);
    EXPECT_EQ(names, (QStringList{"a.bin", "one", "other.bin", "two"}));
    for (const char* gone : {"one", "two", "other.bin"})
        EXPECT_FALSE(QFileInfo::exists(f.path(QString::fromLatin1(gone)))) << gone;
    EXPECT_EQ(f.state->root()->fileCount, 0);
}

// Two batches that come back before the window gets to the next step: the
// run goes on once and ends once (a quiet run counts what it freed once),
// and an item asked for twice moves once, without a false "already gone".
TEST(CleanRun, BatchesComingBackTogetherEndTheRunOnce)
{
    CleanFixture f;
    const int count = 32;  // two first batches, both on their way at once
    for (int i = 0; i < count; ++i)
        writeFileOfSize(f.path(QStringLiteral("dl/f%1.bin").arg(i)), 8192);
    f.scan();
    QList<TrashState::CleanRequest> items;
    for (int i = 0; i < count; ++i)
        items.append({f.at(QStringLiteral("dl/f%1.bin").arg(i)), CleanAction::Trash, QString()});
    const int64_t freedBefore = f.state->sessionFreed();
    f.state->trash().requestClean(items, PendingClean::Origin::DeleteList);
    QThread::msleep(1500);  // the window busy while both batches move
    ASSERT_TRUE(f.waitIdle());
    spinEvents(100);
    int64_t recorded = 0;
    for (const HistoryEntry& e : f.state->trash().history())
        recorded += e.size;
    EXPECT_EQ(f.state->trash().history().size(), count);
    EXPECT_GT(recorded, 0);
    EXPECT_EQ(f.state->sessionFreed() - freedBefore, recorded);

    f.write({{"twice.bin", 100}, {"once.bin", 100}});
    f.scan();
    FileNode* twice = f.at(QStringLiteral("twice.bin"));
    const CleanResult result = f.trash({twice, f.at(QStringLiteral("once.bin")), twice});
    EXPECT_TRUE(result.errors.isEmpty());
    EXPECT_FALSE(result.note.has_value()) << result.note->toStdString();
    EXPECT_EQ(result.trashed.size(), 2);
}
