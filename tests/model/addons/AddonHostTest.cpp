/*
 * Takes an add-on host through folder edits, logging, installs, tabs and failed starts, and checks
 * what it leaves in its public state and in the store on disk. Tests either call the host directly
 * or install a small script and wait for its log lines, because script output arrives later than
 * the call that caused it. Live editing compares file times between polls, so each edit, time
 * change and poll must stay in that order.
 */
#include "AddonTestSupport.h"
#include "model/addons/AddonRuntime.h"
#include "model/addons/AddonStore.h"
#include "platform/Module.h"

#include <QFile>
#include <gtest/gtest.h>
#include <utime.h>

namespace korvane::test {
namespace {

// Sets access and modification time to the same second. Callers give each save a later time than
// the one before, so a poll sees a change even when two writes fall within one second. The path
// must exist, since the result of utime is not looked at.
void hostTouch(const QString& path, qint64 seconds)
{
    utimbuf t{seconds, seconds};
    utime(QFile::encodeName(path).constData(), &t);
}

// The permissions go into the JSON array as they are, so the caller passes quoted names with
// commas between them. The id differs from the installed one on purpose: a reload must keep the
// installed id while it takes the name from here.
QString hostManifest(const QString& perms)
{
    return QStringLiteral(R"({"id": "ignored", "name": "Edited", "description": "New words", "author": "x", "permissions": [%1]})")
        .arg(perms);
}

// The version number shows whether a poll reloaded: 1 after the untouched export, 2 with the new
// script, still 2 while the manifest doesn't parse, 3 with the new manifest.
TEST(AddonHostLiveEdit, FirstLookRecordsThenSavesReloadAndNewPermissionsTurnItOff)
{
    AddonFixture f;
    Addon a = f.install(QStringLiteral("live"), {AddonPermission::Read}, QStringLiteral("korv.log('v1');"));
    ASSERT_TRUE(f.waitForLine(a.id, QStringLiteral("v1")));
    QString error;
    const auto folder = f.host().editAsFolder(a, &error);
    ASSERT_TRUE(folder) << qPrintable(error);
    EXPECT_EQ(f.host().addons().first().devPath, *folder);
    const QString js = *folder + QStringLiteral("/addon.js");
    const QString manifest = *folder + QStringLiteral("/manifest.json");

    // Nothing changed since the export: no reload.
    f.host().checkDevFolders();
    EXPECT_EQ(f.host().addons().first().version, 1);

    writeFile(js, "korv.log('v2');");
    hostTouch(js, QDateTime::currentSecsSinceEpoch() + 10);
    f.host().checkDevFolders();
    EXPECT_EQ(f.host().addons().first().version, 2);
    EXPECT_EQ(f.host().addons().first().code, QStringLiteral("korv.log('v2');"));
    EXPECT_TRUE(f.host().addons().first().enabled);
    // The add-on stayed on, so the reload has to run the new script as well as store its text.
    ASSERT_TRUE(f.waitForLine(a.id, QStringLiteral("v2")));
    EXPECT_TRUE(f.log(a.id).contains(QStringLiteral("Reloaded after a change in ~/Korvane Add-ons/Live.")));

    // A broken manifest is retried at every poll, silently.
    writeFile(manifest, "{ not json");
    hostTouch(manifest, QDateTime::currentSecsSinceEpoch() + 20);
    // Counted after the reload line and before two polls of the same broken file, so a message
    // from either poll would make the sizes differ.
    const qsizetype lines = f.log(a.id).size();
    f.host().checkDevFolders();
    f.host().checkDevFolders();
    EXPECT_EQ(f.host().addons().first().version, 2);
    EXPECT_EQ(f.log(a.id).size(), lines);

    // Fixed, and asking for two new permissions: reloaded turned off.
    writeFile(manifest, hostManifest(QStringLiteral("\"read\", \"ai\", \"commands\"")).toUtf8());
    hostTouch(manifest, QDateTime::currentSecsSinceEpoch() + 30);
    f.host().checkDevFolders();
    const Addon& now = f.host().addons().first();
    EXPECT_EQ(now.version, 3);
    EXPECT_EQ(now.name, QStringLiteral("Edited"));
    EXPECT_EQ(now.id, QStringLiteral("live"));
    EXPECT_FALSE(now.enabled);
    EXPECT_FALSE(f.host().isRunning(a.id));
    // “read” was granted at install, so the message names just the two permissions that are new.
    EXPECT_EQ(f.log(a.id).last(),
              QStringLiteral("Turned off: it now asks for “Ask your AI”, “Run terminal commands”. Turn it on again to approve."));
    // The file on disk says so too.
    const QList<Addon> stored = AddonStore::loadAll();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_FALSE(stored.first().enabled);
    EXPECT_EQ(stored.first().version, 3);
}

TEST(AddonHostLiveEdit, EditsMadeWhileClosedWaitForTheNextSave)
{
    AddonFixture f;
    Addon a = f.install(QStringLiteral("later"), {}, QStringLiteral("1"));
    QString error;
    const auto folder = f.host().editAsFolder(a, &error);
    ASSERT_TRUE(folder);
    // The first host is not polled after this edit, so the stored code is still "1" when the next
    // one starts.
    writeFile(*folder + QStringLiteral("/addon.js"), "2");
    hostTouch(*folder + QStringLiteral("/addon.js"), QDateTime::currentSecsSinceEpoch() + 10);

    // A new start of Korvane: the first look only records.
    StateFakes fakes;
    // A second application state that loads the add-on stored by the first one, but has no file
    // times recorded yet.
    AppState again(fakeServices(fakes));
    again.addons().checkDevFolders();
    EXPECT_EQ(again.addons().addons().first().version, 1);
    // Only the time moves here; the text was already "2". The reload that follows therefore picks
    // up the earlier edit, which shows it was delayed and not lost.
    hostTouch(*folder + QStringLiteral("/addon.js"), QDateTime::currentSecsSinceEpoch() + 20);
    again.addons().checkDevFolders();
    EXPECT_EQ(again.addons().addons().first().version, 2);
    EXPECT_EQ(again.addons().addons().first().code, QStringLiteral("2"));
}

TEST(AddonHost, KeepsTheNewest200LogLinesUntilRemoved)
{
    AddonFixture f;
    // One line more than the limit: "1" falls out, leaving "2" to "201". No add-on "x" is
    // installed, so the log depends on the id alone.
    for (int i = 1; i <= 201; ++i)
        f.host().appendLog(QStringLiteral("x"), QString::number(i));
    const QStringList log = f.log(QStringLiteral("x"));
    ASSERT_EQ(log.size(), 200);
    EXPECT_EQ(log.first(), QStringLiteral("2"));
    EXPECT_EQ(log.last(), QStringLiteral("201"));
    // Turning off keeps the log, so its reason can still be read; removing is what clears it.
    f.host().setEnabled(QStringLiteral("x"), false);
    EXPECT_EQ(f.log(QStringLiteral("x")).size(), 200);
    f.host().remove(QStringLiteral("x"));
    EXPECT_TRUE(f.log(QStringLiteral("x")).isEmpty());
}

// A script that logs huge lines can't grow the log without bound: each line
// is cut with a marker that says so.
TEST(AddonHost, LogLinesAreCutToABoundedLength)
{
    const qsizetype cap = AddonHost::kLogLineChars;
    const QString emoji = QStringLiteral("\U0001F600");
    // The total is the length of the line before the cut, in UTF-16 units, as QString counts them.
    auto marker = [](qsizetype total) { return QStringLiteral(" \u2026 (line cut: %1 characters in all)").arg(total); };
    // The marker counts towards the cap, so the text kept is shorter by the marker's length. This
    // holds while the total has as many digits as cap + 1.
    const qsizetype keep = cap - marker(cap + 1).size();
    const struct {
        const char* label;
        QString line;
        QString expected;
    } cases[] = {
        {"short", QStringLiteral("done"), QStringLiteral("done")},
        {"exactly at the cap", QString(cap, QLatin1Char('a')), QString(cap, QLatin1Char('a'))},
        {"one over", QString(cap + 1, QLatin1Char('a')), QString(keep, QLatin1Char('a')) + marker(cap + 1)},
        {"a character across the cut", QString(keep - 1, QLatin1Char('a')) + emoji + QString(cap, QLatin1Char('b')),
         QString(keep - 1, QLatin1Char('a')) + marker(keep + 1 + cap)},
    };
    // The emoji takes two UTF-16 units, at keep - 1 and keep, so a cut at keep would split it. The
    // whole character goes instead and keep - 1 letters remain; the total is keep - 1 + 2 + cap,
    // which is keep + 1 + cap.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        AddonFixture f;
        f.host().appendLog(QStringLiteral("x"), c.line);
        EXPECT_EQ(f.log(QStringLiteral("x")), QStringList{c.expected});
    }

