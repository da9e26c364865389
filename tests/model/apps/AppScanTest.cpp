// The installed-app finder: the name rules as tables, and one fixture home
// (an in-memory tree with real entry, Flatpak metadata and last-use files
// beside it, and a stand-in dpkg-query) that shows every kind of app, the
// leftover rules and the exact set of paths the refusals let through.
#include "model/apps/AppScan.h"
#include "model/cleanup/Cleaner.h"
#include "platform/InstalledApps.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::TreeBuilder;

// One row of the bundleID table. `group` says whether the name comes from a group container, where
// a prefix may stand before the identifier.
struct IdCase {
    const char* name;
    bool group;
    const char* expected;  // nullptr: no identifier
};

class BundleIDTable : public ::testing::TestWithParam<IdCase> {};

TEST_P(BundleIDTable, NameStandsForAnIdentifierOrNot)
{
    const IdCase c = GetParam();
    const auto id = AppScan::bundleID(QString::fromUtf8(c.name), c.group);
    // A null `expected` must not reach QString::fromUtf8 as if it were a result, so the two
    // outcomes are checked apart. Should an identifier turn up where none belongs, the message
    // shows it.
    if (!c.expected)
        EXPECT_FALSE(id.has_value()) << c.name << " gave " << id.value_or(QString()).toStdString();
    else
        EXPECT_EQ(id.value_or(QStringLiteral("<none>")), QString::fromUtf8(c.expected)) << c.name;
}

// The endings .plist and .desktop are dropped, and what remains needs three pieces: "com.example"
// and "gimp" give nothing. Three are not enough by themselves, as com.apple.Safari,
// zz.example.app, an empty piece and a space are refused too. The first and last rows of the
// shared container differ in `group` alone: with it the leading "ABCDE12345." is cut off, without
// it the same name is no identifier.
INSTANTIATE_TEST_SUITE_P(
    Names, BundleIDTable,
    ::testing::Values(IdCase{"com.example.Editor.plist", false, "com.example.Editor"},
                      IdCase{"ABCDE12345.com.example.shared", true, "com.example.shared"},
                      IdCase{"group.com.example.sync", true, "com.example.sync"},
                      IdCase{"Example", false, nullptr}, IdCase{"com.example", false, nullptr},
                      IdCase{"org.gimp.GIMP.desktop", false, "org.gimp.GIMP"}, IdCase{"gimp", false, nullptr},
                      IdCase{"com.apple.Safari", false, nullptr}, IdCase{"zz.example.app", false, nullptr},
                      IdCase{"com..example", false, nullptr}, IdCase{"com.exa mple.app", false, nullptr},
                      IdCase{"ABCDE12345.com.example.shared", false, nullptr}));

TEST(AppNames, VendorLeftoverNameAndAppImageName)
{
    // The vendor is the first two pieces in lower case, so "Com.Example.Editor" and
    // "com.example.editor" have the same one. A name of a single piece is its own vendor.
    const std::pair<const char*, const char*> vendors[] = {
        {"Com.Example.Editor", "com.example"}, {"gimp", "gimp"}, {"org.gimp.GIMP", "org.gimp"}};
    for (const auto& [id, v] : vendors)
        EXPECT_EQ(AppScan::vendor(QString::fromUtf8(id)), QString::fromUtf8(v)) << id;

    // A removed app has no entry to name it, so a name is made from the identifier: normally the
    // second piece, capitalised. Where that piece is a general word, "app" or "client" here, the
    // next one is taken, so com.app.helper becomes "Helper". An empty identifier gives an empty
    // name.
    const std::pair<const char*, const char*> names[] = {{"com.example.editor", "Example"},
                                                         {"com.app.helper", "Helper"},
                                                         {"org.gnome.gitlab.cheywood.Buffer", "Gnome"},
                                                         {"io.client.desktop", "Desktop"},
                                                         {"single", "Single"},
                                                         {"", ""}};
    for (const auto& [id, n] : names)
        EXPECT_EQ(AppScan::leftoverName(QString::fromUtf8(id)), QString::fromUtf8(n)) << id;

    // The ending goes in either spelling, then the version and processor parts, even when both
    // follow each other as in "-1.18.11-x64". An underscore separates as well as a dash does, and
    // the capitals of the name are kept.
    const std::pair<const char*, const char*> images[] = {{"Obsidian-1.5.3.AppImage", "Obsidian"},
                                                          {"Zettel-x86_64.appimage", "Zettel"},
                                                          {"balenaEtcher-1.18.11-x64.AppImage", "balenaEtcher"},
                                                          {"Tool_v2.AppImage", "Tool"},
                                                          {"MyApp.AppImage", "MyApp"}};
    for (const auto& [file, n] : images)
        EXPECT_EQ(AppScan::appImageName(QString::fromUtf8(file)), QString::fromUtf8(n)) << file;
}

