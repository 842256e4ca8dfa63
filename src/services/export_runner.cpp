#include "services/export_runner.h"

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTimer>

#include "platform/file_identity.h"
#include "platform/process_priority.h"
#include "platform/working_folder.h"
#include "services/background.h"
#include "services/clip_timing.h"
#include "services/process_runner.h"

namespace pellorin {

using std::chrono::microseconds;

namespace {

const QString kPreparing = QStringLiteral("Preparing export.");
const QString kExporting = QStringLiteral("Exporting.");
constexpr int kPulseIntervalMs = 700;
constexpr double kPulseStart = 0.02;
constexpr double kPulseStep = 0.015;
constexpr double kPulseMax = 0.12;

ClipProgress ended(const QString& id, ClipStatus status, const QString& message)
{
    return ClipProgress({.id = id, .status = status, .progress = 0.0, .message = message});
}

void makeOutputFolder(const QString& folder)
{
    if (!QDir().mkpath(folder)) {
        throw std::runtime_error(
            QStringLiteral("Could not create the output folder %1.").arg(QDir::toNativeSeparators(folder)).toStdString());
    }
}

QString exitFailureText(const ProcessExit& exit)
{
    if (exit.crashed) return QStringLiteral("FFmpeg crashed.");
    return ExportFailedException(exit.exitCode).message();
}

}  // namespace

ExportRunner::ExportRunner(QObject* parent)
    : QObject(parent), m_prioritySetter(systemProcessPrioritySetter()), m_pulse(new QTimer(this))
{
    m_pulse->setInterval(kPulseIntervalMs);
    connect(m_pulse, &QTimer::timeout, this, [this] {
        if (m_canceled) return;
        m_pulseProgress = std::clamp(m_pulseProgress + kPulseStep, kPulseStart, kPulseMax);
        report(ClipProgress::running(m_pulseClipId, kPreparing, m_pulseProgress));
    });
}

ExportRunner::~ExportRunner()
{
    // The process object goes with this one; make sure ffmpeg goes too.
    if (m_currentProcess) m_currentProcess->kill();
}

void ExportRunner::setPrioritySetter(std::shared_ptr<ProcessPrioritySetter> setter)
{
    m_prioritySetter = setter ? std::move(setter) : systemProcessPrioritySetter();
}

std::optional<double> ExportRunner::parseProgressLine(const QString& line, microseconds expected)
{
    if (expected.count() <= 0) return std::nullopt;
    if (line == QLatin1String("progress=end")) return 1.0;
    if (!line.startsWith(QLatin1String("out_time_ms=")) && !line.startsWith(QLatin1String("out_time_us="))) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 value = line.mid(12).toLongLong(&ok);
    if (!ok) return std::nullopt;
    const qint64 doneMs = value / 1000;
    const qint64 totalMs = expected.count() / 1000;
    if (totalMs <= 0) return doneMs > 0 ? 1.0 : 0.0;  // shorter than a millisecond
    return std::clamp(double(doneMs) / double(totalMs), 0.0, 1.0);
}

void ExportRunner::report(const ClipProgress& event) const
{
    if (m_arguments.onProgress) m_arguments.onProgress(event);
}

void ExportRunner::log(const QString& line) const
{
    if (m_arguments.onLog) m_arguments.onLog(line);
}

void ExportRunner::post(std::function<void()> step) { QTimer::singleShot(0, this, std::move(step)); }

bool ExportRunner::begin(ExportArguments& arguments, Completion<ExportEnd>& done)
{
    if (m_running) {
        // The runner holds one process and one cancel flag; a second export
        // would take them from the first.
        post([done = std::move(done)] {
            if (done) done(Outcome<ExportEnd>::failure(QStringLiteral("An export is already running.")));
        });
        return false;
    }
    m_running = true;
    m_canceled = false;
    m_arguments = std::move(arguments);
    m_done = std::move(done);
    m_chosen.clear();
    m_handled.clear();
    m_workingFolder.clear();
    return true;
}

void ExportRunner::finish(const std::optional<QString>& error)
{
    stopPulse();
    m_running = false;
    const Completion<ExportEnd> done = std::exchange(m_done, {});
    const bool canceled = m_canceled;
    m_arguments = {};
    if (!done) return;
    if (error) {
        done(Outcome<ExportEnd>::failure(*error));
    } else {
        done(Outcome<ExportEnd>::success({.canceled = canceled}));
    }
}

void ExportRunner::cancel()
{
    m_canceled = true;
    if (m_currentProcess) m_currentProcess->kill();
}

// ---------------------------------------------------------------------------
// Separate clips

void ExportRunner::exportClips(ExportArguments arguments, Completion<ExportEnd> done)
{
    if (!begin(arguments, done)) return;
    for (const ClipItem& clip : m_arguments.clips) m_chosen.insert(clip.id());
    const QString outputFolder = m_arguments.outputFolder;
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
            if (!folder.ok()) return finish(folder.error());
            m_workingFolder = folder.value();
            nextClip();
        });
}