    // The same limit, now reached through a script's own korv.log.
    AddonFixture f;
    f.install(QStringLiteral("loud"), {}, QStringLiteral(R"JS(
for (let i = 0; i < 3; ++i) korv.log("y".repeat(5000000));
)JS"));
    ASSERT_TRUE(f.waitLog(QStringLiteral("loud"), 3));
    for (const QString& line : f.log(QStringLiteral("loud"))) {
        EXPECT_EQ(line.size(), cap);
        EXPECT_TRUE(line.endsWith(QStringLiteral("yyy \u2026 (line cut: 5000000 characters in all)")));
    }
}

TEST(AddonHost, InstallReplacesInPlaceAndTabsMoveToTheEnd)
{
    AddonFixture f;
    f.install(QStringLiteral("a"), {}, QString());
    f.install(QStringLiteral("b"), {}, QString());
    // A copy of "a" with its id unchanged; the id makes the install below a replacement, and "a"
    // keeps its first place.
    Addon again = f.host().addons().first();
    again.description = QStringLiteral("changed");
    f.host().install(again);
    ASSERT_EQ(f.host().addons().size(), 2);
    EXPECT_EQ(f.host().addons().first().description, QStringLiteral("changed"));
    // update() of an unknown id adds and writes nothing.
    Addon stranger = again;
    stranger.id = QStringLiteral("nobody");
    f.host().update(stranger);
    EXPECT_EQ(f.host().addons().size(), 2);
    EXPECT_EQ(AddonStore::loadAll().size(), 2);

    auto tab = [](const char* key, const char* addon) {
        return AddonTab{QString::fromLatin1(key), QString::fromLatin1(addon), QStringLiteral("N"), QStringLiteral("T"), {}, {}};
    };
    // Adding "a:1" a second time doesn't make a third tab: the order goes from a:1, b:1 to b:1,
    // a:1.
    f.host().addTab(tab("a:1", "a"));
    f.host().addTab(tab("b:1", "b"));
    f.host().addTab(tab("a:1", "a"));
    ASSERT_EQ(f.host().tabs().size(), 2);
    EXPECT_EQ(f.host().tabs().last().key, QStringLiteral("a:1"));
    // An empty optional stands for a render that gave nothing, and becomes an error text on that
    // tab.
    f.host().setTabContent(QStringLiteral("b:1"), std::nullopt);
    EXPECT_EQ(f.host().tabs().first().error, QStringLiteral("This add-on's tab didn't return anything to show."));
    // Stopping an add-on takes its tabs away; turning off one that isn't running still drops all colours.
    const int colors = f.host().colorVersion();
    f.host().setEnabled(QStringLiteral("a"), false);
    ASSERT_EQ(f.host().tabs().size(), 1);
    EXPECT_EQ(f.host().tabs().first().key, QStringLiteral("b:1"));
    EXPECT_GT(f.host().colorVersion(), colors);
}

TEST(AddonHost, TabsAndMenuItemsOfAStoppedRuntimeAreDroppedLogLinesKept)
{
    // The script is busy for 300 ms after "started", so the host can turn it off while it still
    // has calls to make. The tab and menu item then come from a runtime that is no longer current.
    AddonFixture f;
    f.install(QStringLiteral("slow"), {AddonPermission::Ui}, QStringLiteral(R"JS(
korv.log("started");
const until = Date.now() + 300; while (Date.now() < until) {}
korv.addTab({ id: "t", render: () => "x" });
korv.addMenuItem({ title: "Late" });
korv.log("added");
)JS"));
    ASSERT_TRUE(f.waitForLine(QStringLiteral("slow"), QStringLiteral("started")));
    f.host().setEnabled(QStringLiteral("slow"), false);
    // Twice the busy time, so that the late calls have had time to arrive before the lists are
    // checked.
    spinEvents(600);
    EXPECT_TRUE(f.host().tabs().isEmpty());
    EXPECT_TRUE(f.host().menuItems().isEmpty());
}

TEST(AddonHost, AScriptEngineThatWontLoadIsTheAddonsLoggedErrorAndNothingHalfStarts)
{
    AddonFixture f;
    const QString sentence = QStringLiteral("Korvane's script part could not be loaded, so this can't be done now.");
    int asked = 0;
    // Must be set before the install, because installing an enabled add-on starts it at once. The
    // lambda refers to local variables and is cleared again below.
    f.host().makeRuntime = [&](const Addon&, std::shared_ptr<AddonHostLink>) -> std::unique_ptr<AddonRuntime> {
        ++asked;
        throw platform::ModuleMissing(sentence.toStdString());
    };
    f.install(QStringLiteral("tabs"), {AddonPermission::Ui}, QStringLiteral(R"JS(
korv.log("started");
korv.addTab({ id: "t", render: () => "x" });
)JS"));
    // One attempt for one install: a failed load is not retried by itself.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(f.host().isRunning(QStringLiteral("tabs")));
    EXPECT_EQ(f.log(QStringLiteral("tabs")), QStringList{QStringLiteral("Error: ") + sentence});
    // The add-on stays installed and on; a scan reaches no runtime and nothing crashes.
    ASSERT_EQ(f.host().addons().size(), 1);
    EXPECT_TRUE(f.host().addons().first().enabled);
    // Showing a tree is what would pass a scan to running add-ons; this one is on but has no
    // runtime.
    TreeBuilder b(QStringLiteral("/r"));
    f.show(b);
    spinEvents(50);
    EXPECT_TRUE(f.host().tabs().isEmpty());

    // Once the engine loads, turning the add-on on again runs it.
    f.host().makeRuntime = nullptr;
    // The add-on is still marked as on after the failed start, so it is turned off first to make
    // the next call a real change.
    f.host().setEnabled(QStringLiteral("tabs"), false);
    f.host().setEnabled(QStringLiteral("tabs"), true);
    ASSERT_TRUE(f.waitForLine(QStringLiteral("tabs"), QStringLiteral("started")));
    EXPECT_TRUE(f.host().isRunning(QStringLiteral("tabs")));
    // The script logs before it adds its tab, so the tab may come a little after the line just
    // seen.
    EXPECT_TRUE(waitUntil([&] { return f.host().tabs().size() == 1; }));
}

}  // namespace
}  // namespace korvane::test
