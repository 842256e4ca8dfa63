#pragma once

#include <vector>

#include <QByteArrayView>
#include <QImage>
#include <QList>

namespace pellorin {

// The level of a stream of mono 16-bit little-endian samples, kept in a
// bounded number of bins whatever the stream's length: each bin holds the
// sum of the absolute samples of a run of equal length, and when the bins
// are full, neighbours are merged and the runs double. Its memory is a few
// megabytes for an hour or a day of sound.
class WaveformLevels {
public:
    // Most bins held: eight or more to a column of the widest picture.
    static constexpr qsizetype maxBins = qsizetype(1) << 20;

    // The next bytes of the stream, in pieces of any length.
    void add(QByteArrayView bytes);
    qint64 sampleCount() const { return m_count; }

    // The mean absolute sample of each of `width` columns: column c covers
    // the samples from c × n to (c + 1) × n, n being the whole count divided
    // by the width (truncated), so a remainder past the last column is left
    // out. All zero when there are fewer samples than columns.
    QList<int> columns(int width) const;

private:
    void addSample(int magnitude);
    void closeBin();

    std::vector<qint64> m_bins;
    qint64 m_binSize = 1;    // samples in each full bin
    qint64 m_current = 0;    // sum of the bin being filled
    qint64 m_inCurrent = 0;  // its samples
    qint64 m_count = 0;
    int m_pendingByte = -1;  // a sample's first byte, when a piece ended inside one
};

// The waveform picture: per column a vertical bar centred on the middle
// row, its height the square root of the column's level against the
// loudest sample times `height`, in 0x8ea0a8 on a transparent ground. One
// bit a pixel (two colours).
QImage drawWaveform(const QList<int>& levels, int height);

}  // namespace pellorin
