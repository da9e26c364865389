// The Apps panel and the uninstall sheet as widgets over a state whose lists
// are set by hand: the three states, the counts, focusing one app (filter,
// mark, the delayed scroll), the leftover footer while a clean runs, and the
// sheet's ticks, totals and enablement.
#include "../../model/state/StateTestSupport.h"
#include "model/apps/AppsState.h"
#include "model/cleanup/RunningApps.h"
#include "model/scan/Fmt.h"
#include "model/state/StateTypes.h"
#include "model/trash/TrashState.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"
#include "views/apps/AppRows.h"
#include "views/apps/AppsPanel.h"
#include "views/apps/UninstallSheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace korvane {
namespace {

namespace R = AppsPanelRules;

struct PanelFixture : ::testing::Test {
    test::StateFakes fakes;
    std::unique_ptr<AppState> state;
    std::unique_ptr<test::TreeBuilder> b;
    QString home;

    void SetUp() override
    {
        RunningApps::setSource([] { return RunningApps(); });
        state = std::make_unique<AppState>(test::fakeServices(fakes));
        home = test::home();
        b = std::make_unique<test::TreeBuilder>(home);
    }
    void TearDown() override
    {
        state.reset();
        RunningApps::setSource({});
    }
    // `count` AppImages in ~/Applications, the first used a year ago.
    QList<InstalledApp> makeApps(int count)
    {
        QList<InstalledApp> apps;
        for (int i = 0; i < count; ++i) {
            FileNode* n = b->file(QStringLiteral("Applications/App%1.AppImage").arg(i), 1000000 - i);
            InstalledApp a;
            a.node = n;
            a.tree = b->tree;
            a.name = QStringLiteral("App%1").arg(i);
            a.bundleID = a.name.toLower();
            a.kind = AppKind::AppImage;
            if (i == 0)
                a.lastOpened = double(QDateTime::currentSecsSinceEpoch()) - 365 * 86400.0;
            apps.append(a);
        }
        FileNode* root = b->finish();
        state->setTree(b->tree, root);
        for (InstalledApp& a : apps)
            a.path = a.node->path();
        return apps;
    }
    void loaded(const QList<InstalledApp>& apps, const QList<AppLeftover>& leftovers = {})
    {
        state->apps().apps.set(apps);
        state->apps().appLeftovers.set(leftovers);
        state->apps().appsDidRun.set(true);
    }
};

TEST_F(PanelFixture, StatesFollowTheScanAndTheLoad)
{
    AppsPanel panel(*state);
    EXPECT_EQ(panel.shownState(), R::PanelState::ScanFirst);  // no scan
    const QList<InstalledApp> apps = makeApps(3);
    EXPECT_EQ(panel.shownState(), R::PanelState::Loading);  // not loaded yet
    state->apps().appsLoading.set(true);
    EXPECT_EQ(panel.shownState(), R::PanelState::Loading);
    state->apps().appsLoading.set(false);
    loaded(apps);
    EXPECT_EQ(panel.shownState(), R::PanelState::Lists);

    // Starts on "Not used in 6 months": only App0 was used long ago.
    EXPECT_EQ(panel.filter(), R::Filter::Unused);
    EXPECT_EQ(panel.rows().size(), 1);
    EXPECT_EQ(panel.picker()->itemText(0), QStringLiteral("Not used in 6 months (1)"));
    EXPECT_EQ(panel.picker()->itemText(1), QStringLiteral("All apps (3)"));
    EXPECT_EQ(panel.picker()->itemText(2), QStringLiteral("Left by removed apps (0)"));
    panel.setFilter(R::Filter::All);
    EXPECT_EQ(panel.rows().size(), 3);
    EXPECT_FALSE(panel.footerButton()->isVisibleTo(&panel));
    panel.setFilter(R::Filter::Leftovers);
    EXPECT_TRUE(panel.rows().isEmpty());
    EXPECT_TRUE(panel.footerButton()->isVisibleTo(&panel));
    EXPECT_EQ(panel.footerButton()->text(), QStringLiteral("Tick what you want to remove"));
    EXPECT_FALSE(panel.footerButton()->isEnabled());
}

TEST_F(PanelFixture, AScanWithoutHomeOrAppRootsAsksForAScan)
{
    test::TreeBuilder other(test::makeTempDir(QStringLiteral("elsewhere")));
    other.file(QStringLiteral("a.txt"), 10);
    state->setTree(other.tree, other.finish());
    state->apps().appsDidRun.set(true);
    AppsPanel panel(*state);
    EXPECT_EQ(panel.shownState(), R::PanelState::ScanFirst);
}

TEST_F(PanelFixture, AFocusedAppSwitchesToAllMarksItsRowAndScrollsToIt)
{
    const QList<InstalledApp> apps = makeApps(40);
    loaded(apps);
    AppsPanel panel(*state);
    panel.resize(320, 400);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, 20000));
    EXPECT_EQ(panel.filter(), R::Filter::Unused);

    state->apps().appsFocus.set(apps[35].path);
    EXPECT_EQ(panel.filter(), R::Filter::All);
    int marked = 0;
    for (QWidget* row : panel.rows())
        marked += static_cast<AppRow*>(row)->marked() ? 1 : 0;
    EXPECT_EQ(marked, 1);
    EXPECT_TRUE(static_cast<AppRow*>(panel.rows()[35])->marked());
    EXPECT_EQ(panel.list()->verticalScrollBar()->value(), 0);  // not yet: it waits a moment
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.list()->verticalScrollBar()->value() > 0; }, 20000));

    // A focus that names no listed app: still "All apps", nothing marked.
    panel.setFilter(R::Filter::Unused);
    EXPECT_FALSE(state->apps().appsFocus().has_value());  // leaving "All apps" lets go
    state->apps().appsFocus.set(QStringLiteral("/nowhere/App.AppImage"));
    EXPECT_EQ(panel.filter(), R::Filter::All);
    for (QWidget* row : panel.rows())
        EXPECT_FALSE(static_cast<AppRow*>(row)->marked());
}

