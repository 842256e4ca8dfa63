/*
 * Builds and refreshes the encoding settings dialog from the settings that its hooks return. The
 * scrolled body is rebuilt from scratch only when the settings' shape (processing mode, stream
 * mode, copy audio, style override) changes. Otherwise refreshControls brings the existing widgets
 * in line with the settings, under signal blockers or with no-op guards, so those changes do not
 * feed back into the settings. User choices go back as patches through m_hooks.update, and text
 * edits are also copied into the shared TextController fields. Which sections exist depends on the
 * mode, so the refresh tests each widget pointer, and buildBody sets every one of them to null
 * first.
 */
#include "app/export/encoding_settings_dialog.h"

#include <algorithm>
#include <cmath>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/export/export_logic.h"
#include "app/theme/icons.h"
#include "app/theme/theme_style.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/text_controller.h"
#include "models/enum_table.h"
#include "platform/process_priority.h"

namespace pellorin {

// Example: a 1000x900 window gives width 720, maxHeight 876, minHeight 460 and a first height of
// min(clamp(820, 460, 876), 820) = 820. A 400x300 window gives width 420 and maxHeight = minHeight
// = 320, so any remembered height clamps to 320.
EncodingSettingsGeometry encodingSettingsDialogGeometry(QSize window, std::optional<double> height)
{
    EncodingSettingsGeometry g;
    g.width = std::clamp(window.width(), 420, 720);
    g.maxHeight = std::max(double(window.height()) - 24, 320.0);
    g.minHeight = std::min(g.maxHeight, 460.0);
    const double first = std::min(std::clamp(double(window.height()) - 80, g.minHeight, g.maxHeight), 820.0);
    g.height = std::clamp(height.value_or(first), g.minHeight, g.maxHeight);
    return g;
}

namespace {

// How many items a menu shows before it scrolls.
constexpr int kMenuItems = 12;

// A word-wrapped plain-text label; a positive `points` overrides the font size, and zero keeps the
// inherited size.
QLabel* textLine(const QString& text, QWidget* parent, double points = 0)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    if (points > 0) {
        QFont f = label->font();
        f.setPointSizeF(points);
        label->setFont(f);
    }
    return label;
}

QLabel* noteLine(QWidget* parent)
{
    auto* label = textLine(QString(), parent);
    QFont f = label->font();
    // 1.5 points smaller with a floor of 7: a 9 pt font gives 7.5, and an 8 pt font gives 7.
    f.setPointSizeF(std::max(7.0, f.pointSizeF() - 1.5));
    label->setFont(f);
    // Disabled, so the note is drawn in the dimmed text colour.
    label->setEnabled(false);
    return label;
}

QWidget* infoLine(Glyph glyph, const QString& text, QWidget* parent, QLabel** labelOut = nullptr)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* icon = new QLabel(row);
    // The 18 px icon is tinted with the row's window text colour and pinned to the top beside the
    // wrapping text.
    icon->setPixmap(glyphIcon(glyph, row->palette().color(QPalette::WindowText)).pixmap(18, 18));
    icon->setFixedSize(18, 18);
    layout->addWidget(icon, 0, Qt::AlignTop);
    QLabel* label = textLine(text, row);
    layout->addWidget(label, 1);
    // The caller can keep the label through labelOut and change its text later.
    if (labelOut) *labelOut = label;
    return row;
}

// A labelled choice with a note under it, in `cell`.
QComboBox* choice(const QString& title, QWidget* parent, QLayout* into, QLabel** note = nullptr)
{
    // The title, the combo and the optional note sit in one box; the stretch at the end keeps
    // boxes side by side aligned at the top.
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(textLine(title, box));
    auto* combo = new QComboBox(box);
    combo->setMaxVisibleItems(kMenuItems);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
    layout->addWidget(combo);
    if (note) {
        *note = noteLine(box);
        layout->addWidget(*note);
    }
    layout->addStretch(1);
    into->addWidget(box);
    return combo;
}

QHBoxLayout* pairRow(QVBoxLayout* layout)
{
    // A row with 12 px spacing, added to `layout` before it is filled.
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    layout->addLayout(row);
    return row;
}