void ExportRunner::nextClip()
{
    if (m_handled.size() >= m_chosen.size()) return finish();
    const QList<ClipItem> current = m_arguments.currentClips ? m_arguments.currentClips() : m_arguments.clips;
    const auto waiting = [this](const ClipItem& clip) {
        return m_chosen.contains(clip.id()) && !m_handled.contains(clip.id());
    };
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
    if (next == current.end()) return finish();  // the rest was disabled or removed
    const ClipItem clip = *next;

    report(ClipProgress::running(clip.id(), kPreparing, kPulseStart));
    if (!needsSubtitles()) return exportClip(clip, {});
    startPulse(clip.id());
    prepareSubtitle(clip, m_workingFolder, [this, clip](const Outcome<SubtitleFile>& prepared) {
        stopPulse();
        if (!prepared.ok()) return clipEnded(clip, Outcome<QString>::failure(prepared.error()));
        exportClip(clip, prepared.value());
    });
}

void ExportRunner::exportClip(const ClipItem& clip, const SubtitleFile& subtitle)
{
    if (m_canceled) return clipEnded(clip, Outcome<QString>::failure(ExportCanceledException().message()));
    const ExportCommand command =
        buildCommand(clip, m_arguments.outputFolder, m_arguments.settings, subtitle, m_workingFolder, std::nullopt);
    runExportCommand(clip, command, expectedOutputDuration(clip, m_arguments.source.frameRate),
                     [this, clip, output = command.outputPath()](const Outcome<bool>& ran) {
                         clipEnded(clip, ran.ok() ? Outcome<QString>::success(output)
                                                  : Outcome<QString>::failure(ran.error()));
                     });
}

void ExportRunner::clipEnded(const ClipItem& clip, const Outcome<QString>& outcome)
{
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
    post([this] { nextClip(); });
}

void ExportRunner::startPulse(const QString& clipId)
{
    m_pulseClipId = clipId;
    m_pulseProgress = kPulseStart;
    m_pulse->start();
}

void ExportRunner::stopPulse() { m_pulse->stop(); }

// ---------------------------------------------------------------------------
// Shared steps

bool ExportRunner::needsSubtitles() const
{
    return m_arguments.settings.mode() == ProcessingMode::burnSubtitles
           && m_arguments.settings.exportStreamMode() != ExportStreamMode::audioOnly;
}

