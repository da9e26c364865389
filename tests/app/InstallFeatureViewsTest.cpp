// The areas plug their views in through the one installed set: the side
// panel's add-on tab, the Shrink panel's folders and duplicates tabs and the explanation
// of an item are made by their areas' makers, and without a maker each says
// plainly that it is not available.
#include "app/InstallFeatureViews.h"
#include "app/RealServices.h"
#include "model/state/AppState.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"
#include "views/FeatureViews.h"
#include "views/addons/AddonTabsPanel.h"
#include "views/advisor/ExplainView.h"
#include "views/duplicates/CompressFoldersView.h"
#include "views/duplicates/DuplicatesPanel.h"
#include "views/results/ResultsActions.h"
#include "views/results/SidePanel.h"
#include "views/shrink/ShrinkPanel.h"
#include "views/style/EmptyState.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace korvane;

namespace {
struct InstalledViews : ::testing::Test {
    std::unique_ptr<AppState> app;
    test::TreeBuilder tree{QStringLiteral("/home/u")};
    FileNode* item = tree.file(QStringLiteral("Downloads/a.bin"), 100);
    void SetUp() override
    {
        StateServices s = realServices();
        s.listVolumes = [] { return QList<VolumeInfo>{}; };
        s.makeBackend = [] { return std::unique_ptr<AIBackend>(); };
        s.runEvictionLoop = false;
        s.arguments = {"korvane"};
        app = std::make_unique<AppState>(s);
    }
    void TearDown() override { FeatureViews::installed() = {}; }

    QStringList emptyTitles(QWidget& w) const
    {
        QStringList titles;
        for (EmptyState* e : w.findChildren<EmptyState*>())
            titles << e->titleLabel()->text();
        return titles;
    }
};
}  // namespace

TEST_F(InstalledViews, EachAreaMakesItsOwnPartOfTheResultsScreen)
{
    FeatureViews::installed() = {};
    installFeatureViews(FeatureViews::installed());
    const FeatureViews& views = FeatureViews::installed();
    ASSERT_TRUE(views.compressFoldersPanel && views.duplicatesPanel && views.explainView &&
                views.sidePanels.count(PanelTab::Addons));

    SidePanel side(*app);
    EXPECT_NE(qobject_cast<AddonTabsPanel*>(side.panel(PanelTab::Addons)), nullptr);
    ShrinkPanel shrink(*app);
    EXPECT_EQ(shrink.findChildren<CompressFoldersView*>().size(), 1);
    EXPECT_EQ(shrink.findChildren<DuplicatesPanel*>().size(), 1);
    for (const QString& title : emptyTitles(shrink))
        EXPECT_FALSE(title.contains(QStringLiteral("available yet"))) << title.toStdString();
    std::unique_ptr<QWidget> explain(ResultsActions::defaults(*app)->makeExplainView(item, nullptr));
    EXPECT_NE(qobject_cast<ExplainView*>(explain.get()), nullptr);
}

TEST_F(InstalledViews, WithoutTheAreasMakersTheirPlacesSayTheyAreNotAvailable)
{
    FeatureViews::installed() = {};
    SidePanel side(*app);
    auto* addons = qobject_cast<EmptyState*>(side.panel(PanelTab::Addons));
    ASSERT_NE(addons, nullptr);
    EXPECT_EQ(addons->titleLabel()->text(), QStringLiteral("No add-on tabs"));
    ShrinkPanel shrink(*app);
    EXPECT_TRUE(shrink.findChildren<CompressFoldersView*>().isEmpty());
    EXPECT_TRUE(shrink.findChildren<DuplicatesPanel*>().isEmpty());
    EXPECT_TRUE(emptyTitles(shrink).contains(QStringLiteral("Folder compression isn't available yet")));
    EXPECT_TRUE(emptyTitles(shrink).contains(QStringLiteral("Duplicates aren't available yet")));
    std::unique_ptr<QWidget> explain(ResultsActions::defaults(*app)->makeExplainView(item, nullptr));
    auto* missing = qobject_cast<EmptyState*>(explain.get());
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->titleLabel()->text(), QStringLiteral("Explanations aren't available yet"));
}