// Fills `combo` with `entries` (value, label) unless it holds them already,
// and shows `current`; under a signal blocker, so only the user's choices
// (activated) reach the settings.
void setEntries(QComboBox* combo, const QList<std::pair<int, QString>>& entries, int current)
{
    // A null combo is ignored, so the refresh may pass pointers of sections that were not built.
    if (!combo) return;
    QSignalBlocker blocker(combo);
    // Items are compared by both value and text; the list is rebuilt only when either differs.
    bool same = combo->count() == entries.size();
    for (int i = 0; same && i < entries.size(); ++i)
        same = combo->itemData(i).toInt() == entries[i].first && combo->itemText(i) == entries[i].second;
    if (!same) {
        combo->clear();
        for (const auto& [value, label] : entries) combo->addItem(label, value);
    }
    // findData gives -1 when `current` is not listed, which leaves the combo with no selection.
    const int index = combo->findData(current);
    if (combo->currentIndex() != index) combo->setCurrentIndex(index);
}

template <typename E>
QList<std::pair<int, QString>> labelled(const QList<E>& values)
{
    QList<std::pair<int, QString>> entries;
    // Each entry stores the enum's integer value as item data, which the activated handlers cast
    // back.
    for (E value : values) entries.append({int(value), enumLabel(value)});
    return entries;
}

template <typename E>
QList<E> allValues()
{
    QList<E> values;
    // Values come in the order that enumEntries lists them.
    for (const auto& entry : enumEntries<E>()) values.append(entry.value);
    return values;
}

void setText(QLabel* label, const QString& text)
{
    // Text is set only on a change, because the refresh runs often.
    if (label && label->text() != text) label->setText(text);
}

void setEnabled(QWidget* widget, bool enabled)
{
    if (widget && widget->isEnabled() != enabled) widget->setEnabled(enabled);
}

bool audioEncoded(const ExportSettings& s)
{
    // Audio-only export always encodes audio; the other modes encode it only when it is not
    // copied.
    return s.exportStreamMode() == ExportStreamMode::audioOnly || !s.copyAudio();
}

bool usesCrf(VideoEncoder e)
{
    return e == VideoEncoder::libx264 || e == VideoEncoder::libx265 || e == VideoEncoder::libaomAv1;
}

bool usesBitrate(VideoEncoder e)
{
    // Bitrate covers every encoder without CRF, except ffv1 and apng, which take neither.
    return !usesCrf(e) && e != VideoEncoder::ffv1 && e != VideoEncoder::apng;
}

const QString kFastCopyText = QStringLiteral(
    "Fast Copy uses FFmpeg stream copy, so it is very fast and preserves the original audio/video streams. The "
    "vertical timeline markers are detected video key-packet boundaries used for copy-safe seeking; cuts and "
    "reported duration may still shift by packet timing instead of exact frames. Use Accurate for frame-exact cuts.");
const QString kAdvancedText = QStringLiteral(
    "CRF applies to x264, x265, and libaom AV1 when bitrate is empty: lower values are larger and cleaner. Hardware, "
    "Media Foundation, and OpenH264 encoders use bitrate; when bitrate is empty, Quality selects a default bitrate. "
    "Preset applies only to x264/x265. AV1 uses FFmpeg cpu-used=6. FFV1 is lossless and ignores quality, bitrate, "
    "CRF, and preset controls.");

}  // namespace

EncodingSettingsDialog::EncodingSettingsDialog(QWidget* anchor, std::optional<double> rememberedHeight,
                                               EncodingSettingsDialogHooks hooks, EncodingSettingsFields fields)
    : FormDialog(anchor, rememberedHeight, hooks.rememberHeight), m_hooks(std::move(hooks)), m_fields(fields)
{
    // Header, scrolled body and footer are laid out before the first refresh builds the body's
    // content; the dialog opens last.
    addHeader(Glyph::videoSettings, QStringLiteral("Encoding settings"), 18, QMargins(24, 8, 24, 8), 46);
    addScrolledBody(nullptr, false);
    addFooter();

    refresh();
    open();
}

EncodingSettingsDialog::~EncodingSettingsDialog() = default;

QPushButton* EncodingSettingsDialog::modeButton(ProcessingMode mode) const
{
    // Null when the mode's index is past the built buttons.
    const int i = enumIndex(mode);
    return i < m_modeButtons.size() ? m_modeButtons[i] : nullptr;
}

