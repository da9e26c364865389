/*
 * Checks how the advisor joins built-in suggestions with the AI's: the sentence that tells the AI
 * what is already settled, the merged list, and the ticks carried over when the list is rebuilt.
 * Each test makes its suggestions through one helper that hangs them on nodes of a small tree
 * under the home folder. Entries belong together when they share a node; ids are new for each
 * entry and only tell one version from another. The tree is finished after the entries are made
 * and before the merge functions are called.
 */
#include "support/QtPrinters.h"
#include "model/advisor/AdvisorMerge.h"
#include "model/scan/Fmt.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

class AdvisorMergeTest : public ::testing::Test {
protected:
    AdvisorMergeTest() : builder(home()) {}
    // Fixes the number format, so the texts do not depend on the machine's language. TearDown puts
    // the system's locale back for the tests that follow.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // Makes a suggestion for a path below home. A path already in the tree gives the same node
    // again and `size` is then ignored, which is how a built-in entry and an AI answer come to
    // meet on one item.
    Suggestion entry(const QString& rel, int64_t size, Verdict v, const QString& title = QStringLiteral("T"),
                     Suggestion::Source source = Suggestion::Source::Rule)
    {
        FileNode* n = builder.find(rel);
        if (!n)
            n = builder.file(rel, size);
        Suggestion s;
        s.id = QUuid::createUuid();
        s.node = n;
        s.tree = builder.tree;
        s.verdict = v;
        s.title = title;
        // A kept item carries no action, so nothing can be cleaned through it.
        s.action = v == Verdict::Keep ? CleanAction::None : CleanAction::Trash;
        s.source = source;
        return s;
    }
    TreeBuilder builder;
};

}  // namespace

TEST_F(AdvisorMergeTest, SettledLineCountsTheBuiltInCacheCleanups)
{
    // With nothing to tell, the line is empty.
    EXPECT_EQ(AdvisorMerge::settledLine({}), QString());
    // Five of these eight count. "Kept" has the verdict Keep, the ISO lies outside the cache
    // folders, and .cachefoo only shares its beginning with .cache. The three left out are the
    // largest, so counting one by mistake would change the total and the "Biggest" part.
    const std::vector<Suggestion> rules{
        entry(".cache/small", 1000000, Verdict::Safe, "Small"),
        entry(".cache/web", 3000000000, Verdict::Safe, "Web<cache>"),
        entry("Library/Caches/org.example.App", 1000000000, Verdict::Caution, "Example"),
        entry(".cache/pip", 200000000, Verdict::Safe, "pip"),
        entry(".cache/yarn", 100000000, Verdict::Safe, "Yarn"),
        entry(".cache/kept", 9000000000, Verdict::Keep, "Kept"),
        entry("Downloads/big.iso", 8000000000, Verdict::Safe, "ISO"),
        entry(".cachefoo/x", 7000000000, Verdict::Safe, "Not a cache root"),
    };
    builder.finish();
    // The safe total is 3,301,000,000 bytes, and the caution entry's 1,000,000,000 is given apart
    // from it. "Biggest" names four caches by falling size, whatever their verdict; "Small" is the
    // fifth and shows up in the count and total only. Angle brackets in a title are replaced by
    // similar-looking quotation marks.
    EXPECT_EQ(AdvisorMerge::settledLine(rules),
              QStringLiteral("Already in the person's list (found by built-in rules, not for you to judge): 5 app and "
                             "tool caches, ") +
                  Fmt::bytes(3000000000 + 200000000 + 100000000 + 1000000) + QStringLiteral(" safe to remove, ") +
                  Fmt::bytes(1000000000) + QStringLiteral(" more that need a look first. Biggest: Web\u2039cache\u203A ") +
                  Fmt::bytes(3000000000) + QStringLiteral(", Example ") + Fmt::bytes(1000000000) +
                  QStringLiteral(", pip ") + Fmt::bytes(200000000) + QStringLiteral(", Yarn ") +
                  Fmt::bytes(100000000) + QStringLiteral("."));
    // Without caution entries the line has no "need a look" part.
    const std::vector<Suggestion> safeOnly{rules[0]};
    EXPECT_EQ(AdvisorMerge::settledLine(safeOnly),
              QStringLiteral("Already in the person's list (found by built-in rules, not for you to judge): 1 app and "
                             "tool caches, ") +
                  Fmt::bytes(1000000) + QStringLiteral(" safe to remove. Biggest: Small ") + Fmt::bytes(1000000) +
                  QStringLiteral("."));
}