// Leaving the tab discards the chosen filter, and so does a new scan: the
// next visit starts on "Not used in 6 months", unless an app was asked for.
TEST_F(PanelFixture, LeavingTheTabOrANewScanStartsTheFilterAfresh)
{
    const QList<InstalledApp> apps = makeApps(3);
    loaded(apps);
    state->panelTab.set(PanelTab::Apps);
    AppsPanel panel(*state);
    panel.setFilter(R::Filter::Leftovers);
    state->panelTab.set(PanelTab::Cleanup);
    EXPECT_EQ(panel.filter(), R::Filter::Unused);
    state->panelTab.set(PanelTab::Apps);
    EXPECT_EQ(panel.filter(), R::Filter::Unused);
    EXPECT_EQ(panel.picker()->currentIndex(), 0);
    EXPECT_EQ(panel.rows().size(), 1);
    EXPECT_FALSE(panel.footerButton()->isVisibleTo(&panel));

    // Scan Again: the apps are found anew, the filter starts over.
    panel.setFilter(R::Filter::Leftovers);
    state->apps().reset();
    loaded(apps);
    EXPECT_EQ(panel.filter(), R::Filter::Unused);
    EXPECT_EQ(panel.picker()->currentIndex(), 0);

    // A focus outlives the visit: the next one shows it under "All apps".
    state->apps().appsFocus.set(apps[2].path);
    panel.show();
    EXPECT_EQ(panel.filter(), R::Filter::All);
    panel.hide();
    state->panelTab.set(PanelTab::Glance);
    EXPECT_EQ(state->apps().appsFocus(), apps[2].path);
    state->panelTab.set(PanelTab::Apps);
    panel.show();
    EXPECT_EQ(panel.filter(), R::Filter::All);
}

// In a narrow panel the line of what an app keeps wraps; it is never cut.
TEST_F(PanelFixture, WhatAnAppKeepsWrapsInsteadOfBeingCut)
{
    QList<InstalledApp> apps = makeApps(1);
    apps[0].files = {{b->tree->makeNode(QStringLiteral("app0"), 642'000'000, true, 0), QStringLiteral("App data"),
                      home + QStringLiteral("/.local/share/app0")}};
    AppRow row(*state, apps[0], false, {});
    row.resize(300, row.heightForWidth(300));
    row.show();
    auto* keeps = row.findChild<QLabel*>(QStringLiteral("keeps"));
    ASSERT_TRUE(keeps);
    EXPECT_EQ(keeps->text(), R::keepsLine(apps[0]));
    EXPECT_GE(keeps->height(), keeps->heightForWidth(keeps->width()));
    EXPECT_GT(keeps->height(), keeps->fontMetrics().lineSpacing() + 2);  // on two lines at this width
}

// A long list makes its rows as they scroll into view.
TEST_F(PanelFixture, RowsAreMadeAsTheyScrollIn)
{
    const QList<InstalledApp> apps = makeApps(100);
    loaded(apps);
    AppsPanel panel(*state);
    panel.setFilter(R::Filter::All);
    panel.resize(320, 500);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, 20000));
    EXPECT_EQ(panel.rows().size(), AppsPanel::kRowBatch);
    EXPECT_EQ(panel.picker()->itemText(1), QStringLiteral("All apps (100)"));
    QScrollBar* bar = panel.list()->verticalScrollBar();
    while (panel.rows().size() < 100) {
        const qsizetype made = panel.rows().size();
        // Once the list has laid out what it holds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > bar->value(); }, 20000));
        bar->setValue(bar->maximum());
        ASSERT_GT(panel.rows().size(), made);
    }
    EXPECT_EQ(static_cast<AppRow*>(panel.rows().last())->item().path, apps.last().path);
}

