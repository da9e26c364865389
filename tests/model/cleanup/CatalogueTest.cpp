// The known-folder catalogue: which row an item gets, cache names and notes,
// and the parser of editor-extension folder names.
#include "model/cleanup/CacheFolders.h"
#include "model/cleanup/KnownRule.h"
#include "model/cleanup/OldExtensions.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

using namespace korvane;

// Checks the fixed knowledge behind the clean-up suggestions from paths and names given as text.
// KnownRule::match takes a path, a lower-case name and a folder flag and gives back one row or
// null; CacheFolders turns app ids into names and file ages into notes; OldExtensions::parse
// splits a folder name into an id and a version. Two pieces of state outlive a single call: the
// app lookup installed in CacheFolders, which the naming test clears at its end, and the test home
// folder, where a desktop entry is written.
TEST(Catalogue, HasThirtyThreeRowsInOrder)
{
    ASSERT_EQ(KnownRule::all().size(), 35u);
    EXPECT_EQ(KnownRule::all().front().title, QStringLiteral("Downloads saved by npm"));
    EXPECT_EQ(KnownRule::all().back().title, QStringLiteral("App temporary files"));
}

TEST(Catalogue, FirstMatchingRowWins)
{
    // Several paths fit more than one row, so the expected title also pins the order: ~/.cache/pip
    // must get the pip row before the general tool row, and ~/Library/Caches/Homebrew its own row
    // before the one for app caches.
    const struct {
        const char* tilde;
        // Passed separately and already in lower case, which is how Setup.PKG can still match as
        // an installer.
        const char* lowerName;
        // Part of the match: the same path can have a row as a folder and none as a file, as
        // node_modules shows.
        bool isDir;
        const char* title;  // null: no row
    } cases[] = {
        {"~/Library/Caches/Homebrew", "homebrew", true, "Old Homebrew downloads"},
        {"~/Library/Caches/com.example.App", "com.example.app", true, "App temporary files"},
        {"~/Library/Caches/some.file", "some.file", false, "App temporary files"},
        {"~/Library/Caches/a/b", "b", true, nullptr},
        {"~/.cache/pip", "pip", true, "Downloads saved by Python (pip)"},
        {"~/.cache/yarn", "yarn", true, "Downloads saved by Yarn"},
        {"~/.cache/thing", "thing", true, "Tool temporary files"},
        {"~/.cache/thing.bin", "thing.bin", false, nullptr},
        {"~/.cache/app.log", "app.log", false, "Log file"},
        {"~/work/Adobe Temp", "adobe temp", true, "Adobe temporary files"},
        {"~/work/.AdobeTemp", ".adobetemp", false, "Adobe temporary files"},
        {"/private/tmp/claude-501", "claude-501", true, "Claude Code scratch files"},
        {"/tmp/claude-501", "claude-501", true, "Claude Code scratch files"},
        {"/private/tmp/claude-501/inner", "inner", true, nullptr},
        {"/private/tmp/claude-501", "claude-501", false, nullptr},
        {"~/Downloads/tools/Setup.PKG", "setup.pkg", false, "Installer you already used"},
        {"~/Downloads/Installer.dmg", "installer.dmg", true, nullptr},
        {"~/code/app/node_modules", "node_modules", true, "node_modules (installed packages)"},
        {"~/code/app/node_modules", "node_modules", false, nullptr},
        {"~/var/server.log.old", "server.log.old", false, "Log file"},
        {"~/Library/Logs", "logs", true, "App activity logs"},
        {"~/Library/pnpm", "pnpm", true, "Unused pnpm packages"},
        {"/elsewhere/.npm/_cacache", "_cacache", true, nullptr},  // exact places only inside the home folder
        // This system's installers, in any of the person's visible folders.
        {"~/Downloads/google-chrome-stable_current_amd64.deb", "google-chrome-stable_current_amd64.deb", false,
         "Installer you already used"},
        {"~/Desktop/zoom_x86_64.rpm", "zoom_x86_64.rpm", false, "Installer you already used"},
        {"~/Documents/isos/debian-12.5.0-amd64-netinst.iso", "debian-12.5.0-amd64-netinst.iso", false,
         "Disk image you already used"},
        // Disk images are disk images, not app installers.
        {"~/Downloads/ubuntu-24.04-desktop-amd64.iso", "ubuntu-24.04-desktop-amd64.iso", false,
         "Disk image you already used"},
        {"~/Downloads/raspios-lite.img", "raspios-lite.img", false, "Disk image you already used"},
        {"~/Downloads/Installer.DMG", "installer.dmg", false, "Disk image you already used"},
        {"~/Pictures/card.img", "card.img", false, nullptr},                     // .img outside Downloads
        {"~/Downloads/.iso", ".iso", false, nullptr},
        {"~/setup.DEB", "setup.deb", false, "Installer you already used"},
        {"~/Downloads/setup.deb", "setup.deb", true, nullptr},                   // a folder so named
        {"~/.local/share/apt/x.deb", "x.deb", false, nullptr},                    // hidden folders are tools' own
        {"/var/cache/apt/archives/x.deb", "x.deb", false, nullptr},              // outside the home folder
        {"~/Documents/.deb", ".deb", false, nullptr},
        {"~/Documents/Setup.dmg", "setup.dmg", false, nullptr},                  // macOS installers: Downloads only
        // A Flatpak app's cache folder is an app's cache.
        {"~/.var/app/org.mozilla.firefox/cache", "cache", true, "App temporary files"},
        {"~/.var/app/org.mozilla.firefox/cache", "cache", false, nullptr},
        {"~/.var/app/org.mozilla.firefox/cache/fontconfig", "fontconfig", true, nullptr},
        {"~/.var/app/org.mozilla.firefox/data", "data", true, nullptr},
        // Browsers keep their caches in ~/.cache: an app's cache, like a Library cache on a Mac.
        {"~/.cache/google-chrome", "google-chrome", true, "App temporary files"},
        {"~/.cache/mozilla", "mozilla", true, "App temporary files"},
        {"~/.cache/chromium", "chromium", true, "App temporary files"},
        {"~/.cache/mozilla/firefox", "firefox", true, nullptr},
        {"~/.cache/google-chrome", "google-chrome", false, nullptr},
    };
    for (const auto& c : cases) {
        // Adds the path to a failure message, since the checks below are shared by the whole
        // table.
        SCOPED_TRACE(c.tilde);
        const KnownRule* row = KnownRule::match(QString::fromUtf8(c.tilde), QString::fromUtf8(c.lowerName), c.isDir);
        if (!c.title) {
            EXPECT_EQ(row, nullptr);
        } else {
            // Leaves the test when no row was found, because the next line reads through the
            // pointer. The null check above can carry on to the next case.
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->title, QString::fromUtf8(c.title));
        }
    }
}

