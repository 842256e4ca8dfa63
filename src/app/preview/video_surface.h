#pragma once

#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>

namespace pellorin {

// What the video surface paints.
struct VideoSurfaceModel {
    // The latest frame, at the video's displayed size (null before one).
    QImage frame;
    // The current subtitle text ("" for none).
    QString subtitleText;
    // The zoom about the widget's centre (1..8) and the pan after it.
    double zoom = 1.0;
    QPointF pan;
};

// The preview's picture: the latest frame fitted inside the widget without
// cropping, centred on black, scaled with low filter quality, and the
// current subtitle text over it.
class VideoSurface : public QWidget {
    Q_OBJECT
public:
    explicit VideoSurface(QWidget* parent = nullptr);

    const VideoSurfaceModel& model() const { return m_model; }
    void setFrame(const QImage& frame);
    void setSubtitleText(const QString& text);
    // Repaints only on a change.
    void setZoomAndPan(double zoom, QPointF pan);

    // Where the frame is painted, in widget coordinates.
    QRectF pictureRect() const;

signals:
    // The size changed; the children the layout places are placed already.
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void paintSubtitle(QPainter& painter);

    VideoSurfaceModel m_model;
};

}  // namespace pellorin
