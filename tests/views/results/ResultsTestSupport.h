#pragma once
// Shared pieces of the results-widget tests: an AppState with fake
// services, a small scanned tree in it, and recording fake actions.
#include "../../model/state/StateTestSupport.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"
#include "views/results/ResultsActions.h"

#include <QStringList>
#include <memory>

namespace korvane::test {

struct ResultsFixture {
    StateFakes fakes;
    std::unique_ptr<AppState> state = std::make_unique<AppState>(fakeServices(fakes));
    TreeBuilder b{korvane::test::home()};  // under the test home, like a home-folder scan
    FileNode* root = nullptr;
    std::shared_ptr<ResultsActions> actions;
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
        actions = ResultsActions::defaults(*state);
        auto record = [this](const char* what) {
            return [this, what](FileNode* n) { calls << QString::fromLatin1(what) + QLatin1Char(' ') + n->path(); };
        };
        actions->collect = record("collect");
        actions->showInFileManager = record("finder");
        actions->reveal = record("reveal");
        actions->requestCleanSingle = [this](FileNode* n, CleanAction a, const QString& title) {
            calls << QStringLiteral("clean %1 %2 %3").arg(n->path(), rawValue(a), title);
        };
        actions->keep = [this](FileNode* n, const QString& title) {
            calls << QStringLiteral("keep %1 %2").arg(n->path(), title);
        };
    }
    FileNode* find(const QString& rel) const { return b.find(rel); }
};

}  // namespace korvane::test
