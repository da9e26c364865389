// The advisor's state part: the Clean Up list (order, default ticks, ticks
// kept across rebuilds, keep rules moving entries and back), the rule
// operations, the run as the state drives it against a scripted AI, and the
// explanations.
#include "support/QtPrinters.h"
#include "ScriptedBackend.h"
#include "model/advisor/AdvisorRun.h"
#include "model/advisor/AdvisorState.h"
#include "model/advisor/Prompts.h"
#include "model/cloud/CloudState.h"
#include "model/insights/InsightsState.h"
#include "model/scan/Fmt.h"
#include "model/state/StateTestSupport.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Builds an entry by hand, without going through a rule or the AI. The fresh id matters: ticks are
// kept by id, so two calls for the same node give two unrelated entries. The defaults describe a
// built-in rule's find that can go to the trash; tests pass CleanAction::None for an entry that
// cannot be cleaned.
Suggestion made(FileNode* node, const TreeHandle& tree, Verdict verdict, const QString& title,
                Suggestion::Source source = Suggestion::Source::Rule, CleanAction action = CleanAction::Trash)
{
    Suggestion s;
    s.id = QUuid::createUuid();
    s.node = node;
    s.tree = tree;
    s.verdict = verdict;
    s.title = title;
    s.action = action;
    s.source = source;
    return s;
}

// Comparing whole title lists checks the order and the absence of extra entries at once.
QStringList titlesOf(const QList<Suggestion>& list)
{
    QStringList out;
    for (const Suggestion& s : list)
        out << s.title;
    return out;
}

// Returns a copy of the first match in list order, or nullopt. Many callers dereference the result
// directly, so there the title must be in the list. When titles repeat, list order decides which
// entry is found.
std::optional<Suggestion> byTitle(const QList<Suggestion>& list, const QString& title)
{
    for (const Suggestion& s : list) {
        if (s.title == title)
            return s;
    }
    return std::nullopt;
}

// The pattern selects the nodes; the summary is the text shown to the person, which comes back in
// an entry's reason as "Your rule: " plus the summary.
UserRule cleanRule(const QString& pattern, const QString& summary)
{
    return UserRule{QUuid::createUuid(), UserRule::Kind::Clean, pattern, 0, summary};
}

// Each test adds its files to the builder, calls start(), and then works on the state. The AI is
// the script, which records every call and answers only when the test tells it to.
class AdvisorStateTest : public ::testing::Test {
protected:
    // The tree is rooted at the home folder so that rule patterns beginning with "~/" can match
    // the paths the builder makes.
    AdvisorStateTest() : b(Fmt::home())
    {
        services = fakeServices(fakes);
        services.makeBackend = scriptedFactory(script);
    }
    // Call this once the tree's files have been added, since it finishes the tree before handing
    // it over. The state is built from the services here, so a test that replaces a service for
    // this state does it before the call.
    void start()
    {
        b.finish();
        state = std::make_unique<AppState>(services);
        state->setTree(b.tree, b.root);
    }
    AdvisorState& advisor() { return state->advisor(); }
    // The run's search offers exactly these nodes, with an empty answer cache
    // that is never saved; `more` adjusts the inputs further.
    void offerCandidates(std::vector<FileNode*> nodes, std::function<void(AdvisorRunInputs&)> more = {})
    {
        // The hook runs later, when a run starts, so the node list and the extra adjustment are
        // captured by value; references to the parameters would dangle by then. The adjustment is
        // applied last and can therefore override the search and cache functions set here.
        advisor().prepareRun = [nodes, more](AdvisorRunInputs& in) {
            in.find = [nodes](FileNode*, const RunningApps&, const TreeHandle&) {
                CandidateFinder::Result r;
                for (FileNode* n : nodes)
                    r.candidates.push_back({n, n->path(), nullptr});
                return r;
            };
            in.loadAnswers = [] { return AIAnswerCache::Store{}; };
            in.saveAnswers = [](const AIAnswerCache::Store&) {};
            if (more)
                more(in);
        };
    }
    // False for an unticked entry and also when no entry has the title, so a test for an untick
    // should check separately that the entry is listed.
    bool ticked(const QString& title)
    {
        const auto s = byTitle(advisor().suggestions(), title);
        return s && advisor().selected().contains(s->id);
    }

