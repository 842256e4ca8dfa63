/*
 * Builds and drives the settings dialog: an optional section from a hook, then the theme, the
 * three colour drop-downs, size and count sliders, the default clip duration and three switches,
 * plus a footer with a Default button and the home page link. Every control writes through
 * setWorking, which replaces m_working. For visual values, setWorking also calls the preview hook
 * and restyles the dialog when the theme or scale changes. It then calls refresh, which pushes
 * m_working back into all controls with their signals blocked, so no handler re-enters. m_saved
 * keeps the values from opening. Apply accepts only while the duration text is valid.
 */
#include "app/settings_dialog/ui_settings_dialog.h"

#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include "app/theme/icons.h"
#include "app/theme/theme_style.h"
#include "app/widgets/custom_color_dialog.h"
#include "app/widgets/elided_button.h"
#include "app/widgets/overlay_dialog.h"
#include "app/widgets/wrap_grid.h"
#include "models/timecode.h"

// Set by the build (the PELLORIN_HOME_PAGE cache variable).
#ifndef PELLORIN_HOME_PAGE
#error "PELLORIN_HOME_PAGE is not defined"
#endif

namespace pellorin {

namespace {

// Titles of colour slots 0, 1 and 2, in the order of the playhead, standard frame and portrait
// frame colours. They serve both as field labels and as titles of the custom colour picker.
const std::array<QString, 3> kColorLabels{QStringLiteral("Play head"), QStringLiteral("Standard crop frame"),
                                          QStringLiteral("Portrait crop frame")};

// Gives the label the help role, the same role set on the switch subtitles and hint texts.
QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("role", QStringLiteral("help"));
    return label;
}

// Drawn at twice the size with a device pixel ratio of 2, so the 18 × 18 icon stays sharp on dense
// displays. The half-pixel inset keeps the 1 px outline on whole pixels.
QIcon swatch(quint32 argb, quint32 outline)
{
    QPixmap pm(QSize(18, 18) * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(argbColor(outline), 1));
    p.setBrush(argbColor(argb));
    p.drawRoundedRect(QRectF(0.5, 0.5, 17, 17), 4, 4);
    return QIcon(pm);
}

// A check box with a title and, under it, a subtitle; a click anywhere on
// the row toggles it.
class SwitchRow : public QWidget {
public:
    SwitchRow(const QString& title, const QString& subtitle, QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 4, 0, 4);
        layout->setSpacing(2);
        box = new QCheckBox(title, this);
        layout->addWidget(box);
        auto* sub = new QLabel(subtitle, this);
        sub->setProperty("role", QStringLiteral("help"));
        sub->setWordWrap(true);
        sub->setContentsMargins(26, 0, 0, 0);
        layout->addWidget(sub);
        setCursor(Qt::PointingHandCursor);
    }

    QCheckBox* box = nullptr;

protected:
    // The release is forwarded as box->click(), so toggled fires just as for a click on the box. A
    // release that ends outside the row does nothing.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->pos())) box->click();
    }
};

}  // namespace

// The macro must be a string literal given by the build; the #error above stops compilation when
// it is missing.
QString makerHomePage()
{
    return QStringLiteral(PELLORIN_HOME_PAGE);
}

// Both the saved and the working copy start as `live`, and the frame's look comes from the live
// theme and scale. refreshIcons and refresh use controls made by build and the footer, so they run
// after both; open comes last.
UiSettingsDialog::UiSettingsDialog(QWidget* anchor, const UiSettingsValues& live, double height,
                                   UiSettingsDialogHooks hooks)
    : FormDialog(anchor, height, hooks.rememberHeight, dialogLook(live.themeChoice, live.interfaceScale)),
      m_hooks(std::move(hooks)),
      m_saved(live),
      m_working(live)
{
    m_dialog->setTitle(QStringLiteral("Settings"));
    auto* body = new QWidget;
    build(body);
    addScrolledBody(body, true);
    addFooter([this](QHBoxLayout* footerLayout, QWidget* footer) {
        m_default = makeButton(QStringLiteral("Default"), ButtonVariant::outlined, {}, footer);
        footerLayout->addWidget(m_default);
        // The address shortens when the line is short of room, never the buttons.
        m_link = new ElidedButton(makerHomePage(), footer);
        m_link->setProperty("variant", QStringLiteral("text"));
        m_link->setCursor(Qt::PointingHandCursor);
        footerLayout->addWidget(m_link, 1, Qt::AlignRight);
    });

    connect(m_default, &QPushButton::clicked, this, &UiSettingsDialog::restoreDefaults);
    // The hook may be empty, in which case the link does nothing.
    connect(m_link, &QPushButton::clicked, this, [this] {
        if (m_hooks.openHomePage) m_hooks.openHomePage();
    });

    refreshIcons();
    refresh();
    open();
}

