/*
 * Paints the timeline box from a pushed-in TimelineViewModel: a thumbnail band above a clip track
 * with waveform, keyframe ticks and clip boxes, and a playhead over them. All but the playhead
 * goes into the cached image m_layer, which paintBox rebuilds only when m_layerValid is false or
 * the size or pixel ratio changed. setModel clears that flag only when layerInputsEqual finds a
 * difference; otherwise it just moves the playhead through setPosition, which repaints the old and
 * new strips. paintLayer wraps the layer's pixels in Pixels so small rectangles are blended by
 * hand in device pixels. Pointer, wheel, leave and resize events go to optional callbacks in
 * m_handlers.
 */
#include "app/timeline/timeline_view.h"

#include <algorithm>
#include <cmath>

#include <QHash>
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

// Scales the colour's own alpha by `opacity` rather than replacing it, so a colour with alpha
// 200/255 at opacity 0.5 ends near 0.39.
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
    // Eight extra pixels keep the last glyph from being clipped by a box exactly as wide as the
    // text; AlignCenter still centres the text on `centre`.
    const double width = QFontMetricsF(m.smallFont).horizontalAdvance(text) + 8;
    p.drawText(QRectF(centre - width / 2, band.top(), width, band.height()), Qt::AlignCenter, text);
}

