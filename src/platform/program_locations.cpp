/*
 * Gives the platform-specific names and places that FFmpeg discovery relies on: the two program
 * file names, the file dialog filter, the PATH separator, and a ProgramSearchEnvironment read from
 * the running process and its environment variables.
 */
#include "platform/program_locations.h"

#include <QCoreApplication>
#include <QDir>
#include <QtGlobal>

namespace pellorin {

QString ffmpegFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("ffmpeg.exe");
#else
    return QStringLiteral("ffmpeg");
#endif
}

QString ffprobeFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("ffprobe.exe");
#else
    return QStringLiteral("ffprobe");
#endif
}

QStringList programFileFilters()
{
#ifdef Q_OS_WIN
    return {QStringLiteral("Programs (*.exe)")};
#else
    return {QStringLiteral("All files (*)")};
#endif
}

QChar pathListSeparator()
{
    return QDir::listSeparator();
}

ProgramSearchEnvironment ProgramSearchEnvironment::system()
{
    ProgramSearchEnvironment environment;
    // Without an application object the executable folder cannot be asked for, so it stays empty.
    if (QCoreApplication::instance()) environment.executableDirectory = QCoreApplication::applicationDirPath();
    environment.path = qEnvironmentVariable("PATH");
#ifdef Q_OS_WIN
    for (const char* name : {"ProgramFiles", "ProgramFiles(x86)"}) {
        const QString value = qEnvironmentVariable(name);
        // Empty and repeated values are skipped, so a folder named by both variables is walked
        // only once.
        if (!value.isEmpty() && !environment.programFolders.contains(value)) environment.programFolders.append(value);
    }
#endif
    return environment;
}

}  // namespace pellorin
