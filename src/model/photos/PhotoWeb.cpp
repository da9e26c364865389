#include "model/photos/PhotoWeb.h"

#include "model/automation/AutomationFiles.h"
#include "model/photos/GooglePhotos.h"
#include "platform/Module.h"

#include <QCoreApplication>
#include <QPointer>
#include <memory>

namespace korvane {

namespace {

struct PhotoSharedParts {
    PhotoWeb* session = nullptr;
    GooglePhotos* model = nullptr;
    QString missing;  // why there is no session
};

// The channel and page fetch the model holds: they forward to the session
// while it lives (it goes at quit, before the model), and fail with the
// reason when there is none.
struct SessionChannel : PhotoChannel, PagePreviewFetch {
    QPointer<PhotoWeb> session;
    QString missing;
    QFuture<QJsonValue> call(const QString& id, const QJsonValue& request) override
    {
        if (!session) {
            const QString why = !missing.isEmpty()
                                    ? missing
                                    : QStringLiteral("Google Photos didn't answer: the page changed before it answered.");
            return QtFuture::makeExceptionalFuture<QJsonValue>(std::make_exception_ptr(GooglePhotosFailure(why)));
        }
        return session->call(id, request);
    }
    QFuture<QByteArray> fetchInPage(const QUrl& url) override
    {
        return session ? session->fetchInPage(url) : QtFuture::makeReadyFuture(QByteArray());
    }
};

PhotoSharedParts& photoShared()
{
    static PhotoSharedParts parts;
    if (!parts.model) {
        PhotoWeb* session = nullptr;
        try {
            // The automation mode keeps the page's call log; a normal run none.
            session = platform::moduleTable<PhotoWebTable>("web").makeSession(automation::pageCallLog());
        } catch (const platform::ModuleMissing& e) {
            parts.missing = QString::fromUtf8(e.what());
        }
        auto channel = std::make_shared<SessionChannel>();
        channel->session = session;
        channel->missing = parts.missing;
        GooglePhotos::Services services;
        services.channel = channel;
        services.pageFetch = channel.get();
        services.ensurePhotosPage = [guard = QPointer<PhotoWeb>(session)] {
            return guard ? guard->ensurePhotosPage() : QtFuture::makeReadyFuture();
        };
        parts.session = session;
        parts.model = new GooglePhotos(std::move(services), qApp);
        if (!session) {
            parts.model->state.set(GooglePhotos::State::failed(parts.missing));
            return parts;
        }
        // At quit the page goes first, then its profile (the session's destructor).
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
            delete parts.session;
            parts.session = nullptr;
        });
        session->start(parts.model);
    }
    return parts;
}

}  // namespace

GooglePhotos& googlePhotosShared()
{
    return *photoShared().model;
}

PhotoWeb* googlePhotosSession()
{
    return photoShared().session;
}

QString googlePhotosSessionMissing()
{
    return photoShared().missing;
}

}  // namespace korvane
