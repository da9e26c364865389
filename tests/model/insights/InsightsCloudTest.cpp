// The insights area over the cloud folders the cloud clients report (a fake
// client table with a Nextcloud socket stand-in): which folders a move can go
// to and which ticked items can be freed, a move whose copy waits for its
// upload until a later pass frees it, freeing only what the cloud has, and
// the cloud notes of the overview prompt.
#include "../state/StateTestSupport.h"
#include "model/cloud/CloudState.h"
#include "model/cloud/CloudSync.h"
#include "model/insights/CloudFolder.h"
#include "model/insights/InsightsState.h"
#include "model/scan/FileNode.h"
#include "model/state/StateSettings.h"
#include "support/FakeCloudClients.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;
using platform::CloudRoot;

namespace {

// Three clients: an rclone mount (nothing of a file stays here), Nextcloud
// with virtual files (asked over its socket) and Dropbox (keeps every file).
struct InsightsCloudFixture {
    StateFakes fakes;
    std::unique_ptr<AppState> state = std::make_unique<AppState>(fakeServices(fakes));
    std::shared_ptr<FakeCloudClients> clients = std::make_shared<FakeCloudClients>();
    InstalledCloudClients installed{clients};
    QString gdrive = home() + QStringLiteral("/gdrive");
    QString nextcloud = home() + QStringLiteral("/Nextcloud");
    QString dropbox = home() + QStringLiteral("/Dropbox");
    QStringList asked;                           // lines sent to the Nextcloud client
    QByteArray uploadAnswer = "STATUS:SYNC:";    // its word on a file's upload
    TreeBuilder b{home()};

    InsightsCloudFixture()
    {
        for (const QString& d : {gdrive, nextcloud, dropbox})
            QDir().mkpath(d);
        using C = CloudRoot::Client;
        clients->roots = {{C::Rclone, "Google Drive", "gdrive", gdrive, true, false},
                          {C::Nextcloud, "Nextcloud", "", nextcloud, false, true},
                          {C::Dropbox, "Dropbox", "", dropbox, false, false}};
        clients->nextcloud = [this](const QByteArray& line) -> std::optional<QByteArray> {
            asked.append(QString::fromUtf8(line));
            if (line.startsWith("RETRIEVE_FILE_STATUS:"))
                return uploadAnswer + line.mid(int(sizeof("RETRIEVE_FILE_STATUS:")) - 1);
            return QByteArray();
        };
    }
    InsightsState& part() { return state->insights(); }
    BigItem item(const QString& rel, int64_t size, std::optional<QString> cloud = std::nullopt)
    {
        writeFileOfSize(home() + QLatin1Char('/') + rel, size);
        BigItem it;
        it.node = b.file(rel, size);
        it.tree = b.tree;
        it.kind = BigItem::Kind::Video;
        it.cloud = cloud;
        return it;
    }
    Destination destination(const QString& name)
    {
        for (const Destination& d : part().destinations()) {
            if (d.name == name)
                return d;
        }
        ADD_FAILURE() << "no destination " << name.toStdString();
        return {};
    }
    const Job* job() const { return state->jobs().isEmpty() ? nullptr : &state->jobs().last(); }
    bool askedToFree(const QString& path) const
    {
        return asked.contains(QStringLiteral("MAKE_ONLINE_ONLY:") + path);
    }
};

QStringList insightsCloudPending()
{
    return StateSettings::userDefaults()->value(QStringLiteral("pendingCloudEvictions")).toStringList();
}

}  // namespace

