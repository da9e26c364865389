/*
 * Checks which main button, verdict and explanation an item gets, first through plain rule
 * functions and then through the widgets that show them. The rule tests pass in the home folder
 * and two place checks, so no real folder matters. The widget tests run on a ResultsFixture: they
 * set values in its state, look at the buttons right after, and read from its call list what a
 * click asked for. A button accessor returns null when the button is not offered, so it is asked
 * again after each state change.
 */
#include "model/advisor/AdvisorState.h"
#include "model/trash/TrashState.h"
#include "ResultsTestSupport.h"
#include "views/results/ItemActions.h"
#include "views/results/ItemActionsRules.h"
#include "views/results/VerdictPopover.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;
using ItemActionsRules::MainAction;

namespace {
const QString kHome = QStringLiteral("/home/tester");
// A place check answers with the reason for a refusal, or nullopt when the path is fine. A
// returned value therefore means "blocked", which is easy to read the wrong way round.
std::optional<QString> refuse(const QString&) { return QStringLiteral("no"); }
std::optional<QString> allow(const QString&) { return std::nullopt; }
}  // namespace

TEST(ItemActionsRules, MainActionTable)
{
    // Each title in the table is written without its ellipsis, which is added when comparing.
    const QString dots = QStringLiteral("…");
    struct Case {
        CleanAction preferred;
        const char* words;
        CleanAction sent;
    } table[] = {
        {CleanAction::Trash, "Move to Trash", CleanAction::Trash},
        {CleanAction::TrashContents, "Move to Trash", CleanAction::TrashContents},
        {CleanAction::Simulators, "Remove unused simulators", CleanAction::Simulators},
        {CleanAction::Homebrew, "Clean up Homebrew", CleanAction::Homebrew},
        {CleanAction::NpmCache, "Clear cache", CleanAction::NpmCache},
        {CleanAction::NpxCache, "Clear cache", CleanAction::NpxCache},
        {CleanAction::YarnCache, "Clear cache", CleanAction::YarnCache},
        {CleanAction::PnpmPrune, "Remove unused packages", CleanAction::PnpmPrune},
        {CleanAction::EmptyTrash, "Empty Trash", CleanAction::EmptyTrash},
        {CleanAction::AdminTrash, "Move to Trash (admin)", CleanAction::AdminTrash},
    };
    for (const Case& c : table) {
        // A refused place does not matter once the embedding view names the way.
        const auto m = ItemActionsRules::mainAction(false, QStringLiteral("/x"), c.preferred, kHome, refuse, refuse);
        // Stops the test here on an empty result, because the next check dereferences it.
        ASSERT_TRUE(m) << c.words;
        EXPECT_EQ(*m, (MainAction{QString::fromUtf8(c.words) + dots, c.sent}));
        // Synthetic entries never get a main button.
        EXPECT_FALSE(ItemActionsRules::mainAction(true, QStringLiteral("/x"), c.preferred, kHome, allow, allow));
    }
    // Title ends with the single ellipsis character, not three dots.
    EXPECT_TRUE(ItemActionsRules::mainAction(false, "/x", CleanAction::Trash, kHome, allow, allow)->title.endsWith(QChar(0x2026)));
}

TEST(ItemActionsRules, MainActionWithoutPreference)
{
    // With no preferred action the place decides. Under home and not blocked gives Trash; under
    // home but blocked, or outside home, gives AdminTrash, unless the admin check refuses too, and
    // then there is no button. "/home/testerX/a" shares its first letters with the home folder
    // without lying in it: its plain check allows it, so a bare prefix comparison would wrongly
    // offer Trash instead of nothing.
    struct Case {
        const char* path;
        bool blocked, adminBlocked;
        std::optional<CleanAction> sent;
    } table[] = {
        {"/home/tester/Downloads/a.zip", false, false, CleanAction::Trash},
        {"/home/tester/Downloads/a.zip", true, false, CleanAction::AdminTrash},
        {"/opt/thing", false, false, CleanAction::AdminTrash},
        {"/home/tester", false, false, CleanAction::AdminTrash},  // the home folder itself is not under it
        {"/home/testerX/a", false, true, std::nullopt},
        {"/System/x", true, true, std::nullopt},
    };
    for (const Case& c : table) {
        const auto m = ItemActionsRules::mainAction(false, QString::fromUtf8(c.path), CleanAction::None, kHome,
                                                    c.blocked ? refuse : allow, c.adminBlocked ? refuse : allow);
        // Compares presence first, so that a missing button is reported with its path and the
        // action is read only when both sides have one.
        EXPECT_EQ(m.has_value(), c.sent.has_value()) << c.path;
        if (m && c.sent) {
            EXPECT_EQ(m->action, *c.sent) << c.path;
        }
    }
}

