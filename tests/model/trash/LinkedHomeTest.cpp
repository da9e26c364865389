// A home folder reached through a link (HOME names a link to the real
// folder, as for a home on another disk): the scan walks the real folder,
// and every place compared with the home (refusals of keys, the catalogue's
// rules, the person's rules, guards, tilde paths) matches it in that form.
#include "../state/StateTestSupport.h"
#include "model/advisor/AdvisorState.h"
#include "model/cleanup/Cleaner.h"
#include "model/cleanup/UserRule.h"
#include "model/guards/FolderGuards.h"
#include "model/scan/Fmt.h"
#include "model/trash/TrashState.h"
#include "platform/AppPaths.h"
#include "platform/Trash.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// HOME and the XDG folders named through a link to the test's fresh home;
// put back as they were at the end.
struct LinkedHome {
    QString real;
    QString link;
    QList<QPair<const char*, QByteArray>> saved;

    LinkedHome()
    {
        real = QDir(home()).canonicalPath();
        link = makeTempDir(QStringLiteral("disk")) + QStringLiteral("/home");
        EXPECT_TRUE(QFile::link(real, link));
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            saved.append({name, qgetenv(name)});
        qputenv("HOME", link.toUtf8());
        qputenv("XDG_CONFIG_HOME", (link + QStringLiteral("/.config")).toUtf8());
        qputenv("XDG_DATA_HOME", (link + QStringLiteral("/.local/share")).toUtf8());
        qputenv("XDG_CACHE_HOME", (link + QStringLiteral("/.cache")).toUtf8());
        qputenv("XDG_STATE_HOME", (link + QStringLiteral("/.local/state")).toUtf8());
    }
    ~LinkedHome()
    {
        for (const auto& [name, value] : saved)
            qputenv(name, value);
    }
    QString at(const char* rel) const { return real + QLatin1Char('/') + QLatin1String(rel); }
};

// A state with the real catalogue behind its Clean Up list, scanned at "~".
struct HomeScan {
    StateFakes fakes;
    std::unique_ptr<AppState> state;

    HomeScan()
    {
        StateServices s = fakeServices(fakes);
        const StateServices real = realServices();
        s.ruleSuggestions = real.ruleSuggestions;
        s.effectiveAction = real.effectiveAction;
        state = std::make_unique<AppState>(s);
        state->scanFolder(QStringLiteral("~"));
        EXPECT_TRUE(waitUntil([&] { return state->phase() == Phase::Results; }));
    }
    // Adds the node to the delete list (moved to the Trash at once) and waits
    // for that move to end.
    void collect(const QString& path)
    {
        FileNode* node = state->nodeForPath(path);
        ASSERT_TRUE(node) << path.toStdString();
        state->trash().collect(node);
        spinEvents(100);
        ASSERT_TRUE(waitUntil([&] { return !state->trash().cleaning(); }));
    }
};

QStringList trashed()
{
    return QDir(platform::homeTrashDir() + QStringLiteral("/files"))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace

// The home is read in its real form: the tilde paths shown and typed, the
// person's rules and the guards meet the scanned paths.
TEST(LinkedHome, TheHomeIsItsRealFolderForTildePathsRulesAndGuards)
{
    LinkedHome h;
    QDir().mkpath(h.at("Downloads"));
    writeFile(h.at("Work/a.txt"), "a");
    EXPECT_EQ(AppPaths::home(), h.real);
    EXPECT_EQ(Fmt::home(), h.real);
    EXPECT_EQ(Fmt::tilde(h.real), QStringLiteral("~"));
    EXPECT_EQ(Fmt::tilde(h.at(".cache/pip")), QStringLiteral("~/.cache/pip"));
    EXPECT_EQ(Fmt::expandTilde(QStringLiteral("~/Work")), h.at("Work"));

    UserRule keep;
    keep.kind = UserRule::Kind::Keep;
    keep.pattern = QStringLiteral("~/Work");
    EXPECT_TRUE(keep.covers(h.at("Work/a.txt"), 0));
    EXPECT_TRUE(FolderGuards::allowed(h.at("Downloads")));

    // Refused by their home-relative place, as with the real HOME.
    for (const char* rel : {".ssh", ".ssh/id_rsa", ".gnupg/private-keys-v1.d", "Documents"})
        EXPECT_TRUE(Cleaner::blockedReason(h.at(rel), false).has_value()) << rel;
    EXPECT_TRUE(Cleaner::isSecretPlace(h.at(".ssh/id_rsa")));
    EXPECT_EQ(Cleaner::validated(CleanAction::Trash, h.at(".npm/_cacache")), CleanAction::NpmCache);
}

// A scan of "~" through the link, then "Add to delete list" of the key and
// of its folder: both refused and left where they are, while an ordinary
// file of the same home does go to the Trash.
TEST(LinkedHome, KeysOfAHomeReachedThroughALinkAreNeverCollected)
{
    LinkedHome h;
    writeFile(h.at(".ssh/id_rsa"), "-----BEGIN OPENSSH PRIVATE KEY-----");
    writeFile(h.at(".ssh/known_hosts"), "host");
    writeFile(h.at("Work/old.log"), "log");
    HomeScan scan;
    ASSERT_TRUE(scan.state->root());
    EXPECT_EQ(scan.state->root()->path(), h.real);

    for (const char* rel : {".ssh/id_rsa", ".ssh"}) {
        scan.collect(h.at(rel));
        EXPECT_TRUE(QFile::exists(h.at(rel))) << rel;
        EXPECT_TRUE(trashed().isEmpty()) << rel << ": " << trashed().join(' ').toStdString();
    }
    EXPECT_TRUE(QFile::exists(h.at(".ssh/id_rsa")));

    scan.collect(h.at("Work/old.log"));
    EXPECT_FALSE(QFile::exists(h.at("Work/old.log")));
    EXPECT_EQ(trashed(), QStringList{QStringLiteral("old.log")});
}

// The catalogue recognises its places in a home reached through a link: the
// Clean Up list holds the pip cache, shown as "~/.cache/pip".
TEST(LinkedHome, TheCatalogueMatchesAHomeReachedThroughALink)
{
    LinkedHome h;
    writeFileOfSize(h.at(".cache/pip/http/a/blob.bin"), 25'000'000);
    HomeScan scan;
    QStringList listed;
    for (const Suggestion& s : scan.state->advisor().suggestions())
        listed << (s.node ? Fmt::tilde(s.node->path()) : QString());
    EXPECT_TRUE(listed.contains(QStringLiteral("~/.cache/pip"))) << listed.join(' ').toStdString();
}