TEST_F(PanelFixture, LeftoverTicksSurviveFiltersAndTheFooterWaitsForTheClean)
{
    const QList<InstalledApp> apps = makeApps(1);
    auto tree = b->tree;
    AppLeftover one{QStringLiteral("org.gone.one"),
                    {{tree->makeNode(QStringLiteral("org.gone.one"), 1000000, true, 0), QStringLiteral("Settings"), home + QStringLiteral("/.config/org.gone.one")}},
                    tree};
    AppLeftover two{QStringLiteral("org.gone.two"),
                    {{tree->makeNode(QStringLiteral("org.gone.two"), 500000, true, 0), QStringLiteral("App data"), home + QStringLiteral("/.var/app/org.gone.two")}},
                    tree};
    loaded(apps, {one, two});
    AppsPanel panel(*state);
    panel.setFilter(R::Filter::Leftovers);
    ASSERT_EQ(panel.rows().size(), 2);
    static_cast<LeftoverRow*>(panel.rows()[0])->tick()->setChecked(true);
    static_cast<LeftoverRow*>(panel.rows()[1])->tick()->setChecked(true);
    EXPECT_EQ(state->apps().appLeftoverSelected(), (QSet<QString>{QStringLiteral("org.gone.one"), QStringLiteral("org.gone.two")}));
    EXPECT_EQ(panel.footerButton()->text(), QStringLiteral("Move 2 to the Trash · ") + Fmt::bytes(1500000));
    EXPECT_TRUE(panel.footerButton()->isEnabled());
    state->trash().cleaning.set(true);
    EXPECT_FALSE(panel.footerButton()->isEnabled());
    state->trash().cleaning.set(false);
    EXPECT_TRUE(panel.footerButton()->isEnabled());

    panel.setFilter(R::Filter::All);
    panel.setFilter(R::Filter::Leftovers);
    EXPECT_TRUE(static_cast<LeftoverRow*>(panel.rows()[0])->tick()->isChecked());
    auto* row = static_cast<LeftoverRow*>(panel.rows()[1]);
    EXPECT_EQ(row->filesButton()->text(), QStringLiteral("1 file: App data"));
    row->filesButton()->click();
    EXPECT_EQ(row->filesButton()->text(), QStringLiteral("Hide files"));
}

TEST_F(PanelFixture, TheSheetTicksTotalsAndAnOpenApp)
{
    QList<InstalledApp> apps = makeApps(1);
    InstalledApp wallet = apps[0];
    wallet.name = QStringLiteral("Wallet");
    auto tree = b->tree;
    wallet.files = {{tree->makeNode(QStringLiteral("d"), 5000, true, 0), QStringLiteral("App data"), home + QStringLiteral("/.local/share/Wallet")},
                    {tree->makeNode(QStringLiteral("c"), 300, true, 0), QStringLiteral("Cache"), home + QStringLiteral("/.cache/Wallet")}};
    QWidget host;
    {
        UninstallSheet sheet(*state, wallet, &host);
        ASSERT_EQ(sheet.ticks().size(), 2);
        // The app itself: the same kind of box as its files, ticked for good.
        auto* itself = sheet.findChild<QCheckBox*>(QStringLiteral("appItself"));
        ASSERT_TRUE(itself);
        EXPECT_TRUE(itself->isChecked());
        EXPECT_FALSE(itself->isEnabled());
        // Everything it keeps starts unticked: its data stays unless ticked.
        EXPECT_FALSE(sheet.ticks()[0]->isChecked());
        EXPECT_FALSE(sheet.ticks()[1]->isChecked());
        EXPECT_EQ(sheet.removeButton()->text(), QStringLiteral("Move to Trash · ") + Fmt::bytes(1000000));
        sheet.ticks()[1]->setChecked(true);
        EXPECT_EQ(sheet.removeButton()->text(), QStringLiteral("Move to Trash · ") + Fmt::bytes(1000000 + 300));
        EXPECT_TRUE(sheet.removeButton()->isEnabled());
        state->trash().cleaning.set(true);
        EXPECT_FALSE(sheet.removeButton()->isEnabled());
        state->trash().cleaning.set(false);
        EXPECT_TRUE(sheet.removeButton()->isEnabled());
    }
    // While the app runs the button stays off.
    const QString path = wallet.path;
    RunningApps::setSource([path] { return RunningApps({{QString(), QStringLiteral("Wallet"), path}}); });
    UninstallSheet open(*state, wallet, &host);
    EXPECT_FALSE(open.removeButton()->isEnabled());
}

}  // namespace
}  // namespace korvane
