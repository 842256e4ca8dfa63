/*
 * A form dialog that edits one clip's transform: flips, rotation, frame rate, motion estimation,
 * standard crop and an output-resolution override. build creates the widgets once. Each user
 * change goes through edit or editCrop, which hand the new transform to the owner through the
 * hooks and then call refresh. refresh looks the clip up again by id and rewrites every widget
 * from what was stored, with m_refreshing blocking re-entry from widget signals. The clip as
 * opened is kept as a snapshot: closing without Apply puts its transform back, and applying a
 * changed transform calls offerApplyToAll.
 */
#include "app/crop/clip_settings_dialog.h"

#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/crop/crop_logic.h"
#include "models/crop_geometry.h"
#include "app/theme/icons.h"
#include "app/theme/theme_style.h"
#include "app/widgets/elided_label.h"

namespace pellorin {

namespace {

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("role", QStringLiteral("help"));
    return label;
}

QLabel* iconLabel(Glyph glyph, const QColor& color, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(glyphIcon(glyph, color).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

// Returns early when the index is already set. Otherwise the blocker keeps this programmatic
// change from emitting the combo's index signals while refresh runs.
void setComboIndex(QComboBox* combo, int index)
{
    if (combo->currentIndex() == index) return;
    QSignalBlocker blocker(combo);
    combo->setCurrentIndex(index);
}

// Calls setText only when the text actually differs, so a refresh with unchanged values leaves the
// label alone.
void setLabelText(QLabel* label, const QString& text)
{
    if (label->text() != text) label->setText(text);
}

// Side numbers here must agree with sideValue, the CropDragMode table in build, and the
// CropSide(side) casts: 0 left, 1 right, 2 top, 3 bottom.
const char* const kSideLabels[] = {"Left", "Right", "Top", "Bottom"};

// Any side other than 0, 1 or 2 reads the bottom crop.
int sideValue(const ClipTransformSettings& t, int side)
{
    switch (side) {
        case 0:
            return t.cropLeft();
        case 1:
            return t.cropRight();
        case 2:
            return t.cropTop();
        default:
            return t.cropBottom();
    }
}

QString frameRateHelp(ClipFrameRateMode mode)
{
    return mode == ClipFrameRateMode::motionInterpolation
               ? QStringLiteral("Preserves duration and synthesizes in-between frames.")
               : QStringLiteral("Changes playback speed without interpolating frames.");
}

}  // namespace

// The table is indexed by enumIndex, and the combo in build is filled in enumEntries order. Its
// nine rows therefore have to follow the enum's order, and the count matches
// setMaxVisibleItems(9).
const MotionAlgorithmText& motionAlgorithmText(ClipMotionEstimationAlgorithm algorithm)
{
    static const std::array<MotionAlgorithmText, 9> texts{{
        {QStringLiteral("Exhaustive search (ESA)"), QStringLiteral("Highest quality search. Very slow on long clips."),
         QStringLiteral("Exhaustive search evaluates the largest motion search area and is the best quality option "
                        "when you want the fewest interpolation artifacts. It is much slower than the other methods "
                        "and is best reserved for short clips or final exports.")},
        {QStringLiteral("Uneven multi-hexagon (UMH)"),
         QStringLiteral("High-quality wide search with better speed than ESA."),
         QStringLiteral("Uneven multi-hexagon uses a broad adaptive search pattern. It is usually the best practical "
                        "compromise when ESA is too slow but quality still matters.")},
        {QStringLiteral("EPZS"), QStringLiteral("Predictor-based search. Fast with moderate quality."),
         QStringLiteral("EPZS uses predictors to estimate motion quickly. It is efficient and useful for previews or "
                        "long clips, but it can miss complex motion more often than ESA or UMH.")},
        {QStringLiteral("Hexagon (HEXBS)"), QStringLiteral("Balanced hexagon search for speed and quality."),
         QStringLiteral("Hexagon search tests a compact hexagonal pattern around likely motion. It is a balanced "
                        "speed-oriented option for moderate motion.")},
        {QStringLiteral("Diamond (DS)"), QStringLiteral("Fast diamond search with lower precision."),
         QStringLiteral("Diamond search is a small, fast search pattern. It is responsive but can produce more "
                        "visible artifacts around fast or irregular movement.")},
        {QStringLiteral("Three-step (TSS)"), QStringLiteral("Fast coarse search for lower-cost interpolation."),
         QStringLiteral("Three-step search starts coarse and refines in stages. It is fast and predictable, but less "
                        "precise than modern adaptive searches.")},
        {QStringLiteral("2D logarithmic (TDLS)"), QStringLiteral("Coarse logarithmic search across a wide area."),
         QStringLiteral("Two-dimensional logarithmic search uses progressively smaller steps across a wide area. It "
                        "is efficient for simple motion and less reliable for complex scenes.")},
        {QStringLiteral("New three-step (NTSS)"), QStringLiteral("Three-step variant with improved refinement."),
         QStringLiteral("New three-step search refines the older three-step method with extra checks near the "
                        "predicted motion. It is still speed-oriented.")},
        {QStringLiteral("Four-step (FSS)"), QStringLiteral("Four-step search with moderate speed and quality."),
         QStringLiteral("Four-step search adds another refinement stage for smoother results than simpler fast "
                        "searches while remaining faster than ESA or UMH.")},
    }};
    return texts[enumIndex(algorithm)];
}

// Opens a non-blocking overlay parented to anchor and returns it at once. The caller in build does
// not keep the pointer.
OverlayDialog* showMotionAlgorithmInfo(QWidget* anchor, ClipMotionEstimationAlgorithm algorithm)
{
    const MotionAlgorithmText& text = motionAlgorithmText(algorithm);
    auto* dialog = new OverlayDialog(anchor);
    dialog->setTitle(text.label);
    auto* body = new QLabel(text.longText);
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setMinimumWidth(320);
    body->setMaximumWidth(440);
    dialog->setContent(body);
    dialog->addAction(QStringLiteral("Close"), ButtonVariant::text, OverlayDialog::Accepted);
    dialog->open();
    return dialog;
}

// m_snapshot freezes the clip as opened. It is used to put the transform back on cancel, to decide
// whether to offer apply-to-all, and as a fallback in geometryFor. m_shown starts from it and is
// overwritten by each refresh.
ClipSettingsDialog::ClipSettingsDialog(QWidget* anchor, const ClipItem& clip, std::optional<double> rememberedHeight,
                                       double interfaceScale, ClipSettingsDialogHooks hooks)
    : FormDialog(anchor, rememberedHeight, hooks.rememberHeight),
      m_hooks(std::move(hooks)),
      m_clipId(clip.id()),
      m_snapshot(clip),
      m_interfaceScale(interfaceScale),
      m_shown(clip.transform())
{
    // A click beside the card or Escape counts as Cancel.
    m_title = addHeader(Glyph::settings, clip.name() + QStringLiteral(" settings"), 20, QMargins(24, 18, 24, 12));
    auto* body = new QWidget;
    build(body);
    addScrolledBody(body, true);
    addFooter();

    refresh();
    open();
}

ClipSettingsDialog::~ClipSettingsDialog() = default;

// Without a findClip hook the clip always counts as gone, so the first refresh schedules the
// dialog to close.
std::optional<ClipItem> ClipSettingsDialog::currentClip() const
{
    return m_hooks.findClip ? m_hooks.findClip(m_clipId) : std::nullopt;
}

void ClipSettingsDialog::build(QWidget* body)
{
    const auto& scheme = m_dialog->look().theme.scheme;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(24, 12, 24, 16);
    layout->setSpacing(8);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    const ClipTransformSettings& t = m_snapshot.transform();

    // Flips.
    auto* flips = new QHBoxLayout;
    flips->setSpacing(24);
    // Flips and rotation pass true for cancelPreview. The frame-rate fields, crop and output-size
    // edits pass false.
    m_flipH = buildCompactCheckbox(
        QStringLiteral("Flip horizontally"), [this](bool on) { edit(m_shown.copyWith({.flipHorizontal = on}), true); },
        t.flipHorizontal(), body);
    m_flipV = buildCompactCheckbox(
        QStringLiteral("Flip vertically"), [this](bool on) { edit(m_shown.copyWith({.flipVertical = on}), true); },
        t.flipVertical(), body);
    flips->addWidget(m_flipH);
    flips->addWidget(m_flipV);
    flips->addStretch(1);
    layout->addLayout(flips);

    // Rotation.
    layout->addWidget(fieldLabel(QStringLiteral("Rotate video"), body));
    m_rotation = new QComboBox(body);
    m_rotation->setAccessibleName(QStringLiteral("Rotate video"));
    for (const char* label : {"None", "90 degrees clockwise", "90 degrees counterclockwise", "180 degrees"})
        m_rotation->addItem(QString::fromLatin1(label));
    layout->addWidget(m_rotation);
    // activated fires only on a user choice, never on setCurrentIndex in refresh. The row index
    // maps through enumEntries, so the four labels must stay in the enum's order.
    connect(m_rotation, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;
        const ClipRotation rotation = enumEntries<ClipRotation>()[size_t(index)].value;
        ClipTransformSettings next = m_shown.copyWith({.rotation = rotation});
        // A quarter turn more or less turns the stored output size with the
        // picture.
        if (m_shown.outputResolutionOverrideEnabled() && m_shown.outputWidth() && m_shown.outputHeight() &&
            crop::isQuarterTurn(rotation) != crop::isQuarterTurn(m_shown.rotation())) {
            next = next.copyWith({.outputWidth = *m_shown.outputHeight(), .outputHeight = *m_shown.outputWidth()});
        }
        edit(next, true);
    });

    // Frame rate.
    layout->addWidget(fieldLabel(QStringLiteral("Frame rate"), body));
    m_frameRateMode = new QComboBox(body);
    m_frameRateMode->setAccessibleName(QStringLiteral("Frame rate"));
    for (const char* label : {"Default", "Custom (no interpolation)", "Custom (motion interpolation)"})
        m_frameRateMode->addItem(QString::fromLatin1(label));
    layout->addWidget(m_frameRateMode);
    connect(m_frameRateMode, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;
        const auto mode = enumEntries<ClipFrameRateMode>()[size_t(index)].value;
        // With no source hook a default ClipSettingsSource is used, so withFrameRateMode gets
        // whatever frame rate that default holds.
        const auto source = m_hooks.source ? m_hooks.source() : ClipSettingsSource{};
        edit(withFrameRateMode(m_shown, mode, source.frameRate), true);
    });

