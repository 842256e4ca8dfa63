#pragma once

// A check that something does not happen: the event loop runs for a time
// and the test fails, naming what happened and why it must not, as soon as
// the condition turns true.

#include <QString>
#include <QTest>

// Runs the event loop for `ms` milliseconds and fails the test function if
// `condition` is true at any point of it; `reason` says why it must stay
// false. A condition holding a comma goes in parentheses.
#define EXPECT_NOTHING_FOR(ms, condition, reason)                                                             \
    do {                                                                                                      \
        if (QTest::qWaitFor([&]() -> bool { return bool(condition); }, (ms)))                                 \
            QFAIL(qPrintable(QStringLiteral("%1 within %2 ms: %3")                                            \
                                 .arg(QString::fromUtf8(#condition), QString::number(ms), QString(reason)))); \
    } while (false)
