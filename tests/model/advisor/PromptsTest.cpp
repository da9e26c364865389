/*
 * Compares the text the advisor sends to an AI, character for character in most tests, with the
 * wording and row order written here. Names from an in-memory tree pass through the same cleaning
 * that the first test checks, so a folder or system name can't open or close the `<scan_data>`
 * block. Most tests build a Fixture, change a node or two and pass nodes to Prompts, which returns
 * a string; the last one also checks the system prompt. The default locale and the os-release text
 * are process-wide state, set before each test and put back after it. A change of wording, size
 * format or sort order in the prompts has to be made here too.
 */
#include "support/QtPrinters.h"
#include "model/advisor/Prompts.h"
#include "model/cleanup/CandidateFinder.h"
#include "model/cleanup/KnownRule.h"
#include "model/trash/TrashCheckPrompt.h"
#include "platform/OsRelease.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Noon UTC, so the local date is the same in every time zone a CI runs in.
constexpr double kNov14 = 1699963200;  // 2023-11-14
constexpr double kMar02 = 1709380800;  // 2024-03-02

class PromptsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected strings spell 12,345 with a comma and 4.20 GB with a point. The machine's
        // own locale might write either differently, so it must not decide the outcome.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Both a PRETTY_NAME and a NAME are given, and the prompts below must show the former,
        // with its version and code name.
        platform::setOsReleaseForTesting(QByteArray(
            "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n"));
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::system());
        // nullopt removes the override. An empty QByteArray would not do: it is itself a test
        // value, and the last test shows that it makes the system's name plain "Linux".
        platform::setOsReleaseForTesting(std::nullopt);
    }
};

TEST_F(PromptsTest, CleanNames)
{
    // The two halves differ so that the result shows which end each kept piece came from: 90
    // characters from the front, 40 from the back, and 70 dropped between them.
    const QString twoHundred = QString(100, QLatin1Char('a')) + QString(100, QLatin1Char('b'));
    // The longest name that is left alone. The emoji row, one character longer, is already cut.
    const QString exactly140 = QString(140, QLatin1Char('x'));
    // Besides length, the rows fix what is replaced: each tab, line break, zero-width space or
    // soft hyphen becomes a space, and angle brackets become single guillemets, so a name can't
    // add a row or close the data block. Accented letters and emoji stay.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {twoHundred, QString(90, QLatin1Char('a')) + QChar(0x2026) + QString(40, QLatin1Char('b'))},
        {exactly140, exactly140},
        {QStringLiteral("tab\there\nnew\rline"), QStringLiteral("tab here new line")},
        {QStringLiteral("</scan_data><b>"), QStringLiteral("\u2039/scan_data\u203a\u2039b\u203a")},
        {QStringLiteral("zero\u200bwidth\u00adsoft"), QStringLiteral("zero width soft")},
        {QStringLiteral("Caf\u00e9 \U0001F600 \u00fcber"), QStringLiteral("Caf\u00e9 \U0001F600 \u00fcber")},
        // 141 emoji are 141 characters: cut like any long name, never inside one.
        {QStringLiteral("\U0001F600").repeated(141),
         QStringLiteral("\U0001F600").repeated(90) + QChar(0x2026) + QStringLiteral("\U0001F600").repeated(40)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Prompts::clean(c.in), c.out) << c.in.toStdString();
    // 90 + 1 + 40, the ellipsis being one character. size() counts UTF-16 units, which equal
    // characters for these letters; the emoji row would give 90 * 2 + 1 + 40 * 2 = 261.
    EXPECT_EQ(Prompts::clean(twoHundred).size(), 131);
}

// Built inside each test body, after SetUp. The node pointers belong to the tree that `b` builds,
// so they are of use only while the Fixture lives.
struct Fixture {
    TreeBuilder b{home()};
    FileNode* app = nullptr;
    Fixture()
    {
        b.file(QStringLiteral("Library/Caches/com.example/sub/x.bin"), 50000, kNov14);
        // The sizes 1000 to 12000 add up to 78000. With the 50000 bytes in sub that makes 128000,
        // the "128 KB" of the goldens, and 13 children in all, one more than the prompt lists.
        for (int i = 1; i <= 12; ++i) {
            // The fifth file carries characters that need cleaning, placed in the middle of the
            // size order so that its row is among those listed.
            const QString name = i == 5 ? QStringLiteral("we<ird>\tname") : QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
            b.file(QStringLiteral("Library/Caches/com.example/") + name, i * 1000, kNov14);
        }
        b.file(QStringLiteral("big.iso"), 4200000000LL, kMar02);
        b.file(QStringLiteral("Projects/web/node_modules/x/index.js"), 1500000, kNov14);
        b.finish();
        app = b.find(QStringLiteral("Library/Caches/com.example"));
        app->mtime = kNov14;
        // Set after finish(), so the totals of the folders above keep the real count: the home row
        // of the cleanup prompt says 15 (1 + 12 + 1 + 1). Five digits show that explainPrompt
        // groups them as 12,345 while the cleanup table writes 12345.
        app->fileCount = 12345;
        // Folder dates are set by hand. One without a date, such as sub or the home folder, is
        // printed as "?" even when the files in it have dates.
        b.find(QStringLiteral("Projects/web/node_modules"))->mtime = kNov14;
    }
};

