// The cached sunburst layout of the focus with its colours, and the
// side-panel tabs with the Shrink comparison.
#include "StateTestSupport.h"
#include "model/addons/AddonHost.h"
#include "model/charts/SunburstLayout.h"
#include "model/charts/TreemapLayout.h"
#include "model/cloud/CloudState.h"
#include "model/shrink/ShrinkState.h"
#include "support/TreeBuilder.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {
// The state is declared after the tree and the fakes, so it is made when they exist and destroyed
// before them. The focus is set by hand because the colours come from the layout of the focus.
struct LayoutFixture {
    LayoutFixture()
    {
        big = b.file("big/inner/deep/a/b/c/d/seventh", 1000000);  // seven levels below the root
        b.file("mid/file", 500000);
        tiny = b.file("mid/zz-tiny", 1);  // far too thin for its own slice
        b.finish();
        state.setTree(b.tree, b.root);
        state.focus.set(b.root);
    }
    TreeBuilder b{QStringLiteral("/r")};
    StateFakes fakes;
    AppState state{fakeServices(fakes)};
    FileNode* big = nullptr;
    FileNode* tiny = nullptr;
};
}  // namespace

TEST(AppStateLayout, OneEntryCacheKeyedOnFocusTreeAndColourVersions)
{
    LayoutFixture f;
    const auto first = f.state.layout(f.b.root);
    // The results are compared as handles, so equality means the very same layout and not just
    // equal content.
    EXPECT_EQ(f.state.layout(f.b.root), first);  // no change: the same layout

    f.state.treeVersion.set(f.state.treeVersion() + 1);  // a clean below the focus
    const auto afterClean = f.state.layout(f.b.root);
    EXPECT_NE(afterClean, first);

    // Alternating focus rebuilds each time.
    FileNode* mid = f.b.find("mid");
    const auto ofMid = f.state.layout(mid);
    EXPECT_NE(ofMid, afterClean);
    // The focus and the versions are those of `afterClean`, yet a new layout comes back, because
    // asking for `mid` took the only slot.
    EXPECT_NE(f.state.layout(f.b.root), afterClean);
}

TEST(AppStateLayout, AddonColoursReachTheChartAndTheList)
{
    LayoutFixture f;
    FileNode* mid = f.b.find("mid");
    // Read before the merge, so the test also shows that a colour already handed out does not stay
    // in force afterwards.
    const QColor standard = f.state.color(mid);
    const QColor pink = QColor::fromRgb(0xE4, 0x60, 0x9B);
    f.state.addons().mergeColors({{mid, pink}, {f.b.find("big"), QColor()}});  // the invalid one is skipped
    const auto layout = f.state.layout(f.b.root);
    EXPECT_EQ(f.state.color(mid), pink);
    EXPECT_NE(standard, pink);
    // Without this flag the test would pass if `mid` had no segment and the loop compared nothing.
    bool drawn = false;
    for (const SunSegment& s : layout->segments)
        if (s.node == mid) {
            EXPECT_EQ(s.color, pink);
            drawn = true;
        }
    EXPECT_TRUE(drawn);
    // The entry without a valid colour must not blank the folder: it still has the colour of its
    // own segment.
    EXPECT_NE(f.state.color(f.b.find("big")), AppState::noSegmentColor());
}

TEST(AppStateLayout, ItemsWithoutASegmentAreLightGrey)
{
    LayoutFixture f;
    EXPECT_EQ(f.state.color(f.b.root), AppState::noSegmentColor());  // the centre
    EXPECT_EQ(f.state.color(f.big), AppState::noSegmentColor());      // seven levels down
    EXPECT_EQ(f.state.color(f.tiny), AppState::noSegmentColor());     // lumped into a rest segment
    EXPECT_NE(f.state.color(f.b.find("big")), AppState::noSegmentColor());

    StateFakes fakes;
    AppState empty(fakeServices(fakes));
    // The node belongs to another state's tree. With no focus there is no layout to look in, so
    // the answer is the standard grey and not the colour for items without a segment.
    EXPECT_EQ(empty.color(f.b.root), AppState::standardGray());  // no focus
}

TEST(AppStateLayout, ClearingTheResultsEmptiesBothCaches)
{
    LayoutFixture f;
    const auto before = f.state.layout(f.b.root);
    // This cache is reached through the class and not through the state, yet the reset has to
    // empty it too.
    auto treemap = TreemapLayout::cached(f.b.tree, f.b.root, QSizeF(300, 200), 0);
    std::weak_ptr<const TreemapLayout> held = treemap;
    // Drops the test's own hold, so that the cache slot is the last owner and `held` shows whether
    // the reset emptied it.
    treemap.reset();
    f.state.backToStart();
    EXPECT_TRUE(held.expired());  // the treemap slot let go
    EXPECT_EQ(f.state.phase(), Phase::Start);
    EXPECT_EQ(f.state.root(), nullptr);
    EXPECT_EQ(f.state.focus(), nullptr);
}

