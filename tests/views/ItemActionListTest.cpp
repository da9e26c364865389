// The one list of item actions: which actions each place offers, in which
// order, with which words and whether each is enabled.
#include "views/ItemActionList.h"

#include "model/scan/FileNode.h"
#include "support/TreeBuilder.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {
using K = ItemActionKind;

// Keeps the order of the list, so comparing the result with an expected vector checks the sequence
// of actions as well as which ones are there. An empty list gives an empty vector, which is what
// the rows with {} expect.
std::vector<K> kindsOf(const QList<ItemAction>& actions)
{
    std::vector<K> out;
    for (const ItemAction& a : actions)
        out.push_back(a.kind);
    return out;
}

// One folder A with two files, plus an entry beside it that stands for no real file. The builder
// has a default member initializer, so it is ready before the constructor body adds files to it.
struct ListTree {
    ListTree()
    {
        b.file("A/x", 10);
        b.file("A/y", 20);
        hidden = b.file("Other volumes", 10);
        // The builder makes an ordinary file node, so the flag that turns it into a synthetic one
        // is set by hand, before the tree is finished.
        hidden->setIsSynthetic(true);
        b.finish();
    }
    TreeBuilder b{QStringLiteral("/home/me")};
    FileNode* hidden = nullptr;
};
}  // namespace

TEST(ItemActionList, ChartMenuForTheHoveredItem)
{
    ListTree t;
    FileNode* a = t.b.find("A");
    FileNode* x = t.b.find("A/x");
    struct Case {
        const char* what;
        const FileNode* hovered;
        const FileNode* focus;
        bool goUp;
        std::vector<K> kinds;
    } cases[] = {
        {"sunburst, item at the root", x, t.b.root, false, {K::ShowInFileManager, K::Collect}},
        {"sunburst below the root: no Go Up", x, a, false, {K::ShowInFileManager, K::Collect}},
        {"sunburst, nothing hovered", nullptr, a, false, {}},
        {"synthetic item", t.hidden, t.b.root, false, {}},
        {"treemap at the root, nothing hovered", nullptr, t.b.root, true, {}},
        {"treemap below the root, nothing hovered", nullptr, a, true, {K::Separator, K::GoUp}},
        {"treemap below the root, item", x, a, true, {K::ShowInFileManager, K::Collect, K::Separator, K::GoUp}},
    };
    // Go Up needs two facts together: the place offers it, and the focus lies below the root. With
    // focus A and goUp false there is no Go Up; with the root as focus and goUp true there is none
    // either.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemFacts facts;
        facts.focus = c.focus;
        facts.offerGoUp = c.goUp;
        EXPECT_EQ(kindsOf(itemActions(c.hovered, ItemContext::Chart, facts)), c.kinds);
    }
    ItemFacts facts;
    facts.focus = a;
    facts.offerGoUp = true;
    // The separator takes a place in the list: 0 is Show, 1 is Collect, 2 is the separator and 3
    // is Go Up. That is why the texts are read at 0, 1 and 3.
    const auto entries = itemActions(x, ItemContext::Chart, facts);
    EXPECT_EQ(entries[0].text, QStringLiteral("Show \u201Cx\u201D in Folder"));
    EXPECT_EQ(entries[1].text, QStringLiteral("Add \u201Cx\u201D to delete list"));
    EXPECT_EQ(entries[3].text, "Go Up");
}

TEST(ItemActionList, RowsPopoverAndTrashBar)
{
    ListTree t;
    FileNode* a = t.b.find("A");
    FileNode* x = t.b.find("A/x");
    const ItemFacts none;
    ItemFacts listed;
    listed.onDeleteList = true;
    // The same facts go to a file row and a folder row below. The file gains KeepSmall and the
    // folder does not, so the node's own kind counts as well as the flag.
    ItemFacts keepSmall;
    keepSmall.canKeepSmall = true;
    struct Case {
        const char* what;
        const FileNode* node;
        ItemContext context;
        ItemFacts facts;
        std::vector<K> kinds;
        std::vector<bool> enabled;
    } cases[] = {
        {"row", x, ItemContext::FileListRow, none,
         {K::Explain, K::ShowInFileManager, K::Separator, K::Collect}, {true, true, true, true}},
        {"row on the delete list", x, ItemContext::FileListRow, listed,
         {K::Explain, K::ShowInFileManager, K::Separator, K::Collect}, {true, true, true, false}},
        {"file row with the prevent sheet", x, ItemContext::FileListRow, keepSmall,
         {K::Explain, K::ShowInFileManager, K::Separator, K::Collect, K::KeepSmall}, {true, true, true, true, true}},
        {"folder row with the prevent sheet", a, ItemContext::FileListRow, keepSmall,
         {K::Explain, K::ShowInFileManager, K::Separator, K::Collect}, {true, true, true, true}},
        {"synthetic row: only the explanation", t.hidden, ItemContext::FileListRow, none, {K::Explain}, {true}},
        {"search row", x, ItemContext::SearchRow, none,
         {K::ShowInChart, K::ShowInFileManager, K::Collect}, {true, true, true}},
        {"synthetic search row", t.hidden, ItemContext::SearchRow, none,
         {K::ShowInChart, K::ShowInFileManager, K::Collect}, {true, false, false}},
        {"search row on the delete list", x, ItemContext::SearchRow, listed,
         {K::ShowInChart, K::ShowInFileManager, K::Collect}, {true, true, false}},
        {"popover", x, ItemContext::VerdictPopover, none,
         {K::ShowInChart, K::ShowInFileManager, K::Collect}, {true, true, true}},
        {"popover, already on the delete list", x, ItemContext::VerdictPopover, listed,
         {K::ShowInChart, K::ShowInFileManager}, {true, true}},
        {"dropped on the Trash bar", x, ItemContext::TrashBar, none, {K::Collect}, {true}},
        {"nothing", nullptr, ItemContext::FileListRow, none, {}, {}},
    };
    // Being on the delete list shows in two ways: rows and search rows keep Collect but disable
    // it, while the popover leaves it out.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<ItemAction> actions = itemActions(c.node, c.context, c.facts);
        EXPECT_EQ(kindsOf(actions), c.kinds);
        std::vector<bool> enabled;
        for (const ItemAction& act : actions)
            enabled.push_back(act.enabled);
        // One flag per entry, separators included. A file row therefore expects four flags for
        // three real actions, with the separator's flag true.
        EXPECT_EQ(enabled, c.enabled);
    }
}
