// The start screen's decisions: rows of disk cards, how many fit across,
// the card's form and corner button, and how full a disk reads.
#include "views/start/StartModel.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::StartModel;

namespace {
QList<VolumeInfo> volumes(int n)
{
    QList<VolumeInfo> list;
    for (int i = 0; i < n; ++i) {
        VolumeInfo v;
        v.url = QUrl::fromLocalFile(QStringLiteral("/media/v%1").arg(i));
        v.name = QStringLiteral("v%1").arg(i);
        v.total = 100;
        list.append(v);
    }
    return list;
}

QList<int> rowSizes(const QList<QList<VolumeInfo>>& rows)
{
    QList<int> sizes;
    for (const auto& r : rows)
        sizes.append(int(r.size()));
    return sizes;
}
}  // namespace

TEST(StartModel, DiskRowsCutConsecutiveRowsOnlyTheLastShorter)
{
    struct Case {
        int n, k;
        QList<int> sizes;
    } cases[] = {
        {0, 4, {}}, {1, 1, {1}}, {7, 4, {4, 3}}, {7, 3, {3, 3, 1}}, {7, 2, {2, 2, 2, 1}}, {4, 4, {4}}, {3, 0, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        const auto rows = diskRows(volumes(c.n), c.k);
        EXPECT_EQ(rowSizes(rows), c.sizes) << c.n << " by " << c.k;
        // Order is kept across rows.
        int i = 0;
        for (const auto& row : rows)
            for (const VolumeInfo& v : row)
                EXPECT_EQ(v.name, QStringLiteral("v%1").arg(i++));
    }
}

TEST(StartModel, FirstLayoutThatFitsAllThenFourThreeTwo)
{
    // 240 per card, 18 between, 40 on each side.
    EXPECT_EQ(rowWidth(1), 320);
    EXPECT_EQ(rowWidth(4), 4 * 240 + 3 * 18 + 80);
    struct Case {
        int n, width, expected;
    } cases[] = {
        {1, 320, 1},               // one volume, one card
        {0, 1000, 1},              // no volume: k = 1 (nothing is shown anyway)
        {7, rowWidth(4), 4},       // seven in a window that fits four: 4 + 3
        {7, rowWidth(4) - 1, 3},   // fits three: 3 + 3 + 1
        {7, rowWidth(2), 2},
        {7, 200, 2},               // narrower than two cards: rows of 2
        {3, rowWidth(3), 3},       // all in one row
        {5, rowWidth(5), 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cardsPerRow(c.n, c.width), c.expected) << c.n << " at " << c.width;
}

TEST(StartModel, CardFormAndCornerButton)
{
    VolumeInfo disk;
    disk.url = QUrl::fromLocalFile("/media/usb");
    disk.name = "USB";
    disk.total = 1000;
    disk.canEject = true;
    VolumeInfo root = disk;
    root.canEject = false;
    root.isRoot = true;
    VolumeInfo image = disk;
    image.isDiskImage = true;
    image.isReadOnly = true;
    VolumeInfo writableImage = disk;
    writableImage.isDiskImage = true;
    VolumeInfo readOnlyCard = disk;
    readOnlyCard.isReadOnly = true;

    struct Case {
        const char* what;
        CardFacts facts;
        CardForm form;
        CornerButton corner;
    } cases[] = {
        {"root", {root, false, false}, CardForm::Disk, CornerButton::None},
        {"external", {disk, false, false}, CardForm::Disk, CornerButton::Eject},
        {"external ejecting", {disk, true, false}, CardForm::Disk, CornerButton::Progress},
        {"installer image", {image, false, false}, CardForm::InstallerImage, CornerButton::None},
        {"installer image ejecting", {image, true, false}, CardForm::InstallerImage, CornerButton::None},
        {"running from image", {image, false, true}, CardForm::RunningFromHere, CornerButton::None},
        {"read-only card", {readOnlyCard, false, false}, CardForm::Disk, CornerButton::Eject},
        {"writable image", {writableImage, false, false}, CardForm::Disk, CornerButton::Eject},
        {"writable image, app on it", {writableImage, false, true}, CardForm::Disk, CornerButton::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(form(c.facts), c.form) << c.what;
        EXPECT_EQ(corner(c.facts), c.corner) << c.what;
    }
    EXPECT_EQ(ejectTooltip(disk), QStringLiteral("Eject \u201CUSB\u201D"));
}

TEST(StartModel, RunningFromNeedsTheVolumePathAndASlash)
{
    EXPECT_TRUE(runsFrom("/media/img/Korvane/korvane", "/media/img"));
    EXPECT_FALSE(runsFrom("/media/img2/korvane", "/media/img"));
    EXPECT_FALSE(runsFrom("/media/img", "/media/img"));
    EXPECT_FALSE(runsFrom("/usr/bin/korvane", ""));
}

TEST(StartModel, FillIsClampedAndColouredAtThreeQuartersAndNineTenths)
{
    VolumeInfo v;
    v.total = 100;
    struct Case {
        int64_t importantAvailable;
        double fill;
        Token hue;
    } cases[] = {
        {25, 0.75, Token::accent}, {24, 0.76, Token::orange}, {10, 0.90, Token::orange},
        {9, 0.91, Token::red},     {100, 0.0, Token::accent}, {150, 0.0, Token::accent},  // more available than total
        {-20, 1.0, Token::red},                                                            // nonsense figure
    };
    for (const Case& c : cases) {
        v.importantAvailable = c.importantAvailable;
        EXPECT_NEAR(fill(v), c.fill, 1e-9) << c.importantAvailable;
        EXPECT_EQ(fillHue(fill(v)), c.hue) << c.importantAvailable;
    }
    VolumeInfo empty;  // a zero total divides by one, never by zero
    EXPECT_EQ(fill(empty), 0.0);
}

// The card that says it holds the home folder: the volume mounted deepest
// on the way to it, only that one, and none when no listed volume holds it.
TEST(StartModel, TheDiskThatHoldsTheHomeFolder)
{
    auto volume = [](const char* path) {
        VolumeInfo v;
        v.url = QUrl::fromLocalFile(QString::fromUtf8(path));
        v.total = 100;
        return v;
    };
    const QList<VolumeInfo> all{volume("/"), volume("/home"), volume("/mnt/a/mnt"), volume("/mnt/b/mnt"),
                                volume("/home2")};
    const struct {
        const char* home;
        const char* holder;  // "" for none
    } cases[] = {
        {"/home/ann", "/home"},           // a separate /home
        {"/home", "/home"},               // the mount point itself
        {"/home2x/ann", "/"},             // "/home2" is not on the way to "/home2x"
        {"/mnt/b/mnt/ann", "/mnt/b/mnt"}, // the deeper of two places with one last name
        {"/srv/ann", "/"},                // only the root on the way
    };
    for (const auto& c : cases) {
        QStringList holders;
        for (const VolumeInfo& v : all)
            if (holdsHome(v, all, QString::fromUtf8(c.home)))
                holders << v.path();
        EXPECT_EQ(holders, QStringList{QString::fromUtf8(c.holder)}) << c.home;
    }
    // No root listed and no volume on the way: no card says it.
    const QList<VolumeInfo> external{volume("/media/ann/USB")};
    EXPECT_FALSE(holdsHome(external[0], external, "/home/ann"));
    EXPECT_EQ(holdsHomeText(), "Holds your home folder");
}
