/*
 * Turns a ThemeData and a text scale into the application's Qt look: a palette, a body font, a
 * long style sheet and a Fusion-based proxy style that paints check boxes and down arrows from the
 * palette. ApplicationTheme::apply is the entry point. It keeps the last theme and scale in one
 * process-wide State, skips work when neither changed, and feeds the current getters. The style
 * sheet's drop-down arrow has to be an image file, so glyphImage draws the glyph and writes it to
 * a temporary directory. It uses a small PNG encoder built from CRC-32, Adler-32 and stored zlib
 * blocks.
 */
#include "app/theme/theme_style.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTemporaryDir>

#include "app/theme/icons.h"

namespace pellorin {

namespace {

// Rounds to whole pixels and clamps below at zero, so padding made negative by subtraction becomes
// "0px": px(-3.2) gives "0px", px(2.5) gives "3px" because lround rounds halves away from zero.
QString px(double value)
{
    return QStringLiteral("%1px").arg(std::max(0L, std::lround(value)));
}

// Alpha is written as the 0–255 integer, not a 0–1 fraction.
QString rgba(const QColor& c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QString rgba(quint32 argb)
{
    return rgba(argbColor(argb));
}

// Opacity is turned into alpha by withOpacity, so 0.38 becomes alpha 97.
QString rgba(quint32 argb, double opacity)
{
    return rgba(withOpacity(argb, opacity));
}

// The CRC-32 that PNG chunks carry, computed over the chunk type and data together.
quint32 crc32(QByteArrayView bytes)
{
    // The 256-entry lookup table is built once, on first call, from the reflected polynomial by
    // eight shift-and-xor steps per entry.
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // Register starts all ones and is inverted at the end, as the CRC-32 standard requires.
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : bytes) c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// PNG and zlib store multi-byte integers most significant byte first.
void appendBigEndian(QByteArray& out, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.append(char((value >> shift) & 0xFF));
}

// Adler-32 trailer of a zlib stream; both sums are reduced modulo 65521 after every byte, so
// neither can overflow 32 bits.
quint32 adler32(QByteArrayView bytes)
{
    quint32 a = 1, b = 0;
    for (const char byte : bytes) {
        a = (a + quint8(byte)) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// A zlib stream of stored (uncompressed) blocks: the image is a few
// kilobytes read back once, and a compressor's state alone is larger.
QByteArray storedZlib(const QByteArray& data)
{
    // Two-byte zlib header announcing deflate data; the stored blocks after it need no real
    // compressor.
    QByteArray out("\x78\x01", 2);
    qsizetype at = 0;
    // A do-while, so empty data still yields one final block of length zero and the stream stays
    // valid.
    do {
        // A stored block holds at most 65535 bytes; larger data is split, e.g. 70000 bytes become
        // a 65535-byte block then a 4465-byte final one.
        const auto length = quint16(std::min<qsizetype>(data.size() - at, 0xFFFF));
        const bool last = at + length == data.size();
        // The block header byte is 1 only on the final block (BFINAL set, type "stored").
        out.append(char(last ? 1 : 0));
        out.append(char(length & 0xFF)).append(char(length >> 8));
        // LEN is followed by NLEN, its one's complement, both little-endian, unlike the big-endian
        // trailer.
        out.append(char(~length & 0xFF)).append(char(quint16(~length) >> 8));
        out.append(data.constData() + at, length);
        at += length;
    } while (at < data.size());
    // The checksum covers the uncompressed bytes, not the block framing.
    appendBigEndian(out, adler32(data));
    return out;
}

// The image as an 8-bit RGBA PNG. Written here rather than through
// QImageWriter, which loads every image format plugin to find a writer,
// a cost the first window would pay for one small arrow.
QByteArray pngBytes(const QImage& source)
{
    // Converting fixes the byte order to R, G, B, A per pixel, which is what colour type 6 in the
    // header expects.
    const QImage image = source.convertToFormat(QImage::Format_RGBA8888);
    QByteArray raw;
    // Each row is one filter byte plus four bytes per pixel.
    raw.reserve((image.width() * 4 + 1) * image.height());
    for (int y = 0; y < image.height(); ++y) {
        raw.append('\0');  // no filter
        raw.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4);
    }
    // A PNG chunk is length, four-letter type, data, then a CRC of type plus data; the length
    // excludes the type and CRC.
    const auto chunk = [](QByteArray& out, const char* type, const QByteArray& data) {
        appendBigEndian(out, quint32(data.size()));
        const QByteArray typed = QByteArray(type, 4) + data;
        out.append(typed);
        appendBigEndian(out, crc32(typed));
    };
    QByteArray header;
    appendBigEndian(header, quint32(image.width()));
    appendBigEndian(header, quint32(image.height()));
    header.append("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", storedZlib(raw));
    chunk(out, "IEND", {});
    return out;
}

// A glyph drawn into a PNG file for style sheet rules that take only images
// (the drop-down arrow); the files live as long as the process.
QString glyphImage(Glyph glyph, quint32 argb, int size)
{
    // Created once per process; QTemporaryDir removes the directory when this static is destroyed
    // at exit.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/pellorin-style-XXXXXX"));
    // An empty path tells the caller to leave the image rule out.
    if (!dir.isValid()) return QString();
    // The name encodes glyph, colour as eight hex digits and size, so each distinct arrow is drawn
    // once and reused on later theme applies.
    const QString path =
        dir.filePath(QStringLiteral("glyph-%1-%2-%3.png").arg(int(glyph)).arg(argb, 8, 16, QLatin1Char('0')).arg(size));
    if (!QFile::exists(path)) {
        // Drawn at twice the size so it stays sharp on high-density screens.
        const QImage image = glyphIcon(glyph, argbColor(argb)).pixmap(QSize(size, size) * 2).toImage();
        QFile file(path);
        // Any failure to open, write or flush returns an empty path rather than pointing the style
        // sheet at a broken file.
        if (!file.open(QIODevice::WriteOnly) || file.write(pngBytes(image)) < 0 || !file.flush()) return QString();
    }
    return path;
}

// Compact density takes 8 logical pixels off the minimum sizes of controls.
double densityAdjustment(VisualDensity density)
{
    return density == VisualDensity::compact ? -8 : 0;
}

// Fusion with check boxes and drop-down arrows drawn from the palette, which
// the style sheet leaves to the base style.
class PellorinStyle : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the Fusion style it wraps; everything not overridden below
    // falls through to it.
    PellorinStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_IndicatorCheckBox) {
            drawCheckBox(option, painter);
            return;
        }
        // Triangle pointing down, 0.45 of the shorter side wide and half that tall, centred: in a
        // 20×16 rect it is 7.2 px wide, from 1.8 px above to 1.8 px below the centre.
        if (element == PE_IndicatorArrowDown) {
            const QRectF r = option->rect;
            const double w = std::min(r.width(), r.height()) * 0.45;
            QPainterPath tri;
            tri.moveTo(r.center().x() - w / 2, r.center().y() - w / 4);
            tri.lineTo(r.center().x() + w / 2, r.center().y() - w / 4);
            tri.lineTo(r.center().x(), r.center().y() + w / 4);
            tri.closeSubpath();
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(option->palette.color(QPalette::PlaceholderText));
            painter->drawPath(tri);
            painter->restore();
            return;
        }
        // Every other primitive keeps Fusion's drawing.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    // Checked and partial boxes are filled with Highlight and marked in HighlightedText; unchecked
    // boxes are only a 2 px outline in PlaceholderText.
    static void drawCheckBox(const QStyleOption* option, QPainter* painter)
    {
        const bool on = option->state & QStyle::State_On;
        const bool partial = option->state & QStyle::State_NoChange;
        const bool enabled = option->state & QStyle::State_Enabled;
        const QPalette& pal = option->palette;
        // The box is square, two pixels smaller than the shorter side and centred: an 18×18 option
        // rect gives a 16 px box offset by 1.
        const double side = std::min(option->rect.width(), option->rect.height()) - 2;
        const QRectF box(option->rect.x() + (option->rect.width() - side) / 2.0,
                         option->rect.y() + (option->rect.height() - side) / 2.0, side, side);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // For a disabled box this reads the disabled Highlight, which themePalette sets to
        // on-surface at 12 %.
        QColor accent = pal.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Highlight);
        if (on || partial) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(accent);
            painter->drawRoundedRect(box, 2, 2);
            // Mark width scales with the box but never drops below 1.5 px; a 16 px box gets a 2 px
            // stroke.
            QPen mark(pal.color(QPalette::HighlightedText), std::max(1.5, side / 8));
            mark.setCapStyle(Qt::RoundCap);
            mark.setJoinStyle(Qt::RoundJoin);
            painter->setPen(mark);
            if (partial) {
                painter->drawLine(QPointF(box.left() + side * 0.25, box.center().y()),
                                  QPointF(box.right() - side * 0.25, box.center().y()));
            } else {
                QPainterPath path;
                path.moveTo(box.left() + side * 0.22, box.top() + side * 0.52);
                path.lineTo(box.left() + side * 0.42, box.top() + side * 0.72);
                path.lineTo(box.left() + side * 0.78, box.top() + side * 0.30);
                painter->setBrush(Qt::NoBrush);
                painter->drawPath(path);
            }
        } else {
            QColor edge = pal.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::PlaceholderText);
            // Fades the disabled outline further, to 38 % alpha.
            if (!enabled) edge.setAlphaF(0.38f);
            painter->setPen(QPen(edge, 2));
            painter->setBrush(Qt::NoBrush);
            // Inset by half the 2 px pen so the stroke stays inside the box instead of being
            // clipped at its edge.
            painter->drawRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
        }
        painter->restore();
    }
};

