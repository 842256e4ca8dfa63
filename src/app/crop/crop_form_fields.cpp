/*
 * Builds the form widgets of the clip settings dialog: labelled line edits, an integer field kept
 * in step with a stored value, clickable rows and compact checkboxes, the crop aspect-ratio picker
 * and the output-resolution editor. Each composite control keeps its own copy of
 * ClipTransformSettings, turns a user edit into a new transform with copyWith and passes it to its
 * `changed` callback; the owner pushes values back through setTransform. Text the code writes goes
 * through setFieldText with the field's signals blocked, so it is never taken for typing. A field
 * that has focus is not overwritten until focus leaves it, so the user's partial input stays on
 * screen while the stored value may already be clamped or refitted.
 */
#include "app/crop/crop_form_fields.h"

#include <cmath>
#include <limits>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "app/crop/crop_logic.h"
#include "app/widgets/max_int_validator.h"
#include "models/crop_geometry.h"

namespace pellorin {

namespace {

constexpr int kMaxOutput = ClipTransformSettings::maxOutputSize;
constexpr int kMinOutput = ClipTransformSettings::minOutputSize;

// Every output side the user types or derives passes through this before it is stored, so both
// sides stay within the range boundedOutputResolutionDimension allows.
int bounded(double v)
{
    return boundedOutputResolutionDimension(v);
}

int roundToInt(double v)
{
    // NaN or infinity gives 0. Other values are clamped to ±1e9 before rounding, so the int
    // conversion cannot overflow even when a ratio is tiny or huge.
    if (!std::isfinite(v)) return 0;
    return int(std::round(std::clamp(v, -1e9, 1e9)));
}

std::optional<long long> readInteger(const QString& text)
{
    bool ok = false;
    // An empty field or one holding only a sign fails to parse, and callers then leave the
    // transform unchanged.
    const long long v = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

// What a dimension field shows: the side as the export writes it.
QString shownSide(int side)
{
    // Passes the side through crop::encodableOutputSide, so a stored side can show as a different
    // number than the one kept in the transform.
    return QString::number(crop::encodableOutputSide(side));
}

}  // namespace

void setFieldText(QLineEdit* field, const QString& text)
{
    // Returning early when the text already matches keeps the user's cursor and selection.
    // Blocking the field's signals keeps its text-change signals from firing for text the code
    // writes itself.
    if (!field || field->text() == text) return;
    QSignalBlocker blocker(field);
    field->setText(text);
    field->setCursorPosition(int(text.size()));
    field->deselect();
}

QValidator::State FrameRateValidator::validate(QString& input, int&) const
{
    // Allows up to three digits, then an optional dot or comma with up to three decimals. "29,97"
    // and "60." pass, "1000" and "1.2345" are Invalid, and the empty field counts as Acceptable.
    static const QRegularExpression pattern(QStringLiteral("^\\d{0,3}([.,]\\d{0,3})?$"));
    if (input.isEmpty()) return Acceptable;
    return pattern.match(input).hasMatch() ? Acceptable : Invalid;
}

// ---- LabelledField

LabelledField::LabelledField(const QString& label, const QString& helpText, const QString& suffix, QWidget* parent)
    : QWidget(parent)
{
    // A small caption above, the edit with an optional unit label beside it, and a help line below
    // that is shown only while it has text.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    auto* title = new QLabel(label, this);
    title->setProperty("role", QStringLiteral("help"));
    layout->addWidget(title);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    m_edit = new QLineEdit(this);
    m_edit->setAccessibleName(label);
    m_edit->setInputMethodHints(Qt::ImhDigitsOnly);
    row->addWidget(m_edit, 1);
    if (!suffix.isEmpty()) {
        auto* unit = new QLabel(suffix, this);
        unit->setProperty("role", QStringLiteral("help"));
        row->addWidget(unit);
    }
    layout->addLayout(row);
    m_help = new QLabel(helpText, this);
    m_help->setProperty("role", QStringLiteral("help"));
    // Plain text, so a help string is never read as rich text.
    m_help->setTextFormat(Qt::PlainText);
    m_help->setVisible(!helpText.isEmpty());
    layout->addWidget(m_help);
}

void LabelledField::setHelpText(const QString& text)
{
    if (m_help->text() != text) m_help->setText(text);
    m_help->setVisible(!text.isEmpty());
}

// ---- SynchronizedIntegerTextFormField

SynchronizedIntegerTextFormField::SynchronizedIntegerTextFormField(const QString& label, const QString& suffix, int value,
                                                                   std::optional<qint64> maximum, QWidget* parent)
    : LabelledField(label, QString(), suffix, parent)
{
    // Placeholder with no real limit. setMaximum below installs the validator that is actually
    // used whenever a maximum is given.
    m_validator = new MaxIntValidator(std::numeric_limits<qint64>::max(), this);
    lineEdit()->setValidator(m_validator);
    setMaximum(maximum);
    m_value = value;
    // m_value is the stored number. The text is only a view of it, which setValue and the
    // focus-out filter bring back in line.
    setFieldText(lineEdit(), QString::number(value));
    lineEdit()->installEventFilter(this);
    // textEdited fires only for user edits, not for setFieldText, so written values never loop
    // back as edits.
    connect(lineEdit(), &QLineEdit::textEdited, this, &SynchronizedIntegerTextFormField::edited);
}

void SynchronizedIntegerTextFormField::setValue(int value)
{
    m_value = value;
    // While the user is typing, only the stored value changes. The text catches up at focus-out.
    if (lineEdit()->hasFocus()) return;
    setFieldText(lineEdit(), QString::number(value));
}

bool SynchronizedIntegerTextFormField::eventFilter(QObject* watched, QEvent* event)
{
    // A value the rules clamped or refitted while the user typed shows once
    // the field is left.
    if (watched == lineEdit() && event->type() == QEvent::FocusOut) setFieldText(lineEdit(), QString::number(m_value));
    return LabelledField::eventFilter(watched, event);
}

void SynchronizedIntegerTextFormField::setMaximum(std::optional<qint64> maximum)
{
    // Skips the work when nothing changed. At construction with no maximum this also leaves the
    // help text empty.
    if (maximum == m_maximum && lineEdit()->validator()) return;
    m_maximum = maximum;
    // The validator is replaced, not changed, so the field sees the new rule.
    auto* next = new MaxIntValidator(maximum.value_or(std::numeric_limits<qint64>::max()), this);
    lineEdit()->setValidator(next);
    if (m_validator) m_validator->deleteLater();
    m_validator = next;
    // With a maximum of 4000 the help line reads "Max 4000". With none it is hidden.
    setHelpText(maximum ? QStringLiteral("Max ") + QString::number(*maximum) : QString());
}

// ---- ClickableRow

ClickableRow::ClickableRow(std::function<void()> clicked, QWidget* parent)
    : QWidget(parent), m_clicked(std::move(clicked))
{
    setCursor(Qt::PointingHandCursor);
}

void ClickableRow::mouseReleaseEvent(QMouseEvent* event)
{
    // Fires only for a left-button release still inside the row, so dragging off the row cancels
    // the click. Other releases go to the base class.
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && m_clicked) {
        m_clicked();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// ---- CompactCheckbox

CompactCheckbox::CompactCheckbox(const QString& label, bool checked, std::function<void(bool)> changed, QWidget* parent)
    : QWidget(parent), m_changed(std::move(changed))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(4);
    m_box = new QCheckBox(this);
    m_box->setAccessibleName(label);
    m_box->setChecked(checked);
    layout->addWidget(m_box);
    m_label = new QLabel(label, this);
    m_label->setTextFormat(Qt::PlainText);
    // The label may shrink when the row is narrow.
    m_label->setMinimumWidth(std::min(40, m_label->sizeHint().width()));
    layout->addWidget(m_label, 1);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // clicked is emitted for user toggles only, and setChecked below blocks signals as well, so
    // code-driven state changes never call m_changed.
    connect(m_box, &QCheckBox::clicked, this, [this](bool on) {
        if (m_changed) m_changed(on);
    });
}

void CompactCheckbox::setChecked(bool checked)
{
    // Blocked, so owners can reflect the stored state without triggering their own change handler.
    QSignalBlocker blocker(m_box);
    m_box->setChecked(checked);
}

bool CompactCheckbox::isChecked() const
{
    return m_box->isChecked();
}

void CompactCheckbox::mouseReleaseEvent(QMouseEvent* event)
{
    // A row click does not toggle the box itself. It hands the opposite of the current state to
    // m_changed, and the box changes only if the owner calls setChecked, as setAspectLocked does.
    if (m_rowClickable && event->button() == Qt::LeftButton && rect().contains(event->pos()) && m_changed) {
        m_changed(!m_box->isChecked());
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

CompactCheckbox* buildCompactCheckbox(const QString& label, std::function<void(bool)> changed, bool state, QWidget* parent)
{
    return new CompactCheckbox(label, state, std::move(changed), parent);
}

// ---- CropAspectRatioControls

ClipTransformSettings resetCropValues(const ClipTransformSettings& transform)
{
    // Used by every aspect change here, so a new mode or term always starts from an uncropped
    // picture.
    return transform.copyWith({.cropLeft = 0, .cropRight = 0, .cropTop = 0, .cropBottom = 0});
}

ClipTransformSettings withCropAspectRatioMode(const ClipTransformSettings& transform, CropAspectRatioMode mode)
{
    ClipTransformSettings::Patch patch{.cropAspectRatioMode = mode};
    // Entering custom mode from another mode seeds the terms with 16 and 9. Picking custom again
    // while already custom keeps the existing terms but still clears the crop.
    if (mode == CropAspectRatioMode::custom && transform.cropAspectRatioMode() != CropAspectRatioMode::custom) {
        patch.cropAspectRatioWidth = 16;
        patch.cropAspectRatioHeight = 9;
    }
    return resetCropValues(transform.copyWith(patch));
}

std::optional<ClipTransformSettings> withCustomAspectTerm(const ClipTransformSettings& transform, bool widthTerm,
                                                          const QString& text)
{
    const auto v = readInteger(text);
    if (!v) return std::nullopt;
    const int term =
        int(std::clamp<long long>(*v, ClipTransformSettings::minAspectTerm, ClipTransformSettings::maxAspectTerm));
    ClipTransformSettings::Patch patch;
    if (widthTerm) patch.cropAspectRatioWidth = term;
    else patch.cropAspectRatioHeight = term;
    return resetCropValues(transform.copyWith(patch));
}

CropAspectRatioControls::CropAspectRatioControls(const ClipTransformSettings& transform,
                                                 std::function<void(const ClipTransformSettings&)> changed,
                                                 QWidget* parent)
    : QWidget(parent), m_transform(transform), m_changed(std::move(changed))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* title = new QLabel(QStringLiteral("Standard crop aspect ratio"), this);
    title->setProperty("role", QStringLiteral("help"));
    layout->addWidget(title);
    m_mode = new QComboBox(this);
    m_mode->setAccessibleName(QStringLiteral("Standard crop aspect ratio"));
    // The combo item order follows enumEntries<CropAspectRatioMode>, and the item data and the
    // activated index are both that entry's index.
    static const char* const labels[] = {"Unlocked", "16:9", "9:16", "4:3", "3:2", "1:1", "21:9", "2.35:1", "Custom"};
    for (size_t i = 0; i < enumEntries<CropAspectRatioMode>().size(); ++i)
        m_mode->addItem(QString::fromLatin1(labels[i]), int(i));
    m_mode->setMaxVisibleItems(9);
    layout->addWidget(m_mode);
    // activated is emitted only for user choices, so setTransform's programmatic index changes do
    // not produce an edit.
    connect(m_mode, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;
        const auto mode = enumEntries<CropAspectRatioMode>()[size_t(index)].value;
        if (m_changed) m_changed(withCropAspectRatioMode(m_transform, mode));
    });

    m_terms = new QWidget(this);
    auto* row = new QHBoxLayout(m_terms);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_width = new LabelledField(QStringLiteral("Ratio width"), QStringLiteral("1-999"), QString(), m_terms);
    m_height = new LabelledField(QStringLiteral("Ratio height"), QStringLiteral("1-999"), QString(), m_terms);
    // Both term fields get a validator capped at maxAspectTerm, and their focus-out goes through
    // this object's eventFilter.
    for (LabelledField* field : {m_width, m_height}) {
        field->lineEdit()->setValidator(new MaxIntValidator(ClipTransformSettings::maxAspectTerm, field));
        field->lineEdit()->installEventFilter(this);
        row->addWidget(field, 1);
    }
    layout->addWidget(m_terms);
    setFieldText(m_width->lineEdit(), QString::number(transform.cropAspectRatioWidth()));
    setFieldText(m_height->lineEdit(), QString::number(transform.cropAspectRatioHeight()));
    connect(m_width->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        // m_transform is not updated here. The owner's new transform arrives through setTransform.
        if (const auto next = withCustomAspectTerm(m_transform, true, text); next && m_changed) m_changed(*next);
    });
    connect(m_height->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        if (const auto next = withCustomAspectTerm(m_transform, false, text); next && m_changed) m_changed(*next);
    });
    m_mode->setCurrentIndex(int(enumIndex(transform.cropAspectRatioMode())));
    m_terms->setVisible(transform.cropAspectRatioMode() == CropAspectRatioMode::custom);
}

