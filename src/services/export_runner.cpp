/*
 * Runs ffmpeg exports one at a time, either each enabled clip to its own file or all enabled clips
 * as segments joined into one file. Control passes through chained asynchronous callbacks. begin
 * claims the runner. Background steps make folders. Optional subtitle preparation and a keyframe
 * lookup come next, then runExportCommand stages the output under a hidden temporary name,
 * runCommand runs ffmpeg, ffprobe optionally checks the written lengths, and the file is moved
 * onto its final name. Per-export state (arguments, completion, cancel flag, process, working
 * folder and lock) lives in members, and every path ends in finish so that the next export can
 * begin.
 */
#include "services/export_runner.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>

#include "models/time_arithmetic.h"
#include "platform/file_identity.h"
#include "platform/file_moves.h"
#include "platform/file_names.h"
#include "platform/process_priority.h"
#include "platform/working_folder.h"
#include "services/background.h"
#include "services/clip_timing.h"
#include "services/fast_copy_cut.h"
#include "services/local_input.h"
#include "services/process_runner.h"

namespace pellorin {

using std::chrono::microseconds;

namespace {

// Progress text for a clip before ffmpeg starts; the pulse timer repeats it while subtitles are
// being prepared.
const QString kPreparing = QStringLiteral("Preparing export.");
const QString kExporting = QStringLiteral("Exporting.");
// Used when a run that should write video ends with ffmpeg's last frame count at zero; Fast Copy
// failures also get kAccurateCan appended.
const QString noVideoText = QStringLiteral("FFmpeg wrote no video frame: the output would have no video.");
const QString kAccurateCan = QStringLiteral("Accurate mode can export this clip.");
// The pulse starts at kPulseStart and adds kPulseStep every 700 ms, capped at kPulseMax: 0.035,
// 0.05, … and the seventh tick's 0.125 is clamped to 0.12, where it stays.
constexpr int kPulseIntervalMs = 700;
constexpr double kPulseStart = 0.02;
constexpr double kPulseStep = 0.015;
constexpr double kPulseMax = 0.12;

// An event for a clip that will not run further; its progress is reset to zero for both skipped
// and failed clips.
ClipProgress ended(const QString& id, ClipStatus status, const QString& message)
{
    return ClipProgress({.id = id, .status = status, .progress = 0.0, .message = message});
}

void makeOutputFolder(const QString& folder)
{
    // mkpath also returns true when the folder already exists, so this only fails when it cannot
    // be made.
    if (!QDir().mkpath(folder)) {
        throw std::runtime_error(
            QStringLiteral("Could not create the output folder %1.").arg(QDir::toNativeSeparators(folder)).toStdString());
    }
}

// A document ffmpeg reads, replaced whole or not at all.
void writeDocument(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves any
    // earlier document at that path intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error(
            QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()).toStdString());
    }
}

// The same prefix names new joined working folders and selects the folders
// clearStaleWorkingFolders may clean up.
const QString kJoinedFolderPrefix = QStringLiteral("joined_");

// A lock file that only a running process holds: an old lock is not stale
// while its process runs, however long the export takes.
std::shared_ptr<QLockFile> workingFolderLock(const QString& folder)
{
    // The lock file lives inside the folder it guards, under workingFolderLockName, which is where
    // clearStaleWorkingFolders looks for it.
    auto lock = std::make_shared<QLockFile>(QDir(folder).filePath(ExportRunner::workingFolderLockName()));
    // With a stale time of zero, QLockFile never treats the lock as stale by age; only a lock
    // whose owning process is gone can be taken over.
    lock->setStaleLockTime(0);
    return lock;
}

// A path and lock pair handed from the background step to the runner's members; both are empty
// when the export has no clips.
struct JoinedWorkingFolder {
    QString path;
    std::shared_ptr<QLockFile> lock;  // none when no folder was needed
};

// A new folder "joined_<ms>" under the root, locked as in use; the next
// millisecond when one of that name is already there.
JoinedWorkingFolder makeJoinedWorkingFolder(const QString& root)
{
    // Up to 1000 consecutive millisecond names are tried; for example, if joined_N already exists,
    // joined_N+1 is tried next.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (qint64 ms = now; ms < now + 1000; ++ms) {
        const QString folder = QDir(root).filePath(kJoinedFolderPrefix + QString::number(ms));
        // mkdir fails on an existing folder, so success means this export created it and no other
        // export can be using it.
        if (QDir().mkdir(folder)) {
            auto lock = workingFolderLock(folder);
            // A fresh folder whose lock still cannot be taken is removed, and the search stops
            // with the error below.
            if (lock->tryLock(0)) return {folder, lock};
            QDir(folder).removeRecursively();
            break;
        }
        // mkdir failed yet nothing is there, so the root itself refuses new folders and trying
        // further names would not help.
        if (!QFileInfo::exists(folder)) break;
    }
    throw std::runtime_error(
        QStringLiteral("Could not create a working folder in %1.").arg(QDir::toNativeSeparators(root)).toStdString());
}

// The output was written and is not empty.
bool holdsOutput(const QString& path)
{
    const QFileInfo info(path);
    // A zero-byte file counts as missing, so an ffmpeg run that produced nothing is dropped rather
    // than placed.
    return info.isFile() && info.size() > 0;
}

// A chapter title as the FFMETADATA reader takes it back: control
// characters other than line feeds removed, no trailing backslash (it would
// escape the line's end), and "=", ";", "#", "\" and line feeds escaped.
QString chapterTitle(const QString& name, qsizetype number)
{
    QString title;
    for (const QChar c : name) {
        // Line feeds survive this filter only to be escaped below; every other control character
        // is dropped.
        if (c.category() != QChar::Other_Control || c == u'\n') title.append(c);
    }
    for (;;) {
        title = title.trimmed();
        if (!title.endsWith(u'\\')) break;
        title.chop(1);
    }
    // A title left empty after cleaning gets a numbered name; for example, a clip named only with
    // spaces becomes Chapter 3 when it is the third.
    if (title.isEmpty()) title = QStringLiteral("Chapter %1").arg(number);
    QString escaped;
    for (const QChar c : title) {
        // Each special character gets one backslash in front; for example, Intro;1 becomes
        // Intro\;1 and a=b becomes a\=b.
        if (c == u'\\' || c == u'\n' || c == u'=' || c == u';' || c == u'#') escaped.append(u'\\');
        escaped.append(c);
    }
    return escaped;
}

bool writesMp4Video(const ExportSettings& settings)
{
    // The +faststart flag below is only added for MP4 files that carry video.
    return settings.container() == OutputContainer::mp4 && settings.exportStreamMode() != ExportStreamMode::audioOnly;
}

// Joins the segments of the concat list by stream copy, with the chapters.
QStringList joinedConcatArguments(const ExportSettings& settings, const QString& listPath, const QString& chaptersPath,
                                  const QString& target, bool strictFlac)
{
    const ExportStreamMode streams = settings.exportStreamMode();
    // -progress pipe:1 sends key=value progress lines to standard output, where runCommand reads
    // frame counts and out_time. -safe 0 lets the concat list name absolute paths.
    QStringList args{QStringLiteral("-hide_banner"),
                     QStringLiteral("-y"),
                     QStringLiteral("-nostdin"),
                     QStringLiteral("-progress"),
                     QStringLiteral("pipe:1"),
                     QStringLiteral("-f"),
                     QStringLiteral("concat"),
                     QStringLiteral("-safe"),
                     QStringLiteral("0"),
                     QStringLiteral("-i"),
                     listPath,
                     QStringLiteral("-f"),
                     QStringLiteral("ffmetadata"),
                     QStringLiteral("-i"),
                     chaptersPath};
    // The "?" makes each map optional, so a joined file with no audio or no video still maps
    // without an error. Only input 0 is mapped; input 1 is the chapter metadata.
    if (streams == ExportStreamMode::audioOnly) args << QStringLiteral("-vn");
    else args << QStringLiteral("-map") << QStringLiteral("0:v?");
    if (streams == ExportStreamMode::videoOnly) args << QStringLiteral("-an");
    else args << QStringLiteral("-map") << QStringLiteral("0:a?");
    // -map_chapters 1 takes the chapters from the ffmetadata input, and -c copy rejoins the
    // segments without re-encoding.
    args << QStringLiteral("-sn") << QStringLiteral("-map_chapters") << QStringLiteral("1") << QStringLiteral("-c")
         << QStringLiteral("copy");
    if (strictFlac) args << QStringLiteral("-strict") << QStringLiteral("experimental");
    if (writesMp4Video(settings)) args << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    // The output path must stay the last argument, because runExportCommand asserts this and swaps
    // it for the temporary path.
    args << target;
    return args;
}

// One loudness pass over the joined file's audio; the video is copied.
QStringList joinedNormalizationArguments(const ExportSettings& settings, const QStringList& audioEncodeArguments,
                                         const QString& source, const QString& target, bool strictFlac)
{
    QStringList args{QStringLiteral("-hide_banner"),
                     QStringLiteral("-y"),
                     QStringLiteral("-nostdin"),
                     QStringLiteral("-progress"),
                     QStringLiteral("pipe:1"),
                     QStringLiteral("-i"),
                     source};
    if (settings.exportStreamMode() == ExportStreamMode::audioOnly) {
        args << QStringLiteral("-vn");
    } else {
        // The video is copied unchanged; only the audio goes through the loudness filter and the
        // encoder arguments that come from the command builder.
        args << QStringLiteral("-map") << QStringLiteral("0:v?") << QStringLiteral("-c:v") << QStringLiteral("copy");
    }
    args << QStringLiteral("-map") << QStringLiteral("0:a?");
    args += audioEncodeArguments;
    // -map_chapters 0 keeps the chapters that the concat step already wrote into the joined
    // source.
    args << QStringLiteral("-af") << QStringLiteral("loudnorm=I=-16:TP=-1.5:LRA=11") << QStringLiteral("-sn")
         << QStringLiteral("-map_chapters") << QStringLiteral("0");
    if (strictFlac) args << QStringLiteral("-strict") << QStringLiteral("experimental");
    if (writesMp4Video(settings)) args << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    args << target;
    return args;
}

