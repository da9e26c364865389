#include "views/results/ResultsActions.h"

#include "model/charts/SunburstLayout.h"
#include "model/state/AppState.h"
#include "platform/FileManagerReveal.h"
#include "views/style/EmptyState.h"

#include <QDir>
#include <QFileInfo>

namespace korvane {

std::shared_ptr<ResultsActions> ResultsActions::defaults(AppState& state)
{
    auto a = std::make_shared<ResultsActions>();
    AppState* s = &state;
    a->zoom = [s](FileNode* node) {
        if (!node || !node->isDirectory() || node->childCount() == 0)
            return;
        s->focus.set(node);
        if (s->hovered())
            s->hovered.set(nullptr);
    };
    a->reveal = [s](FileNode* node) { s->reveal(node); };
    a->color = [s](FileNode* node) { return s->color(node); };
    a->hasOwnSlice = [s](FileNode* node) {
        FileNode* focus = s->focus();
        return focus && s->layout(focus)->colors.contains(node);
    };
    a->showInFileManager = [](FileNode* node) {
        if (node && !node->isSynthetic())
            FileManagerReveal::show(node->pathBytes());
    };
    a->collect = [s](FileNode* node) { s->collect(node); };
    a->uncollect = [s](FileNode* node) { s->uncollect(node); };
    a->nodeAtPath = [s](const QString& path) -> FileNode* { return s->node(path); };
    a->removedItems = [s](FileNode* folder) {
        QList<RemovedItem> out;
        for (const RemovedItem& item : s->removed())
            if (item.parent == folder
                && (item.action == CleanAction::Trash || item.action == CleanAction::AdminTrash))
                out.append(item);
        return out;
    };
    a->canPutBack = [](const RemovedItem& item) {
        if (!item.trashURL)
            return false;
        if (item.action != CleanAction::Trash && item.action != CleanAction::TrashContents
            && item.action != CleanAction::AdminTrash)
            return false;
        const QFileInfo info(item.trashURL->toLocalFile());
        return info.exists() || info.isSymLink();
    };
    a->putBackRemoved = [s](const RemovedItem& item) { s->putBack(item); };
    a->requestCleanSingle = [s](FileNode* node, CleanAction action, const QString& title) {
        s->requestClean({AppState::CleanRequest{node, action, title}}, PendingClean::Origin::Single);
    };
    a->keep = [](FileNode*, const QString&) {};
    a->removeRule = [s](const UserRule& rule) {
        std::vector<UserRule> rules = s->userRules();
        std::erase(rules, rule);
        s->userRules.set(rules);
    };
    a->suggestion = [s](FileNode* node) -> std::optional<Suggestion> {
        for (const Suggestion& sug : s->suggestions())
            if (sug.node == node)
                return sug;
        for (const Suggestion& sug : s->kept())
            if (sug.node == node)
                return sug;
        return std::nullopt;
    };
    a->measureTrash = [s] { s->measureTrash(); };
    a->putBackTrash = [s](const TrashItem& item) { s->putBack(item); };
    a->deleteForGood = [s](const QList<TrashItem>& items) { s->deleteForGood(items); };
    a->shrunkOriginal = [s](const TrashItem& item) { return s->shrunkOriginal(item); };
    a->putBackTarget = [s](const TrashItem& item) { return s->putBackTarget(item); };
    a->origin = [s](const TrashItem& item) { return s->origin(item).entry; };
    a->restore = [s](const HistoryEntry& entry) { s->restore(entry); };
    a->putBackAll = [s](const QList<QUrl>& trashed) { s->putBackAll(trashed); };
    a->deleteCleanupPermanently = [s](const CleanResult&) { s->deleteLastCleanupPermanently(); };
    a->refreshVolumes = [s] { s->refreshVolumes(); };
    a->makeExplainView = [](FileNode*, QWidget* parent) -> QWidget* {
        return new EmptyState(QStringLiteral("sparkles"), QStringLiteral("No explanation yet"),
                              QStringLiteral("The detailed explanation of this item isn't available yet."), parent);
    };
    return a;
}

}  // namespace korvane
