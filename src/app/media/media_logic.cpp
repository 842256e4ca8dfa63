/*
 * Holds the media page's pure rules: which typed paths may be opened, where companion project
 * files may sit, the first clip's range, the waveform image width, and the text report of the
 * media information dialog. The report is built by appending labelled rows to one string. Rows
 * whose value is absent or blank are left out, so a file with little metadata gives a short
 * report. Only mediaPathRefusal reads the file system.
 */
#include "app/media/media_logic.h"

#include <cmath>

#include <QDir>
#include <QFileInfo>

#include "models/id_generator.h"
#include "models/local_path.h"
#include "models/timecode.h"

namespace pellorin {

using std::chrono::microseconds;

// ---------------------------------------------------------------- Paths

std::optional<QString> mediaPathTextRefusal(const QString& path)
{
    // LocalPath decides the fault; this only words it for the user.
    const std::optional<LocalPathFault> fault = LocalPath::faultOf(path);
    if (!fault) return std::nullopt;
    switch (*fault) {
        case LocalPathFault::namesScheme:
            return QStringLiteral("Only local media files can be opened; this path names a URL or protocol:\n") + path;
        case LocalPathFault::startsWithDash:
            return QStringLiteral("A media path cannot start with \"-\":\n") + path;
        // notAbsolute falls out of the switch to the message below, which also answers any fault
        // value the switch does not name.
        case LocalPathFault::notAbsolute:
            break;
    }
    return QStringLiteral("Enter the full path of the media file, starting at its drive or root folder:\n") + path;
}

std::optional<QString> mediaPathRefusal(const QString& path)
{
    // The text check runs first, so a URL or dash-led path is refused before the file system is
    // asked about it.
    if (auto refusal = mediaPathTextRefusal(path)) return refusal;
    const QFileInfo file(path);
    // exists() follows links, so a link whose target is gone is reported as not found.
    if (!file.exists()) return QStringLiteral("Media file was not found:\n") + path;
    if (file.isDir()) return QStringLiteral("This is a folder, not a media file:\n") + path;
    // Reached by things that exist but are neither a folder nor a regular file, such as a device
    // or a socket.
    if (!file.isFile()) return QStringLiteral("This is not a regular file:\n") + path;
    return std::nullopt;
}

// ---------------------------------------------------------------- Companion projects

QStringList companionProjectFiles(const QString& mediaPath)
{
    const QFileInfo media(mediaPath);
    const QString name = media.fileName();
    // Only the last extension goes; a leading dot starts no extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QDir folder = media.dir();
    const QString suffix = QStringLiteral(".pellorin.json");
    // For /m/talk.mp4 this gives /m/talk.pellorin.json, then /m/talk.mp4.pellorin.json. For
    // /m/.hidden the dot is at 0, so both entries are /m/.hidden.pellorin.json.
    return {folder.filePath(stem + suffix), folder.filePath(name + suffix)};
}

// ---------------------------------------------------------------- First clip

microseconds firstClipEnd(microseconds defaultDuration, microseconds probedDuration)
{
    // A zero or negative probe means unknown and keeps the default. With a 60 s default, a 42 s
    // probe gives 42 s and a 90 s probe gives 60 s.
    if (probedDuration > microseconds::zero() && probedDuration < defaultDuration) return probedDuration;
    return defaultDuration;
}

ClipItem makeFirstClip(microseconds end)
{
    // nextId gives each call a new clip identity, even for equal ranges.
    return ClipItem(
        ClipItem::Fields{.id = nextId(), .start = microseconds::zero(), .end = end, .name = QStringLiteral("clip_1")});
}

// ---------------------------------------------------------------- Timeline pictures

int waveformWidth(microseconds duration)
{
    // Whole seconds are truncated, so 374.9 s counts as 374.
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    // Clamped before the product, so no duration overflows it.
    const qint64 width = std::clamp<qint64>(seconds, 0, 64000 / 64) * 64;
    // For example, 100 s gives 6400, raised to 24000. 374 s gives 23936, also raised to 24000. 500
    // s gives 32000, and anything from 1000 s up gives 64000.
    return int(std::clamp<qint64>(width, 24000, 64000));
}

// ---------------------------------------------------------------- Report

QString formatBitRate(std::optional<qint64> bitsPerSecond)
{
    // From 1000 to 999999 the value is in kbps with one decimal (128000 gives "128.0 kbps"). From
    // 1000000 up it is in Mbps with two decimals (4500000 gives "4.50 Mbps"). Anything below 1000,
    // negatives included, prints in bps.
    if (!bitsPerSecond) return {};
    const qint64 b = *bitsPerSecond;
    if (b > 999999) return QString::number(double(b) / 1e6, 'f', 2) + QStringLiteral(" Mbps");
    if (b < 1000) return QString::number(b) + QStringLiteral(" bps");
    return QString::number(double(b) / 1e3, 'f', 1) + QStringLiteral(" kbps");
}

QString formatBytes(std::optional<qint64> bytes)
{
    if (!bytes) return {};
    static const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    constexpr int last = int(std::size(units)) - 1;
    double size = double(*bytes);
    int unit = 0;
    // The value is divided by 1024 until it is under 1024 or has reached TiB. For example, 1536
    // takes one step to 1.5 and prints "1.50 KiB". Sizes past 1024 TiB stay in TiB with a larger
    // number.
    while (size >= 1024.0 && unit < last) {
        size /= 1024.0;
        ++unit;
    }
    // Plain bytes print as the exact integer, with no decimals.
    const QString number = unit == 0 ? QString::number(*bytes) : QString::number(size, 'f', 2);
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString formatSampleRate(qint64 hertz)
{
    // Below 1000 the whole number stays in Hz; 44100 gives "44.1 kHz".
    if (hertz < 1000) return QString::number(hertz) + QStringLiteral(" Hz");
    return QString::number(double(hertz) / 1000.0, 'f', 1) + QStringLiteral(" kHz");
}

namespace {

void writeRow(QString& report, const QString& label, const QString& value)
{
    // Blank or whitespace-only values write no row, which is how optional details drop out of the
    // report.
    if (value.trimmed().isEmpty()) return;
    // Labels are padded to 18 characters so the colons line up in the monospaced view. A longer
    // label is not cut; it pushes its colon to the right.
    report += label.leftJustified(18, QLatin1Char(' ')) + QStringLiteral(": ") + value + QLatin1Char('\n');
}

void writeRow(QString& report, const QString& label, const std::optional<QString>& value)
{
    // An absent value writes nothing, the same as an empty one.
    if (value) writeRow(report, label, *value);
}

QString withLongName(const QString& name, const std::optional<QString>& longName)
{
    // For example, "aac" with the long name "AAC (Advanced Audio Coding)" gives "aac (AAC
    // (Advanced Audio Coding))". A missing or empty long name leaves the short name alone.
    if (!longName || longName->isEmpty()) return name;
    return name + QStringLiteral(" (") + *longName + QLatin1Char(')');
}

}  // namespace

void writeTags(QString& report, const MediaTags& tags)
{
    if (tags.isEmpty()) return;
    report += QStringLiteral("Tags\n");
    // Tags are written in the order MediaTags iterates them, each indented two spaces. Unlike
    // writeRow, a tag with an empty value still writes its line.
    for (const auto& [key, value] : tags)
        report += QStringLiteral("  ") + key + QStringLiteral(": ") + value + QLatin1Char('\n');
}

QString formatMediaInfo(const MediaInfo& info, std::optional<qint64> fileSystemSize)
{
    // The file section comes first, then one section per stream, each opened by a blank line and
    // its heading.
    QString report = QStringLiteral("File\n");
    writeRow(report, QStringLiteral("Path"), info.path());
    // ffprobe's size wins. The file system's size is used only when ffprobe gave none; with
    // neither, there is no Size row.
    writeRow(report, QStringLiteral("Size"), formatBytes(info.size() ? info.size() : fileSystemSize));
    writeRow(report, QStringLiteral("Duration"), Timecode::format(info.duration()));
    writeRow(report, QStringLiteral("Container"), withLongName(info.formatName(), info.formatLongName()));
    writeRow(report, QStringLiteral("Overall bitrate"), formatBitRate(info.bitRate()));
    // The stream count is written even when it is 0.
    writeRow(report, QStringLiteral("Streams"), QString::number(info.streams().size()));
    writeTags(report, info.tags());

    for (const MediaStreamInfo& stream : info.streams()) {
        // Headings such as "VIDEO stream #0" use the upper-cased codec type and ffprobe's stream
        // index.
        report += QLatin1Char('\n') + stream.codecType().toUpper() + QStringLiteral(" stream #") +
                  QString::number(stream.index()) + QLatin1Char('\n');
        writeRow(report, QStringLiteral("Codec"), withLongName(stream.codecName(), stream.codecLongName()));
        writeRow(report, QStringLiteral("Profile"), stream.profile());
        writeRow(report, QStringLiteral("Language"), stream.language());
        writeRow(report, QStringLiteral("Title"), stream.title());
        // A stream duration under one microsecond is treated as unreported and left out.
        if (stream.duration() && *stream.duration() >= microseconds(1))
            writeRow(report, QStringLiteral("Duration"), Timecode::format(*stream.duration()));
        writeRow(report, QStringLiteral("Bitrate"), formatBitRate(stream.bitRate()));
        // Both sides must be reported; 1920 and 1080 give "1920x1080".
        if (stream.width() && stream.height())
            writeRow(report, QStringLiteral("Resolution"),
                     QString::number(*stream.width()) + QLatin1Char('x') + QString::number(*stream.height()));
        // A zero or negative rate is left out; 29.97003 prints as "29.970 fps".
        if (stream.frameRate() && *stream.frameRate() > 0)
            writeRow(report, QStringLiteral("Frame rate"),
                     QString::number(*stream.frameRate(), 'f', 3) + QStringLiteral(" fps"));
        writeRow(report, QStringLiteral("Pixel format"), stream.pixelFormat());
        writeRow(report, QStringLiteral("Sample aspect"), stream.sampleAspectRatio());
        writeRow(report, QStringLiteral("Display aspect"), stream.displayAspectRatio());
        writeRow(report, QStringLiteral("Color range"), stream.colorRange());
        writeRow(report, QStringLiteral("Color space"), stream.colorSpace());
        writeRow(report, QStringLiteral("Field order"), stream.fieldOrder());
        writeRow(report, QStringLiteral("Sample format"), stream.sampleFormat());
        if (stream.sampleRate())
            writeRow(report, QStringLiteral("Sample rate"), formatSampleRate(*stream.sampleRate()));
        if (stream.channels()) writeRow(report, QStringLiteral("Channels"), QString::number(*stream.channels()));
        writeRow(report, QStringLiteral("Channel layout"), stream.channelLayout());
        writeTags(report, stream.tags());
    }

    // Trailing whitespace, including the last row's newline, is cut so the report ends on text.
    qsizetype end = report.size();
    while (end > 0 && report.at(end - 1).isSpace()) --end;
    report.truncate(end);
    return report;
}

}  // namespace pellorin
