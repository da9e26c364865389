/*
 * Checks how Thunderbird's account folders are recognised from profiles.ini and prefs.js, and how
 * a folder that no set-up account points to is reported as removed. ThunderbirdHome writes the two
 * settings files to the test home, and its fill() builds the matching mail folders as a scan tree.
 * annotate() compares the two, puts titles on the nodes and returns the removed ones; the
 * questions asked by path, such as isLeftover() and context(), come after it and rely on what it
 * learned. That knowledge outlives a single scan, which the test with the half-written file
 * depends on.
 */
#include "model/insights/MailAccounts.h"

#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// A home with two Thunderbird profiles: a relative one holding an IMAP
// account, a POP account, Local Folders and the folder of a removed IMAP
// account; an absolute one elsewhere with no prefs.js.
struct ThunderbirdHome {
    // The members are initialised in the order they are declared, so home must stay ahead of
    // profile, which is built from it.
    QString home = test::home();
    QString profile = home + QStringLiteral("/.thunderbird/abcd.default-release");
    QString absolute = test::makeTempDir(QStringLiteral("elsewhere")) + QStringLiteral("/work.profile");

    // Without an argument the complete prefs are written, so most tests just declare the struct.
    ThunderbirdHome(const QByteArray& prefs = fullPrefs())
    {
        // The General and Install123 sections are there to be passed over: they must not be
        // counted as profiles.
        test::writeFile(home + QStringLiteral("/.thunderbird/profiles.ini"),
                        QByteArray("[General]\nStartWithLastProfile=1\n\n[Profile0]\nName=default-release\n"
                                   "IsRelative=1\nPath=abcd.default-release\n\n[Profile1]\nName=Work\nIsRelative=0\nPath=")
                            + absolute.toUtf8() + "\n\n[Install123]\nDefault=x\n");
        test::writeFile(profile + QStringLiteral("/prefs.js"), prefs);
    }

    // Static, because a default argument can't use a member that needs an object. The chain runs
    // from the account list over each account's server to that server's directory. No server names
    // imap.old.example, and that is what makes the folder count as removed.
    static QByteArray fullPrefs()
    {
        return "// Mozilla User Preferences\n"
               "user_pref(\"mail.accountmanager.accounts\", \"account1,account2,account3\");\n"
               "user_pref(\"mail.account.account1.server\", \"server1\");\n"
               "user_pref(\"mail.account.account2.server\", \"server2\");\n"
               "user_pref(\"mail.account.account3.server\", \"server3\");\n"
               "user_pref(\"mail.server.server1.directory-rel\", \"[ProfD]ImapMail/imap.corp.example\");\n"
               "user_pref(\"mail.server.server1.name\", \"Work\");\n"
               "user_pref(\"mail.server.server1.userName\", \"jo@corp.example\");\n"
               "user_pref(\"mail.server.server1.type\", \"imap\");\n"
               "user_pref(\"mail.server.server2.directory-rel\", \"[ProfD]Mail/pop.gmail.com\");\n"
               "user_pref(\"mail.server.server2.name\", \"jo@gmail.com\");\n"
               "user_pref(\"mail.server.server2.userName\", \"jo@gmail.com\");\n"
               "user_pref(\"mail.server.server2.type\", \"pop3\");\n"
               "user_pref(\"mail.server.server3.directory-rel\", \"[ProfD]Mail/Local Folders\");\n"
               "user_pref(\"mail.server.server3.name\", \"Local Folders\");\n"
               "user_pref(\"mail.server.server3.userName\", \"nobody\");\n"
               "user_pref(\"mail.server.server3.type\", \"none\");\n";
    }

