// Every item a clean run moves is on record: a run killed at any moment
// loses at most the item in flight from the history; a run whose journal
// can't be written stops with a sentence and loses no entry; a tool's clean
// that fell back to the Trash is recorded as the move it was.
#include "CleanFixture.h"
#include "model/duplicates/DuplicateResolver.h"
#include "model/trash/History.h"
#include "model/trash/HistoryJournal.h"
#include "model/trash/TrashState.h"
#include "platform/AppPaths.h"
#include "platform/Trash.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

constexpr const char* kChildHome = "KORVANE_RUN_RECORD_HOME";
constexpr int kItems = 600;

// Points HOME and the XDG folders at `home` (laid out as the test fixture
// lays out every test's home) while it lives.
class HomeAt {
public:
    explicit HomeAt(const QString& home)
    {
        for (const char* name : kNames)
            m_saved.append(qgetenv(name));
        qputenv("HOME", QFile::encodeName(home));
        for (const auto& [name, sub] : kSubs) {
            QDir().mkpath(home + QLatin1String(sub));
            qputenv(name, QFile::encodeName(home + QLatin1String(sub)));
        }
    }
    ~HomeAt()
    {
        for (int i = 0; i < int(std::size(kNames)); ++i)
            qputenv(kNames[i], m_saved[i]);
    }

private:
    static constexpr const char* kNames[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"};
    static constexpr std::pair<const char*, const char*> kSubs[] = {{"XDG_CONFIG_HOME", "/.config"},
                                                                    {"XDG_DATA_HOME", "/.local/share"},
                                                                    {"XDG_CACHE_HOME", "/.cache"},
                                                                    {"XDG_STATE_HOME", "/.local/state"}};
    QList<QByteArray> m_saved;
};

// What lies in the home Trash (by its .trashinfo files) that no history
// entry of a state started now names.
QStringList unrecordedInTrash()
{
    CleanFixture fresh;  // a new start: killed runs' journals are merged
    QSet<QString> recorded;
    for (const HistoryEntry& e : fresh.state->trash().history()) {
        if (e.trashPath)
            recorded.insert(*e.trashPath);
    }
    QStringList out;
    const QString trash = platform::homeTrashDir();
    for (const QString& info : QDir(trash + QStringLiteral("/info")).entryList({QStringLiteral("*.trashinfo")}, QDir::Files)) {
        const QString item = trash + QStringLiteral("/files/") + info.chopped(int(qstrlen(".trashinfo")));
        if (!recorded.contains(item))
            out.append(item);
    }
    return out;
}

int trashInfoCount()
{
    return int(QDir(platform::homeTrashDir() + QStringLiteral("/info")).entryList({QStringLiteral("*.trashinfo")}, QDir::Files).size());
}

}  // namespace

// The child of the test below: a clean of every item of ~/Work/proj in the
// home it is given, told on stdout once it has started. Run only by it.
TEST(DISABLED_RunRecordChild, CleansEverything)
{
    const QString home = qEnvironmentVariable(kChildHome);
    ASSERT_FALSE(home.isEmpty());
    HomeAt at(home);
    CleanFixture f;
    FileNode* root = f.scan();
    QList<TrashState::CleanRequest> items;
    for (FileNode* n : root->children())
        items.append({n, CleanAction::Trash, n->name()});
    ASSERT_EQ(items.size(), kItems);
    f.state->trash().requestClean(items, PendingClean::Origin::CleanupList);
    std::fputs("moving\n", stdout);
    std::fflush(stdout);
    EXPECT_TRUE(f.waitIdle());
}

