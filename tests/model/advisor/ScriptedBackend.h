#pragma once
// A fake AI for the advisor's tests. Every request is recorded with an open
// answer that the test settles when it chooses (answer, fail), so tests
// decide the order in which requests finish and can see which ones were
// cancelled. `onCall` may settle a request at once.
#include "ai/AIError.h"
#include "ai/BackendFactory.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QList>
#include <QPromise>
#include <functional>
#include <memory>

namespace korvane::test {

struct BackendCall {
    QString system;
    QString prompt;
    QJsonObject schema;
    QString effort;
    std::shared_ptr<QPromise<QByteArray>> promise;

    bool canceled() const { return promise->future().isCanceled(); }
};

struct BackendScript {
    QList<BackendCall> calls;
    int backendsMade = 0;
    std::function<void(BackendCall&)> onCall;

    void answer(qsizetype i, const QByteArray& bytes)
    {
        calls[i].promise->addResult(bytes);
        calls[i].promise->finish();
    }
    void fail(qsizetype i, const AIError& error)
    {
        calls[i].promise->setException(error);
        calls[i].promise->finish();
    }
};

class ScriptedBackend : public AIBackend {
public:
    explicit ScriptedBackend(std::shared_ptr<BackendScript> script) : m_script(std::move(script)) {}
    QString label() const override { return QStringLiteral("scripted"); }
    QFuture<QByteArray> complete(const QString& system, const QString& prompt, const QJsonObject& schema,
                                 const QString& effort) const override
    {
        auto promise = std::make_shared<QPromise<QByteArray>>();
        promise->start();
        m_script->calls.append({system, prompt, schema, effort, promise});
        if (m_script->onCall)
            m_script->onCall(m_script->calls.last());
        return promise->future();
    }

private:
    std::shared_ptr<BackendScript> m_script;
};

inline BackendFactory scriptedFactory(const std::shared_ptr<BackendScript>& script)
{
    return [script]() -> std::unique_ptr<AIBackend> {
        ++script->backendsMade;
        return std::make_unique<ScriptedBackend>(script);
    };
}

// A factory that fails like a missing AI connection, counting its calls.
inline BackendFactory unconfiguredFactory(const std::shared_ptr<int>& attempts, const QString& sentence)
{
    return [attempts, sentence]() -> std::unique_ptr<AIBackend> {
        ++*attempts;
        throw AIError::notConfigured(sentence);
    };
}

// Lets queued continuations and deferred deletions run.
inline void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace korvane::test
