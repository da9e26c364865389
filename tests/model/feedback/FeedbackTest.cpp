/*
 * Tests sending feedback from the message to the sentence a user reads on failure. Most tests
 * start a local HTTP server, set its answer, call Feedback::send with an endpoint pointing at it,
 * and pass the future to outcome(), which turns it into either nothing or the failure's text. The
 * server's recorded requests then show what went over the wire and how often. The remaining tests
 * call the helpers for addresses, versions and failure texts directly, or take away the net
 * module.
 */
#include "model/feedback/Feedback.h"

#include "support/BrokenModules.h"
#include "support/LocalHttpServer.h"
#include "support/RefusingPort.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::expectWithBrokenModules;
using korvane::test::HttpRequestSeen;
using korvane::test::LocalHttpServer;

namespace {

const QString supportMail = QStringLiteral("help@korvane.test");
// The text expected whenever the server's answer offers no usable message of its own. It contains
// the supportMail address, so the two constants must change together.
const QString fixedSentence = QStringLiteral("It couldn't be sent. Try again in a minute, or mail help@korvane.test.");

// The default of 20 seconds leaves room for slow machines; the time-out test passes a much shorter
// one.
Feedback::Endpoint endpointAt(const QUrl& server, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    Feedback::Endpoint e;
    e.server = server;
    e.supportMail = supportMail;
    e.timeout = timeout;
    return e;
}

// A message with neither rating nor reply address, for tests that care about the answer and not
// the content.
Feedback::Message menuMessage(const QString& text = QStringLiteral("Lovely app"))
{
    return Feedback::Message{text, std::nullopt, QString::fromLatin1(Feedback::whereMenu), QString()};
}

// Waits for the send to finish; nothing on success, else the failure's sentence.
std::optional<QString> outcome(QFuture<void> future)
{
    // qWaitFor keeps the event loop running, which the network classes need to make progress;
    // blocking on the future right away would stall a send that works on this thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 60000)) << "send never finished";
    try {
        // Rethrows the exception stored in the future. Only Feedback::Failure is turned into text;
        // any other type escapes and fails the test.
        future.waitForFinished();
    } catch (const Feedback::Failure& failure) {
        return failure.message;
    }
    return std::nullopt;
}

// A body that is not a JSON object gives an empty object, so the checks that follow fail plainly
// instead of crashing.
QJsonObject bodyOf(const HttpRequestSeen& r)
{
    return QJsonDocument::fromJson(r.body).object();
}

}  // namespace

TEST(Feedback, PostsTrimmedMessageAsJsonWithoutCredentials)
{
    LocalHttpServer server;
    server.answer(200);
    // Spaces, tabs and line breaks surround both text and address, so trimming has to remove all
    // of these kinds.
    Feedback::Message m{QStringLiteral("  \n It jumped!\t\n\n"), QStringLiteral("up"),
                        QString::fromLatin1(Feedback::whereFirstCleanup), QStringLiteral(" \t me@example.org  ")};
    EXPECT_EQ(outcome(Feedback::send(m, endpointAt(server.url()))), std::nullopt);

    ASSERT_EQ(server.requests().size(), 1);
    const auto& r = server.requests().first();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/feedback");
    EXPECT_EQ(r.headers.value("content-type"), "application/json");
    for (const QByteArray& h : {QByteArray("authorization"), QByteArray("cookie"), QByteArray("proxy-authorization")})
        EXPECT_FALSE(r.headers.contains(h)) << h.constData();

    const QJsonObject body = bodyOf(r);
    QStringList keys = body.keys();
    keys.sort();
    // Compares the complete set of keys, so an extra field sent by accident fails here as well as
    // a missing one.
    EXPECT_EQ(keys, QStringList({"app", "email", "os", "rating", "text", "where"}));
    EXPECT_EQ(body["text"].toString(), "It jumped!");
    EXPECT_EQ(body["where"].toString(), "first-cleanup");
    EXPECT_EQ(body["email"].toString(), "me@example.org");
    EXPECT_EQ(body["rating"].toString(), "up");
    EXPECT_EQ(body["app"].toString(), Feedback::appVersion());
    // Exactly two numbers with a dot between them, such as "22.04"; a patch level or a system name
    // would not match.
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+$").match(body["os"].toString()).hasMatch())
        << body["os"].toString().toStdString();
    for (const QString& k : keys)
        EXPECT_TRUE(body[k].isString()) << k.toStdString();
    // Compact, as the service expects one line.
    EXPECT_FALSE(r.body.contains('\n'));
}

// The two optional values are treated differently: a missing rating leaves its key out, while a
// missing address is still sent as an empty string. Text that is blank after trimming does not
// stop the message from being sent.
TEST(Feedback, BlankMessageWithoutRatingOrAddress)
{
    LocalHttpServer server;
    server.answer(200);
    Feedback::Message m{QStringLiteral(" \n\t \n"), std::nullopt, QString::fromLatin1(Feedback::whereFirstCleanup),
                        QString()};
    EXPECT_EQ(outcome(Feedback::send(m, endpointAt(server.url()))), std::nullopt);
    ASSERT_EQ(server.requests().size(), 1);
    const QJsonObject body = bodyOf(server.requests().first());
    EXPECT_EQ(body["text"].toString(), "");
    EXPECT_FALSE(body.contains("rating"));
    ASSERT_TRUE(body.contains("email"));
    EXPECT_EQ(body["email"].toString(), "");
}

