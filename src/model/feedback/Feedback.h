#pragma once
// The person's channel to the maker: the application's version text and one
// asynchronous operation that posts a message as a JSON object to the
// feedback service. Nothing about the person's files is sent: only the typed
// text, where it was written, an optional rating, an optional mail address,
// and the application and system versions. Nothing is retried or stored.
#include <QException>
#include <QFuture>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

namespace korvane::Feedback {

// Where a message was written.
inline constexpr const char* whereMenu = "menu";                  // the feedback sheet
inline constexpr const char* whereFirstCleanup = "first-cleanup";  // the usefulness question

// The only error of this service; `message` is a finished sentence for the person.
class Failure : public QException {
public:
    explicit Failure(QString message) : message(std::move(message)) {}
    void raise() const override { throw *this; }
    Failure* clone() const override { return new Failure(*this); }
    const char* what() const noexcept override;

    QString message;

private:
    mutable QByteArray m_what;
};

struct Message {
    QString text;
    std::optional<QString> rating;  // "up" or "down"
    QString where;                  // whereMenu or whereFirstCleanup
    QString email;                  // empty when none was given
};

// The service's base address and the support mail address, fixed when the
// application is built (KORVANE_FEEDBACK_URL, KORVANE_SUPPORT_MAIL); tests
// point `server` at a local one.
struct Endpoint {
    QUrl server;
    QString supportMail;
    std::chrono::milliseconds timeout{20000};

    static Endpoint builtIn();
};

// "<short version> (<build>)", "dev" and "-" standing in for missing parts.
QString appVersion();
QString versionText(const std::optional<QString>& shortVersion, const std::optional<QString>& build);

// The running system's version as its first two numbers, "major.minor".
QString osVersion();
// The first two numbers of a version text ("12" → "12.0", "22.04.3" → "22.04");
// empty when it starts with no number.
QString majorMinor(const QString& version);

// The base address with the path component "feedback" appended.
QUrl requestUrl(const QUrl& server);
// The compact JSON body posted for `message`.
QByteArray requestBody(const Message& message);
// The sentence for an answer other than status 200 with this body.
QString answerFailure(const QByteArray& body, const QString& supportMail);

// Posts `message`. The future finishes on the main thread's event loop; it
// fails with a Failure (carried by the future) unless the service answered
// with status 200. Call from the main thread.
QFuture<void> send(const Message& message, const Endpoint& endpoint = Endpoint::builtIn());

}  // namespace korvane::Feedback
