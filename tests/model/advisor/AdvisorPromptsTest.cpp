/*
 * Pins down the fixed texts sent to the AI: the preamble, the system texts for advising and
 * explaining that are built on it, and the separate text for turning a sentence into a rule. Some
 * checks guard the layout, such as line counts and the empty line after the preamble. Others guard
 * the meaning: which actions and verdicts are offered, which must not be mentioned, and that the
 * wording fits Linux. A deliberate change to a prompt may therefore need a change here.
 */
#include "support/QtPrinters.h"
#include "model/advisor/AdvisorPrompts.h"
#include "model/advisor/Prompts.h"
#include "model/cleanup/CleanupVocabulary.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

struct SystemText {
    const char* name;
    QString text;
    // Lines that follow the preamble and its empty line.
    int ownLines;
};

// The system texts that open with the preamble. The rule text has an opening of its own and is
// checked separately.
std::vector<SystemText> preambleSystems()
{
    return {{"advisor", Prompts::advisorSystem(), 2}, {"explain", Prompts::explainSystem(), 4}};
}

}  // namespace

TEST(AdvisorPreamble, IsTwentyFourLinesWithoutATrailingBreak)
{
    const QString pre = Prompts::advisorPreamble();
    // Splitting gives one piece more than there are line breaks, so 22 lines hold 21 breaks. A
    // break at the end would add an empty piece.
    EXPECT_EQ(pre.split(QLatin1Char('\n')).size(), 22);
    EXPECT_FALSE(pre.endsWith(QLatin1Char('\n')));
    EXPECT_TRUE(pre.startsWith(QStringLiteral("You are the cleanup advisor inside Korvane, a Linux disk analyzer")));
}

TEST(AdvisorPreamble, EveryJudgingSystemTextOpensWithItAndOneEmptyLine)
{
    const QString pre = Prompts::advisorPreamble();
    for (const SystemText& s : preambleSystems()) {
        SCOPED_TRACE(s.name);
        // Asserted, because the cut below relies on it: it skips the preamble and two line breaks.
        ASSERT_TRUE(s.text.startsWith(pre + QStringLiteral("\n\n")));
        const QString own = s.text.mid(pre.size() + 2);
        // A third break would show up here, so this is what limits the gap to one empty line.
        EXPECT_FALSE(own.startsWith(QLatin1Char('\n')));
        EXPECT_FALSE(own.endsWith(QLatin1Char('\n')));
        EXPECT_EQ(own.split(QLatin1Char('\n')).size(), s.ownLines);
    }
}

TEST(AdvisorPreamble, NamesTheAIsActionsButNeverTheAdministratorOrEmptyTrash)
{
    const QString pre = Prompts::advisorPreamble();
    // The Mac's simulator and Homebrew cleans have no place of theirs on a
    // Linux desktop: they are not offered.
    for (CleanAction a : {CleanAction::Simulators, CleanAction::Homebrew})
        EXPECT_FALSE(pre.contains(QStringLiteral("- \"") + rawValue(a) + QStringLiteral("\": "))) << rawValue(a).toStdString();
    EXPECT_FALSE(pre.contains(QStringLiteral("xcrun")));
    EXPECT_FALSE(pre.contains(QStringLiteral("CoreSimulator")));
    // Searches for the whole start of a list line, closing quote and colon included. Otherwise the
    // line for "trash_contents" would also satisfy the search for "trash".
    for (CleanAction a : {CleanAction::Trash, CleanAction::TrashContents,
                          CleanAction::NpmCache, CleanAction::NpxCache, CleanAction::PnpmPrune, CleanAction::YarnCache,
                          CleanAction::None}) {
        EXPECT_TRUE(pre.contains(QStringLiteral("- \"") + rawValue(a) + QStringLiteral("\": "))) << rawValue(a).toStdString();
    }
    // Here the bare word is searched for, so it may not appear anywhere in the preamble, not even
    // in a sentence.
    EXPECT_FALSE(pre.contains(QStringLiteral("empty_trash")));
    EXPECT_FALSE(pre.contains(QStringLiteral("admin_trash")));
    for (Verdict v : {Verdict::Safe, Verdict::Caution, Verdict::Keep})
        EXPECT_TRUE(pre.contains(QStringLiteral("- \"") + rawValue(v) + QStringLiteral("\": ")));
}

TEST(AdvisorPreamble, TellsTheAIItAdvisesOnLinux)
{
    // The AI reads this system as Linux; only catalogue places (~/Library…)
    // and other programs' names stay as they are.
    const QRegularExpression macWords(QStringLiteral("macOS|\\bMac\\b|this Mac"));
    for (const SystemText& s : preambleSystems())
        EXPECT_FALSE(s.text.contains(macWords)) << s.name;
    const QString& rule = Prompts::ruleSystem();
    // The pattern looks for "Mac" as a whole word, so a word like "Machine" does not trip it.
    EXPECT_FALSE(rule.contains(macWords));
    EXPECT_TRUE(rule.startsWith(QStringLiteral("You turn a Linux user's sentence into a cleanup rule")));
    EXPECT_TRUE(rule.contains(QStringLiteral("Use well-known Linux locations (~/.cache, ~/Downloads, ~/Videos, "
                                             "~/.local/share/...).")));
    EXPECT_FALSE(rule.contains(QLatin1Char('\n')));

    // No Mac-only thing the AI could answer in: the places never to clean are
    // the home folder's own, and the setting fix asks for what it can act on
    // (a GSettings schema and key), in the explanation's text and schema.
    const QRegularExpression macThings(QStringLiteral("Apple|bundle ID|preferences domain|~/Library\\)|~/Library,"));
    // ~/Library is matched only before a closing bracket or a comma, that is, where it stands as a
    // place in a list. Longer paths that start with it stay allowed.
    EXPECT_FALSE(rule.contains(macThings));
    EXPECT_TRUE(rule.contains(QStringLiteral("~/.config and ~/.local/share")));
    const QString explain = Prompts::explainSystem();
    EXPECT_FALSE(explain.contains(macThings));
    EXPECT_TRUE(explain.contains(QStringLiteral("give the app's GSettings schema, the exact key in it and the new value")));
    const QJsonObject fields =
        Prompts::explainSchema().value(QStringLiteral("properties")).toObject();
    for (const char* field : {"prevent_setting_app", "prevent_setting_key", "prevent_setting_value"}) {
        const QString text = fields.value(QLatin1String(field)).toObject().value(QStringLiteral("description")).toString();
        EXPECT_FALSE(text.contains(macThings)) << field;
        // A renamed or missing field reads as an empty text, which would pass the check above
        // without proving anything.
        EXPECT_FALSE(text.isEmpty()) << field;
    }
    EXPECT_TRUE(fields.value(QStringLiteral("prevent_setting_app")).toObject().value(QStringLiteral("description"))
                    .toString().contains(QStringLiteral("GSettings schema")));
}