UiSettingsDialog::~UiSettingsDialog() = default;

QPoint UiSettingsDialog::offset() const
{
    // m_dialog is checked first, so a missing frame gives a null offset.
    return m_dialog ? m_dialog->offset() : QPoint();
}

void UiSettingsDialog::build(QWidget* body)
{
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(24, 12, 24, 16);
    layout->setSpacing(8);
    // The body scrolls rather than squeezing its sections.
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    // When the hook is set, the divider is added even if the hook returns no widget.
    if (m_hooks.buildFfmpegSettings) {
        if (QWidget* ffmpeg = m_hooks.buildFfmpegSettings(body)) layout->addWidget(ffmpeg);
        layout->addWidget(dialogDivider(body));
    }

    auto* heading = new QLabel(QStringLiteral("Interface"), body);
    heading->setObjectName(QStringLiteral("settingsHeading"));
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    layout->addWidget(fieldLabel(QStringLiteral("Theme"), body));
    m_theme = new QComboBox(body);
    m_theme->setAccessibleName(QStringLiteral("Theme"));
    m_theme->setMaxVisibleItems(9);
    // Rows follow the order of enumEntries. The handler maps a row back through enumEntries, and
    // refresh selects the row by enumIndex, so these two orders must agree.
    for (const auto& entry : enumEntries<AppThemeChoice>())
        m_theme->addItem(enumLabel(entry.value), int(enumIndex(entry.value)));
    layout->addWidget(m_theme);
    // activated fires only on a user's choice, not on refresh's setCurrentIndex.
    connect(m_theme, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;
        UiSettingsValues next = m_working;
        next.themeChoice = enumEntries<AppThemeChoice>()[size_t(index)].value;
        setWorking(next, true);
    });

    // Three equal columns, wrapping to further lines when a choice would not
    // show whole.
    auto* colors = new WrapGrid(12, 8, body);
    // i is the colour slot, also used as the index into m_colors and m_shownColors.
    for (int i = 0; i < 3; ++i) {
        auto* cell = new QWidget;
        auto* cellLayout = new QVBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->setSpacing(4);
        cellLayout->addWidget(fieldLabel(kColorLabels[size_t(i)], cell));
        cellLayout->addWidget(buildColorDropdown(cell, kColorLabels[size_t(i)], i));
        colors->addItem(cell);
    }
    layout->addWidget(colors);

    m_scaleText = new QLabel(body);
    layout->addWidget(m_scaleText);
    m_scaleSlider = new QSlider(Qt::Horizontal, body);
    m_scaleSlider->setAccessibleName(QStringLiteral("Element size"));
    m_scaleSlider->setRange(0, kScaleSliderSteps);
    m_scaleSlider->setPageStep(1);
    layout->addWidget(m_scaleSlider);
    // Each step previews at once; refresh sets the slider with signals blocked, so no loop arises.
    connect(m_scaleSlider, &QSlider::valueChanged, this, [this](int index) {
        UiSettingsValues next = m_working;
        next.interfaceScale = interfaceScaleForSliderIndex(index);
        setWorking(next, true);
    });

    layout->addWidget(fieldLabel(QStringLiteral("Default clip duration"), body));
    // Starts from the working duration. Only user edits reach onDurationEdited, because textEdited
    // is not emitted by setText.
    m_duration = new QLineEdit(Timecode::format(m_working.defaultClipDuration), body);
    m_duration->setAccessibleName(QStringLiteral("Default clip duration"));
    layout->addWidget(m_duration);
    layout->addWidget(fieldLabel(QStringLiteral("HH:MM:SS.mmm, from 100 ms to 24 hours."), body));
    m_durationErrorLabel = new QLabel(body);
    m_durationErrorLabel->setProperty("role", QStringLiteral("error"));
    m_durationErrorLabel->hide();
    layout->addWidget(m_durationErrorLabel);
    connect(m_duration, &QLineEdit::textEdited, this, &UiSettingsDialog::onDurationEdited);

    m_thumbScaleText = new QLabel(body);
    layout->addWidget(m_thumbScaleText);
    m_thumbScaleSlider = new QSlider(Qt::Horizontal, body);
    m_thumbScaleSlider->setAccessibleName(QStringLiteral("Timeline thumbnails size"));
    m_thumbScaleSlider->setRange(0, kThumbnailScaleSliderSteps);
    m_thumbScaleSlider->setPageStep(1);
    layout->addWidget(m_thumbScaleSlider);
    connect(m_thumbScaleSlider, &QSlider::valueChanged, this, [this](int index) {
        UiSettingsValues next = m_working;
        next.thumbnailPreviewScale = thumbnailScaleForSliderIndex(index);
        setWorking(next, true);
    });

    m_thumbCountText = new QLabel(body);
    layout->addWidget(m_thumbCountText);
    m_thumbCountSlider = new QSlider(Qt::Horizontal, body);
    m_thumbCountSlider->setAccessibleName(QStringLiteral("Timeline thumbnails"));
    m_thumbCountSlider->setRange(0, kThumbnailCountSliderSteps);
    m_thumbCountSlider->setPageStep(1);
    layout->addWidget(m_thumbCountSlider);
    // The count is not previewed; it takes effect only on Apply, where it may cause regeneration.
    connect(m_thumbCountSlider, &QSlider::valueChanged, this, [this](int index) {
        UiSettingsValues next = m_working;
        // Index 3 gives 6 + 18 = 24.
        next.thumbnailPreviewCount = thumbnailCountForSliderValue(6.0 + 6.0 * index);
        setWorking(next, false);
    });
    auto* more =
        new QLabel(QStringLiteral("More thumbnails improve detail when zoomed but take longer to generate."), body);
    more->setProperty("role", QStringLiteral("help"));
    more->setWordWrap(true);
    layout->addWidget(more);

    const std::array<std::pair<QString, QString>, 3> switches{{
        {QStringLiteral("Auto output folder"), QStringLiteral("Set output folder to the input media's folder")},
        {QStringLiteral("Create first clip on media load"),
         QStringLiteral("Create a clip at 00:00 when a new input media file is loaded.")},
        {QStringLiteral("Loop clip preview"),
         QStringLiteral("Repeat clip preview playback instead of pausing at the clip end.")},
    }};
    for (int i = 0; i < 3; ++i) {
        auto* row = new SwitchRow(switches[size_t(i)].first, switches[size_t(i)].second, body);
        m_switches[size_t(i)] = row->box;
        layout->addWidget(row);
        // Slot 0 is the auto output folder, slot 1 clip creation on load and slot 2 the loop. None
        // of them is previewed.
        connect(row->box, &QCheckBox::toggled, this, [this, i](bool on) {
            UiSettingsValues next = m_working;
            (i == 0 ? next.autoOutputFolder : i == 1 ? next.autoCreateClipOnMediaLoad : next.loopClipPreview) = on;
            setWorking(next, false);
        });
    }
    layout->addStretch(1);
}

