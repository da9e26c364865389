/*
 * Stands in for the AI in the add-on tests and builds sample add-ons and reviews. A backend from
 * the factory records every request in a list it shares with the test and hands back an unfinished
 * future. The test then answers or fails the oldest open request of one kind, which finishes that
 * future and runs the event loop so the code under test can react. A making request has to be
 * answered before the review that follows it can be.
 */
#pragma once
// A state with a real add-on host, and an AI stand-in that holds each
// request until the test answers it, telling making from reviewing by the
// system text.
#include "../../model/addons/AddonTestSupport.h"
#include "ai/AIError.h"
#include "ai/AddonAI.h"

#include <QJsonArray>
#include <QPromise>

namespace korvane::test {

// Lets the answers travel through their continuations and watchers.
inline void settleEvents()
{
    // One pass may not be enough, since handling one event can post the next. Ten passes is a
    // fixed number, not a wait on a condition.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

class HeldAI {
public:
    // A request is open while its promise is set. Settling clears the pointer but keeps the entry,
    // so tests can still read old prompts by index.
    struct Request {
        bool review = false;
        QString prompt;
        std::shared_ptr<QPromise<QByteArray>> promise;
    };
    std::shared_ptr<QList<Request>> requests = std::make_shared<QList<Request>>();

    BackendFactory factory()
    {
        // The lambda takes the shared list rather than this, so a backend stays usable however
        // long its owner keeps it.
        auto list = requests;
        return [list]() -> std::unique_ptr<AIBackend> { return std::make_unique<Backend>(list); };
    }
    // Answers the oldest open request of that kind.
    bool answer(bool review, const QByteArray& bytes) { return settle(review, [&](auto& p) { p.addResult(bytes); }); }
    bool fail(bool review, const QString& sentence)
    {
        return settle(review, [&](auto& p) { p.setException(std::make_exception_ptr(AIError::http(500, sentence))); });
    }
    int open(bool review) const
    {
        int n = 0;
        for (const Request& r : *requests)
            n += r.review == review && r.promise;
        return n;
    }

    static QByteArray generated(const QString& name, const QStringList& permissions, const QString& code = "korv.log(1);",
                                const QString& reply = "Here it is.")
    {
        return QJsonDocument(QJsonObject{{"name", name},
                                         {"description", "Does " + name},
                                         {"permissions", QJsonArray::fromStringList(permissions)},
                                         {"code", code},
                                         {"reply", reply}})
            .toJson();
    }
    static QByteArray reviewed(const QString& risk, bool matches = true, const QString& summary = "It looks.")
    {
        return QJsonDocument(QJsonObject{{"summary", summary},
                                         {"does", QJsonArray{"Looks at files"}},
                                         {"touches", QJsonArray{"Downloads"}},
                                         {"risk", risk},
                                         {"risk_reason", "Because."},
                                         {"matches_description", matches}})
            .toJson();
    }

private:
    class Backend : public AIBackend {
    public:
        explicit Backend(std::shared_ptr<QList<Request>> list) : m_list(std::move(list)) {}
        QString label() const override { return QStringLiteral("held"); }
        QFuture<QByteArray> complete(const QString& system, const QString& prompt, const QJsonObject&,
                                     const QString&) const override
        {
            auto promise = std::make_shared<QPromise<QByteArray>>();
            promise->start();
            // Any system text other than the review one counts as making.
            m_list->append({system == AddonAI::reviewSystem(), prompt, promise});
            return promise->future();
        }

    private:
        std::shared_ptr<QList<Request>> m_list;
    };
    template <typename F>
    bool settle(bool review, F f)
    {
        for (Request& r : *requests) {
            if (r.review != review || !r.promise)
                continue;
            f(*r.promise);
            r.promise->finish();
            r.promise.reset();
            // Reactions to the answer have run by the time settle returns, so a test can answer
            // the making request and then its review on the next line.
            settleEvents();
            return true;
        }
        return false;
    }
};

inline Addon plainAddon(const QString& id, QList<AddonPermission> permissions = {}, const QString& code = "korv.log(1);")
{
    Addon a;
    a.id = id;
    // Capitalizes the first letter only: "color-by-age" becomes "Color-by-age".
    a.name = id.left(1).toUpper() + id.mid(1);
    a.description = QStringLiteral("Does things.");
    a.author = QStringLiteral("Test");
    a.permissions = std::move(permissions);
    a.code = code;
    a.createdAt = QDateTime::currentDateTimeUtc();
    return a;
}

inline AddonReview reviewOf(const Addon& a, AddonRisk risk, const QString& summary = QStringLiteral("Summary."))
{
    AddonReview r;
    r.summary = summary;
    r.risk = risk;
    // Ties the review to the code as it is now, so set the add-on's code before calling this.
    r.codeHash = a.codeHash();
    return r;
}

}  // namespace korvane::test
