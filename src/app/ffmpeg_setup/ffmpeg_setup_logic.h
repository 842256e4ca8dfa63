#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace pellorin {

// FFmpeg's own download page, offered by the setup section.
QUrl ffmpegDownloadPage();

// The setup status for a check result: the summary when both programs run,
// else the hint to open the settings, followed by the summary when there is one.
QString ffmpegSetupStatus(bool ffmpegOk, bool ffprobeOk, const QString& message);

// Whether a line belongs in the log (blank lines do not).
bool isLoggableLine(const QString& line);

// The log with `lines` added, one "\n" between lines.
QString appendLogLines(const QString& log, const QList<QString>& lines);
// The same, appended to `log` itself.
void appendLogLinesInPlace(QString& log, const QList<QString>& lines);

// The last non-blank line of the log, trimmed; `statusText` when there is none.
QString lastLogLine(const QString& log, const QString& statusText);

}  // namespace pellorin
