// The home state's standard-crop operations and the clip settings dialog as
// the home screen opens it.

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "app/crop/clip_settings_dialog.h"
#include "app/crop/crop_logic.h"
#include "app/crop/crop_overlay_logic.h"
#include "app/home/pellorin_home.h"
#include "app/theme/icons.h"
#include "app/theme/theme_style.h"
#include "app/widgets/overlay_dialog.h"
#include "models/crop_geometry.h"

namespace pellorin {

namespace {

// Starts from a default ClipSettingsSource and keeps it as it is when there is no probe or no
// video stream; otherwise width, height and frame rate come straight from the video stream.
ClipSettingsSource sourceOf(const std::optional<MediaInfo>& info)
{
    ClipSettingsSource source;
    if (!info) return source;
    if (const auto video = info->videoStream()) {
        source.width = video->width();
        source.height = video->height();
        source.frameRate = video->frameRate();
        // The sample aspect is the coded frame's; a stream shown sideways
        // widens what is shown as its height.
        const double sar = sampleAspectRatioValue(video->sampleAspectRatio());
        // Example: a sample aspect of 2 on a stream shown sideways gives a pixel aspect of 0.5,
        // because the coded width is what appears as the height.
        source.pixelAspect = video->isQuarterTurn() ? 1.0 / sar : sar;
    }
    return source;
}

// The aspect lock, fitted to the loaded picture: every crop the home writes
// from a switch or a crop field passes here.
ClipTransformSettings withCropLock(const ClipTransformSettings& transform, const std::optional<MediaInfo>& info,
                                   std::optional<CropDragMode> dragMode = std::nullopt)
{
    const ClipSettingsSource source = sourceOf(info);
    // The drag mode, absent for switches and field edits, is passed on unchanged together with the
    // probed source width and height.
    return constrainStandardCropAspectRatio(transform, source.width, source.height, dragMode);
}

}  // namespace

// Flips the clip's standard crop as one recorded edit and selects the clip. Turning it on fits the
// values to the aspect lock and then offers the join settings to the clips from this index. An
// index outside the list does nothing.
void PellorinHome::toggleStaticCropFrame(int index)
{
    if (!m_clipList.contains(index)) return;
    const ClipItem clip = m_clips[index];
    const bool on = !clip.transform().cropEnabled();
    ClipTransformSettings next = clip.transform().copyWith({.cropEnabled = on});
    // Only turning on applies the lock; turning off changes cropEnabled alone, so the stored sides
    // stay for the next time the crop is switched on.
    if (on) next = withCropLock(next, loadedMedia().probe);

    // A running drag matters only when the frame is being hidden.
    const bool endsDrag = !on && m_cropDrag.mode().has_value();
    // A drag cut short by the switch keeps its own undo step, taken before
    // the switch's.
    m_clipList.edit({.index = index,
                     .clip = clip.copyWith({.transform = next}),
                     .record = true,
                     .dragStart = endsDrag ? m_cropDrag.startSnapshot() : std::nullopt});
    // The selection keeps the currently selected reframe point.
    m_clipList.select({index, m_selectedReframePointId});
    // Abandoned only after the edit above, which has already read the drag's start snapshot.
    if (endsDrag) m_cropDrag.abandon();
    requestRebuild();
    if (on) applyJoinSettingsToAllFrom(index);
}

// Sets the state instead of flipping it and returns early when the clip already has it, so
// repeated calls make no edit. Unlike the toggle, it sets no record flag and offers no
// apply-to-all.
void PellorinHome::setStaticCropEnabled(int index, bool on)
{
    if (!m_clipList.contains(index)) return;
    const ClipItem clip = m_clips[index];
    if (clip.transform().cropEnabled() == on) return;
    ClipTransformSettings next = clip.transform().copyWith({.cropEnabled = on});
    if (on) next = withCropLock(next, loadedMedia().probe);
    updateClip(index, clip.copyWith({.transform = next}), false);
    if (!on) {
        // Hiding the frame also drops the hover point and any drag on it, so the overlay stops
        // reacting to a frame it no longer shows.
        m_cropDrag.clearHover();
        if (m_cropDrag.mode()) m_cropDrag.abandon();
    }
    requestRebuild();
}

// Asks before zeroing the selected clip's four crop sides. Nothing opens without a valid selection
// or when every side is already zero or less.
void PellorinHome::confirmResetSelectedClipCrop()
{
    if (!m_clipList.contains(m_selectedClipIndex)) return;
    const ClipItem clip = m_clips[*m_selectedClipIndex];
    const ClipTransformSettings& t = clip.transform();
    if (t.cropLeft() <= 0 && t.cropRight() <= 0 && t.cropTop() <= 0 && t.cropBottom() <= 0) return;

    auto* dialog = new OverlayDialog(this);
    dialog->setTitle(QStringLiteral("Reset crop values?"));
    auto* text = new QLabel(QStringLiteral("Reset the crop values for \"") + clip.name() + QStringLiteral("\" to zero?"));
    // Plain text, so markup in a clip name is shown literally.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setMinimumWidth(320);
    dialog->setContent(text);
    const auto& scheme = dialog->look().theme.scheme;
    dialog->addAction(QStringLiteral("Cancel"), ButtonVariant::text, OverlayDialog::Rejected);
    QPushButton* reset = dialog->addButton(QStringLiteral("Reset"), ButtonVariant::filled,
                                           glyphIcon(Glyph::restart, argbColor(scheme.onPrimary)));
    // The id is captured instead of the index, and the handler looks the clip up again when the
    // button is clicked.
    const QString id = clip.id();
    // The guard lets the handler accept the dialog only if it still exists.
    QPointer<OverlayDialog> guard(dialog);
    connect(reset, &QPushButton::clicked, this, [this, guard, id] {
        if (guard) guard->accept();
        // The list may have changed while the question was open.
        const auto index = m_clipList.indexOf(id);
        if (!index) return;
        const ClipItem current = m_clips[*index];
        // Only the four sides are reset, as a recorded edit; cropEnabled and the aspect settings
        // keep their values, and no lock is applied.
        m_clipList.edit({.index = *index,
                         .clip = current.copyWith({.transform = current.transform().copyWith(
                                                       {.cropLeft = 0, .cropRight = 0, .cropTop = 0, .cropBottom = 0})}),
                         .record = true});
    });
    dialog->open();
}

// Fits the transform to the aspect lock for the given drag mode, then picks a path. When only the
// crop fields differ from the stored transform, the narrow crop-value write runs, and it is
// skipped when nothing changed. Any other difference goes through a full updateClip. `changed`,
// when set, runs afterwards in every case for a valid index.
void PellorinHome::updateStandardCropTransform(int index, const ClipTransformSettings& transform,
                                               const std::function<void()>& changed, std::optional<CropDragMode> dragMode)
{
    if (!m_clipList.contains(index)) return;
    const ClipTransformSettings next = withCropLock(transform, loadedMedia().probe, dragMode);
    const ClipTransformSettings& current = m_clips[index].transform();
    if (onlyCropValuesDiffer(current, next)) {
        if (!(next == current)) writeCropValues(index, next);
    } else {
        updateClip(index, m_clips[index].copyWith({.transform = next}), false);
    }
    if (changed) changed();
}

// Copies b's seven crop fields (four sides, aspect mode, aspect width and height) into a; equality
// with b then means that every other field already matches. Example: transforms that differ only
// in cropLeft give true; a different cropEnabled gives false.
bool PellorinHome::onlyCropValuesDiffer(const ClipTransformSettings& a, const ClipTransformSettings& b)
{
    return a.copyWith({.cropLeft = b.cropLeft(),
                       .cropRight = b.cropRight(),
                       .cropTop = b.cropTop(),
                       .cropBottom = b.cropBottom(),
                       .cropAspectRatioMode = b.cropAspectRatioMode(),
                       .cropAspectRatioWidth = b.cropAspectRatioWidth(),
                       .cropAspectRatioHeight = b.cropAspectRatioHeight()}) == b;
}

// Writes the whole transform, but asks only for a crop-value refresh.
void PellorinHome::writeCropValues(int index, const ClipTransformSettings& transform)
{
    // A keystroke in a crop field refreshes what shows crop values and nothing else.
    if (!m_clipList.contains(index)) return;
    m_clipList.edit(
        {.index = index, .clip = m_clips[index].copyWith({.transform = transform}), .refresh = ClipRefresh::cropValues});
}

void PellorinHome::toggleMotionCrop(int index)
{
    if (!m_clipList.contains(index)) return;
    // applyJoinSettingsToAllFrom runs after the motion crop state has been set.
    setMotionCropEnabled(index, !m_clips[index].transform().motionCropEnabled());
    applyJoinSettingsToAllFrom(index);
}

// While the settings dialog edits this clip, the export uses the dialog's snapshot transform;
// every other field comes from the given clip.
ClipItem PellorinHome::clipForExport(const ClipItem& clip) const
{
    if (m_clipSettingsDialog && m_clipSettingsDialog->clipId() == clip.id())
        return clip.copyWith({.transform = m_clipSettingsDialog->snapshot().transform()});
    return clip;
}

bool PellorinHome::clipSettingsDialogEdits(int index) const
{
    // True only while a dialog is open and editing the clip at this index.
    return m_clipSettingsDialog && m_clipList.contains(index) && m_clipSettingsDialog->clipId() == m_clips[index].id();
}

// Selects the clip and opens its settings dialog. Each hook looks the clip up by id when it is
// called, so an edit made after the list changed reaches the clip's current index, or is dropped
// when the clip is gone.
void PellorinHome::showClipSettingsDialog(int index)
{
    if (!m_clipList.contains(index)) return;
    selectClipIndex(index, false);

    ClipSettingsDialogHooks hooks;
    hooks.findClip = [this](const QString& id) -> std::optional<ClipItem> {
        if (const auto i = m_clipList.indexOf(id)) return m_clips[*i];
        return std::nullopt;
    };
    hooks.updateClip = [this](const ClipItem& clip, bool cancelPreview) {
        if (const auto i = m_clipList.indexOf(clip.id())) updateClip(*i, clip, cancelPreview);
    };
    hooks.updateStandardCropTransform = [this](const QString& id, const ClipTransformSettings& t,
                                               std::optional<CropDragMode> dragMode) {
        if (const auto i = m_clipList.indexOf(id)) updateStandardCropTransform(*i, t, {}, dragMode);
    };
    hooks.setStaticCropEnabled = [this](const QString& id, bool on) {
        if (const auto i = m_clipList.indexOf(id)) setStaticCropEnabled(*i, on);
    };
    hooks.source = [this] { return sourceOf(loadedMedia().probe); };
    hooks.fastCopy = [this] { return m_exportSettings.mode() == ProcessingMode::fastCopy; };
    hooks.evenSides = [this] {
        // Even sides are required only when encoding, never for fast copy, and then only when the
        // chosen encoder needs them.
        return m_exportSettings.mode() != ProcessingMode::fastCopy && crop::needsEvenSides(m_exportSettings.encoder());
    };
    hooks.joinSettingsSignature = [this](const ClipTransformSettings& t) { return joinSettingsSignature(t); };
    hooks.offerApplyToAll = [this](const QString& id) {
        if (const auto i = m_clipList.indexOf(id)) applyJoinSettingsToAllFrom(*i);
    };
    hooks.rememberHeight = [this](double height) { rememberDialogHeight({.clipSettings = height}); };

    auto* dialog = new ClipSettingsDialog(this, m_clips[index], m_appSettings.clipSettingsDialogHeight(),
                                          m_interfaceScale, std::move(hooks));
    // Kept here so that clipForExport and clipSettingsDialogEdits read the dialog's edits while it
    // is open.
    m_clipSettingsDialog = dialog;
    allowNumpadEditing(dialog->dialog());
    // Changes that reach the clip from elsewhere show at the next refresh.
    connect(this, &PellorinHome::rebuilt, dialog, &ClipSettingsDialog::refresh);
    connect(dialog, &ClipSettingsDialog::finished, this, [this, dialog](bool) {
        // From here on the checks read the edited clip itself, though the
        // dialog object goes only later.
        if (m_clipSettingsDialog == dialog) m_clipSettingsDialog = nullptr;
        requestRebuild();
    });
}

}  // namespace pellorin
