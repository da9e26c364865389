// Making and reviewing add-ons through the host: the add-on built from the
// answer, the review's stamp, failures passed on, and one round over the
// Anthropic wire format.
#include "AddonTestSupport.h"
#include "ai/AIError.h"
#include "ai/AddonAI.h"
#include "ai/AnthropicAPIBackend.h"
#include "support/BrokenModules.h"
#include "support/LocalHttpServer.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace korvane::test {
namespace {

// Waits for the future and turns the exception it carries into the sentence shown for it. QFuture
// throws a stored exception again in the thread that asks for the result, so it can be caught
// here. A future that succeeds gives an empty string, which makes a comparison with an expected
// sentence fail.
template <typename T>
QString hostAIFailure(QFuture<T> future)
{
    EXPECT_TRUE(waitFor(future));
    try {
        future.waitForFinished();
        (void)future.result();
    } catch (...) {
        return describeAIFailure(std::current_exception());
    }
    return {};
}

// The permissions hold an unknown name and a repeated one on purpose, to show what the reading of
// the answer does with each.
const QByteArray kGeneratedAnswer =
    R"({"name":"Old Logs","description":"Finds old logs.","permissions":["read","bogus","clean","read"],"code":"korv.log(2);","reply":"Done."})";

// Without a factory of its own the host asks the state's services for every
// request, add-on questions included; with none there either, nothing is set up.
TEST(AddonHostAI, RequestsTakeTheStatesConnection)
{
    AddonFixture f;
    // Shared by the test and the backends that the factory makes, so the recorded requests can
    // still be read when a backend is gone.
    auto asked = std::make_shared<QStringList>();
    StateServices s = fakeServices(f.fakes);
    s.makeBackend = [asked] { return std::make_unique<FixedAnswerBackend>(QByteArray("{\"answer\": \"42\"}"), asked); };
    f.state = std::make_unique<AppState>(s);
    // Checks the precondition: a factory set on the host would hide where the backend really comes
    // from.
    ASSERT_FALSE(f.host().makeBackend);

    std::optional<std::pair<bool, QString>> got;
    // The callback writes into a local variable by reference, so the test must wait for it before
    // that variable goes out of scope.
    f.host().askAI(QStringLiteral("What is big?"), QStringLiteral("Asker"),
                   [&got](bool ok, const QString& text) { got = {ok, text}; });
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    // The host hands on the value under the answer key, not the JSON around it.
    EXPECT_EQ(*got, std::make_pair(true, QStringLiteral("42")));
    EXPECT_EQ(asked->size(), 1);

    s.makeBackend = nullptr;
    // The state is built again so that it starts from the changed services.
    f.state = std::make_unique<AppState>(s);
    // Without the reset, the wait below would end at once on the earlier answer.
    got.reset();
    f.host().askAI(QStringLiteral("What is big?"), QStringLiteral("Asker"),
                   [&got](bool ok, const QString& text) { got = {ok, text}; });
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(*got, std::make_pair(false, QStringLiteral("No AI is set up.")));
    // The same sentence by the other route: askAI reports through its callback, generate through
    // the exception in its future.
    EXPECT_EQ(hostAIFailure(f.host().generate(QStringLiteral("find logs"), std::nullopt, {})),
              QStringLiteral("No AI is set up."));
}

TEST(AddonHostAI, GenerateBuildsTheNewOrChangedAddon)
{
    AddonFixture f;
    auto asked = std::make_shared<QStringList>();
    f.host().makeBackend = [asked] { return std::make_unique<FixedAnswerBackend>(kGeneratedAnswer, asked); };

    // New: a slug of the answer's name, version 1, off, no folder.
    auto made = f.host().generate(QStringLiteral("find logs"), std::nullopt, {QStringLiteral("earlier")});
    ASSERT_TRUE(waitFor(made));
    const Addon fresh = made.result().addon;
    EXPECT_EQ(made.result().reply, QStringLiteral("Done."));
    // Old Logs becomes old-logs, and something more follows the last hyphen. Only the beginning is
    // compared.
    EXPECT_TRUE(fresh.id.startsWith(QStringLiteral("old-logs-"))) << fresh.id.toStdString();
    EXPECT_EQ(fresh.version, 1);
    EXPECT_FALSE(fresh.enabled);
    EXPECT_FALSE(fresh.devPath);
    EXPECT_FALSE(fresh.review);
    EXPECT_EQ(fresh.author, QStringLiteral("You (made with AI)"));
    // From read, bogus, clean, read the unknown name is dropped, while the order and the second
    // read are kept.
    EXPECT_EQ(fresh.permissions, (QList<AddonPermission>{AddonPermission::Read, AddonPermission::Clean,
                                                         AddonPermission::Read}));
    ASSERT_EQ(asked->size(), 1);
    // The fake backend records a request as one string with bars between its parts: the system
    // text, the prompt, the word medium and the compact schema. A change to any of them shows up
    // here.
    EXPECT_EQ(asked->last(), AddonAI::generateSystem() + QStringLiteral("|Make an add-on: find logs\n\n"
                                                                         "What the person asked so far, oldest first:\n"
                                                                         "- earlier|medium|")
                                 + QString::fromUtf8(QJsonDocument(AddonAI::generateSchema()).toJson(QJsonDocument::Compact)));

    // Changed: its id, creation date and folder stay, version + 1, the log is sent.
    Addon base = f.install(QStringLiteral("base"), {AddonPermission::Ui}, QStringLiteral("korv.log('hello');"));
    // The log goes into the next request, so the add-on must have written its line before generate
    // is called.
    ASSERT_TRUE(f.waitForLine(base.id, QStringLiteral("hello")));
    // Only the test's own copy is changed from here on, and the installed add-on stays at version
    // 1. A result of 8 therefore shows that generate counts on from the add-on it was given, 7 +
    // 1, and not from the one in the host.
    base.version = 7;
    base.author = QStringLiteral("Someone");
    base.devPath = QStringLiteral("/somewhere");
    base.createdAt = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
    // The base gets a review that matches its code, so the missing review in the result shows that
    // it is not carried over to the new code.
    base.review = AddonReview{QStringLiteral("s"), {}, {}, AddonRisk::Low, {}, true, base.codeHash()};
    auto changed = f.host().generate(QStringLiteral("also GB"), base, {});
    ASSERT_TRUE(waitFor(changed));
    const Addon next = changed.result().addon;
    EXPECT_EQ(next.id, QStringLiteral("base"));
    EXPECT_EQ(next.version, 8);
    EXPECT_EQ(next.createdAt, base.createdAt);
    EXPECT_EQ(next.devPath, base.devPath);
    EXPECT_FALSE(next.review);
    EXPECT_FALSE(next.enabled);
    EXPECT_EQ(next.author, QStringLiteral("You (made with AI)"));
    EXPECT_TRUE(asked->last().contains(QStringLiteral("Recent activity log from running it (fix any errors):\nhello\n\n"
                                                      "Change this add-on as asked.")));
    // Nothing of the host changed.
    EXPECT_EQ(f.host().addons().size(), 1);
    // generate only returns the add-on; putting it into the host is a separate step for the
    // caller.
    EXPECT_EQ(f.host().addons().first().version, 1);
}

// Without the digest part the code has no hash: a review could not be told
// from one of other code, so none is asked for, and no review -- not even
// one stamped with an empty hash -- counts as a review of this code (an
// add-on update stays on only under a current review).
TEST(AddonHostAI, WithoutTheDigestPartNoReviewIsMadeOrCurrent)
{
    // The body runs with the digest part broken and reports by its return value: an empty string
    // means all went well, and any other text says which step went wrong.
    expectWithBrokenModules({QStringLiteral("digest")}, []() -> QString {
        AddonFixture f;
        auto asked = std::make_shared<QStringList>();
        f.host().makeBackend = [asked] {
            return std::make_unique<FixedAnswerBackend>(
                R"({"summary":"Looks.","does":[],"touches":[],"risk":"low","risk_reason":"r","matches_description":true})",
                asked);
        };
        Addon a;
        a.id = QStringLiteral("r");
        a.name = QStringLiteral("R");
        a.code = QStringLiteral("korv.log(1);");
        // The later checks mean something only if the hash really is empty, so that is settled
        // first.
        if (!a.codeHash().isEmpty())
            return QStringLiteral("the code was hashed: ") + a.codeHash();
        // Here the stamp and the code's hash are both empty, so comparing them alone would find
        // them equal. An empty hash has to be refused as such.
        a.review = AddonReview{QStringLiteral("s"), {}, {}, AddonRisk::Low, {}, true, QString()};
        if (a.reviewIsCurrent())
            return QStringLiteral("a review stamped with no hash counted as current");
        const QString failure = hostAIFailure(f.host().review(a));
        if (!failure.contains(QStringLiteral("digest part could not be loaded")))
            return QStringLiteral("the review did not fail with the sentence: ") + failure;
        // The failure has to come before the request is sent, so that no question goes out whose
        // answer could not be used.
        if (!asked->isEmpty())
            return QStringLiteral("the AI was asked");
        return {};
    });
}

TEST(AddonHostAI, ReviewIsStampedWithTheReviewedCode)
{
    AddonFixture f;
    auto asked = std::make_shared<QStringList>();
    f.host().makeBackend = [asked] {
        return std::make_unique<FixedAnswerBackend>(
            R"({"summary":"Looks.","does":["a","b"],"touches":["names"],"risk":"high","risk_reason":"Runs things.","matches_description":false})",
            asked);
    };
    // Built by hand and not installed: a review needs nothing but the add-on passed in.
    Addon a;
    a.id = QStringLiteral("r");
    a.name = QStringLiteral("R");
    a.description = QStringLiteral("Desc");
    a.permissions = {AddonPermission::Read};
    a.code = QStringLiteral("korv.log(1);");
    auto reviewed = f.host().review(a);
    ASSERT_TRUE(waitFor(reviewed));
    const AddonReview r = reviewed.result();
    EXPECT_EQ(r.codeHash, a.codeHash());
    EXPECT_EQ(r.risk, AddonRisk::High);
    EXPECT_EQ(r.does, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(r.riskReason, QStringLiteral("Runs things."));
    EXPECT_FALSE(r.matchesDescription);
    // Only the beginning of the prompt is compared; the permissions and the code come after it.
    EXPECT_TRUE(asked->last().startsWith(AddonAI::reviewSystem() + QStringLiteral("|Name: R\nDescription: Desc\n")));
    // The review counts while the code is the same, and no longer after it changed.
    a.review = r;
    EXPECT_EQ(a.risk(), AddonRisk::High);
    // One added space is enough to change the hash. The review's High then no longer counts, and
    // risk() falls back to Low for this add-on, which asks only to read.
    a.code += QStringLiteral(" ");
    EXPECT_EQ(a.risk(), AddonRisk::Low);
}

TEST(AddonHostAI, FailuresArePassedOn)
{
    AddonFixture f;
    Addon a;
    a.id = QStringLiteral("x");
    a.code = QStringLiteral("1");
    // The state's connection is not set up (the fakes' sentence).
    EXPECT_EQ(hostAIFailure(f.host().review(a)), QStringLiteral("AI not configured"));
    EXPECT_EQ(hostAIFailure(f.host().generate(QStringLiteral("w"), std::nullopt, {})),
              QStringLiteral("AI not configured"));

    auto asked = std::make_shared<QStringList>();
    f.host().makeBackend = [asked] {
        // A complete answer except for the reply key, so the failure must name that key.
        return std::make_unique<FixedAnswerBackend>(R"({"name":"N","description":"D","permissions":[],"code":"c"})",
                                                    asked);
    };
    EXPECT_EQ(hostAIFailure(f.host().generate(QStringLiteral("w"), std::nullopt, {})),
              QStringLiteral("Could not read the AI's answer: the key “reply” is missing."));
    f.host().makeBackend = [asked] {
        // Every key is there, but the risk is none of the three known levels. It has to end in an
        // error and not be mapped to one of them, as a wrong level would look like a real
        // judgement.
        return std::make_unique<FixedAnswerBackend>(
            R"({"summary":"S","does":[],"touches":[],"risk":"extreme","risk_reason":"r","matches_description":true})",
            asked);
    };
    EXPECT_EQ(hostAIFailure(f.host().review(a)),
              QStringLiteral("Could not read the AI's answer: “risk” is “extreme”, not low, medium or high."));

    // A host without its state.
    AddonHost lone;
    // A host that belongs to no state has nowhere to get a connection from; this too comes back as
    // a failed future with a sentence.
    EXPECT_EQ(hostAIFailure(lone.review(a)), QStringLiteral("No app"));
}

TEST(AddonHostAI, ReviewOverTheAnthropicWireFormat)
{
    AddonFixture f;
    LocalHttpServer server;
    const QString answer =
        QStringLiteral(R"({"summary":"Lists screenshots.","does":["Finds screenshots"],"touches":["Desktop"],)"
                       R"("risk":"low","risk_reason":"Only looks.","matches_description":true})");
    // JSON within JSON: the review is a string in the text block of the message, so the backend
    // first has to unpack the message and the host's side then reads the review out of that text.
    // Only one reply is prepared.
    server.replyInOrder({HttpReply::json(
        200, QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("message")},
                                       {QStringLiteral("stop_reason"), QStringLiteral("end_turn")},
                                       {QStringLiteral("content"),
                                        QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                                               {QStringLiteral("text"), answer}}}}})
                 .toJson())});
    // Taken out here and captured by value, so the factory holds no reference to the server.
    const QUrl url = server.url();
    f.host().makeBackend = [url] {
        return std::make_unique<AnthropicAPIBackend>(QStringLiteral("sk-test"), QStringLiteral("claude-haiku-5-5"), url);
    };
    Addon a;
    a.id = QStringLiteral("shots");
    a.name = QStringLiteral("Shots");
    a.code = QStringLiteral("korv.on('scan', () => {});");
    auto reviewed = f.host().review(a);
    ASSERT_TRUE(waitFor(reviewed));
    EXPECT_EQ(reviewed.result().summary, QStringLiteral("Lists screenshots."));
    EXPECT_EQ(reviewed.result().codeHash, a.codeHash());
    // Exactly one request: the review must come from the first answer, without a second try.
    ASSERT_EQ(server.requests().size(), 1);
    const QJsonObject body = server.requests().first().json();
    EXPECT_EQ(body.value(QStringLiteral("system")).toString(), AddonAI::reviewSystem());
    // The expected prompt is built from the same fields by the same function. This checks that it
    // arrives whole as the content of the first message, not how it is worded. The add-on has no
    // permissions, hence the empty list.
    EXPECT_EQ(body.value(QStringLiteral("messages")).toArray().first().toObject().value(QStringLiteral("content")).toString(),
              AddonAI::reviewPrompt({a.name, a.description, {}, a.code}));
}

}  // namespace
}  // namespace korvane::test