    // The tree a scan of the home folder would give.
    void fill(test::TreeBuilder& b) const
    {
        // Cuts off the home path and its slash, which leaves ".thunderbird/abcd.default-release/",
        // relative to the root of the tree.
        const QString rel = profile.mid(home.size() + 1) + QLatin1Char('/');
        b.file(rel + QStringLiteral("ImapMail/imap.corp.example/INBOX"), 20'000'000);
        // The removed account is the largest on purpose: the order of accountFolders() is checked
        // against it.
        b.file(rel + QStringLiteral("ImapMail/imap.old.example/INBOX"), 50'000'000);
        b.file(rel + QStringLiteral("ImapMail/imap.old.example/[Gmail].sbd/Trash"), 1'000);
        b.file(rel + QStringLiteral("Mail/pop.gmail.com/Inbox"), 10'000'000);
        b.file(rel + QStringLiteral("Mail/Local Folders/Unsent"), 1'000);
        b.file(rel + QStringLiteral("prefs.js"), 1'000);
    }
};

TEST(MailAccountsProfiles, RelativeAndAbsolutePathsFromProfilesIni)
{
    ThunderbirdHome tb;
    const auto list = MailAccounts::profiles();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].name, QStringLiteral("default-release"));
    // The relative path is resolved against the folder that holds profiles.ini; the absolute one
    // below is taken as it stands.
    EXPECT_EQ(list[0].folder, tb.profile);
    EXPECT_EQ(list[1].name, QStringLiteral("Work"));
    EXPECT_EQ(list[1].folder, tb.absolute);

    // The Flatpak build keeps its own profiles.ini.
    test::writeFile(tb.home + QStringLiteral("/.var/app/org.mozilla.Thunderbird/.thunderbird/profiles.ini"),
                    "[Profile0]\nName=flat\nIsRelative=1\nPath=x.flat\n");
    // Asking again must pick up the file just written. Its profile comes after the two regular
    // ones and carries the Flatpak id.
    const auto withFlatpak = MailAccounts::profiles();
    ASSERT_EQ(withFlatpak.size(), 3);
    EXPECT_EQ(withFlatpak[2].flatpakId, QStringLiteral("org.mozilla.Thunderbird"));
}

TEST(MailAccountsAnnotate, TitlesSetUpAccountsAndReturnsTheRemovedOne)
{
    ThunderbirdHome tb;
    test::TreeBuilder b(tb.home);
    tb.fill(b);
    b.finish();
    const auto removed = MailAccounts::annotate(b.root, b.tree);
    const QString imap = tb.profile + QStringLiteral("/ImapMail");
    // find() takes paths relative to the root of the tree, so the home prefix is stripped here and
    // in the lookups below.
    FileNode* old = b.find(imap.mid(tb.home.size() + 1) + QStringLiteral("/imap.old.example"));
    // Exactly one node is returned: the POP account and Local Folders have servers that point to
    // them and so don't count as removed.
    ASSERT_EQ(removed, QList<FileNode*>{old});
    EXPECT_EQ(old->displayTitle(), QStringLiteral("Removed Thunderbird account"));
    auto titleOf = [&](const QString& rel) {
        return b.find(tb.profile.mid(tb.home.size() + 1) + QLatin1Char('/') + rel)->displayTitle();
    };
    // Name and user name are joined if they differ. The POP account has the same text for both and
    // shows it once, and Local Folders leaves out its placeholder user "nobody".
    EXPECT_EQ(titleOf(QStringLiteral("ImapMail/imap.corp.example")), QStringLiteral("Work · jo@corp.example"));
    EXPECT_EQ(titleOf(QStringLiteral("Mail/pop.gmail.com")), QStringLiteral("jo@gmail.com"));
    EXPECT_EQ(titleOf(QStringLiteral("Mail/Local Folders")), QStringLiteral("Local Folders"));

    const QString oldPath = imap + QStringLiteral("/imap.old.example");
    const QString corp = imap + QStringLiteral("/imap.corp.example");
    EXPECT_TRUE(MailAccounts::isLeftover(oldPath));
    // The account folder itself is the leftover, not the files in it. context() further down is
    // wider and also answers for a path inside the account.
    EXPECT_FALSE(MailAccounts::isLeftover(oldPath + QStringLiteral("/INBOX")));
    EXPECT_EQ(MailAccounts::kindName(oldPath), QStringLiteral("removed account"));
    EXPECT_EQ(MailAccounts::kindName(corp), QStringLiteral("Work account"));
    EXPECT_FALSE(MailAccounts::kindName(corp + QStringLiteral("/INBOX")));
    EXPECT_EQ(MailAccounts::context(oldPath + QStringLiteral("/INBOX")),
              QStringLiteral("This Thunderbird account folder belongs to an account that is no longer set up on this computer."));
    EXPECT_EQ(MailAccounts::context(corp),
              QStringLiteral("This is the Thunderbird folder of the person's Work account, which is still set up."));
    // This file lies in the profile but outside the account folders, so there is nothing to say
    // about it.
    EXPECT_FALSE(MailAccounts::context(tb.profile + QStringLiteral("/prefs.js")));

    EXPECT_EQ(MailAccounts::accountFolder(corp), corp);
    // ImapMail contains accounts but isn't one itself.
    EXPECT_FALSE(MailAccounts::accountFolder(imap));
    FileNode* profileNode = b.find(tb.profile.mid(tb.home.size() + 1));
    const auto all = MailAccounts::accountFolders(profileNode);
    // Asked for a profile, it lists the accounts below: 50, 20 and 10 MB and then Local Folders
    // with 1,000 bytes. Asked for a file inside an account, it gives that account, and for the
    // home folder nothing.
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[0], old);  // largest first
    EXPECT_EQ(MailAccounts::accountFolders(b.find(oldPath.mid(tb.home.size() + 1) + QStringLiteral("/INBOX"))),
              QList<FileNode*>{old});
    EXPECT_TRUE(MailAccounts::accountFolders(b.root).isEmpty());
}