QLineEdit* CropAspectRatioControls::widthField() const
{
    return m_width->lineEdit();
}
QLineEdit* CropAspectRatioControls::heightField() const
{
    return m_height->lineEdit();
}

void CropAspectRatioControls::setTransform(const ClipTransformSettings& transform)
{
    // The previous transform is kept so a term field is rewritten only when that term actually
    // changed and is not being typed into.
    const ClipTransformSettings previous = m_transform;
    m_transform = transform;
    const int index = int(enumIndex(transform.cropAspectRatioMode()));
    if (m_mode->currentIndex() != index) {
        QSignalBlocker blocker(m_mode);
        m_mode->setCurrentIndex(index);
    }
    const bool custom = transform.cropAspectRatioMode() == CropAspectRatioMode::custom;
    // Compared with isVisibleTo, so the check works even while the dialog itself is hidden.
    if (m_terms->isVisibleTo(this) != custom) m_terms->setVisible(custom);
    if (!widthField()->hasFocus() && transform.cropAspectRatioWidth() != previous.cropAspectRatioWidth())
        setFieldText(widthField(), QString::number(transform.cropAspectRatioWidth()));
    if (!heightField()->hasFocus() && transform.cropAspectRatioHeight() != previous.cropAspectRatioHeight())
        setFieldText(heightField(), QString::number(transform.cropAspectRatioHeight()));
}

