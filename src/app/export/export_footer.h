#pragma once

#include <QStringList>
#include <QWidget>

#include "models/export_settings.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace pellorin {

class ElidedLabel;

// The last region of the side panel: the first warnings that block an
// export, the "Export Enabled Clips" button and the Export and Type choices.
class ExportFooter : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShownWarnings = 3;

    struct Model {
        QStringList warnings;  // the first three are shown
        bool exportEnabled = false;
        bool choicesEnabled = true;
        ExportStreamMode streamMode = ExportStreamMode::full;
        ExportOutputType outputType = ExportOutputType::clips;
        double scale = 1.0;
        bool operator==(const Model&) const = default;
    };

    explicit ExportFooter(QWidget* parent = nullptr);

    void setModel(const Model& model);
    const Model& model() const { return m_model; }

    // The button's height for an interface scale: 45 × scale within 45..76.
    static int exportButtonHeight(double scale);

    QPushButton* exportButton() const { return m_export; }
    QComboBox* streamModeChoice() const { return m_streamMode; }
    QComboBox* outputTypeChoice() const { return m_outputType; }
    // The names over the two choices.
    QLabel* streamModeCaption() const { return m_streamModeCaption; }
    QLabel* outputTypeCaption() const { return m_outputTypeCaption; }
    QStringList shownWarnings() const;

signals:
    void exportClicked();
    void streamModeChosen(ExportStreamMode mode);
    void outputTypeChosen(ExportOutputType type);

private:
    struct WarningRow {
        QWidget* row = nullptr;
        QLabel* icon = nullptr;
        ElidedLabel* text = nullptr;
    };

    Model m_model;
    bool m_built = false;
    QList<WarningRow> m_warningRows;
    QWidget* m_exportHolder = nullptr;
    QPushButton* m_export = nullptr;
    QComboBox* m_streamMode = nullptr;
    QComboBox* m_outputType = nullptr;
    QLabel* m_streamModeCaption = nullptr;
    QLabel* m_outputTypeCaption = nullptr;
    int m_appliedLook = -1;  // ApplicationTheme::applyCount() when styled
    double m_appliedScale = 0.0;
};

}  // namespace pellorin
