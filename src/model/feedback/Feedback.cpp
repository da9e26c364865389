/*
 * Sends a typed message to the feedback service and turns each outcome into a future that either
 * completes or carries a sentence to show. Sending first checks the address and obtains the
 * network module; a failure there gives a future that is already finished. Otherwise the JSON body
 * is posted, and the reply callback finishes the same promise later. The remaining functions build
 * the address, the body, the version texts and the failure sentences.
 */
#include "model/feedback/Feedback.h"

#include "ai/NetModule.h"
#include "platform/LoopbackHost.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QRegularExpression>
#include <QSysInfo>
#include <memory>

namespace korvane::Feedback {

namespace {

// Blanks only (spaces and tabs, any width), not line breaks.
QString trimBlanks(const QString& s)
{
    // Tabs are control characters in Unicode, not space separators, so they are named separately.
    // Line breaks fall in neither group and stay.
    const auto isBlank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype from = 0;
    qsizetype to = s.size();
    // The bound keeps a string of nothing but blanks within range; both ends meet and the result
    // is empty.
    while (from < to && isBlank(s.at(from)))
        ++from;
    while (to > from && isBlank(s.at(to - 1)))
        --to;
    return s.mid(from, to - from);
}

QString fixedFailure(const QString& supportMail)
{
    if (supportMail.isEmpty())  // a build without a support address
        return QStringLiteral("It couldn't be sent. Try again in a minute.");
    return QStringLiteral("It couldn't be sent. Try again in a minute, or mail ") + supportMail + QLatin1Char('.');
}

QString requestFailed(QString description)
{
    // Qt's descriptions come without a final stop; the person reads a sentence.
    if (!description.isEmpty() && !description.endsWith(QLatin1Char('.')) && !description.endsWith(QLatin1Char('!')))
        description += QLatin1Char('.');
    return QStringLiteral("It couldn't be sent: ") + description;
}

}  // namespace

const char* Failure::what() const noexcept
{
    // The bytes are kept in a member because the returned pointer must outlive this call. It stays
    // valid until the next call or until the exception is destroyed.
    m_what = message.toUtf8();
    return m_what.constData();
}

Endpoint Endpoint::builtIn()
{
    // Both macros must expand to string literals, or this does not compile. An empty server
    // literal compiles, and sending then fails with the message about a missing address.
    Endpoint e;
    e.server = QUrl(QStringLiteral(KORVANE_FEEDBACK_URL));
    e.supportMail = QStringLiteral(KORVANE_SUPPORT_MAIL);
    return e;
}

QString versionText(const std::optional<QString>& shortVersion, const std::optional<QString>& build)
{
    return shortVersion.value_or(QStringLiteral("dev")) + QStringLiteral(" (") + build.value_or(QStringLiteral("-")) +
           QLatin1Char(')');
}

QString appVersion()
{
    // An empty version is turned into a missing one, because only a missing value is replaced by
    // "dev"; an empty string would be shown as it is.
    const QString version = QStringLiteral(KORVANE_VERSION);
    // Builds carry no separate build number.
    return versionText(version.isEmpty() ? std::nullopt : std::optional<QString>(version), std::nullopt);
}

QString majorMinor(const QString& version)
{
    // Anchored at the start, so the text must begin with a digit: "6.1.0-18-amd64" gives "6.1",
    // while "v12" gives an empty result.
    static const QRegularExpression leading(QStringLiteral("^(\\d+)(?:\\.(\\d+))?"));
    const QRegularExpressionMatch m = leading.match(version.trimmed());
    if (!m.hasMatch())
        return {};
    const QString minor = m.captured(2);
    return m.captured(1) + QLatin1Char('.') + (minor.isEmpty() ? QStringLiteral("0") : minor);
}

QString osVersion()
{
    // The distribution's release ("12" on Debian 12); the kernel's when the
    // distribution gives no number (rolling releases, "unknown").
    QString v = majorMinor(QSysInfo::productVersion());
    if (v.isEmpty())
        v = majorMinor(QSysInfo::kernelVersion());
    // With neither source giving a number, "0.0" keeps the field in its usual major.minor form.
    return v.isEmpty() ? QStringLiteral("0.0") : v;
}

QUrl requestUrl(const QUrl& server)
{
    QUrl url = server;
    QString path = url.path();
    // The slash is added only when absent: "/api" and "/api/" both become "/api/feedback", and an
    // empty path becomes "/feedback".
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + QStringLiteral("feedback"));
    return url;
}