    StateFakes fakes;
    StateServices services;
    std::shared_ptr<BackendScript> script = std::make_shared<BackendScript>();
    TreeBuilder b;
    // Declared last and so destroyed first, while the tree, the script and the services it was
    // built from still exist.
    std::unique_ptr<AppState> state;
};

}  // namespace

TEST_F(AdvisorStateTest, ListOrderDefaultTicksAndTicksKeptAcrossRebuilds)
{
    // The sizes work against the verdicts: the 10 GB entry is to be kept and must still come last,
    // after safe entries of 200 bytes. The two safe files of 1 GB are equal, so only their order
    // in the base list can separate them.
    FileNode* safe1 = b.file("Caches/a", 1000000000);
    FileNode* caution5 = b.file("Big/b", 5000000000);
    FileNode* keep10 = b.file("Big/c", 10000000000);
    FileNode* safeTwin1 = b.file("Caches/d", 1000000000);
    FileNode* userOwn = b.file("Old/e", 300);
    FileNode* locked = b.file("Old/f", 200);
    FileNode* later = b.file("Old/g", 100);
    start();
    const TreeHandle& t = b.tree;
    advisor().setSuggestions({made(safe1, t, Verdict::Safe, "safe a"), made(caution5, t, Verdict::Caution, "caution b"),
                              made(keep10, t, Verdict::Keep, "keep c", Suggestion::Source::Ai, CleanAction::None),
                              made(safeTwin1, t, Verdict::Safe, "safe d"),
                              made(userOwn, t, Verdict::Caution, "user e", Suggestion::Source::User),
                              made(locked, t, Verdict::Safe, "locked f", Suggestion::Source::Rule, CleanAction::None)});
    // Safe, caution, keep; largest first; equal sizes in base order.
    EXPECT_EQ(titlesOf(advisor().suggestions()),
              (QStringList{"safe a", "safe d", "locked f", "caution b", "user e", "keep c"}));
    // Two entries depart from their verdict's default: "locked f" is safe but has no action, so it
    // starts unticked, and "user e" is only caution but comes from the person, so it starts
    // ticked.
    struct Tick {
        const char* title;
        bool ticked;
    } defaults[] = {{"safe a", true}, {"safe d", true}, {"locked f", false},
                    {"caution b", false}, {"user e", true}, {"keep c", false}};
    for (const Tick& c : defaults)
        EXPECT_EQ(ticked(c.title), c.ticked) << c.title;
    // A ticked entry that cannot be cleaned is left out of what is cleaned.
    advisor().selected.set(advisor().selected() + QSet<QUuid>{byTitle(advisor().suggestions(), "locked f")->id});
    EXPECT_EQ(titlesOf(advisor().selectedSuggestions()), (QStringList{"safe a", "safe d", "user e"}));
    EXPECT_EQ(advisor().flagged().value(keep10), Verdict::Keep);

    // The person unticks a safe entry; a rebuild without reset keeps that,
    // ticks a new safe entry and leaves a new caution entry unticked.
    QSet<QUuid> chosen = advisor().selected();
    // The selection is replaced as a whole, so the test edits a copy of the set and assigns it
    // back; the ids of the other ticked entries stay in it.
    chosen.remove(byTitle(advisor().suggestions(), "safe a")->id);
    advisor().selected.set(chosen);
    // The base list is the input and suggestions() is the sorted result of the rebuild, so entries
    // appended here are placed and given their ticks by the recompute below.
    advisor().baseSuggestions.append(made(later, t, Verdict::Safe, "new safe"));
    advisor().baseSuggestions.append(made(b.find("Big"), t, Verdict::Caution, "new caution"));
    advisor().recompute(false);
    // The rebuild has to tell an entry it has seen and the person unticked from one it has never
    // seen. Both are safe and absent from the selection, yet only the new one may receive the
    // default tick.
    EXPECT_FALSE(ticked("safe a"));
    EXPECT_TRUE(ticked("new safe"));
    EXPECT_FALSE(ticked("new caution"));
    EXPECT_TRUE(ticked("safe d"));
}

