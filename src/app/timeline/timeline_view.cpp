#include "app/timeline/timeline_view.h"

#include <algorithm>
#include <cmath>

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace pellorin {

namespace {

using timeline::wholeMilliseconds;
using timeline::xForTime;

// Clips narrower than this are drawn as plain rectangles.
constexpr double kPlainClipWidth = 12.0;

QColor colour(quint32 argb, double opacity = 1.0)
{
    QColor c = QColor::fromRgba(argb);
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

// Text centred on content x `centre` (viewport coordinates) in `band`.
void drawCentredText(QPainter& p, const TimelineViewModel& m, const QRectF& band, double centre, const QString& text)
{
    p.setFont(m.smallFont);
    p.setPen(colour(m.text));
    const double width = QFontMetricsF(m.smallFont).horizontalAdvance(text) + 8;
    p.drawText(QRectF(centre - width / 2, band.top(), width, band.height()), Qt::AlignCenter, text);
}

void paintThumbnailBand(QPainter& p, const TimelineViewModel& m)
{
    const double vw = m.viewportWidth;
    const QRectF band(0, 0, vw, m.bands.thumbnail);
    p.fillRect(band, colour(m.mediaBackground));
    const double off = m.scrollOffset;
    if (!m.thumbnails.isEmpty() && m.contentWidth > 0) {
        const double cell = m.contentWidth / double(m.thumbnails.size());
        const int first = std::max(0, int(std::floor(off / cell)));
        const int last = std::min(int(m.thumbnails.size()) - 1, int(std::floor((off + vw) / cell)));
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setClipRect(band);
        for (int i = first; i <= last; ++i) {
            const QImage& image = m.thumbnails[i];
            if (image.isNull()) continue;
            const QRectF target(i * cell - off, 0, cell, band.height());
            // Cover the cell: crop the image to the cell's aspect.
            const double cellAspect = target.width() / std::max(1.0, target.height());
            const double imageAspect = double(image.width()) / std::max(1, image.height());
            QRectF source(0, 0, image.width(), image.height());
            if (imageAspect > cellAspect) {
                const double w = image.height() * cellAspect;
                source = QRectF((image.width() - w) / 2, 0, w, image.height());
            } else {
                const double h = image.width() / std::max(1e-9, cellAspect);
                source = QRectF(0, (image.height() - h) / 2, image.width(), h);
            }
            p.drawImage(target, image, source);
        }
        p.restore();
    } else {
        const double centre = m.contentWidth / 2 - off;
        if (m.generatingThumbnails) {
            const double progress = std::clamp(m.thumbnailProgress, 0.0, 1.0);
            const QString text = QStringLiteral("Generating thumbnails ") +
                                 QString::number(std::lround(progress * 100)) + QStringLiteral("%");
            const double lineHeight = QFontMetricsF(m.smallFont).height();
            const double barWidth = 160 * m.scale;
            const double barHeight = 4 * m.scale;
            const double total = barHeight + 8 + lineHeight;
            const double top = (band.height() - total) / 2;
            p.fillRect(QRectF(centre - barWidth / 2, top, barWidth, barHeight), colour(m.primary, 0.24));
            p.fillRect(QRectF(centre - barWidth / 2, top, barWidth * progress, barHeight), colour(m.primary));
            drawCentredText(p, m, QRectF(0, top + barHeight + 8, vw, lineHeight), centre, text);
        } else {
            drawCentredText(p, m, band, centre, QStringLiteral("No thumbnails generated yet"));
        }
    }
    p.fillRect(QRectF(0, band.bottom() - 1, vw, 1), colour(m.border));
}

void paintClip(QPainter& p, const TimelineViewModel& m, const QRectF& r, bool selected)
{
    const double s = m.scale;
    const QColor tone = colour(selected ? m.primary : m.tertiary);
    const QColor fill = colour(selected ? m.primary : m.tertiary, selected ? 0.46 : 0.28);
    const double stroke = (selected ? 2.0 : 1.0) * s;
    if (r.width() < kPlainClipWidth) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(r, fill);
        p.fillRect(QRectF(r.left(), r.top(), std::max(stroke, 1.0), r.height()), tone);
        if (r.width() > stroke) p.fillRect(QRectF(r.right() - stroke, r.top(), stroke, r.height()), tone);
        p.fillRect(QRectF(r.left(), r.top(), r.width(), stroke), tone);
        p.fillRect(QRectF(r.left(), r.bottom() - stroke, r.width(), stroke), tone);
    } else {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(tone, stroke));
        p.setBrush(fill);
        p.drawRoundedRect(r, 5, 5);
    }
    if (selected) {
        p.setRenderHint(QPainter::Antialiasing, true);
        QPen handle(tone, 3 * s);
        handle.setCapStyle(Qt::RoundCap);
        p.setPen(handle);
        const double top = r.top() + 4 * s;
        const double bottom = r.bottom() - 4 * s;
        p.drawLine(QPointF(r.left(), top), QPointF(r.left(), bottom));
        p.drawLine(QPointF(r.right(), top), QPointF(r.right(), bottom));
    }
}

void paintClipTrack(QPainter& p, const TimelineViewModel& m)
{
    const double vw = m.viewportWidth;
    const double off = m.scrollOffset;
    const double cw = m.contentWidth;
    const double s = m.scale;
    const QRectF band(0, m.bands.clipTrackTop(), vw, m.bands.clipTrack);
    p.fillRect(band, colour(m.mediaBackground));

    if (m.waveformEnabled) {
        if (!m.waveform.isNull() && cw > 0) {
            const double w = m.waveform.width();
            p.save();
            p.setOpacity(0.95);
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            p.drawImage(band, m.waveform, QRectF(off / cw * w, 0, vw / cw * w, m.waveform.height()));
            p.restore();
        } else if (m.waveform.isNull() && !m.generatingWaveform) {
            drawCentredText(p, m, band, cw / 2 - off, QStringLiteral("No audio waveform available"));
        }
    }
    if (m.durationMs <= 0 || cw <= 0) return;

    if (!m.keyframes.isEmpty()) {
        QLinearGradient gradient(0, band.top(), 0, band.bottom());
        gradient.setColorAt(0, colour(m.primary, 0));
        gradient.setColorAt(0.28, colour(m.primary, 0.34));
        gradient.setColorAt(0.72, colour(m.primary, 0.34));
        gradient.setColorAt(1, colour(m.primary, 0));
        const QBrush brush(gradient);
        p.setRenderHint(QPainter::Antialiasing, false);
        const QList<double> xs = timeline::visibleKeyframePixels(m.keyframes, m.durationMs, cw, m.zoomed, off - s,
                                                                 off + vw + s);
        for (double x : xs) p.fillRect(QRectF(x - off - s / 2, band.top(), s, band.height()), brush);
    }

    const QRectF track(band.left(), band.top() + 8 * s, band.width(), band.height() - 16 * s);
    const double spanLeft = -20;  // rounded corners beyond the view are never seen
    const double spanRight = vw + 20;
    for (int i = 0; i < m.clips.size(); ++i) {
        const ClipItem& clip = m.clips[i];
        const double left = xForTime(wholeMilliseconds(clip.start()), m.durationMs, cw) - off;
        const double right = xForTime(wholeMilliseconds(clip.end()), m.durationMs, cw) - off;
        if (right < spanLeft + 16 || left > spanRight - 16) continue;
        const QRectF r(QPointF(std::max(left, spanLeft), track.top()), QPointF(std::min(right, spanRight), track.bottom()));
        paintClip(p, m, r, m.selectedIndex == i);
    }
}

}  // namespace

