// The Check-ups settings tab: its rows read from the guard stores, removing
// a guard, a schedule change that fails going back with its sentence, and
// the notifications section following whether a server answers.
#include "app/RealServices.h"
#include "model/guards/CheckupSchedule.h"
#include "model/guards/FolderGuards.h"
#include "model/guards/GuardsState.h"
#include "model/guards/SizeGuards.h"
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "platform/DesktopNotifications.h"
#include "support/FakeSystemctl.h"
#include "support/PrivateBus.h"
#include "support/TestEnv.h"
#include "views/guards/CheckupSettings.h"
#include "views/guards/CheckupSettingsModel.h"
#include "views/style/Icons.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace korvane;

namespace {
// Answers isAllowed from a plain flag, read afresh on each call, so a test can change the
// desktop's answer while a tab is open. Posted messages are dropped, so no test puts anything on a
// real desktop.
class SwitchableNotifications : public platform::DesktopNotifications {
public:
    bool allowed = false;
    bool isAllowed() override { return allowed; }
    void post(const QString&, const QString&, const QString&, const QString&) override {}
};

// Collects what a person would read in the labels of a widget. Being visible to w is judged as if
// w itself were shown, so this works on a tab that was never opened, while labels inside a hidden
// section are left out. Text on buttons and in pickers isn't included.
QStringList labelTexts(const QWidget& w)
{
    QStringList out;
    for (const QLabel* l : w.findChildren<QLabel*>()) {
        if (!l->text().isEmpty() && l->isVisibleTo(&w))
            out << l->text();
    }
    return out;
}

// Waits for the tab's look at whether timers can be set, and its redraw.
bool scheduleChecked(CheckupSettings& tab)
{
    bool checked = false;
    // The tab already exists when this connects, so the signal has to come from the event loop
    // that waitFor runs. Call this once, straight after building the tab: a signal sent before the
    // connection is never seen here.
    QObject::connect(&tab, &CheckupSettings::scheduleChecked, [&] { checked = true; });
    const bool answered = test::waitFor([&] { return checked; });
    // A widget handed to deleteLater stays a child of the tab until its delete event is handled.
    // Handling those events now keeps labelTexts from finding labels the redraw has replaced.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return answered;
}

// Builds the app on the real services, with the parts that depend on the machine or run on their
// own replaced. Everything has to be set in s before AppState is built from it.
struct CheckupSettingsTest : ::testing::Test {
    void SetUp() override
    {
        StateServices s = realServices();
        s.listVolumes = [] { return QList<VolumeInfo>{}; };
        s.runEvictionLoop = false;
        s.arguments = {"korvane"};
        // The fixture and the services share this one object, so setting allowed in a test is what
        // the app sees on its next question.
        notifications = std::make_shared<SwitchableNotifications>();
        s.notifications = notifications;
        app = std::make_unique<AppState>(s);
    }
    std::shared_ptr<SwitchableNotifications> notifications;
    std::unique_ptr<AppState> app;
};
}  // namespace

