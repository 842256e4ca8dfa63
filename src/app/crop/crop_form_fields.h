#pragma once

#include <functional>
#include <optional>

#include <QSizeF>
#include <QValidator>
#include <QWidget>

#include "models/clip_item.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace pellorin {

class MaxIntValidator;

// Puts `text` into `field` unless it shows it already; the caret goes to the
// end with nothing selected.
void setFieldText(QLineEdit* field, const QString& text);

// Up to three digits, then optionally "." or "," and up to three digits; an
// edit that leaves anything else is refused and the field keeps its text.
class FrameRateValidator : public QValidator {
    Q_OBJECT
public:
    explicit FrameRateValidator(QObject* parent = nullptr) : QValidator(parent) {}
    State validate(QString& input, int& pos) const override;
};

// A label above a single-line field with a suffix, and a help line under it.
class LabelledField : public QWidget {
    Q_OBJECT
public:
    LabelledField(const QString& label, const QString& helpText, const QString& suffix, QWidget* parent = nullptr);
    QLineEdit* lineEdit() const { return m_edit; }
    QLabel* helpLabel() const { return m_help; }
    void setHelpText(const QString& text);

private:
    QLineEdit* m_edit = nullptr;
    QLabel* m_help = nullptr;
};

// An integer field bound to a stored value: while it has the focus it keeps
// what the user typed; otherwise (and as soon as it loses the focus) it shows
// the stored value. Edits pass digits
// only, and no number above the maximum when there is one.
class SynchronizedIntegerTextFormField : public LabelledField {
    Q_OBJECT
public:
    SynchronizedIntegerTextFormField(const QString& label, const QString& suffix, int value,
                                     std::optional<qint64> maximum, QWidget* parent = nullptr);

    // The value of a rebuild; ignored while the field has the focus.
    void setValue(int value);
    // The maximum, and its "Max N" help line (none without a maximum).
    void setMaximum(std::optional<qint64> maximum);
    std::optional<qint64> maximum() const { return m_maximum; }

signals:
    // The raw text of every user edit.
    void edited(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MaxIntValidator* m_validator = nullptr;
    std::optional<qint64> m_maximum;
    int m_value = 0;
};

// A row that reports a left click released on it (children that do not take
// the click pass it on).
class ClickableRow : public QWidget {
    Q_OBJECT
public:
    explicit ClickableRow(std::function<void()> clicked, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_clicked;
};

// A compact check box and its label in a row only as wide as its content. A
// click anywhere on the row asks for the opposite of the shown state; a click
// on the box passes the box's new state.
class CompactCheckbox : public QWidget {
    Q_OBJECT
public:
    CompactCheckbox(const QString& label, bool checked, std::function<void(bool)> changed, QWidget* parent = nullptr);
    void setChecked(bool checked);
    bool isChecked() const;
    QCheckBox* box() const { return m_box; }
    QLabel* label() const { return m_label; }
    // Whether a click on the row away from the box toggles (on by default).
    void setRowClickable(bool clickable) { m_rowClickable = clickable; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QCheckBox* m_box = nullptr;
    QLabel* m_label = nullptr;
    std::function<void(bool)> m_changed;
    bool m_rowClickable = true;
};

CompactCheckbox* buildCompactCheckbox(const QString& label, std::function<void(bool)> changed, bool state,
                                      QWidget* parent = nullptr);

// ---- The aspect-ratio controls of the standard crop.

// The four crop values set to 0.
ClipTransformSettings resetCropValues(const ClipTransformSettings& transform);
// A choice in the ratio list: into custom from another mode the terms become
// 16 and 9; the crop values are zeroed.
ClipTransformSettings withCropAspectRatioMode(const ClipTransformSettings& transform, CropAspectRatioMode mode);
// A term field's text: none when it does not read as a number; otherwise the
// term (kept within 1..999) and zeroed crop values.
std::optional<ClipTransformSettings> withCustomAspectTerm(const ClipTransformSettings& transform, bool widthTerm,
                                                          const QString& text);

class CropAspectRatioControls : public QWidget {
    Q_OBJECT
public:
    CropAspectRatioControls(const ClipTransformSettings& transform,
                            std::function<void(const ClipTransformSettings&)> changed, QWidget* parent = nullptr);

    // A rebuild: the list shows the mode; a term field without the focus
    // shows a term that changed since the last rebuild.
    void setTransform(const ClipTransformSettings& transform);

    QComboBox* modeList() const { return m_mode; }
    QLineEdit* widthField() const;
    QLineEdit* heightField() const;
    QWidget* customTerms() const { return m_terms; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ClipTransformSettings m_transform;
    std::function<void(const ClipTransformSettings&)> m_changed;
    QComboBox* m_mode = nullptr;
    QWidget* m_terms = nullptr;
    LabelledField* m_width = nullptr;
    LabelledField* m_height = nullptr;
};

// ---- The output-resolution override's dimensions.

// A pair of dimensions from one of them, keeping `ratio` and 16..8192.
QSize lockedOutputFromWidth(double width, double ratio);
QSize lockedOutputFromHeight(double height, double ratio);
// default width / default height, or 9/16 when either is not above 0.
double outputAspectRatio(const QSizeF& defaultSize);

class OutputResolutionControls : public QWidget {
    Q_OBJECT
public:
    OutputResolutionControls(const ClipTransformSettings& transform, const QSizeF& defaultSize,
                             std::function<void(const ClipTransformSettings&)> changed, QWidget* parent = nullptr);
    ~OutputResolutionControls() override;

    // A rebuild: fields without the focus show the stored size.
    void setTransform(const ClipTransformSettings& transform, const QSizeF& defaultSize);

    int effectiveWidth() const;
    int effectiveHeight() const;

    void applyWidth(const QString& text);
    void applyHeight(const QString& text);
    void setAspectLocked(bool locked);
    void syncControllers(bool force = false);

    QLineEdit* widthField() const;
    QLineEdit* heightField() const;
    CompactCheckbox* lockBox() const { return m_lock; }
    // The lock's row and its "Max 8192 px" note.
    QWidget* lockRow() const { return m_lockRow; }
    QLabel* maxLabel() const { return m_maxLabel; }

private:
    void normalizeOnBlur();

    ClipTransformSettings m_transform;
    QSizeF m_defaultSize;
    std::function<void(const ClipTransformSettings&)> m_changed;
    LabelledField* m_width = nullptr;
    LabelledField* m_height = nullptr;
    CompactCheckbox* m_lock = nullptr;
    QWidget* m_lockRow = nullptr;
    QLabel* m_maxLabel = nullptr;
    QMetaObject::Connection m_focusConnection;
};

}  // namespace pellorin
