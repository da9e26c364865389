// The decisions of the results screen made without a window: titles, the
// "Scan Again" state, the hover line, the side panel's tab row, the
// free-space line's sentences, the locked-folders banner and the freed badge.
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "support/TreeBuilder.h"
#include "views/results/FreeSpaceLine.h"
#include "views/results/FreedBadge.h"
#include "views/results/LockedBanner.h"
#include "views/results/ResultsScreenTexts.h"
#include "views/results/SidePanelTabs.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {
// The int64_t type carries into the products below, so 500 * GB doesn't overflow a 32-bit int.
constexpr int64_t GB = 1000000000;

VolumeInfo volume(const QString& path, const QString& name, int64_t total, int64_t free, bool isRoot = false)
{
    VolumeInfo v;
    v.url = QUrl::fromLocalFile(path);
    v.name = name;
    v.total = total;
    v.available = free;
    v.importantAvailable = free;
    v.isRoot = isRoot;
    return v;
}

// Each node is named n0, n1, … by its position, with no link to the path: the place in the Trash
// comes from the url, the size from the node. The name is taken before the append, which keeps it
// unique.
struct TrashFixture {
    TreeBuilder b{QStringLiteral("/trash")};
    QList<TrashItem> items;
    void add(const QString& path, int64_t size)
    {
        TrashItem item;
        item.url = QUrl::fromLocalFile(path);
        item.node = b.file(QStringLiteral("n%1").arg(items.size()), size);
        item.tree = b.tree;
        items.append(item);
    }
};

// A cleanup that moved one file to the Trash. Its url matches none of the items the tests add, so
// a share above zero shows that the volume's whole Trash is counted, not just what this cleanup
// moved.
CleanResult trashedResult()
{
    CleanResult r;
    r.trashed = {QUrl::fromLocalFile(QStringLiteral("/home/u/.local/share/Trash/files/x"))};
    return r;
}
}  // namespace

TEST(ResultsTexts, TitleAndSubtitle)
{
    EXPECT_EQ(ResultsTexts::windowTitle(nullptr), QStringLiteral("Korvane"));
    EXPECT_EQ(ResultsTexts::subtitle(nullptr, std::nullopt), QString());

    TreeBuilder b("/home/u/Projects");
    b.file("a", 1500);
    b.finish();
    b.tree->setDisplayTitle(b.root, QStringLiteral("Projects folder"));
    EXPECT_EQ(ResultsTexts::windowTitle(b.root), QStringLiteral("Projects folder"));
    // Without a volume the subtitle is the tree's own size; with one, below, it describes the disk
    // instead, with used worked out as 500 - 30 = 470 GB.
    EXPECT_EQ(ResultsTexts::subtitle(b.root, std::nullopt), Fmt::bytes(1500));

    EXPECT_EQ(ResultsTexts::subtitle(b.root, volume("/", "Disk", 500 * GB, 30 * GB)),
              Fmt::bytes(470 * GB) + QStringLiteral(" used · ") + Fmt::bytes(30 * GB) + QStringLiteral(" free"));
    // Free space for important use above the total: nothing used, never negative.
    EXPECT_EQ(ResultsTexts::subtitle(b.root, volume("/", "Disk", 100, 150)),
              Fmt::bytes(0) + QStringLiteral(" used · ") + Fmt::bytes(150) + QStringLiteral(" free"));
}

TEST(ResultsTexts, ScanAgainSaysWhatHoldsItBack)
{
    struct Case {
        bool cleaning, jobs, tour, enabled;
        const char* tip;
    };
    // A tour switches the button off but keeps the ordinary tip, so the last row pairs a disabled
    // button with the first row's text.
    const Case cases[] = {
        {false, false, false, true, "Measure everything again and re-check it with AI (Ctrl+R)"},
        {true, true, false, false, "Wait until the cleanup or the Trash is done"},  // cleaning wins
        {false, true, false, false, "Wait until the running tasks are done"},
        {false, false, true, false, "Measure everything again and re-check it with AI (Ctrl+R)"},
    };
    for (const Case& c : cases) {
        const auto s = ResultsTexts::scanAgain(c.cleaning, c.jobs, c.tour);
        EXPECT_EQ(s.enabled, c.enabled);
        EXPECT_EQ(s.toolTip, QString::fromUtf8(c.tip));
    }
}