// A clean of many items killed at random moments: after the next start, every
// item in the Trash has its history entry, but for at most the one in flight.
TEST(RunRecord, AKilledCleanLosesAtMostTheItemInFlight)
{
    QRandomGenerator random(54);
    int struck = 0;
    int movedInAll = 0;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Each round from nothing: no Trash, no history, the items afresh.
        removeTestFolder(platform::homeTrashDir());
        const QDir data(AppPaths::appSupportDir());
        for (const QString& name : data.entryList({QStringLiteral("history*")}, QDir::Files))
            QFile::remove(data.filePath(name));
        for (int i = 0; i < kItems; ++i)
            writeFileOfSize(home() + QStringLiteral("/Work/proj/item%1.bin").arg(i, 3, 10, QLatin1Char('0')), 64);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildHome), home());
        env.insert(QStringLiteral("TMPDIR"), makeTempDir(QStringLiteral("childtmp")));  // its own run folder, ours to remove
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=DISABLED_RunRecordChild.CleansEverything")});
        ASSERT_TRUE(child.waitForStarted());
        QByteArray said;
        while (!said.contains("moving\n") && child.state() == QProcess::Running) {
            child.waitForReadyRead(100);
            said += child.readAllStandardOutput();
        }
        ASSERT_TRUE(said.contains("moving\n"));
        QThread::usleep(random.bounded(0, 60'000));
        child.kill();
        child.waitForFinished();

        const int moved = trashInfoCount();
        movedInAll += moved;
        struck += moved > 0 && moved < kItems ? 1 : 0;
        const QStringList lost = unrecordedInTrash();
        EXPECT_LE(lost.size(), 1) << moved << " moved, unrecorded: " << lost.mid(0, 3).join(QStringLiteral(", ")).toStdString();
        removeTestFolder(home() + QStringLiteral("/Work/proj"));
    }
    // The kills must have struck while items were moving.
    EXPECT_GE(struck, 2) << movedInAll << " moved in all";
}

namespace {

// A small file system mounted inside the test's own folder (as root), then
// filled so that only `freeBytes` are left; unmounted when it goes.
class SmallDisk {
public:
    SmallDisk(const QString& at, int freeBytes) : m_at(at)
    {
        if (!runningAsRoot()) {
            m_why = "mounting a small file system needs root";
            return;
        }
        QDir().mkpath(at);
        if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                        QStringLiteral("size=256k,mode=0700"), QStringLiteral("tmpfs"), at})
            != 0) {
            m_why = "tmpfs could not be mounted";
            return;
        }
        m_mounted = true;
        QFile filler(at + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly)) {
            m_why = "the filler could not be made";
            return;
        }
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        filler.resize(std::max<qint64>(0, filler.size() - freeBytes));
    }
    ~SmallDisk()
    {
        if (m_mounted)
            // Lazily: the process may still hold its journal there open.
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("--lazy"), m_at});
    }
    bool ok() const { return m_mounted && m_why.empty(); }
    const std::string& why() const { return m_why; }
    // Space is freed: the filler goes.
    void free() { QFile::remove(m_at + QStringLiteral("/filler")); }

private:
    QString m_at;
    bool m_mounted = false;
    std::string m_why;
};

}  // namespace

// The history's own folder on a nearly full disk: the run stops before its
// next item once the journal can't take an entry, says so in one sentence,
// and once space is freed the window's closing saves every entry.
TEST(RunRecord, AFullDiskStopsTheRunAndLosesNoEntry)
{
    SmallDisk disk(AppPaths::appSupportDir(), 8192);
    if (!disk.ok())
        GTEST_SKIP() << disk.why();
    constexpr int kMany = 300;
    {
        CleanFixture f;
        for (int i = 0; i < kMany; ++i)
            writeFileOfSize(f.path(QStringLiteral("item%1.bin").arg(i, 3, 10, QLatin1Char('0'))), 64);
        const auto children = f.scan()->children();
        const CleanResult r = f.trash(QList<FileNode*>(children.begin(), children.end()));
        EXPECT_TRUE(r.errors.contains(HistoryJournal::diskFullSentence())) << r.errors.join(QStringLiteral(" | ")).toStdString();
        const int moved = trashInfoCount();
        EXPECT_GT(moved, 0);
        EXPECT_LT(moved, kMany);  // stopped before the rest
        // Every item moved is in the history, none twice.
        QSet<QString> inHistory;
        for (const HistoryEntry& e : f.state->trash().history())
            inHistory.insert(e.trashPath.value_or(QString()));
        EXPECT_EQ(inHistory.size(), moved);
        disk.free();
    }  // the window closes
    EXPECT_TRUE(unrecordedInTrash().isEmpty());
    EXPECT_EQ(History::load().size(), trashInfoCount());
}

