/*
 * Maps a media path to its own folder under a root, named by a stable hash, and names the
 * thumbnail and waveform folders inside it.
 */
#include "services/media_folders.h"

#include <QDir>

namespace pellorin {

quint32 mediaPathHash(const QString& mediaPath)
{
    quint32 hash = 2166136261u;
    for (const char byte : mediaPath.trimmed().toUtf8()) {
        // The cast to quint8 keeps bytes of 0x80 and up from sign-extending where char is signed.
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    hash &= (1u << 30) - 1;
    return hash == 0 ? 1 : hash;
}

QString mediaFolder(const QString& root, const QString& mediaPath)
{
    return QDir(root).filePath(QString::number(mediaPathHash(mediaPath)));
}

QString thumbnailFolder(const QString& mediaFolder, int count, int height)
{
    return QDir(mediaFolder).filePath(QStringLiteral("thumbs_%1_h%2").arg(count).arg(height));
}

QString waveformFolder(const QString& mediaFolder)
{
    return QDir(mediaFolder).filePath(QStringLiteral("waveform"));
}

}  // namespace pellorin