TEST_F(AdvisorStateTest, KeepRulesMoveEntriesToKeptAndBackAndLeaveOtherLists)
{
    FileNode* logs = b.file("Logs/app.log", 4000);
    FileNode* video = b.file("Movies/clip.mov", 9000);
    FileNode* loose = b.file("Other/loose.bin", 100);
    start();
    advisor().setSuggestions({made(logs, b.tree, Verdict::Safe, "logs"), made(video, b.tree, Verdict::Caution, "clip")});
    // The same file is also listed and ticked among the big items, so keeping it has to clear both
    // that list and its selection.
    BigItem big;
    big.node = video;
    big.tree = b.tree;
    state->insights().bigItems.set({big});
    state->insights().bigSelected.set({big.id});

    advisor().keep(*byTitle(advisor().suggestions(), "clip"));
    ASSERT_EQ(state->advisor().userRules().size(), 1u);
    // The rule's summary is made from the entry's title, in curly quotes.
    EXPECT_EQ(state->advisor().userRules()[0].summary, QStringLiteral("Keep \u201Cclip\u201D"));
    EXPECT_EQ(titlesOf(advisor().kept()), QStringList{"clip"});
    EXPECT_EQ(titlesOf(advisor().suggestions()), QStringList{"logs"});
    EXPECT_TRUE(state->insights().bigItems().isEmpty());
    EXPECT_TRUE(state->insights().bigSelected().isEmpty());
    EXPECT_EQ(advisor().suggestion(video)->title, QStringLiteral("clip"));  // found among the kept

    // Keeping twice, or keeping something inside a kept folder, adds nothing.
    advisor().keep(video, QStringLiteral("clip again"));
    // The rule for the clip does not cover its parent folder, so this call does add a rule. From
    // then on the folder's rule covers the clip as well, and the next call adds nothing: one rule
    // for the clip plus one for the folder makes two.
    advisor().keep(b.find("Movies"), QStringLiteral("Movies"));
    advisor().keep(video, QStringLiteral("clip again"));
    EXPECT_EQ(state->advisor().userRules().size(), 2u);  // the folder's rule only
    // A node without an entry is still marked kept for the chart.
    advisor().keep(loose, QStringLiteral("loose"));
    // This file was never in the base list, so the mark comes from the keep rule alone.
    EXPECT_EQ(advisor().flagged().value(loose), Verdict::Keep);

    // Removing the keep rules brings the entry back with its default tick.
    for (const UserRule& r : std::vector<UserRule>(state->advisor().userRules()))
        advisor().removeRule(r);
    // The loop above walks a copy of the rules because each removal changes the list itself. All
    // the rules must go before the clip returns, since both its own rule and the folder's cover
    // it.
    EXPECT_EQ(titlesOf(advisor().suggestions()), (QStringList{"logs", "clip"}));
    // The clip is a caution entry from a built-in rule, so its default is unticked.
    EXPECT_FALSE(ticked("clip"));
    EXPECT_TRUE(advisor().kept().isEmpty());
}

TEST_F(AdvisorStateTest, CleanRulesAddAtMost200AndRemovingOneKeepsTheOthersEntries)
{
    // The names run from clip000.mov to clip249.mov, so one pattern matches 250 files, 50 more
    // than a rule may add.
    for (int i = 0; i < 250; ++i)
        b.file(QStringLiteral("Exports/clip%1.mov").arg(i, 3, 10, QLatin1Char('0')), 1000 + i);
    // The two folders get different sizes, 5000 and 7000 bytes, so their order in the list is
    // fixed even though both entries have the same title.
    b.file("Projects/app/node_modules/x.js", 5000);
    b.file("Projects/web/node_modules/y.js", 7000);
    start();
    advisor().setSuggestions({});
    advisor().addRule(cleanRule(QStringLiteral("~/Exports/*.mov"), QStringLiteral("Old exports")));
    EXPECT_EQ(advisor().suggestions().size(), 200);
    advisor().addRule(cleanRule(QStringLiteral("~/Projects/*/node_modules"), QStringLiteral("Project modules")));
    // 200 from the first rule plus 2 from the second: the limit applies to each rule, not to the
    // list as a whole.
    ASSERT_EQ(advisor().suggestions().size(), 202);
    for (const Suggestion& s : advisor().suggestions()) {
        EXPECT_EQ(s.source, Suggestion::Source::User);
        EXPECT_TRUE(advisor().selected().contains(s.id));
    }
    // The person unticks one node_modules entry; removing the other rule
    // keeps that entry's id and its untick.
    const Suggestion web = *byTitle(advisor().suggestions(), "node_modules");
    QSet<QUuid> chosen = advisor().selected();
    chosen.remove(web.id);
    advisor().selected.set(chosen);
    // Index 0 is the exports rule, as it was added first.
    advisor().removeRule(state->advisor().userRules()[0]);
    ASSERT_EQ(advisor().suggestions().size(), 2);
    QSet<QUuid> ids;
    for (const Suggestion& s : advisor().suggestions())
        ids.insert(s.id);
    // Ticks go by id, so if removing a rule rebuilt the other rules' entries with fresh ids, this
    // untick would be lost and the entry would be ticked again by default.
    EXPECT_TRUE(ids.contains(web.id));
    EXPECT_FALSE(advisor().selected().contains(web.id));
    // The one tick left belongs to the entry under Projects/app; the ids of the 200 removed
    // entries are gone from the selection too.
    EXPECT_EQ(advisor().selected().size(), 1);
}

