// The add-on page without its widgets: the turn-on alert, the code and log
// sections, the automatic and the person's reviews and where they are kept,
// installing an example, export.
#include "AddonViewsTestSupport.h"
#include "model/addons/AddonExamples.h"
#include "model/addons/AddonStore.h"
#include "views/addons/AddonPageModel.h"
#include "views/addons/AddonTexts.h"

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

// The risk named in the message comes from the permissions and can be raised by a review of the
// current code. High risk changes the confirm button's words and makes it destructive. The
// permissions follow in words, and the review's summary, if there is one, comes after a blank
// line.
TEST(AddonPageTexts, TurnOnAlertOverRiskPermissionsAndReview)
{
    enum class Rev { None, Current, OutOfDate };
    const struct {
        const char* name;
        QList<AddonPermission> permissions;
        Rev review;
        AddonRisk reviewRisk;
        const char* message;
        const char* confirm;
        bool destructive;
    } cases[] = {
        {"no permissions, no review", {}, Rev::None, AddonRisk::Low, "Low risk. It will be able to: ", "Turn On", false},
        {"no permissions, current review", {}, Rev::Current, AddonRisk::Low,
         "Low risk. It will be able to: \n\nSummary.", "Turn On", false},
        {"read and files", {AddonPermission::Read, AddonPermission::Files}, Rev::None, AddonRisk::Low,
         "Medium risk. It will be able to: see your scan, read and change files", "Turn On", false},
        {"commands", {AddonPermission::Commands}, Rev::None, AddonRisk::Low,
         "High risk. It will be able to: run terminal commands", "Turn On Anyway", true},
        {"review raises the risk", {AddonPermission::Read}, Rev::Current, AddonRisk::High,
         "High risk. It will be able to: see your scan\n\nSummary.", "Turn On Anyway", true},
        {"out-of-date review: its summary, not its risk", {AddonPermission::Read}, Rev::OutOfDate, AddonRisk::High,
         "Low risk. It will be able to: see your scan\n\nSummary.", "Turn On", false},
    };
    for (const auto& c : cases) {
        // A fresh add-on for each row, so a review set for one case cannot leak into the next.
        Addon a = plainAddon(QStringLiteral("tidy"), c.permissions);
        a.name = QStringLiteral("Old Screenshots");
        if (c.review != Rev::None) {
            // The review is first made for this very code and so counts as current. Replacing its
            // code hash afterwards is all it takes to make it out of date: its High risk is then
            // ignored and Read alone gives Low, but the summary is still shown.
            a.review = reviewOf(a, c.reviewRisk);
            if (c.review == Rev::OutOfDate)
                a.review->codeHash = QStringLiteral("older");
        }
        const AddonTexts::TurnOnAlert alert = AddonTexts::turnOnAlert(a);
        EXPECT_EQ(alert.title, QStringLiteral("Turn on “Old Screenshots”?")) << c.name;
        EXPECT_EQ(alert.message, QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(alert.confirm, QString::fromUtf8(c.confirm)) << c.name;
        EXPECT_EQ(alert.destructive, c.destructive) << c.name;
    }
}

TEST(AddonPageTexts, CodeLinesLogTailCommandAndExport)
{
    // Empty lines are not counted, but a line holding a single space is: "a\n \nb" gives 3, while
    // "a\n\nb\n" gives 2.
    const struct {
        const char* code;
        int lines;
    } counts[] = {{"", 0}, {"\n\n", 0}, {"a", 1}, {"a\n\nb\n", 2}, {"a\n \nb", 3}};
    for (const auto& c : counts)
        EXPECT_EQ(AddonTexts::codeLineCount(QString::fromUtf8(c.code)), c.lines) << c.code;
    EXPECT_EQ(AddonTexts::codeSectionTitle(QStringLiteral("x\n\ny")), QStringLiteral("The code (2 lines)"));

    // More lines than the page shows. The last 50 of 73 start at 73 - 50 + 1 = 24, so the log
    // keeps its newest end.
    QStringList log;
    for (int i = 1; i <= 73; ++i)
        log << QStringLiteral("line %1").arg(i);
    const QStringList shown = AddonTexts::logShown(log).split(QLatin1Char('\n'));
    ASSERT_EQ(shown.size(), 50);
    EXPECT_EQ(shown.first(), QStringLiteral("line 24"));
    EXPECT_EQ(shown.last(), QStringLiteral("line 73"));

    // The path is put in single quotes for the shell. An apostrophe cannot stand inside them, so
    // the quotes are closed, an escaped apostrophe is added and they are opened again: Bob's
    // becomes Bob'\''s.
    EXPECT_EQ(AddonTexts::claudeCommand(QStringLiteral("/home/me/Korvane Add-ons/Bob's")),
              QStringLiteral("cd '/home/me/Korvane Add-ons/Bob'\\''s' && claude"));
    EXPECT_EQ(AddonTexts::liveReloadNotice(home() + QStringLiteral("/Korvane Add-ons/X")),
              QStringLiteral("Live-reloading from ~/Korvane Add-ons/X"));
    // This path begins with the same characters as the home folder but continues without a slash,
    // so it is a neighbour of home and must be shown in full, with no tilde.
    EXPECT_EQ(AddonTexts::liveReloadNotice(home() + QStringLiteral("x/y")),
              QStringLiteral("Live-reloading from ") + home() + QStringLiteral("x/y"));

    // Enabled and tied to a folder on purpose: these are the two things an exported file must not
    // carry along.
    Addon a = plainAddon(QStringLiteral("old-shots"), {AddonPermission::Read, AddonPermission::Files});
    a.name = QStringLiteral("Old Screenshots");
    a.enabled = true;
    a.devPath = QStringLiteral("/home/me/secret place");
    EXPECT_EQ(AddonTexts::exportFileName(a), QStringLiteral("Old Screenshots.korvane-addon"));
    // Decoding the bytes again shows what a person importing the file would get.
    const auto back = AddonFile::decode(AddonTexts::exportBytes(a));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->enabled);
    EXPECT_FALSE(back->devPath);
    // Looks in the raw bytes as well, since decoding alone would not show a path left under some
    // other key.
    EXPECT_FALSE(AddonTexts::exportBytes(a).contains("secret place"));
    EXPECT_EQ(back->code, a.code);
    EXPECT_EQ(AddonTexts::canLine(a), QStringLiteral("Can: see your scan, read and change files"));
    EXPECT_EQ(AddonTexts::canLine(plainAddon(QStringLiteral("n"))),
              QStringLiteral("Can: nothing beyond reacting to scans"));
    // Inside the sentence only the first letter becomes small: the app's name keeps its capital.
    Addon ui = plainAddon(QStringLiteral("u"));
    ui.permissions = {AddonPermission::Ui};
    EXPECT_EQ(AddonTexts::canLine(ui), QStringLiteral("Can: change how Korvane looks"));
    EXPECT_TRUE(AddonTexts::turnOnAlert(ui).message.endsWith(QStringLiteral("change how Korvane looks")));
}

