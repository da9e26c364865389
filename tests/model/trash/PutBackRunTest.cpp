// Putting many things back: the run moves in batches on its mover and the
// lists, the tree and the history change once per batch; a taken place or
// an item gone from the Trash fails alone; a folder goes back before what
// was inside it; a kill loses at most the item in flight; and putting a
// Trash item back says where it went.
#include "CleanFixture.h"
#include "model/scan/Fmt.h"
#include "model/trash/History.h"
#include "model/trash/PutBackIntents.h"
#include "model/trash/PutBackJob.h"
#include "model/trash/PutBackNotice.h"
#include "model/trash/TrashState.h"
#include "platform/PermanentDelete.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// `count` files of 100 bytes below "many/partN", scanned, all moved to the
// Trash by one clean; their names.
QStringList putBackManyTrashed(CleanFixture& f, int count)
{
    QStringList rels;
    for (int i = 0; i < count; ++i) {
        rels.append(QStringLiteral("many/part%1/f%2.bin").arg(i / 40).arg(i));
        writeFileOfSize(f.path(rels.last()), 100);
    }
    f.scan();
    QList<FileNode*> nodes;
    for (const QString& r : rels)
        nodes.append(f.at(r));
    const CleanResult r = f.trash(nodes);
    EXPECT_TRUE(r.errors.isEmpty());
    EXPECT_EQ(r.trashed.size(), count);
    return rels;
}

bool putBackDone(CleanFixture& f)
{
    return waitUntil([&] { return !f.state->trash().puttingBack(); });
}

}  // namespace

TEST(PutBackRun, ManyPutBacksChangeTheListsAndTheHistoryInBatches)
{
    CleanFixture f;
    const int count = 240;
    const QStringList rels = putBackManyTrashed(f, count);
    const int64_t rootSize = f.state->root()->size;
    const QList<QUrl> trashed = f.state->trash().cleanResult()->trashed;
    QHash<const StateValueBase*, int> changes;
    const auto c = QObject::connect(f.state.get(), &StateNotifier::changed,
                                    [&](const StateValueBase* which) { ++changes[which]; });
    f.state->trash().putBackAll(trashed);
    ASSERT_TRUE(putBackDone(f));
    QObject::disconnect(c);
    EXPECT_FALSE(f.state->trash().cleanResult().has_value());
    for (const QString& r : rels)
        EXPECT_TRUE(QFileInfo::exists(f.path(r))) << r.toStdString();
    EXPECT_TRUE(f.trashFiles().isEmpty());
    EXPECT_TRUE(f.state->trash().removed().isEmpty());
    EXPECT_EQ(f.state->root()->fileCount, count);
    EXPECT_GT(f.state->root()->size, rootSize);
    // Far fewer changes than items, however fast the disk.
    for (const StateValueBase* which : {static_cast<const StateValueBase*>(&f.state->trash().history),
                                        static_cast<const StateValueBase*>(&f.state->trash().removed),
                                        static_cast<const StateValueBase*>(&f.state->treeVersion)})
        EXPECT_LE(changes.value(which), count / 8);
    for (const HistoryEntry& e : f.state->trash().history())
        EXPECT_TRUE(e.restored) << e.name.toStdString();
    // Saved at the end: the file says so too.
    const QList<HistoryEntry> stored = History::load();
    ASSERT_EQ(stored.size(), count);
    for (const HistoryEntry& e : stored)
        EXPECT_TRUE(e.restored) << e.name.toStdString();
    EXPECT_EQ(f.state->totalFreed(), 0);
}

// One batch where one item's place is taken and one item is gone from the
// Trash: each fails alone with one sentence, the others come back, nothing
// in the way is touched.
TEST(PutBackRun, ATakenPlaceOrAVanishedItemFailsAloneInItsBatch)
{
    struct Case {
        const char* what;
        bool taken;
        const char* sentenceStart;
    } cases[] = {{"taken place", true, "Couldn't put back “b.bin”: "}, {"vanished from the Trash", false, "Couldn't put back “b.bin”: "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& p : {home() + "/Work", platform::homeTrashDir(), History::url()})
            platform::removeTree(QFile::encodeName(p).toStdString());
        CleanFixture f;
        f.write({{"a.bin", 100}, {"b.bin", 100}, {"c.bin", 100}});
        f.scan();
        const CleanResult result = f.trash({f.at("a.bin"), f.at("b.bin"), f.at("c.bin")});
        ASSERT_EQ(result.trashed.size(), 3);
        QString bTrash;
        for (const RemovedItem& r : f.state->trash().removed()) {
            if (r.path.endsWith(QLatin1String("/b.bin")))
                bTrash = r.trashURL->toLocalFile();
        }
        if (c.taken)
            writeFile(f.path("b.bin"), "the person's new file");
        else
            platform::removeTree(QFile::encodeName(bTrash).toStdString());
        f.state->trash().putBackAll(result.trashed);
        ASSERT_TRUE(putBackDone(f));
        ASSERT_TRUE(f.state->trash().cleanResult().has_value());
        const QStringList errors = f.state->trash().cleanResult()->errors;
        ASSERT_EQ(errors.size(), 1) << errors.join(" | ").toStdString();
        EXPECT_TRUE(errors.first().startsWith(QString::fromUtf8(c.sentenceStart))) << errors.first().toStdString();
        EXPECT_TRUE(QFileInfo::exists(f.path("a.bin")));
        EXPECT_TRUE(QFileInfo::exists(f.path("c.bin")));
        if (c.taken) {
            QFile kept(f.path("b.bin"));
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), QByteArray("the person's new file"));
            EXPECT_TRUE(QFileInfo::exists(bTrash));
        }
        for (const HistoryEntry& e : f.state->trash().history())
            EXPECT_EQ(e.restored, e.name != QLatin1String("b.bin")) << e.name.toStdString();
        ASSERT_EQ(f.state->trash().removed().size(), 1);
        EXPECT_TRUE(f.state->trash().removed().first().path.endsWith(QLatin1String("/b.bin")));
    }
}

