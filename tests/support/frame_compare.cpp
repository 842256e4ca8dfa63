/*
 * Gets one decoded frame's luma through ffmpeg as raw gray bytes, either whole or as several crops
 * from a single decode. It also turns a QImage into comparable studio-range luma, and scores two
 * luma buffers by PSNR. Each ffmpeg call writes rawvideo gray to standard output, which run()
 * collects; a nonzero exit gives an empty result.
 */
#include "frame_compare.h"

#include <QStringList>
#include <cmath>

#include "media_fixtures.h"

namespace fixtures {

QByteArray lumaFrame(const QString& path, int frameIndex, const QString& filter)
{
    if (frameIndex < 0) return {};
    QStringList filters;
    // Frame 0 needs no select, since -frames:v 1 already stops after the first frame; the comma is
    // escaped so the filter chain does not split there.
    if (frameIndex > 0) filters << QStringLiteral("select=eq(n\\,%1)").arg(frameIndex);
    if (!filter.isEmpty()) filters << filter;
    QStringList a{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-i"), path};
    // The select filter comes before the caller's filter, so that filter sees only the chosen
    // frame.
    if (!filters.isEmpty()) a << QStringLiteral("-vf") << filters.join(QLatin1Char(','));
    a << QStringLiteral("-frames:v") << QStringLiteral("1") << QStringLiteral("-f") << QStringLiteral("rawvideo")
      << QStringLiteral("-pix_fmt") << QStringLiteral("gray") << QStringLiteral("-");
    QByteArray out;
    if (run(ffmpeg(), a, &out) != 0) return {};
    return out;
}

QList<QByteArray> lumaCrops(const QString& path, int frameIndex, const QList<QRect>& crops)
{
    if (frameIndex < 0 || crops.isEmpty()) return {};
    // hstack needs equal heights, so every crop must share the first one's height.
    const int height = crops.first().height();
    for (const QRect& r : crops)
        if (r.height() != height || r.width() <= 0 || height <= 0) return {};
    // Each crop turned gray on its own branch, then set side by side.
    QString graph = QStringLiteral("[0:v]select=eq(n\\,%1),split=%2").arg(frameIndex).arg(crops.size());
    for (qsizetype i = 0; i < crops.size(); ++i) graph += QStringLiteral("[s%1]").arg(i);
    QString stacked;
    for (qsizetype i = 0; i < crops.size(); ++i) {
        const QRect& r = crops[i];
        // exact=1 keeps the given x, y and size instead of rounding them to chroma-subsampling
        // steps.
        graph += QStringLiteral(";[s%1]crop=w=%2:h=%3:x=%4:y=%5:exact=1,format=gray[c%1]")
                     .arg(i)
                     .arg(r.width())
                     .arg(r.height())
                     .arg(r.x())
                     .arg(r.y());
        stacked += QStringLiteral("[c%1]").arg(i);
    }
    // A single crop needs no stacking; the null filter just passes it on to the [out] label.
    if (crops.size() > 1) graph += QLatin1Char(';') + stacked + QStringLiteral("hstack=inputs=%1").arg(crops.size());
    else graph += QLatin1Char(';') + stacked + QStringLiteral("null");
    graph += QStringLiteral("[out]");
    const QStringList a{QStringLiteral("-v"),
                        QStringLiteral("error"),
                        QStringLiteral("-nostdin"),
                        QStringLiteral("-i"),
                        path,
                        QStringLiteral("-filter_complex"),
                        graph,
                        QStringLiteral("-map"),
                        QStringLiteral("[out]"),
                        QStringLiteral("-frames:v"),
                        QStringLiteral("1"),
                        QStringLiteral("-f"),
                        QStringLiteral("rawvideo"),
                        QStringLiteral("-pix_fmt"),
                        QStringLiteral("gray"),
                        QStringLiteral("-")};
    QByteArray out;
    if (run(ffmpeg(), a, &out) != 0) return {};
    qsizetype rowWidth = 0;
    for (const QRect& r : crops) rowWidth += r.width();
    // The stacked frame is rowWidth × height bytes; for example, crops 10 and 20 wide at height 4
    // give 30 × 4 = 120 bytes.
    if (out.size() != rowWidth * height) return {};
    QList<QByteArray> frames;
    qsizetype left = 0;
    for (const QRect& r : crops) {
        QByteArray frame;
        frame.reserve(qsizetype(r.width()) * height);
        // Row y of a crop starts at y × rowWidth plus the widths of the crops to its left.
        for (int y = 0; y < height; ++y) frame.append(out.constData() + y * rowWidth + left, r.width());
        frames.append(frame);
        left += r.width();
    }
    return frames;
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
    // Identical buffers have an MSE of 0, so 99 dB is returned in place of infinity; an MSE of 1
    // gives 10·log10(65025) ≈ 48.1 dB.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

QByteArray imageLuma(const QImage& frame)
{
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
    QByteArray out;
    out.reserve(rgb.width() * rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            // BT.601 studio-range Y: black gives 16, and white gives 16 + 219 = 235.
            const double v = 16 + (65.481 * qRed(line[x]) + 128.553 * qGreen(line[x]) + 24.966 * qBlue(line[x])) / 255;
            // Rounded to the nearest integer and clamped to 0–255 so it fits in a byte.
            out.append(char(qBound(0, int(std::lround(v)), 255)));
        }
    }
    return out;
}

}  // namespace fixtures
