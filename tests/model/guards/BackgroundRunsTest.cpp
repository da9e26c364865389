// The check-up and the watch pass with stand-ins for the volumes, the scan,
// the catalogue and the notification server: which notice each finding
// gives, word for word, at most one per check-up, the watch's four in order,
// and the dry run's one line.
#include "model/guards/BackgroundRun.h"
#include "model/guards/CheckupRun.h"
#include "model/guards/CheckupSummary.h"
#include "model/guards/FolderGuards.h"
#include "model/guards/GuardsClock.h"
#include "model/guards/SizeGuards.h"
#include "model/guards/SizeSnapshot.h"
#include "model/guards/Watcher.h"
#include "model/scan/Fmt.h"
#include "model/scan/Volumes.h"
#include "model/state/StateSettings.h"
#include "platform/AppPaths.h"
#include "platform/LogTrim.h"
#include "platform/VolumeSource.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QScopeGuard>
#include <fcntl.h>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace korvane;

namespace {
constexpr int64_t kRunGB = 1'000'000'000;

struct Notice {
    QString id, title, body, action;
    bool operator==(const Notice&) const = default;
};
void PrintTo(const Notice& n, std::ostream* os)
{
    *os << n.id.toStdString() << " | " << n.title.toStdString() << " | " << n.body.toStdString() << " | "
        << n.action.toStdString();
}

VolumeInfo volume(const QString& mount, int64_t total, int64_t available, bool isRoot)
{
    VolumeInfo v;
    v.url = QUrl::fromLocalFile(mount);
    v.total = total;
    v.importantAvailable = available;
    v.isRoot = isRoot;
    return v;
}

class BackgroundRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        GuardsClock::setForTesting([this] { return now; });
        services.listVolumes = [this] { return volumes; };
        services.fullDiskAccess = [this] { return access; };
        services.scan = [this](const QString& path, TreeHandle& tree) -> FileNode* {
            scanned << path;
            tree = builder->tree;
            return builder->root;
        };
        services.loadUserRules = [this] { return rules; };
        services.ruleSuggestions = [this](FileNode*, const TreeHandle&) { return suggestions; };
        services.effectiveAction = [](const Suggestion& s) { return s.action; };
        services.notify = [this](const QString& id, const QString& t, const QString& b, const QString& a) {
            notices.append({id, t, b, a});
        };
        services.print = [this](const QString& text) { printed += text; };
        services.home = "/home/ann";
        volumes = {volume("/", 1000 * kRunGB, 500 * kRunGB, true)};
        builder = std::make_unique<test::TreeBuilder>("/data");
        builder->file("cache/a", 3 * kRunGB);
        builder->file("logs/b", 2 * kRunGB);
        builder->file("keep/c", 4 * kRunGB);
        builder->finish();
    }
    void TearDown() override { GuardsClock::setForTesting({}); }

    Suggestion suggestion(const QString& rel, const QString& title, Verdict verdict = Verdict::Safe,
                          CleanAction action = CleanAction::Trash)
    {
        Suggestion s;
        s.node = builder->find(rel);
        s.tree = builder->tree;
        s.title = title;
        s.verdict = verdict;
        s.action = action;
        return s;
    }
    void checkup(bool dryRun = false, QStringList args = {"korvane", "--checkup", "--checkup-root", "/data"})
    {
        notices.clear();
        Checkup::run(args, dryRun, services);
    }

    QDateTime now = QDateTime(QDate(2026, 4, 6), QTime(11, 0), Qt::UTC);
    BackgroundRun services;
    QList<VolumeInfo> volumes;
    bool access = true;
    std::unique_ptr<test::TreeBuilder> builder;
    std::vector<UserRule> rules;
    QList<Suggestion> suggestions;
    QList<Notice> notices;
    QStringList scanned;
    QString printed;
};
}  // namespace