void ExportRunner::prepareSubtitle(const ClipItem& clip, const QString& folder, Completion<SubtitleFile> done)
{
    const auto frameRate = m_arguments.source.frameRate;
    const bool retimed = isRetimed(clip, frameRate);
    const double scale = frameRateTimeScale(clip, frameRate);
    const SubtitleSource source = m_arguments.subtitleSource;
    const bool internal = source.type() == SubtitleSourceType::internal;
    const QString sourceText = internal ? QStringLiteral("internal stream #%1").arg(source.streamIndex().value_or(-1))
                                        : QStringLiteral("external SRT");

    auto written = [this, retimed, sourceText, done](const Outcome<QString>& file) {
        if (!file.ok()) return done(Outcome<SubtitleFile>::failure(file.error()));
        m_subtitleService.countCues(file.value(), this, [=, this](const Outcome<int>& counted) {
            const int cues = counted.ok() ? counted.value() : 0;
            log(QStringLiteral("Prepared %1 subtitle burn-in from %2: %3 cue(s).")
                    .arg(retimed ? QStringLiteral("clip-relative") : QStringLiteral("source-relative"), sourceText)
                    .arg(cues));
            if (cues == 0) {
                // An empty SRT file cannot be opened by the subtitles filter:
                // the clip is exported without burn-in.
                log(QStringLiteral("Warning: the selected subtitle source has no cues inside this clip range."));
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

ExportCommand ExportRunner::buildCommand(const ClipItem& clip, const QString& outputFolder,
                                         const ExportSettings& settings, const SubtitleFile& subtitle,
                                         const QString& workingFolder,
                                         const std::optional<QString>& outputPathOverride) const
{
    return m_commandBuilder.build(clip, m_arguments.inputPath, outputFolder, settings,
                                  {.source = m_arguments.source,
                                   .subtitleFilePath = subtitle.path,
                                   .subtitlesClipRelative = subtitle.clipRelative,
                                   .supportsRubberband = m_arguments.supportsRubberband,
                                   .supportsZscale = m_arguments.supportsZscale,
                                   .outputPathOverride = outputPathOverride,
                                   .workingFolder = workingFolder});
}

void ExportRunner::runExportCommand(const ClipItem& clip, const ExportCommand& command, microseconds expected,
                                    Completion<bool> done)
{
    if (isSameFile(command.outputPath(), m_arguments.inputPath)) {
        post([done, path = command.outputPath()] {
            done(Outcome<bool>::failure(QStringLiteral("The output would overwrite the input media file: %1")
                                            .arg(QDir::toNativeSeparators(path))));
        });
        return;
    }
    const auto run = [this, clip, command, expected, done] {
        log(command.asDisplayCommand(m_arguments.ffmpegPath));
        runCommand(clip, command, expected, done);
    };
    if (command.inputFiles().isEmpty()) return run();
    runInBackground<bool>(
        this,
        [command] {
            if (const auto error = command.writeInputFiles()) throw std::runtime_error(error->toStdString());
            return true;
        },
        [this, run, done](const Outcome<bool>& written) {
            if (!written.ok()) return done(written);
            if (m_canceled) return done(Outcome<bool>::failure(ExportCanceledException().message()));
            run();
        });
}

void ExportRunner::runCommand(const ClipItem& clip, const ExportCommand& command, microseconds expected,
                              Completion<bool> done)
{
    const QString id = clip.id();
    const QString name = clip.name();
    const EncodingPriority priority = command.priority();
    const std::shared_ptr<ProcessPrioritySetter> setter = m_prioritySetter;

    const ProcessSetup setup = [this, setter, priority, name](QProcess& process) {
        setter->prepare(process, priority);
        connect(&process, &QProcess::started, this, [this, setter, priority, name, &process] {
            if (const auto reason = setter->apply(process, priority)) {
                log(QStringLiteral("Could not set %1 priority to %2: %3").arg(name, enumLabel(priority), *reason));
            }
        });
    };

    PipedProcess::Handlers handlers{
        .standardOutputLine =
            [this, id, expected](const QString& line) {
                if (const auto fraction = parseProgressLine(line, expected)) {
                    report(ClipProgress::running(id, kExporting, *fraction));
                }
            },
        .standardErrorLine = [this](const QString& line) { log(line); },
        .finished =
            [this, done](const Outcome<ProcessExit>& exit) {
                m_currentProcess = nullptr;
                if (m_canceled) return done(Outcome<bool>::failure(ExportCanceledException().message()));
                if (!exit.ok()) return done(Outcome<bool>::failure(exit.error()));
                if (!exit.value().succeeded()) return done(Outcome<bool>::failure(exitFailureText(exit.value())));
                done(Outcome<bool>::success(true));
            },
    };
    m_currentProcess = PipedProcess::start(m_arguments.ffmpegPath, command.arguments(), this, std::move(handlers), setup);
}

}  // namespace pellorin
