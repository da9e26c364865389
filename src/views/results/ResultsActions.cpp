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

void ResultsActions::perform(ItemActionKind kind, FileNode* node) const
{
    auto call = [node](const std::function<void(FileNode*)>& f) {
        if (f)
            f(node);
    };
    switch (kind) {
    case ItemActionKind::ShowInChart:
        call(reveal);
        break;
    case ItemActionKind::ShowInFileManager:
        call(showInFileManager);
        break;
    case ItemActionKind::Collect:
        call(collect);
        break;
    case ItemActionKind::KeepSmall:
        call(keepSmall);
        break;
    case ItemActionKind::GoUp:
        if (goUp)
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
    if (s.chartStyle() != ChartStyle::Treemap)
        return std::nullopt;
    const auto layout = TreemapLayout::latest();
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
    return std::optional<QColor>();
}
}  // namespace

std::shared_ptr<ResultsActions> ResultsActions::defaults(AppState& state)
{
    auto a = std::make_shared<ResultsActions>();
    AppState* s = &state;
    a->zoom = [s](FileNode* node) { s->zoom(node); };
    a->goUp = [s] { s->goUp(); };
    a->reveal = [s](FileNode* node) { s->reveal(node); };
    // A list dot is the colour of the item's shape in the chart that shows.
    a->color = [s](FileNode* node) {
        if (const auto shape = treemapShape(*s, node))
            return shape->value_or(AppState::noSegmentColor());
        return s->color(node);
    };
    a->hasOwnSlice = [s](FileNode* node) {
        if (const auto shape = treemapShape(*s, node))
            return shape->has_value();
        FileNode* focus = s->focus();
        return focus && s->layout(focus)->colors.contains(node);
    };
    a->showInFileManager = [](FileNode* node) {
        if (node && !node->isSynthetic())
            FileManagerReveal::show(node->pathBytes());
    };
    a->keepSmall = [s](FileNode* node) { s->guards().preventNode.set(node); };
    a->collect = [s](FileNode* node) { s->trash().collect(node); };
    a->uncollect = [s](FileNode* node) { s->trash().uncollect(node); };
    a->nodeAtPath = [s](const QString& path) -> FileNode* { return s->node(path); };
    a->removedItems = [s](FileNode* folder) { return s->trash().removedItems(folder); };
    a->canPutBack = [](const RemovedItem& item) { return TrashState::canPutBack(item); };
    a->putBackRemoved = [s](const RemovedItem& item) { s->trash().putBack(item); };
    a->requestCleanSingle = [s](FileNode* node, CleanAction action, const QString& title) {
        s->trash().requestClean({TrashState::CleanRequest{node, action, title}}, PendingClean::Origin::Single);
    };
    a->keep = [s](FileNode* node, const QString& title) { s->advisor().keep(node, title); };
    a->removeRule = [s](const UserRule& rule) { s->advisor().removeRule(rule); };
    a->suggestion = [s](FileNode* node) { return s->advisor().suggestion(node); };
    a->measureTrash = [s] { s->trash().measureTrash(); };
    a->putBackTrash = [s](const TrashItem& item) { s->trash().putBack(item); };
    a->deleteForGood = [s](const QList<TrashItem>& items) { s->trash().deleteForGood(items); };
    a->shrunkOriginal = [s](const TrashItem& item) { return s->trash().shrunkOriginal(item); };
    a->putBackTarget = [s](const TrashItem& item) { return s->trash().putBackTarget(item); };
    a->origin = [s](const TrashItem& item) { return s->trash().origin(item).entry; };
    a->restore = [s](const HistoryEntry& entry) { s->trash().restore(entry); };
    a->putBackAll = [s](const QList<QUrl>& trashed) { s->trash().putBackAll(trashed); };
    a->deleteCleanupPermanently = [s](const CleanResult&) { s->trash().deleteLastCleanupPermanently(); };
    a->refreshVolumes = [s] { s->refreshVolumes(); };
    a->makeExplainView = [s](FileNode* node, QWidget* parent) -> QWidget* {
        if (const auto& make = FeatureViews::installed().explainView)
            return make(*s, node, parent);
        return new EmptyState(QStringLiteral("info.circle"), QStringLiteral("Explanations aren't available yet"),
                              QStringLiteral("This version of Korvane can't explain items."), parent);
    };
    return a;
}

}  // namespace korvane
