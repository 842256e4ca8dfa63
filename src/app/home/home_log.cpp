#include <utility>

#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

#include "app/ffmpeg_setup/ffmpeg_setup_logic.h"
#include "app/home/pellorin_home.h"
#include "app/widgets/overlay_dialog.h"

namespace pellorin {

namespace {

constexpr int kLogFlushMs = 100;

}  // namespace

// ---------------------------------------------------------------- The log

void PellorinHome::appendLog(const QString& line)
{
    if (!isLoggableLine(line)) return;
    m_pendingLogLines.append(line);
    // Every line within 100 ms of the first pending one joins its batch. One
    // timer serves every batch: a timer made and deleted per batch piles
    // deferred deletions and children up until the event loop runs.
    if (!m_logFlushTimer) {
        m_logFlushTimer = new QTimer(this);
        m_logFlushTimer->setSingleShot(true);
        connect(m_logFlushTimer, &QTimer::timeout, this, &PellorinHome::flushPendingLogLines);
    }
    if (!m_logFlushTimer->isActive()) m_logFlushTimer->start(kLogFlushMs);
}

void PellorinHome::flushPendingLogLines()
{
    if (m_logFlushTimer) m_logFlushTimer->stop();
    if (m_pendingLogLines.isEmpty()) return;
    const QList<QString> lines = std::exchange(m_pendingLogLines, {});
    m_logText.append(lines);
    requestRebuild();
}

void PellorinHome::clearLog()
{
    if (m_logFlushTimer) m_logFlushTimer->stop();
    m_pendingLogLines.clear();
    m_logText.clear();
}

QString PellorinHome::currentLastLogLine() const
{
    return m_logText.lastLine(m_statusText);
}

void PellorinHome::showLog()
{
    auto* dialog = new OverlayDialog(this);
    dialog->setObjectName(QStringLiteral("ffmpegLogDialog"));
    dialog->setTitle(QStringLiteral("FFmpeg log"));
    auto* text = new QPlainTextEdit;
    text->setObjectName(QStringLiteral("ffmpegLogText"));
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text->setPlainText(m_logText.text());
    text->setFixedSize(780, 460);
    dialog->setContent(text);
    dialog->addAction(QStringLiteral("Close"), ButtonVariant::text, OverlayDialog::Rejected);
    dialog->open();
}

void PellorinHome::showMessage(const QString& message)
{
    auto* dialog = new OverlayDialog(this);
    dialog->setObjectName(QStringLiteral("messageDialog"));
    auto* text = new QLabel(message);
    text->setObjectName(QStringLiteral("messageText"));
    // Messages carry clip names, file names and ffmpeg's text: never markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setMaximumWidth(560);
    dialog->setContent(text);
    dialog->addAction(QStringLiteral("OK"), ButtonVariant::text, OverlayDialog::Accepted);
    dialog->open();
}

}  // namespace pellorin
