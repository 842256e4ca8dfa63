/*
 * Paints the preview picture and its subtitle. The setters store a frame, subtitle text or zoom
 * and pan in the model and ask for a repaint. pictureRect works out where the frame lands from the
 * letterbox fit, the zoom and the pan. paintEvent fills black around that rectangle, draws the
 * frame into it, then overlays the subtitle lines, stacked upward from the bottom padding. A
 * resize is reported through the resized signal after the base handling has run.
 */
#include "app/preview/video_surface.h"

#include <cmath>

#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>

#include "app/preview/preview_logic.h"

namespace pellorin {

namespace {

// A subtitle line is 32 × 1.4 = 44.8 pixels high, so two lines take 89.6 pixels above the bottom
// padding.
constexpr double subtitleFontSize = 32;
constexpr double subtitleLineHeight = 1.4;
constexpr QRgb subtitleBackground = 0xAA000000;
// Padding around the subtitle text: left, top, right, bottom.
constexpr double padLeft = 16, padTop = 0, padRight = 16, padBottom = 24;

}  // namespace

VideoSurface::VideoSurface(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("videoSurface"));
    // paintEvent fills every pixel it is asked for, with black or the frame, so Qt can skip
    // erasing the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void VideoSurface::setFrame(const QImage& frame)
{
    // A new frame size can move the letterbox edges, so the whole widget is repainted; at the same
    // size the black around the picture is unchanged and only the picture area needs repainting.
    const bool sizeChanged = frame.size() != m_model.frame.size();
    m_model.frame = frame;
    update(sizeChanged ? rect() : pictureRect().toAlignedRect());
}

void VideoSurface::setSubtitleText(const QString& text)
{
    if (text == m_model.subtitleText) return;
    m_model.subtitleText = text;
    update();
}

void VideoSurface::setZoomAndPan(double zoom, QPointF pan)
{
    if (zoom == m_model.zoom && pan == m_model.pan) return;
    m_model.zoom = zoom;
    m_model.pan = pan;
    update();
}

QRectF VideoSurface::pictureRect() const
{
    // At zoom 1 or below, the letterboxed rectangle is used as it is. Above 1, its size is scaled
    // about the widget centre shifted by the pan: an 800x450 fit in a 1000x450 widget at zoom 2
    // and no pan gives 1600x900 at (-300,-225).
    const QRectF fitted = preview::letterboxRect(QSizeF(m_model.frame.size()), QSizeF(size()));
    if (fitted.isEmpty() || m_model.zoom <= 1.0) return fitted;
    const QSizeF zoomed = fitted.size() * m_model.zoom;
    const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + m_model.pan;
    return QRectF(centre - QPointF(zoomed.width() / 2, zoomed.height() / 2), zoomed);
}

void VideoSurface::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRectF picture = pictureRect();
    if (picture.isEmpty()) {
        painter.fillRect(event->rect(), Qt::black);
    } else {
        // Black only around the picture: the picture covers the rest.
        const QRegion around = QRegion(event->rect()) - QRegion(picture.toAlignedRect().adjusted(1, 1, -1, -1));
        for (const QRect& part : around) painter.fillRect(part, Qt::black);
        // Turning smooth transforms off gives the nearest-neighbour scaling the class promises as
        // low filter quality.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Frames are opaque: read as RGB32 the same bytes take Qt's copy
        // path instead of its blending one.
        const QImage& frame = m_model.frame;
        // The RGB32 image wraps the frame's own bytes and row stride; it lives only for this draw,
        // while the frame it reads from is held by the model.
        const QImage opaque =
            frame.format() == QImage::Format_ARGB32_Premultiplied
                ? QImage(frame.constBits(), frame.width(), frame.height(), frame.bytesPerLine(), QImage::Format_RGB32)
                : frame;
        painter.drawImage(picture, opaque);
    }
    if (!m_model.subtitleText.isEmpty()) paintSubtitle(painter);
}

void VideoSurface::paintSubtitle(QPainter& painter)
{
    QFont font = painter.font();
    font.setPixelSize(int(subtitleFontSize));
    font.setWeight(QFont::Normal);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    font.setWordSpacing(0);
    const QFontMetricsF metrics(font);
    const double lineHeight = subtitleFontSize * subtitleLineHeight;
    // Subtitles are laid out in the widget minus the padding; with no room left there is nothing
    // to draw.
    const QRectF area = QRectF(rect()).adjusted(padLeft, padTop, -padRight, -padBottom);
    if (area.width() <= 0 || area.height() <= 0) return;

    // Lines wrapped to the area, laid out from the bottom up.
    QList<QString> lines;
    // Each newline-separated paragraph is wrapped to the area width and each wrapped line is
    // trimmed. An empty paragraph also appends an empty entry, which keeps a blank line's height
    // in the stack.
    for (const QString& paragraph : m_model.subtitleText.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(area.width());
            lines.append(paragraph.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        if (paragraph.isEmpty()) lines.append(QString());
    }
    painter.setFont(font);
    // The block is bottom-aligned: in a 500-pixel-high widget the area ends at 476, so two lines
    // start at 476 − 89.6 = 386.4.
    double top = area.bottom() - lineHeight * lines.size();
    for (const QString& line : std::as_const(lines)) {
        // The box is the text's width, capped at the area width, and centred horizontally in the
        // area.
        const double width = std::min(metrics.horizontalAdvance(line), area.width());
        const QRectF box(area.left() + (area.width() - width) / 2, top, width, lineHeight);
        // Empty lines get no background or text but still advance top.
        if (!line.isEmpty()) {
            painter.fillRect(box, QColor::fromRgba(subtitleBackground));
            painter.setPen(Qt::white);
            painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, line);
        }
        top += lineHeight;
    }
}

void VideoSurface::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit resized();
}

}  // namespace pellorin