EncodingSettingsDialog::Shape EncodingSettingsDialog::shapeOf(const ExportSettings& s) const
{
    return {s.mode(), s.exportStreamMode(), s.copyAudio(), s.overrideSubtitleStyle()};
}

void EncodingSettingsDialog::refresh()
{
    // No-op once the dialog is gone or finished.
    if (!m_dialog || isDone()) return;
    const Shape shape = shapeOf(m_hooks.settings());
    // Only a change of shape rebuilds the body; other changes refresh the widgets in place.
    if (shape != m_shape) {
        m_shape = shape;
        buildBody();
    }
    refreshControls();
}

void EncodingSettingsDialog::buildBody()
{
    ++m_bodyBuilds;
    // Everything of the previous body goes with it.
    m_modeButtons.clear();
    m_subtitleSource = nullptr;
    m_overrideStyle = nullptr;
    m_subtitlePosition = nullptr;
    m_container = m_codec = m_encoder = m_quality = nullptr;
    m_encoderNote = m_qualityNote = nullptr;
    m_copyAudio = m_normalization = nullptr;
    m_normalizationNote = m_audioFormatNote = m_audioBitrateNote = m_rateModeNote = m_bitDepthNote = nullptr;
    m_audioFormat = m_audioBitrate = m_rateMode = m_channels = m_sampleRate = m_bitDepth = nullptr;
    m_advancedToggle = nullptr;
    m_advancedContent = nullptr;
    m_crf = m_bitrate = m_preset = nullptr;
    m_priority = nullptr;

    // The scroll position is read before the rebuild and restored after setBody, so the view does
    // not jump to the top.
    const int scrollValue = scrollArea()->widget() ? scrollArea()->verticalScrollBar()->value() : 0;
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(24, 8, 24, 16);
    layout->setSpacing(12);

    // Mode selector: three segments, one checked.
    auto* modes = new QHBoxLayout;
    modes->setSpacing(0);
    auto* group = new QButtonGroup(body);
    group->setExclusive(true);
    // refreshControls checks button i against enumIndex of the mode, so this order must follow the
    // enum's order.
    const std::pair<ProcessingMode, Glyph> segments[] = {{ProcessingMode::fastCopy, Glyph::download},
                                                         {ProcessingMode::accurateEncode, Glyph::tune},
                                                         {ProcessingMode::burnSubtitles, Glyph::subtitles}};
    for (const auto& [mode, glyph] : segments) {
        auto* button = makeButton(enumLabel(mode), ButtonVariant::outlined,
                                  glyphIcon(glyph, body->palette().color(QPalette::ButtonText)), body);
        button->setCheckable(true);
        // The chosen segment stands out filled.
        const auto& scheme = m_dialog->look().theme.scheme;
        button->setStyleSheet(
            QStringLiteral("QPushButton:checked { background-color: %1; color: %2; }")
                .arg(argbColor(scheme.secondaryContainer).name(), argbColor(scheme.onSecondaryContainer).name()));
        group->addButton(button);
        modes->addWidget(button, 1);
        m_modeButtons.append(button);
        // The mode is captured by copy, because a structured binding cannot be captured directly.
        connect(button, &QPushButton::clicked, this, [this, mode = mode] { m_hooks.update({.mode = mode}); });
    }
    layout->addLayout(modes);

    const ExportSettings s = m_hooks.settings();
    if (s.mode() == ProcessingMode::fastCopy) {
        // 12 x 0.75 gives a 9 point text.
        layout->addWidget(textLine(kFastCopyText, body, 12 * 0.75));
    } else if (s.exportStreamMode() == ExportStreamMode::audioOnly) {
        layout->addWidget(
            textLine(QStringLiteral("Audio only exports the selected audio stream range without video or subtitles."),
                     body));
        buildAudioSettings(layout);
    } else {
        if (s.mode() == ProcessingMode::burnSubtitles) buildSubtitleBlock(layout);
        buildVideoSettings(layout);
    }
    layout->addStretch(1);

    setBody(body, BodyBackground::filled);
    scrollArea()->verticalScrollBar()->setValue(scrollValue);
}

