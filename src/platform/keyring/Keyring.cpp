// The keyring module: QtKeychain's jobs (Secret Service), each run on one
// worker thread with its own event loop while the caller waits (bounded, so
// a keyring that never answers reads as no key), and its entry for
// platform::moduleTable. Never falls back to storing a key in plain text.
#include "platform/KeyringModule.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSemaphore>
#include <QThread>
#include <memory>
#include <qt6keychain/keychain.h>

namespace korvane::platform::keyring {

namespace {
// Long enough for the person to unlock the keyring in its own prompt.
constexpr int kWaitMs = 120 * 1000;

struct Outcome {
    QSemaphore done;
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QByteArray data;
};

// The thread that runs keyring jobs. It lives for the whole process on
// purpose: stopping it during static destruction would race the event loop.
QObject* worker()
{
    static QObject* context = [] {
        auto* thread = new QThread();
        thread->setObjectName(QStringLiteral("korvane-keyring"));
        thread->start();
        auto* ctx = new QObject();
        ctx->moveToThread(thread);
        return ctx;
    }();
    return context;
}

// Runs a job made by `make` on the worker and waits for it.
template <typename MakeJob>
std::shared_ptr<Outcome> run(MakeJob make)
{
    auto outcome = std::make_shared<Outcome>();
    QMetaObject::invokeMethod(worker(), [outcome, make] {
        QKeychain::Job* job = make();
        job->setAutoDelete(true);
        job->setInsecureFallback(false);  // never a plain-text copy
        QObject::connect(job, &QKeychain::Job::finished, job, [outcome](QKeychain::Job* j) {
            outcome->error = j->error();
            outcome->errorText = j->errorString();
            if (auto* r = qobject_cast<QKeychain::ReadPasswordJob*>(j))
                outcome->data = r->binaryData();
            outcome->done.release();
        });
        job->start();
    });
    if (!outcome->done.tryAcquire(1, kWaitMs)) {
        outcome->error = QKeychain::OtherError;
        outcome->errorText = QStringLiteral("the keyring did not answer");
    }
    return outcome;
}

// Whether a Secret Service answers (or can be started) on the session bus.
bool secretServiceReachable()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString name = QStringLiteral("org.freedesktop.secrets");
    return bus.interface()->isServiceRegistered(name).value() ||
           bus.interface()->activatableServiceNames().value().contains(name);
}

QString saveFailure(const Outcome& o)
{
    const QString noKeyring =
        QStringLiteral("Couldn't save the key: no keyring (Secret Service) is available on this computer.");
    switch (o.error) {
    case QKeychain::NoBackendAvailable:
        return noKeyring;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return QStringLiteral("Couldn't save the key: the keyring didn't allow it.");
    default:
        // QtKeychain often reports a missing keyring only as "Unknown error".
        if (!secretServiceReachable())
            return noKeyring;
        return QStringLiteral("Couldn't save the key in the keyring: %1.").arg(o.errorText);
    }
}
}  // namespace

std::optional<QByteArray> read(const QString& service, const QString& account)
{
    const auto o = run([service, account] {
        auto* job = new QKeychain::ReadPasswordJob(service);
        job->setKey(account);
        return job;
    });
    if (o->error != QKeychain::NoError)
        return std::nullopt;
    return o->data;
}

std::optional<QString> save(const QString& service, const QString& account, const QByteArray& data)
{
    const auto o = run([service, account, data] {
        auto* job = new QKeychain::WritePasswordJob(service);
        job->setKey(account);
        // Stored as text so other keyring tools show the key as typed.
        job->setTextData(QString::fromUtf8(data));
        return job;
    });
    if (o->error == QKeychain::NoError)
        return std::nullopt;
    return saveFailure(*o);
}

void remove(const QString& service, const QString& account)
{
    run([service, account] {
        auto* job = new QKeychain::DeletePasswordJob(service);
        job->setKey(account);
        return job;
    });
}

}  // namespace korvane::platform::keyring

namespace {
const korvane::platform::KeyringTable kKeyringTable{
    korvane::platform::keyring::read,
    korvane::platform::keyring::save,
    korvane::platform::keyring::remove,
};
}  // namespace

extern "C" __attribute__((visibility("default"))) const korvane::platform::KeyringTable* korvane_keyring_entry()
{
    return &kKeyringTable;
}
