/*
 * Converts between SRT text and lists of cues: decodes bytes as strict UTF-8, splits text into cue
 * blocks, cuts or rescales cue times, and writes cues back as numbered UTF-8 blocks. The functions
 * keep no state; each takes and returns plain lists.
 */
#include "services/srt_document.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include "models/time_arithmetic.h"
#include "models/timecode.h"
#include "services/clip_timing.h"

namespace pellorin::srt {

using pellorin::scaleDuration;
using std::chrono::microseconds;

std::optional<QString> decodeUtf8(const QByteArray& bytes)
{
    // Stateless decoding treats the bytes as one whole, so a sequence cut off at the end counts as
    // an error instead of being held for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

QList<SrtCue> parse(const QString& source)
{
    QString text = source;
    // CRLF is replaced before lone CR; the other order would turn each CRLF into two line feeds
    // and split every line into a block of its own.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    static const QRegularExpression blockSeparator(QStringLiteral("\n{2,}"));
    QList<SrtCue> cues;
    const QStringList blocks = text.split(blockSeparator);
    for (const QString& block : blocks) {
        QStringList lines;
        for (const QString& line : block.split(QLatin1Char('\n'))) {
            // Whitespace-only lines are dropped inside a block, but only truly empty lines
            // separate blocks, so a line of spaces keeps its neighbours in one block.
            if (!line.trimmed().isEmpty()) lines.append(line);
        }
        qsizetype timing = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].contains(QStringLiteral("-->"))) {
                timing = i;
                break;
            }
        }
        if (timing < 0) continue;
        const QStringList pieces = lines[timing].split(QStringLiteral("-->"));
        if (pieces.size() != 2) continue;
        const auto start = Timecode::tryParse(pieces[0].trimmed());
        QString endText = pieces[1].trimmed();
        // Anything after the end time, such as position settings, is cut off at the first space.
        const qsizetype space = endText.indexOf(QLatin1Char(' '));
        if (space >= 0) endText.truncate(space);
        const auto end = Timecode::tryParse(endText);
        if (!start || !end) continue;
        cues.append({*start, *end, lines.mid(timing + 1).join(QLatin1Char('\n'))});
    }
    return cues;
}

QList<SrtCue> window(const QList<SrtCue>& cues, microseconds start, microseconds end, Timing timing, double timeScale)
{
    QList<SrtCue> kept;
    for (const SrtCue& cue : cues) {
        // Half-open overlap: a cue ending exactly at start, or starting exactly at end, is
        // skipped.
        if (cue.end <= start || cue.start >= end) continue;
        SrtCue cut{std::max(cue.start, start), std::min(cue.end, end), cue.text};
        if (timing == Timing::clipRelative) {
            // For example, a cue from 5 s to 12 s in a window from 10 s to 20 s is cut to 10–12 s,
            // shifted to 0–2 s, and with scale 2 becomes 0–4 s.
            cut.start = saturatingSub(cut.start, start);
            cut.end = saturatingSub(cut.end, start);
            if (timeScale != 1.0) {
                cut.start = scaleDuration(cut.start, timeScale);
                cut.end = scaleDuration(cut.end, timeScale);
            }
        }
        if (cut.start >= cut.end) continue;
        kept.append(cut);
    }
    return kept;
}

QList<SrtCue> scaled(const QList<SrtCue>& cues, double timeScale)
{
    QList<SrtCue> kept;
    for (const SrtCue& cue : cues) {
        SrtCue result{scaleDuration(cue.start, timeScale), scaleDuration(cue.end, timeScale), cue.text};
        if (result.start >= result.end) continue;
        kept.append(result);
    }
    return kept;
}

namespace {

QString srtTime(microseconds value)
{
    // Swaps the decimal point of Timecode's format for the comma that SRT uses.
    return Timecode::format(value).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString trimmedEnd(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).isSpace()) --n;
    return text.left(n);
}

}  // namespace

QByteArray write(const QList<SrtCue>& cues)
{
    QString out;
    // Numbers follow the order of the list given, from 1, with no gaps.
    int number = 1;
    for (const SrtCue& cue : cues) {
        out += QString::number(number++) + QLatin1Char('\n') + srtTime(cue.start) + QStringLiteral(" --> ") +
               srtTime(cue.end) + QLatin1Char('\n') + trimmedEnd(cue.text) + QStringLiteral("\n\n");
    }
    return out.toUtf8();
}

}  // namespace pellorin::srt