    m_customRate = new LabelledField(QStringLiteral("Custom frame rate"), frameRateHelp(t.frameRateMode()),
                                     QStringLiteral("fps"), body);
    m_customRate->lineEdit()->setValidator(new FrameRateValidator(m_customRate));
    m_customRate->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    layout->addWidget(m_customRate);
    // Runs on each keystroke. Text that does not parse clears the stored rate instead of keeping
    // the last good one. refresh leaves the typed text alone because the mode did not change.
    connect(m_customRate->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        const auto rate = parseFrameRateInput(text);
        edit(rate ? m_shown.copyWith({.customFrameRate = *rate}) : m_shown.copyWith({.clearCustomFrameRate = true}),
             false);
    });

    // Motion estimation.
    m_algorithmSection = new QWidget(body);
    auto* algorithmLayout = new QVBoxLayout(m_algorithmSection);
    algorithmLayout->setContentsMargins(0, 0, 0, 0);
    algorithmLayout->setSpacing(6);
    algorithmLayout->addWidget(fieldLabel(QStringLiteral("Motion estimation"), m_algorithmSection));
    m_algorithm = new QComboBox(m_algorithmSection);
    m_algorithm->setAccessibleName(QStringLiteral("Motion estimation"));
    m_algorithm->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_algorithm->setMinimumContentsLength(12);
    for (const auto& entry : enumEntries<ClipMotionEstimationAlgorithm>())
        m_algorithm->addItem(motionAlgorithmText(entry.value).label);
    m_algorithm->setMaxVisibleItems(9);
    algorithmLayout->addWidget(m_algorithm);
    // Changing the algorithm does not cancel the preview; refresh then updates the short
    // description under the combo.
    connect(m_algorithm, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;
        edit(m_shown.copyWith(
                 {.motionEstimationAlgorithm = enumEntries<ClipMotionEstimationAlgorithm>()[size_t(index)].value}),
             false);
    });
    auto* info = new QHBoxLayout;
    info->setSpacing(8);
    info->addWidget(iconLabel(Glyph::info, argbColor(scheme.onSurfaceVariant), 18, m_algorithmSection));
    m_algorithmDescription = fieldLabel(QString(), m_algorithmSection);
    m_algorithmDescription->setWordWrap(true);
    info->addWidget(m_algorithmDescription, 1);
    m_moreInfo = makeButton(QStringLiteral("More info"), ButtonVariant::text, {}, m_algorithmSection);
    info->addWidget(m_moreInfo);
    algorithmLayout->addLayout(info);
    // The info overlay is anchored to the dialog itself, and it is not opened once m_dialog is
    // gone.
    connect(m_moreInfo, &QPushButton::clicked, this, [this] {
        if (m_dialog) showMotionAlgorithmInfo(m_dialog, m_shown.motionEstimationAlgorithm());
    });
    layout->addWidget(m_algorithmSection);

    // Cropping.
    layout->addWidget(dialogDivider(body));
    auto* heading = new QLabel(QStringLiteral("Cropping"), body);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    layout->addWidget(heading);
    m_cropEnabled = new QCheckBox(QStringLiteral("Apply standard crop"), body);
    layout->addWidget(m_cropEnabled);
    auto* cropLine =
        fieldLabel(QStringLiteral("Shows the crop frame and applies these crop values during export."), body);
    cropLine->setWordWrap(true);
    cropLine->setContentsMargins(26, 0, 0, 0);
    layout->addWidget(cropLine);
    // The crop switch skips edit and goes straight to its own hook. refresh is then called so the
    // checkbox and crop fields show what the owner actually stored.
    connect(m_cropEnabled, &QCheckBox::clicked, this, [this](bool on) {
        if (m_hooks.setStaticCropEnabled) m_hooks.setStaticCropEnabled(m_clipId, on);
        refresh();
    });

    // Ratio changes carry no drag mode, unlike the side fields below, which tell editCrop which
    // side moved.
    m_ratio = new CropAspectRatioControls(
        t, [this](const ClipTransformSettings& next) { editCrop(next, std::nullopt); }, body);
    layout->addWidget(m_ratio);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    for (int side = 0; side < 4; ++side) {
        auto* field = new SynchronizedIntegerTextFormField(QString::fromLatin1(kSideLabels[side]), QStringLiteral("px"),
                                                           sideValue(t, side), std::nullopt, body);
        m_cropFields[size_t(side)] = field;
        grid->addWidget(field, side / 2, side % 2);
        // Input that is not a number counts as 0, and the value is clamped to 0..999999. For
        // example, "1234567" becomes 999999. The side is then turned into a CropSide and its
        // matching drag mode.
        connect(field, &SynchronizedIntegerTextFormField::edited, this, [this, side](const QString& text) {
            bool ok = false;
            const long long typed = text.toLongLong(&ok);
            const int value = ok ? int(std::clamp<long long>(typed, 0, 999999)) : 0;
            const auto source = m_hooks.source ? m_hooks.source() : ClipSettingsSource{};
            static constexpr CropDragMode modes[] = {CropDragMode::left, CropDragMode::right, CropDragMode::top,
                                                     CropDragMode::bottom};
            editCrop(transformForCropSideEdit(m_shown, CropSide(side), value, source.width, source.height), modes[side]);
        });
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    auto* summary = new QHBoxLayout;
    summary->setSpacing(8);
    m_summaryIcon = iconLabel(Glyph::tune, argbColor(scheme.onSurfaceVariant), 18, body);
    summary->addWidget(m_summaryIcon, 0, Qt::AlignTop);
    m_summary = fieldLabel(QString(), body);
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    summary->addWidget(m_summary, 1);
    layout->addLayout(summary);

    // Output-resolution override.
    layout->addWidget(dialogDivider(body));
    // Turning the override on seeds the width and height from the fallback size for the current
    // source, bounded and aspect-locked. Turning it off keeps the stored width and height for a
    // later re-enable.
    m_override = buildCompactCheckbox(
        QStringLiteral("Override output resolution"),
        [this](bool on) {
            if (on) {
                const auto source = m_hooks.source ? m_hooks.source() : ClipSettingsSource{};
                const QSize fallback =
                    fallbackOutputResolutionSize(m_shown, source.width, source.height, source.pixelAspect);
                edit(m_shown.copyWith({.outputResolutionOverrideEnabled = true,
                                       .outputResolutionAspectLocked = true,
                                       .outputWidth = boundedOutputResolutionDimension(fallback.width()),
                                       .outputHeight = boundedOutputResolutionDimension(fallback.height())}),
                     false);
            } else {
                edit(m_shown.copyWith({.outputResolutionOverrideEnabled = false}), false);
            }
        },
        t.outputResolutionOverrideEnabled(), body);
    // The row is not clickable, so the override is toggled only through the checkbox itself.
    m_override->setRowClickable(false);
    layout->addWidget(m_override);
    m_fastCopyNote =
        new QLabel(QStringLiteral("Requires Accurate or Subtitles mode; Fast Copy cannot resize output."), body);
    m_fastCopyNote->setProperty("role", QStringLiteral("error"));
    m_fastCopyNote->setWordWrap(true);
    layout->addWidget(m_fastCopyNote);
    m_outputHolder = new QWidget(body);
    auto* outputLayout = new QVBoxLayout(m_outputHolder);
    outputLayout->setContentsMargins(0, 0, 0, 0);
    outputLayout->setSpacing(6);
    auto* lanczos = new QHBoxLayout;
    lanczos->setSpacing(8);
    lanczos->addWidget(iconLabel(Glyph::videoSettings, argbColor(scheme.onSurfaceVariant), 18, m_outputHolder));
    auto* lanczosText =
        fieldLabel(QStringLiteral("Exports with Lanczos scaling; zscale is used when available."), m_outputHolder);
    lanczosText->setWordWrap(true);
    lanczos->addWidget(lanczosText, 1);
    outputLayout->addLayout(lanczos);
    layout->addWidget(m_outputHolder);
    layout->addStretch(1);
}

