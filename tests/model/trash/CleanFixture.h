#pragma once
// A state over a real fixture tree in the test home ("~/Work/proj"), with the
// real freedesktop Trash, history file and totals, for the cleaning tests.
#include "../state/StateTestSupport.h"
#include "model/cleanup/PendingClean.h"
#include "model/scan/DiskScanner.h"
#include "model/trash/TrashInfo.h"
#include "model/trash/TrashState.h"
#include "platform/Trash.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

namespace korvane::test {

struct CleanFixture {
    StateFakes fakes;
    std::unique_ptr<AppState> state;
    QString base;

    CleanFixture()
    {
        StateServices s = fakeServices(fakes);
        s.scanTrash = [] { return TrashInfo::scan(); };
        state = std::make_unique<AppState>(s);
        base = home() + QStringLiteral("/Work/proj");
        QDir().mkpath(base);
    }

    FileNode* scan()
    {
        auto scanner = DiskScanner::forPath(base, false);
        FileNode* root = scanner->scan(base);
        state->setTree(scanner->tree(), root);
        return root;
    }
    FileNode* at(const QString& rel) { return state->nodeForPath(base + QLatin1Char('/') + rel); }
    // By exact bytes: names that are not UTF-8 are found only this way.
    FileNode* atBytes(const QByteArray& rel) { return state->node(QFile::encodeName(base) + '/' + rel); }
    QString path(const QString& rel) const { return base + QLatin1Char('/') + rel; }
    // Files of the given sizes below the base folder.
    void write(std::initializer_list<std::pair<const char*, qint64>> files)
    {
        for (const auto& [rel, size] : files)
            writeFileOfSize(path(QString::fromLatin1(rel)), size);
    }
    bool waitIdle() { return waitUntil([&] { return !state->trash().cleaning(); }); }

    // Moves the nodes to the Trash as one clean run; its result.
    CleanResult trash(const QList<FileNode*>& nodes)
    {
        QList<TrashState::CleanRequest> items;
        for (FileNode* n : nodes)
            items.append({n, CleanAction::Trash, n->name()});
        state->trash().requestClean(items, PendingClean::Origin::CleanupList);
        EXPECT_TRUE(waitUntil([&] { return state->trash().cleanResult().has_value() && !state->trash().cleaning(); }));
        return state->trash().cleanResult().value_or(CleanResult{});
    }
    // One file of `size` bytes written, scanned and moved to the Trash by a
    // clean run; where it lies in the Trash (empty when the move failed).
    QString trashOne(const char* name, qint64 size = 4096)
    {
        write({{name, size}});
        scan();
        trash({at(QString::fromLatin1(name))});
        const QList<RemovedItem> removed = state->trash().removed();
        EXPECT_EQ(removed.size(), 1);
        return removed.size() == 1 && removed.first().trashURL ? removed.first().trashURL->toLocalFile() : QString();
    }
    static QStringList trashFiles()
    {
        return QDir(platform::homeTrashDir() + QStringLiteral("/files"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

}  // namespace korvane::test