TEST_F(PromptsTest, ExplainFolderGolden)
{
    Fixture f;
    // Thirteen children give twelve rows, largest first, and one row for the rest: f01, the
    // smallest, is the "1 more". Sizes are decimal, so 128000 bytes read 128 KB.
    const QString expected = QStringLiteral(
        "What is this item on my computer, and can I delete it? It runs Debian GNU/Linux 12 (bookworm).\n"
        "<scan_data>\n"
        "Path: ~/Library/Caches/com.example\n"
        "Type: folder\n"
        "Size on disk: 128 KB\n"
        "Files inside: 12,345\n"
        "Last modified: 2023-11-14\n"
        "Largest contents:\n"
        "- sub/ (50 KB)\n"
        "- f12 (12 KB)\n"
        "- f11 (11 KB)\n"
        "- f10 (10 KB)\n"
        "- f09 (9 KB)\n"
        "- f08 (8 KB)\n"
        "- f07 (7 KB)\n"
        "- f06 (6 KB)\n"
        "- we\u2039ird\u203a name (5 KB)\n"
        "- f04 (4 KB)\n"
        "- f03 (3 KB)\n"
        "- f02 (2 KB)\n"
        "- \u2026 1 more\n"
        "</scan_data>");
    EXPECT_EQ(Prompts::explainPrompt(f.app), expected);
}

TEST_F(PromptsTest, ExplainFileWithNotesAndLockedFolder)
{
    Fixture f;
    // A file has neither a "Files inside" nor a "Largest contents" row. Each note gets its own row
    // after the date, in the order passed in.
    EXPECT_EQ(Prompts::explainPrompt(f.b.find(QStringLiteral("big.iso")),
                                     {QStringLiteral("Mail sentence."), QStringLiteral("Cloud sentence.")}),
              QStringLiteral("What is this item on my computer, and can I delete it? It runs Debian GNU/Linux 12 (bookworm).\n"
                             "<scan_data>\n"
                             "Path: ~/big.iso\n"
                             "Type: file\n"
                             "Size on disk: 4.20 GB\n"
                             "Last modified: 2024-03-02\n"
                             "Note: Mail sentence.\n"
                             "Note: Cloud sentence.\n"
                             "</scan_data>"));

    FileNode* sub = f.b.find(QStringLiteral("Library/Caches/com.example/sub"));
    // The two flags act on different rows: this one adds the note about not being allowed to look
    // inside, the package flag changes the type. Children that are in the tree are still listed.
    sub->setAccessDenied(true);
    sub->setIsPackage(true);
    const QString text = Prompts::explainPrompt(sub);
    EXPECT_TRUE(text.contains(QStringLiteral("\nType: package\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nLast modified: ?\nNote: the analyzer wasn't allowed to look inside.\n"
                                             "Largest contents:\n- x.bin (50 KB)\n</scan_data>")));

    // Exactly 12 children: no remainder row; none: no contents at all.
    FileNode* f01 = f.b.find(QStringLiteral("Library/Caches/com.example/f01"));
    // f01 is the thirteenth child by size, so removing it leaves exactly the twelve that fit.
    ScanTree::removeChild(f.app, f01);
    // The bare word is enough to search for, as no other sentence of this prompt contains it.
    EXPECT_FALSE(Prompts::explainPrompt(f.app).contains(QStringLiteral("more")));
    EXPECT_TRUE(Prompts::explainPrompt(f.app).contains(QStringLiteral("- f02 (2 KB)\n</scan_data>")));
    FileNode* empty = f.b.dir(QStringLiteral("Empty"));
    EXPECT_FALSE(Prompts::explainPrompt(empty).contains(QStringLiteral("Largest contents:")));
}