// Edits that arrive while the dialog is done or inside refresh are dropped, because refresh's own
// setters would otherwise feed back here. A vanished clip just leads to refresh, which closes the
// dialog. After the hook, refresh replaces m_shown with whatever the owner actually stored.
void ClipSettingsDialog::edit(const ClipTransformSettings& transform, bool cancelPreview)
{
    if (isDone() || m_refreshing) return;
    const auto clip = currentClip();
    if (!clip) {
        refresh();
        return;
    }
    m_shown = transform;
    if (m_hooks.updateClip) m_hooks.updateClip(clip->copyWith({.transform = transform}), cancelPreview);
    refresh();
}

// Without the dedicated hook, the aspect-ratio constraint is applied here and the result goes
// through edit. With the hook, the owner applies the transform, and this path needs its own done
// and refreshing guard because it bypasses edit.
void ClipSettingsDialog::editCrop(const ClipTransformSettings& transform, std::optional<CropDragMode> dragMode)
{
    if (!m_hooks.updateStandardCropTransform) {
        const auto source = m_hooks.source ? m_hooks.source() : ClipSettingsSource{};
        edit(constrainStandardCropAspectRatio(transform, source.width, source.height, dragMode), false);
        return;
    }
    if (isDone() || m_refreshing) return;
    m_hooks.updateStandardCropTransform(m_clipId, transform, dragMode);
    refresh();
}

