// Focus moves, the hover reset that goes with them, lookup by path, the
// membership test and the jump to the Apps tab.
#include "StateTestSupport.h"
#include "support/TreeBuilder.h"
#include "model/apps/AppsState.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {
// Counts change notices per observable value.
struct Notices {
    explicit Notices(AppState& state)
    {
        QObject::connect(&state, &StateNotifier::changed, &state,
                         [this](const StateValueBase* which) { ++counts[which]; });
    }
    int of(const StateValueBase& v) const { return counts.value(&v); }
    QHash<const StateValueBase*, int> counts;
};
}  // namespace

TEST(AppStateNavigation, ZoomAndGoUpMoveTheFocusAndClearTheHover)
{
    TreeBuilder b("/r");
    FileNode* file = b.file("a/b/file", 5);
    FileNode* emptyDir = b.dir("a/empty");
    b.finish();
    FileNode* a = b.find("a");
    FileNode* ab = b.find("a/b");
    StateFakes fakes;
    AppState state(fakeServices(fakes));

    // Before any scan nothing moves.
    state.goUp();
    EXPECT_EQ(state.focus(), nullptr);

    state.setTree(b.tree, b.root);
    state.focus.set(b.root);
    state.hovered.set(file);
    state.zoom(file);  // a file
    state.zoom(emptyDir);  // a folder without children
    EXPECT_EQ(state.focus(), b.root);
    EXPECT_EQ(state.hovered(), file);

    state.goUp();  // the root has no parent
    EXPECT_EQ(state.focus(), b.root);
    EXPECT_EQ(state.hovered(), file);

    state.zoom(ab);
    EXPECT_EQ(state.focus(), ab);
    EXPECT_EQ(state.hovered(), nullptr);

    state.hovered.set(file);
    state.goUp();
    EXPECT_EQ(state.focus(), a);
    EXPECT_EQ(state.hovered(), nullptr);

    // Zooming into the focus again tells nobody about the focus, but still
    // clears the hover.
    Notices notices(state);
    state.hovered.set(file);
    state.zoom(a);
    EXPECT_EQ(notices.of(state.focus), 0);
    EXPECT_EQ(state.hovered(), nullptr);
}

TEST(AppStateNavigation, LookupByPathFollowsOnlyExactComponents)
{
    struct Case {
        const char* rootPath;
        const char* lookup;
        const char* expected;  // relative path of the node found, or null for none
    };
    const Case cases[] = {
        {"/", "/", ""},
        {"/", "/Users", "Users"},
        {"/", "/Users/anna/notes.txt", "Users/anna/notes.txt"},
        {"/Volumes/Data", "/Volumes/Data", ""},
        {"/Volumes/Data", "/Volumes/Data/", ""},
        {"/Volumes/Data", "/Volumes/DataBackup/x", nullptr},
        {"/Volumes/Data", "/Volumes/Data//a///b", "a/b"},
        {"/Volumes/Data", "/Volumes/Data/A/B", nullptr},  // letter case differs
        {"/Volumes/Data", "/Volumes/Data/a/./b", nullptr},
        {"/Volumes/Data", "/Volumes/Data/a/b/c", nullptr},  // below a file
        {"/Volumes/Data", "/Volumes", nullptr},
        {"/Volumes/Data", "relative/a", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rootPath) + " " + c.lookup);
        TreeBuilder b(QString::fromUtf8(c.rootPath));
        b.file("Users/anna/notes.txt", 4);
        b.file("a/b", 7);
        b.file("a/bb", 9);
        b.finish();
        StateFakes fakes;
        AppState state(fakeServices(fakes));
        EXPECT_EQ(state.node(QString::fromUtf8(c.lookup)), nullptr);  // no tree yet
        state.setTree(b.tree, b.root);
        FileNode* found = state.node(QString::fromUtf8(c.lookup));
        if (c.expected)
            EXPECT_EQ(found, b.find(QString::fromUtf8(c.expected)));
        else
            EXPECT_EQ(found, nullptr);
    }
}

TEST(AppStateNavigation, MembershipEndsWhenTheParentNoLongerListsTheNode)
{
    TreeBuilder b("/r");
    FileNode* keep = b.file("d/keep", 5);
    FileNode* gone = b.file("d/gone", 3);
    FileNode* below = b.file("d/sub/x", 1);
    b.finish();
    FileNode* d = b.find("d");
    StateFakes fakes;
    AppState state(fakeServices(fakes));
    state.setTree(b.tree, b.root);
    EXPECT_TRUE(state.isInTree(b.root));
    EXPECT_TRUE(state.isInTree(below));

    // The list is replaced without `gone`; its parent link stays behind.
    {
        std::unique_lock lock(b.tree->mutex());
        std::vector<FileNode*> kids;
        for (FileNode* k : d->children())
            if (k != gone)
                kids.push_back(k);
        b.tree->setChildren(d, kids);
    }
    EXPECT_EQ(gone->parent, d);
    EXPECT_FALSE(state.isInTree(gone));
    EXPECT_TRUE(state.isInTree(keep));

    // A new scan replaces the root: every node of the old tree is out.
    TreeBuilder other("/r");
    other.file("d/keep", 5);
    other.finish();
    state.setTree(other.tree, other.root);
    EXPECT_FALSE(state.isInTree(keep));
    EXPECT_FALSE(state.isInTree(b.root));
    EXPECT_TRUE(state.isInTree(other.root));
}

TEST(AppStateNavigation, ShowInAppsSelectsTheTabAndRemembersTheItem)
{
    TreeBuilder b("/r");
    FileNode* app = b.file("Applications/Tool.app/bin", 5);
    b.finish();
    StateFakes fakes;
    AppState state(fakeServices(fakes));
    state.setTree(b.tree, b.root);

    state.apps().showInApps(app);
    EXPECT_EQ(state.panelTab(), PanelTab::Apps);
    EXPECT_EQ(state.apps().appsFocus(), std::optional<QString>(QStringLiteral("/r/Applications/Tool.app/bin")));

    // Already on the tab with the list loaded: only the item changes.
    state.apps().appsDidRun.set(true);
    Notices notices(state);
    state.apps().showInApps(b.find("Applications"));
    EXPECT_EQ(notices.of(state.panelTab), 0);
    EXPECT_EQ(notices.of(state.apps().appsFocus), 1);
    EXPECT_EQ(state.apps().appsFocus(), std::optional<QString>(QStringLiteral("/r/Applications")));
}
