/*
 * Checks what an AppState takes from the settings store when it is built, what its setters write
 * back, and how a scan gets started from the command line or from a notification. Most tests plant
 * values in the store or in the services first and build the state afterwards. Where a test needs
 * to see what a setter left behind, it reads the raw text from the store or builds a second
 * AppState over it. The store is shared by the states in a test, so the order of planting,
 * building and reading matters.
 */
#include "StateTestSupport.h"
#include "model/guards/GuardsState.h"
#include "model/shrink/ShrinkState.h"
#include "model/state/InAppNotifications.h"
#include "model/state/StateSettings.h"
#include "model/trash/History.h"
#include "model/trash/TrashState.h"
#include "platform/AppPaths.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <gtest/gtest.h>
#include <limits>

using namespace korvane;
using namespace korvane::test;

namespace {
// Writes past the setters of AppState, so a test can plant text that no setter would produce, such
// as broken JSON or a wrong type.
void storeRaw(const QString& key, const QVariant& value)
{
    StateSettings::setValue(key, value);
}
// Returns the stored value undecoded, which lets a test compare the exact text and tell a missing
// key from one holding a default.
QVariant readRaw(const QString& key)
{
    return StateSettings::userDefaults()->value(key);
}
}  // namespace

// Needs a store without any of these keys; a value left over from another test would show up here
// as a wrong default.
TEST(AppStateSettings, FirstLaunchDefaults)
{
    StateFakes fakes;
    // Taken before the state is built, so the check on scanStarted below proves it starts at the
    // time of creation or later and not at an empty or old date.
    const QDateTime before = QDateTime::currentDateTime();
    AppState state(fakeServices(fakes));
    EXPECT_EQ(state.chartStyle(), ChartStyle::Treemap);
    EXPECT_TRUE(state.shrink().shrinkCompare());
    EXPECT_EQ(state.shrink().videoShrink(), (VideoShrinkSettings{0.75, 0}));
    EXPECT_EQ(state.shrink().photoShrink(), (PhotoShrinkSettings{0.9, 0, true, false}));
    EXPECT_EQ(state.shrink().audioShrink(),
              (AudioShrinkSettings{AudioShrinkSettings::Format::Lossless, false, 24, 48000}));
    EXPECT_EQ(state.totalFreed(), 0);
    EXPECT_TRUE(state.trash().history().isEmpty());
    EXPECT_TRUE(state.guards().growthSeen());
    EXPECT_EQ(state.panelTab(), PanelTab::Glance);
    EXPECT_EQ(state.shrink().shrinkTab(), (ShrinkTab{ShrinkTab::Part::Files, ShrinkInfo::Kind::Video}));
    EXPECT_EQ(state.tourStep(), std::nullopt);
    EXPECT_EQ(state.trash().trashSize(), std::nullopt);
    EXPECT_EQ(state.phase(), Phase::Start);
    EXPECT_GE(state.scanStarted(), before);
    // Loading wrote nothing back.
    EXPECT_FALSE(StateSettings::userDefaults()->contains(QStringLiteral("chartStyle")));
}

