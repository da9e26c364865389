// Putting back by exact bytes and surviving a kill: a history entry of a
// file whose name is not UTF-8 comes back under its own bytes (its entry's
// text would name a neighbour), a Trash item without history too, and a
// put back cut off after its move is marked restored at the next start.
#include "CleanFixture.h"
#include "model/trash/History.h"
#include "model/trash/PutBackIntents.h"
#include "model/trash/PutBackJob.h"
#include "model/trash/TrashInfo.h"
#include "model/trash/TrashState.h"
#include "platform/AppPaths.h"
#include "platform/DirReader.h"
#include "platform/NoReplaceMove.h"
#include "platform/PermanentDelete.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <thread>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// By exact bytes: QFile would decode a name that is not UTF-8 and reach another file.
QByteArray bytesAt(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return "<missing>";
    QByteArray out(4096, '\0');
    const ssize_t n = ::read(fd, out.data(), size_t(out.size()));
    ::close(fd);
    return out.left(n < 0 ? 0 : qsizetype(n));
}

void writeAt(const QByteArray& path, const QByteArray& data)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, data.constData(), size_t(data.size())), ssize_t(data.size()));
    ::close(fd);
}

}  // namespace

TEST(PutBackRecords, AHistoryEntryOfANonUtf8NameComesBackUnderItsOwnBytes)
{
    // "IMG_\xe9.jpg" reads as "IMG_\ufffd.jpg", which is the neighbour's name as text.
    const QByteArray name = "IMG_\xe9.jpg";
    const QByteArray neighbour = "IMG_\xef\xbf\xbd.jpg";
    for (const bool withNeighbour : {false, true}) {
        SCOPED_TRACE(withNeighbour ? "beside its look-alike" : "alone");
        // Each case on a clean slate: no folder, Trash or history of the last.
        for (const QString& p : {home() + "/Work", platform::homeTrashDir(), History::url()})
            platform::removeTree(QFile::encodeName(p).toStdString());
        CleanFixture f;
        const QByteArray base = QFile::encodeName(f.base) + '/';
        writeAt(base + name, "original photo");
        if (withNeighbour)
            writeAt(base + neighbour, "neighbour");
        f.scan();
        FileNode* node = f.atBytes(name);
        ASSERT_TRUE(node);
        f.trash({node});
        ASSERT_EQ(bytesAt(base + name), "<missing>");
        ASSERT_EQ(History::load().size(), 1);

        // A later run knows the item only by its history entry.
        auto later = std::make_unique<AppState>(fakeServices(f.fakes));
        const HistoryEntry entry = later->trash().history().first();
        later->trash().restore(entry);
        ASSERT_TRUE(waitUntil([&] { return later->trash().history().first().restored || later->trash().cleanResult().has_value(); }));
        EXPECT_FALSE(later->trash().cleanResult().has_value()) << later->trash().cleanResult()->errors.join(" | ").toStdString();
        EXPECT_EQ(bytesAt(base + name), "original photo");
        EXPECT_EQ(bytesAt(base + neighbour), withNeighbour ? QByteArray("neighbour") : QByteArray("<missing>"));
    }
}

TEST(PutBackRecords, ATrashItemWithoutHistoryGoesBackToItsRecordsBytes)
{
    StateFakes fakes;
    auto state = std::make_unique<AppState>(fakeServices(fakes));
    const QByteArray folder = QFile::encodeName(home()) + "/Docs";
    const QByteArray original = folder + "/notes_\xe9.txt";
    writeFile(QFile::decodeName(folder) + "/keep.txt", "x");
    writeAt(original, "my notes");
    const platform::TrashMove moved = platform::moveToTrash(original, platform::ItemIdentity{});
    ASSERT_TRUE(moved.ok) << moved.error.toStdString();
    ASSERT_TRUE(bytesAt(original) == "<missing>");

    const auto items = TrashInfo::scan();
    ASSERT_TRUE(items && items->size() == 1);
    const TrashItem item = items->first();
    ASSERT_TRUE(item.originalPath.has_value());
    state->trash().trashNotice.set(std::nullopt);
    state->trash().putBack(item);
    ASSERT_TRUE(waitUntil([&] { return state->trash().trashNotice().has_value(); }));
    EXPECT_EQ(bytesAt(original), "my notes") << state->trash().trashNotice()->toStdString();
    EXPECT_EQ(bytesAt(folder + "/notes_\xef\xbf\xbd.txt"), "<missing>");
    EXPECT_TRUE(QDir(platform::homeTrashDir() + "/info").isEmpty());
}