TimelineView::TimelineView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("timelineView"));
    setMouseTracking(true);
    setContextMenuPolicy(Qt::PreventContextMenu);  // the right button acts on press
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool TimelineView::layerInputsEqual(const TimelineViewModel& a, const TimelineViewModel& b) const
{
    const auto sameList = [](const auto& x, const auto& y) {
        return x.size() == y.size() && (x.isEmpty() || x.constData() == y.constData());
    };
    return a.bands == b.bands && a.viewportWidth == b.viewportWidth && a.contentWidth == b.contentWidth &&
           a.scrollOffset == b.scrollOffset && a.scale == b.scale && a.durationMs == b.durationMs &&
           a.mediaPathSet == b.mediaPathSet && sameList(a.clips, b.clips) && a.selectedIndex == b.selectedIndex &&
           sameList(a.keyframes, b.keyframes) && a.zoomed == b.zoomed && sameList(a.thumbnails, b.thumbnails) &&
           a.generatingThumbnails == b.generatingThumbnails && a.thumbnailProgress == b.thumbnailProgress &&
           a.waveformEnabled == b.waveformEnabled && a.waveform.cacheKey() == b.waveform.cacheKey() &&
           a.generatingWaveform == b.generatingWaveform && a.primary == b.primary && a.tertiary == b.tertiary &&
           a.playhead == b.playhead && a.mediaBackground == b.mediaBackground && a.border == b.border &&
           a.text == b.text && a.smallFont == b.smallFont;
}