void ClipSettingsDialog::refresh()
{
    // A dialog that is done, has no m_dialog, or is already refreshing is left as it is.
    if (isDone() || !m_dialog || m_refreshing) return;
    const auto clip = currentClip();
    if (!clip) {
        // The clip is gone: the dialog closes after this turn; nothing is put back.
        QTimer::singleShot(0, this, [this] {
            if (m_dialog && !isDone()) m_dialog->reject();
        });
        return;
    }
    // From here to the end, any widget signal that reaches edit or editCrop is ignored.
    m_refreshing = true;
    const ClipTransformSettings& t = clip->transform();
    m_shown = t;
    const auto source = m_hooks.source ? m_hooks.source() : ClipSettingsSource{};

    m_title->setText(clip->name() + QStringLiteral(" settings"));
    m_flipH->setChecked(t.flipHorizontal());
    m_flipV->setChecked(t.flipVertical());
    setComboIndex(m_rotation, int(enumIndex(t.rotation())));
    setComboIndex(m_frameRateMode, int(enumIndex(t.frameRateMode())));

    const bool retimed = t.frameRateMode() != ClipFrameRateMode::defaultRate;
    m_customRate->setVisible(retimed);
    m_customRate->setHelpText(frameRateHelp(t.frameRateMode()));
    // The rate field shows the stored rate when it appears or its mode
    // changes, and keeps the user's text otherwise.
    if (retimed && (m_customRate->property("mode").toInt() != int(enumIndex(t.frameRateMode())) ||
                    !m_customRate->property("mode").isValid())) {
        // Uses the stored custom rate first, then the source's frame rate, and 30 when neither is
        // known.
        const double rate = t.customFrameRate().value_or(source.frameRate.value_or(30.0));
        setFieldText(m_customRate->lineEdit(), formatFrameRateInput(rate));
    }
    m_customRate->setProperty("mode", retimed ? QVariant(int(enumIndex(t.frameRateMode()))) : QVariant());

    const bool interpolated = t.frameRateMode() == ClipFrameRateMode::motionInterpolation;
    m_algorithmSection->setVisible(interpolated);
    setComboIndex(m_algorithm, int(enumIndex(t.motionEstimationAlgorithm())));
    setLabelText(m_algorithmDescription, motionAlgorithmText(t.motionEstimationAlgorithm()).shortDescription);

    {
        // The blocker stops setChecked from emitting signals from the crop checkbox during the
        // refresh.
        QSignalBlocker blocker(m_cropEnabled);
        m_cropEnabled->setChecked(t.cropEnabled());
    }
    m_ratio->setTransform(t);
    for (int side = 0; side < 4; ++side) {
        SynchronizedIntegerTextFormField* field = m_cropFields[size_t(side)];
        // Each side's maximum comes from the current transform and the source size, and is set
        // before the side's value.
        field->setMaximum(maxCropValueFor(t, CropSide(side), source.width, source.height));
        field->setValue(sideValue(t, side));
    }
    // The summary asks for even sides only when the evenSides hook exists and returns true.
    setLabelText(m_summary,
                 buildCropResolutionSummary(t, source.width, source.height, m_hooks.evenSides && m_hooks.evenSides()));

    m_override->setChecked(t.outputResolutionOverrideEnabled());
    m_fastCopyNote->setVisible(m_hooks.fastCopy && m_hooks.fastCopy());
    const QSize fallback = fallbackOutputResolutionSize(t, source.width, source.height, source.pixelAspect);
    const QSizeF defaultSize(boundedOutputResolutionDimension(fallback.width()),
                             boundedOutputResolutionDimension(fallback.height()));
    if (t.outputResolutionOverrideEnabled()) {
        // The controls are created on first enable and inserted above the Lanczos line. When the
        // override is turned off they are hidden and deleted, so a later enable starts from a
        // fresh control built with the current defaultSize.
        if (!m_output) {
            m_output = new OutputResolutionControls(
                t, defaultSize, [this](const ClipTransformSettings& next) { edit(next, false); }, m_outputHolder);
            static_cast<QVBoxLayout*>(m_outputHolder->layout())->insertWidget(0, m_output);
        } else {
            m_output->setTransform(t, defaultSize);
        }
    } else if (m_output) {
        m_output->hide();
        m_output->deleteLater();
        m_output = nullptr;
    }
    m_outputHolder->setVisible(t.outputResolutionOverrideEnabled());
    m_refreshing = false;
}