bool CropAspectRatioControls::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving a term field shows the stored term, so a 0 typed (stored as 1)
    // or a cleared field does not stay on screen.
    if (event->type() == QEvent::FocusOut) {
        if (watched == widthField()) setFieldText(widthField(), QString::number(m_transform.cropAspectRatioWidth()));
        if (watched == heightField()) setFieldText(heightField(), QString::number(m_transform.cropAspectRatioHeight()));
    }
    return QWidget::eventFilter(watched, event);
}

// ---- OutputResolutionControls

double outputAspectRatio(const QSizeF& defaultSize)
{
    if (defaultSize.width() > 0 && defaultSize.height() > 0) return defaultSize.width() / defaultSize.height();
    // Without a usable default size, falls back to a fixed width-over-height ratio of 0.5625.
    return 0.5625;
}

QSize lockedOutputFromWidth(double width, double ratio)
{
    int w = bounded(width);
    int h = roundToInt(w / ratio);
    if (h > kMaxOutput) {
        w = roundToInt(ratio * kMaxOutput);
        h = kMaxOutput;
    }
    if (h < kMinOutput) {
        w = roundToInt(ratio * kMinOutput);
        h = kMinOutput;
    }
    return {bounded(w), bounded(h)};
}

// Mirror of lockedOutputFromWidth: the width is derived from the height, and when it falls out of
// range the width is pinned and the height recomputed.
QSize lockedOutputFromHeight(double height, double ratio)
{
    int h = bounded(height);
    int w = roundToInt(h * ratio);
    if (w > kMaxOutput) {
        h = roundToInt(kMaxOutput / ratio);
        w = kMaxOutput;
    }
    if (w < kMinOutput) {
        h = roundToInt(kMinOutput / ratio);
        w = kMinOutput;
    }
    return {bounded(w), bounded(h)};
}