void EncodingSettingsDialog::buildSubtitleBlock(QVBoxLayout* layout)
{
    QWidget* body = layout->parentWidget();
    const ExportSettings s = m_hooks.settings();
    layout->addWidget(infoLine(
        Glyph::subtitles,
        QStringLiteral("Subtitle burn-in re-encodes video using the selected external file or internal track."), body));
    auto* sourceRow = new QHBoxLayout;
    layout->addLayout(sourceRow);
    m_subtitleSource = choice(QStringLiteral("Subtitle source"), body, sourceRow);
    // The choices are recomputed when one is picked, and an index outside them is ignored.
    connect(m_subtitleSource, &QComboBox::activated, this, [this](int index) {
        const QList<SubtitleChoice> choices = subtitleChoices(m_hooks.subtitlePath(), m_hooks.media());
        if (index >= 0 && index < choices.size()) m_hooks.chooseSubtitleSource(choices[index].source);
    });

    m_overrideStyle = new QCheckBox(QStringLiteral("Override subtitle style"), body);
    layout->addWidget(m_overrideStyle);
    connect(m_overrideStyle, &QCheckBox::toggled, this,
            [this](bool on) { m_hooks.update({.overrideSubtitleStyle = on}); });
    // The style fields exist only with the override on; toggling it changes the shape, so the body
    // is rebuilt with or without them.
    if (!s.overrideSubtitleStyle()) return;
    QLabel* note = noteLine(body);
    note->setText(
        QStringLiteral("Applies FFmpeg/libass force_style values during burn-in. The preview shows the "
                       "selected subtitle track with the player renderer and does not reflect these style "
                       "overrides."));
    layout->addWidget(note);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    layout->addLayout(grid);
    int cell = 0;
    // Fills a two-column grid row by row: cell 0 goes to (0, 0), cell 1 to (0, 1), cell 2 to (1,
    // 0).
    const auto place = [&](QWidget* w) {
        grid->addWidget(w, cell / 2, cell % 2);
        ++cell;
    };
    const auto numberField = [&](const QString& label, SubtitleStyleNumber field, TextController* controller) {
        auto* box = new QWidget(body);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        v->addWidget(textLine(label, box));
        auto* edit = new QLineEdit(controller ? controller->text() : QString(), box);
        // Digits only, the empty text included; the range is checked by the patch and not by the
        // validator.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        v->addWidget(edit);
        const StyleNumberRange range = subtitleStyleRange(field);
        QLabel* rangeNote = noteLine(box);
        // The note shows the field's smallest and largest values joined by a dash.
        rangeNote->setText(QStringLiteral("%1-%2").arg(range.smallest).arg(range.largest));
        v->addWidget(rangeNote);
        connect(edit, &QLineEdit::textEdited, this, [this, field, controller](const QString& text) {
            if (controller) controller->setText(text);
            // The controller always keeps the typed text, but the settings change only when
            // subtitleStyleNumberPatch returns a patch.
            if (const auto patch = subtitleStyleNumberPatch(field, text)) m_hooks.update(*patch);
        });
        place(box);
    };
    numberField(QStringLiteral("Font size"), SubtitleStyleNumber::fontSize, m_fields.subtitleFontSize);
    {
        auto* box = new QWidget(body);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        m_subtitlePosition = choice(QStringLiteral("Position"), box, v);
        connect(m_subtitlePosition, &QComboBox::activated, this, [this](int index) {
            m_hooks.update({.subtitlePosition = SubtitleVerticalPosition(m_subtitlePosition->itemData(index).toInt())});
        });
        place(box);
    }
    numberField(QStringLiteral("Vertical margin"), SubtitleStyleNumber::verticalMargin, m_fields.subtitleVerticalMargin);
    numberField(QStringLiteral("Outline"), SubtitleStyleNumber::outline, m_fields.subtitleOutline);
    numberField(QStringLiteral("Shadow"), SubtitleStyleNumber::shadow, m_fields.subtitleShadow);
}