// If prefs.js ends too early, an account that is still set up could look removed, so nothing may
// be labelled from such a file.
TEST(MailAccountsAnnotate, AHalfWrittenPrefsFileLabelsNothingAndKeepsTheCache)
{
    ThunderbirdHome whole;
    test::TreeBuilder b(whole.home);
    whole.fill(b);
    b.finish();
    ASSERT_EQ(MailAccounts::annotate(b.root, b.tree).size(), 1);

    QByteArray truncated = ThunderbirdHome::fullPrefs();
    // The cut falls just before server3's directory. account3 is still listed and still has its
    // server, but the folder is unknown, and that gap shows the file is incomplete.
    truncated.truncate(truncated.indexOf("user_pref(\"mail.server.server3.directory-rel\""));
    test::writeFile(whole.profile + QStringLiteral("/prefs.js"), truncated);
    // A fresh tree, because the nodes of the first one already carry titles.
    test::TreeBuilder again(whole.home);
    whole.fill(again);
    again.finish();
    EXPECT_TRUE(MailAccounts::annotate(again.root, again.tree).isEmpty());
    FileNode* old = again.find(whole.profile.mid(whole.home.size() + 1) + QStringLiteral("/ImapMail/imap.old.example"));
    EXPECT_FALSE(old->hasDisplayTitle());
    EXPECT_TRUE(MailAccounts::isLeftover(old->path()));  // the earlier scan's knowledge stays
}

TEST(MailAccountsAnnotate, AScanOfOneMailFolderAndAProfileThatKnowsNone)
{
    ThunderbirdHome tb;
    // The tree starts inside the profile, so annotate() has to recognise the accounts although
    // neither the profile nor its settings are in the tree.
    test::TreeBuilder imap(tb.profile + QStringLiteral("/ImapMail"));
    imap.file(QStringLiteral("imap.corp.example/INBOX"), 5);
    imap.file(QStringLiteral("imap.old.example/INBOX"), 5);
    imap.finish();
    EXPECT_EQ(MailAccounts::annotate(imap.root, imap.tree).size(), 1);

    // The one account left keeps its mail outside the scanned folder, given as an absolute
    // directory.
    test::writeFile(tb.profile + QStringLiteral("/prefs.js"),
                    "user_pref(\"mail.accountmanager.accounts\", \"account9\");\n"
                    "user_pref(\"mail.account.account9.server\", \"server9\");\n"
                    "user_pref(\"mail.server.server9.directory\", \"/elsewhere/x\");\n");
    test::TreeBuilder none(tb.profile + QStringLiteral("/ImapMail"));
    none.file(QStringLiteral("imap.old.example/INBOX"), 5);
    none.finish();
    // No folder matched: nothing proves the others removed.
    EXPECT_TRUE(MailAccounts::annotate(none.root, none.tree).isEmpty());
    EXPECT_FALSE(none.find(QStringLiteral("imap.old.example"))->hasDisplayTitle());
}

