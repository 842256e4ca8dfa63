#pragma once

#include <QString>

namespace fixtures {

// Writes an executable shell script `name` into `folder` (made when missing)
// whose body follows "#!/bin/sh". Returns its absolute path, or "" when it
// could not be written.
QString writeScript(const QString& folder, const QString& name, const QString& body);

// Writes `content` to `path`, making its folders; false when it cannot.
bool writeFile(const QString& path, const QByteArray& content = {});

}  // namespace fixtures