TEST(Catalogue, FriendlyNames)
{
    CacheFolders::setAppLookup([](const QString& id) -> std::optional<QString> {
        // One id is known as an installed app; the other ids below have to be named from their own
        // text.
        if (id == QLatin1String("com.apple.Safari"))
            return QStringLiteral("Safari.app");
        return std::nullopt;
    });
    EXPECT_EQ(CacheFolders::friendlyName(QStringLiteral("org.sample.Notes")), QStringLiteral("Sample"));
    // The lookup answers with a bundle name, and the .app ending must not reach the user.
    EXPECT_EQ(CacheFolders::friendlyName(QStringLiteral("com.apple.Safari")), QStringLiteral("Safari"));
    // The lookup does not know this longer id, yet a helper's cache must carry the name of its
    // app.
    EXPECT_EQ(CacheFolders::friendlyName(QStringLiteral("com.apple.Safari.SafeBrowsing")), QStringLiteral("Safari"));
    EXPECT_EQ(CacheFolders::friendlyName(QStringLiteral("com.google.chrome")), QStringLiteral("Chrome"));
    // Two parts are too few to pick a name from, so the id comes back unchanged. The next id has
    // three parts but an unfamiliar first one, and is left alone too.
    EXPECT_EQ(CacheFolders::friendlyName(QStringLiteral("com.spotify")), QStringLiteral("com.spotify"));
    EXPECT_EQ(CacheFolders::friendlyName(QStringLiteral("zz.sample.thing")), QStringLiteral("zz.sample.thing"));
    CacheFolders::setAppLookup({});
}

