#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QWidget>

#include "app/theme/icons.h"

class QBoxLayout;
class QLabel;
class QSlider;
class QToolButton;

namespace pellorin {

// What the transport row shows.
struct TransportRowModel {
    bool ready = false;  // the preview is ready
    bool media = false;  // a media file is loaded
    bool playing = false;
    bool hasVideoKeyframes = false;
    bool canSeekKeyframes = false;
    bool validSelection = false;
    bool showSidePanel = true;
    double volume = 100.0;
    double scale = 1.0;
    quint32 iconColor = 0xFFFFFFFF;  // the theme's colour of the icons
    std::chrono::microseconds position{0};
    std::chrono::microseconds duration{0};
    std::chrono::microseconds clipStart{0};
    std::chrono::microseconds clipEnd{0};

    bool operator==(const TransportRowModel&) const = default;
};

// What the row's controls call.
struct TransportRowActions {
    std::function<void()> playOrPause;
    std::function<void()> previewClip;
    std::function<void()> toggleMute;
    // A volume from the slider; `finished` at the end of a drag, and for a
    // click on the groove or a key, which change it in one step.
    std::function<void(double volume, bool finished)> volumeChanged;
    std::function<void(std::chrono::microseconds delta)> seekRelative;
    std::function<void(bool forward)> seekFrame;
    std::function<void(bool forward)> seekKeyframe;
    std::function<void()> seekClipStart;
    std::function<void()> seekClipEnd;
    std::function<void()> toggleSidePanel;
};

// The strip of controls between the preview area and the timeline.
class TransportRow : public QWidget {
    Q_OBJECT
public:
    TransportRow(TransportRowActions actions, QWidget* parent = nullptr);

    // Pushes the model into the controls, without emitting their signals.
    void setModel(const TransportRowModel& model);
    const TransportRowModel& model() const { return m_model; }
    // The narrow path for the playhead: only the readout's first line.
    void setPosition(std::chrono::microseconds position, std::chrono::microseconds duration);

    // Where the preview zoom controls go, before the side panel button.
    QBoxLayout* zoomControlsSlot() const { return m_zoomSlot; }

    // The controls, by their role (for tests and the shortcuts dialog).
    QToolButton* playButton() const { return m_play; }
    QToolButton* clipPreviewButton() const { return m_clipPreview; }
    QToolButton* muteButton() const { return m_mute; }
    QSlider* volumeSlider() const { return m_volume; }
    QList<QToolButton*> seekButtons() const { return m_seekButtons; }
    QToolButton* previousKeyframeButton() const { return m_previousKeyframe; }
    QToolButton* nextKeyframeButton() const { return m_nextKeyframe; }
    QToolButton* clipStartButton() const { return m_clipStart; }
    QToolButton* clipEndButton() const { return m_clipEnd; }
    QToolButton* sidePanelButton() const { return m_sidePanel; }
    QLabel* positionLabel() const { return m_positionText; }
    QLabel* selectionLabel() const { return m_selectionText; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The width all controls need on one line. `remeasure` invalidates the
    // groups' layouts first (which posts them a layout request).
    int oneLineWidth(bool remeasure) const;
    // One line or two, by the room there is. After a group's own layout pass
    // its size hint is fresh: measured as it stands, since invalidating it
    // again would post the request that brings the next pass.
    void arrangeLines(bool remeasure = true);
    QToolButton* button(Glyph glyph, const QString& tooltip, std::function<void()> action);
    // Gives `button` `glyph` in the icon colour, unless it shows it already.
    void setGlyph(QToolButton* button, Glyph glyph);
    // Every icon of the row drawn again in the icon colour.
    void recolorIcons();
    void buildVolumeControl(QBoxLayout* row);
    void buildPositionReadout(QBoxLayout* row);
    void applyScale(double scale);
    void drawReadoutIcons();

    TransportRowActions m_actions;
    TransportRowModel m_model;
    bool m_modelSet = false;
    QColor m_iconColor;
    QToolButton* m_play = nullptr;
    QToolButton* m_clipPreview = nullptr;
    QWidget* m_volumeControl = nullptr;
    QToolButton* m_mute = nullptr;
    QSlider* m_volume = nullptr;
    QList<QToolButton*> m_seekButtons;
    QToolButton* m_previousKeyframe = nullptr;
    QToolButton* m_nextKeyframe = nullptr;
    QToolButton* m_clipStart = nullptr;
    QToolButton* m_clipEnd = nullptr;
    QToolButton* m_sidePanel = nullptr;
    QLabel* m_positionIcon = nullptr;
    QLabel* m_positionText = nullptr;
    QWidget* m_selectionLine = nullptr;
    QLabel* m_selectionIcon = nullptr;
    QLabel* m_selectionText = nullptr;
    QBoxLayout* m_zoomSlot = nullptr;
    QBoxLayout* m_firstLine = nullptr;
    QBoxLayout* m_secondLine = nullptr;
    QWidget* m_controls = nullptr;
    // The readout, the zoom controls and the side panel button.
    QWidget* m_tail = nullptr;
    bool m_oneLine = true;
};

}  // namespace pellorin
