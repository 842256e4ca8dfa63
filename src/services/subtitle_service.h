#pragma once

#include <stdexcept>

#include <QObject>
#include <QString>

#include "models/clip_item.h"
#include "services/outcome.h"

namespace pellorin {

// An internal subtitle stream could not be extracted.
class SubtitleException : public std::runtime_error {
public:
    explicit SubtitleException(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// Writes, for one clip, the SRT file that its burn-in reads: from the user's
// SRT file or from a subtitle stream of the input, either keeping the
// media's times (source-timed) or timed from the clip's start and stretched
// by a time scale (clip-relative). Files go into the folder given, which is
// created first, and are named after the clip (clipFileStem). The service
// holds no state; each operation completes on `context`'s thread, and not at
// all once `context` is gone.
class SubtitleService {
public:
    // The number of cues in an SRT file; 0 when it does not exist or cannot
    // be read.
    void countCues(const QString& file, QObject* context, Completion<int> done) const;

    // The cues inside the clip's range, in source time: <stem>_source_timed.srt.
    void writeSourceTimedSubtitle(const ClipItem& clip, const QString& srtPath, const QString& folder, QObject* context,
                                  Completion<QString> done) const;

    // The cues inside the clip's range, timed from its start and multiplied
    // by the scale: <stem>.srt.
    void writeShiftedSubtitle(const ClipItem& clip, const QString& srtPath, const QString& folder, double timeScale,
                              QObject* context, Completion<QString> done) const;

    // Extracts stream `streamIndex` of the input whole (<stem>_internal_full.srt),
    // then writes its source-timed file.
    void extractSourceTimedInternalSubtitle(const ClipItem& clip, const QString& ffmpegPath, const QString& inputPath,
                                            int streamIndex, const QString& folder, QObject* context,
                                            Completion<QString> done) const;

    // Extracts stream `streamIndex` whole (<stem>_internal_full.srt), then
    // writes its cues inside the clip's range, timed from the clip's start
    // and multiplied by the scale (<stem>_internal.srt).
    void extractInternalSubtitle(const ClipItem& clip, const QString& ffmpegPath, const QString& inputPath,
                                 int streamIndex, const QString& folder, double timeScale, QObject* context,
                                 Completion<QString> done) const;
};

}  // namespace pellorin
