#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QWidget>

#include "app/widgets/overlay_dialog.h"

class QLabel;
class QLineEdit;
class QSlider;

namespace pellorin {

// The preview box of the custom colour dialog: the colour with its
// hexadecimal text, black on light colours and white on dark ones.
class ColorPreviewBox : public QWidget {
    Q_OBJECT
public:
    ColorPreviewBox(quint32 outline, double textScale, QWidget* parent = nullptr);
    void setColor(quint32 rgb);
    quint32 color() const { return m_color; }
    QString text() const;
    QColor textColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    quint32 m_color = 0xFF000000;
    quint32 m_outline;
    double m_textScale;
};

// The content of the custom colour dialog: a preview and a slider with a
// number field for red, green and blue.
class CustomColorPanel : public QWidget {
    Q_OBJECT
public:
    enum Channel { red, green, blue };

    static const QString kRangeError;

    CustomColorPanel(quint32 current, const DialogLook& look, QWidget* parent = nullptr);

    QLineEdit* field(Channel channel) const { return m_fields[channel]; }
    QSlider* slider(Channel channel) const { return m_sliders[channel]; }
    int value(Channel channel) const { return m_values[channel]; }
    // The opaque colour of the three current values.
    quint32 color() const;
    QString errorText() const { return m_error; }
    ColorPreviewBox* preview() const { return m_preview; }

    // The colour the three fields spell, or nothing (and the error line
    // says why) when any is empty or outside 0..255.
    std::optional<quint32> chosenColor();

private:
    void setError(const QString& error);
    void refresh();

    std::array<int, 3> m_values{};
    std::array<QLineEdit*, 3> m_fields{};
    std::array<QSlider*, 3> m_sliders{};
    ColorPreviewBox* m_preview = nullptr;
    QLabel* m_errorLabel = nullptr;
    QWidget* m_errorSpace = nullptr;
    QString m_error;
};

// Opens the dialog titled "Custom <label> color" over `anchor`'s window.
// `done` runs once, bound to `context`, with the chosen opaque colour, or
// nothing when the dialog was cancelled or dismissed. Returns the open
// dialog.
OverlayDialog* pickCustomRgbColor(QWidget* anchor, quint32 current, const QString& label, QObject* context,
                                  std::function<void(std::optional<quint32>)> done,
                                  const DialogLook& look = currentDialogLook());

}  // namespace pellorin
