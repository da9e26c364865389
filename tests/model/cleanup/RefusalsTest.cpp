// One table of the refusal rules, the fitted actions and the actions a
// suggestion really carries out, with the sentences the person sees.
#include "model/cleanup/Cleaner.h"
#include "model/cleanup/CleanupExceptions.h"
#include "model/cleanup/Suggestion.h"
#include "model/scan/Fmt.h"
#include "platform/Trash.h"
#include "support/FakeCloudClients.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {
// Checks what Cleaner refuses to remove and which action it allows at a path, comparing whole
// sentences instead of a plain yes or no. Table rows hold short tilde paths that become real paths
// under the test home, and the expected sentence is rebuilt from the constants below. Two tests
// first change shared state that blockedReason reads, the discovered cloud folders and the cleanup
// exceptions, so that state has to be set before the path is checked. The closing tests cover how
// a suggestion settles on an action and how raw values are parsed.
const char* const kImportant = " is an important system or personal folder.";
const char* const kHolds = " holds system files or personal data.";
const char* const kHomeOnly = "Korvane only cleans inside your home folder automatically.";
const char* const kOther = "This belongs to another person on this computer.";
const char* const kNoPassword = "This is in your home folder, so no password is needed.";
const char* const kMacOS = " is part of the system or a security setting.";

QString expand(const char* p)
{
    return Fmt::expandTilde(QString::fromUtf8(p));
}
QString quoted(const QString& s)
{
    return QStringLiteral("“") + s + QStringLiteral("”");
}
// An allowed path has no sentence, so it gets a visible marker. expected() returns the same marker
// for a null sentence, which lets both sides be compared as plain text and keeps a failure
// readable.
QString str(const std::optional<QString>& s)
{
    return s.value_or(QStringLiteral("<allowed>"));
}

// One path with its outcome under three rules. Rows should use the sentence constants and not a
// repeated literal, because the loop below recognises kMacOS by its address, not by its text.
struct RefusalCase {
    const char* path;         // "~" expands to the test home
    const char* manual;       // blockedReason(automatic false); null = allowed; a leading space = quoted tilde path + it
    const char* automatic;    // blockedReason(automatic true)
    const char* admin;        // adminBlockedReason
};

// Rebuilds the sentence for one table cell. A sentence with a leading space needs a subject, so
// the cleaned path is put in front of it in curly quotes: "~/Downloads/../Downloads/" with
// kImportant gives “~/Downloads” is an important system or personal folder. Other sentences stand
// alone and come back unchanged.
QString expected(const char* sentence, const QString& path, bool adminMacOS = false)
{
    if (!sentence)
        return QStringLiteral("<allowed>");
    const QString s = QString::fromUtf8(sentence);
    if (!s.startsWith(QLatin1Char(' ')))
        return s;
    // Cleaning comes before the tilde is put back, so a path that climbs out of the home folder is
    // named by where it ends up.
    const QString clean = Cleaner::cleanPath(path);
    return quoted(adminMacOS ? clean : Fmt::tilde(clean)) + s;
}
}  // namespace

