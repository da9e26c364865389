// The automation mode's dump files and the rows that drive the areas: what
// each file holds for a known state, and what the rows change.
#include "model/addons/AddonExamples.h"
#include "model/addons/AddonHost.h"
#include "model/apps/AppsState.h"
#include "model/automation/AutomationCommands.h"
#include "model/automation/AutomationDumps.h"
#include "model/automation/AutomationFiles.h"
#include "model/insights/InsightsState.h"
#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"
#include "model/shrink/ShrinkState.h"
#include "model/state/AppState.h"
#include "model/state/StateTestSupport.h"
#include "model/trash/TrashState.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::automation;

namespace {

// Returns the text of one topic's dump file. A file that cannot be opened gives "<missing>", so a
// test can tell a dump that was never written from one that was written empty, which comes back as
// an empty string.
QString dumpFile(const QString& topic)
{
    QFile f(stateFilePath(topic));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

// Runs the event loop until done() holds or about 5 seconds have passed. It does not report a
// timeout, so the caller has to check the condition again afterwards.
void dumpsWaitFor(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

// Runs the dump rows on a state that has no scan. The list dumps still write a file, which is
// empty or holds zero counts, while the two that need a scan must not create one.
TEST(AutomationDumps, EmptyStateWritesEveryListDumpAndSkipsTheScanOnes)
{
    test::StateFakes fakes;
    AppState state(test::fakeServices(fakes));
    // These two files are expected to stay absent, so a copy left by an earlier dump has to go
    // first. The other dumps write over their file and need no such step.
    QFile::remove(stateFilePath(QStringLiteral("rules")));
    QFile::remove(stateFilePath(QStringLiteral("insights")));
    for (const char* command : {"dump-cloud", "dump-shrink", "dump-big", "dump-apps", "dump-addons", "dump-rules",
                                "dump-insights-prompt"})
        perform(state, QString::fromLatin1(command));
    // The topic is "cloud-tab" although the command is "dump-cloud". An empty note leaves nothing
    // between "note=" and the blank before "tabs=".
    EXPECT_EQ(dumpFile(QStringLiteral("cloud-tab")).toStdString(),
              QStringLiteral("cloud=none drives=[] root=none files=0 shrink=0 unseen=0 dups=0 verified=0 "
                             "comparing=no note= tabs=[\"Overview\", \"Clean Up\", \"Shrink\", \"Worth a Look\", "
                             "\"Apps\"]").toStdString());
    EXPECT_EQ(dumpFile(QStringLiteral("shrink")), QString());
    EXPECT_EQ(dumpFile(QStringLiteral("big")), QString());
    EXPECT_EQ(dumpFile(QStringLiteral("apps")), QStringLiteral("apps=0 unused=0 leftovers=0\n"));
    EXPECT_EQ(dumpFile(QStringLiteral("addons")), QString());
    // Without a scan these two write nothing, leaving any earlier file alone.
    EXPECT_EQ(dumpFile(QStringLiteral("rules")), QStringLiteral("<missing>"));
    EXPECT_EQ(dumpFile(QStringLiteral("insights")), QStringLiteral("<missing>"));
}

// Fills the lists by hand and calls shrinkDump and bigDump directly, so the text is checked
// without going through a file.
TEST(AutomationDumps, ListsPrintTheirEntries)
{
    test::StateFakes fakes;
    AppState state(test::fakeServices(fakes));
    test::TreeBuilder b(test::home());
    FileNode* clip = b.file(QStringLiteral("Movies/clip.mov"), 50'000'000);
    FileNode* photo = b.file(QStringLiteral("Pictures/a b.png"), 4'000'000);
    FileNode* old = b.dir(QStringLiteral("Old"));
    b.file(QStringLiteral("Old/x.bin"), 1'000'000);
    b.finish();
    state.setTree(b.tree, b.root);

    ShrinkEntry video;
    video.node = clip;
    video.tree = b.tree;
    video.info.kind = ShrinkInfo::Kind::Video;
    video.info.source = QStringLiteral("h264");
    video.info.width = 1920;
    video.info.height = 1080;
    // The dump prints whole kilobits and drops the rest: 12,345,678 / 1000 is 12345.678 and comes
    // out as 12345kbps, where rounding would give 12346.
    video.info.bitrate = 12'345'678;
    video.info.fps = 30;
    video.info.size = clip->size;
    ShrinkEntry png;
    png.node = photo;
    png.tree = b.tree;
    // Width, height and bitrate stay unset for the photo, which is why its line reads "0x0 0kbps"
    // instead of leaving those parts out.
    png.info.kind = ShrinkInfo::Kind::Photo;
    png.info.source = QStringLiteral("png");
    png.info.size = photo->size;
    state.shrink().shrinkItems.set({video, png});
    CompressFolder folder;
    folder.node = old;
    folder.tree = b.tree;
    // The folder's expected estimate is 40 % of this value: 1,000,000 compressible bytes give
    // est=400,000 bytes.
    folder.compressible = 1'000'000;
    state.shrink().compressItems.set({folder});

    const QStringList lines = shrinkDump(state).split(QLatin1Char('\n'));
    // Exactly three pieces also means that the dump has no newline at its end, since that would
    // add a fourth, empty piece. The check has to stop the test here because the lines are indexed
    // below.
    ASSERT_EQ(lines.size(), 3);
    // Only the part up to "est=" is compared, so this test does not fix the estimated number for
    // videos and photos. The name is printed without quotes, even when it holds a blank as in "a
    // b.png".
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("video clip.mov h264 1920x1080 12345kbps hdr=false est=")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("photo a b.png png 0x0 0kbps hdr=false est="))) << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("folder Old %1 compressible=%2 est=%3")
                            .arg(Fmt::bytes(old->size), Fmt::bytes(1'000'000), Fmt::bytes(400'000)));

    BigItem big;
    big.node = clip;
    big.tree = b.tree;
    big.kind = BigItem::Kind::Video;
    // The copy keeps the tree of the first item, and node, kind and reason are then replaced. The
    // first item has no reason, so its line ends in "leftover=-".
    BigItem left = big;
    left.node = old;
    left.kind = BigItem::Kind::Leftover;
    left.leftoverReason = QStringLiteral("From an app you removed");
    state.insights().bigItems.set({big, left});
    EXPECT_EQ(bigDump(state), QStringLiteral("video clip.mov %1 leftover=-\nleftover Old %2 leftover=From an app you removed")
                                  .arg(Fmt::bytes(clip->size), Fmt::bytes(old->size)));
}

// The header has to count the whole list even though the lines below it stop at fifteen, so the
// list is made longer than that limit.
TEST(AutomationDumps, AppsKeepFifteenAppLinesButCountAll)
{
    test::StateFakes fakes;
    AppState state(test::fakeServices(fakes));
    // A fixed time, 2033-05-18 03:33:20 UTC, is handed to appsDump so that the result does not
    // depend on the clock. 365 days earlier is 2032-05-18 03:33:20, the date expected for App 1.
    const double now = 2'000'000'000;
    QList<InstalledApp> apps;
    for (int i = 0; i < 40; ++i) {
        InstalledApp a;
        a.name = QStringLiteral("App %1").arg(i);
        a.kind = AppKind::Package;
        a.packageBytes = 1000;
        // Every other one was last opened a year ago; the rest yesterday, the first never.
        if (i > 0)
            a.lastOpened = i % 2 ? now - 365.0 * 86400 : now - 86400;
        apps.append(a);
    }
    state.apps().apps.set(apps);
    const QStringList lines = appsDump(state, now).split(QLatin1Char('\n'));
    // Unused are the 20 apps with an odd number, last opened a year ago. App 0 has no date and is
    // not counted as unused, and the 19 other even ones were opened a day before.
    EXPECT_EQ(lines.first(), QStringLiteral("apps=40 unused=20 leftovers=0"));
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^APP "))).size(), 15);
    EXPECT_EQ(lines[1], QStringLiteral("APP App 0 %1 files=0 used=nil").arg(Fmt::bytes(1000)));
    EXPECT_EQ(lines[2], QStringLiteral("APP App 1 %1 files=0 used=2032-05-18 03:33:20 +0000").arg(Fmt::bytes(1000)));
}

// Follows the add-on rows through installing, dumping and removing, with one add-on whose author
// nearly matches the one the removal looks for.
TEST(AutomationDumps, AddonsAndTheRowsThatManageThem)
{
    test::StateFakes fakes;
    AppState state(test::fakeServices(fakes));
    // An id that matches no example must leave the list empty instead of installing some other
    // example.
    perform(state, QStringLiteral("install-example nothing-like-this"));
    EXPECT_TRUE(state.addons().addons().isEmpty());
    const Addon example = AddonExamples::all().first();
    perform(state, QStringLiteral("install-example ") + example.id);
    ASSERT_EQ(state.addons().addons().size(), 1);
    EXPECT_TRUE(state.addons().addons().first().enabled);

    Addon other;
    other.id = QStringLiteral("mine");
    other.name = QStringLiteral("Mine");
    other.author = QStringLiteral("korvane");  // differs in case: not a test add-on
    other.createdAt = QDateTime::currentDateTimeUtc();
    // Installed directly and not through the row, this add-on is off, so its dump line says
    // enabled=false. The example installed by the row above was already on.
    state.addons().install(other);
    perform(state, QStringLiteral("dump-addons"));
    const QStringList lines = dumpFile(QStringLiteral("addons")).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    // Looks for the line anywhere in the dump, so the order of the two add-ons is left open.
    EXPECT_TRUE(lines.contains(QStringLiteral("Mine v1 enabled=false perms=[] log=[]")));

    perform(state, QStringLiteral("remove-test-addons"));
    QStringList left;
    for (const Addon& a : state.addons().addons())
        left.append(a.id);
    EXPECT_EQ(left, QStringList{QStringLiteral("mine")}) << "only add-ons whose author is exactly \"Korvane\" go";
    // The example was installed switched on, so the add-on host is shut down explicitly before the
    // state is destroyed at the end of the test.
    state.addons().shutDown(5000);
}

// The presets are applied one after another to the same state, so a value that a preset failed to
// set would still show the one from the preset before.
TEST(AutomationDumps, PresetsSetAllThreeSettings)
{
    test::StateFakes fakes;
    AppState state(test::fakeServices(fakes));
    perform(state, QStringLiteral("preset smallest"));
    EXPECT_EQ(state.shrink().videoShrink().maxShortSide, 1080);
    EXPECT_DOUBLE_EQ(state.shrink().photoShrink().quality, 0.6);
    EXPECT_EQ(state.shrink().photoShrink().maxLongSide, 3000);
    EXPECT_EQ(state.shrink().audioShrink().format, AudioShrinkSettings::Format::Aac128);
    EXPECT_DOUBLE_EQ(state.shrink().audioShrink().maxRate, 44100);
    perform(state, QStringLiteral("preset smaller"));
    EXPECT_DOUBLE_EQ(state.shrink().videoShrink().quality, 0.55);
    // The limit was 1080 under "smallest". Reading 0 here shows that "smaller" takes it back and
    // does not just add its own quality.
    EXPECT_EQ(state.shrink().videoShrink().maxShortSide, 0);
    EXPECT_EQ(state.shrink().audioShrink().format, AudioShrinkSettings::Format::Aac256);
    EXPECT_EQ(state.shrink().audioShrink().maxBits, 16);
    // No preset of that name: the "same" values.
    perform(state, QStringLiteral("preset Smallest"));
    // Preset names are case-sensitive, so "Smallest" is unknown. The settings were those of
    // "smaller" until now, so equality with the defaults proves that all three were reset.
    EXPECT_EQ(state.shrink().videoShrink(), VideoShrinkSettings{});
    EXPECT_EQ(state.shrink().photoShrink(), PhotoShrinkSettings{});
    EXPECT_EQ(state.shrink().audioShrink(), AudioShrinkSettings{});
}

// Both rows take two paths separated by "|". Any other number of paths must change nothing, and
// the made-up trash must never touch the files it names.
TEST(AutomationDumps, MadeUpPairsNeedExactlyTwoPaths)
{
    test::StateFakes fakes;
    AppState state(test::fakeServices(fakes));
    const QString dir = test::makeTempDir(QStringLiteral("fake-trash"));
    const QString original = dir + QStringLiteral("/before.jpg");
    QFile f(original);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The size is read from the real file: these 1234 bytes come back as the item's size and in
    // the trash total.
    f.write(QByteArray(1234, 'x'));
    f.close();

    perform(state, QStringLiteral("fake-trash ") + original);  // one piece: nothing
    EXPECT_FALSE(state.trash().showEmptyTrash());
    // Empty pieces are skipped, so the doubled "|" still leaves two paths and the pair is
    // accepted.
    perform(state, QStringLiteral("fake-trash ") + original + QStringLiteral("||") + dir + QStringLiteral("/after.jpg"));
    EXPECT_TRUE(state.trash().showEmptyTrash());
    // The item arrives later, through the event loop, while the request to show the trash is
    // already set when the command returns.
    dumpsWaitFor([&] { return !state.trash().trashItems().isEmpty(); });
    ASSERT_EQ(state.trash().trashItems().size(), 1);
    EXPECT_EQ(state.trash().trashItems().first().node->size, 1234);
    EXPECT_EQ(state.trash().trashSize(), (TrashSize{1234, 1}));
    ASSERT_EQ(state.trash().history().size(), 1);
    EXPECT_EQ(state.trash().history().first().kind, HistoryEntry::Kind::Shrunk);
    // The second path is stored as text only. No file of that name is ever created in this test.
    EXPECT_EQ(state.trash().history().first().replacement, dir + QStringLiteral("/after.jpg"));

    // Made up: never put back, restored or deleted, whatever the paths name.
    state.trash().restore(state.trash().history().first());
    state.trash().putBack(state.trash().trashItems().first());
    state.trash().deleteForGood(state.trash().trashItems());
    // There is no event to wait for when nothing should happen, so half a second of events is let
    // through. A file operation that was queued by the three calls above would get its chance to
    // run before the checks.
    QElapsedTimer settle;
    settle.start();
    dumpsWaitFor([&] { return settle.elapsed() > 500; });
    EXPECT_TRUE(QFile::exists(original));
    EXPECT_FALSE(state.trash().history().first().restored);
    EXPECT_FALSE(state.trash().cleaning());

    // A vanished first file counts 0 bytes.
    perform(state, QStringLiteral("fake-trash /no/such/file.jpg|/b.jpg"));
    dumpsWaitFor([&] { return state.trash().history().size() == 2; });
    // The new pair replaces the made-up trash, so the total counts one item and not two, while the
    // history keeps both entries.
    EXPECT_EQ(state.trash().trashSize(), (TrashSize{0, 1}));

    // A result is put in place so that clearing it can be seen: three paths must leave it alone,
    // two paths must remove it.
    state.trash().cleanResult.set(CleanResult{});
    perform(state, QStringLiteral("compare-files /a.jpg|/b.jpg|/c.jpg"));
    EXPECT_TRUE(state.trash().cleanResult().has_value());
    perform(state, QStringLiteral("compare-files /a.jpg|/b.jpg"));
    EXPECT_FALSE(state.trash().cleanResult().has_value());
    // The comparison is filled in later through the event loop. Its single entry takes its name
    // from the first path.
    dumpsWaitFor([&] { return state.shrink().testCompare().has_value(); });
    ASSERT_TRUE(state.shrink().testCompare().has_value());
    ASSERT_EQ(state.shrink().testCompare()->entries.size(), 1);
    EXPECT_EQ(state.shrink().testCompare()->entries.first()->name, QStringLiteral("a.jpg"));
    EXPECT_EQ(state.trash().history().size(), 2) << "the compare pair is not added to the history";
}

// For a path that does not exist, both lines of the provider dump read nil.
TEST(AutomationDumps, CloudProviderLines)
{
    EXPECT_EQ(cloudProviderDump(QStringLiteral("/nowhere/at/all")), QStringLiteral("nil\nnil"));
}
