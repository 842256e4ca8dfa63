/*
 * A clip's card in the clip list: an enabled box, a name field, four tool buttons, start and end
 * fields, a duration readout, a status line, a progress bar and a message. setModel takes a
 * ClipCardModel, compares it with the one it replaces and writes only the widgets whose values
 * changed. User edits leave through the ClipCardActions callbacks, keyed by clipId(). m_actions is
 * dereferenced on every event, so it must stay valid for the card's lifetime. The time row
 * switches between a wide and a narrow arrangement from the card's width and scale, and a left
 * press becomes either a select on release or a drag reported through three signals.
 */
#include "app/clips/clip_card.h"

#include <algorithm>

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolButton>

#include "app/theme/icons.h"
#include "app/theme/theme_style.h"
#include "app/widgets/drag_start.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/panel_widgets.h"
#include "models/time_arithmetic.h"
#include "models/timecode.h"

namespace pellorin {

namespace {

// Unscaled width of the duration block in the wide layout; applyScale and arrangeTimeRow multiply
// it by the interface scale.
constexpr int kDurationBlockWidth = 112;
// Also subtracted in narrowAt, so the narrow test measures the content width, not the frame.
constexpr QMargins kCardMargins{8, 6, 8, 8};

const ColorScheme& scheme()
{
    return ApplicationTheme::current().scheme;
}

// A scheme colour of 0 counts as unset, so the fallback role is used instead.
quint32 orFallback(quint32 color, quint32 fallback)
{
    return color != 0 ? color : fallback;
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text, so clip names containing markup show literally.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLineEdit* timeField(QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setCursor(Qt::IBeamCursor);
    field->setMinimumWidth(40);
    return field;
}

// Truncates toward zero. setModel compares times at this resolution, so a sub-millisecond change
// does not rewrite a field the user may be editing.
qint64 wholeMilliseconds(std::chrono::microseconds value)
{
    return value.count() / 1000;
}

// The enabled box: its indicator centred in its square, scaled by the
// interface scale, and the whole square answering clicks.
class CardCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;
    void setScale(double scale)
    {
        m_scale = scale;
        update();
    }

protected:
    // Any point in the square counts as a hit, not just the small indicator.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    // Takes the style's natural indicator size, scales it and centres it. For example, a 16×16
    // indicator at scale 1.5 becomes 24×24, drawn at (12, 12) in the 48×48 square that applyScale
    // gives the box.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QSize natural = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this).size();
        const QSize size(qRound(natural.width() * m_scale), qRound(natural.height() * m_scale));
        option.rect = QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, option);
    }

private:
    double m_scale = 1.0;
};

}  // namespace

// ---------------------------------------------------------------- Progress bar

ClipProgressBar::ClipProgressBar(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ClipProgressBar::setProgress(double progress)
{
    // Non-finite input shows an empty bar, and out-of-range values are pinned, so 1.3 draws full.
    // An unchanged value skips the repaint.
    const double clamped = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    if (clamped == m_progress) return;
    m_progress = clamped;
    update();
}

void ClipProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const ColorScheme& s = scheme();
    const QRectF track = rect();
    painter.setBrush(argbColor(orFallback(s.surfaceContainerHighest, s.surface)));
    painter.drawRoundedRect(track, 2, 2);
    // The filled part is the track's width times the fraction; at 0 only the track is drawn.
    if (m_progress > 0) {
        painter.setBrush(argbColor(s.primary));
        painter.drawRoundedRect(QRectF(track.x(), track.y(), track.width() * m_progress, track.height()), 2, 2);
    }
}

// ---------------------------------------------------------------- Card