TEST_F(AdvisorStateTest, LookUpsFindTheEnclosingOrTheLargestInnerEntry)
{
    // The folder has no entry of its own and two inside it, while the cache folder has an entry
    // and the file two levels down has none, so the lookups below must go in both directions.
    FileNode* folder = b.dir("Work");
    FileNode* two = b.file("Work/two.bin", 2000);
    FileNode* three = b.file("Work/three.bin", 3000);
    FileNode* inside = b.file("Cache/deep/f.bin", 10);
    FileNode* cache = b.find("Cache");
    FileNode* kept = b.file("Keep/k.bin", 50);
    start();
    advisor().setSuggestions({made(two, b.tree, Verdict::Safe, "two"), made(three, b.tree, Verdict::Caution, "three"),
                              made(cache, b.tree, Verdict::Safe, "cache"),
                              made(kept, b.tree, Verdict::Keep, "kept", Suggestion::Source::Ai, CleanAction::None)});
    // The search climbs from the file through "deep" to the cache folder, the first one with an
    // entry.
    EXPECT_EQ(advisor().cleanUpItem(inside)->title, QStringLiteral("cache"));
    // Nothing at or above the folder has an entry, so the largest inside it is taken: 3000 bytes
    // beats 2000, although the smaller one is safe and sorts first in the list.
    EXPECT_EQ(advisor().cleanUpItem(folder)->title, QStringLiteral("three"));
    // The only entry inside is one to keep, which is not something to clean up.
    EXPECT_FALSE(advisor().cleanUpItem(b.find("Keep")));
    // Here the list order applies, safe before caution, so the smaller entry leads.
    EXPECT_EQ(titlesOf(advisor().cleanUpItems(folder)), (QStringList{"two", "three"}));
    EXPECT_TRUE(advisor().cleanUpItems(cache).isEmpty());  // never the folder's own entry
}

TEST_F(AdvisorStateTest, TheRunFillsTheListAndANewScanDropsWhatIsLate)
{
    // 65 candidates are too many for one question; the counts below show them going out in three
    // calls, with 30 in the one that is answered first.
    std::vector<FileNode*> nodes;
    for (int i = 0; i < 65; ++i)
        nodes.push_back(b.file(QStringLiteral("Stuff/item%1.bin").arg(i, 2, 10, QLatin1Char('0')), 30000000 + i));
    start();
    // Every inspection comes back with an empty finding, so the test rests on the scripted answer
    // alone.
    offerCandidates(nodes, [](AdvisorRunInputs& in) {
        in.inspect = [](const FileNode*, CleanAction) { return RiskScan::Finding{}; };
    });
    advisor().runAdvisor();
    EXPECT_TRUE(advisor().aiRunning());
    // All three calls are open at once; none waits for another's answer.
    ASSERT_TRUE(waitUntil([&] { return script->calls.size() == 3; }));
    EXPECT_EQ(advisor().aiCandidateCount(), 65);
    advisor().runAdvisor();  // one run at a time
    // Gives a second run, if one had started, time to send its calls before they are counted.
    spinEvents(50);
    EXPECT_EQ(script->calls.size(), 3);

    const QByteArray answer = QJsonDocument(QJsonObject{
        {"summary", "Lots to free."},
        {"items", QJsonArray{QJsonObject{{"id", 0}, {"verdict", "safe"}, {"title", "First"}, {"reason", "r"},
                                         {"action", "trash"}, {"expert_command", ""}}}}}).toJson();
    // The second call is answered while the first is still open, as batches may come back in any
    // order.
    script->answer(1, answer);
    ASSERT_TRUE(waitUntil([&] { return advisor().suggestions().size() == 1; }));
    // The count falls by the whole answered batch, 65 - 30 = 35, although the answer names one
    // item. The other 29 are done with and get no entry.
    EXPECT_EQ(advisor().aiCandidateCount(), 35);
    EXPECT_EQ(advisor().aiSummary(), QStringLiteral("Lots to free."));
    EXPECT_TRUE(ticked("First"));

    // A new scan: the run is cancelled, its late answers show nothing.
    state->setTree(b.tree, b.root);
    // The reset cancels the run and clears the list, including the entry from the batch already
    // answered.
    state->advisor().reset();
    EXPECT_FALSE(advisor().aiRunning());
    EXPECT_TRUE(script->calls[0].canceled());
    // This call was open at the reset. Its answer is well formed and would have added an entry, so
    // the empty list below shows that it was dropped.
    script->answer(0, answer);
    spinEvents(50);
    EXPECT_TRUE(advisor().suggestions().isEmpty());
    // One batch did succeed, but after the reset the run no longer counts as done.
    EXPECT_FALSE(advisor().aiDidRun());
}

