/*
 * Checks the sums that AppState derives from its parts: the amounts in the panel titles, the
 * counters of freed bytes, and the list of suggestions left after overlaps are removed. The title
 * tests put lists straight into the advisor, shrink and duplicates parts and read the total and
 * the title built from it. The suggestion test goes through setSuggestions instead, because that
 * is the call that merges in the person's own rules and drops nested entries.
 */
#include "model/advisor/AdvisorState.h"
#include "StateTestSupport.h"
#include "model/duplicates/DuplicatesState.h"
#include "model/scan/Fmt.h"
#include "model/shrink/ShrinkState.h"
#include "model/state/StateSettings.h"
#include "model/trash/TrashState.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {
// Each call makes a new id, so two suggestions for one node have just the node in common, and
// duplicates have to be found by node.
Suggestion suggest(FileNode* node, const TreeHandle& tree, Verdict verdict, CleanAction action = CleanAction::Trash,
                   Suggestion::Source source = Suggestion::Source::Rule, const QString& title = QString())
{
    Suggestion s;
    s.id = QUuid::createUuid();
    s.node = node;
    s.tree = tree;
    s.verdict = verdict;
    s.action = action;
    s.source = source;
    s.title = title;
    return s;
}

// Keeps the list's order, so comparing titles checks the order of the suggestions as well as which
// ones remain.
QStringList titles(const QList<Suggestion>& list)
{
    QStringList out;
    for (const Suggestion& s : list)
        out.append(s.title);
    return out;
}
}  // namespace