// Lines of ffmpeg's error output that name no reason: its headers, its
// statistics and the summaries it prints after the error itself.
bool namesNoReason(const QString& line)
{
    // Prefix list matched with startsWith, so for example any line beginning frame= or Output # is
    // skipped as a reason.
    static const QStringList generic{
        QStringLiteral("frame="),
        QStringLiteral("size="),
        QStringLiteral("video:"),
        QStringLiteral("Input #"),
        QStringLiteral("Output #"),
        QStringLiteral("Stream mapping:"),
        QStringLiteral("Press [q]"),
        QStringLiteral("Conversion failed"),
        QStringLiteral("Error initializing output stream"),
        QStringLiteral("Error while opening encoder"),
        QStringLiteral("Error opening output file"),
        QStringLiteral("Exiting normally"),
    };
    // Lines starting with whitespace are the indented parts of ffmpeg's stream and metadata dumps.
    // The isEmpty test runs first, so front() is never called on an empty line.
    if (line.trimmed().isEmpty() || line.front().isSpace()) return true;
    return std::any_of(generic.begin(), generic.end(), [&](const QString& g) { return line.startsWith(g); });
}

// "[libx264 @ 0x55d0c8] width not divisible by 2" reads
// "libx264: width not divisible by 2".
QString reasonText(const QString& line)
{
    // The capture takes the context name up to " @ 0x<hex>]" and excludes ']' and '@'. A line
    // without that prefix is used trimmed as it stands.
    static const QRegularExpression context(QStringLiteral(R"(^\[([^\]@]+?) @ 0x[0-9a-fA-F]+\]\s*)"));
    const QRegularExpressionMatch match = context.match(line);
    if (!match.hasMatch()) return line.trimmed();
    return match.captured(1).trimmed() + QStringLiteral(": ") + line.mid(match.capturedEnd()).trimmed();
}

QString exitFailureText(const ProcessExit& exit, const QStringList& errorLines)
{
    // A crash reports no reason line. Otherwise the exit code's message is followed by the newest
    // line that names a reason.
    if (exit.crashed) return QStringLiteral("FFmpeg crashed.");
    const QString text = ExportFailedException(exit.exitCode).message();
    // The last line that names a reason, which ffmpeg prints just before
    // its summaries.
    for (auto line = errorLines.crbegin(); line != errorLines.crend(); ++line) {
        // Walking backwards finds the line closest to ffmpeg's summaries, which is usually the
        // direct cause rather than an earlier warning.
        if (!namesNoReason(*line)) return text + u' ' + reasonText(*line);
    }
    return text;
}

// How many of ffmpeg's last error lines are kept to find its reason in.
constexpr qsizetype kKeptErrorLines = 24;

// The fields of one line of ffprobe's compact output ("stream|index=0|...").
QHash<QString, QString> compactFields(const QString& line)
{
    QHash<QString, QString> fields;
    // The first part is the section name (stream, format, packet) and is skipped. Parts without
    // '=' or with an empty key are ignored, and a repeated key keeps its last value. For example,
    // stream|index=0|codec_type=video gives index→0 and codec_type→video.
    const QStringList parts = line.split(u'|');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype eq = parts[i].indexOf(u'=');
        if (eq > 0) fields.insert(parts[i].left(eq), parts[i].mid(eq + 1));
    }
    return fields;
}

std::optional<double> secondsValue(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < -9.2e12 || v > 9.2e12) return std::nullopt;
    return v;
}

// "00:00:02.023000000", as Matroska's DURATION tag holds it.
std::optional<double> clockSeconds(const QString& text)
{
    const QStringList parts = text.trimmed().split(u':');
    // Only h:m:s is accepted. For example, 00:00:02.023000000 gives 0×3600 + 0×60 + 2.023 = 2.023
    // seconds, and 01:30 is rejected.
    if (parts.size() != 3) return std::nullopt;
    const auto h = secondsValue(parts[0]);
    const auto m = secondsValue(parts[1]);
    const auto sec = secondsValue(parts[2]);
    if (!h || !m || !sec) return std::nullopt;
    return *h * 3600 + *m * 60 + *sec;
}

microseconds fromSeconds(double seconds)
{
    // Negative seconds become zero; the value is rounded to the nearest microsecond, so 2.023 s
    // gives 2,023,000 µs.
    return microseconds(std::llround(std::max(seconds, 0.0) * 1e6));
}

// The indices of the first video and first audio streams, used to pick their packets out of a
// listing.
struct StreamKinds {
    std::optional<int> video;  // the index of the first video stream
    std::optional<int> audio;
};

// The stream lengths that MP4/MOV and Matroska files keep exactly; other
// containers' are estimates, and nothing is given for them.
std::optional<ExportRunner::WrittenLengths> keptLengths(const QString& output, bool* measurable)
{
    QString format;
    ExportRunner::WrittenLengths lengths;
    bool video = false;
    bool audio = false;
    // Only the first video stream and the first audio stream count; later streams of the same kind
    // are ignored even when they are longer.
    for (const QString& line : output.split(u'\n')) {
        const QString trimmed = line.trimmed();
        const auto fields = compactFields(trimmed);
        if (trimmed.startsWith(QLatin1String("format|"))) format = fields.value(QStringLiteral("format_name"));
        if (!trimmed.startsWith(QLatin1String("stream|"))) continue;
        const QString type = fields.value(QStringLiteral("codec_type"));
        auto duration = secondsValue(fields.value(QStringLiteral("duration")));
        // A stream without a usable duration field falls back to its DURATION tag in clock form.
        if (!duration) duration = clockSeconds(fields.value(QStringLiteral("tag:DURATION")));
        if (type == QLatin1String("video") && !video) {
            video = true;
            if (duration) lengths.video = fromSeconds(*duration);
        } else if (type == QLatin1String("audio") && !audio) {
            audio = true;
            if (duration) lengths.audio = fromSeconds(*duration);
        }
    }
    *measurable = !format.isEmpty();
    // format_name can be a comma-separated list such as mov,mp4,m4a,3gp,3g2,mj2, so contains()
    // matches any member.
    const bool exact = format.contains(QLatin1String("mp4")) || format.contains(QLatin1String("mov")) ||
                       format.contains(QLatin1String("matroska")) || format.contains(QLatin1String("webm"));
    // A present stream without a length makes the whole result unknown. For example, an MP4 whose
    // audio duration reads N/A goes on to the packet listing.
    if (!exact || (video && !lengths.video) || (audio && !lengths.audio)) return std::nullopt;
    return lengths;
}

// The span of each first stream's packets, from the earliest start to the
// latest end.
ExportRunner::WrittenLengths packetLengths(const QByteArray& output)
{
    // The result holds no value for a kind with no stream, and zero for a stream that has no timed
    // packets.
    StreamKinds kinds;
    struct Span {
        double first = std::numeric_limits<double>::infinity();
        double last = -std::numeric_limits<double>::infinity();
    };
    QHash<int, Span> spans;
    for (const QByteArray& raw : output.split('\n')) {
        // Each line is decoded on its own, so a multi-byte character is never split by the newline
        // boundary.
        const QString line = QString::fromUtf8(raw).trimmed();
        const auto fields = compactFields(line);
        if (line.startsWith(QLatin1String("stream|"))) {
            const int index = fields.value(QStringLiteral("index")).toInt();
            const QString type = fields.value(QStringLiteral("codec_type"));
            if (type == QLatin1String("video") && !kinds.video) kinds.video = index;
            if (type == QLatin1String("audio") && !kinds.audio) kinds.audio = index;
            continue;
        }
        if (!line.startsWith(QLatin1String("packet|"))) continue;
        const auto pts = secondsValue(fields.value(QStringLiteral("pts_time")));
        // Packets without a readable pts are skipped. A missing stream_index parses as 0, and a
        // negative duration adds nothing.
        if (!pts) continue;
        const double duration = secondsValue(fields.value(QStringLiteral("duration_time"))).value_or(0.0);
        Span& span = spans[fields.value(QStringLiteral("stream_index")).toInt()];
        span.first = std::min(span.first, *pts);
        // For example, packets at 0.00, 0.04 and 0.08 s, each lasting 0.04 s, give a span from 0
        // to 0.12 s, which is 120,000 µs.
        span.last = std::max(span.last, *pts + std::max(duration, 0.0));
    }
    const auto length = [&](std::optional<int> index) -> std::optional<microseconds> {
        if (!index) return std::nullopt;
        if (!spans.contains(*index)) return microseconds(0);
        const Span span = spans.value(*index);
        return fromSeconds(span.last - span.first);
    };
    return {.video = length(kinds.video), .audio = length(kinds.audio)};
}

QString secondsText(microseconds value)
{
    // Used only in shortfall messages. 4,950,000 µs reads 4.95.
    return QString::number(double(value.count()) / 1e6, 'f', 2);
}

}  // namespace

ExportRunner::ExportRunner(QObject* parent)
    : QObject(parent), m_prioritySetter(systemProcessPrioritySetter()), m_pulse(new QTimer(this))
{
    // The timer is parented to the runner, so it goes with it; it only fires between startPulse
    // and stopPulse.
    m_pulse->setInterval(kPulseIntervalMs);
    connect(m_pulse, &QTimer::timeout, this, [this] {
        // After cancel, the timer keeps running until stopPulse, but it no longer reports.
        if (m_canceled) return;
        // The lower bound also covers a stale m_pulseProgress; the upper bound keeps the preparing
        // phase from looking close to done.
        m_pulseProgress = std::clamp(m_pulseProgress + kPulseStep, kPulseStart, kPulseMax);
        report(ClipProgress::running(m_pulseClipId, kPreparing, m_pulseProgress));
    });
}