TEST(FlatpakGrammar, IdsAndRefParts)
{
    // An id has at least three pieces, and a hyphen is accepted in the last: "Some-App" passes.
    for (const char* ok : {"org.gimp.GIMP", "com.example.Some-App", "io.x_y.z1"})
        EXPECT_TRUE(platform::isFlatpakId(QString::fromUtf8(ok))) << ok;
    // Each row breaks one rule: too few pieces, a piece that starts with a digit, a hyphen before
    // the last piece, a shell character, an empty piece, a space.
    for (const char* bad : {"org.gimp", "org.1gimp.GIMP", "org.gi-mp.GIMP", "org.gimp.GIMP;rm", "org..GIMP", "org.gimp.G IMP"})
        EXPECT_FALSE(platform::isFlatpakId(QString::fromUtf8(bad))) << bad;
    // Architecture and branch follow looser rules than an id: a single piece will do, and it may
    // start with a digit, as "3.38" does.
    for (const char* ok : {"x86_64", "stable", "3.38", "beta-1"})
        EXPECT_TRUE(platform::isFlatpakRefPart(QString::fromUtf8(ok))) << ok;
    // Refs are joined with slashes, as in app/org.example.Editor/x86_64/stable, so a slash inside
    // a part would shift the pieces after it. A part that starts with a dash would look like an
    // option on a command line.
    for (const char* bad : {"", "-x", ".x", "a/b", "a b", "$(x)"})
        EXPECT_FALSE(platform::isFlatpakRefPart(QString::fromUtf8(bad))) << bad;
}

// ---- The fixture home ----

void writeText(const QString& path, const QString& text)
{
    // This goes to the real disk, while TreeBuilder entries exist in the scanned tree alone. An
    // entry that must be both seen by the scan and read for its contents needs one call of each
    // kind.
    test::writeFile(path, text.toUtf8());
}

QString entryText(const QString& name, const QString& exec, const QString& icon = {})
{
    // Ends with a line break so that a caller can append another key, as the hidden app does with
    // NoDisplay=true. Without an icon the Icon key is there but empty.
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nIcon=%3\n").arg(name, exec, icon);
}

// Holds one computer in miniature. SetUp points the finder's system places into a temporary area,
// the helpers add apps and data to the tree or the disk, and run() closes the tree and searches
// it. All additions to the tree therefore come before run().
struct FinderFixture : ::testing::Test {
    // `area` is the folder that contains `home` and the root of the tree, so one scan covers the
    // person's files and the system places beside them.
    QString area, home;
    QString systemFlatpak, systemApps;
    // A pointer because the builder needs `area`, which isn't known until SetUp.
    std::unique_ptr<TreeBuilder> b;

    // Turns an absolute path into the form the builder takes, leaving out the slash after `area`:
    // with "/t" as area, "/t/home/x" becomes "home/x". It cuts by length, so the path has to lie
    // below `area`.
    QString rel(const QString& abs) const { return abs.mid(area.size() + 1); }

