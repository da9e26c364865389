// From a scanned home folder to the uninstall sheet's first ticks: what each
// folder an app keeps is labelled as, which ones start ticked, and whether
// the sheet's note tells the truth about them.
#include "model/apps/AppScan.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"
#include "views/apps/AppsPanelRules.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

namespace R = AppsPanelRules;

// The path is used twice: to place the files before the scan, and to find the matching scan entry
// afterwards.
struct TicksFolder {
    const char* path;                // relative to the home folder
    std::vector<const char*> inside;  // files below it
    const char* kind;                // the label expected
};

struct TicksCase {
    const char* label;
    const char* appImage;  // in ~/Applications
    const char* name;      // the app's name
    std::vector<TicksFolder> folders;
    // One flag covers the whole case, so a mix of ticked and unticked folders can't be expressed
    // here.
    bool allUnticked;      // else every folder starts ticked
    // Only the beginning is compared, so the rest of the note may change freely; an empty start
    // demands an empty note.
    const char* noteStart;
};

// The match is exact and case-sensitive. The result points into the caller's list, so it is valid
// only while that list lives unchanged; no match gives null.
const InstalledApp* ticksAppNamed(const QList<InstalledApp>& apps, const QString& name)
{
    // Iterating by reference matters: with a copy, the returned address would dangle.
    for (const InstalledApp& a : apps) {
        if (a.name == name)
            return &a;
    }
    return nullptr;
}

TEST(UninstallTicks, WhatAnAppKeepsIsLabelledByWhatItHoldsAndASecretsAppKeepsItAll)
{
    const TicksCase cases[] = {
        {"an Electron wallet keeps its keys in its settings place",
         "Exodus-24.41.3.AppImage",
         "Exodus",
         {{".config/Exodus", {"exodus.wallet/seed.seco", "Local Storage/leveldb/000003.log", "Local State"}, "App data"},
          {".cache/exodus", {"blob"}, "Cache"}},
         true,
         "Exodus may keep wallets, keys or passwords in its data. Its data stays unless you tick it"},
        {"a plain settings folder stays settings",
         "Zettel-2.0-x86_64.AppImage",
         "Zettel",
         {{".config/Zettel", {"settings.ini"}, "Settings"}},
         false,
         ""},
        {"an Electron chat app's data is its data, ticked as before",
         "Chatter-3.1.AppImage",
         "Chatter",
         {{".config/Chatter", {"IndexedDB/db/000001.log", "config.json"}, "App data"}},
         false,
         "App data can hold things you made in the app"},
        {"a password manager with plain settings and a cache",
         "KeePassXC-2.7.6-x86_64.AppImage",
         "KeePassXC",
         {{".config/keepassxc", {"keepassxc.ini"}, "Settings"}, {".cache/keepassxc", {"state"}, "Cache"}},
         true,
         "KeePassXC may keep wallets, keys or passwords in its data. Its data stays unless you tick it"},
    };
    for (const TicksCase& c : cases) {
        SCOPED_TRACE(c.label);
        const QString home = test::home();
        test::TreeBuilder b(home);
        b.file(QStringLiteral("Applications/") + QString::fromUtf8(c.appImage), 90'000'000);
        for (const TicksFolder& folder : c.folders) {
            // Every inner file gets the same size, so the first case puts 3 x 4,000,000 =
            // 12,000,000 bytes in .config/Exodus and 4,000,000 in .cache/exodus.
            for (const char* inside : folder.inside)
                b.file(QString::fromUtf8(folder.path) + QLatin1Char('/') + QString::fromUtf8(inside), 4'000'000);
        }
        FileNode* root = b.finish();
        const AppScan::Result r = AppScan::find(root, b.tree, AppScan::Places::fromEnvironment());
        const InstalledApp* app = ticksAppNamed(r.apps, QString::fromUtf8(c.name));
        // A failed ASSERT ends the whole test, so later cases don't run; it has to come before app
        // is dereferenced.
        ASSERT_TRUE(app);
        // With the lookups by path below, equal counts rule out extra folders. The AppImage isn't
        // counted: the first case expects 2 entries, not 3.
        ASSERT_EQ(app->files.size(), qsizetype(c.folders.size()));
        const QSet<QString> skip = R::initialSkip(*app);
        for (const TicksFolder& folder : c.folders) {
            const QString path = home + QLatin1Char('/') + QString::fromUtf8(folder.path);
            // Searching by full path keeps the test independent of the order in which the scan
            // lists folders.
            const auto file = std::find_if(app->files.begin(), app->files.end(),
                                           [&](const AppFile& f) { return f.path == path; });
            // Stops before the end iterator could be dereferenced below.
            ASSERT_NE(file, app->files.end()) << folder.path;
            EXPECT_EQ(file->kind, QString::fromUtf8(folder.kind)) << folder.path;
            // Checked per folder, so a single folder on the wrong side fails and is named.
            EXPECT_EQ(skip.contains(path), c.allUnticked) << folder.path;
        }
        // What the button moves: the app alone when its data stays.
        EXPECT_EQ(R::chosen(*app, skip).isEmpty(), c.allUnticked);
        const QString note = R::dataNote(*app);
        // Every string starts with an empty one, so startsWith alone would accept any note where
        // none is expected; hence the separate isEmpty branch.
        EXPECT_TRUE(*c.noteStart ? note.startsWith(QString::fromUtf8(c.noteStart)) : note.isEmpty())
            << note.toStdString();
    }
}

}  // namespace
}  // namespace korvane
