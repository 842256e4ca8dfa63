#pragma once

#include <exception>
#include <type_traits>
#include <utility>

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include "services/outcome.h"

namespace pellorin {

// The outcome of calling `work`: its value, or the text of the exception it
// threw.
template <typename T, typename Work>
Outcome<T> outcomeOf(Work& work)
{
    try {
        if constexpr (std::is_void_v<T>) {
            work();
            return Outcome<T>::success();
        } else {
            return Outcome<T>::success(work());
        }
    } catch (const std::exception& e) {
        return Outcome<T>::failure(QString::fromUtf8(e.what()));
    } catch (...) {
        return Outcome<T>::failure(QStringLiteral("Unknown error"));
    }
}

// Hands the outcome of `future` to `done` on `context`'s thread once it is
// ready. Nothing is delivered once `context` is destroyed.
template <typename T>
void deliverOutcome(QObject* context, const QFuture<Outcome<T>>& future, Completion<T> done)
{
    auto* watcher = new QFutureWatcher<Outcome<T>>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)] {
        const Outcome<T> outcome = watcher->result();
        watcher->deleteLater();
        done(outcome);
    });
    watcher->setFuture(future);
}

// Runs `work` (a callable returning T, free of shared state) on the thread
// pool and hands its value, or the text of the exception it threw, to `done`
// on `context`'s thread. Nothing is delivered once `context` is destroyed;
// the work itself then runs to its end and its result is dropped.
template <typename T, typename Work>
void runInBackground(QObject* context, Work work, Completion<T> done)
{
    deliverOutcome<T>(context, QtConcurrent::run([work = std::move(work)]() mutable { return outcomeOf<T>(work); }),
                      std::move(done));
}

}  // namespace pellorin