TEST_F(AdvisorStateTest, EveryBatchFailingSetsTheErrorAndNoAISetsItsSentence)
{
    FileNode* one = b.file("Stuff/one.bin", 30000000);
    start();
    offerCandidates({one});
    // Every call fails as soon as it is made. With one candidate there is one batch, so this is
    // the case where no batch succeeds. The exception must be set before finish(), because a
    // finished promise takes none.
    script->onCall = [](BackendCall& call) {
        call.promise->setException(AIError::http(500, QStringLiteral("The AI service had a problem.")));
        call.promise->finish();
    };
    advisor().runAdvisor();
    ASSERT_TRUE(waitUntil([&] { return !advisor().aiRunning(); }));
    ASSERT_TRUE(advisor().aiError());
    EXPECT_FALSE(advisor().aiDidRun());

    auto attempts = std::make_shared<int>(0);
    services.makeBackend = unconfiguredFactory(attempts, QStringLiteral("Add an Anthropic API key in Settings."));
    // A second state, built after the factory was replaced, so it is the one that finds no
    // configured AI.
    AppState bare(services);
    bare.setTree(b.tree, b.root);
    bare.advisor().runAdvisor();
    // Checked without waiting: a missing AI is reported within the call itself, and no run is left
    // marked as running.
    EXPECT_EQ(bare.advisor().aiError(), QStringLiteral("Add an Anthropic API key in Settings."));
    EXPECT_FALSE(bare.advisor().aiRunning());
    // Reading a sentence as a rule fails the same way, without sending.
    QFuture<ParsedRule> parsed = bare.advisor().parseRule(QStringLiteral("keep my photos"));
    // Waiting on the future rethrows the exception stored in it, so the failure reaches the caller
    // as an AIError.
    EXPECT_THROW(parsed.waitForFinished(), AIError);
    // The single call is the failed one from the first state; the second state sent nothing.
    EXPECT_EQ(script->calls.size(), 1);
}

TEST_F(AdvisorStateTest, TwoOpeningsOfAnExplanationAskOnce)
{
    FileNode* item = b.file("Stuff/thing.bin", 500);
    start();
    advisor().explain(item);
    advisor().explain(item);
    // The second opening finds the explanation already loading and does not ask. No events are
    // processed before the count, so the question is sent within explain() itself.
    EXPECT_EQ(script->calls.size(), 1);
    ASSERT_TRUE(advisor().explanation(item));
    EXPECT_EQ(advisor().explanation(item)->kind, ExplainState::Kind::Loading);
    script->fail(0, AIError::http(503, QStringLiteral("Busy.")));
    // The failure arrives through the event loop, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return advisor().explanation(item)->kind == ExplainState::Kind::Failed; }));
    // Explanations are stored under the node's path rather than the node.
    EXPECT_TRUE(advisor().explanations().contains(item->path()));
    advisor().explain(item);  // a failed one is asked again
    EXPECT_EQ(script->calls.size(), 2);
}

