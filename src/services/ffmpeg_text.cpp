/*
 * Formats numbers and escapes text for FFmpeg arguments. Every number formatter ends in trimZeros,
 * and every escaper goes through backslashEscape with one parsing level's special characters.
 * filterPathArgument applies the option level first and the filter-graph level over it, because
 * the graph parser removes its escapes before the option parser sees the text.
 */
#include "services/ffmpeg_text.h"

#include <cmath>

#include "platform/file_names.h"

namespace pellorin::ffmpegtext {

namespace {

// Only text with a decimal point loses zeros, so "100" stays whole; "-0.000000" trims to "-0",
// which then becomes "0".
QString trimZeros(QString text)
{
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    if (text == QLatin1String("-0")) return QStringLiteral("0");
    return text;
}

bool isFilterWhitespace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\n') || c == QLatin1Char('\t') || c == QLatin1Char('\r');
}

// Puts a backslash before each character in `special`, and before white space
// at either end (FFmpeg's tokenizer trims unescaped white space there).
QString backslashEscape(const QString& text, QLatin1StringView special)
{
    // For all-white-space text, first reaches the end and last never moves, so every character
    // counts as an end and gets a backslash.
    qsizetype first = 0;
    while (first < text.size() && isFilterWhitespace(text.at(first))) ++first;
    qsizetype last = text.size();
    while (last > first && isFilterWhitespace(text.at(last - 1))) --last;

    QString result;
    result.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (special.contains(c) || i < first || i >= last) result += QLatin1Char('\\');
        result += c;
    }
    return result;
}

}  // namespace

QString trimmedFixed(double value, int decimals)
{
    if (!std::isfinite(value)) return QStringLiteral("0");
    return trimZeros(QString::number(value, 'f', decimals));
}

QString seconds(std::chrono::microseconds value)
{
    const long long us = value.count();
    // Negating in unsigned arithmetic keeps the most negative count from overflowing; -1500000
    // splits into 1 and 500000, giving "-1.500000" and then "-1.5".
    const unsigned long long magnitude =
        us < 0 ? 0ULL - static_cast<unsigned long long>(us) : static_cast<unsigned long long>(us);
    QString text = QString::number(magnitude / 1000000ULL) + QLatin1Char('.') +
                   QStringLiteral("%1").arg(magnitude % 1000000ULL, 6, 10, QLatin1Char('0'));
    if (us < 0) text.prepend(QLatin1Char('-'));
    return trimZeros(text);
}

QString multiplier(double value)
{
    return trimmedFixed(value, 6);
}

QString frameRate(double value)
{
    return trimmedFixed(value, 3);
}

QString escapeOptionValue(const QString& value)
{
    return backslashEscape(value, QLatin1StringView("\\':"));
}

QString escapeFilterGraph(const QString& text)
{
    return backslashEscape(text, QLatin1StringView("\\'[],;"));
}

QString filterPathArgument(const QString& path)
{
    // A path "a:b" becomes "a\:b" at the option level, then "a\\:b" at the graph level.
    return escapeFilterGraph(escapeOptionValue(filenames::forFilterArgument(path)));
}

}  // namespace pellorin::ffmpegtext
