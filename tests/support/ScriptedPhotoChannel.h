#pragma once
// A stand-in for the online photo service's call channel: records every
// call (id and request) and answers from a script, per id in order (the
// last answer repeats), or from a handler that sees the call. An answer is
// a payload or a failure sentence, given from the event loop after the
// call returns; held calls wait until released.
// Header-only; used by the photo model's tests and the benchmark.
#include "model/photos/PhotoChannel.h"

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QPromise>
#include <QTimer>
#include <functional>
#include <memory>

namespace korvane::test {

class ScriptedPhotoChannel : public PhotoChannel {
public:
    struct Answer {
        QJsonValue payload;
        QString failure;  // non-empty: the call fails with this sentence
        static Answer ok(const QJsonValue& v) { return {v, {}}; }
        static Answer fail(const QString& sentence) { return {{}, sentence}; }
    };
    struct Call {
        QString id;
        QJsonValue request;
    };
    using Handler = std::function<Answer(const QString& id, const QJsonValue& request, int nthOfID)>;

    QList<Call> calls;
    Handler handler;  // when set, answers every call
    // Answers per id in order, the last repeating; ids without a script answer null.
    QHash<QString, QList<Answer>> script;
    bool hold = false;

    QFuture<QJsonValue> call(const QString& id, const QJsonValue& request) override
    {
        calls.append({id, request});
        const int nth = int(std::count_if(calls.cbegin(), calls.cend(), [&](const Call& c) { return c.id == id; }));
        Answer a = Answer::ok(QJsonValue());
        if (handler) {
            a = handler(id, request, nth);
        } else if (auto it = script.find(id); it != script.end() && !it->isEmpty()) {
            a = it->size() > 1 ? it->takeFirst() : it->first();
        }
        auto promise = std::make_shared<QPromise<QJsonValue>>();
        promise->start();
        QFuture<QJsonValue> f = promise->future();
        auto settle = [promise, a] {
            if (!a.failure.isEmpty())
                promise->setException(std::make_exception_ptr(GooglePhotosFailure(a.failure)));
            else
                promise->addResult(a.payload);
            promise->finish();
        };
        // Answers come later, from the event loop, as the page's would.
        if (hold)
            m_held.append(settle);
        else
            QTimer::singleShot(0, settle);
        return f;
    }

    // Answers the held calls now.
    void release()
    {
        hold = false;
        const auto held = std::exchange(m_held, {});
        for (const auto& settle : held)
            settle();
    }

    int count(const QString& id) const
    {
        return int(std::count_if(calls.cbegin(), calls.cend(), [&](const Call& c) { return c.id == id; }));
    }

private:
    QList<std::function<void()>> m_held;
};

}  // namespace korvane::test