QComboBox* UiSettingsDialog::buildColorDropdown(QWidget* parent, const QString& label, int index)
{
    auto* combo = new QComboBox(parent);
    combo->setAccessibleName(label);
    // As wide as its longest entry at least, so the chosen one shows whole.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    combo->setSizePolicy(QSizePolicy::Expanding, combo->sizePolicy().verticalPolicy());
    combo->setIconSize(QSize(18, 18));
    m_colors[size_t(index)] = combo;
    // The shown colour is seeded before filling, so fillColorDropdown can select it.
    m_shownColors[size_t(index)] = index == 0   ? m_working.playheadColor
                                   : index == 1 ? m_working.standardCropFrameColor
                                                : m_working.portraitCropFrameColor;
    fillColorDropdown(index);
    connect(combo, &QComboBox::activated, this, [this, index](int row) {
        if (row < 0) return;
        chooseColor(index, m_colors[size_t(index)]->itemData(row).toLongLong());
    });
    return combo;
}

// Rebuilds the drop-down from m_shownColors, drawing swatches and the custom icon with the current
// scheme. Signals are blocked during the clear and reselect. findData always finds a row, because
// colorDropdownEntries always lists the current colour, either as a preset or as its own entry.
void UiSettingsDialog::fillColorDropdown(int index)
{
    QComboBox* combo = m_colors[size_t(index)];
    const quint32 current = m_shownColors[size_t(index)];
    const auto& scheme = m_dialog->look().theme.scheme;
    QSignalBlocker blocker(combo);
    combo->clear();
    for (const auto& entry : colorDropdownEntries(current)) {
        if (entry.value == kCustomColorMarker) {
            combo->addItem(glyphIcon(Glyph::tune, argbColor(scheme.onSurfaceVariant)), entry.label, entry.value);
        } else {
            combo->addItem(swatch(quint32(entry.value), scheme.outline), entry.label, entry.value);
        }
    }
    combo->setCurrentIndex(combo->findData(qint64(current)));
}

