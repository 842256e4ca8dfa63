/*
 * Tests the process services. runProcess runs a program to its end and hands an
 * Outcome<ProcessResult> to a callback tied to a context QObject. PipedProcess delivers each
 * output line to handlers before a single finished call, and LineSplitter turns byte chunks into
 * lines. The programs are shell scripts written into the test's temporary directory. The tests
 * check exit codes, crash reporting, argument passing, output kept in memory or in a temporary
 * file, and what happens when the context object goes away during or after a run.
 */
#include <QtTest>
#include <QtConcurrent>

#include <memory>
#include <optional>

#include "support/fake_programs.h"
#include "support/quiet_wait.h"
#include "services/process_runner.h"

using namespace pellorin;

namespace {

// Collects what the handlers receive; linesAfterFinish counts lines that arrive after finished was
// set, which the tests expect to stay 0.
struct PipedRecord {
    QStringList out;
    QStringList err;
    std::optional<Outcome<ProcessExit>> finished;
    int linesAfterFinish = 0;
};

// Each lambda holds its own copy of the shared_ptr, so the record lives as long as any handler
// does.
PipedProcess::Handlers recordInto(const std::shared_ptr<PipedRecord>& record)
{
    return {
        .standardOutputLine =
            [record](const QString& line) {
                if (record->finished) ++record->linesAfterFinish;
                record->out.append(line);
            },
        .standardErrorLine =
            [record](const QString& line) {
                if (record->finished) ++record->linesAfterFinish;
                record->err.append(line);
            },
        .finished = [record](const Outcome<ProcessExit>& outcome) { record->finished = outcome; },
    };
}

}  // namespace

class ProcessRunnerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString script(const QString& name, const QString& body)
    {
        const QString path = fixtures::writeScript(m_dir.path(), name, body);
        // qFatal stops the whole test run when a script cannot be written.
        if (path.isEmpty()) qFatal("could not write %s", qPrintable(name));
        return path;
    }

    // The context lives on this function's stack and the wait spins the event loop for up to 30 s.
    // A timeout returns nullopt, which differs from a failed Outcome.
    std::optional<Outcome<ProcessResult>> runToEnd(const QString& program, const QStringList& args = {})
    {
        std::optional<Outcome<ProcessResult>> result;
        QObject context;
        runProcess(program, args, &context, [&](const Outcome<ProcessResult>& r) { result = r; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 30000)) return std::nullopt;
        return result;
    }

