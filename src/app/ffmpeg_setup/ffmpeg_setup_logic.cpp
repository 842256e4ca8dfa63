#include "app/ffmpeg_setup/ffmpeg_setup_logic.h"

#include <algorithm>

#include <QStringList>

namespace pellorin {

QUrl ffmpegDownloadPage()
{
    return QUrl(QStringLiteral("https://ffmpeg.org/download.html"));
}

QString ffmpegSetupStatus(bool ffmpegOk, bool ffprobeOk, const QString& message)
{
    if (ffmpegOk && ffprobeOk) return message;
    const QString summary = message.trimmed();
    if (!summary.isEmpty() && summary != QStringLiteral("FFmpeg has not been checked yet."))
        return QStringLiteral("Press Settings to set up FFmpeg. ") + summary;
    return QStringLiteral("Press Settings to set up FFmpeg.");
}

bool isLoggableLine(const QString& line)
{
    return !line.trimmed().isEmpty();
}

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

namespace {

// The last non-blank line of `text`, trimmed; empty when there is none.
QStringView lastNonBlankLine(QStringView text)
{
    // From the end: only the last lines are looked at, however long the text.
    qsizetype end = text.size();
    while (end > 0) {
        const qsizetype start = text.lastIndexOf(QLatin1Char('\n'), end - 1) + 1;
        const QStringView trimmed = text.mid(start, end - start).trimmed();
        if (!trimmed.isEmpty()) return trimmed;
        end = start - 1;
    }
    return {};
}

}  // namespace

QString lastLogLine(const QString& log, const QString& statusText)
{
    const QStringView line = lastNonBlankLine(log);
    return line.isEmpty() ? statusText : line.toString();
}

QString LogText::text() const
{
    if (m_blocks.size() == 1) return m_blocks.first();
    QString whole;
    whole.reserve(m_size);
    for (const QString& block : m_blocks) whole.append(block);
    return whole;
}

void LogText::setText(const QString& text)
{
    clear();
    if (text.isEmpty()) return;
    m_blocks.append(text);
    m_size = text.size();
}

void LogText::clear()
{
    m_blocks.clear();
    m_size = 0;
}

void LogText::append(const QList<QString>& lines)
{
    for (const QString& line : lines) {
        // A line never spans two blocks: a block starts at the text's start
        // or at the "\n" before a line.
        const qsizetype added = line.size() + (m_size > 0 ? 1 : 0);
        if (added == 0) continue;
        if (m_blocks.isEmpty() || m_blocks.last().size() + added > kBlockChars) {
            QString block;
            block.reserve(std::max(kBlockChars, added));
            m_blocks.append(std::move(block));
        }
        QString& block = m_blocks.last();
        if (m_size > 0) block.append(QLatin1Char('\n'));
        block.append(line);
        m_size += added;
    }
}

QString LogText::lastLine(const QString& statusText) const
{
    for (qsizetype i = m_blocks.size() - 1; i >= 0; --i) {
        const QStringView line = lastNonBlankLine(m_blocks.at(i));
        if (!line.isEmpty()) return line.toString();
    }
    return statusText;
}

}  // namespace pellorin
