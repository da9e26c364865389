// The state operations the shell needs: eject through the platform layer
// (a fake here) with its failure sentences, and the way back to the disks.
#include "app/RealServices.h"
#include "model/state/AppState.h"
#include "platform/VolumeEjector.h"
#include "support/FakeEjector.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::FakeEjector;
using korvane::test::usbVolume;

namespace {
// Runs an AppState on the real services with two pieces swapped: ejects go to a FakeEjector, whose
// stored callbacks the test fires by hand, and the volume list is a fixed one whose reads are
// counted in listed.
struct ShellState : ::testing::Test {
    std::shared_ptr<FakeEjector> ejector = std::make_shared<FakeEjector>();
    int listed = 0;
    std::unique_ptr<AppState> app;
    void SetUp() override
    {
        platform::VolumeEjector::install(ejector);
        StateServices s = realServices();
        s.listVolumes = [this] {
            ++listed;
            return QList<VolumeInfo>{usbVolume()};
        };
        s.runEvictionLoop = false;
        s.arguments = {"korvane"};
        app = std::make_unique<AppState>(s);
    }
    // install() sets a static hook, so the fake would stay in place for the next test; null takes
    // it out again.
    void TearDown() override { platform::VolumeEjector::install(nullptr); }
};
}  // namespace

TEST_F(ShellState, EjectMarksTheVolumeAndReportsABusyDiskInWords)
{
    app->eject(usbVolume());
    app->eject(usbVolume());  // already running: ignored
    ASSERT_EQ(ejector->asked, QStringList{"/media/ada/USB"});
    EXPECT_TRUE(app->ejecting().contains(usbVolume().url));
    // Taken after the eject has started, so the comparison below counts only the reads that its
    // end brings about.
    const int before = listed;
    // Busy and without a sentence of its own: the state has to word the failure itself, with the
    // volume's name in it.
    ejector->pending.first()(platform::VolumeEjector::Failure{true, {}});
    EXPECT_FALSE(app->ejecting().contains(usbVolume().url));
    EXPECT_EQ(app->ejectError(),
              QStringLiteral("\u201CUSB\u201D is still in use. Close the apps or files that are using it, then try again."));
    EXPECT_GT(listed, before);  // the volume list is reread

    // A second failure brings its own sentence; success clears it.
    app->eject(usbVolume());
    ejector->pending.last()(platform::VolumeEjector::Failure{false, "You're not allowed to eject this disk."});
    EXPECT_EQ(app->ejectError(), QStringLiteral("You're not allowed to eject this disk."));
    app->eject(usbVolume());
    // No Failure at all means success, and last() is the callback of the eject just made.
    ejector->pending.last()(std::nullopt);
    EXPECT_EQ(app->ejectError(), std::nullopt);
}

TEST_F(ShellState, VolumesThatCannotBeEjectedAreLeftAlone)
{
    VolumeInfo root = usbVolume();
    root.canEject = false;
    root.isRoot = true;
    app->eject(root);
    EXPECT_TRUE(ejector->asked.isEmpty());
    EXPECT_TRUE(app->ejecting().isEmpty());
}

TEST_F(ShellState, BackToStartLeavesTheResults)
{
    // The phase is set by hand, with no scan behind it, so going back must also work without a
    // tree.
    app->phase.set(Phase::Results);
    app->backToStart();
    EXPECT_EQ(app->phase(), Phase::Start);
    EXPECT_EQ(app->root(), nullptr);
}
