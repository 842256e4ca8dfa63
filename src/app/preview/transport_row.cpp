/*
 * Builds the preview's transport bar. A controls group holds the play, clip-preview, volume, seek,
 * keyframe and clip-boundary buttons, and a tail group holds the position readout, a zoom slot and
 * the side panel button. Clicks leave through the TransportRowActions callbacks. setModel pushes
 * state back in, skips values that are unchanged, and rescales or recolours icons only when the
 * scale or colour changes. The row folds to two lines when it is narrower than the sum of both
 * groups' size hints. Resizes and layout requests from either group trigger that check.
 */
#include "app/preview/transport_row.h"

#include <QBoxLayout>
#include <QEvent>
#include <QTimer>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include "app/preview/preview_logic.h"
#include "app/theme/app_theme.h"
#include "app/theme/fixed_font.h"
#include "app/theme/theme_style.h"
#include "models/timecode.h"

namespace pellorin {

using namespace std::chrono_literals;

namespace {

constexpr int iconSide = 20;
constexpr int volumeIconSide = 18;
constexpr int volumeControlWidth = 152;
// Between the two lines of a narrow row.
constexpr int lineSpacing = 6;

Glyph volumeGlyph(double volume)
{
    // The off case breaks out to the final return, which also covers any value outside the enum.
    switch (preview::volumeLevel(volume)) {
        case preview::VolumeLevel::loud:
            return Glyph::volumeUp;
        case preview::VolumeLevel::low:
            return Glyph::volumeDown;
        case preview::VolumeLevel::off:
            break;
    }
    return Glyph::volumeOff;
}

void setToolTipIfChanged(QWidget* widget, const QString& text)
{
    // Tooltips are compared before being set, so repeated setModel calls with the same state leave
    // them alone.
    if (widget->toolTip() != text) widget->setToolTip(text);
}

// The mute button and the slider: as wide as given while the row has room;
// in a narrow row the slider gives way first, down to the button alone.
class VolumeControl : public QWidget {
public:
    using QWidget::QWidget;
    void setParts(QWidget* button, QWidget* slider)
    {
        m_button = button;
        m_slider = slider;
    }
    void setPreferredWidth(int width)
    {
        m_width = width;
        setMaximumWidth(width);
        updateGeometry();
    }
    QSize sizeHint() const override { return {m_width, QWidget::sizeHint().height()}; }
    // The minimum is the mute button's width alone, so a layout can squeeze the control down to
    // just the button.
    QSize minimumSizeHint() const override
    {
        const QSize base = QWidget::minimumSizeHint();
        return m_button ? QSize(m_button->minimumSizeHint().width(), base.height()) : base;
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // A slider too short to drag is left out.
        if (m_button && m_slider) m_slider->setVisible(width() >= m_button->sizeHint().width() + minimumSliderWidth);
    }

private:
    static constexpr int minimumSliderWidth = 40;
    QWidget* m_button = nullptr;
    QWidget* m_slider = nullptr;
    // The width is 152 until setPreferredWidth applies the scaled value.
    int m_width = volumeControlWidth;
};

QString positionText(std::chrono::microseconds position, std::chrono::microseconds duration)
{
    // Reads as "position / duration", both formatted by Timecode::format.
    return Timecode::format(position) + QStringLiteral(" / ") + Timecode::format(duration);
}

}  // namespace

TransportRow::TransportRow(TransportRowActions actions, QWidget* parent)
    : QWidget(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("transportRow"));
    // One line while the row has room for every control at its size; else
    // two, in the same order: the buttons and the volume control, then the
    // readout, the zoom controls and the side panel button.
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(8, 4, 8, 4);
    lines->setSpacing(0);
    m_firstLine = new QHBoxLayout;
    m_firstLine->setSpacing(4);
    lines->addLayout(m_firstLine);
    m_secondLine = new QHBoxLayout;
    m_secondLine->setSpacing(4);
    lines->addLayout(m_secondLine);
    // The buttons and the volume control share one group, so that a row too
    // narrow for all squeezes them and leaves the position readout whole.
    m_controls = new QWidget(this);
    m_controls->setObjectName(QStringLiteral("transportControls"));
    // The Maximum policy keeps the group from growing past its hint while still letting it shrink.
    m_controls->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(m_controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_firstLine->addWidget(m_controls);

    m_play = button(Glyph::play, QStringLiteral("Play (Space)"), [this] { m_actions.playOrPause(); });
    m_play->setObjectName(QStringLiteral("transportPlay"));
    m_play->setAutoRaise(false);
    m_play->setProperty("variant", QStringLiteral("tonal"));
    row->addWidget(m_play);
    m_clipPreview = button(Glyph::visibility, QStringLiteral("Preview selected clip (Shift + Space)"),
                           [this] { m_actions.previewClip(); });
    m_clipPreview->setObjectName(QStringLiteral("transportClipPreview"));
    m_clipPreview->setAutoRaise(false);
    m_clipPreview->setProperty("variant", QStringLiteral("outlined"));
    row->addWidget(m_clipPreview);
    buildVolumeControl(row);

    // Seek buttons are collected in m_seekButtons so that setModel can enable them all from the
    // media flag.
    const auto seek = [this, row](Glyph glyph, const QString& tooltip, std::function<void()> action) {
        QToolButton* b = button(glyph, tooltip, std::move(action));
        m_seekButtons.append(b);
        row->addWidget(b);
        return b;
    };
    seek(Glyph::fastRewind, QStringLiteral("Seek back 1 second (Down Arrow)"), [this] { m_actions.seekRelative(-1s); });
    seek(Glyph::fastForward, QStringLiteral("Seek forward 1 second (Up Arrow)"), [this] { m_actions.seekRelative(1s); });
    seek(Glyph::stepBack, QStringLiteral("Approximate 100 ms seek based on the input frame rate (Ctrl + Left Arrow)"),
         [this] { m_actions.seekRelative(-100ms); });
    seek(Glyph::stepForward, QStringLiteral("Approximate 100 ms seek based on the input frame rate (Ctrl + Right Arrow)"),
         [this] { m_actions.seekRelative(100ms); });
    seek(Glyph::frameBack, QStringLiteral("Previous frame (estimated from the source frame rate; Left Arrow)"),
         [this] { m_actions.seekFrame(false); });
    seek(Glyph::frameForward, QStringLiteral("Next frame (Right Arrow)"), [this] { m_actions.seekFrame(true); });

    m_previousKeyframe = button(Glyph::keyframeBack, QStringLiteral("Previous keyframe (Shift + Left Arrow)"),
                                [this] { m_actions.seekKeyframe(false); });
    row->addWidget(m_previousKeyframe);
    m_nextKeyframe = button(Glyph::keyframeForward, QStringLiteral("Next keyframe (Shift + Right Arrow)"),
                            [this] { m_actions.seekKeyframe(true); });
    row->addWidget(m_nextKeyframe);
    m_clipStart = button(Glyph::clipStart, QStringLiteral("Seek to selected clip start (Home)"),
                         [this] { m_actions.seekClipStart(); });
    row->addWidget(m_clipStart);
    m_clipEnd =
        button(Glyph::clipEnd, QStringLiteral("Seek to selected clip end (End)"), [this] { m_actions.seekClipEnd(); });
    row->addWidget(m_clipEnd);

    m_tail = new QWidget(this);
    m_tail->setObjectName(QStringLiteral("transportTail"));
    auto* tail = new QHBoxLayout(m_tail);
    tail->setContentsMargins(0, 0, 0, 0);
    tail->setSpacing(4);
    buildPositionReadout(tail);
    tail->addStretch(1);
    m_zoomSlot = new QHBoxLayout;
    m_zoomSlot->setSpacing(4);
    tail->addLayout(m_zoomSlot);
    m_sidePanel = button(Glyph::chevronRight, QStringLiteral("Hide side panel"), [this] { m_actions.toggleSidePanel(); });
    m_sidePanel->setAutoRaise(false);
    m_sidePanel->setProperty("variant", QStringLiteral("outlined"));
    // Reparented into the tail so that it moves between lines together with the readout.
    m_sidePanel->setParent(m_tail);
    tail->addWidget(m_sidePanel);
    // Stretch factor 1 gives the tail the spare room of the first line.
    m_firstLine->addWidget(m_tail, 1);
    // Takes what is left of the first line once the tail is on the second.
    m_firstLine->addStretch(0);
    // Both groups are watched for LayoutRequest events, which arrive when their contents change
    // size.
    m_controls->installEventFilter(this);
    m_tail->installEventFilter(this);

    // m_modelSet is still false here, so this first call applies the scale and colour and gives
    // every widget its initial state.
    setModel(TransportRowModel{});
}

int TransportRow::oneLineWidth(bool remeasure) const
{
    // Measured afresh: a control shown or hidden leaves its group's size
    // hint stale until the next layout pass.
    if (remeasure) {
        // Invalidating the layouts makes the sizeHint calls below recompute instead of returning
        // cached sizes.
        m_controls->layout()->invalidate();
        m_tail->layout()->invalidate();
    }
    const QMargins margins = layout()->contentsMargins();
    // Example: margins of 8 + 8, controls of 400, spacing of 4 and a tail of 300 give 720, so a
    // 719 px row takes two lines.
    return margins.left() + m_controls->sizeHint().width() + m_firstLine->spacing() + m_tail->sizeHint().width() +
           margins.right();
}

void TransportRow::arrangeLines(bool remeasure)
{
    const bool oneLine = width() >= oneLineWidth(remeasure);
    // The widgets are moved only when the line count changes, which avoids relayouts on every
    // resize.
    if (oneLine == m_oneLine) return;
    m_oneLine = oneLine;
    if (oneLine) {
        m_secondLine->removeWidget(m_tail);
        // Index 1 puts the tail right after the controls group and before the trailing stretch.
        m_firstLine->insertWidget(1, m_tail, 1);
    } else {
        m_firstLine->removeWidget(m_tail);
        m_secondLine->addWidget(m_tail, 1);
    }
    // The vertical spacing between the lines applies only when there are two lines.
    static_cast<QBoxLayout*>(layout())->setSpacing(oneLine ? 0 : lineSpacing);
    updateGeometry();
}

void TransportRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrangeLines();
}