ExportRunner::~ExportRunner()
{
    // The process object goes with this one; make sure ffmpeg goes too, and
    // what it wrote.
    if (m_currentProcess) m_currentProcess->kill();
    // This is only non-empty while ffmpeg writes a staged output; place and drop clear it, so a
    // placed file is never removed here.
    if (!m_temporaryOutput.isEmpty()) QFile::remove(m_temporaryOutput);
    // Only joined exports hold a lock. Unlocking first lets removeRecursively delete the lock file
    // with the rest.
    if (m_workingFolderLock) {
        m_workingFolderLock->unlock();
        QDir(m_workingFolder).removeRecursively();
    }
}

void ExportRunner::setPrioritySetter(std::shared_ptr<ProcessPrioritySetter> setter)
{
    // A null setter falls back to the system one, so runCommand can always call prepare and apply
    // without checking.
    m_prioritySetter = setter ? std::move(setter) : systemProcessPrioritySetter();
}

std::optional<double> ExportRunner::parseProgressLine(const QString& line, microseconds expected)
{
    // With no expected length there is no fraction to give, so even progress=end yields nothing.
    if (expected.count() <= 0) return std::nullopt;
    if (line == QLatin1String("progress=end")) return 1.0;
    if (!line.startsWith(QLatin1String("out_time_ms=")) && !line.startsWith(QLatin1String("out_time_us="))) {
        return std::nullopt;
    }
    bool ok = false;
    // Both keys are 12 characters long and both are read as microseconds. For example, an expected
    // 10 s gives totalMs 10000, and out_time_us=2500000 gives doneMs 2500, so the result is 0.25.
    const qint64 value = line.mid(12).toLongLong(&ok);
    if (!ok) return std::nullopt;
    const qint64 doneMs = value / 1000;
    const qint64 totalMs = expected.count() / 1000;
    // An expected length under 1000 µs makes totalMs zero: any progress counts as done, otherwise
    // none.
    if (totalMs <= 0) return doneMs > 0 ? 1.0 : 0.0;  // shorter than a millisecond
    // Negative times from before the first timestamp clamp to 0, and overshoot past the expected
    // length clamps to 1.
    return std::clamp(double(doneMs) / double(totalMs), 0.0, 1.0);
}

void ExportRunner::report(const ClipProgress& event) const
{
    // Both callbacks are optional; m_arguments is cleared in complete, so events after that go
    // nowhere.
    if (m_arguments.onProgress) m_arguments.onProgress(event);
}

void ExportRunner::log(const QString& line) const
{
    if (m_arguments.onLog) m_arguments.onLog(line);
}

void ExportRunner::post(std::function<void()> step)
{
    // A zero-delay single shot runs the step from the event loop, so completions never run inside
    // their caller, and long chains of clips do not deepen the stack.
    QTimer::singleShot(0, this, std::move(step));
}

bool ExportRunner::begin(ExportArguments& arguments, Completion<ExportEnd>& done)
{
    // This check comes first so that a rejected call leaves the running export's arguments and
    // completion untouched.
    if (m_running) {
        // The runner holds one process and one cancel flag; a second export
        // would take them from the first.
        post([done = std::move(done)] {
            if (done) done(Outcome<ExportEnd>::failure(QStringLiteral("An export is already running.")));
        });
        return false;
    }
    // The input reaches ffmpeg and ffprobe as an argument: only a local file.
    if (!acceptLocalInput(arguments.inputPath, this, done)) return false;
    // Only after both checks are the caller's arguments and completion moved in; on success both
    // references are left moved-from.
    m_running = true;
    m_canceled = false;
    m_arguments = std::move(arguments);
    m_done = std::move(done);
    // The separate-clip and keyframe state of a previous export is cleared here. The joined-export
    // lists are reset in exportJoinedClips.
    m_chosen.clear();
    m_handled.clear();
    m_workingFolder.clear();
    m_workingFolderLock.reset();
    m_keyframeListings.clear();
    // Listings that arrive after a newer export began are compared against this number and kept
    // out of the new export's cache.
    ++m_exportNumber;
    return true;
}

void ExportRunner::finish(const std::optional<QString>& error)
{
    // Stopping the pulse here means that no error path can leave it reporting "Preparing" after
    // the export ended.
    stopPulse();
    if (m_workingFolderLock) {
        // The export is over when its working folder is gone.
        const std::shared_ptr<QLockFile> lock = std::exchange(m_workingFolderLock, {});
        const QString folder = m_workingFolder;
        lock->unlock();
        runInBackground<bool>(
            this, [folder] { return QDir(folder).removeRecursively(); },
            [this, folder, error](const Outcome<bool>& removed) {
                // A failed removal is only logged; the export's own outcome is passed on
                // unchanged.
                if (!removed.ok() || !removed.value()) {
                    log(QStringLiteral("Could not remove the working folder ") + QDir::toNativeSeparators(folder));
                }
                complete(error);
            });
        return;
    }
    complete(error);
}

void ExportRunner::complete(const std::optional<QString>& error)
{
    // State is cleared before done is called, so done may start the next export straight away.
    m_running = false;
    const Completion<ExportEnd> done = std::exchange(m_done, {});
    // Read before anything else; it is reset only by the next begin. A canceled export with no
    // error ends as a success marked canceled.
    const bool canceled = m_canceled;
    m_arguments = {};
    m_keyframeListings.clear();
    // With no completion the state is still cleared, so the runner is free for another export.
    if (!done) return;
    if (error) {
        done(Outcome<ExportEnd>::failure(*error));
    } else {
        done(Outcome<ExportEnd>::success({.canceled = canceled}));
    }
}

void ExportRunner::cancel()
{
    // Only the flag and the current process are touched. Each step of the callback chain checks
    // the flag, and the killed process's finished handler turns it into a canceled result.
    m_canceled = true;
    if (m_currentProcess) m_currentProcess->kill();
}

// ---------------------------------------------------------------------------
// Separate clips

void ExportRunner::exportClips(ExportArguments arguments, Completion<ExportEnd> done)
{
    // Every listed clip is chosen, disabled ones included. nextClip checks enabled() at each step,
    // so a clip enabled later can still run.
    if (!begin(arguments, done)) return;
    for (const ClipItem& clip : m_arguments.clips) m_chosen.insert(clip.id());
    const QString outputFolder = m_arguments.outputFolder;
    // An empty m_temporaryFolder means the system temporary folder.
    const QString temporaryFolder = m_temporaryFolder.isEmpty() ? QDir::tempPath() : m_temporaryFolder;
    runInBackground<QString>(
        this,
        [outputFolder, temporaryFolder] {
            makeOutputFolder(outputFolder);
            // Subtitle files and filter scripts of this export; made when
            // the first is written.
            return QDir(ensureWorkingFolderRoot(temporaryFolder))
                .filePath(QString::number(QDateTime::currentMSecsSinceEpoch()));
        },
        [this](const Outcome<QString>& folder) {
            // finish returns void, so its call ends this callback.
            if (!folder.ok()) return finish(folder.error());
            m_workingFolder = folder.value();
            nextClip();
        });
}

void ExportRunner::nextClip()
{
    // Every chosen clip has been handled, whether completed, failed or skipped.
    if (m_handled.size() >= m_chosen.size()) return finish();
    // When currentClips is given, the list is reread before each clip, so clips removed since the
    // start are never exported and clips edited since use their new values.
    const QList<ClipItem> current = m_arguments.currentClips ? m_arguments.currentClips() : m_arguments.clips;
    const auto waiting = [this](const ClipItem& clip) {
        return m_chosen.contains(clip.id()) && !m_handled.contains(clip.id());
    };
    // On cancel, each chosen clip still waiting and still listed is reported skipped in one pass
    // before the export finishes.
    if (m_canceled) {
        for (const ClipItem& clip : current) {
            if (!waiting(clip)) continue;
            m_handled.insert(clip.id());
            report(ended(clip.id(), ClipStatus::skipped, ExportCanceledException().message()));
        }
        return finish();
    }
    const auto next = std::find_if(current.begin(), current.end(),
                                   [&](const ClipItem& clip) { return waiting(clip) && clip.enabled(); });
    // Waiting clips that are disabled or no longer listed get no event of their own.
    if (next == current.end()) return finish();  // the rest was disabled or removed
    const ClipItem clip = *next;

    // The first event comes before any slow step, so the clip shows as started even while its
    // subtitles are being prepared.
    report(ClipProgress::running(clip.id(), kPreparing, kPulseStart));
    // The pulse runs only during subtitle preparation; without burn-in, the clip goes straight to
    // the keyframe lookup.
    if (!needsSubtitles()) return exportClip(clip, {});
    startPulse(clip.id());
    prepareSubtitle(clip, m_workingFolder, [this, clip](const Outcome<SubtitleFile>& prepared) {
        // The pulse stops before either branch, so a failed preparation does not keep reporting
        // progress.
        stopPulse();
        if (!prepared.ok()) return clipEnded(clip, Outcome<QString>::failure(prepared.error()));
        exportClip(clip, prepared.value());
    });
}

