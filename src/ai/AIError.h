#pragma once
// The one error type of the AI layer. Its description is the sentence the
// person sees. AIPlatformError carries a failure of the machinery underneath
// (no network, a tool that cannot start) with the platform's own wording.
// Both travel inside QFuture as exceptions (QException), so callers catch
// them in onFailed handlers.
#include <QException>
#include <QString>
#include <exception>

namespace korvane {

class AIError : public QException {
public:
    enum class Kind { NotConfigured, Http, Refusal, BadOutput, Cli };

    static AIError notConfigured(const QString& sentence) { return AIError(Kind::NotConfigured, 0, sentence); }
    static AIError http(int status, const QString& detail) { return AIError(Kind::Http, status, detail); }
    static AIError refusal(const QString& explanation) { return AIError(Kind::Refusal, 0, explanation); }
    static AIError badOutput(const QString& excerpt) { return AIError(Kind::BadOutput, 0, excerpt); }
    static AIError cli(const QString& message) { return AIError(Kind::Cli, 0, message); }

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }     // Http only; 0 = no HTTP answer at all
    const QString& detail() const { return m_detail; }

    // The finished sentence for the person.
    QString description() const;

    const char* what() const noexcept override;
    void raise() const override { throw *this; }
    AIError* clone() const override { return new AIError(*this); }

private:
    AIError(Kind k, int status, const QString& detail);
    Kind m_kind;
    int m_status;
    QString m_detail;
    QByteArray m_what;
};

// A failure below the AI layer, passed on with its own description.
class AIPlatformError : public QException {
public:
    explicit AIPlatformError(const QString& description);
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_what.constData(); }
    void raise() const override { throw *this; }
    AIPlatformError* clone() const override { return new AIPlatformError(*this); }

private:
    QString m_description;
    QByteArray m_what;
};

// The sentence to show for any failure a backend's future carries.
QString describeAIFailure(const std::exception_ptr& error);

}  // namespace korvane