void TimelineView::setModel(const TimelineViewModel& model)
{
    if (layerInputsEqual(m_model, model)) {
        setPosition(model.positionMs);
        return;
    }
    m_model = model;
    m_layerValid = false;
    update();
}

QRect TimelineView::playheadStrip(qint64 positionMs) const
{
    const TimelineViewModel& m = m_model;
    if (m.durationMs <= 0 || m.contentWidth <= 0) return {};
    const double x = xForTime(positionMs, m.durationMs, m.contentWidth) - m.scrollOffset;
    const double half = m.scale + 1;
    return QRectF(x - half, m.bands.clipTrackTop(), 2 * half, m.bands.clipTrack).toAlignedRect().adjusted(-1, 0, 1, 1);
}

void TimelineView::setPosition(qint64 positionMs)
{
    if (positionMs == m_model.positionMs) return;
    const QRect before = playheadStrip(m_model.positionMs);
    m_model.positionMs = positionMs;
    const QRect after = playheadStrip(positionMs);
    if (!before.isEmpty()) update(before);
    if (!after.isEmpty()) update(after);
}

void TimelineView::paintLayer(QPainter& p, const TimelineViewModel& m)
{
    if (m.bands.thumbnail > 0) paintThumbnailBand(p, m);
    paintClipTrack(p, m);
}

void TimelineView::paintBox(QPainter& painter, const QRect& exposed)
{
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize size(int(std::ceil(m_model.viewportWidth * dpr)), int(std::ceil(m_model.bands.total() * dpr)));
    if (!m_layerValid || m_layer.size() != size || m_layer.devicePixelRatio() != dpr) {
        if (m_layer.size() != size) m_layer = QImage(size, QImage::Format_ARGB32_Premultiplied);
        m_layer.setDevicePixelRatio(dpr);
        m_layer.fill(Qt::transparent);
        QPainter layer(&m_layer);
        paintLayer(layer, m_model);
        m_layerValid = true;
        ++m_layerPaints;
    }
    const QRect area = exposed.intersected(QRect(QPoint(0, 0), (QSizeF(m_layer.size()) / dpr).toSize()));
    if (!area.isEmpty()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRectF(area), m_layer,
                          QRectF(area.x() * dpr, area.y() * dpr, area.width() * dpr, area.height() * dpr));
    }
    const QRect strip = playheadStrip(m_model.positionMs);
    if (strip.intersects(exposed)) {
        const TimelineViewModel& m = m_model;
        const double x = xForTime(m.positionMs, m.durationMs, m.contentWidth) - m.scrollOffset;
        painter.save();
        painter.setClipRect(exposed);
        painter.fillRect(QRectF(x - m.scale, m.bands.clipTrackTop(), 2 * m.scale, m.bands.clipTrack), colour(m.playhead));
        painter.restore();
    }
}

void TimelineView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().window());
    paintBox(painter, event->rect());
}

void TimelineView::mousePressEvent(QMouseEvent* event)
{
    if (m_handlers.press) m_handlers.press(event);
    event->accept();
}

void TimelineView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_handlers.move) m_handlers.move(event);
    event->accept();
}

void TimelineView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_handlers.release) m_handlers.release(event);
    event->accept();
}

void TimelineView::wheelEvent(QWheelEvent* event)
{
    if (m_handlers.wheel) m_handlers.wheel(event);
    event->accept();
}

void TimelineView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (m_handlers.leave) m_handlers.leave();
}

void TimelineView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_handlers.resized) m_handlers.resized(width());
}

}  // namespace pellorin