QByteArray requestBody(const Message& message)
{
    // The message text loses line breaks at its ends as well, while the mail address loses only
    // spaces and tabs.
    QJsonObject body{
        {QStringLiteral("text"), message.text.trimmed()},
        {QStringLiteral("where"), message.where},
        {QStringLiteral("app"), appVersion()},
        {QStringLiteral("os"), osVersion()},
        {QStringLiteral("email"), trimBlanks(message.email)},
    };
    // Without a rating the field is left out of the object altogether, not sent as null.
    if (message.rating)
        body.insert(QStringLiteral("rating"), *message.rating);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QString answerFailure(const QByteArray& body, const QString& supportMail)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    // Each step yields an empty value when the shape is wrong, so broken JSON or a missing field
    // ends in the fixed sentence without separate checks. A body of {"error":{"message":"Too
    // long."}} gives "Too long.".
    const QJsonValue message = doc.object().value(QStringLiteral("error")).toObject().value(QStringLiteral("message"));
    // An empty message would show the person a failure without words.
    if (message.isString() && !message.toString().trimmed().isEmpty())
        return message.toString();
    return fixedFailure(supportMail);
}

QFuture<void> send(const Message& message, const Endpoint& endpoint)
{
    // A promise cannot be copied, so the lambdas share it through a pointer. The reply callback's
    // share keeps it alive after this function has returned.
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    // The exception has to be stored before the promise finishes; a finished promise takes no
    // further result.
    const auto fail = [promise](const QString& sentence) {
        promise->setException(Failure(sentence));
        promise->finish();
    };

    const QUrl& server = endpoint.server;
    if (server.isEmpty() || !server.isValid() || server.host().isEmpty()) {
        fail(requestFailed(QStringLiteral("this copy of Korvane was built without a feedback address")));
        return future;
    }
    // The message may carry a mail address: never in clear over the network.
    const QString scheme = server.scheme().toLower();
    // Plain http is accepted only for a loopback host, where the message does not leave the
    // computer. Other schemes are refused even there.
    const bool local = scheme == QLatin1String("http") && platform::isLoopbackHost(server.host());
    if (scheme != QLatin1String("https") && !local) {
        fail(requestFailed(QStringLiteral("the feedback address is not a secure (HTTPS) address")));
        return future;
    }

    // Filled with the reason when the network module is unavailable, and shown as part of the
    // failure sentence.
    QString missing;
    const net::NetTable* table = net::netModule(&missing);
    if (!table) {
        fail(requestFailed(missing));
        return future;
    }
    // Copied because the endpoint may be the temporary made for the default argument, which is
    // gone by the time the reply arrives.
    const QString supportMail = endpoint.supportMail;
    table->postWithoutCredentials(
        requestUrl(server), QByteArrayLiteral("application/json"), requestBody(message),
        int(endpoint.timeout.count()), [promise, supportMail](const net::PostReply& r) {
            // A failure with no status, or one that broke off after status 200, is described by
            // the transport error. A failure that comes with another status, such as 503, goes to
            // the last branch, where the service's own message is preferred.
            if (r.failed && (!r.hasStatus || r.status == 200)) {
                // No answer arrived (or it broke off): say why.
                promise->setException(Failure(
                    requestFailed(r.timedOut ? QStringLiteral("The request timed out.") : r.errorString)));
            } else if (r.hasStatus && r.status == 200) {
                // Delivered; the body is not read.
            } else {
                promise->setException(Failure(answerFailure(r.body, supportMail)));
            }
            // One finish serves all three branches, after the exception, if there is one, has been
            // stored.
            promise->finish();
        });
    return future;
}

}  // namespace korvane::Feedback