void ExportRunner::exportClip(const ClipItem& clip, const SubtitleFile& subtitle)
{
    // Cancel is checked both before and after the keyframe lookup, because the lookup may run
    // ffprobe for a while.
    if (m_canceled) return clipEnded(clip, Outcome<QString>::failure(ExportCanceledException().message()));
    findCutKeyframe(clip, m_arguments.settings, [this, clip, subtitle](const Outcome<std::optional<microseconds>>& keyframe) {
        if (m_canceled) return clipEnded(clip, Outcome<QString>::failure(ExportCanceledException().message()));
        if (!keyframe.ok()) return clipEnded(clip, Outcome<QString>::failure(keyframe.error()));
        // With no path override, the builder places the output in the user's output folder; the
        // working folder only holds subtitle and script files.
        const ExportCommand command = buildCommand(clip, m_arguments.outputFolder, m_arguments.settings, subtitle,
                                                   m_workingFolder, std::nullopt, keyframe.value());
        runExportCommand(
            clip, command, expectedOutputDuration(clip, m_arguments.source.frameRate),
            [this, clip, output = command.outputPath()](const Outcome<bool>& ran) {
                // The final path is what gets reported, not the temporary one ffmpeg wrote to.
                clipEnded(clip, ran.ok() ? Outcome<QString>::success(output) : Outcome<QString>::failure(ran.error()));
            },
            coverageOf(clip, command, m_arguments.settings, keyframe.value()));
    });
}

void ExportRunner::clipEnded(const ClipItem& clip, const Outcome<QString>& outcome)
{
    // A success is reported even if cancel came afterwards, because the file was already placed.
    if (outcome.ok()) {
        report(ClipProgress({.id = clip.id(),
                             .status = ClipStatus::complete,
                             .progress = 1.0,
                             .message = QStringLiteral("Complete"),
                             .outputPath = outcome.value()}));
    } else if (m_canceled) {
        report(ended(clip.id(), ClipStatus::skipped, ExportCanceledException().message()));
    } else {
        report(ended(clip.id(), ClipStatus::failed, outcome.error()));
    }
    m_handled.insert(clip.id());
    // The clip is marked handled before the next step is posted, so nextClip does not pick the
    // same clip again.
    post([this] { nextClip(); });
}

void ExportRunner::startPulse(const QString& clipId)
{
    // The pulse restarts from kPulseStart for each clip, whatever the previous clip reached.
    m_pulseClipId = clipId;
    m_pulseProgress = kPulseStart;
    m_pulse->start();
}

void ExportRunner::stopPulse()
{
    m_pulse->stop();
}

// ---------------------------------------------------------------------------
// Shared steps

bool ExportRunner::needsSubtitles() const
{
    // Audio-only exports never burn subtitles, whatever the processing mode.
    return m_arguments.settings.mode() == ProcessingMode::burnSubtitles &&
           m_arguments.settings.exportStreamMode() != ExportStreamMode::audioOnly;
}

void ExportRunner::prepareSubtitle(const ClipItem& clip, const QString& folder, Completion<SubtitleFile> done)
{
    const auto frameRate = m_arguments.source.frameRate;
    // A retimed clip needs cue times rewritten relative to the clip and scaled by
    // frameRateTimeScale; otherwise cues keep source times.
    const bool retimed = isRetimed(clip, frameRate);
    const double scale = frameRateTimeScale(clip, frameRate);
    const SubtitleSource source = m_arguments.subtitleSource;
    const bool internal = source.type() == SubtitleSourceType::internal;
    // -1 only appears in the log text; a missing stream index is rejected below before anything is
    // extracted.
    const QString sourceText = internal ? QStringLiteral("internal stream #%1").arg(source.streamIndex().value_or(-1))
                                        : QStringLiteral("external SRT");

    auto written = [this, retimed, sourceText, done](const Outcome<QString>& file) {
        if (!file.ok()) return done(Outcome<SubtitleFile>::failure(file.error()));
        m_subtitleService.countCues(file.value(), this, [=, this](const Outcome<int>& counted) {
            // A failed count is treated as zero cues, so the clip is exported without burn-in
            // instead of failing.
            const int cues = counted.ok() ? counted.value() : 0;
            log(QStringLiteral("Prepared %1 subtitle burn-in from %2: %3 cue(s).")
                    .arg(retimed ? QStringLiteral("clip-relative") : QStringLiteral("source-relative"), sourceText)
                    .arg(cues));
            if (cues == 0) {
                // An empty SRT file cannot be opened by the subtitles filter:
                // the clip is exported without burn-in.
                log(QStringLiteral("Warning: the selected subtitle source has no cues inside this clip range."));
                // An empty SubtitleFile has an empty path, and buildCommand then adds no subtitles
                // filter.
                return done(Outcome<SubtitleFile>::success({}));
            }
            done(Outcome<SubtitleFile>::success({.path = file.value(), .clipRelative = retimed}));
        });
    };

    if (!internal) {
        if (retimed) {
            m_subtitleService.writeShiftedSubtitle(clip, m_arguments.subtitlePath, folder, scale, this, written);
        } else {
            m_subtitleService.writeSourceTimedSubtitle(clip, m_arguments.subtitlePath, folder, this, written);
        }
        return;
    }
    if (!source.streamIndex()) {
        // Posted so that done is never called before prepareSubtitle returns, as with the service
        // paths.
        post([done] { done(Outcome<SubtitleFile>::failure(QStringLiteral("No internal subtitle stream is chosen."))); });
        return;
    }
    const int index = *source.streamIndex();
    if (retimed) {
        m_subtitleService.extractInternalSubtitle(clip, m_arguments.ffmpegPath, m_arguments.inputPath, index, folder,
                                                  scale, this, written);
    } else {
        m_subtitleService.extractSourceTimedInternalSubtitle(clip, m_arguments.ffmpegPath, m_arguments.inputPath, index,
                                                             folder, this, written);
    }
}

void ExportRunner::findCutKeyframe(const ClipItem& clip, const ExportSettings& settings,
                                   Completion<std::optional<microseconds>> done)
{
    using Result = Outcome<std::optional<microseconds>>;
    // A copy its file cannot hold is not started.
    if (settings.mode() == ProcessingMode::fastCopy && settings.exportStreamMode() != ExportStreamMode::videoOnly) {
        // A Fast Copy that keeps audio fails up front when the builder says the source's audio
        // codec cannot go into the output's container.
        if (const auto problem = FfmpegCommandBuilder::fastCopyAudioProblem(filenames::extension(m_arguments.inputPath),
                                                                            m_arguments.source.audioCodec)) {
            post([done, problem] { done(Result::failure(*problem)); });
            return;
        }
    }
    // Only Fast Copy with video needs a keyframe. Other modes cut exactly, and audio-only copies
    // have no video keyframes; done is called directly here, without posting.
    if (settings.mode() != ProcessingMode::fastCopy || settings.exportStreamMode() == ExportStreamMode::audioOnly) {
        return done(Result::success(std::nullopt));
    }
    const auto none = [done] {
        done(Result::failure(QStringLiteral(
            "Fast Copy cannot cut this clip: the video has no keyframe at or before the clip's start.")));
    };
    // The media's own scan lists every keyframe.
    if (m_arguments.keyframeIndex) {
        // A full keyframe index from the media scan answers without running ffprobe; no keyframe
        // at or before the start fails the clip.
        const auto found = fastcopy::keyframeAtOrBefore(*m_arguments.keyframeIndex, clip.start());
        return found ? done(Result::success(found)) : none();
    }
    const QString name = clip.name();
    // Without the keyframe the copy is still made, from where the seek lands.
    const auto unknown = [this, name, done](const QString& why) {
        log(QStringLiteral("Could not find the keyframe before %1 (%2); the copy starts where FFmpeg's seek lands.")
                .arg(name, why));
        done(Result::success(std::nullopt));
    };
    // Without ffprobe the copy still runs, starting wherever ffmpeg's seek lands.
    if (m_arguments.ffprobePath.trimmed().isEmpty()) {
        post([unknown] { unknown(QStringLiteral("no ffprobe")); });
        return;
    }
    // A listing made for an earlier clip of this export that gives what a
    // new one would.
    for (auto listing = m_keyframeListings.rbegin(); listing != m_keyframeListings.rend(); ++listing) {
        if (fastcopy::listingAnswers(*listing, clip.start())) {
            return done(Result::success(fastcopy::keyframeAtOrBefore(*listing, clip.start())));
        }
    }
    // Starts near the clip start unless listsFromBeginning says a full listing is needed.
    const bool fromBeginning = fastcopy::listsFromBeginning(clip.start());
    listKeyframes(clip, fromBeginning, [this, clip, fromBeginning, unknown, none, done](const Result& found) {
        if (found.ok() && found.value()) return done(found);
        // A full listing with no keyframe fails the clip, while a full listing that could not be
        // made only logs and copies without a keyframe.
        if (fromBeginning) return found.ok() ? none() : unknown(found.error());
        // A keyframe further back than the window, or a file the window
        // could not be placed in: listed again from the beginning.
        listKeyframes(clip, true, [unknown, none, done](const Result& retried) {
            if (!retried.ok()) return unknown(retried.error());
            if (!retried.value()) return none();
            done(retried);
        });
    });
}

