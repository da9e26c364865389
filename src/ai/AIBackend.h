#pragma once
// The one interface every AI feature talks to. A request is system
// instructions, one user prompt, a JSON Schema and an effort word ("low" for
// single-item questions, "medium" for batch and overview work); the answer is
// the bytes of one JSON object, which the caller decodes and checks itself.
//
// Threads: call complete() on the main thread. The returned future finishes
// on the main thread too; attach continuations with a context object
// (future.then(this, …).onFailed(this, …)) to stay there. Failures arrive as
// AIError or AIPlatformError exceptions inside the future (describeAIFailure
// gives the sentence). Cancelling the future stops the request (the network
// reply is aborted, the command-line tool is killed).
//
// A backend holds only its configuration. Each call copies what it needs, so
// the backend object may be destroyed while its requests still run. Make a
// fresh one for every use with AppSettings::makeBackend().
#include <QByteArray>
#include <QFuture>
#include <QJsonObject>
#include <QString>

namespace korvane {

class AIBackend {
public:
    virtual ~AIBackend() = default;
    // A short phrase naming the connection and, where one is set, its model.
    virtual QString label() const = 0;
    virtual QFuture<QByteArray> complete(const QString& system, const QString& prompt, const QJsonObject& schema,
                                         const QString& effort) const = 0;
};

}  // namespace korvane
