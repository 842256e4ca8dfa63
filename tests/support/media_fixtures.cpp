/*
 * Builds media fixtures with ffmpeg in a shared cache and runs helper programs for tests. media()
 * hashes the name and arguments into a cache folder and returns a file already there, or has run()
 * write a partial file and renames it into place. run() gives the child no input and turns a
 * failed start, a timeout or a crash into -1.
 */
#include "media_fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>
#include <cstdio>

#ifndef PELLORIN_FIXTURE_CACHE
#error PELLORIN_FIXTURE_CACHE must be defined
#endif

namespace fixtures {

QString ffmpeg()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

QString ffprobe()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
}

int run(const QString& program, const QStringList& args, QByteArray* out, QByteArray* err, int timeoutMs)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, args);
    if (!process.waitForStarted()) return -1;
    // On timeout the child is killed and reaped before -1 is returned, so it does not outlive the
    // call.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (out) *out = process.readAllStandardOutput();
    if (err) *err = process.readAllStandardError();
    // After a crash the exit code has no meaning, so -1 is returned instead.
    if (process.exitStatus() != QProcess::NormalExit) return -1;
    return process.exitCode();
}

QString media(const QString& fileName, const QStringList& args)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(fileName.toUtf8());
    for (const auto& a : args) {
        // A NUL before each argument keeps splits apart, so {"ab"} and {"a","b"} give different
        // keys.
        hash.addData(QByteArrayView("\0", 1));
        hash.addData(a.toUtf8());
    }
    // Only the first 16 hex digits of the SHA-1 name the folder.
    const QString dir =
        QStringLiteral(PELLORIN_FIXTURE_CACHE) + QLatin1Char('/') + QString::fromLatin1(hash.result().toHex().left(16));
    QDir().mkpath(dir);
    const QString target = dir + QLatin1Char('/') + fileName;
    if (QFileInfo::exists(target)) return target;

    // Written under a unique name, then renamed, so parallel test programs
    // never see a half-written file.
    const QFileInfo info(fileName);
    // The partial name keeps the target's suffix because ffmpeg picks the container from the
    // output extension.
    const QString partial = dir + QStringLiteral("/partial-") + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                            QLatin1Char('.') + info.suffix();
    QStringList full{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y")};
    full += args;
    full << partial;
    QByteArray err;
    const int code = run(ffmpeg(), full, nullptr, &err);
    if (code != 0) {
        std::fprintf(stderr, "fixture %s failed (%d): %s\n", qPrintable(fileName), code, err.constData());
        QFile::remove(partial);
        return {};
    }
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);  // another process made it first
    }
    // After a lost rename race the other process's file is in place, so the target is still
    // returned.
    return QFileInfo::exists(target) ? target : QString();
}

QString dataPath(const QString& relative)
{
    return qEnvironmentVariable("PELLORIN_TEST_DATA") + QLatin1Char('/') + relative;
}

QStringList taggedClipArguments()
{
    return {"-f",
            "lavfi",
            "-i",
            "testsrc2=size=160x90:rate=25:duration=1",
            "-f",
            "lavfi",
            "-i",
            "sine=frequency=440:sample_rate=48000:duration=1",
            "-c:v",
            "libx264",
            "-preset",
            "ultrafast",
            "-c:a",
            "aac",
            "-b:a",
            "64k",
            "-metadata",
            "title=<b>x</b>",
            "-metadata:s:a:0",
            "language=eng"};
}

}  // namespace fixtures