// The destinations are the clients' folders in discovery order; the move
// menu's cloud section keeps those whose client can leave a file online-only,
// and the free button counts a ticked item only inside such a folder.
TEST(InsightsCloud, DestinationsAndWhatCanBeFreedFollowTheClients)
{
    InsightsCloudFixture f;
    const QList<Destination> all = f.part().destinations();
    QStringList names;
    for (const Destination& d : CloudFolder::movableClouds(all))
        names.append(d.name);
    EXPECT_EQ(names, (QStringList{"Google Drive (gdrive)", "Nextcloud"}));

    const struct {
        const char* rel;
        std::optional<QString> cloud;
        bool canFree;
    } cases[] = {
        {"gdrive/a.mov", QStringLiteral("Google Drive"), true},
        {"Nextcloud/Talks/b.mov", QStringLiteral("Nextcloud"), true},
        {"Dropbox/c.mov", QStringLiteral("Dropbox"), false},          // keeps every file here
        {"Nextcloud-old/d.mov", QStringLiteral("Nextcloud"), false},  // a name alike is no folder of it
        {"Movies/e.mov", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const BigItem it = f.item(QString::fromLatin1(c.rel), 10, c.cloud);
        EXPECT_EQ(InsightsState::canFree(it, all), c.canFree) << c.rel;
    }
    // Nothing listed (the tab not shown yet): nothing can be freed.
    EXPECT_FALSE(InsightsState::canFree(f.item(QStringLiteral("gdrive/f.mov"), 10, QStringLiteral("Google Drive")), {}));
}

// Into the Nextcloud folder the moved file is not uploaded yet: its copy is
// not freed (the client is not even asked to), it waits in the queue, and
// the pass after the upload frees it. Onto the rclone mount it is freed at once.
TEST(InsightsCloud, AMovedFileIsFreedOnlyOnceTheCloudHasIt)
{
    InsightsCloudFixture f;
    BigItem talk = f.item(QStringLiteral("Movies/talk.mov"), 5000);
    BigItem trip = f.item(QStringLiteral("Movies/trip.mov"), 7000);
    f.state->setTree(f.b.tree, f.b.finish());

    f.part().move({talk}, f.destination(QStringLiteral("Nextcloud")), false);
    ASSERT_TRUE(f.job());
    ASSERT_TRUE(waitUntil([&] { return !f.job()->running(); }));
    CleanResult result = *f.job()->result;
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(result.headline, QStringLiteral("moved to Nextcloud"));
    EXPECT_EQ(result.freed, 5000);
    EXPECT_EQ(result.note, QStringLiteral("It's in “Korvane Archive” in Nextcloud. The space here is freed as soon as "
                                          "it's uploaded; keep Korvane open or check back later."));
    const QString target = f.nextcloud + QStringLiteral("/Korvane Archive/Movies/talk.mov");
    EXPECT_EQ(QFileInfo(target).size(), 5000);
    EXPECT_FALSE(f.askedToFree(target));
    EXPECT_EQ(insightsCloudPending(), QStringList{target});

    // Still syncing: the pass keeps it; uploaded: the next pass frees it.
    EXPECT_EQ(PendingUploads::process(), 0);
    EXPECT_EQ(insightsCloudPending(), QStringList{target});
    f.uploadAnswer = "STATUS:OK:";
    EXPECT_EQ(PendingUploads::process(), 5000);
    EXPECT_TRUE(f.askedToFree(target));
    EXPECT_TRUE(insightsCloudPending().isEmpty());

    f.part().move({trip}, f.destination(QStringLiteral("Google Drive (gdrive)")), false);
    ASSERT_TRUE(waitUntil([&] { return !f.job()->running(); }));
    result = *f.job()->result;
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(result.headline, std::nullopt);
    EXPECT_EQ(result.note, std::nullopt);
    EXPECT_EQ(result.freed, 7000);
    EXPECT_TRUE(QFileInfo::exists(f.gdrive + QStringLiteral("/Korvane Archive/Movies/trip.mov")));
    EXPECT_TRUE(insightsCloudPending().isEmpty());
}

// "Free up space" asks the real client of each item: the mount's copy goes,
// a Nextcloud file still uploading and a Dropbox file stay, each named.
TEST(InsightsCloud, FreeingCopiesFreesOnlyUploadedFilesOfClientsThatCan)
{
    InsightsCloudFixture f;
    const QList<BigItem> items = {f.item(QStringLiteral("gdrive/a.mov"), 1000, QStringLiteral("Google Drive")),
                                  f.item(QStringLiteral("Nextcloud/b.mov"), 2000, QStringLiteral("Nextcloud")),
                                  f.item(QStringLiteral("Dropbox/c.mov"), 4000, QStringLiteral("Dropbox"))};
    f.state->setTree(f.b.tree, f.b.finish());
    platform::CloudClients::discoverNow(home());

    f.part().freeDownloads(items);
    ASSERT_TRUE(f.job());
    ASSERT_TRUE(waitUntil([&] { return !f.job()->running(); }));
    const CleanResult result = *f.job()->result;
    EXPECT_EQ(result.freed, 1000);
    ASSERT_EQ(result.errors.size(), 2);
    EXPECT_TRUE(result.errors[0].startsWith(QStringLiteral("b.mov: not uploaded yet, or Nextcloud doesn't allow it.")));
    EXPECT_TRUE(result.errors[1].startsWith(QStringLiteral("c.mov: not uploaded yet, or Dropbox doesn't allow it.")));
    EXPECT_FALSE(f.askedToFree(f.nextcloud + QStringLiteral("/b.mov")));
    EXPECT_EQ(items[0].node->size, 0);
    EXPECT_EQ(items[1].node->size, 2000);
    EXPECT_EQ(items[2].node->size, 4000);
}

// A scan of a cloud drive opens the overview prompt with the drive's
// paragraph; a biggest folder inside a client's own sync data carries the
// client's note, unchanged; other folders carry none.
TEST(InsightsCloud, TheOverviewPromptCarriesTheCloudNotes)
{
    InsightsCloudFixture f;
    FileNode* cache = f.b.file(QStringLiteral(".cache/rclone/vfs/gdrive/Photos/big.jpg"), 3'000'000'000)->parent->parent;
    FileNode* movies = f.b.file(QStringLiteral("Movies/Trips/2019/clip.mov"), 2'000'000'000)->parent;
    f.state->setTree(f.b.tree, f.b.finish());
    const CloudDrive drive{f.gdrive, QStringLiteral("Google Drive"), QStringLiteral("Google Drive (gdrive)"),
                           QUrl::fromLocalFile(f.gdrive)};
    f.state->cloud().cloudDrive.set(drive);

    const QString prompt = f.part().insightsPrompt(Insights({}, {cache, movies}, f.b.tree));
    const QStringList lines = prompt.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], drive.aiContext());
    const QString note = CloudSync::context(cache->path()).value_or(QString());
    ASSERT_FALSE(note.isEmpty());
    int first = -1;
    for (int i = 0; i < lines.size() && first < 0; ++i)
        first = lines[i].startsWith(QStringLiteral("0 | ")) ? i : -1;
    ASSERT_GE(first, 0) << prompt.toStdString();
    EXPECT_TRUE(lines[first].startsWith(QStringLiteral("0 | ~/.cache/rclone/vfs/gdrive | ")));
    EXPECT_TRUE(lines[first].endsWith(QStringLiteral(" | note: ") + note)) << lines[first].toStdString();
    EXPECT_TRUE(lines[first + 1].startsWith(QStringLiteral("1 | ~/Movies/Trips/2019 | ")));
    EXPECT_FALSE(lines[first + 1].contains(QStringLiteral("note:")));

    // No cloud drive scanned: no paragraph.
    f.state->cloud().cloudDrive.set(std::nullopt);
    EXPECT_TRUE(f.part().insightsPrompt(Insights({}, {cache}, f.b.tree)).startsWith(QStringLiteral("Scanned folder: ~, ")));
}