    void SetUp() override
    {
        home = test::home();
        area = QFileInfo(home).path();
        systemFlatpak = area + QStringLiteral("/var/lib/flatpak/app");
        systemApps = area + QStringLiteral("/usr/share/applications");
        // Starts from the places in force and replaces one, so the other tools keep theirs.
        Cleaner::ToolPlaces places = Cleaner::toolPlaces();
        places.systemFlatpakApps = systemFlatpak;
        Cleaner::setToolPlaces(places);
        AppScan::setSystemApplicationsForTesting(systemApps);
        b = std::make_unique<TreeBuilder>(area);
    }
    void TearDown() override
    {
        // These settings are static and would outlast the test object, so the next test would look
        // for apps in this one's folders.
        Cleaner::setToolPlaces({});
        AppScan::setSystemApplicationsForTesting({});
        platform::setDpkgQueryForTesting({});
    }
    // A Flatpak app folder with one branch, its exported entry written for real.
    void flatpak(const QString& base, const QString& id, const QString& name, int64_t size)
    {
        const QString app = base + QLatin1Char('/') + id;
        // This file carries the app's whole size in the tree. The entry and the links made on disk
        // below add nothing to it.
        b->file(rel(app + QStringLiteral("/x86_64/stable/abc/files/bin/app")), size);
        // On disk this is a link; the tree gets it as a file of no size, so that the total stays
        // exactly `size`.
        b->file(rel(app + QStringLiteral("/current")), 0);
        // An empty name leaves the exported entry out, which makes the finder fall back on the id.
        if (!name.isEmpty())
            writeText(app + QStringLiteral("/x86_64/stable/abc/export/share/applications/") + id + QStringLiteral(".desktop"),
                      entryText(name, QStringLiteral("/app/bin/app"), id));
        // Without an entry nothing has created these folders yet, and a link can't be made in a
        // folder that doesn't exist.
        QDir().mkpath(app + QStringLiteral("/x86_64/stable"));
        // The links are relative, as their targets show: "current" leads to x86_64/stable, and
        // "active" in there leads to the "abc" deployment. The architecture and branch of the
        // expected ref are the two pieces of the first target.
        QFile::link(QStringLiteral("x86_64/stable"), app + QStringLiteral("/current"));
        QFile::link(QStringLiteral("abc"), app + QStringLiteral("/x86_64/stable/active"));
    }
    FileNode* data(const QString& absPath, int64_t size, double mtime = 0)
    {
        // The size is put in a single file, and the folder around it is returned, because folders
        // are what the finder attributes to apps.
        return b->file(rel(absPath) + QStringLiteral("/blob"), size, mtime)->parent;
    }
    // For data that is a file itself, such as an AppImage or a login entry. The returned node is
    // that file, not its parent.
    FileNode* dataFile(const QString& absPath, int64_t size) { return b->file(rel(absPath), size); }
    void fakeDpkg(const QString& script)
    {
        // The finder runs this script in place of the real dpkg-query, so the outcome doesn't
        // depend on the packages of the machine. The script ignores the arguments it is given and
        // prints a fixed answer.
        const QString path = test::makeTempDir(QStringLiteral("dpkg")) + QStringLiteral("/dpkg-query");
        writeText(path, QStringLiteral("#!/bin/sh\n") + script);
        // A written file isn't executable by itself. setPermissions replaces the whole set, so
        // reading has to be named too, or the shell couldn't read the script.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        platform::setDpkgQueryForTesting(path);
    }
    AppScan::Result run()
    {
        // finish() comes first, since the search needs the completed tree along with its root.
        FileNode* root = b->finish();
        return AppScan::find(root, b->tree, AppScan::Places::fromEnvironment());
    }
};

const InstalledApp* byID(const AppScan::Result& r, const QString& id)
{
    // The pointer leads into the result's own list, so it holds while that result lives and isn't
    // changed. An unknown identifier gives null, which tests use to show that an app was not
    // found.
    for (const InstalledApp& a : r.apps) {
        if (a.bundleID == id)
            return &a;
    }
    return nullptr;
}

QStringList filePaths(const QList<AppFile>& files)
{
    // The order of the files is kept, so comparing the lists also checks how the finder sorts.
    QStringList out;
    for (const AppFile& f : files)
        out.append(f.path);
    return out;
}