OutputResolutionControls::OutputResolutionControls(const ClipTransformSettings& transform, const QSizeF& defaultSize,
                                                   std::function<void(const ClipTransformSettings&)> changed,
                                                   QWidget* parent)
    : QWidget(parent), m_transform(transform), m_defaultSize(defaultSize), m_changed(std::move(changed))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    m_width = new LabelledField(QStringLiteral("Width"), QStringLiteral("16-8192"), QStringLiteral("px"), this);
    m_height = new LabelledField(QStringLiteral("Height"), QStringLiteral("16-8192"), QStringLiteral("px"), this);
    for (LabelledField* field : {m_width, m_height}) {
        field->lineEdit()->setValidator(new MaxIntValidator(kMaxOutput, field));
        row->addWidget(field, 1);
    }
    layout->addLayout(row);

    // A click anywhere on the lock's row toggles the lock.
    m_lockRow = new ClickableRow([this] { setAspectLocked(!m_transform.outputResolutionAspectLocked()); }, this);
    auto* lockRow = new QHBoxLayout(m_lockRow);
    lockRow->setContentsMargins(0, 0, 0, 0);
    m_lock = buildCompactCheckbox(
        QStringLiteral("Lock aspect ratio"), [this](bool on) { setAspectLocked(on); },
        transform.outputResolutionAspectLocked(), m_lockRow);
    lockRow->addWidget(m_lock);
    lockRow->addStretch(1);
    m_maxLabel = new QLabel(QStringLiteral("Max 8192 px"), m_lockRow);
    m_maxLabel->setProperty("role", QStringLiteral("help"));
    lockRow->addWidget(m_maxLabel);
    layout->addWidget(m_lockRow);

    connect(widthField(), &QLineEdit::textEdited, this, &OutputResolutionControls::applyWidth);
    connect(heightField(), &QLineEdit::textEdited, this, &OutputResolutionControls::applyHeight);
    // Listens to application-wide focus changes, so values are normalised whenever focus leaves
    // both fields, wherever it goes. The destructor drops this connection.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this] { normalizeOnBlur(); });
    // Forced at construction so both fields show values even if one already has focus.
    syncControllers(true);
}