TEST(PutBackRecords, APutBackKilledAfterItsMoveIsMarkedRestoredAtTheNextStart)
{
    CleanFixture f;
    const QString trashPath = f.trashOne("a.bin");
    ASSERT_FALSE(trashPath.isEmpty());

    // The run "dies" right after the move: its state is gone before the
    // history hears of it.
    std::atomic<bool> moved = false, gone = false;
    PutBackIntents::setAfterMoveHook([&] {
        moved = true;
        for (int i = 0; i < 60'000 && !gone.load(); ++i)  // the limit only guards a hang
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    f.state->trash().putBack(f.state->trash().removed().first());
    ASSERT_TRUE(waitUntil([&] { return moved.load(); }));
    f.state.reset();
    gone = true;
    // The mover leaves the hook before the hook is let go of.
    putBackMover().waitForDone();
    putBackRecordRemover().waitForDone();
    PutBackIntents::setAfterMoveHook({});
    ASSERT_TRUE(QFile::exists(f.path("a.bin")));
    ASSERT_FALSE(History::load().first().restored);

    auto next = std::make_unique<AppState>(fakeServices(f.fakes));
    EXPECT_TRUE(next->trash().history().first().restored);
    EXPECT_TRUE(History::load().first().restored);
    EXPECT_EQ(History::load().first().trashPath, trashPath);

    // An intent whose item never left the Trash changes nothing, and is dropped.
    f.write({{"b.bin", 4096}});
    f.state = std::move(next);
    f.scan();
    f.trash({f.at("b.bin")});
    const QString bTrash = f.state->trash().removed().last().trashURL->toLocalFile();
    PutBackIntents::record(bTrash, QFile::encodeName(f.path("b.bin")));
    auto again = std::make_unique<AppState>(fakeServices(f.fakes));
    EXPECT_FALSE(again->trash().history().last().restored);
    EXPECT_TRUE(PutBackIntents::settle().isEmpty());
}

// The record of put backs under way still settles a put back cut off after
// its move, whatever its file met before: a line an earlier write left cut
// short, a link planted at its name (never written through), or the form an
// earlier version kept (one JSON array), which is read once and removed.
TEST(PutBackRecords, ACutOffPutBackIsSettledWhateverItsRecordFileMet)
{
    enum class Met { TornLine, LinkAtTheName, EarlierFile };
    const QString records = AppPaths::appSupportDir();
    for (const Met met : {Met::TornLine, Met::LinkAtTheName, Met::EarlierFile}) {
        SCOPED_TRACE(int(met));
        for (const QString& p : {home() + "/Work", platform::homeTrashDir(), records + "/putting-back.jsonl",
                                 records + "/putting-back.json"})
            platform::removeTree(QFile::encodeName(p).toStdString());
        CleanFixture f;
        const QString trashPath = f.trashOne("a.bin");
        ASSERT_FALSE(trashPath.isEmpty());
        const QByteArray to = QFile::encodeName(f.path("a.bin"));
        const QString outside = makeTempDir(QStringLiteral("outside")) + "/target";
        writeFile(outside, "not a record");
        switch (met) {
        case Met::TornLine:
            writeFile(records + "/putting-back.jsonl", "{\"device\":\"12\",\"ino");
            ASSERT_TRUE(PutBackIntents::record(trashPath, to));
            break;
        case Met::LinkAtTheName:
            ASSERT_TRUE(QFile::link(outside, records + "/putting-back.jsonl"));
            ASSERT_TRUE(PutBackIntents::record(trashPath, to));
            break;
        case Met::EarlierFile: {
            const platform::PathStat st = platform::statPath(QFile::encodeName(trashPath).toStdString());
            writeFile(records + "/putting-back.json",
                      "[{\"device\":\"" + QByteArray::number(qulonglong(st.dev)) + "\",\"inode\":\""
                          + QByteArray::number(qulonglong(st.ino)) + "\",\"to\":\"" + to.toBase64()
                          + "\",\"trashPath\":\"" + trashPath.toUtf8() + "\"}]");
            break;
        }
        }
        // The move happens; the run dies before the history hears of it.
        ASSERT_TRUE(platform::moveNoReplace(QFile::encodeName(trashPath), to).ok);
        EXPECT_EQ(PutBackIntents::settle(), QStringList{trashPath});
        EXPECT_EQ(bytesAt(QFile::encodeName(outside)), "not a record");
        EXPECT_FALSE(QFileInfo::exists(records + "/putting-back.json"));
        EXPECT_TRUE(PutBackIntents::settle().isEmpty());  // settled once
    }
}

// Forgetting some put backs keeps the others on record.
TEST(PutBackRecords, ForgettingSomePutBacksKeepsTheRest)
{
    CleanFixture f;
    f.write({{"a.bin", 4096}, {"b.bin", 4096}});
    f.scan();
    f.trash({f.at("a.bin"), f.at("b.bin")});
    ASSERT_EQ(f.state->trash().removed().size(), 2);
    QStringList trashPaths;
    QList<std::pair<QString, QByteArray>> batch;
    for (const RemovedItem& r : f.state->trash().removed()) {
        trashPaths.append(r.trashURL->toLocalFile());
        batch.append({trashPaths.last(), QFile::encodeName(r.path)});
    }
    ASSERT_TRUE(PutBackIntents::record(batch));
    for (const auto& [from, to] : batch)
        ASSERT_TRUE(platform::moveNoReplace(QFile::encodeName(from), to).ok);
    PutBackIntents::forget(trashPaths.first());
    EXPECT_EQ(PutBackIntents::settle(), QStringList{trashPaths.last()});
}