TEST(Refusals, SentencesByPlace)
{
    // The rows pin two kinds of protection. An exact place is refused only as itself: ~/Downloads
    // is refused, but ~/Downloads/Setup.dmg is allowed. A protected tree is refused with its
    // contents, as /etc and /etc/passwd show. The automatic column differs from the manual one
    // only where a manual clean is allowed outside the home folder, and there it gives kHomeOnly.
    // In the last rows, ".." steps above the root are dropped, so eight of them still reach
    // /etc/passwd from a home up to eight levels deep.
    const RefusalCase cases[] = {
        // The macOS places, kept as data.
        {"~", kImportant, kImportant, kImportant},
        {"~/Downloads", kImportant, kImportant, kImportant},
        {"~/Downloads/Setup.dmg", nullptr, nullptr, kNoPassword},
        {"~/Library/Caches", kImportant, kImportant, kImportant},
        {"~/Library/Logs", nullptr, nullptr, kNoPassword},
        {"~/Library/Preferences/com.example.plist", kHolds, kHolds, kHolds},
        {"~/Library/CloudStorage/Dropbox/a.txt", kHolds, kHolds, kHolds},
        {"~/Library/Mobile Documents/x", kHolds, kHolds, kHolds},
        {"~/.ssh", kHolds, kHolds, kHolds},
        {"/Library/Caches/com.example", nullptr, kHomeOnly, nullptr},
        {"/private/tmp/x", nullptr, kHomeOnly, kMacOS},
        {"/private/var/db/x", kHolds, kHolds, kHolds},
        {"/Users/other/file", nullptr, kHomeOnly, kOther},
        {"/Users/Shared/file", nullptr, kHomeOnly, nullptr},
        {"/Volumes/Drive", nullptr, kHomeOnly, nullptr},
        {"/Volumes", kImportant, kImportant, kImportant},
        {"/System/Library", kHolds, kHolds, kHolds},
        {"/usr", kImportant, kImportant, kImportant},
        {"/usr/lib/x", kHolds, kHolds, kHolds},
        // This platform's system trees, keys, user folders and other homes.
        {"/etc", kHolds, kHolds, kHolds},
        {"/etc/passwd", kHolds, kHolds, kHolds},
        {"/boot/vmlinuz", kHolds, kHolds, kHolds},
        {"/lib64/ld.so", kHolds, kHolds, kHolds},
        {"/var/log/syslog", kHolds, kHolds, kHolds},
        {"/proc/1", kHolds, kHolds, kHolds},
        {"/sys/kernel", kHolds, kHolds, kHolds},
        {"/dev/sda", kHolds, kHolds, kHolds},
        {"/run/user/0", kHolds, kHolds, kHolds},
        {"/root/notes.txt", kHolds, kHolds, kHolds},
        {"/srv/www", kHolds, kHolds, kHolds},
        {"/opt/tool", kHolds, kHolds, kHolds},
        {"/home", kImportant, kImportant, kImportant},
        {"/home/bob/file", kOther, kOther, kOther},
        {"/media/bob", kImportant, kImportant, kImportant},
        {"/run/media/bob", kImportant, kImportant, kImportant},
        {"/mnt", kImportant, kImportant, kImportant},
        {"/run/media/bob/USB/file", nullptr, kHomeOnly, nullptr},
        {"~/.gnupg/private-keys-v1.d", kHolds, kHolds, kHolds},
        {"~/.local/share/keyrings/login.keyring", kHolds, kHolds, kHolds},
        {"~/.password-store", kHolds, kHolds, kHolds},
        {"~/Videos", kImportant, kImportant, kImportant},
        {"~/Templates", kImportant, kImportant, kImportant},
        {"~/Videos/clip.mp4", nullptr, nullptr, kNoPassword},
        // Paths are cleaned before they are compared.
        {"~/Downloads/../Downloads/", kImportant, kImportant, kImportant},
        {"/../../etc/shadow", kHolds, kHolds, kHolds},
        {"/private/tmp/../tmp/./x", nullptr, kHomeOnly, kMacOS},
        {"~/./Library//Caches/", kImportant, kImportant, kImportant},
        {"~/x/../../", kImportant, kImportant, kImportant},
        {"~/../../../../../../../../etc/passwd", kHolds, kHolds, kHolds},
    };
    // Each row runs all three checks with EXPECT, so one wrong column doesn't hide the others. The
    // trace prints the short path from the table, which is easier to find there than the expanded
    // one.
    for (const RefusalCase& c : cases) {
        const QString path = expand(c.path);
        SCOPED_TRACE(c.path);
        EXPECT_EQ(str(Cleaner::blockedReason(path, false)).toStdString(), expected(c.manual, path).toStdString());
        EXPECT_EQ(str(Cleaner::blockedReason(path, true)).toStdString(), expected(c.automatic, path).toStdString());
        // The admin sentence for kMacOS quotes the full cleaned path, while the other quoting
        // sentences shorten the home folder to a tilde. Comparing the pointers selects that form.
        EXPECT_EQ(str(Cleaner::adminBlockedReason(path)).toStdString(),
                  expected(c.admin, path, c.admin == kMacOS).toStdString());
    }
}

