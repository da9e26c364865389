// Guards set from the windows, on real files of a scanned fixture: a size
// guard trims the log now and takes the freed bytes out of the tree, and a
// folder guard sends the old items the scan holds to the Trash.
#include "../trash/CleanFixture.h"
#include "model/guards/FolderGuards.h"
#include "model/guards/GuardsClock.h"
#include "model/guards/GuardsState.h"
#include "model/guards/SizeGuards.h"
#include "model/scan/Fmt.h"
#include "model/state/TreeEffect.h"
#include "model/trash/TrashState.h"
#include "platform/LogTrim.h"
#include "support/FakeSystemctl.h"

#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>

using namespace korvane;
using namespace korvane::test;

namespace {

constexpr int64_t kMB = 1'000'000;

// A file whose blocks are all allocated (what a trim measures and frees)
// without writing them; false where the file system can't.
bool allocate(const QString& path, int64_t bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::posix_fallocate(fd, 0, off_t(bytes)) == 0;
    ::close(fd);
    return ok;
}

struct GuardsStateTest : ::testing::Test {
    // The hourly pass is scheduled through the stand-in, never the machine's own user manager.
    FakeSystemctl systemctl;
    CleanFixture f;
    GuardsState& guards() { return f.state->guards(); }
    // Waits for the trim's result sheet and takes it.
    CleanResult trimmed()
    {
        EXPECT_TRUE(waitUntil([&] { return f.state->trash().cleanResult().has_value(); }));
        const CleanResult r = f.state->trash().cleanResult().value_or(CleanResult{});
        f.state->trash().cleanResult.set(std::nullopt);
        return r;
    }
};

}  // namespace

TEST_F(GuardsStateTest, ASizeGuardTrimsTheLogNowAndTheTreeLosesWhatWasFreed)
{
    if (!allocate(f.path("logs/app.log"), 300 * kMB) || !allocate(f.path("logs/other.log"), 300 * kMB))
        GTEST_SKIP() << "the file system can't allocate without writing";
    f.write({{"logs/small.log", 1000}});
    FileNode* root = f.scan();
    FileNode* log = f.at("logs/app.log");
    FileNode* logs = f.at("logs");
    ASSERT_TRUE(log && logs);
    guards().growth.set({Growth{log->path(), 1, 2, {}}, Growth{logs->path(), 1, 2, {}}});
    const int64_t logBefore = log->size, logsBefore = logs->size, rootBefore = root->size;
    ASSERT_GE(logBefore, 300 * kMB);
    const int version = guards().guardsVersion();

    guards().addGuard(log, 100 * kMB);
    // Saved first, at once.
    ASSERT_EQ(SizeGuards::all().size(), 1);
    EXPECT_EQ(SizeGuards::all()[0].path, log->path());
    EXPECT_EQ(SizeGuards::all()[0].limit, 100 * kMB);
    EXPECT_EQ(guards().guardsVersion(), version + 1);
    const CleanResult r = trimmed();
    // What is left on disk: the note and the kept tail.
    const int64_t left = QFileInfo(f.path("logs/app.log")).size();
    EXPECT_GT(left, platform::kTrimKeepBytes);
    EXPECT_LT(left, platform::kTrimKeepBytes + 1000);
    EXPECT_GE(r.freed, logBefore - left - 4096);
    EXPECT_EQ(log->size, logBefore - r.freed);
    EXPECT_EQ(logs->size, logsBefore - r.freed);
    EXPECT_EQ(root->size, rootBefore - r.freed);
    ASSERT_EQ(guards().growth().size(), 1);
    EXPECT_EQ(guards().growth()[0].path, logs->path());
    EXPECT_EQ(r.headline, QStringLiteral("freed by trimming app.log"));
    EXPECT_EQ(r.note, QStringLiteral("Korvane trimmed it and will keep it under ") + Fmt::bytes(100 * kMB) +
                          QStringLiteral(", checking every hour."));
    EXPECT_TRUE(r.changedDisk);
    EXPECT_TRUE(r.trashed.isEmpty());
    EXPECT_TRUE(r.errors.isEmpty());

    // A trim that frees more than the tree recorded: the node goes to zero,
    // the folders above lose exactly what it had, the sheet tells it all.
    FileNode* other = f.at("logs/other.log");
    f.state->apply(TreeEffect::resized(other, 50 * kMB - other->size));
    const int64_t logsNow = logs->size, rootNow = root->size;
    guards().addGuard(other, 100 * kMB);
    const CleanResult big = trimmed();
    EXPECT_GT(big.freed, 50 * kMB);
    EXPECT_EQ(other->size, 0);
    EXPECT_EQ(logs->size, logsNow - 50 * kMB);
    EXPECT_EQ(root->size, rootNow - 50 * kMB);
    EXPECT_EQ(SizeGuards::all().size(), 2);
}

TEST_F(GuardsStateTest, ATrimPromisesHourlyChecksOnlyWhereTheyCanBeScheduled)
{
    if (!allocate(f.path("logs/app.log"), 300 * kMB))
        GTEST_SKIP() << "the file system can't allocate without writing";
    f.scan();
    systemctl.setManagerRunning(false);
    guards().addGuard(f.at("logs/app.log"), 100 * kMB);
    const CleanResult r = trimmed();
    EXPECT_GT(r.freed, 0);
    EXPECT_FALSE(r.note.value_or(QString()).contains(QStringLiteral("every hour")));
    EXPECT_EQ(r.note, QStringLiteral("Korvane trimmed it to under ") + Fmt::bytes(100 * kMB) +
                          QStringLiteral(". Check-ups can't be scheduled here: they need the systemd user service, "
                                         "which isn't running on this computer."));
}

TEST_F(GuardsStateTest, AFolderGuardTrashesTheOldItemsTheScanHolds)
{
    f.write({{"tmp/old-a.log", 1000}, {"tmp/old-b.log", 2000}, {"tmp/fresh.log", 3000}, {"keep.txt", 10}});
    // Changed in the future as the clock below sees it: not old.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    {
        QFile fresh(f.path("tmp/fresh.log"));
        ASSERT_TRUE(fresh.open(QIODevice::ReadWrite));
        ASSERT_TRUE(fresh.setFileTime(now.addDays(39), QFileDevice::FileModificationTime));
    }
    f.scan();
    f.write({{"tmp/old-c.log", 4000}});  // not in the scan: left for the next watch pass
    // Forty days on, everything not changed since is older than 30 days.
    GuardsClock::setForTesting([now] { return now.addDays(40); });

    guards().addFolderGuard(f.at("tmp"), 30);
    ASSERT_EQ(FolderGuards::all().size(), 1);
    EXPECT_EQ(FolderGuards::all()[0].days, 30);
    EXPECT_EQ(guards().guardsVersion(), 1);
    ASSERT_TRUE(waitUntil([&] {
        return !QFileInfo::exists(f.path("tmp/old-a.log")) && !QFileInfo::exists(f.path("tmp/old-b.log")) &&
               !f.state->trash().cleaning();
    }));
    GuardsClock::setForTesting({});
    QStringList inTrash = CleanFixture::trashFiles();
    inTrash.sort();
    EXPECT_EQ(inTrash, (QStringList{"old-a.log", "old-b.log"}));
    EXPECT_TRUE(QFileInfo::exists(f.path("tmp/old-c.log")));
    EXPECT_TRUE(QFileInfo::exists(f.path("tmp/fresh.log")));
    EXPECT_FALSE(f.at("tmp/old-a.log"));
    EXPECT_TRUE(f.at("tmp/fresh.log"));
}
