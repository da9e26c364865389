// The make-an-add-on chat without its widgets, with the real host and a
// held AI: sending, history, versions, the latest card, installing and the
// replacement of an installed add-on, failures, editing in a folder.
#include "AddonViewsTestSupport.h"
#include "views/addons/MakeAddonModel.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace korvane::test {
namespace {

QByteArray chatReadFile(const QString& path)
{
    // A file that can't be opened reads as empty, so a comparison with expected code fails instead
    // of stopping the test.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The host and the held AI belong to the fixture while each chat is a local of its test, so a chat
// can be destroyed first with requests still open. The done list collects the ids the chat reports
// through its callback.
struct ChatFixture : ::testing::Test {
    AddonFixture f;
    HeldAI ai;
    QStringList done;
    // Runs before the test body, so the host already makes held backends when the first chat sends
    // something.
    void SetUp() override { f.host().makeBackend = ai.factory(); }
    std::unique_ptr<MakeAddonModel> chat(std::optional<Addon> current = std::nullopt)
    {
        return std::make_unique<MakeAddonModel>(f.host(), std::move(current),
                                                [this](const QString& id) { done << id; });
    }
    // One round: the wish, then the generated answer and its review.
    void round(MakeAddonModel& c, const QString& wish, const QByteArray& generated, const QByteArray& review)
    {
        c.setDraft(wish);
        c.send();
        // A failed ASSERT leaves only this helper, not the test that called it, so later failures
        // in the same test may just follow from this one.
        ASSERT_TRUE(ai.answer(false, generated));
        // Empty review bytes stand for a review that failed, not for an empty answer.
        if (review.isEmpty())
            ASSERT_TRUE(ai.fail(true, QStringLiteral("no review")));
        else
            ASSERT_TRUE(ai.answer(true, review));
    }
    std::optional<Addon> installed(const QString& id)
    {
        // Returns a copy, so look the add-on up again after each round to see its new state.
        for (const Addon& a : f.host().addons())
            if (a.id == id)
                return a;
        return std::nullopt;
    }
};

TEST_F(ChatFixture, DraftsAndTheWorkingGate)
{
    auto c = chat();
    EXPECT_EQ(c->title(), QStringLiteral("Build an add-on"));
    for (const char* draft : {"", "   ", "\n\t \n"}) {
        c->setDraft(QString::fromUtf8(draft));
        EXPECT_FALSE(c->canSend()) << draft;
        c->send();
        EXPECT_TRUE(c->messages().isEmpty());
    }
    c->setDraft(QStringLiteral("  list old logs \n"));
    EXPECT_TRUE(c->canSend());
    c->send();
    ASSERT_EQ(c->messages().size(), 1);
    EXPECT_EQ(c->messages().first().text, QStringLiteral("list old logs"));
    EXPECT_TRUE(c->messages().first().fromYou);
    EXPECT_TRUE(c->draft().isEmpty());
    EXPECT_TRUE(c->working());
    // The prompt carries the trimmed wish, without the spaces and the line break typed around it.
    EXPECT_EQ(ai.requests->first().prompt, QStringLiteral("Make an add-on: list old logs"));
    EXPECT_TRUE(c->placeholder().startsWith(QStringLiteral("What should change?")));

    // While working: the draft stays, nothing is sent.
    c->setDraft(QStringLiteral("more"));
    EXPECT_FALSE(c->canSend());
    c->send();
    EXPECT_EQ(c->messages().size(), 1);
    EXPECT_EQ(c->draft(), QStringLiteral("more"));
    EXPECT_EQ(ai.requests->size(), 1);

    // A failure: one note, nothing latest, the wish stays in the history.
    ai.fail(false, QStringLiteral("down"));
    EXPECT_FALSE(c->working());
    ASSERT_EQ(c->messages().size(), 2);
    EXPECT_EQ(c->messages().last().text, QStringLiteral("Something went wrong: The AI service is busy or down right now. Try again later. (Error 500)"));
    EXPECT_FALSE(c->messages().last().version);
    EXPECT_FALSE(c->latest());
    // Sends "more", the draft that was kept while the first request ran. The failed wish is listed
    // as history, but the new one is not repeated there.
    c->send();
    EXPECT_EQ(ai.requests->last().prompt,
              QStringLiteral("Make an add-on: more\n\nWhat the person asked so far, oldest first:\n- list old logs"));
}

TEST_F(ChatFixture, VersionsCardsAndInstalling)
{
    auto c = chat();
    round(*c, "shots", HeldAI::generated("Shots", {"read"}), HeldAI::reviewed("low"));
    ASSERT_TRUE(c->latest());
    // Copied because the next round replaces what latest() returns, and the ids are compared
    // afterwards.
    const Addon v1 = *c->latest();
    EXPECT_EQ(v1.version, 1);
    ASSERT_TRUE(v1.review);
    EXPECT_TRUE(c->isLatest(c->messages().last()));

    // Review failed: the card has no review; versions go up from the base.
    round(*c, "bigger", HeldAI::generated("Shots", {"read", "ui"}), {});
    const Addon v2 = *c->latest();
    EXPECT_EQ(v2.version, 2);
    EXPECT_EQ(v2.id, v1.id);
    EXPECT_FALSE(v2.review);
    // Messages alternate between wish and answer: 0 is "shots", 1 its card, 2 "bigger", 3 the
    // second card.
    EXPECT_FALSE(c->isLatest(c->messages()[1]));
    EXPECT_TRUE(c->isLatest(c->messages()[3]));
    // Each round makes two requests, the making and then the review, so index 2 is the second
    // round's making request.
    EXPECT_TRUE(ai.requests->at(2).prompt.startsWith(
        QStringLiteral("What the person asked so far, oldest first:\n- shots\n\nChange this add-on as asked.")));
    // Nothing is installed until a card asks.
    EXPECT_TRUE(f.host().addons().isEmpty());

    // A failed request keeps the previous latest card.
    c->setDraft(QStringLiteral("oops"));
    c->send();
    ai.fail(false, QStringLiteral("x"));
    // The wish and the failure note were added after it as messages 4 and 5, yet the card at 3 is
    // still the latest.
    EXPECT_TRUE(c->isLatest(c->messages()[3]));

    c->install(v2, false);
    EXPECT_EQ(done, QStringList{v2.id});
    ASSERT_TRUE(installed(v2.id));
    EXPECT_FALSE(installed(v2.id)->enabled);
    EXPECT_EQ(c->installedID(), v2.id);
    // "Install" installed it off: later versions replace it, still off.
    round(*c, "v3", HeldAI::generated("Shots", {"read"}), HeldAI::reviewed("low"));
    EXPECT_EQ(installed(v2.id)->version, 3);
    EXPECT_FALSE(installed(v2.id)->enabled);
    EXPECT_EQ(done.size(), 1);  // done only from the cards
}

TEST_F(ChatFixture, AVersionStaysOnOnlyWithNoNewPermissionAndAGoodReview)
{
    // Each case is a second version of an add-on that is installed and on, with the read
    // permission and a medium review. Equal risk passes: medium after medium stays on, while high
    // after medium turns it off.
    const struct {
        const char* name;
        QStringList permissions;
        QByteArray review;  // empty: the review failed
        bool on;
    } cases[] = {
        {"same permissions, low review", {"read"}, HeldAI::reviewed("low"), true},
        {"fewer permissions, review as risky as before", {}, HeldAI::reviewed("medium"), true},
        {"a new permission", {"read", "commands"}, HeldAI::reviewed("low"), false},
        {"review failed", {"read"}, {}, false},
        {"does more than it says", {"read"}, HeldAI::reviewed("low", false), false},
        {"riskier than installed", {"read"}, HeldAI::reviewed("high"), false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = chat();
        round(*c, "first", HeldAI::generated("Keep", {"read"}), HeldAI::reviewed("medium"));
        c->install(*c->latest(), true);  // "Install & Try It"
        const QString id = *c->installedID();
        ASSERT_TRUE(installed(id)->enabled);
        // The medium comes from the review, and it is the level the next version's review is
        // measured against.
        EXPECT_EQ(installed(id)->risk(), AddonRisk::Medium);
        round(*c, "next", HeldAI::generated("Keep", k.permissions), k.review);
        ASSERT_TRUE(installed(id));
        // The new version is installed in every case; the permissions and the review decide only
        // whether it stays on.
        EXPECT_EQ(installed(id)->version, 2);
        EXPECT_EQ(installed(id)->enabled, k.on);
        // Leaves the host empty, so the next case's fresh chat starts without an add-on from this
        // one.
        f.host().remove(id);
    }
}

TEST_F(ChatFixture, ARemovedInstallIsNotBroughtBack)
{
    auto c = chat();
    round(*c, "first", HeldAI::generated("Gone", {}), HeldAI::reviewed("low"));
    c->install(*c->latest(), false);
    // Removed through the host, not the chat, so the chat has to notice by itself that its install
    // is gone when the next answer arrives.
    f.host().remove(*c->installedID());
    round(*c, "next", HeldAI::generated("Gone", {}), HeldAI::reviewed("low"));
    EXPECT_TRUE(f.host().addons().isEmpty());
}

TEST_F(ChatFixture, ARequestRunningWhenTheChatClosesStillReplacesTheInstalledAddon)
{
    auto c = chat();
    round(*c, "first", HeldAI::generated("Late", {}), HeldAI::reviewed("low"));
    c->install(*c->latest(), true);
    const QString id = *c->installedID();
    c->setDraft(QStringLiteral("again"));
    c->send();
    // Destroys the chat while its making request is open. The review is requested only after that
    // request is answered, so both that step and the replacement have to work without the chat
    // object.
    c.reset();
    ASSERT_TRUE(ai.answer(false, HeldAI::generated("Late", {})));
    ASSERT_TRUE(ai.answer(true, HeldAI::reviewed("low")));
    EXPECT_EQ(installed(id)->version, 2);
    EXPECT_TRUE(installed(id)->enabled);
}

TEST_F(ChatFixture, EditInClaudeCodeBothPaths)
{
    // Never installed: installs the shown version off, then the folder.
    auto c = chat();
    // There is nothing to put in a folder until a first version has been made.
    EXPECT_FALSE(c->canEditInFolder());
    round(*c, "first", HeldAI::generated("Folder Thing", {"read"}), HeldAI::reviewed("low"));
    const auto folder = c->editInFolder();
    ASSERT_TRUE(folder);
    EXPECT_TRUE(QFileInfo::exists(*folder + QStringLiteral("/addon.js")));
    ASSERT_TRUE(c->installedID());
    EXPECT_FALSE(installed(*c->installedID())->enabled);
    EXPECT_EQ(installed(*c->installedID())->devPath, *folder);
    // Installing on the way to the folder is not reported through the callback, unlike an install
    // from a card.
    EXPECT_TRUE(done.isEmpty());
    // Later answers replace it at once, and rewrite its folder.
    round(*c, "second", HeldAI::generated("Folder Thing", {"read"}, "korv.log('two');"), HeldAI::reviewed("low"));
    EXPECT_EQ(installed(*c->installedID())->version, 2);
    EXPECT_EQ(chatReadFile(*folder + QStringLiteral("/addon.js")), QByteArray("korv.log('two');"));

    // Opened from a page: the add-on as installed, not the newer version; nothing installed by answers.
    Addon page = plainAddon(QStringLiteral("paged"), {AddonPermission::Read});
    // The chat is given an add-on that is already installed but did not come from one of its own
    // cards, so its answers count up versions in the chat without touching the host.
    f.host().install(page);
    auto fromPage = chat(page);
    EXPECT_EQ(fromPage->title(), QStringLiteral("Change “Paged”"));
    round(*fromPage, "change", HeldAI::generated("Paged", {"read"}, "korv.log('new');"), HeldAI::reviewed("low"));
    EXPECT_EQ(fromPage->latest()->version, 2);
    const auto pageFolder = fromPage->editInFolder();
    ASSERT_TRUE(pageFolder);
    // The folder holds the installed code, not the 'new' code from the answer just received.
    EXPECT_EQ(chatReadFile(*pageFolder + QStringLiteral("/addon.js")), QByteArray("korv.log(1);"));
    EXPECT_FALSE(fromPage->installedID());
    round(*fromPage, "again", HeldAI::generated("Paged", {"read"}, "korv.log('newer');"), HeldAI::reviewed("low"));
    // Opening the folder did not make this add-on one the chat replaces: even after another good
    // answer the installed version is still 1.
    EXPECT_EQ(installed(page.id)->version, 1);
}

}  // namespace
}  // namespace korvane::test
