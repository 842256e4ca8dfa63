/*
 * Finds an ffmpeg and ffprobe pair and learns what that pair offers. Discovery runs on a worker
 * thread with a copied search environment. It tries the files the user named, then the named
 * program's folder, the running program's folders, PATH, and a bounded breadth-first walk under
 * the program folders, and finally resolves each program alone. Validation starts five listing
 * runs at once; when the last one ends, it picks the listed video encoders and trial-encodes the
 * hardware ones in parallel. A shared ValidationRuns counts the pending runs, and combine turns it
 * into one FfmpegValidation, whose queries look names up in its encoder and muxer lists.
 */
#include "services/ffmpeg_service.h"

#include <array>
#include <memory>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include "services/background.h"
#include "services/process_runner.h"

namespace pellorin {

// ---------------------------------------------------------------------------
// FfmpegValidation

FfmpegValidation FfmpegValidation::empty(const QString& message)
{
    return FfmpegValidation(Fields{.message = message});
}

bool FfmpegValidation::supportsEncoder(VideoEncoder encoder) const
{
    // Looks up the encoder's FFmpeg name in the encoders list, which combine fills with usable
    // video encoders and detected audio encoders.
    return m.encoders.contains(enumFfmpegName(encoder));
}

bool FfmpegValidation::supportsAudioFormat(AudioFormat format) const
{
    // Audio formats are checked against the same encoders list as video encoders, by their FFmpeg
    // name.
    return m.encoders.contains(enumFfmpegName(format));
}

bool FfmpegValidation::supportsContainer(OutputContainer container) const
{
    // Containers are looked up by FFmpeg name among the muxers found in the muxer listing.
    return m.muxers.contains(enumFfmpegName(container));
}

QList<VideoEncoder> FfmpegValidation::availableEncodersFor(VideoCodec codec) const
{
    QList<VideoEncoder> available;
    // Keeps the order codecEncoders gives and drops each encoder this build cannot use.
    for (const VideoEncoder encoder : codecEncoders(codec)) {
        if (supportsEncoder(encoder)) available.append(encoder);
    }
    return available;
}

// ---------------------------------------------------------------------------
// Discovery. Runs on a worker thread: plain values in, plain values out.

namespace {

// Caps how many folders one root's walk checks. The queue itself may grow past this, since only
// checked folders are counted.
constexpr int walkFolderLimit = 6000;
// The deepest level whose subfolders are listed. A folder at depth 5 is still checked for the pair
// but is not expanded.
constexpr int walkListedDepthLimit = 5;

struct SearchFolder {
    QString directory;
    int depth = 0;
};

// Blank text gives an empty path. Otherwise only an existing regular file counts, as an absolute
// path, so a folder or a missing file also gives an empty path.
QString validPath(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return {};
    const QFileInfo info(trimmed);
    return info.isFile() ? info.absoluteFilePath() : QString();
}

FfmpegPaths pairInFolder(const QString& folder)
{
    // An empty name returns no pair rather than letting QDir stand for the current folder.
    if (folder.isEmpty()) return {};
    const QDir dir(folder);
    const QFileInfo ffmpeg(dir.filePath(ffmpegFileName()));
    const QFileInfo ffprobe(dir.filePath(ffprobeFileName()));
    // Both programs must sit in the same folder; finding only one of them gives an empty pair.
    if (ffmpeg.isFile() && ffprobe.isFile()) return {ffmpeg.absoluteFilePath(), ffprobe.absoluteFilePath()};
    return {};
}

FfmpegPaths findPairInFolders(const QStringList& folders)
{
    for (const QString& folder : folders) {
        FfmpegPaths pair = pairInFolder(folder);
        if (pair.isComplete()) return pair;
    }
    return {};
}

// The running program's folder and its "ffmpeg" and "bin" subfolders. The
// current folder is not among them: which program runs must not depend on
// where the application was started from.
QStringList preferredFolders(const ProgramSearchEnvironment& environment)
{
    if (environment.executableDirectory.isEmpty()) return {};
    const QDir dir(environment.executableDirectory);
    return {dir.path(), dir.filePath(QStringLiteral("ffmpeg")), dir.filePath(QStringLiteral("bin"))};
}

// PATH's folders in order, repeats kept. Relative entries are left out, as
// they name folders below the current one.
QStringList pathFolders(const ProgramSearchEnvironment& environment)
{
    QStringList folders;
    // Each entry is trimmed, and empty or relative entries are skipped.
    for (const QString& part : environment.path.split(pathListSeparator())) {
        const QString folder = part.trimmed();
        if (!folder.isEmpty() && QDir::isAbsolutePath(folder)) folders.append(folder);
    }
    return folders;
}

// Folder names the walk enters below the second level: FFmpeg builds, the
// folder name of Gyan's builds, and "bin".
bool walkEnters(const QString& name)
{
    const QString lower = name.toLower();
    return lower.contains(QLatin1String("ffmpeg")) || lower.contains(QLatin1String("gyan")) ||
           lower == QLatin1String("bin");
}

FfmpegPaths findPairUnderRoot(const QString& root)
{
    // A breadth-first walk. The queue is read through head and never shrinks, so shallower folders
    // are checked first. The root's children (depth 1) and grandchildren (depth 2) are queued
    // whatever their names; from depth 3 on, only names that pass walkEnters are queued.
    QList<SearchFolder> queue{{root, 0}};
    qsizetype head = 0;
    int taken = 0;
    while (head < queue.size() && taken < walkFolderLimit) {
        const SearchFolder folder = queue[head++];
        ++taken;
        FfmpegPaths pair = pairInFolder(folder.directory);
        if (pair.isComplete()) return pair;
        // Stops the listing at depth 5, so no folder deeper than 5 is ever queued.
        if (folder.depth >= walkListedDepthLimit) continue;
        // Links are not followed; a folder that cannot be listed gives nothing.
        const QFileInfoList entries =
            QDir(folder.directory)
                .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden | QDir::System,
                               QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (folder.depth <= 1 || walkEnters(entry.fileName())) {
                queue.append({entry.absoluteFilePath(), folder.depth + 1});
            }
        }
    }
    return {};
}

FfmpegPaths findPairInProgramFolders(const ProgramSearchEnvironment& environment)
{
    QStringList roots;
    for (const QString& root : environment.programFolders) {
        // Empty and repeated roots are dropped, and the first-seen order is kept.
        if (!root.isEmpty() && !roots.contains(root)) roots.append(root);
    }
    for (const QString& root : roots) {
        // A root that is not an existing folder is skipped, and the next root is walked.
        if (!QFileInfo(root).isDir()) continue;
        FfmpegPaths pair = findPairUnderRoot(root);
        if (pair.isComplete()) return pair;
    }
    return {};
}

QString resolveExecutable(const QString& fileName, const ProgramSearchEnvironment& environment)
{
    // Looks the program up alone, in the preferred folders and then PATH. The first existing file
    // wins, returned as the joined path without making it absolute.
    for (const QString& folder : preferredFolders(environment) + pathFolders(environment)) {
        const QString path = QDir(folder).filePath(fileName);
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

FfmpegPaths discoverPaths(const QString& ffmpegText, const QString& ffprobeText,
                          const ProgramSearchEnvironment& environment)
{
    const QString ffmpeg = validPath(ffmpegText);
    const QString ffprobe = validPath(ffprobeText);
    // When both texts name existing files, no search happens, even if the two files sit in
    // different folders.
    if (!ffmpeg.isEmpty() && !ffprobe.isEmpty()) return {ffmpeg, ffprobe};

    // With only one program named, its folder is searched for both. A pair found there replaces
    // the named path only because the two files are the same folder's.
    const QString named = !ffmpeg.isEmpty() ? ffmpeg : ffprobe;
    if (!named.isEmpty()) {
        FfmpegPaths pair = pairInFolder(QFileInfo(named).absolutePath());
        if (pair.isComplete()) return pair;
    }
    // The preferred folders are all tried before any PATH folder, and each folder must hold both
    // programs.
    for (const QStringList& folders : {preferredFolders(environment), pathFolders(environment)}) {
        FfmpegPaths pair = findPairInFolders(folders);
        if (pair.isComplete()) return pair;
    }
    FfmpegPaths pair = findPairInProgramFolders(environment);
    if (pair.isComplete()) return pair;

    // The last resort resolves each unnamed program on its own. The result can then mix folders,
    // or stay incomplete with an empty path.
    return {ffmpeg.isEmpty() ? resolveExecutable(ffmpegFileName(), environment) : ffmpeg,
            ffprobe.isEmpty() ? resolveExecutable(ffprobeFileName(), environment) : ffprobe};
}

}  // namespace

void FfmpegService::discover(const QString& ffmpegText, const QString& ffprobeText, QObject* context,
                             Completion<FfmpegPaths> done) const
{
    // The environment is read on the calling thread and copied into the worker lambda. Without an
    // injected environment, the system's is read again at each call.
    const ProgramSearchEnvironment environment = m_environment.value_or(ProgramSearchEnvironment::system());
    runInBackground<FfmpegPaths>(
        context, [ffmpegText, ffprobeText, environment] { return discoverPaths(ffmpegText, ffprobeText, environment); },
        std::move(done));
}

// ---------------------------------------------------------------------------
// Validation

namespace {

// A run's exit code and its standard output followed by its standard error.
// A program that cannot be started gives exit code 1 and the error's text.
struct TextResult {
    // Defaults to failure, so an unfilled result never reads as a working program.
    int exitCode = 1;
    QString output;
};

void runText(const QString& program, const QStringList& arguments, QObject* context,
             std::function<void(const TextResult&)> done)
{
    // A run that could not start becomes exit code 1 with the error as its text, so a missing
    // program simply fails its listing.
    runProcess(program, arguments, context, [done = std::move(done)](const Outcome<ProcessResult>& outcome) {
        if (!outcome.ok()) {
            done({.exitCode = 1, .output = outcome.error()});
            return;
        }
        const ProcessResult& result = outcome.value();
        // Standard error follows standard output, so the word searches see whatever either stream
        // printed.
        done({.exitCode = result.exitCode(), .output = result.outputText() + result.errorText()});
    });
}

// Indexes into ValidationRuns::listings and into the commands array; listingRunCount is the number
// of listing runs, five.
enum ListingRun { ffmpegVersion, ffprobeVersion, filterListing, encoderListing, muxerListing, listingRunCount };

// Shared by every callback of one validation. pending counts the listing runs still out and
// pendingTrials the trial encodes still out; usable matches candidates index by index.
struct ValidationRuns {
    std::array<TextResult, listingRunCount> listings;
    int pending = listingRunCount;
    QList<VideoEncoder> candidates;
    QList<bool> usable;  // per candidate
    int pendingTrials = 0;
};

// Gives each enum value's FFmpeg name once, in enum order, when it occurs as a whole word in the
// listing; empty names are skipped.
template <typename E>
QStringList namesListedIn(const QString& listing)
{
    QStringList names;
    for (const auto& entry : enumEntries<E>()) {
        const QString name = enumFfmpegName(entry.value);
        if (!name.isEmpty() && !names.contains(name) && FfmpegService::containsWord(listing, name)) names.append(name);
    }
    return names;
}

FfmpegValidation combine(const ValidationRuns& runs)
{
    FfmpegValidation::Fields f;
    // A version run counts as callable only when it exits with code 0.
    f.ffmpegOk = runs.listings[ffmpegVersion].exitCode == 0;
    f.ffprobeOk = runs.listings[ffprobeVersion].exitCode == 0;
    const TextResult& filters = runs.listings[filterListing];
    // The filter flags are read only from a filter listing that succeeded; otherwise they all stay
    // false.
    if (filters.exitCode == 0) {
        f.subtitles = FfmpegService::containsWord(filters.output, QStringLiteral("subtitles"));
        f.rubberband = FfmpegService::containsWord(filters.output, QStringLiteral("rubberband"));
        f.loudnorm = FfmpegService::containsWord(filters.output, QStringLiteral("loudnorm"));
        f.minterpolate = FfmpegService::containsWord(filters.output, QStringLiteral("minterpolate"));
        f.zscale = FfmpegService::containsWord(filters.output, QStringLiteral("zscale"));
    }
    for (qsizetype i = 0; i < runs.candidates.size(); ++i) {
        if (runs.usable[i]) f.encoders.append(enumFfmpegName(runs.candidates[i]));
    }
    for (const QString& name : namesListedIn<AudioFormat>(runs.listings[encoderListing].output)) {
        if (!f.encoders.contains(name)) f.encoders.append(name);
    }
    f.muxers = namesListedIn<OutputContainer>(runs.listings[muxerListing].output);

    QStringList problems;
    if (!f.ffmpegOk) problems << ffmpegFileName() + QStringLiteral(" is not callable");
    if (!f.ffprobeOk) problems << ffprobeFileName() + QStringLiteral(" is not callable");
    if (!f.subtitles) problems << QStringLiteral("subtitle burn-in is unavailable");
    if (f.encoders.isEmpty()) problems << QStringLiteral("no configured video encoders were detected");
    // Problems are joined with "; ". For example, a build without the subtitles filter and without
    // video encoders gives "subtitle burn-in is unavailable; no configured video encoders were
    // detected".
    f.message = problems.isEmpty() ? QStringLiteral("FFmpeg is ready.") : problems.join(QStringLiteral("; "));
    return FfmpegValidation(std::move(f));
}

}  // namespace

bool FfmpegService::containsWord(const QString& text, const QString& word)
{
    // The word is escaped, so characters such as "+" or "." match literally. The \b boundaries
    // make "libx264" match in " libx264 " but not inside "libx2645".
    const QRegularExpression pattern(QStringLiteral("\\b") + QRegularExpression::escape(word) + QStringLiteral("\\b"));
    return pattern.match(text).hasMatch();
}

bool FfmpegService::needsTrialEncode(VideoEncoder encoder)
{
    const QString name = enumFfmpegName(encoder);
    // Decides by the suffix of the FFmpeg name: a name ending in "_nvenc" needs a trial, while any
    // other name counts once listed.
    for (const char* family : {"_nvenc", "_qsv", "_amf", "_mf"}) {
        if (name.endsWith(QLatin1String(family))) return true;
    }
    return false;
}

QStringList FfmpegService::trialEncodeArguments(const QString& encoderName)
{
    // Encodes one black 320x180 frame from lavfi's color source into the null muxer, so only
    // opening and running the encoder is tested and no file is written.
    return {QStringLiteral("-hide_banner"),
            QStringLiteral("-loglevel"),
            QStringLiteral("error"),
            QStringLiteral("-f"),
            QStringLiteral("lavfi"),
            QStringLiteral("-i"),
            QStringLiteral("color=c=black:s=320x180:r=1"),
            QStringLiteral("-frames:v"),
            QStringLiteral("1"),
            QStringLiteral("-c:v"),
            encoderName,
            QStringLiteral("-f"),
            QStringLiteral("null"),
            QStringLiteral("-")};
}

void FfmpegService::validate(const FfmpegPaths& paths, QObject* context, Completion<FfmpegValidation> done) const
{
    if (!paths.isComplete()) {
        // Even the not-configured answer arrives through a zero-delay timer on context. It
        // therefore never runs before validate returns, and Qt drops it if context is destroyed
        // first.
        QTimer::singleShot(0, context, [done = std::move(done)] {
            done(Outcome<FfmpegValidation>::success(
                FfmpegValidation::empty(QStringLiteral("FFmpeg and ffprobe are not configured."))));
        });
        return;
    }

    const QString ffmpeg = paths.ffmpegPath();
    auto runs = std::make_shared<ValidationRuns>();
    // Each callback holds the shared runs pointer, so the state lives until the last of them is
    // gone.
    auto finish = [runs, done] { done(Outcome<FfmpegValidation>::success(combine(*runs))); };

    // After the five listings: every listed hardware encoder tries to open,
    // all at once; the rest count as listed.
    auto afterListings = [runs, ffmpeg, context, finish] {
        const QString& listing = runs->listings[encoderListing].output;
        for (const auto& entry : enumEntries<VideoEncoder>()) {
            // The candidates are every VideoEncoder whose name appears as a word in the encoder
            // listing, in enum order. Each starts as usable.
            if (containsWord(listing, enumFfmpegName(entry.value))) runs->candidates.append(entry.value);
        }
        runs->usable = QList<bool>(runs->candidates.size(), true);
        QList<qsizetype> trials;
        for (qsizetype i = 0; i < runs->candidates.size(); ++i) {
            if (needsTrialEncode(runs->candidates[i])) trials.append(i);
        }
        if (trials.isEmpty()) {
            finish();
            return;
        }
        // The count is set before any trial starts, so no trial can bring it to zero while others
        // are still being launched.
        runs->pendingTrials = int(trials.size());
        for (const qsizetype i : trials) {
            runText(ffmpeg, trialEncodeArguments(enumFfmpegName(runs->candidates[i])), context,
                    [runs, i, finish](const TextResult& result) {
                        // A hardware encoder stays usable only if its trial exits with code 0. The
                        // trial that finishes last calls finish, whatever order they end in.
                        runs->usable[i] = result.exitCode == 0;
                        if (--runs->pendingTrials == 0) finish();
                    });
        }
    };

    // The order must follow ListingRun, because each result is stored at its command's index.
    const std::array<std::pair<QString, QStringList>, listingRunCount> commands{{
        {ffmpeg, {QStringLiteral("-version")}},
        {paths.ffprobePath(), {QStringLiteral("-version")}},
        {ffmpeg, {QStringLiteral("-hide_banner"), QStringLiteral("-filters")}},
        {ffmpeg, {QStringLiteral("-hide_banner"), QStringLiteral("-encoders")}},
        {ffmpeg, {QStringLiteral("-hide_banner"), QStringLiteral("-muxers")}},
    }};
    // All five runs start at once. The run that brings pending to zero starts the encoder step,
    // whichever run finishes last.
    for (int i = 0; i < listingRunCount; ++i) {
        runText(commands[i].first, commands[i].second, context, [runs, i, afterListings](const TextResult& result) {
            runs->listings[i] = result;
            if (--runs->pending == 0) afterListings();
        });
    }
}

}  // namespace pellorin
