#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace pellorin {

class ElidedLabel;

// The bar along the bottom of the home screen: the export's overall
// progress and last log line while there is anything to report, else the
// summary of what is ready; and the Cancel, Retry Failed, Open Output and
// Log buttons.
class QueueBar : public QWidget {
    Q_OBJECT
public:
    struct Model {
        bool hasExportStatus = false;
        double progress = 0.0;  // clamped to 0..1 when shown
        QString lastLogLine;
        QString summary;
        bool showCancel = false;
        bool showRetry = false;
        bool retryEnabled = true;
        bool logEnabled = false;
        double scale = 1.0;
        bool operator==(const Model&) const = default;
    };

    explicit QueueBar(QWidget* parent = nullptr);

    // Pushes the whole state; widgets change only where it differs.
    void setModel(const Model& model);
    // The per-batch path: the progress and the last line only.
    void setProgress(double progress, const QString& lastLogLine);
    const Model& model() const { return m_model; }

    QProgressBar* progressBar() const { return m_progress; }
    QLabel* percentLabel() const { return m_percent; }
    ElidedLabel* lastLineLabel() const { return m_lastLine; }
    ElidedLabel* summaryLabel() const { return m_summary; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* retryButton() const { return m_retry; }
    QPushButton* openOutputButton() const { return m_openOutput; }
    QPushButton* logButton() const { return m_log; }

signals:
    void cancelClicked();
    void retryClicked();
    void openOutputClicked();
    void logClicked();

private:
    void applyProgress();
    void applyTheme();

    Model m_model;
    bool m_built = false;
    QLabel* m_exportWord = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_percent = nullptr;
    ElidedLabel* m_lastLine = nullptr;
    QLabel* m_checkIcon = nullptr;
    ElidedLabel* m_summary = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_retry = nullptr;
    QPushButton* m_openOutput = nullptr;
    QPushButton* m_log = nullptr;
    int m_appliedLook = -1;  // ApplicationTheme::applyCount() when styled
    double m_appliedScale = 0.0;
};

}  // namespace pellorin