// A preset is applied at once. For "Custom...", the combo is refilled first, because it would
// otherwise stay on the "Custom..." row. The picked colour is used only if one was chosen and the
// dialog is still open and not done; closing while the picker is up drops the choice.
void UiSettingsDialog::chooseColor(int index, qint64 value)
{
    if (value != kCustomColorMarker) {
        setColor(index, quint32(value));
        return;
    }
    // Until the custom colour is chosen the drop-down shows the colour in force.
    fillColorDropdown(index);
    pickCustomRgbColor(m_dialog, m_shownColors[size_t(index)], kColorLabels[size_t(index)], this,
                       [this, index](std::optional<quint32> color) {
                           if (color && m_dialog && !isDone()) setColor(index, *color);
                       });
}

// Slot 0 sets the playhead colour, slot 1 the standard frame colour and slot 2 the portrait frame
// colour; each change is previewed.
void UiSettingsDialog::setColor(int index, quint32 argb)
{
    UiSettingsValues next = m_working;
    (index == 0 ? next.playheadColor : index == 1 ? next.standardCropFrameColor : next.portraitCropFrameColor) = argb;
    setWorking(next, true);
}

// When the theme or scale gives a new look, the icons and every colour drop-down are redrawn,
// since their images use the scheme's colours. refresh then brings the controls in line with the
// new values.
void UiSettingsDialog::setWorking(const UiSettingsValues& values, bool preview)
{
    m_working = values;
    if (preview && m_hooks.preview) m_hooks.preview(m_working);
    const DialogLook look = dialogLook(m_working.themeChoice, m_working.interfaceScale);
    if (m_dialog && !(look == m_dialog->look())) {
        m_dialog->setLook(look);
        refreshIcons();
        for (int i = 0; i < 3; ++i) fillColorDropdown(i);
    }
    refresh();
}

void UiSettingsDialog::refreshIcons()
{
    const auto& scheme = m_dialog->look().theme.scheme;
    m_default->setIcon(glyphIcon(Glyph::restart, argbColor(scheme.primary)));
    m_link->setIcon(glyphIcon(Glyph::globe, argbColor(scheme.primary)));
    cancelButton()->setIcon(glyphIcon(Glyph::close, argbColor(scheme.primary)));
    applyButton()->setIcon(glyphIcon(Glyph::check, argbColor(scheme.onPrimary)));
}

