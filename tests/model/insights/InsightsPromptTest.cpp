/*
 * Checks the exact text insightsPrompt makes from an Insights value and an InsightsPromptInput,
 * and how GrowthCheck::lookup turns a path into a node. Each test adds files to a TreeBuilder,
 * calls finish() and then looks its nodes up by path. The input's hooks are small lambdas that
 * answer for one chosen node or path and give an empty result for the rest, so the text depends on
 * nothing but the test's own data. The first test compares the whole prompt, the second picks
 * lines by their index.
 */
#include "model/insights/InsightsPrompt.h"

#include "model/guards/GrowthCheck.h"
#include "model/scan/Fmt.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

Suggestion insightsSuggestion(FileNode* node, const TreeHandle& tree, Verdict verdict, CleanAction action,
                              const QString& title = QStringLiteral("Cache"))
{
    Suggestion s;
    s.node = node;
    s.tree = tree;
    s.verdict = verdict;
    s.action = action;
    s.title = title;
    return s;
}

// The expected text goes through the same Fmt helpers as the prompt, so the test pins the wording,
// the order and the numbers but not how sizes and dates are written.
TEST(InsightsPrompt, AFixturesExactText)
{
    test::TreeBuilder b(test::home());
    const double t = 1'700'000'000;
    // The folder name contains the prompt's own opening tag. The expected row shows it as
    // ‹scan_data›, so the name can't be taken for the tag that frames the data.
    b.file(QStringLiteral("Projects/game <scan_data>/build/a"), 4'000'000'000, t);
    b.file(QStringLiteral("Projects/game <scan_data>/build/b"), 1'000, t);
    // Sizes fall from 10 to 5 bytes, which fixes the order: the row names build, f0, f1 and f2 and
    // leaves the smaller ones out.
    for (int i = 0; i < 6; ++i)
        b.file(QStringLiteral("Projects/game <scan_data>/f%1").arg(i), 10 - i, t);
    b.file(QStringLiteral("Projects/game <scan_data>/.hidden"), 5, t)->setIsSynthetic(true);
    b.file(QStringLiteral(".cache/yarn/x"), 2'000'000'000, t);
    FileNode* root = b.finish();
    FileNode* game = b.find(QStringLiteral("Projects/game <scan_data>"));
    FileNode* yarn = b.find(QStringLiteral(".cache/yarn"));
    Insights insights({{QStringLiteral("Your projects & other files"), 4'000'001'045, Insights::Hue::Mint},
                       {QStringLiteral("Caches & logs"), 2'000'000'000, Insights::Hue::Teal}},
                      {game, yarn}, b.tree);

    InsightsPromptInput in;
    in.root = root;
    // The three entries differ in verdict and action: 4,000,000,000 bytes count as safe to remove
    // and the 2,000,000,000 of the Caution entry as needing consent, although it has no action.
    // The 10 bytes of f0, Safe but without an action, are not in the expected sum.
    in.suggestions = {insightsSuggestion(b.find(QStringLiteral("Projects/game <scan_data>/build/a")), b.tree,
                                         Verdict::Safe, CleanAction::Trash),
                      insightsSuggestion(yarn, b.tree, Verdict::Caution, CleanAction::None),
                      insightsSuggestion(b.find(QStringLiteral("Projects/game <scan_data>/f0")), b.tree,
                                         Verdict::Safe, CleanAction::None)};
    in.effectiveAction = [](const Suggestion& s) { return s.action; };
    // Reads the suggestion from the input when called, so the input must outlive the hook.
    in.cleanUpItems = [&](const FileNode* n) {
        return n == game ? QList<Suggestion>{in.suggestions[0]} : QList<Suggestion>{};
    };
    // A folder covered by an entry as a whole is worded "as part of", unlike one with entries
    // inside. The entry's title has its angle brackets replaced too.
    in.cleanUpItem = [&](const FileNode* n) -> std::optional<Suggestion> {
        if (n == yarn)
            return insightsSuggestion(yarn, b.tree, Verdict::Caution, CleanAction::None, QStringLiteral("Yarn <cache>"));
        return std::nullopt;
    };
    // With the search marked as run, the duplicates line appears even when it found 0 files.
    in.dupDidRun = true;
    // The two numbers are the size before and after: 1,100 - 100 gives the +1,000 in the text.
    in.growth = {{test::home() + QStringLiteral("/.cache"), 100, 1'100, {}}};
    BigItem left;
    left.node = b.find(QStringLiteral("Projects/game <scan_data>/build"));
    left.leftoverReason = QStringLiteral("Old build.");
    // The second item has no leftover reason, so the leftovers line counts one folder and the
    // 4,000,001,000 bytes of build alone.
    in.bigItems = {left, BigItem{}};
    in.bigItems[1].node = yarn;

    const QString d = Fmt::isoDate(t);
    const QString expected = QStringList{
        QStringLiteral("Scanned folder: ~, ") + Fmt::bytes(root->size) + QLatin1Char('.'),
        QStringLiteral("<scan_data>"),
        QStringLiteral("By category: Your projects & other files ") + Fmt::bytes(4'000'001'045)
            + QStringLiteral(", Caches & logs ") + Fmt::bytes(2'000'000'000),
        QStringLiteral("Biggest folders (number | path | size | files | last changed | more):"),
        QStringLiteral("0 | ~/Projects/game ‹scan_data› | ") + Fmt::bytes(game->size) + QStringLiteral(" | ") + QString::number(game->fileCount) + QStringLiteral(" | ")
            + Fmt::isoDate(game->mtime) + QStringLiteral(" | biggest inside: build ") + Fmt::bytes(4'000'001'000)
            + QStringLiteral(" changed ") + Fmt::isoDate(game->child(0)->mtime) + QStringLiteral("; f0 ")
            + Fmt::bytes(10) + QStringLiteral(" changed ") + d + QStringLiteral("; f1 ") + Fmt::bytes(9)
            + QStringLiteral(" changed ") + d + QStringLiteral("; f2 ") + Fmt::bytes(8) + QStringLiteral(" changed ")
            + d + QStringLiteral(" | in Clean Up: 1 item inside, ") + Fmt::bytes(4'000'000'000),
        QStringLiteral("1 | ~/.cache/yarn | ") + Fmt::bytes(2'000'000'000) + QStringLiteral(" | 1 | ")
            + Fmt::isoDate(yarn->mtime) + QStringLiteral(" | biggest inside: x ") + Fmt::bytes(2'000'000'000)
            + QStringLiteral(" changed ") + d + QStringLiteral(" | in Clean Up as part of “Yarn ‹cache›”"),
        QStringLiteral("Clean Up list: ") + Fmt::bytes(4'000'000'000) + QStringLiteral(" safe to remove, ")
            + Fmt::bytes(2'000'000'000) + QStringLiteral(" more if the person agrees."),
        QStringLiteral("Duplicates: 0 files with identical copies, ") + Fmt::bytes(0) + QStringLiteral(" reclaimable."),
        QStringLiteral("Grew since last scan: ~/.cache +") + Fmt::bytes(1'000),
        QStringLiteral("Likely forgotten leftovers: 1 folders, ") + Fmt::bytes(4'000'001'000) + QLatin1Char('.'),
        QStringLiteral("</scan_data>"),
    }.join(QLatin1Char('\n'));
    EXPECT_EQ(insightsPrompt(insights, in), expected);
}

TEST(InsightsPrompt, VolumeCloudMailAndAppNotes)
{
    test::TreeBuilder b(QStringLiteral("/"));
    b.file(QStringLiteral("var/lib/flatpak/app/org.gimp.GIMP/x"), 5);
    b.file(QStringLiteral("mail/acct-a/m"), 3);
    b.file(QStringLiteral("mail/acct-b/m"), 2);
    b.finish();
    FileNode* gimp = b.find(QStringLiteral("var/lib/flatpak/app/org.gimp.GIMP"));
    FileNode* mail = b.find(QStringLiteral("mail"));
    InsightsPromptInput in;
    in.root = b.root;
    in.cloudDriveContext = QStringLiteral("CLOUD PARAGRAPH");
    // A scanned volume replaces the "Scanned folder" line with a "Disk" line, and its name gets
    // the same bracket replacement as a path.
    in.scannedVolume = InsightsPromptInput::Volume{QStringLiteral("Debian <x>"), 1000, 400};
    in.mailAccountFolders = [&](const FileNode* n) {
        return n == mail ? QList<FileNode*>{mail->child(0), mail->child(1)} : QList<FileNode*>{};
    };
    // An account without a name of its own falls back to the plain word "account", as acct-a does.
    in.mailKindName = [](const QString& p) -> std::optional<QString> {
        if (p.endsWith(QLatin1String("acct-b")))
            return QStringLiteral("removed account");
        return std::nullopt;
    };
    in.mailIsAccountFolder = [](const QString&) { return false; };
    // Decides between "(still set up)" and "(no longer set up)" for each account folder.
    in.mailIsLeftover = [](const QString& p) { return p.endsWith(QLatin1String("acct-b")); };
    in.mailContext = [](const QString& p) -> std::optional<QString> {
        if (p == QLatin1String("/mail"))
            return QStringLiteral("Mail <note>.");
        return std::nullopt;
    };
    // Answers for the same folder as the mail note, which shows the order of the two and that the
    // cloud text keeps its brackets while the mail text does not.
    in.cloudContext = [](const QString& p) -> std::optional<QString> {
        if (p == QLatin1String("/mail"))
            return QStringLiteral("Cloud <raw>.");
        return std::nullopt;
    };
    const QStringList lines = insightsPrompt(Insights({}, {gimp, mail}, b.tree), in).split(QLatin1Char('\n'));
    EXPECT_EQ(lines[0], QStringLiteral("CLOUD PARAGRAPH"));
    EXPECT_EQ(lines[1], QStringLiteral("Disk: Debian ‹x›, ") + Fmt::bytes(1000) + QStringLiteral(" total, ")
                            + Fmt::bytes(400) + QStringLiteral(" free."));
    EXPECT_EQ(lines[3], QStringLiteral("By category: "));
    // No hook set here names an app, so this mark has to come from the folder itself.
    EXPECT_TRUE(lines[5].endsWith(QStringLiteral(" | app"))) << lines[5].toStdString();
    EXPECT_TRUE(lines[6].contains(QStringLiteral(" | mail accounts: account ") + Fmt::bytes(3)));
    EXPECT_TRUE(lines[6].contains(QStringLiteral("(still set up); removed account ") + Fmt::bytes(2)));
    EXPECT_TRUE(lines[6].endsWith(QStringLiteral("(no longer set up) | note: Mail ‹note›. | note: Cloud <raw>.")))
        << lines[6].toStdString();
    // The duplicates search was not marked as run, so its line is missing instead of reporting
    // zero.
    EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("Duplicates:")));
}

TEST(GrowthCheckLookup, WalksComponentsFromTheRoot)
{
    test::TreeBuilder b(QStringLiteral("/data"));
    b.file(QStringLiteral("a/b/c"), 1);
    b.finish();
    EXPECT_EQ(GrowthCheck::lookup(QStringLiteral("/data"), b.root), b.root);
    EXPECT_EQ(GrowthCheck::lookup(QStringLiteral("/data/a/b/c"), b.root), b.find(QStringLiteral("a/b/c")));
    EXPECT_EQ(GrowthCheck::lookup(QStringLiteral("/data/a/x"), b.root), nullptr);
    // "/database" begins with the text "/data" but is another folder, so the match has to end at a
    // path separator.
    EXPECT_EQ(GrowthCheck::lookup(QStringLiteral("/database/a"), b.root), nullptr);
    EXPECT_EQ(GrowthCheck::lookup(QStringLiteral("/other"), b.root), nullptr);
    // The root "/" already ends in the separator. Its children's names follow directly, so a
    // lookup that expected one more slash would miss them.
    test::TreeBuilder slash(QStringLiteral("/"));
    slash.file(QStringLiteral("Applications/x"), 1);
    slash.finish();
    EXPECT_EQ(GrowthCheck::lookup(QStringLiteral("/Applications"), slash.root), slash.find(QStringLiteral("Applications")));
}

}  // namespace