TEST(ResultsTexts, ColumnAndChartSizes)
{
    // Half of the given width: 960 gives 480, while 700 would give 350 and is raised to the floor.
    EXPECT_EQ(ResultsTexts::columnWidth(960), 480);
    EXPECT_EQ(ResultsTexts::columnWidth(700), 400);  // never narrower than 400
    // The smaller of two limits wins: 0.8 * 620 = 496 loses to 800 / 2 = 400. In the next case 0.8
    // * 400 = 320 beats 1200 / 2 = 600.
    EXPECT_EQ(ResultsTexts::chartHeight(620, 800), 400);  // half the screen
    EXPECT_EQ(ResultsTexts::chartHeight(400, 1200), 320);  // 0.8 of the column
}

TEST(ResultsTexts, HoverLineAndCrumbs)
{
    TreeBuilder b(Fmt::home());
    FileNode* doc = b.file("Documents/a.txt", 10);
    FileNode* hidden = b.file("Hidden", 5);
    b.finish();
    // The flag alone changes the hover line: a synthetic node gets an explanation in place of its
    // path.
    hidden->setIsSynthetic(true);
    EXPECT_EQ(ResultsTexts::hoverText(doc), QStringLiteral("~/Documents/a.txt"));
    EXPECT_EQ(ResultsTexts::hoverText(hidden), QStringLiteral("Space the system uses that isn't in visible files"));
    EXPECT_EQ(ResultsTexts::chartHint(ChartStyle::Treemap),
              QStringLiteral("Click a block to look inside. Use the path above to go back."));
    EXPECT_EQ(ResultsTexts::chartHint(ChartStyle::Circular),
              QStringLiteral("Click a slice to look inside. Click the middle to go back."));
    const auto chain = ResultsTexts::crumbs(doc->parent);
    // The chain runs from the root down to the given folder, here the root and Documents. The size
    // is asserted first because front() on an empty chain is undefined.
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain.front(), b.root);
    EXPECT_TRUE(ResultsTexts::crumbs(nullptr).empty());
}

TEST(SidePanelTabs, PotentialLinesAndTooltips)
{
    // The limit is 1,000,000 bytes, inclusive. One byte less gives a line of a single space, not
    // an empty string, and a tooltip without an amount.
    EXPECT_EQ(SidePanelTabs::secondLine(999999), QStringLiteral(" "));
    EXPECT_EQ(SidePanelTabs::toolTip(PanelTab::Cleanup, 999999), QStringLiteral("Clean Up"));
    EXPECT_EQ(SidePanelTabs::secondLine(1000000), Fmt::bytes(1000000));
    EXPECT_EQ(SidePanelTabs::toolTip(PanelTab::Shrink, 1000000),
              QStringLiteral("Shrink: up to ") + Fmt::bytes(1000000) + QStringLiteral(" to free"));

    using FV = SidePanelTabs::FirstVisit;
    // The first flag stops the Apps load, the second the BigOld load. Glance has nothing to load
    // even with both off.
    EXPECT_EQ(SidePanelTabs::firstVisit(PanelTab::Apps, false, false), FV::LoadApps);
    EXPECT_EQ(SidePanelTabs::firstVisit(PanelTab::Apps, true, false), FV::Nothing);
    EXPECT_EQ(SidePanelTabs::firstVisit(PanelTab::BigOld, false, false), FV::LoadBigOld);
    EXPECT_EQ(SidePanelTabs::firstVisit(PanelTab::BigOld, false, true), FV::Nothing);
    EXPECT_EQ(SidePanelTabs::firstVisit(PanelTab::Glance, false, false), FV::Nothing);
}

TEST(FreeSpaceLine, PicksTheVolumeWithTheLongestMatchingPath)
{
    // "/" comes first and holds every path below, so a search that stopped at the first match
    // would answer "Startup" each time. "/Volumes/Back" is listed because the Backup paths begin
    // with the same letters; a mount counts only at a folder boundary.
    const QList<VolumeInfo> volumes{volume("/", "Startup", 500 * GB, 30 * GB, true),
                                    volume("/Volumes/Backup", "Backup", 100 * GB, 50 * GB),
                                    volume("/Volumes/Back", "Back", 100 * GB, 50 * GB)};
    struct Case {
        const char* root;
        const char* expected;  // volume name, or null
    };
    const Case cases[] = {
        {"/home/u/Documents", "Startup"},
        {"/Volumes/Backup/photos", "Backup"},
        {"/Volumes/Backup", "Backup"},
        {"/Volumes/Backups-old/x", "Startup"},  // only "/" holds it
    };
    for (const Case& c : cases) {
        TreeBuilder b(QString::fromUtf8(c.root));
        b.file("f", 1);
        b.finish();
        const auto v = FreeSpaceText::volumeFor(std::nullopt, b.root, volumes);
        ASSERT_TRUE(v.has_value()) << c.root;
        EXPECT_EQ(v->name, QString::fromUtf8(c.expected)) << c.root;
    }
    EXPECT_FALSE(FreeSpaceText::volumeFor(std::nullopt, nullptr, volumes));
    // A scanned volume wins.
    EXPECT_EQ(FreeSpaceText::volumeFor(volumes[1], nullptr, volumes)->name, QStringLiteral("Backup"));
}

