#include "ai/AIError.h"

namespace korvane {

AIError::AIError(Kind k, int status, const QString& detail)
    : m_kind(k), m_status(status), m_detail(detail)
{
    m_what = description().toUtf8();
}

QString AIError::description() const
{
    switch (m_kind) {
    case Kind::NotConfigured:
        return m_detail;
    case Kind::Http:
        if (m_status == 0)
            return QStringLiteral("Couldn't reach the AI: ") + m_detail;
        return QStringLiteral("AI error %1: ").arg(m_status) + m_detail;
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
