#pragma once

#include <QString>

namespace pellorin {

// Where a media file's pictures are kept under the working folder root:
//   <root>/<hash>                          one media file
//   <root>/<hash>/thumbs_<count>_h<height> its thumbnails
//   <root>/<hash>/waveform                 its waveform image

// A hash of the trimmed path, from 1 to 2^30 − 1, the same in every run of
// the program (FNV-1a over the path's UTF-8 bytes), so a file opened again
// finds its folder again.
quint32 mediaPathHash(const QString& mediaPath);

QString mediaFolder(const QString& root, const QString& mediaPath);
// `count` is the thumbnail-count setting as it stands, before any clamping.
QString thumbnailFolder(const QString& mediaFolder, int count, int height);
QString waveformFolder(const QString& mediaFolder);

}  // namespace pellorin
