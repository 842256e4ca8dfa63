#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <iosfwd>
#include <memory>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include "services/outcome.h"

namespace pellorin {

// Every child process of the application is started through this file:
// each argument reaches the program as one argument (no shell), the working
// folder and environment are inherited, and standard input is the null
// device. Results arrive on the event loop; nothing here blocks.

// Called on the QProcess before it starts (for example to install a child
// process modifier).
using ProcessSetup = std::function<void(QProcess&)>;

// How a program that ran ended. A crash or a kill has `crashed` set and
// exit code -1, so only a normal exit with code 0 counts as success.
struct ProcessExit {
    int exitCode = -1;
    bool crashed = false;

    bool succeeded() const { return !crashed && exitCode == 0; }
    bool operator==(const ProcessExit&) const = default;
};

// Standard output left in a private temporary file by a program that has
// ended. It may be read and removed on any thread; the file goes with the
// last copy of the handle at the latest.
class CapturedOutput {
public:
    explicit CapturedOutput(QString path) : m_path(std::move(path)) {}
    ~CapturedOutput();
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    const QString& path() const { return m_path; }
    // The whole output; empty when the file cannot be read.
    QByteArray read() const;
    // Deletes the file now.
    void remove();

private:
    QString m_path;
    bool m_removed = false;
};

struct ProcessResult {
    ProcessExit exit;
    QByteArray standardOutput;  // the output read through the pipe
    QByteArray standardError;
    // The output captured into a file (OutputCapture::temporaryFile),
    // unread; standardOutput is then empty.
    std::shared_ptr<CapturedOutput> outputFile;

    bool succeeded() const { return exit.succeeded(); }
    int exitCode() const { return exit.exitCode; }
    // The standard output, from the pipe or read from its file.
    QByteArray output() const;
    // The outputs decoded in the system's 8-bit encoding.
    QString outputText() const;
    QString errorText() const;
};

// The standard output of a finished run; a captured file is read and then
// removed (call it where the output is decoded, on any thread).
QByteArray takeOutput(const ProcessResult& result);

// Where a program run to completion writes its standard output.
enum class OutputCapture {
    pipe,
    // A private temporary file, handed over unread once the program has
    // ended (ProcessResult::outputFile), so that a large output is read
    // where it is decoded: for outputs written in many small pieces (ffprobe
    // flushes each packet), which through a pipe would wake the reader for
    // every piece.
    temporaryFile,
};

// Runs `program` to its end. `done` gets the exit and both outputs whole, or,
// when the program cannot be started, the start error's text. `done` is not
// called once `context` is destroyed; destroying it kills the program.
void runProcess(const QString& program, const QStringList& arguments, QObject* context, Completion<ProcessResult> done,
                const ProcessSetup& setup = {}, OutputCapture capture = OutputCapture::pipe);

// Runs `program` to its end and hands its standard output to `output` piece
// by piece as it arrives, keeping none of it (standardOutput stays empty);
// of the standard error the first `errorLimit` bytes are kept. `done` and
// the context behave as for runProcess.
void streamProcess(const QString& program, const QStringList& arguments, QObject* context,
                   std::function<void(QByteArrayView)> output, Completion<ProcessResult> done,
                   qsizetype errorLimit = 65536);

// How a program run by runReadingOutput ended.
struct StreamedExit {
    ProcessExit exit;
    QByteArray standardError;
    // What the reader threw, if it did; the rest of the output was then
    // read and dropped.
    std::exception_ptr readError;
};

// Runs `program` on the calling thread, which blocks until it ends: call it
// from background work, never on the interface's thread. `read` gets the
// standard output as a stream while the program writes it (end of stream
// at its end). When `stop` is set the program is killed and the stream
// ends. Throws std::runtime_error with the error's text when the program
// cannot be started.
StreamedExit runReadingOutput(const QString& program, const QStringList& arguments, const std::atomic_bool& stop,
                              const std::function<void(std::istream&)>& read);

// Turns a stream of bytes into lines: one UTF-8 decoder for the stream, lines
// end at LF, CRLF or a lone CR (a CRLF split across two chunks is one end).
class LineSplitter {
public:
    QStringList feed(QByteArrayView bytes);
    // The rest of the stream: a last line without an end, if any.
    QStringList finish();

private:
    class Decoder : public QStringDecoder {
    public:
        Decoder() : QStringDecoder(QStringDecoder::Utf8) {}
        bool hasPendingBytes() const { return state.remainingChars != 0; }
    };
    void split(QStringView text, QStringList& lines);

    Decoder m_decoder;
    QString m_partial;
    bool m_afterCr = false;
};

// A program started with both outputs piped and delivered line by line as
// they arrive. The object is a child of the context given to start() and
// deletes itself after `finished` has been called; hold it in a QPointer.
class PipedProcess : public QObject {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void(const QString&)> standardOutputLine;
        std::function<void(const QString&)> standardErrorLine;
        // After every line of both outputs: the exit, or the start error.
        Completion<ProcessExit> finished;
    };

    static PipedProcess* start(const QString& program, const QStringList& arguments, QObject* context,
                               Handlers handlers, const ProcessSetup& setup = {});
    ~PipedProcess() override;

    // Ends the program at once; `finished` follows with a crashed exit.
    void kill();
    bool isRunning() const;
    qint64 processId() const;

private:
    PipedProcess(QObject* context, Handlers handlers);
    void readStandardOutput();
    void readStandardError();
    void deliver(const QStringList& lines, const std::function<void(const QString&)>& handler);
    void complete(const Outcome<ProcessExit>& outcome);

    QProcess* m_process;
    Handlers m_handlers;
    LineSplitter m_stdout;
    LineSplitter m_stderr;
    bool m_done = false;
};

}  // namespace pellorin
