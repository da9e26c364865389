#pragma once
// Runs a callback on the context object's thread (the main thread for the
// state) once a background future has finished. The watcher is a child of
// the context, so nothing runs after the context is gone.
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <utility>

namespace korvane {

template <typename T, typename F>
void whenFinished(QObject* context, QFuture<T> future, F&& onDone)
{
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, done = std::forward<F>(onDone)]() mutable {
                         watcher->deleteLater();
                         if constexpr (std::is_void_v<T>)
                             done();
                         else
                             done(watcher->result());
                     });
    watcher->setFuture(std::move(future));
}

// Like whenFinished, but hands the finished future itself to the callback,
// which reads the result or the failure it carries (result() rethrows it;
// resultCount() is 0 when it holds none). Use this rather than
// future.then(context, ...) for work that may outlive its context: Qt 6.4
// aborts (debug builds) or drops the chain when that context is destroyed
// while the continuation is pending, whereas a watcher just goes with it.
template <typename T, typename F>
void whenSettled(QObject* context, QFuture<T> future, F&& onDone)
{
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, done = std::forward<F>(onDone)]() mutable {
                         watcher->deleteLater();
                         done(watcher->future());
                     });
    watcher->setFuture(std::move(future));
}

}  // namespace korvane
