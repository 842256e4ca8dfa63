#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include "models/clip_item.h"
#include "models/clip_project.h"
#include "models/export_settings.h"
#include "services/clip_progress.h"
#include "services/export_command.h"
#include "services/fast_copy_cut.h"
#include "services/ffmpeg_command_builder.h"
#include "services/outcome.h"
#include "services/subtitle_service.h"

class QLockFile;
class QTimer;

namespace pellorin {

class PipedProcess;
class ProcessPrioritySetter;

// ffmpeg ended with a code other than 0.
class ExportFailedException : public std::runtime_error {
public:
    explicit ExportFailedException(int exitCode)
        : std::runtime_error(QStringLiteral("FFmpeg exited with code %1.").arg(exitCode).toStdString())
    {
    }
    QString message() const { return QString::fromUtf8(what()); }
};

// The export was cancelled.
class ExportCanceledException : public std::runtime_error {
public:
    ExportCanceledException() : std::runtime_error("Export canceled.") {}
    QString message() const { return QString::fromUtf8(what()); }
};

// What an export is given. exportClips reads `currentClips`; the joined
// export reads `ffprobePath` instead.
struct ExportArguments {
    QList<ClipItem> clips;                          // the clips chosen for this export
    std::function<QList<ClipItem>()> currentClips;  // the clip list now, asked before each clip
    QString ffmpegPath;
    QString ffprobePath;  // finds Fast Copy keyframes and measures joined
                          // segments; empty: neither is done
    QString inputPath;
    // The input's keyframe scan read as a listing of the whole file, where
    // it is known: Fast Copy then lists no keyframes of its own.
    std::shared_ptr<const fastcopy::KeyframeListing> keyframeIndex;
    std::function<void(const QString&)> onLog;
    std::function<void(const ClipProgress&)> onProgress;
    QString outputFolder;  // created when missing
    ExportSettings settings;
    ExportSource source;   // frame rate, size and sample rate of the input
    QString subtitlePath;  // the external SRT file
    SubtitleSource subtitleSource;
    bool supportsRubberband = false;
    bool supportsZscale = false;
};

// How an export ended when it ran to its end.
struct ExportEnd {
    bool canceled = false;
};

// Executes exports on the event loop: for each clip it prepares burn-in
// subtitles, builds and runs the ffmpeg command at the chosen priority,
// turns ffmpeg's progress output into ClipProgress events and its error
// output into log lines. One export runs at a time; a clip's failure is that
// clip's event, and only a failure before the first clip (the output or
// working folder) ends the export with an error. Destroying the runner kills
// the ffmpeg process it runs.
class ExportRunner : public QObject {
    Q_OBJECT
public:
    // How long the first video and audio streams of a written file last
    // (none: the file has no such stream).
    struct WrittenLengths {
        std::optional<std::chrono::microseconds> video;
        std::optional<std::chrono::microseconds> audio;
    };

    explicit ExportRunner(QObject* parent = nullptr);
    ~ExportRunner() override;

    // Each clip to its own file, in the order of the current clip list.
    void exportClips(ExportArguments arguments, Completion<ExportEnd> done);
    // The enabled clips of `arguments.clips`, in their order, joined into
    // one file with a chapter per clip: each clip to a segment, the segments
    // joined by stream copy, then one loudness pass when normalization is on.
    // A failure after the working folder exists is every clip's event.
    void exportJoinedClips(ExportArguments arguments, Completion<ExportEnd> done);
    // Takes effect at the next check, and at once for a running ffmpeg.
    void cancel();
    // From the start of an export until its completion has been called.
    bool isRunning() const { return m_running; }

    // The setter that applies the encoding priority (the platform's by default).
    void setPrioritySetter(std::shared_ptr<ProcessPrioritySetter> setter);
    // The temporary folder under which the working folder root is kept
    // (the system's by default).
    void setTemporaryFolder(const QString& folder) { m_temporaryFolder = folder; }

    // The fraction (0..1) that one line of ffmpeg's progress output gives
    // against the expected output duration, if any.
    static std::optional<double> parseProgressLine(const QString& line, std::chrono::microseconds expected);

    // The FFMETADATA text of a joined file: one chapter per clip, each as
    // long as its duration (a duration of zero or less counts as 1 ms).
    static QByteArray buildJoinedChapterMetadata(const QList<ClipItem>& clips,
                                                 const QList<std::chrono::microseconds>& durations);
    // Where a segment's video begins and how long it lasts.
    struct SegmentExtent {
        std::chrono::microseconds start{0};
        std::chrono::microseconds duration{0};
    };
    // The concat demuxer's list of the segments; nullopt when a path cannot
    // be written into it (a line break). A segment with a known video extent
    // is read from its first video frame for the video's length, so the
    // next one follows its last frame, whatever its audio holds before or
    // after.
    static std::optional<QByteArray> buildJoinedConcatList(const QStringList& segmentPaths,
                                                           const QList<std::optional<SegmentExtent>>& extents = {});

    // Where a run writes before its file is moved onto `finalPath`: a hidden
    // name in the same folder that keeps the final name's extension, so
    // ffmpeg picks the same muxer, within the file system's name length.
    static QString temporaryOutputPath(const QString& finalPath);

    // The name of the lock file that marks a joined export's working folder
    // as in use.
    static QString workingFolderLockName();
    // Removes the joined working folders under the working folder root of
    // `temporaryFolder` whose lock file no running process holds (left by a
    // run that crashed or was killed). Touches the file system: call it from
    // background work.
    static void clearStaleWorkingFolders(const QString& temporaryFolder);

private:
    struct SubtitleFile {
        std::optional<QString> path;  // none: burn nothing
        bool clipRelative = false;
    };

