#pragma once

#include <optional>

#include <QString>

namespace pellorin {

// Opens an existing local folder in the platform's file manager, without
// waiting for it. Returns why it could not, or none when it was handed over.
std::optional<QString> openFolder(const QString& dir);

}  // namespace pellorin
