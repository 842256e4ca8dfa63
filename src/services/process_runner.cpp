/*
 * Starts child processes in three ways, all configured by prepare. runProcess and streamProcess
 * run asynchronously and report through a queued finished connection, or through reportFailedStart
 * when the start fails. runReadingOutput blocks and feeds standard output to a reader through
 * ProcessOutputBuffer. PipedProcess gives each output channel a LineSplitter and hands complete
 * lines to handlers. Every asynchronous path schedules the QProcess (or PipedProcess) for deletion
 * before calling the completion.
 */
#include "services/process_runner.h"

#include <istream>
#include <stdexcept>
#include <streambuf>
#include <utility>

#include <QFile>
#include <QTemporaryFile>

namespace pellorin {

namespace {

void prepare(QProcess& process, const QString& program, const QStringList& arguments, const ProcessSetup& setup)
{
    // setup runs last in prepare, so it can override any default set here.
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    if (setup) setup(process);
}

ProcessExit exitOf(int exitCode, QProcess::ExitStatus status)
{
    // A crash discards whatever exit code QProcess holds and reports -1.
    if (status == QProcess::CrashExit) return {.exitCode = -1, .crashed = true};
    return {.exitCode = exitCode, .crashed = false};
}

}  // namespace

CapturedOutput::~CapturedOutput()
{
    // Runs when the last shared handle goes; it does nothing if remove was already called.
    remove();
}

QByteArray CapturedOutput::read() const
{
    QFile file(m_path);
    // Once removed, read returns empty even if a file of that name exists again.
    if (m_removed || !file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void CapturedOutput::remove()
{
    if (m_removed) return;
    // The flag is set before deleting, so after remove every read is empty even if the deletion
    // fails.
    m_removed = true;
    QFile::remove(m_path);
}

QByteArray ProcessResult::output() const
{
    // This does not remove the captured file, so the output can be read again.
    return outputFile ? outputFile->read() : standardOutput;
}

QByteArray takeOutput(const ProcessResult& result)
{
    if (!result.outputFile) return result.standardOutput;
    QByteArray bytes = result.outputFile->read();
    // outputFile is a shared pointer, so remove works through the const result, and every copy of
    // the result afterwards reads empty output.
    result.outputFile->remove();
    return bytes;
}

QString ProcessResult::outputText() const
{
    return QString::fromLocal8Bit(output());
}

QString ProcessResult::errorText() const
{
    return QString::fromLocal8Bit(standardError);
}

namespace {

// A program that cannot be started ends `done` with the reason; a crash is
// reported by finished.
void reportFailedStart(QProcess* process, const Completion<ProcessResult>& done)
{
    QObject::connect(
        process, &QProcess::errorOccurred, process,
        [process, done](QProcess::ProcessError error) {
            // Other errors, such as a crash, are left for the finished handler; for a start
            // failure, this handler is what calls done.
            if (error != QProcess::FailedToStart) return;
            const QString text = process->errorString();
            // The process is scheduled for deletion before done runs, so it goes even if the
            // receiver destroys the context.
            process->deleteLater();
            done(Outcome<ProcessResult>::failure(text));
        },
        Qt::QueuedConnection);
}

}  // namespace

void runProcess(const QString& program, const QStringList& arguments, QObject* context, Completion<ProcessResult> done,
                const ProcessSetup& setup, OutputCapture capture)
{
    auto* process = new QProcess(context);
    prepare(*process, program, arguments, setup);
    QTemporaryFile* outputFile = nullptr;
    if (capture == OutputCapture::temporaryFile) {
        // Owned by the process, so it goes with it; without it, the pipe.
        outputFile = new QTemporaryFile(process);
        // If the temporary file cannot be opened, it is deleted and output falls back to the pipe.
        if (outputFile->open()) {
            process->setStandardOutputFile(outputFile->fileName(), QIODevice::Truncate);
        } else {
            delete outputFile;
            outputFile = nullptr;
        }
    }
    // Queued, so the process has finished its own signal handling before the
    // result is handed on (the receiver may destroy the context). QProcess
    // reads what is left in both pipes before it reports the exit.
    QObject::connect(
        process, &QProcess::finished, process,
        [process, outputFile, done](int exitCode, QProcess::ExitStatus status) {
            ProcessResult result{.exit = exitOf(exitCode, status),
                                 .standardOutput = outputFile ? QByteArray() : process->readAllStandardOutput(),
                                 .standardError = process->readAllStandardError(),
                                 .outputFile = nullptr};
            if (outputFile) {
                // From here the handle owns the file.
                const QString path = outputFile->fileName();
                // Auto-remove is turned off before the QTemporaryFile is deleted along with the
                // process, so the file survives for CapturedOutput.
                outputFile->setAutoRemove(false);
                outputFile->close();
                result.outputFile = std::make_shared<CapturedOutput>(path);
            }
            process->deleteLater();
            // A crash or a nonzero exit still arrives as success; the caller checks
            // ProcessResult::succeeded.
            done(Outcome<ProcessResult>::success(std::move(result)));
        },
        Qt::QueuedConnection);
    reportFailedStart(process, done);
    process->start();
}

void streamProcess(const QString& program, const QStringList& arguments, QObject* context,
                   std::function<void(QByteArrayView)> output, Completion<ProcessResult> done, qsizetype errorLimit)
{
    auto* process = new QProcess(context);
    prepare(*process, program, arguments, {});
    // Shared between the reader lambda and the finished handler's copy of it, so both append to
    // one buffer.
    auto error = std::make_shared<QByteArray>();
    const auto readOutput = [process, output] {
        const QByteArray bytes = process->readAllStandardOutput();
        if (!bytes.isEmpty()) output(bytes);
    };
    const auto readError = [process, error, errorLimit] {
        const QByteArray bytes = process->readAllStandardError();
        // Chunks are always read out of the pipe, but only up to the limit is kept: with 65536
        // allowed and 65000 held, a 1000-byte chunk adds 536 bytes and later chunks add nothing.
        if (error->size() < errorLimit) error->append(bytes.left(errorLimit - error->size()));
    };
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, readOutput);
    QObject::connect(process, &QProcess::readyReadStandardError, process, readError);
    QObject::connect(
        process, &QProcess::finished, process,
        [process, error, readOutput, readError, done](int exitCode, QProcess::ExitStatus status) {
            // These final reads take what is still buffered when finished arrives, so output may
            // get its last piece here.
            readOutput();
            readError();
            ProcessResult result{.exit = exitOf(exitCode, status), .standardError = *error};
            process->deleteLater();
            done(Outcome<ProcessResult>::success(std::move(result)));
        },
        Qt::QueuedConnection);
    reportFailedStart(process, done);
    process->start();
}

namespace {

// The standard output of a running program as a stream buffer, refilled by
// waiting for the program on the calling thread.
class ProcessOutputBuffer : public std::streambuf {
public:
    // Holds references only, so the buffer must not outlive the process or the stop flag;
    // runReadingOutput keeps all three local.
    ProcessOutputBuffer(QProcess& process, const std::atomic_bool& stop) : m_process(process), m_stop(stop) {}

    // Waits for the program to end, reading and dropping what it writes.
    void drain()
    {
        do {
            // Clearing the get area drops the current piece, so each underflow reads a new one
            // until the end of the stream.
            setg(nullptr, nullptr, nullptr);
        } while (underflow() != traits_type::eof());
    }

protected:
    int_type underflow() override
    {
        // Bytes still in the current piece are returned without reading the process.
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        constexpr qint64 kPiece = 1 << 16;
        constexpr int kWaitMs = 100;
        for (;;) {
            // The stop flag is checked before every read and after each wait of at most 100 ms, so
            // a silent program is still stopped promptly.
            if (m_stop) {
                stopProcess();
                return traits_type::eof();
            }
            // Buffered bytes are checked before the state, so output that arrives just before the
            // exit is still read before end of stream.
            if (m_process.bytesAvailable() > 0) {
                // m_piece keeps the bytes alive while the get area points into them; the next read
                // replaces it.
                m_piece = m_process.read(kPiece);
                char* data = m_piece.data();
                setg(data, data, data + m_piece.size());
                return traits_type::to_int_type(*data);
            }
            if (m_process.state() == QProcess::NotRunning) return traits_type::eof();
            m_process.waitForReadyRead(kWaitMs);
        }
    }

private:
    void stopProcess()
    {
        // The program is killed and then awaited without a timeout, so it has fully ended before
        // end of stream is reported.
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(-1);
    }

    QProcess& m_process;
    const std::atomic_bool& m_stop;
    QByteArray m_piece;
};

}  // namespace

StreamedExit runReadingOutput(const QString& program, const QStringList& arguments, const std::atomic_bool& stop,
                              const std::function<void(std::istream&)>& read)
{
    QProcess process;
    prepare(process, program, arguments, {});
    // Makes bytesAvailable and read in the buffer refer to standard output.
    process.setReadChannel(QProcess::StandardOutput);
    process.start();
    if (!process.waitForStarted(-1)) throw std::runtime_error(process.errorString().toStdString());
    StreamedExit ended;
    ProcessOutputBuffer buffer(process, stop);
    {
        // The stream is scoped so it is gone before drain, and a reader exception is stored
        // instead of thrown, so the program is still drained and awaited.
        std::istream stream(&buffer);
        try {
            read(stream);
        } catch (...) {
            ended.readError = std::current_exception();
        }
    }
    // Whatever the reader left unread is consumed here until the program ends or is stopped.
    buffer.drain();
    process.waitForFinished(-1);
    // Whenever stop is set by now, the exit is reported as a kill, whatever code the program
    // actually returned.
    ended.exit = stop ? ProcessExit{.exitCode = -1, .crashed = true} : exitOf(process.exitCode(), process.exitStatus());
    ended.standardError = process.readAllStandardError();
    return ended;
}

// ---------------------------------------------------------------------------

QStringList LineSplitter::feed(QByteArrayView bytes)
{
    QStringList lines;
    // The decoder holds back an incomplete UTF-8 sequence until the next feed, and split holds
    // back an unended line, so only complete lines are returned.
    if (!bytes.isEmpty()) split(QString(m_decoder.decode(bytes)), lines);
    return lines;
}

QStringList LineSplitter::finish()
{
    QStringList lines;
    // A sequence cut off at the end becomes U+FFFD on the last line, and the state is reset so the
    // splitter can take a new stream.
    if (m_decoder.hasPendingBytes()) {
        m_decoder.resetState();
        m_partial.append(QChar::ReplacementCharacter);
    }
    if (!m_partial.isEmpty()) lines.append(std::exchange(m_partial, QString()));
    m_afterCr = false;
    return lines;
}

void LineSplitter::split(QStringView text, QStringList& lines)
{
    // Feeding "a\r" gives "a" and sets m_afterCr, and a following "\nb" gives nothing until "b" is
    // ended; "a\n\nb" gives "a" and an empty line.
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r') {
            m_afterCr = false;
            continue;
        }
        if (!(c == u'\n' && m_afterCr)) {  // the LF of a CRLF ends nothing more
            m_partial.append(text.sliced(start, i - start));
            lines.append(std::exchange(m_partial, QString()));
        }
        m_afterCr = c == u'\r';
        start = i + 1;
    }
    // The unended tail waits in m_partial for the next chunk or for finish.
    m_partial.append(text.sliced(start));
}