// The title shows an amount from 1'000'000 bytes on; one byte less leaves it plain.
TEST(AppStateTotals, CleanUpTitleThreshold)
{
    TreeBuilder b("/r");
    FileNode* big = b.file("big", 999'999);
    FileNode* extra = b.file("extra", 1);
    FileNode* kept = b.file("kept", 5'000'000);
    FileNode* manual = b.file("manual", 5'000'000);
    b.finish();
    StateFakes fakes;
    AppState state(fakeServices(fakes));
    // Neither 5'000'000 entry counts: one has the verdict Keep, the other has no clean action. The
    // potential is therefore 999'999 from big alone.
    state.advisor().suggestions.set({suggest(big, b.tree, Verdict::Safe), suggest(kept, b.tree, Verdict::Keep),
                           suggest(manual, b.tree, Verdict::Caution, CleanAction::None)});
    EXPECT_EQ(state.advisor().cleanUpPotential(), 999'999);
    EXPECT_EQ(state.title(PanelTab::Cleanup), "Clean Up");
    // A Caution entry with a clean action does count: 999'999 + 1 reaches the limit exactly.
    state.advisor().suggestions.set({suggest(big, b.tree, Verdict::Safe), suggest(extra, b.tree, Verdict::Caution)});
    EXPECT_EQ(state.advisor().cleanUpPotential(), 1'000'000);
    EXPECT_EQ(state.title(PanelTab::Cleanup), QStringLiteral("Clean Up · ") + Fmt::bytes(1'000'000));
    EXPECT_EQ(state.title(PanelTab::Glance), "Overview");
    EXPECT_EQ(state.title(PanelTab::BigOld), "Worth a Look");
    EXPECT_EQ(state.title(PanelTab::Addons), "Add-ons");
}

TEST(AppStateTotals, ShrinkTitleAddsDuplicatesAndCompression)
{
    StateFakes fakes;
    AppState state(fakeServices(fakes));
    // The saving is 40% of each folder, cut to whole bytes before adding. For {4, 4} each folder
    // gives 1.6, cut to 1, so the sum is 2; taking 40% of the total of 8 would give 3.
    const struct {
        QList<int64_t> compressible;
        int64_t compress;
    } cases[] = {{{5}, 2}, {{4, 4}, 2}, {{}, 0}, {{1'000'000'000}, 400'000'000}};
    for (const auto& c : cases) {
        QList<CompressFolder> folders;
        for (int64_t bytes : c.compressible) {
            CompressFolder f;
            f.compressible = bytes;
            folders.append(f);
        }
        state.shrink().compressItems.set(folders);
        EXPECT_EQ(state.shrink().compressPotential(), c.compress);
    }
    // Just the verified group counts as reclaimable, so the 50'000'000 of the other stays out of
    // the sum and the title.
    DuplicateGroup verified, unverified;
    verified.reclaimable = 700'000;
    verified.verified = true;
    unverified.reclaimable = 50'000'000;
    state.duplicates().dupGroups.set({verified, unverified});
    EXPECT_EQ(state.duplicates().dupReclaimable(), 700'000);
    // The 400'000'000 comes from the last case of the loop above, whose folder is still set.
    // Adding a case after it changes this sum.
    EXPECT_EQ(state.title(PanelTab::Shrink),
              QStringLiteral("Shrink · ") + Fmt::bytes(700'000 + 400'000'000));
    // With no folders left, the 700'000 from duplicates is too little to appear in the title.
    state.shrink().compressItems.set({});
    EXPECT_EQ(state.title(PanelTab::Shrink), "Shrink");
}

TEST(AppStateTotals, CleanResultCountsOnce)
{
    StateFakes fakes;
    AppState state(fakeServices(fakes));
    CleanResult r;
    r.freed = 1000;
    state.trash().cleanResult.set(r);
    // Clearing in between means that comparing with the current value is not enough: the state has
    // to remember that this result was already counted.
    state.trash().cleanResult.set(std::nullopt);
    state.trash().cleanResult.set(r);  // the same result again
    EXPECT_EQ(state.totalFreed(), 1000);
    EXPECT_EQ(state.sessionFreed(), 1000);
    EXPECT_EQ(StateSettings::loadDouble(QStringLiteral("totalFreed")), 1000.0);
    // Results that freed nothing or report a negative amount leave the total alone, unlike
    // addFreed below, which does subtract.
    for (int64_t freed : {0, -5}) {
        CleanResult nothing;
        nothing.freed = freed;
        state.trash().cleanResult.set(nothing);
    }
    EXPECT_EQ(state.totalFreed(), 1000);
    // 1000 - 5000 would be -4000; the total and the session counter both stop at 0.
    state.addFreed(-5000);  // never below 0
    EXPECT_EQ(state.totalFreed(), 0);
    EXPECT_EQ(state.sessionFreed(), 0);
}

TEST(AppStateTotals, SuggestionsDropSameNodeAndNested)
{
    TreeBuilder b("/r");
    FileNode* outer = b.dir("outer");
    FileNode* inner = b.dir("outer/inner");
    b.file("outer/inner/f", 500);
    b.file("outer/g", 100);
    FileNode* other = b.file("other", 300);
    b.finish();
    StateFakes fakes;
    StateServices services = fakeServices(fakes);
    // The person's clean rule also names `other`: the given entry for it stays.
    services.userRuleSuggestions = [&](FileNode*, const TreeHandle& tree) {
        return QList<Suggestion>{suggest(other, tree, Verdict::Caution, CleanAction::Trash, Suggestion::Source::User,
                                         "user other")};
    };
    AppState state(services);

    // inner lies inside outer and is dropped, although its verdict is Safe and the one of outer is
    // Caution. The result does not follow the order given here: outer, with 500 + 100 bytes, comes
    // before other with 300.
    state.advisor().setSuggestions({suggest(other, b.tree, Verdict::Safe, CleanAction::Trash, Suggestion::Source::Rule, "rule other"),
                          suggest(inner, b.tree, Verdict::Safe, CleanAction::Trash, Suggestion::Source::Rule, "inner"),
                          suggest(outer, b.tree, Verdict::Caution, CleanAction::Trash, Suggestion::Source::Rule, "outer")});
    QStringList base = titles(state.advisor().baseSuggestions);
    EXPECT_EQ(base, (QStringList{"outer", "rule other"}));

    // A keep over a non-keep inside it: both stay.
    state.advisor().setSuggestions({suggest(outer, b.tree, Verdict::Keep, CleanAction::None, Suggestion::Source::Rule, "keep outer"),
                          suggest(inner, b.tree, Verdict::Safe, CleanAction::Trash, Suggestion::Source::Rule, "inner")});
    // Each call starts from the new list, so "rule other" is gone. Nothing given names other any
    // more, and the person's own entry for it now appears.
    base = titles(state.advisor().baseSuggestions);
    EXPECT_EQ(base, (QStringList{"keep outer", "inner", "user other"}));

    // A keep inside a keep: the inner one goes.
    state.advisor().setSuggestions({suggest(outer, b.tree, Verdict::Keep, CleanAction::None, Suggestion::Source::Rule, "keep outer"),
                          suggest(inner, b.tree, Verdict::Keep, CleanAction::None, Suggestion::Source::Rule, "keep inner")});
    base = titles(state.advisor().baseSuggestions);
    EXPECT_EQ(base, (QStringList{"keep outer", "user other"}));
    // Only the person's own rule entry starts ticked.
    ASSERT_EQ(state.advisor().selected().size(), 1);
    // "user other" is ticked despite its Caution verdict, while the keep entry beside it is not.
    EXPECT_EQ(titles(state.advisor().selectedSuggestions()), QStringList{"user other"});
}
