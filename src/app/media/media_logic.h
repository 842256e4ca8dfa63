#pragma once

#include <chrono>
#include <optional>

#include <QString>
#include <QStringList>

#include "models/clip_item.h"
#include "models/media_info.h"

namespace pellorin {

// ---- Which paths may be opened

// Why `path` (already trimmed) cannot be handed to ffprobe, ffmpeg or the
// player judging by its text alone (LocalPath's rule), worded for the user,
// or nothing when its text is a local path.
std::optional<QString> mediaPathTextRefusal(const QString& path);

// The text check, then the file itself: only an existing regular file (a
// link to one counts) passes; a folder, a missing file or anything else is
// refused. Reads the file system once.
std::optional<QString> mediaPathRefusal(const QString& path);

// ---- Companion projects

// The two project files that may stand beside the media file, in the order
// they are tried: the name without its last extension, then the whole name,
// each followed by ".pellorin.json". A name without an extension gives the
// same file twice.
QStringList companionProjectFiles(const QString& mediaPath);

// ---- First clip

// End of the clip made when media loads: the default clip duration, or the
// probed duration when that is positive and shorter.
std::chrono::microseconds firstClipEnd(std::chrono::microseconds defaultDuration,
                                       std::chrono::microseconds probedDuration);

// "clip_1" from 0 to `end`, enabled and idle, with a fresh id and the default
// transform.
ClipItem makeFirstClip(std::chrono::microseconds end);

// ---- Timeline pictures

// Waveform image width: the duration's whole seconds × 64, within
// 24,000..64,000.
int waveformWidth(std::chrono::microseconds duration);

// ---- Media information report

// "" for none; "999 bps", "128.0 kbps", "4.50 Mbps".
QString formatBitRate(std::optional<qint64> bitsPerSecond);
// "" for none; "1023 B", "1.50 KiB", … up to TiB.
QString formatBytes(std::optional<qint64> bytes);
// "800 Hz", "44.1 kHz".
QString formatSampleRate(qint64 hertz);

// Appends "Tags" and one indented "key: value" line per tag; nothing for
// no tags.
void writeTags(QString& report, const MediaTags& tags);

// The plain-text report of the media information dialog. `fileSystemSize`
// stands in for the size when ffprobe reported none.
QString formatMediaInfo(const MediaInfo& info, std::optional<qint64> fileSystemSize = std::nullopt);

}  // namespace pellorin