TEST_F(FinderFixture, EveryKindOfAppWithItsDataAndTheLeftoversOfRemovedOnes)
{
    const QString config = home + QStringLiteral("/.config"), cache = home + QStringLiteral("/.cache");
    const QString share = home + QStringLiteral("/.local/share"), var = home + QStringLiteral("/.var/app");
    // A user Flatpak with its sandbox data, settings by name and cache by id.
    flatpak(share + QStringLiteral("/flatpak/app"), QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), 50000000);
    // Three sizes in three places, so that the order of the app's files can be told from the order
    // in which they are added: 3000000, then the cache's 400000, then the settings' 20000.
    FileNode* editorVar = data(var + QStringLiteral("/org.example.Editor"), 3000000);
    FileNode* editorConfig = data(config + QStringLiteral("/Editor"), 20000);
    FileNode* editorCache = data(cache + QStringLiteral("/org.example.Editor"), 400000);
    // A system Flatpak without an exported entry: named by its id's last piece.
    flatpak(systemFlatpak, QStringLiteral("org.other.Viewer"), QString(), 80000000);
    // An AppImage with an entry in the person's applications folder, one without.
    const QString obsidian = home + QStringLiteral("/Applications/Obsidian-1.5.3.AppImage");
    // The file has to be in the tree to be found; the entry written next needs to exist on disk
    // alone.
    dataFile(obsidian, 90000000);
    // The Exec line has " %U" after the path, and still leads to the AppImage. The entry's file
    // name, without its ending, becomes the app's identifier.
    writeText(share + QStringLiteral("/applications/appimagekit-obsidian.desktop"),
              entryText(QStringLiteral("Obsidian"), obsidian + QStringLiteral(" %U"), QStringLiteral("obsidian")));
    // Differs from the name "Obsidian" in its first letter, so it is claimed only if names match
    // regardless of case.
    FileNode* obsidianConfig = data(config + QStringLiteral("/obsidian"), 700000);
    // Without an entry both names come from the file: "Zettel" after the version and processor are
    // cut off, and "zettel" as the identifier.
    dataFile(home + QStringLiteral("/Downloads/Zettel-2.0-x86_64.AppImage"), 10000000);
    // A package's entry (its size from dpkg), one entry no package owns, one hidden.
    dataFile(systemApps + QStringLiteral("/gimp.desktop"), 4000);
    writeText(systemApps + QStringLiteral("/gimp.desktop"), entryText(QStringLiteral("GIMP"), QStringLiteral("gimp-2.10 %U"), QStringLiteral("gimp")));
    // The dpkg answer below doesn't mention this entry, so it has no package to be listed under.
    dataFile(systemApps + QStringLiteral("/stray.desktop"), 4000);
    writeText(systemApps + QStringLiteral("/stray.desktop"), entryText(QStringLiteral("Stray"), QStringLiteral("stray")));
    dataFile(systemApps + QStringLiteral("/hidden.desktop"), 4000);
    // A package does own this entry, so NoDisplay is the one thing that keeps it out of the list.
    writeText(systemApps + QStringLiteral("/hidden.desktop"),
              entryText(QStringLiteral("Hidden"), QStringLiteral("hidden")) + QStringLiteral("NoDisplay=true\n"));
    // Each record is a line with package, tab and size in KiB, then the package's files, each
    // indented by a space. The doubled backslashes leave \t and \n for the shell's printf to
    // expand, and arg() fills both places marked %1.
    fakeDpkg(QStringLiteral("printf 'gimp\\t20000\\n %1/gimp.desktop\\nhidden-pkg\\t5\\n %1/hidden.desktop\\n'\n").arg(systemApps));
    FileNode* gimpConfig = data(config + QStringLiteral("/GIMP"), 100000);

    // Removed apps: a Flatpak's sandbox just under and just at the threshold,
    // cache-only data, another product of an installed vendor, an app still
    // installed through a desktop entry, and a login entry joining a leftover.
    data(var + QStringLiteral("/org.gone.Alpha"), 999999);
    // Also too small by itself. With the login entry's 10000 bytes it comes to exactly 1000000,
    // which shows that the parts are added up before the test and that the limit itself counts.
    FileNode* beta = data(var + QStringLiteral("/org.gone.Beta"), 990000);
    FileNode* betaLogin = dataFile(config + QStringLiteral("/autostart/org.gone.Beta.desktop"), 10000);
    // Well above the threshold, but a cache alone doesn't make a leftover.
    data(cache + QStringLiteral("/org.gone.Gamma"), 5000000);
    // Its vendor, org.example, is also that of the installed Editor, so this may belong to
    // something still in use and isn't offered.
    data(config + QStringLiteral("/org.example.Other"), 2000000);
    data(config + QStringLiteral("/org.found.Delta"), 2000000);
    // This entry adds no app to the list, having neither a package nor an AppImage behind it, yet
    // it is enough to keep Delta's settings from counting as left behind.
    writeText(share + QStringLiteral("/applications/org.found.Delta.desktop"), entryText(QStringLiteral("Delta"), QStringLiteral("delta")));
    // The desktop's own folders and Korvane's are never anyone's data.
    for (const QString& own : {config + QStringLiteral("/dconf"), share + QStringLiteral("/keyrings"),
                               share + QStringLiteral("/applications"), config + QStringLiteral("/Korvane"),
                               share + QStringLiteral("/gnome-shell")})
        data(own, 3000000);

    // Last use: GNOME Shell saw the Editor, the recently-used list names GIMP.
    writeText(share + QStringLiteral("/gnome-shell/application_state"),
              QStringLiteral("<?xml version=\"1.0\"?><application-state><context id=\"\">"
                             "<application id=\"org.example.Editor.desktop\" score=\"3\" last-seen=\"1700000000\"/>"
                             "</context></application-state>"));
    // The record is tied to GIMP by its program: the quoted command and the entry's Exec line both
    // run gimp-2.10.
    writeText(share + QStringLiteral("/recently-used.xbel"),
              QStringLiteral("<?xml version=\"1.0\"?><xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\">"
                             "<bookmark href=\"file:///x.png\"><info><metadata owner=\"http://freedesktop.org\"><bookmark:applications>"
                             "<bookmark:application name=\"Gimp\" exec=\"&apos;gimp-2.10 %u&apos;\" modified=\"2024-01-02T03:04:05Z\" count=\"1\"/>"
                             "</bookmark:applications></metadata></info></bookmark></xbel>"));

    const AppScan::Result r = run();

    // Apps, largest first (a package counts its installed size).
    QStringList order;
    for (const InstalledApp& a : r.apps)
        order.append(a.bundleID);
    // In bytes: 90000000, 80000000, 50000000, 20480000 and 10000000. The scan sees just 4000 bytes
    // for GIMP's entry, so without the size from dpkg it would come last.
    EXPECT_EQ(order, (QStringList{QStringLiteral("appimagekit-obsidian"), QStringLiteral("org.other.Viewer"),
                                  QStringLiteral("org.example.Editor"), QStringLiteral("gimp"), QStringLiteral("zettel")}));

    const InstalledApp* editor = byID(r, QStringLiteral("org.example.Editor"));
    // Stops the test when the app is missing; the lines below would otherwise read through a null
    // pointer.
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->kind, AppKind::UserFlatpak);
    EXPECT_EQ(editor->name, QStringLiteral("Editor"));
    EXPECT_EQ(editor->icon, QStringLiteral("org.example.Editor"));
    // Put together from the id and the links on disk, in the form that names one installed branch.
    EXPECT_EQ(editor->flatpakRefs, QStringList{QStringLiteral("app/org.example.Editor/x86_64/stable")});
    EXPECT_EQ(filePaths(editor->files), (QStringList{editorVar->path(), editorCache->path(), editorConfig->path()}));
    EXPECT_EQ(editor->files[0].kind, QStringLiteral("App data"));
    EXPECT_EQ(editor->lastOpened, std::optional<double>(1700000000));

    const InstalledApp* viewer = byID(r, QStringLiteral("org.other.Viewer"));
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->kind, AppKind::SystemFlatpak);
    // No entry was written for this one, so the name is the last piece of org.other.Viewer.
    EXPECT_EQ(viewer->name, QStringLiteral("Viewer"));

    const InstalledApp* obs = byID(r, QStringLiteral("appimagekit-obsidian"));
    ASSERT_TRUE(obs);
    EXPECT_EQ(obs->kind, AppKind::AppImage);
    EXPECT_EQ(obs->name, QStringLiteral("Obsidian"));
    EXPECT_EQ(obs->path, obsidian);
    EXPECT_EQ(filePaths(obs->files), QStringList{obsidianConfig->path()});

    const InstalledApp* zettel = byID(r, QStringLiteral("zettel"));
    ASSERT_TRUE(zettel);
    EXPECT_EQ(zettel->name, QStringLiteral("Zettel"));

    const InstalledApp* gimp = byID(r, QStringLiteral("gimp"));
    ASSERT_TRUE(gimp);
    EXPECT_EQ(gimp->kind, AppKind::Package);
    EXPECT_EQ(gimp->packageName, QStringLiteral("gimp"));
    // dpkg counts in KiB, hence the factor: 20000 * 1024 = 20480000 bytes.
    EXPECT_EQ(gimp->ownSize(), 20000 * 1024);
    EXPECT_EQ(filePaths(gimp->files), QStringList{gimpConfig->path()});
    // 2024-01-02T03:04:05Z in seconds: 1704153600 for the start of that day, plus 3 * 3600 + 4 *
    // 60 + 5 = 11045.
    EXPECT_EQ(gimp->lastOpened, std::optional<double>(1704164645));
    EXPECT_FALSE(byID(r, QStringLiteral("stray")));   // no package owns it
    EXPECT_FALSE(byID(r, QStringLiteral("hidden")));  // not shown on the desktop

    // Only Beta is left behind: at the threshold, with its login entry.
    ASSERT_EQ(r.leftovers.size(), 1);
    // The identifier is in lower case although the folder is called org.gone.Beta, while the paths
    // below keep their spelling.
    EXPECT_EQ(r.leftovers[0].bundleID, QStringLiteral("org.gone.beta"));
    EXPECT_EQ(filePaths(r.leftovers[0].files), (QStringList{beta->path(), betaLogin->path()}));
    EXPECT_EQ(r.leftovers[0].files[1].kind, QStringLiteral("Starts at login"));
    // Made from the second piece of the identifier, so it is the vendor's word and not "Beta".
    EXPECT_EQ(r.leftovers[0].name(), QStringLiteral("Gone"));

    // The exemptions name exactly what was attributed.
    const QSet<QString> expected = {editorVar->path(),  editorCache->path(), editorConfig->path(), obsidianConfig->path(),
                                    gimpConfig->path(), beta->path(),        betaLogin->path()};
    // Compared as a whole set: a path too many, such as Alpha's or the keyrings folder, fails as
    // surely as a missing one. The apps' own files, like the AppImage, are not in it.
    EXPECT_EQ(r.appFiles, expected);
}