// A file trashed by one clean, its folder by a later one: put back
// together, the folder goes first and the file finds its place inside it.
TEST(PutBackRun, AFolderGoesBackBeforeWhatWasInsideIt)
{
    CleanFixture f;
    f.write({{"box/inner.bin", 100}, {"box/other.bin", 200}, {"loose.bin", 300}});
    FileNode* root = f.scan();
    const int64_t rootSize = root->size;
    const CleanResult first = f.trash({f.at("box/inner.bin")});
    f.state->trash().cleanResult.set(std::nullopt);
    const CleanResult second = f.trash({f.at("box"), f.at("loose.bin")});
    ASSERT_EQ(f.state->trash().removed().size(), 3);
    f.state->trash().putBackAll(first.trashed + second.trashed);
    ASSERT_TRUE(putBackDone(f));
    EXPECT_FALSE(f.state->trash().cleanResult().has_value())
        << f.state->trash().cleanResult()->errors.join(" | ").toStdString();
    for (const char* rel : {"box/inner.bin", "box/other.bin", "loose.bin"})
        EXPECT_TRUE(QFileInfo(f.path(QString::fromLatin1(rel))).isFile()) << rel;
    EXPECT_TRUE(f.trashFiles().isEmpty());
    EXPECT_EQ(root->fileCount, 3);
    EXPECT_EQ(root->size, rootSize);
    EXPECT_TRUE(f.at("box/inner.bin"));
}

// Putting Trash items back from the review or the Trash bar says where they
// went, whatever put them in the Trash: this session's clean, an earlier
// one (the history), or something else.
TEST(PutBackRun, PuttingATrashItemBackSaysWhereItWent)
{
    CleanFixture f;
    f.write({{"notes.txt", 100}, {"a.bin", 100}, {"b.bin", 100}});
    f.scan();
    f.trash({f.at("notes.txt")});
    f.state->trash().measureTrash();
    ASSERT_TRUE(waitUntil([&] { return f.state->trash().trashItems().size() == 1; }));
    f.state->trash().putBack(f.state->trash().trashItems().first());
    ASSERT_TRUE(waitUntil([&] { return f.state->trash().trashNotice().has_value(); }));
    EXPECT_EQ(*f.state->trash().trashNotice(), QStringLiteral("“notes.txt” is back in ~/Work/proj."));

    // Two items put back one right after the other: one line for both.
    f.trash({f.at("a.bin"), f.at("b.bin")});
    StateServices services = fakeServices(f.fakes);
    services.scanTrash = [] { return TrashInfo::scan(); };
    auto later = std::make_unique<AppState>(services);  // knows them by their history only
    later->trash().measureTrash();
    ASSERT_TRUE(waitUntil([&] { return later->trash().trashItems().size() == 2; }));
    later->trash().trashNotice.set(std::nullopt);
    for (const TrashItem& item : later->trash().trashItems())
        later->trash().putBack(item);
    ASSERT_TRUE(waitUntil([&] { return !later->trash().puttingBack() && later->trash().trashNotice().has_value(); }));
    const QString notice = *later->trash().trashNotice();
    EXPECT_TRUE(notice == QStringLiteral("2 items are back in ~/Work/proj.") || notice.endsWith(QStringLiteral("” is back in ~/Work/proj.")))
        << notice.toStdString();
    EXPECT_TRUE(QFileInfo::exists(f.path("a.bin")));
    EXPECT_TRUE(QFileInfo::exists(f.path("b.bin")));
}