void EncodingSettingsDialog::buildVideoSettings(QVBoxLayout* layout)
{
    QWidget* body = layout->parentWidget();
    const ExportSettings s = m_hooks.settings();

    QHBoxLayout* row = pairRow(layout);
    m_container = choice(QStringLiteral("Container"), body, row);
    m_codec = choice(QStringLiteral("Codec"), body, row);
    connect(m_container, &QComboBox::activated, this, [this](int index) {
        const auto container = OutputContainer(m_container->itemData(index).toInt());
        // The patch is built from the current settings and the FFmpeg validation, not from the
        // container alone.
        m_hooks.update(containerPatch(m_hooks.settings(), container, m_hooks.validation()));
    });
    connect(m_codec, &QComboBox::activated, this, [this](int index) {
        const auto codec = VideoCodec(m_codec->itemData(index).toInt());
        m_hooks.update(codecPatch(m_hooks.settings(), codec, m_hooks.validation()));
    });
    auto* encoderRow = new QHBoxLayout;
    layout->addLayout(encoderRow);
    m_encoder = choice(QStringLiteral("Encoder"), body, encoderRow, &m_encoderNote);
    connect(m_encoder, &QComboBox::activated, this,
            [this](int index) { m_hooks.update({.encoder = VideoEncoder(m_encoder->itemData(index).toInt())}); });

    row = pairRow(layout);
    m_quality = choice(QStringLiteral("Quality"), body, row, &m_qualityNote);
    connect(m_quality, &QComboBox::activated, this,
            [this](int index) { m_hooks.update({.quality = QualityPreset(m_quality->itemData(index).toInt())}); });
    // A copy-audio switch exists only when the full stream mode is selected; video-only export
    // shows a note instead.
    if (s.exportStreamMode() == ExportStreamMode::full) {
        m_copyAudio = new QCheckBox(QStringLiteral("Copy audio"), body);
        row->addWidget(m_copyAudio);
        connect(m_copyAudio, &QCheckBox::toggled, this, [this](bool on) { m_hooks.update({.copyAudio = on}); });
    } else {
        row->addWidget(textLine(QStringLiteral("Video only omits audio."), body));
    }
    if (s.copyAudio() && s.exportStreamMode() == ExportStreamMode::full) {
        layout->addWidget(
            textLine(QStringLiteral(
                         "Copy audio preserves original compressed audio packets. Disable it when exact audio "
                         "start/end timing is more important than preserving the source audio codec."),
                     body));
    }
    // Full export also gets the audio block; audio-only export builds it from buildBody.
    if (s.exportStreamMode() != ExportStreamMode::videoOnly) buildAudioSettings(layout);

    m_advancedToggle = new QPushButton(QStringLiteral("Advanced video encoding"), body);
    m_advancedToggle->setCheckable(true);
    m_advancedToggle->setFlat(true);
    m_advancedToggle->setIcon(glyphIcon(Glyph::arrowDropDown, body->palette().color(QPalette::ButtonText)));
    layout->addWidget(m_advancedToggle, 0, Qt::AlignLeft);
    // The toggle only updates the setting; refreshControls shows or hides the content to match it.
    connect(m_advancedToggle, &QPushButton::toggled, this,
            [this](bool open) { m_hooks.update({.useAdvancedSettings = open}); });
    m_advancedContent = new QWidget(body);
    auto* advanced = new QVBoxLayout(m_advancedContent);
    advanced->setContentsMargins(0, 0, 0, 0);
    advanced->setSpacing(8);
    advanced->addWidget(textLine(kAdvancedText, m_advancedContent));
    auto* fieldsRow = new QHBoxLayout;
    fieldsRow->setSpacing(12);
    advanced->addLayout(fieldsRow);
    const auto field = [&](const QString& label, TextController* controller, const QString& hint) {
        auto* box = new QWidget(m_advancedContent);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        v->addWidget(textLine(label, box));
        auto* edit = new QLineEdit(controller ? controller->text() : QString(), box);
        edit->setPlaceholderText(hint);
        v->addWidget(edit);
        fieldsRow->addWidget(box, 1);
        return edit;
    };
    m_crf = field(QStringLiteral("CRF override"), m_fields.customCrf, QString());
    // CRF accepts digits only, like the subtitle numbers.
    m_crf->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_crf));
    m_crf->setInputMethodHints(Qt::ImhDigitsOnly);
    m_bitrate = field(QStringLiteral("Video bitrate"), m_fields.videoBitrate, QString());
    m_preset = field(QStringLiteral("Preset"), m_fields.encoderPreset, QStringLiteral("medium, slow, veryfast"));
    connect(m_crf, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_fields.customCrf) m_fields.customCrf->setText(text);
        // The CRF patch also reads the current settings; bitrate and preset patches come from the
        // text alone.
        m_hooks.update(customCrfPatch(m_hooks.settings(), text));
    });
    connect(m_bitrate, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_fields.videoBitrate) m_fields.videoBitrate->setText(text);
        m_hooks.update(videoBitratePatch(text));
    });
    connect(m_preset, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_fields.encoderPreset) m_fields.encoderPreset->setText(text);
        m_hooks.update(encoderPresetPatch(text));
    });
    QLabel* priorityNote = nullptr;
    auto* priorityRow = new QHBoxLayout;
    advanced->addLayout(priorityRow);
    m_priority = choice(QStringLiteral("Encoding priority"), m_advancedContent, priorityRow, &priorityNote);
    // The note comes from encodingPriorityNote.
    priorityNote->setText(encodingPriorityNote());
    connect(m_priority, &QComboBox::activated, this, [this](int index) {
        m_hooks.update({.encodingPriority = EncodingPriority(m_priority->itemData(index).toInt())});
    });
    layout->addWidget(m_advancedContent);
}

