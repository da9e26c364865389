#pragma once
// The producer side of one backend answer: a QPromise that finishes exactly
// once, on the main thread, and tells its owner when the caller cancelled the
// future so the request can be stopped. It deletes itself once settled or
// cancelled. Internal to the AI backends.
#include <QByteArray>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <exception>

namespace korvane {

class AnswerPromise : public QObject {
    Q_OBJECT
public:
    AnswerPromise();
    ~AnswerPromise() override;

    QFuture<QByteArray> future() { return m_promise.future(); }
    // True once succeeded, failed or cancelled; later calls do nothing.
    bool isDone() const { return m_done; }
    void succeed(const QByteArray& bytes);
    void fail(const std::exception_ptr& error);
    template <typename E>
    void fail(const E& error) { fail(std::make_exception_ptr(error)); }

Q_SIGNALS:
    // The caller cancelled; stop the work. Emitted at most once.
    void canceled();

private:
    void onCanceled();
    QPromise<QByteArray> m_promise;
    QFutureWatcher<QByteArray> m_watcher;
    bool m_done = false;
};

}  // namespace korvane