// The section-based estimate is computed only when no finite height is remembered. If the clip is
// gone it falls back to the snapshot's transform. A source counts as sized only when both width
// and height are nonzero.
FormDialogGeometry ClipSettingsDialog::geometryFor(QSize host, std::optional<double> height) const
{
    // The estimate for the clip's sections counts only while no height is set.
    double estimate = 0;
    if (!height || !std::isfinite(*height)) {
        const auto source = m_hooks.source ? m_hooks.source() : ClipSettingsSource{};
        const auto clip = currentClip();
        const ClipTransformSettings& t = clip ? clip->transform() : m_snapshot.transform();
        estimate = clipSettingsDialogHeight(t, source.width && source.height, m_interfaceScale);
    }
    return clipSettingsDialogGeometry(host, height, estimate);
}

void ClipSettingsDialog::apply()
{
    // The flag is set before accept so that closed sees it. closed still requires the Accepted
    // result as well.
    m_applied = true;
    m_dialog->accept();
}

void ClipSettingsDialog::closed(int result)
{
    // A dialog that was flagged but closed with another result counts as not applied.
    m_applied = m_applied && result == OverlayDialog::Accepted;
    rememberHeight();
    const auto clip = currentClip();
    if (m_applied) {
        // Compares settings through the joinSettingsSignature hook when present, and otherwise
        // through the compact JSON text of the transform.
        const auto signature = [this](const ClipTransformSettings& t) {
            return m_hooks.joinSettingsSignature ? m_hooks.joinSettingsSignature(t)
                                                 : QString::fromStdString(t.toJson().dump());
        };
        // Nothing is offered when Apply left the transform equal to the snapshot, when the clip is
        // gone, or when there is no offerApplyToAll hook.
        if (clip && signature(clip->transform()) != signature(m_snapshot.transform()) && m_hooks.offerApplyToAll)
            m_hooks.offerApplyToAll(m_clipId);
    } else if (clip && m_hooks.updateClip && !(clip->transform() == m_snapshot.transform())) {
        // Only the transform is put back: the export state and anything else
        // that reached the clip meanwhile stays.
        m_hooks.updateClip(clip->copyWith({.transform = m_snapshot.transform()}), false);
    }
    // Emitted on every close, whatever the result; the argument is true only for an accepted
    // Apply.
    emit finished(m_applied);
}

}  // namespace pellorin