// One listing of the video packets: the keyframe, nullopt when the listing
// holds none, a failure when it could not be made or read.
void ExportRunner::listKeyframes(const ClipItem& clip, bool fromBeginning, Completion<std::optional<microseconds>> done)
{
    using Result = Outcome<std::optional<microseconds>>;
    // The start is captured by value, so a later edit of the clip does not change which keyframe
    // is picked.
    const microseconds start = clip.start();
    runProcess(
        m_arguments.ffprobePath, fastcopy::keyframeListingArguments(m_arguments.inputPath, start, fromBeginning), this,
        [this, start, fromBeginning, done](const Outcome<ProcessResult>& run) {
            if (!run.ok()) return done(Result::failure(run.error()));
            // A non-zero ffprobe exit is a failure here; findCutKeyframe turns failures into a
            // logged copy without a keyframe.
            if (!run.value().succeeded()) {
                return done(Result::failure(QStringLiteral("ffprobe failed: ") + run.value().errorText()));
            }
            runInBackground<fastcopy::KeyframeListing>(
                this,
                [ran = run.value(), fromBeginning] {
                    // Parsing runs off the main thread. Full listings are captured to a temporary
                    // file and window listings through a pipe.
                    return fastcopy::readKeyframeListing(takeOutput(ran), fromBeginning);
                },
                [this, start, done, exportNumber = m_exportNumber](const Outcome<fastcopy::KeyframeListing>& read) {
                    if (!read.ok()) return done(Result::failure(read.error()));
                    // Only a listing from the current export is cached. The result still goes to
                    // done, which belongs to the older chain.
                    if (exportNumber == m_exportNumber) m_keyframeListings.push_back(read.value());
                    done(Result::success(fastcopy::keyframeAtOrBefore(read.value(), start)));
                });
        },
        {}, fromBeginning ? OutputCapture::temporaryFile : OutputCapture::pipe);
}

ExportCommand ExportRunner::buildCommand(const ClipItem& clip, const QString& outputFolder,
                                         const ExportSettings& settings, const SubtitleFile& subtitle,
                                         const QString& workingFolder, const std::optional<QString>& outputPathOverride,
                                         std::optional<microseconds> cutKeyframe) const
{
    // Every per-export input comes from m_arguments; the caller supplies only what differs between
    // a separate clip and a joined segment.
    return m_commandBuilder.build(clip, m_arguments.inputPath, outputFolder, settings,
                                  {.source = m_arguments.source,
                                   .subtitleFilePath = subtitle.path,
                                   .subtitlesClipRelative = subtitle.clipRelative,
                                   .supportsRubberband = m_arguments.supportsRubberband,
                                   .supportsZscale = m_arguments.supportsZscale,
                                   .outputPathOverride = outputPathOverride,
                                   .workingFolder = workingFolder,
                                   .cutKeyframe = cutKeyframe});
}

void ExportRunner::runExportCommand(const ClipItem& clip, const ExportCommand& command, microseconds expected,
                                    Completion<bool> done, const std::optional<Coverage>& coverage)
{
    // Checked before anything is written, so no staged file or input file is created for a run
    // that would overwrite the input.
    if (isSameFile(command.outputPath(), m_arguments.inputPath)) {
        post([done, path = command.outputPath()] {
            done(Outcome<bool>::failure(
                QStringLiteral("The output would overwrite the input media file: %1").arg(QDir::toNativeSeparators(path))));
        });
        return;
    }
    const QString finalPath = command.outputPath();
    // The temporary path is in the same folder as the final path, with a random part, so ffmpeg
    // never writes over the final name itself.
    const QString temporaryPath = temporaryOutputPath(finalPath);
    QStringList arguments = command.arguments();
    Q_ASSERT(!arguments.isEmpty() && arguments.last() == finalPath);
    // Only the last argument is swapped; an output path that appears elsewhere in the arguments is
    // left as it is.
    arguments.last() = temporaryPath;
    const ExportCommand staged({.outputPath = temporaryPath,
                                .arguments = arguments,
                                .priority = command.priority(),
                                .inputFiles = command.inputFiles(),
                                .writesVideo = command.writesVideo(),
                                .writesAudio = command.writesAudio()});

    // Only a file that ffmpeg finished, that holds something and, with a
    // coverage, that covers the clip takes the output's name; anything else
    // goes at once, before the next run.
    const auto place = [this, finalPath, temporaryPath, done] {
        // Cleared before the move, so the destructor cannot delete a file that already took the
        // final name.
        m_temporaryOutput.clear();
        // On a failed move, the staged file is removed and any older file at the final path is
        // left as it was.
        if (const auto error = replaceFile(temporaryPath, finalPath)) {
            QFile::remove(temporaryPath);
            return done(Outcome<bool>::failure(QStringLiteral("Could not move the finished file onto %1: %2")
                                                   .arg(QDir::toNativeSeparators(finalPath), *error)));
        }
        done(Outcome<bool>::success(true));
    };
    const auto drop = [this, temporaryPath, done](const Outcome<bool>& failure) {
        m_temporaryOutput.clear();
        QFile::remove(temporaryPath);
        done(failure);
    };
    // The checks run in order: ffmpeg's own result, then a non-empty file, then, only when a
    // coverage is given, the ffprobe length check.
    const auto ended = [this, finalPath, temporaryPath, coverage, place, drop](const Outcome<bool>& ran) {
        if (!ran.ok()) return drop(ran);
        if (!holdsOutput(temporaryPath)) {
            return drop(
                Outcome<bool>::failure(QStringLiteral("The output file %1 is missing or empty after FFmpeg ended.")
                                           .arg(QDir::toNativeSeparators(finalPath))));
        }
        if (!coverage) return place();
        checkCoverage(temporaryPath, *coverage, [this, place, drop](const Outcome<bool>& covered) {
            // A cancel during the length check drops the file even if it turned out to be
            // complete.
            if (m_canceled) return drop(Outcome<bool>::failure(ExportCanceledException().message()));
            if (!covered.ok()) return drop(covered);
            place();
        });
    };
    const auto run = [this, clip, staged, expected, ended] {
        // Going through ended means the staged file is removed and m_temporaryOutput is cleared,
        // even though ffmpeg never ran.
        if (m_canceled) return ended(Outcome<bool>::failure(ExportCanceledException().message()));
        log(staged.asDisplayCommand(m_arguments.ffmpegPath));
        // Recorded just before the start, so the destructor can remove a partial file if the
        // runner goes away during the run.
        m_temporaryOutput = staged.outputPath();
        runCommand(clip, staged, expected, ended);
    };
    // The output folder may have been removed since the last clip.
    const QString folder = QFileInfo(finalPath).absolutePath();
    // Folder creation and input-file writing run off the main thread. Their failure goes straight
    // to done, as there is no staged output to remove yet.
    runInBackground<bool>(
        this,
        [staged, folder] {
            if (!QDir().mkpath(folder)) {
                throw std::runtime_error(QStringLiteral("The output folder %1 is gone and could not be made again.")
                                             .arg(QDir::toNativeSeparators(folder))
                                             .toStdString());
            }
            if (const auto error = staged.writeInputFiles()) throw std::runtime_error(error->toStdString());
            return true;
        },
        [run, done](const Outcome<bool>& prepared) {
            if (!prepared.ok()) return done(prepared);
            run();
        });
}

