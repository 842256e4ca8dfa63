#pragma once

#include <QImage>
#include <QList>
#include <QString>

namespace pellorin {

// The timeline's values: its zoom and the width of its view, and the
// pictures it shows: the thumbnails read from the loaded media's files, and
// the waveform's picture. The home state holds one, written only by the
// timeline's operations (timeline/home_timeline.cpp) and read everywhere
// else.
struct TimelineState {
    double zoom = 1.0;
    // The view's width as last laid out (0 before).
    double viewportWidth = 0.0;

    // The thumbnails, decoded from these files.
    QList<QString> thumbnailSource;
    QList<QImage> thumbnails;
    // The waveform, as the media's decode handed it over.
    QImage waveform;
};

}  // namespace pellorin
