#pragma once
// Answers AI requests by running the person's own `claude` command-line tool
// once per request, so requests go out on their own Claude Code login. The
// tool gets an argument list (never a shell string) and the prompt on
// standard input; its JSON envelope on standard output is the answer.
//
// Limits that keep the desktop healthy: at most kMaxParallel tools run at
// once (the advisor sends many batches together; the rest wait in order), a
// tool that has not finished after the time-out is killed, and cancelling the
// returned future kills the tool (or takes a waiting request off the queue).
#include "ai/AIBackend.h"

#include <QStringList>
#include <optional>

namespace korvane {

class ClaudeCLIBackend : public AIBackend {
public:
    static constexpr int kMaxParallel = 4;
    static constexpr int kDefaultTimeoutMs = 600 * 1000;

    ClaudeCLIBackend(QString path, std::optional<QString> model, int timeoutMs = kDefaultTimeoutMs);

    const QString& path() const { return m_path; }
    const std::optional<QString>& model() const { return m_model; }

    QString label() const override;
    QFuture<QByteArray> complete(const QString& system, const QString& prompt, const QJsonObject& schema,
                                 const QString& effort) const override;

    // The tool's argument vector for one request.
    static QStringList arguments(const QString& system, const QString& schemaText, const QString& effort,
                                 const std::optional<QString>& model);
    // Turns the tool's output into the answer's bytes; throws AIError.
    static QByteArray readEnvelope(const QByteArray& out, const QByteArray& err, int status);

    // Finds an executable `claude`: the usual install places, then PATH,
    // then the person's login shell (given 8 seconds). Blocks; call it off
    // the main thread.
    static std::optional<QString> detect();

private:
    QString m_path;
    std::optional<QString> m_model;
    int m_timeoutMs;
};

}  // namespace korvane