ExportRunner::Coverage ExportRunner::coverageOf(const ClipItem& clip, const ExportCommand& command,
                                                const ExportSettings& settings,
                                                std::optional<microseconds> cutKeyframe) const
{
    const ExportSource& source = m_arguments.source;
    const bool fastCopy = settings.mode() == ProcessingMode::fastCopy;
    const ClipTransformSettings& transform = clip.transform();
    // copied is set only when Fast Copy found a keyframe; shortfall messages then speak of a copy
    // from the keyframe.
    Coverage coverage{.copied = fastCopy && cutKeyframe.has_value()};
    // The copy starts at the keyframe at or before the clip's start.
    const microseconds from = coverage.copied
                                  ? std::clamp(*cutKeyframe, microseconds(0), std::max(clip.start(), microseconds(0)))
                                  : clip.start();
    // A copy is expected to last from the keyframe to the clip's end; a re-encode uses the clip's
    // output duration, which accounts for retiming.
    const microseconds length =
        fastCopy ? saturatingSub(clip.end(), from) : expectedOutputDuration(clip, source.frameRate);

    // Two frames at the written rate.
    double rate = source.frameRate.value_or(0.0);
    // A custom frame rate only changes the written rate when the video is re-encoded; a copy keeps
    // the source's rate.
    if (!fastCopy && transform.frameRateMode() != ClipFrameRateMode::defaultRate && transform.customFrameRate() &&
        *transform.customFrameRate() > 0) {
        rate = *transform.customFrameRate();
    }
    constexpr double kFallbackRate = 25.0;
    const double frame = 1e6 / (std::isfinite(rate) && rate > 0 ? rate : kFallbackRate);
    // The tolerance is two frames plus 1 ms. At 30 fps a frame is 33,333.3 µs, so the tolerance is
    // 66,667 + 1,000 = 67,667 µs; at 60 fps it is 33,333 + 1,000 = 34,333 µs.
    coverage.tolerance = microseconds(std::llround(2 * frame)) + microseconds(1000);
    // Audio packets end a little before or after the clip's edges.
    constexpr microseconds kAudioPacketSlack{64'000};
    // Audio gets at least 64 ms of slack, so at 60 fps it is 64,000 µs rather than 34,333 µs.
    coverage.audioTolerance = std::max(coverage.tolerance, kAudioPacketSlack);

    // No video expectation stays zero, which checkCoverage treats as nothing to check.
    if (command.writesVideo()) coverage.video = length;
    // Audio is only checked when the source's audio length is known; the expectation then covers
    // only the part the audio reaches.
    if (command.writesAudio() && source.audioDuration) {
        // The part of the clip that the input's audio reaches.
        const microseconds span = std::max(saturatingSub(clip.end(), from), microseconds(0));
        // For example, audio ending at 12 s in a clip from 10 to 15 s gives 2 s, and audio lasting
        // past 15 s gives the full 5 s.
        const microseconds reached =
            std::clamp(saturatingSub(std::min(clip.end(), *source.audioDuration), from), microseconds(0), span);
        // In re-encoding modes the reached part is scaled the same way the clip's timing is
        // scaled.
        coverage.audio = fastCopy ? reached : scaleDuration(reached, frameRateTimeScale(clip, source.frameRate));
    }
    return coverage;
}

void ExportRunner::checkCoverage(const QString& path, const Coverage& coverage, Completion<bool> done)
{
    // Without ffprobe the output is accepted unchecked, as when a measurement fails below.
    if (m_arguments.ffprobePath.trimmed().isEmpty()) {
        post([done] { done(Outcome<bool>::success(true)); });
        return;
    }
    measureWrittenLengths(path, [this, coverage, done](const Outcome<WrittenLengths>& measured) {
        if (!measured.ok()) {
            log(QStringLiteral("Could not measure the written file: ") + measured.error());
            // An unmeasurable file is accepted; only a measured shortfall fails a clip, and longer
            // output always passes.
            return done(Outcome<bool>::success(true));
        }
        const auto shortOf = [&](const char* kind, microseconds written, microseconds wanted) {
            const QString text =
                coverage.copied
                    ? QStringLiteral("FFmpeg wrote %1 s of %2 for a %3 s copy from the keyframe before the clip.")
                    : QStringLiteral("FFmpeg wrote %1 s of %2 for a %3 s clip.");
            return Outcome<bool>::failure(text.arg(secondsText(written), QString::fromLatin1(kind), secondsText(wanted)));
        };
        const WrittenLengths& lengths = measured.value();
        // A stream the file lacks counts as zero written, so a missing stream that was expected
        // fails the check.
        if (coverage.video > microseconds(0)) {
            const microseconds written = lengths.video.value_or(microseconds(0));
            // For example, wanting 5,000,000 µs with a 67,667 µs tolerance passes at 4,950,000
            // written (5,017,667 in total) and fails at 4,900,000.
            if (written + coverage.tolerance < coverage.video) return done(shortOf("video", written, coverage.video));
        }
        if (coverage.audio && *coverage.audio > microseconds(0)) {
            const microseconds written = lengths.audio.value_or(microseconds(0));
            if (written + coverage.audioTolerance < *coverage.audio)
                return done(shortOf("audio", written, *coverage.audio));
        }
        done(Outcome<bool>::success(true));
    });
}

void ExportRunner::measureWrittenLengths(const QString& path, Completion<WrittenLengths> done)
{
    using Result = Outcome<WrittenLengths>;
    const QString ffprobe = m_arguments.ffprobePath;
    // The first probe reads the container's stream lengths, which keptLengths only trusts for
    // MP4/MOV and Matroska/WebM.
    const QStringList kept{QStringLiteral("-v"),
                           QStringLiteral("error"),
                           QStringLiteral("-show_entries"),
                           QStringLiteral("format=format_name:stream=index,codec_type,duration:stream_tags=DURATION"),
                           QStringLiteral("-of"),
                           QStringLiteral("compact"),
                           path};
    runProcess(ffprobe, kept, this, [this, ffprobe, path, done](const Outcome<ProcessResult>& run) {
        if (!run.ok()) return done(Result::failure(run.error()));
        if (!run.value().succeeded()) return done(Result::failure(run.value().errorText().trimmed()));
        bool measurable = false;
        if (const auto lengths = keptLengths(run.value().outputText(), &measurable)) {
            return done(Result::success(*lengths));
        }
        // No format line means ffprobe did not read the file as media, which checkCoverage logs
        // and then accepts.
        if (!measurable) return done(Result::failure(QStringLiteral("ffprobe named no format.")));
        // Other containers: the packets' span.
        const QStringList packets{QStringLiteral("-v"),
                                  QStringLiteral("error"),
                                  QStringLiteral("-show_entries"),
                                  QStringLiteral("stream=index,codec_type:packet=stream_index,pts_time,duration_time"),
                                  QStringLiteral("-of"),
                                  QStringLiteral("compact"),
                                  path};
        // The packet listing can be long, so it goes to a temporary file and is parsed off the
        // main thread.
        runProcess(
            ffprobe, packets, this,
            [this, done](const Outcome<ProcessResult>& listed) {
                if (!listed.ok()) return done(Result::failure(listed.error()));
                if (!listed.value().succeeded()) return done(Result::failure(listed.value().errorText().trimmed()));
                runInBackground<WrittenLengths>(
                    this, [ran = listed.value()] { return packetLengths(takeOutput(ran)); }, done);
            },
            {}, OutputCapture::temporaryFile);
    });
}

void ExportRunner::runCommand(const ClipItem& clip, const ExportCommand& command, microseconds expected,
                              Completion<bool> done)
{
    const QString id = clip.id();
    const QString name = clip.name();
    const EncodingPriority priority = command.priority();
    // The setter is captured by value, so a setPrioritySetter call during the run does not change
    // which one this process uses.
    const std::shared_ptr<ProcessPrioritySetter> setter = m_prioritySetter;

    const ProcessSetup setup = [this, setter, priority, name](QProcess& process) {
        // prepare acts before the process starts and apply after it started; failing to apply is
        // only logged and the export runs on.
        setter->prepare(process, priority);
        // The connection has the process as its sender, so Qt drops it when the process object is
        // destroyed; the captured reference is only used while it exists.
        connect(&process, &QProcess::started, this, [this, setter, priority, name, &process] {
            if (const auto reason = setter->apply(process, priority)) {
                log(QStringLiteral("Could not set %1 priority to %2: %3").arg(name, enumLabel(priority), *reason));
            }
        });
    };

    // The video frames written so far, as ffmpeg's progress output counts
    // them; none seen: not known.
    const auto frames = std::make_shared<std::optional<qint64>>();
    // ffmpeg's last error lines that may name why it failed.
    const auto errors = std::make_shared<QStringList>();
    const bool writesVideo = command.writesVideo();
    PipedProcess::Handlers handlers{
        .standardOutputLine =
            [this, id, expected, frames](const QString& line) {
                // frame= lines from -progress carry the frame count and no time, so they never
                // reach parseProgressLine.
                if (line.startsWith(QLatin1String("frame="))) {
                    bool ok = false;
                    const qint64 count = line.mid(6).trimmed().toLongLong(&ok);
                    if (ok) *frames = count;
                    return;
                }
                if (const auto fraction = parseProgressLine(line, expected)) {
                    report(ClipProgress::running(id, kExporting, *fraction));
                }
            },
        .standardErrorLine =
            [this, errors](const QString& line) {
                log(line);
                if (namesNoReason(line)) return;
                // Only the last kKeptErrorLines reason lines are kept; every line is still logged
                // in full.
                if (errors->size() >= kKeptErrorLines) errors->removeFirst();
                errors->append(line);
            },
        .finished =
            [this, done, frames, writesVideo, errors](const Outcome<ProcessExit>& exit) {
                // Cleared first, so that cancel and the destructor no longer try to kill a process
                // that has ended.
                m_currentProcess = nullptr;
                // Cancel takes precedence over the exit status, so a killed ffmpeg reports as
                // canceled rather than as a crash.
                if (m_canceled) return done(Outcome<bool>::failure(ExportCanceledException().message()));
                if (!exit.ok()) return done(Outcome<bool>::failure(exit.error()));
                if (!exit.value().succeeded())
                    return done(Outcome<bool>::failure(exitFailureText(exit.value(), *errors)));
                // A file without the video it was asked for is no clip.
                if (writesVideo && frames->has_value() && **frames <= 0) {
                    return done(Outcome<bool>::failure(m_arguments.settings.mode() == ProcessingMode::fastCopy
                                                           ? noVideoText + u' ' + kAccurateCan
                                                           : noVideoText));
                }
                done(Outcome<bool>::success(true));
            },
    };
    // Kept so that cancel and the destructor can kill the run; cleared in the finished handler.
    m_currentProcess = PipedProcess::start(m_arguments.ffmpegPath, command.arguments(), this, std::move(handlers), setup);
}

// ---------------------------------------------------------------------------
// Joined output

QByteArray ExportRunner::buildJoinedChapterMetadata(const QList<ClipItem>& clips, const QList<microseconds>& durations)
{
    QString text = QStringLiteral(";FFMETADATA1\n");
    // Chapter times run back to back. For example, segments of 5 s and 3.5 s give START=0 END=5000
    // and START=5000 END=8500, in milliseconds.
    qint64 elapsedUs = 0;
    for (qsizetype i = 0; i < clips.size(); ++i) {
        const ClipItem& clip = clips[i];
        // Measured durations are used where present; clips beyond the measured list use their own
        // duration.
        qint64 durationUs = i < durations.size() ? durations[i].count() : clip.duration().count();
        // A zero or negative duration becomes 1 ms, so every chapter has END after START.
        if (durationUs <= 0) durationUs = 1000;
        // The sum saturates at qint64's maximum instead of wrapping, so END never drops below
        // START.
        const qint64 endUs = elapsedUs > std::numeric_limits<qint64>::max() - durationUs
                                 ? std::numeric_limits<qint64>::max()
                                 : elapsedUs + durationUs;
        text += QStringLiteral("[CHAPTER]\nTIMEBASE=1/1000\nSTART=%1\nEND=%2\ntitle=%3\n")
                    .arg(elapsedUs / 1000)
                    .arg(endUs / 1000)
                    .arg(chapterTitle(clip.name(), i + 1));
        elapsedUs = endUs;
    }
    return text.toUtf8();
}

std::optional<QByteArray> ExportRunner::buildJoinedConcatList(const QStringList& segmentPaths,
                                                              const QList<std::optional<SegmentExtent>>& extents)
{
    // Sign and magnitude are formatted apart, so negative times read correctly: 1,500,000 gives
    // 1.500000 and -250,000 gives -0.250000.
    const auto seconds = [](microseconds t) {
        const qint64 us = t.count();
        return QStringLiteral("%1%2.%3")
            .arg(us < 0 ? QStringLiteral("-") : QString())
            .arg(std::abs(us) / 1'000'000)
            .arg(std::abs(us) % 1'000'000, 6, 10, QLatin1Char('0'));
    };
    QStringList lines;
    for (qsizetype i = 0; i < segmentPaths.size(); ++i) {
        const QString& segmentPath = segmentPaths[i];
        // The concat list is line-based, so any segment path with a line break rejects the whole
        // list.
        if (segmentPath.contains(u'\n') || segmentPath.contains(u'\r')) return std::nullopt;
        QString path = filenames::forFilterArgument(segmentPath);
        // Each single quote closes the quoted path, adds an escaped quote and reopens it, so it's
        // becomes 'it'\''s'.
        path.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
        lines.append(QStringLiteral("file '") + path + u'\'');
        // Cut points are written only for segments whose video extent was measured, and outpoint =
        // start + duration.
        if (i < extents.size() && extents[i]) {
            lines.append(QStringLiteral("inpoint ") + seconds(extents[i]->start));
            lines.append(QStringLiteral("outpoint ") + seconds(extents[i]->start + extents[i]->duration));
        }
    }
    return lines.join(u'\n').toUtf8();
}

QString ExportRunner::temporaryOutputPath(const QString& finalPath)
{
    // The folder part is kept exactly as given, separator included, by cutting off the name from
    // the end.
    const QString name = filenames::fileName(finalPath);
    const QString folder = finalPath.left(finalPath.size() - name.size());
    // The text after the name's last dot is what ffmpeg reads the format from.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    QString stem = dot < 0 ? name : name.left(dot);
    constexpr qsizetype kNameLimit = 255;  // bytes of UTF-8 on Linux, UTF-16 units on Windows
    for (;;) {
        // Eight hex digits from the global generator give, for example, /out/clip.mp4 →
        // /out/.clip.part-1a2b3c4d.mp4, a hidden name that keeps the extension ffmpeg reads the
        // format from.
        const QString token = QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QString suffix = QStringLiteral(".part-") + token + extension;
        QString cut = stem;
        // Both measures have to fit, as the limit is counted in UTF-16 units on one platform and
        // UTF-8 bytes on another.
        const auto fits = [&] {
            const QString candidate = u'.' + cut + suffix;
            return candidate.size() <= kNameLimit && candidate.toUtf8().size() <= kNameLimit;
        };
        while (!cut.isEmpty() && !fits()) cut.chop(cut.size() >= 2 && cut.back().isLowSurrogate() ? 2 : 1);
        const QString path = filenames::join(folder, u'.' + cut + suffix);
        // Tries new tokens until the path is free, so an existing file is never reused.
        if (!QFileInfo::exists(path)) return path;
    }
}

QString ExportRunner::workingFolderLockName()
{
    return QStringLiteral("working.lock");
}

void ExportRunner::clearStaleWorkingFolders(const QString& temporaryFolder)
{
    const QDir root(ensureWorkingFolderRoot(temporaryFolder));
    // NoSymLinks skips linked folders, so a link named joined_ never leads the cleanup outside the
    // root.
    const QStringList folders = root.entryList({kJoinedFolderPrefix + u'*'},
                                               QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : folders) {
        const QString folder = root.filePath(name);
        // A folder without a lock file may be one an export is just making,
        // or one of a program that does not lock it: it is left alone.
        if (!QFileInfo::exists(QDir(folder).filePath(workingFolderLockName()))) continue;
        const std::shared_ptr<QLockFile> lock = workingFolderLock(folder);
        // A lock whose process has ended can be taken because the stale time is zero; a live
        // export's lock cannot.
        if (!lock->tryLock(0)) continue;  // a running export holds it
        // Everything but the lock, then the lock, then the folder.
        const QFileInfoList inside =
            QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : inside) {
            if (entry.fileName() == workingFolderLockName()) continue;
            // Links inside are removed as links; only real subfolders are emptied recursively.
            if (entry.isDir() && !entry.isSymLink()) QDir(entry.filePath()).removeRecursively();
            else QFile::remove(entry.filePath());
        }
        // Unlocking deletes the lock file last, so the folder is never without a lock while it
        // still holds files.
        lock->unlock();
        // rmdir only removes an empty folder; anything that could not be deleted keeps the folder
        // in place.
        root.rmdir(name);
    }
}

