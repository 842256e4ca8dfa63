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

// The application's log: its lines joined by "\n", of any length. The text
// is held in blocks of bounded size, each filled in place, so adding lines
// costs the new text only and never moves what is already there; the last
// line is read from the end of the last block that has one. The whole text
// is joined only when asked for.
class LogText {
public:
    // Characters a block is reserved for; a longer line gets a block of its own.
    static constexpr qsizetype kBlockChars = 64 * 1024;

    bool isEmpty() const { return m_size == 0; }
    qsizetype size() const { return m_size; }
    // The text's blocks, in order; joined they are the text.
    const QList<QString>& blocks() const { return m_blocks; }

    // The whole text.
    QString text() const;
    // The text becomes `text`.
    void setText(const QString& text);
    void clear();
    // `lines` added, one "\n" between lines (as appendLogLines).
    void append(const QList<QString>& lines);
    // As lastLogLine of the whole text.
    QString lastLine(const QString& statusText) const;

private:
    QList<QString> m_blocks;  // never an empty block
    qsizetype m_size = 0;
};

}  // namespace pellorin
