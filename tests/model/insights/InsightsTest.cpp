/*
 * Checks how a scanned folder tree is turned into disk-usage insights: size per category, the
 * largest folders, the app a folder belongs to, and the data exchanged with an AI for a written
 * overview. The tree tests list file paths and byte counts in a builder, call finish(), then pass
 * the resulting root to the function under test or look up single nodes with find(). File sizes
 * are chosen so that an expected total shows which files went into it. The overview tests need no
 * tree and work on JSON and prompt text.
 */
#include "model/insights/Insights.h"

#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Turns the list into a map so tests can compare it whatever its order. Inserting an existing key
// replaces its value, so two entries with one name would show only the later size.
QMap<QString, int64_t> totals(const QList<Insights::Category>& cats)
{
    QMap<QString, int64_t> out;
    for (const auto& c : cats)
        out.insert(c.name, c.size);
    return out;
}

TEST(InsightsCategorize, WholeDiskWithAMacStyleHome)
{
    // A home under /Users, as on a Mac: the catalogue's macOS paths (Library,
    // Users/Shared, other people's homes) must still land in their categories.
    const QByteArray oldHome = qgetenv("HOME");
    // The home path is read from the environment while categorizing, so HOME has to be changed
    // before that call. It is put back straight after it, ahead of the expectations, so later
    // tests see the old value.
    qputenv("HOME", "/Users/jo");
    test::TreeBuilder b(QStringLiteral("/"));
    b.file(QStringLiteral("Users/jo/Pictures/a"), 10);
    b.file(QStringLiteral("Users/jo/Library/Caches/c"), 20);
    b.file(QStringLiteral("Users/jo/Library/Mail/m"), 30);
    b.file(QStringLiteral("Users/jo/Library/Developer/d"), 40);
    b.file(QStringLiteral("Users/jo/Library/CloudStorage/x"), 50);
    b.file(QStringLiteral("Users/jo/.npm/n"), 60);
    b.file(QStringLiteral("Users/jo/code/p"), 70);
    b.file(QStringLiteral("Users/Shared/s"), 80);
    b.file(QStringLiteral("Users/ann/f"), 90);
    b.file(QStringLiteral("Applications/Notes.app/x"), 100);
    b.file(QStringLiteral("System/k"), 110);
    b.file(QStringLiteral("private/var/v"), 120);
    b.file(QStringLiteral("Volumes/ext/e"), 5);
    FileNode* hidden = b.file(QStringLiteral("Purgeable space"), 7);
    // The flag must be set before the tree is categorized. These 7 bytes are expected under
    // "Hidden space", while the equally unfamiliar Volumes folder falls into "Other".
    hidden->setIsSynthetic(true);
    const auto cats = Insights::categorize(b.finish());
    qputenv("HOME", oldHome);
    // Several totals join files: "Developer tools" is 40 + 60 (Library/Developer and .npm),
    // "Other" is 80 + 90 + 5 (Users/Shared, ann's home, Volumes) and "Linux & system" is 110 +
    // 120.
    const QMap<QString, int64_t> expected{{"Photos & videos", 10},   {"Caches & logs", 20},
                                          {"App data", 30},          {"Developer tools", 100},
                                          {"Cloud folders", 50},     {"Your projects & other files", 70},
                                          {"Other", 175},            {"Apps", 100},
                                          {"Linux & system", 230},   {"Hidden space", 7}};
    EXPECT_EQ(totals(cats), expected);
    // The map lost the order, so the list itself is checked here: sizes must never grow from one
    // entry to the next.
    for (int i = 1; i < cats.size(); ++i)
        EXPECT_GE(cats[i - 1].size, cats[i].size);
}

