// Folder guards on a real folder. Birth times cannot be backdated, so the
// guards' clock is moved forward instead: "now" lies days after the files
// were made, and modification times are set around the cut-off.
#include "model/guards/FolderGuards.h"
#include "model/guards/GuardsClock.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace korvane;

namespace {
constexpr int64_t kDay = 86'400;

void setModified(const QString& path, int64_t seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0) << path.toStdString();
}

QStringList names(const QStringList& paths)
{
    QStringList out;
    for (const QString& p : paths)
        out << p.section('/', -1);
    out.sort();
    return out;
}

class FolderGuardsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        made = QDateTime::currentSecsSinceEpoch();
        folder = test::home() + "/scratch";
        QDir().mkpath(folder);
    }
    void TearDown() override { GuardsClock::setForTesting({}); }
    // The guards' clock this many days after the files were made (whole seconds).
    int64_t clockAfter(int64_t days)
    {
        const int64_t now = made + days * kDay + 60;
        GuardsClock::setForTesting([now] { return QDateTime::fromSecsSinceEpoch(now, Qt::UTC); });
        return now;
    }
    QString item(const QString& name, const QByteArray& bytes = "x")
    {
        test::writeFile(folder + "/" + name, bytes);
        return folder + "/" + name;
    }
    int64_t made = 0;
    QString folder;
};
}  // namespace

TEST_F(FolderGuardsTest, WhatCountsAsOld)
{
    item("old.txt");
    item(".hidden-old");
    item("sub/deep/.recent-hidden");  // made recent below
    item("quiet/a/b.txt");
    const QString edge = item("edge.txt");
    const QString justBefore = item("just-before.txt");
    const int64_t now = clockAfter(100);
    const int64_t cutoff = now - 30 * kDay;
    setModified(folder + "/sub/deep/.recent-hidden", cutoff + 10);
    setModified(edge, cutoff);             // exactly the cut-off: stays
    setModified(justBefore, cutoff - 1);
    EXPECT_EQ(names(FolderGuards::stale(folder, 30)), (QStringList{"just-before.txt", "old.txt", "quiet"}));
    EXPECT_TRUE(FolderGuards::stale(folder, 0).isEmpty());
    EXPECT_TRUE(FolderGuards::stale(folder, -3).isEmpty());
}

TEST_F(FolderGuardsTest, ANewBirthTimeKeepsAnOldCopy)
{
    const QString copy = item("copied-in.txt");
    const int64_t now = clockAfter(10);
    setModified(copy, now - 400 * kDay);  // old contents, but made ten days ago
    EXPECT_TRUE(FolderGuards::stale(folder, 30).isEmpty());
    EXPECT_EQ(names(FolderGuards::stale(folder, 7)), QStringList{"copied-in.txt"});
}

TEST_F(FolderGuardsTest, AFolderWithMoreThan5000ItemsIsNotJudged)
{
    for (int i = 0; i < 5000; ++i)
        item(QStringLiteral("five-thousand/f%1").arg(i));
    for (int i = 0; i < 5001; ++i)
        item(QStringLiteral("five-thousand-one/f%1").arg(i));
    clockAfter(100);
    EXPECT_EQ(names(FolderGuards::stale(folder, 30)), QStringList{"five-thousand"});
}

TEST_F(FolderGuardsTest, LinksAreNeverFollowed)
{
    const QString elsewhere = test::home() + "/elsewhere";
    test::writeFile(elsewhere + "/recent.txt", "x");
    ASSERT_TRUE(QFile::link(elsewhere, folder + "/linked"));
    const int64_t now = clockAfter(100);
    setModified(elsewhere + "/recent.txt", now);  // the target looks recent; the link itself is old
    EXPECT_EQ(names(FolderGuards::stale(folder, 30)), QStringList{"linked"});
    // A guard on a link to a folder is refused outright.
    EXPECT_FALSE(FolderGuards::allowed(folder + "/linked"));
    EXPECT_TRUE(FolderGuards::stale(folder + "/linked", 30).isEmpty());

    FolderGuards::add({folder, 30});
    const auto moved = FolderGuards::enforce();
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved.at(0), (std::pair<QString, int>{folder, 1}));
    EXPECT_TRUE(QFile::exists(elsewhere + "/recent.txt"));  // only the link went
    EXPECT_FALSE(QFileInfo(folder + "/linked").isSymLink());
}

// The hook runs for each guard, in list order, before its folder is looked
// at: an item it makes new there stays (the watch pass trims a guarded file
// in the folder from it).
TEST_F(FolderGuardsTest, EnforcingCallsTheHookBeforeEachFolderIsLookedAt)
{
    const QString other = test::home() + "/scratch2";
    test::writeFile(other + "/old.txt", "x");
    item("kept.log");
    item("old.zip");
    const int64_t now = clockAfter(100);
    FolderGuards::add({folder, 30});
    FolderGuards::add({other, 30});

    QStringList called;
    const auto moved = FolderGuards::enforce([&](const QString& path) {
        called << path;
        if (path == folder)
            setModified(folder + "/kept.log", now);
    });
    EXPECT_EQ(called, (QStringList{folder, other}));
    ASSERT_EQ(moved.size(), 2);
    EXPECT_EQ(moved.at(0), (std::pair<QString, int>{folder, 1}));
    EXPECT_TRUE(QFile::exists(folder + "/kept.log"));
    EXPECT_FALSE(QFile::exists(folder + "/old.zip"));
    EXPECT_FALSE(QFile::exists(other + "/old.txt"));
}

TEST_F(FolderGuardsTest, WhichFoldersMayBeGuarded)
{
    QDir().mkpath(test::home() + "/Downloads");
    QDir().mkpath(test::home() + "/Documents");
    EXPECT_TRUE(FolderGuards::allowed(test::home() + "/Downloads"));
    EXPECT_TRUE(FolderGuards::allowed(folder));
    EXPECT_FALSE(FolderGuards::allowed(test::home()));
    EXPECT_FALSE(FolderGuards::allowed(test::home() + "/Documents"));
    EXPECT_FALSE(FolderGuards::allowed(folder + "/missing"));
    EXPECT_FALSE(FolderGuards::allowed(item("a-file")));
}

TEST_F(FolderGuardsTest, ListAddReplacesRemoveAndExactLookup)
{
    FolderGuards::add({"/a", 7});
    FolderGuards::add({"/b", 30});
    FolderGuards::add({"/a", 90});
    EXPECT_EQ(FolderGuards::all(), (QList<FolderGuard>{{"/b", 30}, {"/a", 90}}));
    EXPECT_EQ(FolderGuards::guardFor("/a")->days, 90);
    EXPECT_FALSE(FolderGuards::guardFor("/a/"));
    FolderGuards::remove("/b");
    EXPECT_EQ(FolderGuards::all(), (QList<FolderGuard>{{"/a", 90}}));
    EXPECT_TRUE(FolderGuards::enforce().isEmpty());  // /a does not exist: nothing moved
}
