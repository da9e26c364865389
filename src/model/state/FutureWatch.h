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

}  // namespace korvane