TEST(InsightsCategorize, LinuxHomeAndRoot)
{
    test::TreeBuilder b(QStringLiteral("/"));
    const QString home = test::home();
    // Paths given to the builder are relative to its root "/", so the leading slash of the home
    // path is cut off.
    const QString rel = home.mid(1) + QLatin1Char('/');
    // The home files use powers of two, so no two sets of them share a sum and a wrong total
    // reveals which file moved.
    b.file(rel + QStringLiteral(".cache/mesa/x"), 1);
    b.file(rel + QStringLiteral(".local/share/Trash/files/t"), 2);
    b.file(rel + QStringLiteral(".local/share/flatpak/app/x"), 4);
    b.file(rel + QStringLiteral(".local/share/Steam/s"), 8);
    b.file(rel + QStringLiteral(".local/state/w"), 16);
    b.file(rel + QStringLiteral(".config/c"), 32);
    b.file(rel + QStringLiteral(".var/app/v"), 64);
    b.file(rel + QStringLiteral("snap/s"), 128);
    b.file(rel + QStringLiteral(".thunderbird/t"), 256);
    b.file(rel + QStringLiteral(".mozilla/m"), 512);
    b.file(rel + QStringLiteral("Videos/v"), 1024);
    b.file(rel + QStringLiteral("Nextcloud/n"), 2048);
    b.file(rel + QStringLiteral(".rustup/r"), 4096);
    b.file(QStringLiteral("etc/e"), 10'000);
    b.file(QStringLiteral("var/lib/v"), 20'000);
    b.file(QStringLiteral("lib64/l"), 40'000);
    b.file(QStringLiteral("boot/b"), 80'000);
    b.file(QStringLiteral("srv/s"), 160'000);
    b.file(QStringLiteral("data/d"), 3);
    // The second argument names a folder to treat as a cloud folder, here by its absolute path;
    // its 2048 bytes are expected there.
    const auto cats = Insights::categorize(b.finish(), {home + QStringLiteral("/Nextcloud")});
    const auto t = totals(cats);
    EXPECT_EQ(t.value("Caches & logs"), 1 + 2);
    EXPECT_EQ(t.value("Apps"), 4);
    EXPECT_EQ(t.value("App data"), 8 + 16 + 32 + 64 + 128 + 256 + 512);
    EXPECT_EQ(t.value("Photos & videos"), 1024);
    EXPECT_EQ(t.value("Cloud folders"), 2048);
    EXPECT_EQ(t.value("Developer tools"), 4096);
    EXPECT_EQ(t.value("Linux & system"), 310'000);
    EXPECT_FALSE(t.contains("macOS & system"));
    // "data" and the folders on the way to the test home count as Other.
    EXPECT_GE(t.value("Other"), 3);
}

TEST(InsightsCategorize, HomeScansAndHomeLookalikes)
{
    test::TreeBuilder home(test::home());
    home.file(QStringLiteral("Music/a"), 5);
    home.file(QStringLiteral("Library/Logs/l"), 6);
    const auto homeCats = totals(Insights::categorize(home.finish()));
    // Comparing the whole map also proves that no further category appears.
    EXPECT_EQ(homeCats, (QMap<QString, int64_t>{{"Music", 5}, {"Caches & logs", 6}}));

    // Inside home: each child by the home rule.
    test::TreeBuilder inside(test::home() + QStringLiteral("/stuff"));
    inside.file(QStringLiteral("Music/a"), 5);
    inside.file(QStringLiteral(".git/o"), 7);
    inside.file(QStringLiteral("Library/Caches/c"), 9);
    EXPECT_EQ(totals(Insights::categorize(inside.finish())),
              (QMap<QString, int64_t>{{"Music", 5}, {"Developer tools", 7}, {"Caches & logs", 9}}));

    // Another disk's home copy: .config beside Downloads reads like a home.
    test::TreeBuilder copy(QStringLiteral("/media/jo/disk/backup"));
    copy.file(QStringLiteral(".config/x"), 3);
    copy.file(QStringLiteral("Downloads/d"), 4);
    // An empty file must not create a category: the expected map has no "Other" entry.
    copy.file(QStringLiteral("zero/empty"), 0);
    EXPECT_EQ(totals(Insights::categorize(copy.finish())),
              (QMap<QString, int64_t>{{"App data", 3}, {"Downloads", 4}}));

    // Library and Music together are not enough to read as a home here, so 3 + 4 = 7 bytes all go
    // to "Other".
    test::TreeBuilder notHome(QStringLiteral("/media/jo/disk/other"));
    notHome.file(QStringLiteral("Library/x"), 3);
    notHome.file(QStringLiteral("Music/d"), 4);
    EXPECT_EQ(totals(Insights::categorize(notHome.finish())), (QMap<QString, int64_t>{{"Other", 7}}));
}

// Decimal gigabyte, kept in 64 bits because products such as 50 * GB exceed a 32-bit integer.
constexpr int64_t GB = 1'000'000'000;

QStringList topNames(const QList<FileNode*>& nodes)
{
    QStringList out;
    for (const FileNode* n : nodes)
        out.append(n->name());
    return out;
}

TEST(InsightsTopFolders, DepthThresholdAndNesting)
{
    test::TreeBuilder c(QStringLiteral("/data"));
    // outer and other both total 10 GB and sit at level 3, below the shallow l1 and l2, which are
    // not listed. Within them, eight holds 8 of 10 GB and is listed as well, while nine holds 9 of
    // 10 GB and is left out as nearly the same folder as its parent.
    c.file(QStringLiteral("l1/l2/outer/eight/x"), 8 * GB);
    c.file(QStringLiteral("l1/l2/outer/rest"), 2 * GB);
    c.file(QStringLiteral("l1/l2/other/nine/x"), 9 * GB);
    c.file(QStringLiteral("l1/l2/other/rest"), GB);
    // One byte over 1 GB is listed and exactly 1 GB is not, so the size limit is exclusive.
    c.file(QStringLiteral("l1/l2/over/x"), GB + 1);
    c.file(QStringLiteral("l1/l2/exact/x"), GB);
    EXPECT_EQ(topNames(Insights::topFolders(c.finish())),
              (QStringList{QStringLiteral("outer"), QStringLiteral("other"), QStringLiteral("eight"),
                           QStringLiteral("over")}));

    test::TreeBuilder shallow(QStringLiteral("/data"));
    // Folder b is only at level 2, and the entry at level 3 is a file, so even 50 GB gives no
    // result.
    shallow.file(QStringLiteral("a/b/file"), 50 * GB);
    EXPECT_TRUE(Insights::topFolders(shallow.finish()).isEmpty());
}

TEST(InsightsTopFolders, TwentyLargestAndAWalkThatStopsAtLevelSeven)
{
    test::TreeBuilder b(QStringLiteral("/data"));
    // Names run from f00 to f24, each one byte larger than the last, so there are no ties. Keeping
    // the 20 largest of 25 leaves f24 down to f05.
    for (int i = 0; i < 25; ++i)
        b.file(QStringLiteral("a/b/f%1/x").arg(i, 2, 10, QLatin1Char('0')), 2 * GB + i);
    const auto top = Insights::topFolders(b.finish());
    // ASSERT stops the test here on a wrong count, since first() and last() need a list that is
    // not empty.
    ASSERT_EQ(top.size(), 20);
    EXPECT_EQ(top.first()->name(), QStringLiteral("f24"));
    EXPECT_EQ(top.last()->name(), QStringLiteral("f05"));

    test::TreeBuilder deep(QStringLiteral("/data"));
    deep.file(QStringLiteral("1/2/3/4/5/6/7/8/x"), 2 * GB);
    const auto deepTop = Insights::topFolders(deep.finish());
    // Levels 3 to 7 are candidates; nesting keeps only the outermost (equal sizes).
    ASSERT_EQ(deepTop.size(), 1);
    EXPECT_EQ(deepTop[0]->name(), QStringLiteral("3"));
}

TEST(InsightsAppBundle, BundlesInApplicationsAndFlatpakApps)
{
    test::TreeBuilder b(QStringLiteral("/"));
    b.file(QStringLiteral("Applications/Notes.app/Contents/x"), 10);
    // Suite totals 100 bytes with 60 in its one bundle, so the folder stands for Big.app. Small
    // also totals 100, but its bundles hold 40 and 0, so no app is returned.
    b.file(QStringLiteral("Applications/Suite/Big.app/x"), 60);
    b.file(QStringLiteral("Applications/Suite/data"), 40);
    b.file(QStringLiteral("Applications/Small/A.app/x"), 40);
    b.file(QStringLiteral("Applications/Small/B.app/x"), 0);
    b.file(QStringLiteral("Applications/Small/data"), 60);
    b.file(QStringLiteral("var/lib/flatpak/app/org.gimp.GIMP/current/files/x"), 5);
    b.finish();
    // A node inside a bundle resolves to the enclosing bundle. The comparison is by pointer, so it
    // must be the very node in the tree.
    EXPECT_EQ(Insights::appBundle(b.find(QStringLiteral("Applications/Notes.app/Contents"))),
              b.find(QStringLiteral("Applications/Notes.app")));
    EXPECT_EQ(Insights::appBundle(b.find(QStringLiteral("Applications/Suite"))),
              b.find(QStringLiteral("Applications/Suite/Big.app")));
    EXPECT_EQ(Insights::appBundle(b.find(QStringLiteral("Applications/Small"))), nullptr);
    EXPECT_EQ(Insights::appBundle(b.find(QStringLiteral("var/lib/flatpak/app/org.gimp.GIMP/current"))),
              b.find(QStringLiteral("var/lib/flatpak/app/org.gimp.GIMP")));
    // The folder that holds all Flatpak apps belongs to no single one.
    EXPECT_EQ(Insights::appBundle(b.find(QStringLiteral("var/lib/flatpak/app"))), nullptr);

    test::TreeBuilder h(test::home());
    h.file(QStringLiteral("Downloads/Tool.app/x"), 1);
    h.file(QStringLiteral("Applications/Tool.app/x"), 1);
    h.finish();
    // The .app ending alone is not enough: the same bundle counts in the home's Applications
    // folder but not in Downloads.
    EXPECT_EQ(Insights::appBundle(h.find(QStringLiteral("Downloads/Tool.app"))), nullptr);
    EXPECT_EQ(Insights::appBundle(h.find(QStringLiteral("Applications/Tool.app"))),
              h.find(QStringLiteral("Applications/Tool.app")));
}

TEST(InsightsOverview, DecodesTheAnswerAndRoundTrips)
{
    // The second tip leaves out open_app and has a ref of -1; both are accepted, and the missing
    // app must stay distinguishable from a present one.
    const auto ok = Insights::AIOverview::decode(
        R"({"headline":"H","tips":[{"symbol":"trash","title":"T","text":"X","ref":2,"open_app":"Thunderbird"},
                                   {"symbol":"clock","title":"U","text":"Y","ref":-1}]})");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->tips[0].open_app, QStringLiteral("Thunderbird"));
    EXPECT_FALSE(ok->tips[1].open_app);
    // Encoding and decoding again must give an equal value, including the absent open_app.
    EXPECT_EQ(Insights::AIOverview::decode(ok->encode()), ok);

    QString error;
    // This tip lacks ref, which makes the whole answer fail and fills in the error text. The next
    // two inputs are cut-off JSON and an answer without a headline.
    EXPECT_FALSE(Insights::AIOverview::decode(R"({"headline":"H","tips":[{"symbol":"s","title":"T","text":"X"}]})", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(Insights::AIOverview::decode("{", &error));
    EXPECT_FALSE(Insights::AIOverview::decode(R"({"tips":[]})", &error));
}

TEST(InsightsOverview, TheAIIsToldAboutThisComputer)
{
    const QString system = Insights::overviewSystem(QStringLiteral("PRE"));
    EXPECT_TRUE(system.startsWith(QStringLiteral("PRE\n\nWrite a short, smart overview of this computer's disk")));
    EXPECT_FALSE(system.contains(QStringLiteral("Mac")));
    // Two of the six line breaks are the blank line after the prefix, which leaves four in the
    // instructions themselves.
    EXPECT_EQ(system.count(QLatin1Char('\n')), 6);
    // Serializing the schema lets its descriptions be searched as plain text, wherever they are
    // nested.
    const QByteArray schema = QJsonDocument(Insights::schema()).toJson();
    EXPECT_FALSE(schema.contains("Mac"));
    EXPECT_TRUE(schema.contains("this computer's disk"));
}

}  // namespace