TEST(Catalogue, FriendlyNameFromDesktopEntry)
{
    // The real lookup reads the desktop's application entries.
    test::writeFile(test::home() + QStringLiteral("/.local/share/applications/org.example.Painter.desktop"),
                    "[Desktop Entry]\nType=Application\nName=Painter Pro\nExec=painter %f\n");
    // The entry is named org.example.Painter, without the last part of this id, so the lookup must
    // also try the shorter id. The result is the Name value, not a part of the id.
    EXPECT_EQ(CacheFolders::friendlyName(QStringLiteral("org.example.Painter.cache")), QStringLiteral("Painter Pro"));
}

TEST(Catalogue, AgeNoteOnlyAfterNinetyDays)
{
    test::TreeBuilder b(QStringLiteral("/r"));
    const double now = double(QDateTime::currentSecsSinceEpoch());
    // One day short of the limit, so a limit set too low would show up here.
    FileNode* fresh = b.file(QStringLiteral("a"), 1, now - 89 * 86400.0);
    // A time of 0 stands for an unknown age. Read as a date it would be 1970 and would wrongly
    // earn a note.
    FileNode* unknown = b.file(QStringLiteral("b"), 1, 0);
    FileNode* old = b.file(QStringLiteral("c"), 1, now - 200 * 86400.0);
    EXPECT_EQ(CacheFolders::ageNote(fresh), QString());
    EXPECT_EQ(CacheFolders::ageNote(unknown), QString());
    // Taken from the node's own time and in local time, so the expected month holds whatever day
    // the test runs.
    const QDate d = QDateTime::fromSecsSinceEpoch(qint64(old->mtime)).date();
    // The leading space and the full stop belong to the note. A time in March 2024 gives " Hasn't
    // changed since March 2024." under an English locale.
    EXPECT_EQ(CacheFolders::ageNote(old), QStringLiteral(" Hasn't changed since ") + QLocale().standaloneMonthName(d.month())
                                              + QLatin1Char(' ') + QString::number(d.year()) + QLatin1Char('.'));
}

TEST(Catalogue, ExtensionFolderNames)
{
    // The id has a hyphen of its own, so the split must come at the hyphen before the version;
    // cutting at the first one would leave just "ms".
    auto p = OldExtensions::parse(QStringLiteral("ms-python.python-2024.2.1"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->id, QStringLiteral("ms-python.python"));
    EXPECT_EQ(p->version, (std::vector<int64_t>{2024, 2, 1}));
    // The id is lowered to "tool", and the platform ending after the three numbers is dropped from
    // both id and version.
    p = OldExtensions::parse(QStringLiteral("Tool-1.2.3-darwin-arm64"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->id, QStringLiteral("tool"));
    EXPECT_EQ(p->version, (std::vector<int64_t>{1, 2, 3}));
    // Two numbers do not make a version here, and in the next case nothing is left for the id.
    EXPECT_FALSE(OldExtensions::parse(QStringLiteral("tool-1.2")));
    EXPECT_FALSE(OldExtensions::parse(QStringLiteral("-1.2.3")));
    EXPECT_FALSE(OldExtensions::parse(QStringLiteral("x-99999999999999999999.1.1")));  // too large to read
}