TEST(FreeSpaceLine, SentencesAroundATenthOfTheDisk)
{
    // 30 GB of 500 GB is 6 percent free, below the tenth (50 GB) on which the advice turns.
    const VolumeInfo disk = volume("/", "Macintosh HD", 500 * GB, 30 * GB, true);
    TrashFixture trash;
    trash.add(QStringLiteral("/home/u/.local/share/Trash/files/big"), 40 * GB);
    trash.add(QStringLiteral("/media/u/Other/.Trash-1000/files/x"), 7 * GB);  // another disk's Trash
    const QList<VolumeInfo> mounted{disk, volume("/media/u/Other", "Other", 100 * GB, 5 * GB)};
    const int64_t share = FreeSpaceText::trashShare(trashedResult(), disk, trash.items, mounted);
    EXPECT_EQ(share, 40 * GB);

    auto lines = FreeSpaceText::lines(disk, share);
    ASSERT_TRUE(lines);
    // The second figure is free space plus the share: 30 + 40 = 70 GB. That passes 50 GB, so the
    // advice presents emptying the Trash as enough.
    EXPECT_EQ(lines->main, Fmt::bytes(30 * GB) + QStringLiteral(" free on Macintosh HD now \u00B7 about ") +
                               Fmt::bytes(70 * GB) + QStringLiteral(" once the Trash is empty"));
    EXPECT_EQ(lines->advice,
              QStringLiteral("A nearly full disk slows a computer down. Emptying the Trash gives it room again."));

    // Now 30 + 10 = 40 GB stays under 50 GB even with the Trash empty, so the advice names the
    // tenth instead.
    lines = FreeSpaceText::lines(disk, 10 * GB);
    EXPECT_EQ(lines->advice, QStringLiteral("Still tight: a computer runs best with about a tenth of its disk free (") +
                                 Fmt::bytes(50 * GB) + QStringLiteral(")."));

    // Plenty free: no advice; nothing in the Trash share: the line ends in " now".
    lines = FreeSpaceText::lines(volume("/", "Roomy", 500 * GB, 200 * GB, true), 0);
    EXPECT_EQ(lines->main, Fmt::bytes(200 * GB) + QStringLiteral(" free on Roomy now"));
    EXPECT_TRUE(lines->advice.isEmpty());

    // A total of zero gives no sentences at all, even for a root volume.
    EXPECT_FALSE(FreeSpaceText::lines(volume("/", "Zero", 0, 0, true), 0));
}

TEST(FreeSpaceLine, TrashShareOnlyAfterAMoveToTheTrash)
{
    const VolumeInfo external = volume("/Volumes/Backup", "Backup", 100 * GB, 5 * GB);
    TrashFixture trash;
    trash.add(QStringLiteral("/Volumes/Backup/.Trash-1000/files/a"), 3 * GB);
    // This path begins with the letters of "/Volumes/Backup" but is a different folder, so its 4
    // GB must stay out of the share.
    trash.add(QStringLiteral("/Volumes/BackupOld/.Trash-1000/files/b"), 4 * GB);
    trash.add(QStringLiteral("/home/u/.local/share/Trash/files/c"), 5 * GB);
    EXPECT_EQ(FreeSpaceText::trashShare(trashedResult(), external, trash.items), 3 * GB);

    CleanResult deleted = trashedResult();
    // The trashed list is still filled; this flag alone brings the share to 0.
    deleted.permanentlyDeleted = true;
    EXPECT_EQ(FreeSpaceText::trashShare(deleted, external, trash.items), 0);
    EXPECT_EQ(FreeSpaceText::trashShare(CleanResult(), external, trash.items), 0);
}

