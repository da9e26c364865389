// The insights area's state part: the big-and-old search with the leftover
// check, the overview with its AI answer (and one that arrives after a new
// scan), and the move and free jobs on real temp files.
#include "../state/StateTestSupport.h"
#include "ai/AIBackend.h"
#include "ai/AIError.h"
#include "model/advisor/AdvisorState.h"
#include "model/cleanup/Cleaner.h"
#include "model/insights/InsightsState.h"
#include "model/insights/Mover.h"
#include "model/scan/FileNode.h"
#include "model/trash/History.h"
#include "model/trash/TrashState.h"
#include "platform/AppPaths.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Being 64 bits wide, it keeps products such as 3000 * kMB = 3,000,000,000 from overflowing a
// 32-bit int.
constexpr int64_t kMB = 1'000'000;

// Answers every request with the next prepared answer; an empty answer
// leaves the request open (its promise is kept for the test to finish).
class InsightsFakeBackend : public AIBackend {
public:
    // Held by both the test and the backends, because the state owns each backend it makes. The
    // test can still add answers, read prompts and finish open requests through it.
    struct Shared {
        QList<QByteArray> answers;
        QStringList prompts;
        std::vector<std::shared_ptr<QPromise<QByteArray>>> open;
    };
    explicit InsightsFakeBackend(std::shared_ptr<Shared> s) : m_s(std::move(s)) {}
    QString label() const override { return QStringLiteral("fake"); }
    // The prompt is recorded whatever the answer, so the number of prompts is the number of
    // requests. The method is const but changes the shared data through the pointer.
    QFuture<QByteArray> complete(const QString&, const QString& prompt, const QJsonObject&,
                                 const QString&) const override
    {
        m_s->prompts.append(prompt);
        // Answers are used up in the order they were added. The check for an empty list comes
        // first because takeFirst() needs an element.
        const QByteArray answer = m_s->answers.isEmpty() ? QByteArray() : m_s->answers.takeFirst();
        if (!answer.isEmpty())
            return QtFuture::makeReadyFuture(answer);
        // QPromise can't be copied, hence the shared pointer. The copy kept in the list matters:
        // destroying an unfinished promise cancels its future, and the request would end instead
        // of staying open.
        auto promise = std::make_shared<QPromise<QByteArray>>();
        promise->start();
        m_s->open.push_back(promise);
        return promise->future();
    }

private:
    std::shared_ptr<Shared> m_s;
};

// The fakes are declared before the state built from them, so they are constructed first and
// destroyed last. No AI backend is set until a test calls withAI().
struct InsightsStateFixture {
    StateFakes fakes;
    std::unique_ptr<AppState> state = std::make_unique<AppState>(fakeServices(fakes));
    std::shared_ptr<InsightsFakeBackend::Shared> ai = std::make_shared<InsightsFakeBackend::Shared>();

    InsightsState& part() { return state->insights(); }
    void withAI()
    {
        // The factory captures the shared pointer and not the fixture, and each backend it makes
        // draws on the same queue of answers.
        auto shared = ai;
        part().makeBackend = [shared] { return std::unique_ptr<AIBackend>(new InsightsFakeBackend(shared)); };
    }
};

// The tip's ref is the number of a folder row in the prompt, 0 being the first. An answer whose
// tip lacks it is refused, as the "missing ref" case shows.
const QByteArray kOverview = R"({"headline":"Mostly videos.","tips":[
  {"symbol":"film","title":"Old trip videos","text":"Move them.","ref":0,"open_app":""}]})";

}  // namespace

// Follows the search through its two stages: the list of big files, then the AI's word on which
// entries are leftovers.
TEST(InsightsStateBigOld, PublishesTheListThenMergesConfirmedLeftoversAndDropsKeptItems)
{
    InsightsStateFixture f;
    f.withAI();
    // The ids number the rows sent to the AI, not the published list: id 0 is the test-app entry,
    // which ends up second behind trip.mov. Id 7 matches no row and must change nothing.
    f.ai->answers.append(R"({"items":[{"id":0,"leftover":true,"reason":"A test copy nobody opened."},
                                       {"id":7,"leftover":true,"reason":"no such row"}]})");
    TreeBuilder b(home());
    b.file(QStringLiteral("Movies/trip.mov"), 300 * kMB, QDateTime::currentSecsSinceEpoch());
    b.file(QStringLiteral("Projects/test-app/data.bin"), 60 * kMB, QDateTime::currentSecsSinceEpoch());
    f.state->setTree(b.tree, b.finish());

    f.part().loadBigOld();
    // The list can be out while the leftover check still runs, so waiting for bigDidRun alone
    // could read the entries before the answer is merged.
    ASSERT_TRUE(waitUntil([&] { return f.part().bigDidRun() && !f.part().leftoversChecking(); }));
    const QList<BigItem> items = f.part().bigItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].node->name(), QStringLiteral("trip.mov"));
    EXPECT_EQ(items[1].kind, BigItem::Kind::Leftover);
    EXPECT_EQ(items[1].leftoverReason, QStringLiteral("A test copy nobody opened."));
    ASSERT_EQ(f.ai->prompts.size(), 1);
    EXPECT_TRUE(f.ai->prompts[0].contains(QStringLiteral("~/Projects/test-app")));

    // A keep rule made anywhere takes its item off the list and out of the ticks.
    f.part().bigSelected.set({items[0].id, items[1].id});
    // The rule is set directly on the advisor, not through this area's own keep(), so the list has
    // to react to the change of the rules.
    f.state->advisor().userRules.set({UserRule::keep(home() + QStringLiteral("/Movies/trip.mov"), QStringLiteral("trip"))});
    ASSERT_EQ(f.part().bigItems().size(), 1);
    EXPECT_EQ(f.part().bigSelected(), QSet<QUuid>{items[1].id});
}