TEST_F(FinderFixture, AScanWithoutHomeOrAppRootsCoversNothing)
{
    b->file(QStringLiteral("elsewhere/file"), 10);
    FileNode* root = b->finish();
    // The tree's root contains the home folder's place on disk, but no node for it was scanned.
    // Coverage is judged by what is in the tree.
    EXPECT_FALSE(AppScan::covers(root, AppScan::Places::fromEnvironment()));
    // Searching such a tree must give an empty result and not fail, so a caller gets no apps or
    // leftovers from a scan that couldn't have seen them.
    const AppScan::Result r = AppScan::find(root, b->tree, AppScan::Places::fromEnvironment());
    EXPECT_TRUE(r.apps.isEmpty());
    EXPECT_TRUE(r.leftovers.isEmpty());
    EXPECT_TRUE(r.appFiles.isEmpty());

    // A second builder, because the first tree is already finished. One file in the home folder is
    // enough to count as covered.
    TreeBuilder withHome(area);
    withHome.file(rel(home) + QStringLiteral("/a"), 1);
    EXPECT_TRUE(AppScan::covers(withHome.finish(), AppScan::Places::fromEnvironment()));
}

TEST_F(FinderFixture, AThreeLetterNameMatchesByIdentifierOnly)
{
    // One folder down in ~/Applications, named by its entry "Abc".
    const QString image = home + QStringLiteral("/Applications/Tools/Abc-1.AppImage");
    dataFile(image, 1000);
    writeText(home + QStringLiteral("/.local/share/applications/com.example.Abc.desktop"),
              entryText(QStringLiteral("Abc"), image));
    // Equal to the app's name but for case, just like "obsidian" in the large test, and still not
    // claimed: three letters are too likely to mean something else. GIMP, with four, does match by
    // name.
    data(home + QStringLiteral("/.config/abc"), 1000);
    FileNode* byId = data(home + QStringLiteral("/.config/com.example.Abc"), 1000);
    const AppScan::Result r = run();
    ASSERT_EQ(r.apps.size(), 1);
    EXPECT_EQ(r.apps[0].bundleID, QStringLiteral("com.example.Abc"));
    EXPECT_EQ(r.apps[0].name, QStringLiteral("Abc"));
    // Comparing the whole list shows both halves of the rule: the folder named by identifier is
    // there, and "abc" is not.
    EXPECT_EQ(filePaths(r.apps[0].files), QStringList{byId->path()});
}