ClipCard::ClipCard(const ClipCardActions* actions, QWidget* parent) : QFrame(parent), m_actions(actions)
{
    setObjectName(QStringLiteral("clipCard"));
    setCursor(Qt::SizeAllCursor);
    // Not opaque, because the rounded corners drawn in paintEvent leave the parent's background
    // showing.
    setAttribute(Qt::WA_OpaquePaintEvent, false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kCardMargins);
    column->setSpacing(4);

    // Top row: enabled box, name, the two crop toggles, settings, delete.
    auto* top = new QHBoxLayout;
    top->setSpacing(2);
    // Must stay a CardCheckBox, because applyScale static_casts m_enabled to that type.
    m_enabled = new CardCheckBox(this);
    m_enabled->setObjectName(QStringLiteral("clipEnabled"));
    m_enabled->setCursor(Qt::PointingHandCursor);
    m_enabled->setToolTip(QString());
    top->addWidget(m_enabled);

    auto* nameBlock = new QVBoxLayout;
    nameBlock->setSpacing(1);
    m_nameLabel = plainLabel(QStringLiteral("Clip name"), this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("clipName"));
    m_name->setCursor(Qt::IBeamCursor);
    nameBlock->addWidget(m_nameLabel);
    nameBlock->addWidget(m_name);
    top->addLayout(nameBlock, 1);

    // Each tool button joins the top row bottom-aligned, so it lines up with the name field rather
    // than its label.
    const auto button = [this, top](const QString& tooltip, const char* name) {
        QToolButton* b = iconButton(tooltip, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setCursor(Qt::PointingHandCursor);
        top->addWidget(b, 0, Qt::AlignBottom);
        return b;
    };
    m_motionCrop = button(QStringLiteral("Enable Portrait crop (P)"), "clipMotionCrop");
    m_staticCrop = button(QStringLiteral("Enable standard crop (C)"), "clipStaticCrop");
    m_settings = button(QStringLiteral("Clip settings (F2)"), "clipSettings");
    m_delete = button(QStringLiteral("Delete this clip (Delete)"), "clipDelete");
    column->addLayout(top);

    // Time row.
    m_startBlock = new QWidget(this);
    auto* startLayout = new QVBoxLayout(m_startBlock);
    startLayout->setContentsMargins(0, 0, 0, 0);
    startLayout->setSpacing(1);
    m_startLabel = plainLabel(QStringLiteral("Start"), m_startBlock);
    m_start = timeField(m_startBlock);
    m_start->setObjectName(QStringLiteral("clipStart"));
    startLayout->addWidget(m_startLabel);
    startLayout->addWidget(m_start);

    m_endBlock = new QWidget(this);
    auto* endLayout = new QVBoxLayout(m_endBlock);
    endLayout->setContentsMargins(0, 0, 0, 0);
    endLayout->setSpacing(1);
    m_endLabel = plainLabel(QStringLiteral("End"), m_endBlock);
    m_end = timeField(m_endBlock);
    m_end->setObjectName(QStringLiteral("clipEnd"));
    endLayout->addWidget(m_endLabel);
    endLayout->addWidget(m_end);

    m_durationBlock = new QWidget(this);
    m_durationBlock->setObjectName(QStringLiteral("clipDuration"));
    m_durationLabel = new ElidedLabel(QStringLiteral("Duration"), m_durationBlock);
    m_durationValue = new ElidedLabel(QString(), m_durationBlock);

    m_timeGrid = new QGridLayout;
    m_timeGrid->setHorizontalSpacing(8);
    m_timeGrid->setVerticalSpacing(4);
    column->addLayout(m_timeGrid);

    // Status row, progress and message.
    auto* status = new QHBoxLayout;
    status->setSpacing(8);
    m_outputName = new ElidedLabel(QString(), this);
    m_outputName->setObjectName(QStringLiteral("clipOutputName"));
    m_status = plainLabel(QStringLiteral("Idle"), this);
    m_status->setObjectName(QStringLiteral("clipStatus"));
    status->addWidget(m_outputName, 1);
    status->addWidget(m_status);
    column->addLayout(status);

    m_progress = new ClipProgressBar(this);
    column->addWidget(m_progress);
    m_message = new ElidedLabel(QString(), this);
    m_message->setObjectName(QStringLiteral("clipMessage"));
    m_message->hide();
    column->addWidget(m_message);

    // clicked and textEdited fire only on user action, so the values setModel writes back do not
    // call the actions again.
    connect(m_enabled, &QCheckBox::clicked, this, [this](bool checked) {
        if (m_actions->setEnabled) m_actions->setEnabled(clipId(), checked);
    });
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_actions->rename) m_actions->rename(clipId(), text);
    });
    // Times are submitted only on Return; typing alone sends nothing.
    connect(m_start, &QLineEdit::returnPressed, this, [this] { submitTime(true); });
    connect(m_end, &QLineEdit::returnPressed, this, [this] { submitTime(false); });
    // Binds a button to a member pointer of ClipCardActions. The callback is looked up and
    // null-checked at click time, so actions set after construction still take effect.
    const auto run = [this](QToolButton* b, std::function<void(const QString&)> ClipCardActions::*action) {
        connect(b, &QToolButton::clicked, this, [this, action] {
            if (m_actions->*action) (m_actions->*action)(clipId());
        });
    };
    run(m_motionCrop, &ClipCardActions::toggleMotionCrop);
    run(m_staticCrop, &ClipCardActions::toggleStaticCrop);
    run(m_settings, &ClipCardActions::showSettings);
    run(m_delete, &ClipCardActions::remove);

    // Lays out the wide row at scale 1 until a model arrives. The first arrangeTimeRow always runs
    // because m_arranged starts unset.
    applyScale(1.0);
    arrangeTimeRow(false);
}