TEST(AppStateSettings, StoredValuesAreReadAndBadOnesGiveDefaults)
{
    // Both settings are stored as JSON text, so the quotes in "\"circular\"" belong to the value
    // and the bare word circular fails to parse. An expectation of {} stands for a default-built
    // AudioShrinkSettings: one bad field, such as 16.5 for maxBits, discards the whole record,
    // including the good aac128 next to it.
    const struct {
        const char* chartStyle;
        const char* audio;
        ChartStyle expectStyle;
        AudioShrinkSettings expectAudio;
    } cases[] = {
        {"\"circular\"", R"({"format":"aac128","asM4A":true,"maxBits":16,"maxRate":44100})", ChartStyle::Circular,
         {AudioShrinkSettings::Format::Aac128, true, 16, 44100}},
        // Unknown style; an audio record without "maxRate" keeps its keys and takes 48000.
        {"\"pie\"", R"({"format":"aac128","asM4A":true,"maxBits":16})", ChartStyle::Treemap,
         {AudioShrinkSettings::Format::Aac128, true, 16, 48000}},
        // Not JSON; an unknown format.
        {"circular", R"({"format":"mp3","asM4A":true,"maxBits":16,"maxRate":1})", ChartStyle::Treemap, {}},
        // Wrong types; a fractional bit depth.
        {"1", R"({"format":"aac128","asM4A":true,"maxBits":16.5,"maxRate":1})", ChartStyle::Treemap, {}},
    };
    for (const auto& c : cases) {
        storeRaw(QStringLiteral("chartStyle"), QString::fromUtf8(c.chartStyle));
        storeRaw(QStringLiteral("audioShrink"), QString::fromUtf8(c.audio));
        StateFakes fakes;
        // A new state for each case, built after both values are stored, so that it loads this
        // case's text and not the one before.
        AppState state(fakeServices(fakes));
        EXPECT_EQ(state.chartStyle(), c.expectStyle) << c.chartStyle;
        EXPECT_EQ(state.shrink().audioShrink(), c.expectAudio) << c.audio;
        // The unreadable value stays until the next assignment.
        EXPECT_EQ(readRaw(QStringLiteral("chartStyle")).toString(), QString::fromUtf8(c.chartStyle));
    }
}

// Storing and notifying are separate: a set with an equal value still writes the key but sends no
// change notice.
TEST(AppStateSettings, PersistingSettersStoreEveryTimeButNotifyOnlyOnChange)
{
    StateFakes fakes;
    AppState state(fakeServices(fakes));
    int styleNotices = 0, videoNotices = 0;
    // The signal hands over the address of the value that changed, so one connection can count
    // notices for several values, including those that live in shrink().
    QObject::connect(&state, &StateNotifier::changed, [&](const StateValueBase* which) {
        styleNotices += which == &state.chartStyle;
        videoNotices += which == &state.shrink().videoShrink;
    });

    state.chartStyle.set(ChartStyle::Treemap);  // equal to the current value
    EXPECT_EQ(styleNotices, 0);
    // The key is absent until a setter writes it, so finding the text here shows that the equal
    // set above did store.
    EXPECT_EQ(readRaw(QStringLiteral("chartStyle")).toString(), "\"treemap\"");
    state.chartStyle.set(ChartStyle::Circular);
    EXPECT_EQ(styleNotices, 1);
    EXPECT_EQ(readRaw(QStringLiteral("chartStyle")).toString(), "\"circular\"");

    // Removing the key first makes the next write visible: the value set is the one already held,
    // so without the removal old text could pass for new.
    StateSettings::remove(QStringLiteral("videoShrink"));
    state.shrink().videoShrink.set(state.shrink().videoShrink());
    EXPECT_EQ(videoNotices, 0);
    // Compared as exact text: compact JSON with the keys in alphabetical order, whatever the order
    // of the fields in the struct.
    EXPECT_EQ(readRaw(QStringLiteral("videoShrink")).toString(), R"({"maxShortSide":0,"quality":0.75})");

    // A record JSON cannot hold removes the key: the next start uses the default.
    state.shrink().videoShrink.set(VideoShrinkSettings{std::numeric_limits<double>::quiet_NaN(), 0});
    EXPECT_FALSE(StateSettings::userDefaults()->contains(QStringLiteral("videoShrink")));

    state.shrink().shrinkCompare.set(false);
    state.shrink().photoShrink.set(PhotoShrinkSettings{0.5, 2048, false, true});
    // The first state is still alive here, so the second one sees these settings only if each set
    // reached the store at once and not on destruction.
    StateFakes again;
    AppState reread(fakeServices(again));
    EXPECT_EQ(reread.chartStyle(), ChartStyle::Circular);
    EXPECT_FALSE(reread.shrink().shrinkCompare());
    EXPECT_EQ(reread.shrink().photoShrink(), (PhotoShrinkSettings{0.5, 2048, false, true}));
}

