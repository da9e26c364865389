#include "model/insights/Insights.h"

#include "model/state/StateSettings.h"
#include "support/TestEnv.h"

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
    PendingUploads::add(dir + QStringLiteral("/uploaded.mov"));
    PendingUploads::add(dir + QStringLiteral("/waiting.mov"));
    PendingUploads::add(dir + QStringLiteral("/gone.mov"));
    PendingUploads::add(dir + QStringLiteral("/waiting.mov"));  // listed once
    ASSERT_EQ(pendingList().size(), 3);

    const QString late = dir + QStringLiteral("/late.mov");
    const int64_t freed = PendingUploads::process([&](const QString& path) {
        PendingUploads::add(late);  // a move job finishing meanwhile
        return path.endsWith(QLatin1String("/uploaded.mov"));
    });
    EXPECT_EQ(freed, 5);
    QStringList left = pendingList();
    left.sort();
    EXPECT_EQ(left, (QStringList{late, dir + QStringLiteral("/waiting.mov")}));
}

}  // namespace
