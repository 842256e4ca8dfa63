#include "frame_compare.h"

#include <QStringList>
#include <cmath>

#include "media_fixtures.h"

namespace fixtures {

QByteArray lumaFrame(const QString& path, int frameIndex, const QString& filter)
{
    if (frameIndex < 0) return {};
    QStringList filters;
    if (frameIndex > 0) filters << QStringLiteral("select=eq(n\\,%1)").arg(frameIndex);
    if (!filter.isEmpty()) filters << filter;
    QStringList a{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-i"), path};
    if (!filters.isEmpty()) a << QStringLiteral("-vf") << filters.join(QLatin1Char(','));
    a << QStringLiteral("-frames:v") << QStringLiteral("1") << QStringLiteral("-f") << QStringLiteral("rawvideo")
      << QStringLiteral("-pix_fmt") << QStringLiteral("gray") << QStringLiteral("-");
    QByteArray out;
    if (run(ffmpeg(), a, &out) != 0) return {};
    return out;
}

double psnr(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size() || a.isEmpty()) return 0;
    double sum = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const double d = double(quint8(a[i])) - double(quint8(b[i]));
        sum += d * d;
    }
    const double mse = sum / double(a.size());
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace fixtures
