/*
 * Checks what the state shows after its surroundings change: volumes that gain space or vanish, a
 * node being revealed, a Trash being measured. It also covers two things that outlive a run, size
 * snapshots and the list of pending cloud evictions. The AppState cases start from fakeServices
 * and swap in only the callbacks they need before the state is built. The other cases build no
 * state and work on real files and stored settings.
 */
#include "StateTestSupport.h"
#include "app/RealServices.h"
#include "model/guards/SizeSnapshot.h"
#include "model/insights/Insights.h"
#include "model/state/StateSettings.h"
#include "model/trash/TrashState.h"
#include "platform/AppPaths.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {
// Both free-space figures get the same number, so no case here can tell which one was read. Keep
// available at or below the fixed total of 1000.
VolumeInfo vol(const QString& path, int64_t available)
{
    VolumeInfo v;
    v.url = QUrl::fromLocalFile(path);
    v.name = path;
    v.total = 1000;
    v.available = available;
    v.importantAvailable = available;
    return v;
}
}  // namespace

TEST(AppStateVolumes, RefreshRenewsTheScannedVolumeUnlessItIsGone)
{
    StateFakes fakes;
    StateServices services = fakeServices(fakes);
    // The callbacks hold copies of these shared pointers, so changing the pointed-to values later
    // alters what the state's services return.
    auto listed = std::make_shared<QList<VolumeInfo>>(QList<VolumeInfo>{vol("/", 100), vol("/media/usb", 500)});
    auto access = std::make_shared<bool>(false);
    services.listVolumes = [listed] { return *listed; };
    services.fullDiskAccess = [access] { return *access; };
    AppState state(services);
    EXPECT_FALSE(state.hasFullDiskAccess());
    state.scannedVolume.set(vol("/media/usb", 500));

    *listed = {vol("/", 100), vol("/media/usb", 900)};  // a cleanup freed space
    *access = true;
    state.refreshVolumes();
    // The scanned copy was set with 500, so 900 can only come from the new listing.
    EXPECT_EQ(state.scannedVolume()->available, 900);
    EXPECT_TRUE(state.hasFullDiskAccess());

    *listed = {vol("/", 100)};  // ejected
    state.refreshVolumes();
    EXPECT_EQ(state.volumes().size(), 1);
    // An ejected volume keeps its last known figures: neither cleared nor replaced by the 100 of
    // the volume still listed.
    EXPECT_EQ(state.scannedVolume()->available, 900);
}

TEST(AppStateVolumes, RevealZoomsToTheParentAndHighlights)
{
    TreeBuilder b("/r");
    FileNode* item = b.file("dir/item", 5);
    FileNode* top = b.file("top", 3);
    b.finish();
    StateFakes fakes;
    AppState state(fakeServices(fakes));
    state.setTree(b.tree, b.root);
    state.focus.set(b.root);

    state.reveal(b.root);  // no parent: only highlighted
    EXPECT_EQ(state.focus(), b.root);
    EXPECT_EQ(state.hovered(), b.root);
    state.reveal(item);
    EXPECT_EQ(state.focus(), item->parent);
    EXPECT_EQ(state.hovered(), item);
    // The focus is on dir by now, so this also shows that a reveal can move back out to the root.
    state.reveal(top);
    EXPECT_EQ(state.focus(), b.root);
    EXPECT_EQ(state.hovered(), top);
}

TEST(AppStateTrash, MeasuresTheHomeTrash)
{
    const QString trash = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/Trash";
    writeFileOfSize(trash + "/files/old.iso", 40000);
    writeFile(trash + "/info/old.iso.trashinfo", "[Trash Info]\nPath=/home/x/old.iso\nDeletionDate=2026-01-01T10:00:00\n");
    StateFakes fakes;
    StateServices services = fakeServices(fakes);
    // The fake scan returns an empty list, so the real one is needed to find the file written
    // above.
    services.scanTrash = realServices().scanTrash;
    AppState state(services);
    EXPECT_EQ(state.trash().trashSize(), std::nullopt);
    state.trash().measureTrash();
    // The size arrives while events are handled; the assertion stops the test before an empty
    // optional is dereferenced below.
    ASSERT_TRUE(waitUntil([&] { return state.trash().trashSize().has_value(); }));
    EXPECT_EQ(state.trash().trashSize()->items, 1);
    // A lower bound holds whether bytes or whole blocks are counted: ten blocks of 4096 make
    // 40960.
    EXPECT_GE(state.trash().trashSize()->size, 40000);
    EXPECT_FALSE(state.trash().trashUnreadable());
    ASSERT_EQ(state.trash().trashItems().size(), 1);
    EXPECT_TRUE(state.trash().trashItems().first().path().endsWith("/old.iso"));
}

TEST(SizeSnapshots, TakeSaveLoadRoundTrip)
{
    constexpr int64_t M = 1'000'000;
    TreeBuilder b("/");
    b.file("Users/ann/movie", 500 * M);
    b.file("Users/ann/small", 199 * M);
    b.file("Library/big", 300 * M);
    FileNode* hidden = b.file("Hidden space", 900 * M);
    hidden->setIsSynthetic(true);
    b.finish();
    const SizeSnapshot snap = SizeSnapshot::take(b.root, true);
    // 500 + 199: the small file gets no entry of its own, yet still counts in its folder.
    EXPECT_EQ(snap.sizes.value("/Users"), 699 * M);
    EXPECT_EQ(snap.sizes.value("/Users/ann/movie"), 500 * M);
    EXPECT_FALSE(snap.sizes.contains("/Users/ann/small"));
    EXPECT_FALSE(snap.sizes.contains("/Hidden space"));
    // 699 for Users plus 300 for Library; the synthetic 900 is left out here too.
    EXPECT_EQ(snap.total, 999 * M);
    EXPECT_EQ(SizeSnapshot::fileName("/"), "sizes-startup-disk.json");
    EXPECT_EQ(SizeSnapshot::fileName("/Users/ann"), "sizes-_Users_ann.json");

    snap.save("/");
    const auto loaded = SizeSnapshot::load("/");
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->sizes, snap.sizes);
    EXPECT_EQ(loaded->complete, true);
    EXPECT_EQ(loaded->total, snap.total);
    EXPECT_EQ(loaded->date.toSecsSinceEpoch(), snap.date.toSecsSinceEpoch());

    // The name must be what fileName makes of /x, or load would fail merely for want of a file.
    writeFile(AppPaths::appSupportDir() + "/sizes-_x.json", R"({"sizes":{}})");  // no date
    EXPECT_FALSE(SizeSnapshot::load("/x").has_value());
}

TEST(PendingEvictions, VanishedPathsAreDroppedOthersStay)
{
    const QString dir = makeTempDir(QStringLiteral("cloud"));
    writeFile(dir + "/kept.mov", "x");
    StateSettings::setValue(QStringLiteral("pendingCloudEvictions"),
                                       QStringList{dir + "/gone.mov", dir + "/kept.mov"});
    // Dropping gone.mov, which was never created, doesn't count towards the result.
    EXPECT_EQ(PendingUploads::process(), 0);
    EXPECT_EQ(StateSettings::userDefaults()->value(QStringLiteral("pendingCloudEvictions")).toStringList(),
              QStringList{dir + "/kept.mov"});
}
