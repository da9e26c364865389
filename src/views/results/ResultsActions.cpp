/*
 * Passes the calls of the results widgets on to the parts of AppState that do the work, mostly in
 * one line each. The exceptions are the colour questions, which have to agree with the chart on
 * screen, and the explanation view, which comes from a factory that may not be installed. color()
 * and hasOwnSlice() both ask treemapShape() first and fall back to the state's own layout when it
 * has no answer.
 */
#include "model/advisor/AdvisorState.h"
#include "model/cleanup/PendingClean.h"
#include "views/results/ResultsActions.h"

#include "model/charts/SunburstLayout.h"
#include "model/charts/TreemapLayout.h"
#include "model/guards/GuardsState.h"
#include "model/state/AppState.h"
#include "model/trash/TrashState.h"
#include "platform/FileManagerReveal.h"
#include "views/FeatureViews.h"
#include "views/style/EmptyState.h"


namespace korvane {

void ResultsActions::perform(ItemActionKind kind, FileNode* node)
{
    // The cases call the virtual methods, so a subclass that overrides one of them also sees the
    // actions that come in through here.
    switch (kind) {
    case ItemActionKind::ShowInChart:
        reveal(node);
        break;
    case ItemActionKind::ShowInFileManager:
        showInFileManager(node);
        break;
    case ItemActionKind::Collect:
        collect(node);
        break;
    case ItemActionKind::KeepSmall:
        keepSmall(node);
        break;
    case ItemActionKind::GoUp:
        goUp();
        break;
    case ItemActionKind::Separator:
    case ItemActionKind::Explain:
        break;
    }
}

namespace {
// An item's colour in the treemap on screen: its top-level rectangle's, null
// when it has none (too small); nothing when the treemap isn't what shows.
std::optional<std::optional<QColor>> treemapShape(AppState& s, const FileNode* node)
{
    // The outer optional says whether the treemap can answer at all, the inner one whether the
    // item has a colour there. Callers must keep the two apart: an empty outer value sends them to
    // the state's colours, an empty inner value means the item has no rectangle of its own.
    if (s.chartStyle() != ChartStyle::Treemap)
        return std::nullopt;
    const auto layout = TreemapLayout::latest();
    // The latest layout may be missing or belong to a folder shown before, and its colours must
    // not be used for the current focus.
    if (!layout || !layout->focus || layout->focus != s.focus()) {
        // Not drawn for this folder yet: the colour its place will give it.
        if (const auto rgb = TreemapLayout::topColor(s.focus(), node))
            return std::optional<QColor>(rgb->toColor());
        return std::nullopt;
    }
    for (const TreemapRect& top : layout->tops) {
        if (top.node == node)
            return std::optional<QColor>(top.color.toColor());
    }
    // Filled outside, empty inside: the layout is the right one, but the node isn't among its top
    // rectangles. A node nested deeper ends up here too.
    return std::optional<QColor>();
}
}  // namespace

void ResultsActions::zoom(FileNode* node) { m_state.zoom(node); }
void ResultsActions::goUp() { m_state.goUp(); }
void ResultsActions::reveal(FileNode* node) { m_state.reveal(node); }

QColor ResultsActions::color(FileNode* node)
{
    if (const auto shape = treemapShape(m_state, node))
        return shape->value_or(AppState::noSegmentColor());
    return m_state.color(node);
}

bool ResultsActions::hasOwnSlice(FileNode* node)
{
    if (const auto shape = treemapShape(m_state, node))
        return shape->has_value();
    // Asked when the treemap has no answer. Without a focus there is no layout to look in, so the
    // reply is false.
    FileNode* focus = m_state.focus();
    return focus && m_state.layout(focus)->colors.contains(node);
}

void ResultsActions::showInFileManager(FileNode* node)
{
    // Null and synthetic nodes are dropped silently, so callers needn't test for them first.
    if (node && !node->isSynthetic())
        FileManagerReveal::show(node->pathBytes());
}

// Sets a state value and opens nothing itself; the sheet is up to whoever watches preventNode.
void ResultsActions::keepSmall(FileNode* node) { m_state.guards().preventNode.set(node); }
void ResultsActions::collect(FileNode* node) { m_state.trash().collect(node); }
void ResultsActions::uncollect(FileNode* node) { m_state.trash().uncollect(node); }
FileNode* ResultsActions::nodeAtPath(const QString& path) { return m_state.node(path); }
QList<RemovedItem> ResultsActions::removedItems(FileNode* folder) { return m_state.trash().removedItems(folder); }
bool ResultsActions::canPutBack(const RemovedItem& item) { return TrashState::canPutBack(item); }
void ResultsActions::putBackRemoved(const RemovedItem& item) { m_state.trash().putBack(item); }

void ResultsActions::requestCleanSingle(FileNode* node, CleanAction action, const QString& title)
{
    // A single item takes the same road as a batch, as a list of one request, with the origin
    // marking it as Single.
    m_state.trash().requestClean({TrashState::CleanRequest{node, action, title}}, PendingClean::Origin::Single);
}

void ResultsActions::keep(FileNode* node, const QString& title) { m_state.advisor().keep(node, title); }
void ResultsActions::removeRule(const UserRule& rule) { m_state.advisor().removeRule(rule); }
std::optional<Suggestion> ResultsActions::suggestion(FileNode* node) { return m_state.advisor().suggestion(node); }
void ResultsActions::measureTrash() { m_state.trash().measureTrash(); }
void ResultsActions::putBackTrash(const TrashItem& item) { m_state.trash().putBack(item); }
void ResultsActions::deleteForGood(const QList<TrashItem>& items) { m_state.trash().deleteForGood(items); }

std::optional<HistoryEntry> ResultsActions::shrunkOriginal(const TrashItem& item)
{
    return m_state.trash().shrunkOriginal(item);
}

QString ResultsActions::putBackTarget(const TrashItem& item) { return m_state.trash().putBackTarget(item); }
// Passes on just the history entry of what the Trash state finds.
std::optional<HistoryEntry> ResultsActions::origin(const TrashItem& item) { return m_state.trash().origin(item).entry; }
void ResultsActions::restore(const HistoryEntry& entry) { m_state.trash().restore(entry); }
void ResultsActions::putBackAll(const QList<QUrl>& trashed) { m_state.trash().putBackAll(trashed); }
void ResultsActions::deleteCleanupPermanently(const CleanResult&) { m_state.trash().deleteLastCleanupPermanently(); }
void ResultsActions::refreshVolumes() { m_state.refreshVolumes(); }

QWidget* ResultsActions::makeExplainView(FileNode* node, QWidget* parent)
{
    // The factory is looked up at each call, and an empty one leads to the placeholder below, so
    // the caller has a widget to show in either case.
    if (const auto& make = FeatureViews::installed().explainView)
        return make(m_state, node, parent);
    return new EmptyState(QStringLiteral("info.circle"), QStringLiteral("Explanations aren't available yet"),
                          QStringLiteral("This version of Korvane can't explain items."), parent);
}

}  // namespace korvane