// Narrow when the width inside the margins is below wideLayoutWidth scaled. For example, a 400 px
// card has 384 px of content, so it is narrow whenever wideLayoutWidth times scale exceeds 384.
bool ClipCard::narrowAt(int cardWidth, double scale)
{
    const int content = cardWidth - kCardMargins.left() - kCardMargins.right();
    return content < wideLayoutWidth * scale;
}

void ClipCard::submitTime(bool start)
{
    QLineEdit* field = start ? m_start : m_end;
    const std::optional<std::chrono::microseconds> time = Timecode::tryParse(field->text().trimmed());
    // Nothing is sent and the text is left. It is replaced only when setModel sees the model's
    // time change by at least a millisecond.
    if (!time) return;  // unreadable text stays until the time changes
    const auto& action = start ? m_actions->setStart : m_actions->setEnd;
    if (action) action(clipId(), *time);
}

void ClipCard::arrangeTimeRow(bool narrow)
{
    // Rebuilding is skipped when the arrangement is unchanged; the first call always runs.
    if (m_arranged && narrow == m_narrow) return;
    m_arranged = true;
    m_narrow = narrow;
    // The blocks are taken out of the grid and the duration block's old layout is deleted.
    // Deleting a Qt layout leaves its widgets alive as children of m_durationBlock, so the label
    // and value can join the new layout.
    m_timeGrid->removeWidget(m_startBlock);
    m_timeGrid->removeWidget(m_endBlock);
    m_timeGrid->removeWidget(m_durationBlock);
    delete m_durationBlock->layout();
    // Before any model arrives, the scale is 1.
    const double scale = m_hasModel ? m_model.scale : 1.0;
    // Narrow: start and end share the first row, and the duration spans both columns on a second
    // row with its label and value side by side. The fixed width of the wide layout is lifted.
    if (narrow) {
        auto* line = new QHBoxLayout(m_durationBlock);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(m_durationLabel);
        line->addWidget(m_durationValue, 1);
        m_durationLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        m_durationBlock->setMinimumWidth(0);
        m_durationBlock->setMaximumWidth(QWIDGETSIZE_MAX);
        m_timeGrid->addWidget(m_startBlock, 0, 0);
        m_timeGrid->addWidget(m_endBlock, 0, 1);
        m_timeGrid->addWidget(m_durationBlock, 1, 0, 1, 2);
        m_timeGrid->setColumnStretch(2, 0);
    } else {
        auto* stack = new QVBoxLayout(m_durationBlock);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(1);
        stack->addWidget(m_durationLabel);
        stack->addWidget(m_durationValue);
        // Ignored, so a long label cannot widen the fixed-width block.
        m_durationLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_durationBlock->setFixedWidth(qRound(kDurationBlockWidth * scale));
        m_timeGrid->addWidget(m_startBlock, 0, 0);
        m_timeGrid->addWidget(m_endBlock, 0, 1);
        m_timeGrid->addWidget(m_durationBlock, 0, 2, Qt::AlignBottom);
    }
    m_timeGrid->setColumnStretch(0, 1);
    m_timeGrid->setColumnStretch(1, 1);
}