struct AnswerCase {
    const char* name;
    int status;
    QByteArray body;
    std::optional<QString> failure;  // nothing: delivered
};

// GoogleTest finds this overload by the argument's type and prints the case name in failure
// reports instead of the raw bytes of the struct.
void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class FeedbackAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(FeedbackAnswer, MapsStatusAndBodyToOutcome)
{
    const AnswerCase& c = GetParam();
    LocalHttpServer server;
    server.answer(c.status, c.body);
    EXPECT_EQ(outcome(Feedback::send(menuMessage(), endpointAt(server.url()))), c.failure);
    // Holds for the error statuses too, so a failed send reaches the server once and trying again
    // is left to the user.
    EXPECT_EQ(server.requests().size(), 1) << "nothing is retried";
}

// Only status 200 counts as delivered; even 201 is a failure. For other statuses the server's own
// words are shown if error.message is a string with something besides spaces in it, and every
// other shape falls back to the fixed sentence. The lambda at the end makes each name part of the
// test's name, so names must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Statuses, FeedbackAnswer,
    ::testing::Values(
        AnswerCase{"ok", 200, "", std::nullopt},
        // The body of a 200 is never read, even when it looks like an error.
        AnswerCase{"okWithErrorBody", 200, R"({"error":{"message":"ignored"}})", std::nullopt},
        AnswerCase{"createdIsNotOk", 201, "", fixedSentence},
        AnswerCase{"serverMessage", 500, R"({"error":{"message":"Too many messages today."},"id":7})",
                   QStringLiteral("Too many messages today.")},
        AnswerCase{"clientMessage", 429, R"({"error":{"message":"Slow down, please."}})",
                   QStringLiteral("Slow down, please.")},
        AnswerCase{"emptyBody", 500, "", fixedSentence},
        AnswerCase{"notJson", 502, "<html>Bad gateway</html>", fixedSentence},
        AnswerCase{"errorWithoutMessage", 500, R"({"error":{"code":3}})", fixedSentence},
        AnswerCase{"errorIsText", 500, R"({"error":"boom"})", fixedSentence},
        AnswerCase{"messageNotText", 500, R"({"error":{"message":42}})", fixedSentence},
        AnswerCase{"emptyMessage", 500, R"({"error":{"message":"  "}})", fixedSentence},
        AnswerCase{"topLevelArray", 503, R"([{"error":{"message":"x"}}])", fixedSentence}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Feedback, RequestThatGetsNoAnswerSaysWhy)
{
    // A port nobody listens on: the connection is refused.
    const QUrl refused = test::refusingUrl();

    LocalHttpServer dropping;
    // The connection is accepted and then lost, unlike the refused one, so both ways of getting no
    // answer are covered.
    dropping.setDrop(true);

    for (const QUrl& url : {refused, dropping.url()}) {
        const auto failure = outcome(Feedback::send(menuMessage(), endpointAt(url)));
        ASSERT_TRUE(failure.has_value()) << url.toString().toStdString();
        EXPECT_TRUE(failure->startsWith("It couldn't be sent: ")) << failure->toStdString();
        // Asks for more than three characters after the prefix, so that an empty reason followed
        // by a full stop does not pass. The wording itself is left open because it differs between
        // systems.
        EXPECT_GT(failure->size(), QString("It couldn't be sent: ").size() + 3) << failure->toStdString();
        EXPECT_TRUE(failure->endsWith('.')) << failure->toStdString();
    }
}

