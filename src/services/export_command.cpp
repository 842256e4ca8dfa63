/*
 * Turns a built command into a quoted log line and writes the files its arguments read before the
 * process starts.
 */
#include "services/export_command.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace pellorin {

namespace {

// Only a space triggers quoting, so a path with tabs or double quotes but no space comes back
// unchanged; my "cut".mp4 becomes "my \"cut\".mp4".
QString quoted(const QString& text)
{
    if (!text.contains(QLatin1Char(' '))) return text;
    QString escaped = text;
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

}  // namespace

QString ExportCommand::asDisplayCommand(const QString& executablePath) const
{
    QStringList parts{quoted(executablePath)};
    for (const QString& argument : m.arguments) parts << quoted(argument);
    return parts.join(QLatin1Char(' '));
}

std::optional<QString> ExportCommand::writeInputFiles() const
{
    for (const InputFile& file : m.inputFiles) {
        const QString folder = QFileInfo(file.path).absolutePath();
        // The first failure ends the loop: later files stay unwritten, and files already committed
        // are left on disk.
        if (!QDir().mkpath(folder)) return QStringLiteral("Could not create the folder ") + folder + QLatin1Char('.');
        QSaveFile out(file.path);
        if (!out.open(QIODevice::WriteOnly) || out.write(file.contents) != file.contents.size() || !out.commit()) {
            return QStringLiteral("Could not write ") + file.path + QStringLiteral(": ") + out.errorString();
        }
    }
    return std::nullopt;
}

}  // namespace pellorin
