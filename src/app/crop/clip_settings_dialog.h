#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QObject>
#include <QPointer>

#include "app/crop/crop_form_fields.h"
#include "app/crop/crop_logic.h"
#include "app/widgets/form_dialog.h"
#include "models/clip_item.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace pellorin {

class ElidedLabel;

// What the dialog knows about the loaded media.
struct ClipSettingsSource {
    std::optional<int> width;
    std::optional<int> height;
    std::optional<double> frameRate;
    // The shown width over the shown height of one probed pixel.
    double pixelAspect = 1.0;
};

// What the clip settings dialog needs from the home screen.
struct ClipSettingsDialogHooks {
    // The clip with this id as the clip list holds it now.
    std::function<std::optional<ClipItem>(const QString& id)> findClip;
    // Writes a clip (found by its id) into the clip list.
    std::function<void(const ClipItem& clip, bool cancelPreview)> updateClip;
    // Writes a crop edit of the clip with this id with the aspect lock
    // refitted (the opposite edge of `dragMode` anchored).
    std::function<void(const QString& id, const ClipTransformSettings& transform, std::optional<CropDragMode> dragMode)>
        updateStandardCropTransform;
    // Switches the standard crop of the clip with this id.
    std::function<void(const QString& id, bool on)> setStaticCropEnabled;
    std::function<ClipSettingsSource()> source;
    // Whether the export runs in Fast Copy mode.
    std::function<bool()> fastCopy;
    // Whether the chosen encoder takes only even picture sides.
    std::function<bool()> evenSides;
    // The text that tells whether a joined export's settings differ.
    std::function<QString(const ClipTransformSettings&)> joinSettingsSignature;
    // After Apply with changed settings: the offer to copy them to all clips.
    std::function<void(const QString& id)> offerApplyToAll;
    // Saves the dialog's height (after a grip drag and when it closes).
    std::function<void(double height)> rememberHeight;
};

// The in-window dialog that edits one clip's transform. Every edit is written
// into the clip list at once; Apply keeps the edits, Cancel (or any other
// close) puts back the transform the clip had when the dialog opened and
// leaves everything else of the clip as it is by then.
class ClipSettingsDialog : public FormDialog {
    Q_OBJECT
public:
    ClipSettingsDialog(QWidget* anchor, const ClipItem& clip, std::optional<double> rememberedHeight,
                       double interfaceScale, ClipSettingsDialogHooks hooks);
    ~ClipSettingsDialog() override;

    const QString& clipId() const { return m_clipId; }
    const ClipItem& snapshot() const { return m_snapshot; }
    bool isApplied() const { return m_applied; }

    // Shows the clip's current values (after an edit, or when the clip list
    // changed from elsewhere); closes the dialog when the clip is gone.
    void refresh();

    // Controls, for tests.
    CompactCheckbox* flipHorizontalBox() const { return m_flipH; }
    CompactCheckbox* flipVerticalBox() const { return m_flipV; }
    QComboBox* rotationList() const { return m_rotation; }
    QComboBox* frameRateModeList() const { return m_frameRateMode; }
    LabelledField* customFrameRateField() const { return m_customRate; }
    QComboBox* motionAlgorithmList() const { return m_algorithm; }
    QPushButton* moreInfoButton() const { return m_moreInfo; }
    QCheckBox* standardCropBox() const { return m_cropEnabled; }
    CropAspectRatioControls* aspectRatioControls() const { return m_ratio; }
    SynchronizedIntegerTextFormField* cropField(int side) const { return m_cropFields[size_t(side)]; }
    QLabel* summaryLabel() const { return m_summary; }
    CompactCheckbox* overrideBox() const { return m_override; }
    QLabel* fastCopyNote() const { return m_fastCopyNote; }
    OutputResolutionControls* outputResolution() const { return m_output; }

private:
    FormDialogGeometry geometryFor(QSize host, std::optional<double> height) const override;
    void apply() override;
    // Puts back the transform unless applied, then tells finished.
    void closed(int result) override;
    void build(QWidget* body);
    void edit(const ClipTransformSettings& transform, bool cancelPreview);
    void editCrop(const ClipTransformSettings& transform, std::optional<CropDragMode> dragMode);
    std::optional<ClipItem> currentClip() const;

    ClipSettingsDialogHooks m_hooks;
    QString m_clipId;
    ClipItem m_snapshot;
    bool m_applied = false;
    double m_interfaceScale = 1.0;
    ClipTransformSettings m_shown;
    bool m_refreshing = false;

    ElidedLabel* m_title = nullptr;
    CompactCheckbox* m_flipH = nullptr;
    CompactCheckbox* m_flipV = nullptr;
    QComboBox* m_rotation = nullptr;
    QComboBox* m_frameRateMode = nullptr;
    LabelledField* m_customRate = nullptr;
    QWidget* m_algorithmSection = nullptr;
    QComboBox* m_algorithm = nullptr;
    QLabel* m_algorithmDescription = nullptr;
    QPushButton* m_moreInfo = nullptr;
    QCheckBox* m_cropEnabled = nullptr;
    CropAspectRatioControls* m_ratio = nullptr;
    std::array<SynchronizedIntegerTextFormField*, 4> m_cropFields{};
    QLabel* m_summaryIcon = nullptr;
    QLabel* m_summary = nullptr;
    CompactCheckbox* m_override = nullptr;
    QLabel* m_fastCopyNote = nullptr;
    QWidget* m_outputHolder = nullptr;
    OutputResolutionControls* m_output = nullptr;
};

// The label, the short description and the long text of a motion-estimation
// algorithm.
struct MotionAlgorithmText {
    QString label;
    QString shortDescription;
    QString longText;
};
const MotionAlgorithmText& motionAlgorithmText(ClipMotionEstimationAlgorithm algorithm);

// The "More info" dialog of an algorithm over `anchor`'s window.
OverlayDialog* showMotionAlgorithmInfo(QWidget* anchor, ClipMotionEstimationAlgorithm algorithm);

}  // namespace pellorin
