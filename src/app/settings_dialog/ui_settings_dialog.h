#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QPointer>

#include "app/settings_dialog/settings_dialog_logic.h"
#include "app/widgets/form_dialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QVBoxLayout;
class QWidget;

namespace pellorin {

// The home page of the application's maker, a build setting.
QString makerHomePage();

// What the settings dialog needs from the home screen.
struct UiSettingsDialogHooks {
    // Shows the working theme, scale, thumbnail size and three colours on
    // the main window at once (the other values wait for Apply).
    std::function<void(const UiSettingsValues&)> preview;
    // Builds the FFmpeg section into `parent`.
    std::function<QWidget*(QWidget* parent)> buildFfmpegSettings;
    // Saves the dialog height at once (after each grip drag).
    std::function<void(double height)> rememberHeight;
    // Opens the maker's home page.
    std::function<void()> openHomePage;
};

// The settings dialog in the in-window frame. It edits a working copy of
// the eleven values; `finished` tells whether Apply was chosen, and the
// owner then applies or puts back the values.
class UiSettingsDialog : public FormDialog {
    Q_OBJECT
public:
    // `live` holds the home state's values when the dialog opens; `height`
    // the height it opens with (saved or 0.8 of the visible display).
    UiSettingsDialog(QWidget* anchor, const UiSettingsValues& live, double height, UiSettingsDialogHooks hooks);
    ~UiSettingsDialog() override;

    const UiSettingsValues& saved() const { return m_saved; }
    const UiSettingsValues& working() const { return m_working; }
    double height() const { return FormDialog::height().value_or(0); }
    QPoint offset() const;
    QString durationError() const { return m_durationError; }

    // Controls, for the owner's tests.
    QComboBox* themeField() const { return m_theme; }
    QComboBox* colorField(int index) const { return m_colors[size_t(index)]; }
    QSlider* scaleSlider() const { return m_scaleSlider; }
    QSlider* thumbnailScaleSlider() const { return m_thumbScaleSlider; }
    QSlider* thumbnailCountSlider() const { return m_thumbCountSlider; }
    QLineEdit* durationField() const { return m_duration; }
    QCheckBox* switchBox(int index) const { return m_switches[size_t(index)]; }
    QPushButton* defaultButton() const { return m_default; }
    QPushButton* homePageButton() const { return m_link; }

private:
    FormDialogGeometry geometryFor(QSize host, std::optional<double> height) const override;
    void apply() override;
    void build(QWidget* body);
    QComboBox* buildColorDropdown(QWidget* parent, const QString& label, int index);
    void fillColorDropdown(int index);
    void chooseColor(int index, qint64 value);
    void setColor(int index, quint32 argb);
    void setWorking(const UiSettingsValues& values, bool preview);
    void refresh();
    void refreshIcons();
    void onDurationEdited(const QString& text);
    void restoreDefaults();

    UiSettingsDialogHooks m_hooks;
    UiSettingsValues m_saved;
    UiSettingsValues m_working;
    QString m_durationError;

    QComboBox* m_theme = nullptr;
    std::array<QComboBox*, 3> m_colors{};
    std::array<quint32, 3> m_shownColors{};
    QLabel* m_scaleText = nullptr;
    QSlider* m_scaleSlider = nullptr;
    QLineEdit* m_duration = nullptr;
    QLabel* m_durationErrorLabel = nullptr;
    QLabel* m_thumbScaleText = nullptr;
    QSlider* m_thumbScaleSlider = nullptr;
    QLabel* m_thumbCountText = nullptr;
    QSlider* m_thumbCountSlider = nullptr;
    std::array<QCheckBox*, 3> m_switches{};
    QPushButton* m_default = nullptr;
    QPushButton* m_link = nullptr;
};

}  // namespace pellorin