    // What a clip's file must hold before the clip is complete: video and,
    // where the input has audio that the command maps, audio, each as long
    // as the clip (Fast Copy: as the range it copies) within a tolerance.
    struct Coverage {
        std::chrono::microseconds video{0};  // 0: not checked
        std::optional<std::chrono::microseconds> audio;
        std::chrono::microseconds tolerance{0};
        std::chrono::microseconds audioTolerance{0};
        bool copied = false;  // Fast Copy, from the keyframe before the clip
    };

    bool begin(ExportArguments& arguments, Completion<ExportEnd>& done);
    // Ends the export: a joined export's working folder is removed first.
    void finish(const std::optional<QString>& error = std::nullopt);
    void complete(const std::optional<QString>& error);
    void report(const ClipProgress& event) const;
    void log(const QString& line) const;
    void post(std::function<void()> step);

    // Separate clips.
    void nextClip();
    void exportClip(const ClipItem& clip, const SubtitleFile& subtitle);
    void clipEnded(const ClipItem& clip, const Outcome<QString>& outcome);
    void startPulse(const QString& clipId);
    void stopPulse();

    // Joined output.
    void nextSegment();
    void segmentMade(const ClipItem& clip, const QString& segmentPath);
    void joinSegments();
    void normalizeJoined(const QString& joinedSource);
    void joinCompleted();
    void joinFailed(const QString& error);
    void reportAll(double progress, const QString& message);
    struct SegmentLength {
        std::optional<std::chrono::microseconds> duration;
        std::optional<SegmentExtent> video;
    };
    void probeSegmentDuration(const QString& segmentPath, Completion<SegmentLength> done);
    void probeSampleRate(const QString& file, Completion<std::optional<int>> done);
    std::chrono::microseconds joinedExpectedDuration() const;

    // Shared by both kinds of export.
    bool needsSubtitles() const;
    void prepareSubtitle(const ClipItem& clip, const QString& folder, Completion<SubtitleFile> done);
    // Fast Copy of video: the last keyframe at or before the clip's start
    // (nullopt when it cannot be looked up; a failure when there is none).
    // Other clips: nullopt at once.
    void findCutKeyframe(const ClipItem& clip, const ExportSettings& settings,
                         Completion<std::optional<std::chrono::microseconds>> done);
    void listKeyframes(const ClipItem& clip, bool fromBeginning,
                       Completion<std::optional<std::chrono::microseconds>> done);
    ExportCommand buildCommand(const ClipItem& clip, const QString& outputFolder, const ExportSettings& settings,
                               const SubtitleFile& subtitle, const QString& workingFolder,
                               const std::optional<QString>& outputPathOverride,
                               std::optional<std::chrono::microseconds> cutKeyframe) const;
    // Checks that the command does not write over the input, makes its
    // output folder again when it is gone, writes its input files, logs it
    // and runs it writing to a temporary name beside its output path. The
    // file is moved onto the output path only when ffmpeg succeeded and
    // wrote a file that is not empty; otherwise the temporary file is
    // removed at once and the run fails.
    // With a coverage, the written file is measured first and fails when it
    // falls short of it.
    void runExportCommand(const ClipItem& clip, const ExportCommand& command, std::chrono::microseconds expected,
                          Completion<bool> done, const std::optional<Coverage>& coverage = std::nullopt);
    Coverage coverageOf(const ClipItem& clip, const ExportCommand& command, const ExportSettings& settings,
                        std::optional<std::chrono::microseconds> cutKeyframe) const;
    // Succeeds when the file holds what the coverage asks, or when it cannot
    // be measured (no ffprobe; logged when ffprobe fails).
    void checkCoverage(const QString& path, const Coverage& coverage, Completion<bool> done);
    void measureWrittenLengths(const QString& path, Completion<WrittenLengths> done);
    void runCommand(const ClipItem& clip, const ExportCommand& command, std::chrono::microseconds expected,
                    Completion<bool> done);

    FfmpegCommandBuilder m_commandBuilder;
    SubtitleService m_subtitleService;
    QPointer<PipedProcess> m_currentProcess;
    bool m_canceled = false;
    // The temporary file the running ffmpeg writes, if any.
    QString m_temporaryOutput;

    std::shared_ptr<ProcessPrioritySetter> m_prioritySetter;
    QString m_temporaryFolder;

    // The export in progress.
    bool m_running = false;
    ExportArguments m_arguments;
    Completion<ExportEnd> m_done;
    QString m_workingFolder;
    // Held while a joined export's working folder is in use.
    std::shared_ptr<QLockFile> m_workingFolderLock;
    QSet<QString> m_chosen;
    QSet<QString> m_handled;
    // The keyframe listings made in this export, for the clips they answer.
    std::vector<fastcopy::KeyframeListing> m_keyframeListings;
    quint64 m_exportNumber = 0;
    QTimer* m_pulse = nullptr;
    QString m_pulseClipId;
    double m_pulseProgress = 0.0;

    // The joined export in progress.
    QList<ClipItem> m_joinClips;
    ExportSettings m_segmentSettings;
    QString m_joinedPath;
    QString m_joinedExtension;  // with its dot
    QStringList m_segmentPaths;
    QList<std::chrono::microseconds> m_chapterDurations;
    QList<std::optional<SegmentExtent>> m_segmentExtents;
};

}  // namespace pellorin
