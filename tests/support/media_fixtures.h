#pragma once

#include <QString>
#include <QStringList>

namespace fixtures {

// Absolute path of Debian's ffmpeg / ffprobe found on PATH.
QString ffmpeg();
QString ffprobe();

// A media file made by ffmpeg from `args` (inputs such as lavfi sources and
// encoding options, without -y and without the output path), named
// `fileName` (its extension picks the container). Files are cached under the
// build folder, keyed by the name and the arguments, so each is made once and
// test programs running side by side share them. Returns an empty string and
// prints ffmpeg's error output when ffmpeg fails.
QString media(const QString& fileName, const QStringList& args);

// The arguments of a one-second MKV (H.264 and AAC) whose title holds markup
// and whose audio track is tagged English, for `media("tagged.mkv", ...)`.
QStringList taggedClipArguments();

// Runs a program to completion (for checks in tests, never on the GUI thread
// of the code under test). Returns the exit code, -1 when it did not start.
int run(const QString& program, const QStringList& args, QByteArray* out = nullptr, QByteArray* err = nullptr,
        int timeoutMs = 300000);

// Folder of checked-in test data (tests/data).
QString dataPath(const QString& relative);

}  // namespace fixtures
