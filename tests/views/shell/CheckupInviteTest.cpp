/*
 * Drives one invite against a fake systemctl, first with the user manager stopped and then with it
 * running. The outcome of a click may come later, so the test waits for the problem text or the
 * enabled signal before it checks the stored frequency and the timers.
 */
#include "views/shell/CheckupInvite.h"

#include "model/guards/CheckupSchedule.h"
#include "support/FakeSystemctl.h"
#include "support/PrivateBus.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace korvane;

TEST(CheckupInvite, TurnOnSchedulesMonthlyOrSaysWhyNot)
{
    test::FakeSystemctl systemctl;
    systemctl.setManagerRunning(false);

    CheckupInvite invite;
    int enabled = 0, dismissed = 0;
    QObject::connect(&invite, &CheckupInvite::enabled, [&] { ++enabled; });
    invite.setOnDismiss([&] { ++dismissed; });
    EXPECT_TRUE(invite.problemText().isEmpty());
    invite.enableButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return !invite.problemText().isEmpty(); }));
    EXPECT_EQ(enabled, 0);
    EXPECT_EQ(invite.problemText(),
              "Check-ups can't be scheduled here: they need the systemd user service, which isn't running on this "
              "computer.");
    EXPECT_EQ(checkupFrequency(), CheckupFrequency::Off);  // not claimed while nothing runs

    systemctl.setManagerRunning(true);
    // The same invite is tried again, so success also has to clear the earlier message.
    invite.enableButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return enabled == 1; }));
    EXPECT_TRUE(invite.problemText().isEmpty());
    EXPECT_EQ(checkupFrequency(), CheckupFrequency::Monthly);
    // A monthly schedule needs two timers on: its own and the watch timer.
    EXPECT_TRUE(systemctl.enabled("korvane-checkup-monthly.timer"));
    EXPECT_TRUE(systemctl.enabled("korvane-watch.timer"));

    invite.dismissButton()->click();
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(rawValue(CheckupFrequency::Weekly), QStringLiteral("weekly"));
}