TEST_F(AdvisorStateTest, ACloudDriveScanStartsTheRunsAndTheExplanationsPromptsWithItsParagraph)
{
    FileNode* one = b.file("Stuff/one.bin", 30000000);
    start();
    offerCandidates({one});
    // A disk scan: the item prompt alone.
    advisor().explain(one);
    ASSERT_EQ(script->calls.size(), 1);
    EXPECT_FALSE(script->calls[0].prompt.startsWith(QStringLiteral("IMPORTANT")));

    const CloudDrive drive{QStringLiteral("/home/x/Dropbox"), QStringLiteral("Dropbox"), QStringLiteral("Dropbox"),
                           QUrl::fromLocalFile(QStringLiteral("/home/x/Dropbox"))};
    state->cloud().cloudDrive.set(drive);
    // The drive's paragraph is set apart from the prompt proper by one blank line.
    const QString head = drive.aiContext() + QStringLiteral("\n\n");
    // The first explanation was never answered and is still loading, so a plain call would send
    // nothing. Passing true asks again regardless, now with the cloud drive set.
    advisor().explain(one, true);
    ASSERT_EQ(script->calls.size(), 2);
    EXPECT_EQ(script->calls[1].prompt, head + Prompts::explainPrompt(one));
    advisor().runAdvisor();
    ASSERT_TRUE(waitUntil([&] { return script->calls.size() == 3; }));
    EXPECT_TRUE(script->calls[2].prompt.startsWith(head));
    // Makes sure the run adds no line break of its own after the head, which would leave more than
    // one blank line.
    EXPECT_FALSE(script->calls[2].prompt.mid(head.size()).startsWith(QLatin1Char('\n')));
}