// ---------------------------------------------------------------------------

PipedProcess::PipedProcess(QObject* context, Handlers handlers)
    : QObject(context), m_process(new QProcess(this)), m_handlers(std::move(handlers))
{
}

PipedProcess::~PipedProcess()
{
    // The QProcess child kills a program that still runs; nothing more is
    // reported from here.
    m_process->disconnect(this);
}

PipedProcess* PipedProcess::start(const QString& program, const QStringList& arguments, QObject* context,
                                  Handlers handlers, const ProcessSetup& setup)
{
    auto* self = new PipedProcess(context, std::move(handlers));
    QProcess* process = self->m_process;
    prepare(*process, program, arguments, setup);
    connect(process, &QProcess::readyReadStandardOutput, self, &PipedProcess::readStandardOutput);
    connect(process, &QProcess::readyReadStandardError, self, &PipedProcess::readStandardError);
    connect(
        process, &QProcess::finished, self,
        [self](int exitCode, QProcess::ExitStatus status) {
            // Any handler may destroy the context and this object, so each step runs only if the
            // object still exists. The order makes finished the last call: remaining chunks, then
            // the unended last lines, then the exit.
            QPointer<PipedProcess> alive(self);
            self->readStandardOutput();
            if (alive) self->readStandardError();
            if (alive) self->deliver(self->m_stdout.finish(), self->m_handlers.standardOutputLine);
            if (alive) self->deliver(self->m_stderr.finish(), self->m_handlers.standardErrorLine);
            if (alive) self->complete(Outcome<ProcessExit>::success(exitOf(exitCode, status)));
        },
        Qt::QueuedConnection);
    connect(
        process, &QProcess::errorOccurred, self,
        [self](QProcess::ProcessError error) {
            // Other errors are left to the finished handler, which reports the exit.
            if (error == QProcess::FailedToStart) {
                self->complete(Outcome<ProcessExit>::failure(self->m_process->errorString()));
            }
        },
        Qt::QueuedConnection);
    // Both handlers are queued, so the caller holds the returned pointer before any result
    // arrives.
    process->start();
    return self;
}

