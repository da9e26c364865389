#pragma once
// Hands one AI answer back on the context object's thread: `done` with the
// bytes, or `failed` with the sentence for the person. A cancelled request
// calls neither; once the context is gone nothing is called.
#include "ai/AIError.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <utility>

namespace korvane {

template <typename Done, typename Failed>
void watchAnswer(QObject* context, QFuture<QByteArray> answer, Done&& done, Failed&& failed)
{
    auto* watcher = new QFutureWatcher<QByteArray>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, done = std::forward<Done>(done), failed = std::forward<Failed>(failed)]() mutable {
                         watcher->deleteLater();
                         QFuture<QByteArray> f = watcher->future();
                         if (f.isCanceled() && f.resultCount() == 0) {
                             // A failure also reads as cancelled; only its exception tells them apart.
                             try {
                                 f.waitForFinished();
                             } catch (...) {
                                 failed(describeAIFailure(std::current_exception()));
                             }
                             return;
                         }
                         QByteArray bytes;
                         try {
                             bytes = f.result();
                         } catch (...) {
                             failed(describeAIFailure(std::current_exception()));
                             return;
                         }
                         done(bytes);
                     });
    watcher->setFuture(std::move(answer));
}

}  // namespace korvane
