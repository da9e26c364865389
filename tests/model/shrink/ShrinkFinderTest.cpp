// The walk that picks media worth probing, on in-memory trees.
#include "model/shrink/ShrinkFinder.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::TreeBuilder;

namespace {
// The found files' paths relative to the builder's root.
QStringList foundNames(const TreeBuilder& b, const QList<ShrinkFinder::Found>& found)
{
    // The root "/" already ends in a slash; adding another would make mid() cut the first letter
    // off each name.
    const QString prefix = b.root->path() == QLatin1String("/") ? QStringLiteral("/") : b.root->path() + "/";
    QStringList out;
    for (const auto& f : found) {
        // A found file carries its own copies of path, bytes and size, which must agree with its
        // node in the tree.
        EXPECT_EQ(f.path, f.node->path());
        EXPECT_EQ(f.pathBytes, f.node->pathBytes());
        EXPECT_EQ(f.size, f.node->size);
        out << f.path.mid(prefix.size());
    }
    // Both sides are sorted, so these tests don't depend on the order of the walk.
    out.sort();
    return out;
}

QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}
}  // namespace

// The limits include their own value: 10,000,000 bytes for video and audio, 1,000,000 for photos.
// Each kind has one file exactly on its limit and one a byte under it.
TEST(ShrinkFinder, SizeLimitsAndExtensions)
{
    TreeBuilder b(korvane::test::makeTempDir());
    b.file("v/exact.mp4", 10000000);
    b.file("v/under.m4v", 9999999);
    b.file("a/exact.wav", 10000000);
    b.file("a/under.aif", 9999999);
    b.file("p/exact.jpeg", 1000000);
    b.file("p/under.png", 999999);
    b.file("big/clip.MOV", 50000000);
    b.file("big/clip.mkv", 50000000);
    b.file("big/song.mp3", 50000000);
    // A hidden file counts, but a hidden folder such as .hidden below is not entered.
    b.file("big/.clip.mp4", 20000000);
    b.file(".hidden/inside.mov", 20000000);
    b.file("pkg.app/inside.mov", 20000000);
    // Without the flag this would be a folder like any other; a package's contents are never
    // offered.
    b.find("pkg.app")->setIsPackage(true);
    b.file("node_modules/x.mov", 20000000);
    b.file("ghost.mov", 30000000)->setIsSynthetic(true);
    // A folder is left at its first child under 1,000,000 bytes: the photo
    // after a small text file is never looked at, even though sizes are tied.
    b.file("stop/notes.txt", 999999);
    b.file("stop/late.jpg", 999999);
    b.finish();

    EXPECT_EQ(foundNames(b, ShrinkFinder::candidates(b.tree, b.root, false)),
              sorted({"v/exact.mp4", "a/exact.wav", "p/exact.jpeg", "big/clip.MOV", "big/.clip.mp4"}));
}

// Game projects, marked by project.godot or a .uproject file, are left out whole, at any depth
// below the marker. A package.json project still offers its videos, but not its photos or audio,
// nor anything in its asset folders (Assets, public, .xcassets).
TEST(ShrinkFinder, ProjectsAndGames)
{
    TreeBuilder b(korvane::test::makeTempDir());
    b.file("Game/project.godot", 10);
    b.file("Game/trailer.mov", 90000000);
    b.file("Unreal/My.uproject", 10);
    b.file("Unreal/deep/trailer.mov", 90000000);
    b.file("Web/package.json", 10);
    b.file("Web/demo.mov", 30000000);
    b.file("Web/small.mov", 5000000);
    // Well over the photo limit, so only the project rule keeps it out; the same goes for the WAV
    // below.
    b.file("Web/shot.jpg", 5000000);
    b.file("Web/take.wav", 30000000);
    b.file("Web/Assets/intro.mov", 30000000);
    b.file("Web/docs/public/intro.mov", 30000000);
    b.file("Web/docs/Media.xcassets/intro.mov", 30000000);
    b.file("Web/docs/clips/keep.mov", 30000000);
    // Outside a project an asset folder is an ordinary folder.
    b.file("Photos/assets/beach.jpg", 3000000);
    b.finish();

    EXPECT_EQ(foundNames(b, ShrinkFinder::candidates(b.tree, b.root, false)),
              sorted({"Web/demo.mov", "Web/docs/clips/keep.mov", "Photos/assets/beach.jpg"}));
}

