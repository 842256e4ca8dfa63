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
    if (lines.isEmpty()) return log;
    const QString added = QStringList(lines).join(QLatin1Char('\n'));
    return log.isEmpty() ? added : log + QLatin1Char('\n') + added;
}

QString lastLogLine(const QString& log, const QString& statusText)
{
    if (log.isEmpty()) return statusText;
    const QList<QStringView> pieces = QStringView(log).split(QLatin1Char('\n'));
    for (auto it = pieces.crbegin(); it != pieces.crend(); ++it) {
        const QStringView trimmed = it->trimmed();
        if (!trimmed.isEmpty()) return trimmed.toString();
    }
    return statusText;
}

}  // namespace pellorin