TEST_F(CheckupSettingsTest, RowsFollowTheStores)
{
    // The sizes and positions below count from empty stores, so a guard left over from elsewhere
    // would fail the test here.
    EXPECT_EQ(CheckupSettingsModel::sizeGuardRows().size(), 0);
    EXPECT_FALSE(CheckupSettingsModel::showsOtherFixes());
    SizeGuards::add({test::home() + "/logs/app.log", 500'000'000});
    SizeGuards::add({"/srv/data/big.log", 1'000'000'000});
    FolderGuards::add({test::home() + "/Downloads", 30});
    const auto sizes = CheckupSettingsModel::sizeGuardRows();
    ASSERT_EQ(sizes.size(), 2);
    // A path under the home folder is shortened to start with ~, while one outside it, such as
    // /srv/data/big.log, is shown whole.
    EXPECT_EQ(sizes.at(0).path, "~/logs/app.log");
    EXPECT_EQ(sizes.at(0).detail, "under " + Fmt::bytes(500'000'000));
    EXPECT_EQ(sizes.at(1).path, "/srv/data/big.log");
    ASSERT_TRUE(CheckupSettingsModel::showsOtherFixes());
    EXPECT_EQ(CheckupSettingsModel::folderGuardRows().at(0).detail, "older than 30 days go to the Trash");

    CheckupSettings tab(*app);
    EXPECT_TRUE(labelTexts(tab).contains("Other fixes Korvane keeps up"));
    // Removing the only folder guard hides its section; the version is raised.
    const int version = app->guards().guardsVersion();
    // The button has no handle of its own, so it is found by its tooltip. With one folder guard
    // stored there is one candidate; with more, the loop would keep the last.
    QToolButton* removeFolder = nullptr;
    for (QToolButton* b : tab.findChildren<QToolButton*>())
        if (b->toolTip() == "Stop clearing this folder")
            removeFolder = b;
    ASSERT_TRUE(removeFolder);
    removeFolder->click();
    EXPECT_TRUE(FolderGuards::all().isEmpty());
    // One removal raises the version by exactly one. The number was read before the click, so
    // changes made earlier don't count.
    EXPECT_EQ(app->guards().guardsVersion(), version + 1);
    // The removed section's labels may still wait for deletion, and labelTexts would report them
    // if they weren't cleared first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(labelTexts(tab).contains("Other fixes Korvane keeps up"));
    // A guard added elsewhere shows at once.
    SizeGuards::remove("/srv/data/big.log");
    SizeGuards::remove(test::home() + "/logs/app.log");
    // The store calls are given no AppState, so the test raises the version itself. It does so
    // after both removals, so that a redraw started by it reads a store that is already empty.
    app->guards().guardsVersion.set(app->guards().guardsVersion() + 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(labelTexts(tab).contains(CheckupSettingsModel::noSizeGuardsText()));
}

// Without a running systemd user manager no timer can exist: the tab says so
// as it opens, offers no schedule, and claims no hourly check of the files
// kept small.
TEST_F(CheckupSettingsTest, WithoutAUserServiceItClaimsNoSchedule)
{
    test::FakeSystemctl systemctl;
    // Has to come before the tab is built, since the tab looks at the manager as it opens.
    systemctl.setManagerRunning(false);
    SizeGuards::add({test::home() + "/logs/app.log", 500'000'000});
    CheckupSettings tab(*app);
    ASSERT_TRUE(scheduleChecked(tab));
    EXPECT_EQ(tab.canSchedule(), false);
    EXPECT_EQ(tab.message(), "Check-ups can't be scheduled here: they need the systemd user service, which isn't "
                             "running on this computer.");
    EXPECT_FALSE(tab.picker()->isEnabled());
    const QStringList texts = labelTexts(tab);
    EXPECT_TRUE(texts.contains(CheckupSettingsModel::sizeGuardsNote(false)));
    // Goes through each visible label, so the hourly claim can't slip in from another section
    // either.
    for (const QString& t : texts)
        EXPECT_FALSE(t.startsWith("Checked every hour")) << t.toStdString();
    EXPECT_TRUE(texts.contains(CheckupSettingsModel::explanation()));
    EXPECT_TRUE(CheckupSettingsModel::explanation().contains("the drive that holds your home folder"));
}

// The rows of the guards say what each does where nothing is scheduled: a
// folder's old things went to the Trash when it was set, not every hour.
TEST_F(CheckupSettingsTest, WithoutAUserServiceTheGuardRowsSayWhenTheyAct)
{
    // Each case pairs the flag given to the row functions with the wording expected for both kinds
    // of guard.
    const struct {
        bool scheduled;
        const char* size;
        const char* folder;
    } cases[] = {
        {true, "under 500 MB", "older than 30 days go to the Trash"},
        {false, "trimmed to under 500 MB when set, not every hour",
         "older than 30 days went to the Trash when set, not every hour"},
    };
    SizeGuards::add({test::home() + "/logs/app.log", 500'000'000});
    FolderGuards::add({test::home() + "/Downloads", 30});
    for (const auto& c : cases) {
        // The table says 500 MB for readability; the swap puts in whatever Fmt::bytes writes for
        // 500'000'000, so the test doesn't depend on that format.
        EXPECT_EQ(CheckupSettingsModel::sizeGuardRows(c.scheduled).at(0).detail,
                  QString::fromUtf8(c.size).replace("500 MB", Fmt::bytes(500'000'000)));
        EXPECT_EQ(CheckupSettingsModel::folderGuardRows(c.scheduled).at(0).detail, c.folder);
    }

    // The loop above tested the row functions with a given flag. From here the tab has to find out
    // by itself that nothing can be scheduled and pass that on to its rows.
    test::FakeSystemctl systemctl;
    systemctl.setManagerRunning(false);
    CheckupSettings tab(*app);
    ASSERT_TRUE(scheduleChecked(tab));
    const QStringList texts = labelTexts(tab);
    EXPECT_TRUE(texts.contains("older than 30 days went to the Trash when set, not every hour"))
        << texts.join('\n').toStdString();
    EXPECT_TRUE(texts.contains(CheckupSettingsModel::folderGuardsNote()));
    for (const QString& t : texts)
        EXPECT_FALSE(t == "older than 30 days go to the Trash") << t.toStdString();
}

TEST_F(CheckupSettingsTest, AFailedScheduleChangeGoesBackAndSaysWhy)
{
    test::FakeSystemctl systemctl;
    // The manager still runs and only enabling is refused, so the tab offers a schedule and the
    // failure shows only once one is picked. The text given here comes back at the end of the
    // tab's message.
    systemctl.refuseEnable("Unit file is masked.");
    CheckupSettings tab(*app);
    ASSERT_TRUE(scheduleChecked(tab));
    EXPECT_EQ(tab.canSchedule(), true);
    EXPECT_TRUE(tab.message().isEmpty());
    EXPECT_TRUE(labelTexts(tab).contains(CheckupSettingsModel::sizeGuardsNote(true)));
    EXPECT_EQ(tab.picker()->currentText(), "Off");
    int applied = 0;
    QObject::connect(&tab, &CheckupSettings::frequencyApplied, [&] { ++applied; });
    // Setting the index from code doesn't emit activated, which Qt keeps for a person's choice.
    // Both lines are needed to act out a pick.
    tab.picker()->setCurrentIndex(1);
    Q_EMIT tab.picker()->activated(1);
    // The signal also comes after a refused change, so it means the attempt is over, not that it
    // worked. Counting tells this attempt from the next.
    ASSERT_TRUE(test::waitFor([&] { return applied == 1; }));
    EXPECT_EQ(tab.message(), "Your computer didn't allow the background check-up: Unit file is masked.");
    // The picker has left row 1 for the value still in force, and it stays enabled so that another
    // try is possible.
    EXPECT_EQ(tab.picker()->currentText(), "Off");
    EXPECT_TRUE(tab.picker()->isEnabled());

    systemctl.refuseEnable({});
    tab.picker()->setCurrentIndex(2);
    Q_EMIT tab.picker()->activated(2);
    ASSERT_TRUE(test::waitFor([&] { return applied == 2; }));
    // A change that works also clears the sentence left by the failed one.
    EXPECT_TRUE(tab.message().isEmpty());
    EXPECT_EQ(tab.picker()->currentText(), "Every month");
    // Asks for the frequency apart from the tab, so a picker that merely shows the right row isn't
    // enough.
    EXPECT_EQ(checkupFrequency(), CheckupFrequency::Monthly);
}

TEST_F(CheckupSettingsTest, AllowNotificationsLooksAgain)
{
    CheckupSettings tab(*app);
    EXPECT_FALSE(tab.notificationsAllowed());
    EXPECT_TRUE(labelTexts(tab).contains(CheckupSettingsModel::notificationsOffText()));
    // The tab read the old answer when it was built. Changing the flag sends no signal, so the tab
    // can learn of it only by asking again on the click.
    notifications->allowed = true;
    QPushButton* allow = nullptr;
    for (QPushButton* b : tab.findChildren<QPushButton*>())
        if (b->text() == "Allow Notifications")
            allow = b;
    ASSERT_TRUE(allow);
    allow->click();
    // Nothing is waited for, so the click itself has to ask and redraw before it returns.
    EXPECT_TRUE(tab.notificationsAllowed());
    EXPECT_TRUE(labelTexts(tab).contains(CheckupSettingsModel::notificationsOnText()));
}

// The settings window keeps its tabs: each time the tab appears it asks the
// desktop again, and "on" shows the bell.
TEST_F(CheckupSettingsTest, ReadsTheNotificationStateEachTimeItAppears)
{
    CheckupSettings tab(*app);
    tab.show();
    EXPECT_FALSE(tab.notificationsAllowed());
    tab.hide();
    notifications->allowed = true;  // allowed in the desktop's settings meanwhile
    tab.show();
    EXPECT_TRUE(tab.notificationsAllowed());
    EXPECT_TRUE(labelTexts(tab).contains(CheckupSettingsModel::notificationsOnText()));
    auto* bell = tab.findChild<QLabel*>(QStringLiteral("notificationsSymbol"));
    ASSERT_TRUE(bell);
    EXPECT_EQ(Icons::boundSymbol(bell), QStringLiteral("bell.fill"));
    tab.hide();
    // The other direction matters too: a permission taken away while the tab was hidden must not
    // go on showing as given.
    notifications->allowed = false;
    tab.show();
    EXPECT_FALSE(tab.notificationsAllowed());
}
