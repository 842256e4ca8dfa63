#pragma once

// What the benches share: medians, this process's resident memory, the
// machine's load average, a wait that turns the event loop, and the exit of
// a bench whose measured action did not happen.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QString>
#include <QTimer>

namespace bench {

// The median of `values` (the mean of the middle two for an even count);
// 0 for none.
inline double median(QList<double> values)
{
    if (values.isEmpty()) return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// This process's resident memory in MB, from /proc; -1 when unreadable.
inline double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// The 1, 5 and 15 minute load averages, as /proc gives them.
inline QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

// Ends the bench with a message and a failing exit: what it was about to
// measure did not happen, so no figure is printed for it.
[[noreturn]] inline void fail(const QString& what)
{
    std::fflush(stdout);
    std::fprintf(stderr, "bench failed: %s\n", qPrintable(what));
    std::exit(1);
}

// Turns the event loop in 1 ms steps until `done` holds; false when `ms`
// pass first.
[[nodiscard]] inline bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QEventLoop loop;
        QTimer::singleShot(1, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Turns the event loop for `ms`.
inline void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace bench
