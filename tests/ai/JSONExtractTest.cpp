/*
 * Feeds model answers to the JSON extractor and checks both outcomes: the document's own bytes, or
 * a thrown AIError of kind BadOutput that carries an excerpt of the answer. The excerpt's length
 * is tested apart, with a character that takes two UTF-16 units. The last test turns errors of
 * several kinds into the sentences a person reads, both straight from the error and through an
 * exception pointer, as code that catches a failed answer would.
 */
#include "support/QtPrinters.h"
#include "ai/AIError.h"
#include "ai/JSONExtract.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

struct Case {
    const char* name;
    QString text;
    const char* expected;  // nullptr: bad output
};

TEST(JSONExtract, MessyModelAnswers)
{
    const QString longProse = QString(400, QLatin1Char('x'));
    const Case cases[] = {
        {"exact object keeps its own bytes", QStringLiteral("{ \"b\":1,  \"a\" : [2] }"), "{ \"b\":1,  \"a\" : [2] }"},
        {"sentences around", QStringLiteral("Sure! Here it is: {\"a\":1} Hope that helps."), "{\"a\":1}"},
        {"code fence", QStringLiteral("```json\n{\"a\": {\"b\": 2}}\n```"), "{\"a\": {\"b\": 2}}"},
        {"top-level array accepted", QStringLiteral("[1,2]"), "[1,2]"},
        {"two objects", QStringLiteral("{\"a\":1} and also {\"b\":2}"), nullptr},
        {"closing before opening", QStringLiteral("} nothing {"), nullptr},
        {"bare string is not a document", QStringLiteral("\"hello\""), nullptr},
        {"no braces", QStringLiteral("I can't help with that."), nullptr},
        {"braces inside strings are not special", QStringLiteral("x {\"a\":\"}\"} y"), "{\"a\":\"}\"}"},
        {"unicode kept", QStringLiteral("→ {\"t\":\"Größe ✓\"}"), "{\"t\":\"Größe ✓\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.expected) {
            // Compared byte for byte, so the extractor has to cut the document out of the text.
            // Parsing and writing it again would lose the odd spacing and the key order of the
            // first case.
            EXPECT_EQ(JSONExtract::object(c.text), QByteArray(c.expected));
        } else {
            try {
                JSONExtract::object(c.text);
                // Without this, a call that returns normally would skip the catch block and the
                // case would pass unnoticed.
                ADD_FAILURE() << "expected bad output";
            } catch (const AIError& e) {
                EXPECT_EQ(e.kind(), AIError::Kind::BadOutput);
                // All the failing texts are shorter than 300 characters, so the detail here is the
                // whole answer.
                EXPECT_EQ(e.detail(), c.text.left(300));
            }
        }
    }
}

TEST(JSONExtract, BadOutputExcerptIsFirst300Characters)
{
    // The emoji takes two UTF-16 units, so the text is 502 units long and the excerpt 301: two for
    // the emoji and 299 for the letters. A plain left(300) would keep only 298 letters.
    const QString text = QStringLiteral("🙂") + QString(500, QLatin1Char('y'));
    try {
        JSONExtract::object(text);
        FAIL();
    } catch (const AIError& e) {
        // 300 characters as the person sees them: the emoji counts once.
        EXPECT_EQ(e.detail(), QStringLiteral("🙂") + QString(299, QLatin1Char('y')));
        EXPECT_EQ(e.description(), QStringLiteral("Could not read the AI's answer: ") + e.detail());
    }
}

TEST(AIError, Descriptions)
{
    // The service's own words are kept for 400 and 200, but dropped for 401, 404, 429 and 503,
    // where only the code follows. Status 0 means no HTTP answer came, so its sentence gives the
    // reason without a code.
    const struct {
        AIError error;
        const char* text;
    } cases[] = {
        {AIError::notConfigured(QStringLiteral("Add an Anthropic API key in Settings.")),
         "Add an Anthropic API key in Settings."},
        {AIError::http(429, QStringLiteral("slow down")), "The AI service is getting too many requests, or the account's limit is reached. Try again in a little while. (Error 429)"},
        {AIError::http(503, QStringLiteral("Service Unavailable")), "The AI service is busy or down right now. Try again later. (Error 503)"},
        // The service's own sentence would say it again another way: only the code follows.
        {AIError::http(503, QStringLiteral("The AI service is busy right now. Try again in a minute.")),
         "The AI service is busy or down right now. Try again later. (Error 503)"},
        {AIError::http(529, QString()), "The AI service is busy or down right now. Try again later. (Error 529)"},
        {AIError::http(401, QStringLiteral("invalid x-api-key")), "The AI service didn't accept the key: it may be mistyped, revoked or without access. (Error 401)"},
        {AIError::http(404, QStringLiteral("no such model")),
         "The AI service doesn't offer the model that is chosen. (Error 404)"},
        {AIError::http(400, QStringLiteral("bad field")), "The AI service couldn't handle the request. (Error 400: bad field)"},
        {AIError::http(200, QStringLiteral("<html>")), "The AI service sent an answer that couldn't be read. (Error 200: <html>)"},
        {AIError::http(0, QStringLiteral("Connection refused")), "Couldn't reach the AI: Connection refused"},
        {AIError::refusal(QString()), "The AI declined this request. "},
        {AIError::badOutput(QStringLiteral("oops")), "Could not read the AI's answer: oops"},
        {AIError::cli(QStringLiteral("exit 1: boom")), "Claude Code CLI failed: exit 1: boom"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.description(), QString::fromUtf8(c.text));
        // The same sentence has to survive being stored as an exception pointer and rethrown,
        // which is how a failure from a future arrives.
        EXPECT_EQ(describeAIFailure(std::make_exception_ptr(c.error)), QString::fromUtf8(c.text));
    }
}

}  // namespace