// An add-on host whose AI backend is held by the test, so that a request stays open until the test
// answers it or makes it fail.
struct PageFixture : ::testing::Test {
    AddonFixture f;
    HeldAI ai;
    // The factory is set before each test body, so it is in place before any page model starts a
    // review.
    void SetUp() override { f.host().makeBackend = ai.factory(); }
};

TEST_F(PageFixture, AutomaticReviewRunsForCodeWithoutACurrentReviewAndIsStored)
{
    Addon a = plainAddon(QStringLiteral("tidy"), {AddonPermission::Read});
    // A review whose hash does not match the code, so the page has a summary to show but still
    // needs a new review.
    a.review = reviewOf(a, AddonRisk::Low);
    a.review->codeHash = QStringLiteral("older code");
    f.host().install(a);

    AddonPageModel page(f.host());
    page.setSource(a, false);
    EXPECT_EQ(ai.open(true), 0);  // not on screen yet
    // Setting the source was not enough; the automatic review starts once the page is also shown.
    // The next test does the two in the other order with the same result.
    page.setShown(true);
    EXPECT_EQ(ai.open(true), 1);
    EXPECT_EQ(page.reviewState(), AddonPageModel::ReviewState::Reviewing);
    // The same code again starts nothing new.
    page.setSource(a, false);
    EXPECT_EQ(ai.requests->size(), 1);

    // Meanwhile the person turned it on: the review keeps that.
    f.host().setEnabled(a.id, true);
    // The first argument picks the review requests. The page holds the add-on as it was before it
    // was turned on, so storing the answer must add the review to the host's current entry and not
    // write the page's older copy over it.
    ASSERT_TRUE(ai.answer(true, HeldAI::reviewed(QStringLiteral("medium"))));
    EXPECT_EQ(page.reviewState(), AddonPageModel::ReviewState::Current);
    EXPECT_EQ(page.addon().review->summary, QStringLiteral("It looks."));
    const Addon stored = f.host().addons().first();
    EXPECT_TRUE(stored.enabled);
    ASSERT_TRUE(stored.review);
    // The stored review now carries the hash of the real code, which is what makes it current.
    EXPECT_EQ(stored.review->codeHash, a.codeHash());
    // Read alone would be Low; the Medium comes from the review just stored.
    EXPECT_EQ(stored.risk(), AddonRisk::Medium);

    // A page showing a current review starts nothing.
    AddonPageModel again(f.host());
    again.setSource(stored, false);
    again.setShown(true);
    EXPECT_EQ(ai.requests->size(), 1);
}