TEST(ShrinkFinder, WholeDiskScanWalksOnlyThePersonsPlaces)
{
    const QString home = korvane::test::home();
    // The builder takes paths relative to its root, so the leading slash has to go.
    const QString h = home.mid(1);  // relative to "/"
    TreeBuilder b(QStringLiteral("/"));
    const QStringList taken = {
        h + "/Movies/a.mov",
        h + "/Library/loose.mov",  // files lying in a walked folder count wherever they are
        h + "/Library/Mobile Documents/com~apple~CloudDocs/d.mov",
        h + "/Library/CloudStorage/Drive/deep/e.mov",
        "top.mov",
    };
    // None of these lies in a place the walk enters: system folders, another person's home,
    // caches, and another app's folder beside the iCloud Drive one in Mobile Documents.
    const QStringList skipped = {
        "Applications/x.mov",
        "Library/x.mov",
        "Users/other/x.mov",
        "opt/x.mov",
        h + "/Library/Caches/x.mov",
        h + "/Library/Mobile Documents/other.app.folder/x.mov",
    };
    for (const QString& p : taken + skipped)
        b.file(p, 20000000);
    b.finish();
    EXPECT_EQ(foundNames(b, ShrinkFinder::candidates(b.tree, b.root, false)), sorted(taken));

    // A scan that starts inside the Library folder sees only its own files.
    TreeBuilder lib(home + "/Library/Caches");
    // The folder the scan starts in gives its loose files, but its subfolder is not entered.
    lib.file("direct.mov", 20000000);
    lib.file("sub/x.mov", 20000000);
    lib.finish();
    EXPECT_EQ(foundNames(lib, ShrinkFinder::candidates(lib.tree, lib.root, false)), QStringList{"direct.mov"});
}

TEST(ShrinkFinder, OnlineOnlyFilesOnlyOnACloudScan)
{
    TreeBuilder b(korvane::test::makeTempDir());
    b.file("here.mov", 30000000);
    b.file("cloud.mov", 20000000);
    b.finish();
    QList<QByteArray> asked;
    // Stands in for the status check and notes each path it is asked about, so the test can count
    // the calls as well as see the result.
    const auto online = [&](const QByteArray& p) {
        asked << p;
        return p.endsWith("/cloud.mov");
    };
    EXPECT_EQ(foundNames(b, ShrinkFinder::candidates(b.tree, b.root, false, online)), QStringList{"here.mov"});
    // An ordinary scan asks once for each of the two candidates, and drops the one that is only
    // online.
    EXPECT_EQ(asked.size(), 2);
    asked.clear();
    EXPECT_EQ(foundNames(b, ShrinkFinder::candidates(b.tree, b.root, true, online)),
              sorted({"here.mov", "cloud.mov"}));
    EXPECT_TRUE(asked.isEmpty());  // a cloud scan makes no status call
}

TEST(ShrinkFinder, StopsAFolderPastFiveThousand)
{
    TreeBuilder b(korvane::test::makeTempDir());
    // All are above the photo limit, so only the count can stop the walk.
    for (int i = 0; i < 5003; ++i)
        b.file(QStringLiteral("many/p%1.jpg").arg(i), 2000000);
    b.file("other/clip.mov", 20000000);
    b.finish();
    const auto found = ShrinkFinder::candidates(b.tree, b.root, false);
    // The crowded folder ends after its 5,001st file; its sibling still counts.
    EXPECT_EQ(found.size(), 5002);
}

TEST(ShrinkFinder, EmptyTreesGiveNothing)
{
    TreeBuilder b(korvane::test::makeTempDir());
    b.file("small.jpg", 999999);
    b.finish();
    EXPECT_TRUE(ShrinkFinder::candidates(b.tree, b.root, false).isEmpty());
    // A missing tree and root give an empty list, not a crash.
    EXPECT_TRUE(ShrinkFinder::candidates(nullptr, nullptr, false).isEmpty());
}

TEST(ShrinkFinder, KindsByExtension)
{
    EXPECT_EQ(ShrinkFinder::kindOf(QStringLiteral("A.JPEG")), ShrinkInfo::Kind::Photo);
    EXPECT_EQ(ShrinkFinder::kindOf(QStringLiteral("take.Aif")), ShrinkInfo::Kind::Audio);
    EXPECT_EQ(ShrinkFinder::kindOf(QStringLiteral("x.m4v")), ShrinkInfo::Kind::Video);
    // A leading dot alone starts a hidden name, not an extension, so this has no kind, while
    // .clip.mp4 above does.
    EXPECT_FALSE(ShrinkFinder::kindOf(QStringLiteral(".mov")));
    EXPECT_FALSE(ShrinkFinder::kindOf(QStringLiteral("mov")));
}