// Either tiles the visible thumbnails across the content width or, with none, shows a centred
// status text (with a progress bar while generating); the bottom border is drawn in both cases.
void paintThumbnailBand(QPainter& p, const TimelineViewModel& m)
{
    const double vw = m.viewportWidth;
    const QRectF band(0, 0, vw, m.bands.thumbnail);
    p.fillRect(band, colour(m.mediaBackground));
    const double off = m.scrollOffset;
    if (!m.thumbnails.isEmpty() && m.contentWidth > 0) {
        // Each thumbnail gets an equal share of the content width. Example: contentWidth 2000 and
        // 10 images give cell 200; with off 450 and vw 600, first is floor(2.25) = 2 and last is
        // min(9, floor(5.25)) = 5, so only cells 2 to 5 are drawn.
        const double cell = m.contentWidth / double(m.thumbnails.size());
        const int first = std::max(0, int(std::floor(off / cell)));
        const int last = std::min(int(m.thumbnails.size()) - 1, int(std::floor((off + vw) / cell)));
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setClipRect(band);
        for (int i = first; i <= last; ++i) {
            const QImage& image = m.thumbnails[i];
            // Thumbnails not yet produced are null and leave their cell showing the band
            // background.
            if (image.isNull()) continue;
            const QRectF target(i * cell - off, 0, cell, band.height());
            // Cover the cell: crop the image to the cell's aspect.
            const double cellAspect = target.width() / std::max(1.0, target.height());
            // The max guards against a zero-height image; a zero-height cell is guarded the same
            // way just above.
            const double imageAspect = double(image.width()) / std::max(1, image.height());
            QRectF source(0, 0, image.width(), image.height());
            // The image is wider than the cell, so its sides are cropped equally; otherwise its
            // top and bottom are cropped. Example: a 200x50 cell (aspect 4) and a 160x90 image
            // (aspect 1.78) take the else branch, h = 160 / 4 = 40, so rows 25 to 65 are used.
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
        // Centre of the whole content in viewport coordinates, so the message scrolls with the
        // content instead of staying fixed in the view.
        const double centre = m.contentWidth / 2 - off;
        if (m.generatingThumbnails) {
            // Clamped so a stray progress value can neither overfill nor invert the bar.
            const double progress = std::clamp(m.thumbnailProgress, 0.0, 1.0);
            const QString text = timeline::thumbnailBandText(true, progress);
            const double lineHeight = QFontMetricsF(m.smallFont).height();
            const double barWidth = 160 * m.scale;
            const double barHeight = 4 * m.scale;
            // The bar, an 8-pixel gap and one text line are stacked and centred as a single block
            // in the band.
            const double total = barHeight + 8 + lineHeight;
            const double top = (band.height() - total) / 2;
            p.fillRect(QRectF(centre - barWidth / 2, top, barWidth, barHeight), colour(m.primary, 0.24));
            p.fillRect(QRectF(centre - barWidth / 2, top, barWidth * progress, barHeight), colour(m.primary));
            drawCentredText(p, m, QRectF(0, top + barHeight + 8, vw, lineHeight), centre, text);
        } else {
            drawCentredText(p, m, band, centre, timeline::thumbnailBandText(false, 0));
        }
    }
    // A one-pixel border along the band's bottom edge, drawn last so thumbnails cannot cover it.
    p.fillRect(QRectF(0, band.bottom() - 1, vw, 1), colour(m.border));
}

// The layer's pixels, written directly for small solid rectangles: the
// raster engine hands rectangles taller than a few dozen rows to its thread
// pool, which costs far more than the fill itself for thousands of thin
// clips and ticks.
struct Pixels {
    uchar* bits = nullptr;  // ARGB32 premultiplied; null paints through the painter
    qsizetype stride = 0;
    QSize size;

    // Converts to the premultiplied ARGB32 form that the layer image stores and `over` expects.
    static quint32 premultiplied(const QColor& c) { return qPremultiply(c.rgba()); }

    // Source-over for premultiplied pixels: each destination channel is scaled by (255 - source
    // alpha) / 255 and the source is added.
    static quint32 over(quint32 src, quint32 dst)
    {
        const quint32 inverse = 255 - qAlpha(src);
        // Two channels at a time, rounded as the raster engine's BYTE_MUL.
        quint32 rb = (dst & 0xff00ff) * inverse;
        rb = ((rb + ((rb >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
        // Alpha and green are first shifted down into those same positions; the result is then
        // masked in place in bits 8-15 and 24-31 instead of being shifted back.
        quint32 ag = ((dst >> 8) & 0xff00ff) * inverse;
        ag = (ag + ((ag >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
        // With premultiplied input each source channel is at most its alpha, and the scaled
        // destination at most the inverse, so no channel sum passes 255.
        return src + (rb | ag);
    }

    // Fills `r` (device pixels) with `colour` over what is there.
    void fill(QPainter& p, const QRect& r, const QColor& colour) const
    {
        // With no direct target the painter fills instead, under whatever transform it holds.
        if (!bits) {
            p.fillRect(r, colour);
            return;
        }
        // Clipped to the image so clips running past the view never write outside the buffer.
        const QRect c = r.intersected(QRect(QPoint(0, 0), size));
        if (c.isEmpty()) return;
        const quint32 src = premultiplied(colour);
        // QRect's right() and bottom() are inclusive, hence <= in both loops.
        for (int y = c.top(); y <= c.bottom(); ++y) {
            auto* row = reinterpret_cast<quint32*>(bits + y * stride);
            for (int x = c.left(); x <= c.right(); ++x) row[x] = over(src, row[x]);
        }
    }

    // Blends `tile` with its top left at (x, y), mirrored as asked.
    void blendTile(const QImage& tile, int x, int y, bool mirrorX, bool mirrorY) const
    {
        // The tile is taken as square: its width serves as both dimensions. There is no null check
        // on bits, so callers must only use this with a direct target.
        const int k = tile.width();
        for (int ty = 0; ty < k; ++ty) {
            const int dy = y + ty;
            if (dy < 0 || dy >= size.height()) continue;
            // Reading rows or columns in reverse lets the one top-left tile serve as any of the
            // four corners.
            const auto* src = reinterpret_cast<const quint32*>(tile.constScanLine(mirrorY ? k - 1 - ty : ty));
            auto* row = reinterpret_cast<quint32*>(bits + dy * stride);
            for (int tx = 0; tx < k; ++tx) {
                const int dx = x + tx;
                if (dx < 0 || dx >= size.width()) continue;
                const quint32 s = src[mirrorX ? k - 1 - tx : tx];
                // Fully transparent tile pixels are skipped; blending them would leave the
                // destination unchanged anyway.
                if (qAlpha(s)) row[dx] = over(s, row[dx]);
            }
        }
    }

    // Fills `r` with one premultiplied colour per row, from `rows[y - r.top()]`.
    void fillRows(QPainter& p, const QRect& r, const QList<quint32>& rows, const QBrush& brush) const
    {
        // The painter fallback paints the gradient brush itself; `rows` is only used on the direct
        // path.
        if (!bits) {
            p.fillRect(r, brush);
            return;
        }
        const QRect c = r.intersected(QRect(QPoint(0, 0), size));
        for (int y = c.top(); y <= c.bottom(); ++y) {
            // value() yields 0 for rows outside the list, and a zero alpha is then skipped on the
            // next line.
            const quint32 src = rows.value(y - r.top());
            if (qAlpha(src) == 0) continue;
            auto* row = reinterpret_cast<quint32*>(bits + y * stride);
            for (int x = c.left(); x <= c.right(); ++x) row[x] = over(src, row[x]);
        }
    }
};

// The top-left corner of a rounded clip (outline `line` pixels inside the
// edge, outer radius `radius`), antialiased once and reused for every clip
// of the same look; the other corners are its mirror images.
const QImage& cornerTile(const QColor& fill, const QColor& tone, int line, double radius, int k)
{
    // Shared cache keyed by every parameter that changes the tile's pixels; it is emptied entirely
    // once it holds more than 64 tiles.
    static QHash<QString, QImage> tiles;
    const QString key = QStringLiteral("%1 %2 %3 %4 %5").arg(fill.rgba()).arg(tone.rgba()).arg(line).arg(radius).arg(k);
    auto it = tiles.find(key);
    if (it != tiles.end()) return *it;
    // The rounded rectangle is drawn larger than two corners (2k + 2 across), so only its top-left
    // corner and straight edges reach the kept k x k quadrant.
    const int size = 2 * k + 2;
    QImage full(size, size, QImage::Format_ARGB32_Premultiplied);
    full.fill(Qt::transparent);
    {
        QPainter p(&full);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF outer(0, 0, size, size);
        // The inner rectangle sits `line` pixels in, so the ring between the two is exactly the
        // outline width.
        const QRectF inner = outer.adjusted(line, line, -line, -line);
        const double innerRadius = std::max(0.0, radius - line);
        QPainterPath body;
        body.addRoundedRect(inner, innerRadius, innerRadius);
        QPainterPath ring;
        // Odd-even filling of the two nested rounded rectangles leaves only the band between them.
        ring.setFillRule(Qt::OddEvenFill);
        ring.addRoundedRect(outer, radius, radius);
        ring.addRoundedRect(inner, innerRadius, innerRadius);
        // The body first and the ring over it, the same order the straight edges are filled in
        // paintClip.
        p.fillPath(body, fill);
        p.fillPath(ring, tone);
    }
    if (tiles.size() > 64) tiles.clear();
    // A reference into the hash stays valid only until the next insert or clear, so callers must
    // use the tile before calling again.
    return *tiles.insert(key, full.copy(0, 0, k, k));
}

// Device-pixel rectangle of a logical one, its edges rounded to whole pixels.
QRect devicePixels(const QRectF& r, double dpr)
{
    // Edges are rounded separately and each side is kept at least one pixel. Example: left 10.3
    // and right 10.6 at dpr 2 give 21 and max(22, 21) = 22, a one-pixel column at x 21.
    const int left = int(std::lround(r.left() * dpr));
    const int right = std::max(left + 1, int(std::lround(r.right() * dpr)));
    const int top = int(std::lround(r.top() * dpr));
    const int bottom = std::max(top + 1, int(std::lround(r.bottom() * dpr)));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// The side of a corner tile: the rounding of radius 5 and a pixel more.
int cornerSize(double dpr)
{
    // Example: dpr 1.5 gives ceil(7.5) + 1 = 9.
    return int(std::ceil(5 * dpr)) + 1;
}

// Paints in device pixels (the painter's transform is the identity), so
// small clips and ticks take the plain rectangle fill.
void paintClip(QPainter& p, const Pixels& px, const TimelineViewModel& m, const QRectF& logical, bool selected, double dpr)
{
    // Picks one of three ways to draw the clip: plain fills for narrow clips, corner tiles plus
    // fills for large ones with a direct target, or antialiased paths otherwise.
    const double s = m.scale;
    const QColor tone = colour(selected ? m.primary : m.tertiary);
    const QColor fill = colour(selected ? m.primary : m.tertiary, selected ? 0.46 : 0.28);
    // The outline width in device pixels, doubled when selected. Example: selected at scale 1 and
    // dpr 2 gives 4, so line is 4.
    const double stroke = (selected ? 2.0 : 1.0) * s * dpr;
    if (logical.width() < kPlainClipWidth) {
        const QRect r = devicePixels(logical, dpr);
        const int line = std::max(1, int(std::lround(stroke)));
        // Body first, then the left and right outline columns, then the top and bottom edges
        // between them, so no pixel is blended twice with the outline colour.
        px.fill(p, r, fill);
        px.fill(p, QRect(r.left(), r.top(), std::min(line, r.width()), r.height()), tone);
        // A clip no wider than one outline column has only the left column, which already covers
        // it.
        if (r.width() > line) px.fill(p, QRect(r.right() - line + 1, r.top(), line, r.height()), tone);
        // The top and bottom edges are drawn only when space is left between the two columns.
        if (r.width() > 2 * line) {
            px.fill(p, QRect(r.left() + line, r.top(), r.width() - 2 * line, line), tone);
            px.fill(p, QRect(r.left() + line, r.bottom() - line + 1, r.width() - 2 * line, line), tone);
        }
    } else if (const QRect r = devicePixels(logical, dpr);
               px.bits && r.width() >= 2 * cornerSize(dpr) && r.height() >= 2 * cornerSize(dpr)) {
        // Straight parts filled directly, the corners from a cached tile.
        const int line = std::max(1, int(std::lround(stroke)));
        const double radius = 5 * dpr;
        const int k = cornerSize(dpr);
        const QImage& tile = cornerTile(fill, tone, line, radius, k);
        const int left = r.left(), right = r.right(), top = r.top(), bottom = r.bottom();
        px.blendTile(tile, left, top, false, false);
        px.blendTile(tile, right - k + 1, top, true, false);
        px.blendTile(tile, left, bottom - k + 1, false, true);
        px.blendTile(tile, right - k + 1, bottom - k + 1, true, true);
        // The straight top and bottom strips run between the corner tiles; each is `line` rows of
        // outline followed by fill to the tile's depth.
        const int innerWidth = r.width() - 2 * k;
        px.fill(p, QRect(left + k, top, innerWidth, line), tone);
        px.fill(p, QRect(left + k, top + line, innerWidth, k - line), fill);
        px.fill(p, QRect(left + k, bottom - line + 1, innerWidth, line), tone);
        px.fill(p, QRect(left + k, bottom - k + 1, innerWidth, k - line), fill);
        // The rows between the corner tiles: outline columns at both sides and fill between them.
        const int middle = r.height() - 2 * k;
        px.fill(p, QRect(left, top + k, line, middle), tone);
        px.fill(p, QRect(left + line, top + k, r.width() - 2 * line, middle), fill);
        px.fill(p, QRect(right - line + 1, top + k, line, middle), tone);
    } else {
        // The outline as a ring and the inside as one fill: two fills are
        // much cheaper than stroking the rounded outline.
        const QRectF d(logical.left() * dpr, logical.top() * dpr, logical.width() * dpr, logical.height() * dpr);
        // The outline is centred on the logical edge, half outside and half inside, so the outer
        // radius grows and the inner radius shrinks by half the stroke.
        const double radius = 5 * dpr;
        const QRectF outer = d.adjusted(-stroke / 2, -stroke / 2, stroke / 2, stroke / 2);
        const QRectF inner = d.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
        QPainterPath ring;
        ring.setFillRule(Qt::OddEvenFill);
        ring.addRoundedRect(outer, radius + stroke / 2, radius + stroke / 2);
        ring.addRoundedRect(inner, std::max(0.0, radius - stroke / 2), std::max(0.0, radius - stroke / 2));
        QPainterPath body;
        body.addRoundedRect(inner, std::max(0.0, radius - stroke / 2), std::max(0.0, radius - stroke / 2));
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillPath(body, fill);
        p.fillPath(ring, tone);
        // Antialiasing goes back off because the track's other fills are drawn aliased.
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    // Selection handles: round-capped vertical bars on both edges, inset 4 units from the top and
    // bottom.
    if (selected) {
        p.setRenderHint(QPainter::Antialiasing, true);
        QPen handle(tone, 3 * s * dpr);
        handle.setCapStyle(Qt::RoundCap);
        p.setPen(handle);
        const double top = (logical.top() + 4 * s) * dpr;
        const double bottom = (logical.bottom() - 4 * s) * dpr;
        p.drawLine(QPointF(logical.left() * dpr, top), QPointF(logical.left() * dpr, bottom));
        p.drawLine(QPointF(logical.right() * dpr, top), QPointF(logical.right() * dpr, bottom));
        p.setRenderHint(QPainter::Antialiasing, false);
    }
}

// Draws the clip track band: background, optional waveform or its status text, then keyframe ticks
// and clip boxes.
void paintClipTrack(QPainter& p, const Pixels& px, const TimelineViewModel& m, double dpr)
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
            // The waveform image covers the whole content width, so only the visible slice is
            // sampled. Example: cw 4000, image width 2000, off 1000 and vw 800 give a source x of
            // 500 and a width of 400.
            p.drawImage(band, m.waveform, QRectF(off / cw * w, 0, vw / cw * w, m.waveform.height()));
            p.restore();
        } else if (const auto text = timeline::waveformBandText(true, !m.waveform.isNull(), m.generatingWaveform)) {
            drawCentredText(p, m, band, cw / 2 - off, *text);
        }
    }
    // Without a duration or a content width there is no time-to-pixel mapping, so ticks and clips
    // are skipped.
    if (m.durationMs <= 0 || cw <= 0) return;

    // From here on in device pixels, with an identity transform: a scale and
    // its inverse multiplied still count as a scale, which takes the slow
    // path for every small rectangle.
    p.save();
    p.resetTransform();
    p.setRenderHint(QPainter::Antialiasing, false);

    if (!m.keyframes.isEmpty()) {
        const QRect deviceBand = devicePixels(band, dpr);
        // Used only by the painter fallback in fillRows; the per-row colours below follow the same
        // stops for the direct path.
        QLinearGradient gradient(0, deviceBand.top(), 0, deviceBand.bottom() + 1);
        gradient.setColorAt(0, colour(m.primary, 0));
        gradient.setColorAt(0.28, colour(m.primary, 0.34));
        gradient.setColorAt(0.72, colour(m.primary, 0.34));
        gradient.setColorAt(1, colour(m.primary, 0));
        const QBrush brush(gradient);
        // The gradient's colour of each row, once for all ticks.
        QList<quint32> rows(deviceBand.height());
        const QColor strong = colour(m.primary, 0.34);
        for (int y = 0; y < rows.size(); ++y) {
            // Sampled at each row's centre; alpha ramps up over the first 28%, holds, and ramps
            // down over the last 28%. Example: 100 rows and y 13 give t 0.135 and a factor of
            // about 0.48.
            const double t = (y + 0.5) / rows.size();
            const double a = t < 0.28 ? t / 0.28 : t > 0.72 ? (1 - t) / 0.28 : 1.0;
            QColor c = strong;
            c.setAlphaF(float(strong.alphaF() * std::clamp(a, 0.0, 1.0)));
            rows[y] = Pixels::premultiplied(c);
        }
        // At least one device pixel wide, and about one logical unit otherwise.
        const int tick = std::max(1, int(std::lround(s * dpr)));
        const QList<double> xs =
            timeline::visibleKeyframePixels(m.keyframes, m.durationMs, cw, m.zoomed, off - s, off + vw + s);
        for (double x : xs) {
            // The tick is centred on its keyframe, converted to device pixels.
            const int left = int(std::lround((x - off) * dpr - tick / 2.0));
            px.fillRows(p, QRect(left, deviceBand.top(), tick, deviceBand.height()), rows, brush);
        }
    }

    // Clip boxes are inset 8 units from the top and bottom of the band.
    const QRectF track(band.left(), band.top() + 8 * s, band.width(), band.height() - 16 * s);
    const double spanLeft = -20;  // rounded corners beyond the view are never seen
    const double spanRight = vw + 20;
    for (int i = 0; i < m.clips.size(); ++i) {
        const ClipItem& clip = m.clips[i];
        const double left = xForTime(wholeMilliseconds(clip.start()), m.durationMs, cw) - off;
        const double right = xForTime(wholeMilliseconds(clip.end()), m.durationMs, cw) - off;
        // Skips clips wholly out of view; the 16-unit slack means a clip whose right edge is at -4
        // or less, or whose left edge is past vw + 4, is not drawn.
        if (right < spanLeft + 16 || left > spanRight - 16) continue;
        // Clamping keeps very long clips to a bounded rectangle whose off-view ends carry the
        // rounded corners.
        const QRectF r(QPointF(std::max(left, spanLeft), track.top()),
                       QPointF(std::min(right, spanRight), track.bottom()));
        paintClip(p, px, m, r, m.selectedIndex == i, dpr);
    }
    p.restore();
}

}  // namespace

TimelineView::TimelineView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("timelineView"));
    // Move events then arrive without a button held, so the handlers can follow hovering.
    setMouseTracking(true);
    setContextMenuPolicy(Qt::PreventContextMenu);  // the right button acts on press
    // paintEvent fills its whole exposed rectangle itself, so Qt need not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool TimelineView::layerInputsEqual(const TimelineViewModel& a, const TimelineViewModel& b) const
{
    // Compares by shared storage, not by content: equal contents in separate storage count as
    // different and cause a repaint; two empty lists are equal.
    const auto sameList = [](const auto& x, const auto& y) {
        return x.size() == y.size() && (x.isEmpty() || x.constData() == y.constData());
    };
    // The layer draws the clips' spans only: an edit of anything else (a
    // crop drag, a reframe point) leaves it as it is.
    const auto sameSpans = [&](const QList<ClipItem>& x, const QList<ClipItem>& y) {
        // Falls back to a pairwise comparison of whole-millisecond starts and ends when the
        // storage differs.
        if (sameList(x, y)) return true;
        if (x.size() != y.size()) return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (wholeMilliseconds(x[i].start()) != wholeMilliseconds(y[i].start()) ||
                wholeMilliseconds(x[i].end()) != wholeMilliseconds(y[i].end()))
                return false;
        }
        return true;
    };
    // Every model field except positionMs: the playhead is not part of the layer. The waveform is
    // compared by its cacheKey.
    return a.bands == b.bands && a.viewportWidth == b.viewportWidth && a.contentWidth == b.contentWidth &&
           a.scrollOffset == b.scrollOffset && a.scale == b.scale && a.durationMs == b.durationMs &&
           a.mediaLoaded == b.mediaLoaded && sameSpans(a.clips, b.clips) && a.selectedIndex == b.selectedIndex &&
           sameList(a.keyframes, b.keyframes) && a.zoomed == b.zoomed && sameList(a.thumbnails, b.thumbnails) &&
           a.generatingThumbnails == b.generatingThumbnails && a.thumbnailProgress == b.thumbnailProgress &&
           a.waveformEnabled == b.waveformEnabled && a.waveform.cacheKey() == b.waveform.cacheKey() &&
           a.generatingWaveform == b.generatingWaveform && a.primary == b.primary && a.tertiary == b.tertiary &&
           a.playhead == b.playhead && a.mediaBackground == b.mediaBackground && a.border == b.border &&
           a.text == b.text && a.smallFont == b.smallFont;
}

void TimelineView::setModel(const TimelineViewModel& model)
{
    // Only the playhead can differ here. The stored model is not replaced, so a new clips list
    // whose spans match is not taken in.
    if (layerInputsEqual(m_model, model)) {
        setPosition(model.positionMs);
        return;
    }
    // The whole model is copied, the layer is marked stale, and the full widget is scheduled for
    // repaint.
    m_model = model;
    m_layerValid = false;
    update();
}

QRect TimelineView::playheadStrip(qint64 positionMs) const
{
    const TimelineViewModel& m = m_model;
    // Empty when no time-to-pixel mapping exists; callers then skip the update.
    if (m.durationMs <= 0 || m.contentWidth <= 0) return {};
    const double x = xForTime(positionMs, m.durationMs, m.contentWidth) - m.scrollOffset;
    // One unit wider on each side than the drawn playhead (2 * scale), then rounded outward and
    // widened one more pixel, so the repaint covers any pixel it touched.
    const double half = m.scale + 1;
    return QRectF(x - half, m.bands.clipTrackTop(), 2 * half, m.bands.clipTrack).toAlignedRect().adjusted(-1, 0, 1, 1);
}

void TimelineView::setPosition(qint64 positionMs)
{
    // Repeated positions schedule nothing.
    if (positionMs == m_model.positionMs) return;
    // Both the old and the new strip are repainted: the old one to restore the layer beneath, the
    // new one to draw the playhead.
    const QRect before = playheadStrip(m_model.positionMs);
    m_model.positionMs = positionMs;
    const QRect after = playheadStrip(positionMs);
    if (!before.isEmpty()) update(before);
    if (!after.isEmpty()) update(after);
}

void TimelineView::paintLayer(QPainter& p, const TimelineViewModel& m, double dpr, QImage* target)
{
    Pixels px;
    // Direct pixel writes only for ARGB32 premultiplied targets; any other target paints through
    // the painter.
    if (target && target->format() == QImage::Format_ARGB32_Premultiplied) {
        px.bits = target->bits();
        px.stride = target->bytesPerLine();
        px.size = target->size();
    }
    // A band height of zero hides the thumbnail band.
    if (m.bands.thumbnail > 0) paintThumbnailBand(p, m);
    paintClipTrack(p, px, m, dpr);
}

void TimelineView::paintBox(QPainter& painter, const QRect& exposed)
{
    // Falls back to a ratio of 1 when the painter has no device.
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The layer's size in device pixels, rounded up. Example: a width of 801.5 at dpr 1.25 gives
    // ceil(1001.875) = 1002.
    const QSize size(int(std::ceil(m_model.viewportWidth * dpr)), int(std::ceil(m_model.bands.total() * dpr)));
    // Rebuilt when marked stale or when a resize or a move to another screen changes the size or
    // ratio.
    if (!m_layerValid || m_layer.size() != size || m_layer.devicePixelRatio() != dpr) {
        // Painted without a pixel ratio on the image and scaled by hand, so
        // the clips and ticks can be drawn in device pixels with no
        // transform at all: a scaled painter fills small rectangles about
        // 40 times slower.
        if (m_layer.size() != size) m_layer = QImage(size, QImage::Format_ARGB32_Premultiplied);
        m_layer.setDevicePixelRatio(1);
        m_layer.fill(Qt::transparent);
        // bits() on a shared image makes its own copy, so the pointer paintLayer takes is the
        // buffer this painter draws on.
        m_layer.bits();  // detached before the painter starts
        {
            QPainter layer(&m_layer);
            // The painter takes logical coordinates; paintClipTrack undoes this scale for its
            // device-pixel work.
            layer.scale(dpr, dpr);
            paintLayer(layer, m_model, dpr, &m_layer);
        }
        // The ratio is set back afterwards so the layer's logical size is image size / dpr.
        m_layer.setDevicePixelRatio(dpr);
        m_layerValid = true;
        ++m_layerPaints;
    }
    // Only the exposed part that the layer covers, in logical pixels.
    const QRect area = exposed.intersected(QRect(QPoint(0, 0), (QSizeF(m_layer.size()) / dpr).toSize()));
    if (!area.isEmpty()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // The source is the same area in device pixels, a one-to-one copy, so smooth scaling is
        // off.
        painter.drawImage(QRectF(area), m_layer,
                          QRectF(area.x() * dpr, area.y() * dpr, area.width() * dpr, area.height() * dpr));
    }
    // The playhead is drawn over the layer on every paint, never into it, and clipped to the
    // exposed area.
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
    // The window colour fills first because the layer does not cover the whole widget and the
    // opaque-paint attribute skips Qt's own erase.
    painter.fillRect(event->rect(), palette().window());
    paintBox(painter, event->rect());
}

void TimelineView::mousePressEvent(QMouseEvent* event)
{
    if (m_handlers.press) m_handlers.press(event);
    // Accepted whether or not a handler is set, so the press never reaches the parent widget.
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
    // The base class runs first; the handler takes no event.
    if (m_handlers.leave) m_handlers.leave();
}

void TimelineView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Reports the new width after the base class has handled the resize.
    if (m_handlers.resized) m_handlers.resized(width());
}

}  // namespace pellorin
