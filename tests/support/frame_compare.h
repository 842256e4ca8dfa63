#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

// Frames of a video compared as luma: one frame decoded by ffmpeg to raw
// 8-bit gray samples, and the PSNR between two such frames.
namespace fixtures {

// One frame's luma as raw 8-bit samples, width x height bytes, after
// `filter` when one is given: the frame with index `frameIndex` in decoding
// order from the file's start (0 the first). Empty when ffmpeg fails or the
// file has no such frame.
QByteArray lumaFrame(const QString& path, int frameIndex = 0, const QString& filter = {});

// The first frame's luma (lumaFrame at index 0).
inline QByteArray firstLuma(const QString& path, const QString& filter = {})
{
    return lumaFrame(path, 0, filter);
}

// The luma of several crops of one frame (by index, as lumaFrame), each cut
// by ffmpeg's own crop filter with exact placement, from a single decode: one
// buffer per rectangle, in order. Empty when ffmpeg fails.
QList<QByteArray> lumaCrops(const QString& path, int frameIndex, const QList<QRect>& crops);

// A displayed frame's luma as 8-bit samples, row by row, in BT.601 studio
// range as a decoder's Y plane holds it (comparable with lumaFrame).
QByteArray imageLuma(const QImage& frame);

// Luma PSNR in dB: 99 for equal frames, 0 for frames of different sizes or
// an empty one.
double psnr(const QByteArray& a, const QByteArray& b);

}  // namespace fixtures