void ExportRunner::exportJoinedClips(ExportArguments arguments, Completion<ExportEnd> done)
{
    if (!begin(arguments, done)) return;
    m_joinClips.clear();
    // Clips are chosen once here; unlike separate exports, later edits to the clip list do not
    // change the joined set.
    for (const ClipItem& clip : m_arguments.clips) {
        if (clip.enabled()) m_joinClips.append(clip);
    }
    m_segmentPaths.clear();
    m_chapterDurations.clear();
    m_segmentExtents.clear();
    const QString outputFolder = m_arguments.outputFolder;
    const QString temporaryFolder = m_temporaryFolder.isEmpty() ? QDir::tempPath() : m_temporaryFolder;
    const bool anyClip = !m_joinClips.isEmpty();
    runInBackground<JoinedWorkingFolder>(
        this,
        [outputFolder, temporaryFolder, anyClip] {
            makeOutputFolder(outputFolder);
            // With no enabled clips, no working folder or lock is made, and the export finishes
            // with no output.
            if (!anyClip) return JoinedWorkingFolder();
            return makeJoinedWorkingFolder(ensureWorkingFolderRoot(temporaryFolder));
        },
        [this](const Outcome<JoinedWorkingFolder>& folder) {
            if (!folder.ok()) return finish(folder.error());
            m_workingFolder = folder.value().path;
            m_workingFolderLock = folder.value().lock;
            if (m_joinClips.isEmpty()) return finish();
            const ExportSettings& settings = m_arguments.settings;
            // The joined file is named after the first enabled clip's override in the user's
            // output folder.
            m_joinedPath = m_commandBuilder.makeJoinedOutputPath(m_arguments.inputPath,
                                                                 m_joinClips.first().outputFileNameOverride(),
                                                                 m_arguments.outputFolder, settings);
            const QString suffix = QFileInfo(m_joinedPath).suffix();
            m_joinedExtension = suffix.isEmpty() ? QString() : u'.' + suffix;
            // Segments never normalize loudness, so a single loudness pass runs over the joined
            // file instead of one pass per segment.
            m_segmentSettings = settings.copyWith({.audioNormalization = false});
            nextSegment();
        });
}

void ExportRunner::nextSegment()
{
    // The segment index is the count of finished segments, so each segmentMade moves this on by
    // one.
    const qsizetype index = m_segmentPaths.size();
    if (index >= m_joinClips.size()) return joinSegments();
    if (m_canceled) return joinFailed(ExportCanceledException().message());
    const ClipItem clip = m_joinClips[index];
    report(ClipProgress::running(clip.id(),
                                 QStringLiteral("Preparing segment %1 of %2.").arg(index + 1).arg(m_joinClips.size()),
                                 0.02));

    const auto build = [this, clip, index](const SubtitleFile& subtitle) {
        const QString segment =
            QDir(m_workingFolder)
                .filePath(QStringLiteral("segment_%1").arg(index, 4, 10, QLatin1Char('0')) + m_joinedExtension);
        findCutKeyframe(clip, m_segmentSettings,
                        [this, clip, subtitle, segment](const Outcome<std::optional<microseconds>>& keyframe) {
                            if (m_canceled) return joinFailed(ExportCanceledException().message());
                            if (!keyframe.ok()) return joinFailed(keyframe.error());
                            // Both the folder and the path override point into the working folder,
                            // so segments never appear in the output folder.
                            const ExportCommand command = buildCommand(clip, m_workingFolder, m_segmentSettings, subtitle,
                                                                       m_workingFolder, segment, keyframe.value());
                            runExportCommand(
                                clip, command, expectedOutputDuration(clip, m_arguments.source.frameRate),
                                [this, clip, segment](const Outcome<bool>& ran) {
                                    // A single failed segment fails the whole join; the segments
                                    // already made stay in the working folder until finish removes
                                    // it.
                                    if (!ran.ok()) return joinFailed(ran.error());
                                    segmentMade(clip, segment);
                                },
                                coverageOf(clip, command, m_segmentSettings, keyframe.value()));
                        });
    };
    if (!needsSubtitles()) return build({});
    prepareSubtitle(clip, m_workingFolder, [this, build](const Outcome<SubtitleFile>& prepared) {
        if (!prepared.ok()) return joinFailed(prepared.error());
        build(prepared.value());
    });
}

void ExportRunner::segmentMade(const ClipItem& clip, const QString& segmentPath)
{
    probeSegmentDuration(segmentPath, [this, clip, segmentPath](const Outcome<SegmentLength>& measured) {
        // A failed probe is treated like a probe that found nothing, and the clip's expected
        // duration is used.
        const SegmentLength length = measured.ok() ? measured.value() : SegmentLength();
        // The chapter lasts as long as the segment's pictures: the audio's
        // encoder delay and padding make the file longer than its cut.
        const std::optional<microseconds> duration =
            length.video ? std::optional<microseconds>(length.video->duration) : length.duration;
        m_chapterDurations.append(duration.value_or(expectedOutputDuration(clip, m_arguments.source.frameRate)));
        // Appended even when empty, so the extents, durations and paths stay index-aligned for the
        // concat list and chapters.
        m_segmentExtents.append(length.video);
        m_segmentPaths.append(segmentPath);
        report(ClipProgress::running(clip.id(), QStringLiteral("Ready to join."), 0.92));
        // Posted so that the next segment starts from the event loop, not from inside the probe's
        // callback.
        post([this] { nextSegment(); });
    });
}

