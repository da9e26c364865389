#include "platform/SecretServiceKeyStore.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSemaphore>
#include <QThread>
#include <qt6keychain/keychain.h>

namespace korvane {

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

std::optional<QByteArray> SecretServiceKeyStore::read(const QString& service, const QString& account)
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

std::optional<QString> SecretServiceKeyStore::save(const QString& service, const QString& account,
                                                   const QByteArray& data)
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

void SecretServiceKeyStore::remove(const QString& service, const QString& account)
{
    run([service, account] {
        auto* job = new QKeychain::DeletePasswordJob(service);
        job->setKey(account);
        return job;
    });
}

std::shared_ptr<KeyStore> systemKeyStore()
{
    static const std::shared_ptr<KeyStore> store = std::make_shared<SecretServiceKeyStore>();
    return store;
}

}  // namespace korvane