TEST_F(BackgroundRuns, CheckupPostsAtMostOneNoticeByThreshold)
{
    struct Case {
        const char* what;
        int64_t freeableBytes;  // one safe suggestion of this size ("cache/a" resized), 0: none
        QStringList titles;     // one suggestion per title (the first sized as above, the others 1 byte less each)
        int64_t total, available;
        std::optional<Notice> notice;
    };
    const QString review = "review-checkup";
    const Case cases[] = {
        {"999,999,999 at ratio 0.2", 999'999'999, {"Old caches"}, 100 * kRunGB, 20 * kRunGB, std::nullopt},
        {"exactly 1 GB at ratio 0.2", 1 * kRunGB, {"Old caches"}, 100 * kRunGB, 20 * kRunGB,
         Notice{"checkup", Fmt::bytes(1 * kRunGB) + " can be freed",
                "Korvane's check-up found leftovers you can safely remove, like old caches.", review}},
        {"three titles: two named, in lower case", 3 * kRunGB, {"Old Caches", "Thumbnail Files", "Crash Reports"}, 100 * kRunGB,
         50 * kRunGB,
         Notice{"checkup", Fmt::bytes(3 * kRunGB + 3 * kRunGB - 1 + 3 * kRunGB - 2) + " can be freed",
                "Korvane's check-up found leftovers you can safely remove, like old caches and thumbnail files.",
                review}},
        {"ratio exactly 0.1 is not almost full", 0, {}, 100 * kRunGB, 10 * kRunGB, std::nullopt},
        {"nothing to free on an almost full disk", 0, {}, 100 * kRunGB, 5 * kRunGB,
         Notice{"checkup", "Your computer is almost full",
                "Only " + Fmt::bytes(5 * kRunGB) + " left. Korvane found " + Fmt::bytes(0) + " you can safely remove.",
                review}},
        {"a capacity of 0 divides by 1", 0, {}, 0, 0,
         Notice{"checkup", "Your computer is almost full",
                "Only " + Fmt::bytes(0) + " left. Korvane found " + Fmt::bytes(0) + " you can safely remove.", review}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        builder = std::make_unique<test::TreeBuilder>("/data");
        suggestions.clear();
        for (int i = 0; i < c.titles.size(); ++i) {
            builder->file(QStringLiteral("item%1").arg(i), c.freeableBytes - i);
        }
        builder->finish();
        for (int i = 0; i < c.titles.size(); ++i)
            suggestions << suggestion(QStringLiteral("item%1").arg(i), c.titles.at(i));
        volumes = {volume("/", c.total, c.available, true)};
        checkup();
        ASSERT_EQ(notices.size(), c.notice ? 1 : 0);
        if (c.notice)
            EXPECT_EQ(notices.at(0), *c.notice);
        const auto summary = Checkup::readSummary();
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->available, c.available);
        EXPECT_EQ(summary->date, now);
    }
}

TEST_F(BackgroundRuns, OnlySafeCleanableUnkeptSuggestionsCountAndTheDryRunPrintsOneLine)
{
    UserRule keep;
    keep.kind = UserRule::Kind::Keep;
    keep.pattern = "/data/keep";
    rules = {keep};
    suggestions = {suggestion("logs/b", "Old logs"), suggestion("cache/a", "Old caches"),
                   suggestion("keep/c", "Kept folder"), suggestion("keep", "Cautious", Verdict::Caution),
                   suggestion("logs", "Nothing to do", Verdict::Safe, CleanAction::None)};
    const QString snapshotFile = AppPaths::appSupportDir() + "/" + SizeSnapshot::fileName("/data");
    checkup(true, {"korvane", "--checkup", "--dry-run", "--checkup-root", "/data"});
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(printed, "CHECKUP: freeable " + Fmt::bytes(5 * kRunGB) + ", free " + Fmt::bytes(500 * kRunGB) + " of "
                           + Fmt::bytes(1000 * kRunGB) + ", top [\"Old caches\", \"Old logs\"], grew []\n");
    EXPECT_FALSE(QFile::exists(Checkup::summaryPath()));
    EXPECT_FALSE(QFile::exists(snapshotFile));
}

TEST_F(BackgroundRuns, WithoutAccessOrRootNothingRunsAndTheRootArgumentExpands)
{
    access = false;
    checkup(false, {"korvane", "--checkup"});
    checkup(false, {"korvane", "--checkup", "--checkup-root"});
    EXPECT_TRUE(scanned.isEmpty());
    EXPECT_FALSE(QFile::exists(Checkup::summaryPath()));
    EXPECT_EQ(Checkup::rootArgument({"--checkup-root", "~"}, "/home/ann"), "/home/ann");
    EXPECT_EQ(Checkup::rootArgument({"--checkup-root", "~/Videos"}, "/home/ann"), "/home/ann/Videos");
    EXPECT_EQ(Checkup::rootArgument({"--checkup-root", "~ann"}, "/home/ann"), "~ann");

    // With access and no root: the volume holding the home folder.
    access = true;
    volumes = {volume("/", 100 * kRunGB, 50 * kRunGB, true), volume("/home", 900 * kRunGB, 9 * kRunGB, false)};
    checkup(false, {"korvane", "--checkup"});
    EXPECT_EQ(scanned, QStringList{"/home"});
    EXPECT_EQ(Checkup::readSummary()->total, 900 * kRunGB);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.at(0).title, "Your computer is almost full");
}

