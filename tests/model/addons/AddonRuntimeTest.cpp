/*
 * Runs small scripts inside the add-on host and checks what comes back: log lines, tabs, clicks
 * and colours. A test installs a script through its own fixture, triggers something (a shown scan,
 * a click, a colour request) and waits for the visible result, because the results arrive while
 * events are being processed. Waiting for a first log line or tab before the next step matters, as
 * it proves the script has got that far. The later tests cover scripts that loop or block, where
 * stopping and shutting down must still finish in bounded time.
 */
#include "AddonTestSupport.h"
#include "model/addons/AddonRuntime.h"
#include "model/advisor/AdvisorState.h"
#include "model/charts/SunburstLayout.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace korvane::test {
namespace {

// A tab's key is the add-on's id, a colon and the tab's own id. The pointer leads into the host's
// list, which can change while events run, so the waiting loops look the tab up again on each try.
// Null means that no such tab exists yet.
const AddonTab* rtTab(AddonHost& host, const QString& key)
{
    for (const AddonTab& t : host.tabs())
        if (t.key == key)
            return &t;
    return nullptr;
}

// Top-level code logs one line, and each scan event adds two, in the order the handlers were
// registered. The handler for 'other' stays silent, as no such event is raised.
TEST(AddonRuntime, RunsTheScriptThenEventsInRegistrationOrder)
{
    AddonFixture f;
    TreeBuilder b(QStringLiteral("/r"));
    b.file("a.txt", 10);
    b.finish();
    f.install(QStringLiteral("events"), {},
              QStringLiteral("korv.log('top', 1, true, null);"
                             "korv.on('scan', (p) => korv.log('first', p.path, p.root.isFolder, p.root.files));"
                             "korv.on('scan', () => korv.log('second'));"
                             "korv.on('other', () => korv.log('never'));"));
    // Showing the tree raises the first scan event: 1 line from the script plus 2 from the
    // handlers makes the 3 waited for.
    f.show(b);
    ASSERT_TRUE(f.waitLog(QStringLiteral("events"), 3));
    // The second event runs both handlers again, which brings the log from 3 lines to 5.
    f.host().scanFinished(b.root, b.tree);
    ASSERT_TRUE(f.waitLog(QStringLiteral("events"), 5));
    EXPECT_EQ(f.log(QStringLiteral("events")),
              (QStringList{"top 1 true null", "first /r true 1", "second", "first /r true 1", "second"}));
}

// A rendering is parsed leniently: bad parts are dropped or replaced, and the rest is still shown.
TEST(AddonRuntime, RenderedValuesBecomeNodesByTheParsingRules)
{
    AddonFixture f;
    f.install(QStringLiteral("tabs"), {AddonPermission::Ui}, QStringLiteral(R"JS(
korv.addTab({ id: "t:1", title: "Mine", render: () => [
  { type: "text", text: "a", style: "title" },
  { title: "only a title" },
  { type: "progress", value: "0.5" },
  { type: "progress", value: 0.5 },
  { type: "button", onClick: "not a function" },
  { type: "item", path: "~/x", subtitle: 7, actions: [ { onClick() {} }, { title: "Go", onClick() {} }, { title: "none" } ] },
  null, 3, "text",
  { type: "section", title: "S", children: [ null, { type: "divider" }, 5 ] },
  { type: "mystery", text: "kept" },
]});
)JS"));
    // The tab id holds a colon of its own, so only the first colon of a key separates the add-on
    // from the tab.
    const QString key = QStringLiteral("tabs:t:1");
    ASSERT_TRUE(waitUntil([&] { return rtTab(f.host(), key) && rtTab(f.host(), key)->content; }));
    const AddonTab* tab = rtTab(f.host(), key);
    EXPECT_EQ(tab->title, QStringLiteral("Mine"));
    EXPECT_EQ(tab->addonName, QStringLiteral("Tabs"));
    // An array is wrapped in a column. Of the 11 values returned, null, 3 and "text" aren't
    // objects and vanish, which leaves 8 children.
    const AddonNode& column = *tab->content;
    EXPECT_EQ(column.type, QStringLiteral("column"));
    ASSERT_EQ(column.children.size(), 8);
    const auto& c = column.children;
    EXPECT_EQ(c[0].text, QStringLiteral("a"));
    EXPECT_EQ(c[0].style, QStringLiteral("title"));
    // Without a type the node becomes a text, and its title stands in for the missing text.
    EXPECT_EQ(c[1].type, QStringLiteral("text"));
    EXPECT_EQ(c[1].text, QStringLiteral("only a title"));
    // Text isn't converted to a number, so "0.5" gives no value, but the node itself stays.
    EXPECT_FALSE(c[2].value);
    EXPECT_EQ(c[3].value, 0.5);
    // The button is kept without an action when onClick isn't a function.
    EXPECT_FALSE(c[4].action);
    EXPECT_EQ(c[5].path, QStringLiteral("~/x"));
    // Here conversion does happen: the number 7 becomes the text "7".
    EXPECT_EQ(c[5].subtitle, QStringLiteral("7"));
    // Three actions were given. The one without a title is named "Action", and the one without a
    // function is dropped.
    ASSERT_EQ(c[5].actions.size(), 2);
    EXPECT_EQ(c[5].actions[0].first, QStringLiteral("Action"));
    EXPECT_EQ(c[5].actions[1].first, QStringLiteral("Go"));
    EXPECT_EQ(c[6].type, QStringLiteral("section"));
    EXPECT_EQ(c[6].text, QStringLiteral("S"));
    // Children go through the same filter, so null and 5 are gone and the divider remains.
    ASSERT_EQ(c[6].children.size(), 1);
    EXPECT_EQ(c[6].children[0].type, QStringLiteral("divider"));
    // An unknown type is passed through as it is, not rejected.
    EXPECT_EQ(c[7].type, QStringLiteral("mystery"));
}

TEST(AddonRuntime, ClicksRunTheirFunctionAndReRenderAndOldIdsStillWork)
{
    AddonFixture f;
    f.install(QStringLiteral("counter"), {AddonPermission::Ui}, QStringLiteral(R"JS(
let n = 0;
korv.addTab({ id: "c", render: () => ({ type: "button", text: "n" + n, onClick: () => { n++; } }) });
)JS"));
    const QString key = QStringLiteral("counter:c");
    // Gives empty text while the tab or its content is missing, so it can be polled before the
    // first rendering.
    auto text = [&]() -> QString {
        const AddonTab* t = rtTab(f.host(), key);
        return t && t->content ? t->content->text.value_or(QString()) : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return text() == QLatin1String("n0"); }));
    // The script gave no title, so the add-on's name is used.
    EXPECT_EQ(rtTab(f.host(), key)->title, QStringLiteral("Counter"));
    // Copied by value, since the click below replaces the tab's content and the older node is
    // still needed afterwards.
    const AddonNode first = *rtTab(f.host(), key)->content;
    f.host().click(*first.action, key);
    ASSERT_TRUE(waitUntil([&] { return text() == QLatin1String("n1"); }));
    const AddonNode second = *rtTab(f.host(), key)->content;
    // Each rendering hands out new ids, yet the older action must stay callable: a click can
    // arrive for a node that has just been replaced. Both functions share the same n, so the old
    // one takes it from 1 to 2.
    EXPECT_NE(first.id, second.id);
    EXPECT_NE(first.action, second.action);
    f.host().click(*first.action, key);  // a node of the older rendering
    ASSERT_TRUE(waitUntil([&] { return text() == QLatin1String("n2"); }));
    // Keys without two parts, and unknown actions, do nothing.
    f.host().click(*first.action, QStringLiteral("counter:"));
    f.host().click(QStringLiteral("nope"), key);
    ASSERT_TRUE(waitUntil([&] { return text() == QLatin1String("n2"); }));
}

// A thrown value is logged as "Error: " plus its text form. An Error already reads "Error: boom",
// hence the doubled prefix, while a thrown 42 gives "Error: 42".
TEST(AddonRuntime, ExceptionsAreLoggedAndTheAddonGoesOn)
{
    AddonFixture f;
    f.install(QStringLiteral("thrower"), {AddonPermission::Ui}, QStringLiteral(R"JS(
korv.on("scan", () => { throw new Error("boom"); });
korv.on("scan", () => { throw 42; });
korv.on("scan", () => korv.log("still here"));
korv.addTab({ id: "bad", render: () => { throw new TypeError("no tab"); } });
)JS"));
    TreeBuilder b(QStringLiteral("/r"));
    b.file("a", 1);
    b.finish();
    f.show(b);
    const QString id = QStringLiteral("thrower");
    // The third handler logs this, so by then the two throwing handlers before it have run and
    // left their lines.
    ASSERT_TRUE(f.waitForLine(id, QStringLiteral("still here")));
    ASSERT_TRUE(f.waitForLine(id, QStringLiteral("Error: TypeError: no tab")));
    ASSERT_TRUE(waitUntil([&] {
        const AddonTab* t = rtTab(f.host(), QStringLiteral("thrower:bad"));
        return t && t->error;
    }));
    EXPECT_TRUE(f.log(id).contains(QStringLiteral("Error: Error: boom")));
    EXPECT_TRUE(f.log(id).contains(QStringLiteral("Error: 42")));
    EXPECT_TRUE(f.log(id).contains(QStringLiteral("Error: TypeError: no tab")));
    const AddonTab* tab = rtTab(f.host(), QStringLiteral("thrower:bad"));
    ASSERT_TRUE(tab);
    // The tab shows a fixed sentence; the exception's own text goes to the log alone.
    EXPECT_EQ(tab->error, QStringLiteral("This add-on's tab didn't return anything to show."));
}

// A refusal is logged by the host and also thrown into the script. The caught one therefore gives
// two lines, the refusal and the script's own, and the uncaught one gives two as well, the refusal
// and the exception: four in all.
TEST(AddonRuntime, CallsWithoutTheirPermissionThrowTheRefusal)
{
    AddonFixture f;
    f.install(QStringLiteral("sneaky"), {AddonPermission::Ui}, QStringLiteral(R"JS(
try { korv.find({}); } catch (e) { korv.log("caught", e instanceof Error, e.message); }
korv.readText("/etc/hostname");
)JS"));
    const QString id = QStringLiteral("sneaky");
    ASSERT_TRUE(f.waitLog(id, 4));
    const QString readRefusal = QStringLiteral("“Sneaky” needs the “Read and change files” permission for this.");
    EXPECT_EQ(f.log(id), (QStringList{QStringLiteral("“Sneaky” needs the “See your scan” permission for this."),
                                      QStringLiteral("caught true “Sneaky” needs the “See your scan” permission for this."),
                                      readRefusal, QStringLiteral("Error: Error: ") + readRefusal}));
}

// typeof doesn't throw for an undefined name, so the script can test each one. Joining the names
// found makes a failure say which one got through.
TEST(AddonRuntime, OnlyKorvReachesTheOutside)
{
    AddonFixture f;
    f.install(QStringLiteral("probe"), {}, QStringLiteral(R"JS(
const names = ["require", "process", "fetch", "XMLHttpRequest", "WebSocket", "importScripts", "Deno", "Bun", "load", "readFile", "print"];
korv.log(names.filter((n) => typeof globalThis[n] !== "undefined").join(",") || "none");
)JS"));
    ASSERT_TRUE(f.waitLog(QStringLiteral("probe"), 1));
    EXPECT_EQ(f.log(QStringLiteral("probe")).first(), QStringLiteral("none"));
}

TEST(AddonRuntime, AwaitedAnswersRunTheirContinuationWhenSettled)
{
    AddonFixture f;
    // Shared between the test and the backend factory, so the test can read the prompts after the
    // backend has recorded them.
    auto asked = std::make_shared<QStringList>();
    // Must be set before the install, because the script asks its question as soon as it runs.
    f.host().makeBackend = [asked] {
        return std::make_unique<FixedAnswerBackend>(QByteArray("{\"answer\": \"42\"}"), asked);
    };
    f.install(QStringLiteral("asker"), {AddonPermission::Ai, AddonPermission::Ui}, QStringLiteral(R"JS(
let answer = "none";
korv.addTab({ id: "a", render: () => ({ type: "text", text: answer }) });
(async () => {
  answer = await korv.ask("What is big?");
  korv.log("after await", answer);
})();
korv.log("asked");
)JS"));
    const QString id = QStringLiteral("asker");
    ASSERT_TRUE(f.waitForLine(id, QStringLiteral("after await 42")));
    // await hands control back to the script, so "asked" is logged first, and the continuation
    // runs once the answer has settled.
    EXPECT_EQ(f.log(id), (QStringList{"asked", "after await 42"}));
    // A new rendering reads the variable that the continuation has set, so the text goes from
    // "none" to "42".
    f.host().renderTab(QStringLiteral("asker:a"));
    ASSERT_TRUE(waitUntil([&] {
        const AddonTab* t = rtTab(f.host(), QStringLiteral("asker:a"));
        return t && t->content && t->content->text == QStringLiteral("42");
    }));
    ASSERT_EQ(asked->size(), 1);
    // The recorded prompt is split by bars, with the instructions first and the question second.
    // Only its start is compared, so whatever follows the last bar is left open.
    EXPECT_TRUE(asked->first().startsWith(QStringLiteral(
        "You answer questions from “Asker”, an add-on inside the Korvane disk analyzer for Linux. Be concise.|What is big?|low|")));
}

TEST(AddonRuntime, ARunawayHandlerIsEndedAndTheAddonStillAnswers)
{
    AddonFixture f;
    f.install(QStringLiteral("spinner"), {AddonPermission::Ui}, QStringLiteral(R"JS(
korv.on("scan", () => { for (;;) {} });
korv.addTab({ id: "t", render: () => ({ type: "text", text: "alive" }) });
)JS"));
    // Once the tab exists, the scan handler registered before it is in place too.
    ASSERT_TRUE(waitUntil([&] { return rtTab(f.host(), QStringLiteral("spinner:t")) != nullptr; }));
    TreeBuilder b(QStringLiteral("/r"));
    b.file("a", 1);
    b.finish();
    f.show(b);  // the handler loops; the render queued behind it waits
    // The long wait leaves room for the time limit, which has to run out before the handler is
    // ended and its error logged.
    ASSERT_TRUE(waitUntil([&] { return !f.log(QStringLiteral("spinner")).isEmpty(); }, 60000));
    ASSERT_TRUE(waitUntil(
        [&] {
            const AddonTab* t = rtTab(f.host(), QStringLiteral("spinner:t"));
            return t && t->content && t->content->text == QStringLiteral("alive");
        },
        60000));
    const QStringList log = f.log(QStringLiteral("spinner"));
    // One line means that the handler was ended once and that the later rendering added no error
    // of its own.
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().startsWith(QStringLiteral("Error: "))) << qPrintable(log.first());
}

// Disabling must break into a loop that never returns to the host by itself.
TEST(AddonRuntime, StoppingEndsALoopingScriptAtOnce)
{
    AddonFixture f;
    Addon a;
    a.id = QStringLiteral("looper");
    a.name = QStringLiteral("Looper");
    a.code = QStringLiteral("korv.log('looping'); for (;;) {}");
    // Made from the same add-on but never started; it is used at the end to show that stopping it
    // doesn't wait for a run that never began.
    auto runtime = AddonRuntime::make(a, std::make_shared<AddonHostLink>());
    // Through the host, so the log line proves the loop has begun.
    f.host().install([&] {
        Addon on = a;
        on.enabled = true;
        return on;
    }());
    ASSERT_TRUE(f.waitForLine(a.id, QStringLiteral("looping")));
    EXPECT_TRUE(f.host().isRunning(a.id));
    // isRunning turns false as soon as this returns; shutDown then waits for the script to have
    // really ended.
    f.host().setEnabled(a.id, false);
    EXPECT_FALSE(f.host().isRunning(a.id));
    EXPECT_TRUE(f.host().shutDown(20000));  // well before the 10 s limit could have ended it
    // A runtime never started ends at once too.
    runtime->stop();
    EXPECT_TRUE(runtime->waitFinished(20000));
    EXPECT_EQ(runtime->queueLabel(), QStringLiteral("korvane.addon.looper"));
}

// The script's find call needs an answer from the main thread, which is itself blocked in
// shutDown. Shutting down has to release the waiting call, or each side would wait for the other.
TEST(AddonRuntime, QuittingWhileAScriptWaitsOnABusyMainThreadDoesNotHang)
{
    AddonFixture f;
    TreeBuilder b(QStringLiteral("/r"));
    b.file("a", 1);
    b.finish();
    f.state->setTree(b.tree, b.root);
    f.install(QStringLiteral("hopper"), {AddonPermission::Read},
              QStringLiteral("korv.log('start'); for (;;) { korv.find({}); }"));
    ASSERT_TRUE(f.waitForLine(QStringLiteral("hopper"), QStringLiteral("start")));
    // The main thread now stops answering and quits.
    EXPECT_TRUE(f.host().shutDown(20000));
}

TEST(AddonRuntime, ColourReportsMergeAndStaleOnesAreDropped)
{
    AddonFixture f;
    TreeBuilder b(QStringLiteral("/r"));
    FileNode* apple = b.file("apple", 3000);
    FileNode* berry = b.file("berry", 2000);
    FileNode* cherry = b.file("cherry", 1000);
    b.finish();
    f.state->setTree(b.tree, b.root);
    // Three outcomes in one report: a valid colour with spaces and a capital E, an exception, and
    // a short form that isn't accepted. One bad item must not spoil the others.
    f.install(QStringLiteral("painter"), {AddonPermission::Ui}, QStringLiteral(R"JS(
korv.colorize((item) => {
  if (item.name === "apple") return " #E5484d ";
  if (item.name === "berry") throw new Error("no berry");
  if (item.name === "cherry") return "#abc";
  return null;
});
korv.log("ready");
)JS"));
    ASSERT_TRUE(f.waitForLine(QStringLiteral("painter"), QStringLiteral("ready")));
    SunburstLayout layout = SunburstLayout::build(b.tree, b.root, 3);
    // A request followed at once by dropping the colours: its report is stale.
    ASSERT_TRUE(f.host().requestColors(layout, b.root, 1));
    // No events run between the two requests, so the first report can't arrive before the colours
    // are dropped. Dropping them also forgets that they were asked for, which is why the same
    // request is taken again.
    f.host().invalidateColors();
    ASSERT_TRUE(f.host().requestColors(layout, b.root, 1));
    EXPECT_FALSE(f.host().requestColors(layout, b.root, 1));  // asked already
    // Read after the drop, so only reports that arrive from here on are counted.
    const int before = f.host().colorVersion();
    ASSERT_TRUE(waitUntil([&] { return f.host().colorVersion() > before; }));
    // Gives the stale report time to arrive. Had it been merged as well, the version would have
    // risen by 2 and not by 1.
    spinEvents(50);
    EXPECT_EQ(f.host().colorVersion(), before + 1);
    EXPECT_EQ(f.host().colorOverrides().value(apple), QColor::fromRgb(0xe5, 0x48, 0x4d));
    EXPECT_FALSE(f.host().colorOverrides().contains(berry));
    EXPECT_FALSE(f.host().colorOverrides().contains(cherry));
    EXPECT_TRUE(f.log(QStringLiteral("painter")).contains(QStringLiteral("Error: Error: no berry")));
}

// Accepts six hex digits after at most one "#", with blanks around them ignored. "+12345" also has
// six characters, but a sign isn't a digit, so a number parser that allows signs would be too
// lenient here.
TEST(AddonHostColors, HexColoursTakeSixDigitsOnly)
{
    const std::pair<const char*, bool> cases[] = {
        {"#e5484d", true}, {"E5484D", true}, {" \t#aBcDeF\t ", true}, {"#abc", false}, {"#e5484dff", false},
        {"##e5484d", false}, {"#e5484g", false}, {"", false}, {"#", false}, {"+12345", false},
    };
    for (const auto& [text, ok] : cases)
        EXPECT_EQ(AddonHost::colorFromHex(QString::fromUtf8(text)).has_value(), ok) << text;
    EXPECT_EQ(*AddonHost::colorFromHex(QStringLiteral("#102030")), QColor::fromRgb(0x10, 0x20, 0x30));
}

}  // namespace
}  // namespace korvane::test