// The segment's length, and where its first video stream's frames begin
// and end, read from its packets (a container's stream durations are
// missing or mean different things from one format to the next).
void ExportRunner::probeSegmentDuration(const QString& segmentPath, Completion<SegmentLength> done)
{
    using Result = Outcome<SegmentLength>;
    const QString ffprobe = m_arguments.ffprobePath.trimmed();
    if (ffprobe.isEmpty()) {
        post([done] { done(Result::success({})); });
        return;
    }
    // V:0 picks the first video stream other than attached pictures. csv=p=1 prints the section
    // name first: packet,pts,dts,duration and format,duration.
    const QStringList arguments{QStringLiteral("-v"),
                                QStringLiteral("error"),
                                QStringLiteral("-select_streams"),
                                QStringLiteral("V:0"),
                                QStringLiteral("-show_entries"),
                                QStringLiteral("packet=pts_time,dts_time,duration_time:format=duration"),
                                QStringLiteral("-of"),
                                QStringLiteral("csv=p=1:nk=1"),
                                segmentPath};
    runProcess(m_arguments.ffprobePath, arguments, this, [this, done](const Outcome<ProcessResult>& run) {
        if (!run.ok()) {
            log(QStringLiteral("Could not measure joined segment duration: ") + run.error());
            return done(Result::success({}));
        }
        const auto number = [](QStringView text) -> std::optional<double> {
            bool ok = false;
            const double value = text.trimmed().toDouble(&ok);
            if (!ok || !std::isfinite(value) || std::abs(value) > 9.2e12) return std::nullopt;
            return value;
        };
        SegmentLength length;
        std::optional<double> first;
        std::optional<double> last;
        const QString text = run.value().outputText();
        for (const QStringView line : QStringView(text).split(u'\n')) {
            const QList<QStringView> fields = line.trimmed().split(u',');
            if (fields.size() == 2 && fields[0] == u"format") {
                const auto seconds = number(fields[1]);
                if (seconds && *seconds > 0) length.duration = microseconds(std::llround(*seconds * 1e6));
            } else if (fields.size() >= 4 && fields[0] == u"packet") {
                // pts is used when it parses, dts otherwise; packets with neither are skipped.
                const auto time = number(fields[1]) ? number(fields[1]) : number(fields[2]);
                if (!time) continue;
                const double end = *time + number(fields[3]).value_or(0.0);
                first = first ? std::min(*first, *time) : *time;
                last = last ? std::max(*last, end) : end;
            }
        }
        // An extent is only set when the packets span positive time; a single untimed packet gives
        // none.
        if (first && last && *last > *first) {
            length.video = SegmentExtent{microseconds(std::llround(*first * 1e6)),
                                         microseconds(std::llround((*last - *first) * 1e6))};
        }
        // A failed ffprobe, or one that measured nothing, gives an empty length, and the expected
        // duration is used instead.
        if (!run.value().succeeded() || (!length.duration && !length.video)) {
            log(QStringLiteral("Could not measure joined segment duration; using clip duration."));
            return done(Result::success({}));
        }
        done(Result::success(length));
    });
}

void ExportRunner::probeSampleRate(const QString& file, Completion<std::optional<int>> done)
{
    using Result = Outcome<std::optional<int>>;
    const QString ffprobe = m_arguments.ffprobePath.trimmed();
    // The source's sample rate is used when ffprobe is missing, fails, or prints no positive
    // integer.
    const std::optional<int> fallback = m_arguments.source.audioSampleRate;
    if (ffprobe.isEmpty()) {
        post([done, fallback] { done(Result::success(fallback)); });
        return;
    }
    const QStringList arguments{QStringLiteral("-v"),
                                QStringLiteral("error"),
                                QStringLiteral("-select_streams"),
                                QStringLiteral("a:0"),
                                QStringLiteral("-show_entries"),
                                QStringLiteral("stream=sample_rate"),
                                QStringLiteral("-of"),
                                QStringLiteral("default=noprint_wrappers=1:nokey=1"),
                                file};
    runProcess(m_arguments.ffprobePath, arguments, this, [done, fallback](const Outcome<ProcessResult>& run) {
        bool ok = false;
        const int rate = run.ok() && run.value().succeeded() ? run.value().outputText().trimmed().toInt(&ok) : 0;
        done(Result::success(ok && rate > 0 ? std::optional<int>(rate) : fallback));
    });
}

microseconds ExportRunner::joinedExpectedDuration() const
{
    microseconds total{0};
    for (const ClipItem& clip : m_joinClips) {
        const microseconds one = expectedOutputDuration(clip, m_arguments.source.frameRate);
        // The sum saturates at the maximum, so many long clips cannot wrap into a negative
        // expected length.
        total = total > microseconds::max() - one ? microseconds::max() : total + one;
    }
    return total;
}

void ExportRunner::reportAll(double progress, const QString& message)
{
    // Every joined clip gets the same progress, since the join and the loudness pass produce one
    // file for all of them.
    for (const ClipItem& clip : m_joinClips) report(ClipProgress::running(clip.id(), message, progress));
}

void ExportRunner::joinSegments()
{
    if (m_canceled) return joinFailed(ExportCanceledException().message());
    // The list is built before anything is written, so a path with a line break fails without
    // leaving files behind.
    const auto list = buildJoinedConcatList(m_segmentPaths, m_segmentExtents);
    if (!list) {
        return joinFailed(
            QStringLiteral("The working folder %1 holds a line break in its path; the segments cannot be joined.")
                .arg(QDir::toNativeSeparators(m_workingFolder)));
    }
    const QDir folder(m_workingFolder);
    const QString listPath = folder.filePath(QStringLiteral("segments.ffconcat"));
    const QString chaptersPath = folder.filePath(QStringLiteral("chapters.ffmeta"));
    const QByteArray chapters = buildJoinedChapterMetadata(m_joinClips, m_chapterDurations);
    runInBackground<bool>(
        this,
        [listPath, chaptersPath, list = *list, chapters] {
            writeDocument(listPath, list);
            writeDocument(chaptersPath, chapters);
            return true;
        },
        [this, listPath, chaptersPath](const Outcome<bool>& written) {
            if (!written.ok()) return joinFailed(written.error());
            const ExportSettings& settings = m_arguments.settings;
            const ExportStreamMode streams = settings.exportStreamMode();
            // Normalization needs audio, so video-only joins skip it even when it is turned on.
            const bool normalize = settings.audioNormalization() && streams != ExportStreamMode::videoOnly;
            const QString target =
                normalize ? QDir(m_workingFolder).filePath(QStringLiteral("joined_source") + m_joinedExtension)
                          : m_joinedPath;
            reportAll(0.95, QStringLiteral("Joining clips."));
            // The segments carry FLAC when they encode it or copy it from the source.
            const bool strictFlac = streams != ExportStreamMode::videoOnly &&
                                    FfmpegCommandBuilder::flacNeedsStrict(m_joinedExtension.mid(1)) &&
                                    (m_segmentSettings.audioFormat() == AudioFormat::flac ||
                                     m_arguments.source.audioCodec == QLatin1String("flac"));

            const ExportCommand concat(
                {.outputPath = target,
                 .arguments = joinedConcatArguments(settings, listPath, chaptersPath, target, strictFlac),
                 .priority = settings.encodingPriority()});
            // No coverage is passed, so the joined file is not length-checked. Its progress is
            // reported under the first clip's id.
            runExportCommand(m_joinClips.first(), concat, joinedExpectedDuration(),
                             [this, normalize, target](const Outcome<bool>& ran) {
                                 if (!ran.ok()) return joinFailed(ran.error());
                                 if (normalize) return normalizeJoined(target);
                                 joinCompleted();
                             });
        });
}

void ExportRunner::normalizeJoined(const QString& joinedSource)
{
    reportAll(0.97, QStringLiteral("Normalizing joined audio."));
    // loudnorm resamples to 192 kHz: with the sample rate left at the
    // source's, the joined audio's own rate is written.
    const bool sourceRate = m_arguments.settings.audioSampleRate() == AudioSampleRate::source;
    // sampleRate is passed to the audio encoder arguments; nullopt leaves the rate to the
    // settings.
    const auto run = [this, joinedSource](std::optional<int> sampleRate) {
        const ExportSettings& settings = m_arguments.settings;
        const QStringList audio = m_commandBuilder.audioEncodeArguments(settings, sampleRate);
        const ExportCommand loudness(
            {.outputPath = m_joinedPath,
             .arguments =
                 joinedNormalizationArguments(settings, audio, joinedSource, m_joinedPath,
                                              settings.audioFormat() == AudioFormat::flac &&
                                                  FfmpegCommandBuilder::flacNeedsStrict(m_joinedExtension.mid(1))),
             .priority = settings.encodingPriority()});
        runExportCommand(m_joinClips.first(), loudness, joinedExpectedDuration(), [this](const Outcome<bool>& ran) {
            if (!ran.ok()) return joinFailed(ran.error());
            joinCompleted();
        });
    };
    // Only a source-rate setting needs the joined file's actual rate, because the loudness filter
    // would otherwise change it.
    if (!sourceRate) return run(std::nullopt);
    probeSampleRate(joinedSource,
                    [run](const Outcome<std::optional<int>>& rate) { run(rate.ok() ? rate.value() : std::nullopt); });
}

void ExportRunner::joinCompleted()
{
    for (const ClipItem& clip : m_joinClips) {
        // Every joined clip is reported complete with the same output path.
        report(ClipProgress({.id = clip.id(),
                             .status = ClipStatus::complete,
                             .progress = 1.0,
                             .message = QStringLiteral("Complete"),
                             .outputPath = m_joinedPath}));
    }
    finish();
}

void ExportRunner::joinFailed(const QString& error)
{
    for (const ClipItem& clip : m_joinClips) {
        // The export itself completes without an error: each clip's failure travels in its own
        // event, and after cancel every clip is reported skipped.
        report(m_canceled ? ended(clip.id(), ClipStatus::skipped, ExportCanceledException().message())
                          : ended(clip.id(), ClipStatus::failed, error));
    }
    finish();
}

}  // namespace pellorin