// These answers come from the path alone: no tree is built, the mail files don't exist, and
// imap.gmail.com doesn't appear in the prefs.
TEST(MailAccountsMailbox, SbdComponentsNameTheMailbox)
{
    ThunderbirdHome tb;
    const QString acct = tb.profile + QStringLiteral("/ImapMail/imap.gmail.com");
    struct Row {
        QString path;
        std::optional<QString> name;
        std::optional<MailAccounts::Kind> kind;
    };
    // A ".sbd" part becomes the parent's name, so "[Gmail].sbd/Trash" reads "[Gmail]/Trash", and a
    // ".msf" ending is dropped. A path that goes deeper, like "Junk E-mail/cur/1", still gives the
    // mailbox above it. The account folder itself and a path outside a profile give no mailbox.
    const Row rows[] = {
        {acct, std::nullopt, std::nullopt},
        {acct + QStringLiteral("/INBOX"), QStringLiteral("INBOX"), std::nullopt},
        {acct + QStringLiteral("/INBOX.msf"), QStringLiteral("INBOX"), std::nullopt},
        {acct + QStringLiteral("/[Gmail].sbd/Trash"), QStringLiteral("[Gmail]/Trash"), MailAccounts::Kind::Trash},
        {acct + QStringLiteral("/[Gmail].sbd/Spam.msf"), QStringLiteral("[Gmail]/Spam"), MailAccounts::Kind::Junk},
        {acct + QStringLiteral("/Junk E-mail/cur/1"), QStringLiteral("Junk E-mail"), MailAccounts::Kind::Junk},
        {acct + QStringLiteral("/Archive"), QStringLiteral("Archive"), std::nullopt},
        {acct + QStringLiteral("/Papierkorb"), QStringLiteral("Papierkorb"), MailAccounts::Kind::Trash},
        {tb.home + QStringLiteral("/Mail/INBOX"), std::nullopt, std::nullopt},
    };
    for (const Row& r : rows) {
        const auto box = MailAccounts::mailbox(r.path);
        // Turns the result into an optional name, so that a missing mailbox can be compared with
        // an empty expectation.
        EXPECT_EQ(box ? std::optional<QString>(box->name) : std::nullopt, r.name) << r.path.toStdString();
        if (box) {
            EXPECT_EQ(box->account, acct);
            EXPECT_EQ(MailAccounts::kind(*box), r.kind) << r.path.toStdString();
        }
    }
}

TEST(MailAccountsShow, StartsThunderbirdOnTheProfileWithAnArgumentList)
{
    ThunderbirdHome tb;
    QString program;
    QStringList args;
    // The launcher is replaced by a lambda that records the command, so no program starts. It
    // reports success, yet show() is expected to return false: its result is not simply the
    // launcher's.
    const bool shown = MailAccounts::show({tb.profile + QStringLiteral("/ImapMail/x"), QStringLiteral("Trash")},
                                          [&](const QString& p, const QStringList& a) {
                                              program = p;
                                              args = a;
                                              return true;
                                          });
    EXPECT_FALSE(shown);
    EXPECT_EQ(program, QStringLiteral("thunderbird"));
    // The profile is given by its name from profiles.ini, not by its folder. Separate arguments
    // need no quoting if a name contains spaces.
    EXPECT_EQ(args, (QStringList{QStringLiteral("-P"), QStringLiteral("default-release"), QStringLiteral("-mail")}));
}

TEST(MailAccountsDebug, SixKeyedLines)
{
    ThunderbirdHome tb;
    const QStringList lines = MailAccounts::debug().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6);
    // The order of the keys is fixed but their values are left open, except for the rows, which
    // must be three for this fixture.
    const QStringList keys{"open=", "prepare=", "rows=", "loaded=", "ids=", "folders="};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(lines[i].startsWith(keys[i])) << lines[i].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("rows=3"));
}

}  // namespace