TEST_F(BackgroundRuns, AGrowthNoticeTakesThePlaceOfTheOthersOncePerFiveGigabytes)
{
    // A complete snapshot from last week, then the videos folder grew by 8 GB.
    SizeSnapshot old;
    old.date = now.addDays(-7);
    old.sizes = {{"/data/videos", 2 * kRunGB}};
    old.complete = true;
    old.total = 2 * kRunGB;
    old.save("/data");
    builder = std::make_unique<test::TreeBuilder>("/data");
    for (int i = 0; i < 5; ++i)
        builder->file(QStringLiteral("videos/v%1").arg(i), 2 * kRunGB);
    builder->finish();
    volumes = {volume("/", 100 * kRunGB, 5 * kRunGB, true)};  // almost full too
    checkup();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.at(0), (Notice{"growth", "videos grew by " + Fmt::bytes(8 * kRunGB),
                                     "Since " + Fmt::abbreviatedDate(old.date.toLocalTime().date())
                                         + ". Open Korvane to clean it up and stop it from growing back.",
                                     "review-checkup"}));
    // The same growth again (the old snapshot put back): throttled, the next notice is considered.
    old.save("/data");
    checkup();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.at(0).title, "Your computer is almost full");
}

// Complete means no folder was locked to the scan, whatever the access says:
// a check-up that met a locked folder never replaces a complete snapshot.
TEST_F(BackgroundRuns, ASnapshotWithALockedFolderIsIncomplete)
{
    SizeSnapshot old;
    old.date = now.addDays(-7);
    old.sizes = {{"/data/videos", 2 * kRunGB}};
    old.complete = true;
    old.total = 2 * kRunGB;
    old.save("/data");
    builder = std::make_unique<test::TreeBuilder>("/data");
    builder->file("videos/v0", 2 * kRunGB);
    builder->dir("root-only")->setAccessDenied(true);
    builder->finish();
    access = true;
    checkup();
    std::optional<SizeSnapshot> kept = SizeSnapshot::load("/data");
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->complete, true);
    EXPECT_EQ(kept->date.toSecsSinceEpoch(), old.date.toSecsSinceEpoch());

    // The same tree without a locked folder replaces it with a complete one.
    builder->find("root-only")->setAccessDenied(false);
    checkup();
    kept = SizeSnapshot::load("/data");
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->complete, true);
    EXPECT_EQ(kept->date.toSecsSinceEpoch(), now.toSecsSinceEpoch());
}

TEST_F(BackgroundRuns, TheWatchPostsItsFourNoticesInOrder)
{
    const QString home = test::home();
    // Trimmed: a guarded log taking more than 500,000,000 bytes.
    const QString log = home + "/app/server.log";
    test::writeFile(log, "start\n");
    {
        const int fd = ::open(QFile::encodeName(log).constData(), O_RDWR);
        const bool ok = ::posix_fallocate(fd, 0, 520'000'000) == 0;
        ::close(fd);
        if (!ok)
            GTEST_SKIP() << "no room to allocate a 520 MB file";
    }
    SizeGuards::add({log, 10'000'000});
    // Tidied: 20 old items in a guarded folder (the clock moved 100 days on).
    const QString downloads = home + "/Downloads";
    for (int i = 0; i < 20; ++i)
        test::writeFile(downloads + QStringLiteral("/old%1.zip").arg(i), "x");
    FolderGuards::add({downloads, 30});
    now = QDateTime::currentDateTimeUtc().addDays(100);
    // Growing fast: a file now 5 GB past what the snapshot of "/" recorded.
    const QString big = home + "/big.img";
    test::writeFile(big, QByteArray(8192, 'b'));
    struct stat st {};
    ::lstat(QFile::encodeName(big).constData(), &st);
    SizeSnapshot root;
    root.date = now.addDays(-1);
    root.sizes = {{big, int64_t(st.st_blocks) * 512 - 5 * kRunGB}, {downloads, -9 * kRunGB}, {home + "/missing", 0}};
    root.save("/");
    // Free space: 12 GB less than an hour ago.
    StateSettings::saveJson("freeSpaceSamples",
                            QJsonArray{QJsonArray{double(now.toSecsSinceEpoch() - 3600), double(112 * kRunGB)}});
    volumes = {volume("/", 1000 * kRunGB, 100 * kRunGB, true)};

    Watcher::run(services);
    ASSERT_EQ(notices.size(), 4);
    EXPECT_EQ(notices.at(0).id, "trimmed");
    EXPECT_EQ(notices.at(0).title, "Kept server.log small");
    EXPECT_TRUE(notices.at(0).body.startsWith("Korvane trimmed it by "));
    EXPECT_EQ(notices.at(1), (Notice{"tidied", "Tidied Downloads", "20 old items went to the Trash, as you asked.",
                                     "open-results"}));
    EXPECT_EQ(notices.at(2), (Notice{"growth", "big.img is growing fast",
                                     "It grew by " + Fmt::bytes(5 * kRunGB) + " since "
                                         + Fmt::abbreviatedDate(root.date.toLocalTime().date())
                                         + ". Open Korvane to stop it.",
                                     "review-checkup"}));
    EXPECT_EQ(notices.at(3), (Notice{"space-drop", "Your free space dropped by " + Fmt::bytes(12 * kRunGB) + " today",
                                     "Something is filling your disk. Open Korvane to see what.", "review-checkup"}));

    // A second pass right after: nothing left to trim or tidy, growth and drop throttled.
    notices.clear();
    Watcher::run(services);
    EXPECT_TRUE(notices.isEmpty());
}

