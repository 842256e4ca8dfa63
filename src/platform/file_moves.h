#pragma once

#include <optional>

#include <QString>

namespace pellorin {

// Moves the file `from` onto `to` in one step, replacing a file that is
// there (rename(2) on Linux; MoveFileExW with MOVEFILE_REPLACE_EXISTING on
// Windows). Both are in one folder, so nothing is copied. Gives the system's
// reason when the move failed; `to` is then unchanged.
std::optional<QString> replaceFile(const QString& from, const QString& to);

}  // namespace pellorin