// Last applied theme and scale; `applied` tells the first apply from one whose values happen to
// equal the defaults, and `count` counts applies that changed anything.
struct State {
    ThemeData theme = baseTheme();
    double textScale = 1.0;
    bool applied = false;
    int count = 0;
};

// Function-local static, so the state exists from first use and starts from baseTheme at scale 1.
State& state()
{
    static State s;
    return s;
}

}  // namespace

QColor withOpacity(quint32 argb, double opacity)
{
    QColor c = argbColor(argb);
    // Opacity is clamped, so values outside 0–1 give fully clear or fully opaque: 0.38 gives
    // lround(96.9) = 97.
    c.setAlpha(std::clamp(int(std::lround(255 * opacity)), 0, 255));
    return c;
}

QPalette themePalette(const ThemeData& theme)
{
    const auto& s = theme.scheme;
    QPalette p;
    // Active and Inactive get the same colour so unfocused windows look the same as the focused
    // one.
    auto set = [&p](QPalette::ColorRole role, const QColor& color) {
        p.setColor(QPalette::Active, role, color);
        p.setColor(QPalette::Inactive, role, color);
    };
    set(QPalette::Window, argbColor(theme.scaffoldBackground));
    set(QPalette::WindowText, argbColor(s.onSurface));
    set(QPalette::Base, argbColor(theme.input.fill));
    set(QPalette::AlternateBase, argbColor(s.surfaceContainer));
    set(QPalette::Text, argbColor(s.onSurface));
    set(QPalette::PlaceholderText, argbColor(s.onSurfaceVariant));
    set(QPalette::Button, argbColor(s.surfaceContainerHigh));
    set(QPalette::ButtonText, argbColor(s.onSurface));
    set(QPalette::BrightText, argbColor(s.error));
    set(QPalette::Highlight, argbColor(s.primary));
    set(QPalette::HighlightedText, argbColor(s.onPrimary));
    set(QPalette::Link, argbColor(s.primary));
    set(QPalette::LinkVisited, argbColor(s.tertiary));
    set(QPalette::ToolTipBase, argbColor(s.inverseSurface));
    set(QPalette::ToolTipText, argbColor(s.inverseOnSurface));
    set(QPalette::Light, argbColor(s.surfaceContainerHighest));
    set(QPalette::Midlight, argbColor(s.surfaceContainerHigh));
    set(QPalette::Mid, argbColor(s.outline));
    set(QPalette::Dark, argbColor(s.outlineVariant));
    set(QPalette::Shadow, argbColor(s.shadow));

    // Runs after all roles are set, copying the finished Active colours into Disabled before the
    // few overrides below; moving it earlier would leave Disabled on the default palette.
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = QPalette::ColorRole(role);
        p.setColor(QPalette::Disabled, r, p.color(QPalette::Active, r));
    }
    const QColor disabledText = withOpacity(s.onSurface, 0.38);
    for (auto r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText}) {
        p.setColor(QPalette::Disabled, r, disabledText);
    }
    // Disabled selection and checked boxes use on-surface at 12 %, text at 38 %.
    p.setColor(QPalette::Disabled, QPalette::Highlight, withOpacity(s.onSurface, 0.12));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, disabledText);
    return p;
}