void ClipCard::applyScale(double scale)
{
    const QFont base = font();
    const QFont small = scaledFont(base, 12, scale);
    m_nameLabel->setFont(small);
    m_startLabel->setFont(small);
    m_endLabel->setFont(small);
    m_durationLabel->setFont(small);
    m_durationValue->setFont(scaledFont(base, 14, scale));
    m_outputName->setFont(small);
    m_status->setFont(scaledFont(base, 12, scale, QFont::DemiBold));
    m_message->setFont(small);
    const int square = qRound(48 * scale);
    m_enabled->setFixedSize(square, square);
    static_cast<CardCheckBox*>(m_enabled)->setScale(scale);
    const int icon = qRound(22 * scale);
    for (QToolButton* b : {m_motionCrop, m_staticCrop, m_settings, m_delete}) b->setIconSize(QSize(icon, icon));
    // Only the wide layout has a fixed duration width to rescale.
    if (!m_narrow) m_durationBlock->setFixedWidth(qRound(kDurationBlockWidth * scale));
}

void ClipCard::applyTheme()
{
    const ColorScheme& s = scheme();
    const QColor plain = argbColor(s.onSurface);
    const QColor onHighlight = argbColor(orFallback(s.onPrimaryContainer, s.onSurface));
    const QString highlight = QStringLiteral("QToolButton { background: %1; border-radius: 8px; }")
                                  .arg(argbColor(orFallback(s.primaryContainer, s.primary)).name(QColor::HexArgb));
    // A crop toggle shows a different glyph when on and gets the highlight background; when off,
    // its style sheet is cleared.
    m_motionCrop->setIcon(glyphIcon(m_model.motionCropOn ? Glyph::portraitCrop : Glyph::freeCrop,
                                    m_model.motionCropOn ? onHighlight : plain));
    setStyleSheetIfChanged(m_motionCrop, m_model.motionCropOn ? highlight : QString());
    m_staticCrop->setIcon(
        glyphIcon(m_model.staticCropOn ? Glyph::transform : Glyph::crop, m_model.staticCropOn ? onHighlight : plain));
    setStyleSheetIfChanged(m_staticCrop, m_model.staticCropOn ? highlight : QString());
    m_settings->setIcon(glyphIcon(Glyph::settings, plain));
    m_delete->setIcon(glyphIcon(Glyph::deleteOutline, plain));
    const QColor muted = argbColor(s.onSurfaceVariant);
    m_outputName->setColor(muted);
    m_message->setColor(muted);
    m_durationLabel->setColor(muted);
}