void EncodingSettingsDialog::buildAudioSettings(QVBoxLayout* layout)
{
    QWidget* body = layout->parentWidget();
    const ExportSettings s = m_hooks.settings();
    // The normalization switch exists only when audio is encoded.
    const bool encoded = audioEncoded(s);
    if (encoded) {
        m_normalization = new QCheckBox(QStringLiteral("Audio normalization"), body);
        layout->addWidget(m_normalization);
        m_normalizationNote = noteLine(body);
        layout->addWidget(m_normalizationNote);
        connect(m_normalization, &QCheckBox::toggled, this,
                [this](bool on) { m_hooks.update({.audioNormalization = on}); });
    }
    layout->addWidget(infoLine(Glyph::tune,
                               encoded ? QStringLiteral("Audio will be encoded using the selected format.")
                                       : QStringLiteral("Audio format is used when Copy audio is disabled."),
                               body));
    QHBoxLayout* row = pairRow(layout);
    m_audioFormat = choice(QStringLiteral("Audio format"), body, row, &m_audioFormatNote);
    m_audioBitrate = choice(QStringLiteral("Audio bitrate"), body, row, &m_audioBitrateNote);
    row = pairRow(layout);
    m_rateMode = choice(QStringLiteral("Bitrate mode"), body, row, &m_rateModeNote);
    m_channels = choice(QStringLiteral("Channels"), body, row);
    row = pairRow(layout);
    m_sampleRate = choice(QStringLiteral("Sample rate"), body, row);
    m_bitDepth = choice(QStringLiteral("Bit depth"), body, row, &m_bitDepthNote);

    connect(m_audioFormat, &QComboBox::activated, this, [this](int index) {
        m_hooks.update(audioFormatPatch(AudioFormat(m_audioFormat->itemData(index).toInt())));
    });
    connect(m_audioBitrate, &QComboBox::activated, this, [this](int index) {
        m_hooks.update({.audioBitrate = AudioBitrate(m_audioBitrate->itemData(index).toInt())});
    });
    connect(m_rateMode, &QComboBox::activated, this, [this](int index) {
        m_hooks.update({.audioRateMode = AudioRateMode(m_rateMode->itemData(index).toInt())});
    });
    connect(m_channels, &QComboBox::activated, this, [this](int index) {
        m_hooks.update({.audioChannelMode = AudioChannelMode(m_channels->itemData(index).toInt())});
    });
    connect(m_sampleRate, &QComboBox::activated, this, [this](int index) {
        m_hooks.update({.audioSampleRate = AudioSampleRate(m_sampleRate->itemData(index).toInt())});
    });
    connect(m_bitDepth, &QComboBox::activated, this, [this](int index) {
        m_hooks.update({.audioBitDepth = AudioBitDepth(m_bitDepth->itemData(index).toInt())});
    });
}

