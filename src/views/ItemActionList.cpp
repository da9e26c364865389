/*
 * Turns a node, a place and a few facts into an ordered list of actions, without changing any
 * state. Each place has its own case, and a null node gives an empty list except in a chart. An
 * action that doesn't apply is left out in some places and listed as disabled in others, so a
 * caller has to respect `enabled`.
 */
#include "views/ItemActionList.h"

#include "model/scan/FileNode.h"

namespace korvane {

namespace {
QString quotedItemName(const FileNode* node)
{
    return QStringLiteral("\u201C") + node->name() + QStringLiteral("\u201D");
}
}  // namespace

QList<ItemAction> itemActions(const FileNode* node, ItemContext context, const ItemFacts& facts)
{
    using K = ItemActionKind;
    QList<ItemAction> out;
    // A null node counts as not synthetic here, so the chart case tests the node as well.
    const bool synthetic = node && node->isSynthetic();
    switch (context) {
    case ItemContext::FileListRow:
        if (!node)
            break;
        out.append({K::Explain, QStringLiteral("What is this?")});
        // A synthetic row can be explained, but gets none of the actions that need a real file.
        if (synthetic)
            break;
        out.append({K::ShowInFileManager, QStringLiteral("Show in Folder")});
        out.append({K::Separator, QString()});
        // The third value is `enabled`: with onDeleteList true the entry stays in the list, greyed
        // out.
        out.append({K::Collect, QStringLiteral("Add to delete list"), !facts.onDeleteList});
        // Offered only where the prevent sheet exists to act on it.
        if (!node->isDirectory() && facts.canKeepSmall)
            out.append({K::KeepSmall, QStringLiteral("Keep this file small\u2026")});
        break;
    case ItemContext::SearchRow:
        if (!node)
            break;
        out.append({K::ShowInChart, QStringLiteral("Show in chart")});
        out.append({K::ShowInFileManager, QStringLiteral("Show in Folder"), !synthetic});
        out.append({K::Collect, QStringLiteral("Add to delete list"), !facts.onDeleteList && !synthetic});
        break;
    case ItemContext::Chart:
        if (node && !synthetic) {
            const QString name = quotedItemName(node);
            out.append({K::ShowInFileManager, QStringLiteral("Show ") + name + QStringLiteral(" in Folder")});
            out.append({K::Collect, QStringLiteral("Add ") + name + QStringLiteral(" to delete list")});
        }
        // This doesn't depend on the node. A focus without a parent has nothing above it, so the
        // entry is left out there.
        if (facts.offerGoUp && facts.focus && facts.focus->parent) {
            out.append({K::Separator, QString()});
            out.append({K::GoUp, QStringLiteral("Go Up")});
        }
        break;
    case ItemContext::VerdictPopover:
        if (!node)
            break;
        out.append({K::ShowInChart, QStringLiteral("Show in chart")});
        out.append({K::ShowInFileManager, QStringLiteral("Show in Folder")});
        if (!facts.onDeleteList)
            out.append({K::Collect, QStringLiteral("Add to delete list")});
        break;
    case ItemContext::TrashBar:
        // A node dropped on the bar goes to the delete list.
        if (node)
            out.append({K::Collect, QStringLiteral("Add to delete list")});
        break;
    }
    return out;
}

}  // namespace korvane
