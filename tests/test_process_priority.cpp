/*
 * Tests the mapping from EncodingPriority to nice values, and that the system priority setter puts
 * a started child at that value without touching the parent. The setter is used in two steps:
 * prepare before the process starts and apply once it has started.
 */
#include <QtTest>

#include <sys/resource.h>
#include <unistd.h>

#include "platform/process_priority.h"
#include "support/export_runs.h"

using namespace pellorin;

class ProcessPriorityTest : public QObject {
    Q_OBJECT
private slots:
    void niceValues()
    {
        QCOMPARE(niceValueFor(EncodingPriority::idle), std::optional<int>(19));
        QCOMPARE(niceValueFor(EncodingPriority::belowNormal), std::optional<int>(10));
        // Normal means no change: the child keeps the nice value it inherits.
        QCOMPARE(niceValueFor(EncodingPriority::normal), std::nullopt);
        QCOMPARE(niceValueFor(EncodingPriority::aboveNormal), std::optional<int>(-5));
        QCOMPARE(niceValueFor(EncodingPriority::high), std::optional<int>(-10));
    }

    void childRunsAtPriority_data()
    {
        QTest::addColumn<EncodingPriority>("priority");
        QTest::newRow("idle") << EncodingPriority::idle;
        QTest::newRow("belowNormal") << EncodingPriority::belowNormal;
        QTest::newRow("normal") << EncodingPriority::normal;
        QTest::newRow("aboveNormal") << EncodingPriority::aboveNormal;
        QTest::newRow("high") << EncodingPriority::high;
    }
    void childRunsAtPriority()
    {
        QFETCH(EncodingPriority, priority);
        errno = 0;
        const int parentNice = ::getpriority(PRIO_PROCESS, 0);
        // For normal, the wanted value is the parent's, which the child inherits.
        const auto wanted = niceValueFor(priority).value_or(parentNice);
        // Raising the priority above the parent's needs the privilege to do so.
        const bool allowed = wanted >= parentNice || ::geteuid() == 0;

        auto setter = systemProcessPrioritySetter();
        QProcess process;
        process.setStandardInputFile(QProcess::nullDevice());
        // prepare must come before start, and apply only after waitForStarted, while the process
        // is running.
        setter->prepare(process, priority);
        process.start(QStringLiteral("/bin/sleep"), {QStringLiteral("5")});
        QVERIFY(process.waitForStarted());
        const auto failure = setter->apply(process, priority);
        // Reads the nice value of each thread of the child while it still sleeps, before it is
        // killed.
        const QList<int> nice = fixtures::threadNiceValues(process.processId());
        process.kill();
        process.waitForFinished();

        QVERIFY(!nice.isEmpty());
        if (allowed) {
            QCOMPARE(failure, std::nullopt);
            for (int value : nice) QCOMPARE(value, wanted);
        } else {
            // Without the privilege, apply reports this text instead of failing the run.
            QCOMPARE(failure, std::optional<QString>(QStringLiteral("continuing with the current process priority.")));
        }
        // The parent itself is never changed.
        QCOMPARE(::getpriority(PRIO_PROCESS, 0), parentNice);
    }
};

QTEST_GUILESS_MAIN(ProcessPriorityTest)
#include "test_process_priority.moc"