// The cloud clients' folders are refused like the macOS cloud folders: the
// folder itself and everything inside, wherever the client keeps it.
TEST(Refusals, DiscoveredCloudFoldersAreRefused)
{
    auto fake = std::make_shared<test::FakeCloudClients>();
    // One root lies in the home folder and the other on a mount outside it, so the refusal can't
    // depend on the home folder.
    fake->roots = {{platform::CloudRoot::Client::Dropbox, "Dropbox", "", expand("~/Dropbox"), false, false},
                   {platform::CloudRoot::Client::Rclone, "Google Drive", "g", "/mnt/gdrive", true, false}};
    test::InstalledCloudClients installed(fake);
    // Discovery has to run after the fake is installed and before the first check, or the roots
    // listed above would not be known to blockedReason.
    platform::CloudClients::discoverNow(test::home());
    for (const QString& path : {expand("~/Dropbox"), expand("~/Dropbox/a.txt"), QStringLiteral("/mnt/gdrive/x/y")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(str(Cleaner::blockedReason(path, false)).toStdString(), expected(kHolds, path).toStdString());
        EXPECT_EQ(str(Cleaner::adminBlockedReason(path)).toStdString(), expected(kHolds, path).toStdString());
    }
    // A root must match whole path components. "Dropbox old" starts with the same letters as
    // "Dropbox" but is a separate folder, so a plain prefix comparison would wrongly refuse it.
    EXPECT_FALSE(Cleaner::blockedReason(expand("~/Dropbox old/a.txt"), false));
}

TEST(Refusals, ExceptionsLiftTreesButNotExactPlaces)
{
    const QString pref = expand("~/Library/Preferences/com.example.plist");
    const QString mail = expand("~/Library/Mail/V10/ABC-123");
    // Both paths must be refused before the exceptions are set, or the later "allowed" results
    // would prove nothing. ASSERT ends the test here on failure, before any shared state has
    // changed.
    ASSERT_TRUE(Cleaner::blockedReason(pref, false));
    ASSERT_TRUE(Cleaner::blockedReason(mail, false));
    // ~/Library/Caches is listed as an exception on purpose, to show below that an exact place
    // stays refused even then.
    CleanupExceptions::setAppFiles({pref, expand("~/Library/Caches")});
    CleanupExceptions::setMailLeftovers({mail});
    EXPECT_FALSE(Cleaner::blockedReason(pref, false));
    // Checked as an automatic clean, so the exception is shown to hold for the stricter mode too.
    EXPECT_FALSE(Cleaner::blockedReason(mail, true));
    EXPECT_TRUE(Cleaner::blockedReason(expand("~/Library/Caches"), false));  // exact protection stays
    // The exceptions outlive this test, so they are replaced with empty lists. Otherwise later
    // tests in the same process would find these paths allowed. The last check confirms that the
    // refusal returns.
    CleanupExceptions::setAppFiles({});
    CleanupExceptions::setMailLeftovers({});
    EXPECT_TRUE(Cleaner::blockedReason(pref, false));
}

TEST(Refusals, OtherDriveNeedsAnItemInsideAWritableDrive)
{
    // A drive's own folder doesn't count as an item on it, under /Volumes or under /media, and
    // neither does a file in the home folder.
    EXPECT_FALSE(Cleaner::isYoursOnOtherDrive(QStringLiteral("/Volumes/Drive")));
    EXPECT_FALSE(Cleaner::isYoursOnOtherDrive(QStringLiteral("/Volumes/Missing/file")));  // parent not there
    EXPECT_FALSE(Cleaner::isYoursOnOtherDrive(QStringLiteral("/media/bob/USB")));
    EXPECT_FALSE(Cleaner::isYoursOnOtherDrive(expand("~/file")));
}

TEST(Refusals, ValidatedFitsActionsToPlaces)
{
    using A = CleanAction;
    // A tool's action survives only at that tool's own place and otherwise becomes None; it never
    // falls back to Trash. Plain Trash is fitted to the place instead: ~/.npm/_npx turns it into
    // NpxCache, ~/Library/Logs into TrashContents, and the protected ~/Documents into None.
    // AdminTrash passes through even for /etc, which adminBlockedReason refuses, so a caller can't
    // take this result as permission.
    const struct {
        A proposed;
        const char* path;
        A expected;
    } cases[] = {
        {A::YarnCache, "~/Library/Caches/Yarn", A::YarnCache},
        {A::YarnCache, "~/.cache/yarn", A::YarnCache},
        {A::YarnCache, "~/Downloads", A::None},
        {A::YarnCache, "~/projects/yarn-stuff", A::None},  // a name containing "yarn" is not Yarn's cache
        {A::PnpmPrune, "~/Library/pnpm", A::PnpmPrune},
        {A::PnpmPrune, "~/pnpm-notes", A::None},
        {A::Homebrew, "~/Library/Caches/Homebrew", A::Homebrew},
        {A::Homebrew, "~/Homebrew-backup", A::None},
        {A::Simulators, "~/Library/Developer/CoreSimulator/Devices", A::Simulators},
        {A::Simulators, "~/CoreSimulator", A::None},
        {A::NpmCache, "~/.npm/_cacache", A::NpmCache},
        {A::NpmCache, "/home/bob/.npm/_cacache", A::None},
        {A::NpxCache, "~/.npm/_npx", A::NpxCache},
        {A::EmptyTrash, "~/.Trash", A::EmptyTrash},
        {A::EmptyTrash, "~/Documents", A::None},
        {A::AdminTrash, "/etc", A::AdminTrash},
        {A::None, "~/Documents", A::None},
        {A::Trash, "~/.Trash", A::EmptyTrash},
        {A::Trash, "~/.npm/_npx", A::NpxCache},
        {A::Trash, "~/.npm/_cacache", A::NpmCache},
        {A::Trash, "~/Library/Caches", A::TrashContents},
        {A::Trash, "~/Library/Logs", A::TrashContents},
        {A::TrashContents, "~/Library/Logs/", A::TrashContents},
        {A::Trash, "~/Documents", A::None},
        {A::Trash, "~/Documents/old.zip", A::Trash},
        {A::Trash, "/etc/hosts", A::None},
        {A::Trash, "/tmp/elsewhere", A::None},  // outside home: refused for automatic cleaning
    };
    for (const auto& c : cases) {
        // Several rows share a path, so the trace adds the proposed action to tell them apart.
        SCOPED_TRACE(std::string(c.path) + " " + rawValue(c.proposed).toStdString());
        EXPECT_EQ(rawValue(Cleaner::validated(c.proposed, expand(c.path))), rawValue(c.expected));
    }
    // This platform's home Trash is the same place as "~/.Trash".
    EXPECT_EQ(Cleaner::validated(A::Trash, platform::homeTrashDir()), A::EmptyTrash);
}

TEST(Suggestions, EffectiveActionAndCanClean)
{
    using A = CleanAction;
    test::TreeBuilder b(test::home());
    FileNode* logs = b.dir(QStringLiteral("Library/Logs"));
    FileNode* caches = b.dir(QStringLiteral("Library/Caches"));
    FileNode* docs = b.dir(QStringLiteral("Documents"));
    FileNode* file = b.file(QStringLiteral("old.zip"), 10);
    FileNode* hidden = b.file(QStringLiteral("hidden space"), 10);
    // A synthetic node can't go to the Trash itself, so "hidden" ends with no action. The caches
    // folder is synthetic too, but emptying it removes only what is inside, so it can still be
    // cleaned.
    hidden->setIsSynthetic(true);
    caches->setIsSynthetic(true);
    // A second tree rooted at /etc gives the node the path /etc/hosts, outside the home folder.
    test::TreeBuilder sys(QStringLiteral("/etc"));
    FileNode* hosts = sys.file(QStringLiteral("hosts"), 1);

    // With no action set, the node's place decides: logs gets TrashContents and old.zip gets
    // Trash. An action that is set is kept as it is, even YarnCache on Documents. canClean is
    // false when the effective action is None or the verdict is Keep; Caution alone doesn't
    // prevent cleaning.
    const struct {
        FileNode* node;
        A action;
        Verdict verdict;
        A effective;
        bool canClean;
    } cases[] = {
        {logs, A::None, Verdict::Safe, A::TrashContents, true},
        {caches, A::None, Verdict::Safe, A::TrashContents, true},  // synthetic, but emptiable
        {hidden, A::None, Verdict::Safe, A::None, false},
        {docs, A::None, Verdict::Caution, A::None, false},
        {hosts, A::None, Verdict::Safe, A::None, false},
        {file, A::None, Verdict::Caution, A::Trash, true},
        {file, A::Trash, Verdict::Keep, A::Trash, false},
        {docs, A::YarnCache, Verdict::Safe, A::YarnCache, true},  // refused later, by the cleaner
    };
    for (const auto& c : cases) {
        Suggestion s;
        s.node = c.node;
        s.action = c.action;
        s.verdict = c.verdict;
        SCOPED_TRACE(c.node->path().toStdString());
        EXPECT_EQ(rawValue(s.effectiveAction()), rawValue(c.effective));
        EXPECT_EQ(s.canClean(), c.canClean);
    }
}

TEST(Vocabulary, RawValuesAndOrder)
{
    EXPECT_EQ(cleanActionFromRaw(QStringLiteral("trash_contents")), CleanAction::TrashContents);
    EXPECT_EQ(verdictFromRaw(QStringLiteral("safe")), Verdict::Safe);
    EXPECT_EQ(riskFromRaw(QStringLiteral("warn")), Risk::Warn);
    // Raw values are matched with exact case, so a capital letter gives no value instead of a near
    // match.
    EXPECT_FALSE(cleanActionFromRaw(QStringLiteral("Trash")));
    // The worse risk is the second argument in one check and the first in the other, so the result
    // can't come from argument order.
    EXPECT_EQ(worse(Risk::Warn, Risk::Ok), Risk::Warn);
    EXPECT_EQ(worse(Risk::Warn, Risk::Danger), Risk::Danger);
    EXPECT_EQ(Fmt::tilde(test::home()), QStringLiteral("~"));
    // Here the home path is followed directly by more letters, which names a sibling folder. Only
    // a whole component may be shortened to a tilde.
    EXPECT_EQ(Fmt::tilde(test::home() + QStringLiteral("extra/x")), test::home() + QStringLiteral("extra/x"));
}
