#pragma once

#include <exception>
#include <utility>

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include "services/outcome.h"

namespace pellorin {

// Runs `work` (a callable returning T, free of shared state) on the thread
// pool and hands its value, or the text of the exception it threw, to `done`
// on `context`'s thread. Nothing is delivered once `context` is destroyed;
// the work itself then runs to its end and its result is dropped.
template <typename T, typename Work>
void runInBackground(QObject* context, Work work, Completion<T> done)
{
    auto* watcher = new QFutureWatcher<Outcome<T>>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)] {
        const Outcome<T> outcome = watcher->result();
        watcher->deleteLater();
        done(outcome);
    });
    watcher->setFuture(QtConcurrent::run([work = std::move(work)]() -> Outcome<T> {
        try {
            return Outcome<T>::success(work());
        } catch (const std::exception& e) {
            return Outcome<T>::failure(QString::fromUtf8(e.what()));
        } catch (...) {
            return Outcome<T>::failure(QStringLiteral("Unknown error"));
        }
    }));
}

}  // namespace pellorin