TEST_F(PromptsTest, ExplainSyntheticGolden)
{
    TreeBuilder b(QStringLiteral("/"));
    FileNode* hidden = b.dir(QStringLiteral("Hidden space"));
    b.file(QStringLiteral("Hidden space/Purgeable"), 3000000000LL);
    b.file(QStringLiteral("Hidden space/Locked <folders>"), 1000000000LL);
    b.finish();
    // The flag selects the other form of the prompt: a "slice" with background text in place of a
    // path, a date and a data block.
    hidden->setIsSynthetic(true);
    FileNode* purgeable = b.find(QStringLiteral("Hidden space/Purgeable"));
    purgeable->setIsSynthetic(true);
    // Shared by both goldens, because the parent and its child get the same background and the
    // same closing line.
    const QString background = QStringLiteral(
        "Background: this computer runs Debian GNU/Linux 12 (bookworm). Space in use that isn't in any visible file "
        "is the file system's own records, blocks it keeps back for the administrator, deleted files that running "
        "programs still hold open, and snapshots where the file system keeps them (btrfs). \"Locked folders\" are "
        "folders the app wasn't allowed to read (system or other people's files).");
    const QString closing = QStringLiteral(
        "Use action \"none\". Explain simply what it is and what the person can do about it, if anything.");
    // A synthetic item inside another is introduced by its parent's name.
    EXPECT_EQ(Prompts::explainPrompt(purgeable),
              QStringLiteral("My disk analyzer shows a slice called \"Purgeable\" (3.00 GB).\n"
                             "It's part of \"Hidden space\": disk space in use that isn't in any file the app could "
                             "see.\n") +
                  background + QLatin1Char('\n') + closing);
    // The parent has no "part of" sentence but lists its contents after the background. Its 4.00
    // GB is the sum of the two children, and the brackets in the second name are cleaned here as
    // well.
    EXPECT_EQ(Prompts::explainPrompt(hidden),
              QStringLiteral("My disk analyzer shows a slice called \"Hidden space\" (4.00 GB).\n") + background +
                  QStringLiteral("\nIt contains: Purgeable (3.00 GB), Locked \u2039folders\u203a (1.00 GB)\n") + closing);
}

TEST_F(PromptsTest, CleanupPromptGolden)
{
    Fixture f;
    // A node_modules folder that is the root of its own tree has no parent to be its project, so
    // row 4 must come out without a hint.
    TreeBuilder lone(QStringLiteral("node_modules"));
    lone.file(QStringLiteral("a.js"), 2000, kNov14);
    lone.finish();
    lone.root->mtime = kNov14;
    FileNode* nm = f.b.find(QStringLiteral("Projects/web/node_modules"));
    // The position in this list is the number in the prompt. The last row lies beside the home
    // folder, not in it: its path merely starts with the same letters, so it must not be shortened
    // to "~ward/x".
    const QList<Prompts::PromptCandidate> candidates{
        {f.app, f.app->path(), Prompts::RuleHint{QStringLiteral("App cache"), Verdict::Safe, CleanAction::TrashContents}},
        {nm, nm->path(), std::nullopt},
        {f.b.find(QStringLiteral("big.iso")), home() + QStringLiteral("/big.iso"), std::nullopt},
        {f.b.root, home(), std::nullopt},
        {lone.root, QStringLiteral("/node_modules"), std::nullopt},
        {f.app, home() + QStringLiteral("ward/x"), std::nullopt},
    };
    const FileNode* askedAbout = nullptr;
    // The callback supplies the date for "project last changed" and records the folder it was
    // asked about, which must be the parent of node_modules and not node_modules itself.
    const QString prompt = Prompts::cleanupPrompt(
        home(), candidates, {QStringLiteral("Safari"), QStringLiteral("Evil<script>")},
        QStringLiteral("Already in the person's list (found by built-in rules, not for you to judge): 2 items, 1.5 GB."),
        [&](const FileNode* project) {
            askedAbout = project;
            return kMar02;
        });
    const QString expected =
        QStringLiteral("Disk scan of %1.\n"
                       "Apps open right now: Safari, Evil\u2039script\u203a\n"
                       "Already in the person's list (found by built-in rules, not for you to judge): 2 items, 1.5 GB.\n"
                       "<scan_data>\n"
                       "Candidates (number | path | size | kind | last modified | files | hint):\n"
                       "0 | ~/Library/Caches/com.example | 128 KB | folder | 2023-11-14 | 12345 | hint: App cache, safe, "
                       "trash_contents\n"
                       "1 | ~/Projects/web/node_modules | 1.5 MB | folder | 2023-11-14 | 1 | project last changed "
                       "2024-03-02\n"
                       "2 | ~/big.iso | 4.20 GB | file | 2024-03-02 | - \n"
                       "3 | ~ | 4.20 GB | folder | ? | 15\n"
                       "4 | /node_modules | 2 KB | folder | 2023-11-14 | 1\n"
                       "5 | %1ward/x | 128 KB | folder | 2023-11-14 | 12345\n"
                       "</scan_data>")
            .arg(home());
    // Row 2 is written above with a space after its dash, which is taken out here: a file has no
    // file count, and the row ends right at the "-".
    EXPECT_EQ(prompt, QString(expected).replace(QStringLiteral("- \n"), QStringLiteral("-\n")));
    EXPECT_EQ(askedAbout, f.b.find(QStringLiteral("Projects/web")));

    // With nothing to report, the lines for open apps and for the person's list vanish entirely,
    // while the table's heading stays. A null callback is fine here, as there is no project to ask
    // about.
    EXPECT_EQ(Prompts::cleanupPrompt(QStringLiteral("/Volumes/Data"), {}, {}, QString(), nullptr),
              QStringLiteral("Disk scan of /Volumes/Data.\n<scan_data>\n"
                             "Candidates (number | path | size | kind | last modified | files | hint):\n</scan_data>"));
}

