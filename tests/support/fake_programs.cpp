/*
 * Writes test fixture files: executable shell scripts with a /bin/sh header, and plain files.
 * Folders are made first, and failure shows as an empty path or false.
 */
#include "fake_programs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace fixtures {

QString writeScript(const QString& folder, const QString& name, const QString& body)
{
    if (!QDir().mkpath(folder)) return {};
    const QString path = QDir(folder).absoluteFilePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    file.write("#!/bin/sh\n");
    file.write(body.toUtf8());
    file.write("\n");
    file.close();
    // Owner may read, write and execute; group and others may read and execute.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    return path;
}

bool writeFile(const QString& path, const QByteArray& content)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // True only when every byte was written; the file closes as it leaves scope.
    return file.write(content) == content.size();
}

}  // namespace fixtures