// Each drive's Trash is matched by its mount: the desktop's automount roots,
// a hand mount under /mnt, a separate /home holding the home Trash.
TEST(FreeSpaceLine, TrashShareFollowsEachDrivesMount)
{
    const QList<VolumeInfo> mounted{volume("/", "Debian GNU/Linux", 100 * GB, 5 * GB, true),
                                    volume("/home", "Home", 100 * GB, 5 * GB),
                                    volume("/media/u/USB", "USB", 100 * GB, 5 * GB),
                                    volume("/run/media/u/Disk", "Disk", 100 * GB, 5 * GB),
                                    volume("/mnt/data", "data", 100 * GB, 5 * GB)};
    TrashFixture trash;
    // The sizes are distinct powers of two, so a sum can be made in one way only and a wrong share
    // tells which items were counted.
    trash.add(QStringLiteral("/home/u/.local/share/Trash/files/a"), 1 * GB);
    trash.add(QStringLiteral("/media/u/USB/.Trash-1000/files/b"), 2 * GB);
    trash.add(QStringLiteral("/media/u/USB2/.Trash-1000/files/c"), 4 * GB);  // not mounted: on "/"
    trash.add(QStringLiteral("/run/media/u/Disk/.Trash-1000/files/d"), 8 * GB);
    trash.add(QStringLiteral("/mnt/data/.Trash-1000/files/e"), 16 * GB);
    trash.add(QStringLiteral("/root/.local/share/Trash/files/f"), 32 * GB);
    trash.add(QStringLiteral("/Volumes/Backup/.Trashes/501/g"), 64 * GB);  // no such mount here: on "/"
    // Same order as the mounted list. "/" takes what no deeper mount holds, 4 + 32 + 64 = 100 GB,
    // while the home Trash goes to "/home" with its 1 GB.
    const int64_t want[] = {(4 + 32 + 64) * GB, 1 * GB, 2 * GB, 8 * GB, 16 * GB};
    for (qsizetype i = 0; i < mounted.size(); ++i)
        EXPECT_EQ(FreeSpaceText::trashShare(trashedResult(), mounted[i], trash.items, mounted), want[i])
            << mounted[i].path().toStdString();
    // Without /home listed, the home Trash is the system disk's.
    const QList<VolumeInfo> oneDisk{mounted[0]};
    // With "/" as the only mount, all seven items fall back to it: 127 GB.
    EXPECT_EQ(FreeSpaceText::trashShare(trashedResult(), mounted[0], trash.items, oneDisk), (1 + 2 + 4 + 8 + 16 + 32 + 64) * GB);
}

TEST(LockedBanner, SingularAndPlural)
{
    // The second argument picks the wording: false offers the admin password, true only states
    // that the folders are locked.
    EXPECT_EQ(LockedBanner::sentence(1, false),
              QStringLiteral("Korvane couldn't look inside 1 folder. Look inside with the admin password to fix most of this."));
    EXPECT_EQ(LockedBanner::sentence(2, false),
              QStringLiteral("Korvane couldn't look inside 2 folders. Look inside with the admin password to fix most of this."));
    EXPECT_EQ(LockedBanner::sentence(1, true),
              QStringLiteral("1 folder is locked (system or other people's files)."));
    EXPECT_EQ(LockedBanner::sentence(2, true),
              QStringLiteral("2 folders are locked (system or other people's files)."));
}

TEST(FreedBadge, ShowsOnlyWithSomethingToTell)
{
    const std::optional<TrashSize> none;
    // The Trash must hold more than 100,000,000 bytes to show the badge by itself, so these two
    // sizes sit on either side of that limit. The item count of 3 is the same in both.
    const std::optional<TrashSize> small = TrashSize{100000000, 3};
    const std::optional<TrashSize> large = TrashSize{100000001, 3};
    EXPECT_FALSE(FreedBadgeText::visible(0, none, false));
    EXPECT_FALSE(FreedBadgeText::visible(0, small, false));
    EXPECT_TRUE(FreedBadgeText::visible(0, large, false));
    EXPECT_TRUE(FreedBadgeText::visible(0, small, true));
    EXPECT_TRUE(FreedBadgeText::visible(1, none, false));
    // The text keeps to the same limit, so a badge shown for another reason, such as the third
    // argument above, says nothing of a small Trash.
    EXPECT_EQ(FreedBadgeText::trashText(small), QString());
    EXPECT_EQ(FreedBadgeText::trashText(large),
              QStringLiteral("\u00B7 ") + Fmt::bytes(100000001) + QStringLiteral(" in Trash"));
}