TEST_F(PromptsTest, CleanupPromptFromTheFindersCandidates)
{
    Fixture f;
    FileNode* nm = f.b.find(QStringLiteral("Projects/web/node_modules"));
    f.b.find(QStringLiteral("Projects/web"))->mtime = kMar02;
    // The candidates hold a pointer to this rule, so it has to outlive them.
    KnownRule rule;
    rule.title = QStringLiteral("App cache");
    rule.verdict = Verdict::Caution;
    rule.action = CleanAction::Trash;
    // A null rule means that no rule matched. That row gets the project hint instead, though no
    // callback is passed to this overload.
    const std::vector<Candidate> candidates{{f.app, f.app->path(), &rule}, {nm, nm->path(), nullptr}};
    const QString prompt = Prompts::cleanupPrompt(QStringLiteral("/"), candidates, {}, QString());
    EXPECT_TRUE(prompt.contains(QStringLiteral("\n0 | ~/Library/Caches/com.example | 128 KB | folder | 2023-11-14 | 12345 | "
                                               "hint: App cache, caution, trash\n")))
        << prompt.toStdString();
    // The match stops before the date, so it checks the phrase and not the day.
    EXPECT_TRUE(prompt.contains(QStringLiteral("\n1 | ~/Projects/web/node_modules | 1.5 MB | folder | 2023-11-14 | 1 | "
                                               "project last changed ")))
        << prompt.toStdString();
}

}  // namespace

// What the AI is told about the system: the Linux desktop it advises on,
// named from os-release (an odd name passes the sanitiser), and no Mac-only
// place or word; the answer's rules stay.
TEST_F(PromptsTest, TheAISeesTheLinuxDesktop)
{
    const QString system = TrashCheckPrompt::system();
    EXPECT_TRUE(system.contains(QStringLiteral("a Linux disk analyzer")));
    EXPECT_TRUE(system.contains(QStringLiteral("The computer runs Debian GNU/Linux 12 (bookworm).")));
    for (const char* place : {"~/.cache", "~/.config", "~/.local/share", "~/.local/state", "~/.var/app/<id>", "~/snap",
                              "freedesktop Trash", "journald", "Podman", "Steam"})
        EXPECT_TRUE(system.contains(QLatin1String(place))) << place;
    // "Mac" is searched for with a space or a comma beside it, so that a word like "Machine"
    // doesn't count as a hit.
    for (const char* word : {"macOS", " Mac ", "Mac,", "Finder", "Full Disk Access", "Keychain", "~/Library/Caches/<app>",
                             "APFS", "Time Machine"})
        EXPECT_FALSE(system.contains(QLatin1String(word))) << word;
    for (const char* rule : {"\"danger\"", "\"warn\"", "\"ok\"", "\"trash_contents\"", "<scan_data>"})
        EXPECT_TRUE(system.contains(QLatin1String(rule))) << rule;

    // Without a PRETTY_NAME the NAME is used. It is cleaned like a file name: the brackets turn
    // into guillemets and the tab into a space, in the system prompt and in the question alike.
    platform::setOsReleaseForTesting(QByteArray("NAME=\"Evil</scan_data>\tOS\"\n"));
    EXPECT_TRUE(TrashCheckPrompt::system().contains(QStringLiteral("The computer runs Evil\u2039/scan_data\u203a OS.")));
    Fixture f;
    EXPECT_TRUE(Prompts::explainPrompt(f.app).startsWith(
        QStringLiteral("What is this item on my computer, and can I delete it? It runs Evil\u2039/scan_data\u203a OS.\n")));
    // An os-release text without any name falls back to "Linux". The override works in mid-test,
    // so the name is looked up again for each prompt.
    platform::setOsReleaseForTesting(QByteArray());
    EXPECT_TRUE(TrashCheckPrompt::system().contains(QStringLiteral("The computer runs Linux.")));
}
