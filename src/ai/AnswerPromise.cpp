/*
 * Settles one answer through whichever of success, failure, cancellation or destruction comes
 * first. The shared m_done flag turns later calls into no-ops.
 */
#include "ai/AnswerPromise.h"

#include "ai/AIError.h"

namespace korvane {

AnswerPromise::AnswerPromise()
{
    // Connecting before setFuture() means a cancel can't slip past unheard.
    m_promise.start();
    connect(&m_watcher, &QFutureWatcherBase::canceled, this, &AnswerPromise::onCanceled);
    m_watcher.setFuture(m_promise.future());
}

AnswerPromise::~AnswerPromise()
{
    if (!m_done) {
        // Never leave a caller waiting on a future nobody will finish.
        m_promise.setException(std::make_exception_ptr(
            AIPlatformError(QStringLiteral("The AI request was stopped before it finished."))));
        m_promise.finish();
    }
}

void AnswerPromise::succeed(const QByteArray& bytes)
{
    if (m_done)
        return;
    m_done = true;
    m_promise.addResult(bytes);
    m_promise.finish();
    deleteLater();
}

void AnswerPromise::fail(const std::exception_ptr& error)
{
    if (m_done)
        return;
    m_done = true;
    m_promise.setException(error);
    m_promise.finish();
    deleteLater();
}

void AnswerPromise::onCanceled()
{
    if (m_done)
        return;
    // Set before the signal, so a handler that calls succeed() or fail() in response finds the
    // answer already settled.
    m_done = true;
    Q_EMIT canceled();
    m_promise.finish();
    deleteLater();
}

}  // namespace korvane