TEST_F(AdvisorMergeTest, AnswersReplaceBuiltInEntriesExceptThatAKeepOnlyMakesThemCaution)
{
    const Suggestion cleanup = entry("a", 10, Verdict::Safe, "Built-in a");
    const Suggestion keepRule = entry("b", 20, Verdict::Keep, "Built-in b");
    const Suggestion untouched = entry("c", 30, Verdict::Safe, "Built-in c");
    builder.finish();
    AdvisorMerge::Answers answers;
    answers.put(entry("a", 10, Verdict::Keep, "AI a", Suggestion::Source::Ai));
    answers.put(entry("b", 20, Verdict::Safe, "AI b first", Suggestion::Source::Ai));
    answers.put(entry("b", 20, Verdict::Keep, "AI b", Suggestion::Source::Ai));  // a later answer replaces
    // Three answers on two nodes and three built-in entries give one entry for each node.
    const QList<Suggestion> list = AdvisorMerge::list(answers, {cleanup, keepRule, untouched});
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].title, QStringLiteral("Built-in a"));
    // The built-in entry says safe and the AI says keep, so neither wins outright: the entry keeps
    // its own title but becomes a caution. It gets a new id because it is no longer the same
    // suggestion.
    EXPECT_EQ(list[0].verdict, Verdict::Caution);
    EXPECT_NE(list[0].id, cleanup.id);
    EXPECT_EQ(list[1].title, QStringLiteral("AI b"));  // a built-in keep gives way to the AI's keep
    EXPECT_EQ(list[2].id, untouched.id);
}

TEST_F(AdvisorMergeTest, TicksSurviveARebuildWhereTheVerdictHeld)
{
    const Suggestion a = entry("a", 1, Verdict::Safe), b = entry("b", 2, Verdict::Safe),
                     c = entry("c", 3, Verdict::Caution), d = entry("d", 4, Verdict::Safe);
    builder.finish();
    // The person unticked a and b; c was never ticked; d was.
    const auto before = AdvisorMerge::noteTicks({a, b, c, d}, {d.id});
    // The same item as a rebuild would give it: same node, new id. The old ids are useless for
    // finding a tick again.
    const auto rebuilt = [&](const Suggestion& s, Verdict v) {
        Suggestion n = s;
        n.id = QUuid::createUuid();
        n.verdict = v;
        return n;
    };
    const Suggestion a2 = rebuilt(a, Verdict::Safe), b2 = rebuilt(b, Verdict::Caution), c2 = rebuilt(c, Verdict::Safe),
                     d2 = rebuilt(d, Verdict::Safe), e = entry("e", 5, Verdict::Safe);
    // The defaults after the rebuild: safe entries ticked.
    const QSet<QUuid> defaults{a2.id, c2.id, e.id};
    // The defaults disagree with the noted ticks where it matters. a2 is in them but was unticked,
    // and d2 is missing from them but was ticked; both kept their verdict, so the note wins. b2
    // and c2 changed their verdict and e has no note, so the defaults decide.
    const QSet<QUuid> after = AdvisorMerge::restoreTicks(before, {a2, b2, c2, d2, e}, defaults);
    EXPECT_FALSE(after.contains(a2.id));  // same verdict: stays unticked
    EXPECT_FALSE(after.contains(b2.id));  // now caution: its default
    EXPECT_TRUE(after.contains(c2.id));   // caution to safe: its default
    EXPECT_TRUE(after.contains(d2.id));   // same verdict: stays ticked
    EXPECT_TRUE(after.contains(e.id));    // new
}
