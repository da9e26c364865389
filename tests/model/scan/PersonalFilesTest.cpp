/*
 * Checks which places on a disk count as the person's own, what name a cloud folder gets, and
 * which nodes a walk over a scanned tree reports. The path rules depend on the home folder, so
 * each test holds a FakeHome while it runs. The walk test then applies the same rules to a whole
 * tree and compares the visited paths.
 */
#include "model/scan/PersonalFiles.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <gtest/gtest.h>

using namespace korvane;
using Area = PersonalFiles::Area;

namespace {
// Points HOME at /Users/someone for the pure path rules.
struct FakeHome {
    // Members are set up before the constructor body runs, so this holds the earlier HOME by the
    // time it is replaced.
    QByteArray old = qgetenv("HOME");
    FakeHome() { qputenv("HOME", "/Users/someone"); }
    ~FakeHome() { qputenv("HOME", old); }
};
}  // namespace

TEST(PersonalFiles, AreaRules)
{
    FakeHome home;
    // Above marks a folder that is not personal itself but has personal places below it. Library
    // is Above although home is Personal, because Mobile Documents and CloudStorage lie inside it,
    // while its Caches are Outside. "/Users/someone2" guards against matching by leading
    // characters instead of whole path parts.
    struct Case {
        const char* path;
        Area area;
    } cases[] = {
        {"/", Area::Above},
        {"/Users", Area::Above},
        {"/Users/someone", Area::Personal},
        {"/Users/someone/Library", Area::Above},
        {"/Users/someone/Library/Caches/x", Area::Outside},
        {"/Users/someone/Library/Mobile Documents", Area::Personal},
        {"/Users/someone/Library/Mobile Documents/a/b", Area::Personal},
        {"/Users/someone/Library/CloudStorage/Dropbox/a.txt", Area::Personal},
        {"/Users/other", Area::Outside},
        {"/Users/someone2", Area::Outside},
        {"/Users/Shared", Area::Personal},
        {"/Users/Shared/x", Area::Personal},
        {"/Applications/X.app", Area::Outside},
        {"/Volumes", Area::Above},
        {"/Volumes/", Area::Above},
        {"/Volumes/Backup", Area::Personal},
        {"/Volumes/Backup/x", Area::Personal},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PersonalFiles::area(c.path), c.area) << c.path;
}

// External drives where this desktop mounts them count as the person's own,
// so the big-files and duplicate searches look at them.
TEST(PersonalFiles, LinuxDriveMountsArePersonal)
{
    FakeHome home;
    // The depth at which a drive begins differs: one level below /mnt, but two below /media and
    // /run/media, where the user's name comes first. So "/media/pat" is still Above while
    // "/mnt/data" is already Personal.
    struct Case {
        const char* path;
        Area area;
    } cases[] = {
        {"/media", Area::Above},
        {"/media/pat", Area::Above},
        {"/media/pat/USB STICK", Area::Personal},
        {"/media/pat/USB STICK/DCIM/a.jpg", Area::Personal},
        {"/run", Area::Above},
        {"/run/media", Area::Above},
        {"/run/media/pat", Area::Above},
        {"/run/media/pat/Backup", Area::Personal},
        {"/run/media/pat/Backup/x", Area::Personal},
        {"/run/user/1000", Area::Outside},
        {"/runaway/x", Area::Outside},
        {"/mnt", Area::Above},
        {"/mnt/data", Area::Personal},
        {"/mnt/iso/install.amd", Area::Personal},  // a loop-mounted image
        {"/mediafiles/x", Area::Outside},
        {"/usr/share", Area::Outside},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PersonalFiles::area(c.path), c.area) << c.path;
}

TEST(PersonalFiles, CloudNames)
{
    FakeHome home;
    EXPECT_EQ(PersonalFiles::cloudName("/Users/someone/Library/Mobile Documents/com~apple/x"), "iCloud Drive");
    // The part after the dash names the account and is dropped from the service's name.
    EXPECT_EQ(PersonalFiles::cloudName("/Users/someone/Library/CloudStorage/OneDrive-Personal/a"), "OneDrive");
    EXPECT_EQ(PersonalFiles::cloudName("/Users/someone/Library/CloudStorage/GoogleDrive-me@x.com/a"),
              "Google Drive");
    EXPECT_EQ(PersonalFiles::cloudName("/Users/someone/Documents/a"), std::nullopt);
}

TEST(PersonalFiles, WalkVisitsOnlyPersonalItems)
{
    FakeHome home;
    // Most entries test one way of being left out: hidden files, folders of generated or fetched
    // code, caches, another user's home and a synthetic node. Tool.app is reported as one item,
    // without its contents. Library is passed through unreported to reach Mobile Documents.
    test::TreeBuilder b("/");
    b.file("Users/someone/Documents/report.pdf", 10);
    b.file("Users/someone/.DS_Store", 1);
    b.file("Users/someone/proj/node_modules/x/index.js", 5);
    b.file("Users/someone/proj/.git/HEAD", 5);
    b.file("Users/someone/proj/build/out.o", 5);
    b.file("Users/someone/proj/main.c", 5);
    b.file("Users/someone/Tool.app/Contents/MacOS/tool", 50);
    b.file("Users/someone/Library/Caches/c.db", 50);
    b.file("Users/someone/Library/Mobile Documents/notes.txt", 3);
    b.file("Users/Shared/shared.txt", 3);
    b.file("Users/other/private.txt", 3);
    b.file("Applications/X.app/bin", 3);
    FileNode* hidden = b.dir("Hidden space");
    hidden->setIsSynthetic(true);
    b.finish();

    QStringList seen;
    PersonalFiles::walk(b.root, [&](const FileNode* n, const QString& path) {
        EXPECT_EQ(n->path(), path);
        seen.append(path);
    });
    const QStringList expected = {
        "/Users/someone",
        "/Users/someone/Documents",
        "/Users/someone/Documents/report.pdf",
        "/Users/someone/proj",
        "/Users/someone/proj/main.c",
        "/Users/someone/Tool.app",
        "/Users/someone/Library/Mobile Documents",
        "/Users/someone/Library/Mobile Documents/notes.txt",
        "/Users/Shared",
        "/Users/Shared/shared.txt",
    };
    // The order of siblings is not part of the rule, so sorted copies are compared. The list
    // itself stays in visiting order for the parent check below.
    QStringList a = seen, e = expected;
    a.sort();
    e.sort();
    EXPECT_EQ(a, e);
    // Parents before their contents.
    EXPECT_LT(seen.indexOf("/Users/someone"), seen.indexOf("/Users/someone/Documents/report.pdf"));

    // A scan that starts in an Outside folder has nothing personal in it, so the callback must not
    // run even for the root.
    test::TreeBuilder apps("/Applications");
    apps.file("X.app/bin", 3);
    apps.finish();
    int count = 0;
    PersonalFiles::walk(apps.root, [&](const FileNode*, const QString&) { ++count; });
    EXPECT_EQ(count, 0);
}
