#pragma once
// Shared pieces of the results-widget tests: an AppState with fake
// services, a small scanned tree in it, and the real results actions over
// it where a test may stand in for single calls.
#include "../../model/state/StateTestSupport.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"
#include "views/results/ResultsActions.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace korvane::test {

// The real actions over a state; a call whose stand-in is set goes to the
// stand-in instead (recording it, or keeping the disk out of a widget test).
struct FakeResultsActions : ResultsActions {
    using ResultsActions::ResultsActions;

    std::function<void(FileNode*)> onCollect, onShowInFileManager, onReveal;
    std::function<void(FileNode*, CleanAction, const QString&)> onRequestCleanSingle;
    std::function<void(FileNode*, const QString&)> onKeep;
    std::function<FileNode*(const QString&)> onNodeAtPath;
    std::function<void(const QList<TrashItem>&)> onDeleteForGood;
    std::function<void()> onMeasureTrash, onRefreshVolumes;
    std::function<void(const CleanResult&)> onDeleteCleanupPermanently;
    std::function<std::optional<HistoryEntry>(const TrashItem&)> onShrunkOriginal;

    void collect(FileNode* n) override { onCollect ? onCollect(n) : ResultsActions::collect(n); }
    void showInFileManager(FileNode* n) override
    {
        onShowInFileManager ? onShowInFileManager(n) : ResultsActions::showInFileManager(n);
    }
    void reveal(FileNode* n) override { onReveal ? onReveal(n) : ResultsActions::reveal(n); }
    void requestCleanSingle(FileNode* n, CleanAction a, const QString& title) override
    {
        onRequestCleanSingle ? onRequestCleanSingle(n, a, title) : ResultsActions::requestCleanSingle(n, a, title);
    }
    void keep(FileNode* n, const QString& title) override { onKeep ? onKeep(n, title) : ResultsActions::keep(n, title); }
    FileNode* nodeAtPath(const QString& path) override
    {
        return onNodeAtPath ? onNodeAtPath(path) : ResultsActions::nodeAtPath(path);
    }
    void deleteForGood(const QList<TrashItem>& items) override
    {
        onDeleteForGood ? onDeleteForGood(items) : ResultsActions::deleteForGood(items);
    }
    void measureTrash() override { onMeasureTrash ? onMeasureTrash() : ResultsActions::measureTrash(); }
    void refreshVolumes() override { onRefreshVolumes ? onRefreshVolumes() : ResultsActions::refreshVolumes(); }
    void deleteCleanupPermanently(const CleanResult& r) override
    {
        onDeleteCleanupPermanently ? onDeleteCleanupPermanently(r) : ResultsActions::deleteCleanupPermanently(r);
    }
    std::optional<HistoryEntry> shrunkOriginal(const TrashItem& t) override
    {
        return onShrunkOriginal ? onShrunkOriginal(t) : ResultsActions::shrunkOriginal(t);
    }
};

// The recording functions keep a pointer to this fixture, so it must not be moved, and no widget
// may use the actions after it is gone.
struct ResultsFixture {
    StateFakes fakes;
    std::unique_ptr<AppState> state = std::make_unique<AppState>(fakeServices(fakes));
    TreeBuilder b{korvane::test::home()};  // under the test home, like a home-folder scan
    FileNode* root = nullptr;
    std::shared_ptr<FakeResultsActions> actions;
    QStringList calls;  // "collect /home/tester/x", …

    ResultsFixture()
    {
        b.file(QStringLiteral("Documents/report.pdf"), 4000);
        b.file(QStringLiteral("Documents/notes.txt"), 100);
        b.file(QStringLiteral("Movies/big.mov"), 900000);
        b.dir(QStringLiteral("Empty"));
        root = b.finish();
        state->setTree(b.tree, root);
        state->focus.set(root);
        actions = std::make_shared<FakeResultsActions>(*state);
        // Makes a recorder for actions that take just a node. The word is kept as a bare pointer,
        // which works because callers pass string literals. The node must not be null, as its path
        // is read.
        auto record = [this](const char* what) {
            return [this, what](FileNode* n) { calls << QString::fromLatin1(what) + QLatin1Char(' ') + n->path(); };
        };
        actions->onCollect = record("collect");
        actions->onShowInFileManager = record("finder");
        actions->onReveal = record("reveal");
        actions->onRequestCleanSingle = [this](FileNode* n, CleanAction a, const QString& title) {
            // All three values are filled in by one arg call, so a %2 inside a path is not taken
            // for a placeholder. With an empty title the line ends in a space, which an expected
            // text has to include.
            calls << QStringLiteral("clean %1 %2 %3").arg(n->path(), rawValue(a), title);
        };
        actions->onKeep = [this](FileNode* n, const QString& title) {
            calls << QStringLiteral("keep %1 %2").arg(n->path(), title);
        };
    }
    FileNode* find(const QString& rel) const { return b.find(rel); }
};

}  // namespace korvane::test
