/*
 * Checks the rules a person can add to the advisor: which patterns are too broad to accept, how
 * keeping an item adds a rule, and how a sentence becomes a rule with the AI's help. Keeping
 * changes the caller's list and saves it, so the test compares the list with the file. Parsing is
 * asynchronous: the request goes out at once to a scripted connection, the test supplies the
 * answer, lets pending events run and only then reads the future. Failures come out of that future
 * as an AIError.
 */
#include "support/QtPrinters.h"
#include "ScriptedBackend.h"
#include "model/advisor/AdvisorPrompts.h"
#include "model/advisor/AdvisorRules.h"
#include "model/cleanup/UserRuleStore.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

TEST(AdvisorRules, TooBroadNeedsTwoNamedComponentsBelowHome)
{
    const struct {
        QString pattern;
        bool tooBroad;
    } cases[] = {
        {"~", true},
        {"~/", true},
        {"~/Downloads", true},
        {"~/Downloads/", true},
        {"~/*", true},
        {"~/Documents/*", true},       // one named component
        {"~/*/*", true},               // wildcards only
        {"~/[a-z]*/?", true},          // bracket sets are wildcards too
        {"~/Movies/*.mov", false},
        {"~/Projects/*/node_modules", false},
        {"~/Downloads/\\*", false},    // an escaped star is a real name
        {"~/Downloads/[abc", false},   // an unclosed bracket is literal
        {"/Applications/Big.app", true},
        {"/Volumes/Disk/stuff", true},
        {"Downloads/old", true},       // neither "/" nor "~/"
        {"~someone/Downloads/old", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdvisorRules::tooBroad(c.pattern), c.tooBroad) << c.pattern.toStdString();
    // The same check on the home folder written out in full.
    EXPECT_TRUE(AdvisorRules::tooBroad(home() + QStringLiteral("/Downloads")));
    EXPECT_FALSE(AdvisorRules::tooBroad(home() + QStringLiteral("/Downloads/old")));
    // A sibling of the home folder sharing its beginning is outside it.
    EXPECT_TRUE(AdvisorRules::tooBroad(home() + QStringLiteral("x/Downloads/old")));
}

TEST(AdvisorRules, KeepingTwiceOrInsideAKeptFolderAddsOneRule)
{
    std::vector<UserRule> rules;
    // Read as a pattern, this name would be a set of letters followed by a star.
    const QString folder = home() + QStringLiteral("/Projects/[game]*");
    ASSERT_TRUE(AdvisorRules::keep(rules, folder, 0, QStringLiteral("Game")));
    EXPECT_FALSE(AdvisorRules::keep(rules, folder, 0, QStringLiteral("Game")));
    // An item inside the folder is already covered by the folder's rule, so nothing is added.
    EXPECT_FALSE(AdvisorRules::keep(rules, folder + QStringLiteral("/build/cache.bin"), 0, QStringLiteral("cache")));
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].kind, UserRule::Kind::Keep);
    EXPECT_EQ(rules[0].summary, QStringLiteral("Keep \u201CGame\u201D"));
    // The wildcard characters of the name are escaped: it keeps that one folder.
    EXPECT_TRUE(rules[0].covers(folder, 0));
    // Without the escaping, [game] would match the "g" and the star the rest, and this folder
    // would be kept too.
    EXPECT_FALSE(rules[0].covers(home() + QStringLiteral("/Projects/gameX"), 0));
    // Keeping also writes the list to disk.
    EXPECT_EQ(UserRuleStore::load(), rules);

    // A clean rule over the item does not count as keeping it.
    std::vector<UserRule> withClean{{QUuid::createUuid(), UserRule::Kind::Clean, QStringLiteral("~/Downloads/*"), 0,
                                     QStringLiteral("Clean downloads")}};
    EXPECT_TRUE(AdvisorRules::keep(withClean, home() + QStringLiteral("/Downloads/a.zip"), 0, QStringLiteral("a.zip")));
    // The clean rule stays in the list beside the new keep rule.
    EXPECT_EQ(withClean.size(), 2u);
}

TEST(AdvisorRules, ParseRuleWithoutAIFailsBeforeSendingAnything)
{
    auto attempts = std::make_shared<int>(0);
    QFuture<ParsedRule> f = AdvisorRules::parseRule(
        QStringLiteral("Never touch my Unity projects"),
        unconfiguredFactory(attempts, QStringLiteral("Choose an AI connection in Settings.")));
    // No event loop has run since the call, so the failure has to be in the future already.
    ASSERT_TRUE(f.isFinished());
    EXPECT_EQ(*attempts, 1);
    try {
        // Rethrows the exception stored in the future. The lines after it in this block are
        // reached only if the request wrongly succeeded.
        f.waitForFinished();
        (void)f.result();
        FAIL() << "expected the not-configured error";
    } catch (const AIError& e) {
        EXPECT_EQ(e.kind(), AIError::Kind::NotConfigured);
        EXPECT_EQ(e.description(), QStringLiteral("Choose an AI connection in Settings."));
    }
}

TEST(AdvisorRules, ParseRuleSendsTheRuleRequestAndReadsTheAnswer)
{
    auto script = std::make_shared<BackendScript>();
    const QString sentence = QStringLiteral("Always clean video exports in Videos older than 30 days");
    QFuture<ParsedRule> f = AdvisorRules::parseRule(sentence, scriptedFactory(script));
    // The request was sent inside parseRule itself; nothing is waited for in between.
    ASSERT_EQ(script->calls.size(), 1);
    const BackendCall& call = script->calls[0];
    EXPECT_EQ(call.system, Prompts::ruleSystem());
    EXPECT_EQ(call.prompt, Prompts::rulePrompt(sentence));
    EXPECT_EQ(call.schema, Prompts::ruleSchema());
    EXPECT_EQ(call.effort, QStringLiteral("low"));
    script->answer(0, R"({"understood":true,"problem":"","kind":"clean","pattern":"~/Videos/Exports/*",
                         "older_than_days":30,"summary":"Clean old video exports"})");
    // Lets the work that follows the answer run. The future is then asserted to be finished,
    // because reading the result of an unfinished one would block the test.
    settle();
    ASSERT_TRUE(f.isFinished());
    const ParsedRule r = f.result();
    EXPECT_TRUE(r.understood);
    EXPECT_EQ(r.kind, UserRule::Kind::Clean);
    EXPECT_EQ(r.pattern, QStringLiteral("~/Videos/Exports/*"));
    EXPECT_EQ(r.olderThanDays, 30);

    // An answer with a missing field fails the request with a sentence.
    QFuture<ParsedRule> bad = AdvisorRules::parseRule(sentence, scriptedFactory(script));
    // Both requests share one script, so the second one has number 1. The answer is valid JSON;
    // only its fields are missing.
    script->answer(1, R"({"understood":true})");
    settle();
    try {
        bad.waitForFinished();
        (void)bad.result();
        FAIL() << "expected a decoding failure";
    } catch (const AIError& e) {
        EXPECT_EQ(e.kind(), AIError::Kind::BadOutput);
        // Compares just the beginning, since the rest depends on what the decoder reports.
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("Could not read the AI's answer: ")));
    }
}