// A clean rule leaves what the built-in rules or the AI said about an item
// (its entry, its words) but ticks it, as the add-rule sheet promises; an
// entry to keep is never ticked.
TEST_F(AdvisorStateTest, ACleanRuleTicksWhatItMatchesButNeverAKeep)
{
    FileNode* kept = b.file("Exports/keep.mov", 9000);
    FileNode* caution = b.file("Exports/look.mov", 8000);
    FileNode* plain = b.file("Exports/plain.mov", 7000);
    start();
    // Each call makes new entries with new ids, so a step cannot pass on ticks left over from the
    // step before; the rule has to tick them again.
    const auto given = [&] {
        return QList<Suggestion>{
            made(kept, b.tree, Verdict::Keep, "AI keep", Suggestion::Source::Ai, CleanAction::None),
            made(caution, b.tree, Verdict::Caution, "built-in caution")};
    };
    // The steps share one state and must run in this order: the last one relies on the rule and
    // the list the second one leaves behind.
    struct Step {
        const char* what;
        std::function<void()> run;
    } steps[] = {
        // The rule comes first, then the list is installed (a new AI batch)…
        {"setSuggestions after the rule", [&] {
             state->advisor().userRules.set({cleanRule(QStringLiteral("~/Exports/*.mov"), QStringLiteral("Old exports"))});
             advisor().setSuggestions(given());
         }},
        // …or the list is there and the rule is added from the sheet.
        {"addRule over the list", [&] {
             // Clears the first step's rule, so that the ticks checked afterwards come from
             // addRule().
             state->advisor().userRules.set({});
             advisor().setSuggestions(given());
             advisor().addRule(cleanRule(QStringLiteral("~/Exports/*.mov"), QStringLiteral("Old exports")));
         }},
        // …and the next batch after addRule changes nothing.
        {"a batch after addRule", [&] { advisor().showAIResults(given(), true); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        // The smallest file comes first because the entry the rule makes for it sorts before
        // caution; the other two keep their own titles and places, with no second entry from the
        // rule.
        EXPECT_EQ(titlesOf(advisor().suggestions()), (QStringList{"plain.mov", "built-in caution", "AI keep"}));
        EXPECT_FALSE(ticked("AI keep"));
        EXPECT_TRUE(ticked("built-in caution"));
        // The tick comes from the rule while the verdict stays as the built-in rule gave it.
        EXPECT_EQ(advisor().suggestion(caution)->verdict, Verdict::Caution);
        EXPECT_TRUE(ticked("plain.mov"));
        EXPECT_EQ(advisor().suggestion(plain)->reason, QStringLiteral("Your rule: Old exports"));
        EXPECT_EQ(advisor().flagged().value(kept), Verdict::Keep);
    }
}

TEST_F(AdvisorStateTest, AnAnswerLeavesWhatTheAIWasNotAskedAbout)
{
    FileNode* asked = b.file("Stuff/asked.bin", 30000000);
    FileNode* mail = b.file(".thunderbird/abc.default/ImapMail/old.example.com/INBOX", 80000000);
    FileNode* addonFind = b.file("Games/cache.pak", 20000000);
    start();
    // Kept in a variable so its id can be compared after the run; the same id shows that the entry
    // was left alone and not made anew.
    Suggestion mailEntry = made(mail, b.tree, Verdict::Caution, "Mail folder of a removed account");
    advisor().setSuggestions({mailEntry});
    Suggestion fromAddon = made(addonFind, b.tree, Verdict::Safe, "Game cache", Suggestion::Source::Addon);
    // The id by which the add-on's entries are found again when it takes them back.
    fromAddon.addonID = QStringLiteral("org.example.games");
    advisor().baseSuggestions.append(fromAddon);
    advisor().recompute(false);
    // The person unticks the add-on's find; the answer must not undo that.
    advisor().selected.set(advisor().selected() - QSet<QUuid>{fromAddon.id});

    // Only one file is offered, so the AI is never asked about the mail folder or the game cache.
    offerCandidates({asked}, [](AdvisorRunInputs& in) {
        in.inspect = [](const FileNode*, CleanAction) { return RiskScan::Finding{}; };
    });
    advisor().runAdvisor();
    ASSERT_TRUE(waitUntil([&] { return script->calls.size() == 1; }));
    script->answer(0, QJsonDocument(QJsonObject{
                                        {"summary", "Some to free."},
                                        {"items", QJsonArray{QJsonObject{{"id", 0},
                                                                         {"verdict", "safe"},
                                                                         {"title", "Asked"},
                                                                         {"reason", "r"},
                                                                         {"action", "trash"},
                                                                         {"expert_command", ""}}}}})
                          .toJson());
    ASSERT_TRUE(waitUntil([&] { return !advisor().aiRunning(); }));
    // Safe entries come first by size, 30 MB before 20 MB; the mail folder is the largest at 80 MB
    // but is caution, so it comes last.
    EXPECT_EQ(titlesOf(advisor().suggestions()),
              (QStringList{"Asked", "Game cache", "Mail folder of a removed account"}));
    EXPECT_EQ(byTitle(advisor().suggestions(), "Game cache")->id, fromAddon.id);
    EXPECT_FALSE(ticked("Game cache"));
    EXPECT_EQ(byTitle(advisor().suggestions(), "Mail folder of a removed account")->id, mailEntry.id);
    // The add-on can still take back what it suggested.
    advisor().removeAddonSuggestions(QStringLiteral("org.example.games"));
    // Removal goes by the add-on's id, so the AI's entry and the built-in rule's entry remain.
    EXPECT_EQ(titlesOf(advisor().suggestions()), (QStringList{"Asked", "Mail folder of a removed account"}));
}

// The rules live in the advisor's part; every assignment, also of an equal
// list, goes to the services' store, and the next start reads them back.
TEST_F(AdvisorStateTest, RulesAreStoredAtEveryAssignmentAndReadAtTheNextStart)
{
    auto saved = std::make_shared<std::vector<std::vector<UserRule>>>();
    // The original function is copied out before the member is replaced. The wrapper has to pass
    // the rules on to it, or they would only be recorded and the second state below would have
    // nothing to read.
    const auto store = services.saveUserRules;
    services.saveUserRules = [saved, store](const std::vector<UserRule>& rules) {
        saved->push_back(rules);
        store(rules);
    };
    start();
    const std::vector<UserRule> rules = {cleanRule(QStringLiteral("~/Exports/*.mov"), QStringLiteral("Old exports"))};
    advisor().userRules.set(rules);
    advisor().userRules.set(rules);
    // Exactly two saves: the equal second assignment is not skipped, and starting the state saves
    // nothing by itself.
    ASSERT_EQ(saved->size(), 2u);
    EXPECT_EQ(saved->back(), rules);

    // This state is given no tree, so the rules are already read when it is constructed.
    AppState later(services);
    EXPECT_EQ(later.advisor().userRules(), rules);
}