TEST(RecentAndShellRecords, MalformedFilesGiveNothing)
{
    // Well-formed, but the time isn't a number, so the record is dropped and not read as 0.
    EXPECT_TRUE(platform::parseGnomeLastSeen("<application id=\"a.desktop\" last-seen=\"x\"/>").isEmpty());
    EXPECT_TRUE(platform::parseGnomeLastSeen("not xml at all <<<").isEmpty());
    EXPECT_TRUE(platform::parseRecentApplications("<xbel><bookmark").empty());
    // Two records for the same command become one, with the later date. The program is the last
    // piece of the path, without the quotes and the %u.
    const auto recent = platform::parseRecentApplications(
        "<xbel xmlns:bookmark=\"b\"><bookmark:application name=\"A\" exec=\"'/usr/bin/a %u'\" modified=\"2024-01-01T00:00:00Z\"/>"
        "<bookmark:application name=\"A\" exec=\"'/usr/bin/a %u'\" modified=\"2024-02-01T00:00:00Z\"/></xbel>");
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_EQ(recent[0].program, QStringLiteral("a"));
    // 2024-02-01 at midnight UTC, the second record's date.
    EXPECT_EQ(recent[0].lastUsed, 1706745600.0);
    // Lines that start with a space are files of the package named above them. Only the paths in
    // the second argument are wanted, so /b is in the input to be passed over.
    const auto owners = platform::parseOwningPackages("pkg\t12\n /a.desktop\n /b\nother\tx\n /c.desktop\n",
                                                      {QStringLiteral("/a.desktop"), QStringLiteral("/c.desktop")});
    EXPECT_EQ(owners.value(QStringLiteral("/a.desktop")).installedKiB, 12);
    // A size that can't be read, "x" here, becomes 0 and doesn't cost the entry its owner. The
    // name is checked too, because value() also returns something for a key that isn't there.
    EXPECT_EQ(owners.value(QStringLiteral("/c.desktop")).package, QStringLiteral("other"));
    EXPECT_EQ(owners.value(QStringLiteral("/c.desktop")).installedKiB, 0);
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

TEST(FlatpakAction, NeverReadFromTextAndOnlyOnAFlatpakAppFolder)
{
    // The action can be written as text but not read back from it. An answer from the AI that
    // names it is therefore not taken as an uninstall; "none" below shows that ordinary actions
    // are still read.
    EXPECT_EQ(rawValue(CleanAction::FlatpakUninstall), QStringLiteral("flatpak_uninstall"));
    EXPECT_FALSE(cleanActionFromRaw(QStringLiteral("flatpak_uninstall")).has_value());
    EXPECT_EQ(cleanActionFromRaw(QStringLiteral("none")), CleanAction::None);

    const QString apps = test::home() + QStringLiteral("/.local/share/flatpak/app/");
    Cleaner::ToolPlaces places;
    // The system place is moved to a temporary folder, so that the cases cover both the person's
    // Flatpak folder and the system's.
    places.systemFlatpakApps = test::makeTempDir(QStringLiteral("sys")) + QStringLiteral("/app");
    Cleaner::setToolPlaces(places);
    // The path has to be a direct child of one of the two app folders and carry a valid id. One
    // level deeper, a name that isn't an id, or the same id under .config each turn the action
    // into None.
    const std::pair<QString, CleanAction> cases[] = {
        {apps + QStringLiteral("org.example.Editor"), CleanAction::FlatpakUninstall},
        {places.systemFlatpakApps + QStringLiteral("/org.example.Editor"), CleanAction::FlatpakUninstall},
        {apps + QStringLiteral("org.example.Editor/x86_64"), CleanAction::None},
        {apps + QStringLiteral("not-an-id"), CleanAction::None},
        {test::home() + QStringLiteral("/.config/org.example.Editor"), CleanAction::None},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(Cleaner::validated(CleanAction::FlatpakUninstall, path), expected) << path.toStdString();
    // Starts as false, so a true afterwards proves that the call set it.
    bool system = false;
    EXPECT_TRUE(Cleaner::isFlatpakAppFolder(places.systemFlatpakApps + QStringLiteral("/org.example.Editor"), &system));
    EXPECT_TRUE(system);

    // Elsewhere the action refuses before running anything.
    try {
        // Given directly, without validated() before it, the action has to be refused by perform()
        // itself. Returning normally counts as a failure, and so does any error of another kind
        // than Blocked.
        Cleaner::perform(CleanAction::FlatpakUninstall, test::home() + QStringLiteral("/.config"));
        ADD_FAILURE() << "no refusal";
    } catch (const CleanError& e) {
        EXPECT_EQ(e.kind(), CleanError::Kind::Blocked);
    }
    // The places are static, so they are put back for later tests. The checks above are EXPECTs,
    // which don't leave the test early, so a failed one still gets here.
    Cleaner::setToolPlaces({});
}

}  // namespace
}  // namespace korvane