void EncodingSettingsDialog::refreshControls()
{
    const ExportSettings s = m_hooks.settings();
    const FfmpegValidation validation = m_hooks.validation();
    const std::optional<MediaInfo> media = m_hooks.media();

    for (int i = 0; i < m_modeButtons.size(); ++i) {
        // Button i is checked exactly when it matches the mode's enum index; the blocker stops the
        // change from reaching the clicked handler.
        const bool on = enumIndex(s.mode()) == i;
        if (m_modeButtons[i]->isChecked() != on) {
            QSignalBlocker blocker(m_modeButtons[i]);
            m_modeButtons[i]->setChecked(on);
        }
    }

    if (m_subtitleSource) {
        const QList<SubtitleChoice> choices = subtitleChoices(m_hooks.subtitlePath(), media);
        // The shown source is made to fit the available choices and matched by type and stream
        // index; with no match the first entry is shown.
        const SubtitleSource shown = safeSubtitleSource(m_hooks.subtitleSource(), choices);
        QList<std::pair<int, QString>> entries;
        int current = 0;
        for (int i = 0; i < choices.size(); ++i) {
            entries.append({i, choices[i].label});
            if (choices[i].source.type() == shown.type() && choices[i].source.streamIndex() == shown.streamIndex())
                current = i;
        }
        setEntries(m_subtitleSource, entries, current);
    }
    if (m_overrideStyle && m_overrideStyle->isChecked() != s.overrideSubtitleStyle()) {
        QSignalBlocker blocker(m_overrideStyle);
        m_overrideStyle->setChecked(s.overrideSubtitleStyle());
    }
    // Safe to call without the style block, since setEntries ignores a null combo.
    setEntries(m_subtitlePosition, labelled(allValues<SubtitleVerticalPosition>()), int(s.subtitlePosition()));

    // m_container stands for the whole video section; the advanced toggle and content are built
    // with it, so they are set whenever it is.
    if (m_container) {
        const OutputContainer container = shownContainer(s, validation);
        QList<OutputContainer> containers = containerChoices(s, validation);
        // The current container is added when it is missing from the choices, so the combo can
        // still show it.
        if (!containers.contains(container)) containers.append(container);
        setEntries(m_container, labelled(containers), int(container));
        const VideoCodec codec = safeCodecFor(s, container);
        QList<VideoCodec> codecs = codecChoicesFor(container, validation);
        // Settings not adapted yet (a project just loaded) show their codec until the next change.
        if (!codecs.contains(codec)) codecs.append(codec);
        setEntries(m_codec, labelled(codecs), int(codec));
        const VideoEncoder encoder = safeEncoderFor(s, codec, validation);
        QList<VideoEncoder> encoders = encoderChoicesFor(s, codec, validation);
        if (!encoders.contains(encoder)) encoders.append(encoder);
        setEntries(m_encoder, labelled(encoders), int(encoder));
        const bool detected =
            std::any_of(encoders.begin(), encoders.end(), [&](VideoEncoder e) { return validation.supportsEncoder(e); });
        setText(m_encoderNote, detected
                                   ? QStringLiteral("Detected in the selected FFmpeg build.")
                                   : QStringLiteral("No detected ") + enumLabel(codec) + QStringLiteral(" encoders."));
        setEnabled(m_encoder, detected);

        setEntries(m_quality, labelled(allValues<QualityPreset>()), int(s.quality()));
        // ffv1 and apng count as lossless and disable the quality choice.
        const bool lossless = encoder == VideoEncoder::ffv1 || encoder == VideoEncoder::apng;
        setEnabled(m_quality, !lossless);
        setText(m_qualityNote, lossless ? QStringLiteral("FFV1 is always lossless.") : QString());
        if (m_copyAudio && m_copyAudio->isChecked() != s.copyAudio()) {
            QSignalBlocker blocker(m_copyAudio);
            m_copyAudio->setChecked(s.copyAudio());
        }
        if (m_advancedToggle->isChecked() != s.useAdvancedSettings()) {
            QSignalBlocker blocker(m_advancedToggle);
            m_advancedToggle->setChecked(s.useAdvancedSettings());
        }
        m_advancedContent->setVisible(s.useAdvancedSettings());
        // Each advanced field is enabled only for the encoders that use it: CRF, bitrate, and the
        // preset for x264 and x265.
        setEnabled(m_crf, usesCrf(encoder));
        setEnabled(m_bitrate, usesBitrate(encoder));
        setEnabled(m_preset, encoder == VideoEncoder::libx264 || encoder == VideoEncoder::libx265);
        setEntries(m_priority, labelled(allValues<EncodingPriority>()), int(s.encodingPriority()));
    }

    // m_audioFormat stands for the audio section, built for full and audio-only export.
    if (m_audioFormat) {
        const bool encoded = audioEncoded(s);
        const std::optional<MediaStreamInfo> stream = media ? media->audioStream() : std::nullopt;
        const AudioFormat format = s.audioFormat();
        if (m_normalization && m_normalization->isChecked() != s.audioNormalization()) {
            QSignalBlocker blocker(m_normalization);
            m_normalization->setChecked(s.audioNormalization());
        }
        setText(m_normalizationNote, s.exportOutputType() == ExportOutputType::joined
                                         ? QStringLiteral("Normalizes the complete joined output to keep levels "
                                                          "consistent across clips.")
                                         : QStringLiteral("Normalizes each exported clip independently."));
        setEntries(m_audioFormat, labelled(allValues<AudioFormat>()), int(format));
        setText(m_audioFormatNote, validation.supportsAudioFormat(format)
                                       ? QStringLiteral("Detected in FFmpeg.")
                                       : QStringLiteral("Encoder not detected in FFmpeg."));
        setEnabled(m_audioFormat, encoded);

        // The bitrate shown is passed through safeBitrate for the format, and the combo is
        // disabled for FLAC.
        setEntries(m_audioBitrate, labelled(audioBitrateChoices(s)), int(safeBitrate(format, s.audioBitrate())));
        setText(m_audioBitrateNote, format == AudioFormat::flac ? QStringLiteral("FLAC is lossless.")
                                                                : QStringLiteral("Higher = better, larger."));
        setEnabled(m_audioBitrate, encoded && format != AudioFormat::flac);

        // The effective rate mode is shown, and the combo is enabled only when the format has a
        // choice of mode.
        setEntries(m_rateMode, labelled(allValues<AudioRateMode>()), int(s.effectiveAudioRateMode()));
        setText(m_rateModeNote, hasRateModeChoice(format)
                                    ? QStringLiteral("CBR or VBR.")
                                    : QStringLiteral("CBR only for ") + enumLabel(format) + QStringLiteral("."));
        setEnabled(m_rateMode, encoded && hasRateModeChoice(format));

        QList<std::pair<int, QString>> channels;
        // The channel, sample rate and bit depth labels depend on the source audio stream, if any.
        for (AudioChannelMode mode : allValues<AudioChannelMode>())
            channels.append({int(mode), audioChannelLabel(mode, stream)});
        setEntries(m_channels, channels, int(s.audioChannelMode()));
        setEnabled(m_channels, encoded);

        QList<std::pair<int, QString>> rates;
        for (AudioSampleRate rate : audioSampleRateChoices(s))
            rates.append({int(rate), audioSampleRateLabel(rate, stream)});
        setEntries(m_sampleRate, rates, int(s.audioSampleRate()));
        setEnabled(m_sampleRate, encoded);

        QList<std::pair<int, QString>> depths;
        for (AudioBitDepth depth : allValues<AudioBitDepth>())
            depths.append({int(depth), audioBitDepthLabel(depth, stream)});
        // The effective bit depth is shown, and the combo is enabled only for formats that offer a
        // choice of depth.
        setEntries(m_bitDepth, depths, int(s.effectiveAudioBitDepth()));
        setText(m_bitDepthNote, hasBitDepthChoice(format)
                                    ? QStringLiteral("FLAC sample format.")
                                    : QStringLiteral("Source only for ") + enumLabel(format) + QStringLiteral("."));
        setEnabled(m_bitDepth, encoded && hasBitDepthChoice(format));
    }
}

FormDialogGeometry EncodingSettingsDialog::geometryFor(QSize host, std::optional<double> height) const
{
    // The same sizing rule as encodingSettingsDialogGeometry, applied to the host's size.
    return encodingSettingsDialogGeometry(host, height);
}

}  // namespace pellorin
