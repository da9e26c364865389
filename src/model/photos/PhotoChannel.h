#pragma once
// The one way the online photo model talks to the service: a named call
// with a JSON request, answered by the parsed payload. The real channel runs
// the service's own batch request inside the signed-in page; tests script
// the answers. A failed call ends its future with a GooglePhotosFailure (or
// another std::exception whose what() is the sentence); callers show the
// sentence and never throw it on.
// Threads: call() and the continuations run on the main thread.
#include <QFuture>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <exception>
#include <optional>
#include <string>

namespace korvane {

// The model's error: one finished sentence for the person.
class GooglePhotosFailure : public std::exception {
public:
    explicit GooglePhotosFailure(QString sentence) : m_text(std::move(sentence)), m_what(m_text.toStdString()) {}
    const QString& text() const { return m_text; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_text;
    std::string m_what;
};

// The sentence of whatever failed a future (GooglePhotosFailure's text,
// another exception's what()).
QString describePhotoFailure(std::exception_ptr error);

// A JSON text with a bare number, text or null allowed at the top (as the
// service's payloads are); nothing, with the reason in *error, when it does
// not parse as exactly one value.
std::optional<QJsonValue> jsonFragment(const QString& text, QString* error = nullptr);
// The value as compact JSON text, a bare number or text included.
QString jsonText(const QJsonValue& value);

// Hands a call's outcome back on `context`'s thread: `ok` with the payload,
// or `failed` with the sentence (a cancelled call fails too). Nothing runs
// once the context is gone.
template <typename Ok, typename Failed>
void whenAnswered(QObject* context, QFuture<QJsonValue> call, Ok ok, Failed failed)
{
    call.then(context,
              [ok, failed](QFuture<QJsonValue> done) {
                  QJsonValue value;
                  try {
                      value = done.result();
                  } catch (...) {
                      failed(describePhotoFailure(std::current_exception()));
                      return;
                  }
                  ok(value);
              })
        .onCanceled(context, [failed] { failed(QStringLiteral("Google Photos didn't answer: the call was stopped.")); });
}

class PhotoChannel {
public:
    virtual ~PhotoChannel() = default;
    // Calls the remote procedure `id` with `request`; the payload, or a failure.
    virtual QFuture<QJsonValue> call(const QString& id, const QJsonValue& request) = 0;
};

}  // namespace korvane