TEST(Feedback, SilentServerTimesOut)
{
    LocalHttpServer server;
    // The server takes the request but does not answer, so the 300 ms limit is what ends the send.
    // The single recorded request shows that the time ran out waiting for the reply, not while
    // connecting.
    server.setHold(true);
    const auto failure =
        outcome(Feedback::send(menuMessage(), endpointAt(server.url(), std::chrono::milliseconds(300))));
    EXPECT_EQ(failure, QStringLiteral("It couldn't be sent: The request timed out."));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(Feedback, RefusesMissingOrInsecureAddressWithoutSending)
{
    LocalHttpServer server;
    const struct {
        QUrl server;
        const char* reason;
    } cases[] = {
        {QUrl(), "built without a feedback address"},
        {QUrl(QStringLiteral("not a url")), "built without a feedback address"},
        {QUrl(QStringLiteral("http://feedback.example.org")), "not a secure (HTTPS) address"},
        {QUrl(QStringLiteral("ftp://127.0.0.1/")), "not a secure (HTTPS) address"},
    };
    for (const auto& c : cases) {
        const auto failure = outcome(Feedback::send(menuMessage(), endpointAt(c.server)));
        ASSERT_TRUE(failure.has_value()) << c.server.toString().toStdString();
        EXPECT_TRUE(failure->startsWith("It couldn't be sent: ")) << failure->toStdString();
        EXPECT_TRUE(failure->contains(QLatin1String(c.reason))) << failure->toStdString();
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(Feedback, FailureReachesTypedHandlerOnMainThread)
{
    // How the feedback sheet consumes it: continuations bound to a QObject.
    LocalHttpServer server;
    server.answer(500, R"({"error":{"message":"Down for repairs."}})");
    QObject context;
    QString shown;
    bool delivered = false;
    // The context object makes both handlers run on its thread, here the one running the test. A
    // failure skips then() and goes to the handler whose parameter type matches the exception.
    Feedback::send(menuMessage(), endpointAt(server.url()))
        .then(&context, [&] { delivered = true; })
        .onFailed(&context, [&](const Feedback::Failure& f) { shown = f.message; });
    // Either handler ends the wait, so an unexpected success fails at once instead of after a
    // minute.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty() || delivered; }, 60000));
    EXPECT_FALSE(delivered);
    EXPECT_EQ(shown, "Down for repairs.");
}

TEST(Feedback, FixedSentenceWithoutSupportAddressStillReads)
{
    // With no support address the clause about mailing is dropped and the sentence still ends
    // properly.
    EXPECT_EQ(Feedback::answerFailure("", QString()), "It couldn't be sent. Try again in a minute.");
    EXPECT_EQ(Feedback::answerFailure("{}", supportMail), fixedSentence);
}

TEST(Feedback, RequestUrlAppendsFeedbackComponent)
{
    // A trailing slash on the base must not be doubled, and an existing path such as /api/v1 is
    // extended, not replaced.
    const struct {
        const char* base;
        const char* expected;
    } cases[] = {
        {"https://feedback.korvane.test", "https://feedback.korvane.test/feedback"},
        {"https://feedback.korvane.test/", "https://feedback.korvane.test/feedback"},
        {"https://korvane.test/api/v1", "https://korvane.test/api/v1/feedback"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/feedback"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Feedback::requestUrl(QUrl(QString::fromLatin1(c.base))).toString(), QString::fromLatin1(c.expected))
            << c.base;

    LocalHttpServer server;
    server.answer(200);
    QUrl withPath = server.url();
    withPath.setPath(QStringLiteral("/api"));
    // Sends for real as well, to show that send() builds its address in the same way as
    // requestUrl().
    EXPECT_EQ(outcome(Feedback::send(menuMessage(), endpointAt(withPath))), std::nullopt);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().path, "/api/feedback");
}

TEST(Feedback, VersionTexts)
{
    // A missing version becomes "dev" and a missing build number "-", each independently of the
    // other.
    EXPECT_EQ(Feedback::versionText(QStringLiteral("1.4"), QStringLiteral("212")), "1.4 (212)");
    EXPECT_EQ(Feedback::versionText(QStringLiteral("1.4"), std::nullopt), "1.4 (-)");
    EXPECT_EQ(Feedback::versionText(std::nullopt, QStringLiteral("212")), "dev (212)");
    EXPECT_EQ(Feedback::versionText(std::nullopt, std::nullopt), "dev (-)");
    // KORVANE_VERSION has to be a string literal, because it is joined to " (-)" at compile time.
    EXPECT_EQ(Feedback::appVersion(), QStringLiteral(KORVANE_VERSION " (-)"));

    // A lone major number gains ".0", everything after the second number is cut, and surrounding
    // spaces are ignored. Text without a leading number gives an empty string.
    const struct {
        const char* raw;
        const char* expected;
    } os[] = {{"12", "12.0"}, {"22.04", "22.04"}, {"15.3.1", "15.3"}, {"6.1.0-18-amd64", "6.1"},
              {"unknown", ""},  {"", ""},           {" 40 ", "40.0"}};
    for (const auto& c : os)
        EXPECT_EQ(Feedback::majorMinor(QString::fromLatin1(c.raw)), QString::fromLatin1(c.expected)) << c.raw;
}

// Without the net part (a damaged install) the send fails with the feedback
// sheet's own sentence, saying why; a plain http:// address on this machine
// is still known as one without the net part.
TEST(Feedback, WithoutTheNetPartTheSendFailsWithASentence)
{
    expectWithBrokenModules({QStringLiteral("net")}, []() -> QString {
        // Both addresses pass the check for a secure or local address, so the failure has to come
        // from loading the module.
        for (const char* address : {"https://feedback.korvane.test/", "http://127.0.0.1:9/feedback"}) {
            const auto failure =
                outcome(Feedback::send(menuMessage(), endpointAt(QUrl(QString::fromLatin1(address)))));
            // The check reports by return value: an empty string means all went well, otherwise
            // the text names the address and what happened, including the case where the send
            // succeeded.
            if (!failure ||
                !failure->startsWith(QStringLiteral("It couldn't be sent: Korvane's net part could not be loaded")))
                return QString::fromLatin1(address) + QStringLiteral(": ") +
                       failure.value_or(QStringLiteral("it was sent"));
        }
        return QString();
    });
}
