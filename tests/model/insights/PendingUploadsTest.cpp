/*
 * Checks the stored list of cloud files waiting to have their local copy freed, from adding paths
 * to the pass that asks a callback about them. Paths go in through add() as encoded bytes,
 * process() works through them and returns the bytes freed, and what remains is read straight from
 * the user defaults. Reading the setting directly shows what was really stored, so the key used
 * here must match the one PendingUploads writes.
 */
#include "model/insights/Insights.h"

#include "model/state/StateSettings.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

QStringList pendingList()
{
    return StateSettings::userDefaults()->value(QStringLiteral("pendingCloudEvictions")).toStringList();
}

TEST(PendingUploads, FreedAndVanishedLeaveRefusedStayAndAdditionsDuringAPassSurvive)
{
    const QString dir = test::makeTempDir(QStringLiteral("cloud"));
    test::writeFile(dir + QStringLiteral("/uploaded.mov"), "12345");
    test::writeFile(dir + QStringLiteral("/waiting.mov"), "x");
    const auto bytes = [&](const char* name) { return QFile::encodeName(dir) + name; };
    EXPECT_TRUE(PendingUploads::add(bytes("/uploaded.mov")));
    EXPECT_TRUE(PendingUploads::add(bytes("/waiting.mov")));
    EXPECT_TRUE(PendingUploads::add(bytes("/gone.mov")));
    EXPECT_TRUE(PendingUploads::add(bytes("/waiting.mov")));  // listed once
    // A name that isn't UTF-8 reads as text like its look-alike neighbour;
    // the list names files by text, so it is never listed.
    test::writeFile(dir + QStringLiteral("/caf\u00e9.mov"), "neighbour");
    EXPECT_FALSE(PendingUploads::add(bytes("/caf\xe9.mov")));
    ASSERT_EQ(pendingList().size(), 3);

    const QString late = dir + QStringLiteral("/late.mov");
    const int64_t freed = PendingUploads::process([&](const QString& path) {
        // The addition lands while process() is busy with its own pass. If the pass ended by
        // writing back just its own leftovers, late.mov would be lost.
        PendingUploads::add(QFile::encodeName(late));  // a move job finishing meanwhile
        return path.endsWith(QLatin1String("/uploaded.mov"));
    });
    // The 5 bytes are those of uploaded.mov, the one path the callback accepts. waiting.mov is
    // refused and stays, and gone.mov was never created, so it adds nothing and drops off the
    // list.
    EXPECT_EQ(freed, 5);
    QStringList left = pendingList();
    left.sort();
    EXPECT_EQ(left, (QStringList{late, dir + QStringLiteral("/waiting.mov")}));
}

}  // namespace