// The files are trimmed while the folders are tidied, but a guarded log kept
// in a guarded folder is trimmed before its folder is looked at: it reaches
// the Trash cut, with the note on top. Were the folder tidied first, the
// whole log would go to the Trash untrimmed.
TEST_F(BackgroundRuns, TheWatchTrimsALogInAGuardedFolderBeforeTidyingIt)
{
    const QString downloads = test::home() + "/Downloads";
    const QByteArray line(99, 'l');
    QByteArray content;
    while (content.size() < 7'000'000)
        content += line + '\n';
    // Other guarded files elsewhere come first on the trimming thread.
    for (int i = 0; i < 3; ++i) {
        const QString other = test::home() + QStringLiteral("/logs/%1.log").arg(i);
        test::writeFile(other, content);
        SizeGuards::add({other, 1'000'000});
    }
    test::writeFile(downloads + "/tool/run.log", content);
    SizeGuards::add({downloads + "/tool/run.log", 1'000'000});
    FolderGuards::add({downloads, 30});
    now = QDateTime::currentDateTimeUtc().addDays(100);

    Watcher::run(services);
    const test::TrashPaths trash = test::homeTrash();
    QFile inTrash(trash.files + "/tool/run.log");
    ASSERT_TRUE(inTrash.open(QIODevice::ReadOnly)) << "the folder went to the Trash";
    const QByteArray cut = inTrash.readAll();
    EXPECT_TRUE(cut.startsWith("[Korvane trimmed this log on ")) << cut.left(80).constData();
    EXPECT_LE(cut.size(), platform::kTrimKeepBytes + 200);
    EXPECT_TRUE(cut.endsWith(line + '\n'));
    for (int i = 0; i < 3; ++i)
        EXPECT_LE(QFileInfo(test::home() + QStringLiteral("/logs/%1.log").arg(i)).size(), platform::kTrimKeepBytes + 200);
}

// A home folder on a drive of its own: the check-up records the big files of
// "/home", and the next watch pass looks at that record, not at the one of
// "/" (which a scan of "/" never filled with anything under /home).
TEST_F(BackgroundRuns, TheWatchReadsTheRecordTheCheckupLeavesForAHomeMountedApart)
{
    struct TwoDisks : platform::VolumeSource {
        TwoDisks() : VolumeSource(QString(), test::makeTempDir("sys"), test::makeTempDir("dev")) {}
        QByteArray mountInfo() const override
        {
            return "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                   "23 22 8:17 / /home rw - ext4 /dev/sdb1 rw\n";
        }
        std::optional<platform::FsFigures> statFs(const QString& mount) const override
        {
            if (mount == QLatin1String("/home"))
                return platform::FsFigures{900'000, 400'000, 400'000, 4096, false};
            return platform::FsFigures{100'000, 50'000, 50'000, 4096, false};
        }
        bool isDirectory(const QString&) const override { return true; }
    } disks;
    Volumes::setSourceForTesting(&disks);
    auto restore = qScopeGuard([] { Volumes::setSourceForTesting(nullptr); });
    services.listVolumes = [] { return Volumes::list(); };
    services.home = "/home/ann";

    checkup(false, {"korvane", "--checkup"});
    EXPECT_EQ(scanned, QStringList{"/home"});
    std::optional<SizeSnapshot> record = SizeSnapshot::load("/home");
    ASSERT_TRUE(record.has_value());

    // A big file of that drive grew by 5 GB since the check-up recorded it.
    const QString big = test::home() + "/disk.img";
    test::writeFile(big, QByteArray(8192, 'b'));
    struct stat st {};
    ::lstat(QFile::encodeName(big).constData(), &st);
    record->date = now.addDays(-1);
    record->sizes.insert(big, int64_t(st.st_blocks) * 512 - 5 * kRunGB);
    record->save("/home");
    ASSERT_FALSE(SizeSnapshot::load("/").has_value());

    notices.clear();
    Watcher::run(services);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.at(0).id, "growth");
    EXPECT_EQ(notices.at(0).title, "disk.img is growing fast");
}
