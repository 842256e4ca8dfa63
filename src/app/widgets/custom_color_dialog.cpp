/*
 * Builds the custom RGB colour picker: a preview box, three slider-and-field rows and an error
 * line, wrapped in an overlay dialog by pickCustomRgbColor. The panel keeps the three channel
 * values in m_values. A slider move or a valid field edit updates that value, clears the error and
 * calls refresh, which sets the sliders under signal blockers and repaints the preview. Invalid
 * field text leaves the stored value as it was until chosenColor rereads all three fields on the
 * Use color click and shows the range error if any fails. The dialog's finished signal hands the
 * stored result, or nothing, to the caller's callback.
 */
#include "app/widgets/custom_color_dialog.h"

#include <cmath>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "app/theme/icons.h"
#include "app/theme/theme_style.h"
#include "app/widgets/max_int_validator.h"

namespace pellorin {

namespace {

// Tint of each channel's slider, in red, green, blue order like m_values; only the low three bytes
// are used when the stylesheet is built.
constexpr std::array<quint32, 3> kChannelColors{0xFFD65050, 0xFF4C9A64, 0xFF4F7FD8};
// Visible and accessible names, indexed like m_values.
const std::array<QString, 3> kChannelNames{QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")};
// Prefixes of the slider and field object names, indexed like m_values.
const std::array<QString, 3> kChannelKeys{QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue")};

// A whole number 0..255 read from a field, or nothing.
std::optional<int> channelValue(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // For example, " 42 " gives 42, while "256", "-1" or an empty field give nothing.
    if (!ok || text.trimmed().isEmpty() || v < 0 || v > 255) return std::nullopt;
    return v;
}

}  // namespace

const QString CustomColorPanel::kRangeError = QStringLiteral("Enter red, green, and blue values from 0 to 255.");

ColorPreviewBox::ColorPreviewBox(quint32 outline, double textScale, QWidget* parent)
    : QWidget(parent), m_outline(outline), m_textScale(textScale)
{
    setFixedHeight(72);
    setMinimumWidth(120);
}

void ColorPreviewBox::setColor(quint32 rgb)
{
    // The top byte is forced opaque whatever the caller passes, so 0x00123456 is stored as
    // 0xFF123456.
    m_color = 0xFF000000u | (rgb & 0xFFFFFFu);
    update();
}

QString ColorPreviewBox::text() const
{
    return formatColorValue(m_color);
}

QColor ColorPreviewBox::textColor() const
{
    // Colours whose luminance is above 0.45 get black text, and the rest get white.
    return relativeLuminance(m_color) > 0.45 ? Qt::black : Qt::white;
}

void ColorPreviewBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(argbColor(m_outline), 1));
    p.setBrush(argbColor(m_color));
    // The half-pixel inset keeps the 1-pixel outline on whole pixels inside the widget instead of
    // half clipped at its edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.setPen(textColor());
    p.setFont(scaledFont(font(), 14, m_textScale, QFont::Bold));
    p.drawText(rect(), Qt::AlignCenter, text());
}

CustomColorPanel::CustomColorPanel(quint32 current, const DialogLook& look, QWidget* parent) : QWidget(parent)
{
    // Splits `current` into its three 0..255 channels and ignores its alpha byte, so 0xFF336699
    // gives 51, 102 and 153.
    m_values = {int((current >> 16) & 0xFF), int((current >> 8) & 0xFF), int(current & 0xFF)};
    const auto& scheme = look.theme.scheme;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_preview = new ColorPreviewBox(scheme.outline, look.textScale, this);
    m_preview->setObjectName(QStringLiteral("colorPreview"));
    layout->addWidget(m_preview);
    layout->addSpacing(14);

    auto* rows = new QGridLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setHorizontalSpacing(0);
    rows->setVerticalSpacing(4);
    // Column 0 holds the name, column 1 the stretching slider, column 2 an 8-pixel gap and column
    // 3 the number field.
    rows->setColumnMinimumWidth(0, 46);
    rows->setColumnStretch(1, 1);
    rows->setColumnMinimumWidth(2, 8);
    for (int c = 0; c < 3; ++c) {
        auto* name = new QLabel(kChannelNames[size_t(c)], this);
        name->setMinimumWidth(46);
        rows->addWidget(name, c, 0);

        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(kChannelKeys[size_t(c)] + QStringLiteral("Slider"));
        slider->setRange(0, 255);
        slider->setSingleStep(1);
        slider->setPageStep(16);
        slider->setAccessibleName(kChannelNames[size_t(c)]);
        // Turns the channel tint into a CSS rgba() colour, which then fills both the covered part
        // of the groove and the handle.
        const QString channelColor = QStringLiteral("rgba(%1, %2, %3, 255)")
                                         .arg((kChannelColors[size_t(c)] >> 16) & 0xFF)
                                         .arg((kChannelColors[size_t(c)] >> 8) & 0xFF)
                                         .arg(kChannelColors[size_t(c)] & 0xFF);
        slider->setStyleSheet(QStringLiteral("QSlider::sub-page:horizontal { background: %1; } "
                                             "QSlider::handle:horizontal { background: %1; }")
                                  .arg(channelColor));
        rows->addWidget(slider, c, 1);

        auto* field = new QLineEdit(this);
        field->setObjectName(kChannelKeys[size_t(c)] + QStringLiteral("Field"));
        // 66 pixels, widened with the text scale so three digits stay visible.
        field->setFixedWidth(int(std::lround(66 * std::max(1.0, look.textScale))));
        field->setMaxLength(3);
        field->setInputMethodHints(Qt::ImhDigitsOnly);
        // The field text is still checked by channelValue on each edit and again in chosenColor,
        // where an empty field is caught.
        field->setValidator(new MaxIntValidator(255, field));
        field->setAccessibleName(kChannelNames[size_t(c)]);
        rows->addWidget(field, c, 3);

        m_sliders[size_t(c)] = slider;
        m_fields[size_t(c)] = field;

        // The slider mirrors its value into the field with the cursor at the end, clears any error
        // and refreshes. refresh's blockers keep its own setValue calls from re-entering here.
        connect(slider, &QSlider::valueChanged, this, [this, c](int v) {
            // Programmatic updates run under a blocker; this is the user's move.
            m_values[size_t(c)] = std::clamp(v, 0, 255);
            QLineEdit* f = m_fields[size_t(c)];
            f->setText(QString::number(m_values[size_t(c)]));
            f->setCursorPosition(int(f->text().size()));
            setError(QString());
            refresh();
        });
        // textEdited fires only for typing, not for setText, so the slider handler's writes never
        // loop back here. Empty or out-of-range text leaves m_values and the error line unchanged.
        connect(field, &QLineEdit::textEdited, this, [this, c](const QString& text) {
            if (const auto v = channelValue(text)) {
                m_values[size_t(c)] = *v;
                setError(QString());
                refresh();
            }
        });
    }
    layout->addLayout(rows);

    m_errorSpace = new QWidget(this);
    m_errorSpace->setFixedHeight(8);
    layout->addWidget(m_errorSpace);
    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("colorError"));
    m_errorLabel->setWordWrap(true);
    QPalette errorPalette = m_errorLabel->palette();
    errorPalette.setColor(QPalette::WindowText, argbColor(scheme.error));
    m_errorLabel->setPalette(errorPalette);
    m_errorLabel->setStyleSheet(QStringLiteral("color: %1;").arg(argbColor(scheme.error).name()));
    layout->addWidget(m_errorLabel);

