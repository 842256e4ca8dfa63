/*
 * Turns a clip id into a file stem, keeping an id that matches the pattern and replacing any other
 * with a hash-derived name.
 */
#include "services/working_files.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace pellorin {

QString clipFileStem(const QString& clipId)
{
    static const QRegularExpression safe(QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Za-z_-]{1,64}")));
    if (safe.match(clipId).hasMatch()) return clipId;
    // Sixteen hex digits of SHA-256 keep the stem stable and short.
    const QByteArray hash = QCryptographicHash::hash(clipId.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("clip_") + QString::fromLatin1(hash.left(16));
}

}  // namespace pellorin