void PipedProcess::kill()
{
    if (m_process->state() != QProcess::NotRunning) m_process->kill();
}

bool PipedProcess::isRunning() const
{
    return m_process->state() != QProcess::NotRunning;
}

qint64 PipedProcess::processId() const
{
    return m_process->processId();
}

void PipedProcess::readStandardOutput()
{
    deliver(m_stdout.feed(m_process->readAllStandardOutput()), m_handlers.standardOutputLine);
}

void PipedProcess::readStandardError()
{
    deliver(m_stderr.feed(m_process->readAllStandardError()), m_handlers.standardErrorLine);
}

void PipedProcess::deliver(const QStringList& lines, const std::function<void(const QString&)>& handler)
{
    // Once finished has been called, remaining lines are dropped.
    if (lines.isEmpty() || !handler || m_done) return;
    // A handler may destroy the context, and with it this object.
    const auto call = handler;
    QPointer<PipedProcess> alive(this);
    for (const QString& line : lines) {
        call(line);
        if (!alive) return;
    }
}

void PipedProcess::complete(const Outcome<ProcessExit>& outcome)
{
    // m_done makes completion happen at most once, whichever handler gets here first.
    if (m_done) return;
    m_done = true;
    deleteLater();
    // The handler is copied out first, so the call does not depend on m_handlers if the handler
    // destroys the context and this object with it.
    if (const auto finished = m_handlers.finished) finished(outcome);
}

}  // namespace pellorin
