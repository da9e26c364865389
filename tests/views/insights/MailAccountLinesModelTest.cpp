/*
 * Writes a small Thunderbird profile into the test home, builds a matching tree of mail folders
 * and checks the account lines made from it. The profile files and the finished tree must both be
 * there before MailAccounts::annotate() joins them, so the fixture does all of this in its
 * constructor. The tests then differ only in the list of folder sizes they pass in.
 */
#include "views/insights/MailAccountLinesModel.h"

#include "model/insights/MailAccounts.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

struct MailLinesFixture {
    QString home = test::home();
    QString rel = QStringLiteral(".thunderbird/p.default/ImapMail/");
    test::TreeBuilder b{home};

    explicit MailLinesFixture(const QList<int64_t>& sizes)
    {
        test::writeFile(home + QStringLiteral("/.thunderbird/profiles.ini"),
                        "[Profile0]\nName=default\nIsRelative=1\nPath=p.default\n");
        // Only acct0 is set up here. Each further folder has no account in the preferences and so
        // counts as a removed one.
        QByteArray prefs = "user_pref(\"mail.accountmanager.accounts\", \"account0\");\n"
                           "user_pref(\"mail.account.account0.server\", \"server0\");\n"
                           "user_pref(\"mail.server.server0.directory-rel\", \"[ProfD]ImapMail/acct0\");\n"
                           "user_pref(\"mail.server.server0.name\", \"Google\");\n"
                           "user_pref(\"mail.server.server0.userName\", \"jo@gmail.com\");\n";
        test::writeFile(home + QStringLiteral("/.thunderbird/p.default/prefs.js"), prefs);
        for (int i = 0; i < sizes.size(); ++i)
            b.file(rel + QStringLiteral("acct%1/INBOX").arg(i), sizes[i], 1'680'000'000);  // March 2023
        b.file(QStringLiteral("Documents/x"), 1);
        b.finish();
        // The folders get their own date by hand once the tree is finished, so that they too say
        // March 2023.
        for (int i = 0; i < sizes.size(); ++i)
            b.find(rel + QStringLiteral("acct%1").arg(i))->mtime = 1'680'000'000;
        MailAccounts::annotate(b.root, b.tree);
    }
    // The path ends in a slash, which is cut off to look up the folder itself.
    FileNode* imap() const { return b.find(rel.chopped(1)); }
};

TEST(MailAccountLines, FourBigAccountsLargestFirstWithTheirState)
{
    // Five of these reach 50,000,000 bytes, but only four lines come back: the 60,000,000 one
    // falls to the limit on lines, the 40,000,000 one is too small anyway.
    MailLinesFixture f({3'000'000'000, 2'000'000'000, 900'000'000, 120'000'000, 60'000'000, 40'000'000});
    const auto lines = mailAccountLines(f.imap(), QLocale(QLocale::English));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].title, QStringLiteral("Google · jo@gmail.com"));
    EXPECT_EQ(lines[0].symbol, QStringLiteral("envelope"));
    EXPECT_TRUE(lines[0].details.endsWith(QStringLiteral(" · last changed March 2023")));
    EXPECT_EQ(lines[1].title, QStringLiteral("Removed Thunderbird account"));
    EXPECT_EQ(lines[1].symbol, QStringLiteral("envelope.badge"));
    EXPECT_TRUE(lines[1].details.endsWith(QStringLiteral("March 2023 · no longer set up")));
    EXPECT_TRUE(lines[1].details.startsWith(QStringLiteral("· ")));
}

TEST(MailAccountLines, SizeThresholdPlacesAndLocale)
{
    MailLinesFixture f({60'000'000, 50'000'000, 49'999'999});
    // Exactly 50,000,000 still gets a line; one byte less does not.
    EXPECT_EQ(mailAccountLines(f.imap()).size(), 2);
    EXPECT_TRUE(mailAccountLines(f.b.find(QStringLiteral("Documents"))).isEmpty());
    // Asked about a file inside an account, the function answers with the line of the account
    // folder around it.
    const auto inside = mailAccountLines(f.b.find(f.rel + QStringLiteral("acct1/INBOX")));
    ASSERT_EQ(inside.size(), 1);
    EXPECT_EQ(inside[0].folder, f.b.find(f.rel + QStringLiteral("acct1")));
    EXPECT_EQ(mailAccountMonth(1'680'000'000, QLocale(QLocale::German)), QStringLiteral("März 2023"));
}

}  // namespace