void ClipCard::setModel(const ClipCardModel& model)
{
    const bool first = !m_hasModel;
    // The previous model is copied before being overwritten, so each section below can test what
    // changed.
    const ClipCardModel old = m_model;
    m_model = model;
    m_hasModel = true;

    // A scale change rearranges the row because the narrow threshold depends on scale.
    if (first || old.scale != model.scale) {
        applyScale(model.scale);
        arrangeTimeRow(narrowAt(width(), model.scale));
    }

    // The name is written only when it differs, and never into the field
    // the user is typing in (also after switching to another window).
    if (m_name->text() != model.name && window()->focusWidget() != m_name) {
        // Written with the field's signals blocked and the cursor at 0, so a long name shows from
        // its start.
        const QSignalBlocker blocker(m_name);
        m_name->setText(model.name);
        m_name->setCursorPosition(0);
    }
    if (first || old.joinedOutput != model.joinedOutput)
        m_nameLabel->setText(model.joinedOutput ? QStringLiteral("Chapter name") : QStringLiteral("Clip name"));

    // A time that changed elsewhere replaces the field's text, typed or not.
    if (wholeMilliseconds(model.start) != m_shownStartMs) {
        m_shownStartMs = wholeMilliseconds(model.start);
        m_start->setText(Timecode::format(model.start));
    }
    if (wholeMilliseconds(model.end) != m_shownEndMs) {
        m_shownEndMs = wholeMilliseconds(model.end);
        m_end->setText(Timecode::format(model.end));
    }
    if (first || old.start != model.start || old.end != model.end) {
        // A reversed range shows as zero. For example, start 5 s and end 3 s gives −2 s, which is
        // clamped to 0.
        const std::chrono::microseconds length = saturatingSub(model.end, model.start);
        m_durationValue->setText(Timecode::format(std::max(length, std::chrono::microseconds(0))));
    }

    // Updated with signals blocked, so syncing the box never reaches the setEnabled action.
    if (m_enabled->isChecked() != model.enabled) {
        const QSignalBlocker blocker(m_enabled);
        m_enabled->setChecked(model.enabled);
    }
    if (first || old.motionCropOn != model.motionCropOn)
        m_motionCrop->setToolTip(model.motionCropOn ? QStringLiteral("Disable Portrait crop (P)")
                                                    : QStringLiteral("Enable Portrait crop (P)"));
    if (first || old.staticCropOn != model.staticCropOn)
        m_staticCrop->setToolTip(model.staticCropOn ? QStringLiteral("Disable standard crop (C)")
                                                    : QStringLiteral("Enable standard crop (C)"));

    m_outputName->setText(model.outputName);
    if (first || old.outputName != model.outputName) m_outputName->setToolTip(model.outputName);
    const QString status = enumLabel(model.status);
    if (m_status->text() != status) m_status->setText(status);
    m_progress->setProgress(model.progress);
    m_message->setText(model.message);
    m_message->setVisible(!model.message.isEmpty());

    if (first || old.exporting != model.exporting) {
        setCursor(model.exporting ? Qt::ArrowCursor : Qt::SizeAllCursor);
    }
    // applyCount changes whenever a theme is applied, so icons and colours are also rebuilt after
    // a theme switch, not only on a crop change.
    if (first || old.motionCropOn != model.motionCropOn || old.staticCropOn != model.staticCropOn ||
        m_appliedLook != ApplicationTheme::applyCount()) {
        m_appliedLook = ApplicationTheme::applyCount();
        applyTheme();
    }
    // paintEvent reads only the selection and the scheme, so selection is the only model change
    // that needs a repaint here.
    if (first || old.selected != model.selected) update();
}

void ClipCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& s = scheme();
    const bool selected = m_model.selected;
    const QColor fill =
        argbColor(selected ? orFallback(s.primaryContainer, s.primary) : orFallback(s.surfaceContainerHigh, s.surface));
    const QColor border = argbColor(selected ? s.primary : s.outlineVariant);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    // A half-pixel inset puts the 1 px border on whole pixels instead of blurring it across two.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

void ClipCard::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // Each resize re-tests the width, using scale 1 until a model is set.
    arrangeTimeRow(narrowAt(width(), m_hasModel ? m_model.scale : 1.0));
}

void ClipCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    // A press only records the start point; whether it selects or drags is decided in move and
    // release.
    m_pressed = true;
    m_dragging = false;
    m_pressPos = event->position().toPoint();
    event->accept();
}

void ClipCard::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed) return;
    // The left button is no longer held. A drag in progress ends with false; a press that never
    // dragged ends without selecting.
    if (!(event->buttons() & Qt::LeftButton)) {
        // The release went elsewhere (a dialog opened): the drag is over.
        m_pressed = false;
        if (m_dragging) {
            m_dragging = false;
            emit dragFinished(clipId(), event->globalPosition().toPoint(), false);
        }
        return;
    }
    if (!m_dragging) {
        // While exporting, a held press never becomes a drag, and its release still selects.
        if (m_model.exporting) return;  // no reordering while an export runs
        if (!passedDragStartDistance(m_pressPos, event->position().toPoint())) return;
        m_dragging = true;
        emit dragStarted(clipId(), event->globalPosition().toPoint(), m_pressPos);
    }
    emit dragMoved(clipId(), event->globalPosition().toPoint());
}

void ClipCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed || event->button() != Qt::LeftButton) return;
    m_pressed = false;
    if (m_dragging) {
        m_dragging = false;
        // true marks a drag ended by a real release, unlike the abandoned case in mouseMoveEvent.
        emit dragFinished(clipId(), event->globalPosition().toPoint(), true);
        return;
    }
    // A press and release without passing the drag distance selects the clip.
    if (m_actions->select) m_actions->select(clipId());
}

}  // namespace pellorin
