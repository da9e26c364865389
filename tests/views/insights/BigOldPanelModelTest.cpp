/*
 * Checks the plain functions behind the panel of big and old items: how filters sort items, what
 * the footer says about a selection, and which places the move menu offers. No widget is built;
 * each function gets its items or destinations, and where needed a time or a predicate, as
 * arguments and is judged by what it returns. Items come from one helper that dates them back from
 * a fixed moment, so results don't change with the day the tests run. Only the footer test needs
 * scanned nodes, because it adds up sizes.
 */
#include "views/insights/BigOldPanelModel.h"

#include "model/scan/Fmt.h"
#include "support/TreeBuilder.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::BigOldPanelModel;

namespace {

const QDateTime kPanelNow = QDateTime::fromSecsSinceEpoch(1'800'000'000);

// Makes an item last used the given number of whole days before kPanelNow. The node isn't set, so
// a test that needs a size has to assign one afterwards.
BigItem panelItem(BigItem::Kind kind, qint64 daysAgo, std::optional<QString> cloud = {},
                  std::optional<QString> leftover = {})
{
    BigItem i;
    i.kind = kind;
    i.lastUsed = kPanelNow.addSecs(-daysAgo * 86400);
    i.cloud = std::move(cloud);
    i.leftoverReason = std::move(leftover);
    return i;
}

TEST(BigOldPanelFilters, CountsVisibilityAndMenuEntries)
{
    // The two videos sit on either side of the age limit: 366 days counts as old and exactly 365
    // doesn't, which is why Old expects 1.
    const QList<BigItem> items{panelItem(BigItem::Kind::Video, 366), panelItem(BigItem::Kind::Video, 365),
                               panelItem(BigItem::Kind::Archive, 1), panelItem(BigItem::Kind::Installer, 1),
                               panelItem(BigItem::Kind::Leftover, 2, {}, QStringLiteral("A test.")),
                               panelItem(BigItem::Kind::Document, 3, QStringLiteral("Nextcloud"))};
    struct Row {
        Filter filter;
        int expected;
    };
    // An item can fall under several filters: the Nextcloud document counts for Cloud as well as
    // for its type. The type rows add up to All, as 2 + 0 + 2 + 1 + 1 + 0 = 6.
    for (const Row& r : {Row{Filter::All, 6}, Row{Filter::Old, 1}, Row{Filter::Leftovers, 1}, Row{Filter::Cloud, 1},
                         Row{Filter::Video, 2}, Row{Filter::Photo, 0}, Row{Filter::Installers, 2},
                         Row{Filter::Folders, 1}, Row{Filter::Other, 1}, Row{Filter::Disks, 0}}) {
        EXPECT_EQ(count(r.filter, items, kPanelNow), r.expected) << title(r.filter).toStdString();
        // The number shown, the list and the single-item check must agree, or a menu entry would
        // promise a different number of rows than it opens.
        const QList<BigItem> in = filtered(r.filter, items, kPanelNow);
        EXPECT_EQ(in.size(), r.expected) << title(r.filter).toStdString();
        for (const BigItem& b : in)
            EXPECT_TRUE(matches(r.filter, b, kPanelNow)) << title(r.filter).toStdString();
    }
    // Types without items, here Photo and Disks, are left out.
    EXPECT_EQ(visible(byType(), Filter::All, items, kPanelNow),
              (QList<Filter>{Filter::Video, Filter::Installers, Filter::Folders, Filter::Other}));
    // The chosen filter stays listed even at zero, in its usual place among the types.
    EXPECT_EQ(visible(byType(), Filter::Disks, items, kPanelNow),
              (QList<Filter>{Filter::Video, Filter::Installers, Filter::Disks, Filter::Folders, Filter::Other}));
    EXPECT_EQ(menuEntry(Filter::All, items, kPanelNow), QStringLiteral("Everything (6)"));
    EXPECT_EQ(menuEntry(Filter::Installers, items, kPanelNow), QStringLiteral("Installers & archives (2)"));
    EXPECT_EQ(filterFromTitle(QStringLiteral("Leftovers & tests")), Filter::Leftovers);
    // Titles are matched with their exact case; anything else gives no filter.
    EXPECT_FALSE(filterFromTitle(QStringLiteral("leftovers & tests")));
}

TEST(BigOldPanelFooter, CloudWarningAndFreeButton)
{
    // Gives the items real nodes, whose sizes of 1'000, 2'000 and 3'000 make the 6'000 in the
    // selected line.
    test::TreeBuilder b(QStringLiteral("/data"));
    b.file(QStringLiteral("a"), 1'000);
    b.file(QStringLiteral("b"), 2'000);
    b.file(QStringLiteral("c"), 3'000);
    b.finish();
    BigItem local = panelItem(BigItem::Kind::Video, 1);
    local.node = b.find(QStringLiteral("a"));
    BigItem drop = panelItem(BigItem::Kind::Video, 1, QStringLiteral("Dropbox"));
    drop.node = b.find(QStringLiteral("b"));
    BigItem pcloud = panelItem(BigItem::Kind::Video, 1, QStringLiteral("pCloud"));
    pcloud.node = b.find(QStringLiteral("c"));
    // Tells the footer which items can be freed locally. An item without a cloud never equals the
    // name, so it doesn't count.
    const auto onlyPCloud = [](const BigItem& i) { return i.cloud == QStringLiteral("pCloud"); };

    auto f = footer({local, drop, pcloud}, false, onlyPCloud);
    EXPECT_EQ(f.selectedLine, QStringLiteral("3 selected · ") + Fmt::bytes(6'000));
    EXPECT_EQ(f.cloudWarning, QStringLiteral("Move to Trash also deletes 2 of them from Dropbox, pCloud."));
    EXPECT_EQ(f.freeButton, QStringLiteral("Free up space, keep them in the cloud"));
    EXPECT_FALSE(f.freeHelp.contains(QStringLiteral("Mac")));

    // The wording follows the share in a cloud: 2 of 3 selected gives "2 of them", a single item
    // "it", and a selection wholly in clouds "them".
    f = footer({drop}, false, onlyPCloud);
    EXPECT_EQ(f.cloudWarning, QStringLiteral("Move to Trash also deletes it from Dropbox."));
    EXPECT_FALSE(f.freeButton);  // Dropbox keeps every file here
    f = footer({drop, pcloud}, false, onlyPCloud);
    EXPECT_EQ(f.cloudWarning, QStringLiteral("Move to Trash also deletes them from Dropbox, pCloud."));
    EXPECT_FALSE(footer({drop}, true, onlyPCloud).cloudWarning);  // a cloud drive scan says so elsewhere
    EXPECT_FALSE(footer({local}, false, onlyPCloud).cloudWarning);
}

TEST(BigOldPanelMoveMenu, DrivesWithFreeSpaceAndOnlyFreeingClouds)
{
    // A cloud whose last field is false can't take files to free space, so a list with nothing
    // else counts as empty.
    const QList<Destination> none{{"d", Destination::Kind::Cloud, "Dropbox", "d", std::nullopt, false}};
    EXPECT_EQ(moveMenu(none).emptyLine,
              QStringLiteral("Connect an external drive, or a cloud drive that keeps files online-only (rclone, "
                             "pCloud Drive, Nextcloud virtual files)"));
    const QList<Destination> some{{"u", Destination::Kind::Drive, "USB", "u", 5'000'000'000, false},
                                  {"n", Destination::Kind::Drive, "NAS", "n", std::nullopt, false},
                                  {"d", Destination::Kind::Cloud, "Dropbox", "d", std::nullopt, false},
                                  {"r", Destination::Kind::Cloud, "rclone: gdrive", "r", std::nullopt, true}};
    const auto menu = moveMenu(some);
    EXPECT_FALSE(menu.emptyLine);
    // A drive whose free space is unknown is still offered, by its name alone.
    EXPECT_EQ(menu.driveEntries, (QStringList{QStringLiteral("USB · ") + Fmt::bytes(5'000'000'000) + QStringLiteral(" free"),
                                              QStringLiteral("NAS")}));
    EXPECT_EQ(menu.cloudEntries, QStringList{QStringLiteral("rclone: gdrive")});
}

}  // namespace