// Copies m_working into every control with signals blocked. A colour drop-down is refilled only
// when its colour differs from the one shown. The duration text is never rewritten here, so typed
// text stays as typed. Unpolish and polish re-apply the style after the error property changes,
// and Apply stays disabled while an error is shown.
void UiSettingsDialog::refresh()
{
    {
        QSignalBlocker b(m_theme);
        m_theme->setCurrentIndex(enumIndex(m_working.themeChoice));
    }
    const std::array<quint32, 3> colors{m_working.playheadColor, m_working.standardCropFrameColor,
                                        m_working.portraitCropFrameColor};
    for (int i = 0; i < 3; ++i) {
        if (m_shownColors[size_t(i)] != colors[size_t(i)]) {
            m_shownColors[size_t(i)] = colors[size_t(i)];
            fillColorDropdown(i);
        }
    }
    m_scaleText->setText(QStringLiteral("Element size: ") + percentText(m_working.interfaceScale));
    {
        QSignalBlocker b(m_scaleSlider);
        m_scaleSlider->setValue(sliderIndexForInterfaceScale(m_working.interfaceScale));
    }
    m_thumbScaleText->setText(QStringLiteral("Timeline thumbnails size: ") + percentText(m_working.thumbnailPreviewScale));
    m_thumbScaleSlider->setToolTip(percentText(m_working.thumbnailPreviewScale));
    {
        QSignalBlocker b(m_thumbScaleSlider);
        m_thumbScaleSlider->setValue(sliderIndexForThumbnailScale(m_working.thumbnailPreviewScale));
    }
    m_thumbCountText->setText(QStringLiteral("Timeline thumbnails: ") + QString::number(m_working.thumbnailPreviewCount));
    m_thumbCountSlider->setToolTip(QString::number(m_working.thumbnailPreviewCount));
    {
        QSignalBlocker b(m_thumbCountSlider);
        m_thumbCountSlider->setValue(sliderIndexForThumbnailCount(m_working.thumbnailPreviewCount));
    }
    const std::array<bool, 3> switches{m_working.autoOutputFolder, m_working.autoCreateClipOnMediaLoad,
                                       m_working.loopClipPreview};
    for (int i = 0; i < 3; ++i) {
        QSignalBlocker b(m_switches[size_t(i)]);
        m_switches[size_t(i)]->setChecked(switches[size_t(i)]);
    }
    m_durationErrorLabel->setText(m_durationError);
    m_durationErrorLabel->setVisible(!m_durationError.isEmpty());
    m_duration->setProperty("error", !m_durationError.isEmpty());
    m_duration->style()->unpolish(m_duration);
    m_duration->style()->polish(m_duration);
    applyButton()->setEnabled(m_durationError.isEmpty());
}

// Invalid text sets the error and leaves the last valid duration in m_working; valid text clears
// the error and stores the duration.
void UiSettingsDialog::onDurationEdited(const QString& text)
{
    const auto d = Timecode::tryParse(text);
    m_durationError = defaultClipDurationValidationError(d).value_or(QString());
    if (m_durationError.isEmpty()) m_working.defaultClipDuration = *d;
    refresh();
}

// Default-constructed values hold AppSettings::defaults(). The duration field is rewritten here
// with its signals blocked, because refresh never touches its text.
void UiSettingsDialog::restoreDefaults()
{
    const UiSettingsValues defaults;
    m_durationError.clear();
    {
        QSignalBlocker b(m_duration);
        m_duration->setText(Timecode::format(defaults.defaultClipDuration));
    }
    setWorking(defaults, true);
}

FormDialogGeometry UiSettingsDialog::geometryFor(QSize host, std::optional<double> height) const
{
    // A missing height becomes 0, which settingsDialogGeometry raises to the minimum height.
    return settingsDialogGeometry(host, height.value_or(0));
}

void UiSettingsDialog::apply()
{
    // Accepts under the same condition that enables the Apply button: no duration error.
    if (m_durationError.isEmpty()) m_dialog->accept();
}

}  // namespace pellorin
