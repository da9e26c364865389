// The three ways into the settings window: the start screen's gear,
// File › "Settings…" and the in-app request "korvane.openSettings" (with an
// optional tab). They all reach one window, made on the first request and
// brought forward on later ones.
#include "app/RealServices.h"
#include "ai/Keychain.h"
#include "model/state/AppState.h"
#include "model/state/InAppNotifications.h"
#include "model/trash/TrashItem.h"
#include "platform/MemoryKeyStore.h"
#include "support/TestEnv.h"
#include "views/settings/SettingsView.h"
#include "views/shell/MainWindow.h"
#include "views/start/StartView.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

struct SettingsEntry : ::testing::Test {
    std::unique_ptr<AppState> app;
    std::unique_ptr<MainWindow> window;

    void SetUp() override
    {
        Keychain::setStore(std::make_shared<MemoryKeyStore>());
        StateServices s = realServices();
        s.listVolumes = [] { return QList<VolumeInfo>{}; };
        s.scanTrash = [] { return std::optional<QList<TrashItem>>(QList<TrashItem>{}); };
        s.runEvictionLoop = false;
        s.arguments = {"korvane"};
        app = std::make_unique<AppState>(s);
        window = std::make_unique<MainWindow>(*app);
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        app.reset();
        Keychain::setStore(nullptr);
    }
};

TEST_F(SettingsEntry, MenuItemSitsAboveQuitWithItsShortcut)
{
    QAction* item = window->action(QStringLiteral("Settings\u2026"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(item->menuRole(), QAction::PreferencesRole);
    QMenu* file = window->menuBar()->actions().first()->menu();
    ASSERT_NE(file, nullptr);
    const QList<QAction*> items = file->actions();
    const qsizetype at = items.indexOf(item);
    ASSERT_GE(at, 0);
    ASSERT_LT(at + 1, items.size());
    EXPECT_EQ(items[at + 1]->text(), QStringLiteral("Quit"));
}

TEST_F(SettingsEntry, EveryWayOpensTheOneWindow)
{
    EXPECT_EQ(window->settingsWindow(), nullptr);  // not made at launch

    Q_EMIT window->startView()->settingsRequested();  // the gear
    SettingsView* settings = window->settingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->currentTag(), QStringLiteral("general"));

    // The advisor's links name the AI tab.
    settings->showMinimized();
    InAppNotifications::instance().post(*inAppEventFromRaw("korvane.openSettings"), {{QStringLiteral("tab"), QStringLiteral("ai")}});
    EXPECT_EQ(window->settingsWindow(), settings);
    EXPECT_FALSE(settings->isMinimized());
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->currentTag(), QStringLiteral("ai"));

    // Closing hides it; the menu item brings the same window back on the tab it had.
    settings->close();
    EXPECT_FALSE(settings->isVisible());
    window->action(QStringLiteral("Settings\u2026"))->trigger();
    EXPECT_EQ(window->settingsWindow(), settings);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->currentTag(), QStringLiteral("ai"));

    // A request without a tab, or naming one not shown, keeps the tab.
    InAppNotifications::instance().post(*inAppEventFromRaw("korvane.openSettings"), {{QStringLiteral("tab"), QStringLiteral("rules")}});
    InAppNotifications::instance().post(*inAppEventFromRaw("korvane.openSettings"));
    EXPECT_EQ(settings->currentTag(), QStringLiteral("ai"));
    EXPECT_EQ(QApplication::topLevelWidgets().count(settings), 1);
}

}  // namespace
