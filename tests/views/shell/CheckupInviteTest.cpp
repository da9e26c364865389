#include "views/shell/CheckupInvite.h"

#include "model/guards/CheckupSchedule.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace korvane;

TEST(CheckupInvite, TurnOnStoresNothingWhileSchedulingIsMissing)
{
    EXPECT_FALSE(registerCheckupTimer(CheckupFrequency::Off).has_value());
    ASSERT_TRUE(registerCheckupTimer(CheckupFrequency::Monthly).has_value());

    CheckupInvite invite;
    int enabled = 0, dismissed = 0;
    QObject::connect(&invite, &CheckupInvite::enabled, [&] { ++enabled; });
    invite.setOnDismiss([&] { ++dismissed; });
    EXPECT_TRUE(invite.problemText().isEmpty());
    invite.enableButton()->click();
    EXPECT_EQ(enabled, 0);
    EXPECT_EQ(invite.problemText(), *registerCheckupTimer(CheckupFrequency::Monthly));
    EXPECT_EQ(checkupFrequency(), CheckupFrequency::Off);  // not claimed while nothing runs
    invite.dismissButton()->click();
    EXPECT_EQ(dismissed, 1);

    EXPECT_EQ(rawValue(CheckupFrequency::Weekly), QStringLiteral("weekly"));
}