bool TransportRow::eventFilter(QObject* watched, QEvent* event)
{
    // A control shown or hidden, or a longer readout, changes the room needed.
    if ((watched == m_controls || watched == m_tail) && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, [this] { arrangeLines(false); });
    return QWidget::eventFilter(watched, event);
}

QToolButton* TransportRow::button(Glyph glyph, const QString& tooltip, std::function<void()> action)
{
    auto* b = new QToolButton(this);
    b->setAutoRaise(true);
    // These buttons take focus by Tab only, not by a click.
    b->setFocusPolicy(Qt::TabFocus);
    b->setToolTip(tooltip);
    b->setIconSize(QSize(iconSide, iconSide));
    // Buttons keep their size; in a narrow row the volume slider gives way.
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setGlyph(b, glyph);
    // The action is moved into the lambda, and an empty action makes the click do nothing.
    connect(b, &QToolButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
    return b;
}

void TransportRow::setGlyph(QToolButton* b, Glyph glyph)
{
    const QVariant current = b->property("glyph");
    // The glyph is stored as an int property. An unchanged glyph skips redrawing the icon, and
    // recolorIcons uses the property to redraw every glyph-bearing button.
    if (current.isValid() && current.toInt() == int(glyph)) return;
    b->setProperty("glyph", int(glyph));
    b->setIcon(glyphIcon(glyph, m_iconColor));
}

void TransportRow::recolorIcons()
{
    // findChildren finds the buttons nested in the volume control and the tail as well. Any button
    // without a glyph property is skipped.
    for (QToolButton* b : findChildren<QToolButton*>()) {
        const QVariant glyph = b->property("glyph");
        if (glyph.isValid()) b->setIcon(glyphIcon(Glyph(glyph.toInt()), m_iconColor));
    }
    drawReadoutIcons();
}

void TransportRow::buildVolumeControl(QBoxLayout* row)
{
    m_volumeControl = new VolumeControl(this);
    m_volumeControl->setObjectName(QStringLiteral("volumeControl"));
    auto* layout = new QHBoxLayout(m_volumeControl);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_mute = button(Glyph::volumeUp, QStringLiteral("Mute preview (M)"), [this] { m_actions.toggleMute(); });
    m_mute->setParent(m_volumeControl);
    layout->addWidget(m_mute);
    m_volume = new QSlider(Qt::Horizontal, m_volumeControl);
    m_volume->setObjectName(QStringLiteral("volumeSlider"));
    m_volume->setRange(0, 100);
    m_volume->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(m_volume, 1);
    // The control is given its parts so it can hide the slider when it is too narrow.
    static_cast<VolumeControl*>(m_volumeControl)->setParts(m_mute, m_volume);
    // A drag applies each step and saves at its end; a click on the groove
    // or a key changes the value in one step and saves it at once.
    connect(m_volume, &QSlider::valueChanged, this, [this](int value) {
        // The second argument is true except during a drag, so a click on the groove or a key
        // press commits at once.
        if (m_actions.volumeChanged) m_actions.volumeChanged(value, !m_volume->isSliderDown());
    });
    connect(m_volume, &QSlider::sliderReleased, this, [this] {
        // The release commits the value the drag ended on.
        if (m_actions.volumeChanged) m_actions.volumeChanged(m_volume->value(), true);
    });
    row->addWidget(m_volumeControl);
}

void TransportRow::buildPositionReadout(QBoxLayout* row)
{
    auto* readout = new QWidget(this);
    readout->setObjectName(QStringLiteral("positionReadout"));
    auto* lines = new QVBoxLayout(readout);
    lines->setContentsMargins(8, 0, 0, 0);
    lines->setSpacing(0);

    auto* first = new QHBoxLayout;
    first->setSpacing(4);
    m_positionIcon = new QLabel(readout);
    first->addWidget(m_positionIcon);
    m_positionText = new QLabel(readout);
    m_positionText->setObjectName(QStringLiteral("positionText"));
    m_positionText->setTextFormat(Qt::PlainText);
    // Equal-width digits, so the text does not jitter while playing.
    m_positionText->setFont(fixedPitchFont());
    first->addWidget(m_positionText);
    first->addStretch(1);
    lines->addLayout(first);

    m_selectionLine = new QWidget(readout);
    auto* second = new QHBoxLayout(m_selectionLine);
    second->setContentsMargins(0, 0, 0, 0);
    second->setSpacing(4);
    m_selectionIcon = new QLabel(m_selectionLine);
    second->addWidget(m_selectionIcon);
    m_selectionText = new QLabel(m_selectionLine);
    m_selectionText->setObjectName(QStringLiteral("selectionText"));
    m_selectionText->setTextFormat(Qt::PlainText);
    QFont small = fixedPitchFont();
    // The selection text is 85% of the readout's size.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_selectionText->setFont(small);
    second->addWidget(m_selectionText);
    second->addStretch(1);
    lines->addWidget(m_selectionLine);
    row->addWidget(readout);
}

void TransportRow::applyScale(double scale)
{
    const int side = qRound(iconSide * scale);
    // Every button is scaled first, and then the mute button is set to its own smaller side, so
    // the order of these steps matters.
    for (QToolButton* b : findChildren<QToolButton*>()) b->setIconSize(QSize(side, side));
    const int volumeSide = qRound(volumeIconSide * scale);
    m_mute->setIconSize(QSize(volumeSide, volumeSide));
    // The cast holds because buildVolumeControl creates m_volumeControl as a VolumeControl.
    static_cast<VolumeControl*>(m_volumeControl)->setPreferredWidth(qRound(volumeControlWidth * scale));
    drawReadoutIcons();
}

void TransportRow::drawReadoutIcons()
{
    // The scale is read from m_model, which setModel assigns before calling applyScale, so the new
    // scale is used.
    const int side = qRound(14 * m_model.scale);
    m_positionIcon->setPixmap(glyphIcon(Glyph::play, m_iconColor).pixmap(side, side));
    m_selectionIcon->setPixmap(glyphIcon(Glyph::scissors, m_iconColor).pixmap(side, side));
}

void TransportRow::setPosition(std::chrono::microseconds position, std::chrono::microseconds duration)
{
    m_model.position = position;
    m_model.duration = duration;
    const QString text = positionText(position, duration);
    // The text is set only when it differs, so frequent position updates do not trigger relayouts.
    if (m_positionText->text() != text) m_positionText->setText(text);
}

void TransportRow::setModel(const TransportRowModel& model)
{
    // A model equal to the one already applied changes nothing.
    if (m_modelSet && model == m_model) return;
    const bool scaleChanged = !m_modelSet || model.scale != m_model.scale;
    const bool colorChanged = !m_modelSet || model.iconColor != m_model.iconColor;
    m_modelSet = true;
    m_model = model;
    m_iconColor = argbColor(model.iconColor);
    if (scaleChanged) applyScale(model.scale);
    // A new theme: the icons shown so far are of the old one.
    if (colorChanged) recolorIcons();

    // Signals are blocked so that setValue below does not call volumeChanged back into the
    // actions.
    const QSignalBlocker blockSlider(m_volume);
    setGlyph(m_play, model.playing ? Glyph::pause : Glyph::play);
    setToolTipIfChanged(m_play, model.playing ? QStringLiteral("Pause (Space)") : QStringLiteral("Play (Space)"));
    // Play and clip preview need a ready player, while the seek buttons need only media.
    m_play->setEnabled(model.ready);
    m_clipPreview->setEnabled(model.ready);

    setGlyph(m_mute, volumeGlyph(model.volume));
    setToolTipIfChanged(m_mute,
                        model.volume > 0 ? QStringLiteral("Mute preview (M)") : QStringLiteral("Unmute preview (M)"));
    m_mute->setEnabled(model.ready);
    // The value is left alone while the user drags, so that updates do not fight the pointer.
    // Otherwise it is clamped and rounded, so 37.6 becomes 38.
    if (!m_volume->isSliderDown()) m_volume->setValue(qRound(std::clamp(model.volume, 0.0, 100.0)));
    m_volume->setEnabled(model.ready);

    for (QToolButton* b : std::as_const(m_seekButtons)) b->setEnabled(model.media);

    // Keyframe buttons are hidden when there are no video keyframes and disabled while the markers
    // cannot be used yet.
    m_previousKeyframe->setVisible(model.hasVideoKeyframes);
    m_nextKeyframe->setVisible(model.hasVideoKeyframes);
    m_previousKeyframe->setEnabled(model.canSeekKeyframes);
    m_nextKeyframe->setEnabled(model.canSeekKeyframes);
    setToolTipIfChanged(m_previousKeyframe, model.canSeekKeyframes
                                                ? QStringLiteral("Previous keyframe (Shift + Left Arrow)")
                                                : QStringLiteral("Previous keyframe unavailable while markers load"));
    setToolTipIfChanged(m_nextKeyframe, model.canSeekKeyframes
                                            ? QStringLiteral("Next keyframe (Shift + Right Arrow)")
                                            : QStringLiteral("Next keyframe unavailable while markers load"));

    // Clip-boundary buttons show only with a valid selection, but their enabled state follows the
    // media flag.
    m_clipStart->setVisible(model.validSelection);
    m_clipEnd->setVisible(model.validSelection);
    m_clipStart->setEnabled(model.media);
    m_clipEnd->setEnabled(model.media);

    setPosition(model.position, model.duration);
    m_selectionLine->setVisible(model.validSelection);
    if (model.validSelection) {
        // Reads as "start - end (length)", where the length is clipEnd minus clipStart.
        const QString text = Timecode::format(model.clipStart) + QStringLiteral(" - ") +
                             Timecode::format(model.clipEnd) + QStringLiteral(" (") +
                             Timecode::format(model.clipEnd - model.clipStart) + QStringLiteral(")");
        if (m_selectionText->text() != text) m_selectionText->setText(text);
    }

    // Buttons shown or hidden change the room the row needs.
    arrangeLines();
    // The chevron points right while the panel shows, offering to hide it, and left while the
    // panel is hidden.
    setGlyph(m_sidePanel, model.showSidePanel ? Glyph::chevronRight : Glyph::chevronLeft);
    setToolTipIfChanged(m_sidePanel,
                        model.showSidePanel ? QStringLiteral("Hide side panel") : QStringLiteral("Show side panel"));
}

}  // namespace pellorin
