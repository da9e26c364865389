#include "ai/AIError.h"

namespace korvane {

AIError::AIError(Kind k, int status, const QString& detail)
    : m_kind(k), m_status(status), m_detail(detail)
{
    m_what = description().toUtf8();
}

namespace {

// What an HTTP status means for the person, in words, and whether those
// words say all the status does: then the service's own message would only
// say it again another way ("busy or down right now … (Error 503: The AI
// service is busy right now. Try again in a minute.)"), so only the code
// follows. Where the words can't be particular, the message follows them.
struct AIHttpSentence {
    QString words;
    bool complete = true;
};

AIHttpSentence aiHttpSentence(int status)
{
    if (status == 401 || status == 403)
        return {QStringLiteral("The AI service didn't accept the key: it may be mistyped, revoked or without access.")};
    if (status == 404)
        return {QStringLiteral("The AI service doesn't offer the model that is chosen.")};
    if (status == 413)
        return {QStringLiteral("The request was too large for the AI service.")};
    if (status == 429)
        return {QStringLiteral("The AI service is getting too many requests, or the account's limit is reached. "
                               "Try again in a little while.")};
    if (status == 408 || status >= 500)
        return {QStringLiteral("The AI service is busy or down right now. Try again later.")};
    if (status >= 400)
        return {QStringLiteral("The AI service couldn't handle the request."), false};
    return {QStringLiteral("The AI service sent an answer that couldn't be read."), false};
}

QString aiHttpDetails(int status, const QString& detail, bool complete)
{
    if (detail.isEmpty() || complete)
        return QStringLiteral(" (Error %1)").arg(status);
    return QStringLiteral(" (Error %1: %2)").arg(status).arg(detail);
}

}  // namespace

QString AIError::description() const
{
    switch (m_kind) {
    case Kind::NotConfigured:
        return m_detail;
    case Kind::Http: {
        if (m_status == 0)
            return QStringLiteral("Couldn't reach the AI: ") + m_detail;
        const AIHttpSentence sentence = aiHttpSentence(m_status);
        return sentence.words + aiHttpDetails(m_status, m_detail, sentence.complete);
    }
    case Kind::Refusal:
        return QStringLiteral("The AI declined this request. ") + m_detail;
    case Kind::BadOutput:
        return QStringLiteral("Could not read the AI's answer: ") + m_detail;
    case Kind::Cli:
        return QStringLiteral("Claude Code CLI failed: ") + m_detail;
    }
    return m_detail;
}

const char* AIError::what() const noexcept
{
    return m_what.constData();
}

AIPlatformError::AIPlatformError(const QString& description)
    : m_description(description), m_what(description.toUtf8())
{
}

QString describeAIFailure(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const AIError& e) {
        return e.description();
    } catch (const AIPlatformError& e) {
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Something went wrong while asking the AI.");
}

}  // namespace korvane
