// Records a window and background runs write at the same time: guards added
// by two processes at once all stay, and a size snapshot is never written
// through a link at its name.
#include "model/guards/CheckupSummary.h"
#include "model/guards/SizeGuards.h"
#include "model/guards/SizeSnapshot.h"
#include "platform/AppPaths.h"
#include "support/SideBySide.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvane;

TEST(GuardRecords, TwoProcessesAddingGuardsAtOnceKeepThemAll)
{
    // This guard is stored before either process starts, so a writer that began from an empty or
    // stale list would lose it. The full count is 1 + 2 * 15 = 31.
    SizeGuards::add({"/var/tmp/first.log", 1});
    constexpr int kPerProcess = 15;
    // The process number is part of each path because adding a path again replaces its guard; with
    // shared names the count could not tell a replaced guard from a lost one.
    ASSERT_TRUE(test::runSideBySide(2, [](int p) {
        for (int i = 0; i < kPerProcess; ++i)
            SizeGuards::add({QStringLiteral("/var/tmp/p%1-%2.log").arg(p).arg(i), 100});
    }));
    QSet<QString> paths;
    for (const SizeGuard& g : SizeGuards::all())
        paths.insert(g.path);
    EXPECT_EQ(paths.size(), 1 + 2 * kPerProcess);
}

TEST(GuardRecords, ASnapshotOrSummaryIsNeverWrittenThroughALink)
{
    const QString file = AppPaths::appSupportDir() + "/" + SizeSnapshot::fileName("/data");
    const QString elsewhere = test::makeTempDir("elsewhere") + "/.profile";
    test::writeFile(elsewhere, "mine");
    // Both links must exist before anything is saved, and both lead to the same file. Reading
    // "mine" from it at the end therefore covers the summary and the snapshot at once.
    ASSERT_TRUE(QFile::link(elsewhere, file));
    ASSERT_TRUE(QFile::link(elsewhere, Checkup::summaryPath()));
    ASSERT_TRUE(Checkup::writeSummary({QDateTime::currentDateTimeUtc(), 1, 2, 3, {}}));
    EXPECT_FALSE(QFileInfo(Checkup::summaryPath()).isSymLink());
    EXPECT_TRUE(Checkup::readSummary().has_value());

    SizeSnapshot snapshot;
    snapshot.date = QDateTime(QDate(2026, 12, 16), QTime(11, 0), Qt::UTC);
    snapshot.sizes.insert("/data/big", 300'000'000);
    snapshot.save("/data");
    QFile kept(elsewhere);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "mine");
    EXPECT_FALSE(QFileInfo(file).isSymLink());

    // The link is gone from the name, so this load shows that a real snapshot took its place and
    // that the save was not merely refused.
    const auto back = SizeSnapshot::load("/data");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->date, snapshot.date);
    EXPECT_EQ(back->sizes.value("/data/big"), 300'000'000);
}