// Hover compares node pointers, not contents. Setting a twice gives one notice, and moving to twin
// gives the second although name and size are equal.
TEST(AppStateSettings, HoverNotifiesByIdentity)
{
    StateFakes fakes;
    AppState state(fakeServices(fakes));
    TreeBuilder b("/r");
    FileNode* a = b.file("x/same", 10);
    FileNode* twin = b.file("y/same", 10);
    int notices = 0;
    QObject::connect(&state, &StateNotifier::changed, [&](const StateValueBase* w) { notices += w == &state.hovered; });
    state.hovered.set(a);
    state.hovered.set(a);
    EXPECT_EQ(notices, 1);
    state.hovered.set(twin);  // same name and size, another node
    EXPECT_EQ(notices, 2);
}

TEST(AppStateSettings, TotalFreedAndHistoryAreRead)
{
    // The stored double is cut to a whole number of bytes: 12345.9 loads as 12345, where rounding
    // would give 12346.
    storeRaw(QStringLiteral("totalFreed"), 12345.9);
    History::save({HistoryEntry::make(QStringLiteral("Caches"), QStringLiteral("/home/a/.cache"), 1000,
                                      HistoryEntry::Kind::Trashed, QStringLiteral("/t/Caches"))});
    StateFakes fakes;
    AppState state(fakeServices(fakes));
    EXPECT_EQ(state.totalFreed(), 12345);
    ASSERT_EQ(state.trash().history().size(), 1);
    EXPECT_EQ(state.trash().history().first().kind, HistoryEntry::Kind::Trashed);
    EXPECT_EQ(state.trash().history().first().trashPath, "/t/Caches");

    // A non-finite stored total and a broken history file start at zero.
    storeRaw(QStringLiteral("totalFreed"), QStringLiteral("inf"));
    // Valid JSON, but the entry has a number as its id and lacks the other fields, so it yields no
    // history entry.
    writeFile(History::url(), "[{\"id\": 3}]");
    StateFakes again;
    AppState second(fakeServices(again));
    EXPECT_EQ(second.totalFreed(), 0);
    EXPECT_TRUE(second.trash().history().isEmpty());
}

// Matching is exact: a different case or a trailing space gives no tab, and so does a null string.
// The loop then checks that each listed tab survives the trip to text and back, which would fail
// if two tabs shared a text.
TEST(AppStateSettings, PanelTabsFromText)
{
    EXPECT_EQ(panelTabFromRaw(QStringLiteral("Worth a Look")), PanelTab::BigOld);
    EXPECT_EQ(panelTabFromRaw(QStringLiteral("worth a look")), std::nullopt);
    EXPECT_EQ(panelTabFromRaw(QStringLiteral("Apps ")), std::nullopt);
    EXPECT_EQ(panelTabFromRaw(QString()), std::nullopt);
    for (PanelTab t : allPanelTabs())
        EXPECT_EQ(panelTabFromRaw(rawValue(t)), t);
}