    // The fields get their initial text without emitting textEdited; then the error line is hidden
    // and the sliders and preview take the initial values.
    for (int c = 0; c < 3; ++c) m_fields[size_t(c)]->setText(QString::number(m_values[size_t(c)]));
    setError(QString());
    refresh();
}

quint32 CustomColorPanel::color() const
{
    // Packs the values as opaque ARGB, so 51, 102 and 153 give 0xFF336699.
    return 0xFF000000u + quint32(m_values[0]) * 65536u + quint32(m_values[1]) * 256u + quint32(m_values[2]);
}

std::optional<quint32> CustomColorPanel::chosenColor()
{
    // Reads the fields rather than m_values, so text that never parsed is rejected here instead of
    // the last valid value being used silently.
    std::array<int, 3> v{};
    for (int c = 0; c < 3; ++c) {
        const auto value = channelValue(m_fields[size_t(c)]->text());
        if (!value) {
            // The first failing channel stops the read and shows the range error.
            setError(kRangeError);
            return std::nullopt;
        }
        v[size_t(c)] = *value;
    }
    return 0xFF000000u + quint32(v[0]) * 65536u + quint32(v[1]) * 256u + quint32(v[2]);
}

void CustomColorPanel::setError(const QString& error)
{
    m_error = error;
    m_errorLabel->setText(error);
    // The label and its 8-pixel spacer hide together, so no gap is left when there is no error.
    m_errorLabel->setVisible(!error.isEmpty());
    m_errorSpace->setVisible(!error.isEmpty());
}

void CustomColorPanel::refresh()
{
    for (int c = 0; c < 3; ++c) {
        // Without the blocker, setValue would emit valueChanged and rewrite the field the user is
        // typing in.
        QSignalBlocker blocker(m_sliders[size_t(c)]);
        m_sliders[size_t(c)]->setValue(m_values[size_t(c)]);
    }
    m_preview->setColor(color());
}

OverlayDialog* pickCustomRgbColor(QWidget* anchor, quint32 current, const QString& label, QObject* context,
                                  std::function<void(std::optional<quint32>)> done, const DialogLook& look)
{
    auto* dialog = new OverlayDialog(anchor, look);
    dialog->setTitle(QStringLiteral("Custom ") + label + QStringLiteral(" color"));
    auto* panel = new CustomColorPanel(current, look);
    panel->setMinimumWidth(360);
    dialog->setContent(panel);
    dialog->addAction(QStringLiteral("Cancel"), ButtonVariant::text, OverlayDialog::Rejected);
    auto* use = dialog->addButton(QStringLiteral("Use color"), ButtonVariant::filled,
                                  glyphIcon(Glyph::check, argbColor(look.theme.scheme.onPrimary)));
    use->setObjectName(QStringLiteral("useColorButton"));
    // The shared result outlives both lambdas. It stays empty unless Use color succeeded, so
    // Cancel or a dismissal reports nothing.
    auto result = std::make_shared<std::optional<quint32>>();
    QObject::connect(use, &QPushButton::clicked, dialog, [dialog, panel, result] {
        // When a field is invalid, chosenColor shows the error and the dialog stays open.
        if (const auto chosen = panel->chosenColor()) {
            *result = chosen;
            dialog->accept();
        }
    });
    // With a context, the callback is bound to it and so does not run once that context is gone;
    // otherwise the dialog itself is the receiver.
    QObject::connect(dialog, &OverlayDialog::finished, context ? context : dialog, [result, done = std::move(done)](int) {
        if (done) done(*result);
    });
    dialog->open();
    return dialog;
}

}  // namespace pellorin
