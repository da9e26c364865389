// Making and reviewing add-ons with the AI: the prompt and the answer's
// decoding live with the AI texts (ai/AddonAI); here the answer becomes an
// add-on record or a review stamped with the reviewed code's hash.
#include "model/addons/AddonHost.h"

#include "ai/AIBackend.h"
#include "ai/AIError.h"
#include "ai/AddonAI.h"
#include "model/addons/AddonStore.h"
#include "model/state/AppState.h"
#include "model/state/StateServices.h"
#include "platform/FileDigest.h"
#include "platform/Module.h"

#include <QPromise>

namespace korvane {

namespace {

// Gives back a future that already holds the error, so a failure found before any request is sent
// reaches the caller the same way as one from the AI's answer. The future is taken from the
// promise first because it shares the promise's state and outlives it.
template <typename T>
QFuture<T> addonAIFailed(std::exception_ptr error)
{
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    promise.start();
    promise.setException(error);
    promise.finish();
    return future;
}

AddonAI::Source addonAISource(const Addon& a)
{
    AddonAI::Source s;
    s.name = a.name;
    s.description = a.description;
    for (AddonPermission p : a.permissions)
        s.permissions << AddonPermissions::raw(p);
    s.code = a.code;
    return s;
}

// The connection for one request (see AddonHost::aiBackend). Throws when
// none can be made.
std::unique_ptr<AIBackend> addonAIBackend(const AddonHost& host)
{
    // Checked even though the host's own makeBackend could work without an app: no request is made
    // for a host that has none.
    if (!host.app)
        throw AIError::notConfigured(QStringLiteral("No app"));
    std::unique_ptr<AIBackend> backend = host.aiBackend();
    // A factory may itself give back nothing, so null means no AI whichever way it came about.
    if (!backend)
        throw AIError::notConfigured(QStringLiteral("No AI is set up."));
    return backend;
}

}  // namespace

std::unique_ptr<AIBackend> AddonHost::aiBackend() const
{
    // The host's own factory wins over the app's, which is asked only when the host has none.
    if (makeBackend)
        return makeBackend();
    if (app && app->services().makeBackend)
        return app->services().makeBackend();
    return nullptr;
}

QFuture<AddonHost::Generated> AddonHost::generate(const QString& wish, const std::optional<Addon>& current,
                                                  const QStringList& history)
{
    std::unique_ptr<AIBackend> backend;
    try {
        backend = addonAIBackend(*this);
    } catch (...) {
        return addonAIFailed<Generated>(std::current_exception());
    }
    // Only an existing add-on has log lines to show the AI; a new one sends an empty list.
    const QStringList log = current ? m_logs.value(current->id) : QStringList();
    const QString prompt = AddonAI::generatePrompt(
        wish, current ? std::optional(addonAISource(*current)) : std::nullopt, history, log);
    QFuture<QByteArray> answer =
        backend->complete(AddonAI::generateSystem(), prompt, AddonAI::generateSchema(), QStringLiteral("medium"));
    // Runs in the host's thread once the bytes arrive. It holds its own copy of current, as the
    // caller's may be gone by then, and anything thrown here ends up in the returned future.
    return answer.then(this, [current](const QByteArray& bytes) -> Generated {
        QString error;
        const auto g = AddonAI::decodeGenerated(bytes, &error);
        if (!g)
            throw AIError::badOutput(error);
        Generated out;
        Addon& a = out.addon;
        // A change keeps the identity of the add-on: id, createdAt and devPath stay and version 3
        // becomes 4. A new one gets a slug and version 1.
        a.id = current ? current->id : AddonStore::slug(g->name);
        a.name = g->name;
        a.description = g->description;
        a.code = g->code;
        a.author = QStringLiteral("You (made with AI)");
        a.version = current ? current->version + 1 : 1;
        // Permission names that aren't known are dropped, and the rest of the answer is still
        // used.
        for (const QString& raw : g->permissions)
            if (const auto p = AddonPermissions::fromRaw(raw))
                a.permissions << *p;
        // Off even when current was on. Its review isn't carried over either, since that belonged
        // to the earlier code.
        a.enabled = false;
        a.createdAt = current ? current->createdAt : QDateTime::currentDateTimeUtc();
        a.devPath = current ? current->devPath : std::nullopt;
        out.reply = g->reply;
        return out;
    });
}

QFuture<AddonReview> AddonHost::review(const Addon& addon)
{
    // A review is stamped with the hash of the code it read; without one it
    // could never be told apart from a review of other code.
    const QString hash = addon.codeHash();
    if (hash.isEmpty())
        return addonAIFailed<AddonReview>(std::make_exception_ptr(platform::ModuleMissing(
            platform::digestsUnavailable().value_or("The add-on's code could not be read to review it."))));
    std::unique_ptr<AIBackend> backend;
    try {
        backend = addonAIBackend(*this);
    } catch (...) {
        return addonAIFailed<AddonReview>(std::current_exception());
    }
    QFuture<QByteArray> answer = backend->complete(AddonAI::reviewSystem(), AddonAI::reviewPrompt(addonAISource(addon)),
                                                   AddonAI::reviewSchema(), QStringLiteral("medium"));
    // The hash is captured from before the request, so the stamp fits the code that was sent even
    // if the add-on changes while the answer is on its way.
    return answer.then(this, [hash](const QByteArray& bytes) -> AddonReview {
        QString error;
        const auto r = AddonAI::decodeReview(bytes, &error);
        if (!r)
            throw AIError::badOutput(error);
        AddonReview review;
        review.summary = r->summary;
        review.does = r->does;
        review.touches = r->touches;
        // A risk word that isn't known counts as the highest risk.
        review.risk = AddonRisks::fromRaw(r->risk).value_or(AddonRisk::High);
        review.riskReason = r->riskReason;
        review.matchesDescription = r->matchesDescription;
        review.codeHash = hash;
        return review;
    });
}

}  // namespace korvane
