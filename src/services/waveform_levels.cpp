/*
 * Reduces 16-bit little-endian signed PCM bytes to a bounded list of summed magnitudes and draws
 * them as a one-bit image. Bins hold m_binSize samples; when the list is full, neighbours merge
 * and the bin size doubles, so the whole stream fits in at most maxBins bins. columns resamples
 * the bins to one average level per pixel column, and drawWaveform turns those into centred bars.
 */
#include "services/waveform_levels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pellorin {

void WaveformLevels::add(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    if (m_pendingByte >= 0 && n > 0) {
        // A byte left over from the previous call is the low half of this first sample; a pending
        // 0x00 and a first byte 0x80 give 0x8000, that is -32768, magnitude 32768.
        addSample(std::abs(int(qint16(quint16(m_pendingByte) | quint16(data[0]) << 8))));
        m_pendingByte = -1;
        i = 1;
    }
    for (; i + 1 < n; i += 2) addSample(std::abs(int(qint16(quint16(data[i]) | quint16(data[i + 1]) << 8))));
    if (i < n) m_pendingByte = data[i];
}

inline void WaveformLevels::addSample(int magnitude)
{
    m_current += magnitude;
    ++m_count;
    if (++m_inCurrent == m_binSize) closeBin();
}

void WaveformLevels::closeBin()
{
    if (qsizetype(m_bins.size()) == maxBins) {
        // Neighbours merge: half the bins, each twice as long.
        for (qsizetype i = 0; i < maxBins / 2; ++i) m_bins[i] = m_bins[2 * i] + m_bins[2 * i + 1];
        m_bins.resize(maxBins / 2);
        m_binSize *= 2;
        // The bin just filled is half of a new one.
        if (m_inCurrent < m_binSize) return;
    }
    m_bins.push_back(m_current);
    m_current = 0;
    m_inCurrent = 0;
}

QList<int> WaveformLevels::columns(int width) const
{
    QList<int> levels(std::max(0, width), 0);
    if (width <= 0) return levels;
    // Integer division drops up to width-1 trailing samples; with fewer samples than columns every
    // level stays 0.
    const qint64 perColumn = m_count / width;
    if (perColumn == 0) return levels;
    // The sum of the first x samples, a bin cut through counted in
    // proportion to its part.
    std::vector<qint64> prefix(m_bins.size() + 1, 0);
    for (size_t i = 0; i < m_bins.size(); ++i) prefix[i + 1] = prefix[i] + m_bins[i];
    const auto sumBefore = [&](qint64 x) -> double {
        const qint64 bin = x / m_binSize;
        const qint64 into = x % m_binSize;
        if (bin < qint64(m_bins.size()))
            return double(prefix[bin]) + (into ? double(m_bins[bin]) * double(into) / double(m_binSize) : 0.0);
        const double partial = m_inCurrent ? double(m_current) * double(into) / double(m_inCurrent) : 0.0;
        return double(prefix.back()) + partial;
    };
    double before = 0;
    for (int c = 0; c < width; ++c) {
        const double after = sumBefore(qint64(c + 1) * perColumn);
        // The tiny offset keeps an average that is mathematically whole, such as 100, from
        // truncating to 99 through floating-point error.
        levels[c] = std::clamp(int((after - before) / double(perColumn) + 1e-9), 0, 32768);
        before = after;
    }
    return levels;
}

QImage drawWaveform(const QList<int>& levels, int height)
{
    const int width = int(levels.size());
    QImage image(width, height, QImage::Format_Mono);
    if (image.isNull()) return image;
    image.setColorTable({qRgba(0, 0, 0, 0), qRgba(0x8e, 0xa0, 0xa8, 0xff)});
    image.fill(0);
    std::vector<int> top(width), bottom(width);
    // Square-root scaling: a level of 32767 fills the full height, and a level of 8192 about half
    // of it.
    const double scale = double(height) / std::sqrt(32767.0);
    for (int x = 0; x < width; ++x) {
        const int h = std::clamp(int(std::sqrt(double(std::min(levels[x], 32767))) * scale), 0, height);
        top[x] = (height - h) / 2;
        bottom[x] = top[x] + h;
    }
    for (int y = 0; y < height; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // Format_Mono stores the leftmost pixel in the high bit of each byte, hence the 0x80
            // shift; index 1 is the opaque colour.
            if (y >= top[x] && y < bottom[x]) line[x >> 3] |= uchar(0x80 >> (x & 7));
        }
    }
    return image;
}

}  // namespace pellorin