// A put back whose record can't be written (a full disk) moves nothing: the
// item stays in the Trash, its entry says so, and the person is told why.
TEST(RunRecord, APutBackThatCannotBeRecordedMovesNothing)
{
    SmallDisk disk(AppPaths::appSupportDir(), 64 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << disk.why();
    CleanFixture f;
    const QString trashPath = f.trashOne("a.bin");
    ASSERT_FALSE(trashPath.isEmpty());
    // Now the disk fills up.
    QFile rest(AppPaths::appSupportDir() + QStringLiteral("/filler-rest"));
    ASSERT_TRUE(rest.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (rest.write(block) == block.size() && rest.flush()) {
    }
    rest.close();

    f.state->trash().putBack(f.state->trash().removed().first());
    ASSERT_TRUE(waitUntil([&] { return !f.state->trash().puttingBack(); }));
    EXPECT_TRUE(QFileInfo::exists(trashPath));
    EXPECT_FALSE(QFileInfo::exists(f.path(QStringLiteral("a.bin"))));
    ASSERT_TRUE(f.state->trash().cleanResult().has_value());
    EXPECT_TRUE(f.state->trash().cleanResult()->errors.join(QLatin1Char(' ')).startsWith(QStringLiteral("The disk is full")))
        << f.state->trash().cleanResult()->errors.join(QStringLiteral(" | ")).toStdString();
    ASSERT_EQ(f.state->trash().history().size(), 1);
    EXPECT_FALSE(f.state->trash().history().first().restored);
    QFile::remove(rest.fileName());
    disk.free();
}

// A tool's clean whose tool isn't installed moves the folder to the Trash:
// it is recorded as that move, with its Trash path, and is put back like any
// other, taking its bytes off the freed total.
TEST(RunRecord, AToolCleanThatFellBackToTheTrashIsRecordedAsMoved)
{
    for (const CleanAction action : {CleanAction::YarnCache, CleanAction::NpmCache, CleanAction::PnpmPrune}) {
        SCOPED_TRACE(rawValue(action).toStdString());
        CleanFixture f;
        f.base = home() + QStringLiteral("/Work/") + rawValue(action);
        f.write({{"v6/big.bin", 65536}, {"v6/small.bin", 4096}});
        // A login shell that knows no tool.
        const QString shell = makeTempDir(QStringLiteral("shell")) + QStringLiteral("/fakeshell");
        writeFile(shell, "#!/bin/sh\nexit 1\n");
        QFile::setPermissions(shell, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray savedShell = qgetenv("SHELL");
        qputenv("SHELL", shell.toUtf8());
        f.scan();
        FileNode* cache = f.at(QStringLiteral("v6"));
        ASSERT_TRUE(cache);
        const int64_t freedBefore = f.state->totalFreed();
        f.state->trash().clean({{cache, action}}, false);
        const bool done = waitUntil([&] { return f.state->trash().cleanResult().has_value() && !f.state->trash().cleaning(); });
        qputenv("SHELL", savedShell);
        ASSERT_TRUE(done);
        const CleanResult r = *f.state->trash().cleanResult();
        EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join(QStringLiteral(" | ")).toStdString();
        EXPECT_FALSE(QFileInfo::exists(f.path(QStringLiteral("v6"))));
        ASSERT_FALSE(f.state->trash().history().isEmpty());
        const HistoryEntry e = f.state->trash().history().last();
        EXPECT_EQ(e.kind, HistoryEntry::Kind::Trashed);
        ASSERT_TRUE(e.trashPath.has_value());
        EXPECT_TRUE(QFileInfo::exists(*e.trashPath + QStringLiteral("/big.bin")));
        EXPECT_GT(f.state->totalFreed(), freedBefore);
        ASSERT_EQ(f.state->trash().removed().size(), 1);
        EXPECT_TRUE(TrashState::canPutBack(f.state->trash().removed().first()));

        f.state->trash().restore(e);
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(f.path(QStringLiteral("v6/big.bin"))); }));
        ASSERT_TRUE(waitUntil([&] { return f.state->totalFreed() == freedBefore; }));
        EXPECT_TRUE(f.state->trash().history().last().restored);
    }
}

// A swap (a merge of a copy) whose intent can't reach the journal never
// starts: nothing changes that isn't on record, and the job learns why.
TEST(RunRecord, ASwapThatCannotBeRecordedNeverStarts)
{
    SmallDisk disk(AppPaths::appSupportDir(), 0);
    if (!disk.ok())
        GTEST_SKIP() << disk.why();
    const QString copy = home() + QStringLiteral("/Work/copy.bin");
    writeFileOfSize(copy, 4096);
    bool swapped = false;
    try {
        DuplicateResolver::recorded(HistoryEntry::make(QStringLiteral("copy.bin"), copy, 4096, HistoryEntry::Kind::Merged),
                                    QFile::encodeName(copy), [&] { swapped = true; });
        ADD_FAILURE() << "expected the merge to stop";
    } catch (const DuplicateResolver::Failure& f) {
        EXPECT_EQ(f.kind(), DuplicateResolver::Failure::Kind::NotRecorded);
        EXPECT_EQ(f.description(), HistoryJournal::diskFullSentence());
    }
    EXPECT_FALSE(swapped);
}