TEST(ItemActionsRules, VerdictSourceAndExplanation)
{
    Suggestion s;
    s.verdict = Verdict::Safe;
    s.reason = QStringLiteral("Caches come back by themselves.");
    s.source = Suggestion::Source::Ai;
    // The two rules differ only in their summary, so that text alone must decide between "You
    // chose to keep this." and quoting the rule in the user's own words.
    UserRule made = UserRule::keep(QStringLiteral("/home/tester/a"), QStringLiteral("Keep “a”"));
    UserRule typed = made;
    typed.summary = QStringLiteral("Never touch my photos");

    // The order of precedence: being kept beats the suggestion, the suggestion beats the flag, and
    // with none of them the verdict is the careful one, Caution.
    EXPECT_EQ(ItemActionsRules::shownVerdict(true, s, Verdict::Safe), Verdict::Keep);
    EXPECT_EQ(ItemActionsRules::shownVerdict(false, s, Verdict::Caution), Verdict::Safe);
    EXPECT_EQ(ItemActionsRules::shownVerdict(false, std::nullopt, Verdict::Safe), Verdict::Safe);
    EXPECT_EQ(ItemActionsRules::shownVerdict(false, std::nullopt, std::nullopt), Verdict::Caution);

    // The suggestion still says Ai here, so this shows that a user's rule hides where the advice
    // came from. With neither, the source is an empty string.
    EXPECT_EQ(ItemActionsRules::source(s, made), QStringLiteral("Your choice"));
    EXPECT_EQ(ItemActionsRules::source(std::nullopt, std::nullopt), QString());
    struct {
        Suggestion::Source src;
        const char* text;
    } sources[] = {{Suggestion::Source::Rule, "Korvane's built-in knowledge"},
                   {Suggestion::Source::Ai, "AI's advice"},
                   {Suggestion::Source::User, "Your rule"},
                   {Suggestion::Source::Addon, "From an add-on"}};
    for (auto c : sources) {
        // Reuses the same suggestion and changes only its source, so nothing else can affect the
        // text.
        s.source = c.src;
        EXPECT_EQ(ItemActionsRules::source(s, std::nullopt), QString::fromUtf8(c.text));
    }

    // Both rules win over the reason in the suggestion, which appears only once no rule is passed.
    EXPECT_EQ(ItemActionsRules::explanation(s, made).text, QStringLiteral("You chose to keep this."));
    EXPECT_EQ(ItemActionsRules::explanation(s, typed).text, QStringLiteral("Your rule: Never touch my photos"));
    EXPECT_EQ(ItemActionsRules::explanation(s, std::nullopt).text, s.reason);
    const auto none = ItemActionsRules::explanation(std::nullopt, std::nullopt);
    EXPECT_EQ(none.text, QStringLiteral("No details yet."));
    EXPECT_TRUE(none.secondary);
}

TEST(ItemActions, ButtonsFollowRulesCollectorAndCleaning)
{
    ResultsFixture f;
    FileNode* mov = f.find(QStringLiteral("Movies/big.mov"));
    // Counts how often the widget reports that it is finished, which is the sign for its popover
    // to close.
    int done = 0;
    ItemActions actions(*f.state, f.actions, mov, QStringLiteral("Big movie"), CleanAction::Trash, Token::green,
                        [&] { ++done; });
    ASSERT_TRUE(actions.mainButton());
    EXPECT_EQ(actions.mainButton()->text(), QStringLiteral("Move to Trash…"));
    actions.mainButton()->click();
    // The recorded call carries the path, the action and the display title, so "Big movie" appears
    // here and not the file name big.mov.
    EXPECT_EQ(f.calls.last(), QStringLiteral("clean %1 trash Big movie").arg(mov->path()));
    EXPECT_EQ(done, 1);

    // While cleaning: visible, disabled; the others stay enabled.
    f.state->trash().cleaning.set(true);
    ASSERT_TRUE(actions.mainButton());
    EXPECT_FALSE(actions.mainButton()->isEnabled());
    EXPECT_TRUE(actions.keepButton()->isEnabled());
    f.state->trash().cleaning.set(false);

    // A keep rule removes the main button and offers "Stop keeping it".
    f.state->advisor().userRules.set({UserRule::keep(mov->path(), QStringLiteral("Keep “big.mov”"))});
    // The button is gone, not just disabled as it is during cleaning, so a pointer kept from
    // before the change must not be used.
    EXPECT_EQ(actions.mainButton(), nullptr);
    EXPECT_EQ(actions.keepButton()->text(), QStringLiteral("Stop keeping it"));
    actions.keepButton()->click();  // default removeRule drops it from the state
    EXPECT_TRUE(f.state->advisor().userRules().empty());
    EXPECT_EQ(actions.keepButton()->text(), QStringLiteral("Always keep"));
    EXPECT_EQ(done, 1);  // "Stop keeping it" leaves the popover open

    // The folder above on the delete list hides "Add to delete list".
    ASSERT_TRUE(actions.collectButton());
    // Movies is the parent of big.mov, so collecting the folder already covers the file.
    f.state->trash().collector.set({f.find(QStringLiteral("Movies"))});
    EXPECT_EQ(actions.collectButton(), nullptr);
}

TEST(ItemActions, EmptyTrashOpensTheReview)
{
    ResultsFixture f;
    ItemActions actions(*f.state, f.actions, f.find(QStringLiteral("Empty")), QStringLiteral("Trash"),
                        CleanAction::EmptyTrash, Token::green, [] {});
    // This click sets a flag in the state that asks for the review, where the Trash action in the
    // test above goes straight to the fake actions.
    actions.mainButton()->click();
    EXPECT_TRUE(f.state->trash().showEmptyTrash());
    EXPECT_TRUE(f.calls.isEmpty());  // nothing went to the quiet queue
}

TEST(VerdictPopover, ShowsFlagWithoutSuggestion)
{
    ResultsFixture f;
    FileNode* notes = f.find(QStringLiteral("Documents/notes.txt"));
    // A flag carries a verdict but no reason, so the popover has nothing to explain and falls back
    // to its placeholder text. It is set before the popover is built.
    f.state->advisor().flagged.set({{notes, Verdict::Safe}});
    VerdictPopover popover(*f.state, f.actions, notes, [] {});
    QStringList texts;
    // The search goes through all nested children, so the test does not depend on how the popover
    // is laid out.
    for (QLabel* l : popover.findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("No details yet.")));
    // No suggestion: the main action is decided by place (under home: Move to Trash…).
    bool found = false;
    // The |= keeps an earlier match when later buttons have other texts.
    for (QPushButton* b : popover.findChildren<QPushButton*>())
        found |= b->text() == QStringLiteral("Move to Trash…");
    EXPECT_TRUE(found);
}