TEST(AppStateSettings, CommandLineScanPicksVolumeOrFolder)
{
    const QString dir = makeTempDir(QStringLiteral("cli"));
    writeFileOfSize(dir + "/a", 10);
    VolumeInfo vol;
    vol.url = QUrl::fromLocalFile(dir);
    vol.name = QStringLiteral("Data");
    vol.total = 100;
    // The first --scan wins, so "/nope" is ignored, and a --scan without a path scans nothing. A
    // path counts as a volume when it equals the volume's own path: dir does, while dir + "/" does
    // not and becomes a folder scan. An empty title means the title is not compared, because the
    // temporary folder's name varies.
    const struct {
        QStringList args;
        std::optional<QString> title;  // none: nothing is scanned
        bool volume;
    } cases[] = {
        {{"korvane", "--scan", dir, "--scan", "/nope"}, QStringLiteral("Data"), true},
        {{"korvane", "--scan"}, std::nullopt, false},
        {{"korvane", "--scan", dir + "/"}, QString(), false},  // trailing "/": a folder scan
        {{"korvane", "--scan", "~"}, QStringLiteral("Home"), false},
    };
    for (const auto& c : cases) {
        StateFakes fakes;
        StateServices services = fakeServices(fakes);
        services.arguments = c.args;
        services.listVolumes = [vol] { return QList<VolumeInfo>{vol}; };
        AppState state(services);
        EXPECT_EQ(state.phase(), Phase::Start);  // the scan starts after creation returns
        // Handles events so that the scan queued during creation can start; without this lastScan
        // would still be empty in each case.
        spinEvents(20);
        if (!c.title) {
            EXPECT_FALSE(state.lastScan().has_value());
            continue;
        }
        ASSERT_TRUE(state.lastScan().has_value()) << c.args.join(' ').toStdString();
        EXPECT_EQ(state.lastScan()->volume.has_value(), c.volume);
        if (!c.title->isEmpty())
            EXPECT_EQ(state.lastScan()->title, *c.title);
        // The scan is stopped and waited for before the state goes out of scope, so no case leaves
        // a running scan behind, which matters most for the home folder.
        state.stopScan();
        ASSERT_TRUE(waitUntil([&] { return state.phase() != Phase::Scanning; }));
    }
}

// Reviewing does two things: it deletes the summary file and rescans the root volume. A scan in
// progress blocks the second but not the first.
TEST(AppStateSettings, ReviewCheckupRescansTheRootVolumeUnlessScanning)
{
    const QString summary = AppPaths::appSupportDir() + "/last-checkup.json";
    const QString dir = makeTempDir(QStringLiteral("rootvol"));
    VolumeInfo vol;
    vol.url = QUrl::fromLocalFile(dir);
    vol.name = QStringLiteral("Macintosh HD");
    vol.total = 100;
    vol.isRoot = true;

    StateFakes fakes;
    StateServices services = fakeServices(fakes);
    services.listVolumes = [vol] { return QList<VolumeInfo>{vol}; };
    AppState state(services);
    writeFile(summary, "{}");
    // Set by hand, with no real scan behind it, so lastScan stays empty unless reviewCheckup
    // starts one.
    state.phase.set(Phase::Scanning);
    state.reviewCheckup();
    EXPECT_FALSE(QFile::exists(summary));
    EXPECT_FALSE(state.lastScan().has_value());

    state.phase.set(Phase::Start);
    // A notification with another action must not start a scan; the same event with review-checkup
    // does, by way of the state's own listener.
    InAppNotifications::instance().post(InAppEvent::NotificationAction,
                                        {{QStringLiteral("action"), QStringLiteral("open-results")}});
    EXPECT_FALSE(state.lastScan().has_value());
    InAppNotifications::instance().post(InAppEvent::NotificationAction,
                                        {{QStringLiteral("action"), QStringLiteral("review-checkup")}});
    ASSERT_TRUE(state.lastScan().has_value());
    EXPECT_EQ(state.lastScan()->title, "Macintosh HD");
    ASSERT_TRUE(waitUntil([&] { return state.phase() == Phase::Results; }));
}

// Paths go into the key as they are, slashes and spaces included. "/home/ann" is also the
// beginning of "/home/ann/Music", so a store that confused a key with its parent would lose one of
// them.
TEST(AppStateSettings, LastScanSizeKeysKeepPathsApart)
{
    const struct {
        const char* path;
        double size;
    } cases[] = {{"/", 1e12}, {"/home/ann", 5e9}, {"/home/ann/Music", 3e9}, {"/Volumes/Backup Disk", 7}};
    // All sizes are written before the first is read, so a later key that overwrote an earlier one
    // would be noticed.
    for (const auto& c : cases)
        StateSettings::saveDouble(QStringLiteral("lastScanSize:") + QString::fromUtf8(c.path), c.size);
    for (const auto& c : cases)
        EXPECT_EQ(StateSettings::loadDouble(QStringLiteral("lastScanSize:") + QString::fromUtf8(c.path)), c.size)
            << c.path;
}
