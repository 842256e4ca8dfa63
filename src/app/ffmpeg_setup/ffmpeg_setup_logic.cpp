#include "app/ffmpeg_setup/ffmpeg_setup_logic.h"

#include <QStringList>

namespace pellorin {

QUrl ffmpegDownloadPage() { return QUrl(QStringLiteral("https://ffmpeg.org/download.html")); }

QString ffmpegSetupStatus(bool ffmpegOk, bool ffprobeOk, const QString& message)
{
    if (ffmpegOk && ffprobeOk) return message;
    const QString summary = message.trimmed();
    if (!summary.isEmpty() && summary != QStringLiteral("FFmpeg has not been checked yet."))
        return QStringLiteral("Press Settings to set up FFmpeg. ") + summary;
    return QStringLiteral("Press Settings to set up FFmpeg.");
}

bool isLoggableLine(const QString& line) { return !line.trimmed().isEmpty(); }

QString appendLogLines(const QString& log, const QList<QString>& lines)
{
    QString result = log;
    appendLogLinesInPlace(result, lines);
    return result;
}

void appendLogLinesInPlace(QString& log, const QList<QString>& lines)
{
    if (lines.isEmpty()) return;
    // QString grows its buffer geometrically, so a flush costs the new text.
    for (const QString& line : lines) {
        if (!log.isEmpty()) log.append(QLatin1Char('\n'));
        log.append(line);
    }
}

QString lastLogLine(const QString& log, const QString& statusText)
{
    // From the end: only the last lines are looked at, however long the log.
    qsizetype end = log.size();
    while (end > 0) {
        const qsizetype start = log.lastIndexOf(QLatin1Char('\n'), end - 1) + 1;
        const QStringView trimmed = QStringView(log).mid(start, end - start).trimmed();
        if (!trimmed.isEmpty()) return trimmed.toString();
        end = start - 1;
    }
    return statusText;
}

}  // namespace pellorin