private slots:
    void runToCompletionGivesCodeAndBothOutputs()
    {
        const QString program = script("both.sh", "printf 'out %s|%s\\n' \"$1\" \"$2\"; printf 'err text' >&2; exit 3");
        // The arguments hold a space, $, ; and backticks; the output below shows they reach the
        // script literally.
        const auto result = runToEnd(program, {"two words", "$HOME;`x`"});
        QVERIFY(result && result->ok());
        QCOMPARE(result->value().exitCode(), 3);
        QVERIFY(!result->value().exit.crashed);
        QVERIFY(!result->value().succeeded());
        // Each argument arrives whole and untouched by a shell.
        QCOMPARE(result->value().outputText(), QStringLiteral("out two words|$HOME;`x`\n"));
        QCOMPARE(result->value().errorText(), QStringLiteral("err text"));
    }

    void successIsNormalExitWithZero()
    {
        const auto result = runToEnd(script("ok.sh", "exit 0"));
        QVERIFY(result && result->ok());
        QVERIFY(result->value().succeeded());
        QCOMPARE(result->value().exit, (ProcessExit{.exitCode = 0, .crashed = false}));
    }

    void crashIsFailure()
    {
        // The shell kills itself with SIGKILL: this counts as a crash with exit code -1, and
        // output written before it is still kept.
        const auto result = runToEnd(script("crash.sh", "echo before; kill -9 $$"));
        QVERIFY(result && result->ok());
        QVERIFY(result->value().exit.crashed);
        QCOMPARE(result->value().exitCode(), -1);
        QVERIFY(!result->value().succeeded());
        QCOMPARE(result->value().outputText(), QStringLiteral("before\n"));
    }

    void missingProgramGivesStartError()
    {
        // A program that cannot start gives a failed Outcome with an error text, not a
        // ProcessResult.
        const auto result = runToEnd(m_dir.filePath("no-such-program"));
        QVERIFY(result);
        QVERIFY(!result->ok());
        QVERIFY(!result->error().isEmpty());
    }

    void standardInputIsEmpty()
    {
        // cat would wait for ever on an inherited terminal or pipe.
        const auto result = runToEnd("/bin/cat");
        QVERIFY(result && result->ok());
        QVERIFY(result->value().succeeded());
        QVERIFY(result->value().standardOutput.isEmpty());
    }

    void largeOutputIsReadWhole()
    {
        // Hundreds of thousands of stdout lines plus stderr at the same time; the counts show
        // neither stream is cut short.
        const auto result = runToEnd(script("large.sh", "seq 1 400000; seq 1 1000 >&2"));
        QVERIFY(result && result->ok());
        const QByteArray out = result->value().standardOutput;
        QVERIFY(out.startsWith("1\n2\n"));
        QVERIFY(out.endsWith("\n399999\n400000\n"));
        QCOMPARE(out.count('\n'), 400000);
        QCOMPARE(result->value().standardError.count('\n'), 1000);
    }

    void outputThroughATemporaryFile()
    {
        // Many small writes, as ffprobe makes them, and an error output that
        // stays on its pipe.
        const QString program =
            script("many-writes.sh",
                   "i=0; while [ $i -lt 3000 ]; do echo \"line $i\"; i=$((i+1)); done; echo done >&2; exit 2");
        std::optional<Outcome<ProcessResult>> result;
        QObject context;
        // With temporaryFile, stdout goes to a file while stderr is read as usual.
        runProcess(
            program, {}, &context, [&](const Outcome<ProcessResult>& r) { result = r; }, {},
            OutputCapture::temporaryFile);
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 30000);
        QVERIFY(result->ok());
        QCOMPARE(result->value().exitCode(), 2);
        // outputText reads the lines even though standardOutput is empty, as checked below.
        const QStringList lines = result->value().outputText().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3000);
        QCOMPARE(lines.last(), QStringLiteral("line 2999"));
        QCOMPARE(result->value().errorText(), QStringLiteral("done\n"));
        // The run's own objects go once it has ended.
        QTRY_VERIFY(context.findChildren<QObject*>().isEmpty());
        // Handed over unread: read and removed on another thread, or removed
        // with the last copy of the result.
        QVERIFY(result->value().standardOutput.isEmpty());
        QVERIFY(result->value().outputFile);
        const QString path = result->value().outputFile->path();
        QVERIFY(QFileInfo::exists(path));
        const ProcessResult ran = result->value();
        // takeOutput reads the file and removes it; after that output() on the result is empty.
        const QByteArray taken = QtConcurrent::run([ran] { return takeOutput(ran); }).result();
        QCOMPARE(taken.count('\n'), 3000);
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(result->value().output().isEmpty());

        std::optional<Outcome<ProcessResult>> dropped;
        runProcess(
            program, {}, &context, [&](const Outcome<ProcessResult>& r) { dropped = r; }, {},
            OutputCapture::temporaryFile);
        QTRY_VERIFY_WITH_TIMEOUT(dropped.has_value(), 30000);
        QVERIFY(dropped->ok() && dropped->value().outputFile);
        const QString droppedPath = dropped->value().outputFile->path();
        QVERIFY(QFileInfo::exists(droppedPath));
        // Dropping the only copy of the result removes its file.
        dropped.reset();
        QVERIFY(!QFileInfo::exists(droppedPath));
    }

    void destroyedContextStopsProgramAndDropsResult()
    {
        const QString started = m_dir.filePath("started");
        const QString marker = m_dir.filePath("still-running");
        // The script marks its start, sleeps 2 s, then writes a second marker that exists only if
        // it was left running.
        const QString program = script("slow.sh", QStringLiteral("touch '%1'; sleep 2; touch '%2'").arg(started, marker));
        bool called = false;
        {
            QObject context;
            runProcess(program, {}, &context, [&](const Outcome<ProcessResult>&) { called = true; });
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 10000);
        }
        // Over 2.5 s, longer than the script's sleep, neither the callback nor the second marker
        // may appear.
        EXPECT_NOTHING_FOR(2500, (called || QFile::exists(marker)),
                           "a destroyed context stops its program and drops its result");
    }

    void completionMayDestroyContext()
    {
        auto* context = new QObject;
        QPointer<QObject> guard(context);
        int calls = 0;
        runProcess(script("quick.sh", "echo hi"), {}, context, [&](const Outcome<ProcessResult>&) {
            ++calls;
            // The callback deletes its own context while the run is delivering its result.
            delete context;
        });
        QTRY_VERIFY_WITH_TIMEOUT(calls > 0, 10000);
        QVERIFY(!guard);
        EXPECT_NOTHING_FOR(50, calls != 1, "the completion runs once, its context gone");
    }

    void splitter_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("lines");
        // Rows feed chunks in order; CR, LF and CRLF each end one line.
        QTest::newRow("lf") << QList<QByteArray>{"a\nb\n"} << QStringList{"a", "b"};
        QTest::newRow("crlf") << QList<QByteArray>{"a\r\nb\r\n"} << QStringList{"a", "b"};
        // Progress lines that end in a bare CR each count as a line.
        QTest::newRow("lone cr") << QList<QByteArray>{"frame=1\rframe=2\rdone\n"}
                                 << QStringList{"frame=1", "frame=2", "done"};
        // A CR at the end of a chunk with the LF in the next chunk is still one break, not an
        // empty line.
        QTest::newRow("crlf split across chunks") << QList<QByteArray>{"a\r", "\nb\r", "\n"} << QStringList{"a", "b"};
        QTest::newRow("cr then text in next chunk") << QList<QByteArray>{"a\r", "b\n"} << QStringList{"a", "b"};
        // "a\n\nb\r\r\n" gives a, an empty line, b, then an empty line for the CR LF pair after
        // b's CR.
        QTest::newRow("empty lines kept") << QList<QByteArray>{"a\n\nb\r\r\n"} << QStringList{"a", "", "b", ""};
        // finish() returns a last line that has no line end.
        QTest::newRow("last line without end") << QList<QByteArray>{"a\nrest"} << QStringList{"a", "rest"};
        QTest::newRow("line across chunks") << QList<QByteArray>{"par", "tial", "\n"} << QStringList{"partial"};
        // "é" is C3 A9 and "€" E2 82 AC: a character split between reads.
        QTest::newRow("utf-8 split") << QList<QByteArray>{"caf\xC3", "\xA9 \xE2\x82", "\xAC\n"}
                                     << QStringList{QString::fromUtf8("café €")};
        // Bytes of a character cut off at the end become U+FFFD.
        QTest::newRow("cut character at the end")
            << QList<QByteArray>{"ok\n", "x\xE2\x82"} << QStringList{"ok", QStringLiteral("x\uFFFD")};
    }
    void splitter()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, lines);
        LineSplitter splitter;
        QStringList got;
        // finish() must come after the last feed, or a trailing partial line is lost.
        for (const QByteArray& chunk : chunks) got += splitter.feed(chunk);
        got += splitter.finish();
        QCOMPARE(got, lines);
    }

    void pipedDeliversLinesThenExit()
    {
        const QString program = script(
            "piped.sh",
            "printf 'progress=1\\r\\nframe=2\\rlast'; printf 'e1\\ne2' >&2; sleep 0.2; printf ' words\\n'; exit 4");
        auto record = std::make_shared<PipedRecord>();
        QObject context;
        QPointer<PipedProcess> process = PipedProcess::start(program, {}, &context, recordInto(record));
        QVERIFY(process);
        QTRY_VERIFY_WITH_TIMEOUT(record->finished.has_value(), 10000);
        QVERIFY(record->finished->ok());
        QCOMPARE(record->finished->value(), (ProcessExit{.exitCode = 4, .crashed = false}));
        QCOMPARE(record->out, (QStringList{"progress=1", "frame=2", "last words"}));
        QCOMPARE(record->err, (QStringList{"e1", "e2"}));
        // Every line reached a handler before finished was called.
        QCOMPARE(record->linesAfterFinish, 0);
        QTRY_VERIFY(!process);  // deleted after finishing
    }

    void pipedLinesArriveBeforeExit()
    {
        const QString program = script("stream.sh", "echo first; sleep 3; echo second");
        auto record = std::make_shared<PipedRecord>();
        QObject context;
        PipedProcess::start(program, {}, &context, recordInto(record));
        // "first" must arrive while the script still sleeps 3 s, before it exits.
        QTRY_COMPARE_WITH_TIMEOUT(record->out, QStringList{"first"}, 2500);
        QVERIFY(!record->finished);
        QTRY_VERIFY_WITH_TIMEOUT(record->finished.has_value(), 10000);
        QCOMPARE(record->out, (QStringList{"first", "second"}));
    }

    void pipedKill()
    {
        // exec replaces the shell with sleep, so the kill reaches the sleeping program itself.
        const QString program = script("forever.sh", "echo started; exec sleep 60");
        auto record = std::make_shared<PipedRecord>();
        QObject context;
        QPointer<PipedProcess> process = PipedProcess::start(program, {}, &context, recordInto(record));
        QTRY_COMPARE_WITH_TIMEOUT(record->out, QStringList{"started"}, 10000);
        QVERIFY(process && process->isRunning());
        QElapsedTimer timer;
        timer.start();
        process->kill();
        QTRY_VERIFY_WITH_TIMEOUT(record->finished.has_value(), 10000);
        // Well under the 60 s sleep: the kill ends the program rather than it running out.
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(record->finished->ok());
        // A killed program is reported as crashed, not as a failed Outcome.
        QVERIFY(record->finished->value().crashed);
        QVERIFY(!record->finished->value().succeeded());
    }

    void pipedStartFailure()
    {
        auto record = std::make_shared<PipedRecord>();
        QObject context;
        PipedProcess::start(m_dir.filePath("missing"), {}, &context, recordInto(record));
        QVERIFY(!record->finished);  // never reported from inside start()
        QTRY_VERIFY_WITH_TIMEOUT(record->finished.has_value(), 10000);
        QVERIFY(!record->finished->ok());
        QVERIFY(!record->finished->error().isEmpty());
        QVERIFY(record->out.isEmpty() && record->err.isEmpty());
    }

    void pipedHandlerMayDestroyContext()
    {
        auto* context = new QObject;
        int lines = 0;
        PipedProcess::Handlers handlers{
            .standardOutputLine =
                [&](const QString&) {
                    ++lines;
                    delete context;
                },
        };
        // The first line deletes the context; of the 50 lines printed, only that one may reach the
        // handler.
        PipedProcess::start(script("many.sh", "seq 1 50"), {}, context, handlers);
        QTRY_VERIFY_WITH_TIMEOUT(lines > 0, 10000);
        EXPECT_NOTHING_FOR(100, lines != 1, "no line reaches a handler whose context is gone");
    }
};

QTEST_GUILESS_MAIN(ProcessRunnerTest)
#include "test_process_runner.moc"
