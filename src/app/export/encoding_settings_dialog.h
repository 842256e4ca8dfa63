#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QSize>

#include "app/widgets/form_dialog.h"
#include "models/clip_project.h"
#include "models/export_settings.h"
#include "models/media_info.h"
#include "services/ffmpeg_service.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace pellorin {

class TextController;

// The dialog's size for a window of `window`: the width, the height range
// and the height shown (the given one brought into range, or a first height
// when there is none).
using EncodingSettingsGeometry = FormDialogGeometry;
EncodingSettingsGeometry encodingSettingsDialogGeometry(QSize window, std::optional<double> height);

// What the dialog reads from and writes to the home screen.
struct EncodingSettingsDialogHooks {
    std::function<ExportSettings()> settings;
    std::function<FfmpegValidation()> validation;
    std::function<std::optional<MediaInfo>()> media;
    std::function<SubtitleSource()> subtitleSource;
    std::function<QString()> subtitlePath;
    // One control's change of the live settings.
    std::function<void(const ExportSettings::Patch&)> update;
    std::function<void(const SubtitleSource&)> chooseSubtitleSource;
    // Saves the height at the end of a grip drag.
    std::function<void(double height)> rememberHeight;
};

// The text fields the dialog edits; they outlive it.
struct EncodingSettingsFields {
    TextController* customCrf = nullptr;
    TextController* videoBitrate = nullptr;
    TextController* encoderPreset = nullptr;
    TextController* subtitleFontSize = nullptr;
    TextController* subtitleVerticalMargin = nullptr;
    TextController* subtitleOutline = nullptr;
    TextController* subtitleShadow = nullptr;
};

// The "Encoding settings" dialog. Every control changes the live settings at
// once; the home screen saves or restores when it closes (finished).
// The body is built once per shape (mode, stream mode, copy audio, style
// override) and otherwise refreshed in place, so a field being typed into
// keeps its focus and caret.
class EncodingSettingsDialog : public FormDialog {
    Q_OBJECT
public:
    EncodingSettingsDialog(QWidget* anchor, std::optional<double> rememberedHeight, EncodingSettingsDialogHooks hooks,
                           EncodingSettingsFields fields);
    ~EncodingSettingsDialog() override;

    // Shows the settings as they are now; rebuilds the body only when its shape changed.
    void refresh();

    // For tests.
    int bodyBuilds() const { return m_bodyBuilds; }
    QLineEdit* customCrfField() const { return m_crf; }
    QComboBox* containerChoice() const { return m_container; }
    QComboBox* subtitleSourceChoice() const { return m_subtitleSource; }
    QPushButton* modeButton(ProcessingMode mode) const;

private:
    struct Shape {
        ProcessingMode mode;
        ExportStreamMode streamMode;
        bool copyAudio;
        bool overrideStyle;
        bool operator==(const Shape&) const = default;
    };
    Shape shapeOf(const ExportSettings& s) const;
    void buildBody();
    void buildVideoSettings(QVBoxLayout* layout);
    void buildAudioSettings(QVBoxLayout* layout);
    void buildSubtitleBlock(QVBoxLayout* layout);
    void refreshControls();
    FormDialogGeometry geometryFor(QSize host, std::optional<double> height) const override;

    EncodingSettingsDialogHooks m_hooks;
    EncodingSettingsFields m_fields;
    int m_bodyBuilds = 0;
    std::optional<Shape> m_shape;

    QList<QPushButton*> m_modeButtons;

    // The body's controls; null when the shape has none.
    QComboBox* m_subtitleSource = nullptr;
    QCheckBox* m_overrideStyle = nullptr;
    QComboBox* m_subtitlePosition = nullptr;
    QComboBox* m_container = nullptr;
    QComboBox* m_codec = nullptr;
    QComboBox* m_encoder = nullptr;
    QLabel* m_encoderNote = nullptr;
    QComboBox* m_quality = nullptr;
    QLabel* m_qualityNote = nullptr;
    QCheckBox* m_copyAudio = nullptr;
    QCheckBox* m_normalization = nullptr;
    QLabel* m_normalizationNote = nullptr;
    QComboBox* m_audioFormat = nullptr;
    QLabel* m_audioFormatNote = nullptr;
    QComboBox* m_audioBitrate = nullptr;
    QLabel* m_audioBitrateNote = nullptr;
    QComboBox* m_rateMode = nullptr;
    QLabel* m_rateModeNote = nullptr;
    QComboBox* m_channels = nullptr;
    QComboBox* m_sampleRate = nullptr;
    QComboBox* m_bitDepth = nullptr;
    QLabel* m_bitDepthNote = nullptr;
    QPushButton* m_advancedToggle = nullptr;
    QWidget* m_advancedContent = nullptr;
    QLineEdit* m_crf = nullptr;
    QLineEdit* m_bitrate = nullptr;
    QLineEdit* m_preset = nullptr;
    QComboBox* m_priority = nullptr;
};

}  // namespace pellorin