// The focus listener goes first: the fields' destruction moves the focus.
OutputResolutionControls::~OutputResolutionControls()
{
    disconnect(m_focusConnection);
}

QLineEdit* OutputResolutionControls::widthField() const
{
    return m_width->lineEdit();
}
QLineEdit* OutputResolutionControls::heightField() const
{
    return m_height->lineEdit();
}

int OutputResolutionControls::effectiveWidth() const
{
    // With no stored output width, the default size's width, bounded, stands in.
    return m_transform.outputWidth().value_or(bounded(m_defaultSize.width()));
}

int OutputResolutionControls::effectiveHeight() const
{
    return m_transform.outputHeight().value_or(bounded(m_defaultSize.height()));
}

void OutputResolutionControls::setTransform(const ClipTransformSettings& transform, const QSizeF& defaultSize)
{
    m_transform = transform;
    m_defaultSize = defaultSize;
    m_lock->setChecked(transform.outputResolutionAspectLocked());
    // Not forced, so a field being typed into keeps the user's text.
    syncControllers(false);
}

void OutputResolutionControls::applyWidth(const QString& text)
{
    const auto v = readInteger(text);
    // Unparseable text such as an empty field changes nothing.
    if (!v) return;
    const bool locked = m_transform.outputResolutionAspectLocked();
    const QSize size = locked ? lockedOutputFromWidth(double(*v), outputAspectRatio(m_defaultSize))
                              : QSize(bounded(double(*v)), effectiveHeight());
    m_transform = m_transform.copyWith({.outputWidth = size.width(), .outputHeight = size.height()});
    // Only the other field is rewritten. The field being typed into keeps the raw text until
    // normalizeOnBlur.
    if (locked) setFieldText(heightField(), shownSide(size.height()));
    if (m_changed) m_changed(m_transform);
}

void OutputResolutionControls::applyHeight(const QString& text)
{
    const auto v = readInteger(text);
    if (!v) return;
    const bool locked = m_transform.outputResolutionAspectLocked();
    const QSize size = locked ? lockedOutputFromHeight(double(*v), outputAspectRatio(m_defaultSize))
                              : QSize(effectiveWidth(), bounded(double(*v)));
    m_transform = m_transform.copyWith({.outputWidth = size.width(), .outputHeight = size.height()});
    // When locked, the width field shows the width derived from the typed height.
    if (locked) setFieldText(widthField(), shownSide(size.width()));
    if (m_changed) m_changed(m_transform);
}

void OutputResolutionControls::setAspectLocked(bool locked)
{
    if (locked) {
        // Locking refits the height to the current effective width at the default size's ratio.
        // Unlocking below keeps both stored sides as they are.
        const QSize size = lockedOutputFromWidth(effectiveWidth(), outputAspectRatio(m_defaultSize));
        m_transform = m_transform.copyWith(
            {.outputResolutionAspectLocked = true, .outputWidth = size.width(), .outputHeight = size.height()});
        setFieldText(widthField(), shownSide(size.width()));
        setFieldText(heightField(), shownSide(size.height()));
    } else {
        m_transform = m_transform.copyWith({.outputResolutionAspectLocked = false});
    }
    // Signal-blocked setChecked, so a row click reflects here without calling setAspectLocked
    // again.
    m_lock->setChecked(locked);
    if (m_changed) m_changed(m_transform);
}

void OutputResolutionControls::syncControllers(bool force)
{
    // Unless forced, a focused field is skipped so its in-progress text survives.
    if (force || !widthField()->hasFocus()) setFieldText(widthField(), shownSide(effectiveWidth()));
    if (force || !heightField()->hasFocus()) setFieldText(heightField(), shownSide(effectiveHeight()));
}

void OutputResolutionControls::normalizeOnBlur()
{
    // Runs on every focus change. Once neither field has focus, both show the stored sides as
    // encodable values, replacing anything left half-typed.
    if (!widthField()->hasFocus() && !heightField()->hasFocus()) syncControllers(true);
}

}  // namespace pellorin