// Only a keep rule that was just made prunes the list: adding a clean rule or
// removing a rule leaves every entry, also one an older keep rule covers.
TEST(InsightsStateBigOld, OnlyANewKeepRulePrunesTheList)
{
    InsightsStateFixture f;
    TreeBuilder b(home());
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    FileNode* trip = b.file(QStringLiteral("Movies/trip.mov"), 300 * kMB, now);
    FileNode* disk = b.file(QStringLiteral("Downloads/disk.img"), 200 * kMB, now);
    FileNode* clip = b.file(QStringLiteral("Exports/clip.mov"), 100 * kMB, now);
    f.state->setTree(b.tree, b.finish());
    // This rule exists before the list is filled, so trip.mov stands for an entry that an older
    // keep rule covers.
    const UserRule tripKept = UserRule::keep(trip->path(), QStringLiteral("trip"));
    f.state->advisor().userRules.set({tripKept});
    QList<BigItem> items;
    for (FileNode* n : {trip, disk, clip}) {
        BigItem item;
        item.node = n;
        item.tree = b.tree;
        items.append(item);
    }
    // The list is filled by hand rather than by a search, so it can hold an entry that is already
    // covered by a rule.
    f.part().bigItems.set(items);
    f.part().bigSelected.set({items[0].id, items[1].id, items[2].id});
    const auto names = [&] {
        QStringList out;
        for (const BigItem& item : f.part().bigItems())
            out << item.node->name();
        return out;
    };

    // The pattern matches clip.mov on purpose: a clean rule that covers an entry must still leave
    // it listed.
    const UserRule exports{QUuid::createUuid(), UserRule::Kind::Clean, QStringLiteral("~/Exports/*.mov"), 0,
                           QStringLiteral("Old exports")};
    f.state->advisor().addRule(exports);
    EXPECT_EQ(names(), (QStringList{"trip.mov", "disk.img", "clip.mov"}));
    f.state->advisor().removeRule(exports);
    EXPECT_EQ(names(), (QStringList{"trip.mov", "disk.img", "clip.mov"}));
    EXPECT_EQ(f.part().bigSelected().size(), 3);

    // Adding the rule for disk.img takes away that entry and its tick. The older rule for trip.mov
    // is still in force at this point, yet its entry stays.
    f.state->advisor().addRule(UserRule::keep(disk->path(), QStringLiteral("disk")));
    EXPECT_EQ(names(), (QStringList{"trip.mov", "clip.mov"}));
    EXPECT_EQ(f.part().bigSelected(), (QSet<QUuid>{items[0].id, items[2].id}));
}

TEST(InsightsStateBigOld, WithoutAIPublishesTheListAndNeverAsks)
{
    InsightsStateFixture f;
    TreeBuilder b(home());
    b.file(QStringLiteral("Downloads/old-test/disk.img"), 200 * kMB, QDateTime::currentSecsSinceEpoch());
    f.state->setTree(b.tree, b.finish());
    f.part().loadBigOld();
    // No second stage may follow without a backend, so leftoversChecking is expected to be false
    // as soon as the list is out.
    ASSERT_TRUE(waitUntil([&] { return f.part().bigDidRun(); }));
    EXPECT_FALSE(f.part().leftoversChecking());
    ASSERT_EQ(f.part().bigItems().size(), 1);
    // The folder is called old-test, but with nobody to confirm a leftover the entry keeps the
    // kind that fits a disk image.
    EXPECT_EQ(f.part().bigItems()[0].kind, BigItem::Kind::Disk);
    spinEvents(50);
    EXPECT_TRUE(f.ai->prompts.isEmpty());
}