TEST(AppStatePanelTabs, OfferedTabsFollowTheScanAndTheAddonTabs)
{
    StateFakes fakes;
    AppState state(fakeServices(fakes));
    const QList<PanelTab> disk{PanelTab::Glance, PanelTab::Cleanup, PanelTab::Shrink, PanelTab::BigOld,
                               PanelTab::Apps};
    EXPECT_EQ(state.panelTabs(), disk);

    CloudDrive drive;
    drive.id = QStringLiteral("cloud");
    state.cloud().cloudDrive.set(drive);
    EXPECT_FALSE(state.panelTabs().contains(PanelTab::Apps));

    state.addons().addTab(AddonTab{QStringLiteral("a:k"), QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("Mine"), {}, {}});
    EXPECT_EQ(state.panelTabs().last(), PanelTab::Addons);
    // Removal goes by the add-on's id, the second field above, and not by the tab's own id "a:k".
    // With no add-on tab left, the Addons tab is no longer offered.
    state.addons().remove(QStringLiteral("a"));
    EXPECT_FALSE(state.panelTabs().contains(PanelTab::Addons));

    // A selected tab that is no longer offered stays selected.
    state.panelTab.set(PanelTab::Apps);
    // The cloud drive is still set, so Apps is not among the offered tabs at this point.
    EXPECT_EQ(state.panelTab(), PanelTab::Apps);
}

TEST(AppStatePanelTabs, ComparisonOnlyForVideoAndPhotoFilesThatWouldShrink)
{
    TreeBuilder b("/r");
    FileNode* v = b.file("v.mov", 100);
    FileNode* p1 = b.file("p1.jpg", 100);
    FileNode* p2 = b.file("p2.jpg", 100);
    b.finish();
    StateFakes fakes;
    AppState state(fakeServices(fakes));
    // The id is the one ShrinkEntry gives itself. The copies in shrinkItems keep it, so a case can
    // name the entry it expects.
    auto entry = [&](FileNode* n, ShrinkInfo::Kind kind, bool online) {
        ShrinkEntry e;
        e.node = n;
        e.tree = b.tree;
        e.info.kind = kind;
        e.info.onlineOnly = online;
        return e;
    };
    // Nothing is estimated to save space yet, so only online-only files
    // (which need no estimate) qualify.
    const ShrinkEntry offlinePhoto = entry(p1, ShrinkInfo::Kind::Photo, false);
    const ShrinkEntry onlinePhoto = entry(p2, ShrinkInfo::Kind::Photo, true);
    const ShrinkEntry onlineVideo = entry(v, ShrinkInfo::Kind::Video, true);
    // The offline photo comes before the online one, so simply taking the first photo would give
    // the wrong entry.
    state.shrink().shrinkItems.set({offlinePhoto, onlineVideo, onlinePhoto});

    struct Case {
        PanelTab panel;
        ShrinkTab tab;
        std::optional<QUuid> picked;
        std::optional<QUuid> expected;
    };
    const ShrinkTab video{ShrinkTab::Part::Files, ShrinkInfo::Kind::Video};
    const ShrinkTab photo{ShrinkTab::Part::Files, ShrinkInfo::Kind::Photo};
    const ShrinkTab audio{ShrinkTab::Part::Files, ShrinkInfo::Kind::Audio};
    const Case cases[] = {
        {PanelTab::Shrink, video, std::nullopt, onlineVideo.id},
        {PanelTab::Glance, video, std::nullopt, std::nullopt},
        {PanelTab::Shrink, audio, std::nullopt, std::nullopt},
        {PanelTab::Shrink, {ShrinkTab::Part::Folders}, std::nullopt, std::nullopt},
        {PanelTab::Shrink, {ShrinkTab::Part::Duplicates}, std::nullopt, std::nullopt},
        // The picked photo would save nothing: the first that would is shown.
        {PanelTab::Shrink, photo, offlinePhoto.id, onlinePhoto.id},
        {PanelTab::Shrink, photo, onlinePhoto.id, onlinePhoto.id},
    };
    for (const Case& c : cases) {
        // One state serves all cases, so all three inputs are set each time; a pick left over from
        // the case before could change the result.
        state.panelTab.set(c.panel);
        state.shrink().shrinkTab.set(c.tab);
        state.shrink().shrinkPreviewID.set(c.picked);
        const auto shown = state.shrink().shrinkCompareEntry();
        EXPECT_EQ(shown ? std::optional<QUuid>(shown->id) : std::nullopt, c.expected)
            << int(c.panel) << " " << int(c.tab.part) << " " << int(c.tab.kind);
    }
}
