#pragma once
// The one list of actions on an item, for every place that offers them: a
// file list row (and a search result row), the charts' context menu, the
// verdict popover's row of links and a node dropped on the Trash bar.
// itemActions() decides which actions, in which order, with which words and
// whether each is enabled, from plain facts (no window, no state); the
// results actions (ResultsActions::perform) carry one out on the state, and
// the charts hand it to their host. Actions a place draws itself (the
// popover's removal and keep buttons, add-on menu items) are not listed.
#include <QList>
#include <QString>

namespace korvane {

class FileNode;

enum class ItemContext { FileListRow, SearchRow, Chart, VerdictPopover, TrashBar };

enum class ItemActionKind {
    Separator,
    Explain,            // "What is this?": the place opens the explanation itself
    ShowInChart,        // bring the item into view in the chart
    ShowInFileManager,  // select it in the file manager
    Collect,            // add it to the delete list
    KeepSmall,          // open the sheet that keeps a file from growing back
    GoUp,               // the chart's focus goes to its parent
};

struct ItemAction {
    ItemActionKind kind;
    QString text;
    bool enabled = true;
    bool operator==(const ItemAction&) const = default;
};

// What the list depends on besides the node and the place.
struct ItemFacts {
    bool onDeleteList = false;  // the node or a folder above it is on the delete list
    bool canKeepSmall = false;  // the sheet that keeps a file small is installed
    // Charts: the focus and whether "Go Up" is offered at all.
    const FileNode* focus = nullptr;
    bool offerGoUp = false;
};

// The actions for `node` (null: none, but a chart may still offer "Go Up").
QList<ItemAction> itemActions(const FileNode* node, ItemContext context, const ItemFacts& facts = {});

}  // namespace korvane