// Each case runs on a fresh fixture, so no answer, error or loaded overview carries over to the
// next.
TEST(InsightsStateOverview, StoresTheAnswerOrSaysWhatWentWrong)
{
    struct Case {
        const char* name;
        QByteArray answer;
        bool configured;
        bool overview;
        const char* errorPart;
    };
    // The "not set up" case never calls withAI(), so its error comes from the services the state
    // was built with. The "missing ref" answer is valid JSON and fails on its content.
    const Case cases[] = {
        {"answer", kOverview, true, true, ""},
        {"missing ref", R"({"headline":"h","tips":[{"symbol":"film","title":"t","text":"x"}]})", true, false, "folder number"},
        {"not set up", {}, false, false, "AI not configured"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InsightsStateFixture f;
        if (c.configured) {
            f.withAI();
            f.ai->answers.append(c.answer);
        }
        TreeBuilder b(home());
        b.file(QStringLiteral("Movies/Trips/2019/a/clip.mov"), 3000 * kMB);
        f.state->setTree(b.tree, b.finish());
        f.part().loadInsights();
        // Relies on loadInsights() raising insightsLoading before it returns. If it were raised
        // later, this wait could end before the work has begun.
        ASSERT_TRUE(waitUntil([&] { return !f.part().insightsLoading(); }));
        // The folder figures are there in all three cases: a failed or missing AI answer costs the
        // overview text, not the numbers.
        ASSERT_TRUE(f.part().insights().has_value());
        EXPECT_EQ(f.part().insights()->overview.has_value(), c.overview);
        if (c.overview) {
            EXPECT_EQ(f.part().insights()->overview->headline, QStringLiteral("Mostly videos."));
            EXPECT_FALSE(f.part().insightsError().has_value());
        } else {
            ASSERT_TRUE(f.part().insightsError().has_value());
            EXPECT_TRUE(f.part().insightsError()->contains(QString::fromLatin1(c.errorPart))) << f.part().insightsError()->toStdString();
        }
    }
}

// Keeps a request open across a change of tree and then answers it, to show that an answer is
// matched to the scan it was asked about.
TEST(InsightsStateOverview, ALateAnswerAfterANewScanIsNotStoredAndTheNewScanIsAskedAgain)
{
    InsightsStateFixture f;
    f.withAI();  // no prepared answers: every request stays open
    TreeBuilder first(home());
    first.file(QStringLiteral("Movies/Trips/2019/a/clip.mov"), 3000 * kMB);
    f.state->setTree(first.tree, first.finish());
    f.part().loadInsights();
    // The first request must be on its way before the tree is replaced, or there would be no late
    // answer to test.
    ASSERT_TRUE(waitUntil([&] { return f.ai->open.size() == 1; }));

    TreeBuilder second(home());
    second.file(QStringLiteral("Music/Live/2020/b/set.wav"), 2000 * kMB);
    f.state->setTree(second.tree, second.finish());
    f.part().insights.set(std::nullopt);  // the new scan's reset
    f.part().loadInsights();              // ignored: the old request still runs

    // This answer is well formed and would be stored for the first tree. It is dropped because the
    // tree has changed since it was asked for.
    f.ai->open[0]->addResult(kOverview);
    f.ai->open[0]->finish();
    // Nothing in the test calls loadInsights() again, so the second request has to start by itself
    // when the old one ends.
    ASSERT_TRUE(waitUntil([&] { return f.ai->open.size() == 2; }));
    // Allows for both states while the new request runs: no insights yet, or the new folder
    // figures without an overview.
    EXPECT_FALSE(f.part().insights() && f.part().insights()->overview);
    // The loading flag stays up from the dropped answer to the new request, so a view waiting on
    // it doesn't take the work for finished.
    EXPECT_TRUE(f.part().insightsLoading());
    EXPECT_TRUE(f.ai->prompts[1].contains(QStringLiteral("~/Music/Live/2020")));

    f.ai->open[1]->addResult(kOverview);
    f.ai->open[1]->finish();
    ASSERT_TRUE(waitUntil([&] { return !f.part().insightsLoading(); }));
    ASSERT_TRUE(f.part().insights() && f.part().insights()->overview);
    // The one top folder is 2020, neither Music above it nor b below it, and it is from the second
    // tree.
    ASSERT_EQ(f.part().insights()->top.size(), 1);
    EXPECT_EQ(f.part().insights()->top[0]->name(), QStringLiteral("2020"));
}

namespace {

// A real file in the test home and its node in a tree rooted at the home folder.
struct StateMoveFixture : InsightsStateFixture {
    TreeBuilder b{home()};
    // A second temp folder plays the external drive.
    QString drive = makeTempDir(QStringLiteral("drive"));

    // Writes the file and adds its node with the same size. Call it before finish(), which
    // completes the tree for setTree(). Copies of the returned item keep its id, so a test can
    // compare them with the list and the ticks.
    BigItem item(const QString& rel, int64_t size)
    {
        writeFileOfSize(home() + QLatin1Char('/') + rel, size);
        BigItem it;
        it.node = b.file(rel, size);
        it.tree = b.tree;
        it.kind = BigItem::Kind::Video;
        return it;
    }
    // Leaves the kind at its default, which gives the wording for a drive; the cloud test changes
    // it to Cloud.
    Destination to() const
    {
        Destination d;
        d.id = d.url = drive;
        d.name = QStringLiteral("Backup");
        return d;
    }
    // Points into the state's job list, so the tests call it again after events have run rather
    // than keep the pointer. It is null while there is no job.
    const Job* job() const { return state->jobs().isEmpty() ? nullptr : &state->jobs().last(); }
};

}  // namespace

TEST(InsightsStateMove, MovesLeavesALinkRecordsHistoryAndLeavesItemsInUseAlone)
{
    StateMoveFixture f;
    BigItem clip = f.item(QStringLiteral("Movies/Trip/clip.mov"), 4000);
    BigItem busy = f.item(QStringLiteral("Movies/busy.mov"), 3000);
    f.state->setTree(f.b.tree, f.b.finish());
    f.part().bigItems.set({clip, busy});
    f.part().bigSelected.set({clip.id, busy.id});
    // A job without a result counts as running. Its path makes busy.mov an item in use, which the
    // move has to leave out.
    Job shrink;
    shrink.area = Job::Area::shrink(ShrinkInfo::Kind::Video);
    shrink.paths = {busy.node->path()};
    f.state->addJob(shrink);

    f.part().move({clip, busy}, f.to(), true);
    ASSERT_NE(f.job(), nullptr);
    // Two items were passed but the title says 1: the item in use is taken out before the job is
    // made.
    EXPECT_EQ(f.job()->title, QStringLiteral("Moving 1 item to Backup"));
    // The moved item loses its tick when the job starts, not when it ends; the item left out keeps
    // its tick.
    EXPECT_EQ(f.part().bigSelected(), QSet<QUuid>{busy.id});
    // A second request while the move runs is ignored.
    f.part().move({clip}, f.to(), false);
    // The two jobs are the shrink job and the first move.
    EXPECT_EQ(f.state->jobs().size(), 2);

    ASSERT_TRUE(waitUntil([&] { return !f.job()->running(); }));
    const CleanResult result = *f.job()->result;
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(result.freed, clip.node->size);
    EXPECT_EQ(result.note, QStringLiteral("It's in “Korvane Archive” on Backup. A link stays in the old place, so apps "
                                          "still find it while Backup is connected."));
    // The archive keeps the path below the home folder, so Movies/Trip is created again on the
    // drive.
    const QString target = f.drive + QStringLiteral("/Korvane Archive/Movies/Trip/clip.mov");
    EXPECT_EQ(QFileInfo(target).size(), 4000);
    EXPECT_EQ(QFileInfo(home() + QStringLiteral("/Movies/Trip/clip.mov")).symLinkTarget(), target);
    EXPECT_FALSE(f.state->isInTree(clip.node));
    ASSERT_EQ(f.part().bigItems().size(), 1);
    EXPECT_EQ(f.part().bigItems()[0].id, busy.id);
    ASSERT_FALSE(f.state->trash().history().isEmpty());
    EXPECT_EQ(f.state->trash().history().last().kind, HistoryEntry::Kind::Moved);
    // Loads the history from disk, which shows that the entry was saved and not just held in
    // memory. Its path is the old place, not the target.
    EXPECT_EQ(History::load().last().path, home() + QStringLiteral("/Movies/Trip/clip.mov"));
    EXPECT_TRUE(QFileInfo::exists(home() + QStringLiteral("/Movies/busy.mov")));
}

TEST(InsightsStateMove, ACloudMoveWhoseCopyCannotBeFreedYetIsQueued)
{
    StateMoveFixture f;
    BigItem clip = f.item(QStringLiteral("Movies/clip.mov"), 5000);
    f.state->setTree(f.b.tree, f.b.finish());
    // Stands in for the cloud client and refuses to free the copy, as a client would while the
    // upload is still under way.
    f.part().removeDownload = [](const QString&) { return false; };
    Destination cloud = f.to();
    cloud.kind = Destination::Kind::Cloud;
    cloud.name = QStringLiteral("Nextcloud");
    f.part().move({clip}, cloud, false);
    ASSERT_TRUE(f.job());
    ASSERT_TRUE(waitUntil([&] { return !f.job()->running(); }));
    const CleanResult result = *f.job()->result;
    EXPECT_EQ(result.headline, QStringLiteral("moved to Nextcloud"));
    // The full size is reported although the copy still takes up space here; the headline says
    // "moved to" because the freeing comes later.
    EXPECT_EQ(result.freed, 5000);
    // Nothing could free it yet: it waits in the queue until a pass can.
    EXPECT_EQ(PendingUploads::process([](const QString&) { return false; }), 0);
    // The refused pass before this one left the entry in the queue. This pass frees it and takes
    // it out, so the third has nothing left and returns 0 although its hook would agree.
    EXPECT_GT(PendingUploads::process([](const QString&) { return true; }), 0);
    EXPECT_EQ(PendingUploads::process([](const QString&) { return true; }), 0);
}

TEST(InsightsStateMove, FreeingCloudCopiesCountsWhatWasFreedAndNamesTheRest)
{
    StateMoveFixture f;
    QList<BigItem> items;
    for (const char* name : {"a.mov", "b.mov", "c.mov"}) {
        BigItem it = f.item(QStringLiteral("Sync/") + QLatin1String(name), 1000);
        it.cloud = QStringLiteral("pCloud");
        items.append(it);
    }
    f.state->setTree(f.b.tree, f.b.finish());
    // Refusing one of three shows that a failure doesn't stop the job: 2 * 1000 bytes are freed
    // and the third file is named in the errors.
    f.part().removeDownload = [](const QString& path) { return !path.endsWith(QLatin1String("c.mov")); };
    f.part().freeDownloads(items);
    ASSERT_TRUE(f.job());
    EXPECT_EQ(f.job()->title, QStringLiteral("Freeing 3 downloaded items"));
    ASSERT_TRUE(waitUntil([&] { return !f.job()->running(); }));
    const CleanResult result = *f.job()->result;
    EXPECT_EQ(result.freed, 2000);
    EXPECT_EQ(result.headline, QStringLiteral("freed, still safe in the cloud"));
    ASSERT_EQ(result.errors.size(), 1);
    // Compares just the start, because the sentence after it depends on the client; the next test
    // checks the full text.
    EXPECT_TRUE(result.errors[0].startsWith(QStringLiteral("c.mov: not uploaded yet, or pCloud doesn't allow it.")));
    // The item's node is the one in the tree, so its new size is visible to whatever reads the
    // tree.
    EXPECT_EQ(items[0].node->size, 0);  // freed in place
    EXPECT_EQ(items[2].node->size, 1000);
}

// A copy Korvane could not free says how to free it by hand on this desktop:
// Nextcloud's own menu item in the file manager; the other clients' own app.
TEST(InsightsStateMove, AnUnfreedCopyNamesTheWayToFreeItByHand)
{
    StateMoveFixture f;
    QList<BigItem> items;
    // The two files differ in the client's name alone, so any difference between the messages
    // beyond the names comes from the client.
    for (const char* cloud : {"Nextcloud", "Dropbox"}) {
        BigItem it = f.item(QStringLiteral("Sync/") + QLatin1String(cloud) + QStringLiteral(".mov"), 1000);
        it.cloud = QString::fromLatin1(cloud);
        items.append(it);
    }
    f.state->setTree(f.b.tree, f.b.finish());
    f.part().removeDownload = [](const QString&) { return false; };
    f.part().freeDownloads(items);
    ASSERT_TRUE(f.job());
    ASSERT_TRUE(waitUntil([&] { return !f.job()->running(); }));
    const CleanResult result = *f.job()->result;
    EXPECT_EQ(result.freed, 0);
    ASSERT_EQ(result.errors.size(), 2);
    // Converted to std::string so that a mismatch is printed as readable text.
    EXPECT_EQ(result.errors[0].toStdString(),
              "Nextcloud.mov: not uploaded yet, or Nextcloud doesn't allow it. In the file manager, right-click it and "
              "choose Free up local space in the Nextcloud menu.");
    EXPECT_EQ(result.errors[1].toStdString(),
              "Dropbox.mov: not uploaded yet, or Dropbox doesn't allow it. Choose what stays on this computer in "
              "Dropbox's own app.");
}

namespace {

// How often each list a job touches told the views it changed.
struct InsightsChangeCount {
    // Counts notifications, not items: a change that removes ten entries at once adds 1.
    int bigItems = 0, history = 0, tree = 0, jobs = 0;
    QMetaObject::Connection link;

    explicit InsightsChangeCount(AppState& state)
    {
        // The signal passes the address of the value that changed, so comparing addresses tells
        // the lists apart. The lambda has no receiver object and runs directly in the thread that
        // emits.
        link = QObject::connect(&state, &StateNotifier::changed, [this, &state](const StateValueBase* which) {
            bigItems += which == &state.insights().bigItems ? 1 : 0;
            history += which == &state.trash().history ? 1 : 0;
            tree += which == &state.treeVersion ? 1 : 0;
            jobs += which == &state.jobs ? 1 : 0;
        });
    }
    // The lambda writes to this object, so the connection must end with it; a later change would
    // otherwise write to memory that is gone.
    ~InsightsChangeCount() { QObject::disconnect(link); }
};

}  // namespace

// A job of many items changes the list, the history, the tree and its own
// line once per batch, not once per item; every item still gets its own
// history entry and leaves the list.
TEST(InsightsStateMove, ManyItemsChangeEachListOncePerBatch)
{
    for (const bool freeing : {false, true}) {
        SCOPED_TRACE(freeing ? "freeing" : "moving");
        StateMoveFixture f;
        QList<BigItem> items;
        for (int i = 0; i < 50; ++i) {
            // Spreads the files over five folders of ten: i = 37 gives Many/part3/clip37.mov. A
            // batch therefore crosses folders.
            BigItem it = f.item(QStringLiteral("Many/part%1/clip%2.mov").arg(i / 10).arg(i), 1000 + i);
            it.cloud = QStringLiteral("pCloud");
            items.append(it);
        }
        f.state->setTree(f.b.tree, f.b.finish());
        f.part().bigItems.set(items);
        f.part().removeDownload = [](const QString&) { return true; };
        // The history outlives a fixture, so the second case starts with the entries of the first
        // and has to count from here.
        const qsizetype historyBefore = f.state->trash().history().size();
        // Taken before the job runs, because a move removes the node from the tree.
        const QString lastPath = items.last().node->path();

        // Created after the lists are filled, so the setup isn't counted. As the later local it is
        // also destroyed before the fixture whose state it listens to.
        InsightsChangeCount count(*f.state);
        if (freeing)
            f.part().freeDownloads(items);
        else
            f.part().move(items, f.to(), false);
        ASSERT_TRUE(f.job());
        ASSERT_TRUE(waitUntil([&] { return !f.job()->running(); }));

        const CleanResult result = *f.job()->result;
        EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(f.job()->done, 50);
        ASSERT_EQ(f.state->trash().history().size(), historyBefore + 50);
        // The last entry belongs to the last item, so the batch keeps the order in which the items
        // were passed.
        EXPECT_EQ(f.state->trash().history().last().path, lastPath);
        EXPECT_EQ(f.state->trash().history().last().kind,
                  freeing ? HistoryEntry::Kind::Offloaded : HistoryEntry::Kind::Moved);
        // For the free job the number of list changes is checked below, but not the content of the
        // list.
        if (!freeing)
            EXPECT_TRUE(f.part().bigItems().isEmpty());
        // 50 items done one by one would change each 50 times or more.
        EXPECT_LE(count.bigItems, 4);
        // The limits leave room for more than one batch and for the changes at the start and end
        // of a job.
        EXPECT_LE(count.history, 6);
        // The lower limit shows that the counter is connected; a count of 0 would pass the upper
        // limit as well.
        EXPECT_GE(count.tree, 1);
        EXPECT_LE(count.tree, 4);
        EXPECT_LE(count.jobs, 8);
    }
}

// A stop asked while a batch is on the pool ends it before its next item:
// the items done are recorded and leave the list; the rest stay in place.
TEST(InsightsStateMove, AStopEndsTheBatchBeforeItsNextItem)
{
    StateMoveFixture f;
    QList<BigItem> items;
    // The number is padded to two digits, so clip05 is the sixth item and the hook's endsWith()
    // matches no other name.
    for (int i = 0; i < 20; ++i)
        items.append(f.item(QStringLiteral("Stop/clip%1.mov").arg(i, 2, 10, QLatin1Char('0')), 1000));
    f.state->setTree(f.b.tree, f.b.finish());
    f.part().bigItems.set(items);
    // Both flags are written in one thread and read in another, so they have to be atomic.
    std::atomic<bool> reached = false;
    std::atomic<bool> release = false;
    // The hook is asked about each item before it is moved, and returning nothing allows the move.
    // Here it serves to hold the batch at a known item.
    f.part().moveOptions.refusal = [&](const QString& path) -> std::optional<QString> {
        if (path.endsWith(QLatin1String("clip05.mov"))) {
            reached = true;
            while (!release)
                QThread::msleep(1);
        }
        return std::nullopt;
    };
    f.part().move(items, f.to(), false);
    ASSERT_TRUE(f.job());
    ASSERT_TRUE(waitUntil([&] { return reached.load(); }));
    // The stop has to be asked before the hook is released. The other way round, the batch could
    // be past clip06 before the stop arrives.
    f.state->stopJob(f.job()->id);
    release = true;
    ASSERT_TRUE(waitUntil([&] { return !f.job()->running(); }));

    // Clips 00 to 05 make 6: the item that was already in the hook when the stop came is still
    // completed. The 20 - 6 = 14 others stay in the list.
    EXPECT_EQ(f.job()->done, 6);
    EXPECT_EQ(f.part().bigItems().size(), 14);
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/Stop/clip05.mov")));
    EXPECT_TRUE(QFileInfo::exists(home() + QStringLiteral("/Stop/clip06.mov")));
    EXPECT_TRUE(QFileInfo::exists(f.drive + QStringLiteral("/Korvane Archive/Stop/clip05.mov")));
}

namespace {

// The entries the history's journals in the data folder hold right now (the
// files a run appends to, one line per entry).
int journaledEntries()
{
    const QDir dir(AppPaths::appSupportDir());
    int n = 0;
    for (const QString& name : dir.entryList({QStringLiteral("history-journal-*.jsonl")}, QDir::Files)) {
        QFile f(dir.filePath(name));
        // Counts the text that opens an entry. A journal that can't be opened adds nothing.
        if (f.open(QIODevice::ReadOnly))
            n += int(f.readAll().count("{\"entry\":"));
    }
    return n;
}

}  // namespace

// Every item a move or free job changes is on record in the journal before
// the next one is touched: a kill in the middle of a batch loses at most the
// item in flight. Each item's hook on the pool counts what is on record.
TEST(InsightsStateMove, EachItemIsOnRecordBeforeTheNextIsTouched)
{
    for (const bool freeing : {false, true}) {
        SCOPED_TRACE(freeing ? "freeing" : "moving");
        StateMoveFixture f;
        QList<BigItem> items;
        for (int i = 0; i < 30; ++i) {
            BigItem it = f.item(QStringLiteral("Record/clip%1.mov").arg(i, 2, 10, QLatin1Char('0')), 1000 + i);
            it.cloud = QStringLiteral("pCloud");
            items.append(it);
        }
        f.state->setTree(f.b.tree, f.b.finish());
        f.part().bigItems.set(items);
        const int before = journaledEntries();
        const qsizetype historyBefore = f.state->trash().history().size();  // the first case's stay
        auto seen = std::make_shared<QList<int>>();  // on record as each item starts, pool thread only
        // Called as item i starts, when i items are finished, so it should note exactly i: 0 for
        // the first item and 12 for the thirteenth. A smaller number would mean an entry was still
        // waiting to be written.
        auto onRecord = [seen, before] { seen->append(journaledEntries() - before); };
        if (freeing) {
            // Freeing asks this hook about each item before it counts as freed, so the hook sees
            // the state of the journal between two items.
            f.part().removeDownload = [onRecord](const QString&) {
                onRecord();
                return true;
            };
            f.part().freeDownloads(items);
        } else {
            // Moving has no such call to the cloud client here, so the question whether a path is
            // refused serves as the per-item hook.
            f.part().moveOptions.refusal = [onRecord](const QString&) -> std::optional<QString> {
                onRecord();
                return std::nullopt;
            };
            f.part().move(items, f.to(), false);
        }
        ASSERT_TRUE(f.job());
        ASSERT_TRUE(waitUntil([&] { return !f.job()->running(); }));
        // Also shows that the hook ran once per item. The list is read after the job has ended,
        // when the pool no longer adds to it.
        ASSERT_EQ(seen->size(), 30);
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ(seen->at(i), i) << "item " << i;
        EXPECT_EQ(f.state->trash().history().size(), historyBefore + 30);
    }
}

// "Always keep" and "Undo" from this area's rows are the advisor's: the
// rule is worded as the advisor words it, the node is marked kept, and Undo
// takes the first covering rule away with its mark. The Clean Up look-ups
// are the advisor's too: an entry the cleaner would not act on is no tip's.
TEST(InsightsStateKeep, KeepUndoAndCleanUpLookupsAreTheAdvisors)
{
    StateFakes fakes;
    // Built without the shared fixture, because the services have to be changed before the state
    // takes them.
    StateServices services = fakeServices(fakes);
    // Plays a cleaner that turns down one entry, picked by its title, while the entry's own action
    // remains Trash.
    services.effectiveAction = [](const Suggestion& s) {
        return s.title == QStringLiteral("refused") ? CleanAction::None : s.action;
    };
    AppState state(services);
    TreeBuilder b(home());
    FileNode* trip = b.file(QStringLiteral("Movies/trip.mov"), 300 * kMB);
    // parent gives the folder around the blob: app here and other in the next line, both below
    // Caches.
    FileNode* cache = b.file(QStringLiteral("Library/Caches/app/blob"), 40 * kMB)->parent;
    FileNode* refused = b.file(QStringLiteral("Library/Caches/other/blob"), 90 * kMB)->parent;
    state.setTree(b.tree, b.finish());
    InsightsState& part = state.insights();
    BigItem item;
    item.node = trip;
    item.tree = b.tree;
    part.bigItems.set({item});
    part.bigSelected.set({item.id});

    part.keep(trip, QStringLiteral("trip.mov"));
    part.keep(trip, QStringLiteral("trip.mov"));  // already kept: no second rule
    ASSERT_EQ(state.advisor().userRules().size(), 1u);
    EXPECT_EQ(state.advisor().userRules()[0].summary, QStringLiteral("Keep “trip.mov”"));
    // The fallback is Safe, so a missing mark fails the comparison instead of passing as kept.
    EXPECT_EQ(state.advisor().flagged().value(trip, Verdict::Safe), Verdict::Keep);
    EXPECT_TRUE(part.bigItems().isEmpty());
    EXPECT_TRUE(part.bigSelected().isEmpty());
    part.undoKeep(trip);
    EXPECT_TRUE(state.advisor().userRules().empty());
    EXPECT_FALSE(state.advisor().flagged().contains(trip));

    // Both entries get the same verdict and action, so nothing but the title can make the look-ups
    // treat them differently.
    auto suggestion = [&](FileNode* node, const char* title) {
        Suggestion s;
        s.id = QUuid::createUuid();
        s.node = node;
        s.tree = b.tree;
        s.verdict = Verdict::Safe;
        s.title = QString::fromLatin1(title);
        s.action = CleanAction::Trash;
        return s;
    };
    state.advisor().setSuggestions({suggestion(cache, "cache"), suggestion(refused, "refused")});
    FileNode* caches = cache->parent;
    // Caches holds both folders, but the refused one is filtered out, which leaves one entry.
    const QList<Suggestion> inside = part.cleanUpItems(caches);
    ASSERT_EQ(inside.size(), 1);
    EXPECT_EQ(inside[0].title, QStringLiteral("cache"));
    // Asked about a folder above the entry, the look-up still finds it. For the refused folder it
    // returns nothing, although an entry sits exactly there.
    ASSERT_TRUE(part.cleanUpItem(caches));
    EXPECT_EQ(part.cleanUpItem(caches)->title, QStringLiteral("cache"));
    EXPECT_FALSE(part.cleanUpItem(refused));
    EXPECT_EQ(part.cleanUpItem(cache->child(0))->title, QStringLiteral("cache"));  // from the folder around it
}

// Runs a real scan over a small Thunderbird profile on disk, from the profile files to the
// suggestion and the cleaner's answer.
TEST(InsightsStateMail, ARemovedAccountsFolderFromARealScanIsOfferedAndTheCleanerAcceptsItAlone)
{
    const QString profile = home() + QStringLiteral("/.thunderbird/abcd.default");
    // IsRelative=1 makes Path relative to the folder of profiles.ini, which leads to the profile
    // folder above.
    writeFile(home() + QStringLiteral("/.thunderbird/profiles.ini"),
              "[Profile0]\nName=default\nIsRelative=1\nPath=abcd.default\n");
    // Sets up one account, whose server points to ImapMail/imap.corp.example; [ProfD] stands for
    // the profile folder.
    writeFile(profile + QStringLiteral("/prefs.js"),
              "user_pref(\"mail.accountmanager.accounts\", \"account1\");\n"
              "user_pref(\"mail.account.account1.server\", \"server1\");\n"
              "user_pref(\"mail.server.server1.directory-rel\", \"[ProfD]ImapMail/imap.corp.example\");\n"
              "user_pref(\"mail.server.server1.name\", \"Work\");\n"
              "user_pref(\"mail.server.server1.type\", \"imap\");\n");
    writeFileOfSize(profile + QStringLiteral("/ImapMail/imap.corp.example/INBOX"), 1000);
    // No server in prefs.js points to this folder, which is what marks its account as removed.
    const QString old = profile + QStringLiteral("/ImapMail/imap.old.example");
    writeFileOfSize(old + QStringLiteral("/INBOX"), 50'000'000);

    InsightsStateFixture f;
    f.state->startScan(ScanConfig{home(), QStringLiteral("Home"), std::nullopt, std::nullopt});
    // The scan runs in the background, and the suggestions are read once it has reached its
    // results.
    ASSERT_TRUE(waitUntil([&] { return f.state->phase() == Phase::Results; }));
    QList<Suggestion> mail;
    for (const Suggestion& s : f.state->advisor().suggestions()) {
        if (s.title == QStringLiteral("Thunderbird folder of a removed account"))
            mail.append(s);
    }
    // Exactly one: the folder of the account that is still set up must not be offered.
    ASSERT_EQ(mail.size(), 1);
    EXPECT_EQ(mail[0].node->path(), old);
    EXPECT_EQ(mail[0].verdict, Verdict::Caution);
    // No reason means the cleaner accepts the path. The two checks after it are refused: the
    // folder of the current account, and the whole profile, which would take that account along.
    EXPECT_FALSE(Cleaner::blockedReason(old, false).has_value());
    EXPECT_TRUE(Cleaner::blockedReason(profile + QStringLiteral("/ImapMail/imap.corp.example"), false).has_value());
    EXPECT_TRUE(Cleaner::blockedReason(profile, false).has_value());
}
