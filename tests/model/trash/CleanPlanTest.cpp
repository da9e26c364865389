// A cleaning plan: what each action declares for the tree and the history,
// and the plan a review confirms (its order, exact bytes and identity).
#include "model/trash/CleanPlan.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

TEST(CleanPlan, EachActionDeclaresItsEffectAndRecord)
{
    struct Case {
        CleanAction action;
        TreeEffect::Kind effect;
        HistoryEntry::Kind record;
    };
    const Case cases[] = {
        {CleanAction::Trash, TreeEffect::Kind::Remove, HistoryEntry::Kind::Trashed},
        {CleanAction::AdminTrash, TreeEffect::Kind::Remove, HistoryEntry::Kind::Trashed},
        {CleanAction::TrashContents, TreeEffect::Kind::Empty, HistoryEntry::Kind::Trashed},
        {CleanAction::EmptyTrash, TreeEffect::Kind::Empty, HistoryEntry::Kind::Emptied},
        {CleanAction::NpmCache, TreeEffect::Kind::Replace, HistoryEntry::Kind::Cleaned},
        {CleanAction::Homebrew, TreeEffect::Kind::Replace, HistoryEntry::Kind::Cleaned},
        {CleanAction::None, TreeEffect::Kind::None, HistoryEntry::Kind::Cleaned},
    };
    TreeBuilder b{home()};
    FileNode* f = b.file(QStringLiteral("a/file.bin"), 10);
    b.finish();
    for (const Case& c : cases) {
        const CleanStep step = CleanStep::of(f, c.action);
        EXPECT_EQ(step.effect, c.effect) << rawValue(c.action).toStdString();
        EXPECT_EQ(step.recordKind(), c.record) << rawValue(c.action).toStdString();
    }
}

// The review's jobs become the steps in their order, each naming its node by
// its exact path bytes and the identity the scan recorded; a job without a
// node plans nothing.
TEST(CleanPlan, ReviewPlanKeepsOrderBytesAndIdentity)
{
    TreeBuilder b{home()};
    FileNode* odd = b.dir(QStringLiteral("a/Caches"));
    FileNode* big = b.file(QStringLiteral("a/big.mov"), 900);
    b.finish();
    big->setIdentity(7, 4242);

    PendingClean pending;
    pending.origin = CleanOrigin::DeleteList;
    pending.jobs.push_back(CleanJob{QUuid::createUuid(), big, {}, CleanAction::Trash, QStringLiteral("Big"), Risk::Ok, {}});
    pending.jobs.push_back(CleanJob{QUuid::createUuid(), nullptr, {}, CleanAction::Trash, QStringLiteral("Gone"), Risk::Ok, {}});
    pending.jobs.push_back(CleanJob{QUuid::createUuid(), odd, {}, CleanAction::TrashContents, QStringLiteral("Odd"), Risk::Ok, {}});

    const CleanPlan plan = CleanPlan::ofReview(pending);
    EXPECT_EQ(plan.origin, CleanOrigin::DeleteList);
    ASSERT_EQ(plan.steps.size(), 2);
    EXPECT_EQ(plan.steps[0].node, big);
    EXPECT_EQ(plan.steps[0].title, QStringLiteral("Big"));
    EXPECT_EQ(plan.steps[0].target().path, big->pathBytes());
    EXPECT_EQ(plan.steps[0].target().identity.device, 7u);
    EXPECT_EQ(plan.steps[0].target().identity.inode, 4242u);
    EXPECT_EQ(plan.steps[1].node, odd);
    EXPECT_EQ(plan.steps[1].pathBytes, odd->pathBytes());
    EXPECT_EQ(plan.steps[1].effect, TreeEffect::Kind::Empty);
}