TEST(PutBackNoticeText, OneItemManyItemsAndFailures)
{
    using PutBackNotice::Landing;
    const Landing docs{QStringLiteral("Report.pdf"), QStringLiteral("~/Documents"), true};
    const Landing docs2{QStringLiteral("Notes"), QStringLiteral("~/Documents"), true};
    const Landing work{QStringLiteral("a.txt"), QStringLiteral("~/Work"), true};
    const Landing desk{QStringLiteral("x.png"), QStringLiteral("~/Desktop"), false};
    const QString fail = QStringLiteral("Couldn't put back “b.txt”: No such file or directory.");
    struct Case {
        QList<Landing> landed;
        QStringList failures;
        const char* text;
    } cases[] = {
        {{docs}, {}, "“Report.pdf” is back in ~/Documents."},
        {{desk}, {}, "“x.png” is back, on your Desktop (the system didn't record where it came from)."},
        {{docs, docs2}, {}, "2 items are back in ~/Documents."},
        {{docs, work}, {}, "2 items are back where they came from."},
        {{desk, desk}, {}, "2 items are back, on your Desktop (the system didn't record where they came from)."},
        {{docs, desk, work}, {}, "3 items are back: 1 on your Desktop (the system didn't record where they came from), the others where they came from."},
        {{}, {fail}, "Couldn't put back “b.txt”: No such file or directory."},
        {{docs}, {fail, fail}, "“Report.pdf” is back in ~/Documents. Couldn't put back “b.txt”: No such file or directory. 1 more couldn't be put back."},
        {{}, {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PutBackNotice::text(c.landed, c.failures), QString::fromUtf8(c.text));
}

// The mover killed at the k-th item, just after its move: the items before
// it are marked restored in the journal it wrote, the one in flight is
// settled from its intent, the rest stay in the Trash unrestored.
class PutBackKill : public ::testing::TestWithParam<int> {};

TEST_P(PutBackKill, AKillLosesNothingOfWhatCameBack)
{
    const int killAt = GetParam();
    const int count = 8;
    CleanFixture f;
    QList<FileNode*> nodes;
    for (int i = 0; i < count; ++i)
        writeFileOfSize(f.path(QStringLiteral("k/f%1.bin").arg(i)), 100);
    f.scan();
    for (int i = 0; i < count; ++i)
        nodes.append(f.at(QStringLiteral("k/f%1.bin").arg(i)));
    f.trash(nodes);
    ASSERT_EQ(History::load().size(), count);
    QList<PutBackJob> jobs;
    for (const RemovedItem& r : f.state->trash().removed()) {
        PutBackJob job;
        job.removed = r;
        job.trashPath = r.trashURL->toLocalFile();
        job.to = r.pathBytes.isEmpty() ? QFile::encodeName(r.path) : r.pathBytes;
        job.name = r.node->name();
        for (HistoryEntry e : f.state->trash().history()) {
            if (e.trashPath == job.trashPath) {
                e.restored = true;
                job.restored.append(e);
            }
        }
        jobs.append(job);
    }
    const pid_t child = fork();
    if (child == 0) {
        int moved = 0;
        PutBackIntents::setAfterMoveHook([&] {
            if (++moved == killAt)
                ::raise(SIGKILL);
        });
        putBackBatch(jobs, TrashRecords::LeftToCaller);  // records still there at the kill
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // Before the next start: the items before the one in flight are in the
    // killed run's journal already, each marked restored.
    int journaled = 0;
    const QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Korvane");
    for (const QString& name : QDir(data).entryList({QStringLiteral("history-journal-*")}, QDir::Files)) {
        QFile j(data + QLatin1Char('/') + name);
        ASSERT_TRUE(j.open(QIODevice::ReadOnly));
        journaled += int(j.readAll().count("\"restored\":true"));
    }
    EXPECT_EQ(journaled, killAt - 1);

    f.state.reset();
    auto next = std::make_unique<AppState>(fakeServices(f.fakes));
    int back = 0;
    for (const HistoryEntry& e : next->trash().history()) {
        const bool here = QFileInfo::exists(e.path);
        back += here ? 1 : 0;
        EXPECT_EQ(e.restored, here) << e.name.toStdString();
        EXPECT_EQ(QFileInfo::exists(*e.trashPath), !here) << e.name.toStdString();
    }
    EXPECT_EQ(back, killAt);
    for (const HistoryEntry& e : History::load()) {
        EXPECT_EQ(e.restored, QFileInfo::exists(e.path)) << e.name.toStdString();
        // An item back has no Trash record left, even one its cut-off run
        // never got to remove; one still in the Trash keeps its own.
        const QString record = test::recordFile(test::homeTrash(), QFileInfo(*e.trashPath).fileName());
        EXPECT_EQ(QFileInfo::exists(record), !e.restored) << e.name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(AtItem, PutBackKill, ::testing::Values(1, 3, 8));
