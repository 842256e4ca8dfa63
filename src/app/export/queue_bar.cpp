/*
 * Draws the export queue bar as a single row: progress widgets during an export, otherwise a check
 * icon with a summary, followed by four action buttons that re-emit their clicks as the bar's own
 * signals. setModel takes the whole state and touches only the widgets whose fields changed.
 * setProgress is the lighter path that updates the progress, percent and last line only. Both go
 * through applyProgress, which compares against what the widgets already show. applyTheme restyles
 * icons only when the theme's apply count or the model's scale has changed since the last styling.
 */
#include "app/export/queue_bar.h"

#include <algorithm>
#include <cmath>

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>

#include "app/theme/app_theme.h"
#include "app/theme/icons.h"
#include "app/theme/theme_style.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/overlay_dialog.h"

namespace pellorin {

namespace {

// Fixed pixel width of the progress bar, so the row's layout does not shift as the bar fills.
constexpr int kProgressWidth = 180;
// The progress bar's range: fine enough that every shown percent moves it.
constexpr int kProgressSteps = 1000;

double shownProgress(double progress)
{
    return std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
}

}  // namespace

// Widgets are added left to right in the order they appear. The two ElidedLabels take the stretch,
// so the labels and buttons around them keep their natural width.
QueueBar::QueueBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("queueBarContent"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(10);

    m_exportWord = new QLabel(QStringLiteral("Export"), this);
    m_exportWord->setObjectName(QStringLiteral("queueExportWord"));
    QFont bold = m_exportWord->font();
    bold.setBold(true);
    m_exportWord->setFont(bold);
    row->addWidget(m_exportWord);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("queueProgress"));
    m_progress->setRange(0, kProgressSteps);
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(kProgressWidth);
    row->addWidget(m_progress);

    m_percent = new QLabel(QStringLiteral("0%"), this);
    m_percent->setObjectName(QStringLiteral("queuePercent"));
    m_percent->setTextFormat(Qt::PlainText);
    row->addWidget(m_percent);

    m_lastLine = new ElidedLabel(QString(), this);
    m_lastLine->setObjectName(QStringLiteral("queueLastLogLine"));
    m_lastLine->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(m_lastLine, 1);

    m_checkIcon = new QLabel(this);
    m_checkIcon->setObjectName(QStringLiteral("queueCheckIcon"));
    row->addWidget(m_checkIcon);
    m_summary = new ElidedLabel(QString(), this);
    m_summary->setObjectName(QStringLiteral("queueSummary"));
    m_summary->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(m_summary, 1);

    // Every action button shares the outlined look and has no icon yet, because applyTheme sets
    // the icons from the current theme.
    const auto button = [this, row](const QString& text, const char* name) {
        QPushButton* b = makeButton(text, ButtonVariant::outlined, {}, this);
        b->setObjectName(QString::fromLatin1(name));
        row->addWidget(b);
        return b;
    };
    m_cancel = button(QStringLiteral("Cancel"), "queueCancelButton");
    m_retry = button(QStringLiteral("Retry Failed"), "queueRetryButton");
    m_openOutput = button(QStringLiteral("Open Output"), "queueOpenOutputButton");
    m_log = button(QStringLiteral("Log"), "queueLogButton");
    connect(m_cancel, &QPushButton::clicked, this, &QueueBar::cancelClicked);
    connect(m_retry, &QPushButton::clicked, this, &QueueBar::retryClicked);
    connect(m_openOutput, &QPushButton::clicked, this, &QueueBar::openOutputClicked);
    connect(m_log, &QPushButton::clicked, this, &QueueBar::logClicked);

    m_model.hasExportStatus = true;  // so the first model sets every part
    // An empty default model on a fresh bar runs with first true, so every visibility, text and
    // enabled state is set once.
    setModel({});
}

void QueueBar::setModel(const Model& model)
{
    // Skips all work only when the model is unchanged and no theme has been applied since the last
    // styling.
    if (m_built && model == m_model && m_appliedLook == ApplicationTheme::applyCount()) return;
    const bool first = !m_built;
    m_built = true;
    const Model old = std::exchange(m_model, model);
    if (first || old.hasExportStatus != model.hasExportStatus) {
        // The export-status group and the icon-plus-summary group are shown exclusively: exactly
        // one of the two is visible.
        for (QWidget* w : {static_cast<QWidget*>(m_exportWord), static_cast<QWidget*>(m_progress),
                           static_cast<QWidget*>(m_percent), static_cast<QWidget*>(m_lastLine)}) {
            w->setVisible(model.hasExportStatus);
        }
        m_checkIcon->setVisible(!model.hasExportStatus);
        m_summary->setVisible(!model.hasExportStatus);
    }
    // Runs on every pass because applyProgress itself writes only the widgets whose shown value
    // differs.
    applyProgress();
    if (first || old.summary != model.summary) m_summary->setText(model.summary);
    if (first || old.showCancel != model.showCancel) m_cancel->setVisible(model.showCancel);
    if (first || old.showRetry != model.showRetry) m_retry->setVisible(model.showRetry);
    if (first || old.retryEnabled != model.retryEnabled) m_retry->setEnabled(model.retryEnabled);
    if (first || old.logEnabled != model.logEnabled) m_log->setEnabled(model.logEnabled);
    // Returns early inside applyTheme unless the theme or the scale moved, so this call is cheap
    // when neither did.
    applyTheme();
}

// Writes straight into m_model, so a later setModel carrying the same progress and line compares
// equal and skips.
void QueueBar::setProgress(double progress, const QString& lastLogLine)
{
    m_model.progress = progress;
    m_model.lastLogLine = lastLogLine;
    applyProgress();
}

void QueueBar::applyProgress()
{
    const double progress = shownProgress(m_model.progress);
    // Example: progress 0.4567 gives lround(456.7) = 457 of 1000 steps, and the label below reads
    // lround(45.67) = "46%".
    const int value = int(std::lround(progress * kProgressSteps));
    if (m_progress->value() != value) {
        // Keeps listeners of the bar's valueChanged signal from firing on this programmatic
        // update.
        const QSignalBlocker block(m_progress);
        m_progress->setValue(value);
    }
    const QString percent = QString::number(std::lround(progress * 100)) + QLatin1Char('%');
    if (m_percent->text() != percent) m_percent->setText(percent);
    if (m_lastLine->text() != m_model.lastLogLine) m_lastLine->setText(m_model.lastLogLine);
}

void QueueBar::applyTheme()
{
    const ThemeData& theme = ApplicationTheme::current();
    // m_appliedScale starts at 0, so the first call with any nonzero scale always styles.
    if (m_appliedLook == ApplicationTheme::applyCount() && m_model.scale == m_appliedScale) return;
    m_appliedLook = ApplicationTheme::applyCount();
    m_appliedScale = m_model.scale;
    const quint32 primary = theme.scheme.primary;
    // The check glyph's pixel size follows the scale: scale 1.5 gives a 30 by 30 pixmap.
    const int icon = qRound(20 * m_model.scale);
    m_checkIcon->setPixmap(glyphIcon(Glyph::check, argbColor(primary)).pixmap(icon, icon));
    const QColor onSurface = argbColor(theme.scheme.onSurface);
    m_cancel->setIcon(glyphIcon(Glyph::stop, onSurface));
    m_retry->setIcon(glyphIcon(Glyph::refresh, onSurface));
    m_openOutput->setIcon(glyphIcon(Glyph::folderOpen, onSurface));
    m_log->setIcon(glyphIcon(Glyph::article, onSurface));
}

}  // namespace pellorin