QFont scaledBodyFont(double textScale)
{
    QFont font = QApplication::font();
    // 14 px body text times the scale, rounded, never below 1 px: a scale of 1.25 gives 17.5, so
    // 18 px.
    font.setPixelSize(std::max(1, int(std::lround(14 * textScale))));
    return font;
}

QFont scaledFont(const QFont& font, double pixels, double textScale, int weight)
{
    QFont f = font;
    // Same rounding and 1 px floor as the body font, with the weight set in the same step.
    f.setPixelSize(std::max(1, int(std::lround(pixels * textScale))));
    f.setWeight(QFont::Weight(weight));
    return f;
}

QString themeStyleSheet(const ThemeData& theme, double textScale)
{
    const auto& s = theme.scheme;
    // Compact density subtracts 8 px from each minimum size below; standard density changes
    // nothing.
    const double d = densityAdjustment(theme.density);
    const auto& b = theme.button;
    const auto& ib = theme.iconButton;
    const auto& in = theme.input;
    const auto& sl = theme.slider;
    // Also sets the pill radius, half the height. Buttons get min-width and min-height with both
    // paddings subtracted, so a 40 px minimum with 10 px vertical padding gives min-height 20, or
    // 12 when compact.
    const double buttonHeight = std::max(0.0, b.minimumHeight + d);
    // Icon buttons use the same scheme: a square minimum of this size less both paddings, and half
    // of it as the corner radius, which makes them round.
    const double iconButtonSize = std::max(0.0, ib.minimumWidth + d);
    // The focused border is rounded to whole pixels and at least 1 px, since style sheet borders
    // take integer widths.
    const double focusWidth = std::max(1.0, std::round(in.focusedBorderWidth));
    const double fieldPadV = in.paddingVertical / 2;  // single-line Qt fields carry no floating label
    // The extra border width on focus, taken off the padding so the text does not move: enabled 1
    // px and focused 2 px shrink 8 px padding to 7.
    const double focusInset = focusWidth - in.enabledBorderWidth;
    const double thumb = 2 * sl.thumbRadius;
    // Negative vertical margin lets the handle stand out of the thinner groove: thumb radius 10
    // and track 4 give a 20 px handle with margin -8, as 4 + 2·8 = 20.
    const double grooveMargin = sl.thumbRadius - sl.trackHeight / 2;
    const double small = 12 * textScale;

    QString css;
    css += QStringLiteral("QToolTip { background: %1; color: %2; border: none; border-radius: 4px; padding: %3 %4; }\n")
               .arg(rgba(s.inverseSurface), rgba(s.inverseOnSurface), px(4 * textScale), px(8 * textScale));

    // Text fields.
    css += QStringLiteral(
               "QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox { background: %1; color: %2; "
               "border: %3 solid %4; border-radius: %5; padding: %6 %7; selection-background-color: %8; "
               "selection-color: %9; }\n")
               .arg(rgba(in.fill), rgba(s.onSurface), px(in.enabledBorderWidth), rgba(in.enabledBorder),
                    px(in.cornerRadius), px(fieldPadV), px(in.paddingHorizontal), rgba(s.primary), rgba(s.onPrimary));
    // Focus replaces the whole border and the padding together; changing only the width would grow
    // the field by focusInset on each side.
    css += QStringLiteral(
               "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus "
               "{ border: %1 solid %2; padding: %3 %4; }\n")
               .arg(px(focusWidth), rgba(in.focusedBorder), px(fieldPadV - focusInset),
                    px(in.paddingHorizontal - focusInset));
    // Driven by a dynamic "error" property; widgets need re-polishing after it changes for the
    // rule to apply.
    css += QStringLiteral("QLineEdit[error=\"true\"] { border-color: %1; }\n").arg(rgba(s.error));

    // Drop-down fields and their lists.
    css += QStringLiteral(
               "QComboBox { background: %1; color: %2; border: %3 solid %4; border-radius: %5; padding: %6 %7; "
               "min-height: %8; }\n")
               .arg(rgba(in.fill), rgba(s.onSurface), px(in.enabledBorderWidth), rgba(in.enabledBorder),
                    px(in.cornerRadius), px(fieldPadV), px(in.paddingHorizontal), px(buttonHeight));
    css += QStringLiteral("QComboBox:focus, QComboBox:on { border-color: %1; }\n").arg(rgba(in.focusedBorder));
    // Arrow size follows the icon-button icon size with an 8 px floor; the same value sizes the
    // drop-down area and the image.
    const int arrow = std::max(8, int(std::lround(ib.iconSize)));
    css += QStringLiteral(
               "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; "
               "border: none; width: %1; }\n")
               .arg(px(arrow));
    // If the image cannot be written, the down-arrow rule is omitted and the combo box falls back
    // to the style's own arrow.
    const QString arrowImage = glyphImage(Glyph::arrowDropDown, s.onSurfaceVariant, arrow);
    if (!arrowImage.isEmpty()) {
        css +=
            QStringLiteral("QComboBox::down-arrow { image: url(%1); width: %2; height: %2; }\n").arg(arrowImage, px(arrow));
    }
    // Disabled fields and choices, in the theme's disabled roles: text and
    // arrow at 38 %, the outline at 12 % and the fill tinted 4 % of the
    // on-surface colour.
    css += QStringLiteral(
               "QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled, QSpinBox:disabled, "
               "QDoubleSpinBox:disabled, QComboBox:disabled { color: %1; background: %2; border-color: %3; }\n")
               .arg(rgba(s.onSurface, 0.38), rgba(lerpColor(in.fill, s.onSurface, 0.04)), rgba(s.onSurface, 0.12));
    // Alpha 0x61 is 97 of 255, the same 38 % as disabled text, baked into the image because the
    // image rule takes no opacity.
    const QString disabledArrow =
        glyphImage(Glyph::arrowDropDown, (s.onSurface & 0x00FFFFFFu) | (quint32(0x61) << 24), arrow);
    if (!disabledArrow.isEmpty()) {
        css += QStringLiteral("QComboBox::down-arrow:disabled { image: url(%1); width: %2; height: %2; }\n")
                   .arg(disabledArrow, px(arrow));
    }
    css +=
        QStringLiteral(
            "QComboBox QAbstractItemView { background: %1; color: %2; border: 1px solid %3; outline: none; "
            "selection-background-color: %4; selection-color: %2; padding: 4px; }\n")
            .arg(rgba(dropdownMenuColor(theme)), rgba(s.onSurface), rgba(theme.popupMenu.edge), rgba(s.onSurface, 0.12));

    // Buttons: outlined by default, "filled" and "text" by the variant property.
    css += QStringLiteral(
               "QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: %3; "
               "padding: %4 %5; min-width: %6; min-height: %7; icon-size: %8; }\n")
               .arg(rgba(s.primary), rgba(s.outline), px(buttonHeight / 2), px(b.paddingVertical),
                    px(b.paddingHorizontal), px(std::max(0.0, b.minimumWidth + d - 2 * b.paddingHorizontal)),
                    px(std::max(0.0, buttonHeight - 2 * b.paddingVertical)), px(b.iconSize));
    // Hover and pressed overlay the primary colour at 8 % and 12 % over the transparent outlined
    // button.
    css += QStringLiteral("QPushButton:hover { background: %1; }\n").arg(rgba(s.primary, 0.08));
    css += QStringLiteral("QPushButton:pressed { background: %1; }\n").arg(rgba(s.primary, 0.12));
    css += QStringLiteral("QPushButton:focus { border-color: %1; }\n").arg(rgba(s.primary));
    css += QStringLiteral("QPushButton:disabled { color: %1; border-color: %2; }\n")
               .arg(rgba(s.onSurface, 0.38), rgba(s.onSurface, 0.12));
    css += QStringLiteral("QPushButton[variant=\"filled\"] { background: %1; color: %2; border: none; }\n")
               .arg(rgba(s.primary), rgba(s.onPrimary));
    // Filled buttons mix on-primary into primary instead, since a translucent overlay would drop
    // their solid fill.
    css += QStringLiteral("QPushButton[variant=\"filled\"]:hover { background: %1; }\n")
               .arg(rgba(lerpColor(s.primary, s.onPrimary, 0.08)));
    css += QStringLiteral("QPushButton[variant=\"filled\"]:pressed { background: %1; }\n")
               .arg(rgba(lerpColor(s.primary, s.onPrimary, 0.12)));
    css += QStringLiteral("QPushButton[variant=\"filled\"]:disabled { background: %1; color: %2; }\n")
               .arg(rgba(s.onSurface, 0.12), rgba(s.onSurface, 0.38));
    css += QStringLiteral("QPushButton[variant=\"text\"] { background: transparent; border: none; }\n");
    css += QStringLiteral("QPushButton[variant=\"text\"]:hover { background: %1; }\n").arg(rgba(s.primary, 0.08));
    css += QStringLiteral("QPushButton[variant=\"error\"] { background: %1; color: %2; border: none; }\n")
               .arg(rgba(s.error), rgba(s.onError));

    // Icon buttons.
    css += QStringLiteral(
               "QToolButton { background: transparent; color: %1; border: none; border-radius: %2; padding: %3; "
               "min-width: %4; min-height: %4; icon-size: %5; }\n")
               .arg(rgba(s.onSurfaceVariant), px(iconButtonSize / 2), px(ib.paddingHorizontal),
                    px(std::max(0.0, iconButtonSize - 2 * ib.paddingHorizontal)), px(theme.iconSize));
    css += QStringLiteral("QToolButton:hover { background: %1; }\n").arg(rgba(s.onSurfaceVariant, 0.08));
    css +=
        QStringLiteral("QToolButton:pressed, QToolButton:checked { background: %1; }\n").arg(rgba(s.onSurfaceVariant, 0.12));
    css += QStringLiteral("QToolButton:disabled { color: %1; }\n").arg(rgba(s.onSurface, 0.38));
    css += QStringLiteral("QToolButton[variant=\"error\"] { background: %1; color: %2; }\n")
               .arg(rgba(s.error), rgba(s.onError));
    // Hides the menu arrow and its space on tool buttons that have menus.
    css += QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }\n");
    // Icon buttons of the transport row: filled tonal and outlined.
    css += QStringLiteral("QToolButton[variant=\"tonal\"] { background: %1; }\n").arg(rgba(s.secondaryContainer));
    css += QStringLiteral("QToolButton[variant=\"tonal\"]:disabled { background: %1; }\n").arg(rgba(s.onSurface, 0.12));
    css += QStringLiteral("QToolButton[variant=\"outlined\"] { border: 1px solid %1; }\n").arg(rgba(s.outline));
    css +=
        QStringLiteral("QToolButton[variant=\"outlined\"]:disabled { border-color: %1; }\n").arg(rgba(s.onSurface, 0.12));

    // Menus.
    const auto& m = theme.menu;
    css +=
        QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: %4; padding: %5 0; }\n")
            .arg(rgba(m.background), rgba(s.onSurface), rgba(m.edge), px(m.cornerRadius), px(4 * textScale));
    css += QStringLiteral("QMenu::item { padding: %1 %2; background: transparent; }\n")
               .arg(px(8 * textScale), px(16 * textScale));
    css += QStringLiteral("QMenu::item:selected { background: %1; }\n").arg(rgba(s.onSurface, 0.08));
    css += QStringLiteral("QMenu::item:disabled { color: %1; }\n").arg(rgba(s.onSurface, 0.38));
    css +=
        QStringLiteral("QMenu::separator { height: 1px; background: %1; margin: 4px 0; }\n").arg(rgba(theme.dividerColor));

    // Sliders.
    css += QStringLiteral("QSlider { min-height: %1; }\n").arg(px(2 * sl.overlayRadius + d));
    css += QStringLiteral("QSlider::groove:horizontal { height: %1; background: %2; border-radius: %3; }\n")
               .arg(px(sl.trackHeight), rgba(s.secondaryContainer), px(sl.trackHeight / 2));
    css += QStringLiteral("QSlider::sub-page:horizontal { background: %1; border-radius: %2; }\n")
               .arg(rgba(s.primary), px(sl.trackHeight / 2));
    // Width and height equal the thumb diameter, and the thumb radius as border radius makes the
    // handle a circle.
    css += QStringLiteral(
               "QSlider::handle:horizontal { background: %1; width: %2; height: %2; margin: -%3 0; "
               "border-radius: %4; }\n")
               .arg(rgba(s.primary), px(thumb), px(grooveMargin), px(sl.thumbRadius));
    css += QStringLiteral(
               "QSlider::handle:horizontal:disabled, QSlider::sub-page:horizontal:disabled "
               "{ background: %1; }\n")
               .arg(rgba(s.onSurface, 0.38));

    // Check boxes.
    css += QStringLiteral("QCheckBox { spacing: %1; }\n").arg(px(8 * textScale));
    css += QStringLiteral("QCheckBox:disabled, QRadioButton:disabled { color: %1; }\n").arg(rgba(s.onSurface, 0.38));

    // Scroll bars.
    css +=
        QStringLiteral("QScrollBar:vertical { background: transparent; width: %1; margin: 0; }\n").arg(px(10 * textScale));
    css += QStringLiteral("QScrollBar:horizontal { background: transparent; height: %1; margin: 0; }\n")
               .arg(px(10 * textScale));
    css += QStringLiteral(
               "QScrollBar::handle { background: %1; border-radius: %2; min-height: 24px; "
               "min-width: 24px; margin: 2px; }\n")
               .arg(rgba(s.outline, 0.6), px(3 * textScale));
    css += QStringLiteral("QScrollBar::handle:hover { background: %1; }\n").arg(rgba(s.outline));
    css += QStringLiteral(
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }\n"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n");
    css += QStringLiteral("QScrollArea { background: transparent; border: none; }\n");

    // Dividers and progress.
    css += QStringLiteral(
               "QFrame[frameShape=\"4\"], QFrame[frameShape=\"5\"] { background: %1; border: none; "
               "min-height: 1px; max-height: 1px; }\n")
               .arg(rgba(theme.dividerColor));
    css += QStringLiteral(
               "QProgressBar { background: %1; border: none; border-radius: 2px; color: transparent; "
               "max-height: 4px; }\nQProgressBar::chunk { background: %2; border-radius: 2px; }\n")
               .arg(rgba(s.surfaceContainerHighest), rgba(s.primary));

    // Secondary texts.
    css +=
        QStringLiteral("QLabel[role=\"help\"] { color: %1; font-size: %2; }\n").arg(rgba(s.onSurfaceVariant), px(small));
    css += QStringLiteral("QLabel[role=\"error\"] { color: %1; font-size: %2; }\n").arg(rgba(s.error), px(small));
    return css;
}

