// Deleting many Trash items for good: the status line keeps a few changes a
// second, and each item is on record (an "emptied" entry in the journal)
// the moment it is gone, before the next one is deleted.
#include "CleanFixture.h"
#include "model/cleanup/Cleaner.h"
#include "model/trash/History.h"
#include "model/trash/TrashState.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

TEST(DeleteForGood, ManyItemsChangeTheStatusLineAFewTimesASecond)
{
    CleanFixture f;
    const int count = 300;
    QList<FileNode*> nodes;
    for (int i = 0; i < count; ++i)
        writeFileOfSize(f.path(QStringLiteral("d/part%1/f%2.bin").arg(i / 50).arg(i)), 100);
    f.scan();
    for (int i = 0; i < count; ++i)
        nodes.append(f.at(QStringLiteral("d/part%1/f%2.bin").arg(i / 50).arg(i)));
    f.trash(nodes);
    f.state->trash().cleanResult.set(std::nullopt);
    f.state->trash().measureTrash();
    ASSERT_TRUE(waitUntil([&] { return f.state->trash().trashItems().size() == count; }));
    int statusChanges = 0;
    const auto c = QObject::connect(f.state.get(), &StateNotifier::changed, [&](const StateValueBase* which) {
        if (which == &f.state->trash().cleanStatus)
            ++statusChanges;
    });
    QElapsedTimer clock;
    clock.start();
    f.state->trash().deleteForGood(f.state->trash().trashItems());
    ASSERT_TRUE(waitUntil([&] { return !f.state->trash().cleaning(); }));
    QObject::disconnect(c);
    EXPECT_TRUE(f.trashFiles().isEmpty());
    ASSERT_TRUE(f.state->trash().cleanResult().has_value());
    EXPECT_TRUE(f.state->trash().cleanResult()->errors.isEmpty());
    // The first line, then at most four a second, and the end.
    EXPECT_LE(statusChanges, 3 + int(clock.elapsed() / 250)) << statusChanges;
    int emptied = 0;
    for (const HistoryEntry& e : History::load())
        emptied += e.kind == HistoryEntry::Kind::Emptied ? 1 : 0;
    EXPECT_EQ(emptied, count);
    EXPECT_TRUE(f.state->trash().removed().isEmpty());
}

// Each deleted item is told before the next goes; a false answer (it could
// not be put on record) stops the deletion there.
TEST(DeleteForGood, EachItemIsToldTheMomentItIsGoneBeforeTheNext)
{
    const TrashPaths trash = homeTrash();
    QList<Cleaner::CleanTarget> items;
    QStringList paths;
    for (int i = 0; i < 4; ++i) {
        paths.append(trash.files + QStringLiteral("/t%1.bin").arg(i));
        writeFileOfSize(paths.last(), 100);
        items.append({QFile::encodeName(paths.last()), {}});
    }
    QList<qsizetype> told;
    Cleaner::deleteFromTrash(items, {}, [&](qsizetype i) {
        told.append(i);
        EXPECT_FALSE(QFileInfo::exists(paths.at(i)));
        if (i + 1 < paths.size())
            EXPECT_TRUE(QFileInfo::exists(paths.at(i + 1)));
        return i < 1;  // the second one can't be put on record
    });
    EXPECT_EQ(told, (QList<qsizetype>{0, 1}));
    EXPECT_TRUE(QFileInfo::exists(paths.at(2)));
    EXPECT_TRUE(QFileInfo::exists(paths.at(3)));
}