TEST_F(PageFixture, NewCodeCancelsTheRunningAutomaticReviewAndTheFailureShows)
{
    Addon a = plainAddon(QStringLiteral("tidy"));
    f.host().install(a);
    AddonPageModel page(f.host());
    page.setShown(true);
    page.setSource(a, false);
    ASSERT_EQ(ai.open(true), 1);
    // A copy with the same id but other code, as after an edit. Its hash differs, so the review
    // already running no longer fits.
    Addon b = a;
    b.code = QStringLiteral("korv.log(2);");
    page.setSource(b, false);
    // Two requests in all: the one for the old code and a new one for the changed code.
    ASSERT_EQ(ai.requests->size(), 2);
    // The old key's answer no longer reaches the page.
    ai.answer(true, HeldAI::reviewed(QStringLiteral("high")));
    EXPECT_EQ(page.reviewState(), AddonPageModel::ReviewState::Reviewing);
    ai.fail(true, QStringLiteral("busy"));
    EXPECT_EQ(page.reviewState(), AddonPageModel::ReviewState::Failed);
    // The page shows a full sentence for the person, not the short "busy" that the backend
    // reported.
    EXPECT_EQ(*page.reviewError(), QStringLiteral("The AI service is busy or down right now. Try again later. (Error 500)"));
    // "Try again" clears the failure while it runs.
    page.explain();
    EXPECT_EQ(page.reviewState(), AddonPageModel::ReviewState::Reviewing);
    EXPECT_FALSE(page.reviewError());
}

// Two ends of the same path: a review that was asked for is stored even when its page is gone, but
// it must not bring a deleted add-on back into the host or the store.
TEST_F(PageFixture, ExplainOutlivesThePageAndAReviewAfterDeleteStaysOnThePage)
{
    Addon a = plainAddon(QStringLiteral("gone"));
    f.host().install(a);
    {
        auto page = std::make_unique<AddonPageModel>(f.host());
        page->setSource(a, false);
        // The page was not set as shown, so no automatic review is running and the request
        // answered below is the one explain started.
        page->explain();
        // The page goes away while the request is still open, so the answer below can reach
        // nothing but the host.
        page.reset();
    }
    ASSERT_TRUE(ai.answer(true, HeldAI::reviewed(QStringLiteral("low"))));
    ASSERT_TRUE(f.host().addons().first().review);

    Addon b = plainAddon(QStringLiteral("deleted"));
    f.host().install(b);
    AddonPageModel page(f.host());
    page.setSource(b, false);
    page.explain();
    page.remove();
    ASSERT_TRUE(ai.answer(true, HeldAI::reviewed(QStringLiteral("low"), true, QStringLiteral("Page only."))));
    // The page still holds its own copy after the removal, and the late review lands there.
    EXPECT_EQ(page.addon().review->summary, QStringLiteral("Page only."));
    for (const Addon& left : f.host().addons())
        EXPECT_NE(left.id, b.id);
    // Loaded from the store again: one add-on is left, the first, so neither the removal nor the
    // late answer left the deleted one behind.
    EXPECT_EQ(AddonStore::loadAll().size(), 1);
}

TEST_F(PageFixture, ExamplesInstallUnderNewIdsAndTheirReviewIsRemembered)
{
    const Addon example = AddonExamples::screenshots();
    AddonPageModel page(f.host());
    page.setSource(example, true);
    // Installing twice must give two separate add-ons, each with an id that differs from the
    // other's and from the example's. With the example's own id, a second install would meet the
    // first.
    const QString one = page.installExample();
    const QString two = page.installExample();
    EXPECT_NE(one, two);
    EXPECT_NE(one, example.id);
    ASSERT_EQ(f.host().addons().size(), 2);
    for (const Addon& a : f.host().addons()) {
        // Installing does not turn an add-on on; that stays a separate step.
        EXPECT_FALSE(a.enabled);
        EXPECT_EQ(a.code, example.code);
    }

    page.explain();
    ASSERT_TRUE(ai.answer(true, HeldAI::reviewed(QStringLiteral("low"))));
    // Kept in a local list so that begin and end belong to the same list and the iterator found
    // stays valid for the checks below.
    const QList<Addon> examples = AddonExamples::all();
    const auto it = std::find_if(examples.begin(), examples.end(), [&](const Addon& e) { return e.id == example.id; });
    ASSERT_NE(it, examples.end());
    // The example was not itself installed, yet its review comes back with the list of examples,
    // so it is remembered apart from the host's add-ons.
    ASSERT_TRUE(it->review);
    EXPECT_EQ(it->review->summary, QStringLiteral("It looks."));
}

TEST_F(PageFixture, TurningOnOnlyThroughTheConfirmationAndOffAtOnce)
{
    Addon a = plainAddon(QStringLiteral("sw"));
    f.host().install(a);
    AddonPageModel page(f.host());
    page.setSource(a, false);
    // The model enables at once and asks nothing. The question belongs to whoever calls this, so
    // call it after the person has agreed.
    page.confirmTurnOn();
    EXPECT_TRUE(f.host().addons().first().enabled);
    page.turnOff();
    EXPECT_FALSE(f.host().addons().first().enabled);
}

}  // namespace
}  // namespace korvane::test