void setStyleSheetIfChanged(QWidget* widget, const QString& styleSheet)
{
    // Setting a style sheet makes Qt re-polish the widget and its children, so an equal sheet is
    // not set again.
    if (widget->styleSheet() != styleSheet) widget->setStyleSheet(styleSheet);
}

bool ApplicationTheme::apply(const ThemeData& theme, double textScale)
{
    auto& st = state();
    // Comparing the clamped scale means two requested scales that clamp to the same value count as
    // unchanged.
    const double scale = clampInterfaceScale(textScale);
    // Returns false with no side effects when the same theme and scale are already in place;
    // `count` is not bumped.
    if (st.applied && st.theme == theme && st.textScale == scale) return false;
    st.theme = theme;
    st.textScale = scale;
    st.applied = true;
    ++st.count;
    // State is updated even without a QApplication, such as under a QCoreApplication, but then
    // nothing is pushed to Qt.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // The proxy style is installed only on the apply that makes the count one; QApplication
        // owns it afterwards.
        if (st.count == 1) QApplication::setStyle(new PellorinStyle);
        // Palette and font come before the sheet, so the sheet is applied last over both.
        QApplication::setPalette(themePalette(theme));
        QApplication::setFont(scaledBodyFont(scale));
        app->setStyleSheet(themeStyleSheet(theme, scale));
    }
    return true;
}

const ThemeData& ApplicationTheme::current()
{
    // Before any apply this is baseTheme(), and currentTextScale is 1.
    return state().theme;
}

double ApplicationTheme::currentTextScale()
{
    return state().textScale;
}

int ApplicationTheme::applyCount()
{
    // Number of applies that changed state, zero before the first; repeated identical applies
    // leave it unchanged.
    return state().count;
}

}  // namespace pellorin
