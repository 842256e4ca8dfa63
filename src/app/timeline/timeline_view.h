#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QFont>
#include <QImage>
#include <QList>
#include <QWidget>

#include "app/timeline/timeline_logic.h"
#include "models/clip_item.h"

namespace pellorin {

// Everything the timeline box paints, pushed in by the home state.
struct TimelineViewModel {
    timeline::Bands bands;
    double viewportWidth = 0;
    double contentWidth = 0;
    double scrollOffset = 0;
    double scale = 1.0;
    qint64 durationMs = 0;
    qint64 positionMs = 0;
    bool mediaLoaded = false;

    QList<ClipItem> clips;  // compared by identity: the list is replaced on every edit
    std::optional<int> selectedIndex;
    QList<std::chrono::microseconds> keyframes;  // empty when markers are not drawn
    bool zoomed = false;

    // Thumbnail band.
    QList<QImage> thumbnails;
    bool generatingThumbnails = false;
    double thumbnailProgress = 0;

    // Waveform layer of the clip track.
    bool waveformEnabled = false;
    QImage waveform;
    bool generatingWaveform = false;

    // Colours (ARGB) and the small body font.
    quint32 primary = 0;
    quint32 tertiary = 0;
    quint32 playhead = 0;
    quint32 mediaBackground = 0;
    quint32 border = 0;
    quint32 text = 0;
    QFont smallFont;
};

// What the pointer does over the box; the home state answers.
struct TimelineViewHandlers {
    std::function<void(QMouseEvent*)> press;
    std::function<void(QMouseEvent*)> move;
    std::function<void(QMouseEvent*)> release;
    std::function<void(QWheelEvent*)> wheel;
    std::function<void()> leave;
    std::function<void(double width)> resized;
};

// The timeline box: thumbnail band, empty action bar, reframe and spacer
// bands, and the clip track with waveform, keyframe markers, clips and
// playhead. It is viewport-wide and scrolled by the program's own offset.
// Everything but the playhead is kept in a layer image of the visible span,
// repainted only when its inputs change; a playhead move repaints its own
// strips only.
class TimelineView : public QWidget {
    Q_OBJECT
public:
    explicit TimelineView(QWidget* parent = nullptr);

    void setHandlers(TimelineViewHandlers handlers) { m_handlers = std::move(handlers); }

    // Takes the model; repaints what changed.
    void setModel(const TimelineViewModel& model);
    const TimelineViewModel& model() const { return m_model; }
    // The narrow path of the player's position: the old and the new
    // playhead strips are repainted, nothing else.
    void setPosition(qint64 positionMs);

    // Paints the `exposed` part of the box into `painter`, building the layer
    // for the painter's pixel ratio when it is stale.
    void paintBox(QPainter& painter, const QRect& exposed);
    // Forgets the layer (benchmarks measure the cold paint with it).
    void invalidateLayer() { m_layerValid = false; }

    // The playhead's strip in widget coordinates; empty when not shown.
    QRect playheadStrip(qint64 positionMs) const;
    int layerPaintCount() const { return m_layerPaints; }

    // Paints the layer content of `model` (everything but the playhead) for
    // the viewport span into `painter`, whose origin is the box's top left
    // and whose transform scales logical pixels to `dpr` device pixels.
    // With `target`, the image the painter paints on (ARGB32 premultiplied,
    // no pixel ratio), small rectangles are written into it directly.
    static void paintLayer(QPainter& painter, const TimelineViewModel& model, double dpr = 1.0, QImage* target = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool layerInputsEqual(const TimelineViewModel& a, const TimelineViewModel& b) const;

    TimelineViewModel m_model;
    TimelineViewHandlers m_handlers;
    QImage m_layer;
    bool m_layerValid = false;
    int m_layerPaints = 0;
};

}  // namespace pellorin
